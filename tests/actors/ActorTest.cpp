#include "ActorsFixture.h"
#include "draw/Draw.h"

#include <GL/gl.h>

#include <cmath>

namespace {

// A minimal concrete actor: a 32 x 32 box centred on its position, one
// outline vertex 10 units to the right, the aliens' eyes as its marks, and a
// count of the explosion-end calls.
class Probe : public Actor {
public:
    Probe() {
        width = height = 32;
        anchorX = anchorY = -0.5f;
        outline = &shape;
        marks = Marks::Eyes;
    }
    void update(const Frame& frame) override { updateDebris(frame); }
    void onExplosionEnd(const Frame&) override { ++ends; }
    Outline shape{{{10, 0}, {0, 0}}};
    int ends = 0;
};

using ActorTest = ActorsTest;

TEST_F(ActorTest, OverlapIsStrictOnEveryEdge) {
    struct Case {
        float dx, dy;
        bool overlaps;
    };
    const Case cases[] = {
        {32, 0, false},  {31.9f, 0, true},  {-32, 0, false}, {-31.9f, 0, true},
        {0, 32, false},  {0, 31.9f, true},  {0, -32, false}, {0, -31.9f, true},
        {32, 32, false}, {31.9f, 31.9f, true}, {0, 0, true},
    };
    for (const Case& c : cases) {
        Probe a, b;
        a.setPosition(100, 100);
        b.setPosition(100 + c.dx, 100 + c.dy);
        b.exploding = true;  // not the overlap test's business
        EXPECT_EQ(a.overlaps(b), c.overlaps) << c.dx << "," << c.dy;
        EXPECT_EQ(b.overlaps(a), c.overlaps) << c.dx << "," << c.dy;
    }
}

TEST_F(ActorTest, OverlapMixesCentredAndCornerAnchoredBoxes) {
    Probe alien;  // box 84..116 x 84..116
    alien.setPosition(100, 100);
    PlayerLaser laser;  // box x..x+1, y..y+32
    const struct {
        float x, y;
        bool overlaps;
    } cases[] = {{83, 100, false}, {83.5f, 100, true}, {116, 100, false}, {100, 52, false}, {100, 52.5f, true}};
    for (const auto& c : cases) {
        laser.setPosition(c.x, c.y);
        EXPECT_EQ(laser.overlaps(alien), c.overlaps) << c.x << "," << c.y;
    }
}

TEST_F(ActorTest, DrawRotatesOnlyAboutANonZeroAxis) {
    Probe p;
    p.setPosition(100, 200);
    p.setRotation(90, 0, 0, 0);
    glTranslatef(300, 300, 0);  // whatever the caller left in the matrix is ignored
    draw(p);
    auto loop = fakegl::primitives(GL_LINE_LOOP).at(0);
    EXPECT_NEAR(loop.vertices[0].x, 110, 1e-3);
    EXPECT_NEAR(loop.vertices[0].y, 200, 1e-3);
    EXPECT_EQ(fakegl::count("glRotatef"), 0u);

    fakegl::clearLog();
    p.rotateBy(0, 0, 0, 1);  // keeps the angle, takes the axis
    draw(p);
    loop = fakegl::primitives(GL_LINE_LOOP).at(0);
    EXPECT_NEAR(loop.vertices[0].x, 100, 1e-3);  // counter-clockwise by 90 degrees
    EXPECT_NEAR(loop.vertices[0].y, 210, 1e-3);
    EXPECT_EQ(fakegl::matrixDepth(), 0);
}

TEST_F(ActorTest, MarksAreDrawnInsideTheTransformAndColour) {
    Probe p;
    p.setPosition(50, 60);
    p.setRotation(90, 0, 0, 1);
    p.colour[0] = 200.9f;
    p.colour[1] = 0.5f;
    p.colour[2] = 17.2f;
    draw(p);
    // The first eye stroke starts at (-8, 11): turned a quarter counter-clockwise, (-11, -8).
    auto eyes = fakegl::primitives(GL_LINES);
    ASSERT_EQ(eyes.size(), 1u);
    EXPECT_NEAR(eyes[0].vertices[0].x, 39, 1e-3);
    EXPECT_NEAR(eyes[0].vertices[0].y, 52, 1e-3);
    EXPECT_EQ(eyes[0].colours[0], (fakegl::Colour{200, 0, 17}));
    EXPECT_EQ(fakegl::count("glPushMatrix"), 1u);
    EXPECT_EQ(fakegl::matrixDepth(), 0);

    fakegl::clearLog();
    p.outline = nullptr;
    draw(p);
    EXPECT_TRUE(fakegl::calls().empty());
}

TEST_F(ActorTest, ExplosionFliesSlowsFadesAndEndsAfterThreeSeconds) {
    Probe p;
    p.setPosition(100, 100);
    p.baseColour[1] = p.baseColour[2] = 0;  // red actor, currently drawn black (fading in)
    p.colour[0] = p.colour[1] = p.colour[2] = 0;
    p.debris.push_back({0, 0, 5, 5, 100, 100, 512, 0});
    p.explode(f.now);
    EXPECT_TRUE(p.exploding);
    EXPECT_EQ(p.explosionEnd, 4000);
    EXPECT_EQ(p.colour[0], 255);  // bursts in full colour

    // A 3 ms frame comes before the first decay is due: the segment moves but keeps its speed.
    tick(3);
    p.update(f);
    EXPECT_FLOAT_EQ(p.debris[0].velX, 512);
    EXPECT_NEAR(p.debris[0].posX, 100 + 0.003 * 512, 1e-3);
    EXPECT_NEAR(p.colour[0], 255 - 0.003 * 768, 1e-3);

    // 16 ms frames: 4 percent off every frame, 512 down to about 66 after 50 frames.
    fakegl::clearLog();
    draw(p);
    auto lines = fakegl::primitives(GL_LINES);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NEAR(lines[0].vertices[1].x, p.debris[0].posX + 5, 1e-3);
    EXPECT_EQ(lines[0].colour.r, static_cast<unsigned char>(p.colour[0]));
    EXPECT_EQ(fakegl::count("glPushMatrix"), 1u);

    for (int i = 0; i < 50; ++i) {
        tick(16);
        p.update(f);
    }
    EXPECT_NEAR(p.debris[0].velX, 512 * std::pow(0.96, 50), 0.01);
    EXPECT_NEAR(p.debris[0].velX, 66, 1);
    EXPECT_EQ(p.colour[0], 0);  // black after about a third of a second...
    fakegl::clearLog();
    draw(p);
    EXPECT_TRUE(fakegl::calls().empty());  // ...and then not drawn at all
    EXPECT_EQ(p.ends, 0);

    f.now = 4000;  // the end time itself is not yet due
    p.update(f);
    EXPECT_EQ(p.ends, 0);
    f.now = 4001;
    p.update(f);
    p.update(f);
    EXPECT_EQ(p.ends, 2);  // and from then on every frame
}

TEST_F(ActorTest, SecondExplodeChangesNothing) {
    Probe p;
    p.debris.push_back({0, 0, 1, 1, 0, 0, 10, 10});
    p.explode(f.now);
    tick(500);
    p.update(f);
    const float faded = p.colour[0];
    const std::int32_t decay = p.nextDebrisDecay;
    p.explode(f.now);
    EXPECT_EQ(p.explosionEnd, 4000);
    EXPECT_EQ(p.nextDebrisDecay, decay);
    EXPECT_EQ(p.colour[0], faded);
}

}  // namespace
