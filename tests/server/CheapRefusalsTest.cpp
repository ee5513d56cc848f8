// What a submission is refused for before its game is run again: each such refusal costs
// no checker time and leaves the token as usable as it was; a name is stored in its one form.
#include "Rules.h"
#include "ServerTestSupport.h"
#include "Service.h"
#include "StandInReplay.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <functional>

using namespace zvserver;
using nlohmann::json;

namespace {

class SettableClock : public WallClock {
public:
    std::int64_t nowMs() const override { return now; }
    std::int64_t now = 1800000000000LL;
};

std::string errorOf(const Answer& answer) { return json::parse(answer.body).value("error", ""); }

TEST(CheapRefusals, NeedNoCheckerAndLeaveTheTokenUsable) {
    zvtest::ScratchFolder folder;
    std::unique_ptr<Store> store = openSqliteStore((folder.path() / "scores.sqlite").string());
    IsolatedVerifier verifier{zvtest::readStandInHeader, zvtest::checkStandIn, zvtest::kStandInRules};
    SettableClock clock;
    Service service{*store, verifier, clock};

    json issued = json::parse(service.newGame("192.0.2.1").body);
    zvtest::StandInGame game;
    game.token = issued["token"];
    game.seed = std::stoull(issued["seed"].get<std::string>());
    game.playMs = 60000;
    const std::string issuedToken = game.token;
    clock.now += 61000;  // a minute's game, sent at once

    const std::int64_t minute = 60000;
    struct Case {
        const char* what;
        std::function<void(zvtest::StandInGame&, std::string& name, std::int64_t& wait)> change;
        int status;
        const char* sentence;  // or "" for any
    } cases[] = {
        {"a name with a quote", [](auto&, auto& name, auto&) { name = "O'Brien"; }, 400, "A name is 1 to 16 letters, digits, spaces, '-', '_' or '.'."},
        {"a name of spaces", [](auto&, auto& name, auto&) { name = "   "; }, 400, ""},
        {"not a replay", [](auto& g, auto&, auto&) { g.token = ""; }, 400, "This is not a replay: wrong magic."},
        {"a token never issued", [](auto& g, auto&, auto&) { g.token = std::string(32, 'f'); }, 400,
         "The replay carries no token this server issued."},
        {"another seed", [](auto& g, auto&, auto&) { g.seed += 1; }, 422,
         "The replay was not played with the seed its token was issued with."},
        {"other rules", [](auto& g, auto&, auto&) { g.rules += 1; }, 400, ""},
        {"longer than the token has lived", [&](auto& g, auto&, auto&) { g.playMs = 3 * minute; }, 422,
         "The replay's play time does not fit the time since its game was started."},
        {"sent long after a short game", [&](auto&, auto&, auto& wait) { wait = 20 * minute; }, 422,
         "The replay's play time does not fit the time since its game was started."},
        {"past its token's life", [&](auto&, auto&, auto& wait) { wait = 3 * 60 * minute; }, 410, ""},
        {"played with no live game", [](auto&, auto&, auto&) {}, 422,
         "Only games played live are ranked: start the game with POST /api/live."},
    };
    int client = 10;
    for (const Case& c : cases) {
        zvtest::StandInGame changed = game;
        std::string name = "ACE";
        std::int64_t wait = 0;
        c.change(changed, name, wait);
        clock.now += wait;
        Answer answer = service.submit("192.0.2." + std::to_string(++client), name, zvtest::standInReplay(changed));
        clock.now -= wait;
        EXPECT_EQ(answer.status, c.status) << c.what << ": " << answer.body;
        if (*c.sentence) {
            EXPECT_EQ(errorOf(answer), c.sentence) << c.what;
        }
        EXPECT_EQ(verifier.checkers().childrenStarted(), 0u) << c.what << " reached the checker";
    }
    EXPECT_FALSE(store->findToken(issuedToken)->used);

    // The token still takes its game on a table that ranks games played with no live game,
    // and the name is kept in its one form.
    ServiceOptions offlineRanked;
    offlineRanked.rankOfflineGames = true;
    Service trusting{*store, verifier, clock, offlineRanked};
    Answer taken = trusting.submit("192.0.2.99", "  ACE   OF  SPADES ", zvtest::standInReplay(game));
    ASSERT_EQ(taken.status, 201) << taken.body;
    EXPECT_EQ(verifier.checkers().childrenStarted(), 1u);
    EXPECT_EQ(store->table(10, 0).at(0).name, "ACE OF SPADES");
    // A used token is refused before the checker too.
    EXPECT_EQ(service.submit("192.0.2.98", "ACE", zvtest::standInReplay(game)).status, 409);
    EXPECT_EQ(verifier.checkers().childrenStarted(), 1u);
}

}  // namespace
