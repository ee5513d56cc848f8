/*
 * Checks the stroke font through the primitives the fake GL records: which codes have a glyph,
 * that each glyph keeps to its cell, that an offset only moves it, and the exact strokes of some
 * shapes. The glyph set is found by asking the font about every code, so a new glyph is covered by
 * the general tests without being listed there. With the model-view matrix left at identity after
 * the reset, recorded points equal the coordinates the font passed, which is why floats can be
 * compared exactly.
 */
#include "FakeGL.h"
#include "draw/StrokeFont.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace {

class StrokeFontTest : public ::testing::Test {
protected:
    void SetUp() override { fakegl::reset(); }
};

// Collects the codes in ascending order over the whole signed range. The counter is an int because
// a signed char could never reach 128 and the loop would not end.
std::string glyphCodes() {
    std::string codes;
    for (int c = -128; c < 128; ++c)
        if (StrokeFont::hasGlyph(static_cast<signed char>(c))) codes += static_cast<char>(c);
    return codes;
}

TEST_F(StrokeFontTest, DrawsExactlyTheThirtyNineGlyphs) {
    // One percent sign, one slash, ten digits, one colon and 26 letters make 39, in code order.
    // Space is not among them.
    EXPECT_EQ(glyphCodes(), "%/0123456789:ABCDEFGHIJKLMNOPQRSTUVWXYZ");
}

TEST_F(StrokeFontTest, CodesWithoutAGlyphMakeNoGlCall) {
    for (int c = -128; c < 128; ++c) {
        const auto code = static_cast<signed char>(c);
        if (StrokeFont::hasGlyph(code)) continue;
        StrokeFont::drawChar(code, 0);
        // The log is never cleared in this loop, so it must stay empty throughout; stopping at the
        // first failure names the code that drew.
        ASSERT_TRUE(fakegl::calls().empty()) << "code " << c;
    }
}

TEST_F(StrokeFontTest, EveryStrokeStaysInItsCellOnTheFontsGrid) {
    // The f suffixes matter: 5.2 as a double is a different value from the float the font draws
    // with, and the lookup is exact.
    const std::set<float> xs = {0, 3, 8, 11, 13, 16};
    const std::set<float> ys = {0, 3, 5.2f, 8.2f, 13, 15.6f, 18.6f, 23, 26};
    for (char c : glyphCodes()) {
        fakegl::clearLog();
        StrokeFont::drawChar(c, 0);
        const auto& strokes = fakegl::primitives();
        ASSERT_GE(strokes.size(), 1u) << c;
        ASSERT_LE(strokes.size(), 3u) << c;
        EXPECT_EQ(fakegl::count("glColor3ub"), 0u) << "the caller sets the colour";
        EXPECT_EQ(fakegl::count("glPushMatrix"), 0u) << "the caller sets the matrix";
        for (const auto& s : strokes) {
            EXPECT_TRUE(s.mode == GL_LINE_STRIP || s.mode == GL_LINE_LOOP || s.mode == GL_LINES) << c;
            EXPECT_LE(s.vertices.size(), 6u) << c;
            // GL_LINES takes its vertices in pairs, so an odd one at the end would draw nothing.
            if (s.mode == GL_LINES) {
                EXPECT_EQ(s.vertices.size() % 2, 0u) << c;
            }
            for (const auto& v : s.vertices) {
                EXPECT_TRUE(xs.count(v.x)) << c << " x " << v.x;
                EXPECT_TRUE(ys.count(v.y)) << c << " y " << v.y;
            }
        }
    }
}

TEST_F(StrokeFontTest, OffsetShiftsTheSameStrokesExactly) {
    for (char c : glyphCodes()) {
        fakegl::clearLog();
        StrokeFont::drawChar(c, 0);
        // A copy, not a reference: the next clearLog empties the fake's own list.
        const auto atZero = fakegl::primitives();
        fakegl::clearLog();
        StrokeFont::drawChar(c, 19);
        const auto shifted = fakegl::primitives();
        ASSERT_EQ(atZero.size(), shifted.size()) << c;
        for (std::size_t s = 0; s < atZero.size(); ++s) {
            ASSERT_EQ(atZero[s].vertices.size(), shifted[s].vertices.size());
            for (std::size_t v = 0; v < atZero[s].vertices.size(); ++v) {
                // Exact equality is fair here because the grid's x values and 19 are small whole
                // numbers, which a float adds without rounding.
                EXPECT_EQ(shifted[s].vertices[v].x, atZero[s].vertices[v].x + 19) << c;
                EXPECT_EQ(shifted[s].vertices[v].y, atZero[s].vertices[v].y) << c;
            }
        }
    }
}

// The outer vectors run in parallel: modes[i] is how strokes[i] is drawn. Vertex order counts,
// since the points are compared one by one.
struct Shape {
    char code;
    std::vector<GLenum> modes;
    std::vector<std::vector<fakegl::Point>> strokes;
};

TEST_F(StrokeFontTest, DistinctiveShapesAreDrawnInOrder) {
    // A loop closes itself, so '8' needs just four points: two diagonals joined by the top and
    // bottom edges. '0' is a strip that returns to its first corner and then goes on across the
    // diagonal.
    const Shape shapes[] = {
        {'8', {GL_LINE_LOOP}, {{{0, 0}, {16, 26}, {0, 26}, {16, 0}}}},
        {'O', {GL_LINE_LOOP}, {{{0, 13}, {8, 26}, {16, 13}, {8, 0}}}},
        {'0', {GL_LINE_STRIP}, {{{0, 0}, {0, 26}, {16, 26}, {16, 0}, {0, 0}, {16, 26}}}},
        {'%', {GL_LINE_STRIP, GL_LINE_LOOP, GL_LINE_LOOP},
         {{{0, 0}, {16, 26}}, {{0, 26}, {3, 26}, {3, 23}, {0, 23}}, {{16, 0}, {16, 3}, {13, 3}, {13, 0}}}},
        {'K', {GL_LINES, GL_LINE_STRIP}, {{{0, 0}, {0, 26}}, {{16, 26}, {0, 13}, {16, 0}}}},
        {'H', {GL_LINES}, {{{0, 13}, {16, 13}, {0, 0}, {0, 26}, {16, 0}, {16, 26}}}},
        {':', {GL_LINE_LOOP, GL_LINE_LOOP},
         {{{8, 5.2f}, {11, 5.2f}, {11, 8.2f}, {8, 8.2f}}, {{8, 15.6f}, {11, 15.6f}, {11, 18.6f}, {8, 18.6f}}}},
    };
    for (const Shape& shape : shapes) {
        fakegl::clearLog();
        StrokeFont::drawChar(shape.code, 0);
        const auto& drawn = fakegl::primitives();
        // The counts are asserted before the loops because drawn and shape are indexed together.
        ASSERT_EQ(drawn.size(), shape.modes.size()) << shape.code;
        for (std::size_t s = 0; s < drawn.size(); ++s) {
            EXPECT_EQ(drawn[s].mode, shape.modes[s]) << shape.code;
            ASSERT_EQ(drawn[s].vertices.size(), shape.strokes[s].size()) << shape.code;
            for (std::size_t v = 0; v < drawn[s].vertices.size(); ++v) {
                EXPECT_EQ(drawn[s].vertices[v].x, shape.strokes[s][v].x) << shape.code;
                EXPECT_EQ(drawn[s].vertices[v].y, shape.strokes[s][v].y) << shape.code;
            }
        }
    }
}

}  // namespace
