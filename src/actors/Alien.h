// The common alien, and the base of the leader and flank aliens: a place in the
// formation, an attack run (zigzag dive, drop shot, plunge, return and fade-in)
// and an explosion into twelve segments.
#pragma once

#include "actors/Actor.h"
#include "sound/SoundId.h"

#include <cstdint>

// The legs of a zigzag attack run. A surge sinks ever faster to a random peak speed and
// turns; a brake slows to a standstill; the plunge falls straight on, ever faster.
enum class DivePhase : std::int32_t {
    SurgeRight = 0,  // sinking while moving right; turns left at the peak
    BrakeLeft = 1,
    SurgeLeft = 2,   // sinking while moving left; turns right at the peak
    BrakeRight = 3,
    Plunge = 4,      // a surge that reached the plunge altitude
};

class Alien : public Actor {
public:
    // index: the place in the formation, 0..29 (row = index / 10, column = index % 10);
    // its first flap falls due at the frame's time.
    Alien(std::int32_t index, const Frame& frame);
    ~Alien() override;

    // Runs the explosion, the attack run or the fade-in, then animates.
    void update(const Frame& frame) override;
    // Marks the alien dead; the session deletes it on its next pass.
    void onExplosionEnd(const Frame& frame) override;

    // Begins an attack run; false (and no change) while attacking, fading in or exploding.
    virtual bool startAttack(const Frame& frame);
    // Puts the alien at its home position, ending an attack run; ignored while exploding.
    virtual void placeInFormation(float x, float y, bool resetColour, const Frame& frame);
    // Points for a laser kill: 100 while attacking, 50 in the formation.
    virtual std::int32_t scoreValue() const;
    // Cycles the outline frames every 600 ms.
    virtual void animate(const Frame& frame);
    // This frame's displacement on the attack run, already multiplied by dt.
    virtual Vec2 diveVelocity(const Frame& frame);
    // True when the attack run is over (the box is below the window).
    virtual bool diveFinished(const Frame& frame);

    void hashInto(StateHash& hash, std::int64_t origin) const override;

    // Leaves the attack run, builds the debris, plays the explosion sound and explodes.
    void hit(const Frame& frame);

    bool accelerating() const {
        return divePhase == DivePhase::SurgeRight || divePhase == DivePhase::SurgeLeft || divePhase == DivePhase::Plunge;
    }

    std::int32_t formationIndex;
    bool dead = false;
    bool fadingIn = false;
    bool attacking = false;
    std::int8_t horizontalDir = 1;
    std::int8_t verticalDir = -1;  // -1 = down
    std::int32_t diveSpeed = 0;    // units per second
    std::int32_t divePeak = 0;
    std::int64_t nextDiveStep = 0;  // elapsed ms
    DivePhase divePhase = DivePhase::SurgeRight;
    bool hasFired = false;
    std::uint32_t fireAltitude = 0;
    std::uint32_t frame = 0;
    std::int64_t nextFrameTime = 0;  // elapsed ms
    // The kind's outline frames (constant tables that outlive every alien); `outline` is one.
    const Outline* outlines = nullptr;
    std::uint32_t frameCount = 0;

protected:
    // A random dive peak: one of 75, 80, ..., 115.
    static std::int32_t randomDivePeak(const Frame& frame);
    // Ends the attack run, if one is under way, lowering the attack count: the one place it drops.
    void leaveAttackRun(const Frame& frame);
    // Hands the session a missile at the alien's position with velocity (vx, vy); (0, 0) falls.
    void fireMissile(float vx, float vy, const Frame& frame);
    // Appends the explosion's segments.
    virtual void buildDebris();
};
