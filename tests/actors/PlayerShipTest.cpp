#include "ActorsFixture.h"
#include "draw/Draw.h"

#include <GL/gl.h>

namespace {

using PlayerShipTest = ActorsTest;

TEST_F(PlayerShipTest, MoveKeepsXInsideTheCurrentWindow) {
    const struct {
        int windowWidth;
        float startX, dx, dy, x, y;
    } cases[] = {
        {800, 3, -6.4f, 0, 0, 50},        // stops at the left edge
        {800, 770, 10, 0, 776, 50},       // never past width - 24
        {800, 770, 6.5f, 0, 776, 50},     // not even by half a unit
        {800, 100, 5.5f, 0, 105.5f, 50},  // free move
        {600, 700, 0, 0, 576, 50},        // after a resize the next move clamps to the new width
        {800, 100, 0, -100, 100, -50},    // y is never clamped
    };
    for (const auto& c : cases) {
        f.windowWidth = c.windowWidth;
        PlayerShip ship;
        ship.setPosition(c.startX, 50);
        ship.moveBy(c.dx, c.dy, c.windowWidth);
        EXPECT_FLOAT_EQ(ship.x, c.x) << c.startX << " by " << c.dx;
        EXPECT_FLOAT_EQ(ship.y, c.y);
    }

    PlayerShip wreck;
    wreck.setPosition(100, 50);
    wreck.hit(f);
    wreck.moveBy(-50, 10, 800);
    EXPECT_FLOAT_EQ(wreck.x, 100);
    EXPECT_FLOAT_EQ(wreck.y, 50);
}

TEST_F(PlayerShipTest, TiltSelectsTheOutlineDrawn) {
    const struct {
        Tilt tilt;
        fakegl::Point rightWingTip;  // second vertex, at a ship placed at (100, 50)
    } cases[] = {{Tilt::TiltRight, {122, 65}}, {Tilt::TiltLeft, {126, 61}}, {Tilt::TiltLevel, {124, 63}}};
    PlayerShip ship;
    ship.setPosition(100, 50);
    for (const auto& c : cases) {
        ship.setTilt(c.tilt);
        fakegl::clearLog();
        draw(ship);
        auto loop = fakegl::primitives(GL_LINE_LOOP).at(0);
        ASSERT_EQ(loop.vertices.size(), 6u);
        EXPECT_FLOAT_EQ(loop.vertices[0].x, 112);  // the shared nose
        EXPECT_FLOAT_EQ(loop.vertices[0].y, 82);
        EXPECT_FLOAT_EQ(loop.vertices[1].x, c.rightWingTip.x);
        EXPECT_FLOAT_EQ(loop.vertices[1].y, c.rightWingTip.y);
        EXPECT_EQ(loop.colour, (fakegl::Colour{255, 255, 255}));
    }
}

TEST_F(PlayerShipTest, FireLaunchesOneLaserAtATimeFromTheBottomLine) {
    PlayerShip ship;
    ship.setPosition(100.5f, 5);  // wherever the ship stands, the laser starts on the bottom line
    ship.fire(f);
    ASSERT_TRUE(ship.laser);
    EXPECT_FLOAT_EQ(ship.laser->x, 112.5f);
    EXPECT_FLOAT_EQ(ship.laser->y, 50);
    EXPECT_TRUE(played(SoundId::PlayerShot));

    silence();
    PlayerLaser* first = ship.laser.get();
    ship.fire(f);
    EXPECT_EQ(ship.laser.get(), first);
    EXPECT_FALSE(played(SoundId::PlayerShot));
}

TEST_F(PlayerShipTest, LaserClimbsAndEndsOnceAboveTopMinus32) {
    PlayerShip& ship = shipInPlay(100);
    ship.fire(f);
    tick(16);
    ship.update(f);
    ASSERT_TRUE(ship.laser);
    EXPECT_NEAR(ship.laser->y, 50 + 0.016 * 512, 1e-3);

    // topY 550: the laser lives while y <= 518 and is drawn in the frame it passes.
    f.dt = 0;
    ship.laser->y = 518;
    ship.update(f);
    ASSERT_TRUE(ship.laser);
    ship.laser->y = 518.01f;
    fakegl::clearLog();
    ship.update(f);
    EXPECT_FALSE(ship.laser);
    drawLaser(ship);
    auto drawn = fakegl::primitives(GL_LINE_LOOP);
    ASSERT_EQ(drawn.size(), 1u);
    EXPECT_FLOAT_EQ(drawn[0].vertices[0].y, 518.01f);
    EXPECT_FLOAT_EQ(drawn[0].vertices[1].y, 550.01f);

    ship.fire(f);  // the next shot can go
    EXPECT_TRUE(ship.laser);
}

TEST_F(PlayerShipTest, HitBurstsIntoTheFourOuterEdges) {
    PlayerShip& ship = shipInPlay(100);
    ship.setTilt(Tilt::TiltLeft);  // the debris are the level outline's whatever is shown
    ship.fire(f);
    ship.hit(f);
    EXPECT_TRUE(played(SoundId::PlayerExploded));
    const Debris expected[] = {
        {12, 32, 24, 13, 100, 50, 512, 512},
        {24, 13, 18, 0, 100, 50, 512, 0},
        {12, 32, 0, 13, 100, 50, -512, 512},
        {0, 13, 6, 0, 100, 50, -512, 0},
    };
    ASSERT_EQ(ship.debris.size(), 4u);
    for (std::size_t i = 0; i < 4; ++i) {
        const Debris& d = ship.debris[i];
        const Debris& e = expected[i];
        EXPECT_EQ((std::vector<float>{d.x1, d.y1, d.x2, d.y2, d.posX, d.posY, d.velX, d.velY}),
                  (std::vector<float>{e.x1, e.y1, e.x2, e.y2, e.posX, e.posY, e.velX, e.velY}))
            << "segment " << i;
    }

    silence();
    ship.hit(f);
    EXPECT_EQ(ship.debris.size(), 4u);
    EXPECT_FALSE(played(SoundId::PlayerExploded));

    tick(16);  // the laser flies on while the ship explodes
    ship.update(f);
    ASSERT_TRUE(ship.laser);
    EXPECT_GT(ship.laser->y, 50);
}

TEST_F(PlayerShipTest, ExplosionEndReportsTheLostShipToTheSession) {
    PlayerShip& ship = shipInPlay();
    ship.hit(f);
    f.now = 4000;
    ship.update(f);
    EXPECT_FALSE(session.playerDestroyed);
    tick(16);
    ship.update(f);
    EXPECT_TRUE(session.playerDestroyed);
}

// Needs the session's hitAlien.
TEST_F(PlayerShipTest, LaserThatHitsAnAlienIsDeletedAndTheAlienExplodes) {
    PlayerShip& ship = shipInPlay(388);
    session.aliens.push_back(makeAlien<Alien>(15, 400, 100));
    ship.fire(f);  // after one frame the laser's box (y 58..90) overlaps the alien's (84..116)
    tick(16);
    ship.update(f);
    EXPECT_FALSE(ship.laser);
    EXPECT_TRUE(session.aliens[0]->exploding);
    EXPECT_FALSE(ship.exploding);
}

// Needs the session's hitAlien.
TEST_F(PlayerShipTest, RammingDestroysTheShipAndTheAlien) {
    PlayerShip& ship = shipInPlay(388);
    session.aliens.push_back(makeAlien<Alien>(15, 400, 120));
    session.aliens.push_back(makeAlien<Alien>(16, 400, 60));
    ship.update(f);
    EXPECT_TRUE(ship.exploding);
    EXPECT_FALSE(session.aliens[0]->exploding);  // its box starts at y = 104, above the ship's 82
    EXPECT_TRUE(session.aliens[1]->exploding);
}

}  // namespace
