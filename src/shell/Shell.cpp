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

bool fullScreen = false;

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
                // A score that ran past the counter's range is never kept wrapped.
                const bool newHighScore = !session.scoreWrapped && platform::keepHighScore(session.score);
                buildGameOverScreen(newHighScore);
                soundBank.play(SoundId::GameOver, false);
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

void onIdle() { glutPostRedisplay(); }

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
    if (key == GLUT_KEY_F11) setFullScreen(!fullScreen);
    session.setArrowKey(key, false);
}

void onSpecialUp(int key, int, int) { session.setArrowKey(key, true); }

void onWindowHidden() {
    if (screenState == ScreenState::Playing) session.paused = true;
}

void setFullScreen(bool on) {
    if (on == fullScreen) return;
    fullScreen = on;
    platform::setFullScreen(on);
}
