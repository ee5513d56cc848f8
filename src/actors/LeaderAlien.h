// The magenta leader of the top row: a spinning star that swoops down in legs,
// hovers firing aimed missiles, then dives at the ship as a kamikaze.
#pragma once

#include "actors/Alien.h"

class LeaderAlien : public Alien {
public:
    explicit LeaderAlien(std::int32_t index);

    // A dot at the centre.
    void drawExtra() override;
    void buildShape() override;
    // Begins a swoop; false while attacking, fading in or exploding.
    bool startAttack() override;
    // Resets the kamikaze state, then the Alien placement.
    void placeInFormation(float x, float y, bool resetColour) override;
    // 300 hovering or diving at the ship, 150 swooping, 75 in the formation.
    std::int32_t scoreValue() const override;
    // Spins: 16, 128 or 768 degrees per second in the sense of horizontalDir.
    void animate() override;
    // The sixteen edges of the star.
    void buildDebris() override;
    // Swoop legs, then the hover with aimed shots, then the kamikaze.
    Vec2 diveVelocity() override;
    // Below the window: resets the kamikaze state and ends the run.
    bool diveFinished() override;

    // Starts a new swoop leg and reverses the horizontal direction.
    void newSwoopLeg();

    float legSpeedX = 0;
    float legFloorY = 0;
    std::int64_t legPauseUntil = 0;  // elapsed ms
    std::int32_t kamikazeState = 2;  // 2 formation or swooping, 0 hovering, 1 kamikaze
    std::int64_t hoverStart = 0;     // elapsed ms
    float kamikazeDX = 0, kamikazeDY = 0;
    std::int64_t lastShotTime = 0;  // elapsed ms
    std::int32_t shotRate;          // level / 3 + 5
};
