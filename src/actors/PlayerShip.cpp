// Placeholder: filled in by the actors work.
#include "actors/PlayerShip.h"

PlayerShip::PlayerShip() { width = 24; height = 32; outline = &levelOutline; }
PlayerShip::~PlayerShip() = default;
void PlayerShip::moveBy(float dx, float dy) { Actor::moveBy(dx, dy); }
void PlayerShip::update() {}
void PlayerShip::onExplosionEnd() {}
void PlayerShip::fire() {}
void PlayerShip::setTilt(Tilt) {}
void PlayerShip::hit() {}
