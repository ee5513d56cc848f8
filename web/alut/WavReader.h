// Reads the one WAV format the game's sound generator writes: RIFF/WAVE, PCM 16-bit
// mono, the plain 44-byte header, nothing after the samples. Anything else is refused,
// as ALUT refuses a file it cannot read, and that sound stays silent.
#pragma once

#include <cstdint>
#include <vector>

namespace webalut {

struct WavSamples {
    std::int32_t rate = 0;            // samples per second
    std::vector<unsigned char> data;  // the 16-bit little-endian samples, as in the file
};

// True with `out` filled when `bytes` are a whole file of that format.
bool readGeneratorWav(const std::vector<unsigned char>& bytes, WavSamples& out);

}  // namespace webalut
