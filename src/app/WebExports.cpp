// The page's calls into the running game (built into the page only). The page calls the
// exported zv_* functions; keys from its own controls are recorded like the toolkit's.
#include "app/Game.h"
#include "app/Recorder.h"
#include "app/Shell.h"
#include "app/Watch.h"
#include "platform/Platform.h"
#include "replay/ReplayReader.h"
#include "rules/EpochKey.h"
#include "table/TableRules.h"

#include <GL/glut.h>
#include <emscripten.h>

#include <charconv>
#include <cstring>
#include <memory>
#include <vector>

namespace {

// A replay being watched plays through a game of its own: the player's game waits, as it
// was, behind it.
struct Watching {
    Game* live;
    replay::ReadResult read;
    std::unique_ptr<Game> game;
    std::unique_ptr<ReplayPlayer> player;
};
std::unique_ptr<Watching> watching;

EM_JS(void, tellPageWatchEnded, (), {
    Module["onWatchEnded"]();
});

EM_JS(void, tellPageScreen, (int screen), {
    Module["onScreen"](screen);
});

// Which screen the player sees (in the replay being watched, during a watch): 0 title,
// 1 playing, 2 stage report, 3 game over.
int screenShown() {
    const Game* running = runningGame();
    return running ? static_cast<int>(running->screenShown()) : 0;
}

// The page hears of each change of the screen shown, so that it follows the game without
// asking it every frame: after every frame the page's main loop runs (a watch's, the
// player's), which is where a screen changes.
void tellPageOfScreen() {
    static int told = 0;  // the title, as the program starts
    const int shown = screenShown();
    if (shown == told) return;
    told = shown;
    tellPageScreen(shown);
}

// The main loop the toolkit's frames run in calls Module.postMainLoop after each of them:
// set as the program loads, before its first frame.
using AfterFrame = void (*)();
EM_JS(void, followFrames, (AfterFrame after), {
    Module["postMainLoop"] = function () { getWasmTableEntry(after)(); };
});
const bool followingFrames = (followFrames(tellPageOfScreen), true);

// The player's own game, behind a replay being watched or not.
Game* playerGame() { return watching ? watching->live : runningGame(); }

// What the table's live game is sent: the record bytes written after the replay's header, of
// the player's game under way, or of the last it finished, with its end record then (its
// sealed replay without the header and the checksum). Valid until the next frame; empty for
// a game that keeps no replay.
struct StreamBytes {
    const std::uint8_t* data = nullptr;
    std::size_t size = 0;
};

StreamBytes liveStream() {
    const Game* player = playerGame();
    if (!player) return {};
    const Recorder& journal = player->journal();
    if (journal.inGame()) return {journal.records().data(), journal.records().size()};
    const std::vector<std::uint8_t>& sealed = journal.lastReplay();
    const std::size_t header = journal.headerBytes().size(), checksum = 4;
    if (sealed.size() < header + checksum) return {};
    return {sealed.data() + header, sealed.size() - header - checksum};
}

// The watcher's q: back to the player's game, on its title.
void leaveWatching() {
    Game& live = *watching->live;
    watching.reset();  // the watcher touches nothing after calling this
    attachGame(live);
    listen();
    live.openTitle(platform::keptHighScore());
    tellPageWatchEnded();
}

}  // namespace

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

// The seed (decimal, 64 bits: more than a JavaScript number holds) and the score server's
// token for the next game the player starts; the page fetches them ahead, so no game waits.
// 0, and nothing changed, for a seed that is not such a number or a token too long for a replay.
EMSCRIPTEN_KEEPALIVE int zv_next_game(const char* seed, const char* token) {
    Game* running = playerGame();
    const char* end = seed + std::strlen(seed);
    std::uint64_t value = 0;
    const auto [stop, error] = std::from_chars(seed, end, value);
    if (!running || seed == end || stop != end || error != std::errc() || std::strlen(token) > replay::kMaxTokenBytes)
        return 0;
    running->nextGame(value, token);
    return 1;
}

// The rules the page shares with the game and the score server, from their one source: the
// largest replay file the reader takes, the age at which a token held unplayed (with its
// live game) is replaced, a typed name (which the page wrote to zv_buffer's room) in the form
// the table keeps ("" for a name the table refuses), and the sentence that says what a name
// may be.
EMSCRIPTEN_KEEPALIVE std::uint32_t zv_replay_limit() { return static_cast<std::uint32_t>(replay::kMaxFileBytes); }

EMSCRIPTEN_KEEPALIVE double zv_token_refresh_ms() { return static_cast<double>(table::kLiveTokenRefreshMs); }

EMSCRIPTEN_KEEPALIVE const char* zv_table_name(const char* typed) {
    static std::string name;
    name = table::normalName(typed).value_or("");
    return name.c_str();
}

EMSCRIPTEN_KEEPALIVE const char* zv_name_rule() {
    static const std::string sentence = std::string("A name is ") + table::kNameRule + ".";
    return sentence.c_str();
}

