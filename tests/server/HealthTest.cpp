// /api/health tells the truth: 503 with the database's reason while a write fails (here an
// SQLite database at the size it may not grow past, filled by another connection), and
// 200 again by itself once there is room.
#include "ServerTestSupport.h"
#include "Service.h"
#include "StandInReplay.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <chrono>
#include <functional>
#include <thread>

using namespace zvserver;

namespace {

// Waits, with a generous deadline, for the health answer to have the status.
Answer awaitHealth(Service& service, int status) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    Answer answer = service.health();
    while (answer.status != status && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        answer = service.health();
    }
    return answer;
}

void run(sqlite3* db, const std::string& sql) {
    char* message = nullptr;
    ASSERT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &message), SQLITE_OK) << (message ? message : "");
}

TEST(Health, SaysWhileTheDatabaseCannotBeWrittenAndRecoversByItself) {
    constexpr std::int64_t kMaxBytes = 256 * 1024;
    zvtest::ScratchFolder folder;
    const std::string path = (folder.path() / "scores.sqlite").string();
    std::unique_ptr<Store> store = openSqliteStore(path, StoreUser::Server, kMaxBytes);
    IsolatedVerifier verifier{zvtest::readStandInHeader, zvtest::checkStandIn, zvtest::kStandInRules};
    SystemWallClock clock;
    Service service{*store, verifier, clock};
    Answer fine = service.health();
    ASSERT_EQ(fine.status, 200) << fine.body;

    // Another connection fills the file to the same size.
    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &other), SQLITE_OK);
    sqlite3_busy_timeout(other, 10000);
    run(other, "PRAGMA max_page_count = " + std::to_string(kMaxBytes / 4096));
    run(other, "CREATE TABLE filler (data BLOB)");
    for (int size : {4096, 256})
        while (sqlite3_exec(other, ("INSERT INTO filler VALUES (zeroblob(" + std::to_string(size) + "))").c_str(),
                            nullptr, nullptr, nullptr) == SQLITE_OK) {
        }
    ASSERT_EQ(sqlite3_errcode(other), SQLITE_FULL) << sqlite3_errmsg(other);

    Answer full = awaitHealth(service, 503);
    EXPECT_EQ(full.status, 503);
    EXPECT_EQ(full.body, R"({"error":"The score database cannot be written: SQLite: database or disk is full"})");

    run(other, "DROP TABLE filler");
    sqlite3_close(other);
    Answer again = awaitHealth(service, 200);
    EXPECT_EQ(again.status, 200) << again.body;
    EXPECT_EQ(service.newGame("192.0.2.1").status, 201);
}

}  // namespace
