/*
 * Holds SQLite and PostgreSQL to the same expectations about tokens, scores, request counts,
 * moderation and live games. The fixture opens the backend named by the test's parameter, and its
 * helpers pass in fixed times, so expiry and ordering don't hang on the real clock. A test issues
 * a token before it commits a score, because a score is stored only against a known, unexpired and
 * unused token. The StoreOpen tests call openStore themselves, to cover an older database, two
 * servers on one file and addresses that can't be opened.
 */
#include "ServerTestSupport.h"
#include "Store.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <thread>

using namespace zvserver;

namespace {

// A fixed time in ms; tests stamp their events as offsets from it and can subtract it again to
// read them back.
constexpr std::int64_t kNow = 1800000000000LL;

// Each test runs on both backends, on an empty table.
class StoreTest : public testing::TestWithParam<std::string> {
protected:
    // Any parameter but "sqlite" takes the PostgreSQL branch. When that branch skips, store stays
    // null, which is harmless as GoogleTest then leaves out the test body.
    void SetUp() override {
        if (GetParam() == "sqlite") {
            store = openStore((folder.path() / "deep" / "scores.sqlite").string());
        } else {
            std::string address = zvtest::postgresAddress();
            if (address.empty())
                GTEST_SKIP() << "no scratch PostgreSQL cluster (ctest starts one)";
            // Unlike the scratch folder, the database outlives a test, so old tables must go
            // before the store is opened on it.
            zvtest::dropPostgresTables(address);
            store = openStore(address);
        }
    }

    // Issues an unused token that lives two hours (7200000 ms) from issuedMs.
    TokenRecord token(const std::string& name, std::int64_t issuedMs = kNow) {
        TokenRecord t{name, 0xfedcba9876543210ULL, issuedMs, issuedMs + 7200000, false};
        store->addToken(t);
        return t;
    }

    // Commits a score for a token that must have been issued first, unless the refusal is what is
    // tested. The default date is 1000 ms after kNow, well within the life of a token issued at
    // kNow.
    CommitResult score(const std::string& tokenName, std::int64_t points, const std::string& name = "ACE",
                       std::int64_t dateMs = kNow + 1000, std::uint32_t rulesVersion = 2) {
        NewScore s;
        s.rulesVersion = rulesVersion;
        s.token = tokenName;
        s.name = name;
        s.score = points;
        s.stage = 3;
        s.frames = 3600;
        s.playMs = 60000;
        s.dateMs = dateMs;
        // The explicit length carries the bytes past the NUL, where a plain conversion of the
        // literal would stop. KeepsNamesAndReplayBytesExactlyAsGiven builds the same bytes to
        // compare, so the two must change together.
        s.replay = std::string("ZV\0\xff replay of ", 14) + tokenName;
        return store->addScore(s);
    }

