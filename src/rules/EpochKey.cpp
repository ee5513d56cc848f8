#include "rules/EpochKey.h"

namespace {

// splitmix64's step: a counter advanced by the golden ratio, then mixed.
constexpr std::uint64_t kGolden = 0x9e3779b97f4a7c15u;

std::uint64_t mix(std::uint64_t z) {
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9u;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebu;
    return z ^ (z >> 31);
}

}  // namespace

EpochKey localEpochKey(std::uint64_t seed, std::uint32_t epoch) {
    // Each epoch's counter starts far from the next one's: two words a key, so 2 steps apart.
    std::uint64_t counter = seed + (2 * static_cast<std::uint64_t>(epoch) + 1) * kGolden;
    EpochKey key;
    for (int word = 0; word < 2; ++word, counter += kGolden) {
        const std::uint64_t v = mix(counter);
        for (int i = 0; i < 8; ++i) key.bytes[8 * word + i] = static_cast<std::uint8_t>(v >> (8 * i));
    }
    return key;
}
