// The backend of a program with no window, sound device or storage of its own: the
// verifier that the page's build runs under Node. It plays recorded games only, which keep
// nothing and never leave full screen or quit the program; a call that would is answered
// as a window that is never full screen and a store that keeps nothing would answer it.
#include "platform/Platform.h"

#include <cstdlib>

namespace platform {

std::string wholeGeometry(const char* geometry, int, int) { return geometry; }

void prepareSounds() {}

void inTurns(bool (*step)()) {
    while (step()) {
    }
}

void quit() { std::exit(0); }

std::uint32_t keptHighScore() { return 0; }

bool keepHighScore(std::uint32_t) { return false; }

void keepReplay(const std::vector<std::uint8_t>&, bool) {}

std::vector<std::uint8_t> keptReplay(bool) { return {}; }

std::string replayFolder() { return ""; }

const std::vector<std::uint8_t>* shippedDemo() { return nullptr; }

void watchWindowHidden(void (*)()) {}

void watchGamepad(void (*)(const PadState&)) {}

void setFullScreen(bool) {}

bool isFullScreen() { return false; }

}  // namespace platform
