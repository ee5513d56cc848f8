// The cyan flank alien: its first exit through the bottom edge turns into a
// rebound, a braking climb, one shot at the top and a second plunge.
#include "actors/FlankAlien.h"

#include "rules/Random.h"

FlankAlien::FlankAlien(std::int32_t index, const Frame& f) : Alien(index, f) { setBaseColour(0, 255, 255); }

void FlankAlien::placeInFormation(float nx, float ny, bool resetColour, const Frame& f) {
    reboundShotPending = false;
    rebounded = false;
    verticalDir = -1;
    Alien::placeInFormation(nx, ny, resetColour, f);
}

Vec2 FlankAlien::diveVelocity(const Frame& f) {
    if (reboundShotPending && accelerating()) {
        fireMissile(0, 0, f);
        verticalDir = -1;
        reboundShotPending = false;
    }
    return Alien::diveVelocity(f);
}

bool FlankAlien::diveFinished(const Frame& f) {
    if (reboundShotPending || rebounded) return divePhase == DivePhase::Plunge && y <= -height;
    if (y > -height) return false;
    // First time out through the bottom: jump back against the direction of travel and climb.
    const std::int8_t side = horizontalDir >= 0 ? -1 : 1;
    reboundShotPending = true;
    rebounded = true;
    verticalDir = 1;
    x += static_cast<std::int32_t>(f.random->below(50) + 150) * side;
    divePeak = diveSpeed = 4 * randomDivePeak(f);
    divePhase = side == -1 ? DivePhase::BrakeLeft : DivePhase::BrakeRight;
    return false;
}
