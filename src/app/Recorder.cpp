/*
 * Keeps the running tally of one game and, when asked, passes the same events to a ReplayWriter.
 * start() opens a game, inputs collect in frameInputs until endFrame() hands them over with the
 * step, and finish() seals the bytes. Keys go to the writer at once, so they stand ahead of the
 * frame that follows. The tally runs on whether or not there is a writer.
 */
#include "app/Recorder.h"

namespace {

// More than a frame's worth of inputs, so that journalling never allocates.
constexpr std::size_t kFrameRoom = 64;

}  // namespace

// clear() keeps a vector's capacity, so this one reservation serves every later frame.
Recorder::Recorder() { frameInputs.reserve(kFrameRoom); }

void Recorder::start(bool write, std::uint32_t rulesVersion, std::uint64_t seed, const std::string& token) {
    playing = true;
    frameCount = 0;
    playedMs = 0;
    nextCheckpointMs = replay::kCheckpointEveryMs;
    frameInputs.clear();
    keyUses.clear();
    writer.reset();
    writerDone = false;
    // The previous replay stays in replayBytes until this game is sealed or outgrows its writer.
    if (write) writer = std::make_unique<replay::ReplayWriter>(rulesVersion, ZV_VERSION, seed, token);
}

void Recorder::journalKey(std::uint32_t epoch, const EpochKey& key) {
    if (!playing) return;
    keyUses.push_back({epoch, frameCount, key});
    if (writer && !writerDone) writer->key(epoch, key);
}

const std::vector<std::uint8_t>& Recorder::headerBytes() const {
    static const std::vector<std::uint8_t> none;
    return writer ? writer->headerBytes() : none;
}

const std::vector<std::uint8_t>& Recorder::records() const {
    static const std::vector<std::uint8_t> none;
    return writer ? writer->records() : none;
}

void Recorder::journal(const replay::Input& input) {
    if (!playing) return;
    if (input.kind != replay::Input::Kind::Resize) {
        frameInputs.push_back(input);
        return;
    }
    // The window the update read: first in the frame's inputs, so a player sizes the window
    // before anything else is applied.
    if (frameCount != 0 && input.value == journalledWidth && input.height == journalledHeight) return;
    // A game's first frame gets here even if the size equals the last game's, because each replay
    // must carry its own.
    journalledWidth = input.value;
    journalledHeight = input.height;
    frameInputs.insert(frameInputs.begin(), input);
}

bool Recorder::endFrame(std::uint32_t stepMs) {
    frameCount += 1;
    playedMs += stepMs;
    if (writer && !writerDone) {
        if (writer->takes(stepMs, frameInputs)) {
            writer->frame(stepMs, frameInputs);
        } else {
            writer.reset();  // past the longest game a replay holds: this one keeps none
            replayBytes.clear();
        }
    }
    frameInputs.clear();
    // Stays true frame after frame until checkpoint() moves the mark on.
    return playedMs >= nextCheckpointMs;
}

void Recorder::checkpoint(const replay::Checkpoint& made) {
    if (writer && !writerDone) writer->checkpoint(made.score, made.stateHash);
    // Rounds up to the next multiple of the interval: were it 1000, play at 2300 or exactly 2000
    // would give 3000. A long step across several multiples therefore makes one checkpoint, not a
    // backlog.
    nextCheckpointMs = (playedMs / replay::kCheckpointEveryMs + 1) * replay::kCheckpointEveryMs;
}

void Recorder::finish(std::uint64_t score, std::uint32_t stage) {
    playing = false;
    if (!writer || writerDone) return;
    replayBytes = writer->finish(score, stage);
    // The writer is kept, not reset, so that headerBytes() and records() still answer after the
    // end.
    writerDone = true;
}
