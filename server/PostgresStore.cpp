// The PostgreSQL backend, for several server processes sharing one table: every check
// that a token is still unused is made by the database inside the commit that uses it.
#include "Pool.h"
#include "Store.h"

#include <libpq-fe.h>

namespace zvserver {
namespace {

// The statements run each time a store is opened, on an empty database or one already in use, so
// each one must do nothing when its work is done. A column added later needs its own ALTER with a
// default, because CREATE TABLE IF NOT EXISTS leaves an existing table as it is. Tables come
// before the indexes and references that name them. PQexec runs the whole text as one transaction,
// so a failure halfway leaves none of it behind. The seed is TEXT because an unsigned 64-bit value
// can exceed BIGINT.
const char* const kSchema = R"sql(
CREATE TABLE IF NOT EXISTS tokens (
    token TEXT PRIMARY KEY,
    seed TEXT NOT NULL,
    issued_ms BIGINT NOT NULL,
    expires_ms BIGINT NOT NULL,
    used BOOLEAN NOT NULL DEFAULT FALSE
);
CREATE INDEX IF NOT EXISTS tokens_expiry ON tokens (expires_ms);
CREATE TABLE IF NOT EXISTS scores (
    id BIGSERIAL PRIMARY KEY,
    name TEXT NOT NULL,
    score BIGINT NOT NULL,
    stage INTEGER NOT NULL,
    frames BIGINT NOT NULL,
    play_ms BIGINT NOT NULL,
    date_ms BIGINT NOT NULL,
    token TEXT NOT NULL UNIQUE
);
CREATE INDEX IF NOT EXISTS scores_rank ON scores (score DESC, id);
CREATE TABLE IF NOT EXISTS replays (
    id BIGINT PRIMARY KEY REFERENCES scores (id),
    data BYTEA NOT NULL
);
CREATE TABLE IF NOT EXISTS requests (
    client TEXT NOT NULL,
    kind INTEGER NOT NULL,
    minute BIGINT NOT NULL,
    count BIGINT NOT NULL,
    PRIMARY KEY (client, kind, minute)
);
ALTER TABLE scores ADD COLUMN IF NOT EXISTS hidden BOOLEAN NOT NULL DEFAULT FALSE;
-- A score stored before its rules version was kept was played under rules 1.
ALTER TABLE scores ADD COLUMN IF NOT EXISTS rules_version INTEGER NOT NULL DEFAULT 1;
CREATE TABLE IF NOT EXISTS refused_names (
    name TEXT PRIMARY KEY
);
CREATE TABLE IF NOT EXISTS audit (
    id BIGSERIAL PRIMARY KEY,
    at_ms BIGINT NOT NULL,
    action TEXT NOT NULL,
    target TEXT NOT NULL,
    reason TEXT NOT NULL
);
CREATE TABLE IF NOT EXISTS health_probe (
    id BIGSERIAL PRIMARY KEY,
    data BYTEA NOT NULL
);
CREATE TABLE IF NOT EXISTS secrets (
    name TEXT PRIMARY KEY,
    value BYTEA NOT NULL
);
CREATE TABLE IF NOT EXISTS live_games (
    id TEXT PRIMARY KEY,
    token TEXT NOT NULL UNIQUE,
    client TEXT NOT NULL,
    name TEXT NOT NULL,
    score BIGINT NOT NULL,
    stage INTEGER NOT NULL,
    played_ms BIGINT NOT NULL,
    started_ms BIGINT NOT NULL,
    updated_ms BIGINT NOT NULL,
    ended BOOLEAN NOT NULL,
    unranked BOOLEAN NOT NULL,
    stream_bytes BIGINT NOT NULL,
    stream_hash TEXT NOT NULL
);
CREATE INDEX IF NOT EXISTS live_open ON live_games (ended, updated_ms);
)sql";

// A live game's columns, in LiveRow's order.
#define ZV_LIVE_COLUMNS \
    "id, token, client, name, score, stage, played_ms, started_ms, updated_ms, ended, unranked, stream_bytes, stream_hash"
// Joined to a WHERE clause by literal concatenation, so the trailing space is needed. liveRow()
// reads the columns by position, so a change to their order must be made there and in
// addLiveGame() too.
#define ZV_LIVE_SELECT "SELECT " ZV_LIVE_COLUMNS " FROM live_games "

// Any number, so long as every server process on the database uses the same one.
const char* const kSchemaLockKey = "7370196";

// Owns one libpq result and frees it once. Values are copied out as std::string or integers, so
// nothing returned by text() or number() depends on the result staying alive.
class Result {
public:
    explicit Result(PGresult* result) : result_(result) {}
    ~Result() { PQclear(result_); }
    // The source is left holding null, which PQclear ignores, so the moved-from object's
    // destructor does not free the result a second time.
    Result(Result&& other) noexcept : result_(other.result_) { other.result_ = nullptr; }
    Result(const Result&) = delete;
    Result& operator=(const Result&) = delete;
    PGresult* get() const { return result_; }
    int rows() const { return PQntuples(result_); }
    std::string text(int row, int column) const {
        // Built with the explicit length libpq reports. An SQL NULL reads as an empty string,
        // which cannot be told from empty text here.
        return std::string(PQgetvalue(result_, row, column), PQgetlength(result_, row, column));
    }
    // Throws from std::stoll when the text is not a number, as for an SQL NULL. The integer
    // columns read through it are declared NOT NULL, and COUNT(*) yields a number.
    std::int64_t number(int row, int column) const { return std::stoll(text(row, column)); }

private:
    PGresult* result_;
};

// Parameters go as text or, where binary is set, as raw bytes; results come back as text.
struct Parameter {
    std::string value;
    // Set for the BYTEA parameters, the replay and the live secret: a text parameter ends at its
    // first zero byte, while a binary one is sent with its full length.
    bool binary = false;
};

// One libpq session. A failed statement becomes a StoreError, and broken() then tells whether the
// session itself was lost or just that statement failed. It holds no lock of its own: the pool
// lends it to one thread at a time.
class Connection {
public:
    explicit Connection(const std::string& where) : connection_(PQconnectdb(where.c_str())) {
        // PQconnectdb hands back an object on failure as well, which has to be finished here
        // because the destructor does not run when a constructor throws.
        if (PQstatus(connection_) != CONNECTION_OK) {
            // Copied before PQfinish, which frees the buffer the message lives in. The loop below
            // drops the line ends libpq puts after its messages, so callers can add their own.
            std::string why = PQerrorMessage(connection_);
            PQfinish(connection_);
            while (!why.empty() && why.back() == '\n')
                why.pop_back();
            throw StoreError("cannot connect to PostgreSQL: " + why);
        }
    }
    ~Connection() { PQfinish(connection_); }
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    // Runs one statement with its values sent apart from the SQL text, so a name or token needs no
    // quoting. The first parameter is $1, and the order of the list must match the numbers. libpq
    // takes a single statement per call here; script() is for several.
    Result run(const char* sql, const std::vector<Parameter>& parameters = {}) {
        std::vector<const char*> values;
        std::vector<int> lengths, formats;
        for (const Parameter& p : parameters) {
            // Pointers into the caller's strings, which outlive the call. A text value is read up
            // to its terminating zero, which std::string supplies; the length counts for binary
            // ones.
            values.push_back(p.value.data());
            lengths.push_back(static_cast<int>(p.value.size()));
            formats.push_back(p.binary ? 1 : 0);
        }
        // The null type list leaves the server to infer each parameter's type from its use, which
        // is how decimal text becomes a BIGINT or INTEGER. The final 0 asks for results as text,
        // the form that Result::number(), the \"t\" comparisons and unescaped() rely on.
        Result result(PQexecParams(connection_, sql, static_cast<int>(parameters.size()), nullptr,
                                   values.data(), lengths.data(), formats.data(), 0));
        return checked(std::move(result));
    }

