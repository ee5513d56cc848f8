// The game's 64-bit millisecond clock, read through the toolkit's 32-bit count, which
// wraps from its largest value to its smallest every 2^32 ms (first after about 24.8 days),
// here the fake toolkit's count.
#include "FakeGL.h"
#include "core/Clock.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <limits>

namespace {

constexpr std::int64_t kDay = 24 * 3600 * 1000LL;
constexpr std::int64_t kWrapPeriod = 1LL << 32;

class GameClock : public ::testing::Test {
protected:
    void SetUp() override { startAt(1000); }
    void TearDown() override { fakegl::reset(); }

    // One read of the game's clock at the fake toolkit's count, as the shell reads it each frame.
    std::int64_t elapsedMs() { return clock.read(static_cast<std::uint32_t>(fakegl::time())); }
    // Forgets the readings so far: the next read starts the clock again at the toolkit's count.
    void restartClock() { clock = Clock{}; }

    void startAt(int count) {
        fakegl::reset();
        fakegl::setTime(count);
        restartClock();
    }

    // Moves the fake toolkit's count on by ms without a read in between; true when it wrapped.
    static bool advanceBy(std::int64_t ms) {
        bool wrapped = false;
        for (; ms > 0; ms -= INT_MAX) {
            const int before = fakegl::time();
            fakegl::advance(static_cast<int>(std::min<std::int64_t>(ms, INT_MAX)));
            wrapped = wrapped || fakegl::time() < before;
        }
        return wrapped;
    }

    Clock clock;
};

// Read at steps from a millisecond to the longest the signed count can hold, the clock
// counts every millisecond through six wraps of the toolkit's count, never going back.
TEST_F(GameClock, CountsOnThroughSeveralWrapsOfTheToolkitsCount) {
    const std::int64_t steps[] = {16, 1, 3600 * 1000, kDay, 2000000000, INT_MAX};
    startAt(INT_MAX - 1000);
    const std::int64_t start = elapsedMs();
    EXPECT_EQ(start, INT_MAX - 1000);
    std::int64_t total = 0;
    int wraps = 0;
    while (wraps < 6) {
        for (std::int64_t step : steps) {
            wraps += advanceBy(step);
            total += step;
            ASSERT_EQ(elapsedMs(), start + total) << "after " << total << " ms, " << wraps << " wraps";
        }
    }
    EXPECT_GT(total, 5 * kWrapPeriod);
}

// A process stopped for weeks reads the clock again only when it resumes: any gap shorter
// than a whole period of the count, across the wrap or not, is counted whole.
TEST_F(GameClock, AGapOfUpTo49DaysBetweenReadsIsCountedWhole) {
    const struct {
        int from;
        std::int64_t gap;
    } cases[] = {
        {1000, 25 * kDay},  {1000, 30 * kDay},  {INT_MAX - 1000, 30 * kDay}, {INT_MIN + 5, 30 * kDay},
        {1000, INT_MAX},    {1000, INT_MAX + 1LL}, {INT_MAX - 1000, kWrapPeriod - 1},
    };
    for (const auto& c : cases) {
        startAt(c.from);
        const std::int64_t before = elapsedMs();
        advanceBy(c.gap);
        EXPECT_EQ(elapsedMs() - before, c.gap) << c.gap << " ms from " << c.from;
    }
}

TEST_F(GameClock, RestartingTakesTheToolkitsCountAgain) {
    EXPECT_EQ(elapsedMs(), 1000);
    advanceBy(40 * kDay);
    EXPECT_EQ(elapsedMs(), 1000 + 40 * kDay);
    fakegl::setTime(250);
    restartClock();
    EXPECT_EQ(elapsedMs(), 250);
    fakegl::advance(16);
    EXPECT_EQ(elapsedMs(), 266);
}

// Deadlines are plain comparisons: due once strictly before now, at any distance.
TEST(ClockDeadline, DueOnceTheDeadlineLiesStrictlyBeforeNow) {
    constexpr std::int64_t kNever = std::numeric_limits<std::int64_t>::max();
    const struct {
        std::int64_t deadline, now;
        bool due;
    } cases[] = {
        {1000, 999, false},
        {1000, 1000, false},
        {1000, 1001, true},
        {INT_MAX, INT_MAX + 1LL, true},                    // across the count's wrap
        {INT_MAX + 1LL, INT_MAX, false},
        {1000, 1000 + 30 * kDay, true},                    // a deadline 30 days old
        {1000 + 30 * kDay, 1000, false},                   // and one 30 days ahead
        {6 * kWrapPeriod, 6 * kWrapPeriod + 1, true},
        {kNever, 6 * kWrapPeriod, false},                  // the deadline that never falls due
    };
    for (const auto& c : cases) EXPECT_EQ(isDue(c.deadline, c.now), c.due) << c.deadline << " at " << c.now;
}

}  // namespace
