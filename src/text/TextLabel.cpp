// Text labels: glyph layout and the fade-in from black.
#include "text/TextLabel.h"

#include "core/Fade.h"

namespace {
constexpr std::int32_t kAdvance = 19;  // glyph units from one character cell to the next
}

TextLabel::TextLabel(const char* text, float x, float y, float scale, std::uint8_t red,
                     std::uint8_t green, std::uint8_t blue) {
    setText(text);
    setPosition(x, y);
    setScale(scale);
    setColour(red, green, blue);
}

std::int32_t TextLabel::setText(const char* text) {
    // Starting from empty lets a label be given new text; its position, scale, colours and fade
    // stay as they were.
    glyphs.clear();
    width = 0;
    // The text must not be null and must end in a zero byte.
    for (const char* c = text; *c != '\0'; ++c) {
        // The width so far is the next cell's offset: "ab" gets offsets 0 and 19 and a width of
        // 38.
        glyphs.push_back({static_cast<signed char>(*c), static_cast<std::uint32_t>(width)});
        width += kAdvance;
    }
    return width;
}

std::string TextLabel::text() const {
    std::string result;
    for (const Glyph& glyph : glyphs) result += static_cast<char>(glyph.code);
    return result;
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
    // Only the drawn colour goes black; the target keeps the colour to return to.
    colour[0] = colour[1] = colour[2] = 0;
    fadeRate = rate;
    // Restart the clock too, so a label faded before does not leap ahead by the time since.
    fadeStamp = 0;
}

void TextLabel::update(std::int64_t now) {
    if (!fading) return;
    // On the first update the elapsed time becomes zero, so the step is zero. At rate 0.5, updates
    // at 1000 and 1016 give steps of 0 and 8.
    if (fadeStamp == 0) fadeStamp = now;
    const float step = static_cast<float>(now - fadeStamp) * fadeRate;
    if (fadeToward(colour, targetColour, step)) fading = false;
    fadeStamp = now;
}

std::int32_t scaledWidth(const TextLabel& label) {
    return static_cast<std::int32_t>(static_cast<float>(label.width) * label.scale);
}

float centredX(const TextLabel& label, std::int32_t windowWidth) {
    // Both halves drop their fraction: a scaled width of 57 in a window of 800 gives 400 - 28 =
    // 372. A label wider than the window gets a negative x.
    return static_cast<float>(windowWidth / 2 - scaledWidth(label) / 2);
}
