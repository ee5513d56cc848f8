// A stand-in for the game's replay in the server's tests, cheap to make and to check: one line of text, "ZVTEST token seed rules score stage frames
// play-ms [what]", where what makes the check misbehave: "crash", "loop", "hog" (allocates
// without end), "busy:MS" (spends MS of CPU time, then verifies), "diverge:N", "sleep:MS" or
// "edited" (a score that does not match the game).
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

std::string standInReplay(const StandInGame& game);

std::variant<zvserver::ReplayHeader, zvserver::Refusal> readStandInHeader(const std::string& replay);
void checkStandInReplay(const unsigned char* data, std::size_t size, zvserver::CheckOutcome& outcome);
// The program that runs checkStandInReplay as a checker: the stand-in server.
extern const zvserver::CheckerProgram checkStandIn;

}  // namespace zvtest
