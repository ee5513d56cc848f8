// The magenta leader of the top row: a spinning star that swoops down in legs,
// hovers firing aimed missiles, then dives at the ship as a kamikaze.
#pragma once

#include "actors/Alien.h"

// Where a leader stands in its run. The numbers go into the state hash: a replay's
// checkpoints depend on them.
enum class KamikazeState : std::int32_t {
    Hovering = 0,  // firing aimed missiles
    Diving = 1,    // flying at the ship as a kamikaze
    Swooping = 2,  // in the formation, or swooping down in legs
};

class LeaderAlien : public Alien {
public:
    // The spinning magenta star; it fires level / 3 + 5 aimed shots every 1.2 s.
    LeaderAlien(std::int32_t index, const Frame& frame);

    // Begins a swoop; false while attacking, fading in or exploding.
    bool startAttack(const Frame& frame) override;
    // Back in the formation, a leader's next run starts with a swoop, whatever this one reached.
    void placeInFormation(float x, float y, bool resetColour, const Frame& frame) override;
    // 300 hovering or diving at the ship, 150 swooping, 75 in the formation.
    std::int32_t scoreValue() const override;
    // Spins: 16, 128 or 768 degrees per second in the sense of horizontalDir.
    void animate(const Frame& frame) override;
    // Swoop legs, then the hover with aimed shots, then the kamikaze.
    Vec2 diveVelocity(const Frame& frame) override;
    // Below the window: resets the kamikaze state and ends the run.
    bool diveFinished(const Frame& frame) override;

    void hashInto(StateHash& hash, std::int64_t origin) const override;

    // Starts a new swoop leg and reverses the horizontal direction.
    void newSwoopLeg(const Frame& frame);

    float legSpeedX = 0;
    float legFloorY = 0;
    std::int64_t legPauseUntil = 0;  // elapsed ms
    KamikazeState kamikazeState = KamikazeState::Swooping;
    std::int64_t hoverStart = 0;     // elapsed ms
    float kamikazeDX = 0, kamikazeDY = 0;
    std::int64_t lastShotTime = 0;  // elapsed ms
    std::int32_t shotRate;          // aimed shots every 1.2 s while hovering, from the level it was made at

protected:
    // The sixteen edges of the star.
    void buildDebris() override;
};
