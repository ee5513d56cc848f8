// What the game does beside its play: the kept high score on its screens, the pause when
// the window goes away, full screen, and the gamepad's mapping to the keys.
#include "FakeGL.h"
#include "actors/Alien.h"
#include "actors/PlayerShip.h"
#include "session/GameSession.h"
#include "session/OwnedList.h"
#include "shell/Gamepad.h"
#include "shell/Platform.h"
#include "shell/ScreenList.h"
#include "shell/ScreenState.h"
#include "shell/Shell.h"

#include <GL/freeglut.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

namespace {

constexpr unsigned char kEnter = 13;

std::string textOf(const TextLabel& label) {
    std::string text;
    for (const auto& glyph : label.glyphs) text += static_cast<char>(glyph->code);
    return text;
}

struct Box {
    float x0 = 1e9f, y0 = 1e9f, x1 = -1e9f, y1 = -1e9f;
    bool meets(const Box& o) const { return x0 <= o.x1 && o.x0 <= x1 && y0 <= o.y1 && o.y0 <= y1; }
};

// Where a caption's strokes land, drawn on its own through the fake.
Box drawnBox(TextLabel& label) {
    fakegl::clearLog();
    label.draw();
    Box box;
    for (const auto& p : fakegl::primitives())
        for (const auto& v : p.vertices) {
            box.x0 = std::min(box.x0, v.x), box.x1 = std::max(box.x1, v.x);
            box.y0 = std::min(box.y0, v.y), box.y1 = std::max(box.y1, v.y);
        }
    return box;
}

// The one added caption, and that it keeps clear of every other caption's strokes.
void expectAddedCaptionClear(std::size_t before, const std::string& text, float y) {
    ASSERT_EQ(screenList.labels.size(), before + 1);
    TextLabel& added = *screenList.labels.back();
    EXPECT_EQ(textOf(added), text);
    EXPECT_EQ(added.y, y);
    EXPECT_EQ(added.x, centredX(added.width, added.scale));
    const Box box = drawnBox(added);
    for (std::size_t i = 0; i < before; ++i)
        EXPECT_FALSE(box.meets(drawnBox(*screenList.labels[i]))) << text << " meets " << textOf(*screenList.labels[i]);
}

std::string fileText(const std::string& path) {
    std::ifstream in(path);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

class ExtrasTest : public ::testing::Test {
protected:
    void SetUp() override {
        char name[] = "/tmp/zv-data-home-XXXXXX";
        dataHome = ::mkdtemp(name);
        ::setenv("XDG_DATA_HOME", dataHome.c_str(), 1);
        fakegl::reset();
        fakegl::setTime(1000);
        screenState = ScreenState::Title;
        session.arrowKeys = 0;
        forgetPad();
    }
    void TearDown() override {
        screenState = ScreenState::Title;
        clearScreenList();
        setFullScreen(false);
        std::system(("rm -rf '" + dataHome + "'").c_str());
    }

    // Plays until the last ship is lost with the given score.
    void endGameWith(std::uint32_t score, bool wrapped = false) {
        screenState = ScreenState::Title;
        onKeyboard(kEnter, 0, 0);
        session.score = score;
        session.scoreWrapped = wrapped;
        clearOwned(session.reserveShips);
        session.playerDestroyed = true;
        attackingCount = 0;
        onDisplay();
        ASSERT_EQ(screenState, ScreenState::GameOver);
    }
    std::string highScoreFile() const { return dataHome + "/zolga-virade/high-score"; }

    std::string dataHome;
};

TEST_F(ExtrasTest, TitleShowsAKeptHighScoreInTheFreeBand) {
    buildTitleScreen(0);
    EXPECT_EQ(screenList.labels.size(), 8u) << "no high score, no caption";
    for (std::uint32_t score : {7u, 12345u, 4294967295u}) {
        buildTitleScreen(score);
        expectAddedCaptionClear(8, "HIGH SCORE " + std::to_string(score), 250);
        EXPECT_EQ(screenList.labels.back()->targetColour[1], 255);
        EXPECT_FALSE(screenList.labels.back()->fading) << "title captions do not fade";
    }
}

TEST_F(ExtrasTest, AGameOverAboveTheKeptScoreKeepsItAndSaysSo) {
    endGameWith(1200);
    EXPECT_EQ(fileText(highScoreFile()), "1200\n");
    expectAddedCaptionClear(3, "NEW HIGH SCORE", 290);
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

TEST_F(ExtrasTest, AWrappedScoreIsNeverKept) {
    endGameWith(5);
    endGameWith(900, true);
    EXPECT_EQ(fileText(highScoreFile()), "5\n");
    EXPECT_EQ(screenList.labels.size(), 3u);
}

TEST_F(ExtrasTest, AddingPastTheCountersRangeMarksTheScoreWrapped) {
    session.newGame();
    session.addScore(4294967295u);
    EXPECT_FALSE(session.scoreWrapped);
    session.addScore(10);
    EXPECT_EQ(session.score, 9u) << "the counter itself wraps as before";
    EXPECT_TRUE(session.scoreWrapped);
    session.newGame();
    EXPECT_FALSE(session.scoreWrapped);
}

TEST_F(ExtrasTest, AHiddenWindowPausesPlayUntilP) {
    platform::watchWindowHidden(onWindowHidden);
    onKeyboard(kEnter, 0, 0);
    for (int status : {GLUT_FULLY_RETAINED, GLUT_PARTIALLY_RETAINED}) {
        fakegl::windowStatus(status);
        EXPECT_FALSE(session.paused) << status;
    }
    for (int status : {GLUT_HIDDEN, GLUT_FULLY_COVERED}) {
        session.paused = false;
        fakegl::windowStatus(status);
        EXPECT_TRUE(session.paused) << status;
        fakegl::windowStatus(status);
        EXPECT_TRUE(session.paused) << "hidden twice is still paused, not resumed";
        fakegl::windowStatus(GLUT_FULLY_RETAINED);
        EXPECT_TRUE(session.paused) << "back on screen, still paused";
        onKeyboard('p', 0, 0);
        EXPECT_FALSE(session.paused);
    }
    for (ScreenState other : {ScreenState::Title, ScreenState::GameOver}) {
        screenState = other;
        fakegl::windowStatus(GLUT_HIDDEN);
        EXPECT_EQ(screenState, other);
        EXPECT_FALSE(session.paused);
    }
    // Hidden on the stage report: the next stage starts moving after Enter, unpaused.
    screenState = ScreenState::Playing;
    session.showStageReport();
    fakegl::windowStatus(GLUT_HIDDEN);
    fakegl::windowStatus(GLUT_FULLY_RETAINED);
    onKeyboard(kEnter, 0, 0);
    EXPECT_FALSE(session.stageReportShown);
    EXPECT_FALSE(session.paused) << "a window hidden on the report froze the next stage";
}

TEST_F(ExtrasTest, F11SwitchesFullScreenAndBackToTheFormerPlace) {
    fakegl::setScreenSize(1920, 1080);
    fakegl::setWindowSize(640, 480);
    fakegl::setWindowPosition(30, 40);
    onSpecialDown(GLUT_KEY_F11, 0, 0);
    onSpecialUp(GLUT_KEY_F11, 0, 0);
    EXPECT_TRUE(fakegl::fullScreen());
    EXPECT_EQ(glutGet(GLUT_WINDOW_WIDTH), 1920);
    EXPECT_EQ(session.arrowKeys, 0);
    onIdle();  // a frame between two presses
    onSpecialDown(GLUT_KEY_F11, 0, 0);
    EXPECT_FALSE(fakegl::fullScreen());
    EXPECT_EQ(glutGet(GLUT_WINDOW_WIDTH), 640);
    EXPECT_EQ(glutGet(GLUT_WINDOW_HEIGHT), 480);
    EXPECT_EQ(fakegl::windowX(), 30);
    EXPECT_EQ(fakegl::windowY(), 40);
    onSpecialUp(GLUT_KEY_F11, 0, 0);
    onIdle();
}

// A held F11 switches once, whichever way the toolkit repeats it: key-downs alone (the
// page), or a key-up and a key-down together with no frame between (freeglut on X).
TEST_F(ExtrasTest, AHeldF11SwitchesOnce) {
    for (bool upsToo : {false, true}) {
        SCOPED_TRACE(upsToo ? "repeated as up and down" : "repeated as downs");
        onSpecialDown(GLUT_KEY_F11, 0, 0);
        const bool on = fakegl::fullScreen();
        for (int repeat = 0; repeat < 5; ++repeat) {
            if (upsToo) onSpecialUp(GLUT_KEY_F11, 0, 0);
            onSpecialDown(GLUT_KEY_F11, 0, 0);
            onIdle();
        }
        EXPECT_EQ(fakegl::fullScreen(), on) << "a held F11 switched more than once";
        onSpecialUp(GLUT_KEY_F11, 0, 0);
        onIdle();
        onSpecialDown(GLUT_KEY_F11, 0, 0);
        EXPECT_NE(fakegl::fullScreen(), on) << "the next press did not switch";
        onSpecialUp(GLUT_KEY_F11, 0, 0);
        onIdle();
    }
}

// Full screen left another way (the window manager, the browser's Esc): the next F11
// asks for it again, as the toolkit now says it is off.
TEST_F(ExtrasTest, F11FollowsTheWindowsRealState) {
    setFullScreen(true);
    glutLeaveFullScreen();
    glutReshapeWindow(800, 600);
    onSpecialDown(GLUT_KEY_F11, 0, 0);
    onSpecialUp(GLUT_KEY_F11, 0, 0);
    onIdle();
    EXPECT_TRUE(fakegl::fullScreen()) << "F11 did nothing after full screen was left another way";
}

TEST_F(ExtrasTest, PlayInFullScreenIsLaidOutForTheScreen) {
    fakegl::setScreenSize(1280, 1024);
    setFullScreen(true);
    onReshape(1280, 1024);
    onKeyboard(kEnter, 0, 0);
    EXPECT_EQ(session.topY, 1024u - 50u) << "as in a window of the screen's size";
    EXPECT_EQ(fakegl::projection().right, 1280);
}

// --- The gamepad's table, as the toolkit's joystick reports it on the desktop.


TEST_F(ExtrasTest, PadButtonsTypeTheScreensKeys) {
    platform::watchGamepad(onPad);
    constexpr unsigned kA = 1u << 0, kB = 1u << 1, kStart = 1u << 7;

    // Title: B does nothing, A is Enter.
    fakegl::joystick(kB, 0, 0, 0);
    fakegl::joystick(0, 0, 0, 0);
    EXPECT_EQ(screenState, ScreenState::Title);
    fakegl::joystick(kA, 0, 0, 0);
    EXPECT_EQ(screenState, ScreenState::Playing);
    // Held down, A is one press: no shot is fired by the Enter that started the game.
    const std::uint32_t shots = session.shotsFired;
    fakegl::joystick(kA, 0, 0, 0);
    EXPECT_EQ(session.shotsFired, shots);
    // Playing: A fires, Start pauses and resumes.
    fakegl::joystick(0, 0, 0, 0);
    fakegl::joystick(kA, 0, 0, 0);
    EXPECT_EQ(session.shotsFired, shots + 1);
    fakegl::joystick(kA | kStart, 0, 0, 0);
    EXPECT_TRUE(session.paused);
    fakegl::joystick(0, 0, 0, 0);
    fakegl::joystick(kStart, 0, 0, 0);
    EXPECT_FALSE(session.paused);
    // Game over: A plays again; B quits.
    screenState = ScreenState::GameOver;
    fakegl::joystick(kA, 0, 0, 0);
    EXPECT_EQ(screenState, ScreenState::Playing);
    screenState = ScreenState::GameOver;
    fakegl::joystick(0, 0, 0, 0);
    EXPECT_EXIT(fakegl::joystick(kB, 0, 0, 0), ::testing::ExitedWithCode(0), "");
}

// Each poll hears every connected device once, with no device number: a second pad (or
// the virtual one a game launcher adds) must not undo the first, and an unplugged pad,
// no longer heard, lets go of what it held.
TEST_F(ExtrasTest, PadsOfOnePollPlayAsOneAndAnUnpluggedPadLetsGo) {
    platform::watchGamepad(onPad);
    constexpr unsigned kStart = 1u << 7;
    const fakegl::JoystickReading resting{}, left{0, -900, 0, 0};
    onKeyboard(kEnter, 0, 0);
    fakegl::setJoysticks({left, resting});
    for (int poll = 0; poll < 4; ++poll) {
        fakegl::poll();
        EXPECT_EQ(session.arrowKeys, KeyLeft) << "poll " << poll << ": the resting pad let go of the stick";
    }
    fakegl::setJoysticks({{0, -600, 0, 0}, {0, 800, 500, 0}});
    fakegl::poll();
    EXPECT_EQ(session.arrowKeys, KeyRight) << "the stick furthest from centre steers";
    fakegl::setJoysticks({resting, {kStart, 0, 0, 0}});
    for (int poll = 0; poll < 4; ++poll) {
        fakegl::poll();
        EXPECT_TRUE(session.paused) << "poll " << poll << ": Start held on one pad paused more than once";
    }
    fakegl::setJoysticks({resting, resting});
    fakegl::poll();
    fakegl::setJoysticks({{kStart, 0, 0, 0}, {kStart, 0, 0, 0}});
    fakegl::poll();
    EXPECT_FALSE(session.paused) << "Start on both pads at once is one press";

    fakegl::setJoysticks({left});
    fakegl::poll();
    EXPECT_EQ(session.arrowKeys, KeyLeft);
    fakegl::setJoysticks({});
    fakegl::poll();
    EXPECT_EQ(session.arrowKeys, 0) << "an unplugged pad still steers";
}

TEST_F(ExtrasTest, PadStartAndSouthAnswerEnterAtTheStageReport) {
    onKeyboard(kEnter, 0, 0);
    session.stageReportShown = true;
    const std::uint32_t shots = session.shotsFired;
    onPad({PadStart, 0, 0});
    EXPECT_FALSE(session.paused) << "Start is Enter at the report, not p";
    EXPECT_EQ(session.shotsFired, shots);
    EXPECT_FALSE(session.stageReportShown) << "Enter went on to the next stage";
}

TEST_F(ExtrasTest, StickAndDPadSteerOutsideTheDeadZone) {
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
        onPad(c.pad);
        EXPECT_EQ(session.arrowKeys, c.arrows) << c.what;
        onPad({});
        EXPECT_EQ(session.arrowKeys, 0) << c.what << ", released";
    }
    // The keyboard keeps working beside the pad: a pad that rests does not release a held key.
    onSpecialDown(GLUT_KEY_LEFT, 0, 0);
    onPad({0, 0.1f, 0});
    EXPECT_EQ(session.arrowKeys, KeyLeft);
    onSpecialUp(GLUT_KEY_LEFT, 0, 0);
}

}  // namespace
