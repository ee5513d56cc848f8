// Colours as the game holds them (floats 0..255) sent to GL.
#pragma once

// Sends a colour held as floats with glColor3ub, each component truncated.
void sendColour(const float colour[3]);
