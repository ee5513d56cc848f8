// The shared machinery of every moving object: position, rotation, and the
// explosion's flying, slowing and fading debris.
#include "actors/Actor.h"

#include "core/Fade.h"

#include <algorithm>

namespace {

// An actor's explosion lasts this long from the call to explode(), after which updateDebris()
// starts calling onExplosionEnd().
constexpr std::int64_t explosionMs = 3000;
constexpr std::int64_t debrisDecayMs = 5;
constexpr float debrisDecay = 0.04f;  // share of the speed lost on each decay frame
constexpr float kBlack[3] = {0, 0, 0};

}  // namespace

void Actor::setPosition(float nx, float ny) {
    x = nx;
    y = ny;
}

void Actor::moveBy(float dx, float dy) {
    x += dx;
    y += dy;
}

void Actor::setRotation(float a, float ax, float ay, float az) {
    angle = a;
    axis[0] = ax;
    axis[1] = ay;
    axis[2] = az;
}

void Actor::rotateBy(float a, float ax, float ay, float az) { setRotation(angle + a, ax, ay, az); }

void Actor::setBaseColour(float red, float green, float blue) {
    baseColour[0] = colour[0] = red;
    baseColour[1] = colour[1] = green;
    baseColour[2] = colour[2] = blue;
}

void Actor::explode(std::int64_t now) {
    // A repeat call while exploding would push explosionEnd back and restore the colour, so it is
    // ignored.
    if (exploding) return;
    exploding = true;
    explosionEnd = now + explosionMs;
    nextDebrisDecay = now + debrisDecayMs;
    // The fade starts from the full base colour, even when the actor was hit while still dark.
    std::copy(baseColour, baseColour + 3, colour);
}

void Actor::updateDebris(const Frame& frame) {
    // With no debris the end of the explosion is never reached either, so the pieces must be added
    // for onExplosionEnd() to run.
    if (debris.empty()) return;
    const float dt = frame.dt;
    const bool decayFrame = isDue(nextDebrisDecay, frame.now);
    // Counted from this frame, not from the old deadline: a 16 ms frame slows the debris once, not
    // three times.
    if (decayFrame) nextDebrisDecay = frame.now + debrisDecayMs;
    for (Debris& d : debris) {
        d.posX += dt * d.velX;
        d.posY += dt * d.velY;
        if (decayFrame) {
            d.velX -= d.velX * debrisDecay;
            d.velY -= d.velY * debrisDecay;
        }
    }
    fadeToward(colour, kBlack, dt * kFadePerSecond);
    if (isDue(explosionEnd, frame.now)) onExplosionEnd(frame);
}
