/*
 * Builds a complete WAV file in memory and writes byte buffers to disk. wavFile lays out the
 * header field by field through putLE, then appends the samples.
 */
#include "soundgen/Wav.h"

#include "soundgen/Synth.h"

#include <cstdio>

namespace soundgen {

namespace {

void putLE(std::vector<unsigned char>& out, std::uint32_t value, int bytes) {
    // Shifting takes the lowest byte first on any machine: 22050 (0x5622) in four bytes is 22 56
    // 00 00.
    for (int i = 0; i < bytes; ++i) out.push_back(static_cast<unsigned char>(value >> (8 * i)));
}

}  // namespace

std::vector<unsigned char> wavFile(const std::vector<std::int16_t>& pcm) {
    const std::uint32_t dataBytes = static_cast<std::uint32_t>(pcm.size() * 2);
    std::vector<unsigned char> out;
    out.insert(out.end(), {'R', 'I', 'F', 'F'});
    // The RIFF size leaves out its own eight leading bytes: 44 - 8 = 36, plus the samples.
    putLE(out, 36 + dataBytes, 4);
    out.insert(out.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
    putLE(out, 16, 4);         // fmt chunk size
    putLE(out, 1, 2);          // PCM
    putLE(out, 1, 2);          // mono
    putLE(out, kRate, 4);      // sample rate
    putLE(out, kRate * 2, 4);  // bytes per second
    putLE(out, 2, 2);          // block align
    putLE(out, 16, 2);         // bits per sample
    out.insert(out.end(), {'d', 'a', 't', 'a'});
    putLE(out, dataBytes, 4);
    for (std::int16_t s : pcm) putLE(out, static_cast<std::uint16_t>(s), 2);
    return out;
}

bool writeFile(const std::string& path, const std::vector<unsigned char>& bytes) {
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    // The file is closed even after a short write, and buffered data that fails to go out at the
    // close counts as failure.
    return std::fclose(f) == 0 && ok;
}

}  // namespace soundgen
