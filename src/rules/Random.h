// The game's own random numbers: O'Neill's PCG32 (64-bit state, XSH-RR output). Every
// build, desktop and page alike, draws the same sequence from the same seed, which the C
// library's rand() does not promise; a recorded game keeps its seed and plays again
// exactly.
#pragma once

#include <cstdint>

struct EpochKey;

class Random {
public:
    // The stream every game draws from; the seed alone tells one game from another.
    static constexpr std::uint64_t kGameStream = 0x5a56u;

    explicit Random(std::uint64_t seed, std::uint64_t stream = kGameStream);

    // Starts the sequence again from an epoch's key: its first 8 bytes (least significant
    // first) are the seed, the next 8 the stream, as the constructor takes them.
    void rekey(const EpochKey& key);

    // The next 32 bits of the sequence.
    std::uint32_t next();

    // A whole number in 0..n-1, each equally likely. Draws below 2^32 mod n are thrown
    // away and drawn again (so that the rest divide evenly into n), then the draw is
    // taken mod n: integer steps only, so every build maps alike. below(0) is 0 and
    // draws nothing.
    std::uint32_t below(std::uint32_t n);

    // The whole state, so that it can feed the game's state hash.
    std::uint64_t state() const { return state_; }
    std::uint64_t increment() const { return increment_; }

private:
    std::uint64_t state_ = 0;
    std::uint64_t increment_ = 0;
};
