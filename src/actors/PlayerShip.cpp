// The player's white arrowhead ship: steering clamped to the window, one laser
// at a time, tilted outlines, and a four-segment explosion.
#include "actors/PlayerShip.h"

#include "actors/Outlines.h"
#include "actors/Arena.h"
#include "sound/SoundSink.h"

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

void PlayerShip::moveBy(float dx, float dy, std::int32_t windowWidth) {
    if (exploding) return;
    Actor::moveBy(dx, dy);
    if (x < 0) x = 0;
    const std::int32_t maxX = windowWidth - width;
    if (maxX < x) x = static_cast<float>(maxX);
}

void PlayerShip::update(const Frame& f) {
    spentLaser.reset();
    if (laser) {
        laser->update(f);
        const std::int32_t laserEnd = static_cast<std::int32_t>(f.topY) - laser->height;
        if (static_cast<float>(laserEnd) < laser->y || f.arena->hitAlien(*laser, true, f)) spentLaser = std::move(laser);
    }
    if (exploding) {
        updateDebris(f);
        return;
    }
    if (f.arena->hitAlien(*this, false, f)) hit(f);
}

void PlayerShip::onExplosionEnd(const Frame& f) { f.arena->playerExplosionEnded(); }

void PlayerShip::fire(const Frame& f) {
    if (laser) return;
    laser = std::make_unique<PlayerLaser>();
    laser->setPosition(x + width / 2, static_cast<float>(f.bottomY));
    f.sound->play(SoundId::PlayerShot, Playback::Once);
}

void PlayerShip::setTilt(Tilt tilt) {
    switch (tilt) {
        case Tilt::TiltRight: outline = &rightOutline; break;
        case Tilt::TiltLeft: outline = &leftOutline; break;
        case Tilt::TiltLevel: outline = &levelOutline; break;
    }
}

void PlayerShip::hit(const Frame& f) {
    if (exploding) return;
    addDebris(shipDebris);
    f.sound->play(SoundId::PlayerExploded, Playback::Once);
    explode(f.now);
}
