#include "rules/StateHash.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace {

std::uint64_t hashOf(const std::string& bytes) {
    StateHash hash;
    for (const char c : bytes) hash.add(static_cast<std::uint8_t>(c));
    return hash.value();
}

// Published FNV-1a 64 values: the hash is the standard one.
TEST(StateHashTest, MatchesFnv1a64) {
    EXPECT_EQ(hashOf(""), 0xcbf29ce484222325u);
    EXPECT_EQ(hashOf("a"), 0xaf63dc4c8601ec8cu);
    EXPECT_EQ(hashOf("foobar"), 0x85944171f73967e8u);
}

// Wider values go in least significant byte first, at their own width, whatever the machine.
TEST(StateHashTest, FeedsFixedWidthsLittleEndian) {
    EXPECT_EQ(StateHash().add(std::uint32_t{0x64636261}).value(), hashOf("abcd"));
    EXPECT_EQ(StateHash().add(std::uint16_t{0x6261}).value(), hashOf("ab"));
    EXPECT_EQ(StateHash().add(std::int32_t{-1}).value(), hashOf(std::string(4, '\xff')));
    EXPECT_EQ(StateHash().add(std::uint64_t{0x6867666564636261}).value(), hashOf("abcdefgh"));
    EXPECT_EQ(StateHash().add(true).value(), hashOf(std::string(1, '\1')));
    // The same number at another width is another state.
    EXPECT_NE(StateHash().add(std::uint32_t{7}).value(), StateHash().add(std::uint64_t{7}).value());
}

TEST(StateHashTest, FloatsGoInAsTheirBits) {
    EXPECT_EQ(StateHash().add(1.0f).value(), StateHash().add(std::uint32_t{0x3f800000}).value());
    EXPECT_NE(StateHash().add(0.0f).value(), StateHash().add(-0.0f).value());
}

TEST(StateHashTest, OrderMatters) {
    EXPECT_NE(StateHash().add(std::uint8_t{1}).add(std::uint8_t{2}).value(),
              StateHash().add(std::uint8_t{2}).add(std::uint8_t{1}).value());
}

}  // namespace
