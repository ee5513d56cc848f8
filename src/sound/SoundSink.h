// Where the update plays its sounds: the sound bank in the game, a silent sink headless.
#pragma once

#include "sound/SoundId.h"

// Whether a sound plays once or loops until stopped.
enum class Playback { Once, Loop };

class SoundSink {
public:
    virtual ~SoundSink() = default;
    // Starts the sound from its beginning (restarting it if playing).
    virtual void play(SoundId id, Playback playback) = 0;
    virtual void stop(SoundId id) = 0;
    virtual bool isPlaying(SoundId id) const = 0;
};

// Plays nothing: for a game run without audio (tests of the update, benchmarks).
class Silence : public SoundSink {
public:
    void play(SoundId, Playback) override {}
    void stop(SoundId) override {}
    bool isPlaying(SoundId) const override { return false; }
};
