// Drawing a text label: its glyphs through the stroke font, scaled, in its colour.
#include "draw/Draw.h"

#include "text/TextLabel.h"

#include "draw/Colour.h"
#include "draw/StrokeFont.h"

#include <GL/gl.h>

void draw(const TextLabel& label) {
    glPushMatrix();
    glLoadIdentity();
    sendColour(label.colour);
    glTranslatef(label.x, label.y, 0);
    glScalef(label.scale, label.scale, 1);
    for (const Glyph& glyph : label.glyphs) StrokeFont::drawChar(glyph.code, glyph.xOffset);
    glPopMatrix();
}
