// The one parser of a replay's records (frames, checkpoints, keys, the end), a record at a
// time: the whole-file reader runs it over a file, and a game checked as it is played over
// the bytes as they arrive. It refuses, with what and where, anything the format does not
// allow: a record of unknown kind, a checkpoint out of order, a key out of order, a key
// missing where play reaches a new epoch, anything after the end.
#pragma once

#include "replay/Replay.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace replay {

// One record, as parsed: which kind, and the part of it that kind fills.
struct Record {
    enum class Kind { Frame, Checkpoint, Key, End };
    Kind kind = Kind::Frame;
    Frame frame;
    Checkpoint checkpoint;
    KeyUse key;
    std::uint64_t finalScore = 0;  // the end's
    std::uint32_t finalStage = 0;
};

class RecordParser {
public:
    enum class Step {
        Record,     // a whole record, now in `record`
        NeedMore,   // the bytes end inside a record: nothing taken
        Malformed,  // problem() says what and where
        TooLong,    // past kMaxFrames or kMaxPlayMs
    };

    // Records of a replay of `rulesVersion` in `format`; `firstByte`: where the first
    // record starts in the stream that positions are named in.
    RecordParser(std::uint16_t format, std::uint32_t rulesVersion, std::uint64_t firstByte = 0);

    // The record that starts at data[at] (data holds `size` bytes): on Record, `at` moves
    // past it. A frame's inputs are appended to record.frame, which is cleared first.
    Step next(const std::uint8_t* data, std::size_t size, std::size_t& at, Record& record);

    // What was wrong (Malformed), or which record the bytes end inside (NeedMore).
    const std::string& problem() const { return problem_; }
    bool ended() const { return ended_; }
    std::uint64_t frames() const { return frames_; }
    std::uint64_t playedMs() const { return playedMs_; }

private:
    class Cursor;
    Step frame(Cursor& in, std::uint64_t head, Frame& frame);
    Step key(Cursor& in, KeyUse& use);
    Step checkpoint(Cursor& in, Checkpoint& c);
    Step end(Cursor& in, Record& record);
    // A frame of `stepMs` is about to count: the key due before it must be the one pending.
    Step keyedFor(Cursor& in, std::uint32_t stepMs);
    Step malformed(const Cursor& in, std::string what);

    std::uint16_t format_;
    bool rekeys_;
    std::uint64_t offset_;  // the stream position of the next record
    std::uint32_t step_ = 0;
    std::uint64_t frames_ = 0;
    std::uint64_t playedMs_ = 0;
    bool hasCheckpoint_ = false;
    std::uint64_t lastCheckpoint_ = 0;
    bool keyed_ = false;          // a key has been used
    std::uint32_t lastEpoch_ = 0;  // the epoch of the last key used
    bool keyPending_ = false;     // a key read, its frame not yet
    std::uint32_t pendingEpoch_ = 0;
    bool ended_ = false;
    std::string problem_;
};

}  // namespace replay
