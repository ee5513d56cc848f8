// Drawing a text label: its glyphs through the stroke font, scaled, in its colour.
#include "text/TextLabel.h"

#include "draw/Colour.h"
#include "draw/StrokeFont.h"

#include <GL/gl.h>

void TextLabel::draw() const {
    glPushMatrix();
    glLoadIdentity();
    sendColour(colour);
    glTranslatef(x, y, 0);
    glScalef(scale, scale, 1);
    for (const Glyph& glyph : glyphs) StrokeFont::drawChar(glyph.code, glyph.xOffset);
    glPopMatrix();
}
