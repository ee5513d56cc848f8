// A 64-bit fingerprint of the game's state (FNV-1a, 64-bit), for the checkpoints of a
// replay: two runs agree when their hashes do. Each value goes in at a fixed width,
// least significant byte first, so the hash is the same on every build whatever the
// machine's byte order or the width of its int; floats go in as their bit patterns.
// The order in which the game feeds its fields is part of the rules (see RulesVersion.h).
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

class StateHash {
public:
    StateHash& add(std::uint8_t v) {
        value_ = (value_ ^ v) * kPrime;
        return *this;
    }
    StateHash& add(bool v) { return add(static_cast<std::uint8_t>(v ? 1 : 0)); }
    StateHash& add(std::uint16_t v) { return addBytes(v, 2); }
    StateHash& add(std::uint32_t v) { return addBytes(v, 4); }
    StateHash& add(std::uint64_t v) { return addBytes(v, 8); }
    StateHash& add(std::int32_t v) { return add(static_cast<std::uint32_t>(v)); }
    StateHash& add(std::int64_t v) { return add(static_cast<std::uint64_t>(v)); }
    StateHash& add(float v) {
        std::uint32_t bits;
        std::memcpy(&bits, &v, sizeof bits);
        return add(bits);
    }
    // Callers name the width of anything else: no int, long or size_t, whose width varies.
    template <typename T>
    StateHash& add(T) = delete;

    std::uint64_t value() const { return value_; }

private:
    static constexpr std::uint64_t kOffsetBasis = 0xcbf29ce484222325u;
    static constexpr std::uint64_t kPrime = 0x100000001b3u;

    StateHash& addBytes(std::uint64_t v, std::size_t bytes) {
        for (std::size_t i = 0; i < bytes; ++i) add(static_cast<std::uint8_t>(v >> (8 * i)));
        return *this;
    }

    std::uint64_t value_ = kOffsetBasis;
};
