// ALUT's four calls for the browser build: the device and context through the page's OpenAL
// (WebAudio.cpp), and WAV files read by WavReader. Built only into the page, which has
// no file system: the page hands each sound's bytes in (zv_add_sound) before the program
// starts, under the path the sound bank asks for ("Sounds/NAME.wav").
#include "AL/alut.h"

#include "WavReader.h"
#include "sound/SoundBank.h"

#include <emscripten.h>

#include <cstdlib>
#include <cstring>
#include <map>
#include <string>

namespace {

ALCdevice* device = nullptr;
ALCcontext* context = nullptr;

// The sounds the page handed in, by path.
std::map<std::string, std::vector<unsigned char>>& handedSounds() {
    static std::map<std::string, std::vector<unsigned char>> sounds;
    return sounds;
}

}  // namespace

extern "C" {

// The page hands in the sound file `name` (NAME.wav, as its worker made it): `size` bytes at
// `data`, copied. A name handed again replaces the bytes it had.
EMSCRIPTEN_KEEPALIVE void zv_add_sound(const char* name, const unsigned char* data, std::size_t size) {
    handedSounds()[std::string("Sounds/") + name].assign(data, data + size);
}

}  // extern "C"

bool soundFileReadable(const char* path) { return handedSounds().count(path) != 0; }

ALboolean alutInit(int*, char**) {
    if (device) return AL_FALSE;  // ALUT refuses a second init
    device = alcOpenDevice(nullptr);
    if (!device) return AL_FALSE;
    context = alcCreateContext(device, nullptr);
    if (!context || !alcMakeContextCurrent(context)) {
        if (context) alcDestroyContext(context);
        alcCloseDevice(device);
        device = nullptr, context = nullptr;
        return AL_FALSE;
    }
    return AL_TRUE;
}

ALboolean alutExit() {
    if (!device) return AL_FALSE;
    alcMakeContextCurrent(nullptr);
    alcDestroyContext(context);
    alcCloseDevice(device);
    device = nullptr, context = nullptr;
    return AL_TRUE;
}

void alutLoadWAVFile(ALbyte* fileName, ALenum* format, ALvoid** data, ALsizei* size, ALsizei* frequency,
                     ALboolean* loop) {
    *data = nullptr;  // on failure only the data is set, as ALUT does
    webalut::WavSamples wav;
    const auto handed = handedSounds().find(reinterpret_cast<const char*>(fileName));
    if (handed == handedSounds().end() || !webalut::readGeneratorWav(handed->second, wav)) return;
    void* copy = std::malloc(wav.data.size());
    if (!copy) return;
    std::memcpy(copy, wav.data.data(), wav.data.size());
    *data = copy;
    *format = AL_FORMAT_MONO16;
    *size = static_cast<ALsizei>(wav.data.size());
    *frequency = wav.rate;
    *loop = AL_FALSE;
}

void alutUnloadWAV(ALenum, ALvoid* data, ALsizei, ALsizei) { std::free(data); }
