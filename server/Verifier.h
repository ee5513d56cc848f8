// The seam between the server and the game's own check of a replay. The server reads a
// replay's header itself (cheap: token, seed, rules version) and has the whole game run
// again by a Verifier; the production one runs the game's check in a child process so
// that a replay which crashes, loops or eats memory costs its own submission only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <variant>

namespace zvserver {

struct ReplayHeader {
    std::string token;
    std::uint64_t seed = 0;
    std::uint32_t rulesVersion = 0;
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

// What a check running in the child process reports: plain data, sent through a pipe.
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

// The game's check of one replay, run in the child; it may crash, loop or exhaust memory.
using ReplayCheck = void (*)(const unsigned char* data, std::size_t size, CheckOutcome& outcome);
using HeaderReader = std::variant<ReplayHeader, Refusal> (*)(const std::string& replay);

struct IsolationLimits {
    std::size_t memoryBytes = 512u * 1024 * 1024;  // address space of the child
    int cpuSeconds = 5;
    int wallMs = 10000;                            // the child is killed past this
};

// False in a build with AddressSanitizer, whose shadow memory needs terabytes of address
// space: there the child's memory is bounded by its wall time only.
bool isolationLimitsMemory();

// Runs check on the replay in a forked child under the limits and reads its outcome.
std::variant<Verified, Refusal> runIsolated(ReplayCheck check, const std::string& replay,
                                            const IsolationLimits& limits);

// A Verifier from a header reader and a check run in isolation.
class IsolatedVerifier : public Verifier {
public:
    IsolatedVerifier(HeaderReader header, ReplayCheck check, std::uint32_t rulesVersion,
                     IsolationLimits limits = {})
        : header_(header), check_(check), rulesVersion_(rulesVersion), limits_(limits) {}
    std::uint32_t rulesVersion() const override { return rulesVersion_; }
    std::variant<ReplayHeader, Refusal> readHeader(const std::string& replay) override { return header_(replay); }
    std::variant<Verified, Refusal> verify(const std::string& replay) override {
        return runIsolated(check_, replay, limits_);
    }

private:
    HeaderReader header_;
    ReplayCheck check_;
    std::uint32_t rulesVersion_;
    IsolationLimits limits_;
};

// The header of a .zvr file: its token, seed and rules version, read by the game's own
// replay reader (which refuses, with its sentence, anything that is not an intact replay).
std::variant<ReplayHeader, Refusal> readReplayHeader(const std::string& replay);

// The game's headless run of a replay: the same check as `zolga-virade --verify`.
void checkReplayWithGame(const unsigned char* data, std::size_t size, CheckOutcome& outcome);

// The rules version of the game this server is built from.
std::uint32_t gameRulesVersion();

// The verifier the server runs with: the two functions above, isolated.
std::unique_ptr<Verifier> makeGameVerifier();

}  // namespace zvserver
