#include "text/TextLabel.h"

#include "core/Clock.h"
#include "draw/StrokeFont.h"

#include <GL/gl.h>

namespace {
constexpr std::int32_t kAdvance = 19;  // glyph units from one character cell to the next
}

void Glyph::draw() const { StrokeFont::drawChar(code, xOffset); }

TextLabel::TextLabel(const char* text, float x, float y, float scale, std::uint8_t red,
                     std::uint8_t green, std::uint8_t blue) {
    setText(text);
    setPosition(x, y);
    setScale(scale);
    setColour(red, green, blue);
    fading = false;
    fadeStamp = 0;
}

TextLabel::~TextLabel() {
    while (!glyphs.empty()) glyphs.pop_back();
}

std::int32_t TextLabel::setText(const char* text) {
    while (!glyphs.empty()) glyphs.pop_back();
    width = 0;
    for (const char* c = text; *c != '\0'; ++c) {
        auto glyph = std::make_unique<Glyph>();
        glyph->code = static_cast<signed char>(*c);
        glyph->xOffset = static_cast<std::uint32_t>(width);
        glyphs.push_back(std::move(glyph));
        width += kAdvance;
    }
    return width;
}

void TextLabel::setPosition(float newX, float newY) {
    x = newX;
    y = newY;
}

void TextLabel::setScale(float newScale) { scale = newScale; }

void TextLabel::setColour(std::uint8_t red, std::uint8_t green, std::uint8_t blue) {
    const float rgb[3] = {static_cast<float>(red), static_cast<float>(green), static_cast<float>(blue)};
    for (int i = 0; i < 3; ++i) colour[i] = targetColour[i] = rgb[i];
}

void TextLabel::fadeIn(float rate) {
    fading = true;
    colour[0] = colour[1] = colour[2] = 0;
    fadeRate = rate;
    // Restart the clock too, so a label faded before does not leap ahead by the time since.
    fadeStamp = 0;
}

void TextLabel::draw() {
    if (fading) {
        if (fadeStamp == 0) fadeStamp = elapsedMs();
        const std::int64_t now = elapsedMs();
        const float step = static_cast<float>(now - fadeStamp) * fadeRate;
        bool done = true;
        for (int i = 0; i < 3; ++i) {
            const float candidate = colour[i] + step;
            colour[i] = targetColour[i] > candidate ? candidate : targetColour[i];
            if (colour[i] != targetColour[i]) done = false;
        }
        if (done) fading = false;
        fadeStamp = now;
    }
    glPushMatrix();
    glLoadIdentity();
    glColor3ub(static_cast<GLubyte>(colour[0]), static_cast<GLubyte>(colour[1]),
               static_cast<GLubyte>(colour[2]));
    glTranslatef(x, y, 0);
    glScalef(scale, scale, 1);
    for (const auto& glyph : glyphs) glyph->draw();
    glPopMatrix();
}
