// The generator's file format: RIFF/WAVE, PCM 16-bit mono at the generator's rate,
// with the plain 44-byte header.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace soundgen {

// The whole file: header, then the samples little-endian.
std::vector<unsigned char> wavFile(const std::vector<std::int16_t>& pcm);

// Writes the bytes to `path`; false when the file cannot be written whole.
bool writeFile(const std::string& path, const std::vector<unsigned char>& bytes);

}  // namespace soundgen
