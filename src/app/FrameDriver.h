// One frame's time and what runs in it, for every way a game is shown: the window's live
// game, the watcher's replay, the title's demo (the page's frames call the same displays).
// The time is read once a frame from the source each is handed (the toolkit's count, or the
// title's time for the demo) and its step since the previous frame computed once; the caller
// then only places the field, draws and acts on what the frame handed back.
#pragma once

#include "app/Game.h"
#include "app/ReplayPlayer.h"
#include "core/Clock.h"

#include <cstdint>

// A count of milliseconds that wraps at 2^32, as the toolkit's does.
using TimeSource = std::uint32_t (*)();

// How fast a replay is watched: nothing plays while paused.
enum class WatchSpeed { Paused = 0, Normal = 1, Fast = 4 };

// What a replay's frame did: whether time went on for it (not paused), and whether the
// replay has now played to its end or diverged.
struct ReplayFrame {
    bool ran = false;
    bool finished = false;
};

class FrameDriver {
public:
    // Reads `source` once a frame; none for a driver handed each frame's time (the demo).
    explicit FrameDriver(TimeSource source = nullptr) : source(source) {}

    // The live game's frame on a field of `width` x `height`: its update at the source's reading.
    FrameResult live(Game& game, int width, int height);

    // The replay's frame at the source's reading: the recorded frames the time since the
    // previous frame covers at `speed`. Once the replay has played true its last screen (not
    // play) goes on in the time watched.
    ReplayFrame replay(ReplayPlayer& player, Game& game, WatchSpeed speed);
    // The same at the time `now` handed in (never wrapping).
    ReplayFrame replayAt(std::int64_t now, ReplayPlayer& player);

private:
    // The time since the previous reading (0 at the first); `now` never goes back.
    std::uint64_t stepTo(std::int64_t now);

    TimeSource source;
    Clock unwrapped;  // the source's count, as time that never wraps
    bool started = false;
    std::int64_t last = 0;
};
