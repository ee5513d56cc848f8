// Verified submissions a second: ten-minute games of the bot, each with a token of its
// own, submitted together over HTTP to the real server (the game's own check in checker
// processes started afresh from this program, SQLite in a scratch folder) on 127.0.0.1.
//
//   zolga-server-submit-bench REPLAYBOT [GAMES] [AT_ONCE]
//
// The bot plays a few ten-minute games looking ahead (`zolga-replaybot last`), and each
// submission is one of them played again live for its own token (`zolga-replaybot again`):
// recording a game that lasts costs far more than verifying it. The tokens go straight into
// the server's store, all issued at one moment of a clock the bench sets; the clock then
// moves on 10 minutes, so that each game's play time fits the time since its token as the
// table's rule asks. Each submission comes from a client address of its own (a header the
// server trusts here), out of reach of the rate limits. Besides the wall time, the bench
// prints the CPU time a game costs, which other work on the machine does not inflate.
#include "HttpServer.h"
#include "Service.h"
#include "Store.h"
#include "Verifier.h"

#include <httplib.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <thread>
#include <sys/resource.h>
#include <unistd.h>
#include <vector>

namespace {

using namespace zvserver;

class SettableClock : public WallClock {
public:
    std::int64_t nowMs() const override { return ms.load(); }
    std::atomic<std::int64_t> ms{SystemWallClock().nowMs()};
};

// Seeds of the bot's ten-minute games (the looking-ahead bot outlives ten minutes on each).
constexpr std::uint64_t kLastingSeeds[] = {1, 2, 3, 4};
constexpr std::int64_t kTenMinutesMs = 10 * 60 * 1000;

std::string tokenFor(std::size_t i) {
    char text[33];
    std::snprintf(text, sizeof text, "%032llx", static_cast<unsigned long long>(i) + 0xbe4c000000ULL);
    return text;
}

std::uint64_t seedOf(std::size_t game) { return kLastingSeeds[game % std::size(kLastingSeeds)]; }

// CPU time (user and system) of this process or of its children waited for, in ms.
double cpuMs(int who) {
    rusage used{};
    getrusage(who, &used);
    return (used.ru_utime.tv_sec + used.ru_stime.tv_sec) * 1000.0 +
           (used.ru_utime.tv_usec + used.ru_stime.tv_usec) / 1000.0;
}

std::string readFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

}  // namespace

