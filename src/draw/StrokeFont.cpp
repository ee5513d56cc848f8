// The stroke font as constant data: each glyph is up to three strokes of up to
// six vertices, walked by one small loop.
#include "draw/StrokeFont.h"

#include <GL/gl.h>

#include <cstddef>

namespace {

// Looks a character up in a constant table and sends its strokes to GL as line primitives. A
// lookup by code yields the glyph's entry or null; drawing then walks its strokes, shifting each
// vertex right by the caller's offset. Nothing here sets colour, scale or matrix, so these must be
// in place before a character is drawn. Heights are floats because the colon's dots sit at
// fractions of a unit.
struct Vertex {
    std::uint8_t x;
    float y;
};

// Strokes that a table entry leaves out keep these defaults, and their mode 0 marks the end.
// GL_POINTS is also 0, so a stroke cannot be made of points.
struct Stroke {
    GLenum mode = 0;  // GL_LINE_STRIP, GL_LINE_LOOP or GL_LINES; 0 ends the glyph
    std::uint8_t count = 0;
    Vertex v[6] = {};
};

// A glyph using all three strokes, such as the percent sign, has no end marker; the array's length
// stops the walk instead.
struct GlyphStrokes {
    char code;
    Stroke strokes[3];
};

// The mode decides how many segments the vertices give: six as a strip make five joined lines, as
// in '0', while six as Lines make three separate ones, as in 'I'. A loop also joins the last
// vertex to the first.
constexpr GLenum Strip = GL_LINE_STRIP;
constexpr GLenum Loop = GL_LINE_LOOP;
constexpr GLenum Lines = GL_LINES;

// Cell 16 x 26 glyph units; y = 0 is the baseline.
const GlyphStrokes kGlyphs[] = {
    {'%', {{Strip, 2, {{0, 0}, {16, 26}}},
           {Loop, 4, {{0, 26}, {3, 26}, {3, 23}, {0, 23}}},
           {Loop, 4, {{16, 0}, {16, 3}, {13, 3}, {13, 0}}}}},
    {'/', {{Strip, 2, {{0, 0}, {16, 26}}}}},
    {'0', {{Strip, 6, {{0, 0}, {0, 26}, {16, 26}, {16, 0}, {0, 0}, {16, 26}}}}},
    {'1', {{Strip, 3, {{0, 13}, {8, 26}, {8, 0}}}}},
    {'2', {{Strip, 5, {{0, 26}, {16, 26}, {16, 13}, {0, 0}, {16, 0}}}}},
    {'3', {{Strip, 4, {{0, 0}, {16, 0}, {16, 26}, {0, 26}}}, {Lines, 2, {{0, 13}, {16, 13}}}}},
    {'4', {{Strip, 3, {{0, 26}, {0, 13}, {16, 13}}}, {Lines, 2, {{16, 26}, {16, 0}}}}},
    {'5', {{Strip, 5, {{16, 26}, {0, 26}, {0, 13}, {16, 13}, {0, 0}}}}},
    {'6', {{Strip, 6, {{16, 26}, {0, 26}, {0, 0}, {16, 0}, {16, 13}, {0, 13}}}}},
    {'7', {{Strip, 3, {{0, 26}, {16, 26}, {0, 0}}}}},
    {'8', {{Loop, 4, {{0, 0}, {16, 26}, {0, 26}, {16, 0}}}}},
    {'9', {{Strip, 4, {{16, 0}, {16, 26}, {0, 26}, {16, 13}}}}},
    {':', {{Loop, 4, {{8, 5.2f}, {11, 5.2f}, {11, 8.2f}, {8, 8.2f}}},
           {Loop, 4, {{8, 15.6f}, {11, 15.6f}, {11, 18.6f}, {8, 18.6f}}}}},
    {'A', {{Strip, 5, {{0, 0}, {0, 13}, {8, 26}, {16, 13}, {16, 0}}}, {Lines, 2, {{0, 13}, {16, 13}}}}},
    {'B', {{Loop, 5, {{0, 0}, {0, 26}, {16, 13}, {0, 13}, {16, 0}}}}},
    {'C', {{Strip, 4, {{16, 26}, {0, 26}, {0, 0}, {16, 0}}}}},
    {'D', {{Loop, 3, {{0, 0}, {0, 26}, {16, 13}}}}},
    {'E', {{Strip, 4, {{16, 26}, {0, 26}, {0, 0}, {16, 0}}}, {Lines, 2, {{0, 13}, {16, 13}}}}},
    {'F', {{Strip, 3, {{16, 26}, {0, 26}, {0, 0}}}, {Lines, 2, {{0, 13}, {16, 13}}}}},
    {'G', {{Strip, 6, {{16, 26}, {0, 26}, {0, 0}, {16, 0}, {16, 13}, {8, 13}}}}},
    {'H', {{Lines, 6, {{0, 13}, {16, 13}, {0, 0}, {0, 26}, {16, 0}, {16, 26}}}}},
    {'I', {{Lines, 6, {{8, 0}, {8, 26}, {0, 0}, {16, 0}, {0, 26}, {16, 26}}}}},
    {'J', {{Strip, 4, {{0, 13}, {0, 0}, {16, 0}, {16, 26}}}}},
    {'K', {{Lines, 2, {{0, 0}, {0, 26}}}, {Strip, 3, {{16, 26}, {0, 13}, {16, 0}}}}},
    {'L', {{Strip, 3, {{0, 26}, {0, 0}, {16, 0}}}}},
    {'M', {{Strip, 5, {{0, 0}, {0, 26}, {8, 13}, {16, 26}, {16, 0}}}}},
    {'N', {{Strip, 4, {{0, 0}, {0, 26}, {16, 0}, {16, 26}}}}},
    {'O', {{Loop, 4, {{0, 13}, {8, 26}, {16, 13}, {8, 0}}}}},
    {'P', {{Strip, 4, {{0, 0}, {0, 26}, {16, 13}, {0, 13}}}}},
    {'Q', {{Strip, 6, {{16, 0}, {0, 0}, {0, 26}, {16, 26}, {16, 0}, {8, 13}}}}},
    {'R', {{Strip, 5, {{0, 0}, {0, 26}, {16, 13}, {0, 13}, {16, 0}}}}},
    {'S', {{Strip, 4, {{0, 0}, {16, 13}, {0, 13}, {16, 26}}}}},
    {'T', {{Lines, 4, {{8, 0}, {8, 26}, {0, 26}, {16, 26}}}}},
    {'U', {{Strip, 4, {{0, 26}, {0, 0}, {16, 0}, {16, 26}}}}},
    {'V', {{Strip, 3, {{0, 26}, {8, 0}, {16, 26}}}}},
    {'W', {{Strip, 5, {{0, 26}, {0, 0}, {8, 13}, {16, 0}, {16, 26}}}}},
    {'X', {{Lines, 4, {{0, 0}, {16, 26}, {16, 0}, {0, 26}}}}},
    {'Y', {{Strip, 3, {{0, 26}, {8, 13}, {16, 26}}}, {Lines, 2, {{8, 0}, {8, 13}}}}},
    {'Z', {{Strip, 4, {{0, 26}, {16, 26}, {0, 0}, {16, 0}}}}},
};

const GlyphStrokes* findGlyph(signed char code) {
    // '%' and 'Z' are the lowest and highest codes in the table. Bytes of 128 and above arrive
    // negative as signed char and fail the first test.
    if (code < '%' || code > 'Z') return nullptr;
    for (const GlyphStrokes& g : kGlyphs)
        if (g.code == code) return &g;
    // Codes inside the range can still lack a glyph, such as '&' or ';'.
    return nullptr;
}

}  // namespace

namespace StrokeFont {

// Uses the same lookup as drawChar, so the two agree on which codes are drawn.
bool hasGlyph(signed char code) { return findGlyph(code) != nullptr; }

void drawChar(signed char code, std::uint32_t xOffset) {
    const GlyphStrokes* glyph = findGlyph(code);
    if (!glyph) return;
    for (const Stroke& stroke : glyph->strokes) {
        if (stroke.mode == 0) break;
        glBegin(stroke.mode);
        // Only the first count vertices belong to the stroke. The rest of the array is zero, and
        // sending it would add lines to the origin: '1' fills three of its six.
        for (std::size_t i = 0; i < stroke.count; ++i) {
            // x is summed in unsigned integers, then converted, as the cell offsets are whole units.
            const std::uint32_t vx = xOffset + stroke.v[i].x;
            // With an offset of 32, a vertex at x 16 goes out at 48; the height is sent as stored.
            glVertex2f(static_cast<float>(vx), stroke.v[i].y);
        }
        glEnd();
    }
}

}  // namespace StrokeFont
