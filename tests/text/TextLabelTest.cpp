#include "FakeGL.h"
#include "draw/Draw.h"
#include "core/Clock.h"
#include "text/TextLabel.h"

#include <gtest/gtest.h>

#include <climits>

namespace {

class TextLabelTest : public ::testing::Test {
protected:
    void SetUp() override {
        fakegl::reset();
    }

    // Updates the label at the game's time for the toolkit's count `ms`, as a frame does,
    // draws it and returns the colour it sent.
    fakegl::Colour drawAt(TextLabel& label, int ms) {
        label.update(clock.read(static_cast<std::uint32_t>(ms)));
        fakegl::clearLog();
        draw(label);
        return fakegl::colourCalls().at(0);
    }

    Clock clock;
};

TEST_F(TextLabelTest, TextGivesOneGlyphPerByteNineteenUnitsApart) {
    TextLabel label;
    EXPECT_EQ(label.setText("LEVEL 1"), 133);
    ASSERT_EQ(label.glyphs.size(), 7u);
    for (std::size_t i = 0; i < label.glyphs.size(); ++i) EXPECT_EQ(label.glyphs[i].xOffset, 19 * i);
    EXPECT_EQ(label.glyphs[5].code, ' ');

    EXPECT_EQ(label.setText("GO"), 38);
    ASSERT_EQ(label.glyphs.size(), 2u);
    EXPECT_EQ(label.glyphs[1].xOffset, 19u);

    EXPECT_EQ(label.setText(""), 0);
    EXPECT_TRUE(label.glyphs.empty());
    EXPECT_EQ(label.width, 0);
}

TEST_F(TextLabelTest, DrawPlacesAndScalesGlyphsInAbsoluteUnits) {
    TextLabel label("level 1", 100, 50, 2.0f, 255, 128, 0);
    fakegl::clearLog();
    glTranslatef(500, 500, 0);  // a caller's matrix is ignored
    draw(label);
    // Lower case draws nothing: only the "1" in the seventh place, offset 114.
    const auto& strokes = fakegl::primitives();
    ASSERT_EQ(strokes.size(), 1u);
    const auto& first = strokes[0].vertices.front();
    EXPECT_FLOAT_EQ(first.x, 100 + 2 * (114 + 0));
    EXPECT_FLOAT_EQ(first.y, 50 + 2 * 13);
    EXPECT_EQ(strokes[0].colour, (fakegl::Colour{255, 128, 0}));
    EXPECT_EQ(fakegl::count("glPushMatrix"), 1u);
    EXPECT_EQ(fakegl::count("glPopMatrix"), 1u);
}

TEST_F(TextLabelTest, EmptyLabelOnlySetsColourAndMatrix) {
    TextLabel label;
    fakegl::clearLog();
    draw(label);
    EXPECT_EQ(fakegl::count("glBegin"), 0u);
    ASSERT_EQ(fakegl::colourCalls().size(), 1u);
    EXPECT_EQ(fakegl::colourCalls()[0], (fakegl::Colour{255, 255, 255}));
    EXPECT_EQ(fakegl::matrixDepth(), 0);
}

TEST_F(TextLabelTest, CreateWithTextDoesNotFade) {
    TextLabel label("A", 1, 2, 0.5f, 1, 2, 3);
    EXPECT_FALSE(label.fading);
    EXPECT_EQ(label.fadeStamp, 0);
    EXPECT_EQ(label.fadeRate, 1.0f);
    EXPECT_EQ(label.x, 1);
    EXPECT_EQ(label.scale, 0.5f);
    EXPECT_EQ(label.colour[2], 3);
}

TEST_F(TextLabelTest, FadeRisesByElapsedTimeAndTruncates) {
    TextLabel label;
    label.setText("GAME OVER");
    label.setColour(0, 128, 255);
    label.fadeIn(0.15f);

    EXPECT_EQ(drawAt(label, 1000), (fakegl::Colour{0, 0, 0}));  // the first draw takes the stamp
    EXPECT_EQ(drawAt(label, 1853).g, 127);                      // 127.95 is sent as 127
    EXPECT_EQ(drawAt(label, 1854).g, 128);
    EXPECT_EQ(drawAt(label, 2699), (fakegl::Colour{0, 128, 254}));
    EXPECT_TRUE(label.fading);
    EXPECT_EQ(drawAt(label, 2700), (fakegl::Colour{0, 128, 255}));
    EXPECT_FALSE(label.fading);
}

// The toolkit's clock wraps from its largest value to its smallest; a fade goes on across
// it, drawn frame after frame or drawn again only after a stop of 30 days.
TEST_F(TextLabelTest, FadeGoesOnAcrossTheClocksWrap) {
    TextLabel label;
    label.setText("GAME OVER");
    label.setColour(0, 128, 255);
    label.fadeIn(0.15f);

    const int start = INT_MAX - 400;
    EXPECT_EQ(drawAt(label, start), (fakegl::Colour{0, 0, 0}));
    EXPECT_EQ(drawAt(label, start + 400).b, 60);             // the last millisecond before the wrap
    EXPECT_EQ(drawAt(label, INT_MIN + 452).g, 127);          // 853 ms in all: 127.95
    EXPECT_EQ(drawAt(label, INT_MIN + 453).g, 128);
    EXPECT_EQ(drawAt(label, INT_MIN + 1299), (fakegl::Colour{0, 128, 255}));
    EXPECT_FALSE(label.fading);

    // The process stopped (in a shell, say) 100 ms into a fade just before the wrap, and
    // continued 30 days later: its first draw finishes the fade.
    clock = Clock{};  // the game starts its clock again at the toolkit's count
    label.fadeIn(0.15f);
    EXPECT_EQ(drawAt(label, start), (fakegl::Colour{0, 0, 0}));
    EXPECT_EQ(drawAt(label, start + 100).b, 15);
    const auto thirtyDaysOn = static_cast<int>(static_cast<unsigned>(start + 100) + 30u * 24 * 3600 * 1000);
    EXPECT_EQ(drawAt(label, thirtyDaysOn), (fakegl::Colour{0, 128, 255}));
    EXPECT_FALSE(label.fading);
}

TEST_F(TextLabelTest, FadeNeverPassesTheTarget) {
    struct Case {
        const char* name;
        int frameMs;
    };
    const Case cases[] = {{"frames of 16 ms", 16}, {"frames of 7 ms", 7}, {"one long stall", 60000}};
    for (const Case& c : cases) {
        TextLabel label;
        label.setColour(200, 128, 7);
        label.fadeIn(0.15f);
        int now = 1000;
        drawAt(label, now);
        for (int i = 0; i < 400 && label.fading; ++i) {
            const fakegl::Colour sent = drawAt(label, now += c.frameMs);
            ASSERT_LE(sent.r, 200) << c.name;
            ASSERT_LE(sent.g, 128) << c.name;
            ASSERT_LE(sent.b, 7) << c.name;
        }
        EXPECT_FALSE(label.fading) << c.name;
        EXPECT_EQ(drawAt(label, now + 16), (fakegl::Colour{200, 128, 7})) << c.name;
    }
}

TEST_F(TextLabelTest, SecondFadeStartsFromItsOwnFirstDraw) {
    TextLabel label;
    label.setColour(0, 255, 0);
    label.fadeIn(0.15f);
    drawAt(label, 1000);
    drawAt(label, 3000);
    ASSERT_FALSE(label.fading);

    label.fadeIn(0.15f);
    EXPECT_EQ(drawAt(label, 60000).g, 0) << "the time since the earlier fade does not count";
    EXPECT_EQ(drawAt(label, 60100).g, 15);
}

TEST_F(TextLabelTest, SetColourDuringAFadeEndsItAtTheNextDraw) {
    TextLabel label;
    label.setColour(0, 255, 0);
    label.fadeIn(0.15f);
    drawAt(label, 1000);
    label.setColour(10, 20, 30);
    EXPECT_EQ(drawAt(label, 1001), (fakegl::Colour{10, 20, 30}));
    EXPECT_FALSE(label.fading);
}

}  // namespace
