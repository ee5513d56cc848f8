// Placeholder: filled in by the actors work.
#include "actors/Alien.h"

Alien::Alien(std::int32_t index) : formationIndex(index) { width = height = 32; anchorX = anchorY = -0.5f; }
Alien::~Alien() = default;
void Alien::update() {}
void Alien::onExplosionEnd() { dead = true; }
void Alien::drawExtra() {}
void Alien::buildShape() {}
bool Alien::startAttack() { return false; }
void Alien::placeInFormation(float nx, float ny, bool) { setPosition(nx, ny); }
std::int32_t Alien::scoreValue() const { return attacking ? 100 : 50; }
void Alien::animate() {}
void Alien::buildDebris() {}
Vec2 Alien::diveVelocity() { return {}; }
bool Alien::diveFinished() { return false; }
void Alien::hit() {}
std::int32_t Alien::randomDivePeak() { return 75; }
