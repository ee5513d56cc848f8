// The toolkit's wrapping 32-bit millisecond count, extended to the game's 64-bit clock.
#include "core/Clock.h"

#include <GL/glut.h>

namespace {

struct GameClock {
    bool started = false;
    std::uint32_t lastCount = 0;  // the toolkit's count at the previous read
    std::int64_t now = 0;         // the game's time at the previous read
};

GameClock gameClock;

}  // namespace

std::int64_t elapsedMs() {
    const auto count = static_cast<std::uint32_t>(glutGet(GLUT_ELAPSED_TIME));
    if (!gameClock.started) {
        gameClock.started = true;
        gameClock.now = static_cast<std::int32_t>(count);
    } else {
        // Unsigned, the difference is right across the wrap and for any gap up to 49.7 days.
        gameClock.now += count - gameClock.lastCount;
    }
    gameClock.lastCount = count;
    return gameClock.now;
}

void restartClock() { gameClock = GameClock{}; }
