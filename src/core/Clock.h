// The game's millisecond clock and the deadlines kept on it. The toolkit counts elapsed
// milliseconds in a signed 32-bit integer that wraps from its largest value to its
// smallest after about 24.8 days of running. The game never uses that count directly:
// each read adds the count's difference since the previous read, taken modulo 2^32, to a
// 64-bit time. Every playing frame reads the clock, paused or not, so reads come
// milliseconds apart, and even a process stopped for up to 49.7 days between two reads
// comes back to the right time. The game's clock only moves forward and never wraps, so
// deadlines and frame times are plain arithmetic on it.
#pragma once

#include <cstdint>

// The game's time in milliseconds: at the first read, the toolkit's count; after it, the
// time since then added on.
std::int64_t elapsedMs();

// Forgets the readings so far: the next read starts the clock again at the toolkit's
// count, as at start-up (for tests, whose fake toolkit clock is set anew for each case).
void restartClock();

// True once the deadline has passed, that is once it lies strictly before `now`.
constexpr bool isDue(std::int64_t deadline, std::int64_t now) { return deadline < now; }