    // Runs several statements without parameters (the schema).
    void script(const char* sql) { Result result = checked(Result(PQexec(connection_, sql))); }

    bool broken() const { return PQstatus(connection_) != CONNECTION_OK; }

private:
    Result checked(Result&& result);
    PGconn* connection_;
};

// Passes a good result through and turns a failed one into a StoreError. COMMAND_OK is a statement
// without rows, TUPLES_OK one that can return rows, even if it returned none. On a throw the
// caller's Result still owns the failed PGresult and frees it.
Result Connection::checked(Result&& result) {
    ExecStatusType status = PQresultStatus(result.get());
    if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK) {
        // libpq gives a null result when it could not send the statement or had no memory;
        // PQresultStatus reports that as a fatal error, and the reason is then kept on the
        // connection instead.
        std::string why = result.get() ? PQresultErrorMessage(result.get()) : PQerrorMessage(connection_);
        while (!why.empty() && why.back() == '\n')
            why.pop_back();
        throw StoreError("PostgreSQL: " + why);
    }
    // A Result cannot be copied, so ownership moves out to the caller.
    return std::move(result);
}

// Integers travel to the server as decimal text.
std::string number(std::int64_t n) { return std::to_string(n); }

// Each public method that touches the database borrows one connection through withConnection(),
// directly or by way of inTransaction(), and gives it back on return or throw. A lone statement
// commits by itself; work that must stand or fall together runs between BEGIN and COMMIT on that
// one connection. No state is cached in the object, so what another server process commits is seen
// by the next query.
class PostgresStore : public Store {
public:
    // Up to eight connections, opened as threads need them. The factory copies the address because
    // it is called again long after the constructor has returned. The first connection is opened
    // here, so an unreachable database shows as a StoreError at start.
    explicit PostgresStore(const std::string& where)
        : pool_(8, [where] { return std::make_unique<Connection>(where); }) {
        auto c = pool_.take();
        // Two processes starting together would race on CREATE ... IF NOT EXISTS.
        c->run("SELECT pg_advisory_lock($1)", {{kSchemaLockKey}});
        try {
            c->script(kSchema);
        } catch (...) {
            // The advisory lock belongs to the session, not to a transaction, so the failed
            // script's rollback does not release it. Lock and unlock have to go through the same
            // connection, which is why one lease is held throughout.
            c->run("SELECT pg_advisory_unlock($1)", {{kSchemaLockKey}});
            throw;
        }
        c->run("SELECT pg_advisory_unlock($1)", {{kSchemaLockKey}});
    }

