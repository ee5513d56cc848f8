// The magenta leader: a spinning star that swoops down in legs, hovers firing
// aimed missiles, then dives at the ship as a kamikaze.
#include "actors/LeaderAlien.h"

#include "session/GameSession.h"
#include "sound/SoundBank.h"

#include <GL/gl.h>

#include <cstdlib>

namespace {

const Vec2 starPoints[] = {{0, 16},  {2, 4},   {8, 8},    {4, 2},   {16, 0},  {4, -2},
                           {8, -8},  {2, -4},  {0, -16},  {-2, -4}, {-8, -8}, {-4, -2},
                           {-16, 0}, {-4, 2},  {-8, 8},   {-2, 4}};

// The sixteen edges of the star, unrotated, flying away from the centre.
const DebrisSegment leaderDebris[] = {
    {-2, 4, 0, 16, 0, 512},       {0, 16, 2, 4, 0, 512},        {2, 4, 8, 8, 512, 512},
    {8, 8, 4, 2, 512, 512},       {4, 2, 16, 0, 512, 0},        {16, 0, 4, -2, 512, 0},
    {4, -2, 8, -8, 512, -512},    {8, -8, 2, -4, 512, -512},    {2, -4, 0, -16, 0, -512},
    {0, -16, -2, -4, 0, -512},    {-2, -4, -8, -8, -512, -512}, {-8, -8, -4, -2, -512, -512},
    {-4, -2, -16, 0, -512, 0},    {-16, 0, -4, 2, -512, 0},     {-4, 2, -8, 8, -512, 512},
    {-8, 8, -2, 4, -512, 512},
};

// kamikazeState values.
constexpr std::int32_t hovering = 0;
constexpr std::int32_t kamikaze = 1;
constexpr std::int32_t swooping = 2;  // also: in the formation

constexpr float hoverAltitude = 300;  // the hover begins once a swoop is below this
constexpr std::int64_t legPauseMs = 300;
constexpr std::int64_t hoverMs = 1200;

}  // namespace

LeaderAlien::LeaderAlien(std::int32_t index) : Alien(index), shotRate(session.level / 3 + 5) {}

void LeaderAlien::drawExtra() {
    glBegin(GL_POINTS);
    glVertex2f(0, 0);
    glEnd();
}

void LeaderAlien::buildShape() {
    axis[0] = 0;
    axis[1] = 0;
    axis[2] = 1;
    explosionSound = SoundId::EnemyExploded;
    setBaseColour(255, 0, 255);
    frameCount = 1;
    outlines.reset(new Outline[1]);
    outlines[0] = outlineOf(starPoints);
    outline = &outlines[0];
}

bool LeaderAlien::startAttack() {
    if (attacking || fadingIn || exploding) return false;
    attacking = true;
    // The leader drops no missile on its swoop: marking the drop shot as spent keeps
    // the common alien's drop-shot rule from firing it (its only shots are the aimed ones).
    hasFired = true;
    horizontalDir = std::rand() % 2 == 0 ? 1 : -1;
    newSwoopLeg();
    legPauseUntil = elapsedMs() - 1;  // no pause before the first leg
    attackingCount += 1;
    soundBank.play(SoundId::KamikazeAttack, false);
    return true;
}

void LeaderAlien::placeInFormation(float nx, float ny, bool resetColour) {
    kamikazeState = swooping;
    Alien::placeInFormation(nx, ny, resetColour);
}

std::int32_t LeaderAlien::scoreValue() const {
    if (!attacking) return 75;
    return kamikazeState < swooping ? 300 : 150;
}

void LeaderAlien::animate() {
    float degreesPerSecond = kamikazeState < swooping ? 768.0f : (attacking ? 128.0f : 16.0f);
    angle += horizontalDir * session.dt * degreesPerSecond;
}

void LeaderAlien::buildDebris() { addDebris(leaderDebris); }

Vec2 LeaderAlien::diveVelocity() {
    const float dt = session.dt;
    if (kamikazeState >= swooping) {
        if (y < hoverAltitude) {
            kamikazeState = hovering;
            hoverStart = elapsedMs();
            lastShotTime = elapsedMs();
        }
        if (y < legFloorY) {
            newSwoopLeg();
            legPauseUntil = elapsedMs() + legPauseMs;
        }
        if (isDue(legPauseUntil, elapsedMs())) return {horizontalDir * legSpeedX * dt, -(dt * legFloorY)};
        return {0, 0};
    }
    if (kamikazeState == kamikaze) return {2 * dt * kamikazeDX, 2 * dt * kamikazeDY};

    if (isDue(hoverStart + hoverMs, elapsedMs())) {
        kamikazeState = kamikaze;
        const Vec2 ship = session.playerPosition();
        kamikazeDX = ship.x - x;
        kamikazeDY = ship.y - y;
        // The dive flies twice this vector a second. From a hover at, below or only just
        // above the ship it would crawl out through the bottom edge for minutes, or never
        // leave, and the run would not end: when it would take longer than a second, aim
        // just below the bottom edge instead, keeping the sideways part.
        const float toBelowEdge = -static_cast<float>(height) - y;
        if (2 * kamikazeDY > toBelowEdge) kamikazeDY = toBelowEdge;
        soundBank.play(SoundId::KamikazeLaunched, false);
    } else if (isDue(lastShotTime + 1200 / shotRate, elapsedMs())) {
        const Vec2 ship = session.playerPosition();
        fireMissile(ship.x - x, ship.y - y);
        lastShotTime = elapsedMs();
    }
    return {0, 0};
}

bool LeaderAlien::diveFinished() {
    if (y <= -height) {
        kamikazeState = swooping;
        return true;
    }
    return false;
}

void LeaderAlien::newSwoopLeg() {
    legSpeedX = x + (std::rand() % 150 + 50);
    legFloorY = y - (std::rand() % 50 + 50);
    horizontalDir = horizontalDir >= 0 ? -1 : 1;
}
