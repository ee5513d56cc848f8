/*
 * Reads the command line, builds the server from it and runs it until SIGTERM or SIGINT. Admin
 * commands branch off first; otherwise the options lead to a store, a service on top of it and an
 * HTTP server on top of that, each using the one before by reference. The order of the steps
 * matters: signals are blocked before threads start, and the addresses are bound before the signal
 * thread exists. The thread that waits for the signal ends the blocking run by calling stop().
 */
#include "ServerMain.h"

#include "Admin.h"
#include "HttpServer.h"
#include "LiveKeys.h"
#include "Service.h"
#include "Store.h"

#include <pthread.h>
#include <signal.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <thread>

namespace zvserver {
namespace {

// The default database path is spelled out here by hand, so a change in defaultDatabase() has to
// be repeated; the default page folder is joined in from the same macro the parser uses.
const char* const kUsage =
    "Usage: zolga-virade-server [--listen ADDR:PORT] [--database FILE | --database postgresql://...]\n"
    "                           [--web DIR] [--client-address-header NAME] [--trusted-proxy ADDR[,ADDR...]]\n"
    "                           [--max-connections N] [--max-connections-per-address N]\n"
    "                           [--metrics-listen ADDR:PORT] [--live-secret-file FILE]\n"
    "                           [--rank-offline-games]\n"
    "\n"
    "Serves Zolga Virade's page and its world high-score table, which ranks a score only\n"
    "after running its replay again with the game's own code.\n"
    "\n"
    "  --listen ADDR:PORT   where to listen (default 127.0.0.1:8080)\n"
    "  --database FILE      the SQLite file of scores (default\n"
    "                       $XDG_DATA_HOME/zolga-virade-server/scores.sqlite)\n"
    "  --database postgresql://...\n"
    "                       a PostgreSQL database, which several servers may share\n"
    "  --web DIR            the page's folder, served at / (default: " ZV_DEFAULT_WEB_DIR ");\n"
    "                       a folder with no index.html is refused; --web '' serves no page\n"
    "  --trusted-proxy ADDR[,ADDR...]\n"
    "                       the reverse proxies in front, whose client address header is\n"
    "                       believed; from anyone else the connection's address is the client's\n"
    "  --client-address-header NAME\n"
    "                       that header's name (default X-Real-IP)\n"
    "  --max-connections N  open connections at most (default 20000)\n"
    "  --max-connections-per-address N\n"
    "                       open connections from one address at most (default 256)\n"
    "  --metrics-listen ADDR:PORT\n"
    "                       serve metrics for Prometheus at /metrics there (default: none)\n"
    "  --database-max-mb N  an SQLite database grows no larger than N MB (default: the disk's room)\n"
    "  --live-secret-file FILE\n"
    "                       the secret live games' keys are made with, in a file its owner alone\n"
    "                       may read (default: one made at first and kept in the database)\n"
    "  --rank-offline-games rank games played without a live game too, as their replays verify:\n"
    "                       for a private table whose players are trusted, and for testing the\n"
    "                       check itself (default: only games played live are ranked)\n"
    "  -h, --help           print this and exit\n"
    "\n"
    "  zolga-virade-server admin ...   list, hide, restore scores and refuse names (admin --help)\n"
    "  zolga-virade-server backup FILE copy a live SQLite database to FILE\n"
    "  -V, --version        print the version and exit\n";

// Follows the XDG rule that a relative XDG_DATA_HOME is ignored. Without it the path lies under
// HOME, and with HOME unset or empty under the current folder, as ./.local/share.
std::string defaultDatabase() {
    const char* data = std::getenv("XDG_DATA_HOME");
    std::string folder;
    if (data && data[0] == '/') {
        folder = data;
    } else {
        const char* home = std::getenv("HOME");
        folder = std::string(home && home[0] ? home : ".") + "/.local/share";
    }
    return folder + "/zolga-virade-server/scores.sqlite";
}

// Splits ADDR:PORT at the last colon, so an IPv6 address may hold colons of its own: [::1]:8080
// gives host ::1 and port 8080. An empty host or port is refused. The outputs are written just on
// success, so a failure leaves the caller's defaults alone.
bool parseListen(const std::string& text, std::string& hostOut, int& portOut) {
    std::size_t colon = text.rfind(':');
    if (colon == std::string::npos || colon == 0 || colon + 1 == text.size())
        return false;
    std::string host = text.substr(0, colon);
    if (host.size() > 2 && host.front() == '[' && host.back() == ']')
        host = host.substr(1, host.size() - 2);
    int port = 0;
    for (char c : text.substr(colon + 1)) {
        // Checking the port before each further digit keeps a long run of digits from overflowing.
        // A value such as 65536 passes the loop on its last digit and is caught by the test after
        // it.
        if (c < '0' || c > '9' || port > 65535)
            return false;
        port = port * 10 + (c - '0');
    }
    if (port > 65535)
        return false;
    hostOut = host;
    portOut = port;
    return true;
}

}  // namespace

// Returns nothing after printing what was wrong, so the caller need not add a message. Defaults
// are set first and overwritten as options come, so the last of a repeated single-value option
// wins. Help and version are just noted: parsing goes on, and a bad option after --help is still
// an error.
std::optional<ServerOptions> parseServerOptions(int argc, char** argv) {
    ServerOptions options;
    options.database = defaultDatabase();
    options.webDir = ZV_DEFAULT_WEB_DIR;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        // Takes the next argument as the option's value and moves the loop's index past it.
        // Whatever follows is accepted, even if it looks like an option; null means that the
        // command line ended.
        auto value = [&](const char* what) -> const char* {
            if (i + 1 >= argc) {
                std::cerr << "zolga-virade-server: " << arg << " needs " << what << "\n";
                return nullptr;
            }
            return argv[++i];
        };
        if (arg == "-h" || arg == "--help") {
            options.help = true;
        } else if (arg == "-V" || arg == "--version") {
            options.version = true;
        } else if (arg == "--listen") {
            const char* v = value("ADDR:PORT");
            if (!v)
                return std::nullopt;
            if (!parseListen(v, options.host, options.port)) {
                std::cerr << "zolga-virade-server: --listen takes ADDR:PORT, e.g. 127.0.0.1:8080, not " << v << "\n";
                return std::nullopt;
            }
        } else if (arg == "--database") {
            const char* v = value("a file or a postgresql:// address");
            if (!v)
                return std::nullopt;
            options.database = v;
        } else if (arg == "--web") {
            const char* v = value("a folder");
            if (!v)
                return std::nullopt;
            options.webDir = v;
            // Lets runServer() tell a folder the user asked for, which must hold a page, from the
            // default, which may lack one.
            options.webGiven = true;
        } else if (arg == "--database-max-mb") {
            const char* v = value("a size in MB");
            if (!v)
                return std::nullopt;
            char* end = nullptr;
            const long long mb = std::strtoll(v, &end, 10);
            // Refuses text without digits, text after the number and sizes out of range. The upper
            // limit of 2^40 MB keeps the product below at 2^60 bytes at most, within 64 bits; a
            // number too large for strtoll comes back as its maximum and fails the same test.
            if (end == v || *end || mb < 1 || mb > (1LL << 40)) {
                std::cerr << "zolga-virade-server: --database-max-mb takes a whole number of MB, not " << v << "\n";
                return std::nullopt;
            }
            options.databaseMaxBytes = mb * 1024 * 1024;
        } else if (arg == "--live-secret-file") {
            const char* v = value("a file");
            if (!v)
                return std::nullopt;
            options.liveSecretFile = v;
        } else if (arg == "--rank-offline-games") {
            options.rankOfflineGames = true;
        } else if (arg == "--client-address-header") {
            const char* v = value("a header name");
            if (!v)
                return std::nullopt;
            options.clientHeader = v;
        } else if (arg == "--trusted-proxy" || arg == "--metrics-listen" || arg == "--max-connections" ||
                   arg == "--max-connections-per-address") {
            // The HTTP layer's options.
            const char* v = value(arg == "--trusted-proxy" ? "ADDR[,ADDR...]" : arg == "--metrics-listen" ? "ADDR:PORT" : "a number");
            if (!v)
                return std::nullopt;
            std::string bad;
            // The parser names the entry it could not read in bad, so the message can point at one
            // address in a long list.
            if (arg == "--trusted-proxy" && !parseAddressList(v, options.trustedProxies, bad)) {
                std::cerr << "zolga-virade-server: --trusted-proxy takes IP addresses separated by commas, and "
                          << bad << " is not one\n";
                return std::nullopt;
            }
            if (arg == "--metrics-listen" && !parseListen(v, options.metricsHost, options.metricsPort)) {
                std::cerr << "zolga-virade-server: --metrics-listen takes ADDR:PORT, e.g. 127.0.0.1:9100, not " << v << "\n";
                return std::nullopt;
            }
            if (arg == "--max-connections" || arg == "--max-connections-per-address") {
                char* end = nullptr;
                unsigned long long count = std::strtoull(v, &end, 10);
                // strtoull accepts a minus sign and wraps the value round: -18446744073709551615
                // would come out as 1. The sign is therefore refused by itself, beside empty text,
                // trailing characters and counts outside 1 to 10,000,000.
                if (!*v || *end || count < 1 || count > 10000000 || v[0] == '-') {
                    std::cerr << "zolga-virade-server: " << arg << " takes a number of connections, not " << v << "\n";
                    return std::nullopt;
                }
                (arg == "--max-connections" ? options.limits.connections : options.limits.perAddress) = count;
            }
        } else {
            std::cerr << "zolga-virade-server: unknown option " << arg << " (see --help)\n";
            return std::nullopt;
        }
    }
    return options;
}

