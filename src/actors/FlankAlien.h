// The cyan flank alien: after its first exit through the bottom edge it rebounds,
// climbs while braking, fires once at the top and plunges again.
#pragma once

#include "actors/Alien.h"

class FlankAlien : public Alien {
public:
    // The Alien shape, in cyan.
    FlankAlien(std::int32_t index, const Frame& frame);

    // Clears the rebound flags and turns downwards, then the Alien placement.
    void placeInFormation(float x, float y, bool resetColour, const Frame& frame) override;
    // The apex shot once the climb has braked to a stop, then the Alien dive.
    Vec2 diveVelocity(const Frame& frame) override;
    // Rebounds at the first exit; ends the run at the second, in the plunge.
    bool diveFinished(const Frame& frame) override;

    void hashInto(StateHash& hash, std::int64_t origin) const override;

    bool reboundShotPending = false;
    bool rebounded = false;
};
