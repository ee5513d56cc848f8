// The API over real HTTP on 127.0.0.1: the server in this process on a free port, SQLite
// in a scratch folder, the stand-in replay check run in isolation as the game's will be.
#include "HttpServer.h"
#include "Rules.h"
#include "ServedApi.h"
#include "ServerTestSupport.h"
#include "StandInReplay.h"

#include <gtest/gtest.h>
#include <httplib.h>
#include <nlohmann/json.hpp>

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <thread>

using namespace zvserver;
using nlohmann::json;

namespace {

class HttpTest : public testing::Test, protected zvtest::ServedApi {
protected:
    void SetUp() override {
        std::filesystem::create_directories(folder.path() / "web");
        std::ofstream(folder.path() / "web" / "index.html") << "<!DOCTYPE html><html><head><title>Z</title></head></html>";
        std::ofstream(folder.path() / "web" / "page.js") << "var head = '<head>';";
        store = openStore((folder.path() / "scores.sqlite").string());
        IsolationLimits limits;
        limits.cpuSeconds = 1;
        limits.wallMs = 3000;
        limits.memoryBytes = 256u * 1024 * 1024;
        verifier = std::make_unique<IsolatedVerifier>(zvtest::readStandInHeader, zvtest::checkStandIn,
                                                      zvtest::kStandInRules, limits);
        HttpLimits http;
        http.headerMs = 1000;
        http.connections = 20;
        serve((folder.path() / "web").string(), http);
    }
    void TearDown() override { stopServing(); }

    zvtest::StandInGame newGame(const std::string& address = "192.0.2.1") {
        auto res = client->Post("/api/games", from(address), "", "application/octet-stream");
        EXPECT_EQ(res->status, 201);
        json body = json::parse(res->body);
        zvtest::StandInGame game;
        game.token = body["token"];
        game.seed = std::stoull(body["seed"].get<std::string>());
        return game;
    }

    httplib::Result submit(const zvtest::StandInGame& game, const std::string& name = "ACE",
                           const std::string& address = "192.0.2.1") {
        return submitBody(zvtest::standInReplay(game), "/api/scores?name=" + httplib::detail::encode_query_param(name),
                          address);
    }
    httplib::Result submitBody(const std::string& body, const std::string& path, const std::string& address = "192.0.2.1") {
        return client->Post(path.c_str(), from(address), body, "application/octet-stream");
    }


    json table() { return json::parse(client->Get("/api/scores?limit=100")->body)["scores"]; }
};

TEST_F(HttpTest, AGameStartsWithAFreshTokenAndSeedValidForTwoHours) {
    auto res = client->Post("/api/games", from(), "", "application/octet-stream");
    ASSERT_EQ(res->status, 201);
    EXPECT_EQ(res->get_header_value("Content-Type"), "application/json");
    json body = json::parse(res->body);
    EXPECT_EQ(body["token"].get<std::string>().size(), 32u);
    EXPECT_FALSE(body["seed"].get<std::string>().empty());
    EXPECT_EQ(body["expires"], isoTime(clock.now + kTokenLifetimeMs));
    EXPECT_NE(json::parse(client->Post("/api/games", from(), "", "text/plain")->body)["token"], body["token"]);
}

TEST_F(HttpTest, AVerifiedGameIsRankedListedAndItsReplayServed) {
    zvtest::StandInGame game = newGame();
    game.score = 4321;
    game.playMs = 5 * 60000;
    clock.now += 6 * 60000;
    // Read just before: the top the server keeps for a while must not hide the new score.
    EXPECT_TRUE(table().empty());
    auto res = submit(game, "Zed the 3rd");
    ASSERT_EQ(res->status, 201) << res->body;
    json stored = json::parse(res->body);
    EXPECT_EQ(stored["rank"], 1);
    EXPECT_EQ(stored["score"], 4321);
    json rows = table();
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0]["name"], "Zed the 3rd");
    EXPECT_EQ(rows[0]["score"], 4321);
    EXPECT_EQ(rows[0]["stage"], 2);
    EXPECT_EQ(rows[0]["rank"], 1);
    EXPECT_EQ(rows[0]["date"], isoTime(clock.now));
    EXPECT_EQ(rows[0]["rulesVersion"], zvtest::kStandInRules);
    EXPECT_EQ(json::parse(client->Get("/api/scores")->body)["rulesVersion"], zvtest::kStandInRules);
    auto replay = client->Get(("/api/replays/" + std::to_string(stored["id"].get<int>())).c_str());
    ASSERT_EQ(replay->status, 200);
    EXPECT_EQ(replay->body, zvtest::standInReplay(game));
    EXPECT_EQ(replay->get_header_value("Content-Type"), "application/octet-stream");
}

