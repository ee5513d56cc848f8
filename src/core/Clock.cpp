// The toolkit's wrapping 32-bit millisecond count, extended to the game's 64-bit clock.
#include "core/Clock.h"

std::int64_t Clock::read(std::uint32_t count) {
    if (!started) {
        started = true;
        now = static_cast<std::int32_t>(count);
    } else {
        // Unsigned, the difference is right across the wrap and for any gap up to 49.7 days.
        now += count - lastCount;
    }
    lastCount = count;
    return now;
}
