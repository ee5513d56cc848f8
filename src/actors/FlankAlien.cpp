// The cyan flank alien: its first exit through the bottom edge turns into a
// rebound, a braking climb, one shot at the top and a second plunge.
#include "actors/FlankAlien.h"

#include "session/GameSession.h"

#include <cstdlib>

FlankAlien::FlankAlien(std::int32_t index) : Alien(index) {}

void FlankAlien::buildShape() {
    Alien::buildShape();
    setBaseColour(0, 255, 255);
}

void FlankAlien::placeInFormation(float nx, float ny, bool resetColour) {
    reboundShotPending = false;
    rebounded = false;
    verticalDir = -1;
    Alien::placeInFormation(nx, ny, resetColour);
}

Vec2 FlankAlien::diveVelocity() {
    const bool accelerating = divePhase == 0 || divePhase == 2 || divePhase == 4;
    if (reboundShotPending && accelerating) {
        fireMissile(0, 0);
        verticalDir = -1;
        reboundShotPending = false;
    }
    return Alien::diveVelocity();
}

bool FlankAlien::diveFinished() {
    if (reboundShotPending || rebounded) return divePhase == 4 && y <= -height;
    if (y > -height) return false;
    // First time out through the bottom: jump back against the direction of travel and climb.
    const std::int8_t side = horizontalDir >= 0 ? -1 : 1;
    reboundShotPending = true;
    rebounded = true;
    verticalDir = 1;
    x += (std::rand() % 50 + 150) * side;
    divePeak = diveSpeed = 4 * randomDivePeak();
    divePhase = side == -1 ? 1 : 3;
    return false;
}
