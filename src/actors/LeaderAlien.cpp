// Placeholder: filled in by the actors work.
#include "actors/LeaderAlien.h"

LeaderAlien::LeaderAlien(std::int32_t index) : Alien(index), shotRate(5) {}
void LeaderAlien::drawExtra() {}
void LeaderAlien::buildShape() {}
bool LeaderAlien::startAttack() { return false; }
void LeaderAlien::placeInFormation(float nx, float ny, bool r) { Alien::placeInFormation(nx, ny, r); }
std::int32_t LeaderAlien::scoreValue() const { return 75; }
void LeaderAlien::animate() {}
void LeaderAlien::buildDebris() {}
Vec2 LeaderAlien::diveVelocity() { return {}; }
bool LeaderAlien::diveFinished() { return false; }
void LeaderAlien::newSwoopLeg() {}
