// Placeholder: filled in by the actors work.
#include "actors/AlienMissile.h"

AlienMissile::AlienMissile(float vx, float vy) : vx(vx), vy(vy) { width = height = 15; anchorX = anchorY = -0.5f; }
AlienMissile::~AlienMissile() = default;
void AlienMissile::update() {}
