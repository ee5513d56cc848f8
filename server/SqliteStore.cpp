// The SQLite backend: one file in WAL mode with full sync, so that a commit that has
// returned survives a crash of the process or the machine.
#include "Pool.h"
#include "Store.h"

#include <sqlite3.h>

#include <filesystem>
#include <map>

namespace zvserver {
namespace {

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
)sql";

class Connection {
public:
    explicit Connection(const std::string& path) {
        int rc = sqlite3_open_v2(path.c_str(), &db_,
                                 SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
        if (rc != SQLITE_OK) {
            std::string why = db_ ? sqlite3_errmsg(db_) : sqlite3_errstr(rc);
            sqlite3_close(db_);
            throw StoreError("cannot open the SQLite database " + path + ": " + why);
        }
        sqlite3_busy_timeout(db_, 10000);
        execute("PRAGMA journal_mode = WAL");
        execute("PRAGMA synchronous = FULL");
        execute("PRAGMA foreign_keys = ON");
    }
    ~Connection() {
        for (auto& [sql, statement] : statements_)
            sqlite3_finalize(statement);
        sqlite3_close(db_);
    }
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    void execute(const char* sql) {
        char* message = nullptr;
        if (sqlite3_exec(db_, sql, nullptr, nullptr, &message) != SQLITE_OK) {
            std::string why = message ? message : "unknown error";
            sqlite3_free(message);
            throw StoreError("SQLite: " + why);
        }
    }

    // A prepared statement, kept for the connection's life and reset for each use.
    sqlite3_stmt* prepare(const char* sql) {
        auto found = statements_.find(sql);
        if (found != statements_.end()) {
            sqlite3_reset(found->second);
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
        int rc = sqlite3_step(statement);
        if (rc == SQLITE_ROW)
            return true;
        if (rc == SQLITE_DONE)
            return false;
        fail();
    }

    [[noreturn]] void fail() { throw StoreError(std::string("SQLite: ") + sqlite3_errmsg(db_)); }

private:
    sqlite3* db_ = nullptr;
    std::map<const char*, sqlite3_stmt*> statements_;
};

void bindText(sqlite3_stmt* s, int index, const std::string& text) {
    sqlite3_bind_text(s, index, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
}

std::string columnText(sqlite3_stmt* s, int column) {
    const unsigned char* text = sqlite3_column_text(s, column);
    return text ? std::string(reinterpret_cast<const char*>(text), sqlite3_column_bytes(s, column)) : std::string();
}

// Rolls back a transaction left open by an error.
class Transaction {
public:
    explicit Transaction(Connection& c) : c_(c) { c_.execute("BEGIN IMMEDIATE"); }
    ~Transaction() {
        if (!done_)
            sqlite3_step(c_.prepare("ROLLBACK"));
    }
    void commit() {
        c_.execute("COMMIT");
        done_ = true;
    }

private:
    Connection& c_;
    bool done_ = false;
};

class SqliteStore : public Store {
public:
    explicit SqliteStore(const std::string& path)
        : pool_(8, [path] { return std::make_unique<Connection>(path); }) {
        auto c = pool_.take();
        c->execute(kSchema);
    }

    const char* kind() const override { return "sqlite"; }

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
        sqlite3_bind_int64(s, 1, (token.issuedMs - kStaleAfterMs) / 60000);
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
        record.seed = std::stoull(columnText(s, 0));
        record.issuedMs = sqlite3_column_int64(s, 1);
        record.expiresMs = sqlite3_column_int64(s, 2);
        record.used = sqlite3_column_int(s, 3) != 0;
        sqlite3_reset(s);
        return record;
    }

    CommitResult addScore(const NewScore& score) override {
        auto c = pool_.take();
        Transaction transaction(*c);
        sqlite3_stmt* s = c->prepare("SELECT expires_ms, used FROM tokens WHERE token = ?");
        bindText(s, 1, score.token);
        CommitResult result;
        if (!c->step(s))
            return result;
        std::int64_t expiresMs = sqlite3_column_int64(s, 0);
        bool used = sqlite3_column_int(s, 1) != 0;
        sqlite3_reset(s);
        if (used) {
            result.outcome = CommitOutcome::TokenUsed;
            return result;
        }
        if (expiresMs <= score.dateMs) {
            result.outcome = CommitOutcome::TokenExpired;
            return result;
        }
        s = c->prepare("UPDATE tokens SET used = 1 WHERE token = ?");
        bindText(s, 1, score.token);
        c->step(s);
        s = c->prepare("INSERT INTO scores (name, score, stage, frames, play_ms, date_ms, token) "
                       "VALUES (?, ?, ?, ?, ?, ?, ?)");
        bindText(s, 1, score.name);
        sqlite3_bind_int64(s, 2, score.score);
        sqlite3_bind_int(s, 3, score.stage);
        sqlite3_bind_int64(s, 4, score.frames);
        sqlite3_bind_int64(s, 5, score.playMs);
        sqlite3_bind_int64(s, 6, score.dateMs);
        bindText(s, 7, score.token);
        c->step(s);
        s = c->prepare("SELECT last_insert_rowid()");
        c->step(s);
        result.id = sqlite3_column_int64(s, 0);
        sqlite3_reset(s);
        s = c->prepare("INSERT INTO replays (id, data) VALUES (?, ?)");
        sqlite3_bind_int64(s, 1, result.id);
        sqlite3_bind_blob(s, 2, score.replay.data(), static_cast<int>(score.replay.size()), SQLITE_TRANSIENT);
        c->step(s);
        s = c->prepare("SELECT 1 + COUNT(*) FROM scores WHERE score > ? OR (score = ? AND id < ?)");
        sqlite3_bind_int64(s, 1, score.score);
        sqlite3_bind_int64(s, 2, score.score);
        sqlite3_bind_int64(s, 3, result.id);
        c->step(s);
        result.rank = sqlite3_column_int64(s, 0);
        sqlite3_reset(s);
        transaction.commit();
        result.outcome = CommitOutcome::Stored;
        return result;
    }

    std::vector<ScoreEntry> table(int limit, std::int64_t offset) override {
        auto c = pool_.take();
        sqlite3_stmt* s = c->prepare("SELECT id, name, score, stage, date_ms FROM scores "
                                     "ORDER BY score DESC, id LIMIT ? OFFSET ?");
        sqlite3_bind_int(s, 1, limit);
        sqlite3_bind_int64(s, 2, offset);
        std::vector<ScoreEntry> rows;
        while (c->step(s)) {
            ScoreEntry row;
            row.rank = offset + static_cast<std::int64_t>(rows.size()) + 1;
            row.id = sqlite3_column_int64(s, 0);
            row.name = columnText(s, 1);
            row.score = sqlite3_column_int64(s, 2);
            row.stage = sqlite3_column_int(s, 3);
            row.dateMs = sqlite3_column_int64(s, 4);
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
        std::string bytes(data ? data : "", sqlite3_column_bytes(s, 0));
        sqlite3_reset(s);
        return bytes;
    }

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
        c->step(s);
        return count;
    }

    bool healthy() override {
        try {
            auto c = pool_.take();
            sqlite3_stmt* s = c->prepare("SELECT COUNT(*) FROM tokens WHERE 0");
            c->step(s);
            sqlite3_reset(s);
            return true;
        } catch (const StoreError&) {
            return false;
        }
    }

private:
    Pool<Connection> pool_;
};

}  // namespace

std::unique_ptr<Store> openSqliteStore(const std::string& path) {
    std::filesystem::path folder = std::filesystem::path(path).parent_path();
    std::error_code error;
    if (!folder.empty())
        std::filesystem::create_directories(folder, error);
    if (error)
        throw StoreError("cannot create the folder " + folder.string() + ": " + error.message());
    return std::make_unique<SqliteStore>(path);
}

std::unique_ptr<Store> openStore(const std::string& where) {
    if (where.rfind("postgresql://", 0) == 0 || where.rfind("postgres://", 0) == 0)
        return openPostgresStore(where);
    return openSqliteStore(where);
}

}  // namespace zvserver
