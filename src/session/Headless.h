// A game of play with no window, clock or sound device: the session with its own random
// source and frame, stepped by hand. What tests of the update, benchmarks and runs without
// a display drive; `HeadlessPlay play(seed);` is a new game on level 1.
#pragma once

#include "rules/Random.h"
#include "session/GameSession.h"
#include "sound/SoundSink.h"

#include <cstdint>

class HeadlessPlay {
public:
    // A new game in a window of this size at `startMs` on the game's clock, with the music
    // off, playing through `sound` (silent when null).
    explicit HeadlessPlay(std::uint64_t seed, std::int32_t width = 800, std::int32_t height = 600,
                          std::int64_t startMs = 1000, SoundSink* sound = nullptr)
        : random(seed) {
        frame.now = startMs;
        frame.windowWidth = width;
        frame.windowHeight = height;
        frame.random = &random;
        frame.sound = sound ? sound : &silence;
        session.musicOn = false;
        session.newGame(frame);
    }

    // Moves the clock on by `ms` and updates one frame; false once the last ship is lost.
    bool step(std::uint32_t ms) {
        frame.now += ms;
        frame.stepMs = ms;
        return session.update(frame);
    }

    Silence silence;
    Random random;
    Frame frame;  // the frame handed to the session: its time and window
    GameSession session;
};
