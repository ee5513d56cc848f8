// Writes a replay as the game plays: a frame at a time, a checkpoint now and then, and
// the end, which gives the file's bytes. Only changes are stored (see
// docs/replay-format.md): a frame with no input and a step within 7 ms of the last one's
// costs one byte.
#pragma once

#include "replay/Replay.h"

#include <cstdint>
#include <string_view>
#include <vector>

namespace replay {

class ReplayWriter {
public:
    // Throws std::invalid_argument when the game version or the token is longer than a
    // replay may hold.
    ReplayWriter(std::uint32_t rulesVersion, std::string_view gameVersion, std::uint64_t seed,
                 std::string_view token = {});

    // One frame: its step and the inputs applied at its start. Throws
    // std::invalid_argument for an input the format cannot hold (a key above 255, an
    // unknown kind) or a frame after the end.
    void frame(std::uint32_t stepMs, const std::vector<Input>& inputs = {});

    // The key of `epoch`, as the game takes it up before its next frame (rules 2 on). Throws
    // std::invalid_argument for a key of an epoch not after the last key's, or after the end.
    void key(std::uint32_t epoch, const EpochKey& key);

    // The game as it stands after the frames written so far. Throws
    // std::invalid_argument for a second checkpoint at the same frame.
    void checkpoint(std::uint64_t score, std::uint64_t stateHash);

    // The end record and the checksum; the finished file's bytes. Nothing may be written
    // after it.
    const std::vector<std::uint8_t>& finish(std::uint64_t finalScore, std::uint32_t finalStage);

    // Whether one more such frame leaves the file one the reader takes (kMaxFrames,
    // kMaxPlayMs and kMaxFileBytes, with room kept for a checkpoint and the end): a game
    // that would pass them stops being recorded, so that no replay is made that every
    // reader, and the score server, would refuse.
    bool takes(std::uint32_t stepMs, const std::vector<Input>& inputs) const;

    std::uint64_t frames() const { return frames_; }
    // The header's bytes; the records' written so far (the end not among them). A finished
    // file is the header, the records, the end record and the checksum.
    const std::vector<std::uint8_t>& headerBytes() const { return header_; }
    const std::vector<std::uint8_t>& records() const { return out_; }
    std::size_t size() const { return header_.size() + out_.size(); }

private:
    void requireOpen() const;
    void putInput(const Input& input);

    std::vector<std::uint8_t> header_;
    std::vector<std::uint8_t> out_;
    std::vector<std::uint8_t> file_;  // once finished
    bool keyed_ = false;
    std::uint32_t lastEpoch_ = 0;
    std::uint32_t lastStep_ = 0;
    std::uint64_t frames_ = 0;
    std::uint64_t playedMs_ = 0;
    bool hasCheckpoint_ = false;
    std::uint64_t lastCheckpoint_ = 0;
    bool finished_ = false;
    std::uint16_t format_ = kFormatVersion;
};

// The whole replay's bytes, through the writer.
std::vector<std::uint8_t> encode(const Replay& replay);

}  // namespace replay
