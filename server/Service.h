// The table's rules behind the HTTP layer: each call takes what a request carried and
// returns the status and JSON body to answer with.
#pragma once

#include "Store.h"
#include "Verifier.h"

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

namespace zvserver {

class LiveGames;

struct Answer {
    Answer(int status = 200, std::string body = {}, std::string contentType = "application/json")
        : status(status), body(std::move(body)), contentType(std::move(contentType)) {}
    int status;
    std::string body;                             // JSON, or the replay's bytes
    std::string contentType;
    std::string fileName;                         // set for a replay download
};

// Unix time in milliseconds; tests set it forward.
class WallClock {
public:
    virtual ~WallClock() = default;
    virtual std::int64_t nowMs() const = 0;
};

class SystemWallClock : public WallClock {
public:
    std::int64_t nowMs() const override;
};

// {"error": sentence} with the given status.
Answer errorAnswer(int status, const std::string& sentence);

// How long the top of the table is answered from what was read (see Service::top).
struct TopTimes {
    std::chrono::milliseconds keep{1000};
    std::chrono::milliseconds refresh{500};
};

struct ServiceOptions {
    // Submissions beyond verificationsAtOnce wait up to verifyQueueMs, then get a 503.
    int verificationsAtOnce = 2;
    int verifyQueueMs = 20000;
    TopTimes topTimes = {};
    // The live keys' secret; none for the one the database keeps (made at first).
    std::optional<std::string> liveSecret;
    // Whether a game whose token had no live game is ranked too (its keys its seed's or the
    // server's): for a private table whose players are trusted, and for testing the check itself.
    bool rankOfflineGames = false;
};

class Service {
public:
    Service(Store& store, Verifier& verifier, const WallClock& clock, ServiceOptions options = {});
    ~Service();

    // The live games (LiveGames.h), whose ranking the submissions ask.
    LiveGames& live() { return *live_; }

    Answer newGame(const std::string& client);
    // A score: the name as typed (stored in its one form, table::normalName), the replay's bytes.
    Answer submit(const std::string& client, const std::optional<std::string>& typedName, const std::string& replay);
    Answer table(const std::optional<std::string>& limit, const std::optional<std::string>& offset);
    Answer replay(const std::string& id);
    // 200 while the database takes a write, 503 with the database's reason while it does not.
    Answer health();
    // What the page asks to learn that this server keeps a table.
    Answer about();

private:
    bool overRate(const std::string& client, RequestKind kind, std::int64_t perMinute);
    Answer verifyAndStore(const std::string& name, const std::string& replay, const TokenRecord& token,
                          std::int64_t headerPlayMs);
    bool takeVerificationSlot();
    void giveVerificationSlot();

    // The top of the table as answered, by limit, for at most topTimes.keep: the page and every
    // client read it far more often than scores arrive. A score stored through this process
    // empties it at once; one stored through another server sharing the database shows up
    // within topTimes.keep. Past topTimes.refresh one request reads the table again while the
    // others are still answered from what is kept, and requests that find nothing kept wait
    // for the one read under way: a crowd of readers makes one query, never one each, which
    // would hold every worker waiting on the database's few connections.
    struct CachedTop {
        std::string body;
        std::chrono::steady_clock::time_point madeAt;  // when the read that made it began
    };
    struct TopRead {
        std::uint64_t generation;
        bool done = false;
        std::optional<Answer> answer;  // none when the read failed with an exception
    };
    Answer top(std::int64_t limit);
    Answer readTable(std::int64_t limit, std::int64_t offset);

    Store& store_;
    Verifier& verifier_;
    std::unique_ptr<LiveGames> live_;
    TopTimes topTimes_;
    std::mutex topMutex_;
    std::map<std::int64_t, CachedTop> top_;
    std::map<std::int64_t, std::shared_ptr<TopRead>> topReads_;  // by limit, the read under way
    std::condition_variable topRead_;
    std::uint64_t topGeneration_ = 0;  // raised by each score stored here, so that a read begun
                                       // before it is neither kept nor handed to a later request
    const WallClock& clock_;
    int freeSlots_;
    int verifyQueueMs_;
    bool rankOfflineGames_;
    std::mutex slotsMutex_;
    std::condition_variable slotFreed_;
    std::mutex healthMutex_;
    std::optional<Answer> lastHealth_;
    std::chrono::steady_clock::time_point lastProbe_;
};

}  // namespace zvserver
