// The top of the table as the service answers a crowd reading it: one read of the store
// for many requests, and never an answer read before a score this server stored.
#include "ServerTestSupport.h"
#include "Service.h"
#include "StandInReplay.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <condition_variable>
#include <future>
#include <mutex>
#include <thread>

using namespace zvserver;
using nlohmann::json;

namespace {

// The real SQLite store, counting the table's reads and holding one, read, until let go;
// the held one may then fail as a database that stopped answering does.
class HeldStore : public Store {
public:
    explicit HeldStore(std::unique_ptr<Store> real) : real_(std::move(real)) {}

    const char* kind() const override { return real_->kind(); }
    void addToken(const TokenRecord& token) override { real_->addToken(token); }
    std::optional<TokenRecord> findToken(const std::string& token) override { return real_->findToken(token); }
    CommitResult addScore(const NewScore& score) override { return real_->addScore(score); }
    std::optional<std::string> replay(std::int64_t id) override { return real_->replay(id); }
    std::int64_t countRequest(const std::string& client, RequestKind kind, std::int64_t minute) override {
        return real_->countRequest(client, kind, minute);
    }
    std::optional<std::string> writeProblem() override { return real_->writeProblem(); }
    std::vector<StoredScore> recentScores(int limit) override { return real_->recentScores(limit); }
    bool setHidden(std::int64_t id, bool hidden, const std::string& reason, std::int64_t atMs) override {
        return real_->setHidden(id, hidden, reason, atMs);
    }
    bool refuseName(const std::string& name, const std::string& reason, std::int64_t atMs) override {
        return real_->refuseName(name, reason, atMs);
    }
    bool nameRefused(const std::string& name) override { return real_->nameRefused(name); }
    std::vector<AuditLine> audit(int limit) override { return real_->audit(limit); }

    std::vector<ScoreEntry> table(int limit, std::int64_t offset) override {
        std::vector<ScoreEntry> rows = real_->table(limit, offset);
        std::unique_lock<std::mutex> lock(mutex_);
        ++reads_;
        changed_.notify_all();
        if (holdNext_) {
            holdNext_ = false;
            changed_.wait(lock, [this] { return released_; });
            if (failHeld_)
                throw StoreError("SQLite: disk I/O error");
        }
        return rows;
    }

    void holdNextRead(bool fail = false) {
        std::lock_guard<std::mutex> lock(mutex_);
        holdNext_ = true;
        failHeld_ = fail;
        released_ = false;
    }
    void release() {
        std::lock_guard<std::mutex> lock(mutex_);
        released_ = true;
        changed_.notify_all();
    }
    void awaitReads(int count) {
        std::unique_lock<std::mutex> lock(mutex_);
        changed_.wait(lock, [&] { return reads_ >= count; });
    }
    int reads() {
        std::lock_guard<std::mutex> lock(mutex_);
        return reads_;
    }

private:
    std::unique_ptr<Store> real_;
    std::mutex mutex_;
    std::condition_variable changed_;
    int reads_ = 0;
    bool holdNext_ = false;
    bool failHeld_ = false;
    bool released_ = false;
};

class TopTest : public testing::Test {
protected:
    // Kept long, read again by the next request: the tests need no waiting for the clock.
    static constexpr TopTimes kTimes{std::chrono::minutes(1), std::chrono::milliseconds(0)};

    std::future<Answer> read() {
        return std::async(std::launch::async, [this] { return service.table(std::nullopt, std::nullopt); });
    }
    static json scores(const Answer& answer) { return json::parse(answer.body).at("scores"); }

    // A crowd of reads, given a moment to arrive while the held one is under way.
    std::vector<std::future<Answer>> crowd() {
        std::vector<std::future<Answer>> reads;
        for (int i = 0; i < 16; ++i)
            reads.push_back(read());
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        return reads;
    }

    zvtest::ScratchFolder folder;
    HeldStore store{openSqliteStore((folder.path() / "scores.sqlite").string())};
    IsolatedVerifier verifier{zvtest::readStandInHeader, zvtest::checkStandIn, zvtest::kStandInRules};
    SystemWallClock clock;
    Service service{store, verifier, clock, 2, 20000, kTimes};
};

// The crowd shares the read's answer, a failure too; a failure is not kept.
TEST_F(TopTest, ACrowdFindingNothingKeptWaitsForOneRead) {
    for (bool fails : {true, false}) {
        SCOPED_TRACE(fails ? "the read fails" : "the read answers");
        int readsBefore = store.reads();
        store.holdNextRead(fails);
        std::future<Answer> first = read();
        store.awaitReads(readsBefore + 1);
        std::vector<std::future<Answer>> others = crowd();
        store.release();
        Answer answer = first.get();
        EXPECT_EQ(answer.status, fails ? 503 : 200) << answer.body;
        for (std::future<Answer>& other : others) {
            Answer shared = other.get();
            EXPECT_EQ(shared.status, answer.status);
            EXPECT_EQ(shared.body, answer.body);
        }
        EXPECT_EQ(store.reads(), readsBefore + 1);
        if (fails) {
            EXPECT_EQ(json::parse(answer.body).at("error"), "The score database does not answer; try again later.");
        }
    }
}

TEST_F(TopTest, PastItsRefreshOneRequestReadsWhileTheCrowdIsAnsweredFromWhatIsKept) {
    ASSERT_EQ(service.table(std::nullopt, std::nullopt).status, 200);
    store.holdNextRead();
    std::future<Answer> refresher = read();
    store.awaitReads(2);
    std::vector<std::future<Answer>> others = crowd();
    bool answered = true;
    for (std::future<Answer>& other : others)
        answered = answered && other.wait_for(std::chrono::seconds(10)) == std::future_status::ready;
    store.release();
    EXPECT_TRUE(answered) << "the crowd waited for the read under way";
    EXPECT_EQ(refresher.get().status, 200);
    EXPECT_EQ(store.reads(), 2);
}

// The read under way began before the score: a request after the score reads for itself.
TEST_F(TopTest, ARequestAfterAScoreStoredHereNeverGetsATableReadBeforeIt) {
    store.holdNextRead();
    std::future<Answer> before = read();
    store.awaitReads(1);
    json game = json::parse(service.newGame("192.0.2.1").body);
    zvtest::StandInGame played;
    played.token = game.at("token");
    played.seed = std::stoull(game.at("seed").get<std::string>());
    Answer stored = service.submit("192.0.2.1", "ACE", zvtest::standInReplay(played));
    ASSERT_EQ(stored.status, 201) << stored.body;
    std::vector<std::future<Answer>> after = crowd();
    store.release();
    EXPECT_TRUE(scores(before.get()).empty());
    for (std::future<Answer>& answer : after)
        EXPECT_EQ(scores(answer.get()).size(), 1u);
    EXPECT_EQ(scores(service.table(std::nullopt, std::nullopt)).size(), 1u);
}

}  // namespace
