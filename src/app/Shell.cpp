// The toolkit callbacks: input recorded for the next frame, and one frame per display.
#include "app/Shell.h"

#include "app/FrameDriver.h"
#include "app/Game.h"
#include "platform/Platform.h"
#include "replay/ReplayReader.h"

#include <GL/gl.h>
#include <GL/glu.h>
#include <GL/glut.h>

#include <algorithm>
#include <random>

static_assert(keys::F11 == GLUT_KEY_F11 && keys::Left == GLUT_KEY_LEFT && keys::Up == GLUT_KEY_UP &&
                  keys::Right == GLUT_KEY_RIGHT && keys::Down == GLUT_KEY_DOWN,
              "the game's special keys are the toolkit's");

namespace {

// The one way from the toolkit's callbacks, which carry no user data, to the running game.
Game* running = nullptr;
FrameDriver driver{toolkitTime};

}  // namespace

std::uint32_t toolkitTime() { return static_cast<std::uint32_t>(glutGet(GLUT_ELAPSED_TIME)); }

void attachGame(Game& game) { running = &game; }

Game* runningGame() { return running; }

void listen() {
    glutDisplayFunc(onDisplay);
    glutReshapeFunc(onReshape);
    glutIdleFunc(onIdle);
    glutKeyboardFunc(onKeyboard);
    glutSpecialFunc(onSpecialDown);
    glutSpecialUpFunc(onSpecialUp);
    glutMouseFunc(onMouse);
    platform::watchWindowHidden(onWindowHidden);
    platform::watchGamepad(onPad);
}

std::uint64_t freshSeed() {
    std::random_device device;
    return (std::uint64_t{device()} << 32) | device();
}

namespace {

void project(int x, int y, int width, int height, int unitsWide, int unitsHigh) {
    glViewport(x, y, width, height);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    gluOrtho2D(0, unitsWide, 0, unitsHigh);
    glMatrixMode(GL_MODELVIEW);
}

}  // namespace

FieldSize placeField(int width, int height) {
    const int windowWidth = glutGet(GLUT_WINDOW_WIDTH), windowHeight = glutGet(GLUT_WINDOW_HEIGHT);
    // A minimised window reports an empty size: the last projection stays.
    if (windowWidth < 1 || windowHeight < 1) return {windowWidth, windowHeight};
    if (!platform::fitsField() || width < 1 || height < 1) {
        project(0, 0, windowWidth, windowHeight, windowWidth, windowHeight);
        return {windowWidth, windowHeight};
    }
    // The largest whole-pixel size of the field's shape that the window holds.
    const double scale = std::min(static_cast<double>(windowWidth) / width, static_cast<double>(windowHeight) / height);
    const int shownWidth = std::min(windowWidth, static_cast<int>(width * scale + 0.5));
    const int shownHeight = std::min(windowHeight, static_cast<int>(height * scale + 0.5));
    project((windowWidth - shownWidth) / 2, (windowHeight - shownHeight) / 2, shownWidth, shownHeight, width, height);
    return {width, height};
}

// The platform's own answer, asked each time: the player may have left full screen
// another way (the browser's Esc, the window manager), or the browser refused it.
void requestFullScreen(bool on) {
    if (on != platform::isFullScreen()) platform::setFullScreen(on);
}

void actOn(Game& game, const FrameResult& result) {
    // The game that started took its seed: the next one gets a fresh one, outside the update.
    if (result.seedTaken) {
        game.nextGame(freshSeed(), game.nextToken());
        if (game.playedBy() == PlayedBy::Player) game.tellHighScore(platform::keptHighScore());
    }
    if (result.finished && game.playedBy() == PlayedBy::Player) {
        const FinishedGame& finished = *result.finished;
        const bool best = finished.newHighScore && platform::keepHighScore(finished.score);
        if (!game.lastReplay().empty()) platform::keepReplay(game.lastReplay(), best);
        // The best game kept is the title's demo from now on: recorded by this very game, it
        // plays true.
        if (best && !game.lastReplay().empty()) {
            replay::ReadResult read = replay::decode(game.lastReplay().data(), game.lastReplay().size());
            if (read.ok()) game.offerDemo(std::move(read.replay));
        }
        // A game played with the table's token goes to the table at game over (not when
        // quit), unless it outlasted what a replay holds and so has none.
        if (finished.byGameOver && !game.gameToken().empty() && !game.lastReplay().empty())
            platform::submitToTable(game.gameToken(), game.lastReplay(), game.journal().headerBytes().size(),
                                    game.keyedLocallyFrom());
    }
    if (result.switchFullScreen) requestFullScreen(!platform::isFullScreen());
    if (result.quit) platform::quit();
}

namespace {

// The table's keys for the game holding its token, the next one or the one under way (never
// another token's), before the update that may take them up.
void giveTableKeys(Game& game) {
    const std::string& token = game.inGame() ? game.gameToken() : game.nextToken();
    if (token.empty()) return;
    for (const platform::TableKey& key : platform::tableKeys(token)) game.giveKey(key.epoch, EpochKey{key.bytes});
}

}  // namespace

void onDisplay() {
    const FieldSize field = placeField(kScreenWidth, kScreenHeight);
    // The world table's token and seed for the next game, when one arrives or the one held
    // grows too old (nothing without a table).
    if (auto next = platform::nextTableGame(running->nextToken()))
        running->nextGame(next->token.empty() ? freshSeed() : next->seed, next->token);
    giveTableKeys(*running);
    actOn(*running, driver.live(*running, field.width, field.height));
    // A live game's records as they are made.
    if (running->inGame() && !running->gameToken().empty())
        platform::streamToTable(running->gameToken(), running->journal().records(), running->gamePlayMs(),
                                running->keyedLocallyFrom());
    // The table's answer shows on the GAME OVER screen of the game it ranks, if it is still
    // up (a new game started meanwhile only hears it on stderr).
    if (auto verdict = platform::tableVerdict(); verdict && running->screen() == ScreenState::GameOver)
        running->showTableVerdict(verdict->c_str());
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    running->draw();
    glutSwapBuffers();
}

void onReshape(int width, int height) {
    // A minimised window reports an empty size: keep the last projection.
    if (width < 1 || height < 1) return;
    project(0, 0, width, height, width, height);
}

void onIdle() { glutPostRedisplay(); }

void onKeyboard(unsigned char key, int, int) { running->recordKey(key); }

void onSpecialDown(int key, int, int) { running->recordSpecial(key, KeyAction::Press); }

void onSpecialUp(int key, int, int) { running->recordSpecial(key, KeyAction::Release); }

void onPad(const PadState& pad) { running->recordPad(pad); }

void onMouse(int, int state, int, int) {
    if (state == GLUT_DOWN) running->recordClick();
}

void onWindowHidden() { running->recordWindowHidden(); }
