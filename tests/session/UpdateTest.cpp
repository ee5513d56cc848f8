// GameSession::update, one playing frame (src/session/Update.cpp): timing and drawing order, steering, pause, keys, the glide of a new
// ship, ship replacement and the end of a game.
#include "SessionFixture.h"

#include <GL/glut.h>

#include <algorithm>

namespace {

using SessionUpdate = SessionTest;

// The shell reads the clock and the window size once (three reads), updates, then clears,
// draws and swaps.
TEST_F(SessionUpdate, MeasuresTheFrameAndDrawsTheBoundaryLinesBetweenClearAndSwap) {
    // The clock stands at 1000 ms before this frame, so after 40 ms the stamp is 1040, the whole
    // step is 40 and the motion time is 0.04 s.
    frame(40);
    EXPECT_FLOAT_EQ(session.frame.dt, 0.04f);
    EXPECT_EQ(session.frame.now, 1040);
    EXPECT_EQ(session.frame.stepMs, 40u);
    const auto& calls = fakegl::calls();
    ASSERT_GE(calls.size(), 5u);
    // The window's size and whether it is full screen (where the field goes), and the clock:
    // each read once, and nothing drawn before the clear.
    EXPECT_EQ(fakegl::count("glutGet"), 4u);
    const auto clear = std::find(calls.begin(), calls.end(), "glClear");
    ASSERT_NE(clear, calls.end());
    // Searching only as far as the clear and getting its position back means no glBegin came
    // before it.
    EXPECT_EQ(std::find(calls.begin(), clear, "glBegin"), clear);
    EXPECT_EQ(calls.back(), "glutSwapBuffers");
    EXPECT_EQ(fakegl::count("glClear"), 1u);
    EXPECT_EQ(fakegl::count("glutSwapBuffers"), 1u);
    EXPECT_EQ(fakegl::matrixDepth(), 0);

    const auto lines = fakegl::primitives(GL_LINES);
    // Other things may also be drawn as GL_LINES, so the boundary is picked by its shape: four
    // vertices, the first pair at y 50 and the second pair at y 550. Vertices 1 and 3 are then the
    // right-hand ends, which must reach the 800 width of the window.
    const auto boundary = std::find_if(lines.begin(), lines.end(), [](const fakegl::Primitive& p) {
        return p.vertices.size() == 4 && p.vertices[0].y == 50 && p.vertices[2].y == 550;
    });
    ASSERT_NE(boundary, lines.end());
    EXPECT_EQ(boundary->vertices[1].x, 800.0f);
    EXPECT_EQ(boundary->vertices[3].x, 800.0f);
    EXPECT_TRUE(boundary->colour == (fakegl::Colour{255, 255, 255}));
}

// The ship moves 400 units per second, so 0.016 s gives 6.4. With left and right both held, right
// wins. Up or down alone moves nothing yet still shows the left outline; the level one needs no
// arrow held at all.
TEST_F(SessionUpdate, SteeringByHeldArrows) {
    struct Case {
        const char* name;
        std::int32_t keys;
        float dx;
        // A pointer to member, so that each row can name one of the ship's own outlines; the check
        // below compares addresses, not shapes.
        const Outline PlayerShip::*shown;
    };
    // A frame of 16 ms moves 6.4 units; each case starts after a frame steering left.
    for (const Case& c : {Case{"left", KeyLeft, -6.4f, &PlayerShip::leftOutline},
                          Case{"right", KeyRight, 6.4f, &PlayerShip::rightOutline},
                          Case{"left and right", KeyLeft | KeyRight, 6.4f, &PlayerShip::rightOutline},
                          Case{"up only", KeyUp, 0, &PlayerShip::leftOutline},
                          Case{"down only", KeyDown, 0, &PlayerShip::leftOutline},
                          Case{"none", 0, 0, &PlayerShip::levelOutline}}) {
        SCOPED_TRACE(c.name);
        startGame(800, 600);
        holdAttacks();
        session.arrowKeys = KeyLeft;
        frame();
        PlayerShip& ship = *session.playerShip;
        const float x = ship.x;
        // The mask starts empty here, so whatever it holds at the check was put there by
        // setArrowKey. Keys the case does not hold are sent as releases and must leave no bit
        // behind.
        session.arrowKeys = 0;
        for (int key : {GLUT_KEY_LEFT, GLUT_KEY_UP, GLUT_KEY_RIGHT, GLUT_KEY_DOWN}) {
            const bool held = (c.keys & GameSession::arrowKeyBit(key)) != 0;
            session.setArrowKey(key, held ? KeyAction::Press : KeyAction::Release);
        }
        // F1 is no arrow, so pressing it must leave the mask as it was.
        session.setArrowKey(GLUT_KEY_F1, KeyAction::Press);
        ASSERT_EQ(session.arrowKeys, c.keys);
        frame();
        EXPECT_NEAR(ship.x, x + c.dx, 1e-3);
        EXPECT_EQ(ship.outline, &(ship.*c.shown));
    }
}

TEST_F(SessionUpdate, PauseFreezesActorsAndHidesTheLaserWhileStarsFallAndAShipGlides) {
    holdAttacks();
    frame();
    press(' ');
    frame();
    ASSERT_NE(session.playerShip->laser, nullptr);
    const float laserY = session.playerShip->laser->y;
    // The laser, the missile and the alien must all be in place before the pause, as each is
    // compared afterwards with where it stood.
    session.addMissile(std::make_unique<AlienMissile>(0, 0));
    session.missiles.back()->setPosition(600, 300);
    Alien& alien = *session.aliens.front();
    alien.setPosition(400, 300);
    const float starY = session.stars.front().y;
    session.arrowKeys = KeyRight;
    const float shipX = session.playerShip->x;

    press('p');
    fakegl::clearLog();
    // 100 ms is the longest step motion takes from a frame. With the right arrow held, an unpaused
    // ship would move 40 units, so a failure to freeze shows clearly.
    frame(100);
    EXPECT_EQ(session.playerShip->x, shipX);
    EXPECT_EQ(session.playerShip->laser->y, laserY);
    EXPECT_EQ(session.missiles.back()->y, 300.0f);
    EXPECT_EQ(alien.y, 300.0f);
    EXPECT_NE(session.stars.front().y, starY);
    // Ship, aliens and missile are drawn; the laser (a two-point loop) is not.
    const auto loops = fakegl::primitives(GL_LINE_LOOP);
    const auto twoPoint = std::count_if(loops.begin(), loops.end(),
                                        [](const fakegl::Primitive& p) { return p.vertices.size() == 2; });
    EXPECT_EQ(twoPoint, 0);
    EXPECT_GE(loops.size(), 1u + 30u + 1u + 2u);

    // Firing still counts; a new ship still glides in.
    press(' ');
    EXPECT_EQ(session.shotsFired, 2u);
    // The first frame only puts the new ship at its icon, so the glide can be measured from the
    // second.
    session.playerDestroyed = true;
    frame();
    ASSERT_TRUE(session.shipEntering);
    const float iconX = session.playerShip->x;
    frame();
    EXPECT_LT(session.playerShip->x, iconX);

    // The session is a global that outlives this test, and p toggles the pause, so a second press
    // resumes.
    press('p');
    session.arrowKeys = 0;
    session.playerDestroyed = false;
}

TEST_F(SessionUpdate, MusicKeyStartsMusicThatIsNotPlaying) {
    // Both the sound and the flag are put in the off state, so that the key has something to turn
    // on. The flag must change even when the music did not load; only the check of the sound
    // depends on it.
    testSounds().stop(SoundId::Bgm);
    session.musicOn = false;
    press('m');
    EXPECT_TRUE(session.musicOn);
    if (testSounds().find(SoundId::Bgm)) {
        EXPECT_TRUE(testSounds().isPlaying(SoundId::Bgm));
    }
}

TEST_F(SessionUpdate, MusicKeyStopsPlayingMusic) {
    if (!testSounds().find(SoundId::Bgm)) GTEST_SKIP() << "the music did not load";
    ASSERT_TRUE(testSounds().isPlaying(SoundId::Bgm));  // a new game starts it
    press('m');
    EXPECT_FALSE(session.musicOn);
    EXPECT_FALSE(testSounds().isPlaying(SoundId::Bgm));
}

TEST_F(SessionUpdate, NewShipGlidesFromItsIconToTheCentreThenUpToTheLine) {
    holdAttacks();
    session.playerDestroyed = true;
    // Kept only to compare addresses, never to read the ship through it, since the session owns
    // the ship and replaces it.
    PlayerShip* lost = session.playerShip.get();
    frame(10);
    ASSERT_NE(session.playerShip.get(), lost);
    ASSERT_TRUE(session.shipEntering);
    EXPECT_EQ(session.nextAttackTime, fakegl::time() + 2000);
    PlayerShip& ship = *session.playerShip;
    EXPECT_EQ(ship.x, 742.0f);
    EXPECT_EQ(ship.y, 5.0f);

    // 800 units per second: 8 units per 10 ms frame, sideways first, then up.
    session.arrowKeys = KeyLeft;  // not steered while gliding
    int frames = 0;
    float lastX = ship.x, lastY = ship.y;
    while (session.shipEntering && frames < 100) {
        // Space is pressed before every glide frame; the zero shot count and missing laser after
        // the loop show that each press was refused.
        press(' ');
        frame(10);
        ++frames;
        EXPECT_GE(ship.x, 388.0f);
        EXPECT_LE(ship.y, 50.0f);
        if (ship.y > 5.0f) {
            EXPECT_EQ(ship.x, 388.0f) << "rises only once over the centre";
        }
        EXPECT_LE(lastX - ship.x, 8.0f + 1e-3f);
        EXPECT_LE(ship.y - lastY, 8.0f + 1e-3f);
        lastX = ship.x;
        lastY = ship.y;
    }
    // 354 / 8 = 44.25, so 45 frames with a short last step; 45 / 8 = 5.625, so 6 more. The frame
    // that created the ship is not counted, as it left the ship at 742.
    EXPECT_EQ(frames, 45 + 6 + 1);  // 354 units across, 45 up, then the arrival frame
    EXPECT_EQ(ship.x, 388.0f);
    EXPECT_EQ(ship.y, 50.0f);
    EXPECT_EQ(session.shotsFired, 0u);
    EXPECT_EQ(ship.laser, nullptr);
}

TEST_F(SessionUpdate, ShipHitWhileGlidingExplodesAndIsReplaced) {
    holdAttacks();
    session.playerDestroyed = true;
    frame();
    ASSERT_TRUE(session.shipEntering);
    frame();
    PlayerShip* hit = session.playerShip.get();
    hit->hit(session.frame);
    frame();
    EXPECT_FALSE(session.shipEntering);
    holdAttacks();
    // The bound of 250 frames of 16 ms is 4 s, so a ship that is never replaced fails the
    // assertion below instead of looping forever.
    for (int i = 0; i < 250 && session.playerShip.get() == hit; ++i) frame();
    ASSERT_NE(session.playerShip.get(), hit) << "the explosion reached its end and the ship was replaced";
    EXPECT_TRUE(session.shipEntering);
    // A new game has two ships in reserve: the first replacement took one, and this one takes the
    // last.
    EXPECT_TRUE(session.reserveShips.empty());
}

TEST_F(SessionUpdate, ReplacementWaitsForAttackersAndTheNextAttackWaitsTwoSeconds) {
    holdAttacks();
    PlayerShip* lost = session.playerShip.get();
    session.playerDestroyed = true;
    // The count is set by hand while no alien attacks, so the wait must depend on the count alone.
    // It lasts 20 frames here and ends in the first frame that finds zero.
    session.attackingCount = 2;
    for (int i = 0; i < 20; ++i) frame();
    EXPECT_EQ(session.playerShip.get(), lost);
    EXPECT_TRUE(session.playerDestroyed);

    session.attackingCount = 0;
    frame();
    const int replacedAt = fakegl::time();
    EXPECT_NE(session.playerShip.get(), lost);
    EXPECT_FALSE(session.playerDestroyed);

    int firstAttack = -1;
    // Attacks are no longer held back here. 400 frames of 16 ms make 6.4 s, well past the two
    // quiet seconds; -1 means that none has launched yet.
    for (int i = 0; i < 400 && firstAttack < 0; ++i) {
        frame();
        if (session.attackingCount > 0) firstAttack = fakegl::time();
    }
    ASSERT_GE(firstAttack, 0);
    EXPECT_GT(firstAttack, replacedAt + 2000);
}

TEST_F(SessionUpdate, GameOverWhenTheReserveIsEmptyStopsTheMusic) {
    holdAttacks();
    const bool musicLoaded = testSounds().find(SoundId::Bgm) != nullptr;
    // With no attackers, each loss is made good within the same frame, using up the two reserve
    // ships. The third loss finds none, so the frame reports the end by returning false and leaves
    // no ship.
    for (int lost = 1; lost <= 2; ++lost) {
        session.playerDestroyed = true;
        ASSERT_TRUE(frame());
        ASSERT_NE(session.playerShip, nullptr);
    }
    if (musicLoaded) {
        EXPECT_TRUE(testSounds().isPlaying(SoundId::Bgm));
    }
    session.playerDestroyed = true;
    EXPECT_FALSE(frame());
    EXPECT_EQ(session.playerShip, nullptr);
    EXPECT_FALSE(testSounds().isPlaying(SoundId::Bgm));
}

TEST_F(SessionUpdate, DeadAliensLeaveAtTheNextPassAndTheLastEndsTheStage) {
    holdAttacks();
    // Aliens are only marked here; the next frame removes them. The first is spared, and must
    // remain the same object at the same address once the others are gone.
    for (std::size_t i = 1; i < session.aliens.size(); ++i) session.aliens[i]->dead = true;
    Alien* survivor = session.aliens.front().get();
    frame();
    ASSERT_EQ(session.aliens.size(), 1u);
    EXPECT_EQ(session.aliens.front().get(), survivor);
    EXPECT_FALSE(session.stageReportShown);
    survivor->dead = true;
    frame();
    EXPECT_TRUE(session.aliens.empty());
    EXPECT_TRUE(session.stageReportShown);

    // During the report: play is not drawn, the report is, and Enter goes on.
    fakegl::clearLog();
    // A shot can still be fired during the report and is counted, but its laser stays where it is
    // from one frame to the next.
    press(' ');
    frame();
    EXPECT_EQ(session.shotsFired, 1u);
    ASSERT_NE(session.playerShip->laser, nullptr);
    const float laserY = session.playerShip->laser->y;
    frame();
    EXPECT_EQ(session.playerShip->laser->y, laserY) << "the laser waits for the next wave";
    // 13 is the Enter key. Going on starts the new stage with its shot count back at zero and a
    // full formation of 30.
    press(13);
    EXPECT_FALSE(session.stageReportShown);
    EXPECT_EQ(session.shotsFired, 0u);
    EXPECT_EQ(session.aliens.size(), 30u);
}

}  // namespace
