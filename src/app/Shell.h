// The toolkit's callbacks. They reach the running game through the one pointer the shell
// keeps (the toolkit's callbacks carry no user data); keys, pad and window events are only
// recorded, and each display runs one frame: read the clock and window, update, draw.
#pragma once

#include "platform/Pad.h"

#include <cstdint>

class Game;

// The game the callbacks drive from now on.
void attachGame(Game& game);
// The game attached, or null before start-up attached one.
Game* runningGame();

// A seed for a new game from the system's entropy (the browser's, in the page).
std::uint64_t freshSeed();

// Hands the toolkit's display, key and idle callbacks, the hidden window and the pad to the
// shell, as at start-up (watching a replay in the page takes them for a while).
void listenToToolkit();

void onDisplay();
void onReshape(int width, int height);
void onIdle();
void onKeyboard(unsigned char key, int x, int y);
void onSpecialDown(int key, int x, int y);
void onSpecialUp(int key, int x, int y);
void onPad(const PadState& pad);

// The window was minimised or fully covered: play pauses as if "p" had been pressed and
// stays paused until the player presses "p"; the other screens carry on.
void onWindowHidden();
