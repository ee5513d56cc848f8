/*
 * Checks the captions a screen list builds for the title and game-over screens: where they stand,
 * their colours and whether they fade. Each test asks the list of the shared fixture for a screen
 * and then reads its labels directly, without drawing a frame. The labels are found by position,
 * so the order in which a screen adds its captions is part of what is tested. The list is emptied
 * after each test, so the next one starts without captions.
 */
#include "AppFixture.h"
#include "session/GameSession.h"
#include "app/ScreenList.h"

#include <gtest/gtest.h>

#include <string>

namespace {

std::string textOf(const TextLabel& label) { return label.text(); }

struct Expected {
    const char* text;
    float x, y, scale;
    float r, g, b;
};

// Floats are compared exactly, and labels beyond count are tolerated, so a caller that wants an
// exact number must check it itself. The size check comes first because the loop indexes the list.
void expectCaptions(const ScreenList& screenList, const Expected* expected, std::size_t count) {
    ASSERT_GE(screenList.labels.size(), count);
    for (std::size_t i = 0; i < count; ++i) {
        const TextLabel& label = *screenList.labels[i];
        const Expected& e = expected[i];
        EXPECT_EQ(textOf(label), e.text);
        EXPECT_EQ(label.x, e.x) << e.text;
        EXPECT_EQ(label.y, e.y) << e.text;
        EXPECT_EQ(label.scale, e.scale) << e.text;
        EXPECT_EQ(label.targetColour[0], e.r) << e.text;
        EXPECT_EQ(label.targetColour[1], e.g) << e.text;
        EXPECT_EQ(label.targetColour[2], e.b) << e.text;
    }
}

class ScreenListTest : public AppTest {
protected:
    void SetUp() override {
        AppTest::SetUp();
        fakegl::reset();
    }
    void TearDown() override { screenList.clear(); }
};

// The title's five centred captions come from the game's own table (their words, scales,
// lines and colours are its data, and the real-window test sees them drawn): here, that each
// is centred on x = 400 whatever the window's size, one line under the other.
TEST_F(ScreenListTest, TitleCaptionsAreCentredOnFourHundred) {
    fakegl::setWindowSize(1280, 300);  // the title ignores the window's size
    screenList.showTitle();
    ASSERT_EQ(screenList.labels.size(), 8u);
    // Starting at 601 lets the first caption stand anywhere below that height; each later one must
    // then be strictly lower than the one before.
    float above = 601;
    for (std::size_t i = 0; i < 5; ++i) {
        const TextLabel& label = *screenList.labels[i];
        EXPECT_FALSE(textOf(label).empty()) << i;
        EXPECT_NEAR(label.x + label.width * label.scale / 2, kScreenWidth / 2, 1.0f) << textOf(label);
        EXPECT_LT(label.y, above) << textOf(label);
        above = label.y;
    }
    for (const auto& label : screenList.labels) EXPECT_FALSE(label->fading);
}

TEST_F(ScreenListTest, CreditLineAndMarkAreWhiteAndUseOnlyDrawableCharacters) {
    screenList.showTitle();
    const TextLabel& credit = *screenList.labels[7];
    EXPECT_EQ(credit.x, 25);
    EXPECT_EQ(credit.y, 10);
    EXPECT_EQ(credit.scale, 0.75f);
    for (std::size_t i = 5; i < 8; ++i) {
        const TextLabel& label = *screenList.labels[i];
        for (float c : label.colour) EXPECT_EQ(c, 255);
        for (const auto& glyph : label.glyphs) {
            const char c = static_cast<char>(glyph.code);
            // These are the characters the stroke font has glyphs for, plus the space, which draws
            // nothing but still takes up room.
            EXPECT_TRUE(c == ' ' || c == ':' || c == '/' || c == '%' || (c >= '0' && c <= '9') ||
                        (c >= 'A' && c <= 'Z'))
                << "'" << c << "'";
        }
    }
    // The mark sits left of the credit line.
    EXPECT_LT(screenList.labels[5]->x + screenList.labels[5]->width * screenList.labels[5]->scale, credit.x);
}

TEST_F(ScreenListTest, GameOverCaptionsFadeInWithTheFinalScore) {
    struct Case {
        std::uint32_t score;
        float scoreX;
    };
    // The captions are centred on 400 at 19 units a character: "FINAL SCORE: 0" has 14, so 266
    // units, and starts at 400 - 133 = 267. Five digits make 18 characters and 400 - 171 = 229.
    const Case cases[] = {{0, 267}, {12345, 229}, {99999, 229}, {4294967295u, 182}};
    for (const Case& c : cases) {
        session.score = c.score;
        screenList.showGameOver(session.score);
        const std::string scoreText = "FINAL SCORE: " + std::to_string(c.score);
        // The table holds a bare pointer into scoreText, so the string must outlive it within this
        // pass.
        const Expected expected[] = {
            {"GAME OVER", 187, 400, 2.5f, 0, 128, 255},
            {scoreText.c_str(), c.scoreX, 350, 1.0f, 0, 255, 0},
            {"PLAY AGAIN Y/N", 301, 200, 0.75f, 255, 128, 0},
        };
        ASSERT_EQ(screenList.labels.size(), 3u) << "rebuilding replaces, never adds";
        expectCaptions(screenList, expected, 3);
        for (const auto& label : screenList.labels) {
            EXPECT_TRUE(label->fading);
            EXPECT_EQ(label->fadeRate, 0.15f);
            // Green is the one channel that is above zero in all three target colours, so a zero
            // here shows that the fade has yet to begin.
            EXPECT_EQ(label->colour[1], 0);
        }
    }
    session.score = 0;
}

TEST_F(ScreenListTest, ClearingDeletesEverything) {
    screenList.showTitle();
    screenList.clear();
    EXPECT_TRUE(screenList.labels.empty());
    // Clearing a list that is already empty must do no harm.
    screenList.clear();
    EXPECT_TRUE(screenList.labels.empty());
}

}  // namespace
