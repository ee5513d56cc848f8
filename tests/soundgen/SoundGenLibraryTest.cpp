// The sound generator as a library: the same bytes as the files it wrote before it
// was split into synthesis, notation, designs and the WAV writer, the same bytes as
// the build's Sounds/, and the names and order of the game's sound table.
#include "sound/SoundBank.h"
#include "soundgen/SoundGen.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

std::vector<unsigned char> readBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<unsigned char>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::uint64_t fnv1a(const std::vector<unsigned char>& bytes) {
    std::uint64_t h = 0xcbf29ce484222325u;
    for (unsigned char b : bytes) h = (h ^ b) * 0x100000001b3u;
    return h;
}

struct Pinned {
    const char* file;
    std::size_t bytes;
    std::uint64_t fnv;
};

// Taken from the single-file generator's output: any change to a sound shows here.
const Pinned kPinned[] = {
    {"player_shot.wav", 8864, 0x2ca6748ee5e5e3a8u},      {"player_exploded.wav", 75014, 0x2c2348ae3a499599u},
    {"enemy_exploded.wav", 19890, 0xbed1b8495fb92cc7u},  {"bonus_life.wav", 33120, 0x1b6cd982c6e7237du},
    {"end_of_stage.wav", 105884, 0x08c744ba4b55c56cu},   {"enemy_attack.wav", 22094, 0xf1f6ced39d089484u},
    {"kamikaze_attack.wav", 35324, 0xfdebce647d4abf2fu}, {"kamikaze_launched.wav", 26504, 0x58d49148197646a0u},
    {"new_player.wav", 22094, 0x8e463c9660378fa2u},      {"opening.wav", 189674, 0xeb2788d47ebc87ccu},
    {"game_over.wav", 149984, 0x627ebe11c68f16e3u},      {"bgm.wav", 1129004, 0x2a71e3ab06d106eau},
};

}  // namespace

TEST(SoundGenLibrary, MakesTheSameBytesAsBeforeTheSplitAndAsTheBuildsFiles) {
    ASSERT_EQ(std::size(kPinned), static_cast<std::size_t>(soundCount));
    for (std::size_t i = 0; i < std::size(kPinned); ++i) {
        const std::vector<unsigned char> made = soundgen::soundFile(i);
        SCOPED_TRACE(kPinned[i].file);
        EXPECT_EQ(soundgen::soundFileName(i), kPinned[i].file);
        EXPECT_EQ(made.size(), kPinned[i].bytes);
        EXPECT_EQ(fnv1a(made), kPinned[i].fnv);
        EXPECT_TRUE(made == readBytes(std::string(ZV_BUILD_DIR) + "/Sounds/" + kPinned[i].file));
    }
}

// The page writes the files under the generator's names and the game reads them by its
// own table: the two lists must agree name for name, in the same order.
TEST(SoundGenLibrary, NamesEverySoundAsTheGamesTableDoes) {
    for (int i = 0; i < soundCount; ++i)
        EXPECT_EQ("Sounds/" + soundgen::soundFileName(i), SoundBank::soundPath(static_cast<SoundId>(i)));
}
