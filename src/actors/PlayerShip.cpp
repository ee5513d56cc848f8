// The player's white arrowhead ship: steering clamped to the window, one laser
// at a time, tilted outlines, and a four-segment explosion.
#include "actors/PlayerShip.h"

#include "actors/Outlines.h"
#include "session/GameSession.h"
#include "sound/SoundBank.h"

namespace {

// The right-steering and left-steering outlines, in drawing order (level: Outlines.h).
const Vec2 rightPoints[] = {{12, 32}, {22, 15}, {20, 2}, {12, 8}, {6, -2}, {2, 11}};
const Vec2 leftPoints[] = {{12, 32}, {26, 11}, {18, -2}, {12, 8}, {8, 2}, {2, 15}};

// The four outer edges of the level outline and their flight velocities.
const DebrisSegment shipDebris[] = {
    {12, 32, 24, 13, 512, 512},
    {24, 13, 18, 0, 512, 0},
    {12, 32, 0, 13, -512, 512},
    {0, 13, 6, 0, -512, 0},
};

}  // namespace

PlayerShip::PlayerShip()
    : levelOutline(outlineOf(shapes::levelPoints)),
      rightOutline(outlineOf(rightPoints)),
      leftOutline(outlineOf(leftPoints)) {
    width = 24;
    height = 32;
    outline = &levelOutline;
}

PlayerShip::~PlayerShip() = default;

void PlayerShip::moveBy(float dx, float dy) {
    if (exploding) return;
    Actor::moveBy(dx, dy);
    if (x < 0) x = 0;
    const std::int32_t maxX = GameSession::windowWidth() - width;
    if (maxX < x) x = static_cast<float>(maxX);
}

void PlayerShip::update() {
    if (laser) {
        laser->update();
        laser->draw();
        const std::int32_t laserEnd = static_cast<std::int32_t>(session.topY) - laser->height;
        if (static_cast<float>(laserEnd) < laser->y || session.hitAlien(*laser, true)) laser.reset();
    }
    if (exploding) {
        updateDebris();
        return;
    }
    if (session.hitAlien(*this, false)) hit();
}

void PlayerShip::onExplosionEnd() { session.playerExplosionEnded(); }

void PlayerShip::fire() {
    if (laser) return;
    laser.reset(new PlayerLaser);
    laser->setPosition(x + width / 2, static_cast<float>(session.bottomY));
    soundBank.play(SoundId::PlayerShot, false);
}

void PlayerShip::setTilt(Tilt tilt) {
    switch (tilt) {
        case Tilt::TiltRight: outline = &rightOutline; break;
        case Tilt::TiltLeft: outline = &leftOutline; break;
        case Tilt::TiltLevel: outline = &levelOutline; break;
    }
}

void PlayerShip::hit() {
    if (exploding) return;
    addDebris(shipDebris);
    soundBank.play(SoundId::PlayerExploded, false);
    explode();
}
