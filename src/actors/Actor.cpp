// The shared machinery of every moving object: box overlap, drawing with an
// optional rotation, and the explosion's flying, slowing and fading debris.
#include "actors/Actor.h"

#include "session/GameSession.h"

#include <GL/gl.h>

#include <algorithm>

namespace {

constexpr std::int64_t explosionMs = 3000;
constexpr std::int64_t debrisDecayMs = 5;
constexpr float debrisDecay = 0.04f;  // share of the speed lost on each decay frame
constexpr float fadePerSecond = 768;  // colour units per second

struct Box {
    float left, bottom, right, top;
};

Box boxOf(const Actor& a) {
    float left = a.x + a.width * a.anchorX;
    float bottom = a.y + a.height * a.anchorY;
    return {left, bottom, left + a.width, bottom + a.height};
}

}  // namespace

void sendColour(const float colour[3]) {
    glColor3ub(static_cast<GLubyte>(colour[0]), static_cast<GLubyte>(colour[1]),
               static_cast<GLubyte>(colour[2]));
}

bool Actor::overlaps(const Actor& other) const {
    Box self = boxOf(*this);
    Box them = boxOf(other);
    return them.right > self.left && them.top > self.bottom && them.left < self.right &&
           them.bottom < self.top;
}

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

void Actor::draw() {
    if (exploding) {
        drawDebris();
        return;
    }
    if (!outline) return;
    glPushMatrix();
    glLoadIdentity();
    sendColour(colour);
    glTranslatef(x, y, 0);
    if (axis[0] != 0 || axis[1] != 0 || axis[2] != 0) glRotatef(angle, axis[0], axis[1], axis[2]);
    glBegin(GL_LINE_LOOP);
    for (const Vec2& p : outline->points) glVertex2f(p.x, p.y);
    glEnd();
    drawExtra();
    glPopMatrix();
}

void Actor::explode() {
    if (exploding) return;
    exploding = true;
    explosionEnd = elapsedMs() + explosionMs;
    nextDebrisDecay = elapsedMs() + debrisDecayMs;
    std::copy(baseColour, baseColour + 3, colour);
}

void Actor::updateDebris() {
    if (debris.empty()) return;
    const float dt = session.dt;
    const std::int64_t now = elapsedMs();
    const bool decayFrame = isDue(nextDebrisDecay, now);
    if (decayFrame) nextDebrisDecay = now + debrisDecayMs;
    for (const auto& d : debris) {
        d->posX += dt * d->velX;
        d->posY += dt * d->velY;
        if (decayFrame) {
            d->velX -= d->velX * debrisDecay;
            d->velY -= d->velY * debrisDecay;
        }
    }
    for (float& c : colour) c = std::max(0.0f, c - dt * fadePerSecond);
    if (isDue(explosionEnd, elapsedMs())) onExplosionEnd();
}

void Actor::drawDebris() {
    if (debris.empty() || (colour[0] == 0 && colour[1] == 0 && colour[2] == 0)) return;
    for (const auto& d : debris) {
        glPushMatrix();
        glLoadIdentity();
        sendColour(colour);
        glTranslatef(d->posX, d->posY, 0);
        glBegin(GL_LINES);
        glVertex2f(d->x1, d->y1);
        glVertex2f(d->x2, d->y2);
        glEnd();
        glPopMatrix();
    }
}
