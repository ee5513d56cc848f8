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

// A verifier's child checks one replay after another, each under a CPU limit of its own (three
// checks of 0.8 s pass the most a single limit of 1 s could allow, 2 s); a check that
// misbehaves costs its verdict and its child, and the next replay is checked by a fresh one.
// The wall time is generous, for a loaded machine: the CPU limit is what is tested here.
TEST(Isolation, AChildChecksReplayAfterReplayAndOneThatMisbehavesIsReplaced) {
    IsolationLimits limits = quick();
    limits.wallMs = 60000;
    IsolatedVerifier verifier(zvtest::readStandInHeader, zvtest::checkStandIn, zvtest::kStandInRules, limits);
    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE(std::holds_alternative<Verified>(verifier.verify(standIn("busy:800")))) << i;
    EXPECT_EQ(verifier.checkers().childrenStarted(), 1u);
    struct Case {
        const char* what;
        RefusalKind kind;
        bool costsTheChild;
    } cases[] = {{"diverge:7", RefusalKind::Diverged, false},  {"crash", RefusalKind::Crashed, true},
                 {"loop", RefusalKind::TooCostly, true},        {"hog", RefusalKind::TooCostly, true}};
    std::size_t started = 1;
    for (const Case& c : cases) {
        if (c.what == std::string("hog") && !isolationLimitsMemory())
            continue;
        auto verdict = verifier.verify(standIn(c.what));
        ASSERT_TRUE(std::holds_alternative<Refusal>(verdict)) << c.what;
        EXPECT_EQ(std::get<Refusal>(verdict).kind, c.kind) << c.what;
        started += c.costsTheChild;
        EXPECT_EQ(verifier.checkers().childrenStarted(), started - c.costsTheChild) << c.what;
        auto next = verifier.verify(standIn(""));
        ASSERT_TRUE(std::holds_alternative<Verified>(next)) << "after " << c.what;
        EXPECT_EQ(std::get<Verified>(next).token, "tok");
        EXPECT_EQ(verifier.checkers().childrenStarted(), started) << "after " << c.what;
    }
}

// A real game of a few seconds, started with a server's token: Enter, some shots, quit.
std::vector<std::uint8_t> realGame(std::uint64_t seed, const std::string& token) {
    Silence silence;
    auto game = std::make_unique<Game>(silence, seed);
    game->offline = true;
    game->nextToken = token;
    std::uint32_t ms = 1000;
    game->recordKey('\r');
    for (int frame = 0; frame < 400; ++frame) {
        if (frame % 9 == 0)
            game->recordKey(' ');
        if (frame == 399)
            game->recordKey('q');
        game->update({ms += 17, 800, 600});
    }
    return game->lastReplay;
}

// The file with its end's score replaced and its checksum made right again.
std::string withEditedScore(const std::vector<std::uint8_t>& bytes, std::uint64_t score) {
    replay::ReadResult read = replay::decode(bytes.data(), bytes.size());
    EXPECT_TRUE(read.ok()) << read.message;
    const replay::Replay& r = read.replay;
    replay::ReplayWriter writer(r.rulesVersion, r.gameVersion, r.seed, r.token);
    std::size_t next = 0;
    for (const replay::Frame& frame : r.frames) {
        writer.frame(frame.stepMs, frame.inputs);
        for (; next < r.checkpoints.size() && r.checkpoints[next].frame == writer.frames(); ++next)
            writer.checkpoint(r.checkpoints[next].score, r.checkpoints[next].stateHash);
    }
    const std::vector<std::uint8_t>& edited = writer.finish(score, r.finalStage);
    return std::string(edited.begin(), edited.end());
}

TEST(Isolation, TheServersVerifierIsTheGamesOwn) {
    const std::string token = "0123456789abcdef0123456789abcdef";
    const std::vector<std::uint8_t> bytes = realGame(777, token);
    const std::string replay(bytes.begin(), bytes.end());
    // The server program itself, started afresh as its checker, as it runs in production.
    std::unique_ptr<Verifier> verifier = makeGameVerifier({ZV_SERVER_PROGRAM});
    EXPECT_EQ(verifier->rulesVersion(), kRulesVersion);

    auto header = std::get<ReplayHeader>(verifier->readHeader(replay));
    EXPECT_EQ(header.token, token);
    EXPECT_EQ(header.seed, 777u);
    EXPECT_EQ(header.rulesVersion, kRulesVersion);

    const replay::Replay file = replay::decode(bytes.data(), bytes.size()).replay;
    auto verified = std::get<Verified>(verifier->verify(replay));
    EXPECT_EQ(verified.token, token);
    EXPECT_EQ(verified.seed, 777u);
    EXPECT_EQ(static_cast<std::uint64_t>(verified.score), file.finalScore);
    EXPECT_EQ(static_cast<std::uint64_t>(verified.frames), file.frames.size());
    EXPECT_GT(verified.playMs, 6000);

    // A higher score written into an intact file: the game played again disagrees at the end.
    auto edited = std::get<Refusal>(verifier->verify(withEditedScore(bytes, file.finalScore + 5000)));
    EXPECT_EQ(edited.kind, RefusalKind::Diverged);
    EXPECT_EQ(edited.frame, static_cast<std::int64_t>(file.frames.size()));

    // Damaged bytes and things that are not replays at all: the reader's sentence.
    std::string damaged = replay;
    damaged[damaged.size() / 2] ^= 0x20;
    for (const std::string& bad : {damaged, std::string("ZVTEST tok 1 7 1000 2 3600 60000"), std::string()}) {
        auto refused = std::get<Refusal>(verifier->readHeader(bad));
        EXPECT_EQ(refused.kind, RefusalKind::Unplayable);
        EXPECT_FALSE(refused.sentence.empty());
        EXPECT_EQ(std::get<Refusal>(verifier->verify(bad)).kind, RefusalKind::Unplayable);
    }
}

}  // namespace
