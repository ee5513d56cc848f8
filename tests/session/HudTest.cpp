// The score caption and bonus ships, the stage report and the step to the next level.
#include "SessionFixture.h"

#include <algorithm>
#include <cstdio>

namespace {

using Hud = SessionTest;

// The score must exceed the mark, not just reach it. Each call adds at most one ship and then
// raises the mark by 15000.
TEST_F(Hud, BonusShipOnlyAboveEachMarkAndOnePerCall) {
    session.score = 15000;
    session.updateScoreLabel();
    EXPECT_EQ(session.reserveShips.size(), 2u);
    EXPECT_EQ(session.nextBonusScore, 15000u);

    session.score = 15001;
    session.updateScoreLabel();
    ASSERT_EQ(session.reserveShips.size(), 3u);
    // Icons stand 29 units apart from the right edge, so the third is at 800 - 3 * 29 = 713.
    EXPECT_EQ(session.reserveShips.back()->x, 713.0f);
    EXPECT_EQ(session.reserveShips.back()->y, 5.0f);
    EXPECT_EQ(session.nextBonusScore, 30000u);

    // Past two marks at once: one ship now, the second at the next call.
    session.score = 46000;
    // 46000 is above both 30000 and 45000. This call moves the mark to 45000 and the next to
    // 60000, after which a third call has nothing to give.
    session.updateScoreLabel();
    EXPECT_EQ(session.reserveShips.size(), 4u);
    session.updateScoreLabel();
    ASSERT_EQ(session.reserveShips.size(), 5u);
    EXPECT_EQ(session.reserveShips.back()->x, 800.0f - 5 * 29);
    EXPECT_EQ(session.nextBonusScore, 60000u);
    session.updateScoreLabel();
    EXPECT_EQ(session.reserveShips.size(), 5u);

    // The newest ship is the next one in play.
    PlayerShip* newest = session.reserveShips.back().get();
    session.takeNextShip(false);
    EXPECT_EQ(session.playerShip.get(), newest);
}

TEST_F(Hud, ScoreCaptionHasNineDigitsOrAllTen) {
    // Nine digits is a minimum width, not a limit: small scores are padded with zeros, and the
    // largest 32-bit value keeps its tenth digit.
    for (auto [score, text] : {std::pair<std::uint32_t, const char*>{0, "000000000"}, {1700, "000001700"},
                               {999999999, "999999999"}, {4294967295u, "4294967295"}}) {
        session.score = score;
        // With the mark at the top of the range even 4294967295 is not above it, so these scores
        // add no bonus ships.
        session.nextBonusScore = UINT32_MAX;
        session.updateScoreLabel();
        EXPECT_EQ(textOf(*session.scoreLabel), text);
        EXPECT_EQ(session.scoreLabel->x, 10.0f);
    }
}

// Two hits from three shots are 66 percent, rounded down, and below 100 percent the bonus is ten
// times the accuracy: 660.
TEST_F(Hud, StageReportHasSixLinesAndPaysTheBonus) {
    session.shotsFired = 3;
    session.enemiesDestroyed = 2;
    session.score = 14500;
    session.showStageReport();
    session.showStageReport();  // rebuilt, never doubled
    struct Line {
        const char* text;
        float x, y;
        fakegl::Colour colour;
    };
    const fakegl::Colour yellow{255, 255, 0}, orange{255, 128, 0};
    // A character is 19 units wide, so the 17 of the title take 323. Half of that, cut to 161,
    // left of the middle at 400 gives x = 239; the 23 of the last line give 400 - 218 = 182.
    const Line expected[] = {{"STAGE 1 COMPLETED", 239, 500, yellow},  {"SHOTS FIRED: 3", 200, 450, yellow},
                             {"ENEMIES DESTROYED: 2", 200, 410, yellow}, {"ACCURACY: 66%", 200, 370, yellow},
                             {"BONUS: 660", 200, 330, yellow},          {"PRESS ENTER TO CONTINUE", 182, 270, orange}};
    ASSERT_EQ(session.reportLabels.size(), 6u);
    for (std::size_t i = 0; i < 6; ++i) {
        const TextLabel& label = *session.reportLabels[i];
        SCOPED_TRACE(expected[i].text);
        EXPECT_EQ(textOf(label), expected[i].text);
        EXPECT_EQ(label.x, expected[i].x);
        EXPECT_EQ(label.y, expected[i].y);
        EXPECT_EQ(label.scale, 1.0f);
        EXPECT_FALSE(label.fading);
        EXPECT_EQ(label.colour[0], expected[i].colour.r);
        EXPECT_EQ(label.colour[1], expected[i].colour.g);
        EXPECT_EQ(label.colour[2], expected[i].colour.b);
    }
    EXPECT_TRUE(session.stageReportShown);
    // Only the labels are rebuilt by the second call; the bonus is paid by each call, so 14500
    // becomes 15160 and then 15820. A caller must therefore show the report once per stage.
    EXPECT_EQ(session.score, 14500u + 660 + 660);
    EXPECT_EQ(textOf(*session.scoreLabel), "000015820");
    // The first payment passes 15000 and earns the ship. The second stays below the new mark of
    // 30000, so the reserve grows from two to three and no further.
    EXPECT_EQ(session.reserveShips.size(), 3u) << "the bonus carried the score past the mark";

    // The report's frame draws the labels in their colours.
    fakegl::clearLog();
    frame();
    const auto& colours = fakegl::colourCalls();
    EXPECT_NE(std::find(colours.begin(), colours.end(), orange), colours.end());
}

TEST_F(Hud, AccuracyAndBonus) {
    struct Case {
        std::uint32_t destroyed, shots, accuracy, bonus;
    };
    // 29 of 30 is 96.67 percent and reads 96. More hits than shots, even with no shots at all,
    // reads 100, while no hits reads 0. The bonus jumps from ten times the accuracy to 5000 only
    // at 100. The row of 57 from 100 pins 56, so arithmetic that yields 57 fails here.
    for (const Case& c : {Case{30, 30, 100, 5000}, Case{29, 30, 96, 960}, Case{2, 3, 66, 660},
                          Case{57, 100, 56, 560}, Case{0, 0, 0, 0}, Case{0, 12, 0, 0}, Case{3, 0, 100, 5000},
                          Case{31, 30, 100, 5000}}) {
        SCOPED_TRACE(::testing::Message() << c.destroyed << " of " << c.shots);
        // Each row needs a fresh game: the bonus is added to the score, which equals the bonus
        // only when it starts from 0.
        startGame(800, 600);
        session.enemiesDestroyed = c.destroyed;
        session.shotsFired = c.shots;
        session.showStageReport();
        char text[64];
        std::snprintf(text, sizeof text, "SHOTS FIRED: %u", c.shots);
        EXPECT_EQ(textOf(*session.reportLabels[1]), text);
        std::snprintf(text, sizeof text, "ENEMIES DESTROYED: %u", c.destroyed);
        EXPECT_EQ(textOf(*session.reportLabels[2]), text);
        std::snprintf(text, sizeof text, "ACCURACY: %u%%", c.accuracy);
        EXPECT_EQ(textOf(*session.reportLabels[3]), text);
        std::snprintf(text, sizeof text, "BONUS: %u", c.bonus);
        EXPECT_EQ(textOf(*session.reportLabels[4]), text);
        EXPECT_EQ(session.score, c.bonus);
    }
}

TEST_F(Hud, NextLevelAdvancesTheCaptionAndWrapsAfter255) {
    struct Case {
        std::uint8_t from;
        const char* caption;
        float x;
    };
    // The caption keeps its right end 10 units from the edge: 800 - 133 - 10 = 657 for seven
    // characters, and one more character moves it 19 left to 638. The level is an 8-bit value, so
    // 255 + 1 becomes 0.
    for (const Case& c : {Case{1, "LEVEL 2", 657}, Case{9, "LEVEL 10", 638}, Case{255, "LEVEL 0", 657}}) {
        SCOPED_TRACE(c.caption);
        startGame(800, 600);
        session.frame.level = c.from;
        session.shotsFired = 5;
        session.enemiesDestroyed = 4;
        session.score = 1234;
        session.playerShip->setPosition(700, 50);
        // This and the next lines leave traces of a played stage: a dead alien, a missile and a
        // run count. The next level must clear them all but keep the score.
        session.aliens.front()->dead = true;
        session.addMissile(std::make_unique<AlienMissile>(0, 0));
        session.attackingCount = 3;
        session.nextLevel();
        EXPECT_EQ(textOf(*session.levelLabel), c.caption);
        EXPECT_EQ(session.levelLabel->x, c.x);
        EXPECT_EQ(session.levelLabel->y, 560.0f);
        EXPECT_EQ(session.shotsFired, 0u);
        EXPECT_EQ(session.enemiesDestroyed, 0u);
        EXPECT_EQ(session.score, 1234u);
        EXPECT_EQ(session.aliens.size(), 30u);
        EXPECT_FALSE(session.aliens.front()->dead);
        EXPECT_TRUE(session.missiles.empty());
        EXPECT_EQ(session.attackingCount, 0);
        EXPECT_EQ(session.playerShip->x, 388.0f);
    }
}

}  // namespace
