// The stroke font: 39 glyphs drawn as immediate-mode line strokes in a 16 x 26 cell.
#pragma once

#include <cstdint>

namespace StrokeFont {

// Draws one character at xOffset glyph units, in the caller's colour and matrix.
// A code without a glyph (blank, lower case, bytes of 128 and above) makes no GL call.
void drawChar(signed char code, std::uint32_t xOffset);

// Whether the font has a glyph for the code.
bool hasGlyph(signed char code);

}  // namespace StrokeFont
