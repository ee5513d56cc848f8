// The player's shot: a white vertical line 32 units long climbing at 512 units per second.
#pragma once

#include "actors/Actor.h"

class PlayerLaser : public Actor {
public:
    PlayerLaser();

    void update(const Frame& frame) override;
};
