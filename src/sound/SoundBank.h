// The audio device and the bank of twelve sounds, one OpenAL buffer and one
// source per sound. Every other part of the game plays sounds by SoundId only.
#pragma once

#include "sound/SoundSink.h"

#include <AL/al.h>

#include <map>
#include <memory>

// Whether the sound file at `path` can be read whole. On the desktop (SoundFile.cpp) a
// regular file, or a link to one: a pipe or a device in a sound's place would block the
// loader for ever or feed it without end, and a folder cannot be read at all. The page,
// which has no files, answers for the sounds it was handed in memory (web/alut/).
bool soundFileReadable(const char* path);

// One loaded sound: its buffer and the one source bound to it.
struct LoadedSound {
    ALuint buffer = 0;
    ALuint source = 0;
};

class SoundBank : public SoundSink {
public:
    SoundBank() = default;
    // Deletes every loaded source and buffer in ascending id order, then closes the device.
    ~SoundBank() override;
    SoundBank(const SoundBank&) = delete;
    SoundBank& operator=(const SoundBank&) = delete;

    // Opens the audio device and loads the twelve sounds from "Sounds/"; a sound that
    // fails to load is left out silently. Without a device nothing loads. Runs once:
    // a later call does nothing.
    void loadAll(int* argc, char** argv);
    // The same in steps, for a caller that spreads the loading out: open() opens the
    // device (false without one, or when it is open already), load() loads one sound, and
    // loadNext() the next one in id order not tried yet, answering whether any remain.
    // Nothing loads before open(); a sound is tried once.
    bool open(int* argc, char** argv);
    // True when the device open() opened plays nowhere: OpenAL Soft's silent output, which
    // it falls back to when no sound device answers.
    bool outputSilent() const;
    void load(SoundId id);
    bool loadNext();
    // Starts the sound from its beginning (restarting it if playing); a loop holds until the next play.
    void play(SoundId id, Playback playback) override;
    // Stops the sound; an id that did not load does nothing.
    void stop(SoundId id) override;
    // True while the sound's source is playing; false for an id that did not load.
    bool isPlaying(SoundId id) const override;

    // The table's relative path of the sound's file; "" for an id outside 0 to 11.
    static const char* soundPath(SoundId id);

    // How many sounds are loaded (for tests and diagnostics).
    std::size_t loadedCount() const { return sounds.size(); }
    // The loaded record of a sound, or null (for tests).
    const LoadedSound* find(SoundId id) const;

private:
    // Creates the buffer and source of one sound; null when anything fails (nothing leaks).
    std::unique_ptr<LoadedSound> loadSound(SoundId id);

    std::map<SoundId, std::unique_ptr<LoadedSound>> sounds;  // only the sounds that loaded
    bool deviceOpen = false;                                 // alutInit succeeded
    bool tried[soundCount] = {};                             // load() has run for the id
    int nextToTry = 0;                                       // loadNext()'s place in the ids
};
