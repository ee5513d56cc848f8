// The top of the table as the service answers a crowd reading it: one read of the store
// for many requests, and never an answer read before a score this server stored.
#include "ServerTestSupport.h"
#include "Service.h"
#include "StandInReplay.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <future>
#include <mutex>
#include <set>
#include <string>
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
    std::string liveSecret(const std::string& fresh) override { return real_->liveSecret(fresh); }
    bool addLiveGame(const LiveRow& row) override { return real_->addLiveGame(row); }
    LiveRow updateLiveGame(const LiveRow& row) override { return real_->updateLiveGame(row); }
    std::optional<LiveRow> findLiveGame(const std::string& id) override { return real_->findLiveGame(id); }
    std::optional<LiveRow> findLiveGameOfToken(const std::string& token) override {
        return real_->findLiveGameOfToken(token);
    }
    std::vector<LiveRow> openLiveGames(const std::optional<std::string>& client, std::int64_t sinceMs) override {
        return real_->openLiveGames(client, sinceMs);
    }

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

    // The ids of this process's threads, or of those asleep (blocked on a lock or a condition).
    static std::set<std::string> threads(bool asleepOnly) {
        std::set<std::string> found;
        for (const auto& task : std::filesystem::directory_iterator("/proc/self/task")) {
            std::string stat;
            std::getline(std::ifstream(task.path() / "stat"), stat);
            // "tid (name) S ...": the state follows the name's closing parenthesis.
            const auto close = stat.rfind(')');
            if (!asleepOnly || (close != std::string::npos && close + 2 < stat.size() && stat[close + 2] == 'S'))
                found.insert(task.path().filename().string());
        }
        return found;
    }

    // A crowd of reads, each on a thread of its own. With waiting, it is given until every one
    // of its threads is asleep, waiting for the read under way (seen twice in a row, so that
    // none is caught asleep on its way in); the deadline is generous, for a loaded machine.
    std::vector<std::future<Answer>> crowd(bool waiting = false) {
        const std::set<std::string> before = threads(false);
        std::vector<std::future<Answer>> reads;
        for (int i = 0; i < 16; ++i)
            reads.push_back(read());
        int seen = 0;
        for (auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(1);
             waiting && seen < 2 && std::chrono::steady_clock::now() < deadline;) {
            std::size_t asleep = 0;
            for (const std::string& id : threads(true))
                asleep += before.count(id) == 0;
            seen = asleep == reads.size() ? seen + 1 : 0;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        EXPECT_TRUE(!waiting || seen == 2) << "the crowd did not come to wait for the read under way within a minute";
        return reads;
    }

    // Whether every read of a crowd is answered within a generous minute.
    static bool answered(std::vector<std::future<Answer>>& reads) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(1);
        for (std::future<Answer>& read : reads)
            if (read.wait_until(deadline) != std::future_status::ready)
                return false;
        return true;
    }

    zvtest::ScratchFolder folder;
    HeldStore store{openSqliteStore((folder.path() / "scores.sqlite").string())};
    IsolatedVerifier verifier{zvtest::readStandInHeader, zvtest::checkStandIn, zvtest::kStandInRules};
    SystemWallClock clock;
    // A table that ranks the stand-in's games, played with no live game.
    Service service{store, verifier, clock, ServiceOptions{2, 20000, kTimes, std::nullopt, true}};
};

// The crowd shares the read's answer, a failure too; a failure is not kept.
TEST_F(TopTest, ACrowdFindingNothingKeptWaitsForOneRead) {
    for (bool fails : {true, false}) {
        SCOPED_TRACE(fails ? "the read fails" : "the read answers");
        int readsBefore = store.reads();
        store.holdNextRead(fails);
        std::future<Answer> first = read();
        store.awaitReads(readsBefore + 1);
        std::vector<std::future<Answer>> others = crowd(true);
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
    const bool all = answered(others);
    store.release();
    EXPECT_TRUE(all) << "the crowd waited for the read under way";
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
    EXPECT_TRUE(answered(after)) << "the crowd after the score waited for the read begun before it";
    store.release();
    EXPECT_TRUE(scores(before.get()).empty());
    for (std::future<Answer>& answer : after)
        EXPECT_EQ(scores(answer.get()).size(), 1u);
    EXPECT_EQ(scores(service.table(std::nullopt, std::nullopt)).size(), 1u);
}

}  // namespace
