/*
 * Answers the score server's requests: issues tokens for games, judges submitted replays, and
 * reads the table, single replays and the database's health from the Store. A submission goes
 * through submit(), which refuses what it can from the header and the token, and then
 * verifyAndStore(), which waits for a verification slot, has the Verifier check the whole replay
 * and commits the score. A stored score also raises a generation number and empties the kept tops,
 * so that top() does not keep a read begun before it. The verification slots, the kept tops and
 * the last health answer each have a mutex of their own, and no method holds two of them at once.
 */
#include "Service.h"

#include "LiveGames.h"
#include "Rules.h"

#include <nlohmann/json.hpp>

#include <chrono>
#include <stdexcept>

namespace zvserver {

using nlohmann::json;

// Token times are stored and compared across restarts, so this needs the system clock; the steady
// clock used in top() and health() has no meaning outside one run.
std::int64_t SystemWallClock::nowMs() const {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

// The sentence must be valid UTF-8: dump() throws on anything else.
Answer errorAnswer(int status, const std::string& sentence) {
    return Answer{status, json{{"error", sentence}}.dump()};
}

namespace {

Answer jsonAnswer(int status, const json& body) { return Answer{status, body.dump()}; }

const char* const kDatabaseDown = "The score database does not answer; try again later.";
const char* const kImplausiblePlayTime = "The replay's play time does not fit the time since its game was started.";

// A replay that is at fault gets a 4xx, and sending it again will not help. A 503 asks the client
// to try the same replay later.
int statusOf(RefusalKind kind) {
    switch (kind) {
    case RefusalKind::Unplayable: return 400;
    case RefusalKind::Diverged: return 422;
    case RefusalKind::Unavailable: return 503;
    case RefusalKind::TooCostly: return 422;
    case RefusalKind::Crashed: return 500;
    }
    // Reached only by a value outside the enum. With no default case, the compiler can warn when a
    // new kind is not listed above.
    return 500;
}

}  // namespace

// Members are initialised in the order the class declares them, so live_ is made before clock_ is
// bound; it must take the parameters store and clock, not the members. The store is asked for a
// secret only when the options bring none.
Service::Service(Store& store, Verifier& verifier, const WallClock& clock, ServiceOptions options)
    : store_(store), verifier_(verifier),
      live_(std::make_unique<LiveGames>(
          store, clock, LiveKeys(options.liveSecret ? *options.liveSecret : store.liveSecret(newLiveSecret())))),
      topTimes_(options.topTimes), clock_(clock), freeSlots_(options.verificationsAtOnce),
      verifyQueueMs_(options.verifyQueueMs), rankOfflineGames_(options.rankOfflineGames) {}

// Defined here because LiveGames is only forward-declared in the header, and destroying a
// unique_ptr needs the complete type.
Service::~Service() = default;

// Counts the request first, then compares, so refused requests count too. With a limit of 5, the
// fifth request in a minute reads 5 and passes, and the sixth reads 6 and is refused. Minutes are
// fixed windows of the clock: 125000 ms falls in minute 2, and counting starts afresh at 180000
// ms.
bool Service::overRate(const std::string& client, RequestKind kind, std::int64_t perMinute) {
    return store_.countRequest(client, kind, clock_.nowMs() / 60000) > perMinute;
}

Answer Service::newGame(const std::string& client) {
    try {
        if (overRate(client, RequestKind::Token, kTokensPerMinute))
            return errorAnswer(429, "Too many games started from this address; wait a minute.");
        TokenRecord token;
        token.token = newToken();
        token.seed = newSeed();
        token.issuedMs = clock_.nowMs();
        token.expiresMs = token.issuedMs + kTokenLifetimeMs;
        // The token is stored before it is answered, so a failed write gives a 503 and no client
        // holds a token the table does not know.
        store_.addToken(token);
        // The seed is a string: JavaScript numbers hold only 53 bits exactly.
        return jsonAnswer(201, {{"token", token.token},
                                {"seed", std::to_string(token.seed)},
                                {"expires", isoTime(token.expiresMs)}});
    } catch (const StoreError&) {
        return errorAnswer(503, kDatabaseDown);
    }
}

Answer Service::submit(const std::string& client, const std::optional<std::string>& typedName, const std::string& replay) {
    // Everything that needs no run of the game is checked first: a refusal here costs no
    // checker time, and leaves the token as usable as it was.
    try {
        if (overRate(client, RequestKind::Submission, kSubmissionsPerMinute))
            return errorAnswer(429, "Too many scores submitted from this address; wait a minute.");
        if (!typedName)
            return errorAnswer(400, "The name is missing: add ?name= to the address.");
        // From here on only the normal form is used: it is the one checked against the refused
        // names and the one stored.
        const std::optional<std::string> name = table::normalName(*typedName);
        if (!name)
            return errorAnswer(400, kNameRefused);
        if (store_.nameRefused(*name))
            return errorAnswer(400, "This table does not take that name; choose another.");
        if (replay.size() > kMaxReplayBytes)
            return errorAnswer(413, kReplayTooLarge);
        if (replay.empty())
            return errorAnswer(400, "The body is empty: send the replay file.");
        // Reads the header alone. What it claims is enough to refuse a replay, but
        // verifyAndStore() compares it with the full reading before anything is stored.
        auto header = verifier_.readHeader(replay);
        if (auto* refused = std::get_if<Refusal>(&header))
            return errorAnswer(statusOf(refused->kind), refused->sentence);
        const ReplayHeader& game = std::get<ReplayHeader>(header);
        if (game.rulesVersion != verifier_.rulesVersion())
            return errorAnswer(400, "The replay was played under other rules (version " +
                                        std::to_string(game.rulesVersion) + "; this server plays version " +
                                        std::to_string(verifier_.rulesVersion()) + ").");
        // A replay with an empty token skips the lookup and gets the same answer as one with an
        // unknown token.
        std::optional<TokenRecord> token = game.token.empty() ? std::nullopt : store_.findToken(game.token);
        if (!token)
            return errorAnswer(400, "The replay carries no token this server issued.");
        // This check only saves checker time. Two submissions of one game can both pass it, and
        // the store's addScore() then decides which of them gets the token.
        if (token->used)
            return errorAnswer(409, "This game's token has already been used for a score.");
        // The token is already expired in the very millisecond of expiresMs, the same boundary the
        // SQLite store applies when it commits.
        if (clock_.nowMs() >= token->expiresMs)
            return errorAnswer(410, kTokenExpired);
        if (game.seed != token->seed)
            return errorAnswer(422, "The replay was not played with the seed its token was issued with.");
        if (!plausiblePlayTime(game.playMs, clock_.nowMs() - token->issuedMs))
            return errorAnswer(422, kImplausiblePlayTime);
        // A game played live is ranked only as it was played. Any other is ranked only where
        // the table says so, and carries no key but the server's own for its token or those
        // its seed derives (a game played with no server).
        if (std::optional<std::string> refused = live_->refusalToRank(game.token, replay)) {
            // A value means the token had a live game: an empty one lets the replay through, any
            // other is the sentence to refuse it with. No value at all means there was no live
            // game, and the branches below decide.
            if (!refused->empty())
                return errorAnswer(422, *refused);
        } else if (!rankOfflineGames_) {
            return errorAnswer(422, "Only games played live are ranked: start the game with POST /api/live.");
        } else if (!live_->keysAreKnown(game.token, game.seed, game.keys)) {
            return errorAnswer(422, "The replay carries a key this server did not make for its game.");
        }
        return verifyAndStore(*name, replay, *token, game.playMs);
    } catch (const StoreError&) {
        return errorAnswer(503, kDatabaseDown);
    }
}

// Expects a token and a header that submit() has accepted. The token is marked used only by the
// commit, so a refusal or a failed check leaves it free for another try.
Answer Service::verifyAndStore(const std::string& name, const std::string& replay, const TokenRecord& token,
                               std::int64_t headerPlayMs) {
    if (!takeVerificationSlot())
        return errorAnswer(503, "The server is busy verifying other games; try again in a minute.");
    std::variant<Verified, Refusal> verdict;
    try {
        verdict = verifier_.verify(replay);
    } catch (...) {
        // An exception from the verifier must give the slot back too, or each one would lower the
        // number of checks that can run at once until none could.
        giveVerificationSlot();
        throw;
    }
    // The slot is returned before the database is touched: slots limit the checker's work, not the
    // writes.
    giveVerificationSlot();
    if (auto* refused = std::get_if<Refusal>(&verdict))
        return errorAnswer(statusOf(refused->kind), refused->sentence);
    const Verified& game = std::get<Verified>(verdict);
    // The header was read apart from the game's full reading: both must name this game.
    if (game.token != token.token || game.seed != token.seed || game.rulesVersion != verifier_.rulesVersion() ||
        game.playMs != headerPlayMs)
        return errorAnswer(422, "The replay's header does not match the game it records.");
    // One clock reading serves both the play-time check and the score's date, which addScore()
    // compares with the token's expiry. A token that expires while its replay waits for a slot or
    // is being checked therefore ends in a 410.
    std::int64_t now = clock_.nowMs();
    if (!plausiblePlayTime(game.playMs, now - token.issuedMs))
        return errorAnswer(422, kImplausiblePlayTime);
    NewScore score;
    score.token = token.token;
    score.name = name;
    score.score = game.score;
    score.stage = game.stage;
    score.frames = game.frames;
    score.playMs = game.playMs;
    score.dateMs = now;
    score.rulesVersion = game.rulesVersion;
    score.replay = replay;
    CommitResult stored = store_.addScore(score);
    switch (stored.outcome) {
    case CommitOutcome::Stored: {
        std::lock_guard<std::mutex> lock(topMutex_);
        // Done after the commit and under topMutex_, so a read that started with the old
        // generation cannot put a table without this score back into top_.
        ++topGeneration_;
        top_.clear();
    }
        return jsonAnswer(201, {{"id", stored.id}, {"rank", stored.rank}, {"score", game.score}});
    case CommitOutcome::TokenUsed:
        return errorAnswer(409, "This game's token has already been used for a score.");
    case CommitOutcome::TokenExpired:
        return errorAnswer(410, kTokenExpired);
    // Shares the answer after the switch, which repeats the sentence submit() gives for an unknown
    // token.
    case CommitOutcome::TokenUnknown:
        break;
    }
    return errorAnswer(400, "The replay carries no token this server issued.");
}

// Waits until a slot is free or verifyQueueMs_ has passed. False means nothing was taken, so the
// caller must not call giveVerificationSlot().
bool Service::takeVerificationSlot() {
    std::unique_lock<std::mutex> lock(slotsMutex_);
    if (!slotFreed_.wait_for(lock, std::chrono::milliseconds(verifyQueueMs_), [this] { return freeSlots_ > 0; }))
        return false;
    --freeSlots_;
    return true;
}

void Service::giveVerificationSlot() {
    {
        std::lock_guard<std::mutex> lock(slotsMutex_);
        ++freeSlots_;
    }
    // Notified after the mutex is released, so the woken thread does not at once block on it. One
    // slot was freed, so one waiter is enough.
    slotFreed_.notify_one();
}

// A parameter that is not given takes its default, 10 rows from offset 0, while one given but
// unreadable or out of range is a 400. Only offset 0 is answered through top(); deeper pages read
// the database each time.
Answer Service::table(const std::optional<std::string>& limitText, const std::optional<std::string>& offsetText) {
    std::optional<std::int64_t> limit = limitText ? parseInteger(*limitText, 1, kMaxTableRows) : 10;
    if (!limit)
        return errorAnswer(400, "limit is a whole number from 1 to 100.");
    std::optional<std::int64_t> offset = offsetText ? parseInteger(*offsetText, 0, 1000000000000LL) : 0;
    if (!offset)
        return errorAnswer(400, "offset is a whole number from 0.");
    return *offset == 0 ? top(*limit) : readTable(*limit, *offset);
}

Answer Service::top(std::int64_t limit) {
    using std::chrono::steady_clock;
    std::unique_lock<std::mutex> lock(topMutex_);
    const std::uint64_t generation = topGeneration_;
    for (;;) {
        auto kept = top_.find(limit);
        // With nothing kept the age is the longest duration, which fails the test against keep
        // below, so kept->second is not touched.
        auto age = kept == top_.end() ? steady_clock::duration::max() : steady_clock::now() - kept->second.madeAt;
        auto under = topReads_.find(limit);
        // A read begun under an older generation may lack a score stored since, so it counts as no
        // read at all for this request.
        std::shared_ptr<TopRead> reading =
            under != topReads_.end() && under->second->generation == generation ? under->second : nullptr;
        // With the default times, a body 300 ms old is returned as it is. At 700 ms it is returned
        // only if another request is already reading, otherwise this request reads. At 1200 ms it
        // is too old, and the request waits for the read under way or starts one.
        if (age < topTimes_.keep && (age < topTimes_.refresh || reading))
            return Answer{200, kept->second.body};
        if (!reading)
            break;
        // The local shared_ptr keeps the TopRead alive after the reader has taken it out of the
        // map.
        topRead_.wait(lock, [&] { return reading->done; });
        // A 503 is an answer too and goes to all who waited. Only an exception leaves none; the
        // loop then runs again, and a waiter that finds no read under way does the reading itself.
        if (reading->answer)
            return *reading->answer;
    }
    auto read = std::make_shared<TopRead>();
    read->generation = generation;
    topReads_[limit] = read;
    // Taken before the query, so the age counts from the oldest moment the rows can show, however
    // long the read lasts.
    const auto readAt = steady_clock::now();
    lock.unlock();
    // Whatever ends the read, those waiting for it are woken.
    struct Finish {
        Service& service;
        std::int64_t limit;
        const std::shared_ptr<TopRead>& read;
        std::unique_lock<std::mutex>& lock;
        // Runs on return and on an exception alike. It is declared after lock and so destroyed
        // before it, and it takes the mutex again if the read threw while unlocked; done must
        // change under the mutex, or a waiter could miss the wake-up.
        ~Finish() {
            if (!lock.owns_lock())
                lock.lock();
            read->done = true;
            auto under = service.topReads_.find(limit);
            // A request of a newer generation may have put its own read under this limit
            // meanwhile; that entry must stay.
            if (under != service.topReads_.end() && under->second == read)
                service.topReads_.erase(under);
            service.topRead_.notify_all();
        }
    } finish{*this, limit, read, lock};
    Answer answer = readTable(limit, 0);
    lock.lock();
    // Errors are not kept, so the next request tries the database again. If the read began in
    // generation 4 and a stored score made it 5, the body still answers those who asked before but
    // does not enter top_.
    if (answer.status == 200 && generation == topGeneration_)
        top_[limit] = CachedTop{answer.body, readAt};
    read->answer = answer;
    return answer;
}

Answer Service::readTable(std::int64_t limit, std::int64_t offset) {
    try {
        json rows = json::array();
        for (const ScoreEntry& e : store_.table(static_cast<int>(limit), offset))
            rows.push_back({{"rank", e.rank},
                            {"name", e.name},
                            {"score", e.score},
                            {"stage", e.stage},
                            {"date", isoTime(e.dateMs)},
                            {"id", e.id},
                            {"rulesVersion", e.rulesVersion}});
        return jsonAnswer(200, {{"scores", rows}, {"limit", limit}, {"offset", offset},
                                {"rulesVersion", verifier_.rulesVersion()}});
    } catch (const StoreError&) {
        return errorAnswer(503, kDatabaseDown);
    }
}

Answer Service::replay(const std::string& idText) {
    // Text that is no positive id cannot name a score, so it gets the same 404 as an id with no
    // replay.
    std::optional<std::int64_t> id = parseInteger(idText, 1, INT64_MAX);
    if (!id)
        return errorAnswer(404, "There is no score with that id.");
    try {
        std::optional<std::string> data = store_.replay(*id);
        if (!data)
            return errorAnswer(404, "There is no score with that id.");
        Answer answer{200, std::move(*data), "application/octet-stream"};
        answer.fileName = "zolga-virade-" + std::to_string(*id) + ".zvr";
        return answer;
    } catch (const StoreError&) {
        return errorAnswer(503, kDatabaseDown);
    }
}

Answer Service::health() {
    // A write at most once a second, however many ask: the answers between repeat the last.
    std::lock_guard<std::mutex> lock(healthMutex_);
    const auto now = std::chrono::steady_clock::now();
    // The mutex is held during the probe, so requests that arrive meanwhile wait and then share
    // its answer. lastHealth_ is empty until the first probe, so lastProbe_ is not relied on
    // before it is set.
    if (!lastHealth_ || now - lastProbe_ >= std::chrono::seconds(1)) {
        std::optional<std::string> problem = store_.writeProblem();
        lastHealth_ = problem ? errorAnswer(503, "The score database cannot be written: " + *problem)
                              : jsonAnswer(200, {{"status", "ok"}, {"database", store_.kind()}});
        lastProbe_ = now;
    }
    return *lastHealth_;
}

// Asks nothing of the store, so it answers even while the database is down.
Answer Service::about() {
    return jsonAnswer(200, {{"name", "zolga-virade-server"},
                            {"version", ZV_VERSION},
                            {"table", true},
                            {"rulesVersion", verifier_.rulesVersion()}});
}

}  // namespace zvserver
