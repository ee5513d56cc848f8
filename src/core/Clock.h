// The game's millisecond clock and the deadlines kept on it. The toolkit counts elapsed
// milliseconds in a signed 32-bit integer that wraps from its largest value to its
// smallest after about 24.8 days of running. The game never uses that count directly:
// each read adds the count's difference since the previous read, taken modulo 2^32, to a
// 64-bit time. The shell reads the clock once a frame, on every screen, so reads come
// milliseconds apart, and even a process stopped for up to 49.7 days between two reads
// comes back to the right time. The game's clock only moves forward and never wraps, so
// deadlines and frame times are plain arithmetic on it.
#pragma once

#include <cstdint>

class Clock {
public:
    // The game's time in milliseconds for the toolkit's count `toolkitMs`: at the first
    // read, the count itself; after it, the time since then added on.
    std::int64_t read(std::uint32_t toolkitMs);

private:
    bool started = false;
    std::uint32_t lastCount = 0;  // the toolkit's count at the previous read
    std::int64_t now = 0;         // the game's time at the previous read
};

// True once the deadline has passed, that is once it lies strictly before `now`.
constexpr bool isDue(std::int64_t deadline, std::int64_t now) { return deadline < now; }