    // Declared before store, so it is destroyed after it: the database is closed before its folder
    // goes.
    zvtest::ScratchFolder folder;
    std::unique_ptr<Store> store;
};

TEST_P(StoreTest, KeepsATokenWithItsFullSixtyFourBitSeed) {
    token("t1");
    std::optional<TokenRecord> found = store->findToken("t1");
    ASSERT_TRUE(found);
    // This seed has its top bit set and so exceeds the largest signed 64-bit integer; a backend
    // with signed columns must still give back the same bits.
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
    // This token ran out at kNow, 1000 ms before the score's date.
    EXPECT_EQ(score("old", 10).outcome, CommitOutcome::TokenExpired);
    CommitResult first = score("t1", 10);
    EXPECT_EQ(first.outcome, CommitOutcome::Stored);
    EXPECT_EQ(first.rank, 1);
    EXPECT_EQ(score("t1", 99).outcome, CommitOutcome::TokenUsed);
    EXPECT_TRUE(store->findToken("t1")->used);
    // A single row shows that the three refused scores left nothing behind.
    EXPECT_EQ(store->table(100, 0).size(), 1u);
}

TEST_P(StoreTest, RanksByScoreThenByAgeAndPagesThroughTheTable) {
    const std::int64_t points[] = {500, 900, 500, 100, 900};
    for (int i = 0; i < 5; ++i)
        token("t" + std::to_string(i));
    // Each rank is the one at the moment of storing: P0 enters an empty table at 1, P1 passes it
    // with 900, P2 falls behind both at 3, P3 is last at 4, and P4 lands just under P1 at 2. All
    // five carry the same date, so ties are settled by the order of storing.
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
    // Skips P1 and P4. Ranks count from the top of the table, not of the page, so the first row
    // here is 3.
    std::vector<ScoreEntry> page = store->table(2, 2);
    ASSERT_EQ(page.size(), 2u);
    EXPECT_EQ(page[0].name, "P0");
    EXPECT_EQ(page[0].rank, 3);
    EXPECT_EQ(page[1].stage, 3);
    EXPECT_EQ(page[1].dateMs, kNow + 1000);
    EXPECT_TRUE(store->table(10, 5).empty());
}

// Each score is read back with the rules its game was played under.
TEST_P(StoreTest, KeepsEachScoresRulesVersion) {
    token("t1");
    token("t2");
    score("t1", 500, "NEW", kNow + 1000, 2);
    score("t2", 900, "OLD", kNow + 1000, 1);
    std::vector<std::string> read;
    for (const ScoreEntry& e : store->table(10, 0))
        read.push_back(e.name + " " + std::to_string(e.rulesVersion));
    // OLD leads with 900 against 500: games under different rules share one ranking.
    EXPECT_EQ(read, (std::vector<std::string>{"OLD 1", "NEW 2"}));
}

TEST_P(StoreTest, KeepsNamesAndReplayBytesExactlyAsGiven) {
    const std::string hostile[] = {"O'Brien", "x\"); DROP TABLE scores; --", "<b>&amp;</b>", "Robert'); --"};
    int i = 0;
    for (const std::string& name : hostile) {
        std::string t = "h" + std::to_string(i++);
        token(t);
        // i was already raised when t was made, so the names score 10, 20, 30 and 40 and come back
        // from the table in reverse order.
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

// The count returned includes the request just made, so a first one gives 1. Changing the client,
// the kind or the minute starts a separate count.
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
            // Every outcome but Stored adds to used, so the totals below show one success and
            // seven refusals, whichever thread wins.
            CommitOutcome outcome = score("shared", 10).outcome;
            (outcome == CommitOutcome::Stored ? stored : used)++;
        });
    for (std::thread& t : threads)
        t.join();
    EXPECT_EQ(stored, 1);
    EXPECT_EQ(used, 7);
}

TEST_P(StoreTest, TakesAWrite) { EXPECT_EQ(store->writeProblem(), std::nullopt); }

// Whoever runs the table hides a score (it leaves the table and the ranks, its replay is
// kept), restores it, and refuses a name; each action has its audit line, and one that
// changes nothing has none.
TEST_P(StoreTest, HidesRestoresAndRefusesWithAnAuditLineEach) {
    for (int i = 0; i < 3; ++i)
        token("t" + std::to_string(i));
    const std::int64_t cheat = score("t0", 999999, "CHEAT").id;
    score("t1", 500, "ACE");
    EXPECT_TRUE(store->setHidden(cheat, true, "an edited replay", kNow + 1));
    // Hiding a score already hidden, or an id that doesn't exist, returns false and must leave no
    // audit line; the list at the end checks that.
    EXPECT_FALSE(store->setHidden(cheat, true, "twice", kNow + 2));
    EXPECT_FALSE(store->setHidden(cheat + 100, true, "no such score", kNow + 2));
    ASSERT_EQ(store->table(10, 0).size(), 1u);
    EXPECT_EQ(store->table(10, 0)[0].name, "ACE");
    EXPECT_EQ(score("t2", 600, "BOB").rank, 1);  // the hidden score takes no rank
    EXPECT_TRUE(store->replay(cheat));
    // Newest first and with hidden scores included, unlike table, so the first score stored sits
    // at index 2.
    std::vector<StoredScore> recent = store->recentScores(10);
    ASSERT_EQ(recent.size(), 3u);
    EXPECT_EQ(recent[2].id, cheat);
    EXPECT_TRUE(recent[2].hidden);
    EXPECT_FALSE(recent[0].hidden);

    EXPECT_TRUE(store->setHidden(cheat, false, "reviewed: honest", kNow + 3));
    EXPECT_EQ(store->table(10, 0)[0].name, "CHEAT");

    EXPECT_FALSE(store->nameRefused("Rude Word"));
    EXPECT_TRUE(store->refuseName("Rude Word", "offensive", kNow + 4));
    // Names are matched whole and without regard to case: this one is already refused, while
    // "Rude" alone stays allowed.
    EXPECT_FALSE(store->refuseName("rude word", "again", kNow + 5));
    for (const char* name : {"Rude Word", "RUDE WORD", "rude word"})
        EXPECT_TRUE(store->nameRefused(name)) << name;
    EXPECT_FALSE(store->nameRefused("Rude"));

    // Newest first, each time shown as its offset from kNow. Offsets 2 and 5 are absent because
    // those calls changed nothing.
    std::vector<std::string> lines;
    for (const AuditLine& line : store->audit(10))
        lines.push_back(std::to_string(line.atMs - kNow) + " " + line.action + " " + line.target + ": " + line.reason);
    const std::string id = std::to_string(cheat);
    EXPECT_EQ(lines, (std::vector<std::string>{"4 refuse-name Rude Word: offensive", "3 restore " + id + ": reviewed: honest",
                                               "1 hide " + id + ": an edited replay"}));
}

