// One reading of a gamepad in the browser's standard layout, as every backend reports it.
#pragma once

#include <cstdint>

// Buttons by their place in the standard layout (bit n = buttons[n] of a browser's gamepad).
enum PadButton : std::uint32_t {
    PadSouth = 1u << 0,   // A, cross
    PadEast = 1u << 1,    // B, circle
    PadStart = 1u << 9,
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
