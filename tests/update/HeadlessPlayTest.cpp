// The game's update on its own: no window, no GL, GLU, GLUT or sound device are linked
// into this program. A seed decides a game, the update draws nothing, and a steady
// playing frame allocates nothing.
#include "CountingNew.h"
#include "actors/Alien.h"
#include "actors/PlayerShip.h"
#include "session/Headless.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <limits>
#include <vector>


namespace {

// What a game has come to: enough to tell two games apart.
struct Outcome {
    std::uint32_t score, shotsFired, enemiesDestroyed, formationX;
    std::uint8_t level;
    std::size_t aliens, missiles, reserve;
    float shipX;
    bool operator==(const Outcome& o) const {
        return score == o.score && shotsFired == o.shotsFired && enemiesDestroyed == o.enemiesDestroyed &&
               formationX == o.formationX && level == o.level && aliens == o.aliens && missiles == o.missiles &&
               reserve == o.reserve && shipX == o.shipX;
    }
};

// Plays `frames` frames of 16 ms, steering and firing on a fixed pattern.
Outcome play(unsigned seed, int frames) {
    HeadlessPlay game(seed);
    GameSession& s = game.session;
    for (int i = 0; i < frames && game.step(16); ++i) {
        s.arrowKeys = (i / 60) % 2 == 0 ? KeyLeft : KeyRight;
        if (i % 20 == 0) s.keyPressed(' ', game.frame);
        if (s.stageReportShown) s.keyPressed(13, game.frame);
    }
    return {s.score,  s.shotsFired,     s.enemiesDestroyed,   s.formationX,
            s.frame.level,  s.aliens.size(),  s.missiles.size(),    s.reserveShips.size(),
            s.playerShip ? s.playerShip->x : -1.0f};
}

TEST(HeadlessPlay, ANewGameStandsReadyWithoutAWindow) {
    HeadlessPlay game(1);
    const GameSession& s = game.session;
    EXPECT_EQ(s.aliens.size(), 30u);
    EXPECT_EQ(s.stars.size(), 150u);
    EXPECT_EQ(s.reserveShips.size(), 2u);
    ASSERT_NE(s.playerShip, nullptr);
    EXPECT_EQ(s.playerShip->x, 388.0f);
    EXPECT_EQ(s.frame.topY, 550u);
    EXPECT_TRUE(game.step(16));
    EXPECT_FLOAT_EQ(s.frame.dt, 0.016f);
}

TEST(HeadlessPlay, TheSameSeedAndInputPlayTheSameGame) {
    const Outcome first = play(42, 3000);
    EXPECT_TRUE(play(42, 3000) == first);
    EXPECT_GT(first.shotsFired, 0u);
    EXPECT_FALSE(play(43, 3000) == first) << "another seed, another game";
}

TEST(HeadlessPlay, AGameWithoutAPlayerEndsWhenTheShipsAreGone) {
    HeadlessPlay game(7);
    int frames = 0;
    while (game.step(16) && frames < 200000) ++frames;
    EXPECT_LT(frames, 200000) << "the aliens never took the three ships";
    EXPECT_EQ(game.session.playerShip, nullptr);
    EXPECT_TRUE(game.session.reserveShips.empty());
}

TEST(HeadlessPlay, ASteadyPlayingFrameAllocatesNothing) {
    HeadlessPlay game(1);
    GameSession& s = game.session;
    for (int i = 0; i < 10; ++i) game.step(16);
    long counted = 0;
    for (bool paused : {false, true}) {
        s.paused = paused;
        for (std::int32_t keys : {0, +KeyLeft, +KeyRight, +KeyUp}) {
            s.arrowKeys = keys;
            s.nextAttackTime = std::numeric_limits<std::int64_t>::max();
            allocations = 0;
            countingAllocations = true;
            for (int i = 0; i < 100; ++i) game.step(16);  // several drift steps among them
            countingAllocations = false;
            counted += allocations;
        }
    }
    EXPECT_EQ(counted, 0);
}

}  // namespace
