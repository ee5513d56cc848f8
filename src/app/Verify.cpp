#include "app/Verify.h"

#include "app/Playback.h"
#include "replay/ReplayReader.h"
#include "sound/SoundSink.h"

#include <cinttypes>
#include <cstdio>
#include <memory>

namespace {

VerifyResult verify(const replay::ReadResult& read) {
    VerifyResult result;
    if (!read.ok()) {
        result.refusal = read.message;
        return result;
    }
    const replay::Replay& file = read.replay;
    result.score = file.finalScore;
    result.stage = file.finalStage;
    result.frames = file.frames.size();
    for (const replay::Frame& frame : file.frames) result.playMs += frame.stepMs;
    result.seed = file.seed;
    result.token = file.token;
    result.rulesVersion = file.rulesVersion;

    Silence silence;
    // The game is large (its lists and labels): on the heap, so a server's thread can verify too.
    auto game = std::make_unique<Game>(silence, file.seed);
    ReplayPlayer player(*game, file);
    while (player.step()) {
    }
    result.status = player.agrees() ? VerifyResult::Status::Agrees : VerifyResult::Status::Diverged;
    result.divergedAt = player.divergedAt;
    return result;
}

}  // namespace

VerifyResult verifyBytes(const std::uint8_t* data, std::size_t size) { return verify(replay::decode(data, size)); }

VerifyResult verifyFile(const std::string& path) { return verify(replay::readFile(path)); }

std::string summaryLine(const VerifyResult& r) {
    const std::uint64_t seconds = r.playMs / 1000;
    char line[128];
    std::snprintf(line, sizeof line, "score %" PRIu64 " stage %" PRIu32 " frames %" PRIu64 " time %" PRIu64 ":%02u",
                  r.score, r.stage, r.frames, seconds / 60, static_cast<unsigned>(seconds % 60));
    return line;
}

int runVerify(const std::string& path) {
    const VerifyResult result = verifyFile(path);
    if (result.status == VerifyResult::Status::Refused) {
        std::fprintf(stderr, "zolga-virade: %s: %s\n", path.c_str(), result.refusal.c_str());
        return 2;
    }
    std::printf("%s\n", summaryLine(result).c_str());
    if (result.status == VerifyResult::Status::Diverged)
        std::fprintf(stderr, "zolga-virade: %s: the game diverges from the replay at frame %" PRIu64 "\n", path.c_str(),
                     result.divergedAt);
    return static_cast<int>(result.status);
}
