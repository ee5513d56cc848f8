// One line of text in the stroke font, at a position, scale and colour, with an
// optional fade-in from black.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

// One character of a label and the offset of its cell in glyph units.
struct Glyph {
    signed char code = 0;
    std::uint32_t xOffset = 0;  // 19 x the character's index

    // Draws the character through the stroke font.
    void draw() const;
};

class TextLabel {
public:
    // An empty label at (0, 0), scale 1, white, not fading.
    TextLabel() = default;
    // A label with text, position, scale and colour set in that order, not fading.
    TextLabel(const char* text, float x, float y, float scale, std::uint8_t red, std::uint8_t green,
              std::uint8_t blue);
    // Deletes the glyphs, last to first.
    ~TextLabel();
    TextLabel(const TextLabel&) = delete;
    TextLabel& operator=(const TextLabel&) = delete;

    // Replaces the glyphs with one per byte of text; returns the new width (19 per character).
    std::int32_t setText(const char* text);
    void setPosition(float x, float y);
    void setScale(float scale);
    // Sets both the drawn and the target colour; a running fade then ends at the next draw.
    void setColour(std::uint8_t red, std::uint8_t green, std::uint8_t blue);
    // Starts a fade from black to the target colour at rate colour units per millisecond.
    void fadeIn(float rate);
    // Advances a running fade by the milliseconds since the last draw, then draws in absolute units.
    void draw();

    float x = 0, y = 0;
    float scale = 1.0f;
    std::int32_t width = 0;  // glyph units, 19 per character
    float targetColour[3] = {255, 255, 255};
    float colour[3] = {255, 255, 255};
    bool fading = false;
    float fadeRate = 1.0f;
    std::int64_t fadeStamp = 0;  // elapsed ms of the last fade step; 0 before the first
    std::vector<std::unique_ptr<Glyph>> glyphs;  // owned; cleared last to first
};
