// The player's shot: a white vertical line 32 units long climbing at 512 units per second.
#pragma once

#include "actors/Actor.h"

class PlayerLaser : public Actor {
public:
    PlayerLaser();

    // Climbs by 512 x dt.
    void update(const Frame& frame) override;
};
