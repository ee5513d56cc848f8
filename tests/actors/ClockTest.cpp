// Deadlines on the toolkit's 32-bit millisecond clock, which wraps from its largest
// value to its smallest after about 24.8 days of running.
#include "actors/Clock.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdint>

namespace {

// Away from the wrap a deadline is due exactly when the plain comparison says so;
// across it, a deadline a few milliseconds back is still due and one ahead is not.
TEST(Clock, DueOnceTheDeadlineLiesStrictlyBeforeNow) {
    const struct {
        std::int32_t deadline, now;
        bool due;
    } cases[] = {
        {1000, 999, false},         {1000, 1000, false},        {1000, 1001, true},
        {0, -1, false},             {-1, 0, true},              {-5000, -4000, true},
        {4000, 1000, false},        {INT_MAX - 1, INT_MAX, true}, {INT_MAX, INT_MAX, false},
        {INT_MAX, INT_MIN, true},   {INT_MAX - 100, INT_MIN + 100, true},
        {INT_MIN, INT_MAX, false},  {INT_MIN + 100, INT_MAX - 100, false},
        {INT_MIN + 1, INT_MIN + 1, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(isDue(c.deadline, c.now), c.due) << c.deadline << " at " << c.now;
        const std::int64_t apart = std::int64_t{c.now} - c.deadline;
        if (apart > INT_MIN / 2 && apart < INT_MAX / 2) {
            EXPECT_EQ(isDue(c.deadline, c.now), c.deadline < c.now) << "away from the wrap";
        }
    }
}

TEST(Clock, DeadlinesAndDifferencesWrapWithTheClock) {
    EXPECT_EQ(after(1000, 3000), 4000);
    EXPECT_EQ(after(INT_MAX, 1), INT_MIN);
    EXPECT_EQ(after(INT_MAX - 1000, 3000), INT_MIN + 1999);
    EXPECT_EQ(msBetween(1000, 4000), 3000);
    EXPECT_EQ(msBetween(INT_MAX - 1000, INT_MIN + 1999), 3000);
    EXPECT_EQ(msBetween(INT_MIN + 1999, INT_MAX - 1000), -3000);
    EXPECT_TRUE(isDue(after(INT_MAX - 10, 20), after(INT_MAX - 10, 21)));
    EXPECT_FALSE(isDue(after(INT_MAX - 10, 20), after(INT_MAX - 10, 20)));
}

}  // namespace
