// The seam between the server and the game's own check of a replay. The server reads a
// replay's header itself (cheap: token, seed, rules version, play time) and has the whole
// game run again by a Verifier; the production one runs the game's check in a process of
// its own, started fresh, so that a replay which crashes, loops or eats memory costs its
// own submission only and its limits do not depend on the server's state.
#pragma once

#include "LiveKeys.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <variant>
#include <vector>

#include <sys/types.h>

namespace zvserver {

struct ReplayHeader {
    std::string token;
    std::uint64_t seed = 0;
    std::uint32_t rulesVersion = 0;
    std::int64_t playMs = 0;     // the sum of its frames' steps: checked before the game is run
    std::vector<CarriedKey> keys{};  // its key records, in order
};

// What the game computed when it ran the replay again.
struct Verified {
    std::int64_t score = 0;
    std::int32_t stage = 0;
    std::int64_t frames = 0;
    std::int64_t playMs = 0;
    std::uint64_t seed = 0;
    std::string token;
    std::uint32_t rulesVersion = 0;
};

enum class RefusalKind {
    Unplayable,   // not a replay this game can play: 400 with the reader's sentence
    Diverged,     // a checkpoint or the end disagrees: 422 naming the first frame
    Unavailable,  // this server cannot verify at all: 503
    TooCostly,    // the check ran out of time or memory: 422
    Crashed,      // the check itself failed: 500
};

struct Refusal {
    RefusalKind kind = RefusalKind::Unplayable;
    std::string sentence;      // one sentence for the player, ending with a full stop
    std::int64_t frame = -1;   // the first frame that diverged, for Diverged
};

class Verifier {
public:
    virtual ~Verifier() = default;
    // The rules version replays must carry to be played by this server's game.
    virtual std::uint32_t rulesVersion() const = 0;
    // Reads the header without playing the game; a refusal is Unplayable or Unavailable.
    virtual std::variant<ReplayHeader, Refusal> readHeader(const std::string& replay) = 0;
    // Plays the whole replay again and compares every checkpoint and the end.
    virtual std::variant<Verified, Refusal> verify(const std::string& replay) = 0;
};

// What a check running in a checker process reports: plain data, sent through a pipe.
struct CheckOutcome {
    enum Verdict : std::int32_t { Verified = 0, Unplayable = 1, Diverged = 2, Unavailable = 3 };
    std::int32_t verdict = Unavailable;
    std::int32_t stage = 0;
    std::uint32_t rulesVersion = 0;
    std::int64_t score = 0;
    std::int64_t frames = 0;
    std::int64_t playMs = 0;
    std::int64_t divergedFrame = -1;
    std::uint64_t seed = 0;
    char token[80] = {};       // NUL-terminated
    char sentence[240] = {};   // NUL-terminated, for Unplayable and Unavailable
};

// The game's check of one replay, run in a checker process; it may crash, loop or exhaust memory.
using ReplayCheck = void (*)(const unsigned char* data, std::size_t size, CheckOutcome& outcome);
using HeaderReader = std::variant<ReplayHeader, Refusal> (*)(const std::string& replay);

struct IsolationLimits {
    std::size_t memoryBytes = 512u * 1024 * 1024;  // address space of the checker
    int cpuSeconds = 10;                           // per check
    int wallMs = 30000;                            // the checker is killed past this
};

// False in a build with AddressSanitizer, whose shadow memory needs terabytes of address
// space: there the checker's memory is bounded by its wall time only.
bool isolationLimitsMemory();

// A program that checks replays: started afresh (never forked from the grown server) as
// `path --serve-checks MEMORY CPU`, it takes its replays on descriptor 3. Its main() calls
// serveChecksIfAsked first, with the check it runs.
struct CheckerProgram {
    std::string path;
};

// This very program started again: the server is its own checker, so the check is always
// the game of the server's own build, even once the file is replaced by an upgrade.
CheckerProgram thisProgram();

// The first thing main() of a checker program does: when argv is a checker's command line,
// sets the limits it names, serves checks with `check` until the pool closes its end, and
// exits; otherwise returns at once.
void serveChecksIfAsked(int argc, char** argv, ReplayCheck check);

// Checker processes that run checks one replay after another, each started once and handed
// its replays over a socket: a check then pays no start, no first touch of the memory it uses
// and no binding of the game's symbols. Every check keeps the limits of a process of its
// own: its CPU limit is set afresh for it (at least cpuSeconds, at most one more), the memory
// limit holds for the checker's life, and a check past the wall time has its checker killed.
// A checker that crashes, runs out of time or memory, or is killed costs the replay it was
// checking and nothing else: the next check starts a fresh one. A checker keeps no descriptor
// of the server's but its socket, and ends when the server closes it or dies. Safe to call
// from several threads: as many checkers as checks run at once.
class CheckerPool {
public:
    CheckerPool(CheckerProgram program, IsolationLimits limits, int checksPerChild = 256);
    ~CheckerPool();
    CheckerPool(const CheckerPool&) = delete;
    CheckerPool& operator=(const CheckerPool&) = delete;

    // Checks the replay in a checker under the limits and reads its outcome.
    std::variant<Verified, Refusal> run(const std::string& replay);
    // Checkers started so far.
    std::size_t childrenStarted() const;

private:
    struct Child {
        pid_t pid = -1;
        int socket = -1;
        int checks = 0;
    };
    Child take();
    void giveBack(Child child);

    CheckerProgram program_;
    IsolationLimits limits_;
    int checksPerChild_;
    mutable std::mutex mutex_;
    std::vector<Child> idle_;
    std::size_t started_ = 0;
};

// Runs the replay's check in a checker of its own under the limits and reads its outcome.
std::variant<Verified, Refusal> runIsolated(const CheckerProgram& program, const std::string& replay,
                                            const IsolationLimits& limits);

// A Verifier from a header reader and a checker program, run by a pool of checkers.
class IsolatedVerifier : public Verifier {
public:
    IsolatedVerifier(HeaderReader header, CheckerProgram program, std::uint32_t rulesVersion,
                     IsolationLimits limits = {})
        : header_(header), rulesVersion_(rulesVersion), checkers_(std::move(program), limits) {}
    std::uint32_t rulesVersion() const override { return rulesVersion_; }
    std::variant<ReplayHeader, Refusal> readHeader(const std::string& replay) override { return header_(replay); }
    std::variant<Verified, Refusal> verify(const std::string& replay) override { return checkers_.run(replay); }
    const CheckerPool& checkers() const { return checkers_; }

private:
    HeaderReader header_;
    std::uint32_t rulesVersion_;
    CheckerPool checkers_;
};

// The header of a .zvr file: its token, seed, rules version and play time, read by the
// game's own replay reader (which refuses, with its sentence, anything that is not an
// intact replay).
std::variant<ReplayHeader, Refusal> readReplayHeader(const std::string& replay);

// The game's headless run of a replay: the same check as `zolga-virade --verify`.
void checkReplayWithGame(const unsigned char* data, std::size_t size, CheckOutcome& outcome);

// The rules version of the game this server is built from.
std::uint32_t gameRulesVersion();

// The verifier the server runs with: the header reader above, and this program as its
// checker (its main() serves checks with checkReplayWithGame).
std::unique_ptr<Verifier> makeGameVerifier(CheckerProgram program = thisProgram());

}  // namespace zvserver