    const char* kind() const override { return "postgresql"; }

    // Stores a new token and uses the occasion to clear old rows, so no separate cleaning job is
    // needed. The token's issue time serves as the present, and rows go once they are more than
    // kStaleAfterMs behind it.
    void addToken(const TokenRecord& token) override {
        withConnection([&](Connection& c) {
            c.run("INSERT INTO tokens (token, seed, issued_ms, expires_ms) VALUES ($1, $2, $3, $4)",
                  {{token.token}, {std::to_string(token.seed)}, {number(token.issuedMs)}, {number(token.expiresMs)}});
            c.run("DELETE FROM tokens WHERE expires_ms < $1", {{number(token.issuedMs - kStaleAfterMs)}});
            // Request counts are keyed by whole minutes, so the limit is divided down to the same
            // unit: 120,000 ms becomes minute 2, and minutes 0 and 1 are deleted.
            c.run("DELETE FROM requests WHERE minute < $1", {{number((token.issuedMs - kStaleAfterMs) / 60000)}});
            c.run("DELETE FROM live_games WHERE updated_ms < $1", {{number(token.issuedMs - kStaleAfterMs)}});
        });
    }

    std::optional<TokenRecord> findToken(const std::string& token) override {
        return withConnection([&](Connection& c) -> std::optional<TokenRecord> {
            Result r = c.run("SELECT seed, issued_ms, expires_ms, used FROM tokens WHERE token = $1", {{token}});
            if (r.rows() == 0)
                return std::nullopt;
            TokenRecord record;
            record.token = token;
            // Read as unsigned, since a seed of 2^63 or more would not fit the signed number().
            record.seed = std::stoull(r.text(0, 0));
            record.issuedMs = r.number(0, 1);
            record.expiresMs = r.number(0, 2);
            record.used = r.text(0, 3) == "t";
            return record;
        });
    }

