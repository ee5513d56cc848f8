// The SQLite backend: one file in WAL mode with full sync, so that a commit that has
// returned survives a crash of the process or the machine.
#include "Pool.h"
#include "Store.h"

#include <sqlite3.h>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <map>

namespace zvserver {
namespace {

// Run at each opening, hence IF NOT EXISTS throughout. The seed is text because it is an unsigned
// 64-bit number and SQLite's integers are signed: above 9223372036854775807 it would not fit.
// scores.id grows and is not reused, so among equal scores the lower id is the earlier one, and
// scores_rank keeps the order table() reads in. The UNIQUE token in scores holds one score to a
// token even apart from tokens.used.
const char* const kSchema = R"sql(
CREATE TABLE IF NOT EXISTS tokens (
    token TEXT PRIMARY KEY,
    seed TEXT NOT NULL,
    issued_ms INTEGER NOT NULL,
    expires_ms INTEGER NOT NULL,
    used INTEGER NOT NULL DEFAULT 0
);
CREATE INDEX IF NOT EXISTS tokens_expiry ON tokens (expires_ms);
CREATE TABLE IF NOT EXISTS scores (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    name TEXT NOT NULL,
    score INTEGER NOT NULL,
    stage INTEGER NOT NULL,
    frames INTEGER NOT NULL,
    play_ms INTEGER NOT NULL,
    date_ms INTEGER NOT NULL,
    token TEXT NOT NULL UNIQUE
);
CREATE INDEX IF NOT EXISTS scores_rank ON scores (score DESC, id);
CREATE TABLE IF NOT EXISTS replays (
    id INTEGER PRIMARY KEY REFERENCES scores (id),
    data BLOB NOT NULL
);
CREATE TABLE IF NOT EXISTS requests (
    client TEXT NOT NULL,
    kind INTEGER NOT NULL,
    minute INTEGER NOT NULL,
    count INTEGER NOT NULL,
    PRIMARY KEY (client, kind, minute)
);
CREATE TABLE IF NOT EXISTS refused_names (
    name TEXT PRIMARY KEY
);
CREATE TABLE IF NOT EXISTS audit (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    at_ms INTEGER NOT NULL,
    action TEXT NOT NULL,
    target TEXT NOT NULL,
    reason TEXT NOT NULL
);
CREATE TABLE IF NOT EXISTS health_probe (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    data BLOB NOT NULL
);
CREATE TABLE IF NOT EXISTS secrets (
    name TEXT PRIMARY KEY,
    value BLOB NOT NULL
);
CREATE TABLE IF NOT EXISTS live_games (
    id TEXT PRIMARY KEY,
    token TEXT NOT NULL UNIQUE,
    client TEXT NOT NULL,
    name TEXT NOT NULL,
    score INTEGER NOT NULL,
    stage INTEGER NOT NULL,
    played_ms INTEGER NOT NULL,
    started_ms INTEGER NOT NULL,
    updated_ms INTEGER NOT NULL,
    ended INTEGER NOT NULL,
    unranked INTEGER NOT NULL,
    stream_bytes INTEGER NOT NULL,
    stream_hash TEXT NOT NULL
);
CREATE INDEX IF NOT EXISTS live_open ON live_games (ended, updated_ms);
)sql";

// The order of the columns is a contract with liveRow(), which reads them by position from 0 to
// 12. The trailing space lets a WHERE clause be appended.
const char* const kLiveColumns = "SELECT id, token, client, name, score, stage, played_ms, started_ms, updated_ms, ended, "
                                 "unranked, stream_bytes, stream_hash FROM live_games ";

// Columns the scores gained after databases were made without them, added to those: a
// score stored before its rules version was kept was played under rules 1.
const struct {
    // Looked up among the columns of scores when a store opens; the statement beside it runs only
    // if it is not found.
    const char* name;
    // SQLite adds a NOT NULL column to a table only with a default that is not null, and rows
    // already there take that default.
    const char* add;
} kLaterScoreColumns[] = {
    {"hidden", "ALTER TABLE scores ADD COLUMN hidden INTEGER NOT NULL DEFAULT 0"},
    {"rules_version", "ALTER TABLE scores ADD COLUMN rules_version INTEGER NOT NULL DEFAULT 1"},
};

// One SQLite handle with its prepared statements. It is opened without SQLite's own mutex, so two
// threads must not use it at the same time; the store's methods each borrow one from the pool for
// the length of a call.
class Connection {
public:
    Connection(const std::string& path, std::int64_t maxBytes) {
        int rc = sqlite3_open_v2(path.c_str(), &db_,
                                 SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
        // Even a failed open can leave a handle that must be closed, and the message belongs to
        // it, so it is copied first. Without a handle, the text comes from the code alone.
        if (rc != SQLITE_OK) {
            std::string why = db_ ? sqlite3_errmsg(db_) : sqlite3_errstr(rc);
            sqlite3_close(db_);
            throw StoreError("cannot open the SQLite database " + path + ": " + why);
        }
        // A statement that finds the database locked by another connection waits up to 10 seconds
        // before it fails.
        sqlite3_busy_timeout(db_, 10000);
        execute("PRAGMA journal_mode = WAL");
        execute("PRAGMA synchronous = FULL");
        // SQLite keeps this setting per connection, so each one must turn it on for the replays'
        // reference to scores to be enforced.
        execute("PRAGMA foreign_keys = ON");
        if (maxBytes > 0) {
            sqlite3_stmt* size = prepare("PRAGMA page_size");
            step(size);
            // SQLite limits pages, not bytes: 10485760 bytes at a page size of 4096 gives 2560
            // pages. A page is never smaller than 512 bytes, and the lower bound also rules out a
            // division by zero.
            const std::int64_t pages = maxBytes / std::max<std::int64_t>(sqlite3_column_int64(size, 0), 512);
            sqlite3_reset(size);
            // At least one page is asked for, so a limit smaller than a page does not turn into 0,
            // which would set no limit. The limit holds for this connection only, so each one sets
            // it.
            execute(("PRAGMA max_page_count = " + std::to_string(std::max<std::int64_t>(pages, 1))).c_str());
        }
    }
    ~Connection() {
        // Statements go before the handle, as sqlite3_close() refuses to close a connection that
        // still has some.
        for (auto& [sql, statement] : statements_)
            sqlite3_finalize(statement);
        sqlite3_close(db_);
    }
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    void execute(const char* sql) {
        char* message = nullptr;
        if (sqlite3_exec(db_, sql, nullptr, nullptr, &message) != SQLITE_OK) {
            // The message is SQLite's allocation: it is copied, then freed before the throw.
            std::string why = message ? message : "unknown error";
            sqlite3_free(message);
            throw StoreError("SQLite: " + why);
        }
    }

    // A prepared statement, kept for the connection's life and reset for each use.
    sqlite3_stmt* prepare(const char* sql) {
        // The lookup is by the address of the SQL text, not by its contents. Preparing the same
        // text again hands back the same statement, reset, so one must not be prepared anew while
        // its rows are still being read.
        auto found = statements_.find(sql);
        if (found != statements_.end()) {
            sqlite3_reset(found->second);
            // A reset alone keeps the old values bound; clearing them turns a parameter someone
            // forgets into NULL, not the previous caller's value.
            sqlite3_clear_bindings(found->second);
            return found->second;
        }
        sqlite3_stmt* statement = nullptr;
        if (sqlite3_prepare_v3(db_, sql, -1, SQLITE_PREPARE_PERSISTENT, &statement, nullptr) != SQLITE_OK)
            fail();
        statements_.emplace(sql, statement);
        return statement;
    }

    // Steps once: true with a row, false when done.
    bool step(sqlite3_stmt* statement) {
        // A statement that returned a row stays open, and with it a read of the database. Callers
        // either step on until false or call sqlite3_reset() once they have their row. An error
        // throws, and the next prepare() resets the statement.
        int rc = sqlite3_step(statement);
        if (rc == SQLITE_ROW)
            return true;
        if (rc == SQLITE_DONE)
            return false;
        fail();
    }

    sqlite3* handle() { return db_; }

    // Takes the text of the connection's latest error, so it must be called before any other
    // SQLite call on the handle. Being noreturn, it lets step() end without a value.
    [[noreturn]] void fail() { throw StoreError(std::string("SQLite: ") + sqlite3_errmsg(db_)); }

private:
    sqlite3* db_ = nullptr;
    // Keys are compared as pointers, so the text passed to prepare() must stay in place for the
    // connection's life: a literal or a static string, not a temporary.
    std::map<const char*, sqlite3_stmt*> statements_;
};

void bindText(sqlite3_stmt* s, int index, const std::string& text) {
    // SQLITE_TRANSIENT makes SQLite copy the text during the call, so temporaries such as the
    // result of std::to_string() may be bound.
    sqlite3_bind_text(s, index, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
}

std::string columnText(sqlite3_stmt* s, int column) {
    const unsigned char* text = sqlite3_column_text(s, column);
    // NULL becomes an empty string. The byte count is asked for after the text, when it is the
    // length of that same UTF-8 form, and it keeps zero bytes inside the text.
    return text ? std::string(reinterpret_cast<const char*>(text), sqlite3_column_bytes(s, column)) : std::string();
}

// Rolls back a transaction left open by an error.
class Transaction {
public:
    // IMMEDIATE takes the write lock at the start. What the transaction reads then cannot be
    // changed by another writer before it writes, and waiting for the lock happens here, under the
    // busy timeout, not halfway through.
    explicit Transaction(Connection& c) : c_(c) { c_.execute("BEGIN IMMEDIATE"); }
    ~Transaction() {
        // The result of this step is ignored: SQLite may already have rolled back by itself after
        // an error, and then ROLLBACK fails with nothing left to undo.
        if (!done_)
            sqlite3_step(c_.prepare("ROLLBACK"));
    }
    void commit() {
        c_.execute("COMMIT");
        // Set only once COMMIT has succeeded; when it throws, the destructor still rolls back.
        done_ = true;
    }

private:
    Connection& c_;
    bool done_ = false;
};

// The one server of an SQLite file holds an flock lock on it for its life (SQLite's own
// locks are POSIX record locks, which an flock lock does not touch): a second server on the
// file is refused, while tools beside it take no such lock. The lock goes with the process,
// however it ends.
class ServerLock {
public:
    // O_CLOEXEC keeps a child process from inheriting the descriptor, which would hold the lock
    // after the server has ended. The file must exist already, as it is not created here.
    explicit ServerLock(const std::string& path) : fd_(open(path.c_str(), O_RDONLY | O_CLOEXEC)) {
        if (fd_ < 0)
            throw StoreError("cannot open the SQLite database " + path + ": " + std::strerror(errno));
        if (flock(fd_, LOCK_EX | LOCK_NB) != 0) {
            // errno is read before close(), which may change it. EWOULDBLOCK is how LOCK_NB
            // reports a lock held by someone else; other errors mean that locking itself failed.
            const bool held = errno == EWOULDBLOCK;
            const std::string why = std::strerror(errno);
            close(fd_);
            throw StoreError(held ? "another server is serving " + path +
                                        "; one server per SQLite file (servers that share a table share PostgreSQL)"
                                  : "cannot lock the SQLite database " + path + ": " + why);
        }
    }
    ~ServerLock() { close(fd_); }
    ServerLock(const ServerLock&) = delete;
    ServerLock& operator=(const ServerLock&) = delete;

private:
    int fd_;
};

// Each method borrows a connection for its own length. Methods that write in several steps declare
// a Transaction after the connection, so it is destroyed, and rolled back if need be, before the
// connection goes back to the pool.
class SqliteStore : public Store {
public:
    // The factory holds its own copies of the path and the limit, so it does not depend on the
    // constructor's references staying valid.
    SqliteStore(const std::string& path, StoreUser user, std::int64_t maxBytes)
        : pool_(8, [path, maxBytes] { return std::make_unique<Connection>(path, maxBytes); }) {
        auto c = pool_.take();
        // The connection comes first because opening it creates a missing file, which ServerLock
        // needs. The lock comes before the schema, so a second server is turned away before it
        // changes anything.
        if (user == StoreUser::Server)
            lock_ = std::make_unique<ServerLock>(path);
        // The write lock covers looking for a column and adding it: of two programs opening the
        // same old file, the second waits and then finds the column there.
        Transaction transaction(*c);
        c->execute(kSchema);
        for (const auto& column : kLaterScoreColumns) {
            // ALTER TABLE in SQLite has no IF NOT EXISTS for columns, so their presence is looked
            // up. A new database takes this path too, since kSchema creates scores without them.
            sqlite3_stmt* s = c->prepare("SELECT COUNT(*) FROM pragma_table_info('scores') WHERE name = ?");
            bindText(s, 1, column.name);
            c->step(s);
            const bool has = sqlite3_column_int(s, 0) > 0;
            // The read is closed before the table it describes is altered.
            sqlite3_reset(s);
            if (!has)
                c->execute(column.add);
        }
        transaction.commit();
    }

    const char* kind() const override { return "sqlite"; }

    // Each new token also clears out what has gone stale, so tokens, request counts and live games
    // do not pile up without a separate cleaning job. The token's issue time serves as the
    // present.
    void addToken(const TokenRecord& token) override {
        auto c = pool_.take();
        Transaction transaction(*c);
        sqlite3_stmt* s = c->prepare("INSERT INTO tokens (token, seed, issued_ms, expires_ms) VALUES (?, ?, ?, ?)");
        bindText(s, 1, token.token);
        bindText(s, 2, std::to_string(token.seed));
        sqlite3_bind_int64(s, 3, token.issuedMs);
        sqlite3_bind_int64(s, 4, token.expiresMs);
        c->step(s);
        s = c->prepare("DELETE FROM tokens WHERE expires_ms < ?");
        sqlite3_bind_int64(s, 1, token.issuedMs - kStaleAfterMs);
        c->step(s);
        s = c->prepare("DELETE FROM requests WHERE minute < ?");
        // Requests are kept by minute number, so the cutoff is divided down to minutes as well: a
        // cutoff at 600000 ms removes the minutes below 10.
        sqlite3_bind_int64(s, 1, (token.issuedMs - kStaleAfterMs) / 60000);
        c->step(s);
        s = c->prepare("DELETE FROM live_games WHERE updated_ms < ?");
        sqlite3_bind_int64(s, 1, token.issuedMs - kStaleAfterMs);
        c->step(s);
        transaction.commit();
    }

    std::optional<TokenRecord> findToken(const std::string& token) override {
        auto c = pool_.take();
        sqlite3_stmt* s = c->prepare("SELECT seed, issued_ms, expires_ms, used FROM tokens WHERE token = ?");
        bindText(s, 1, token);
        if (!c->step(s))
            return std::nullopt;
        TokenRecord record;
        record.token = token;
        // Undoes the std::to_string() in addToken(); stoull covers the whole unsigned 64-bit
        // range.
        record.seed = std::stoull(columnText(s, 0));
        record.issuedMs = sqlite3_column_int64(s, 1);
        record.expiresMs = sqlite3_column_int64(s, 2);
        record.used = sqlite3_column_int(s, 3) != 0;
        // Ends the read before the connection goes back to the pool. An open one would hold on to
        // an old state of the database and keep the WAL file from being reset.
        sqlite3_reset(s);
        return record;
    }

    // Checks the token, marks it used, and stores the score and its replay in one transaction. Two
    // submissions with the same token run one after the other: the second finds used set and
    // stores nothing. Early returns leave the transaction to be rolled back.
    CommitResult addScore(const NewScore& score) override {
        auto c = pool_.take();
        Transaction transaction(*c);
        sqlite3_stmt* s = c->prepare("SELECT expires_ms, used FROM tokens WHERE token = ?");
        bindText(s, 1, score.token);
        CommitResult result;
        // An unknown token returns the result untouched, with the outcome CommitResult starts
        // with.
        if (!c->step(s))
            return result;
        std::int64_t expiresMs = sqlite3_column_int64(s, 0);
        bool used = sqlite3_column_int(s, 1) != 0;
        sqlite3_reset(s);
        if (used) {
            result.outcome = CommitOutcome::TokenUsed;
            return result;
        }
        // The score's date stands for the present: a token that expires at 5000 refuses a score
        // dated 5000 and takes one dated 4999.
        if (expiresMs <= score.dateMs) {
            result.outcome = CommitOutcome::TokenExpired;
            return result;
        }
        s = c->prepare("UPDATE tokens SET used = 1 WHERE token = ?");
        bindText(s, 1, score.token);
        c->step(s);
        s = c->prepare("INSERT INTO scores (name, score, stage, frames, play_ms, date_ms, token, rules_version) "
                       "VALUES (?, ?, ?, ?, ?, ?, ?, ?)");
        bindText(s, 1, score.name);
        sqlite3_bind_int64(s, 2, score.score);
        sqlite3_bind_int(s, 3, score.stage);
        sqlite3_bind_int64(s, 4, score.frames);
        sqlite3_bind_int64(s, 5, score.playMs);
        sqlite3_bind_int64(s, 6, score.dateMs);
        bindText(s, 7, score.token);
        sqlite3_bind_int64(s, 8, score.rulesVersion);
        c->step(s);
        // SQLite keeps this value per connection, so an insert made through another connection
        // cannot change it. The score must be in before its replay, whose id refers to it.
        s = c->prepare("SELECT last_insert_rowid()");
        c->step(s);
        result.id = sqlite3_column_int64(s, 0);
        sqlite3_reset(s);
        s = c->prepare("INSERT INTO replays (id, data) VALUES (?, ?)");
        sqlite3_bind_int64(s, 1, result.id);
        sqlite3_bind_blob(s, 2, score.replay.data(), static_cast<int>(score.replay.size()), SQLITE_TRANSIENT);
        c->step(s);
        // One more than the visible scores ahead of this one, in the order table() uses. With 500,
        // 300 and 200 stored, a new 300 has two ahead, the 500 and the earlier 300, and gets rank
        // 3. The new row does not count itself, as its id is not below its own.
        s = c->prepare("SELECT 1 + COUNT(*) FROM scores WHERE NOT hidden AND (score > ? OR (score = ? AND id < ?))");
        sqlite3_bind_int64(s, 1, score.score);
        sqlite3_bind_int64(s, 2, score.score);
        sqlite3_bind_int64(s, 3, result.id);
        c->step(s);
        result.rank = sqlite3_column_int64(s, 0);
        sqlite3_reset(s);
        transaction.commit();
        // Set after the commit, so a commit that throws is not reported as a stored score.
        result.outcome = CommitOutcome::Stored;
        return result;
    }

    std::vector<ScoreEntry> table(int limit, std::int64_t offset) override {
        auto c = pool_.take();
        sqlite3_stmt* s = c->prepare("SELECT id, name, score, stage, date_ms, rules_version FROM scores "
                                     "WHERE NOT hidden ORDER BY score DESC, id LIMIT ? OFFSET ?");
        sqlite3_bind_int(s, 1, limit);
        sqlite3_bind_int64(s, 2, offset);
        std::vector<ScoreEntry> rows;
        while (c->step(s)) {
            ScoreEntry row;
            // The rank is the place in the visible order, not a stored value: with offset 20 the
            // first row is 21 and the next 22. Equal scores get different ranks, the earlier one
            // first.
            row.rank = offset + static_cast<std::int64_t>(rows.size()) + 1;
            row.id = sqlite3_column_int64(s, 0);
            row.name = columnText(s, 1);
            row.score = sqlite3_column_int64(s, 2);
            row.stage = sqlite3_column_int(s, 3);
            row.dateMs = sqlite3_column_int64(s, 4);
            row.rulesVersion = static_cast<std::uint32_t>(sqlite3_column_int64(s, 5));
            rows.push_back(std::move(row));
        }
        return rows;
    }

    std::optional<std::string> replay(std::int64_t id) override {
        auto c = pool_.take();
        sqlite3_stmt* s = c->prepare("SELECT data FROM replays WHERE id = ?");
        sqlite3_bind_int64(s, 1, id);
        if (!c->step(s))
            return std::nullopt;
        const char* data = static_cast<const char*>(sqlite3_column_blob(s, 0));
        // SQLite gives a null pointer for a blob of length zero, and a std::string must not be
        // built from null, so an empty literal stands in for it.
        std::string bytes(data ? data : "", sqlite3_column_bytes(s, 0));
        sqlite3_reset(s);
        return bytes;
    }

    // Inserts the first request of a minute with count 1 or raises the count there, and returns
    // the new number. It is one statement, so requests counted at the same time each get a number
    // of their own.
    std::int64_t countRequest(const std::string& client, RequestKind kind, std::int64_t minute) override {
        auto c = pool_.take();
        sqlite3_stmt* s = c->prepare(
            "INSERT INTO requests (client, kind, minute, count) VALUES (?, ?, ?, 1) "
            "ON CONFLICT (client, kind, minute) DO UPDATE SET count = count + 1 RETURNING count");
        bindText(s, 1, client);
        sqlite3_bind_int(s, 2, static_cast<int>(kind));
        sqlite3_bind_int64(s, 3, minute);
        c->step(s);
        std::int64_t count = sqlite3_column_int64(s, 0);
        // The second step runs the statement to its end, which is when SQLite commits a write made
        // outside a transaction.
        c->step(s);
        return count;
    }

    std::optional<std::string> writeProblem() override {
        // The whole write is tried, commit included, as a full disk may show only there. This
        // method returns the database's error as text where the others throw it.
        try {
            auto c = pool_.take();
            Transaction transaction(*c);
            // A new row beside the last one, which then goes: the write needs room of its own.
            c->execute("INSERT INTO health_probe (data) VALUES (zeroblob(16384))");
            c->execute("DELETE FROM health_probe WHERE id < (SELECT MAX(id) FROM health_probe)");
            transaction.commit();
            return std::nullopt;
        } catch (const StoreError& error) {
            return std::string(error.what());
        }
    }

    // Unlike table(), this goes by age, newest first, and includes hidden scores with their flag.
    std::vector<StoredScore> recentScores(int limit) override {
        auto c = pool_.take();
        sqlite3_stmt* s = c->prepare("SELECT id, name, score, stage, play_ms, date_ms, hidden FROM scores "
                                     "ORDER BY id DESC LIMIT ?");
        sqlite3_bind_int(s, 1, limit);
        std::vector<StoredScore> rows;
        while (c->step(s)) {
            StoredScore row;
            row.id = sqlite3_column_int64(s, 0);
            row.name = columnText(s, 1);
            row.score = sqlite3_column_int64(s, 2);
            row.stage = sqlite3_column_int(s, 3);
            row.playMs = sqlite3_column_int64(s, 4);
            row.dateMs = sqlite3_column_int64(s, 5);
            row.hidden = sqlite3_column_int(s, 6) != 0;
            rows.push_back(std::move(row));
        }
        return rows;
    }

    // True only if the flag changed. Hiding score 7 twice changes one row and writes one audit
    // line the first time; the second time, as with an unknown id, no row matches, false is
    // returned and the audit stays as it was.
    bool setHidden(std::int64_t id, bool hidden, const std::string& reason, std::int64_t atMs) override {
        auto c = pool_.take();
        Transaction transaction(*c);
        sqlite3_stmt* s = c->prepare("UPDATE scores SET hidden = ? WHERE id = ? AND hidden <> ?");
        sqlite3_bind_int(s, 1, hidden);
        sqlite3_bind_int64(s, 2, id);
        sqlite3_bind_int(s, 3, hidden);
        c->step(s);
        // Read before the audit line is inserted, as that insert would replace the count.
        if (sqlite3_changes(c->handle()) == 0)
            return false;
        audited(*c, atMs, hidden ? "hide" : "restore", std::to_string(id), reason);
        transaction.commit();
        return true;
    }

    // The folded form is what gets stored and matched, while the audit keeps the name as it was
    // given. A name whose folded form is already refused returns false and adds no audit line.
    bool refuseName(const std::string& name, const std::string& reason, std::int64_t atMs) override {
        auto c = pool_.take();
        Transaction transaction(*c);
        sqlite3_stmt* s = c->prepare("INSERT INTO refused_names (name) VALUES (?) ON CONFLICT DO NOTHING");
        bindText(s, 1, refusedForm(name));
        c->step(s);
        if (sqlite3_changes(c->handle()) == 0)
            return false;
        audited(*c, atMs, "refuse-name", name, reason);
        transaction.commit();
        return true;
    }

    bool nameRefused(const std::string& name) override {
        auto c = pool_.take();
        sqlite3_stmt* s = c->prepare("SELECT 1 FROM refused_names WHERE name = ?");
        bindText(s, 1, refusedForm(name));
        const bool refused = c->step(s);
        sqlite3_reset(s);
        return refused;
    }

    std::vector<AuditLine> audit(int limit) override {
        auto c = pool_.take();
        sqlite3_stmt* s = c->prepare("SELECT at_ms, action, target, reason FROM audit ORDER BY id DESC LIMIT ?");
        sqlite3_bind_int(s, 1, limit);
        std::vector<AuditLine> lines;
        while (c->step(s))
            lines.push_back({sqlite3_column_int64(s, 0), columnText(s, 1), columnText(s, 2), columnText(s, 3)});
        return lines;
    }

    // Returns the secret the database keeps. The fresh one is stored only if there is none yet, so
    // of several callers the first decides and the rest read its value back, as does each later
    // start.
    std::string liveSecret(const std::string& fresh) override {
        auto c = pool_.take();
        Transaction transaction(*c);
        sqlite3_stmt* s = c->prepare("INSERT INTO secrets (name, value) VALUES ('live', ?) ON CONFLICT DO NOTHING");
        sqlite3_bind_blob(s, 1, fresh.data(), static_cast<int>(fresh.size()), SQLITE_TRANSIENT);
        c->step(s);
        s = c->prepare("SELECT value FROM secrets WHERE name = 'live'");
        c->step(s);
        const char* data = static_cast<const char*>(sqlite3_column_blob(s, 0));
        std::string secret(data ? data : "", sqlite3_column_bytes(s, 0));
        sqlite3_reset(s);
        transaction.commit();
        return secret;
    }

    // False when either the id or the token already has a live game, since the conflict clause
    // covers both unique columns; the row that was there stays unchanged.
    bool addLiveGame(const LiveRow& row) override {
        auto c = pool_.take();
        sqlite3_stmt* s = c->prepare(
            "INSERT INTO live_games (id, token, client, name, score, stage, played_ms, started_ms, updated_ms, ended, "
            "unranked, stream_bytes, stream_hash) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?) ON CONFLICT DO NOTHING");
        bindText(s, 1, row.id);
        bindText(s, 2, row.token);
        bindText(s, 3, row.client);
        bindText(s, 4, row.name);
        // Fills parameters 5 to 13; the four texts above take 1 to 4.
        bindProgress(s, 5, row);
        c->step(s);
        return sqlite3_changes(c->handle()) > 0;
    }

    // ended and unranked can be raised here but not lowered: the OR keeps a flag that is already
    // stored, even when the caller's row lacks it. The row is read back so that the caller sees
    // those flags.
    LiveRow updateLiveGame(const LiveRow& row) override {
        auto c = pool_.take();
        sqlite3_stmt* s = c->prepare(
            "UPDATE live_games SET score = ?, stage = ?, played_ms = ?, started_ms = ?, updated_ms = ?, "
            "ended = ended OR ?, unranked = unranked OR ?, stream_bytes = ?, stream_hash = ? WHERE id = ?");
        bindProgress(s, 1, row);
        bindText(s, 10, row.id);
        c->step(s);
        std::optional<LiveRow> stored = findLive(*c, false, row.id);
        // If the game is no longer stored, as after the cleaning in addToken(), the update matches
        // nothing and the caller gets its own row back.
        return stored ? *stored : row;
    }

    std::optional<LiveRow> findLiveGame(const std::string& id) override {
        auto c = pool_.take();
        return findLive(*c, false, id);
    }

    std::optional<LiveRow> findLiveGameOfToken(const std::string& token) override {
        auto c = pool_.take();
        return findLive(*c, true, token);
    }

    std::vector<LiveRow> openLiveGames(const std::optional<std::string>& client, std::int64_t updatedSinceMs) override {
        auto c = pool_.take();
        // Static, as prepare() remembers statements by the address of their text; a string built
        // on each call would have an address that does not last.
        static const std::string all = std::string(kLiveColumns) + "WHERE NOT ended AND updated_ms >= ? ORDER BY started_ms, id";
        static const std::string one =
            std::string(kLiveColumns) + "WHERE NOT ended AND updated_ms >= ? AND client = ? ORDER BY started_ms, id";
        sqlite3_stmt* s = c->prepare(client ? one.c_str() : all.c_str());
        sqlite3_bind_int64(s, 1, updatedSinceMs);
        if (client)
            bindText(s, 2, *client);
        std::vector<LiveRow> rows;
        while (c->step(s))
            rows.push_back(liveRow(s));
        return rows;
    }

private:
    // score, stage, played_ms, started_ms, updated_ms, ended, unranked, stream_bytes,
    // stream_hash from parameter `first` on.
    static void bindProgress(sqlite3_stmt* s, int first, const LiveRow& row) {
        // Both live statements must list these nine columns in this order. The update starts at 1
        // and so has its id at 10.
        sqlite3_bind_int64(s, first, row.score);
        sqlite3_bind_int(s, first + 1, row.stage);
        sqlite3_bind_int64(s, first + 2, row.playedMs);
        sqlite3_bind_int64(s, first + 3, row.startedMs);
        sqlite3_bind_int64(s, first + 4, row.updatedMs);
        sqlite3_bind_int(s, first + 5, row.ended);
        sqlite3_bind_int(s, first + 6, row.unranked);
        sqlite3_bind_int64(s, first + 7, row.streamBytes);
        bindText(s, first + 8, row.streamHash);
    }

    // Positions follow kLiveColumns; a column added there in the middle moves all those after it
    // here.
    static LiveRow liveRow(sqlite3_stmt* s) {
        LiveRow row;
        row.id = columnText(s, 0);
        row.token = columnText(s, 1);
        row.client = columnText(s, 2);
        row.name = columnText(s, 3);
        row.score = sqlite3_column_int64(s, 4);
        row.stage = sqlite3_column_int(s, 5);
        row.playedMs = sqlite3_column_int64(s, 6);
        row.startedMs = sqlite3_column_int64(s, 7);
        row.updatedMs = sqlite3_column_int64(s, 8);
        row.ended = sqlite3_column_int(s, 9) != 0;
        row.unranked = sqlite3_column_int(s, 10) != 0;
        row.streamBytes = sqlite3_column_int64(s, 11);
        row.streamHash = columnText(s, 12);
        return row;
    }

    // The live game of an id, or of a token.
    static std::optional<LiveRow> findLive(Connection& c, bool ofToken, const std::string& key) {
        // Static for the same reason as in openLiveGames(): the address is the key of the prepared
        // statement.
        static const std::string byId = std::string(kLiveColumns) + "WHERE id = ?";
        static const std::string byToken = std::string(kLiveColumns) + "WHERE token = ?";
        sqlite3_stmt* s = c.prepare(ofToken ? byToken.c_str() : byId.c_str());
        bindText(s, 1, key);
        if (!c.step(s))
            return std::nullopt;
        LiveRow row = liveRow(s);
        sqlite3_reset(s);
        return row;
    }

    // Writes on the caller's connection inside its open transaction, so the change and its audit
    // line are kept or lost together.
    void audited(Connection& c, std::int64_t atMs, const char* action, const std::string& target,
                 const std::string& reason) {
        sqlite3_stmt* s = c.prepare("INSERT INTO audit (at_ms, action, target, reason) VALUES (?, ?, ?, ?)");
        sqlite3_bind_int64(s, 1, atMs);
        bindText(s, 2, action);
        bindText(s, 3, target);
        bindText(s, 4, reason);
        c.step(s);
    }

    Pool<Connection> pool_;
    // Held only when the store was opened as a server; it stays empty for other users of the file.
    std::unique_ptr<ServerLock> lock_;
};

}  // namespace

std::unique_ptr<Store> openSqliteStore(const std::string& path, StoreUser user, std::int64_t maxBytes) {
    std::filesystem::path folder = std::filesystem::path(path).parent_path();
    std::error_code error;
    // A bare file name such as scores.db has no parent folder, and there is nothing to create. A
    // folder that exists already is no error.
    if (!folder.empty())
        std::filesystem::create_directories(folder, error);
    if (error)
        throw StoreError("cannot create the folder " + folder.string() + ": " + error.message());
    return std::make_unique<SqliteStore>(path, user, maxBytes);
}

void backupSqlite(const std::string& from, const std::string& to) {
    // Refuses to write over an existing file, so that an earlier backup is not lost to a mistyped
    // name.
    if (std::filesystem::exists(to))
        throw StoreError("the backup " + to + " exists already: name a new file");
    sqlite3* source = nullptr;
    sqlite3* copy = nullptr;
    std::string why;
    if (sqlite3_open_v2(from.c_str(), &source, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK)
        why = "cannot open the SQLite database " + from + ": " + sqlite3_errmsg(source);
    else if (sqlite3_open_v2(to.c_str(), &copy, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) != SQLITE_OK)
        why = "cannot create the backup " + to + ": " + sqlite3_errmsg(copy);
    if (why.empty()) {
        sqlite3_busy_timeout(source, 10000);
        // All pages in one step: the copy is the database as one read transaction saw it,
        // whatever the servers commit meanwhile.
        sqlite3_backup* backup = sqlite3_backup_init(copy, "main", source, "main");
        // When the backup cannot begin, SQLite leaves the error in the destination's handle. A
        // step over all pages returns SQLITE_DONE on success, so any other code counts as a
        // failure below, a busy source included.
        int rc = backup ? sqlite3_backup_step(backup, -1) : sqlite3_errcode(copy);
        if (backup)
            sqlite3_backup_finish(backup);
        if (rc != SQLITE_DONE)
            why = "the backup of " + from + " failed: " + sqlite3_errstr(rc);
    }
    // Both are closed on each path: a handle from a failed open needs it too, and closing null
    // does nothing.
    sqlite3_close(source);
    sqlite3_close(copy);
    if (!why.empty()) {
        // The unfinished copy is removed so that it is not taken for a backup and does not make
        // the next attempt fail on the existence check.
        std::filesystem::remove(to);
        throw StoreError(why);
    }
}

// Folds only A to Z, so ZoE becomes zoe. The bytes of other UTF-8 letters lie outside that range
// and stay as they are, so an accented capital does not match its small letter. Names are stored
// and looked up in this form; if the folding changes, names refused earlier may no longer match.
std::string refusedForm(const std::string& name) {
    std::string form = name;
    for (char& c : form)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return form;
}

// The kind of user and the size limit matter only for SQLite; neither is passed on for a
// PostgreSQL address.
std::unique_ptr<Store> openStore(const std::string& where, StoreUser user, std::int64_t sqliteMaxBytes) {
    if (isPostgres(where))
        return openPostgresStore(where);
    return openSqliteStore(where, user, sqliteMaxBytes);
}

}  // namespace zvserver
