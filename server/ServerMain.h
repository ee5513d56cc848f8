// The server program's command line and run, apart from main() so that a test build can
// run the same program with a verifier of its own.
#pragma once

#include "HttpServer.h"
#include "Verifier.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace zvserver {

struct ServerOptions {
    std::string host = "127.0.0.1";
    int port = 8080;
    std::string database;      // an SQLite file or a postgresql:// address
    std::string webDir;        // "" for no page
    bool webGiven = false;     // named with --web, not the default
    std::int64_t databaseMaxBytes = 0;  // an SQLite database's limit; 0 for none
    // The HTTP layer's: who the client is, its limits, and where the metrics are served.
    std::string clientHeader = "X-Real-IP";
    std::vector<std::string> trustedProxies;
    HttpLimits limits;
    std::string metricsHost;  // empty: no metrics
    int metricsPort = 0;
    std::string liveSecretFile;  // empty: the secret the database keeps
    bool rankOfflineGames = false;  // rank games played with no live game too
    bool help = false;
    bool version = false;
};

// The options from argv, with defaults for what is not given; nullopt after printing a
// sentence on stderr for a bad command line.
std::optional<ServerOptions> parseServerOptions(int argc, char** argv);

// The whole program: exit status 0 after SIGTERM or SIGINT, 1 when it cannot start.
int runServer(int argc, char** argv, Verifier& verifier);

}  // namespace zvserver
