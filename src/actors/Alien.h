// The common alien, and the base of the leader and flank aliens: a place in the
// formation, an attack run (zigzag dive, drop shot, plunge, return and fade-in)
// and an explosion into twelve segments.
#pragma once

#include "actors/Actor.h"
#include "sound/SoundId.h"

#include <cstdint>

// Number of aliens currently on an attack run, shared by the aliens and the session.
extern std::uint8_t attackingCount;

class Alien : public Actor {
public:
    // index: the place in the formation, 0..29 (row = index / 10, column = index % 10).
    explicit Alien(std::int32_t index);
    ~Alien() override;

    // Runs the explosion, the attack run or the fade-in, then animates.
    void update() override;
    // Marks the alien dead; the session deletes it on its next pass.
    void onExplosionEnd() override;
    // The two eye strokes.
    void drawExtra() override;

    // Colours, explosion sound and outline frames; call once before the first update or draw.
    virtual void buildShape();
    // Begins an attack run; false (and no change) while attacking, fading in or exploding.
    virtual bool startAttack();
    // Puts the alien at its home position, ending an attack run; ignored while exploding.
    virtual void placeInFormation(float x, float y, bool resetColour);
    // Points for a laser kill: 100 while attacking, 50 in the formation.
    virtual std::int32_t scoreValue() const;
    // Cycles the outline frames every 600 ms.
    virtual void animate();
    // Appends the explosion's segments.
    virtual void buildDebris();
    // This frame's displacement on the attack run, already multiplied by dt.
    virtual Vec2 diveVelocity();
    // True when the attack run is over (the box is below the window).
    virtual bool diveFinished();

    // Leaves the attack run, builds the debris, plays the explosion sound and explodes.
    void hit();

    std::int32_t formationIndex;
    bool dead = false;
    bool fadingIn = false;
    SoundId explosionSound = SoundId::EnemyExploded;
    bool attacking = false;
    std::int8_t horizontalDir = 1;
    std::int8_t verticalDir = -1;  // -1 = down
    std::int32_t diveSpeed = 0;    // units per second
    std::int32_t divePeak = 0;
    std::int64_t nextDiveStep = 0;  // elapsed ms
    std::int32_t divePhase = 0;     // 0..4
    bool hasFired = false;
    std::uint32_t fireAltitude = 0;
    std::uint32_t frame = 0;
    std::uint32_t frameCount = 0;
    std::int64_t nextFrameTime = 0;  // elapsed ms
    std::unique_ptr<Outline[]> outlines;  // owned; frameCount frames, `outline` points at one

protected:
    // A random dive peak: one of 75, 80, ..., 115.
    static std::int32_t randomDivePeak();
    // Ends the attack run, if one is under way, lowering attackingCount: the one place it drops.
    void leaveAttackRun();
    // Hands the session a missile at the alien's position with velocity (vx, vy); (0, 0) falls.
    void fireMissile(float vx, float vy);
};
