#include "Verifier.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/time.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <new>
#include <string_view>

#include "app/Verify.h"
#include "replay/ReplayReader.h"
#include "rules/RulesVersion.h"

namespace zvserver {
namespace {

// What a checker's command line starts with; the descriptor its replays come on.
constexpr std::string_view kServeChecks = "--serve-checks";
constexpr int kCheckerSocket = 3;

// Exit statuses of the checker that say why it produced no outcome.
constexpr int kOutOfMemoryExit = 3;
constexpr int kThrewExit = 4;

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kLimitAddressSpace = false;  // AddressSanitizer reserves terabytes of shadow
#else
constexpr bool kLimitAddressSpace = true;
#endif

// Sends or receives all `size` bytes by the deadline; false when the other end closed,
// failed or the deadline passed (`timedOut` says which).
bool transfer(int socket, char* bytes, std::size_t size, bool sending,
              std::chrono::steady_clock::time_point deadline, bool& timedOut) {
    timedOut = false;
    for (std::size_t done = 0; done < size;) {
        auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) {
            timedOut = true;
            return false;
        }
        pollfd waiting{socket, static_cast<short>(sending ? POLLOUT : POLLIN), 0};
        int ready = poll(&waiting, 1, static_cast<int>(std::min<std::int64_t>(left.count(), 60000)));
        if (ready < 0 && errno != EINTR)
            return false;
        if (ready <= 0)
            continue;
        ssize_t n = sending ? send(socket, bytes + done, size - done, MSG_NOSIGNAL)
                            : recv(socket, bytes + done, size - done, 0);
        if (n < 0 && (errno == EINTR || errno == EAGAIN))
            continue;
        if (n <= 0)
            return false;
        done += static_cast<std::size_t>(n);
    }
    return true;
}

// What a child waiting for its next replay uses: no deadline (the server's end closing
// wakes it).
bool transferWaiting(int socket, char* bytes, std::size_t size, bool sending) {
    bool timedOut = false;
    return transfer(socket, bytes, size, sending, std::chrono::steady_clock::time_point::max(), timedOut);
}

// The CPU limit of one check: a profiling timer of cpuSeconds of the checker's CPU time,
// armed afresh for each check, whose signal's default action ends the checker (the wall
// time backs it). Not RLIMIT_CPU raised check by check: the kernel may still end the
// process at the lower limit it had armed before (seen here: a third check of 0.8 s killed
// at 2 s of CPU under a limit already raised to 3).
void allowCpuForOneCheck(int cpuSeconds) {
    itimerval budget{};
    budget.it_value.tv_sec = cpuSeconds;
    setitimer(ITIMER_PROF, &budget, nullptr);
}

// A checker's life: replays in (their size, then their bytes), outcomes out, until the
// server closes its end. What the check leaves in memory is freed before the next: the
// game's check keeps no state of its own between replays.
[[noreturn]] void serveChecks(ReplayCheck check, const IsolationLimits& limits, int socket) {
    // None of the server's descriptors that lacked close-on-exec (its clients, the database)
    // stays open in a checker that may outlive the request.
    close_range(static_cast<unsigned>(socket) + 1, ~0u, 0);
    if (kLimitAddressSpace) {
        rlimit memory{limits.memoryBytes, limits.memoryBytes};
        setrlimit(RLIMIT_AS, &memory);
    }
    std::string replay;
    for (;;) {
        std::uint64_t size = 0;
        if (!transferWaiting(socket, reinterpret_cast<char*>(&size), sizeof size, false))
            _exit(0);
        CheckOutcome outcome;
        try {
            replay.resize(size);
            if (!transferWaiting(socket, replay.data(), size, false))
                _exit(0);
            allowCpuForOneCheck(limits.cpuSeconds);
            check(reinterpret_cast<const unsigned char*>(replay.data()), replay.size(), outcome);
            allowCpuForOneCheck(0);  // disarmed while the checker waits for the next replay
        } catch (const std::bad_alloc&) {
            _exit(kOutOfMemoryExit);
        } catch (...) {
            _exit(kThrewExit);
        }
        outcome.token[sizeof outcome.token - 1] = '\0';
        outcome.sentence[sizeof outcome.sentence - 1] = '\0';
        if (!transferWaiting(socket, reinterpret_cast<char*>(&outcome), sizeof outcome, true))
            _exit(kThrewExit);
    }
}

// A whole number from a checker's command line, or -1.
long long commandNumber(const char* text) {
    char* end = nullptr;
    errno = 0;
    long long value = std::strtoll(text, &end, 10);
    return errno || end == text || *end || value < 0 ? -1 : value;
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

// The verdict on a check whose child ended (or was killed) before it handed back an outcome.
Refusal fromChildEnd(int status, bool killed) {
    if (killed || (WIFSIGNALED(status) && (WTERMSIG(status) == SIGXCPU || WTERMSIG(status) == SIGPROF || WTERMSIG(status) == SIGKILL)))
        return refusal(RefusalKind::TooCostly, "The replay could not be verified: its check ran out of time.");
    if (WIFEXITED(status) && WEXITSTATUS(status) == kOutOfMemoryExit)
        return refusal(RefusalKind::TooCostly, "The replay could not be verified: its check ran out of memory.");
    return refusal(RefusalKind::Crashed, "The check of this replay failed on the server.");
}

int reap(pid_t child) {
    int status = 0;
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    return status;
}

}  // namespace

bool isolationLimitsMemory() { return kLimitAddressSpace; }

CheckerProgram thisProgram() { return {"/proc/self/exe"}; }

void serveChecksIfAsked(int argc, char** argv, ReplayCheck check) {
    if (argc < 2 || argv[1] != kServeChecks)
        return;
    IsolationLimits limits;
    const long long memory = argc == 4 ? commandNumber(argv[2]) : -1;
    const long long cpu = argc == 4 ? commandNumber(argv[3]) : -1;
    if (memory <= 0 || cpu <= 0 || cpu > 1000000 || fcntl(kCheckerSocket, F_GETFD) < 0) {
        static const char sentence[] = "--serve-checks is how the server starts its checkers, not a command\n";
        (void)!write(2, sentence, sizeof sentence - 1);
        _exit(2);
    }
    limits.memoryBytes = static_cast<std::size_t>(memory);
    limits.cpuSeconds = static_cast<int>(cpu);
    serveChecks(check, limits, kCheckerSocket);
}

CheckerPool::CheckerPool(CheckerProgram program, IsolationLimits limits, int checksPerChild)
    : program_(std::move(program)), limits_(limits), checksPerChild_(std::max(checksPerChild, 1)) {}

CheckerPool::~CheckerPool() {
    for (Child& child : idle_) {
        close(child.socket);
        reap(child.pid);
    }
}

std::size_t CheckerPool::childrenStarted() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return started_;
}

