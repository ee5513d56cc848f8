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
    std::uint32_t rulesVersion = 0;  // the rules the verified replay was played under
    std::string replay;          // the .zvr file as submitted
};

struct ScoreEntry {
    std::int64_t rank = 0;
    std::int64_t id = 0;
    std::string name;
    std::int64_t score = 0;
    std::int32_t stage = 0;
    std::int64_t dateMs = 0;
    std::uint32_t rulesVersion = 1;  // scores stored before it was kept were all played under rules 1
};

enum class CommitOutcome { Stored, TokenUnknown, TokenUsed, TokenExpired };

struct CommitResult {
    CommitOutcome outcome = CommitOutcome::TokenUnknown;
    std::int64_t id = 0;
    std::int64_t rank = 0;
};

enum class RequestKind : int { Token = 1, Submission = 2 };

// A score as whoever runs the table sees it: hidden ones too.
struct StoredScore {
    std::int64_t id = 0;
    std::string name;
    std::int64_t score = 0;
    std::int32_t stage = 0;
    std::int64_t playMs = 0;
    std::int64_t dateMs = 0;
    bool hidden = false;
};

// One action of whoever runs the table, as the audit table keeps it.
struct AuditLine {
    std::int64_t atMs = 0;
    std::string action;  // "hide", "restore" or "refuse-name"
    std::string target;  // the score's id or the name
    std::string reason;
};

// A live game as every server on the database sees it: the server that started it keeps its
// check and writes its progress here, so that any of them lists it and ranks its score.
struct LiveRow {
    std::string id;
    std::string token;
    std::string client;          // the address that started it
    std::string name;            // as the player gave it, or ""
    std::int64_t score = 0;
    std::int32_t stage = 0;
    std::int64_t playedMs = 0;
    std::int64_t startedMs = 0;
    std::int64_t updatedMs = 0;  // the last records taken
    bool ended = false;          // no more records: the end came, or the game was ended
    bool unranked = false;
    std::int64_t streamBytes = 0;  // once ended ranked: the records' size and SHA-256 (hex)
    std::string streamHash;
};

// Every call is safe from any thread; each backend keeps a small pool of connections.
// Ties rank by age: of two equal scores the one stored first ranks higher. Hidden scores
// are in no rank and no table.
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
    // Nothing while the database takes a write (a small one, committed and undone);
    // otherwise the database's own words for why not (full, read-only, not answering).
    virtual std::optional<std::string> writeProblem() = 0;

    // What whoever runs the table does: a score hidden leaves the table (its replay is kept)
    // until restored; a name refused is refused from then on (in the form normalName keeps,
    // any case). Each is one commit with its line in the audit table. False, and nothing
    // done, for a score that does not exist or is already so.
    virtual std::vector<StoredScore> recentScores(int limit) = 0;
    virtual bool setHidden(std::int64_t id, bool hidden, const std::string& reason, std::int64_t atMs) = 0;
    virtual bool refuseName(const std::string& name, const std::string& reason, std::int64_t atMs) = 0;
    virtual bool nameRefused(const std::string& name) = 0;
    virtual std::vector<AuditLine> audit(int limit) = 0;

    // The secret the live keys are made with: the one stored, or `fresh`, stored now when
    // there is none (so that every server on one database makes the same keys).
    virtual std::string liveSecret(const std::string& fresh) = 0;
    // Stores a live game just started; false, storing nothing, when its token has one already.
    virtual bool addLiveGame(const LiveRow& row) = 0;
    // Writes a live game's progress; an end or an unranking already stored (by another server
    // ending the oldest of an address's games) is never undone, and the row as stored is returned.
    virtual LiveRow updateLiveGame(const LiveRow& row) = 0;
    virtual std::optional<LiveRow> findLiveGame(const std::string& id) = 0;
    virtual std::optional<LiveRow> findLiveGameOfToken(const std::string& token) = 0;
    // The games not ended that took records at updatedSinceMs or later, oldest first: all, or
    // those of one client address.
    virtual std::vector<LiveRow> openLiveGames(const std::optional<std::string>& client, std::int64_t updatedSinceMs) = 0;
};

// Who opens a database: the server, of which one may serve an SQLite file at a time, or a
// tool run beside it (admin, backup), which any number may.
enum class StoreUser { Tool, Server };

// "postgresql://..." or "postgres://..." opens PostgreSQL, anything else is an SQLite file
// (its folder is created). Throws StoreError when the database cannot be opened, or for a
// server, when another server holds the SQLite file.
// An SQLite database may be given a size it cannot grow past (0: no limit but the disk's).
std::unique_ptr<Store> openStore(const std::string& where, StoreUser user = StoreUser::Tool,
                                 std::int64_t sqliteMaxBytes = 0);

std::unique_ptr<Store> openSqliteStore(const std::string& path, StoreUser user = StoreUser::Tool,
                                       std::int64_t maxBytes = 0);

// True for a postgresql:// or postgres:// address.
inline bool isPostgres(const std::string& where) {
    return where.rfind("postgresql://", 0) == 0 || where.rfind("postgres://", 0) == 0;
}
std::unique_ptr<Store> openPostgresStore(const std::string& connection);

// A consistent copy of an SQLite database, taken while servers write to it (SQLite's online
// backup), to a new file. Throws StoreError.
void backupSqlite(const std::string& from, const std::string& to);

// The form a refused name is kept and compared in: lower case.
std::string refusedForm(const std::string& name);

// How long spent tokens and request counts are kept before addToken drops them.
constexpr std::int64_t kStaleAfterMs = 24LL * 3600 * 1000;

}  // namespace zvserver
