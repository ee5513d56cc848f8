// The desktop's client of the world table: HTTP through libcurl and its answers through
// nlohmann's JSON, each request on a thread of its own so that no frame waits on the network.
// One token at a time: fetched at start-up with its live game started on the table, lent to
// the next game with that game's first two keys, fetched again once the live game a game
// played with it has ended, or once it has grown too old. A live game's records go to the
// table at each epoch of play on one kept-alive connection, one request at a time, and each
// answer brings the keys now due.
#include "platform/Platform.h"
#include "platform/desktop/WorldTable.h"
#include "rules/EpochKey.h"
#include "table/TableRules.h"

#include <curl/curl.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <charconv>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <ctime>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#ifndef ZV_VERSION
#error "ZV_VERSION (the project's version) must be defined by the build"
#endif

namespace platform {
namespace {

using Steady = std::chrono::steady_clock;
using nlohmann::json;

// The table accepts a game when the wall time since its token is at most 1.25 x its play
// time plus an allowance: a token older than this when its game starts could fail a short game.
constexpr auto kFreshFor = std::chrono::milliseconds(table::kTokenRefreshMs);
// The table ends a live game that has had no records for a while: a token whose live game has
// waited this long for its game to start is replaced.
constexpr auto kLiveUnplayedFor = std::chrono::milliseconds(table::kLiveTokenRefreshMs);
// After the table gave no token, the next try waits this long.
constexpr auto kRetryAfter = std::chrono::seconds(60);
constexpr long kConnectTimeoutMs = 5000;
constexpr long kTokenTimeoutMs = 10000;
// A live game's records: an answer later than this is no use (the game has long gone on
// with keys of its own).
constexpr long kRecordsTimeoutMs = 10000;
// The table may keep a submission up to 20 s waiting for a verification slot.
constexpr long kSubmitTimeoutMs = 40000;
// Quitting waits at most this long for submissions on their way.
constexpr auto kQuitWait = std::chrono::seconds(4);
// More than any answer of the table but a replay download, which this client never asks for.
constexpr std::size_t kMaxAnswerBytes = 64 * 1024;

struct Reply {
    long status = 0;      // the HTTP status, when an answer came
    std::string body;
    std::string failure;  // libcurl's sentence, when none came
};

std::size_t keepAnswer(char* data, std::size_t size, std::size_t count, void* into) {
    auto& body = *static_cast<std::string*>(into);
    const std::size_t bytes = size * count;
    if (body.size() + bytes > kMaxAnswerBytes) return 0;  // ends the transfer with an error
    body.append(data, bytes);
    return bytes;
}

// One request on `curl`, whose connection stays open for the next one on it.
Reply post(CURL* curl, const std::string& url, const std::string& body, long timeoutMs) {
    Reply reply;
    if (!curl) {
        reply.failure = "libcurl could not start a request";
        return reply;
    }
    curl_easy_reset(curl);  // every option set afresh; the connection is kept
    char error[CURL_ERROR_SIZE] = "";
    curl_slist* headers = curl_slist_append(nullptr, "Content-Type: application/octet-stream");
    // A replay goes at once: no round trip to ask whether the server wants it.
    headers = curl_slist_append(headers, "Expect:");
    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(curl, CURLOPT_USERAGENT, "zolga-virade/" ZV_VERSION);
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
    curl_easy_setopt(curl, CURLOPT_POST, 1L);
    curl_easy_setopt(curl, CURLOPT_POSTFIELDS, body.data());
    curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body.size()));
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, keepAnswer);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &reply.body);
    curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, error);
    // The game's threads must not be interrupted by libcurl's alarm for name lookups.
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, kConnectTimeoutMs);
    curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, timeoutMs);
    const CURLcode done = curl_easy_perform(curl);
    if (done == CURLE_OK)
        curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &reply.status);
    else
        reply.failure = error[0] ? error : curl_easy_strerror(done);
    curl_slist_free_all(headers);
    return reply;
}

// A libcurl handle, cleaned up with its owner.
using Handle = std::unique_ptr<CURL, decltype(&curl_easy_cleanup)>;

Handle newHandle() { return Handle(curl_easy_init(), curl_easy_cleanup); }

// One request on a connection of its own.
Reply post(const std::string& url, const std::string& body, long timeoutMs) {
    return post(newHandle().get(), url, body, timeoutMs);
}

// `text` made safe in a query's value.
std::string escaped(const std::string& text) {
    std::string safe;
    if (const Handle curl = newHandle()) {
        char* done = curl_easy_escape(curl.get(), text.c_str(), static_cast<int>(text.size()));
        if (done) safe = done;
        curl_free(done);
    }
    return safe;
}

