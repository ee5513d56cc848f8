// Play time cut into epochs, each with a key that re-seeds the game's random numbers when
// play reaches it (rules version 2 on). A server that holds the keys back until play reaches
// them leaves a player, or a bot, no more than an epoch or two of its future to foresee.
#pragma once

#include <array>
#include <cstdint>

// The length of an epoch, in milliseconds of play.
constexpr std::uint32_t kEpochMs = 1000;

struct EpochKey {
    std::array<std::uint8_t, 16> bytes{};

    bool operator==(const EpochKey& o) const { return bytes == o.bytes; }
    bool operator!=(const EpochKey& o) const { return !(*this == o); }
};

// The key a game uses when no server gives one: a fixed mix of the game's seed and the
// epoch (integer steps only, the same on every build). Anyone can compute it: a game keyed
// this way is no secret to a bot.
EpochKey localEpochKey(std::uint64_t seed, std::uint32_t epoch);