// Room for the page to write `size` bytes it hands to the calls here; valid until the next call.
EMSCRIPTEN_KEEPALIVE std::uint8_t* zv_buffer(std::size_t size) {
    static std::vector<std::uint8_t> buffer;
    buffer.assign(size, 0);
    return buffer.data();
}

// 1 while the next game's token waits; 0 once a game has taken it (or none was given).
EMSCRIPTEN_KEEPALIVE int zv_has_next_token() {
    const Game* running = playerGame();
    return running && !running->nextToken().empty();
}

// The player's game as it is played live with the world table: the keys the page fetches,
// the record bytes it sends, and whether the game had to go on with keys of its own.

// The 16 bytes of `epoch`'s key (written to zv_buffer's room), for the game under way, or for
// the next game when none is under way.
EMSCRIPTEN_KEEPALIVE void zv_give_key(std::uint32_t epoch, const std::uint8_t* bytes) {
    Game* player = playerGame();
    if (!player) return;
    EpochKey key;
    std::memcpy(key.bytes.data(), bytes, key.bytes.size());
    player->giveKey(epoch, key);
}

// 1 while the player's game is under way (from the Enter that starts it to its end).
EMSCRIPTEN_KEEPALIVE int zv_in_game() { return playerGame() && playerGame()->inGame(); }

// The play time of the player's game under way (or last played), in milliseconds.
EMSCRIPTEN_KEEPALIVE double zv_play_ms() { return playerGame() ? static_cast<double>(playerGame()->gamePlayMs()) : 0; }

// The first epoch the player's game under way (or last played) keyed from its seed, or -1
// while every key it took up was given.
EMSCRIPTEN_KEEPALIVE double zv_keyed_locally_from() {
    const Game* player = playerGame();
    const auto from = player ? player->keyedLocallyFrom() : std::nullopt;
    return from ? static_cast<double>(*from) : -1;
}

EMSCRIPTEN_KEEPALIVE const std::uint8_t* zv_stream() { return liveStream().data; }

EMSCRIPTEN_KEEPALIVE std::size_t zv_stream_size() { return liveStream().size; }

// The bytes of the last finished game's replay, valid until the next game ends.
EMSCRIPTEN_KEEPALIVE const std::uint8_t* zv_last_replay() {
    return playerGame() ? playerGame()->lastReplay().data() : nullptr;
}

EMSCRIPTEN_KEEPALIVE std::size_t zv_last_replay_size() {
    return playerGame() ? playerGame()->lastReplay().size() : 0;
}

// A finger of the page's touch controls coming down (lifted 0) or lifting (1) in a zone:
// 0, 1, 2 the left, middle and right third of the game, 3 a second finger. What it types
// is the game's table (app/Gamepad.h), beside the pad's.
EMSCRIPTEN_KEEPALIVE void zv_touch(int zone, int lifted) {
    if (zone < 0 || zone > 3) return;
    runningGame()->recordTouch(static_cast<TouchZone>(zone), lifted ? KeyAction::Release : KeyAction::Press);
}

// Watches the replay whose `size` bytes the page wrote at `data` (in zv_buffer's room) as
// --replay does, the page's frames going on. Bytes that are no replay this game can play
// give the reader's sentence and change nothing; otherwise null. Before the program has
// started it only reads them (the page then starts the program and calls again).
EMSCRIPTEN_KEEPALIVE const char* zv_watch(const std::uint8_t* data, std::size_t size) {
    auto next = std::make_unique<Watching>();
    next->read = replay::decode(data, size);
    static std::string refusal;
    refusal = next->read.message;
    Game* live = playerGame();
    if (!next->read.ok()) return refusal.c_str();
    if (!live) return nullptr;
    live->stop();
    next->live = live;
    next->game = std::make_unique<Game>(live->sound(), playbackOptions(next->read.replay));
    next->player = std::make_unique<ReplayPlayer>(*next->game, next->read.replay);
    watching = std::move(next);
    attachGame(*watching->game);
    watchReplay(*watching->game, *watching->player, leaveWatching);
    glutIdleFunc(onIdle);
    return nullptr;
}

// Leaves the replay being watched, as its q does (a tap, where there is no keyboard).
EMSCRIPTEN_KEEPALIVE void zv_leave_watch() {
    if (!watching) return;
    watching->game->stop();
    leaveWatching();
}

// Where the replay being watched stands: -1 while it plays (or none is watched), 0 once it
// has played to its end and says so, or the frame at which it diverged from the game.
EMSCRIPTEN_KEEPALIVE double zv_watch_end() {
    if (!watching || !watchOver()) return -1;
    return static_cast<double>(watching->player->divergedAt);
}

// The score of the game on the screen (the one watched, during a watch).
EMSCRIPTEN_KEEPALIVE std::uint32_t zv_score() { return runningGame() ? runningGame()->session().score : 0; }

// The screen shown, as the page is told of it: for the browser tests.
EMSCRIPTEN_KEEPALIVE int zv_screen() { return screenShown(); }

}  // extern "C"