// The table's own sentence from an error answer, or what the answer was when it has none.
std::string sentenceOf(const Reply& reply) {
    const json answer = json::parse(reply.body, nullptr, false);
    if (answer.is_object() && answer.contains("error") && answer["error"].is_string())
        return answer["error"].get<std::string>();
    return "it answered HTTP " + std::to_string(reply.status) + " with no reason given";
}

struct Token {
    std::string token;
    std::uint64_t seed = 0;
    Steady::time_point usableUntil;
    std::string live;             // the id of its live game on the table
    std::vector<TableKey> keys;   // the live game's keys, until the game is handed them
};

// The keys in an answer's "keys" object (epoch numbers to 32 hex digits), added to `into`
// (none without one); false when the answer is no object, or a key not a whole epoch and a
// 16-byte key.
bool readKeys(const json& answer, std::vector<TableKey>& into) {
    if (!answer.is_object()) return false;
    if (!answer.contains("keys")) return true;
    if (!answer["keys"].is_object()) return false;
    for (const auto& [epoch, hex] : answer["keys"].items()) {
        TableKey key;
        const char* end = epoch.data() + epoch.size();
        if (epoch.empty() || std::from_chars(epoch.data(), end, key.epoch).ptr != end) return false;
        if (!hex.is_string() || hex.get_ref<const std::string&>().size() != 2 * key.bytes.size()) return false;
        const std::string& digits = hex.get_ref<const std::string&>();
        for (std::size_t i = 0; i < key.bytes.size(); ++i) {
            const char* from = digits.data() + 2 * i;
            if (std::from_chars(from, from + 2, key.bytes[i], 16).ptr != from + 2) return false;
        }
        into.push_back(key);
    }
    // An object's members come in the order of their names: "10" before "2".
    std::sort(into.begin(), into.end(), [](const TableKey& a, const TableKey& b) { return a.epoch < b.epoch; });
    return true;
}

// The live game from the answer to POST /api/live, or the reason there is none.
std::string readLive(const std::string& body, Token& token) {
    const json answer = json::parse(body, nullptr, false);
    if (!answer.is_object() || !answer.value("id", json()).is_string() || !answer.value("epochMs", json()).is_number())
        return "its answer to a live game is not an id, an epoch's length and keys";
    if (answer["epochMs"] != kEpochMs)
        return "its live games change keys every " + answer["epochMs"].dump() + " ms, this game every " +
               std::to_string(kEpochMs);
    token.live = answer["id"].get<std::string>();
    if (token.live.empty() || !readKeys(answer, token.keys)) return "its answer to a live game carries no whole keys";
    if (token.keys.empty() || token.keys.front().epoch != 0) return "its answer to a live game carries no first key";
    return "";
}

// The stream of a live game under way: its records as the table holds them, on a
// connection of its own. Shared with the request on its way, which may outlive the game.
struct Live {
    std::string token, id;
    Handle curl = newHandle();
    std::size_t held = 0;         // the stream's bytes the table holds
    std::uint64_t sentEpoch = 0;  // the epoch of play the last records sent reached
    bool sending = false;         // a request is on its way
    bool stopped = false;         // no longer ranked: nothing more is sent
    std::vector<TableKey> keys;   // came, not handed to the game yet
    // Once the game ended: its whole stream (the end record last) and the replay to submit.
    bool ended = false;
    std::string stream, replay;
};

// A token from the answer to POST /api/games, or the reason there is none.
std::string readToken(const std::string& body, Token& token) {
    const json answer = json::parse(body, nullptr, false);
    if (!answer.is_object() || !answer.contains("token") || !answer["token"].is_string() ||
        !answer.contains("seed") || !answer["seed"].is_string() || !answer.contains("expires") ||
        !answer["expires"].is_string())
        return "its answer to a new game is not a token, a seed and an expiry";
    token.token = answer["token"].get<std::string>();
    const std::string seed = answer["seed"].get<std::string>();
    std::size_t used = 0;
    try {
        token.seed = std::stoull(seed, &used, 10);
    } catch (const std::exception&) {
        used = 0;
    }
    if (token.token.empty() || seed.empty() || seed[0] < '0' || seed[0] > '9' || used != seed.size())
        return "its answer to a new game carries no token or no whole seed";
    std::tm expires{};
    const std::string when = answer["expires"].get<std::string>();
    const char* end = strptime(when.c_str(), "%Y-%m-%dT%H:%M:%SZ", &expires);
    if (!end || *end != '\0') return "its answer to a new game carries no expiry time";
    const auto left = std::chrono::system_clock::from_time_t(timegm(&expires)) - std::chrono::system_clock::now();
    if (left <= std::chrono::seconds(0)) return "its token had expired on arrival (is this machine's clock right?)";
    token.usableUntil =
        Steady::now() + std::min<Steady::duration>(kFreshFor, std::chrono::duration_cast<Steady::duration>(left));
    return "";
}

