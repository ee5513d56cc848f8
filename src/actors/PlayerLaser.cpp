// The player's shot: a white vertical line 32 units long climbing at 512 units per second.
#include "actors/PlayerLaser.h"

namespace {

constexpr float climbPerSecond = 512;

const Outline* laserLine() {
    static const Outline line{{{0, 0}, {0, 32}}};
    return &line;
}

}  // namespace

PlayerLaser::PlayerLaser() {
    width = 1;
    height = 32;
    outline = laserLine();
}

void PlayerLaser::update(const Frame& f) { y += climbPerSecond * f.dt; }
