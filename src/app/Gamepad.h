// A gamepad plays the game through the keys it already knows. Whatever reads the pad
// (the toolkit's joystick callback, a browser's Gamepad API) fills a PadState in the
// browser's standard layout and hands it to onPad, which turns changes into key presses.
#pragma once

#include <cstdint>

// Buttons by their place in the standard layout (bit n = buttons[n] of a browser's gamepad).
enum PadButton : std::uint32_t {
    PadSouth = 1u << 0,   // A, cross: fire; Enter on the title and report; "y" at game over
    PadEast = 1u << 1,    // B, circle: "n" at game over
    PadStart = 1u << 9,   // pause and resume; Enter elsewhere
    PadUp = 1u << 12,
    PadDown = 1u << 13,
    PadLeft = 1u << 14,
    PadRight = 1u << 15,
};

struct PadState {
    std::uint32_t buttons = 0;  // PadButton bits held down
    float stickX = 0;           // left stick, -1 (left) .. 1 (right)
    float stickY = 0;           // left stick, -1 (up) .. 1 (down)
};

// A stick nearer its centre than this counts as resting (worn sticks rest off-centre).
constexpr float kStickDeadZone = 0.5f;

// Takes one reading of the pad: what changed since the last reading becomes key presses
// and releases through the shell's keyboard callbacks.
void onPad(const PadState& pad);
// Forgets the last reading without releasing keys, so that a test starts each case afresh.
void forgetPad();
