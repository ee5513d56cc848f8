// The toolkit callbacks: drawing, projection and keys, routed by the current screen.
#include "shell/Shell.h"

#include "session/GameSession.h"
#include "shell/Platform.h"
#include "shell/ScreenList.h"
#include "shell/ScreenState.h"
#include "sound/SoundBank.h"

#include <GL/gl.h>
#include <GL/glu.h>
#include <GL/glut.h>

namespace {

constexpr unsigned char kEnter = 13;

void drawScreenList() {
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    drawCaptions();
    glutSwapBuffers();
}

void startGame() {
    screenState = ScreenState::Playing;
    session.newGame();
}

// The toolkit repeats a held key, in the page as key-downs alone and on the desktop as a
// key-up and a key-down delivered together. So an F11 key-up counts only once a frame has
// come after it (onIdle): a repeat's pair never reads as a new press, and a held F11
// switches once. The game's own keys repeat as the toolkit delivers them.
bool f11Held = false;
bool f11Released = false;

void quit() {
    clearScreenList();
    platform::quit();
}

}  // namespace

void onDisplay() {
    switch (screenState) {
        case ScreenState::Title:
        case ScreenState::GameOver:
            drawScreenList();
            break;
        case ScreenState::Playing:
            if (!session.runFrame()) {
                screenState = ScreenState::GameOver;
                // The sound first: keeping the score waits for the disk.
                soundBank.play(SoundId::GameOver, false);
                // A score that ran past the counter's range is never kept wrapped.
                const bool newHighScore = !session.scoreWrapped && platform::keepHighScore(session.score);
                buildGameOverScreen(newHighScore);
            }
            break;
    }
}

void onReshape(int width, int height) {
    // A minimised window reports an empty size: keep the last projection.
    if (width < 1 || height < 1) return;
    glViewport(0, 0, width, height);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    gluOrtho2D(0, width, 0, height);
    glMatrixMode(GL_MODELVIEW);
}

void onIdle() {
    if (f11Released) f11Held = f11Released = false;
    glutPostRedisplay();
}

void onKeyboard(unsigned char key, int, int) {
    if (key == 'q') {
        quit();
        return;
    }
    switch (screenState) {
        case ScreenState::Title:
            if (key == kEnter) startGame();
            break;
        case ScreenState::Playing:
            session.keyPressed(key);
            break;
        case ScreenState::GameOver:
            if (key == 'y' || key == 'Y') startGame();
            if (key == 'n' || key == 'N') quit();
            break;
    }
}

void onSpecialDown(int key, int, int) {
    if (key == GLUT_KEY_F11) {
        if (!f11Held) setFullScreen(!platform::isFullScreen());
        f11Held = true;
        f11Released = false;
    }
    session.setArrowKey(key, false);
}

void onSpecialUp(int key, int, int) {
    if (key == GLUT_KEY_F11) f11Released = true;
    session.setArrowKey(key, true);
}

// Only play itself pauses: the stage report waits for Enter anyway, and a pause set there
// would freeze the next stage.
void onWindowHidden() {
    if (screenState == ScreenState::Playing && !session.stageReportShown) session.paused = true;
}

// The platform's own answer, asked each time: the player may have left full screen
// another way (the browser's Esc, the window manager), or the browser refused it.
void setFullScreen(bool on) {
    if (on != platform::isFullScreen()) platform::setFullScreen(on);
}
