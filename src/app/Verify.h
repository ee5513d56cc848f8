// Verifying a replay: its game played again with no window, clock or sound, every
// checkpoint and the end compared. What `zolga-virade --verify` prints, and what a score
// server calls before it trusts a score.
#pragma once

#include "replay/Replay.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

struct VerifyResult {
    enum class Status {
        Agrees = 0,    // every checkpoint and the end agree
        Diverged = 1,  // the game played differs from the file's, first at divergedAt
        Refused = 2,   // not a replay this game can play: refusal says why
    };
    Status status = Status::Refused;
    // What the file claims for its game (a diverged game's own end may differ).
    std::uint64_t score = 0;
    std::uint32_t stage = 0;
    std::uint64_t frames = 0;
    std::uint64_t playMs = 0;  // the sum of the frames' steps
    std::uint64_t seed = 0;
    std::string token;  // the score server's token, as the file holds it
    std::uint32_t rulesVersion = 0;
    std::uint64_t divergedAt = 0;  // the first frame that differs, counted from 1
    std::string refusal;           // one sentence, when refused
    // What the game itself computed, up to where it diverged: its checkpoints, and its end
    // (endFrame 0 when it reached none).
    std::vector<replay::Checkpoint> computed;
    std::uint64_t endFrame = 0, endScore = 0;
    std::uint32_t endStage = 0;
};

VerifyResult verifyBytes(const std::uint8_t* data, std::size_t size);
VerifyResult verifyFile(const std::string& path);

// "score N stage S frames F time M:SS", for a result that is not refused.
std::string summaryLine(const VerifyResult& result);

// What the game computed, one line each: "checkpoint F score N hash H" (H in 16 hex digits),
// then "end F score N stage S" when it ended. The same text from every build that plays the
// replay alike: the desktop's and the page's are compared through it.
std::string checkpointListing(const VerifyResult& result);

// The --verify command: the summary on stdout (with the listing when `listCheckpoints`), why
// on stderr; the status as the exit code.
int runVerify(const std::string& path, bool listCheckpoints = false);

// Verifies the file `rounds` times and prints the time a round and a minute of play; exit 0,
// 1 when it does not agree, 2 when it cannot be read or is refused.
int runVerifyTiming(const std::string& path, int rounds);
