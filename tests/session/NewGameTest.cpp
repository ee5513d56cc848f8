// A new game: its field, ships, captions and stars, also after a game over and in odd windows.
#include "SessionFixture.h"

#include <algorithm>
#include <vector>

namespace {

using NewGame = SessionTest;

// Expected places that depend on the width: the icons at width - 29 and width - 58, the ship at
// width / 2 - 12, and the level caption at width - 143.
struct Layout {
    int width;
    float icon1, icon2, shipX, levelX;
};

TEST_F(NewGame, LaysOutTheFieldForTheWindowWidth) {
    // "LEVEL 1" is 7 characters, 133 units wide.
    for (const Layout& c : {Layout{800, 771, 742, 388, 657}, Layout{1000, 971, 942, 488, 857}}) {
        SCOPED_TRACE(c.width);
        startGame(c.width, 600);
        EXPECT_EQ(session.frame.bottomY, 50u);
        EXPECT_EQ(session.frame.topY, 550u);
        EXPECT_EQ(session.score, 0u);
        EXPECT_EQ(session.frame.level, 1);
        EXPECT_EQ(session.nextBonusScore, 15000u);
        EXPECT_EQ(session.frame.now, 1000);
        // The start time itself, so the first drift step is due in the first frame, while the
        // first attack waits 2000 ms.
        EXPECT_EQ(session.nextFormationStepTime, 1000);
        EXPECT_EQ(session.nextAttackTime, 3000);
        EXPECT_EQ(session.formationX, 32u);
        // The field is ten columns of 48 units. At the right limit of 320 in an 800 wide window
        // the last column stands at 320 + 9 * 48 = 752, one column short of the edge.
        EXPECT_EQ(session.formationMaxX, static_cast<std::uint32_t>(c.width - 480));
        EXPECT_EQ(session.attackingCount, 0);
        EXPECT_TRUE(session.missiles.empty());
        EXPECT_EQ(session.aliens.size(), 30u);
        EXPECT_EQ(session.stars.size(), 150u);

        ASSERT_EQ(session.reserveShips.size(), 2u);
        EXPECT_EQ(session.reserveShips[0]->x, c.icon1);
        EXPECT_EQ(session.reserveShips[1]->x, c.icon2);
        EXPECT_EQ(session.reserveShips[1]->y, 5.0f);
        ASSERT_NE(session.playerShip, nullptr);
        EXPECT_EQ(session.playerShip->x, c.shipX);
        EXPECT_EQ(session.playerShip->y, 50.0f);
        // The first ship is put straight into place; gliding in is for the ships that replace it.
        EXPECT_FALSE(session.shipEntering);

        EXPECT_EQ(textOf(*session.scoreLabel), "000000000");
        EXPECT_EQ(session.scoreLabel->x, 10.0f);
        EXPECT_EQ(session.scoreLabel->y, 560.0f);
        EXPECT_EQ(textOf(*session.levelLabel), "LEVEL 1");
        EXPECT_EQ(session.levelLabel->x, c.levelX);
        EXPECT_EQ(session.levelLabel->y, 560.0f);
    }
}

// The fields newGame sets, read back relative to the time the game started.
struct Snapshot {
    std::uint32_t score, nextBonusScore, shotsFired, enemiesDestroyed, formationX, formationMaxX;
    std::uint32_t bottomY, topY;
    int level;
    bool shipEntering, stageReportShown, paused, playerDestroyed;
    std::int64_t frameAge, stepAge, attackDelay;  // on the game's 64-bit clock
    std::vector<float> icons;
    float shipX, shipY;
    std::size_t aliens, missiles, stars;
    std::string scoreText, levelText;

