// The desktop's side of the platform seam: sounds from disk, quitting exits, the high
// score in the player's data folder, and the toolkit calls a browser's GLUT lacks.
#include "platform/Platform.h"
#include "platform/desktop/Pacing.h"
#include "platform/desktop/WorldTable.h"
#include "replay/Replay.h"

#include "store/HighScoreFile.h"

#include <GL/freeglut.h>
#include <dlfcn.h>
#include <X11/Xutil.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

namespace platform {
namespace {

// The store for the data folder the environment names now (read again on each use, so a
// test can point XDG_DATA_HOME elsewhere); null without a home folder.
HighScoreFile* highScoreFile() {
    static std::unique_ptr<HighScoreFile> file;
    static bool saidNoHome = false;
    const std::string folder = highScoreFolder(std::getenv("XDG_DATA_HOME"), std::getenv("HOME"));
    if (folder.empty()) {
        if (!saidNoHome) std::fprintf(stderr, "zolga-virade: no home folder: the high score is not kept\n");
        saidNoHome = true;
        file.reset();
    } else if (!file || file->folder() != folder) {
        file = std::make_unique<HighScoreFile>(folder);
    }
    return file.get();
}

void (*windowHidden)() = nullptr;

void onWindowStatus(int status) {
    const bool hidden = status == GLUT_HIDDEN || status == GLUT_FULLY_COVERED;
    noteWindowShown(!hidden);
    if (hidden && windowHidden) windowHidden();
}

void (*gamepadRead)(const PadState&) = nullptr;

// freeglut's joystick on Linux reports the joystick driver's button numbers and the
// first three axes scaled to -1000..1000. The Linux gamepad drivers number A (cross) 0,
// B (circle) 1 and Start 7 on the Xbox layout most pads follow; a PlayStation pad under
// the joystick driver numbers its buttons otherwise (7 is R2 there, Start 9), so on such
// a pad R2 pauses. A d-pad comes as axes beyond the third, which freeglut does not pass
// on, so the left stick steers.
constexpr unsigned kJoystickSouth = 1u << 0, kJoystickEast = 1u << 1, kJoystickStart = 1u << 7;
constexpr float kJoystickRange = 1000.0f;
constexpr int kJoystickPollMs = 16;

// freeglut calls the joystick callback once for each device on a poll, with no device
// number, and not at all for a device that stopped reporting (unplugged). So the game
// runs the polls itself, on a timer, and hears where each begins and ends: the devices
// of one poll make one reading (a button held on any, the stick furthest from centre),
// and a poll that hears none reads as a resting pad.
PadState polled;

void onJoystick(unsigned buttons, int x, int y, int) {
    if (buttons & kJoystickSouth) polled.buttons |= PadSouth;
    if (buttons & kJoystickEast) polled.buttons |= PadEast;
    if (buttons & kJoystickStart) polled.buttons |= PadStart;
    const float stickX = static_cast<float>(x) / kJoystickRange, stickY = static_cast<float>(y) / kJoystickRange;
    if (stickX * stickX + stickY * stickY > polled.stickX * polled.stickX + polled.stickY * polled.stickY) {
        polled.stickX = stickX;
        polled.stickY = stickY;
    }
}

void pollGamepad(int) {
    polled = PadState{};
    glutForceJoystickFunc();
    if (gamepadRead) gamepadRead(polled);
    glutTimerFunc(kJoystickPollMs, pollGamepad, 0);
}

struct WindowPlace {
    int x = 0, y = 0, width = 800, height = 600;
};
WindowPlace windowed;

}  // namespace

std::string wholeGeometry(const char* geometry, int width, int height) {
    int x = 0, y = 0;
    unsigned parsedWidth = 0, parsedHeight = 0;
    const int parts = XParseGeometry(geometry, &x, &y, &parsedWidth, &parsedHeight);
    if (parts == NoValue) {
        std::fprintf(stderr, "zolga-virade: -geometry '%s' is not WxH+X+Y: the window keeps its own size and place\n",
                     geometry);
        return std::to_string(width) + "x" + std::to_string(height);
    }
    std::string whole = std::to_string((parts & WidthValue) ? parsedWidth : static_cast<unsigned>(width)) + "x" +
                        std::to_string((parts & HeightValue) ? parsedHeight : static_cast<unsigned>(height));
    // The place as written: its signs say which edges it counts from.
    const std::string given = geometry;
    const std::size_t place = given.find_first_of("+-");
    if (place != std::string::npos) whole += given.substr(place);
    return whole;
}

namespace {

void dropAlsaError(const char*, int, const char*, int, const char*, ...) {}

}  // namespace

// With no sound device the audio libraries would each say so, a dozen lines between them;
// the game says it once itself. ALSA's lines go to a handler that drops them, set through
// the library OpenAL Soft loads (looked up at run time: the game does not link ALSA, and a
// machine without it has nothing to quiet), and OpenAL Soft logs nothing unless the player
// asks for it with ALSOFT_LOGLEVEL.
void prepareSounds() {
    setenv("ALSOFT_LOGLEVEL", "0", 0);
    if (void* alsa = dlopen("libasound.so.2", RTLD_LAZY | RTLD_GLOBAL)) {
        using Handler = void (*)(const char*, int, const char*, int, const char*, ...);
        if (auto set = reinterpret_cast<int (*)(Handler)>(dlsym(alsa, "snd_lib_error_set_handler"))) set(dropAlsaError);
    }
}

void inTurns(bool (*step)()) {
    while (step()) {
    }
}

void quit() {
    waitForTableSubmissions();
    std::exit(0);
}

std::uint32_t keptHighScore() {
    HighScoreFile* file = highScoreFile();
    return file ? file->read() : 0;
}

bool keepHighScore(std::uint32_t score) {
    HighScoreFile* file = highScoreFile();
    return file && file->keep(score);
}

// The demo lies beside the game, with the sounds.
const std::vector<std::uint8_t>* shippedDemo() { return nullptr; }

std::string replayFolder() {
    const std::string folder = highScoreFolder(std::getenv("XDG_DATA_HOME"), std::getenv("HOME"));
    return folder.empty() ? folder : folder + "/replays";
}

void keepReplay(const std::vector<std::uint8_t>& replay, bool best) {
    const std::string folder = replayFolder();
    if (folder.empty()) return;  // no home folder: said once with the high score
    for (const char* name : {"last.zvr", "best.zvr"}) {
        if (name[0] == 'b' && !best) break;
        std::string failure;
        if (!writeFileAtomically(folder, folder + "/" + name, replay.data(), replay.size(), failure))
            std::fprintf(stderr, "zolga-virade: cannot keep the replay: %s\n", failure.c_str());
    }
}

std::vector<std::uint8_t> keptReplay(bool best) {
    // The replay reader's own limit: a larger file is no replay, and is not read whole.
    constexpr std::size_t kMostReplayBytes = replay::kMaxFileBytes;
    std::vector<std::uint8_t> bytes;
    const std::string folder = replayFolder();
    if (folder.empty()) return bytes;
    const std::string path = folder + (best ? "/best.zvr" : "/last.zvr");
    std::string failure;
    if (!readKeptFile(path, kMostReplayBytes, bytes, failure) && !failure.empty())
        std::fprintf(stderr, "zolga-virade: %s: %s\n", path.c_str(), failure.c_str());
    return bytes;
}

void watchWindowHidden(void (*hidden)()) {
    windowHidden = hidden;
    glutWindowStatusFunc(onWindowStatus);
}

void watchGamepad(void (*read)(const PadState&)) {
    gamepadRead = read;
    glutJoystickFunc(onJoystick, 0);  // no polls of the toolkit's own: pollGamepad runs them
    glutTimerFunc(kJoystickPollMs, pollGamepad, 0);
}

bool isFullScreen() { return glutGet(GLUT_FULL_SCREEN) != 0; }

bool fitsField() { return isFullScreen() || playsForTable(); }

void setFullScreen(bool on) {
    if (on) {
        windowed = {glutGet(GLUT_WINDOW_X), glutGet(GLUT_WINDOW_Y), glutGet(GLUT_WINDOW_WIDTH),
                    glutGet(GLUT_WINDOW_HEIGHT)};
        glutFullScreen();
    } else {
        glutLeaveFullScreen();
        glutReshapeWindow(windowed.width, windowed.height);
        glutPositionWindow(windowed.x, windowed.y);
    }
}

}  // namespace platform
