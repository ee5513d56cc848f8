// The three screens of the game.
#pragma once

#include <cstdint>

enum class ScreenState : std::int32_t {
    Title = 0,
    Playing = 1,
    GameOver = 2,
};
