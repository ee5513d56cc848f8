// ALUT's four calls for the browser build: the device and context through OpenAL (Web
// Audio underneath), and WAV files read by WavReader. Built only into the page.
#include "AL/alut.h"

#include "WavReader.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

ALCdevice* device = nullptr;
ALCcontext* context = nullptr;

std::vector<unsigned char> readWholeFile(const char* path) {
    std::vector<unsigned char> bytes;
    FILE* f = std::fopen(path, "rb");
    if (!f) return bytes;
    unsigned char chunk[16384];
    std::size_t got = 0;
    while ((got = std::fread(chunk, 1, sizeof chunk, f)) > 0) bytes.insert(bytes.end(), chunk, chunk + got);
    std::fclose(f);
    return bytes;
}

}  // namespace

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
    if (!webalut::readGeneratorWav(readWholeFile(reinterpret_cast<const char*>(fileName)), wav)) return;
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
