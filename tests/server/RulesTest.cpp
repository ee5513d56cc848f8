#include "Rules.h"

#include <gtest/gtest.h>

#include <optional>
#include <set>

using namespace zvserver;

TEST(Rules, TokensAre128RandomBitsInHex) {
    std::set<std::string> seen;
    for (int i = 0; i < 100; ++i) {
        std::string token = newToken();
        EXPECT_EQ(token.size(), 32u);
        EXPECT_EQ(token.find_first_not_of("0123456789abcdef"), std::string::npos);
        seen.insert(token);
    }
    EXPECT_EQ(seen.size(), 100u);
    EXPECT_NE(newSeed(), newSeed());
}

// A name is kept in one form, so that names that look alike are one name.
TEST(Rules, NamesAreOneToSixteenPlainCharactersInOneForm) {
    struct Case {
        std::string typed;
        std::optional<std::string> kept;
    } cases[] = {
        {"A", "A"},
        {"ACE", "ACE"},
        {"a-b_c.d 9", "a-b_c.d 9"},
        {"sixteen chars ok", "sixteen chars ok"},
        {"ACE ", "ACE"},
        {"  ACE", "ACE"},
        {"A   C  E", "A C E"},
        {"   sixteen   chars ok   ", "sixteen chars ok"},  // long only before its spaces go
        {"", std::nullopt},
        {"   ", std::nullopt},
        {"seventeen chars!!", std::nullopt},
        {"seventeen charsxx", std::nullopt},
        {"<script>", std::nullopt},
        {"O'Brien", std::nullopt},
        {"a\"b", std::nullopt},
        {"tab\there", std::nullopt},
        {std::string("nul\0x", 5), std::nullopt},
        {"\xc3\xa9t\xc3\xa9", std::nullopt},
        {std::string(10240, 'a'), std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(table::normalName(c.typed), c.kept) << "'" << c.typed << "'";
}

TEST(Rules, PlayTimeMustFitTheWallTimeSinceTheToken) {
    const std::int64_t minute = 60000;
    struct Case {
        std::int64_t playMs, wallMs;
        bool plausible;
    } cases[] = {
        {10 * minute, 10 * minute, true},         // played straight away
        {10 * minute, 11 * minute, true},         // a minute to start and submit
        {11 * minute, 10 * minute, true},         // clocks 60 s apart, no more
        {11 * minute + 1, 10 * minute, false},    // longer than it could have been
        {10 * minute, 22 * minute + 30000, true}, // 1.25 x play + 10 minutes exactly
        {10 * minute, 22 * minute + 30001, false},// a slowed-down replay or a long search
        {0, 10 * minute, true},
        {0, 10 * minute + 1, false},
        {-1, 0, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(plausiblePlayTime(c.playMs, c.wallMs), c.plausible) << c.playMs << " in " << c.wallMs;
}

TEST(Rules, TimesReadAsUtc) { EXPECT_EQ(isoTime(1800000000123LL), "2027-01-15T08:00:00Z"); }
