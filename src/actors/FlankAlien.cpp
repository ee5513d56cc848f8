// Placeholder: filled in by the actors work.
#include "actors/FlankAlien.h"

FlankAlien::FlankAlien(std::int32_t index) : Alien(index) {}
void FlankAlien::buildShape() { Alien::buildShape(); }
void FlankAlien::placeInFormation(float nx, float ny, bool r) { Alien::placeInFormation(nx, ny, r); }
Vec2 FlankAlien::diveVelocity() { return Alien::diveVelocity(); }
bool FlankAlien::diveFinished() { return false; }
