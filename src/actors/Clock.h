// The toolkit's millisecond clock and the deadlines the game keeps on it. The clock is a
// signed 32-bit count that wraps from its largest value to its smallest after about 24.8
// days of running; every deadline and comparison here wraps with it, so timers keep
// working across the wrap and a sum never overflows.
#pragma once

#include <cstdint>

// The toolkit's elapsed time in milliseconds.
std::int32_t elapsedMs();

// Milliseconds from `since` to `now` on the wrapping clock; negative when `since` is later.
constexpr std::int32_t msBetween(std::int32_t since, std::int32_t now) {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(now) - static_cast<std::uint32_t>(since));
}

// The deadline `ms` milliseconds after `now`, wrapping with the clock.
constexpr std::int32_t after(std::int32_t now, std::int32_t ms) {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(now) + static_cast<std::uint32_t>(ms));
}

// True once the deadline has passed, that is once it lies strictly before `now`.
constexpr bool isDue(std::int32_t deadline, std::int32_t now) { return msBetween(deadline, now) > 0; }
