#include "ActorsFixture.h"
#include "draw/Draw.h"

#include "actors/LeaderAlien.h"

#include <GL/gl.h>

namespace {

using LeaderAlienTest = ActorsTest;

TEST_F(LeaderAlienTest, MagentaStarSpinsWithADotAtItsCentre) {
    auto leader = makeAlien<LeaderAlien>(3, 200, 518);
    leader->angle = 90;
    draw(*leader);
    auto star = fakegl::primitives(GL_LINE_LOOP).at(0);
    ASSERT_EQ(star.vertices.size(), 16u);
    EXPECT_NEAR(star.vertices[0].x, 184, 1e-3);  // (0, 16) turned a quarter counter-clockwise
    EXPECT_NEAR(star.vertices[0].y, 518, 1e-3);
    EXPECT_EQ(star.colour, (fakegl::Colour{255, 0, 255}));
    auto dot = fakegl::primitives(GL_POINTS);
    ASSERT_EQ(dot.size(), 1u);
    EXPECT_NEAR(dot[0].vertices[0].x, 200, 1e-3);
    EXPECT_NEAR(dot[0].vertices[0].y, 518, 1e-3);

    const struct {
        bool attacking;
        KamikazeState kamikazeState;
        std::int8_t dir;
        float degreesPerSecond;
    } spins[] = {{false, KamikazeState::Swooping, 1, 16},
                 {true, KamikazeState::Swooping, -1, -128},
                 {true, KamikazeState::Hovering, 1, 768},
                 {true, KamikazeState::Diving, -1, -768}};
    f.dt = 0.5f;
    for (const auto& s : spins) {
        leader->attacking = s.attacking;
        leader->kamikazeState = s.kamikazeState;
        leader->horizontalDir = s.dir;
        leader->angle = 0;
        leader->animate(f);
        EXPECT_FLOAT_EQ(leader->angle, 0.5f * s.degreesPerSecond) << static_cast<int>(s.kamikazeState);
    }
}

TEST_F(LeaderAlienTest, ShotIntervalFollowsTheLevelAtConstruction) {
    const struct {
        std::uint8_t level;
        std::int32_t shotRate;
    } cases[] = {{1, 5}, {2, 5}, {3, 6}, {5, 6}, {6, 7}, {0, 5}};
    for (const auto& c : cases) {
        f.level = c.level;
        EXPECT_EQ(LeaderAlien(1, f).shotRate, c.shotRate) << int(c.level);
    }
}

TEST_F(LeaderAlienTest, SwoopsInLegsThatReverseAndPause) {
    auto leader = makeAlien<LeaderAlien>(3, 200, 518);
    ASSERT_TRUE(leader->startAttack(f));
    EXPECT_TRUE(played(SoundId::KamikazeAttack));
    EXPECT_EQ(session.attackingCount, 1);
    EXPECT_GE(leader->legSpeedX, 250);
    EXPECT_LE(leader->legSpeedX, 399);
    EXPECT_GE(leader->legFloorY, 419);
    EXPECT_LE(leader->legFloorY, 468);

    // The first leg moves at once, down at legFloorY units per second.
    std::int8_t dir = leader->horizontalDir;
    float floor = leader->legFloorY;
    tick(16);
    Vec2 v = leader->diveVelocity(f);
    EXPECT_FLOAT_EQ(v.x, dir * leader->legSpeedX * 0.016f);
    EXPECT_FLOAT_EQ(v.y, -0.016f * floor);

    // Below the floor: a new leg the other way, after a 300 ms standstill.
    leader->y = floor - 0.5f;
    tick(16);
    const int legStart = f.now;
    v = leader->diveVelocity(f);
    EXPECT_EQ(leader->horizontalDir, -dir);
    EXPECT_LT(leader->legFloorY, leader->y - 49);
    EXPECT_EQ(v.x, 0);
    EXPECT_EQ(v.y, 0);
    f.now = legStart + 300;
    EXPECT_EQ(leader->diveVelocity(f).y, 0);
    f.now = legStart + 301;
    EXPECT_LT(leader->diveVelocity(f).y, 0);
}

TEST_F(LeaderAlienTest, HoverBeginsBelow300WithTheSwoopsLastMove) {
    auto leader = makeAlien<LeaderAlien>(3, 200, 299.5f);
    ASSERT_TRUE(leader->startAttack(f));
    tick(16);
    const Vec2 v = leader->diveVelocity(f);
    EXPECT_EQ(leader->kamikazeState, KamikazeState::Hovering);
    EXPECT_EQ(leader->hoverStart, f.now);
    EXPECT_EQ(leader->lastShotTime, f.now);
    EXPECT_LT(v.y, 0);  // still the swoop's displacement
    EXPECT_EQ(leader->scoreValue(), 300);
}

// Needs the session's addMissile and playerPosition.
TEST_F(LeaderAlienTest, HoverFiresAimedShotsThenLaunchesAfter1200Ms) {
    const struct {
        std::uint8_t level;
        int frameMs;
        std::size_t shots;
    } cases[] = {{1, 1, 4}, {1, 16, 4}, {1, 300, 4}, {3, 16, 5}};
    for (const auto& c : cases) {
        f.level = c.level;
        clearOwned(session.missiles);
        shipInPlay(388);
        auto leader = makeAlien<LeaderAlien>(3, 200, 290);
        leader->attacking = true;
        leader->kamikazeState = KamikazeState::Hovering;
        leader->hoverStart = leader->lastShotTime = f.now;
        const int hoverStart = f.now;
        const int interval = 1200 / leader->shotRate;
        int lastShot = hoverStart;
        silence();
        while (leader->kamikazeState == KamikazeState::Hovering) {
            const std::size_t before = session.missiles.size();
            tick(c.frameMs);
            const Vec2 v = leader->diveVelocity(f);
            EXPECT_EQ(v.x, 0);
            EXPECT_EQ(v.y, 0);
            if (leader->kamikazeState == KamikazeState::Diving) {
                EXPECT_EQ(session.missiles.size(), before) << "no shot in the launch frame";
                EXPECT_GT(f.now, hoverStart + 1200);
                EXPECT_LE(f.now, hoverStart + 1200 + c.frameMs);
            } else if (session.missiles.size() != before) {
                EXPECT_GT(f.now - lastShot, interval);
                EXPECT_LE(f.now - lastShot, interval + c.frameMs);
                lastShot = f.now;
                const AlienMissile& shot = *session.missiles.back();
                EXPECT_FLOAT_EQ(shot.vx, 388 - 200);  // at the ship, one second away
                EXPECT_FLOAT_EQ(shot.vy, 50 - 290);
                EXPECT_FLOAT_EQ(shot.x, 200);
                EXPECT_FLOAT_EQ(shot.y, 290);
            }
        }
        EXPECT_EQ(session.missiles.size(), c.shots) << "level " << int(c.level) << ", " << c.frameMs << " ms";
        EXPECT_TRUE(played(SoundId::KamikazeLaunched));
        EXPECT_FLOAT_EQ(leader->kamikazeDX, 188);
        EXPECT_FLOAT_EQ(leader->kamikazeDY, -240);
        f.dt = 0.25f;
        const Vec2 dive = leader->diveVelocity(f);  // the ship's old position after half a second
        EXPECT_FLOAT_EQ(dive.x, 94);
        EXPECT_FLOAT_EQ(dive.y, -120);
    }
}

// A leader hovering at, below or only just above the ship still dives out through the
// bottom edge within a second, so its run ends and the count returns to 0; from an
// ordinary height it dives at the ship. Needs the session's playerPosition.
TEST_F(LeaderAlienTest, KamikazeAlwaysHeadsDownAndLeavesTheWindow) {
    const struct {
        bool ship;
        float hoverY;
        float dx, dy;
    } cases[] = {
        {true, 290, 188, -240},  // the ordinary launch, aimed at the ship
        {true, 150, 188, -100},  // out in 0.91 s: still aimed at the ship
        {true, 130, 188, -162},  // would take 1.01 s: aimed below the bottom edge instead
        {true, 60, 188, -92},    // just above the ship's row
        {false, 290, -200, -290},  // no ship: aimed at (0, 0)
        {true, 50, 188, -82},    // level with the ship: aimed below the bottom edge instead
        {true, 20, 188, -52},    // below the ship
        {false, -10, -200, -22},  // below (0, 0)
    };
    for (const auto& c : cases) {
        session.playerShip.reset();
        if (c.ship) shipInPlay(388);
        auto leader = makeAlien<LeaderAlien>(3, 200, c.hoverY);
        session.attackingCount = 0;
        ASSERT_TRUE(leader->startAttack(f));
        leader->kamikazeState = KamikazeState::Hovering;  // as if it had swooped down to hoverY
        leader->hoverStart = f.now - 1201;
        leader->update(f);
        ASSERT_EQ(leader->kamikazeState, KamikazeState::Diving);
        EXPECT_FLOAT_EQ(leader->kamikazeDX, c.dx) << c.hoverY;
        EXPECT_FLOAT_EQ(leader->kamikazeDY, c.dy) << c.hoverY;
        const int frames = runUntilHome(*leader);
        EXPECT_GT(frames, 0) << c.hoverY;
        EXPECT_LE(frames * 16, 1000 + 16) << "out within a second of the launch, from " << c.hoverY;
        EXPECT_EQ(session.attackingCount, 0);
        EXPECT_EQ(leader->kamikazeState, KamikazeState::Swooping);
        EXPECT_TRUE(session.missiles.empty()) << "the leader drops no shot";
    }
}

// A whole run from the top row: swoop, hover with its shots, kamikaze, home.
// Needs the session's addMissile, playerPosition and placeInSlot.
TEST_F(LeaderAlienTest, WholeRunReturnsHomeWithOnlyItsAimedShots) {
    shipInPlay(388);
    auto leader = makeAlien<LeaderAlien>(3, 32 + 48 * 3, 518);
    ASSERT_TRUE(leader->startAttack(f));
    EXPECT_GT(runUntilHome(*leader), 0);
    EXPECT_EQ(session.attackingCount, 0);
    EXPECT_EQ(session.missiles.size(), 4u);
    for (const auto& m : session.missiles) EXPECT_NE(m->vy, 0);
    EXPECT_FLOAT_EQ(leader->x, 32 + 48 * 3);
    EXPECT_FLOAT_EQ(leader->y, 518);
    EXPECT_TRUE(leader->fadingIn);
}

}  // namespace
