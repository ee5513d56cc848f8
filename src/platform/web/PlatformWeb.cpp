// The browser page's side of the platform seam. The page (web/index.html) starts the
// program on the player's first key or tap, so that the browser lets sound start, and
// only once its worker (web/sounds.js, the desktop's generator built on its own) has made
// the twelve sounds and the page has handed them in (zv_add_sound, web/alut/): the page
// links no file system, and the title's demo is carried inside the program; quitting stops the
// frames and hands the page its "Play again"; the high score and the replays of the last
// and the best game are kept in the browser's local storage. The page calls the exported zv_* functions (those that drive the game
// itself are the app's, in app/WebExports.cpp).
#include "platform/Platform.h"
#include "replay/Replay.h"

#include "platform/web/ShippedDemo.h"

#include <GL/glut.h>
#include <emscripten.h>

namespace {

// The page shows its "game ended" line and "Play again".
EM_JS(void, tellPageGameEnded, (), {
    if (Module["onGameEnded"]) Module["onGameEnded"]();
});

// The kept score as a number, or -1 when none is kept or the stored text is not a
// plain count that fits 32 bits (a bad value counts as none).
EM_JS(double, readKeptScore, (), {
    try {
        var text = window.localStorage.getItem("zolga-virade.high-score");
        if (text === null || !/^[0-9]{1,10}$/.test(text)) return -1;
        var value = Number(text);
        return value <= 4294967295 ? value : -1;
    } catch (e) {
        return -1;  // storage switched off by the player: nothing is kept
    }
});

// True when the browser took it (storage switched off or full refuses it).
EM_JS(int, writeKeptScore, (double score), {
    try {
        window.localStorage.setItem("zolga-virade.high-score", String(score));
        return 1;
    } catch (e) {
        return 0;
    }
});

// The finished game's replay to the page (its "Download replay" link) and into local
// storage, in base64, as the last game and, with the high score, as the best. Storage that
// refuses it (full, or switched off) keeps what it held and costs a line on the console.
EM_JS(void, keepReplayInPage, (const unsigned char* data, int size, int best), {
    var bytes = HEAPU8.slice(data, data + size);
    if (Module["onReplayKept"]) Module["onReplayKept"](bytes);
    var text = "";
    for (var at = 0; at < size; at += 32768) text += String.fromCharCode.apply(null, bytes.subarray(at, at + 32768));
    text = btoa(text);
    (best ? ["last", "best"] : ["last"]).forEach(function (name) {
        try {
            window.localStorage.setItem("zolga-virade." + name + "-replay", text);
        } catch (e) {
            console.warn("Zolga Virade: the browser did not keep the " + name + " game's replay (" + e.name + ")");
        }
    });
});

// A kept replay's bytes, decoded from local storage into a buffer of the page's: their
// count, or -1 when none is kept (or storage is switched off, or it is not base64).
EM_JS(int, decodeKeptReplay, (int best), {
    try {
        var text = window.localStorage.getItem("zolga-virade." + (best ? "best" : "last") + "-replay");
        if (text === null) return -1;
        Module["keptReplayBytes"] = Uint8Array.from(atob(text), function (c) { return c.charCodeAt(0); });
        return Module["keptReplayBytes"].length;
    } catch (e) {
        return -1;
    }
});
EM_JS(void, copyKeptReplay, (unsigned char* into, int size), {
    HEAPU8.set(Module["keptReplayBytes"].subarray(0, size), into);
    delete Module["keptReplayBytes"];
});

// Full screen is the browser's: the whole page, which then fits the canvas to the screen.
EM_JS(void, requestPageFullScreen, (int on), {
    try {
        if (on && !document.fullscreenElement) document.documentElement.requestFullscreen().catch(function () {});
        if (!on && document.fullscreenElement) document.exitFullscreen().catch(function () {});
    } catch (e) {
    }
});

EM_JS(int, pageIsFullScreen, (), {
    return document.fullscreenElement ? 1 : 0;
});

// The step (a function of the program's) in a task of its own, through zv_take_turn.
EM_JS(void, takeTurnSoon, (void* step), {
    setTimeout(function () { _zv_take_turn(step); }, 0);
});

void (*hiddenListener)() = nullptr;                // not owned: the shell's callback
void (*padListener)(const PadState&) = nullptr;    // not owned: the shell's callback

}  // namespace

