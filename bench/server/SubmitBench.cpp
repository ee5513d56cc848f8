// Verified submissions a second: the bot's games, each recorded with a token of its own,
// submitted together over HTTP to the real server (the game's own check in a child process,
// SQLite in a scratch folder) on 127.0.0.1.
//
//   zolga-server-submit-bench REPLAYBOT [GAMES] [AT_ONCE]
//
// The tokens go straight into the server's store with seeds picked for long bot games (the
// bot seldom lives past two minutes, so no seed gives it ten), all issued at one moment of
// a clock the bench sets; the clock then moves on 10 minutes, so that each game's play time
// fits the time since its token as the table's rule asks. Each submission comes from a
// client address of its own (a header the server trusts here), out of reach of the rate limits.
#include "HttpServer.h"
#include "Service.h"
#include "Store.h"
#include "Verifier.h"

#include <httplib.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using namespace zvserver;

class SettableClock : public WallClock {
public:
    std::int64_t nowMs() const override { return ms.load(); }
    std::atomic<std::int64_t> ms{SystemWallClock().nowMs()};
};

// The bot's longest games among seeds 1..120 (each 70 to 105 s of play).
constexpr std::uint64_t kLongSeeds[] = {38, 85, 26, 112, 17, 109, 51, 37};
constexpr std::int64_t kTenMinutesMs = 10 * 60 * 1000;

std::string tokenFor(std::size_t i) {
    char text[33];
    std::snprintf(text, sizeof text, "%032llx", static_cast<unsigned long long>(i) + 0xbe4c000000ULL);
    return text;
}

std::string readFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

}  // namespace

int main(int argc, char** argv) {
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
    {
        SettableClock clock;
        std::unique_ptr<Store> store = openSqliteStore((folder / "bench.sqlite").string());
        std::unique_ptr<Verifier> verifier = makeGameVerifier();
        Service service(*store, *verifier, clock);
        HttpServer http(service, "", "X-Bench-Client");
        if (!http.bind("127.0.0.1", 0)) {
            std::fputs("zolga-server-submit-bench: cannot listen on 127.0.0.1\n", stderr);
            return 1;
        }
        std::thread serving([&] { http.run(); });

        // The games, recorded two at a time (the machine's two cores).
        std::vector<std::string> replays(games);
        std::atomic<std::size_t> nextGame{0};
        std::atomic<bool> recorded{true};
        const std::int64_t issuedMs = clock.nowMs();
        for (std::size_t i = 0; i < games; ++i) {
            TokenRecord token{tokenFor(i), kLongSeeds[i % std::size(kLongSeeds)], issuedMs, issuedMs + 2 * 3600 * 1000};
            store->addToken(token);
        }
        // The bot's frames take 17, 16 and 17 ms in turn: 50 ms every three.
        std::atomic<std::uint64_t> frames{0};
        auto recorder = [&] {
            for (std::size_t i; (i = nextGame++) < games;) {
                const std::filesystem::path file = folder / ("game-" + std::to_string(i) + ".zvr");
                const std::string command = "'" + bot + "' record '" + file.string() + "' " +
                                            std::to_string(kLongSeeds[i % std::size(kLongSeeds)]) + " 10 " +
                                            tokenFor(i);
                FILE* said = popen(command.c_str(), "r");
                unsigned long long score = 0, stage = 0, played = 0;
                if (!said || std::fscanf(said, "score %llu stage %llu frames %llu", &score, &stage, &played) != 3)
                    recorded = false;
                if (said && pclose(said) != 0) recorded = false;
                frames += played;
                replays[i] = readFile(file);
            }
        };
        std::thread second(recorder);
        recorder();
        second.join();
        if (!recorded) {
            std::fputs("zolga-server-submit-bench: the bot could not record a game\n", stderr);
        } else {
            clock.ms += kTenMinutesMs;
            std::atomic<std::size_t> nextSubmission{0};
            std::atomic<int> stored{0};
            std::vector<std::string> refusals(games);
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
            for (std::size_t i = 0; i < games; ++i)
                if (!refusals[i].empty()) std::fprintf(stderr, "game %zu refused: %s\n", i, refusals[i].c_str());
            const double minutes = static_cast<double>(frames) * 50.0 / 3.0 / 60000.0 / static_cast<double>(games);
            std::printf("%d of %zu bot games (%.2f minutes of play each on average) verified and stored in %.2f s: "
                        "%.1f a second, %.1f minutes of play verified a second (%zu submitting at once, 2 "
                        "verifications at once)\n",
                        stored.load(), games, minutes, seconds, stored / seconds, stored * minutes / seconds, atOnce);
            status = stored == static_cast<int>(games) ? 0 : 1;
        }
        http.stop();
        serving.join();
    }
    std::filesystem::remove_all(folder);
    return status;
}
