// Long frames: a process stopped for a while (suspended, stopped in a shell, held by a
// debugger) comes back to one frame that spans the whole stop. Motion takes at most a
// short step from such a frame, so every attack run still ends promptly and a lost
// ship is replaced; at ordinary frame rates every position is exactly as before.
#include "SessionFixture.h"

#include "actors/FlankAlien.h"
#include "actors/LeaderAlien.h"

namespace {

constexpr std::int32_t kLeader = 3, kFlank = 10, kCommon = 14;  // places in the formation

class Stall : public SessionTest {
protected:
    // Starts the attack run of the alien at that place, with no other run to come.
    Alien& launch(std::int32_t index) {
        holdAttacks();
        Alien& alien = alienWithIndex(index);
        EXPECT_TRUE(alien.startAttack(session.frame));
        return alien;
    }

    // Plays frames of ms until the run is over or the time runs out; the ms played.
    int playUntilHome(const Alien& alien, int ms, int limit) {
        int played = 0;
        while (alien.attacking && played < limit) {
            holdAttacks();
            frame(ms);
            played += ms;
        }
        return played;
    }
};

// Below a tenth of a second a frame moves everything by its whole length, as it
// always has: the same run at 1, 16 and 99 ms frames lands where it always did (the places
// follow from the fixture's seed through the game's PCG32 draws).
TEST_F(Stall, OrdinaryFramesMoveByTheirWholeLength) {
    const struct {
        std::int32_t index;
        int ms;
        float x, y;  // after 1.5 s of the run
        int runMs;   // the whole run
    } runs[] = {
        {kLeader, 1, 160.821625f, 299.582794f, 3085},  {kLeader, 16, 177.833984f, 293.650787f, 3168},
        {kLeader, 99, 186.642914f, 283.512054f, 3762}, {kFlank, 1, 203.518265f, 395.858276f, 6322},
        {kFlank, 16, 199.935898f, 396.400055f, 6288},  {kFlank, 99, 412.159943f, 418.025024f, 35442},
        {kCommon, 1, 263.935944f, 395.858276f, 4400},  {kCommon, 16, 260.863953f, 396.400055f, 4512},
        {kCommon, 99, 604.159912f, 418.025024f, 6435},
    };
    fakegl::setRecording(false);
    for (const auto& run : runs) {
        startGame(800, 600);
        fakegl::setRecording(false);
        const Alien& alien = launch(run.index);
        playUntilHome(alien, run.ms, 1500 - 1500 % run.ms);
        const float x = alien.x, y = alien.y;
        const int rest = playUntilHome(alien, run.ms, 60000);
        EXPECT_FLOAT_EQ(x, run.x) << run.index << " at " << run.ms << " ms";
        EXPECT_FLOAT_EQ(y, run.y) << run.index << " at " << run.ms << " ms";
        EXPECT_EQ(1500 - 1500 % run.ms + rest, run.runMs) << run.index << " at " << run.ms << " ms";
    }
}

// The frame time lies between 0 and a tenth of a second. Whatever the previous frame's
// stamp, steering with an arrow held moves the ship by exactly that: a stamp later than
// now (a clock set back) gives a frame that moves nothing, not one that moves backwards.
// The game began longer ago than any of these frames: motion never covers time before it.
TEST_F(Stall, TheFrameTimeStaysBetweenZeroAndATenthOfASecond) {
    const struct {
        std::int64_t sinceLast;  // ms from the previous frame's stamp to now
        float dt;
    } cases[] = {
        {16, 0.016f}, {99, 0.099f}, {100, 0.1f}, {101, 0.1f}, {60000, 0.1f},
        {0, 0},       {-1, 0},      {-5000, 0},  {-30LL * 24 * 3600 * 1000, 0},
    };
    for (const auto& c : cases) {
        startGame(800, 600);
        holdAttacks();
        session.arrowKeys = KeyRight;
        const float x = session.playerShip->x;
        fakegl::advance(200);
        GameSetUp::lastFrame(game).now = fakegl::time() - c.sinceLast;
        runFrame();
        EXPECT_FLOAT_EQ(session.frame.dt, c.dt) << c.sinceLast << " ms";
        EXPECT_FLOAT_EQ(session.playerShip->x, x + 400 * c.dt) << c.sinceLast << " ms";
    }
}

// A stall of 10 s or 60 s at any moment of an attack run of each kind, with the ship
// lost just before it: the run still ends within a few seconds of the stall, the alien
// never strays beyond a margin around the window on its way (it leaves only through
// the bottom edge, which ends its run), and the lost ship is then replaced.
TEST_F(Stall, AStallAtAnyMomentOfARunCostsOneShortStep) {
    constexpr float kMargin = 250;  // beyond a flank alien's sideways jump at its rebound
    for (std::int32_t index : {kLeader, kFlank, kCommon}) {
        startGame(800, 600);
        fakegl::setRecording(false);
        const int runMs = playUntilHome(launch(index), 16, 60000);
        for (int stall : {10000, 60000}) {
            for (int at = 0; at < runMs - 16; at += 50) {
                startGame(800, 600);
                fakegl::setRecording(false);
                const Alien& alien = launch(index);
                playUntilHome(alien, 16, at);
                ASSERT_TRUE(alien.attacking) << index << " at " << at;
                session.playerShip->hit(session.frame);
                holdAttacks();
                frame(stall);
                int after = 0;
                for (; alien.attacking && after < runMs - at + 3000; after += 16) {
                    ASSERT_GE(alien.x, -kMargin) << index << " stalled " << stall << " at " << at;
                    ASSERT_LE(alien.x, 800 + kMargin) << index << " stalled " << stall << " at " << at;
                    ASSERT_GE(alien.y, -kMargin) << index << " stalled " << stall << " at " << at;
                    ASSERT_LE(alien.y, 600 + kMargin) << index << " stalled " << stall << " at " << at;
                    holdAttacks();
                    frame(16);
                }
                ASSERT_FALSE(alien.attacking) << index << " stalled " << stall << " at " << at;
                for (; session.playerDestroyed || session.playerShip->exploding; after += 16) {
                    ASSERT_LT(after, 8000) << "a new ship: " << index << " stalled " << stall << " at " << at;
                    holdAttacks();
                    frame(16);
                }
            }
        }
    }
    fakegl::setRecording(true);
}

}  // namespace
