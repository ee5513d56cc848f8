// A game left paused for weeks, across the toolkit's clock wrap (about 24.8 days in).
// (In its own file, run after the formation tests: they expect the drift's x of a fresh process.)
#include "SessionFixture.h"

namespace {

using WeeksPaused = SessionTest;

// A game paused for 30 days, its ship lost just before during an attack run, the frames
// coming a minute apart meanwhile: the toolkit's count wraps on the way, yet on resuming
// the run ends, the ship's explosion ends, a new ship comes in and attacks launch again.
TEST_F(WeeksPaused, AGamePausedFor30DaysResumesWithANewShipAndAttacks) {
    constexpr int kMinute = 60 * 1000;
    constexpr int kPausedMinutes = 30 * 24 * 60;
    fakegl::setRecording(false);
    for (int played = 0; session.attackingCount == 0; played += 16) {
        ASSERT_LT(played, 10000) << "an attack run starts";
        frame(16);
    }
    session.playerShip->hit(session.frame);
    for (int i = 0; i < 30; ++i) frame(16);
    ASSERT_TRUE(session.playerShip->exploding);
    ASSERT_GT(session.attackingCount, 0);

    press('p');
    bool wrapped = false;
    for (int i = 0; i < kPausedMinutes; ++i) {
        const int before = fakegl::time();
        frame(kMinute);
        wrapped = wrapped || fakegl::time() < before;
    }
    ASSERT_TRUE(wrapped) << "the toolkit's count wraps during the pause";
    press('p');

    const PlayerShip* lost = session.playerShip.get();
    int replacedAfter = -1, launchedAfter = -1;
    for (int played = 16; played <= 20000 && launchedAfter < 0; played += 16) {
        const std::uint8_t attackersWere = session.attackingCount;
        frame(16);
        if (replacedAfter < 0 && session.playerShip.get() != lost) replacedAfter = played;
        if (replacedAfter >= 0 && session.attackingCount > attackersWere) launchedAfter = played;
    }
    EXPECT_GT(replacedAfter, 0) << "the lost ship is replaced";
    EXPECT_LT(replacedAfter, 10000) << "once the attack run under way has ended";
    EXPECT_GT(launchedAfter, replacedAfter + 2000) << "the new ship gets its two quiet seconds";
    EXPECT_LT(launchedAfter, replacedAfter + 3000) << "then attack runs launch again";
}

}  // namespace
