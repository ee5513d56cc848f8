/*
 * Decodes a replay's byte stream one record per call, holding the running state that makes each
 * record legal where it stands. next() reads the head through a Cursor, picks frame, key,
 * checkpoint or end from its low bits, and moves the caller's position only when that step returns
 * Record. The steps share the frame count, play time and key state, and change them only after
 * their last byte is read, so a call that ran out of bytes can be repeated from the same position
 * with more. A key waits as pending until the next frame claims it.
 */
#include "replay/RecordParser.h"

#include "replay/Records.h"
#include "rules/RulesVersion.h"

#include <limits>

namespace replay {

using namespace records;

// The bytes of the record being parsed, read from its start; `at` is where it has got to.
class RecordParser::Cursor {
public:
    // Works on its own copy of the position, so an abandoned record leaves the caller's untouched.
    // `at` must not exceed `size`: the end test in varint() is an equality and left() subtracts
    // unsigned.
    Cursor(const std::uint8_t* data, std::size_t size, std::size_t at) : data(data), size(size), at(at), start(at) {}

    // Seven bits a byte, lowest first, with the high bit set while more follow: AC 02 gives 0x2C +
    // (2 << 7) = 300. False means the bytes ran out; a number too wide returns true with tooWide
    // set, so callers must test both. A tenth byte with its high bit set is also above 1, so the
    // loop ends there at the latest.
    bool varint(std::uint64_t& v, bool& tooWide) {
        v = 0;
        for (unsigned shift = 0;; shift += 7) {
            if (at == size) return false;
            const std::uint8_t byte = data[at++];
            // The tenth byte holds the 64th bit alone.
            if (shift == 63 && byte > 1) {
                tooWide = true;
                return true;
            }
            v |= static_cast<std::uint64_t>(byte & 0x7f) << shift;
            if (!(byte & 0x80)) return true;
        }
    }
    // Little-endian, and all or nothing: with too few bytes left, none is consumed. `bytes` may be
    // at most 8, the width of `v`.
    bool fixed(std::uint64_t& v, int bytes) {
        if (size - at < static_cast<std::size_t>(bytes)) return false;
        v = 0;
        for (int i = 0; i < bytes; ++i) v |= static_cast<std::uint64_t>(data[at++]) << (8 * i);
        return true;
    }
    std::size_t left() const { return size - at; }