int main(int argc, char** argv) {
    zvserver::serveChecksIfAsked(argc, argv, zvserver::checkReplayWithGame);  // its own checkers
    if (argc < 2) {
        std::fputs("usage: zolga-server-submit-bench REPLAYBOT [GAMES] [AT_ONCE]\n", stderr);
        return 2;
    }
    const std::string bot = argv[1];
    const std::size_t games = argc > 2 ? std::strtoul(argv[2], nullptr, 10) : 60;
    const std::size_t atOnce = argc > 3 ? std::strtoul(argv[3], nullptr, 10) : 16;
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("zv-submit-bench-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);

    int status = 1;
    // The checks' CPU time is counted once their children are reaped: when the verifier goes.
    double checksBefore = 0, serverMs = 0, verified = 0;
    {
        SettableClock clock;
        std::unique_ptr<Store> store = openSqliteStore((folder / "bench.sqlite").string());
        std::unique_ptr<Verifier> verifier = makeGameVerifier();
        ServiceOptions offlineRanked;  // the bot's games are played with no live game
        offlineRanked.rankOfflineGames = true;
        Service service(*store, *verifier, clock, offlineRanked);
        HttpServer http(service, "", ClientAddress{"X-Bench-Client", {"127.0.0.1"}});
        if (!http.bind("127.0.0.1", 0)) {
            std::fputs("zolga-server-submit-bench: cannot listen on 127.0.0.1\n", stderr);
            return 1;
        }
        std::thread serving([&] { http.run(); });

        // The bot's ten-minute games, then each played again live for a token of its own;
        // both two at a time (the machine's two cores).
        const std::int64_t issuedMs = clock.nowMs();
        for (std::size_t i = 0; i < games; ++i)
            store->addToken({tokenFor(i), seedOf(i), issuedMs, issuedMs + 2 * 3600 * 1000});
        std::atomic<bool> recorded{true};
        const auto run = [&](const std::string& command) {
            FILE* said = popen(command.c_str(), "r");
            unsigned long long score = 0, stage = 0, played = 0;
            if (!said || std::fscanf(said, "score %llu stage %llu frames %llu", &score, &stage, &played) != 3)
                recorded = false;
            if (said && pclose(said) != 0) recorded = false;
            return played;
        };
        const auto twoAtATime = [](std::size_t count, const std::function<void(std::size_t)>& job) {
            std::atomic<std::size_t> next{0};
            const auto worker = [&] {
                for (std::size_t i; (i = next++) < count;) job(i);
            };
            std::thread second(worker);
            worker();
            second.join();
        };
        const auto original = [&](std::size_t seedIndex) { return folder / ("last-" + std::to_string(seedIndex) + ".zvr"); };
        twoAtATime(std::size(kLastingSeeds), [&](std::size_t k) {
            run("'" + bot + "' last '" + original(k).string() + "' " + std::to_string(kLastingSeeds[k]) + " 10");
        });
        std::vector<std::string> replays(games);
        std::atomic<std::uint64_t> frames{0};
        twoAtATime(games, [&](std::size_t i) {
            const std::filesystem::path file = folder / ("game-" + std::to_string(i) + ".zvr");
            frames += run("'" + bot + "' again '" + original(i % std::size(kLastingSeeds)).string() + "' '" +
                          file.string() + "' " + tokenFor(i));
            replays[i] = readFile(file);
        });
        if (!recorded) {
            std::fputs("zolga-server-submit-bench: the bot could not record a game\n", stderr);
        } else {
            clock.ms += kTenMinutesMs;
            std::atomic<std::size_t> nextSubmission{0};
            std::atomic<int> stored{0};
            std::vector<std::string> refusals(games);
            checksBefore = cpuMs(RUSAGE_CHILDREN);
            const double serverBefore = cpuMs(RUSAGE_SELF);
            const auto start = std::chrono::steady_clock::now();
            std::vector<std::thread> clients;
            for (std::size_t c = 0; c < atOnce; ++c)
                clients.emplace_back([&] {
                    httplib::Client client("127.0.0.1", http.port());
                    client.set_read_timeout(std::chrono::seconds(60));
                    for (std::size_t i; (i = nextSubmission++) < games;) {
                        const httplib::Headers headers{{"X-Bench-Client", "10.7." + std::to_string(i / 250) + "." +
                                                                              std::to_string(i % 250)}};
                        auto answer = client.Post("/api/scores?name=Bench", headers, replays[i],
                                                  "application/octet-stream");
                        if (answer && answer->status == 201)
                            ++stored;
                        else
                            refusals[i] = answer ? std::to_string(answer->status) + " " + answer->body
                                                 : "no answer: " + httplib::to_string(answer.error());
                    }
                });
            for (std::thread& c : clients) c.join();
            const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            serverMs = cpuMs(RUSAGE_SELF) - serverBefore;
            for (std::size_t i = 0; i < games; ++i)
                if (!refusals[i].empty()) std::fprintf(stderr, "game %zu refused: %s\n", i, refusals[i].c_str());
            const double minutes = static_cast<double>(frames) * 50.0 / 3.0 / 60000.0 / static_cast<double>(games);
            verified = stored.load();
            std::printf("%d of %zu games of %.2f minutes (the bot's, %zu seeds) verified and stored in %.2f s: %.1f "
                        "a second, %.1f minutes of play verified a second (%zu submitting at once, 2 verifications "
                        "at once)\n",
                        stored.load(), games, minutes, std::size(kLastingSeeds), seconds, stored / seconds,
                        stored * minutes / seconds, atOnce);
            status = stored == static_cast<int>(games) ? 0 : 1;
        }
        http.stop();
        serving.join();
    }
    if (verified > 0) {
        const double checksMs = cpuMs(RUSAGE_CHILDREN) - checksBefore;
        std::printf("CPU a game: %.1f ms in its check, %.1f ms in the server and the bench's clients: %.1f a second "
                    "on two cores of their own\n",
                    checksMs / verified, serverMs / verified, 2000.0 * verified / (checksMs + serverMs));
    }
    std::filesystem::remove_all(folder);
    return status;
}
