// What the game does beside its play: the kept high score on its screens, the pause when
// the window goes away, full screen, and the gamepad's mapping to the keys.
#include "AppFixture.h"
#include "DrawnBox.h"
#include "ScratchDataHome.h"
#include "actors/Alien.h"
#include "actors/PlayerShip.h"
#include "session/GameSession.h"
#include "session/OwnedList.h"
#include "app/Gamepad.h"
#include "platform/Platform.h"
#include "app/ScreenList.h"
#include "app/ScreenState.h"
#include "app/Shell.h"

#include <GL/freeglut.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>

namespace {

constexpr unsigned char kEnter = keys::Enter;

std::string textOf(const TextLabel& label) { return label.text(); }

// The one added caption, and that it keeps clear of every other caption's strokes.
void expectAddedCaptionClear(const ScreenList& screenList, std::size_t before, const std::string& text, float y) {
    ASSERT_EQ(screenList.labels.size(), before + 1);
    const TextLabel& added = *screenList.labels.back();
    EXPECT_EQ(textOf(added), text);
    EXPECT_EQ(added.y, y);
    EXPECT_EQ(added.x, centredX(added, kScreenWidth));
    const Box box = drawnBox(added);
    for (std::size_t i = 0; i < before; ++i)
        EXPECT_FALSE(box.meets(drawnBox(*screenList.labels[i]))) << text << " meets " << textOf(*screenList.labels[i]);
}

std::string fileText(const std::string& path) {
    std::ifstream in(path);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

class GameTest : public AppTest {
protected:
    void SetUp() override {
        AppTest::SetUp();
        dataHome = std::make_unique<ScratchDataHome>();
        fakegl::reset();
        fakegl::setTime(1000);
        screenState = ScreenState::Title;
        session.arrowKeys = 0;
    }
    void TearDown() override {
        screenState = ScreenState::Title;
        screenList.clear();
        requestFullScreen(false);
        dataHome.reset();
    }

    // Plays until the last ship is lost with the given score.
    void endGameWith(std::uint32_t score, bool wrapped = false) {
        screenState = ScreenState::Title;
        key(kEnter);
        session.score = score;
        session.scoreWrapped = wrapped;
        clearOwned(session.reserveShips);
        session.playerDestroyed = true;
        session.attackingCount = 0;
        frame(0);
        ASSERT_EQ(screenState, ScreenState::GameOver);
    }
    std::string highScoreFile() const { return dataHome->path + "/zolga-virade/high-score"; }

    std::unique_ptr<ScratchDataHome> dataHome;
};

TEST_F(GameTest, TitleShowsAKeptHighScoreInTheFreeBand) {
    screenList.showTitle(0);
    EXPECT_EQ(screenList.labels.size(), 8u) << "no high score, no caption";
    for (std::uint32_t score : {7u, 12345u, 4294967295u}) {
        screenList.showTitle(score);
        expectAddedCaptionClear(screenList, 8, "HIGH SCORE " + std::to_string(score), 250);
        EXPECT_EQ(screenList.labels.back()->targetColour[1], 255);
        EXPECT_FALSE(screenList.labels.back()->fading) << "title captions do not fade";
    }
}

TEST_F(GameTest, AGameOverAboveTheKeptScoreKeepsItAndSaysSo) {
    endGameWith(1200);
    EXPECT_EQ(fileText(highScoreFile()), "1200\n");
    expectAddedCaptionClear(screenList, 3, "NEW HIGH SCORE", 290);
    EXPECT_TRUE(screenList.labels.back()->fading) << "fades in with the other game-over captions";

    for (std::uint32_t notAbove : {1199u, 1200u}) {
        endGameWith(notAbove);
        EXPECT_EQ(screenList.labels.size(), 3u) << notAbove;
        EXPECT_EQ(fileText(highScoreFile()), "1200\n");
    }
    endGameWith(1201);
    EXPECT_EQ(fileText(highScoreFile()), "1201\n");
    EXPECT_EQ(platform::keptHighScore(), 1201u);
}

TEST_F(GameTest, AWrappedScoreIsNeverKept) {
    endGameWith(5);
    endGameWith(900, true);
    EXPECT_EQ(fileText(highScoreFile()), "5\n");
    EXPECT_EQ(screenList.labels.size(), 3u);
}

TEST_F(GameTest, AddingPastTheCountersRangeMarksTheScoreWrapped) {
    key(kEnter);
    session.addScore(4294967295u);
    EXPECT_FALSE(session.scoreWrapped);
    session.addScore(10);
    EXPECT_EQ(session.score, 9u) << "the counter itself wraps as before";
    EXPECT_TRUE(session.scoreWrapped);
    session.newGame(session.frame);
    EXPECT_FALSE(session.scoreWrapped);
}

TEST_F(GameTest, AHiddenWindowPausesPlayUntilP) {
    platform::watchWindowHidden(onWindowHidden);
    key(kEnter);
    for (int status : {GLUT_FULLY_RETAINED, GLUT_PARTIALLY_RETAINED}) {
        fakegl::windowStatus(status);
        frame();
        EXPECT_FALSE(session.paused) << status;
    }
    for (int status : {GLUT_HIDDEN, GLUT_FULLY_COVERED}) {
        session.paused = false;
        fakegl::windowStatus(status);
        frame();
        EXPECT_TRUE(session.paused) << status;
        fakegl::windowStatus(status);
        frame();
        EXPECT_TRUE(session.paused) << "hidden twice is still paused, not resumed";
        fakegl::windowStatus(GLUT_FULLY_RETAINED);
        frame();
        EXPECT_TRUE(session.paused) << "back on screen, still paused";
        key('p');
        EXPECT_FALSE(session.paused);
    }
    for (ScreenState other : {ScreenState::Title, ScreenState::GameOver}) {
        screenState = other;
        fakegl::windowStatus(GLUT_HIDDEN);
        frame();
        EXPECT_EQ(screenState, other);
        EXPECT_FALSE(session.paused);
    }
    // Hidden on the stage report: the next stage starts moving after Enter, unpaused.
    screenState = ScreenState::Playing;
    session.showStageReport();
    fakegl::windowStatus(GLUT_HIDDEN);
    frame();
    fakegl::windowStatus(GLUT_FULLY_RETAINED);
    frame();
    key(kEnter);
    EXPECT_FALSE(session.stageReportShown);
    EXPECT_FALSE(session.paused) << "a window hidden on the report froze the next stage";
}

TEST_F(GameTest, F11SwitchesFullScreenAndBackToTheFormerPlace) {
    fakegl::setScreenSize(1920, 1080);
    fakegl::setWindowSize(640, 480);
    fakegl::setWindowPosition(30, 40);
    special(GLUT_KEY_F11, KeyAction::Press);
    special(GLUT_KEY_F11, KeyAction::Release);
    EXPECT_TRUE(fakegl::fullScreen());
    EXPECT_EQ(glutGet(GLUT_WINDOW_WIDTH), 1920);
    EXPECT_EQ(session.arrowKeys, 0);
    frame(100);  // F11 lifted a while: the next press is a new one
    special(GLUT_KEY_F11, KeyAction::Press);
    EXPECT_FALSE(fakegl::fullScreen());
    EXPECT_EQ(glutGet(GLUT_WINDOW_WIDTH), 640);
    EXPECT_EQ(glutGet(GLUT_WINDOW_HEIGHT), 480);
    EXPECT_EQ(fakegl::windowX(), 30);
    EXPECT_EQ(fakegl::windowY(), 40);
    special(GLUT_KEY_F11, KeyAction::Release);
}

// A held F11 switches once, whichever way the toolkit repeats it: key-downs alone (the
// page), or a key-up and a key-down sent together (freeglut on X), which a loaded machine may
// hand over in one frame or in two far apart.
TEST_F(GameTest, AHeldF11SwitchesOnce) {
    enum class Repeat { Downs, PairInOneFrame, PairSplitAcrossFrames };
    for (Repeat repeat : {Repeat::Downs, Repeat::PairInOneFrame, Repeat::PairSplitAcrossFrames}) {
        SCOPED_TRACE(static_cast<int>(repeat));
        special(GLUT_KEY_F11, KeyAction::Press);
        const bool on = fakegl::fullScreen();
        for (int times = 0; times < 5; ++times) {
            if (repeat == Repeat::PairInOneFrame) onSpecialUp(GLUT_KEY_F11, 0, 0);
            if (repeat == Repeat::PairSplitAcrossFrames) {
                onSpecialUp(GLUT_KEY_F11, 0, 0);
                frame(90);
            }
            special(GLUT_KEY_F11, KeyAction::Press);
        }
        EXPECT_EQ(fakegl::fullScreen(), on) << "a held F11 switched more than once";
        special(GLUT_KEY_F11, KeyAction::Release);
        frame(100);
        special(GLUT_KEY_F11, KeyAction::Press);
        EXPECT_NE(fakegl::fullScreen(), on) << "the next press did not switch";
        special(GLUT_KEY_F11, KeyAction::Release);
        frame(100);
    }
}

// Full screen left another way (the window manager, the browser's Esc): the next F11
// asks for it again, as the toolkit now says it is off.
TEST_F(GameTest, F11FollowsTheWindowsRealState) {
    requestFullScreen(true);
    glutLeaveFullScreen();
    glutReshapeWindow(800, 600);
    special(GLUT_KEY_F11, KeyAction::Press);
    special(GLUT_KEY_F11, KeyAction::Release);
    EXPECT_TRUE(fakegl::fullScreen()) << "F11 did nothing after full screen was left another way";
}

// Full screen scales the 800 x 600 field to the screen, centred: play is laid out for the
// field, drawn in the largest 4:3 area of the screen.
TEST_F(GameTest, PlayInFullScreenIsTheFieldScaledAndCentred) {
    struct Case {
        int width, height;
        fakegl::Projection viewport;  // x, y, width, height
    };
    const Case cases[] = {
        {1280, 1024, {0, 32, 1280, 960}},   // 5:4: bands above and below
        {1920, 1080, {240, 0, 1440, 1080}},  // 16:9: bands left and right
        {1600, 1200, {0, 0, 1600, 1200}},    // 4:3: the whole screen
    };
    key(kEnter);
    for (const Case& c : cases) {
        fakegl::setScreenSize(c.width, c.height);
        requestFullScreen(false);
        requestFullScreen(true);
        onReshape(c.width, c.height);
        frame();
        const fakegl::Projection p = fakegl::projection();
        EXPECT_EQ(session.frame.topY, 600u - 50u) << c.width << " x " << c.height << ": laid out for the field";
        EXPECT_EQ(session.frame.windowWidth, 800) << "the update reads the field's size, not the screen's";
        EXPECT_EQ(session.frame.windowHeight, 600);
        EXPECT_EQ(p.right, 800);
        EXPECT_EQ(p.top, 600);
        EXPECT_EQ((std::vector<int>{p.viewportX, p.viewportY, p.viewportW, p.viewportH}),
                  (std::vector<int>{c.viewport.viewportX, c.viewport.viewportY, c.viewport.viewportW,
                                    c.viewport.viewportH}))
            << c.width << " x " << c.height;
    }
}

// --- The gamepad's table, as the toolkit's joystick reports it on the desktop.


TEST_F(GameTest, PadButtonsTypeTheScreensKeys) {
    platform::watchGamepad(onPad);
    constexpr unsigned kA = 1u << 0, kB = 1u << 1, kStart = 1u << 7;

    // Title: B does nothing, A is Enter.
    fakegl::joystick(kB, 0, 0, 0);
    frame();
    fakegl::joystick(0, 0, 0, 0);
    frame();
    EXPECT_EQ(screenState, ScreenState::Title);
    fakegl::joystick(kA, 0, 0, 0);
    frame();
    EXPECT_EQ(screenState, ScreenState::Playing);
    // Held down, A is one press: no shot is fired by the Enter that started the game.
    const std::uint32_t shots = session.shotsFired;
    fakegl::joystick(kA, 0, 0, 0);
    frame();
    EXPECT_EQ(session.shotsFired, shots);
    // Playing: A fires, Start pauses and resumes.
    fakegl::joystick(0, 0, 0, 0);
    frame();
    fakegl::joystick(kA, 0, 0, 0);
    frame();
    EXPECT_EQ(session.shotsFired, shots + 1);
    fakegl::joystick(kA | kStart, 0, 0, 0);
    frame();
    EXPECT_TRUE(session.paused);
    fakegl::joystick(0, 0, 0, 0);
    frame();
    fakegl::joystick(kStart, 0, 0, 0);
    frame();
    EXPECT_FALSE(session.paused);
    // Game over: A plays again; B quits.
    screenState = ScreenState::GameOver;
    fakegl::joystick(kA, 0, 0, 0);
    frame();
    EXPECT_EQ(screenState, ScreenState::Playing);
    screenState = ScreenState::GameOver;
    fakegl::joystick(0, 0, 0, 0);
    frame();
    EXPECT_EXIT({
        fakegl::joystick(kB, 0, 0, 0);
        frame();
    }, ::testing::ExitedWithCode(0), "");
}

// Each poll hears every connected device once, with no device number: a second pad (or
// the virtual one a game launcher adds) must not undo the first, and an unplugged pad,
// no longer heard, lets go of what it held.
TEST_F(GameTest, PadsOfOnePollPlayAsOneAndAnUnpluggedPadLetsGo) {
    platform::watchGamepad(onPad);
    constexpr unsigned kStart = 1u << 7;
    const fakegl::JoystickReading resting{}, left{0, -900, 0, 0};
    key(kEnter);
    fakegl::setJoysticks({left, resting});
    for (int poll = 0; poll < 4; ++poll) {
        fakegl::poll();
        frame();
        EXPECT_EQ(session.arrowKeys, KeyLeft) << "poll " << poll << ": the resting pad let go of the stick";
    }
    fakegl::setJoysticks({{0, -600, 0, 0}, {0, 800, 500, 0}});
    fakegl::poll();
    frame();
    EXPECT_EQ(session.arrowKeys, KeyRight) << "the stick furthest from centre steers";
    fakegl::setJoysticks({resting, {kStart, 0, 0, 0}});
    for (int poll = 0; poll < 4; ++poll) {
        fakegl::poll();
        frame();
        EXPECT_TRUE(session.paused) << "poll " << poll << ": Start held on one pad paused more than once";
    }
    fakegl::setJoysticks({resting, resting});
    fakegl::poll();
    frame();
    fakegl::setJoysticks({{kStart, 0, 0, 0}, {kStart, 0, 0, 0}});
    fakegl::poll();
    frame();
    EXPECT_FALSE(session.paused) << "Start on both pads at once is one press";

    fakegl::setJoysticks({left});
    fakegl::poll();
    frame();
    EXPECT_EQ(session.arrowKeys, KeyLeft);
    fakegl::setJoysticks({});
    fakegl::poll();
    frame();
    EXPECT_EQ(session.arrowKeys, 0) << "an unplugged pad still steers";
}

// The page's touch controls type through the game's own table: a tap is Enter on the
// title and report and "y" at game over; in play the outer thirds steer while held, the
// middle fires and a second finger pauses.
TEST_F(GameTest, TouchesTypeTheScreensKeys) {
    auto touch = [&](TouchZone zone, KeyAction action) {
        game.recordTouch(zone, action);
        frame();
    };
    touch(TouchZone::Right, KeyAction::Press);
    ASSERT_EQ(screenState, ScreenState::Playing) << "a tap on the title is Enter";
    touch(TouchZone::Right, KeyAction::Release);
    EXPECT_EQ(session.arrowKeys, 0) << "the tap that started the game steers nothing";

    touch(TouchZone::Left, KeyAction::Press);
    EXPECT_EQ(session.arrowKeys, KeyLeft);
    touch(TouchZone::Left, KeyAction::Release);
    EXPECT_EQ(session.arrowKeys, 0);
    touch(TouchZone::Right, KeyAction::Press);
    EXPECT_EQ(session.arrowKeys, KeyRight);
    touch(TouchZone::Right, KeyAction::Release);

    const std::uint32_t shots = session.shotsFired;
    touch(TouchZone::Middle, KeyAction::Press);
    EXPECT_EQ(session.shotsFired, shots + 1) << "the middle fires";
    touch(TouchZone::SecondFinger, KeyAction::Press);
    EXPECT_TRUE(session.paused) << "a second finger pauses";
    touch(TouchZone::SecondFinger, KeyAction::Press);
    EXPECT_FALSE(session.paused);

    session.showStageReport();
    touch(TouchZone::Middle, KeyAction::Press);
    EXPECT_FALSE(session.stageReportShown) << "a tap is Enter at the report";

    screenState = ScreenState::GameOver;
    touch(TouchZone::Left, KeyAction::Press);
    EXPECT_EQ(screenState, ScreenState::Playing) << "a tap is y at game over";
}

TEST_F(GameTest, PadStartAndSouthAnswerEnterAtTheStageReport) {
    key(kEnter);
    session.stageReportShown = true;
    const std::uint32_t shots = session.shotsFired;
    pad({PadStart, 0, 0});
    EXPECT_FALSE(session.paused) << "Start is Enter at the report, not p";
    EXPECT_EQ(session.shotsFired, shots);
    EXPECT_FALSE(session.stageReportShown) << "Enter went on to the next stage";
}

TEST_F(GameTest, StickAndDPadSteerOutsideTheDeadZone) {
    struct Case {
        const char* what;
        PadState pad;
        std::int32_t arrows;
    };
    const Case cases[] = {
        {"resting", {0, 0, 0}, 0},
        {"resting off-centre", {0, 0.3f, -0.45f}, 0},
        {"just inside the dead zone", {0, -kStickDeadZone, 0}, 0},
        {"stick left", {0, -0.8f, 0}, KeyLeft},
        {"stick right", {0, 1.0f, 0.2f}, KeyRight},
        {"stick pushed only up", {0, 0, -1.0f}, 0},
        {"d-pad left", {PadLeft, 0, 0}, KeyLeft},
        {"d-pad right", {PadRight, 0, 0}, KeyRight},
        {"d-pad and stick both left", {PadLeft, -1, 0}, KeyLeft},
        {"d-pad left, stick right", {PadLeft, 1, 0}, KeyLeft | KeyRight},
    };
    for (const Case& c : cases) {
        pad(c.pad);
        EXPECT_EQ(session.arrowKeys, c.arrows) << c.what;
        pad({});
        EXPECT_EQ(session.arrowKeys, 0) << c.what << ", released";
    }
    // The keyboard keeps working beside the pad: a pad that rests does not release a held key.
    special(GLUT_KEY_LEFT, KeyAction::Press);
    pad({0, 0.1f, 0});
    EXPECT_EQ(session.arrowKeys, KeyLeft);
    special(GLUT_KEY_LEFT, KeyAction::Release);
}

}  // namespace
