// The desktop's client of the world table: HTTP through libcurl and its answers through
// nlohmann's JSON, each request on a thread of its own so that no frame waits on the network.
// One token at a time: fetched at start-up, lent to the next game, fetched again once a game
// has taken it or it has grown too old.
#include "platform/Platform.h"
#include "platform/desktop/WorldTable.h"
#include "table/TableRules.h"

#include <curl/curl.h>
#include <nlohmann/json.hpp>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <ctime>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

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
// After the table gave no token, the next try waits this long.
constexpr auto kRetryAfter = std::chrono::seconds(60);
constexpr long kConnectTimeoutMs = 5000;
constexpr long kTokenTimeoutMs = 10000;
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

Reply post(const std::string& url, const std::string& body, long timeoutMs) {
    Reply reply;
    CURL* curl = curl_easy_init();
    if (!curl) {
        reply.failure = "libcurl could not start a request";
        return reply;
    }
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
    curl_easy_cleanup(curl);
    return reply;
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
                lent_ = {};  // a game took it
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
            lent_ = *ready_;
            ready_.reset();
            return TableGame{lent_.token, lent_.seed};
        }
        if (!ready_) fetch(now);
        return std::nullopt;
    }

    void submit(std::string replay) {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            ++submitting_;
        }
        std::thread([self = shared_from_this(), replay = std::move(replay)] { self->send(replay); }).detach();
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
    // Starts fetching a token unless one is on its way or a failure asked to wait. Locked.
    void fetch(Steady::time_point now) {
        if (fetching_ || now < retryAt_) return;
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
        std::lock_guard<std::mutex> lock(mutex_);
        fetching_ = false;
        if (problem.empty()) {
            ready_ = token;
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

    void send(const std::string& replay) {
        std::string address = url_ + "/api/scores?name=";
        if (CURL* curl = curl_easy_init()) {
            char* escaped = curl_easy_escape(curl, name_.c_str(), static_cast<int>(name_.size()));
            if (escaped) address += escaped;
            curl_free(escaped);
            curl_easy_cleanup(curl);
        }
        const Reply reply = post(address, replay, kSubmitTimeoutMs);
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

std::optional<TableGame> nextTableGame(const std::string& held) {
    return table ? table->next(held) : std::nullopt;
}

void submitToTable(const std::vector<std::uint8_t>& replay) {
    if (table) table->submit(std::string(replay.begin(), replay.end()));
}

std::optional<std::string> tableVerdict() { return table ? table->takeVerdict() : std::nullopt; }

void waitForTableSubmissions() {
    if (table) table->waitForSubmissions();
}

}  // namespace platform
