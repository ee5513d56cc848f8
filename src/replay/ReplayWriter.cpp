#include "replay/ReplayWriter.h"

#include "replay/Records.h"

#include <stdexcept>
#include <string>

namespace replay {

using namespace records;

ReplayWriter::ReplayWriter(std::uint32_t rulesVersion, std::string_view gameVersion, std::uint64_t seed,
                           std::string_view token) {
    out_.assign(std::begin(kMagic), std::end(kMagic));
    putFixed(kFormatVersion, 2);
    putFixed(rulesVersion, 4);
    putFixed(seed, 8);
    putBytes(gameVersion, kMaxGameVersionBytes, "game version");
    putBytes(token, kMaxTokenBytes, "token");
}

void ReplayWriter::frame(std::uint32_t stepMs, const std::vector<Input>& inputs) {
    requireOpen();
    const std::int64_t change = static_cast<std::int64_t>(stepMs) - static_cast<std::int64_t>(lastStep_);
    putVarint((zigzag(change) << kStepShift) | (inputs.empty() ? 0 : kHasInputs) | FrameRecord);
    if (!inputs.empty()) {
        putVarint(inputs.size());
        for (const Input& input : inputs) putInput(input);
    }
    lastStep_ = stepMs;
    playedMs_ += stepMs;
    ++frames_;
}

bool ReplayWriter::takes(std::uint32_t stepMs, const std::vector<Input>& inputs) const {
    // The most a varint takes is 10 bytes; an input is its kind and value, and a size's height.
    constexpr std::size_t kVarint = 10, kMostInput = 3 * kVarint;
    constexpr std::size_t kCheckpointAndEnd = (1 + 2 * kVarint + 8) + (1 + 3 * kVarint + 4);
    const std::size_t frameBytes = 2 * kVarint + inputs.size() * kMostInput;
    return frames_ < kMaxFrames && playedMs_ + stepMs <= kMaxPlayMs &&
           out_.size() + frameBytes + kCheckpointAndEnd <= kMaxFileBytes;
}

void ReplayWriter::checkpoint(std::uint64_t score, std::uint64_t stateHash) {
    requireOpen();
    if (hasCheckpoint_ && lastCheckpoint_ == frames_) {
        throw std::invalid_argument("a second checkpoint at frame " + std::to_string(frames_));
    }
    putVarint(CheckpointRecord);
    putVarint(frames_);
    putVarint(score);
    putFixed(stateHash, 8);
    hasCheckpoint_ = true;
    lastCheckpoint_ = frames_;
}

const std::vector<std::uint8_t>& ReplayWriter::finish(std::uint64_t finalScore, std::uint32_t finalStage) {
    requireOpen();
    putVarint(EndRecord);
    putVarint(finalScore);
    putVarint(finalStage);
    putVarint(frames_);
    putFixed(checksum(out_.data(), out_.size()), 4);
    finished_ = true;
    return out_;
}

void ReplayWriter::requireOpen() const {
    if (finished_) throw std::invalid_argument("the replay is already finished");
}

void ReplayWriter::putVarint(std::uint64_t v) {
    while (v >= 0x80) {
        out_.push_back(static_cast<std::uint8_t>(v | 0x80));
        v >>= 7;
    }
    out_.push_back(static_cast<std::uint8_t>(v));
}

void ReplayWriter::putFixed(std::uint64_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) out_.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

void ReplayWriter::putBytes(std::string_view s, std::size_t limit, const char* what) {
    if (s.size() > limit) {
        throw std::invalid_argument(std::string("the ") + what + " is longer than " + std::to_string(limit) +
                                    " bytes");
    }
    putVarint(s.size());
    out_.insert(out_.end(), s.begin(), s.end());
}

void ReplayWriter::putInput(const Input& input) {
    const auto kind = static_cast<std::uint32_t>(input.kind);
    if (kind >= kInputKinds) throw std::invalid_argument("an input of unknown kind " + std::to_string(kind));
    if (input.kind == Input::Kind::Key && input.value > kMaxKeyValue) {
        throw std::invalid_argument("a key above 255: " + std::to_string(input.value));
    }
    const std::uint64_t value = input.kind == Input::Kind::Hidden ? 0 : input.value;
    putVarint((value << kInputValueShift) | kind);
    if (input.kind == Input::Kind::Resize) putVarint(input.height);
}

bool Replay::operator==(const Replay& o) const {
    return rulesVersion == o.rulesVersion && gameVersion == o.gameVersion && seed == o.seed && token == o.token &&
           frames == o.frames && checkpoints == o.checkpoints && finalScore == o.finalScore &&
           finalStage == o.finalStage;
}

std::vector<std::uint8_t> encode(const Replay& replay) {
    ReplayWriter writer(replay.rulesVersion, replay.gameVersion, replay.seed, replay.token);
    auto checkpoint = replay.checkpoints.begin();
    const auto checkpointsDue = [&] {
        for (; checkpoint != replay.checkpoints.end() && checkpoint->frame == writer.frames(); ++checkpoint) {
            writer.checkpoint(checkpoint->score, checkpoint->stateHash);
        }
    };
    for (const Frame& frame : replay.frames) {
        checkpointsDue();
        writer.frame(frame.stepMs, frame.inputs);
    }
    checkpointsDue();
    if (checkpoint != replay.checkpoints.end()) {
        throw std::invalid_argument("a checkpoint at frame " + std::to_string(checkpoint->frame) +
                                    " is not in frame order or past the last frame");
    }
    return writer.finish(replay.finalScore, replay.finalStage);
}

}  // namespace replay