    // Spends the token and stores the score with its replay in one transaction, so a token is not
    // marked used without its score, nor a score kept without its replay. A refusal is returned as
    // an outcome; a database failure is thrown after a rollback.
    CommitResult addScore(const NewScore& score) override {
        return withConnection([&](Connection& c) {
            CommitResult result;
            c.run("BEGIN");
            try {
                // The row lock makes a second submission of the same token wait for this
                // commit, then find the token used.
                Result r = c.run("SELECT expires_ms, used FROM tokens WHERE token = $1 FOR UPDATE", {{score.token}});
                // The row count is tested first because the other checks read row 0. A used token
                // is reported as used even if it has expired as well. The expiry is exclusive: a
                // token with expires_ms 5000 is refused for a score dated 5000 and accepted for
                // one dated 4999.
                if (r.rows() == 0)
                    result.outcome = CommitOutcome::TokenUnknown;
                else if (r.text(0, 1) == "t")
                    result.outcome = CommitOutcome::TokenUsed;
                else if (r.number(0, 0) <= score.dateMs)
                    result.outcome = CommitOutcome::TokenExpired;
                else
                    result.outcome = CommitOutcome::Stored;
                if (result.outcome != CommitOutcome::Stored) {
                    // Ends the transaction and frees the row lock before the connection goes back
                    // to the pool, where the next borrower would otherwise start inside it.
                    c.run("ROLLBACK");
                    return result;
                }
                // Still under the row lock taken above. The UNIQUE token column of scores backs
                // this up: a second score for one token would fail the insert.
                c.run("UPDATE tokens SET used = TRUE WHERE token = $1", {{score.token}});
                Result id = c.run("INSERT INTO scores (name, score, stage, frames, play_ms, date_ms, token, "
                                  "rules_version) VALUES ($1, $2, $3, $4, $5, $6, $7, $8) RETURNING id",
                                  {{score.name}, {number(score.score)}, {number(score.stage)}, {number(score.frames)},
                                   {number(score.playMs)}, {number(score.dateMs)}, {score.token},
                                   {number(score.rulesVersion)}});
                // The id the database assigned, which the replay row needs as its key and the rank
                // query as its tie-breaker.
                result.id = id.number(0, 0);
                c.run("INSERT INTO replays (id, data) VALUES ($1, $2)", {{number(result.id)}, {score.replay, true}});
                // One more than the number of visible scores ahead, where an equal score with a
                // lower id is ahead. With 500 (id 1), 300 (id 2) and a new 300 (id 7), two rows
                // are ahead and the rank is 3. The new row does not count itself, as its id is not
                // below its own. This must agree with the ORDER BY in table().
                Result rank = c.run("SELECT 1 + COUNT(*) FROM scores WHERE NOT hidden AND "
                                    "(score > $1 OR (score = $1 AND id < $2))",
                                    {{number(score.score)}, {number(result.id)}});
                result.rank = rank.number(0, 0);
                c.run("COMMIT");
            } catch (...) {
                // PostgreSQL refuses further statements in a failed transaction until it is ended,
                // so it is closed before the connection is reused. A failing ROLLBACK is swallowed
                // so that the caller gets the first error, not this one.
                try {
                    c.run("ROLLBACK");
                } catch (const StoreError&) {
                }
                throw;
            }
            return result;
        });
    }

    // A page of the visible scores, best first and, among equals, the earlier id first. An offset
    // past the end gives an empty list.
    std::vector<ScoreEntry> table(int limit, std::int64_t offset) override {
        return withConnection([&](Connection& c) {
            Result r = c.run("SELECT id, name, score, stage, date_ms, rules_version FROM scores WHERE NOT hidden "
                             "ORDER BY score DESC, id LIMIT $1 OFFSET $2",
                             {{number(limit)}, {number(offset)}});
            std::vector<ScoreEntry> rows;
            for (int i = 0; i < r.rows(); ++i) {
                ScoreEntry row;
                // The rank comes from the position and not from a column: with offset 100 the
                // first row is 101. Hidden rows are filtered before the offset applies, so they
                // leave no gaps.
                row.rank = offset + i + 1;
                row.id = r.number(i, 0);
                row.name = r.text(i, 1);
                row.score = r.number(i, 2);
                row.stage = static_cast<std::int32_t>(r.number(i, 3));
                row.dateMs = r.number(i, 4);
                row.rulesVersion = static_cast<std::uint32_t>(r.number(i, 5));
                rows.push_back(std::move(row));
            }
            return rows;
        });
    }

    std::optional<std::string> replay(std::int64_t id) override {
        return withConnection([&](Connection& c) -> std::optional<std::string> {
            // Text results: the bytes come back as hex and are decoded by libpq.
            Result r = c.run("SELECT data FROM replays WHERE id = $1", {{number(id)}});
            if (r.rows() == 0)
                return std::nullopt;
            return unescaped(r.text(0, 0));
        });
    }

