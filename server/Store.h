// The score table's storage: one interface, an SQLite and a PostgreSQL backend.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace zvserver {

// A database that does not answer or refuses a statement; the HTTP layer turns it into a 503.
class StoreError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct TokenRecord {
    std::string token;
    std::uint64_t seed = 0;
    std::int64_t issuedMs = 0;   // Unix time in milliseconds, as every time below
    std::int64_t expiresMs = 0;
    bool used = false;
};

struct NewScore {
    std::string token;           // the game's token, used up by the same commit
    std::string name;
    std::int64_t score = 0;
    std::int32_t stage = 0;
    std::int64_t frames = 0;
    std::int64_t playMs = 0;
    std::int64_t dateMs = 0;
    std::string replay;          // the .zvr file as submitted
};

struct ScoreEntry {
    std::int64_t rank = 0;
    std::int64_t id = 0;
    std::string name;
    std::int64_t score = 0;
    std::int32_t stage = 0;
    std::int64_t dateMs = 0;
};

enum class CommitOutcome { Stored, TokenUnknown, TokenUsed, TokenExpired };

struct CommitResult {
    CommitOutcome outcome = CommitOutcome::TokenUnknown;
    std::int64_t id = 0;
    std::int64_t rank = 0;
};

enum class RequestKind : int { Token = 1, Submission = 2 };

// Every call is safe from any thread; each backend keeps a small pool of connections.
// Ties rank by age: of two equal scores the one stored first ranks higher.
class Store {
public:
    virtual ~Store() = default;

    virtual const char* kind() const = 0;
    // Stores a token just issued; also drops tokens and request counts long past use.
    virtual void addToken(const TokenRecord& token) = 0;
    virtual std::optional<TokenRecord> findToken(const std::string& token) = 0;
    // Stores the score and marks its token used in one commit, only if the token is unused
    // and unexpired at score.dateMs: two submissions of one token store one score.
    virtual CommitResult addScore(const NewScore& score) = 0;
    // The table from rank offset + 1, at most limit rows.
    virtual std::vector<ScoreEntry> table(int limit, std::int64_t offset) = 0;
    virtual std::optional<std::string> replay(std::int64_t id) = 0;
    // Counts one request of a client in the given minute and returns that minute's count so far.
    virtual std::int64_t countRequest(const std::string& client, RequestKind kind, std::int64_t minute) = 0;
    // True when the database answers a trivial query.
    virtual bool healthy() = 0;
};

// "postgresql://..." or "postgres://..." opens PostgreSQL, anything else is an SQLite file
// (its folder is created). Throws StoreError when the database cannot be opened.
std::unique_ptr<Store> openStore(const std::string& where);

std::unique_ptr<Store> openSqliteStore(const std::string& path);
std::unique_ptr<Store> openPostgresStore(const std::string& connection);

// How long spent tokens and request counts are kept before addToken drops them.
constexpr std::int64_t kStaleAfterMs = 24LL * 3600 * 1000;

}  // namespace zvserver
