/*
 * Follows the flank alien through the part of its run that differs from the common alien's: at the
 * first exit through the bottom it jumps sideways and climbs back, and only a later exit ends the
 * run. diveFinished makes that choice and sets rebounded, reboundShotPending and the upward
 * direction. The climb brakes to a stop, fires one shot and turns down into the last plunge.
 * Placement in the formation resets these fields for the next run.
 */
#include "ActorsFixture.h"
#include "draw/Draw.h"

#include "actors/FlankAlien.h"

#include <GL/gl.h>

namespace {

using FlankAlienTest = ActorsTest;

TEST_F(FlankAlienTest, IsACyanAlien) {
    auto flank = makeAlien<FlankAlien>(9, 464, 518);
    draw(*flank);
    auto body = fakegl::primitives(GL_LINE_LOOP).at(0);
    EXPECT_EQ(body.vertices.size(), 12u);
    EXPECT_EQ(body.colour, (fakegl::Colour{0, 255, 255}));
    EXPECT_EQ(fakegl::primitives(GL_LINES).size(), 1u);  // the eyes
    EXPECT_EQ(flank->frameCount, 2u);
}

TEST_F(FlankAlienTest, FirstExitReboundsAgainstTheDirectionOfTravel) {
    for (int run = 0; run < 40; ++run) {
        // Alternating the direction gives each side twenty random draws.
        const std::int8_t dir = run % 2 == 0 ? 1 : -1;
        auto flank = makeAlien<FlankAlien>(9, 400, -32);
        flank->attacking = true;
        flank->horizontalDir = dir;
        flank->divePhase = DivePhase::Plunge;
        flank->diveSpeed = 200;
        EXPECT_FALSE(flank->diveFinished(f));
        const float jump = flank->x - 400;
        // Multiplying by -dir makes a jump against the travel positive: flying right from 400, the
        // alien lands between 201 and 250.
        EXPECT_GE(jump * -dir, 150);
        EXPECT_LE(jump * -dir, 199);
        EXPECT_EQ(flank->horizontalDir, dir);
        EXPECT_EQ(flank->verticalDir, 1);
        EXPECT_TRUE(flank->rebounded);
        EXPECT_TRUE(flank->reboundShotPending);
        // The climb starts at its peak speed in a braking phase, so it slows from the first step
        // until it stops at the apex.
        EXPECT_EQ(flank->diveSpeed, flank->divePeak);
        EXPECT_EQ(flank->divePeak % 20, 0);
        EXPECT_GE(flank->divePeak, 300);
        EXPECT_LE(flank->divePeak, 460);
        EXPECT_EQ(flank->divePhase, dir == 1 ? DivePhase::BrakeLeft : DivePhase::BrakeRight);  // braking
    }
}

TEST_F(FlankAlienTest, SecondExitEndsTheRunOnlyInThePlunge) {
    // Once rebounded, the run ends when y is -32 or lower and the phase is the plunge (4). The
    // last case shows that a shot still pending does not hold it open.
    const struct {
        bool pending, rebounded;
        std::int32_t phase;
        float y;
        bool finished;
    } cases[] = {
        {false, true, 4, -32, true},  {false, true, 4, -31.9f, false}, {false, true, 0, -40, false},
        {false, true, 3, -40, false}, {true, true, 4, -40, true},
    };
    for (const auto& c : cases) {
        auto flank = makeAlien<FlankAlien>(9, 400, c.y);
        flank->attacking = true;
        flank->reboundShotPending = c.pending;
        flank->rebounded = c.rebounded;
        flank->divePhase = static_cast<DivePhase>(c.phase);
        const float x = flank->x;
        EXPECT_EQ(flank->diveFinished(f), c.finished) << c.phase << " at " << c.y;
        EXPECT_FLOAT_EQ(flank->x, x);  // no second rebound
    }
}

// A leftover rebounded flag would end the next run at its first exit, and a leftover upward
// direction would send the alien up instead of down.
TEST_F(FlankAlienTest, PlacementClearsTheReboundAndTurnsDownwards) {
    auto flank = makeAlien<FlankAlien>(9, 400, 100);
    flank->rebounded = flank->reboundShotPending = true;
    flank->verticalDir = 1;
    flank->placeInFormation(464, 518, false, f);
    EXPECT_FALSE(flank->rebounded);
    EXPECT_FALSE(flank->reboundShotPending);
    EXPECT_EQ(flank->verticalDir, -1);
    EXPECT_FLOAT_EQ(flank->y, 518);
}

// The whole run: the dive with its drop shot, the rebound, the climb, one apex
// shot when the climb has braked to a stop, the plunge, home. Needs the
// session's addMissile and placeInSlot.
TEST_F(FlankAlienTest, WholeRunFiresOneDropShotAndOneApexShot) {
    for (int run = 0; run < 10; ++run) {
        // Missiles stay with the session between runs, so they are cleared to let each run count
        // its own two.
        clearOwned(session.missiles);
        auto flank = makeAlien<FlankAlien>(9, 464, 518);
        session.attackingCount = 0;
        ASSERT_TRUE(flank->startAttack(f));
        bool reboundSeen = false;
        std::size_t apexShots = 0;
        while (flank->attacking) {
            // Flag and speed are read before the update, because the update that fires the apex
            // shot may change both.
            const bool climbing = flank->reboundShotPending;
            const std::int32_t speed = flank->diveSpeed;
            const std::size_t before = session.missiles.size();
            tick(16);
            flank->update(f);
            // This has to be remembered along the way, since the return home clears the flag
            // before the loop ends.
            reboundSeen = reboundSeen || flank->rebounded;
            if (climbing && session.missiles.size() != before) {
                ++apexShots;
                EXPECT_EQ(speed, 0);  // the climb had braked to a stop
                EXPECT_EQ(flank->verticalDir, -1);
                EXPECT_FLOAT_EQ(session.missiles.back()->vy, 0);
            }
            // The clock is not reset between runs, so this one limit covers all ten and stops a
            // run that never gets home.
            ASSERT_LT(f.now, 200000);
        }
        EXPECT_TRUE(reboundSeen);
        EXPECT_EQ(apexShots, 1u);
        EXPECT_EQ(session.missiles.size(), 2u);
        EXPECT_EQ(session.attackingCount, 0);
        EXPECT_FALSE(flank->rebounded);
        EXPECT_FLOAT_EQ(flank->y, 518);
    }
}

// Shot during the climb: 100 points, the count lowered once.
TEST_F(FlankAlienTest, ShotDuringTheClimbScoresAsAttacking) {
    auto flank = makeAlien<FlankAlien>(9, 400, -40);
    ASSERT_TRUE(flank->startAttack(f));
    // Forcing the plunge below the bottom edge makes the next diveFinished call rebound at once,
    // without flying the dive.
    flank->divePhase = DivePhase::Plunge;
    flank->diveFinished(f);
    ASSERT_TRUE(flank->reboundShotPending);
    EXPECT_EQ(flank->scoreValue(), 100);
    flank->hit(f);
    flank->hit(f);
    EXPECT_EQ(session.attackingCount, 0);
}

}  // namespace
