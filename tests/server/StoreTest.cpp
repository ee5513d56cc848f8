#include "ServerTestSupport.h"
#include "Store.h"

#include <gtest/gtest.h>

#include <thread>

using namespace zvserver;

namespace {

constexpr std::int64_t kNow = 1800000000000LL;

// Each test runs on both backends, on an empty table.
class StoreTest : public testing::TestWithParam<std::string> {
protected:
    void SetUp() override {
        if (GetParam() == "sqlite") {
            store = openStore((folder.path() / "deep" / "scores.sqlite").string());
        } else {
            std::string address = zvtest::postgresAddress();
            if (address.empty())
                GTEST_SKIP() << "no scratch PostgreSQL cluster (ctest starts one)";
            zvtest::dropPostgresTables(address);
            store = openStore(address);
        }
    }

    TokenRecord token(const std::string& name, std::int64_t issuedMs = kNow) {
        TokenRecord t{name, 0xfedcba9876543210ULL, issuedMs, issuedMs + 7200000, false};
        store->addToken(t);
        return t;
    }

    CommitResult score(const std::string& tokenName, std::int64_t points, const std::string& name = "ACE",
                       std::int64_t dateMs = kNow + 1000) {
        NewScore s;
        s.token = tokenName;
        s.name = name;
        s.score = points;
        s.stage = 3;
        s.frames = 3600;
        s.playMs = 60000;
        s.dateMs = dateMs;
        s.replay = std::string("ZV\0\xff replay of ", 14) + tokenName;
        return store->addScore(s);
    }

    zvtest::ScratchFolder folder;
    std::unique_ptr<Store> store;
};

TEST_P(StoreTest, KeepsATokenWithItsFullSixtyFourBitSeed) {
    token("t1");
    std::optional<TokenRecord> found = store->findToken("t1");
    ASSERT_TRUE(found);
    EXPECT_EQ(found->seed, 0xfedcba9876543210ULL);
    EXPECT_EQ(found->issuedMs, kNow);
    EXPECT_EQ(found->expiresMs, kNow + 7200000);
    EXPECT_FALSE(found->used);
    EXPECT_FALSE(store->findToken("t2"));
}

TEST_P(StoreTest, AScoreUsesItsTokenOnceAndOnlyBeforeItExpires) {
    token("t1");
    token("old", kNow - 7200000);
    EXPECT_EQ(score("nobody's", 10).outcome, CommitOutcome::TokenUnknown);
    EXPECT_EQ(score("old", 10).outcome, CommitOutcome::TokenExpired);
    CommitResult first = score("t1", 10);
    EXPECT_EQ(first.outcome, CommitOutcome::Stored);
    EXPECT_EQ(first.rank, 1);
    EXPECT_EQ(score("t1", 99).outcome, CommitOutcome::TokenUsed);
    EXPECT_TRUE(store->findToken("t1")->used);
    EXPECT_EQ(store->table(100, 0).size(), 1u);
}

TEST_P(StoreTest, RanksByScoreThenByAgeAndPagesThroughTheTable) {
    const std::int64_t points[] = {500, 900, 500, 100, 900};
    for (int i = 0; i < 5; ++i)
        token("t" + std::to_string(i));
    std::vector<std::int64_t> ranks;
    for (int i = 0; i < 5; ++i)
        ranks.push_back(score("t" + std::to_string(i), points[i], "P" + std::to_string(i)).rank);
    // Rank when stored: an equal score ranks below the earlier one.
    EXPECT_EQ(ranks, (std::vector<std::int64_t>{1, 1, 3, 4, 2}));
    std::vector<ScoreEntry> all = store->table(100, 0);
    std::vector<std::string> order;
    for (const ScoreEntry& e : all)
        order.push_back(e.name + "#" + std::to_string(e.rank));
    EXPECT_EQ(order, (std::vector<std::string>{"P1#1", "P4#2", "P0#3", "P2#4", "P3#5"}));
    std::vector<ScoreEntry> page = store->table(2, 2);
    ASSERT_EQ(page.size(), 2u);
    EXPECT_EQ(page[0].name, "P0");
    EXPECT_EQ(page[0].rank, 3);
    EXPECT_EQ(page[1].stage, 3);
    EXPECT_EQ(page[1].dateMs, kNow + 1000);
    EXPECT_TRUE(store->table(10, 5).empty());
}

TEST_P(StoreTest, KeepsNamesAndReplayBytesExactlyAsGiven) {
    const std::string hostile[] = {"O'Brien", "x\"); DROP TABLE scores; --", "<b>&amp;</b>", "Robert'); --"};
    int i = 0;
    for (const std::string& name : hostile) {
        std::string t = "h" + std::to_string(i++);
        token(t);
        CommitResult stored = score(t, 10 * i, name);
        ASSERT_EQ(stored.outcome, CommitOutcome::Stored);
        EXPECT_EQ(store->replay(stored.id), std::string("ZV\0\xff replay of ", 14) + t);
    }
    std::vector<ScoreEntry> all = store->table(100, 0);
    ASSERT_EQ(all.size(), 4u);
    EXPECT_EQ(all[3].name, hostile[0]);
    EXPECT_EQ(all[2].name, hostile[1]);
    EXPECT_FALSE(store->replay(12345));
}

TEST_P(StoreTest, CountsRequestsPerClientKindAndMinute) {
    for (int i = 1; i <= 3; ++i)
        EXPECT_EQ(store->countRequest("10.0.0.1", RequestKind::Token, 7), i);
    EXPECT_EQ(store->countRequest("10.0.0.1", RequestKind::Submission, 7), 1);
    EXPECT_EQ(store->countRequest("10.0.0.2", RequestKind::Token, 7), 1);
    EXPECT_EQ(store->countRequest("10.0.0.1", RequestKind::Token, 8), 1);
}

TEST_P(StoreTest, ManyThreadsSubmittingOneTokenStoreOneScore) {
    token("shared");
    std::atomic<int> stored{0}, used{0};
    std::vector<std::thread> threads;
    for (int i = 0; i < 8; ++i)
        threads.emplace_back([&] {
            CommitOutcome outcome = score("shared", 10).outcome;
            (outcome == CommitOutcome::Stored ? stored : used)++;
        });
    for (std::thread& t : threads)
        t.join();
    EXPECT_EQ(stored, 1);
    EXPECT_EQ(used, 7);
}

TEST_P(StoreTest, AnswersHealthy) { EXPECT_TRUE(store->healthy()); }

INSTANTIATE_TEST_SUITE_P(Backends, StoreTest, testing::Values("sqlite", "postgresql"),
                         [](const testing::TestParamInfo<std::string>& info) { return info.param; });

TEST(StoreOpen, RefusesWhatItCannotOpenWithAClearError) {
    EXPECT_THROW(openStore("/proc/no-such/scores.sqlite"), StoreError);
    EXPECT_THROW(openStore("postgresql://nobody@/none?host=/nonexistent-socket-folder"), StoreError);
}

}  // namespace
