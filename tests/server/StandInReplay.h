// A stand-in for the game's replay in the server's tests, so that a test can have a check
// misbehave, take its time or disagree at will, without playing a game (the game's own
// verifier behind the server is tested on real games: IsolationTest's
// TheServersVerifierIsTheGamesOwn and test_real_games.py). One line of text, "ZVTEST token
// seed rules score stage frames play-ms [what]", where what makes the check misbehave:
// "crash", "loop", "hog" (allocates without end), "busy:MS" (spends MS of CPU time, then
// verifies), "diverge:N", "sleep:MS", "hold:PATH" (makes the file PATH, then waits until it
// is removed, then verifies) or "edited" (a score that does not match the game).
#pragma once

#include "Verifier.h"

#include <cstdint>
#include <string>

namespace zvtest {

struct StandInGame {
    std::string token;
    std::uint64_t seed = 0;
    std::uint32_t rules = 7;
    std::int64_t score = 1000;
    std::int32_t stage = 2;
    std::int64_t frames = 3600;
    std::int64_t playMs = 60000;
    std::string what;
};

constexpr std::uint32_t kStandInRules = 7;

// Why a test of "hog" skips where zvserver::isolationLimitsMemory() is false: with no limit
// on a check's memory it would fill this machine's until the wall time.
constexpr const char* kHogNeedsAMemoryLimit =
    "this build sets no memory limit on a check (AddressSanitizer reserves terabytes of address space), "
    "so a check that eats memory would fill the machine's until its wall time";

std::string standInReplay(const StandInGame& game);

std::variant<zvserver::ReplayHeader, zvserver::Refusal> readStandInHeader(const std::string& replay);
void checkStandInReplay(const unsigned char* data, std::size_t size, zvserver::CheckOutcome& outcome);
// The program that runs checkStandInReplay as a checker: the stand-in server.
extern const zvserver::CheckerProgram checkStandIn;

}  // namespace zvtest
