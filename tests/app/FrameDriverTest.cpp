// One frame driver for every way a game is shown: each frame's time read once from the
// source it is handed, and a replay's due frames played at the speed it is watched at.
#include "AppFixture.h"

#include "app/FrameDriver.h"
#include "replay/ReplayReader.h"

namespace {

// A game of 16 ms frames, recorded as the game records every game: Enter, three seconds, q.
replay::Replay recordedGame() {
    Silence silence;
    Game recorder(silence, GameOptions{7, PlayedBy::Tool});
    std::uint32_t ms = 1000;
    recorder.update({ms, 800, 600});  // on the title first, as a player's game
    recorder.recordKey(keys::Enter);
    for (int i = 0; i < 190; ++i) recorder.update({ms += 16, 800, 600});
    recorder.recordKey('q');
    recorder.update({ms += 16, 800, 600});
    replay::ReadResult read = replay::decode(recorder.lastReplay().data(), recorder.lastReplay().size());
    EXPECT_TRUE(read.ok()) << read.message;
    return read.replay;
}

struct WatchCase {
    const char* what;
    int startMs;  // the toolkit's count at the first frame
    WatchSpeed speed;
    std::uint64_t framesAfter160Ms;
};

TEST(FrameDriverTest, aReplaysFramesFollowTheTimeReadOnceAFrameAtTheSpeedWatched) {
    const WatchCase cases[] = {
        {"at 1x, ten frames of 16 ms", 1000, WatchSpeed::Normal, 10},
        {"at 4x, forty", 1000, WatchSpeed::Fast, 40},
        {"paused, none", 1000, WatchSpeed::Paused, 0},
        {"across the count's wrap, ten", -50, WatchSpeed::Normal, 10},
    };
    const replay::Replay recorded = recordedGame();
    for (const WatchCase& c : cases) {
        SCOPED_TRACE(c.what);
        fakegl::reset();
        fakegl::setTime(c.startMs);
        Silence silence;
        Game game(silence, GameOptions{recorded.seed, PlayedBy::Replay});
        ReplayPlayer player(game, recorded);
        FrameDriver driver(toolkitTime);
        // The first frame has no frame before it: no time has gone by.
        EXPECT_EQ(driver.replay(player, game, c.speed).ran, c.speed != WatchSpeed::Paused);
        EXPECT_EQ(player.played, 0u);
        fakegl::advance(160);
        driver.replay(player, game, c.speed);
        EXPECT_EQ(player.played, c.framesAfter160Ms);
        // Time paused is not made up afterwards.
        fakegl::advance(16);
        driver.replay(player, game, WatchSpeed::Normal);
        EXPECT_EQ(player.played, c.framesAfter160Ms + 1);
    }
}

TEST(FrameDriverTest, aWatchedReplayPlaysToItsEndAndSaysSoOnce) {
    const replay::Replay recorded = recordedGame();
    fakegl::reset();
    Silence silence;
    Game game(silence, GameOptions{recorded.seed, PlayedBy::Replay});
    ReplayPlayer player(game, recorded);
    FrameDriver driver(toolkitTime);
    ReplayFrame frame;
    for (int i = 0; i < 1000 && !frame.finished; ++i) {
        frame = driver.replay(player, game, WatchSpeed::Fast);
        fakegl::advance(16);
    }
    ASSERT_TRUE(frame.finished);
    EXPECT_TRUE(player.agrees());
    // The last screen goes on in the time watched; play does not.
    const std::uint32_t endedAt = player.toolkitMs;
    driver.replay(player, game, WatchSpeed::Fast);
    EXPECT_EQ(player.toolkitMs, endedAt + 16);
    EXPECT_EQ(player.played, recorded.frames.size());
}

}  // namespace
