// One line of text in the stroke font, at a position, scale and colour, with an
// optional fade-in from black. Layout and fade only: the drawing library draws it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// One character of a label and the offset of its cell in glyph units.
struct Glyph {
    signed char code = 0;
    std::uint32_t xOffset = 0;  // 19 x the character's index
};

class TextLabel {
public:
    // An empty label at (0, 0), scale 1, white, not fading.
    TextLabel() = default;
    // A label with text, position, scale and colour set in that order, not fading.
    TextLabel(const char* text, float x, float y, float scale, std::uint8_t red, std::uint8_t green,
              std::uint8_t blue);

    // Replaces the glyphs with one per byte of text; returns the new width (19 per character).
    std::int32_t setText(const char* text);
    // The label's text, byte for byte.
    std::string text() const;
    void setPosition(float x, float y);
    void setScale(float scale);
    // Sets both the drawn and the target colour; a running fade then ends at the next update.
    void setColour(std::uint8_t red, std::uint8_t green, std::uint8_t blue);
    // Starts a fade from black to the target colour at rate colour units per millisecond.
    void fadeIn(float rate);
    // Advances a running fade by the milliseconds since its previous step (the first step,
    // at `now`, only starts the count).
    void update(std::int64_t now);

    float x = 0, y = 0;
    float scale = 1.0f;
    std::int32_t width = 0;  // glyph units, 19 per character
    float targetColour[3] = {255, 255, 255};
    float colour[3] = {255, 255, 255};
    bool fading = false;
    float fadeRate = 1.0f;
    std::int64_t fadeStamp = 0;  // elapsed ms of the last fade step; 0 before the first
    std::vector<Glyph> glyphs;
};

// The label's width times its scale, truncated toward zero.
std::int32_t scaledWidth(const TextLabel& label);
// The x that centres the label across a window this wide, in whole units.
float centredX(const TextLabel& label, std::int32_t windowWidth);