class Table : public std::enable_shared_from_this<Table> {
public:
    Table(std::string url, std::string name) : url_(std::move(url)), name_(std::move(name)) {
        while (!url_.empty() && url_.back() == '/') url_.pop_back();
    }

    std::optional<TableGame> next(const std::string& held) {
        std::lock_guard<std::mutex> lock(mutex_);
        const auto now = Steady::now();
        if (!lent_.token.empty()) {
            if (held != lent_.token) {
                taken(lent_.token);
            } else if (now >= lent_.usableUntil) {
                lent_ = {};
                fetch(now);
                return TableGame{};
            } else {
                return std::nullopt;
            }
        }
        if (ready_ && now >= ready_->usableUntil) ready_.reset();
        if (ready_ && held.empty()) {
            lent_ = std::move(*ready_);
            ready_.reset();
            return TableGame{lent_.token, lent_.seed};
        }
        if (!ready_) fetch(now);
        return std::nullopt;
    }

    std::vector<TableKey> keys(const std::string& token) {
        std::lock_guard<std::mutex> lock(mutex_);
        std::vector<TableKey> keys;
        if (!token.empty() && lent_.token == token)
            keys.swap(lent_.keys);
        else if (live_ && live_->token == token)
            keys.swap(live_->keys);
        return keys;
    }

    void stream(const std::string& token, const std::vector<std::uint8_t>& records, std::uint64_t playedMs,
                std::optional<std::uint32_t> localFrom) {
        std::lock_guard<std::mutex> lock(mutex_);
        taken(token);
        if (!live_ || live_->token != token || live_->stopped || live_->ended) return;
        if (localFrom) {
            stop(*live_, lateKey(*localFrom));
            return;
        }
        if (records.size() < live_->held) {
            stop(*live_, "the game outlasted what a replay holds");
            return;
        }
        // At each epoch of play (key k + 1 comes once the table holds the play through epoch k - 1),
        // or as soon as the request before has come back.
        const std::uint64_t epoch = playedMs / kEpochMs;
        if (live_->sending || epoch <= live_->sentEpoch || records.size() == live_->held) return;
        live_->sentEpoch = epoch;
        send(live_, std::string(records.begin() + static_cast<std::ptrdiff_t>(live_->held), records.end()));
    }

    void submit(const std::string& token, std::string replay, std::size_t headerSize,
                std::optional<std::uint32_t> localFrom) {
        std::lock_guard<std::mutex> lock(mutex_);
        taken(token);
        if (live_ && live_->token == token) {
            if (localFrom) stop(*live_, lateKey(*localFrom));
            // The stream is the replay's records: after the header, before the CRC-32.
            constexpr std::size_t kCrcSize = 4;
            live_->ended = true;
            if (replay.size() >= headerSize + kCrcSize)
                live_->stream = replay.substr(headerSize, replay.size() - headerSize - kCrcSize);
            live_->replay = std::move(replay);
            ++submitting_;
            if (!live_->sending) finishLive(live_);
            return;
        }
        ++submitting_;
        std::thread([self = shared_from_this(), replay = std::move(replay)] { self->rank(replay); }).detach();
    }

    std::optional<std::string> takeVerdict() {
        std::lock_guard<std::mutex> lock(mutex_);
        std::optional<std::string> verdict = std::move(verdict_);
        verdict_.reset();
        return verdict;
    }

    void waitForSubmissions() {
        std::unique_lock<std::mutex> lock(mutex_);
        if (submitting_ == 0) return;
        std::fprintf(stderr, "zolga-virade: waiting for the world table to take the last game\n");
        if (!settled_.wait_for(lock, kQuitWait, [this] { return submitting_ == 0; }))
            std::fprintf(stderr, "zolga-virade: world table %s did not answer in time: the last game is not ranked\n",
                         url_.c_str());
    }

private:
    // The game holding `token` started: its token's live game is the one streamed. Locked.
    void taken(const std::string& token) {
        if (token.empty() || lent_.token != token) return;
        if (!live_ || live_->token != token) {
            live_ = std::make_shared<Live>();
            live_->token = lent_.token;
            live_->id = lent_.live;
        }
        lent_ = {};
    }

