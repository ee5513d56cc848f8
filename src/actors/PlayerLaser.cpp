// The player's shot: a white vertical line 32 units long climbing at 512 units per second.
#include "actors/PlayerLaser.h"

#include "session/GameSession.h"

namespace {
constexpr float climbPerSecond = 512;
}

PlayerLaser::PlayerLaser() : line(new Outline{{{0, 0}, {0, 32}}}) {
    width = 1;
    height = 32;
    outline = line.get();
}

PlayerLaser::~PlayerLaser() = default;

void PlayerLaser::update() { y += climbPerSecond * session.dt; }
