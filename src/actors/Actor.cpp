// Placeholder: filled in by the actors work.
#include "actors/Actor.h"

bool Actor::overlaps(const Actor&) const { return false; }
void Actor::setPosition(float nx, float ny) { x = nx; y = ny; }
void Actor::moveBy(float dx, float dy) { x += dx; y += dy; }
void Actor::setRotation(float a, float, float, float) { angle = a; }
void Actor::rotateBy(float a, float, float, float) { angle += a; }
void Actor::draw() {}
void Actor::explode() { exploding = true; }
void Actor::updateDebris() {}
void Actor::drawDebris() {}
void sendColour(const float[3]) {}
