// The page's calls into the running game (built into the page only). The page calls the
// exported zv_* functions; keys from its own controls are recorded like the toolkit's.
#include "app/Game.h"
#include "app/Shell.h"
#include "app/Watch.h"
#include "platform/Platform.h"
#include "replay/ReplayReader.h"

#include <GL/glut.h>
#include <emscripten.h>

#include <charconv>
#include <cstring>
#include <memory>
#include <vector>

namespace {

// The replay the page is showing, played through a game of its own so that the player's
// game (its seed and token for the next game) is left as it was.
struct Watched {
    replay::Replay replay;
    std::unique_ptr<Game> game;
    std::unique_ptr<ReplayPlayer> player;
};
std::unique_ptr<Watched> watched;
std::string watchRefusal;

}  // namespace

extern "C" {

// Stops the frames and every sound, and lets go of any arrow held down (its key-up goes to
// the page, not the game): the page takes over, at the end of a game or on an error.
EMSCRIPTEN_KEEPALIVE void zv_stop() {
    if (watched) {
        watched->game->stop();
        watched.reset();
        listenToToolkit();
    }
    glutIdleFunc(nullptr);
    if (Game* running = runningGame()) running->stop();
}

// "Play again" after the game ended (or a replay was watched): the title screen with its
// opening sound, as at start-up.
EMSCRIPTEN_KEEPALIVE void zv_play_again() {
    listenToToolkit();
    runningGame()->openTitle(platform::keptHighScore());
    glutPostRedisplay();
}

// The seed (decimal, 64 bits: more than a JavaScript number holds) and the score server's
// token for the next game the player starts; the page fetches them ahead, so no game waits.
// 0, and nothing changed, for a seed that is not such a number or a token too long for a replay.
EMSCRIPTEN_KEEPALIVE int zv_next_game(const char* seed, const char* token) {
    Game* running = runningGame();
    const char* end = seed + std::strlen(seed);
    std::uint64_t value = 0;
    const auto [stop, error] = std::from_chars(seed, end, value);
    if (!running || seed == end || stop != end || error != std::errc() || std::strlen(token) > replay::kMaxTokenBytes)
        return 0;
    running->nextSeed = value;
    running->nextToken = token;
    return 1;
}

// Room for the page to write `size` bytes it hands to the calls here; valid until the next call.
EMSCRIPTEN_KEEPALIVE std::uint8_t* zv_buffer(std::size_t size) {
    static std::vector<std::uint8_t> buffer;
    buffer.assign(size, 0);
    return buffer.data();
}

// 1 while the next game's token waits; 0 once a game has taken it (or none was given).
EMSCRIPTEN_KEEPALIVE int zv_has_next_token() {
    const Game* running = runningGame();
    return running && !running->nextToken.empty();
}

// The bytes of the last finished game's replay, valid until the next game ends.
EMSCRIPTEN_KEEPALIVE const std::uint8_t* zv_last_replay() {
    return runningGame() ? runningGame()->lastReplay.data() : nullptr;
}

EMSCRIPTEN_KEEPALIVE std::size_t zv_last_replay_size() {
    return runningGame() ? runningGame()->lastReplay.size() : 0;
}

// Plays replay bytes in the page as the desktop's --replay does (p pauses, the right arrow
// held plays four times as fast, q leaves and hands the page back its panel). Returns an
// empty string, or the reader's sentence for bytes that are no replay this game can play.
EMSCRIPTEN_KEEPALIVE const char* zv_watch(const std::uint8_t* bytes, std::size_t size) {
    if (!runningGame()) return "The game has not started yet.";
    replay::ReadResult read = replay::decode(bytes, size);
    if (!read.ok()) {
        watchRefusal = read.message;
        return watchRefusal.c_str();
    }
    Game& live = *runningGame();
    live.stop();
    watched = std::make_unique<Watched>();
    watched->replay = std::move(read.replay);
    watched->game = std::make_unique<Game>(live.sound, watched->replay.seed);
    watched->player = std::make_unique<ReplayPlayer>(*watched->game, watched->replay);
    watchReplay(*watched->game, *watched->player, watched->replay);
    glutIdleFunc(onIdle);
    glutPostRedisplay();
    return "";
}

// A finger of the page's touch controls coming down (lifted 0) or lifting (1) in a zone:
// 0, 1, 2 the left, middle and right third of the game, 3 a second finger. What it types
// is the game's table (app/Gamepad.h), beside the pad's.
EMSCRIPTEN_KEEPALIVE void zv_touch(int zone, int lifted) {
    if (zone < 0 || zone > 3) return;
    runningGame()->recordTouch(static_cast<TouchZone>(zone), lifted ? KeyAction::Release : KeyAction::Press);
}

// Which screen the player sees (in the replay being watched, if any): 0 title, 1 playing,
// 2 stage report, 3 game over.
EMSCRIPTEN_KEEPALIVE int zv_screen() {
    const Game* running = watched ? watched->game.get() : runningGame();
    if (!running) return 0;
    switch (running->screen) {
        case ScreenState::Title: return 0;
        case ScreenState::Playing: return running->session.stageReportShown ? 2 : 1;
        case ScreenState::GameOver: return 3;
    }
    return 0;
}

}  // extern "C"
