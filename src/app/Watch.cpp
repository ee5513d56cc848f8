#include "app/Watch.h"

#include "platform/Platform.h"

#include <GL/gl.h>
#include <GL/glut.h>

namespace {

constexpr int kFastSpeed = 4;

struct Watcher {
    Game* game = nullptr;
    ReplayPlayer* player = nullptr;
    bool paused = false;
    bool fast = false;
    bool started = false;
    std::uint32_t lastMs = 0;
    std::uint64_t dueMs = 0;  // watched time not yet played
    void (*leave)() = nullptr;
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
            player.playDue(watcher.dueMs);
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
        watcher.leave();
    }
}

void onWatchSpecial(int key, int, int) {
    if (key == GLUT_KEY_RIGHT) watcher.fast = true;
}

void onWatchSpecialUp(int key, int, int) {
    if (key == GLUT_KEY_RIGHT) watcher.fast = false;
}

}  // namespace

void watchReplay(Game& game, ReplayPlayer& player, void (*leave)()) {
    watcher = Watcher{};  // a watch before this one may have left it paused or fast
    watcher.game = &game;
    watcher.player = &player;
    watcher.leave = leave;
    glutDisplayFunc(onWatchDisplay);
    glutKeyboardFunc(onWatchKey);
    glutSpecialFunc(onWatchSpecial);
    glutSpecialUpFunc(onWatchSpecialUp);
    glutMouseFunc([](int, int, int, int) {});
    // The replay holds the game's own hidden window and pad keys; the watcher's are not play.
    platform::watchWindowHidden([] {});
    platform::watchGamepad([](const PadState&) {});
}
