/*
 * Draws a repeatable sequence of 32-bit numbers from a 64-bit state, where construction and
 * rekey() share one seeding and below() may use up several draws.
 */
#include "rules/Random.h"

#include "rules/EpochKey.h"

namespace {
constexpr std::uint64_t kMultiplier = 6364136223846793005u;
}

// The increment is forced odd, without which the state would not run through all 2^64 values.
Random::Random(std::uint64_t seed, std::uint64_t stream) : increment_((stream << 1u) | 1u) {
    // The reference seeding: step once from zero, add the seed, step again, so that
    // nearby seeds start far apart.
    next();
    state_ += seed;
    next();
}

void Random::rekey(const EpochKey& key) {
    std::uint64_t words[2] = {0, 0};
    for (int i = 0; i < 16; ++i) words[i / 8] |= static_cast<std::uint64_t>(key.bytes[i]) << (8 * (i % 8));
    *this = Random(words[0], words[1]);
}

std::uint32_t Random::next() {
    const std::uint64_t old = state_;
    state_ = old * kMultiplier + increment_;
    const auto xorShifted = static_cast<std::uint32_t>(((old >> 18u) ^ old) >> 27u);
    const auto rotation = static_cast<std::uint32_t>(old >> 59u);
    // The mask keeps the left shift at 0, not 32, when the rotation is 0.
    return (xorShifted >> rotation) | (xorShifted << ((0u - rotation) & 31u));
}

std::uint32_t Random::below(std::uint32_t n) {
    if (n == 0) return 0;
    // This is 2^32 mod n in 32-bit arithmetic: for n = 6 it is 4, so draws 0 to 3 are redrawn.
    const std::uint32_t threshold = (0u - n) % n;
    for (;;) {
        const std::uint32_t r = next();
        if (r >= threshold) return r % n;
    }
}
