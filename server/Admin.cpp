/*
 * Turns the operator's command line into calls on a store opened directly from the database name.
 * runAdminCommand first splits the arguments into a database and plain words, then checks the
 * words against the action, and opens the store only once they fit, so a mistyped admin command
 * touches no database. Reading actions print rows to stdout; changing ones hand the store the
 * reason and the current time together with the change. A StoreError from any of these calls is
 * caught in one place and becomes an exit status.
 */
#include "Admin.h"

#include "Rules.h"
#include "Store.h"

#include <chrono>
#include <cstdio>
#include <iostream>
#include <optional>
#include <vector>

namespace zvserver {
namespace {

const char* const kAdminUsage =
    "Usage: zolga-virade-server admin [--database DB] list [N]\n"
    "       zolga-virade-server admin [--database DB] hide ID REASON\n"
    "       zolga-virade-server admin [--database DB] restore ID REASON\n"
    "       zolga-virade-server admin [--database DB] refuse-name NAME REASON\n"
    "       zolga-virade-server admin [--database DB] audit [N]\n"
    "       zolga-virade-server backup [--database DB] FILE\n";

// Wall-clock time since the Unix epoch, because it is handed to the store with a change; a steady
// clock would mean nothing to another process.
std::int64_t nowMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

// A whole number from 1 to most, or nothing.
std::optional<std::int64_t> count(const std::string& text, std::int64_t most) {
    // Digits only, so signs and spaces are refused. The cap of 18 digits keeps std::stoll from
    // throwing: eighteen nines are still below the 64-bit limit of about 9.22e18.
    if (text.empty() || text.size() > 18 || text.find_first_not_of("0123456789") != std::string::npos)
        return std::nullopt;
    std::int64_t n = std::stoll(text);
    // Zero passes the digit test and is refused here; leading zeros are harmless, "007" giving 7.
    return n >= 1 && n <= most ? std::optional<std::int64_t>(n) : std::nullopt;
}

// Returns the status for a bad command line, so that a caller can report and leave in one
// statement.
int bad(const std::string& sentence) {
    std::cerr << "zolga-virade-server: " << sentence << "\n" << kAdminUsage;
    return 2;
}

// The caller has limited n to 10000, so narrowing it to int loses nothing. Play time is cut to
// whole seconds: 61999 ms prints as 61s.
int list(Store& store, std::int64_t n) {
    std::printf("%-8s %-20s %-16s %10s %5s %8s  %s\n", "ID", "DATE", "NAME", "SCORE", "STAGE", "PLAYED", "SHOWN");
    for (const StoredScore& s : store.recentScores(static_cast<int>(n)))
        std::printf("%-8lld %-20s %-16s %10lld %5d %7llds  %s\n", static_cast<long long>(s.id), isoTime(s.dateMs).c_str(),
                    s.name.c_str(), static_cast<long long>(s.score), s.stage, static_cast<long long>(s.playMs / 1000),
                    s.hidden ? "hidden" : "yes");
    return 0;
}

int audit(Store& store, std::int64_t n) {
    for (const AuditLine& line : store.audit(static_cast<int>(n)))
        std::printf("%s\t%s\t%s\t%s\n", isoTime(line.atMs).c_str(), line.action.c_str(), line.target.c_str(),
                    line.reason.c_str());
    return 0;
}

}  // namespace

bool isAdminCommand(int argc, char** argv) {
    return argc >= 2 && (std::string(argv[1]) == "admin" || std::string(argv[1]) == "backup");
}

// Reads argv[1] unchecked, so call it only after isAdminCommand has returned true.
int runAdminCommand(int argc, char** argv, const std::string& defaultDatabase) {
    const std::string command = argv[1];
    std::string database = defaultDatabase;
    std::vector<std::string> words;
    // Options may stand before, between or after the words, and a repeated --database replaces the
    // one before it.
    for (int i = 2; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--database") {
            // Steps onto the option's value, so that the loop does not take it for a word as well.
            if (++i >= argc)
                return bad("--database needs a file or a postgresql:// address");
            database = argv[i];
        } else if (arg == "-h" || arg == "--help") {
            std::cout << kAdminUsage;
            return 0;
        } else {
            // Anything else counts as a word, so a reason of several words must be quoted in the
            // shell to arrive as one.
            words.push_back(arg);
        }
    }
    try {
        if (command == "backup") {
            if (words.size() != 1)
                return bad("backup takes the file to write");
            if (isPostgres(database))
                return bad("backup copies an SQLite database; back up PostgreSQL with pg_dump (see docs/server.md)");
            backupSqlite(database, words[0]);
            std::cerr << "zolga-virade-server: " << database << " backed up to " << words[0] << "\n";
            return 0;
        }
        if (words.empty())
            return bad("admin needs an action");
        const std::string action = words[0];
        // The check for an empty list above keeps this unsigned subtraction from wrapping round.
        const std::size_t given = words.size() - 1;
        if ((action == "list" || action == "audit") && given <= 1) {
            // Without a count 20 rows are asked for; a count that is malformed or out of range
            // leaves n empty.
            std::optional<std::int64_t> n = given ? count(words[1], 10000) : 20;
            if (!n)
                return bad(action + " takes a count from 1 to 10000");
            std::unique_ptr<Store> store = openStore(database);
            return action == "list" ? list(*store, *n) : audit(*store, *n);
        }
        if (action != "hide" && action != "restore" && action != "refuse-name")
            return bad("unknown admin action " + action);
        // The number of words is tested first, which makes words[2] exist when it is read. A
        // reason that is empty or only spaces and tabs is refused.
        if (given != 2 || words[2].find_first_not_of(" \t") == std::string::npos)
            return bad(action + " takes what to act on and a reason, kept in the audit table");
        const std::string& reason = words[2];
        if (action == "refuse-name") {
            // The store gets the name in the form normalName returns, not as it was typed.
            const std::optional<std::string> name = table::normalName(words[1]);
            if (!name)
                return bad("'" + words[1] + "' is no name the table would take: " + kNameRefused);
            std::unique_ptr<Store> store = openStore(database);
            if (!store->refuseName(*name, reason, nowMs())) {
                std::cerr << "zolga-virade-server: the name '" << *name << "' is refused already\n";
                return 1;
            }
            std::cout << "refused the name '" << *name << "'\n";
            return 0;
        }
        // INT64_MAX / 10 is 922337203685477580, itself 18 digits long, so each id up to it also
        // passes the length limit in count.
        const std::optional<std::int64_t> id = count(words[1], INT64_MAX / 10);
        if (!id)
            return bad("'" + words[1] + "' is no score id (a whole number, as admin list shows)");
        std::unique_ptr<Store> store = openStore(database);
        const bool hide = action == "hide";
        // One call serves both directions, hide being false for a restore. A false result means
        // nothing was changed, and the sentence depends on which direction was asked for.
        if (!store->setHidden(*id, hide, reason, nowMs())) {
            std::cerr << "zolga-virade-server: there is no score " << *id << (hide ? " on the table" : " hidden") << "\n";
            return 1;
        }
        std::cout << (hide ? "hid" : "restored") << " score " << *id << "\n";
        return 0;
    } catch (const StoreError& error) {
        std::cerr << "zolga-virade-server: " << error.what() << "\n";
        return 1;
    }
}

}  // namespace zvserver