// Every refusal answers its status with one sentence, and stores nothing.
TEST_F(HttpTest, RefusesWhatDoesNotVerifyWithTheRightStatus) {
    zvtest::StandInGame reused = newGame();
    ASSERT_EQ(submit(reused)->status, 201);
    auto again = submit(reused);
    EXPECT_EQ(again->status, 409);
    EXPECT_EQ(error(again), "This game's token has already been used for a score.");

    zvtest::StandInGame edited = newGame();
    edited.what = "edited";
    auto res = submit(edited);
    EXPECT_EQ(res->status, 422);
    EXPECT_EQ(error(res), "The replay does not verify: the game diverges from it at frame 3600.");

    zvtest::StandInGame game = newGame();
    struct Case {
        const char* what;
        std::function<void(zvtest::StandInGame&)> spoil;
        int status;
    } cases[] = {
        {"another seed", [](auto& g) { g.seed ^= 1; }, 422},
        {"unknown token", [](auto& g) { g.token = "feedfacefeedfacefeedfacefeedface"; }, 400},
        {"other rules", [](auto& g) { g.rules = 6; }, 400},
        {"a crashing check", [](auto& g) { g.what = "crash"; }, 500},
        {"a looping check", [](auto& g) { g.what = "loop"; }, 422},
        {"longer than the token has lived", [](auto& g) { g.playMs = 70 * 1000 + 1; }, 422},
    };
    for (const Case& c : cases) {
        zvtest::StandInGame spoiled = game;
        c.spoil(spoiled);
        auto answer = submit(spoiled, "ACE", std::string("198.51.100.") + std::to_string(&c - cases));
        EXPECT_EQ(answer->status, c.status) << c.what << ": " << answer->body;
        EXPECT_FALSE(error(answer).empty()) << c.what;
    }
    clock.now += 10000;
    EXPECT_EQ(submit(game, "ACE", "203.0.113.9")->status, 201) << "the token survives every refusal";
    EXPECT_EQ(table().size(), 2u);
}

TEST_F(HttpTest, ACheckEatingMemoryIsRefusedAndItsTokenSurvives) {
    if (!isolationLimitsMemory())
        GTEST_SKIP() << zvtest::kHogNeedsAMemoryLimit;
    zvtest::StandInGame game = newGame();
    zvtest::StandInGame hog = game;
    hog.what = "hog";
    auto answer = submit(hog, "ACE", "198.51.100.7");
    EXPECT_EQ(answer->status, 422) << answer->body;
    EXPECT_EQ(error(answer), "The replay could not be verified: its check ran out of memory.");
    clock.now += 10000;
    EXPECT_EQ(submit(game, "ACE", "203.0.113.9")->status, 201) << "the token survives the refusal";
}

TEST_F(HttpTest, ASlowedDownReplayOrALongSearchIsImplausible) {
    zvtest::StandInGame game = newGame();
    game.playMs = 10 * 60000;
    clock.now += 23 * 60000;  // more than 1.25 x 10 minutes + 10 minutes
    auto res = submit(game);
    EXPECT_EQ(res->status, 422);
    EXPECT_EQ(error(res), "The replay's play time does not fit the time since its game was started.");
    EXPECT_TRUE(table().empty());
}

TEST_F(HttpTest, ATokenExpiresAfterTheLongestGamesWallTime) {
    zvtest::StandInGame game = newGame();
    game.playMs = 100 * 60000;
    clock.now += kTokenLifetimeMs;
    auto res = submit(game);
    EXPECT_EQ(res->status, 410);
    EXPECT_EQ(error(res), "This game's token has expired: a game must be submitted within 160 minutes of its token.");
}

