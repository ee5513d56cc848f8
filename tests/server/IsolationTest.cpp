#include "StandInReplay.h"
#include "Verifier.h"

#include <gtest/gtest.h>

#include <chrono>

using namespace zvserver;

namespace {

IsolationLimits quick() {
    IsolationLimits limits;
    limits.memoryBytes = 256u * 1024 * 1024;
    limits.cpuSeconds = 1;
    limits.wallMs = 3000;
    return limits;
}

std::variant<Verified, Refusal> check(const std::string& what) {
    zvtest::StandInGame game;
    game.token = "tok";
    game.seed = 42;
    game.what = what;
    return runIsolated(zvtest::checkStandIn, zvtest::standInReplay(game), quick());
}

TEST(Isolation, HandsBackWhatTheCheckComputed) {
    auto verdict = check("");
    ASSERT_TRUE(std::holds_alternative<Verified>(verdict));
    const Verified& v = std::get<Verified>(verdict);
    EXPECT_EQ(v.token, "tok");
    EXPECT_EQ(v.seed, 42u);
    EXPECT_EQ(v.score, 1000);
    EXPECT_EQ(v.stage, 2);
    EXPECT_EQ(v.frames, 3600);
    EXPECT_EQ(v.playMs, 60000);
    EXPECT_EQ(v.rulesVersion, zvtest::kStandInRules);
}

TEST(Isolation, ARefusalKeepsItsKindAndSentence) {
    auto diverged = std::get<Refusal>(check("diverge:1234"));
    EXPECT_EQ(diverged.kind, RefusalKind::Diverged);
    EXPECT_EQ(diverged.frame, 1234);
    EXPECT_NE(diverged.sentence.find("frame 1234"), std::string::npos);
    auto garbage = std::get<Refusal>(runIsolated(zvtest::checkStandIn, "garbage", quick()));
    EXPECT_EQ(garbage.kind, RefusalKind::Unplayable);
    EXPECT_EQ(garbage.sentence, "This is not a replay: wrong magic.");
}

// Each misbehaving check costs its own verdict and leaves this process as it was.
TEST(Isolation, ACheckThatCrashesLoopsOrEatsMemoryIsStopped) {
    struct Case {
        const char* what;
        RefusalKind kind;
    } cases[] = {{"crash", RefusalKind::Crashed}, {"loop", RefusalKind::TooCostly}, {"hog", RefusalKind::TooCostly}};
    for (const Case& c : cases) {
        if (c.what == std::string("hog") && !isolationLimitsMemory())
            continue;  // it would fill this machine's memory for the whole wall time
        auto start = std::chrono::steady_clock::now();
        auto verdict = check(c.what);
        auto seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        ASSERT_TRUE(std::holds_alternative<Refusal>(verdict)) << c.what;
        EXPECT_EQ(std::get<Refusal>(verdict).kind, c.kind) << c.what;
        EXPECT_LT(seconds, 4.0) << c.what;
    }
    EXPECT_TRUE(std::holds_alternative<Verified>(check("")));
}

TEST(Isolation, ACheckPastTheWallTimeIsKilled) {
    IsolationLimits limits = quick();
    limits.wallMs = 300;
    zvtest::StandInGame game;
    game.token = "tok";
    game.what = "sleep:5000";
    auto start = std::chrono::steady_clock::now();
    auto verdict = runIsolated(zvtest::checkStandIn, zvtest::standInReplay(game), limits);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
    EXPECT_EQ(std::get<Refusal>(verdict).kind, RefusalKind::TooCostly);
}

TEST(Isolation, TheServersOwnVerifierRefusesEveryReplayUntilTheGamesCheckIsLinked) {
    std::unique_ptr<Verifier> verifier = makeGameVerifier();
    zvtest::StandInGame game;
    std::string replay = zvtest::standInReplay(game);
    EXPECT_EQ(std::get<Refusal>(verifier->readHeader(replay)).kind, RefusalKind::Unavailable);
    EXPECT_EQ(std::get<Refusal>(verifier->verify(replay)).kind, RefusalKind::Unavailable);
    EXPECT_EQ(std::get<Refusal>(verifier->verify("")).kind, RefusalKind::Unavailable);
}

}  // namespace
