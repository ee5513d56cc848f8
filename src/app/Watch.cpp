#include "app/Watch.h"

#include "app/FrameDriver.h"
#include "app/Shell.h"
#include "draw/Draw.h"
#include "platform/Platform.h"
#include "text/TextLabel.h"

#include <GL/gl.h>
#include <GL/glut.h>

#include <cctype>
#include <cstdio>

namespace {

// The lines said when a replay diverges, over the field, and the key that leaves, below
// the prompt's line (y 200) on every screen.
constexpr float kDivergedY = 300, kLeaveY = 160;

struct Watcher {
    Game* game = nullptr;
    ReplayPlayer* player = nullptr;
    bool paused = false;
    bool fast = false;
    bool over = false;  // the replay has played, or diverged, and said so
    FrameDriver driver{toolkitTime};
    void (*leave)() = nullptr;
    TextLabel ended, diverged, leaving;
};
Watcher watcher;

TextLabel centredLabel(const std::string& text, float y, float scale, std::uint8_t red, std::uint8_t green,
                       std::uint8_t blue) {
    TextLabel label(text.c_str(), 0, y, scale, red, green, blue);
    label.setPosition(centredX(label, kScreenWidth), y);
    return label;
}

// The replay has played to its end or diverged: said once, on the screen and (a
// divergence) on stderr.
void sayOver() {
    watcher.over = true;
    watcher.leaving = centredLabel("Q OR ESC LEAVES", kLeaveY, 0.75f, 255, 128, 0);
    if (watcher.player->diverged()) {
        const std::string sentence = divergenceSentence(watcher.player->divergedAt);
        std::fprintf(stderr, "zolga-virade: %s\n", sentence.c_str());
        // The game's lettering has capitals only.
        std::string shown = sentence;
        for (char& c : shown)
            c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        watcher.diverged = centredLabel(shown, kDivergedY, 0.75f, 255, 64, 64);
    } else {
        watcher.game->removePrompt();
        watcher.ended = centredLabel("END OF REPLAY", kPromptY, 0.75f, 255, 128, 0);
    }
}

void onWatchDisplay() {
    ReplayPlayer& player = *watcher.player;
    const WatchSpeed speed =
        watcher.paused ? WatchSpeed::Paused : watcher.fast ? WatchSpeed::Fast : WatchSpeed::Normal;
    const ReplayFrame frame = watcher.driver.replay(player, *watcher.game, speed);
    if (frame.ran && frame.finished && !watcher.over) sayOver();
    placeField(player.width, player.height);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    watcher.game->draw();
    if (watcher.over) {
        if (player.diverged())
            draw(watcher.diverged);
        else
            draw(watcher.ended);
        draw(watcher.leaving);
    }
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

std::string divergenceSentence(std::uint64_t frame) {
    return "the game diverges from the replay at frame " + std::to_string(frame);
}

bool watchOver() { return watcher.game && watcher.over; }

bool watchStill() {
    if (!watcher.game) return false;
    return watcher.paused || (watcher.over && (watcher.player->diverged() || watcher.game->still()));
}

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
