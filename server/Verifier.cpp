#include "Verifier.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <new>

#include "app/Verify.h"
#include "replay/ReplayReader.h"
#include "rules/RulesVersion.h"

namespace zvserver {
namespace {

// Exit statuses of the child that say why it produced no outcome.
constexpr int kOutOfMemoryExit = 3;
constexpr int kThrewExit = 4;

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kLimitAddressSpace = false;  // AddressSanitizer reserves terabytes of shadow
#else
constexpr bool kLimitAddressSpace = true;
#endif

[[noreturn]] void runChild(ReplayCheck check, const std::string& replay, const IsolationLimits& limits,
                           int output) {
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (kLimitAddressSpace) {
        rlimit memory{limits.memoryBytes, limits.memoryBytes};
        setrlimit(RLIMIT_AS, &memory);
    }
    rlimit cpu{static_cast<rlim_t>(limits.cpuSeconds), static_cast<rlim_t>(limits.cpuSeconds) + 1};
    setrlimit(RLIMIT_CPU, &cpu);
    CheckOutcome outcome;
    try {
        check(reinterpret_cast<const unsigned char*>(replay.data()), replay.size(), outcome);
    } catch (const std::bad_alloc&) {
        _exit(kOutOfMemoryExit);
    } catch (...) {
        _exit(kThrewExit);
    }
    outcome.token[sizeof outcome.token - 1] = '\0';
    outcome.sentence[sizeof outcome.sentence - 1] = '\0';
    const char* bytes = reinterpret_cast<const char*>(&outcome);
    std::size_t written = 0;
    while (written < sizeof outcome) {
        ssize_t n = write(output, bytes + written, sizeof outcome - written);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            _exit(kThrewExit);
        written += static_cast<std::size_t>(n);
    }
    _exit(0);
}

Refusal refusal(RefusalKind kind, std::string sentence) {
    Refusal r;
    r.kind = kind;
    r.sentence = std::move(sentence);
    return r;
}

std::variant<Verified, Refusal> fromOutcome(const CheckOutcome& outcome) {
    switch (outcome.verdict) {
    case CheckOutcome::Verified: {
        Verified v;
        v.score = outcome.score;
        v.stage = outcome.stage;
        v.frames = outcome.frames;
        v.playMs = outcome.playMs;
        v.seed = outcome.seed;
        v.token = outcome.token;
        v.rulesVersion = outcome.rulesVersion;
        return v;
    }
    case CheckOutcome::Unplayable:
        return refusal(RefusalKind::Unplayable, outcome.sentence);
    case CheckOutcome::Diverged: {
        Refusal r = refusal(RefusalKind::Diverged, "The replay does not verify: the game diverges from it at frame " +
                                                       std::to_string(outcome.divergedFrame) + ".");
        r.frame = outcome.divergedFrame;
        return r;
    }
    case CheckOutcome::Unavailable:
        return refusal(RefusalKind::Unavailable, outcome.sentence);
    default:
        return refusal(RefusalKind::Crashed, "The check of this replay reported nonsense.");
    }
}

// Reads the outcome until the child closes the pipe or the deadline passes; false on timeout.
bool readOutcome(int input, CheckOutcome& outcome, std::size_t& received, int wallMs) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(wallMs);
    char* bytes = reinterpret_cast<char*>(&outcome);
    for (;;) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0)
            return false;
        pollfd waiting{input, POLLIN, 0};
        int ready = poll(&waiting, 1, static_cast<int>(left.count()));
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready <= 0)
            return false;
        char scratch[256];
        char* into = received < sizeof outcome ? bytes + received : scratch;
        std::size_t room = received < sizeof outcome ? sizeof outcome - received : sizeof scratch;
        ssize_t n = read(input, into, room);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return true;
        received += static_cast<std::size_t>(n);
    }
}

}  // namespace

bool isolationLimitsMemory() { return kLimitAddressSpace; }

std::variant<Verified, Refusal> runIsolated(ReplayCheck check, const std::string& replay,
                                            const IsolationLimits& limits) {
    int pipeEnds[2];
    if (pipe2(pipeEnds, O_CLOEXEC) != 0)
        return refusal(RefusalKind::Crashed, "The server could not start the check of this replay.");
    pid_t child = fork();
    if (child < 0) {
        close(pipeEnds[0]);
        close(pipeEnds[1]);
        return refusal(RefusalKind::Crashed, "The server could not start the check of this replay.");
    }
    if (child == 0) {
        close(pipeEnds[0]);
        runChild(check, replay, limits, pipeEnds[1]);
    }
    close(pipeEnds[1]);
    CheckOutcome outcome;
    std::size_t received = 0;
    bool finished = readOutcome(pipeEnds[0], outcome, received, limits.wallMs);
    close(pipeEnds[0]);
    if (!finished)
        kill(child, SIGKILL);
    int status = 0;
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    if (!finished || (WIFSIGNALED(status) && (WTERMSIG(status) == SIGXCPU || WTERMSIG(status) == SIGKILL)))
        return refusal(RefusalKind::TooCostly, "The replay could not be verified: its check ran out of time.");
    if (WIFEXITED(status) && WEXITSTATUS(status) == kOutOfMemoryExit)
        return refusal(RefusalKind::TooCostly, "The replay could not be verified: its check ran out of memory.");
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0 || received != sizeof outcome)
        return refusal(RefusalKind::Crashed, "The check of this replay failed on the server.");
    return fromOutcome(outcome);
}

std::variant<ReplayHeader, Refusal> readReplayHeader(const std::string& replay) {
    // The whole file is read (at most the body limit): its checksum covers the header too.
    replay::ReadResult read = replay::decode(reinterpret_cast<const std::uint8_t*>(replay.data()), replay.size());
    if (!read.ok())
        return refusal(RefusalKind::Unplayable, read.message);
    return ReplayHeader{read.replay.token, read.replay.seed, read.replay.rulesVersion};
}

void checkReplayWithGame(const unsigned char* data, std::size_t size, CheckOutcome& outcome) {
    const VerifyResult result = verifyBytes(data, size);
    switch (result.status) {
    case VerifyResult::Status::Refused:
        outcome.verdict = CheckOutcome::Unplayable;
        std::strncpy(outcome.sentence, result.refusal.c_str(), sizeof outcome.sentence - 1);
        return;
    case VerifyResult::Status::Diverged:
        outcome.verdict = CheckOutcome::Diverged;
        outcome.divergedFrame = static_cast<std::int64_t>(result.divergedAt);
        return;
    case VerifyResult::Status::Agrees:
        break;
    }
    if (result.token.size() >= sizeof outcome.token) {
        // Longer than any token this server issues: it cannot be one of ours.
        outcome.verdict = CheckOutcome::Unplayable;
        std::strncpy(outcome.sentence, "The replay carries no token this server issued.", sizeof outcome.sentence - 1);
        return;
    }
    outcome.verdict = CheckOutcome::Verified;
    outcome.score = static_cast<std::int64_t>(result.score);
    outcome.stage = static_cast<std::int32_t>(result.stage);
    outcome.frames = static_cast<std::int64_t>(result.frames);
    outcome.playMs = static_cast<std::int64_t>(result.playMs);
    outcome.seed = result.seed;
    outcome.rulesVersion = result.rulesVersion;
    std::strncpy(outcome.token, result.token.c_str(), sizeof outcome.token - 1);
}

std::uint32_t gameRulesVersion() { return kRulesVersion; }

std::unique_ptr<Verifier> makeGameVerifier() {
    return std::make_unique<IsolatedVerifier>(readReplayHeader, checkReplayWithGame, gameRulesVersion());
}

}  // namespace zvserver
