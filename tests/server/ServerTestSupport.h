// Scratch folders and databases for the server's tests.
#pragma once

#include "Store.h"

#include <libpq-fe.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace zvtest {

class ScratchFolder {
public:
    ScratchFolder() {
        std::string pattern = (std::filesystem::temp_directory_path() / "zv-server-XXXXXX").string();
        path_ = mkdtemp(pattern.data());
    }
    ~ScratchFolder() { std::filesystem::remove_all(path_); }
    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
};

// The scratch cluster's address from the file the test fixture wrote, or "" without one.
inline std::string postgresAddress() {
    const char* file = std::getenv("ZV_TEST_POSTGRES_URL_FILE");
    if (!file)
        return "";
    std::ifstream in(file);
    std::string url;
    std::getline(in, url);
    return url;
}

// Empties the scratch cluster's table so that each test starts from nothing.
inline void dropPostgresTables(const std::string& address) {
    PGconn* c = PQconnectdb(address.c_str());
    PQclear(PQexec(c, "SET client_min_messages = warning; DROP TABLE IF EXISTS replays, scores, tokens, requests, refused_names, audit, health_probe, secrets, live_games"));
    PQfinish(c);
}

}  // namespace zvtest
