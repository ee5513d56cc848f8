// The browser build's WAV reader (web/alut/), which stands in for ALUT's: it reads
// every file the generator makes, sample for sample, and refuses anything else.
#include "WavReader.h"
#include "soundgen/SoundGen.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

using webalut::readGeneratorWav;
using webalut::WavSamples;

TEST(WavReader, ReadsEveryGeneratedSoundWhole) {
    for (std::size_t i = 0; i < 12; ++i) {
        const std::vector<unsigned char> file = soundgen::soundFile(i);
        WavSamples wav;
        ASSERT_TRUE(readGeneratorWav(file, wav)) << soundgen::soundFileName(i);
        EXPECT_EQ(wav.rate, 22050);
        // The generator puts its samples right after a 44-byte header, so the reader's data must
        // equal the rest of the file byte for byte.
        EXPECT_TRUE(wav.data == std::vector<unsigned char>(file.begin() + 44, file.end()));
    }
}

namespace {

// Overwrites two bytes in place, low byte first, as WAV stores numbers; b must already reach past
// at + 1.
void put16(std::vector<unsigned char>& b, std::size_t at, unsigned v) {
    b[at] = v & 0xff;
    b[at + 1] = (v >> 8) & 0xff;
}

// The low half goes first: 88200 is 0x15888, stored as 88 58 01 00 (hex).
void put32(std::vector<unsigned char>& b, std::size_t at, unsigned v) {
    put16(b, at, v & 0xffff);
    put16(b, at + 2, v >> 16);
}

struct Spoiled {
    const char* what;
    std::function<void(std::vector<unsigned char>&)> spoil;
};

}  // namespace

TEST(WavReader, RefusesEveryOtherFormatAsALutDoes) {
    const std::vector<unsigned char> good = soundgen::soundFile(0);
    // Where other fields depend on the spoiled one, several cases rewrite those to match, so that
    // the refusal tests the named rule and not a side effect. Stereo gets 22050 * 4 = 88200 bytes
    // per second and a block align of 4; the header-only file gets a RIFF size of 44 - 8 = 36; the
    // odd file has both sizes recomputed after its extra byte.
    const Spoiled cases[] = {
        {"empty", [](auto& b) { b.clear(); }},
        {"header only", [](auto& b) { b.resize(44), put32(b, 4, 36), put32(b, 40, 0); }},
        {"cut short", [](auto& b) { b.resize(b.size() - 10); }},
        {"trailing bytes", [](auto& b) { b.push_back(0), b.push_back(0); }},
        {"not RIFF", [](auto& b) { b[0] = 'X'; }},
        {"not WAVE", [](auto& b) { b[8] = 'A'; }},
        {"another first chunk", [](auto& b) { b[12] = 'L'; }},
        {"fmt chunk of 18 bytes", [](auto& b) { put32(b, 16, 18); }},
        {"floating point", [](auto& b) { put16(b, 20, 3); }},
        {"extensible", [](auto& b) { put16(b, 20, 0xfffe); }},
        {"stereo", [](auto& b) { put16(b, 22, 2), put32(b, 28, 22050 * 4), put16(b, 32, 4); }},
        {"8-bit", [](auto& b) { put16(b, 34, 8), put32(b, 28, 22050), put16(b, 32, 1); }},
        {"no rate", [](auto& b) { put32(b, 24, 0), put32(b, 28, 0); }},
        {"byte rate off", [](auto& b) { put32(b, 28, 22050); }},
        {"block align off", [](auto& b) { put16(b, 32, 4); }},
        {"a list chunk before the data", [](auto& b) { b[36] = 'L', b[37] = 'I', b[38] = 'S', b[39] = 'T'; }},
        {"data size too large", [](auto& b) { put32(b, 40, static_cast<unsigned>(b.size())); }},
        {"odd data", [](auto& b) { b.push_back(0), put32(b, 4, b.size() - 8), put32(b, 40, b.size() - 44); }},
        {"RIFF size off", [](auto& b) { put32(b, 4, 36); }},
    };
    for (const Spoiled& c : cases) {
        // A new copy for each case keeps one spoiling from carrying into the next.
        std::vector<unsigned char> bytes = good;
        c.spoil(bytes);
        WavSamples wav;
        EXPECT_FALSE(readGeneratorWav(bytes, wav)) << c.what;
        // A refusal must also leave no samples behind for a caller to pick up.
        EXPECT_TRUE(wav.data.empty()) << c.what;
    }
}