// The live keys' secret is made once: every server on the database (a second store opened on
// it here) gets the first one stored, whatever it offers.
TEST_P(StoreTest, KeepsTheFirstLiveSecretOffered) {
    // Ten bytes, counting the literal's closing NUL. The secret begins with a NUL, so a store that
    // handled it as C text would return it empty.
    const std::string first("\0\x01secret\xff", 10);
    EXPECT_EQ(store->liveSecret(first), first);
    EXPECT_EQ(store->liveSecret("another"), first);
    // The fixture's store is still open, so both must use the default StoreUser; two opened as
    // Server on one SQLite file would be refused.
    const std::string where = GetParam() == "sqlite" ? (folder.path() / "deep" / "scores.sqlite").string()
                                                     : zvtest::postgresAddress();
    EXPECT_EQ(openStore(where)->liveSecret("a third"), first);
}

// A live game's row: one per token; its progress written; an end or an unranking stored by
// another server never undone by the owner's next write; the open ones listed, oldest first.
TEST_P(StoreTest, KeepsLiveGamesOnePerTokenAndNeverUndoesAnEnd) {
    const auto started = [](const char* id, const char* token, const char* client, std::int64_t atMs) {
        LiveRow row;
        row.id = id;
        row.token = token;
        row.client = client;
        row.startedMs = row.updatedMs = atMs;
        return row;
    };
    LiveRow a = started("id-a", "tok-a", "10.0.0.1", kNow);
    a.name = "ACE";
    LiveRow b = started("id-b", "tok-b", "10.0.0.1", kNow + 5);
    LiveRow c = started("id-c", "tok-c", "10.0.0.2", kNow + 9);
    for (const LiveRow& row : {a, b, c})
        EXPECT_TRUE(store->addLiveGame(row));
    // A new id doesn't help: the token is already taken, and the refused row must not be findable.
    LiveRow again = a;
    again.id = "id-a2";
    EXPECT_FALSE(store->addLiveGame(again)) << "one live game per token";
    EXPECT_FALSE(store->findLiveGame("id-a2"));

    a.score = 1234;
    a.stage = 3;
    a.playedMs = 61000;
    a.updatedMs = kNow + 61000;
    EXPECT_EQ(store->updateLiveGame(a).score, 1234);
    // The copy plays another server ending the game, while b still holds both flags as false.
    LiveRow ended = b;
    ended.ended = ended.unranked = true;
    store->updateLiveGame(ended);
    b.playedMs = 2000;
    // The stale write is merged: its progress is taken, the flags stay set, and the returned row
    // is how the owner learns of the end.
    LiveRow stored = store->updateLiveGame(b);
    EXPECT_TRUE(stored.ended && stored.unranked) << "the owner's write undid an end";
    EXPECT_EQ(stored.playedMs, 2000);

    std::vector<std::string> ids;
    for (const LiveRow& row : store->openLiveGames(std::nullopt, kNow))
        ids.push_back(row.id);
    EXPECT_EQ(ids, (std::vector<std::string>{"id-a", "id-c"}));
    EXPECT_EQ(store->openLiveGames(std::string("10.0.0.2"), kNow).size(), 1u);
    // The limit applies to the last update, not the start: a began at kNow but was updated at kNow
    // + 61000, so it stays, while c drops out.
    EXPECT_EQ(store->openLiveGames(std::nullopt, kNow + 10).size(), 1u) << "c took no records since kNow + 9";
    std::optional<LiveRow> found = store->findLiveGameOfToken("tok-a");
    ASSERT_TRUE(found);
    EXPECT_EQ(found->id, "id-a");
    EXPECT_EQ(found->name, "ACE");
    EXPECT_EQ(found->stage, 3);
    EXPECT_EQ(found->playedMs, 61000);
    EXPECT_FALSE(found->ended);
}

