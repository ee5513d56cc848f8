#include "rules/EpochKey.h"
#include "rules/Random.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <set>
#include <vector>

namespace {

// The local keys are part of the rules: pinned, so that every build derives the same.
TEST(EpochKeyTest, LocalKeysArePinnedAndDifferByEpochAndSeed) {
    struct Case {
        std::uint64_t seed;
        std::uint32_t epoch;
        std::uint8_t first, last;  // the key's first and last bytes
    } cases[] = {{0, 0, 0xaf, 0x6e}, {0, 1, 0x4f, 0xf8}, {20240601, 0, 0xf8, 0xa2}, {20240601, 7199, 0xef, 0x50}};
    std::set<std::vector<std::uint8_t>> seen;
    for (const Case& c : cases) {
        const EpochKey key = localEpochKey(c.seed, c.epoch);
        EXPECT_EQ(key, localEpochKey(c.seed, c.epoch));
        seen.insert(std::vector<std::uint8_t>(key.bytes.begin(), key.bytes.end()));
        EXPECT_EQ(key.bytes.front(), c.first) << c.seed << " " << c.epoch;
        EXPECT_EQ(key.bytes.back(), c.last) << c.seed << " " << c.epoch;
    }
    EXPECT_EQ(seen.size(), std::size(cases));
}

// A key's first 8 bytes are the seed, the next 8 the stream (least significant first), so
// that a re-keyed source draws as one made from them, whatever it drew before.
TEST(EpochKeyTest, RekeyStartsTheSequenceTheKeySays) {
    EpochKey key;
    for (int i = 0; i < 16; ++i) key.bytes[i] = static_cast<std::uint8_t>(i * 17 + 1);
    Random fresh(0x7867564534231201u, 0x00efdecdbcab9a89u);
    Random rekeyed(99);
    for (int i = 0; i < 5; ++i) rekeyed.next();
    rekeyed.rekey(key);
    for (int i = 0; i < 8; ++i) EXPECT_EQ(rekeyed.next(), fresh.next()) << "draw " << i;
    EXPECT_EQ(rekeyed.increment() & 1u, 1u);
}

}  // namespace
