// The toolkit callbacks of the application shell.
#pragma once

void onDisplay();
void onReshape(int width, int height);
void onIdle();
void onKeyboard(unsigned char key, int x, int y);
void onSpecialDown(int key, int x, int y);
void onSpecialUp(int key, int x, int y);
