// The common alien and the shared behaviour of all three kinds: the attack run
// (zigzag dive, drop shot, plunge, edge bounce), the return to the formation
// with its fade-in from black, frame flapping and the twelve-segment explosion.
#include "actors/Alien.h"

#include "actors/AlienMissile.h"
#include "actors/Arena.h"
#include "actors/Outlines.h"
#include "core/Fade.h"
#include "rules/Random.h"
#include "sound/SoundSink.h"

#include <algorithm>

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

// Built once, on the first call, and shared by the aliens that point into it; being static, the
// outlines outlive them.
const Outline* alienFrames() {
    static const Outline frames[2] = {outlineOf(shapes::frame0), outlineOf(shapes::frame1)};
    return frames;
}

}  // namespace

Alien::Alien(std::int32_t index, const Frame& f) : formationIndex(index) {
    width = height = 32;
    // The box is centred on the position: at x = 100 it runs from 84 to 116.
    anchorX = anchorY = -0.5f;
    setBaseColour(10, 120, 255);
    marks = Marks::Eyes;
    outlines = alienFrames();
    frameCount = 2;
    outline = &outlines[0];
    // The first flap is due at once: a deadline just behind the clock, wherever it stands.
    nextFrameTime = f.now - 1;
}

Alien::~Alien() = default;

void Alien::update(const Frame& f) {
    if (exploding) {
        updateDebris(f);
        return;
    }
    if (attacking) {
        if (diveFinished(f)) {
            // Leave the run before re-placing, so that the count drops here and only once.
            leaveAttackRun(f);
            f.arena->placeInSlot(*this, false, f);
            // Set after the placing, because placeInFormation() clears it when asked to reset the
            // colour. Until the fade ends, startAttack() refuses this alien.
            fadingIn = true;
            std::fill(colour, colour + 3, 0.0f);
            return;
        }
        Vec2 step = diveVelocity(f);
        x += step.x;
        y += step.y;
        // One shot per run: hasFired stays set until the next startAttack().
        if (!hasFired && y <= fireAltitude) {
            hasFired = true;
            fireMissile(0, 0, f);
        }
        const float left = x + width * anchorX;
        // The direction is set, not flipped, so an alien still past the edge on the next frame
        // keeps heading inwards. The dive phase is left alone and sets its own direction at the
        // next peak.
        if (left < 0) horizontalDir = 1;
        if (left + width > f.windowWidth) horizontalDir = -1;
    } else if (fadingIn) {
        if (fadeToward(colour, baseColour, f.dt * kFadePerSecond)) fadingIn = false;
    }
    animate(f);
}

void Alien::onExplosionEnd(const Frame&) { dead = true; }

bool Alien::startAttack(const Frame& f) {
    if (attacking || fadingIn || exploding) return false;
    attacking = true;
    hasFired = false;
    nextDiveStep = f.now + diveStepMs;
    diveSpeed = 0;
    // The random draws come in a fixed order: peak, side, fire altitude. A replay runs the game
    // again from its seed, so reordering them would change the dives.
    divePeak = randomDivePeak(f);
    if (f.random->below(2) == 0) {
        horizontalDir = 1;
        divePhase = DivePhase::SurgeRight;
    } else {
        horizontalDir = -1;
        divePhase = DivePhase::SurgeLeft;
    }
    // Between 200 and 399 above bottomY; update() fires once the alien has sunk to this height.
    fireAltitude = f.random->below(200) + f.bottomY + 200;
    // Paired with attackEnded() in leaveAttackRun(), which every way out of a run goes through so
    // that the arena's count stays right.
    f.arena->attackBegan();
    f.sound->play(SoundId::EnemyAttack, Playback::Once);
    return true;
}

void Alien::placeInFormation(float nx, float ny, bool resetColour, const Frame& f) {
    // An exploding alien stays where it was hit.
    if (exploding) return;
    leaveAttackRun(f);
    if (resetColour) {
        fadingIn = false;
        std::copy(baseColour, baseColour + 3, colour);
    }
    setPosition(nx, ny);
}

