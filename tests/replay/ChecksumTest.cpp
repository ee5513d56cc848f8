// The replay's CRC-32 is its own (the page's build has no zlib): it must be zlib's, byte for
// byte, or files written by one build would be refused by the other.
#include "replay/Records.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdint>
#include <vector>

namespace {

TEST(ChecksumTest, EqualsZlibsCrc32OnManyBuffers) {
    std::vector<std::uint8_t> data(5000);
    std::uint32_t x = 12345;
    for (auto& byte : data) {
        x = x * 1103515245u + 12345u;
        byte = static_cast<std::uint8_t>(x >> 23);
    }
    // Every length up to a few hundred bytes, then longer ones, from several offsets.
    for (std::size_t offset : {0u, 1u, 3u, 7u})
        for (std::size_t size = 0; size + offset <= data.size(); size += size < 300 ? 1 : 397) {
            const std::uint8_t* p = data.data() + offset;
            const auto expected = static_cast<std::uint32_t>(crc32(crc32(0, nullptr, 0), p, static_cast<uInt>(size)));
            ASSERT_EQ(replay::records::checksum(p, size), expected) << "offset " << offset << " size " << size;
        }
    const std::uint8_t check[] = {'1', '2', '3', '4', '5', '6', '7', '8', '9'};
    EXPECT_EQ(replay::records::checksum(check, sizeof check), 0xCBF43926u) << "the standard check value";
}

}  // namespace
