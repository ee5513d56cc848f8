/*
 * Drives a Game from a loaded replay and finds the first frame where the two part. The constructor
 * sets the seed and gives all the keys, then each step() queues one frame's inputs, updates the
 * game with the summed clock and lets compare() judge the result. watch() only decides how many
 * steps are due. Once divergedAt is set, finished() is true and no further frame plays.
 */
#include "app/ReplayPlayer.h"

#include <stdexcept>
#include <string>

// Inputs are only queued here, in recorded order; the game applies them in its next update. Width
// and height are left alone unless the frame has a resize, and the last one wins.
void applyInputs(Game& game, const replay::Frame& frame, std::int32_t& width, std::int32_t& height) {
    for (const replay::Input& input : frame.inputs) {
        switch (input.kind) {
            case replay::Input::Kind::Key:
                game.recordKey(static_cast<unsigned char>(input.value));
                break;
            case replay::Input::Kind::SpecialDown:
                game.recordSpecial(input.value, KeyAction::Press);
                break;
            case replay::Input::Kind::SpecialUp:
                game.recordSpecial(input.value, KeyAction::Release);
                break;
            case replay::Input::Kind::Resize:
                width = input.value;
                height = input.height;
                break;
            case replay::Input::Kind::Hidden:
                game.recordWindowHidden();
                break;
        }
    }
}

GameOptions playbackOptions(const replay::Replay& replay) {
    GameOptions options(replay.seed, PlayedBy::Replay);
    // Without this the ReplayPlayer constructor would refuse a replay of rules other than the
    // default ones.
    options.rulesVersion = replay.rulesVersion;
    return options;
}

ReplayPlayer::ReplayPlayer(Game& game, const replay::Replay& replay) : game(game), replay(replay) {
    if (game.rulesVersion() != replay.rulesVersion) {
        throw std::invalid_argument("a replay of rules version " + std::to_string(replay.rulesVersion) +
                                    " played by a game of rules version " + std::to_string(game.rulesVersion()));
    }
    game.nextGame(replay.seed, "");
    for (const replay::KeyUse& use : replay.keys) game.giveKey(use.epoch, use.key);
}

bool ReplayPlayer::step() {
    if (finished()) return false;
    const replay::Frame& frame = replay.frames[played];
    toolkitMs += frame.stepMs;  // the clock takes its reading modulo 2^32, as the toolkit's wraps
    applyInputs(game, frame, width, height);
    const FrameResult result = game.update({toolkitMs, width, height});
    // Counted before compare(), which needs frame numbers from 1: a divergence at the first frame
    // must not look like divergedAt 0, which means none.
    played += 1;
    compare(result);
    return !finished();
}

void ReplayPlayer::watch(std::uint64_t elapsedMs) {
    // Time not used stays for the next call: 50 ms due against steps of 16 plays three frames and
    // keeps 2 ms. The same holds for what the frame limit leaves unplayed.
    dueMs += elapsedMs;
    for (int i = 0; i < kMostFramesAtOnce && !finished(); ++i) {
        const std::uint32_t stepMs = replay.frames[played].stepMs;
        if (dueMs < stepMs) break;
        dueMs -= stepMs;
        step();
    }
}

void ReplayPlayer::compare(const FrameResult& result) {
    const bool fileHasCheckpoint =
        nextCheckpoint < replay.checkpoints.size() && replay.checkpoints[nextCheckpoint].frame == played;
    const std::optional<replay::Checkpoint>& made = result.checkpoint;
    if (made) computed.push_back(*made);
    if (made || fileHasCheckpoint) {
        // A checkpoint on one side only is a divergence too. The first two tests also guard the
        // comparison, which reads both.
        if (!made || !fileHasCheckpoint || !(replay.checkpoints[nextCheckpoint] == *made)) {
            divergedAt = played;
            return;
        }
        nextCheckpoint += 1;
    }
    const bool lastFrame = played == replay.frames.size();
    if (result.finished) {
        const GameSession& session = game.session();
        ended = true;
        endFrame = played;
        endScore = session.score;
        endStage = session.level;
        // The game has to end on the file's last frame, neither earlier nor with another score or
        // stage.
        if (!lastFrame || session.score != replay.finalScore || session.level != replay.finalStage)
            divergedAt = played;
    } else if (lastFrame || (played == 1 && !game.inGame())) {
        divergedAt = played;  // the file ends with the game still on, or its first frame starts none
    }
}