    static std::string lateKey(std::uint32_t epoch) {
        return "the key of epoch " + std::to_string(epoch) + " had not come when play reached it";
    }

    // The live game goes on unranked, with nothing more sent. Locked.
    void stop(Live& live, const std::string& why) {
        if (live.stopped) return;
        live.stopped = true;
        std::fprintf(stderr, "zolga-virade: world table %s: %s: the game goes on with keys of its own and is no "
                             "longer ranked\n", url_.c_str(), why.c_str());
    }

    // Sends the ended game's records the table does not hold yet, or the replay once it holds
    // them all, or gives the game up. Locked, with no request on its way.
    void finishLive(const std::shared_ptr<Live>& live) {
        if (live->stopped) {
            std::fprintf(stderr, "zolga-virade: world table: the game is not sent, as it went on with keys of its "
                                 "own (it is kept as the last game)\n");
            verdict_ = "NOT RANKED: THE KEYS STOPPED COMING";
            settle(live);
        } else if (live->held < live->stream.size()) {
            send(live, live->stream.substr(live->held));
        } else {
            std::thread([self = shared_from_this(), replay = std::move(live->replay)] { self->rank(replay); })
                .detach();
            if (live_ == live) live_.reset();
        }
    }

    // The live game is over without a replay sent. Locked.
    void settle(const std::shared_ptr<Live>& live) {
        if (live_ == live) live_.reset();
        --submitting_;
        settled_.notify_all();
    }

    // Sends `records`, the live stream from the bytes the table holds on. Locked.
    void send(const std::shared_ptr<Live>& live, std::string records) {
        live->sending = true;
        // The id is public; the token, the player's alone, says the records are the player's.
        const std::string address = url_ + "/api/live/" + escaped(live->id) + "/records?token=" +
                                    escaped(live->token) + "&from=" + std::to_string(live->held);
        std::thread([self = shared_from_this(), live, address, records = std::move(records)] {
            self->exchange(live, address, records);
        }).detach();
    }

    void exchange(const std::shared_ptr<Live>& live, const std::string& address, const std::string& records) {
        const Reply reply = post(live->curl.get(), address, records, kRecordsTimeoutMs);
        const json answer = reply.status == 200 ? json::parse(reply.body, nullptr, false) : json();
        std::vector<TableKey> keys;
        std::string problem;
        if (!reply.failure.empty())
            problem = "it is unreachable (" + reply.failure + ")";
        else if (reply.status != 200)
            problem = sentenceOf(reply);
        else if (!readKeys(answer, keys) || !answer.value("ranked", json()).is_boolean())
            problem = "its answer to the game's records is not understood";
        else if (!answer["ranked"].get<bool>())
            problem = "it no longer ranks the game";
        std::lock_guard<std::mutex> lock(mutex_);
        live->sending = false;
        if (!problem.empty()) {
            stop(*live, problem);
        } else if (!live->stopped) {
            live->held += records.size();
            live->keys.insert(live->keys.end(), keys.begin(), keys.end());
        }
        if (live->ended) finishLive(live);
    }

    // Starts fetching a token unless one is on its way, a failure asked to wait, or a live
    // game is under way (the next token's live game would wait all through it). Locked.
    void fetch(Steady::time_point now) {
        if (fetching_ || now < retryAt_ || (live_ && !live_->stopped && !live_->ended)) return;
        fetching_ = true;
        std::thread([self = shared_from_this()] { self->fetchToken(); }).detach();
    }

    void fetchToken() {
        const Reply reply = post(url_ + "/api/games", "", kTokenTimeoutMs);
        Token token;
        std::string problem;
        if (!reply.failure.empty())
            problem = "is unreachable (" + reply.failure + ")";
        else if (reply.status != 201)
            problem = "gave no game: " + sentenceOf(reply);
        else if (std::string why = readToken(reply.body, token); !why.empty())
            problem = "is not understood: " + why;
        else
            problem = startLive(token);
        std::lock_guard<std::mutex> lock(mutex_);
        fetching_ = false;
        if (problem.empty()) {
            ready_ = std::move(token);
            saidProblem_.clear();
            return;
        }
        retryAt_ = Steady::now() + kRetryAfter;
        // Said once while the same problem lasts: the game tries again each minute.
        if (problem != saidProblem_)
            std::fprintf(stderr, "zolga-virade: world table %s %s: games are played offline until it answers\n",
                         url_.c_str(), problem.c_str());
        saidProblem_ = problem;
    }

