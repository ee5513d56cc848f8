// The player's white arrowhead ship; also the reserve-ship icons.
#pragma once

#include "actors/Actor.h"
#include "actors/PlayerLaser.h"

#include <memory>

enum class Tilt : std::int32_t {
    TiltLevel = 0,
    TiltRight = 1,
    TiltLeft = 2,
};

class PlayerShip : public Actor {
public:
    PlayerShip();

    // Moves by (dx, dy) units and keeps x inside a window this wide; ignored while exploding.
    void moveBy(float dx, float dy, std::int32_t windowWidth);
    // Flies and tests the laser, then runs the explosion or the ramming test.
    void update(const Frame& frame) override;
    // Reports the lost ship to the session (every frame until it is replaced).
    void onExplosionEnd(const Frame& frame) override;

    void hashInto(StateHash& hash, std::int64_t origin) const override;

    // Launches a laser from (x + 12, bottomY) unless one is in flight.
    void fire(const Frame& frame);
    // Selects the outline for the tilt.
    void setTilt(Tilt tilt);
    // Bursts into four segments; ignored while exploding.
    void hit(const Frame& frame);
    std::unique_ptr<PlayerLaser> laser;  // null when none is in flight
    std::unique_ptr<PlayerLaser> spentLaser;  // ended in the last update: drawn once more
    Outline levelOutline;
    Outline rightOutline;
    Outline leftOutline;
};
