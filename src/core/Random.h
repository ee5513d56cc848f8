// The game's one source of random numbers. Every draw of the update goes through the
// one Random the game owns and hands through the frame, so that a seed decides a game.
// Backed by the C library's rand (draws 0..32767), seeded once when the game starts.
#pragma once

#include <cstdlib>

class Random {
public:
    explicit Random(unsigned seed) { std::srand(seed); }
    Random(const Random&) = delete;
    Random& operator=(const Random&) = delete;

    // Starts the sequence again from `seed`.
    void reseed(unsigned seed) { std::srand(seed); }
    // The next draw, 0..32767.
    int next() { return std::rand(); }
};
