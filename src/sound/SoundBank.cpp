// The sound bank: opens the audio device through ALUT, keeps one OpenAL buffer
// and one source per loaded sound, and plays them by SoundId.
#include "sound/SoundBank.h"

#include <AL/alc.h>
#include <AL/alut.h>

#include <string>
#include <new>

namespace {

// The files, indexed by SoundId; relative to the working directory.
const std::string* soundPaths() {
    static const std::string* const paths = [] {
        static std::string table[soundCount];
        for (int i = 0; i < soundCount; ++i) table[i] = std::string("Sounds/") + kSoundNames[i] + ".wav";
        return table;
    }();
    return paths;
}

// Reads one WAV file with ALUT. Every output starts at zero: on failure ALUT sets
// only the data pointer (to null) and leaves the others as they were.
struct WavData {
    ALenum format = 0;
    ALvoid* data = nullptr;
    ALsizei size = 0;
    ALsizei frequency = 0;
    ALboolean loop = AL_FALSE;  // read but not used
};

// ALUT's WAV loader is marked deprecated, but it is the reader the game is built on.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
WavData loadWav(const char* path) {
    WavData wav;
    alutLoadWAVFile(reinterpret_cast<ALbyte*>(const_cast<char*>(path)), &wav.format, &wav.data, &wav.size, &wav.frequency, &wav.loop);
    return wav;
}

void unloadWav(WavData& wav) { alutUnloadWAV(wav.format, wav.data, wav.size, wav.frequency); }
#pragma GCC diagnostic pop

// Deletes the names of a sound that failed part way (source first: a buffer still
// attached to a source cannot be deleted), then clears the error this may raise.
void deleteNames(ALuint buffer, ALuint source) {
    if (source != 0 && alIsSource(source)) alDeleteSources(1, &source);
    if (buffer != 0 && alIsBuffer(buffer)) alDeleteBuffers(1, &buffer);
    alGetError();
}

}  // namespace

SoundBank::~SoundBank() {
    for (auto& entry : sounds) {
        alDeleteSources(1, &entry.second->source);
        alDeleteBuffers(1, &entry.second->buffer);
        entry.second.reset();
    }
    sounds.clear();
    if (deviceOpen) alutExit();
    deviceOpen = false;
}

void SoundBank::loadAll(int* argc, char** argv) {
    if (!open(argc, argv)) return;  // no audio device (the game runs silently), or loaded already
    while (loadNext()) {
    }
}

bool SoundBank::open(int* argc, char** argv) {
    if (deviceOpen) return false;
    deviceOpen = alutInit(argc, argv) == AL_TRUE;
    if (!deviceOpen) return false;
    const ALfloat zero[3] = {0.0f, 0.0f, 0.0f};
    const ALfloat orientation[6] = {0.0f, 0.0f, -1.0f, 0.0f, 1.0f, 0.0f};  // "at", then "up"
    alListenerfv(AL_POSITION, zero);
    alListenerfv(AL_VELOCITY, zero);
    alListenerfv(AL_ORIENTATION, orientation);
    alListenerf(AL_GAIN, 0.3f);
    return true;
}

bool SoundBank::outputSilent() const {
    if (!deviceOpen) return true;
    ALCdevice* device = alcGetContextsDevice(alcGetCurrentContext());
    const ALCchar* name = device ? alcGetString(device, ALC_DEVICE_SPECIFIER) : nullptr;
    // The name OpenAL Soft gives its null output.
    return name && std::string(name) == "No Output";
}

void SoundBank::load(SoundId id) {
    const int index = static_cast<int>(id);
    if (!deviceOpen || index < 0 || index >= soundCount || tried[index]) return;
    tried[index] = true;
    if (std::unique_ptr<LoadedSound> sound = loadSound(id)) sounds.emplace(id, std::move(sound));
}

bool SoundBank::loadNext() {
    if (!deviceOpen) return false;
    while (nextToTry < soundCount && tried[nextToTry]) ++nextToTry;
    if (nextToTry < soundCount) load(static_cast<SoundId>(nextToTry));
    while (nextToTry < soundCount && tried[nextToTry]) ++nextToTry;
    return nextToTry < soundCount;
}

void SoundBank::play(SoundId id, Playback playback) {
    const LoadedSound* sound = find(id);
    if (!sound) return;
    alSourcei(sound->source, AL_LOOPING, playback == Playback::Loop ? AL_TRUE : AL_FALSE);
    alSourcePlay(sound->source);
}

void SoundBank::stop(SoundId id) {
    if (const LoadedSound* sound = find(id)) alSourceStop(sound->source);
}

bool SoundBank::isPlaying(SoundId id) const {
    const LoadedSound* sound = find(id);
    if (!sound) return false;
    ALint state = AL_INITIAL;
    alGetSourcei(sound->source, AL_SOURCE_STATE, &state);
    return state == AL_PLAYING;
}

const char* SoundBank::soundPath(SoundId id) {
    const int index = static_cast<int>(id);
    return index >= 0 && index < soundCount ? soundPaths()[index].c_str() : "";
}

const LoadedSound* SoundBank::find(SoundId id) const {
    const auto it = sounds.find(id);
    return it == sounds.end() ? nullptr : it->second.get();
}

std::unique_ptr<LoadedSound> SoundBank::loadSound(SoundId id) {
    if (!soundFileReadable(soundPath(id))) return nullptr;  // left out, as if it were missing

    ALuint buffer = 0;
    alGenBuffers(1, &buffer);
    if (alGetError() != AL_NO_ERROR) return nullptr;

    WavData wav = loadWav(soundPath(id));
    if (!wav.data) {  // missing or unreadable: no sample data came back
        deleteNames(buffer, 0);
        return nullptr;
    }
    alBufferData(buffer, wav.format, wav.data, wav.size, wav.frequency);
    unloadWav(wav);

    ALuint source = 0;
    alGenSources(1, &source);
    if (alGetError() != AL_NO_ERROR) {  // also reports a rejected upload
        deleteNames(buffer, source);
        return nullptr;
    }

    const ALfloat zero[3] = {0.0f, 0.0f, 0.0f};
    alSourcei(source, AL_BUFFER, static_cast<ALint>(buffer));
    alSourcef(source, AL_PITCH, 1.0f);
    alSourcef(source, AL_GAIN, 1.0f);
    alSourcefv(source, AL_POSITION, zero);
    alSourcefv(source, AL_VELOCITY, zero);
    alSourcei(source, AL_LOOPING, AL_FALSE);
    if (alGetError() != AL_NO_ERROR) {
        deleteNames(buffer, source);
        return nullptr;
    }

    std::unique_ptr<LoadedSound> sound(new (std::nothrow) LoadedSound{buffer, source});
    if (!sound) deleteNames(buffer, source);
    return sound;
}