    // Starts the live game of `token`, on the one field; "" when it started, else what went wrong.
    std::string startLive(Token& token) {
        const Reply reply = post(url_ + "/api/live?token=" + escaped(token.token) + "&width=" +
                                     std::to_string(table::kLiveFieldWidth) + "&height=" + std::to_string(table::kLiveFieldHeight) +
                                     "&name=" + escaped(name_),
                                 "", kTokenTimeoutMs);
        if (!reply.failure.empty()) return "is unreachable (" + reply.failure + ")";
        if (reply.status != 201) return "started no live game: " + sentenceOf(reply);
        if (std::string why = readLive(reply.body, token); !why.empty()) return "is not understood: " + why;
        // The table ends a live game with no records for a while.
        token.usableUntil = std::min(token.usableUntil, Steady::now() + kLiveUnplayedFor);
        return "";
    }

    void rank(const std::string& replay) {
        const Reply reply = post(url_ + "/api/scores?name=" + escaped(name_), replay, kSubmitTimeoutMs);
        const json answer = reply.status == 201 ? json::parse(reply.body, nullptr, false) : json();
        // The screen's line is short and in the stroke font's letters; stderr says the whole.
        std::string verdict;
        if (!reply.failure.empty()) {
            std::fprintf(stderr, "zolga-virade: world table %s is unreachable (%s): the game is not ranked\n",
                         url_.c_str(), reply.failure.c_str());
            verdict = "NOT RANKED: THE TABLE DID NOT ANSWER";
        } else if (answer.is_object() && answer.value("rank", json()).is_number_integer() &&
                   answer.value("score", json()).is_number_integer()) {
            std::fprintf(stderr, "zolga-virade: world table: rank %lld with %lld\n", answer["rank"].get<long long>(),
                         answer["score"].get<long long>());
            verdict = "WORLD RANK " + std::to_string(answer["rank"].get<long long>());
        } else if (reply.status == 201) {
            std::fprintf(stderr, "zolga-virade: world table: the game was taken, but the answer names no rank\n");
            verdict = "TAKEN BY THE WORLD TABLE";
        } else {
            std::fprintf(stderr, "zolga-virade: world table: %s\n", sentenceOf(reply).c_str());
            verdict = "NOT RANKED: THE TABLE REFUSED THE GAME";
        }
        {
            std::lock_guard<std::mutex> lock(mutex_);
            --submitting_;
            verdict_ = verdict;
        }
        settled_.notify_all();
    }

    std::string url_;   // without a trailing slash
    std::string name_;
    std::mutex mutex_;
    std::condition_variable settled_;
    Token lent_;                  // handed to the next game, which holds it until it starts
    std::optional<Token> ready_;  // fetched, not handed on yet
    std::shared_ptr<Live> live_;  // the live game of the game under way or just ended
    bool fetching_ = false;
    Steady::time_point retryAt_;
    std::string saidProblem_;
    int submitting_ = 0;
    std::optional<std::string> verdict_;  // the last answer's line, until the shell takes it
};

// Shared with the request threads, which may outlive a quit that stopped waiting for them.
std::shared_ptr<Table> table;

}  // namespace

void openWorldTable(const std::string& url, const std::string& name) {
    curl_global_init(CURL_GLOBAL_DEFAULT);
    table = std::make_shared<Table>(url, name);
    table->next("");
}

bool playsForTable() { return table != nullptr; }

std::optional<TableGame> nextTableGame(const std::string& held) {
    return table ? table->next(held) : std::nullopt;
}

std::vector<TableKey> tableKeys(const std::string& token) {
    return table ? table->keys(token) : std::vector<TableKey>{};
}

void streamToTable(const std::string& token, const std::vector<std::uint8_t>& records, std::uint64_t playedMs,
                   std::optional<std::uint32_t> keyedLocallyFrom) {
    if (table) table->stream(token, records, playedMs, keyedLocallyFrom);
}

void submitToTable(const std::string& token, const std::vector<std::uint8_t>& replay, std::size_t headerSize,
                   std::optional<std::uint32_t> keyedLocallyFrom) {
    if (table) table->submit(token, std::string(replay.begin(), replay.end()), headerSize, keyedLocallyFrom);
}

std::optional<std::string> tableVerdict() { return table ? table->takeVerdict() : std::nullopt; }

void waitForTableSubmissions() {
    if (table) table->waitForSubmissions();
}

}  // namespace platform
