// The longest game a replay holds: two hours at the most frames a second a replay allows
// (240, which the desktop's pace never goes above), with a player's keys as often as a
// player presses them, makes a replay that the game's reader takes and the verifier agrees
// with.
#include "app/Game.h"
#include "app/Verify.h"
#include "replay/Replay.h"
#include "replay/ReplayReader.h"
#include "sound/SoundSink.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>

namespace {

TEST(LongReplayTest, TwoHoursAtTheHighestPaceAreReadAndVerified) {
    Silence silence;
    auto game = std::make_unique<Game>(silence, GameOptions{2026, PlayedBy::Tool});  // nothing kept on disk
    // 25 ms for six frames: 240 a second.
    constexpr std::uint32_t kSteps[6] = {4, 4, 4, 4, 4, 5};
    std::uint32_t toolkitMs = 1000;
    std::uint64_t frame = 0;
    const auto step = [&] {
        toolkitMs += kSteps[frame++ % 6];
        game->update({toolkitMs, 800, 600});
    };
    game->recordKey('\r');
    step();
    // Paused at once, the ship lasts the two hours; the keys still come and are recorded:
    // the arrows pressed and let go, the fire key every fourth frame, as the bot plays.
    game->recordKey('p');
    while (game->inGame()) {
        // The frame that quits counts too: it is the last within the two hours.
        if (game->gamePlayMs() + kSteps[frame % 6] + kSteps[(frame + 1) % 6] > replay::kMaxPlayMs) game->recordKey('q');
        if (frame % 45 == 0) game->recordSpecial(frame % 90 == 0 ? keys::Left : keys::Right, KeyAction::Press);
        if (frame % 45 == 30) game->recordSpecial(frame % 90 == 30 ? keys::Left : keys::Right, KeyAction::Release);
        if (frame % 4 == 0) game->recordKey(' ');
        step();
    }
    const std::vector<std::uint8_t>& bytes = game->lastReplay();
    std::printf("two hours at 240 frames a second: %llu frames, %zu bytes\n",
                static_cast<unsigned long long>(game->gameFrames()), bytes.size());
    EXPECT_GE(game->gamePlayMs(), replay::kMaxPlayMs - 10);
    EXPECT_LE(game->gamePlayMs(), replay::kMaxPlayMs);

    const replay::ReadResult read = replay::decode(bytes.data(), bytes.size());
    ASSERT_TRUE(read.ok()) << read.message;
    EXPECT_EQ(read.replay.frames.size(), game->gameFrames());
    const VerifyResult verified = verifyBytes(bytes.data(), bytes.size());
    EXPECT_EQ(verified.status, VerifyResult::Status::Agrees) << "diverged at frame " << verified.divergedAt;
    EXPECT_EQ(verified.playMs, game->gamePlayMs());
}

}  // namespace
