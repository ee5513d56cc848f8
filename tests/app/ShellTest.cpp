/*
 * Drives the shell's keyboard, arrow-key, reshape, idle and frame handling against the fake
 * toolkit, and checks the screen it ends on, the session and the calls it made. Tests often set
 * the screen state directly instead of playing their way to it, then send one key or run one
 * frame. The fake's log also holds what setup and earlier frames did, so a test that counts calls
 * clears it first. Screen state, session and captions are shared with the fixture, which puts them
 * back to the title before each test.
 */
#include "AppFixture.h"
#include "actors/Alien.h"
#include "actors/PlayerShip.h"
#include "session/GameSession.h"
#include "app/ScreenList.h"
#include "app/ScreenState.h"
#include "app/Shell.h"

#include <GL/glut.h>
#include <algorithm>
#include <gtest/gtest.h>

namespace {

constexpr unsigned char kEnter = keys::Enter;

class ShellTest : public AppTest {
protected:
    // The fake's reset also sets its clock to zero, so the time must be set after it. Every test
    // then begins on the title at 1000 ms with no arrow held.
    void SetUp() override {
        AppTest::SetUp();
        fakegl::reset();
        fakegl::setTime(1000);
        screenList.showTitle();
        screenState = ScreenState::Title;
        session.arrowKeys = 0;
    }
    void TearDown() override {
        screenState = ScreenState::Title;
        screenList.clear();
    }
};

TEST_F(ShellTest, LowerCaseQQuitsOnEveryScreen) {
    for (ScreenState state : {ScreenState::Title, ScreenState::Playing, ScreenState::GameOver}) {
        screenState = state;
        // The exit check runs the key press in a child process, so the quit does not end the test
        // run and the loop goes on to the next screen.
        EXPECT_EXIT(key('q'), ::testing::ExitedWithCode(0), "");
    }
}

TEST_F(ShellTest, ScreenKeysOnlyWorkOnTheirScreen) {
    struct Case {
        ScreenState from;
        unsigned char key;
        ScreenState to;
    };
    // Capital Q changes nothing on any screen, since only the small letter quits, while the
    // game-over screen takes y in either case. Enter starts a game from the title but not from the
    // game-over screen.
    const Case cases[] = {
        {ScreenState::Title, 'Q', ScreenState::Title},       {ScreenState::Title, 'y', ScreenState::Title},
        {ScreenState::Title, 'n', ScreenState::Title},       {ScreenState::Title, ' ', ScreenState::Title},
        {ScreenState::Title, kEnter, ScreenState::Playing},  {ScreenState::GameOver, kEnter, ScreenState::GameOver},
        {ScreenState::GameOver, 'Q', ScreenState::GameOver}, {ScreenState::GameOver, 'p', ScreenState::GameOver},
        {ScreenState::GameOver, 'y', ScreenState::Playing},  {ScreenState::GameOver, 'Y', ScreenState::Playing},
        {ScreenState::Playing, 'Q', ScreenState::Playing},   {ScreenState::Playing, 'n', ScreenState::Playing},
        {ScreenState::Playing, 'y', ScreenState::Playing},
    };
    for (const Case& c : cases) {
        screenState = c.from;
        key(c.key);
        EXPECT_EQ(screenState, c.to) << "key " << c.key << " on screen " << static_cast<int>(c.from);
    }
}

TEST_F(ShellTest, EnterStartsANewGame) {
    // Level 0 makes sure that the 1 checked below comes from starting the game and not from an
    // earlier one.
    session.frame.level = 0;
    key(kEnter);
    EXPECT_EQ(screenState, ScreenState::Playing);
    EXPECT_EQ(session.frame.level, 1);
    EXPECT_EQ(screenList.labels.size(), 8u) << "title captions stay, undrawn, during play";
}

// The step is the game's, since its previous frame on any screen; motion covers none of it
// from before the game began.
TEST_F(ShellTest, AGamesFirstFrameMovesNothingAndTheNextMovesByItsStep) {
    // This frame gives the game an earlier time to measure from, so its first playing frame has a
    // 16 ms step and yet a dt of zero.
    frame();  // the title's frame
    onSpecialDown(keys::Right, 0, 0);
    key(kEnter);
    ASSERT_EQ(screenState, ScreenState::Playing);
    EXPECT_EQ(session.frame.stepMs, 16u);
    EXPECT_EQ(session.frame.dt, 0.0f);
    const float x = session.playerShip->x;
    frame(40);
    EXPECT_EQ(session.frame.stepMs, 40u);
    EXPECT_FLOAT_EQ(session.frame.dt, 0.04f);
    // The arrow held since the title moves the ship at 400 units a second: 40 ms gives 400 * 0.04
    // = 16 units.
    EXPECT_FLOAT_EQ(session.playerShip->x, x + 400 * 0.04f);
}

TEST_F(ShellTest, NoOnTheGameOverScreenQuits) {
    for (unsigned char answer : {'n', 'N'}) {
        screenState = ScreenState::GameOver;
        EXPECT_EXIT(key(answer), ::testing::ExitedWithCode(0), "");
    }
}

TEST_F(ShellTest, ArrowKeysReachTheSessionOnEveryScreen) {
    for (ScreenState state : {ScreenState::Title, ScreenState::Playing, ScreenState::GameOver}) {
        screenState = state;
        special(GLUT_KEY_LEFT, KeyAction::Press);
        special(GLUT_KEY_DOWN, KeyAction::Press);
        EXPECT_EQ(session.arrowKeys, KeyLeft | KeyDown);
        special(GLUT_KEY_LEFT, KeyAction::Release);
        // A special key that is no arrow must leave the held bits alone, and letting one arrow go
        // must not drop the other.
        special(GLUT_KEY_F1, KeyAction::Press);
        EXPECT_EQ(session.arrowKeys, KeyDown);
        special(GLUT_KEY_DOWN, KeyAction::Release);
        EXPECT_EQ(session.arrowKeys, 0);
    }
}

// A frame reads the clock and the window size (three reads) before it draws anything.
TEST_F(ShellTest, TitleFrameClearsDrawsCaptionsAndSwaps) {
    fakegl::clearLog();
    frame(0);
    const auto& calls = fakegl::calls();
    ASSERT_GT(calls.size(), 3u);
    // The window's size and whether it is full screen (the field's place), and the clock.
    EXPECT_EQ(fakegl::count("glutGet"), 4u);
    EXPECT_EQ(fakegl::count("glClear"), 1u);
    const auto clear = std::find(calls.begin(), calls.end(), "glClear");
    ASSERT_NE(clear, calls.end());
    EXPECT_LT(std::find(calls.begin(), calls.end(), "glViewport"), clear) << "the field placed before the clear";
    EXPECT_EQ(calls.back(), "glutSwapBuffers");
    // One push for each of the title's eight captions; the font itself pushes no matrix.
    EXPECT_EQ(fakegl::count("glPushMatrix"), 8u);
    EXPECT_GT(fakegl::count("glBegin"), 50u);
}

TEST_F(ShellTest, LosingTheLastShipShowsTheGameOverScreen) {
    key(kEnter);
    // No ship in reserve, the player's ship destroyed and no attacker left: together these end the
    // game on the next frame.
    clearOwned(session.reserveShips);
    session.playerDestroyed = true;
    session.attackingCount = 0;
    frame(0);
    EXPECT_EQ(screenState, ScreenState::GameOver);
    ASSERT_EQ(screenList.labels.size(), 3u);
    // Clearing here makes the first recorded colour belong to the game-over screen's own frame,
    // not to the one that ended the game.
    fakegl::clearLog();
    frame(0);
    EXPECT_EQ(fakegl::calls().back(), "glutSwapBuffers");
    EXPECT_EQ(fakegl::colourCalls().at(0), (fakegl::Colour{0, 0, 0})) << "captions fade in from black";
}

TEST_F(ShellTest, ReshapeKeepsOneUnitPerPixelAndIgnoresAnEmptyWindow) {
    onReshape(1024, 700);
    auto p = fakegl::projection();
    EXPECT_EQ(p.viewportW, 1024);
    EXPECT_EQ(p.viewportH, 700);
    EXPECT_EQ(p.right, 1024);
    EXPECT_EQ(p.top, 700);
    // No width, no height and negative sizes: each must leave the 1024 from the good reshape above
    // in place.
    for (auto [w, h] : {std::pair{0, 600}, std::pair{800, 0}, std::pair{-1, -1}}) {
        onReshape(w, h);
        p = fakegl::projection();
        EXPECT_EQ(p.viewportW, 1024);
        EXPECT_EQ(p.right, 1024);
    }
}

TEST_F(ShellTest, IdleOnlyAsksForARedisplay) {
    fakegl::clearLog();
    onIdle();
    // Asserted rather than expected, because the next line indexes the log.
    ASSERT_EQ(fakegl::calls().size(), 1u);
    EXPECT_EQ(fakegl::calls()[0], "glutPostRedisplay");
}

}  // namespace