extern "C" {

// A step of platform::inTurns, and the next in its own task while steps remain.
EMSCRIPTEN_KEEPALIVE void zv_take_turn(bool (*step)()) {
    if (step()) platform::inTurns(step);
}

// The tab went to the background (the page hears the browser's visibilitychange).
EMSCRIPTEN_KEEPALIVE void zv_window_hidden() {
    if (hiddenListener) hiddenListener();
}

// One reading of the first connected gamepad, in the browser's standard layout: bit n of
// `buttons` is buttons[n], and the left stick's axes run from -1 to 1.
EMSCRIPTEN_KEEPALIVE void zv_pad(std::uint32_t buttons, float stickX, float stickY) {
    if (padListener) padListener(PadState{buttons, stickX, stickY});
}

}  // extern "C"

namespace platform {

std::string wholeGeometry(const char* geometry, int, int) { return geometry; }

// The page starts the program only once it has handed in the sounds its worker made.
void prepareSounds() {}

// Each step in a task of its own, queued behind whatever the page has waiting.
void inTurns(bool (*step)()) { takeTurnSoon(reinterpret_cast<void*>(step)); }

// A page cannot close itself: the frames stop and the page shows its ending line.
void quit() {
    glutIdleFunc(nullptr);
    tellPageGameEnded();
}

// Exported too, so that the browser tests can try the rule on the page's own storage.
EMSCRIPTEN_KEEPALIVE std::uint32_t keptHighScore() {
    const double kept = readKeptScore();
    return kept < 0 ? 0 : static_cast<std::uint32_t>(kept);
}

EMSCRIPTEN_KEEPALIVE bool keepHighScore(std::uint32_t score) {
    const double kept = readKeptScore();
    if (score == 0 || (kept >= 0 && score <= kept)) return false;  // only a real score that beats it
    return writeKeptScore(score) != 0;
}

void keepReplay(const std::vector<std::uint8_t>& replay, bool best) {
    keepReplayInPage(replay.data(), static_cast<int>(replay.size()), best ? 1 : 0);
}

std::vector<std::uint8_t> keptReplay(bool best) {
    // The replay reader's own limit, as on the desktop: a larger one is no replay.
    constexpr int kMostReplayBytes = static_cast<int>(replay::kMaxFileBytes);
    const int size = decodeKeptReplay(best ? 1 : 0);
    std::vector<std::uint8_t> bytes;
    if (size > 0 && size <= kMostReplayBytes) {
        bytes.resize(static_cast<std::size_t>(size));
        copyKeptReplay(bytes.data(), size);
    }
    return bytes;
}

const std::vector<std::uint8_t>* shippedDemo() {
    static const std::vector<std::uint8_t> demo(kShippedDemoBytes, kShippedDemoBytes + kShippedDemoSize);
    return &demo;
}

std::string replayFolder() { return ""; }

void watchWindowHidden(void (*hidden)()) { hiddenListener = hidden; }

// The page polls the browser's Gamepad API once a frame and calls zv_pad.
void watchGamepad(void (*read)(const PadState&)) { padListener = read; }

void setFullScreen(bool on) { requestPageFullScreen(on ? 1 : 0); }

bool isFullScreen() { return pageIsFullScreen() != 0; }

bool fitsField() { return false; }

void paceFrames(bool (*)()) {}

// The page's table is the page's own business (web/): the desktop's client has nothing to do here.
void openWorldTable(const std::string&, const std::string&) {}
std::optional<TableGame> nextTableGame(const std::string&) { return std::nullopt; }
std::vector<TableKey> tableKeys(const std::string&) { return {}; }
void streamToTable(const std::string&, const std::vector<std::uint8_t>&, std::uint64_t, std::optional<std::uint32_t>) {}
void submitToTable(const std::string&, const std::vector<std::uint8_t>&, std::size_t, std::optional<std::uint32_t>) {}
std::optional<std::string> tableVerdict() { return std::nullopt; }

}  // namespace platform