// The parameter doubles as the test's name suffix, so a new value may hold only letters, digits
// and underscores.
INSTANTIATE_TEST_SUITE_P(Backends, StoreTest, testing::Values("sqlite", "postgresql"),
                         [](const testing::TestParamInfo<std::string>& info) { return info.param; });

// A database made before scores could be hidden or kept their rules version is brought up
// to date, its scores kept, read as played under rules 1.
TEST(StoreOpen, GivesAnOlderSqliteDatabaseWhatItLacks) {
    zvtest::ScratchFolder folder;
    const std::string path = (folder.path() / "old.sqlite").string();
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(db,
                           "CREATE TABLE scores (id INTEGER PRIMARY KEY AUTOINCREMENT, name TEXT NOT NULL, "
                           "score INTEGER NOT NULL, stage INTEGER NOT NULL, frames INTEGER NOT NULL, "
                           "play_ms INTEGER NOT NULL, date_ms INTEGER NOT NULL, token TEXT NOT NULL UNIQUE);"
                           "INSERT INTO scores (name, score, stage, frames, play_ms, date_ms, token) "
                           "VALUES ('OLD', 42, 1, 60, 1000, 0, 'x');",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    sqlite3_close(db);
    std::unique_ptr<Store> store = openStore(path);
    ASSERT_EQ(store->table(10, 0).size(), 1u);
    EXPECT_EQ(store->table(10, 0)[0].name, "OLD");
    EXPECT_EQ(store->table(10, 0)[0].rulesVersion, 1u);
    // The first AUTOINCREMENT id is 1, so this hides OLD and shows that the upgraded table can be
    // written as well as read.
    EXPECT_TRUE(store->setHidden(1, true, "test", kNow));
    EXPECT_TRUE(store->table(10, 0).empty());
}

// One server per SQLite file; tools (admin, backup) open it beside the server.
TEST(StoreOpen, ASecondServerOnAnSqliteFileIsRefused) {
    zvtest::ScratchFolder folder;
    const std::string path = (folder.path() / "scores.sqlite").string();
    auto serving = openStore(path, StoreUser::Server);
    try {
        openStore(path, StoreUser::Server);
        ADD_FAILURE() << "a second server opened the file";
    } catch (const StoreError& error) {
        EXPECT_EQ(std::string(error.what()), "another server is serving " + path +
                                                 "; one server per SQLite file (servers that share a table share "
                                                 "PostgreSQL)");
    }
    EXPECT_NO_THROW(openStore(path, StoreUser::Tool)->recentScores(1));
    // Closing the first store gives up its claim on the file, so the next server can open it.
    serving.reset();
    EXPECT_NO_THROW(openStore(path, StoreUser::Server));
}

TEST(StoreOpen, RefusesWhatItCannotOpenWithAClearError) {
    // Folders can't be created under /proc, so this fails even for root.
    EXPECT_THROW(openStore("/proc/no-such/scores.sqlite"), StoreError);
    // A host that starts with a slash names a socket folder to libpq, so the failure needs no
    // network.
    EXPECT_THROW(openStore("postgresql://nobody@/none?host=/nonexistent-socket-folder"), StoreError);
}

}  // namespace