    // Adds one to the client's count for this kind and minute and returns the new count, this
    // request included: 1 at first, then 2. Insert and increment are a single statement, so
    // simultaneous requests, even through different servers, each get their own number.
    std::int64_t countRequest(const std::string& client, RequestKind kind, std::int64_t minute) override {
        return withConnection([&](Connection& c) {
            Result r = c.run("INSERT INTO requests (client, kind, minute, count) VALUES ($1, $2, $3, 1) "
                             "ON CONFLICT (client, kind, minute) DO UPDATE SET count = requests.count + 1 "
                             "RETURNING count",
                             {{client}, {number(static_cast<int>(kind))}, {number(minute)}});
            return r.number(0, 0);
        });
    }

    // Finds out whether the database takes writes by making one, and returns the error text or
    // nothing. The work returns true so that the probe is really committed; a rollback would leave
    // the commit untested.
    std::optional<std::string> writeProblem() override {
        try {
            inTransaction([](Connection& c) {
                // 16,384 zero bytes, written as repeated hex pairs and decoded by the server.
                c.run("INSERT INTO health_probe (data) VALUES (decode(repeat('00', 16384), 'hex'))");
                // Keeps the newest probe row and removes the older ones, so repeated checks do not
                // make the table grow.
                c.run("DELETE FROM health_probe WHERE id < (SELECT MAX(id) FROM health_probe)");
                return true;
            });
            return std::nullopt;
        } catch (const StoreError& error) {
            return std::string(error.what());
        }
    }

    // Newest first by id and with hidden scores included, unlike table(), so that a hidden one can
    // still be found by its id.
    std::vector<StoredScore> recentScores(int limit) override {
        return withConnection([&](Connection& c) {
            Result r = c.run("SELECT id, name, score, stage, play_ms, date_ms, hidden FROM scores "
                             "ORDER BY id DESC LIMIT $1",
                             {{number(limit)}});
            std::vector<StoredScore> rows;
            for (int i = 0; i < r.rows(); ++i)
                rows.push_back({r.number(i, 0), r.text(i, 1), r.number(i, 2), static_cast<std::int32_t>(r.number(i, 3)),
                                r.number(i, 4), r.number(i, 5), r.text(i, 6) == "t"});
            return rows;
        });
    }

    // Returns true when the flag really changed. The change and its audit line share a
    // transaction, so neither is kept without the other.
    bool setHidden(std::int64_t id, bool hidden, const std::string& reason, std::int64_t atMs) override {
        return inTransaction([&](Connection& c) {
            const std::string flag = hidden ? "true" : "false";
            // The condition hidden <> $1 makes a repeated request match no row. Hiding a score
            // already hidden, or an id that does not exist, therefore returns false and writes no
            // audit line.
            Result r = c.run("UPDATE scores SET hidden = $1 WHERE id = $2 AND hidden <> $1 RETURNING id",
                             {{flag}, {number(id)}});
            if (r.rows() == 0)
                return false;
            audited(c, atMs, hidden ? "hide" : "restore", number(id), reason);
            return true;
        });
    }

    // Stores the name in its refusedForm, the form nameRefused() looks up, while the audit line
    // keeps the name as it was given. A form already on the list returns no row, so the result is
    // false and nothing is recorded.
    bool refuseName(const std::string& name, const std::string& reason, std::int64_t atMs) override {
        return inTransaction([&](Connection& c) {
            Result r = c.run("INSERT INTO refused_names (name) VALUES ($1) ON CONFLICT DO NOTHING RETURNING name",
                             {{refusedForm(name)}});
            if (r.rows() == 0)
                return false;
            audited(c, atMs, "refuse-name", name, reason);
            return true;
        });
    }

    // The lookup is an exact match, so it has to apply the same refusedForm() as refuseName().
    bool nameRefused(const std::string& name) override {
        return withConnection([&](Connection& c) {
            return c.run("SELECT 1 FROM refused_names WHERE name = $1", {{refusedForm(name)}}).rows() > 0;
        });
    }

    std::vector<AuditLine> audit(int limit) override {
        return withConnection([&](Connection& c) {
            Result r = c.run("SELECT at_ms, action, target, reason FROM audit ORDER BY id DESC LIMIT $1",
                             {{number(limit)}});
            std::vector<AuditLine> lines;
            for (int i = 0; i < r.rows(); ++i)
                lines.push_back({r.number(i, 0), r.text(i, 1), r.text(i, 2), r.text(i, 3)});
            return lines;
        });
    }

