// The player's white arrowhead ship; also the reserve-ship icons.
#pragma once

#include "actors/Actor.h"
#include "actors/PlayerLaser.h"

enum class Tilt : std::int32_t {
    TiltLevel = 0,
    TiltRight = 1,
    TiltLeft = 2,
};

class PlayerShip : public Actor {
public:
    PlayerShip();
    ~PlayerShip() override;

    // Moves by (dx, dy) units and keeps x inside the current window; ignored while exploding.
    void moveBy(float dx, float dy) override;
    // Flies and tests the laser, then runs the explosion or the ramming test.
    void update() override;
    // Reports the lost ship to the session (every frame until it is replaced).
    void onExplosionEnd() override;

    // Launches a laser from (x + 12, bottomY) unless one is in flight.
    void fire();
    // Selects the outline for the tilt.
    void setTilt(Tilt tilt);
    // Bursts into four segments; ignored while exploding.
    void hit();

    std::unique_ptr<PlayerLaser> laser;  // owned; null when none is in flight
    Outline levelOutline;
    Outline rightOutline;
    Outline leftOutline;
};
