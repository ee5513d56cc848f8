// Watching a replay in the window: the recorded frames played through the game at the pace
// their steps give, drawn as they play, with the game's sounds. p pauses and resumes, holding
// the right arrow plays four times as fast, q leaves. Once the replay has played, its last
// screen (GAME OVER, or the title after a q) stays until q.
#pragma once

#include "app/Playback.h"

// Hands the toolkit's display and key callbacks to the watcher: `player` plays its replay
// through `game` (both must outlive the program's main loop).
void watchReplay(Game& game, ReplayPlayer& player);
