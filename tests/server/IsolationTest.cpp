#include "StandInReplay.h"
#include "Verifier.h"
#include "app/Game.h"
#include "replay/ReplayReader.h"
#include "replay/ReplayWriter.h"
#include "rules/RulesVersion.h"
#include "sound/SoundSink.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <vector>

using namespace zvserver;

namespace {

IsolationLimits quick() {
    IsolationLimits limits;
    limits.memoryBytes = 256u * 1024 * 1024;
    limits.cpuSeconds = 1;
    limits.wallMs = 3000;
    return limits;
}

std::string standIn(const std::string& what) {
    zvtest::StandInGame game;
    game.token = "tok";
    game.seed = 42;
    game.what = what;
    return zvtest::standInReplay(game);
}

std::variant<Verified, Refusal> check(const std::string& what) {
    return runIsolated(zvtest::checkStandIn, standIn(what), quick());
}

// What a verdict holds, where the test expects it: a failure of the test (not an exception
// that ends it) when it holds the other, so that the cases after it still run.
template <typename T, typename... Kinds>
T expectHolds(const std::variant<Kinds...>& verdict, const std::string& what = "") {
    EXPECT_TRUE(std::holds_alternative<T>(verdict)) << what;
    return std::holds_alternative<T>(verdict) ? std::get<T>(verdict) : T{};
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
    auto diverged = expectHolds<Refusal>(check("diverge:1234"));
    EXPECT_EQ(diverged.kind, RefusalKind::Diverged);
    EXPECT_EQ(diverged.frame, 1234);
    EXPECT_NE(diverged.sentence.find("frame 1234"), std::string::npos);
    auto garbage = expectHolds<Refusal>(runIsolated(zvtest::checkStandIn, "garbage", quick()));
    EXPECT_EQ(garbage.kind, RefusalKind::Unplayable);
    EXPECT_EQ(garbage.sentence, "This is not a replay: wrong magic.");
}

// A misbehaving check costs its own verdict, is stopped by the limits of quick() (the bound
// on time only tells a stopped check from one left to run: generous, for a loaded machine),
// and leaves this process as it was.
void expectStopped(const char* what, RefusalKind kind) {
    auto start = std::chrono::steady_clock::now();
    auto verdict = check(what);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(30)) << what;
    EXPECT_EQ(expectHolds<Refusal>(verdict, what).kind, kind) << what;
    EXPECT_TRUE(std::holds_alternative<Verified>(check(""))) << "after " << what;
}

TEST(Isolation, ACheckThatCrashesOrLoopsIsStopped) {
    expectStopped("crash", RefusalKind::Crashed);
    expectStopped("loop", RefusalKind::TooCostly);
}

TEST(Isolation, ACheckThatEatsMemoryIsStopped) {
    if (!isolationLimitsMemory())
        GTEST_SKIP() << zvtest::kHogNeedsAMemoryLimit;
    expectStopped("hog", RefusalKind::TooCostly);
}

// A check that would sleep for two minutes is killed at its wall time of 0.3 s: long before a
// minute has passed, however busy the machine.
TEST(Isolation, ACheckPastTheWallTimeIsKilled) {
    IsolationLimits limits = quick();
    limits.wallMs = 300;
    zvtest::StandInGame game;
    game.token = "tok";
    game.what = "sleep:120000";
    auto start = std::chrono::steady_clock::now();
    auto verdict = runIsolated(zvtest::checkStandIn, zvtest::standInReplay(game), limits);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(60));
    EXPECT_EQ(expectHolds<Refusal>(verdict).kind, RefusalKind::TooCostly);
}

// A verifier whose child checks one replay after another. Its wall time is generous, for a
// loaded machine: the CPU limit of quick() is what stops a check here.
std::unique_ptr<IsolatedVerifier> childVerifier() {
    IsolationLimits limits = quick();
    limits.wallMs = 60000;
    return std::make_unique<IsolatedVerifier>(zvtest::readStandInHeader, zvtest::checkStandIn, zvtest::kStandInRules,
                                              limits);
}

// One misbehaving check through the verifier: its verdict, the child it costs (or not), and
// the next replay checked, by a fresh child where the last one was lost.
void expectReplaced(IsolatedVerifier& verifier, const char* what, RefusalKind kind, bool costsTheChild) {
    const std::size_t started = verifier.checkers().childrenStarted();
    EXPECT_EQ(expectHolds<Refusal>(verifier.verify(standIn(what)), what).kind, kind) << what;
    EXPECT_EQ(verifier.checkers().childrenStarted(), started) << what;
    EXPECT_EQ(expectHolds<Verified>(verifier.verify(standIn("")), what).token, "tok") << "after " << what;
    EXPECT_EQ(verifier.checkers().childrenStarted(), started + costsTheChild) << "after " << what;
}

