// The three screens of the game and the global that holds the current one.
#pragma once

#include <cstdint>

enum class ScreenState : std::int32_t {
    Title = 0,
    Playing = 1,
    GameOver = 2,
};

extern ScreenState screenState;
