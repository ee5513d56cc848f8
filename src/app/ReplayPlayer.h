// Playing a recorded game again through a Game, one recorded frame at a time: the same path
// a live game takes (inputs recorded, then update from one time reading and window size),
// with the file's steps for the clock and its inputs for the player. Each frame's checkpoint
// and the end are compared with the file's; the first that differs names the frame where
// the game diverged. The verifier, the window's replay viewer and the title's demo all play
// through it.
#pragma once

#include "app/Game.h"
#include "replay/Replay.h"

#include <cstdint>
#include <string>
#include <vector>

// Hands a recorded frame's inputs to `game` as the toolkit's callbacks would; a resize
// changes the window size the next update reads.
void applyInputs(Game& game, const replay::Frame& frame, std::int32_t& width, std::int32_t& height);

// The options of a Game that plays `replay` back: its seed and its rules.
GameOptions playbackOptions(const replay::Replay& replay);

class ReplayPlayer {
public:
    // Plays `replay` (which must outlive the player) through `game`, fresh from start-up
    // (the title screen), made to play back (PlayedBy::Replay) under the replay's rules, with
    // the keys it carries. Throws std::invalid_argument for a game of other rules.
    ReplayPlayer(Game& game, const replay::Replay& replay);

    // Plays the next recorded frame; false once every frame has played or the game diverged.
    bool step();

    // Watched time goes on by `elapsedMs` (the demo's and the watcher's clock, at the speed
    // they watch at): plays the recorded frames whose steps the watched time not yet played
    // covers, at most kMostFramesAtOnce: a slow machine or a stopped process catches up a
    // stretch at a time rather than freezing the window while it plays.
    void watch(std::uint64_t elapsedMs);
    static constexpr int kMostFramesAtOnce = 64;

    bool finished() const { return diverged() || played == replay.frames.size(); }
    // True once every frame has played and every checkpoint and the end agreed.
    bool agrees() const { return !diverged() && ended; }
    bool diverged() const { return divergedAt != 0; }

    // The first frame (counted from 1, the frame that started the game) whose checkpoint or
    // end differed from the file's; 0 while none has.
    std::uint64_t divergedAt = 0;
    std::uint64_t played = 0;  // frames played so far
    // What the game itself computed, whether or not the file agrees: its checkpoints in
    // frame order, and its end once it ended (endFrame 0 until then). Two builds that play
    // a replay alike compute the same.
    std::vector<replay::Checkpoint> computed;
    std::uint64_t endFrame = 0, endScore = 0;
    std::uint32_t endStage = 0;
    // The time and window the game reads in the next frame.
    std::uint32_t toolkitMs = 0;
    std::int32_t width = 800, height = 600;

private:
    void compare(const FrameResult& result);

    Game& game;
    const replay::Replay& replay;
    std::size_t nextCheckpoint = 0;
    std::uint64_t dueMs = 0;  // watched time not yet played
    bool ended = false;
};
