// Live games over real HTTP on 127.0.0.1: the server in this process on a free port, SQLite
// in a scratch folder, the game's own verifier behind it, and a game played by a tool with
// the keys the server gives, its records sent as a client sends them. The wall clock is the
// test's: it moves on only when the test says a second went by.
#include "ServedApi.h"
#include "ServerTestSupport.h"
#include "app/Game.h"
#include "app/Recorder.h"
#include "replay/ReplayReader.h"
#include "rules/EpochKey.h"
#include "sound/SoundSink.h"

#include <gtest/gtest.h>
#include <httplib.h>
#include <nlohmann/json.hpp>

#include <openssl/evp.h>

#include <atomic>
#include <mutex>
#include <sstream>
#include <thread>

using namespace zvserver;
using nlohmann::json;

namespace {

EpochKey keyOfHex(const std::string& hex) {
    EpochKey key;
    for (std::size_t i = 0; i < key.bytes.size(); ++i)
        key.bytes[i] = static_cast<std::uint8_t>(std::stoul(hex.substr(2 * i, 2), nullptr, 16));
    return key;
}

// A game a tool plays as a live client would: Enter, a shot now and then, frames of 17 ms;
// it takes the keys it is given, and hands its stream (the records after the replay's header)
// a tail at a time.
class LivePlayer {
public:
    LivePlayer(std::uint64_t seed, const std::string& token)
        : game(std::make_unique<Game>(silence, GameOptions{seed, PlayedBy::Tool})), token(token) {
        game->nextGame(seed, token);
        game->recordKey('\r');
    }
    // The keys of a server's answer, but for the epoch `forged` names, which gets its forged key.
    void give(const json& keys) {
        for (const auto& [epoch, hex] : keys.items())
            game->giveKey(static_cast<std::uint32_t>(std::stoul(epoch)), keyOfHex(hex));
        if (forged)
            game->giveKey(forged->first, forged->second);
    }
    // Plays 900 ms (and a frame): with the keys due after a second's records, the next such
    // stretch never reaches an epoch beyond them.
    void play(bool quit = false) {
        for (std::uint32_t played = 0; played < 900; played += 17) {
            if (++frame % 9 == 0)
                game->recordKey(' ');
            if (quit && played + 17 >= 900)
                game->recordKey('q');
            game->update({now += 17, 800, 600});
        }
    }
    // The stream so far: the records of the game under way, or the whole of the one that ended.
    std::string stream() const {
        if (game->inGame()) {
            const std::vector<std::uint8_t>& records = game->journal().records();
            return std::string(records.begin(), records.end());
        }
        const std::vector<std::uint8_t>& file = game->lastReplay();
        const auto header = static_cast<std::ptrdiff_t>(game->journal().headerBytes().size());
        return std::string(file.begin() + header, file.end() - 4);
    }
    std::string replay() const { return std::string(game->lastReplay().begin(), game->lastReplay().end()); }

    Silence silence;
    std::unique_ptr<Game> game;
    std::string token;
    std::optional<std::pair<std::uint32_t, EpochKey>> forged;
    std::uint32_t now = 1000;
    int frame = 0;
};

class LiveTest : public testing::Test, protected zvtest::ServedApi {
protected:
    void SetUp() override {
        store = openStore((folder.path() / "scores.sqlite").string());
        verifier = makeGameVerifier({ZV_SERVER_PROGRAM});
        serve();
        client->set_read_timeout(60);
    }
    void TearDown() override { stopServing(); }

