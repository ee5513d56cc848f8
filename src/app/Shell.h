// The toolkit's callbacks. They reach the running game through the one pointer the shell
// keeps (the toolkit's callbacks carry no user data); keys, pad and window events are only
// recorded, and each display runs one frame: read the clock and window, update, draw.
#pragma once

#include "platform/Pad.h"

#include <cstdint>

class Game;
struct FrameResult;

// The game the callbacks drive from now on.
void attachGame(Game& game);
// The game attached, or null before start-up attached one.
Game* runningGame();

// Hands the toolkit's callbacks, the window's hiding and the pad to the functions below
// (once at start-up, and again in the page when a watched replay gives them back).
void listen();

// A seed for a new game from the system's entropy (the browser's, in the page).
std::uint64_t freshSeed();

// Does what a frame of `game` handed back: a fresh seed for the next game and the kept
// high score it is to beat, read afresh as it starts; a finished live
// game's high score and replay kept (and sent to the world table when it took its token),
// full screen switched, the program left.
void actOn(Game& game, const FrameResult& result);
// Full screen on or off through the platform.
void requestFullScreen(bool on);

// The toolkit's count of milliseconds since the program started (wrapping at 2^32): the
// time source the window's and the watcher's frames read.
std::uint32_t toolkitTime();

// A field's size in the game's units.
struct FieldSize {
    int width, height;
};
// Sets the viewport and projection for this frame and answers the size the game lays
// out for. In a window the field is the window, one unit a pixel, its origin the bottom
// left (the window's size is answered). Where the platform fits the field (full screen on
// the desktop), a field `width` x `height` is scaled to the largest size the window holds,
// centred, with black around it (`width` x `height` answered).
FieldSize placeField(int width, int height);

void onDisplay();
void onReshape(int width, int height);
void onIdle();
void onKeyboard(unsigned char key, int x, int y);
void onSpecialDown(int key, int x, int y);
void onSpecialUp(int key, int x, int y);
void onPad(const PadState& pad);
// A mouse button: a press is heard on the title (it holds off the demo, or ends it).
void onMouse(int button, int state, int x, int y);

// The window was minimised or fully covered: play pauses as if "p" had been pressed and
// stays paused until the player presses "p"; the other screens carry on.
void onWindowHidden();
