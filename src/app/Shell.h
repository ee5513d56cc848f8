// The toolkit callbacks of the application shell.
#pragma once

void onDisplay();
void onReshape(int width, int height);
void onIdle();
void onKeyboard(unsigned char key, int x, int y);
void onSpecialDown(int key, int x, int y);
void onSpecialUp(int key, int x, int y);

// The window was minimised or fully covered: play pauses as if "p" had been pressed and
// stays paused until the player presses "p"; the other screens carry on.
void onWindowHidden();
// Full screen on or off (F11 switches); the window comes back at its former size and place.
void setFullScreen(bool on);
