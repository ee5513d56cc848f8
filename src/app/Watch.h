// Watching a replay in the window: the recorded frames played through the game at the pace
// their steps give, drawn as they play, with the game's sounds. p pauses and resumes, holding
// the right arrow plays four times as fast, q or Escape leaves. Once the replay has played,
// its last screen (GAME OVER, or the title after a q) stays, its prompt saying
// "END OF REPLAY", until the player leaves; nothing plays on by itself. A replay that
// diverges from the game stops at its first wrong checkpoint, saying at which frame on the
// screen and on stderr.
#pragma once

#include "app/ReplayPlayer.h"

// Hands the toolkit's display and key callbacks to the watcher: `player` plays its replay
// through `game` (all must outlive the watching). A q stops the game's sounds and calls
// `leave`, which takes the callbacks back (the desktop exits, the page goes back to its
// title) and may free them.
void watchReplay(Game& game, ReplayPlayer& player, void (*leave)());

// True while the watched screen does not change: paused, or the replay over and its last
// screen settled.
bool watchStill();

// True once the replay watched has played to its end or diverged, and the screen says so.
bool watchOver();

// The sentence that says where a replay diverges from the game, as --verify says it.
std::string divergenceSentence(std::uint64_t frame);
