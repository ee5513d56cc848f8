/*
 * Decodes a replay from bytes or from a file, plays it through a fresh, silent Game and reports
 * the outcome as a VerifyResult. Both entry points share one verify(), so they differ only in
 * where the bytes come from. The result keeps the file's claims apart from what the game computed:
 * summaryLine prints the claims, checkpointListing the computed side. The two commands build on
 * these and turn the status into an exit code.
 */
#include "app/Verify.h"

#include "app/ReplayPlayer.h"
#include "replay/ReplayReader.h"
#include "sound/SoundSink.h"

#include <algorithm>
#include <chrono>
#include <cinttypes>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <memory>
#include <vector>

namespace {

VerifyResult verify(const replay::ReadResult& read) {
    VerifyResult result;
    if (!read.ok()) {
        // The status is already Refused by default, so only the reason is filled in.
        result.refusal = read.message;
        return result;
    }
    const replay::Replay& file = read.replay;
    // The claims are copied before the game is played, so a diverged result carries them too.
    result.score = file.finalScore;
    result.stage = file.finalStage;
    result.frames = file.frames.size();
    for (const replay::Frame& frame : file.frames) result.playMs += frame.stepMs;
    result.seed = file.seed;
    result.token = file.token;
    result.rulesVersion = file.rulesVersion;

    // Locals are destroyed in reverse order: the player goes before the game, and the game before
    // the sink it was given.
    Silence silence;
    // The game is large (its lists and labels): on the heap, so a server's thread can verify too.
    auto game = std::make_unique<Game>(silence, playbackOptions(file));
    ReplayPlayer player(*game, file);
    // step() does the work in the condition; the loop ends when it returns false.
    while (player.step()) {
    }
    result.status = player.agrees() ? VerifyResult::Status::Agrees : VerifyResult::Status::Diverged;
    result.divergedAt = player.divergedAt;
    result.computed = std::move(player.computed);
    result.endFrame = player.endFrame;
    result.endScore = player.endScore;
    result.endStage = player.endStage;
    return result;
}

}  // namespace

VerifyResult verifyBytes(const std::uint8_t* data, std::size_t size) { return verify(replay::decode(data, size)); }

VerifyResult verifyFile(const std::string& path) { return verify(replay::readFile(path)); }

std::string summaryLine(const VerifyResult& r) {
    // Whole seconds, the rest dropped: 125999 ms gives 125, printed as 2:05.
    const std::uint64_t seconds = r.playMs / 1000;
    // With every number at its widest the line takes 95 characters, so it is not cut.
    char line[128];
    std::snprintf(line, sizeof line, "score %" PRIu64 " stage %" PRIu32 " frames %" PRIu64 " time %" PRIu64 ":%02u",
                  r.score, r.stage, r.frames, seconds / 60, static_cast<unsigned>(seconds % 60));
    return line;
}

std::string checkpointListing(const VerifyResult& r) {
    std::string listing;
    char line[128];
    for (const replay::Checkpoint& c : r.computed) {
        std::snprintf(line, sizeof line, "checkpoint %" PRIu64 " score %" PRIu64 " hash %016" PRIx64 "\n", c.frame,
                      c.score, c.stateHash);
        listing += line;
    }
    if (r.endFrame != 0) {
        std::snprintf(line, sizeof line, "end %" PRIu64 " score %" PRIu64 " stage %" PRIu32 "\n", r.endFrame, r.endScore,
                      r.endStage);
        listing += line;
    }
    return listing;
}

int runVerify(const std::string& path, bool listCheckpoints) {
    const VerifyResult result = verifyFile(path);
    // Returns before the summary, so a refused file prints nothing on stdout.
    if (result.status == VerifyResult::Status::Refused) {
        std::fprintf(stderr, "zolga-virade: %s: %s\n", path.c_str(), result.refusal.c_str());
        return 2;
    }
    std::printf("%s\n", summaryLine(result).c_str());
    if (listCheckpoints) std::fputs(checkpointListing(result).c_str(), stdout);
    if (result.status == VerifyResult::Status::Diverged)
        std::fprintf(stderr, "zolga-virade: %s: the game diverges from the replay at frame %" PRIu64 "\n", path.c_str(),
                     result.divergedAt);
    // Only 0 or 1 gets here; the enum's values are the exit codes.
    return static_cast<int>(result.status);
}

int runVerifyTiming(const std::string& path, int rounds) {
    // At least one round keeps the mean from dividing by zero and gives `result` a real status.
    if (rounds < 1) {
        std::fprintf(stderr, "zolga-virade: the rounds must be a whole number from 1\n");
        return 2;
    }
    // A file that does not verify is said so, and why, as --verify says it.
    if (verifyFile(path).status != VerifyResult::Status::Agrees) return runVerify(path);
    // Read once, ahead of the clock, so the rounds time decoding and playing but not the disk.
    std::ifstream in(path, std::ios::binary);
    const std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    VerifyResult result;
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < rounds; ++i) result = verifyBytes(bytes.data(), bytes.size());
    const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count() / rounds;
    if (result.status != VerifyResult::Status::Agrees) return runVerify(path);  // the file changed meanwhile
    // A mean of 20 ms for 120000 ms of play gives 10 ms a minute; the floor of 1 avoids dividing
    // by zero when no time was played.
    std::printf("%s: verify %.2f ms a round (%d rounds), %.2f ms a minute of play\n", summaryLine(result).c_str(), ms,
                rounds, ms * 60000.0 / static_cast<double>(std::max<std::uint64_t>(result.playMs, 1)));
    return 0;
}
