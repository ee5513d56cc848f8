#include "app/Watch.h"

#include "platform/Platform.h"

#include <GL/gl.h>
#include <GL/glut.h>

namespace {

constexpr int kFastSpeed = 4;
// A slow machine or a stopped process catches up by at most this many recorded frames a
// display, rather than freezing the window while it plays a long stretch.
constexpr int kMostFramesADisplay = 64;

struct Watcher {
    Game* game = nullptr;
    ReplayPlayer* player = nullptr;
    const replay::Replay* replay = nullptr;
    bool paused = false;
    bool fast = false;
    bool started = false;
    std::uint32_t lastMs = 0;
    std::uint64_t dueMs = 0;  // watched time not yet played
};
Watcher watcher;

void onWatchDisplay() {
    const auto nowMs = static_cast<std::uint32_t>(glutGet(GLUT_ELAPSED_TIME));
    const std::uint32_t elapsed = watcher.started ? nowMs - watcher.lastMs : 0;
    watcher.started = true;
    watcher.lastMs = nowMs;
    ReplayPlayer& player = *watcher.player;
    if (!watcher.paused) {
        if (!player.finished()) {
            watcher.dueMs += std::uint64_t{elapsed} * (watcher.fast ? kFastSpeed : 1);
            for (int i = 0; i < kMostFramesADisplay && !player.finished(); ++i) {
                const std::uint32_t step = watcher.replay->frames[player.played].stepMs;
                if (watcher.dueMs < step) break;
                watcher.dueMs -= step;
                player.step();
            }
        } else {
            // The last screen goes on moving on the watcher's own clock.
            player.toolkitMs += elapsed;
            watcher.game->update({player.toolkitMs, player.width, player.height});
        }
    }
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    watcher.game->draw();
    glutSwapBuffers();
}

void onWatchKey(unsigned char key, int, int) {
    if (key == 'p' || key == 'P') watcher.paused = !watcher.paused;
    if (key == 'q' || key == 'Q' || key == 27) {
        watcher.game->stop();
        platform::quit();  // the desktop's program ends; the page takes over again
    }
}

void onWatchSpecial(int key, int, int) {
    if (key == GLUT_KEY_RIGHT) watcher.fast = true;
}

void onWatchSpecialUp(int key, int, int) {
    if (key == GLUT_KEY_RIGHT) watcher.fast = false;
}

}  // namespace

void watchReplay(Game& game, ReplayPlayer& player, const replay::Replay& replay) {
    // Fresh each time: the page may watch one replay after another.
    watcher = Watcher{};
    watcher.game = &game;
    watcher.player = &player;
    watcher.replay = &replay;
    glutDisplayFunc(onWatchDisplay);
    glutKeyboardFunc(onWatchKey);
    glutSpecialFunc(onWatchSpecial);
    glutSpecialUpFunc(onWatchSpecialUp);
    // The replay holds the game's own hidden window and pad keys; the watcher's are not play.
    platform::watchWindowHidden([] {});
    platform::watchGamepad([](const PadState&) {});
}
