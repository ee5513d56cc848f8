// The aliens' shot: a small blue four-pointed star that spins as it flies.
#pragma once

#include "actors/Actor.h"

class AlienMissile : public Actor {
public:
    // Velocity in units per second; a zero component falls back to the default motion.
    AlienMissile(float vx, float vy);

    // Moves along (vx, vy), or falls at 256 + 15 per level units per second, and spins at 512 degrees per second.
    void update(const Frame& frame) override;

    void hashInto(StateHash& hash, std::int64_t origin) const override;

    float vx = 0;
    float vy = 0;
};