    // Needs a ship in play and both captions, as it dereferences them, so take it after newGame
    // and not after a game over. Times are stored as distances from now, which lets games started
    // at different clock readings compare equal.
    static Snapshot take(const GameSession& session) {
        const int now = fakegl::time();
        // The values fill the members in the order they are declared, with empty braces holding
        // the place of icons until the loop below fills it. A new member must be added at the
        // matching place here and to both lists in operator==, or it is not compared.
        Snapshot s{session.score, session.nextBonusScore, session.shotsFired, session.enemiesDestroyed,
                   session.formationX, session.formationMaxX, session.frame.bottomY, session.frame.topY, session.frame.level,
                   session.shipEntering, session.stageReportShown, session.paused, session.playerDestroyed,
                   now - session.frame.now, now - session.nextFormationStepTime,
                   session.nextAttackTime - now, {}, session.playerShip->x, session.playerShip->y,
                   session.aliens.size(), session.missiles.size(), session.stars.size(),
                   textOf(*session.scoreLabel), textOf(*session.levelLabel)};
        for (const auto& ship : session.reserveShips) s.icons.push_back(ship->x);
        return s;
    }
    bool operator==(const Snapshot& o) const {
        return std::tie(score, nextBonusScore, shotsFired, enemiesDestroyed, formationX, formationMaxX, bottomY,
                        topY, level, shipEntering, stageReportShown, paused, playerDestroyed, frameAge, stepAge,
                        attackDelay, icons, shipX, shipY, aliens, missiles, stars, scoreText, levelText) ==
               std::tie(o.score, o.nextBonusScore, o.shotsFired, o.enemiesDestroyed, o.formationX,
                        o.formationMaxX, o.bottomY, o.topY, o.level, o.shipEntering, o.stageReportShown,
                        o.paused, o.playerDestroyed, o.frameAge, o.stepAge, o.attackDelay, o.icons, o.shipX,
                        o.shipY, o.aliens, o.missiles, o.stars, o.scoreText, o.levelText);
    }
};

// The carried fields are the music setting and the held arrow keys, which Snapshot leaves out and
// the end of the test checks by hand.
TEST_F(NewGame, AfterAGameOverGivesTheSameStateButForTheCarriedFields) {
    const Snapshot first = Snapshot::take(session);

    // A game that got somewhere, then lost its three ships.
    session.score = 47000;
    // Kept above the score of 47000, so no bonus ship can lengthen the game beyond its three
    // ships.
    session.nextBonusScore = 60000;
    session.frame.level = 7;
    session.shotsFired = 12;
    session.paused = true;
    session.addMissile(std::make_unique<AlienMissile>(0, 0));
    session.musicOn = false;
    session.formationStep = -1;
    session.arrowKeys = KeyUp;
    holdAttacks();
    bool playing = true;
    // Each pass loses one ship and then lets its successor finish gliding in, so the next loss
    // strikes a ship in play. With two in reserve the third loss ends the game; 10 only bounds the
    // loop.
    for (int i = 0; i < 10 && playing; ++i) {
        session.playerDestroyed = true;
        playing = frame(40);
        while (playing && session.shipEntering) playing = frame(40);
    }
    // The game over itself must leave the state that startGame otherwise sets by hand before
    // calling newGame.
    ASSERT_FALSE(playing);
    ASSERT_EQ(session.playerShip, nullptr);
    ASSERT_FALSE(session.playerDestroyed);
    ASSERT_FALSE(session.shipEntering);

    // Moves the clock on, so a start time left over from the first game would show up as a
    // different age.
    fakegl::advance(5000);
    newGame();
    EXPECT_TRUE(Snapshot::take(session) == first);
    EXPECT_FALSE(session.musicOn);
    EXPECT_EQ(session.formationStep, 1) << "the drift starts alike in every game, as a replay plays it";
    EXPECT_EQ(session.arrowKeys, KeyUp);
    EXPECT_FALSE(testSounds().isPlaying(SoundId::Bgm)) << "music turned off stays off in the next game";
}

TEST_F(NewGame, ShortNarrowAndEmptyWindowsKeepAWholeField) {
    struct Window {
        int width, height;
    };
    for (const Window& w : {Window{800, 0}, Window{800, 100}, Window{800, 177}, Window{800, 178},
                            Window{0, 0}, Window{0, 600}, Window{300, 150}, Window{479, 600}, Window{480, 600}}) {
        SCOPED_TRACE(::testing::Message() << w.width << " x " << w.height);
        startGame(w.width, w.height);
        // Heights below 244 are laid out as 244, which puts topY at 194. The bottom row is 128
        // below that, at 66, and its boxes reach down 16 to 50, just touching the player's line.
        EXPECT_EQ(session.frame.topY, static_cast<std::uint32_t>(std::max(w.height, 244) - 50));
        // The bottom row's boxes stand wholly above the player's line.
        for (const auto& alien : session.aliens) EXPECT_GE(alien->y - 16, 50.0f);
        // The difference is taken in signed numbers: a width of 479 gives -1, which is raised to
        // 32. The drift then has a single place, its left and right limits being the same.
        EXPECT_EQ(session.formationMaxX, static_cast<std::uint32_t>(std::max(w.width - 480, 32)));
        // Icons keep their signed places, left of the edge even beyond the window's left.
        EXPECT_EQ(session.reserveShips[0]->x, static_cast<float>(w.width - 29));
        EXPECT_EQ(session.reserveShips[1]->x, static_cast<float>(w.width - 58));

        holdAttacks();
        fakegl::setRecording(false);
        // A little over 9 seconds of play, enough for many drift steps, with the ship's direction
        // swapped every 50 frames and a longer frame of 120 ms every seventh.
        for (int i = 0; i < 300; ++i) {
            session.arrowKeys = (i / 50) % 2 ? KeyRight : KeyLeft;
            ASSERT_TRUE(frame(i % 7 == 0 ? 120 : 16));
            ASSERT_GE(session.formationX, 32u);
            // formationX is unsigned, so a step below zero would wrap to a huge value and be
            // caught here, not by the lower check.
            ASSERT_LE(session.formationX, session.formationMaxX);
        }
        for (const Star& star : session.stars) {
            EXPECT_GE(star.y, 50.0f);
            EXPECT_LE(star.y, static_cast<float>(session.frame.topY));
            EXPECT_GE(star.x, 0.0f);
            // A window of width 0 is treated as 1 wide, which leaves stars a range from 0 up to
            // but not including 1.
            EXPECT_LT(star.x, static_cast<float>(std::max(w.width, 1)));
        }
    }
}

}  // namespace
