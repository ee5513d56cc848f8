/*
 * Drives single aliens through attack runs and checks the dive, the drop shot, the return to the
 * formation, the fade-in, scoring and explosions. Some tests start a run with startAttack, which
 * draws random values and raises the session's attackingCount; others write the dive fields
 * directly to reach one exact state. diveVelocity is called alone where only the phase machine
 * matters, while update also moves the alien, fires and ends the run. Deadlines compare strictly,
 * so a step set for a given time happens only in a later frame.
 */
#include "ActorsFixture.h"
#include "draw/Draw.h"

#include "actors/FlankAlien.h"
#include "actors/LeaderAlien.h"

#include <GL/gl.h>

namespace {

using AlienTest = ActorsTest;

TEST_F(AlienTest, ShapeFlapsBetweenTwoFramesEvery600Ms) {
    auto alien = makeAlien<Alien>(15, 400, 300);
    draw(*alien);
    auto body = fakegl::primitives(GL_LINE_LOOP).at(0);
    ASSERT_EQ(body.vertices.size(), 12u);
    EXPECT_FLOAT_EQ(body.vertices[0].x, 392);  // frame 0: lowest point at x - 8
    EXPECT_FLOAT_EQ(body.vertices[0].y, 284);
    EXPECT_EQ(body.colour, (fakegl::Colour{10, 120, 255}));
    auto eyes = fakegl::primitives(GL_LINES);
    ASSERT_EQ(eyes.size(), 1u);
    ASSERT_EQ(eyes[0].vertices.size(), 4u);
    EXPECT_FLOAT_EQ(eyes[0].vertices[0].x, 392);  // (-8, 11) in the alien's transform
    EXPECT_FLOAT_EQ(eyes[0].vertices[0].y, 311);

    // A new alien's first flap is already due at 1000. Each later deadline counts from the frame
    // that flapped, not from the old deadline: the flap at 1601 sets 2201, which is not yet due at
    // 2201, so the next comes at 2202.
    const struct {
        int time;
        std::uint32_t frame;
    } steps[] = {{1000, 1}, {1600, 1}, {1601, 0}, {2201, 0}, {2202, 1}};
    for (const auto& s : steps) {
        f.now = s.time;
        alien->update(f);
        EXPECT_EQ(alien->frame, s.frame) << s.time;
        // The outline must point into this alien's own array, at the entry matching its frame.
        EXPECT_EQ(alien->outline, &alien->outlines[s.frame]);
    }
    fakegl::clearLog();
    draw(*alien);
    EXPECT_FLOAT_EQ(fakegl::primitives(GL_LINE_LOOP).at(0).vertices[0].x, 395);  // frame 1: x - 5
}

// A refused start must leave no trace: no count, no sound and no drawn peak. The count and the
// sounds are reset after the state is set up, so only startAttack itself can change them.
TEST_F(AlienTest, StartAttackIsRefusedWhileAttackingFadingInOrExploding) {
    for (int state = 0; state < 3; ++state) {
        auto alien = makeAlien<Alien>(15, 400, 470);
        if (state == 0) alien->attacking = true;
        if (state == 1) alien->fadingIn = true;
        if (state == 2) alien->hit(f);
        session.attackingCount = 0;
        silence();
        EXPECT_FALSE(alien->startAttack(f)) << state;
        EXPECT_EQ(session.attackingCount, 0) << state;
        EXPECT_FALSE(played(SoundId::EnemyAttack)) << state;
        EXPECT_EQ(alien->divePeak, 0) << state;
    }
}

// The run's values are random, so fifty fresh aliens sample the ranges. The first dive step is set
// 15 ms after the frame time of 1000.
TEST_F(AlienTest, StartAttackDrawsItsRunWithinTheStatedRanges) {
    for (int run = 0; run < 50; ++run) {
        auto alien = makeAlien<Alien>(15, 400, 470);
        silence();
        ASSERT_TRUE(alien->startAttack(f));
        EXPECT_TRUE(played(SoundId::EnemyAttack));
        EXPECT_EQ(alien->nextDiveStep, 1015);
        EXPECT_EQ(alien->diveSpeed, 0);
        EXPECT_EQ(alien->divePeak % 5, 0);
        EXPECT_GE(alien->divePeak, 75);
        EXPECT_LE(alien->divePeak, 115);
        EXPECT_GE(alien->fireAltitude, 250u);
        EXPECT_LE(alien->fireAltitude, 449u);
        EXPECT_TRUE((alien->divePhase == DivePhase::SurgeRight && alien->horizontalDir == 1) ||
                    (alien->divePhase == DivePhase::SurgeLeft && alien->horizontalDir == -1));
    }
    // Every start added one, and destroying an alien in the middle of its run did not take it
    // back.
    EXPECT_EQ(session.attackingCount, 50);
}

// Only diveVelocity is called, so the alien never moves and stays far above the plunge line.
// Frames of 16 ms outlast the 15 ms step deadline, so each call makes exactly one step of 5. Even
// phases accelerate and odd ones brake.
TEST_F(AlienTest, ZigzagPhasesTurnExactlyAtThePeakAndAtZero) {
    f.windowWidth = 100000;  // no edge bounce
    auto alien = makeAlien<Alien>(15, 50000, 100000);  // far above the plunge altitude
    ASSERT_TRUE(alien->startAttack(f));
    int turns = 0;
    for (int step = 0; step < 2000; ++step) {
        // diveVelocity returns the displacement for the state it finds and then steps that state,
        // so the old values must be saved before the call.
        const auto phase = static_cast<std::int32_t>(alien->divePhase);
        const std::int32_t speed = alien->diveSpeed, peak = alien->divePeak;
        const std::int8_t dir = alien->horizontalDir;
        tick(16);
        const Vec2 v = alien->diveVelocity(f);
        EXPECT_FLOAT_EQ(v.x, 256 * dir * 0.016f);  // from the state on entry
        EXPECT_FLOAT_EQ(v.y, -0.016f * speed);
        ASSERT_NE(alien->divePhase, DivePhase::Plunge);
        // Speed changes by 5, so a peak that is a multiple of 5 is met exactly; with a peak of 80,
        // the sixteenth step from 0 lands on it.
        EXPECT_EQ(alien->divePeak % 5, 0);
        if (alien->divePhase == static_cast<DivePhase>(phase)) {
            EXPECT_EQ(alien->diveSpeed, speed + (phase % 2 == 0 ? 5 : -5));
            EXPECT_GT(alien->diveSpeed, 0);
            EXPECT_LT(alien->diveSpeed, alien->divePeak);
            continue;
        }
        ++turns;
        EXPECT_EQ(alien->divePhase, static_cast<DivePhase>((phase + 1) % 4));
        if (phase % 2 == 0) {  // an accelerating phase turns when the speed meets the peak
            EXPECT_EQ(alien->diveSpeed, peak);
            EXPECT_EQ(alien->horizontalDir, phase == 0 ? -1 : 1);
        } else {  // a braking one at zero, with a new peak
            EXPECT_EQ(alien->diveSpeed, 0);
        }
    }
    // More than 40 turns in 2000 steps shows that the cycle keeps going round instead of sticking
    // in one phase.
    EXPECT_GT(turns, 40);
}

TEST_F(AlienTest, PlungeBeginsWithAnAcceleratingPhaseAtOrBelow300) {
    // Each case makes one step from a hand-set state. Braking from 5 reaches 0 and moves on to an
    // accelerating phase, which at y 300 becomes the plunge but at 300.5 stays phase 2. At 250,
    // accelerating from 75 meets the peak of 80 and brakes, while braking from 10 only gets to 5
    // and stays in its phase.
    const struct {
        float y;
        std::int32_t phase, speed, peak;
        std::int32_t expectedPhase;
    } cases[] = {
        {300, 1, 5, 80, 4},     // braking ends at 300: the next, accelerating phase is the plunge
        {300, 3, 5, 80, 4},
        {299, 0, 10, 80, 4},    // an accelerating phase under way at 299
        {300.5f, 1, 5, 80, 2},  // above the line the zigzag goes on
        {250, 0, 75, 80, 1},    // reaching the peak turns into braking, not the plunge
        {250, 1, 10, 80, 1},
    };
    for (const auto& c : cases) {
        auto alien = makeAlien<Alien>(15, 400, c.y);
        alien->attacking = true;
        alien->divePhase = static_cast<DivePhase>(c.phase);
        alien->diveSpeed = c.speed;
        alien->divePeak = c.peak;
        // A deadline of 0 lies before the frame time of 1000, so the step is due in this very
        // call.
        alien->nextDiveStep = 0;
        alien->diveVelocity(f);
        EXPECT_EQ(alien->divePhase, static_cast<DivePhase>(c.expectedPhase)) << c.y << " phase " << c.phase;
    }

    // In the plunge: 15 units per second more every 20 ms, 150 sideways.
    auto alien = makeAlien<Alien>(15, 400, 200);
    alien->attacking = true;
    alien->divePhase = DivePhase::Plunge;
    alien->diveSpeed = 30;
    tick(16);
    // The displacement still uses the speed of 30 found on entry, 0.48 units down in 16 ms,
    // although the call leaves the speed at 45.
    const Vec2 v = alien->diveVelocity(f);
    EXPECT_FLOAT_EQ(v.x, 150 * 0.016f);
    EXPECT_FLOAT_EQ(v.y, -30 * 0.016f);
    EXPECT_EQ(alien->diveSpeed, 45);
    EXPECT_EQ(alien->nextDiveStep, f.now + 20);
    tick(20);  // not yet due: at most one step per deadline
    alien->diveVelocity(f);
    EXPECT_EQ(alien->diveSpeed, 45);
    tick(1);
    alien->diveVelocity(f);
    EXPECT_EQ(alien->diveSpeed, 60);
}

// The box reaches 16 units to each side of x, so at 784 its right edge is exactly 800 and the
// alien flies on, while at 784.1 it turns. In a window 600 wide, x 590 puts the edge at 606.
TEST_F(AlienTest, BoxLeavingTheWindowTurnsTheAlienBack) {
    const struct {
        int windowWidth;
        float x;
        std::int8_t dirBefore, dirAfter;
    } cases[] = {
        {800, 15.9f, -1, 1},  // box left at -0.1
        {800, 16, -1, -1},    // box left exactly at 0
        {800, 784.1f, 1, -1},
        {800, 784, 1, 1},
        {600, 590, 1, -1},    // the current width counts
    };
    // With no time passing the alien keeps its x, so the edge test sees exactly the tabled
    // position.
    f.dt = 0;
    for (const auto& c : cases) {
        f.windowWidth = c.windowWidth;
        auto alien = makeAlien<Alien>(15, c.x, 400);
        alien->attacking = true;
        // The spent shot and the distant step deadline keep firing and phase changes, which also
        // set the direction, out of this update.
        alien->hasFired = true;
        alien->nextDiveStep = 1000000;
        alien->horizontalDir = c.dirBefore;
        alien->update(f);
        EXPECT_EQ(alien->horizontalDir, c.dirAfter) << c.x << " in " << c.windowWidth;
    }
}

// Needs the session's addMissile and placeInSlot.
TEST_F(AlienTest, RunDropsOneShotAtFireAltitudeThenReturnsHomeFadingIn) {
    auto alien = makeAlien<Alien>(15, 400, 470);
    ASSERT_TRUE(alien->startAttack(f));
    // Replaces the random draw with a height below the start at 470, so the crossing can be
    // checked exactly.
    alien->fireAltitude = 400;
    float previousY = alien->y;
    while (alien->attacking) {
        const std::size_t before = session.missiles.size();
        tick(16);
        alien->update(f);
        if (session.missiles.size() != before) {
            ASSERT_EQ(before, 0u) << "a second drop shot";
            EXPECT_LE(alien->y, 400);  // the first frame at or below the fire altitude
            EXPECT_GT(previousY, 400);
            const AlienMissile& shot = *session.missiles[0];
            // The shot starts where the alien stands after this frame's move. Its zero velocity
            // makes it fall at the level's default speed.
            EXPECT_FLOAT_EQ(shot.x, alien->x);
            EXPECT_FLOAT_EQ(shot.y, alien->y);
            EXPECT_EQ(shot.vx, 0);
            EXPECT_EQ(shot.vy, 0);
        }
        previousY = alien->y;
    }
    EXPECT_EQ(session.missiles.size(), 1u);
    EXPECT_EQ(session.attackingCount, 0);

    // Home slot of index 15: column 5, row 1.
    EXPECT_FLOAT_EQ(alien->x, 48 * 5 + 32);
    // The top row lies at 550 - 32 = 518 and row 1 is 48 lower, at 470, where the alien began.
    EXPECT_FLOAT_EQ(alien->y, 550 - 48 - 32);
    EXPECT_TRUE(alien->fadingIn);
    fakegl::clearLog();
    draw(*alien);
    EXPECT_EQ(fakegl::primitives(GL_LINE_LOOP).at(0).colour, (fakegl::Colour{0, 0, 0}));
    EXPECT_FALSE(alien->startAttack(f));

    // 768 per second: blue reaches 255 after a third of a second.
    int frames = 0;
    while (alien->fadingIn) {
        tick(16);
        alien->update(f);
        ++frames;
    }
    // A 16 ms frame adds 12.288, so blue stands at 245.76 after 20 frames and is capped at 255 in
    // the 21st. Red stopped at its own base value of 10 long before, and the fade lasts until the
    // slowest channel arrives.
    EXPECT_EQ(frames, 21);
    EXPECT_EQ(alien->colour[0], 10);
    EXPECT_EQ(alien->colour[2], 255);
    EXPECT_TRUE(alien->startAttack(f));
}

TEST_F(AlienTest, NoAnimationInTheFrameOfTheReturn) {
    auto alien = makeAlien<Alien>(15, 400, -40);
    alien->attacking = true;
    // The attacking flag was set by hand, without startAttack, so the count has to be raised here
    // for the return to lower.
    session.attackingCount = 1;
    alien->update(f);
    // A flap was due at this time and a fade step would have added 12.288 to blue, so frame 0 and
    // blue 0 show that the returning frame does neither.
    EXPECT_EQ(alien->frame, 0u);
    EXPECT_EQ(session.attackingCount, 0);
    EXPECT_FALSE(alien->attacking);
    EXPECT_EQ(alien->colour[2], 0);
}

// Every way a run ends lowers the count once, whatever follows. Needs the session's
// placeInSlot for the return (the alien clears `attacking` before it is re-placed).
TEST_F(AlienTest, AttackingCountDropsOnceWhetherTheRunEndsIsShotOrIsReplaced) {
    enum Ending { Returns, Shot, Replaced };
    for (Ending ending : {Returns, Shot, Replaced}) {
        session.attackingCount = 0;
        // The second attacker keeps the expected count at 1, so an extra drop would show as 0.
        auto bystander = makeAlien<Alien>(14, 300, 470);
        auto alien = makeAlien<Alien>(15, 400, 470);
        ASSERT_TRUE(bystander->startAttack(f));
        ASSERT_TRUE(alien->startAttack(f));
        ASSERT_EQ(session.attackingCount, 2);
        // The second pass repeats the same ending on an alien whose run is already over, and the
        // count must stay at 1.
        for (int repeat = 0; repeat < 2; ++repeat) {
            switch (ending) {
                case Returns:
                    alien->y = -32;
                    alien->update(f);
                    break;
                case Shot: alien->hit(f); break;
                case Replaced: alien->placeInFormation(100, 100, false, f); break;
            }
            EXPECT_EQ(session.attackingCount, 1) << ending << " repeat " << repeat;
        }
    }
}

TEST_F(AlienTest, EachKindScoresByStateAndBurstsIntoItsEdges) {
    struct Kind {
        const char* name;
        std::unique_ptr<Alien> alien;
        std::int32_t formationPoints, attackPoints;
        std::size_t segments;
        Debris first, last;
    };
    // There is one segment per outline edge: 12 for the two winged kinds and 16 for the star. The
    // first four numbers are the edge's ends relative to the alien, then come its position at the
    // hit and the segment's velocity.
    Kind kinds[] = {
        {"common", makeAlien<Alien>(15, 200, 300), 50, 100, 12,
         {0, 16, 12, 12, 200, 300, 512, 512}, {-10, -6, 0, -2, 200, 300, 0, -512}},
        {"flank", makeAlien<FlankAlien>(0, 200, 300), 50, 100, 12,
         {0, 16, 12, 12, 200, 300, 512, 512}, {-10, -6, 0, -2, 200, 300, 0, -512}},
        {"leader", makeAlien<LeaderAlien>(4, 200, 300), 75, 150, 16,
         {-2, 4, 0, 16, 200, 300, 0, 512}, {-8, 8, -2, 4, 200, 300, -512, 512}},
    };
    for (Kind& k : kinds) {
        Alien& a = *k.alien;
        EXPECT_EQ(a.scoreValue(), k.formationPoints) << k.name;
        ASSERT_TRUE(a.startAttack(f));
        EXPECT_EQ(a.scoreValue(), k.attackPoints) << k.name;
        silence();
        // Starts from one attacker whatever the earlier kinds left behind, so a single drop gives
        // 0 and the repeated hit below must not make it -1.
        session.attackingCount = 1;
        a.hit(f);
        EXPECT_EQ(session.attackingCount, 0) << k.name;
        EXPECT_TRUE(played(SoundId::EnemyExploded)) << k.name;
        ASSERT_EQ(a.debris.size(), k.segments) << k.name;
        for (const auto& [got, want] : {std::pair<const Debris*, const Debris*>{&a.debris.front(), &k.first},
                                        {&a.debris.back(), &k.last}}) {
            EXPECT_EQ((std::vector<float>{got->x1, got->y1, got->x2, got->y2, got->posX, got->posY, got->velX, got->velY}),
                      (std::vector<float>{want->x1, want->y1, want->x2, want->y2, want->posX, want->posY,
                                          want->velX, want->velY}))
                << k.name;
        }

        // Exploding: further hits and placements are ignored, the end marks it dead.
        a.hit(f);
        a.placeInFormation(0, 0, true, f);
        EXPECT_EQ(a.debris.size(), k.segments);
        EXPECT_FLOAT_EQ(a.x, 200);
        EXPECT_EQ(session.attackingCount, 0);
        f.now = 4000;
        a.update(f);
        EXPECT_FALSE(a.dead);
        f.now = 4001;
        a.update(f);
        EXPECT_TRUE(a.dead) << k.name;
        // The next kind must also be hit at 1000, or its explosion would not end at 4000.
        f.now = 1000;
    }
}

}  // namespace
