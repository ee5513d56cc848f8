// The player's shot: a white vertical line 32 units long climbing at 512 units per second.
#pragma once

#include "actors/Actor.h"

class PlayerLaser : public Actor {
public:
    PlayerLaser();
    ~PlayerLaser() override;

    // Climbs by 512 x dt.
    void update() override;

private:
    std::unique_ptr<Outline> line;  // owned; the two vertices (0, 0) and (0, 32)
};
