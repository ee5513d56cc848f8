// One point of the falling star field behind the play.
#pragma once

#include <cstdint>

struct Star {
    // A star at a random place of the band, with random speed and colour.
    Star();

    // New random x (current window width), y in the band, speed 64..191 and colour.
    void reset();
    // Falls by dt x speed; below bottomY it re-enters at topY, reset.
    void scroll();

    float x = 0, y = 0;
    float speed = 0;  // units per second
    std::uint8_t colour[3] = {0, 0, 0};
};