TEST_F(HttpTest, GarbageHugeBodiesAndHostileNamesChangeNothing) {
    zvtest::StandInGame game = newGame();
    const std::string hostile[] = {"", "O'Brien", "Robert'); DROP TABLE scores;--", "<img src=x onerror=alert(1)>",
                                   "\"quoted\"", std::string(1000, 'A'), std::string(10240, 'A')};
    for (const std::string& name : hostile) {
        auto res = submit(game, name, "198.51.100." + std::to_string(name.size() % 250));
        EXPECT_EQ(res->status, 400) << name.substr(0, 40);
        EXPECT_FALSE(error(res).empty());
    }
    EXPECT_EQ(error(submit(game, "O'Brien", "198.51.100.200")), "A name is 1 to 16 letters, digits, spaces, '-', '_' or '.'.");
    EXPECT_EQ(submitBody(zvtest::standInReplay(game), "/api/scores")->status, 400);
    EXPECT_EQ(submitBody("\x89PNG\r\n garbage", "/api/scores?name=ACE", "203.0.113.1")->status, 400);
    EXPECT_EQ(submitBody("", "/api/scores?name=ACE", "203.0.113.1")->status, 400);
    auto huge = submitBody(std::string(kMaxReplayBytes + 1, 'Z'), "/api/scores?name=ACE", "203.0.113.2");
    EXPECT_EQ(huge->status, 413);
    EXPECT_EQ(error(huge), "A replay is at most 4 MB.");
    EXPECT_TRUE(table().empty());
    EXPECT_FALSE(store->findToken(game.token)->used);
}

TEST_F(HttpTest, TheTableTakesALimitUpToAHundredAndAnOffset) {
    for (int i = 0; i < 3; ++i) {
        zvtest::StandInGame game = newGame("192.0.2." + std::to_string(i));
        game.score = 100 * (i + 1);
        ASSERT_EQ(submit(game, "P" + std::to_string(i), "192.0.2." + std::to_string(i))->status, 201);
    }
    json page = json::parse(client->Get("/api/scores?limit=1&offset=1")->body);
    ASSERT_EQ(page["scores"].size(), 1u);
    EXPECT_EQ(page["scores"][0]["name"], "P1");
    EXPECT_EQ(page["scores"][0]["rank"], 2);
    EXPECT_EQ(client->Get("/api/scores?limit=100")->status, 200);
    for (const char* bad : {"/api/scores?limit=101", "/api/scores?limit=0", "/api/scores?limit=-1",
                            "/api/scores?limit=ten", "/api/scores?offset=-5", "/api/scores?offset=1e3"}) {
        auto res = client->Get(bad);
        EXPECT_EQ(res->status, 400) << bad;
        EXPECT_FALSE(error(res).empty()) << bad;
    }
    EXPECT_EQ(client->Get("/api/replays/999")->status, 404);
    EXPECT_EQ(client->Get("/api/replays/abc")->status, 404);
    EXPECT_EQ(error(client->Get("/api/nothing")), "There is nothing at this address.");
}

TEST_F(HttpTest, RateLimitsCountPerClientAddress) {
    for (int i = 0; i < 30; ++i)
        ASSERT_EQ(client->Post("/api/games", from("192.0.2.77"), "", "text/plain")->status, 201) << i;
    auto refused = client->Post("/api/games", from("192.0.2.77"), "", "text/plain");
    EXPECT_EQ(refused->status, 429);
    EXPECT_EQ(error(refused), "Too many games started from this address; wait a minute.");
    EXPECT_EQ(client->Post("/api/games", from("192.0.2.78"), "", "text/plain")->status, 201);
    for (int i = 0; i < 10; ++i)
        ASSERT_EQ(submitBody("junk", "/api/scores?name=ACE", "192.0.2.79")->status, 400);
    EXPECT_EQ(submitBody("junk", "/api/scores?name=ACE", "192.0.2.79")->status, 429);
    clock.now += 60000;
    EXPECT_EQ(client->Post("/api/games", from("192.0.2.77"), "", "text/plain")->status, 201);
}

TEST_F(HttpTest, ThePageServedHereLearnsThatATableExists) {
    // The page by either address, tagged, with its length the tagged page's; no other file.
    const std::string tagged =
        "<!DOCTYPE html><html><head><meta name=\"zolga-virade-table\" content=\"/api/\"><title>Z</title></head></html>";
    for (const char* address : {"/", "/index.html"}) {
        auto page = client->Get(address);
        ASSERT_EQ(page->status, 200) << address;
        EXPECT_EQ(page->body, tagged) << address;
        EXPECT_EQ(page->get_header_value("Content-Length"), std::to_string(tagged.size())) << address;
    }
    EXPECT_EQ(client->Get("/page.js")->body, "var head = '<head>';");
    json about = json::parse(client->Get("/api/")->body);
    EXPECT_EQ(about["table"], true);
    EXPECT_EQ(about["rulesVersion"], zvtest::kStandInRules);
    json health = json::parse(client->Get("/api/health")->body);
    EXPECT_EQ(health["status"], "ok");
    EXPECT_EQ(health["database"], "sqlite");
}

sockaddr_in loopback(int port) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return address;
}

