// Watching a replay in the window: the recorded frames played through the game at the pace
// their steps give, drawn as they play, with the game's sounds. p pauses and resumes, holding
// the right arrow plays four times as fast, q leaves. Once the replay has played, its last
// screen (GAME OVER, or the title after a q) stays until q.
#pragma once

#include "app/Playback.h"

// Hands the toolkit's display and key callbacks to the watcher: `player` plays its replay
// through `game` (all must outlive the watching). A q stops the game's sounds and calls
// `leave`, which takes the callbacks back (the desktop exits, the page goes back to its
// title) and may free them.
void watchReplay(Game& game, ReplayPlayer& player, void (*leave)());