    // Offers a fresh secret and returns the one in force. The first insert wins and later ones do
    // nothing; reading the row back, instead of returning the argument, gives servers that start
    // together the same secret.
    std::string liveSecret(const std::string& fresh) override {
        return withConnection([&](Connection& c) {
            c.run("INSERT INTO secrets (name, value) VALUES ('live', $1) ON CONFLICT DO NOTHING", {{fresh, true}});
            return unescaped(c.run("SELECT value FROM secrets WHERE name = 'live'").text(0, 0));
        });
    }

    // Returns false when the row was not added. ON CONFLICT names no column, so it covers both the
    // id and the UNIQUE token: a second game for one token is turned away like a repeated id.
    bool addLiveGame(const LiveRow& row) override {
        return withConnection([&](Connection& c) {
            // Four values here and nine from addProgress() make the thirteen placeholders, in the
            // order of ZV_LIVE_COLUMNS.
            std::vector<Parameter> values = {{row.id}, {row.token}, {row.client}, {row.name}};
            addProgress(values, row);
            return c.run("INSERT INTO live_games (" ZV_LIVE_COLUMNS ") "
                         "VALUES ($1, $2, $3, $4, $5, $6, $7, $8, $9, $10, $11, $12, $13) ON CONFLICT DO NOTHING "
                         "RETURNING id",
                         values)
                       .rows() > 0;
        });
    }

    // Writes a game's progress and returns the row as stored. The OR makes ended and unranked
    // one-way: once true in the database they stay true, even if a caller with an older copy sends
    // false. The returned row shows such a flag, so callers should go on with it and not with
    // their argument.
    LiveRow updateLiveGame(const LiveRow& row) override {
        return withConnection([&](Connection& c) {
            std::vector<Parameter> values;
            addProgress(values, row);
            values.push_back({row.id});
            Result r = c.run("UPDATE live_games SET score = $1, stage = $2, played_ms = $3, started_ms = $4, "
                             "updated_ms = $5, ended = ended OR $6, unranked = unranked OR $7, stream_bytes = $8, "
                             "stream_hash = $9 WHERE id = $10 RETURNING " ZV_LIVE_COLUMNS,
                             values);
            // No row means the id is not in the table, for instance after addToken() cleared it;
            // the argument then comes back unchanged and nothing was stored.
            return r.rows() > 0 ? liveRow(r, 0) : row;
        });
    }

    std::optional<LiveRow> findLiveGame(const std::string& id) override {
        return withConnection([&](Connection& c) { return firstLive(c.run(ZV_LIVE_SELECT "WHERE id = $1", {{id}})); });
    }

    std::optional<LiveRow> findLiveGameOfToken(const std::string& token) override {
        return withConnection(
            [&](Connection& c) { return firstLive(c.run(ZV_LIVE_SELECT "WHERE token = $1", {{token}})); });
    }

    // Games not ended and updated at or after the given time, for one client or, without a client,
    // for all. Ordering by id after the start time keeps games that began in the same millisecond
    // in a steady order.
    std::vector<LiveRow> openLiveGames(const std::optional<std::string>& client, std::int64_t updatedSinceMs) override {
        return withConnection([&](Connection& c) {
            Result r = client ? c.run(ZV_LIVE_SELECT "WHERE NOT ended AND updated_ms >= $1 AND client = $2 "
                                                     "ORDER BY started_ms, id",
                                      {{number(updatedSinceMs)}, {*client}})
                              : c.run(ZV_LIVE_SELECT "WHERE NOT ended AND updated_ms >= $1 ORDER BY started_ms, id",
                                      {{number(updatedSinceMs)}});
            std::vector<LiveRow> rows;
            for (int i = 0; i < r.rows(); ++i)
                rows.push_back(liveRow(r, i));
            return rows;
        });
    }

private:
    // Appends the nine changing columns, score to stream_hash, in column order. They are $5 to $13
    // in addLiveGame() and $1 to $9 in updateLiveGame(), so a value added here shifts the numbers
    // in both statements.
    static void addProgress(std::vector<Parameter>& values, const LiveRow& row) {
        const auto flag = [](bool b) { return Parameter{b ? "true" : "false"}; };
        values.insert(values.end(), {{number(row.score)}, {number(row.stage)}, {number(row.playedMs)},
                                     {number(row.startedMs)}, {number(row.updatedMs)}, flag(row.ended),
                                     flag(row.unranked), {number(row.streamBytes)}, {row.streamHash}});
    }