    // A token and its seed.
    std::pair<std::string, std::uint64_t> issue(const std::string& address = "192.0.2.1") {
        json body = json::parse(client->Post("/api/games", from(address), "", "text/plain")->body);
        return {body["token"], std::stoull(body["seed"].get<std::string>())};
    }
    httplib::Result start(const std::string& token, const std::string& field = "width=800&height=600",
                          const std::string& address = "192.0.2.1") {
        return client->Post(("/api/live?" + field + "&token=" + token).c_str(), from(address), "", "text/plain");
    }
    // The stream's bytes the server does not hold yet; on a 200 the game is given the keys.
    httplib::Result send(const std::string& id, LivePlayer& player, std::size_t& held) {
        const std::string stream = player.stream();
        auto res = client->Post(("/api/live/" + id + "/records?token=" + player.token + "&from=" + std::to_string(held)).c_str(),
                                from(), stream.substr(held), "application/octet-stream");
        if (res->status == 200) {
            held = json::parse(res->body)["held"];
            player.give(json::parse(res->body)["keys"]);
        }
        return res;
    }
    // A second of play (ended with "q" when `quit`), the wall clock moved on by wallMs, sent.
    httplib::Result playASecond(const std::string& id, LivePlayer& player, std::size_t& held, bool quit = false,
                                std::int64_t wallMs = 1000) {
        player.play(quit);
        clock.now += wallMs;
        return send(id, player, held);
    }
    httplib::Result submit(const std::string& replay, const std::string& address = "192.0.2.1") {
        return client->Post("/api/scores?name=ACE", from(address), replay, "application/octet-stream");
    }
    json listed() { return json::parse(client->Get("/api/live")->body)["games"]; }
};

// A live game streamed a second at a time with the server's keys is listed while it is
// played, its keys come only with the play before them, and its replay is ranked.
TEST_F(LiveTest, ALiveGameStreamedWithTheServersKeysIsRanked) {
    auto [token, seed] = issue();
    auto started = start(token, "width=800&height=600&name=Zed");
    ASSERT_EQ(started->status, 201) << started->body;
    json game = json::parse(started->body);
    const std::string id = game["id"];
    EXPECT_EQ(game["epochMs"], 1000);
    auto early = client->Get(("/api/live/" + id + "/key?epoch=2").c_str());
    EXPECT_EQ(early->status, 403);
    EXPECT_EQ(error(early), "Not yet: send the play through epoch 0 first.");
    EXPECT_EQ(json::parse(client->Get(("/api/live/" + id + "/key?epoch=1").c_str())->body)["key"], game["keys"]["1"]);

    LivePlayer player(seed, token);
    player.give(game["keys"]);
    std::size_t held = 0;
    for (int second = 0; second < 8; ++second) {
        auto res = playASecond(id, player, held, second == 7);
        ASSERT_EQ(res->status, 200) << second << ": " << res->body;
        json answer = json::parse(res->body);
        EXPECT_TRUE(answer["ranked"]);
        if (second == 3) {
            json games = listed();
            ASSERT_EQ(games.size(), 1u);
            EXPECT_EQ(games[0]["id"], id);
            EXPECT_EQ(games[0]["name"], "Zed");
            EXPECT_EQ(games[0]["playedMs"], answer["playedMs"]);
            // Key k + 1 once the play through epoch k - 1 is held.
            const int due = answer["playedMs"].get<int>() / 1000 + 1;
            EXPECT_EQ(client->Get(("/api/live/" + id + "/key?epoch=" + std::to_string(due)).c_str())->status, 200);
            EXPECT_EQ(client->Get(("/api/live/" + id + "/key?epoch=" + std::to_string(due + 1)).c_str())->status, 403);
        }
    }
    ASSERT_FALSE(player.game->inGame());
    EXPECT_EQ(player.game->keyedLocallyFrom(), std::nullopt) << "every key the game took was the server's";
    EXPECT_TRUE(listed().empty()) << "an ended game is no longer in progress";
    auto ranked = submit(player.replay());
    ASSERT_EQ(ranked->status, 201) << ranked->body;
    EXPECT_EQ(json::parse(ranked->body)["rank"], 1);
}

// What a live game cannot start with: each refused with its status and a sentence.
TEST_F(LiveTest, AStartOffTheFieldLateOrTwiceIsRefused) {
    const std::string late = issue().first;
    clock.now += 30001;
    const std::string fresh = issue().first;
    ASSERT_EQ(start(fresh)->status, 201);
    struct Case {
        std::string token, field;
        int status;
    } cases[] = {
        {fresh, "width=640&height=480", 400}, {fresh, "width=800&height=601", 400}, {fresh, "", 400},
        {"feedfacefeedfacefeedfacefeedface", "width=800&height=600", 400},
        {late, "width=800&height=600", 410},  {fresh, "width=800&height=600", 409},
    };
    for (const Case& c : cases) {
        auto res = start(c.token, c.field);
        EXPECT_EQ(res->status, c.status) << c.field << " " << c.token;
        EXPECT_FALSE(error(res).empty());
    }
    EXPECT_EQ(error(start(fresh, "width=640&height=480")),
              "A ranked game is played on the 800 x 600 field: start it with width=800&height=600.");
    EXPECT_EQ(listed().size(), 1u);
}

// An address with 4 live games open that starts a fifth ends its oldest, unranked.
TEST_F(LiveTest, TheFifthOpenGameOfAnAddressEndsItsOldest) {
    std::vector<std::pair<std::string, std::string>> games;  // id, token
    for (int i = 0; i < 5; ++i) {
        const std::string token = issue().first;
        auto res = start(token);
        ASSERT_EQ(res->status, 201) << res->body;
        games.emplace_back(json::parse(res->body)["id"], token);
        clock.now += 1;  // started one after the other
    }
    json open = listed();
    ASSERT_EQ(open.size(), 4u);
    EXPECT_EQ(open[0]["id"], games[1].first);
    EXPECT_EQ(open[0]["name"], "a player");
    LivePlayer player(1, games[0].second);
    player.play();
    std::size_t held = 0;
    auto res = send(games[0].first, player, held);
    EXPECT_EQ(res->status, 422);
    EXPECT_EQ(error(res), "This live game was ended: its address started more live games than it may hold open.");
    EXPECT_EQ(start(issue("198.51.100.1").first, "width=800&height=600", "198.51.100.1")->status, 201)
        << "another address's games are its own";
}

// Records sent faster than they were played (the wall clock not moved on), or carrying a key
// the server did not give: the game is unranked from then on, gets no more keys, and its
// replay is not ranked.
TEST_F(LiveTest, RecordsFasterThanPlayedOrWithAKeyNotGivenAreUnranked) {
    struct Case {
        const char* what;
        bool forgedKey;
        std::int64_t wallPerSecond;
        const char* refusal;
    } cases[] = {
        {"faster than played", false, 0,
         "The records ran ahead of the time since the game started: they were not played live."},
        {"a forged key", true, 1000, "The records carry a key of epoch 1 that this server did not give: the game went on without it."},
    };
    for (const Case& c : cases) {
        auto [token, seed] = issue();
        json game = json::parse(start(token)->body);
        const std::string id = game["id"];
        LivePlayer player(seed, token);
        if (c.forgedKey)
            player.forged = std::make_pair(1u, keyOfHex("00112233445566778899aabbccddeeff"));
        player.give(game["keys"]);
        std::size_t held = 0;
        int status = 200;
        std::string refusal;
        for (int second = 0; second < 4 && status == 200; ++second) {
            auto res = playASecond(id, player, held, second == 3, c.wallPerSecond);
            status = res->status;
            if (status != 200)
                refusal = error(res);
        }
        EXPECT_EQ(status, 422) << c.what;
        EXPECT_EQ(refusal, c.refusal) << c.what;
        EXPECT_EQ(client->Get(("/api/live/" + id + "/key?epoch=1").c_str())->status, 422) << c.what;
        while (player.game->inGame())
            player.play(true);
        clock.now += 10000;
        auto submitted = submit(player.replay());
        EXPECT_EQ(submitted->status, 422) << c.what;
        EXPECT_EQ(error(submitted), "This game's live play was unranked, so its score is not.") << c.what;
    }
}

// A live game whose client stops sending goes on with keys of its own: it is not ranked, but
// its replay verifies, and a minute on it ends and leaves the listing.
TEST_F(LiveTest, ADroppedStreamIsNotRankedButItsReplayVerifies) {
    auto [token, seed] = issue();
    json game = json::parse(start(token)->body);
    const std::string id = game["id"];
    LivePlayer player(seed, token);
    player.give(game["keys"]);
    std::size_t held = 0;
    std::uint32_t lastGiven = 0;
    for (int second = 0; second < 2; ++second) {
        auto res = playASecond(id, player, held);
        ASSERT_EQ(res->status, 200) << res->body;
        lastGiven = json::parse(res->body)["playedMs"].get<std::uint32_t>() / 1000 + 1;
    }
    for (int second = 0; second < 4; ++second) {
        player.play(second == 3);
        clock.now += 1000;
    }
    ASSERT_FALSE(player.game->inGame());
    EXPECT_EQ(player.game->keyedLocallyFrom(), lastGiven + 1) << "the first epoch after the keys given";
    EXPECT_TRUE(std::holds_alternative<Verified>(verifier->verify(player.replay())));
    auto submitted = submit(player.replay());
    EXPECT_EQ(submitted->status, 422);
    EXPECT_EQ(error(submitted), "This game's live play has not ended: send its end record first.");
    EXPECT_EQ(listed().size(), 1u);
    clock.now += 60001;
    EXPECT_TRUE(listed().empty());
    auto late = send(id, player, held);
    EXPECT_EQ(late->status, 422);
    EXPECT_EQ(error(late), "This live game took no records for a minute and ended unranked.");
}

// On a table that ranks games played with no live game (this fixture's), such a replay is
// checked as any other, and every key it carries must be the server's for its token or the one
// its seed derives: a key of another game, or a forged one, is refused.
TEST_F(LiveTest, AReplayCarryingAKeyTheServerDidNotMakeIsRefused) {
    const std::string other = issue("198.51.100.9").first;
    const std::string othersKey = json::parse(start(other, "width=800&height=600", "198.51.100.9")->body)["keys"]["0"];
    struct Case {
        const char* what;
        std::string key0;  // epoch 0's key given, or "" for none (keyed from the seed)
        int status;
    } cases[] = {
        {"keys of its own seed", "", 201},
        {"a forged key", "00112233445566778899aabbccddeeff", 422},
        {"another game's key", othersKey, 422},
    };
    for (const Case& c : cases) {
        const std::string address = "203.0.113." + std::to_string(&c - cases);
        auto [token, seed] = issue(address);
        LivePlayer player(seed, token);
        if (!c.key0.empty())
            player.game->giveKey(0, keyOfHex(c.key0));
        for (int second = 0; second < 3; ++second)
            player.play(second == 2);
        clock.now += 10000;
        auto res = submit(player.replay(), address);
        EXPECT_EQ(res->status, c.status) << c.what << ": " << res->body;
        if (c.status == 422) {
            EXPECT_EQ(error(res), "The replay carries a key this server did not make for its game.") << c.what;
        }
    }
}

// The table as served by default, which ranks only games played live.
class LiveOnlyTest : public LiveTest {
protected:
    void SetUp() override {
        options.rankOfflineGames = false;
        LiveTest::SetUp();
    }
};

// A game played with no live game is refused before it is checked, and its token, used for
// no score, still starts its live game, which is ranked.
TEST_F(LiveOnlyTest, AGameNotPlayedLiveIsRefusedAndItsTokenStillPlaysLive) {
    auto [token, seed] = issue();
    LivePlayer offline(seed, token);
    for (int second = 0; second < 3; ++second)
        offline.play(second == 2);
    clock.now += 3000;
    auto refused = submit(offline.replay());
    EXPECT_EQ(refused->status, 422) << refused->body;
    EXPECT_EQ(error(refused), "Only games played live are ranked: start the game with POST /api/live.");

    auto started = start(token);
    ASSERT_EQ(started->status, 201) << started->body;
    json game = json::parse(started->body);
    const std::string id = game["id"];
    LivePlayer player(seed, token);
    player.give(game["keys"]);
    std::size_t held = 0;
    for (int second = 0; second < 4; ++second)
        ASSERT_EQ(playASecond(id, player, held, second == 3)->status, 200) << second;
    auto ranked = submit(player.replay());
    ASSERT_EQ(ranked->status, 201) << ranked->body;
    EXPECT_EQ(json::parse(ranked->body)["rank"], 1);
}

// The events of a watch, in order: (name, data).
std::vector<std::pair<std::string, std::string>> eventsOf(const std::string& text) {
    std::vector<std::pair<std::string, std::string>> events;
    std::size_t at = 0;
    for (std::size_t end; (end = text.find("\n\n", at)) != std::string::npos; at = end + 2) {
        std::istringstream lines(text.substr(at, end - at));
        std::string line, name, data;
        while (std::getline(lines, line))
            (line.rfind("event: ", 0) == 0 ? name : data) = line.substr(line.find(": ") + 2);
        events.emplace_back(name, data);
    }
    return events;
}

std::string unbase64(const std::string& text) {
    std::string bytes(text.size() / 4 * 3, '\0');
    const int size = EVP_DecodeBlock(reinterpret_cast<unsigned char*>(bytes.data()),
                                     reinterpret_cast<const unsigned char*>(text.data()), static_cast<int>(text.size()));
    bytes.resize(static_cast<std::size_t>(size) - std::count(text.end() - std::min<std::size_t>(2, text.size()), text.end(), '='));
    return bytes;
}

// A watcher from the game's start and one who comes when it is half played each get its
// opening (never its token), every record the player sent, in order, and its end.
TEST_F(LiveTest, WatchersGetTheWholeStreamAndItsEnd) {
    auto [token, seed] = issue();
    json game = json::parse(start(token, "width=800&height=600&name=Zed")->body);
    const std::string id = game["id"];
    std::string seen[2];
    auto watch = [this, id](std::string& into) {
        httplib::Client watcher("127.0.0.1", server->port());
        watcher.set_read_timeout(120);
        watcher.Get(("/api/live/" + id + "/watch").c_str(), [&into](const char* data, std::size_t size) {
            into.append(data, size);
            return true;
        });
    };
    std::thread early([&] { watch(seen[0]); });
    std::thread late;
    LivePlayer player(seed, token);
    player.give(game["keys"]);
    std::size_t held = 0;
    for (int second = 0; second < 6; ++second) {
        if (second == 3)
            late = std::thread([&] { watch(seen[1]); });
        auto res = playASecond(id, player, held, second == 5);
        ASSERT_EQ(res->status, 200) << res->body;
    }
    early.join();
    late.join();
    for (const std::string& text : seen) {
        auto events = eventsOf(text);
        ASSERT_GE(events.size(), 3u) << text;
        json opening = json::parse(events.front().second);
        EXPECT_EQ(events.front().first, "game");
        EXPECT_EQ(opening["seed"], std::to_string(seed));
        EXPECT_EQ(opening["name"], "Zed");
        EXPECT_EQ(text.find(token), std::string::npos) << "the token sends the records: no watcher sees it";
        std::string stream;
        for (std::size_t i = 1; i + 1 < events.size(); ++i) {
            EXPECT_EQ(events[i].first, "records");
            stream += unbase64(events[i].second);
        }
        EXPECT_EQ(stream, player.stream());
        EXPECT_EQ(events.back().first, "end");
        EXPECT_EQ(json::parse(events.back().second)["ranked"], true);
        const std::vector<std::uint8_t>& file = player.game->lastReplay();
        EXPECT_EQ(json::parse(events.back().second)["score"], replay::decode(file.data(), file.size()).replay.finalScore);
    }
}

// A watch of a game still under way holds no request in hand: the server stopping closes it.
TEST_F(LiveTest, AServerStoppingClosesTheWatchesOfGamesUnderWay) {
    const std::string id = json::parse(start(issue().first)->body)["id"];
    std::mutex mutex;
    std::string seen;
    std::thread watching([&] {
        httplib::Client watcher("127.0.0.1", server->port());
        watcher.set_read_timeout(120);
        watcher.Get(("/api/live/" + id + "/watch").c_str(), [&](const char* data, std::size_t size) {
            std::lock_guard<std::mutex> lock(mutex);
            seen.append(data, size);
            return true;
        });
    });
    const auto opened = [&] {
        std::lock_guard<std::mutex> lock(mutex);
        return seen.find("event: game\n") != std::string::npos;
    };
    for (int i = 0; i < 6000 && !opened(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_TRUE(opened());
    stopServing();
    watching.join();
    EXPECT_EQ(seen.find("event: end"), std::string::npos) << "the game did not end: its watch was closed";
}

}  // namespace
