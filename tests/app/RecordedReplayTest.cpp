// Every game is recorded by the Game itself (its Recorder), and the recording plays again
// through the same Game (a ReplayPlayer, as the verifier runs it) to the same checkpoints and
// end; a single changed input is caught at a named frame.
#include "AppFixture.h"

#include "app/Verify.h"
#include "replay/ReplayReader.h"
#include "replay/ReplayWriter.h"

#include <cstdio>
#include <string>

namespace {

class RecordedReplayTest : public AppTest {
protected:
    // A scripted player: steers back and forth, fires every seventh frame, pauses and goes on
    // once, and resizes the window once, until the game is over (or ten minutes have passed).
    void playScripted() {
        for (int i = 0; i < 36000 && screenState == ScreenState::Playing; ++i) {
            if (i % 90 == 0) onSpecialDown(i % 180 == 0 ? keys::Left : keys::Right, 0, 0);
            if (i % 90 == 45) onSpecialUp(i % 180 == 45 ? keys::Left : keys::Right, 0, 0);
            if (i % 7 == 0) onKeyboard(' ', 0, 0);
            if (i == 300 || i == 360) onKeyboard('p', 0, 0);
            if (i == 500) fakegl::setWindowSize(640, 480);
            frame(i % 3 == 0 ? 17 : 16);
        }
        ASSERT_EQ(screenState, ScreenState::GameOver) << "the scripted game ends";
    }

