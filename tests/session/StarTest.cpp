// The star field: one pass of points per frame, falling through the band and re-entering at the top.
#include "SessionFixture.h"

#include <algorithm>

namespace {

using Stars = SessionTest;

// The frame updates, then draws: each star is drawn where this frame's fall left it.
TEST_F(Stars, FallThenAreDrawnInOnePointsPass) {
    std::vector<fakegl::Point> before;
    for (const Star& star : session.stars) {
        EXPECT_GE(star.y, 50.0f);
        EXPECT_LT(star.y, 550.0f);
        EXPECT_GE(star.speed, 64.0f);
        EXPECT_LE(star.speed, 191.0f);
        before.push_back({star.x, star.y});
    }
    holdAttacks();
    frame(20);
    // The leaders' centre dots are single points; the stars go out in one pass.
    auto points = fakegl::primitives(GL_POINTS);
    points.erase(std::remove_if(points.begin(), points.end(),
                                [](const fakegl::Primitive& p) { return p.vertices.size() == 1; }),
                 points.end());
    ASSERT_EQ(points.size(), 1u);
    ASSERT_EQ(points[0].vertices.size(), 150u);
    for (std::size_t i = 0; i < 150; ++i) {
        const Star& star = session.stars[i];
        EXPECT_EQ(points[0].vertices[i].x, star.x);
        EXPECT_EQ(points[0].vertices[i].y, star.y);
        EXPECT_TRUE(points[0].colours[i] == (fakegl::Colour{star.colour[0], star.colour[1], star.colour[2]}));
        if (star.y != 550.0f) {
            EXPECT_FLOAT_EQ(star.y, before[i].y - 0.02f * star.speed);
        }
    }
}

TEST_F(Stars, AStarFallingBelowTheLineReentersAtTopY) {
    Star& star = session.stars.front();
    star.y = 51;
    star.speed = 100;
    session.frame.dt = 0.5f;
    session.frame.windowWidth = 400;  // re-entry takes the current width
    scrollStars(session.stars, session.frame);
    EXPECT_EQ(star.y, 550.0f);
    EXPECT_LT(star.x, 400.0f);
}

TEST_F(Stars, NoBandAndNoWidthStillGiveAPlace) {
    session.frame.topY = session.frame.bottomY;
    session.frame.windowWidth = 0;
    for (int i = 0; i < 20; ++i) {
        Star star(session.frame);
        EXPECT_EQ(star.x, 0.0f);
        EXPECT_EQ(star.y, 50.0f);
    }
    session.frame.topY = 550;
}

}  // namespace