// Returns the process's exit status: 2 for a bad command line, 1 when something needed at start
// fails, 0 after help, version or an ordinary stop. Admin commands return their own. The verifier
// is borrowed and must outlive the call.
int runServer(int argc, char** argv, Verifier& verifier) {
    // Tested before the options are parsed, since the parser would reject a word such as admin as
    // an unknown option.
    if (isAdminCommand(argc, argv))
        return runAdminCommand(argc, argv, defaultDatabase());
    std::optional<ServerOptions> options = parseServerOptions(argc, argv);
    if (!options)
        return 2;
    if (options->help) {
        std::cout << kUsage;
        return 0;
    }
    if (options->version) {
        std::cout << "zolga-virade-server " ZV_VERSION "\n";
        return 0;
    }
    // SIGTERM and SIGINT are taken by one thread of their own, before any other starts.
    sigset_t stopping;
    sigemptyset(&stopping);
    sigaddset(&stopping, SIGTERM);
    sigaddset(&stopping, SIGINT);
    // Threads inherit this mask, so the signals are not delivered to any thread started later. One
    // that arrives during start-up stays pending until the waiter's sigwait picks it up.
    pthread_sigmask(SIG_BLOCK, &stopping, nullptr);
    // Writing to a connection the client has closed would otherwise end the process; ignored, the
    // write fails with an error instead.
    signal(SIGPIPE, SIG_IGN);

    // A folder named for the page must hold one; the default one may lack it in a build
    // without the page, when the server answers the API only.
    if (!options->webDir.empty() && !std::filesystem::is_regular_file(options->webDir + "/index.html")) {
        if (options->webGiven) {
            std::cerr << "zolga-virade-server: --web " << options->webDir
                      << " holds no page (no index.html); give the page's folder, or --web '' for none\n";
            return 1;
        }
        std::cerr << "zolga-virade-server: no page at " << options->webDir << ": serving the API only\n";
        // An empty folder name is how the rest of the program is told that there is no page.
        options->webDir.clear();
    }
    // Stays empty when no file was named, which leaves the service to find its secret elsewhere. A
    // file that was named but cannot be used stops the start instead of being passed over.
    std::optional<std::string> liveSecret;
    if (!options->liveSecretFile.empty()) {
        std::string why;
        liveSecret = readLiveSecretFile(options->liveSecretFile, why);
        if (!liveSecret) {
            std::cerr << "zolga-virade-server: " << why << "\n";
            return 1;
        }
    }
    // Declared before the service and the HTTP server so that it is destroyed after them, as the
    // service keeps working on it.
    std::unique_ptr<Store> store;
    try {
        store = openStore(options->database, StoreUser::Server, options->databaseMaxBytes);
    } catch (const StoreError& error) {
        std::cerr << "zolga-virade-server: " << error.what() << "\n";
        return 1;
    }
    SystemWallClock clock;
    ServiceOptions serviceOptions;
    serviceOptions.liveSecret = liveSecret;
    serviceOptions.rankOfflineGames = options->rankOfflineGames;
    // Held by pointer so that it can be made inside the try block, where a database error becomes
    // a message, and still live until the function ends.
    std::unique_ptr<Service> made;
    try {
        made = std::make_unique<Service>(*store, verifier, clock, serviceOptions);
    } catch (const StoreError& error) {
        std::cerr << "zolga-virade-server: " << error.what() << "\n";
        return 1;
    }
    Service& service = *made;
    // A connection is an open file: the soft limit (often 1,024) would cap them long before the cap.
    raiseOpenFileLimit();
    HttpServer http(service, options->webDir, ClientAddress{options->clientHeader, options->trustedProxies},
                    options->limits);
    // The metrics address is bound just when one was given. Both are bound before the waiter
    // starts, so the early return leaves no running thread behind.
    if (!http.bind(options->host, options->port) ||
        (!options->metricsHost.empty() && !http.bindMetrics(options->metricsHost, options->metricsPort))) {
        std::cerr << "zolga-virade-server: " << http.error() << "\n";
        return 1;
    }
    // A signal may come before the server has started listening, when a stop does nothing:
    // the waiter stops it until it has.
    std::atomic<bool> served{false};
    // Sleeps until a stop signal comes, then calls stop() every 50 ms until the main thread
    // reports that run() has returned. Repeating it covers a signal that arrives between bind()
    // and the moment the server begins to serve.
    std::thread waiter([&] {
        int signal = 0;
        sigwait(&stopping, &signal);
        while (!served) {
            http.stop();
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
    });
    // Prints the port the server reports, not the one from the options.
    std::cerr << "zolga-virade-server: serving on http://" << options->host << ":" << http.port() << "/ with "
              << store->kind() << " scores\n";
    // Blocks the main thread for as long as the server serves.
    http.run();
    // run() returns only after a stop, so the waiter has had its signal.
    served = true;
    // The waiter uses http, served and the signal set by reference, so it has to finish before
    // they go out of scope; destroying a thread not yet joined would also terminate the process.
    waiter.join();
    std::cerr << "zolga-virade-server: stopped\n";
    return 0;
}

}  // namespace zvserver
