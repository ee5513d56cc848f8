// The cyan flank alien: after its first exit through the bottom edge it rebounds,
// climbs while braking, fires once at the top and plunges again.
#pragma once

#include "actors/Alien.h"

class FlankAlien : public Alien {
public:
    explicit FlankAlien(std::int32_t index);

    // The Alien shape, in cyan.
    void buildShape() override;
    // Clears the rebound flags and turns downwards, then the Alien placement.
    void placeInFormation(float x, float y, bool resetColour) override;
    // The apex shot once the climb has braked to a stop, then the Alien dive.
    Vec2 diveVelocity() override;
    // Rebounds at the first exit; ends the run at the second, in the plunge.
    bool diveFinished() override;

    bool reboundShotPending = false;
    bool rebounded = false;
};