// A raw connection to the server, whose reads give up after 200 ms.
int connectRaw(int port) {
    int sock = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address = loopback(port);
    EXPECT_EQ(connect(sock, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    timeval wait{0, 200000};
    setsockopt(sock, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait);
    return sock;
}

// A client that sends its request a byte at a time, never finishing its headers.
TEST_F(HttpTest, AClientTooSlowWithItsHeadersIsDropped) {
    int sock = connectRaw(server->port());
    auto start = std::chrono::steady_clock::now();
    bool closed = false;
    while (!closed && std::chrono::steady_clock::now() - start < std::chrono::seconds(5)) {
        send(sock, "G", 1, MSG_NOSIGNAL);
        char byte;
        closed = recv(sock, &byte, 1, 0) == 0;
    }
    double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    close(sock);
    EXPECT_TRUE(closed);
    EXPECT_GT(seconds, 0.8);
    EXPECT_LT(seconds, 2.0);
    EXPECT_EQ(client->Get("/api/health")->status, 200);
}

// A server of 5 connections: past them a new one is told so and closed.
TEST_F(HttpTest, ConnectionsPastTheCapAreTurnedAway) {
    HttpLimits limits;
    limits.connections = 5;
    HttpServer small(*service, "", {}, limits);
    ASSERT_TRUE(small.bind("127.0.0.1", 0));
    std::thread serving([&] { small.run(); });
    // One at a time, each given time to be accepted and seen.
    std::vector<int> socks;
    for (int i = 0; i < 12; ++i) {
        socks.push_back(connectRaw(small.port()));
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
    }
    int turnedAway = 0;
    for (int sock : socks) {
        char answer[256] = {};
        if (recv(sock, answer, sizeof answer - 1, 0) > 0) {
            EXPECT_EQ(std::string(answer).rfind("HTTP/1.1 503", 0), 0u) << answer;
            EXPECT_NE(std::string(answer).find("{\"error\": \"The server has too many connections; try again.\"}"),
                      std::string::npos);
            ++turnedAway;
        }
    }
    EXPECT_EQ(turnedAway, 7);
    for (int sock : socks)
        close(sock);
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    httplib::Client after("127.0.0.1", small.port());
    EXPECT_EQ(after.Get("/api/health")->status, 200);
    small.stop();
    serving.join();
}

// More connections than workers arriving together, before the server accepts any: every one
// completes its handshake and is answered, none is dropped to retry a second later.
TEST_F(HttpTest, ABurstOfConnectionsWaitsToBeAcceptedAndIsAnswered) {
    HttpServer burst(*service, "");
    ASSERT_TRUE(burst.bind("127.0.0.1", 0));
    struct Sockets {
        std::vector<pollfd> polled;
        ~Sockets() {
            for (const pollfd& p : polled)
                close(p.fd);
        }
    } socks;
    sockaddr_in address = loopback(burst.port());
    for (int i = 0; i < 128; ++i) {
        int sock = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
        ASSERT_GE(sock, 0);
        socks.polled.push_back({sock, POLLOUT, 0});
        ASSERT_TRUE(connect(sock, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 || errno == EINPROGRESS);
    }
    // A handshake the kernel dropped stays pending; one it kept completes at once.
    std::vector<pollfd> pending = socks.polled;
    std::size_t connected = 0;
    for (int round = 0; round < 30 && !pending.empty(); ++round) {
        poll(pending.data(), pending.size(), 100);
        for (auto p = pending.begin(); p != pending.end();) {
            if (p->revents == 0) {
                ++p;
                continue;
            }
            int error = -1;
            socklen_t size = sizeof error;
            getsockopt(p->fd, SOL_SOCKET, SO_ERROR, &error, &size);
            connected += (p->revents & POLLOUT) && error == 0;
            p = pending.erase(p);
        }
    }
    std::thread serving([&] { burst.run(); });
    EXPECT_EQ(connected, socks.polled.size());
    int answered = 0;
    const std::string request = "GET /api/health HTTP/1.1\r\nHost: z\r\nConnection: close\r\n\r\n";
    for (const pollfd& p : socks.polled) {
        fcntl(p.fd, F_SETFL, 0);
        timeval wait{10, 0};
        setsockopt(p.fd, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait);
        send(p.fd, request.data(), request.size(), MSG_NOSIGNAL);
        char answer[32] = {};
        answered += recv(p.fd, answer, sizeof answer - 1, MSG_WAITALL) > 0 &&
                    std::string(answer).rfind("HTTP/1.1 200", 0) == 0;
    }
    EXPECT_EQ(answered, static_cast<int>(socks.polled.size()));
    burst.stop();
    serving.join();
}

}  // namespace
