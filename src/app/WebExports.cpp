// The page's calls into the running game (built into the page only). The page calls the
// exported zv_* functions; keys from its own controls are recorded like the toolkit's.
#include "app/Game.h"
#include "app/Shell.h"
#include "platform/Platform.h"

#include <GL/glut.h>
#include <emscripten.h>

extern "C" {

// Stops the frames and every sound, and lets go of any arrow held down (its key-up goes to
// the page, not the game): the page takes over, at the end of a game or on an error.
EMSCRIPTEN_KEEPALIVE void zv_stop() {
    glutIdleFunc(nullptr);
    if (Game* running = runningGame()) running->stop();
}

// "Play again" after the game ended: the title screen with its opening sound, as at start-up.
EMSCRIPTEN_KEEPALIVE void zv_play_again() {
    runningGame()->openTitle(platform::keptHighScore());
    glutIdleFunc(onIdle);
    glutPostRedisplay();
}

// A finger of the page's touch controls coming down (lifted 0) or lifting (1) in a zone:
// 0, 1, 2 the left, middle and right third of the game, 3 a second finger. What it types
// is the game's table (app/Gamepad.h), beside the pad's.
EMSCRIPTEN_KEEPALIVE void zv_touch(int zone, int lifted) {
    if (zone < 0 || zone > 3) return;
    runningGame()->recordTouch(static_cast<TouchZone>(zone), lifted ? KeyAction::Release : KeyAction::Press);
}

// Which screen the player sees: 0 title, 1 playing, 2 stage report, 3 game over.
EMSCRIPTEN_KEEPALIVE int zv_screen() {
    const Game* running = runningGame();
    if (!running) return 0;
    switch (running->screen) {
        case ScreenState::Title: return 0;
        case ScreenState::Playing: return running->session.stageReportShown ? 2 : 1;
        case ScreenState::GameOver: return 3;
    }
    return 0;
}

}  // extern "C"
