/*
 * Moves alien missiles by direct updates and checks where they end up and how their star is
 * turned. The velocity given at construction and the frame's level decide the path, and dt scales
 * both movement and spin. Each test therefore sets dt on the fixture's frame before it updates.
 */
#include "ActorsFixture.h"
#include "draw/Draw.h"

#include <GL/gl.h>

namespace {

using AlienMissileTest = ActorsTest;

// The expected speed is 241 + 15 * level: level 2 gives 271, so half a second takes y from 300 to
// 164.5. Levels 255 and 0 are the ends of the 8-bit range, and 0 still falls, at 241.
TEST_F(AlienMissileTest, DefaultFallGrowsWithTheLevelAndSurvivesTheWrap) {
    const struct {
        std::uint8_t level;
        float unitsPerSecond;
    } cases[] = {{1, 256}, {2, 271}, {10, 391}, {255, 4066}, {0, 241}};
    for (const auto& c : cases) {
        f.level = c.level;
        f.dt = 0.5f;
        AlienMissile m(0, 0);
        m.setPosition(300, 300);
        m.update(f);
        EXPECT_FLOAT_EQ(m.x, 300) << int(c.level);
        EXPECT_FLOAT_EQ(m.y, 300 - 0.5f * c.unitsPerSecond) << int(c.level);
    }
}

TEST_F(AlienMissileTest, AimedMissileFliesAlongItsVelocityOrFallsWhenLevel) {
    f.dt = 0.25f;
    AlienMissile aimed(-40, -200);
    aimed.setPosition(300, 300);
    aimed.update(f);
    EXPECT_FLOAT_EQ(aimed.x, 290);
    EXPECT_FLOAT_EQ(aimed.y, 250);

    AlienMissile level(40, 0);  // no vertical component: falls at the default speed
    level.setPosition(300, 300);
    level.update(f);
    EXPECT_FLOAT_EQ(level.x, 310);
    EXPECT_FLOAT_EQ(level.y, 300 - 64);
}

TEST_F(AlienMissileTest, SpinsAtFiveHundredTwelveDegreesPerSecondOfAge) {
    AlienMissile m(0, 0);
    m.setPosition(300, 300);
    fakegl::clearLog();
    draw(m);
    auto star = fakegl::primitives(GL_LINE_LOOP).at(0);
    ASSERT_EQ(star.vertices.size(), 8u);
    EXPECT_FLOAT_EQ(star.vertices[0].x, 300);  // unrotated before the first update
    EXPECT_FLOAT_EQ(star.vertices[0].y, 308);
    EXPECT_EQ(star.colour, (fakegl::Colour{10, 120, 255}));

    // Frames of any length add up: 90 degrees after 90/512 s.
    for (float dt : {0.1f, 0.05f, 0.025f}) {
        // The three raw steps sum to 0.175, so this scaling makes them add up to 90/512 s.
        f.dt = dt * 90.0f / 512.0f / 0.175f;
        m.update(f);
    }
    EXPECT_NEAR(m.angle, 90, 1e-3);
    EXPECT_EQ(m.axis[2], 1);
    fakegl::clearLog();
    draw(m);
    star = fakegl::primitives(GL_LINE_LOOP).at(0);
    EXPECT_NEAR(star.vertices[0].x - m.x, -8, 1e-3);  // the top point turned counter-clockwise to the left
    EXPECT_NEAR(star.vertices[0].y - m.y, 0, 1e-3);
}

}  // namespace
