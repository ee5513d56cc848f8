/*
 * Compares a sound's bytes with one fixed header layout, field by field at set offsets, and fills
 * the result only when all of them agree.
 */
#include "WavReader.h"

#include <cstring>

namespace webalut {

namespace {

constexpr std::size_t kHeaderBytes = 44;

// Works from the last byte down, so the first ends up lowest: 44 AC 00 00 gives 0xAC44, or 44100.
std::uint32_t le(const std::vector<unsigned char>& b, std::size_t at, int bytes) {
    std::uint32_t v = 0;
    for (int i = bytes - 1; i >= 0; --i) v = (v << 8) | b[at + i];
    return v;
}

bool tagAt(const std::vector<unsigned char>& b, std::size_t at, const char* tag) {
    return std::memcmp(b.data() + at, tag, 4) == 0;
}

}  // namespace

bool readGeneratorWav(const std::vector<unsigned char>& b, WavSamples& out) {
    // Must come first: the reads below go up to offset 43 without a bounds check.
    if (b.size() <= kHeaderBytes) return false;  // no samples: nothing to play
    const std::uint32_t dataBytes = static_cast<std::uint32_t>(b.size() - kHeaderBytes);
    const std::uint32_t rate = le(b, 24, 4);
    // A 144-byte file must state 136 at offset 4 and 100 at offset 40.
    const bool ours = tagAt(b, 0, "RIFF") && le(b, 4, 4) == b.size() - 8 && tagAt(b, 8, "WAVE") &&
                      tagAt(b, 12, "fmt ") && le(b, 16, 4) == 16 &&  // fmt chunk size
                      le(b, 20, 2) == 1 && le(b, 22, 2) == 1 &&      // PCM, mono
                      rate > 0 && rate <= 192000 && le(b, 28, 4) == rate * 2 &&
                      le(b, 32, 2) == 2 && le(b, 34, 2) == 16 &&  // block align, bits per sample
                      tagAt(b, 36, "data") && le(b, 40, 4) == dataBytes && dataBytes % 2 == 0;
    if (!ours) return false;
    out.rate = static_cast<std::int32_t>(rate);
    out.data.assign(b.begin() + kHeaderBytes, b.end());
    return true;
}

}  // namespace webalut
