// One point of the falling star field behind the play.
#pragma once

#include "core/Frame.h"

#include <cstdint>
#include <vector>

struct Star {
    // A star at a random place of the frame's band, with random speed and colour.
    explicit Star(const Frame& frame);

    // New random x (the frame's window width), y in the band, speed 64..191 and colour.
    void reset(const Frame& frame);

    float x = 0, y = 0;
    float speed = 0;  // units per second
    std::uint8_t colour[3] = {0, 0, 0};
};

// Each star falls by dt x speed; one below bottomY re-enters at topY, reset. The fall of one
// never touches another, so all fall first, then those below re-enter in list order (each
// re-entry draws from the one random source, in the same order as star by star).
void scrollStars(std::vector<Star>& stars, const Frame& frame);
