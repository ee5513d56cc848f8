// The common alien and the shared behaviour of all three kinds: the attack run
// (zigzag dive, drop shot, plunge, edge bounce), the return to the formation
// with its fade-in from black, frame flapping and the twelve-segment explosion.
#include "actors/Alien.h"

#include "actors/AlienMissile.h"
#include "actors/Outlines.h"
#include "session/GameSession.h"
#include "sound/SoundBank.h"

#include <GL/gl.h>

#include <algorithm>
#include <cstdlib>

namespace {

// One segment per edge of frame 0, flying away from the centre.
const DebrisSegment alienDebris[] = {
    {0, 16, 12, 12, 512, 512},     {12, 12, 2, 0, 512, 0},       {2, 0, 16, -4, 512, 0},
    {16, -4, 8, -16, 512, -512},   {8, -16, 10, -6, 512, -512},  {10, -6, 0, -2, 0, -512},
    {0, 16, -12, 12, -512, 512},   {-12, 12, -2, 0, -512, 0},    {-2, 0, -16, -4, -512, 0},
    {-16, -4, -8, -16, -512, -512}, {-8, -16, -10, -6, -512, -512}, {-10, -6, 0, -2, 0, -512},
};

constexpr std::int64_t frameMs = 600;
constexpr std::int64_t diveStepMs = 15;
constexpr std::int64_t plungeStepMs = 20;
constexpr float plungeAltitude = 300;  // an accelerating phase at or below this turns into the plunge
constexpr float fadePerSecond = 768;

}  // namespace

Alien::Alien(std::int32_t index) : formationIndex(index) {
    width = height = 32;
    anchorX = anchorY = -0.5f;
    // The first flap is due at once: a deadline just behind the clock, wherever it stands.
    nextFrameTime = elapsedMs() - 1;
}

Alien::~Alien() = default;

void Alien::update() {
    if (exploding) {
        updateDebris();
        return;
    }
    if (attacking) {
        if (diveFinished()) {
            // Leave the run before re-placing, so that the count drops here and only once.
            leaveAttackRun();
            session.placeInSlot(*this, false);
            fadingIn = true;
            std::fill(colour, colour + 3, 0.0f);
            return;
        }
        Vec2 step = diveVelocity();
        x += step.x;
        y += step.y;
        if (!hasFired && y <= fireAltitude) {
            hasFired = true;
            fireMissile(0, 0);
        }
        const float left = x + width * anchorX;
        if (left < 0) horizontalDir = 1;
        if (left + width > GameSession::windowWidth()) horizontalDir = -1;
    } else if (fadingIn) {
        bool done = true;
        for (int i = 0; i < 3; ++i) {
            colour[i] = std::min(colour[i] + session.dt * fadePerSecond, baseColour[i]);
            done = done && colour[i] == baseColour[i];
        }
        if (done) fadingIn = false;
    }
    animate();
}

void Alien::onExplosionEnd() { dead = true; }

void Alien::drawExtra() {
    glBegin(GL_LINES);
    for (const Vec2& p : shapes::eyes) glVertex2f(p.x, p.y);
    glEnd();
}

void Alien::buildShape() {
    setBaseColour(10, 120, 255);
    explosionSound = SoundId::EnemyExploded;
    frameCount = 2;
    outlines.reset(new Outline[2]);
    outlines[0] = outlineOf(shapes::frame0);
    outlines[1] = outlineOf(shapes::frame1);
    outline = &outlines[0];
}

bool Alien::startAttack() {
    if (attacking || fadingIn || exploding) return false;
    attacking = true;
    hasFired = false;
    nextDiveStep = elapsedMs() + diveStepMs;
    diveSpeed = 0;
    divePeak = randomDivePeak();
    if (std::rand() % 2 == 0) {
        horizontalDir = 1;
        divePhase = 0;
    } else {
        horizontalDir = -1;
        divePhase = 2;
    }
    fireAltitude = static_cast<std::uint32_t>(std::rand() % 200) + session.bottomY + 200;
    attackingCount += 1;
    soundBank.play(SoundId::EnemyAttack, false);
    return true;
}

void Alien::placeInFormation(float nx, float ny, bool resetColour) {
    if (exploding) return;
    leaveAttackRun();
    if (resetColour) {
        fadingIn = false;
        std::copy(baseColour, baseColour + 3, colour);
    }
    setPosition(nx, ny);
}

std::int32_t Alien::scoreValue() const { return attacking ? 100 : 50; }

void Alien::animate() {
    if (isDue(nextFrameTime, elapsedMs())) {
        frame = (frame + 1) % frameCount;
        outline = &outlines[frame];
        nextFrameTime = elapsedMs() + frameMs;
    }
}

void Alien::buildDebris() { addDebris(alienDebris); }

Vec2 Alien::diveVelocity() {
    const float dt = session.dt;
    const float across = divePhase == 4 ? 150.0f : 256.0f;
    const Vec2 result{across * horizontalDir * dt, verticalDir * dt * diveSpeed};
    if (isDue(nextDiveStep, elapsedMs())) {
        switch (divePhase) {
            case 0:
            case 2:  // sinking faster; at the peak, turn (0: left, 2: right) and brake
                diveSpeed += 5;
                if (diveSpeed == divePeak) {
                    horizontalDir = divePhase == 0 ? -1 : 1;
                    divePhase += 1;
                }
                break;
            case 1:
            case 3:  // braking; at a standstill, the next surge with a new peak
                diveSpeed -= 5;
                if (diveSpeed == 0) {
                    divePhase = (divePhase + 1) % 4;
                    divePeak = randomDivePeak();
                }
                break;
            default:
                diveSpeed += 15;
                break;
        }
        nextDiveStep = elapsedMs() + (divePhase == 4 ? plungeStepMs : diveStepMs);
        if ((divePhase == 0 || divePhase == 2) && y <= plungeAltitude) divePhase = 4;
    }
    return result;
}

bool Alien::diveFinished() { return y <= -height; }

void Alien::hit() {
    if (exploding) return;
    leaveAttackRun();
    buildDebris();
    soundBank.play(explosionSound, false);
    explode();
}

void Alien::leaveAttackRun() {
    if (!attacking) return;
    attacking = false;
    attackingCount -= 1;
}

void Alien::fireMissile(float vx, float vy) {
    auto* missile = new AlienMissile(vx, vy);
    missile->setPosition(x, y);
    session.addMissile(missile);
}

std::int32_t Alien::randomDivePeak() { return 75 + 5 * ((std::rand() % 45) / 5); }