// hit() ends the attack run, so the value must be read before it to get the 100 for a diving
// alien.
std::int32_t Alien::scoreValue() const { return attacking ? 100 : 50; }

void Alien::animate(const Frame& f) {
    if (isDue(nextFrameTime, f.now)) {
        frame = (frame + 1) % frameCount;
        outline = &outlines[frame];
        nextFrameTime = f.now + frameMs;
    }
}

void Alien::buildDebris() { addDebris(alienDebris); }

// Returns this frame's displacement, not a speed: 256 across at dt = 0.016 gives about 4.1 units.
// It is worked out before the phase advances, so a change made below shows from the next frame on.
Vec2 Alien::diveVelocity(const Frame& f) {
    const float dt = f.dt;
    const float across = divePhase == DivePhase::Plunge ? 150.0f : 256.0f;
    const Vec2 result{across * horizontalDir * dt, verticalDir * dt * diveSpeed};
    if (isDue(nextDiveStep, f.now)) {
        switch (divePhase) {
            case DivePhase::SurgeRight:
            case DivePhase::SurgeLeft:  // sinking faster; at the peak, turn and brake
                diveSpeed += 5;
                // Equality is enough because the speed starts at 0 and moves by 5, and peaks are
                // multiples of 5: a peak of 90 is met after exactly 18 steps. Another step size or
                // peak could be jumped over, and the alien would never turn.
                if (diveSpeed == divePeak) {
                    const bool wasRight = divePhase == DivePhase::SurgeRight;
                    horizontalDir = wasRight ? -1 : 1;
                    divePhase = wasRight ? DivePhase::BrakeLeft : DivePhase::BrakeRight;
                }
                break;
            case DivePhase::BrakeLeft:
            case DivePhase::BrakeRight:  // braking; at a standstill, the next surge with a new peak
                diveSpeed -= 5;
                if (diveSpeed == 0) {
                    divePhase = divePhase == DivePhase::BrakeLeft ? DivePhase::SurgeLeft : DivePhase::SurgeRight;
                    divePeak = randomDivePeak(f);
                }
                break;
            case DivePhase::Plunge:
                diveSpeed += 15;
                break;
        }
        nextDiveStep = f.now + (divePhase == DivePhase::Plunge ? plungeStepMs : diveStepMs);
        const bool surging = divePhase == DivePhase::SurgeRight || divePhase == DivePhase::SurgeLeft;
        // A braking alien below this height finishes braking first and plunges once it surges
        // again. The plunge keeps the speed reached so far and never leaves its phase, so it only
        // gets faster.
        if (surging && y <= plungeAltitude) divePhase = DivePhase::Plunge;
    }
    return result;
}

// At y = -32 the top of the centred box is at -16, so the alien is wholly below zero before it
// returns to the formation.
bool Alien::diveFinished(const Frame&) { return y <= -height; }

void Alien::hit(const Frame& f) {
    if (exploding) return;
    // Must happen here: once exploding, update() no longer reaches the end of the dive, and the
    // arena would go on counting this attack.
    leaveAttackRun(f);
    buildDebris();
    f.sound->play(SoundId::EnemyExploded, Playback::Once);
    explode(f.now);
}

void Alien::leaveAttackRun(const Frame& f) {
    if (!attacking) return;
    attacking = false;
    f.arena->attackEnded();
}

void Alien::fireMissile(float vx, float vy, const Frame& f) {
    auto missile = std::make_unique<AlienMissile>(vx, vy);
    missile->setPosition(x, y);
    f.arena->addMissile(std::move(missile));
}

// Gives 75 to 115 in steps of 5, as the integer division drops the remainder: a draw of 37 becomes
// 7, and the peak 110. diveVelocity() relies on these multiples of 5.
std::int32_t Alien::randomDivePeak(const Frame& f) { return 75 + 5 * (static_cast<std::int32_t>(f.random->below(45)) / 5); }
