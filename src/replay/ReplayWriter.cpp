/*
 * Builds a replay's bytes record by record and seals them with a checksum. The constructor fixes
 * the header, key, frame and checkpoint append to out_, and finish joins both with the end record
 * in file_, after which further records are refused. Counters kept between calls let a step be
 * stored as a change and let keys and checkpoints be checked for order. encode drives the same
 * writer from a whole Replay.
 */
#include "replay/ReplayWriter.h"

#include "replay/Records.h"

#include <stdexcept>
#include <string>

namespace replay {

using namespace records;

namespace {

// The reverse of the reader's varint: 300 becomes 0xAC, its low seven bits with the high bit set,
// then 0x02. Zero still takes one byte.
void putVarint(std::vector<std::uint8_t>& out, std::uint64_t v) {
    while (v >= 0x80) {
        out.push_back(static_cast<std::uint8_t>(v | 0x80));
        v >>= 7;
    }
    out.push_back(static_cast<std::uint8_t>(v));
}

void putFixed(std::vector<std::uint8_t>& out, std::uint64_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

// Throws before it appends anything. The limits are the ones the reader applies, so a longer text
// would make a file it refuses.
void putBytes(std::vector<std::uint8_t>& out, std::string_view s, std::size_t limit, const char* what) {
    if (s.size() > limit) {
        throw std::invalid_argument(std::string("the ") + what + " is longer than " + std::to_string(limit) +
                                    " bytes");
    }
    putVarint(out, s.size());
    out.insert(out.end(), s.begin(), s.end());
}

}  // namespace

ReplayWriter::ReplayWriter(std::uint32_t rulesVersion, std::string_view gameVersion, std::uint64_t seed,
                           std::string_view token) {
    header_.assign(std::begin(kMagic), std::end(kMagic));
    putFixed(header_, formatForRules(rulesVersion), 2);
    putFixed(header_, rulesVersion, 4);
    putFixed(header_, seed, 8);
    putBytes(header_, gameVersion, kMaxGameVersionBytes, "game version");
    putBytes(header_, token, kMaxTokenBytes, "token");
    // Decides later whether key() is allowed and how much room takes() keeps.
    format_ = formatForRules(rulesVersion);
}

void ReplayWriter::key(std::uint32_t epoch, const EpochKey& key) {
    requireOpen();
    if (format_ < 2) throw std::invalid_argument("a key in a replay of rules version 1");
    // keyed_ lets epoch 0 be the first key, which the comparison with the initial lastEpoch_ of 0
    // would otherwise refuse. Epochs may be skipped, but not repeated or taken backwards.
    if (keyed_ && epoch <= lastEpoch_) {
        throw std::invalid_argument("a key for epoch " + std::to_string(epoch) + " after epoch " +
                                    std::to_string(lastEpoch_));
    }
    putVarint(out_, KeyRecord);
    putVarint(out_, epoch);
    out_.insert(out_.end(), key.bytes.begin(), key.bytes.end());
    keyed_ = true;
    lastEpoch_ = epoch;
}

void ReplayWriter::frame(std::uint32_t stepMs, const std::vector<Input>& inputs) {
    requireOpen();
    // Signed and 64 bits wide, since a step may shrink: 16 ms after 20 ms is -4. The first frame
    // is measured from 0, so it stores its whole step.
    const std::int64_t change = static_cast<std::int64_t>(stepMs) - static_cast<std::int64_t>(lastStep_);
    putVarint(out_, (zigzag(change) << kStepShift) | (inputs.empty() ? 0 : kHasInputs) | FrameRecord);
    // The flag in the head already says that there are no inputs, so no count is written for them.
    if (!inputs.empty()) {
        putVarint(out_, inputs.size());
        for (const Input& input : inputs) putInput(input);
    }
    lastStep_ = stepMs;
    playedMs_ += stepMs;
    ++frames_;
}

// Counts with upper bounds and writes nothing. For a frame without inputs in format 2 that is 20
// bytes, 27 for a key and 64 for a checkpoint and the end: 111 bytes must still fit. Each input
// adds 30.
bool ReplayWriter::takes(std::uint32_t stepMs, const std::vector<Input>& inputs) const {
    // The most a varint takes is 10 bytes; an input is its kind and value, and a size's height.
    constexpr std::size_t kVarint = 10, kMostInput = 3 * kVarint;
    constexpr std::size_t kCheckpointAndEnd = (1 + 2 * kVarint + 8) + (1 + 3 * kVarint + 4);
    // In format 2, a key may come before the frame: its head, the epoch and 16 bytes.
    const std::size_t keyBytes = format_ >= 2 ? 1 + kVarint + 16 : 0;
    const std::size_t frameBytes = 2 * kVarint + inputs.size() * kMostInput + keyBytes;
    return frames_ < kMaxFrames && playedMs_ + stepMs <= kMaxPlayMs &&
           size() + frameBytes + kCheckpointAndEnd <= kMaxFileBytes;
}

void ReplayWriter::checkpoint(std::uint64_t score, std::uint64_t stateHash) {
    requireOpen();
    // hasCheckpoint_ allows a checkpoint at frame 0, before any frame. Comparing for equality is
    // enough, as frames_ never goes down.
    if (hasCheckpoint_ && lastCheckpoint_ == frames_) {
        throw std::invalid_argument("a second checkpoint at frame " + std::to_string(frames_));
    }
    putVarint(out_, CheckpointRecord);
    putVarint(out_, frames_);
    putVarint(out_, score);
    putFixed(out_, stateHash, 8);
    hasCheckpoint_ = true;
    lastCheckpoint_ = frames_;
}

const std::vector<std::uint8_t>& ReplayWriter::finish(std::uint64_t finalScore, std::uint32_t finalStage) {
    requireOpen();
    // Assembled apart from out_, so records() still gives the records without the end.
    file_ = header_;
    file_.insert(file_.end(), out_.begin(), out_.end());
    putVarint(file_, EndRecord);
    putVarint(file_, finalScore);
    putVarint(file_, finalStage);
    putVarint(file_, frames_);
    // Covers everything before it, the magic included, just as decode computes it over all but the
    // last four bytes. The returned reference lives only as long as the writer.
    putFixed(file_, checksum(file_.data(), file_.size()), 4);
    finished_ = true;
    return file_;
}

void ReplayWriter::requireOpen() const {
    if (finished_) throw std::invalid_argument("the replay is already finished");
}

void ReplayWriter::putInput(const Input& input) {
    const auto kind = static_cast<std::uint32_t>(input.kind);
    if (kind >= kInputKinds) throw std::invalid_argument("an input of unknown kind " + std::to_string(kind));
    if (input.kind == Input::Kind::Key && input.value > kMaxKeyValue) {
        throw std::invalid_argument("a key above 255: " + std::to_string(input.value));
    }
    // A Hidden input is stored with value 0 whatever it carried, so it reads back as 0.
    const std::uint64_t value = input.kind == Input::Kind::Hidden ? 0 : input.value;
    // The kind sits in the bits below the value, which is why an unknown kind has to be refused
    // first.
    putVarint(out_, (value << kInputValueShift) | kind);
    if (input.kind == Input::Kind::Resize) putVarint(out_, input.height);
}

bool Replay::operator==(const Replay& o) const {
    return rulesVersion == o.rulesVersion && gameVersion == o.gameVersion && seed == o.seed && token == o.token &&
           frames == o.frames && checkpoints == o.checkpoints && keys == o.keys && finalScore == o.finalScore &&
           finalStage == o.finalStage;
}

std::vector<std::uint8_t> encode(const Replay& replay) {
    ReplayWriter writer(replay.rulesVersion, replay.gameVersion, replay.seed, replay.token);
    auto checkpoint = replay.checkpoints.begin();
    auto key = replay.keys.begin();
    // A frame's checkpoint follows it; the key it plays with goes just before it.
    const auto recordsDue = [&] {
        // The frame number counts the frames already written: a checkpoint at 3 follows the third
        // frame, and a key at 3 goes before the fourth.
        for (; checkpoint != replay.checkpoints.end() && checkpoint->frame == writer.frames(); ++checkpoint) {
            writer.checkpoint(checkpoint->score, checkpoint->stateHash);
        }
        for (; key != replay.keys.end() && key->frame == writer.frames(); ++key) writer.key(key->epoch, key->key);
    };
    for (const Frame& frame : replay.frames) {
        recordsDue();
        writer.frame(frame.stepMs, frame.inputs);
    }
    // Once more after the loop, for what stands after the last frame, or for a replay with no
    // frames.
    recordsDue();
    // The iterators move only on an equal frame number, so a misplaced entry stops its list for
    // good and is found here. With checkpoints at 5 and then 3, the second is never written.
    if (checkpoint != replay.checkpoints.end()) {
        throw std::invalid_argument("a checkpoint at frame " + std::to_string(checkpoint->frame) +
                                    " is not in frame order or past the last frame");
    }
    if (key != replay.keys.end()) {
        throw std::invalid_argument("a key at frame " + std::to_string(key->frame) +
                                    " is not in frame order or past the last frame");
    }
    return writer.finish(replay.finalScore, replay.finalStage);
}

}  // namespace replay