    const std::uint8_t* data;
    std::size_t size;
    std::size_t at;
    std::size_t start;
    const char* inside = "a record";  // named when the bytes end inside it
};

namespace {

const char* const kTooWide = "a number longer than 64 bits";

}  // namespace

// Each step below returns on anything but a whole part read.
#define ZV_VARINT(in, v)                                                      \
    do {                                                                      \
        bool tooWide_ = false;                                                \
        if (!(in).varint((v), tooWide_)) return needMore(in);                 \
        if (tooWide_) return malformed((in), kTooWide);                      \
    } while (0)
#define ZV_TRY(step)                                      \
    do {                                                  \
        const Step result_ = (step);                      \
        if (result_ != Step::Record) return result_;      \
    } while (0)

RecordParser::RecordParser(std::uint16_t format, std::uint32_t rulesVersion, std::uint64_t firstByte)
    : format_(format), rekeys_(rulesRekey(rulesVersion)), offset_(firstByte) {}

// On any result but Record, `record` may be partly overwritten and must not be used.
RecordParser::Step RecordParser::next(const std::uint8_t* data, std::size_t size, std::size_t& at, Record& record) {
    Cursor in(data, size, at);
    const auto needMore = [this](const Cursor& c) {
        problem_ = std::string("it ends inside ") + c.inside;
        return Step::NeedMore;
    };
    // Tested before any byte is read, so a call after the end record is Malformed even with no
    // bytes left; callers check ended() first.
    if (ended_) return malformed(in, "a record after the end");
    std::uint64_t head = 0;
    ZV_VARINT(in, head);
    Step step = Step::Record;
    switch (head & kKindMask) {
        case FrameRecord:
            record.kind = Record::Kind::Frame;
            in.inside = "a frame record";
            step = frame(in, head, record.frame);
            break;
        case CheckpointRecord:
            if (head != CheckpointRecord) return malformed(in, "a checkpoint's head carries stray bits");
            record.kind = Record::Kind::Checkpoint;
            in.inside = "a checkpoint record";
            step = checkpoint(in, record.checkpoint);
            break;
        case EndRecord:
            if (head != EndRecord) return malformed(in, "the end record's head carries stray bits");
            record.kind = Record::Kind::End;
            in.inside = "the end record";
            step = end(in, record);
            break;
        case KeyRecord:
            if (format_ < 2) {
                // Rewinds so that the position reported is the head's own first byte, not the one
                // after it.
                in.at = in.start;
                return malformed(in, "a record of unknown kind");
            }
            if (head != KeyRecord) return malformed(in, "a key record's head carries stray bits");
            record.kind = Record::Kind::Key;
            in.inside = "a key record (an epoch, then a key of 16 bytes)";
            step = key(in, record.key);
            break;
    }
    // The steps return a bare NeedMore; the message is made here, from the `inside` set before the
    // step ran.
    if (step == Step::NeedMore) return needMore(in);
    if (step != Step::Record) return step;
    // Uses the old `at`, so it has to come before `at` is moved.
    offset_ += in.at - at;
    at = in.at;
    return Step::Record;
}

RecordParser::Step RecordParser::frame(Cursor& in, std::uint64_t head, Frame& frame) {
    const auto needMore = [](const Cursor&) { return Step::NeedMore; };
    frame.inputs.clear();
    // With a previous step of 16 ms, a head of 20 has the inputs bit set and 20 >> 3 = 2, which
    // unzigzags to +1: a step of 17 ms. The first frame's change counts from 0. The shift leaves
    // 61 bits, so the sum below cannot overflow.
    const std::int64_t change = unzigzag(head >> kStepShift);
    const std::int64_t step = static_cast<std::int64_t>(step_) + change;
    if (step < 0 || step > std::numeric_limits<std::uint32_t>::max()) {
        return malformed(in, "a frame's step outside 0 to 4294967295 ms");
    }
    frame.stepMs = static_cast<std::uint32_t>(step);
    // Play of exactly kMaxPlayMs still passes. This comes before the inputs are read, so an
    // overlong frame is refused even if the rest of it has not arrived.
    if (playedMs_ + frame.stepMs > kMaxPlayMs || frames_ >= kMaxFrames) return Step::TooLong;
    if (head & kHasInputs) {
        std::uint64_t count = 0;
        ZV_VARINT(in, count);
        if (count == 0) return malformed(in, "a frame that says inputs follow, and then none");
        // Each input takes at least a byte: a larger count can only run out of bytes.
        if (count > in.left()) count = in.left() + 1;
        for (std::uint64_t i = 0; i < count; ++i) {
            std::uint64_t inputHead = 0;
            ZV_VARINT(in, inputHead);
            const std::uint64_t kind = inputHead & kInputKindMask;
            const std::uint64_t value = inputHead >> kInputValueShift;
            // Three bits can hold 0 to 7 but only 0 to 4 are kinds, so this must precede the cast
            // to the enum. Likewise the value is checked at full width before it is narrowed: 520
            // is kind 0, value 65.
            if (kind >= kInputKinds) return malformed(in, "an input of unknown kind " + std::to_string(kind));
            Input input;
            input.kind = static_cast<Input::Kind>(kind);
            if (input.kind == Input::Kind::Key && value > kMaxKeyValue) return malformed(in, "a key above 255");
            if (input.kind == Input::Kind::Hidden && value != 0) return malformed(in, "a hidden window with a value");
            if (value > std::numeric_limits<std::uint16_t>::max()) return malformed(in, "an input's value above 65535");
            input.value = static_cast<std::uint16_t>(value);
            // Only a resize carries a second number; other inputs keep a height of 0.
            if (input.kind == Input::Kind::Resize) {
                std::uint64_t height = 0;
                ZV_VARINT(in, height);
                if (height > std::numeric_limits<std::uint16_t>::max()) return malformed(in, "a window height above 65535");
                input.height = static_cast<std::uint16_t>(height);
            }
            frame.inputs.push_back(input);
        }
    }
    // Comes after the last read, because it may mark a key as used and a NeedMore after that would
    // make the retry fail. It comes before the totals grow, because it adds this frame's step
    // itself.
    ZV_TRY(keyedFor(in, frame.stepMs));
    step_ = frame.stepMs;
    playedMs_ += frame.stepMs;
    frames_ += 1;
    return Step::Record;
}

// Changes state only once both checks pass. A step that jumps over several epochs needs a key only
// for the one it lands in: from epoch 0 straight to 2, a key for 1 would be refused. The first
// frame counts as epoch 0 however long its step.
RecordParser::Step RecordParser::keyedFor(Cursor& in, std::uint32_t stepMs) {
    if (!rekeys_) return Step::Record;
    // The game keys epoch 0 as it starts, before its first frame; each later frame, the epoch
    // its play time reaches when that is past the last keyed.
    const std::uint64_t epoch = frames_ == 0 ? 0 : (playedMs_ + stepMs) / kEpochMs;
    const bool due = frames_ == 0 || epoch > lastEpoch_;
    const std::string frame = "frame " + std::to_string(frames_ + 1);
    if (due && !keyPending_) {
        return malformed(in, frame + " plays into epoch " + std::to_string(epoch) + " with no key for it");
    }
    if (keyPending_ && (!due || pendingEpoch_ != epoch)) {
        return malformed(in, "a key for epoch " + std::to_string(pendingEpoch_) + " before " + frame +
                                 ", which plays in epoch " + std::to_string(epoch) +
                                 (due ? "" : ", already keyed"));
    }
    if (due) {
        // Tells a used key for epoch 0 apart from no key used yet, which lastEpoch_ alone cannot.
        keyed_ = true;
        lastEpoch_ = static_cast<std::uint32_t>(epoch);
        keyPending_ = false;
    }
    return Step::Record;
}

RecordParser::Step RecordParser::key(Cursor& in, KeyUse& use) {
    const auto needMore = [](const Cursor&) { return Step::NeedMore; };
    std::uint64_t epoch = 0;
    ZV_VARINT(in, epoch);
    if (epoch > std::numeric_limits<std::uint32_t>::max()) return malformed(in, "a key's epoch above 4294967295");
    // Waits for the whole key before copying, so the loop below needs no end test of its own.
    if (in.left() < use.key.bytes.size()) return Step::NeedMore;
    for (std::uint8_t& b : use.key.bytes) b = in.data[in.at++];
    if (keyPending_) {
        return malformed(in, "a second key (epoch " + std::to_string(epoch) + ") before the frame of the key for epoch " +
                                 std::to_string(pendingEpoch_));
    }
    // Before any key is used, any epoch passes here; keyedFor() then insists that the first
    // frame's is 0.
    if (keyed_ && epoch <= lastEpoch_) {
        return malformed(in, "keys out of order (one for epoch " + std::to_string(epoch) + " after epoch " +
                                 std::to_string(lastEpoch_) + ")");
    }
    use.epoch = static_cast<std::uint32_t>(epoch);
    // The count of frames so far, which is also the zero-based index of the frame this key is for.
    use.frame = frames_;
    keyPending_ = true;
    pendingEpoch_ = use.epoch;
    return Step::Record;
}

RecordParser::Step RecordParser::checkpoint(Cursor& in, Checkpoint& c) {
    const auto needMore = [](const Cursor&) { return Step::NeedMore; };
    ZV_VARINT(in, c.frame);
    ZV_VARINT(in, c.score);
    if (!in.fixed(c.stateHash, 8)) return Step::NeedMore;
    // A checkpoint must name exactly the frames parsed so far. As that count never falls, the
    // first half serves to refuse a second checkpoint for the same frame; hasCheckpoint_ lets one
    // for frame 0 through.
    if ((hasCheckpoint_ && lastCheckpoint_ >= c.frame) || c.frame != frames_) {
        return malformed(in, "checkpoints out of order (one for frame " + std::to_string(c.frame) + " after frame " +
                                 std::to_string(frames_) + ")");
    }
    if (keyPending_) return malformed(in, "a checkpoint between a key and its frame");
    hasCheckpoint_ = true;
    lastCheckpoint_ = c.frame;
    return Step::Record;
}

RecordParser::Step RecordParser::end(Cursor& in, Record& record) {
    const auto needMore = [](const Cursor&) { return Step::NeedMore; };
    std::uint64_t stage = 0;
    std::uint64_t frames = 0;
    ZV_VARINT(in, record.finalScore);
    ZV_VARINT(in, stage);
    ZV_VARINT(in, frames);
    if (stage > std::numeric_limits<std::uint32_t>::max()) return malformed(in, "a final stage above 4294967295");
    record.finalStage = static_cast<std::uint32_t>(stage);
    // The end repeats the frame count, so a stream with frames dropped or added is caught here.
    if (frames != frames_) {
        return malformed(in, "an end that counts " + std::to_string(frames) + " frames where " +
                                 std::to_string(frames_) + " came");
    }
    if (keyPending_) return malformed(in, "a key for epoch " + std::to_string(pendingEpoch_) + " after the last frame");
    ended_ = true;
    return Step::Record;
}

// The position is that of the next unread byte: two bytes into a record that starts at 100, it
// reports 102.
RecordParser::Step RecordParser::malformed(const Cursor& in, std::string what) {
    problem_ = std::move(what) + " at byte " + std::to_string(offset_ + (in.at - in.start));
    return Step::Malformed;
}

#undef ZV_VARINT
#undef ZV_TRY

}  // namespace replay