// Each check is under a CPU limit of its own (three checks of 0.8 s pass the most a single
// limit of 1 s could allow, 2 s); a check that misbehaves costs its verdict and its child,
// and the next replay is checked by a fresh one.
TEST(Isolation, AChildChecksReplayAfterReplayAndOneThatMisbehavesIsReplaced) {
    auto verifier = childVerifier();
    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE(std::holds_alternative<Verified>(verifier->verify(standIn("busy:800")))) << i;
    EXPECT_EQ(verifier->checkers().childrenStarted(), 1u);
    expectReplaced(*verifier, "diverge:7", RefusalKind::Diverged, false);
    expectReplaced(*verifier, "crash", RefusalKind::Crashed, true);
    expectReplaced(*verifier, "loop", RefusalKind::TooCostly, true);
}

TEST(Isolation, AChildThatEatsMemoryIsReplaced) {
    if (!isolationLimitsMemory())
        GTEST_SKIP() << zvtest::kHogNeedsAMemoryLimit;
    auto verifier = childVerifier();
    ASSERT_TRUE(std::holds_alternative<Verified>(verifier->verify(standIn(""))));
    expectReplaced(*verifier, "hog", RefusalKind::TooCostly, true);
}

// A real game of a few seconds, started with a server's token: Enter, some shots, quit.
// Under the current rules it is keyed from its seed, as a game played with no server is.
std::vector<std::uint8_t> realGame(std::uint64_t seed, const std::string& token, std::uint32_t rules = kRulesVersion) {
    Silence silence;
    GameOptions options(seed, PlayedBy::Tool);
    options.rulesVersion = rules;
    auto game = std::make_unique<Game>(silence, options);
    game->nextGame(seed, token);
    std::uint32_t ms = 1000;
    game->recordKey('\r');
    for (int frame = 0; frame < 400; ++frame) {
        if (frame % 9 == 0)
            game->recordKey(' ');
        if (frame == 399)
            game->recordKey('q');
        game->update({ms += 17, 800, 600});
    }
    return game->lastReplay();
}

// The file with its end's score replaced and its checksum made right again.
std::string withEditedScore(const std::vector<std::uint8_t>& bytes, std::uint64_t score) {
    replay::ReadResult read = replay::decode(bytes.data(), bytes.size());
    EXPECT_TRUE(read.ok()) << read.message;
    read.replay.finalScore = score;
    const std::vector<std::uint8_t> edited = replay::encode(read.replay);
    return std::string(edited.begin(), edited.end());
}

TEST(Isolation, TheServersVerifierIsTheGamesOwn) {
    const std::string token = "0123456789abcdef0123456789abcdef";
    const std::vector<std::uint8_t> bytes = realGame(777, token);
    const std::string replay(bytes.begin(), bytes.end());
    // The server program itself, started afresh as its checker, as it runs in production.
    std::unique_ptr<Verifier> verifier = makeGameVerifier({ZV_SERVER_PROGRAM});
    EXPECT_EQ(verifier->rulesVersion(), kRulesVersion);

    auto header = expectHolds<ReplayHeader>(verifier->readHeader(replay));
    EXPECT_EQ(header.token, token);
    EXPECT_EQ(header.seed, 777u);
    EXPECT_EQ(header.rulesVersion, kRulesVersion);

    const replay::Replay file = replay::decode(bytes.data(), bytes.size()).replay;
    auto verified = expectHolds<Verified>(verifier->verify(replay));
    EXPECT_EQ(verified.token, token);
    EXPECT_EQ(verified.seed, 777u);
    EXPECT_EQ(static_cast<std::uint64_t>(verified.score), file.finalScore);
    EXPECT_EQ(static_cast<std::uint64_t>(verified.frames), file.frames.size());
    EXPECT_GT(verified.playMs, 6000);

    // A higher score written into an intact file: the game played again disagrees at the end.
    auto edited = expectHolds<Refusal>(verifier->verify(withEditedScore(bytes, file.finalScore + 5000)));
    EXPECT_EQ(edited.kind, RefusalKind::Diverged);
    EXPECT_EQ(edited.frame, static_cast<std::int64_t>(file.frames.size()));

    // Damaged bytes and things that are not replays at all: the reader's sentence.
    std::string damaged = replay;
    damaged[damaged.size() / 2] ^= 0x20;
    for (const std::string& bad : {damaged, std::string("ZVTEST tok 1 7 1000 2 3600 60000"), std::string()}) {
        auto refused = expectHolds<Refusal>(verifier->readHeader(bad));
        EXPECT_EQ(refused.kind, RefusalKind::Unplayable);
        EXPECT_FALSE(refused.sentence.empty());
        EXPECT_EQ(expectHolds<Refusal>(verifier->verify(bad)).kind, RefusalKind::Unplayable);
    }

    // A game of the earlier rules still verifies under them (whether it ranks is the
    // service's rule: the current rules only).
    const std::vector<std::uint8_t> earlier = realGame(778, token, kOldestRulesVersion);
    auto earlierVerified = expectHolds<Verified>(verifier->verify(std::string(earlier.begin(), earlier.end())));
    EXPECT_EQ(earlierVerified.rulesVersion, kOldestRulesVersion);
    EXPECT_EQ(expectHolds<ReplayHeader>(verifier->readHeader(std::string(earlier.begin(), earlier.end()))).rulesVersion,
              kOldestRulesVersion);
}

}  // namespace