    static replay::Replay decoded(const std::vector<std::uint8_t>& bytes) {
        replay::ReadResult read = replay::decode(bytes.data(), bytes.size());
        EXPECT_TRUE(read.ok()) << read.message;
        return read.replay;
    }
};

TEST_F(RecordedReplayTest, aRecordedGamePlaysAgainToTheSameCheckpointsAndEnd) {
    onSpecialDown(keys::Right, 0, 0);  // held as the game starts: the replay holds it too
    key(keys::Enter);
    const std::uint64_t seed = game.gameSeed();
    EXPECT_NE(game.nextSeed(), seed) << "the shell picked the next game's seed";
    playScripted();

    const replay::Replay recorded = decoded(game.lastReplay());
    EXPECT_EQ(recorded.seed, seed);
    EXPECT_EQ(recorded.finalScore, session.score);
    EXPECT_EQ(recorded.finalStage, session.frame.level);
    ASSERT_GT(recorded.checkpoints.size(), 3u);
    EXPECT_EQ(recorded.frames.front().inputs.front(), (replay::Input{replay::Input::Kind::Resize, 800, 600}));

    const VerifyResult result = verifyBytes(game.lastReplay().data(), game.lastReplay().size());
    EXPECT_EQ(result.status, VerifyResult::Status::Agrees) << "diverged at frame " << result.divergedAt;
    EXPECT_EQ(result.score, session.score);
    EXPECT_EQ(result.frames, recorded.frames.size());
    EXPECT_EQ(result.seed, seed);
    // What the game computed is what it recorded, and the listing gives it line by line.
    EXPECT_EQ(result.computed, recorded.checkpoints);
    EXPECT_EQ(result.endFrame, recorded.frames.size());
    EXPECT_EQ(result.endScore, session.score);
    EXPECT_EQ(result.endStage, session.frame.level);
    const std::string listing = checkpointListing(result);
    const replay::Checkpoint& first = recorded.checkpoints.front();
    char firstLine[96];
    std::snprintf(firstLine, sizeof firstLine, "checkpoint %llu score %llu hash %016llx\n",
                  static_cast<unsigned long long>(first.frame), static_cast<unsigned long long>(first.score),
                  static_cast<unsigned long long>(first.stateHash));
    EXPECT_EQ(listing.substr(0, listing.find('\n') + 1), firstLine);
    EXPECT_EQ(listing.substr(listing.rfind("end ")), "end " + std::to_string(recorded.frames.size()) + " score " +
                                                          std::to_string(session.score) + " stage " +
                                                          std::to_string(session.frame.level) + "\n");
}

TEST_F(RecordedReplayTest, theNextGameAfterGameOverIsRecordedFromAFreshStartToo) {
    key(keys::Enter);
    playScripted();
    const std::uint64_t first = game.gameSeed();
    // The shell drew the next game's seed from the system's random source; one chosen here
    // keeps the scripted game's length the same on every run.
    EXPECT_NE(game.nextSeed(), first);
    game.nextGame(first + 1, "");
    key('y');
    EXPECT_EQ(game.gameSeed(), first + 1);
    playScripted();
    const VerifyResult result = verifyBytes(game.lastReplay().data(), game.lastReplay().size());
    EXPECT_EQ(result.status, VerifyResult::Status::Agrees) << "diverged at frame " << result.divergedAt;
    EXPECT_EQ(result.score, session.score);
}

TEST_F(RecordedReplayTest, oneChangedInputDivergesAtTheFirstCheckpointAfterIt) {
    key(keys::Enter);
    playScripted();
    replay::Replay changed = decoded(game.lastReplay());
    // The first shot after the first checkpoint is dropped.
    const std::uint64_t after = changed.checkpoints.front().frame;
    std::uint64_t dropped = 0;
    for (std::uint64_t f = after; f < changed.frames.size() && !dropped; ++f) {
        auto& inputs = changed.frames[f].inputs;
        for (auto it = inputs.begin(); it != inputs.end(); ++it)
            if (it->kind == replay::Input::Kind::Key && it->value == ' ') {
                inputs.erase(it);
                dropped = f + 1;  // frames count from 1
                break;
            }
    }
    ASSERT_NE(dropped, 0u);
    std::uint64_t expected = 0;
    for (const replay::Checkpoint& c : changed.checkpoints)
        if (c.frame >= dropped) {
            expected = c.frame;
            break;
        }
    const std::vector<std::uint8_t> bytes = replay::encode(changed);
    const VerifyResult result = verifyBytes(bytes.data(), bytes.size());
    EXPECT_EQ(result.status, VerifyResult::Status::Diverged);
    EXPECT_EQ(result.divergedAt, expected);
    // The game's own checkpoints run up to the one that differs, and it reached no end.
    ASSERT_FALSE(result.computed.empty());
    EXPECT_EQ(result.computed.back().frame, expected);
    EXPECT_FALSE(result.computed.back() == changed.checkpoints[result.computed.size() - 1]);
    EXPECT_EQ(result.endFrame, 0u);
    EXPECT_EQ(checkpointListing(result).find("end "), std::string::npos);
}

TEST_F(RecordedReplayTest, theVerifierSaysWhyAFileIsNoReplay) {
    const std::uint8_t notAReplay[] = {'h', 'e', 'l', 'l', 'o'};
    const VerifyResult result = verifyBytes(notAReplay, sizeof notAReplay);
    EXPECT_EQ(result.status, VerifyResult::Status::Refused);
    EXPECT_FALSE(result.refusal.empty());
}

TEST_F(RecordedReplayTest, aReplayWhoseFirstFrameStartsNoGameOrThatStopsEarlyDiverges) {
    replay::ReplayWriter idle(kRulesVersion, "test", 5);
    idle.key(0, localEpochKey(5, 0));
    idle.frame(16, {{replay::Input::Kind::Key, 'x', 0}});
    const auto& idleBytes = idle.finish(0, 1);
    EXPECT_EQ(verifyBytes(idleBytes.data(), idleBytes.size()).divergedAt, 1u);

    replay::ReplayWriter cut(kRulesVersion, "test", 5);
    cut.key(0, localEpochKey(5, 0));
    cut.frame(16, {{replay::Input::Kind::Key, keys::Enter, 0}});
    cut.frame(16);
    const auto& cutBytes = cut.finish(0, 1);
    const VerifyResult result = verifyBytes(cutBytes.data(), cutBytes.size());
    EXPECT_EQ(result.status, VerifyResult::Status::Diverged);
    EXPECT_EQ(result.divergedAt, 2u) << "the file ends with the game still on";
}

}  // namespace