CheckerPool::Child CheckerPool::take() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        while (!idle_.empty()) {
            Child child = idle_.back();
            idle_.pop_back();
            int status = 0;
            if (waitpid(child.pid, &status, WNOHANG) == 0)
                return child;
            close(child.socket);  // ended while it waited (killed from outside): reaped
        }
        started_ += 1;
    }
    int ends[2];
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0)
        return {};
    // The checker's end becomes its descriptor 3 (dup2 drops close-on-exec; one that is
    // already 3 is moved first, as dup2 onto itself would keep the flag).
    if (ends[1] == kCheckerSocket) {
        int moved = fcntl(ends[1], F_DUPFD_CLOEXEC, kCheckerSocket + 1);
        close(ends[1]);
        ends[1] = moved;
    }
    const std::string memory = std::to_string(limits_.memoryBytes);
    const std::string cpu = std::to_string(limits_.cpuSeconds);
    std::string serve(kServeChecks);
    char* arguments[] = {program_.path.data(), serve.data(), const_cast<char*>(memory.c_str()),
                         const_cast<char*>(cpu.c_str()), nullptr};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, ends[1], kCheckerSocket);
    // The server's signal mask and the dispositions it set (SIGPIPE ignored, SIGXCPU) are no
    // business of a check.
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t signals;
    sigemptyset(&signals);
    posix_spawnattr_setsigmask(&attributes, &signals);
    sigfillset(&signals);
    posix_spawnattr_setsigdefault(&attributes, &signals);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    pid_t pid = -1;
    const int failed = ends[1] < 0 ? EBADF : posix_spawn(&pid, program_.path.c_str(), &actions, &attributes, arguments, environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    if (ends[1] >= 0)
        close(ends[1]);
    if (failed) {
        close(ends[0]);
        return {};
    }
    return {pid, ends[0], 0};
}

void CheckerPool::giveBack(Child child) {
    if (child.checks < checksPerChild_) {
        std::lock_guard<std::mutex> lock(mutex_);
        idle_.push_back(child);
        return;
    }
    close(child.socket);  // the child reads the end of its replays and exits
    reap(child.pid);
}

std::variant<Verified, Refusal> CheckerPool::run(const std::string& replay) {
    for (;;) {
        Child child = take();
        if (child.pid < 0)
            return refusal(RefusalKind::Crashed, "The server could not start the check of this replay.");
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(limits_.wallMs);
        std::uint64_t size = replay.size();
        bool timedOut = false;
        const bool sent = transfer(child.socket, reinterpret_cast<char*>(&size), sizeof size, true, deadline, timedOut) &&
                          transfer(child.socket, const_cast<char*>(replay.data()), replay.size(), true, deadline, timedOut);
        CheckOutcome outcome;
        if (sent && transfer(child.socket, reinterpret_cast<char*>(&outcome), sizeof outcome, false, deadline, timedOut)) {
            child.checks += 1;
            giveBack(child);
            return fromOutcome(outcome);
        }
        if (timedOut)
            kill(child.pid, SIGKILL);
        close(child.socket);
        const int status = reap(child.pid);
        // A child that had checked replays before and was gone before it took this one was
        // ended from outside: a fresh child checks the replay.
        if (!sent && !timedOut && child.checks > 0)
            continue;
        return fromChildEnd(status, timedOut);
    }
}

std::variant<Verified, Refusal> runIsolated(const CheckerProgram& program, const std::string& replay,
                                            const IsolationLimits& limits) {
    return CheckerPool(program, limits, 1).run(replay);
}

std::variant<ReplayHeader, Refusal> readReplayHeader(const std::string& replay) {
    // The whole file is read (at most the body limit): its checksum covers the header too.
    replay::ReadResult read = replay::decode(reinterpret_cast<const std::uint8_t*>(replay.data()), replay.size());
    if (!read.ok())
        return refusal(RefusalKind::Unplayable, read.message);
    ReplayHeader header{read.replay.token, read.replay.seed, read.replay.rulesVersion};
    for (const replay::Frame& frame : read.replay.frames)
        header.playMs += frame.stepMs;
    for (const replay::KeyUse& use : read.replay.keys)
        header.keys.push_back({use.epoch, use.key.bytes});
    return header;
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

std::unique_ptr<Verifier> makeGameVerifier(CheckerProgram program) {
    return std::make_unique<IsolatedVerifier>(readReplayHeader, std::move(program), gameRulesVersion());
}

}  // namespace zvserver
