#include "rules/Random.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <limits>
#include <vector>

namespace {

// The reference implementation's own demonstration (pcg32-demo, seed 42, stream 54)
// prints these first six numbers: a port or a compiler that drew differently fails here.
TEST(RandomTest, DrawsThePcg32ReferenceSequence) {
    Random random(42, 54);
    const std::vector<std::uint32_t> expected = {0xa15c02b7, 0x7b47f409, 0xba1d3330,
                                                 0x83d2f293, 0xbfa4784b, 0xcbed606e};
    for (const std::uint32_t value : expected) EXPECT_EQ(random.next(), value);
}

// The game's own stream, pinned: a replay recorded on one build draws these on any other.
TEST(RandomTest, TheGameStreamAndItsRangesArePinned) {
    Random random(20240601);
    std::vector<std::uint32_t> drawn;
    for (const std::uint32_t n : {2u, 45u, 150u, 200u, 1000u, 1u, 0x80000001u}) drawn.push_back(random.below(n));
    EXPECT_EQ(drawn, (std::vector<std::uint32_t>{1, 14, 24, 149, 514, 0, 1928269811}));
}

TEST(RandomTest, BelowStaysInRangeAndCoversIt) {
    Random random(1);
    for (const std::uint32_t n : {1u, 2u, 3u, 6u, 45u, 200u}) {
        std::vector<int> seen(n, 0);
        for (int i = 0; i < 2000; ++i) {
            const std::uint32_t v = random.below(n);
            ASSERT_LT(v, n);
            ++seen[v];
        }
        for (std::uint32_t v = 0; v < n; ++v) EXPECT_GT(seen[v], 0) << "never drew " << v << " below " << n;
    }
    // Ranges just past a power of two throw away almost half the draws, and still end.
    for (const std::uint32_t n : {0x80000001u, std::numeric_limits<std::uint32_t>::max()}) {
        for (int i = 0; i < 100; ++i) ASSERT_LT(random.below(n), n);
    }
}

TEST(RandomTest, BelowZeroIsZeroAndDrawsNothing) {
    Random drawing(9), control(9);
    EXPECT_EQ(drawing.below(0), 0u);
    EXPECT_EQ(drawing.next(), control.next());
}

TEST(RandomTest, SeedsAndStreamsGiveDifferentSequences) {
    Random a(1), b(2), c(1, 2);
    const std::uint32_t first = a.next();
    EXPECT_NE(first, b.next());
    EXPECT_NE(first, c.next());
    Random again(1);
    EXPECT_EQ(again.next(), first);
}

}  // namespace