    // Turns row i of a result selected with ZV_LIVE_COLUMNS into a LiveRow. The indexes follow
    // that list, and booleans arrive as \"t\" or \"f\".
    static LiveRow liveRow(const Result& r, int i) {
        LiveRow row;
        row.id = r.text(i, 0);
        row.token = r.text(i, 1);
        row.client = r.text(i, 2);
        row.name = r.text(i, 3);
        row.score = r.number(i, 4);
        row.stage = static_cast<std::int32_t>(r.number(i, 5));
        row.playedMs = r.number(i, 6);
        row.startedMs = r.number(i, 7);
        row.updatedMs = r.number(i, 8);
        row.ended = r.text(i, 9) == "t";
        row.unranked = r.text(i, 10) == "t";
        row.streamBytes = r.number(i, 11);
        row.streamHash = r.text(i, 12);
        return row;
    }

    // For lookups by id or token, both unique, so there is at most one row to take.
    static std::optional<LiveRow> firstLive(const Result& r) {
        if (r.rows() == 0)
            return std::nullopt;
        return liveRow(r, 0);
    }

    // A BYTEA value as text results carry it (hex), decoded by libpq.
    static std::string unescaped(const std::string& escaped) {
        // libpq allocates the decoded bytes, and the length is returned apart because the data may
        // contain zeros. The buffer is copied into a string and then released with PQfreemem.
        std::size_t length = 0;
        unsigned char* bytes = PQunescapeBytea(reinterpret_cast<const unsigned char*>(escaped.c_str()), &length);
        if (!bytes)
            throw StoreError("PostgreSQL: stored bytes could not be decoded");
        std::string data(reinterpret_cast<char*>(bytes), length);
        PQfreemem(bytes);
        return data;
    }

    // A connection that broke (the database restarted) is dropped and the next call opens a new one.
    template <class Work>
    auto withConnection(Work work) -> decltype(work(std::declval<Connection&>())) {
        // The lease lasts to the end of this function, so the result must be a value of its own
        // and not refer to the connection. With all connections lent out, this waits for one to
        // come back.
        auto c = pool_.take();
        try {
            return work(*c);
        } catch (const StoreError&) {
            // An ordinary SQL error leaves the session usable, and it returns to the pool. A lost
            // one is discarded, which also lowers the pool's count and makes room for a
            // replacement. The failed work is not tried again; its error goes to the caller.
            if (c->broken())
                c.discard();
            throw;
        }
    }

    // Work in one transaction, rolled back when it throws or returns false.
    template <class Work>
    bool inTransaction(Work work) {
        return withConnection([&](Connection& c) {
            c.run("BEGIN");
            try {
                const bool done = work(c);
                // False means that nothing was changed or that the change is unwanted. An error
                // from COMMIT itself also reaches the handler below, where a ROLLBACK outside a
                // transaction draws just a warning from PostgreSQL.
                c.run(done ? "COMMIT" : "ROLLBACK");
                return done;
            } catch (...) {
                try {
                    c.run("ROLLBACK");
                } catch (const StoreError&) {
                }
                throw;
            }
        });
    }

    // Takes the caller's connection so that the line belongs to the caller's transaction;
    // borrowing another would commit it separately.
    static void audited(Connection& c, std::int64_t atMs, const char* action, const std::string& target,
                        const std::string& reason) {
        c.run("INSERT INTO audit (at_ms, action, target, reason) VALUES ($1, $2, $3, $4)",
              {{number(atMs)}, {action}, {target}, {reason}});
    }

    // A method must not take a second lease while holding one: eight threads doing so together
    // would wait for each other without end.
    Pool<Connection> pool_;
};

}  // namespace

// Connects and prepares the schema before returning, and throws StoreError if either fails.
std::unique_ptr<Store> openPostgresStore(const std::string& connection) {
    return std::make_unique<PostgresStore>(connection);
}

}  // namespace zvserver
