#include "replay/ReplayReader.h"

#include "replay/Records.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <limits>

namespace replay {

using namespace records;

namespace {

// How far a parse got: the file's checksum then decides between truncated, damaged and
// malformed.
enum class Parse { Complete, OutOfBytes, Malformed, TooLong };

class Parser {
public:
    Parser(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}

    // The whole file after the format version, through the checksum.
    Parse run(Replay& replay);
    bool headerRead() const { return headerRead_; }
    const std::string& problem() const { return problem_; }

private:
    Parse header(Replay& replay);
    Parse frame(std::uint64_t head, Replay& replay);
    Parse input(Frame& frame);
    Parse checkpoint(Replay& replay);
    Parse end(Replay& replay);
    Parse varint(std::uint64_t& v);
    Parse fixed(std::uint64_t& v, int bytes);
    Parse text(std::string& s, std::size_t limit, const char* what);
    Parse malformed(std::string what);

    const std::uint8_t* data_;
    std::size_t size_;
    std::size_t at_ = sizeof kMagic + 2;
    bool headerRead_ = false;
    std::uint32_t step_ = 0;
    std::uint64_t playedMs_ = 0;
    std::string problem_;
};

#define ZV_TRY(step)                                    \
    do {                                                \
        const Parse result_ = (step);                   \
        if (result_ != Parse::Complete) return result_; \
    } while (0)

Parse Parser::run(Replay& replay) {
    ZV_TRY(header(replay));
    for (;;) {
        const std::size_t recordAt = at_;
        std::uint64_t head = 0;
        ZV_TRY(varint(head));
        switch (head & kKindMask) {
            case FrameRecord: ZV_TRY(frame(head, replay)); break;
            case CheckpointRecord:
                if (head != CheckpointRecord) return malformed("a checkpoint's head carries stray bits");
                ZV_TRY(checkpoint(replay));
                break;
            case EndRecord:
                if (head != EndRecord) return malformed("the end record's head carries stray bits");
                return end(replay);
            default: at_ = recordAt; return malformed("a record of unknown kind");
        }
    }
}

Parse Parser::header(Replay& replay) {
    std::uint64_t v = 0;
    ZV_TRY(fixed(v, 4));
    replay.rulesVersion = static_cast<std::uint32_t>(v);
    ZV_TRY(fixed(replay.seed, 8));
    ZV_TRY(text(replay.gameVersion, kMaxGameVersionBytes, "game version"));
    ZV_TRY(text(replay.token, kMaxTokenBytes, "token"));
    headerRead_ = true;
    return Parse::Complete;
}

Parse Parser::frame(std::uint64_t head, Replay& replay) {
    const std::int64_t change = unzigzag(head >> kStepShift);
    const std::int64_t step = static_cast<std::int64_t>(step_) + change;
    if (step < 0 || step > std::numeric_limits<std::uint32_t>::max()) {
        return malformed("a frame's step outside 0 to 4294967295 ms");
    }
    step_ = static_cast<std::uint32_t>(step);
    playedMs_ += step_;
    if (playedMs_ > kMaxPlayMs || replay.frames.size() >= kMaxFrames) return Parse::TooLong;
    Frame& frame = replay.frames.emplace_back();
    frame.stepMs = step_;
    if (!(head & kHasInputs)) return Parse::Complete;
    std::uint64_t count = 0;
    ZV_TRY(varint(count));
    if (count == 0) return malformed("a frame that says inputs follow, and then none");
    // Each input takes at least a byte: a larger count can only run out of bytes.
    if (count > size_ - at_) count = size_ - at_ + 1;
    for (std::uint64_t i = 0; i < count; ++i) ZV_TRY(input(frame));
    return Parse::Complete;
}

Parse Parser::input(Frame& frame) {
    std::uint64_t head = 0;
    ZV_TRY(varint(head));
    const std::uint64_t kind = head & kInputKindMask;
    const std::uint64_t value = head >> kInputValueShift;
    if (kind >= kInputKinds) return malformed("an input of unknown kind " + std::to_string(kind));
    Input input;
    input.kind = static_cast<Input::Kind>(kind);
    if (input.kind == Input::Kind::Key && value > kMaxKeyValue) return malformed("a key above 255");
    if (input.kind == Input::Kind::Hidden && value != 0) return malformed("a hidden window with a value");
    if (value > std::numeric_limits<std::uint16_t>::max()) return malformed("an input's value above 65535");
    input.value = static_cast<std::uint16_t>(value);
    if (input.kind == Input::Kind::Resize) {
        std::uint64_t height = 0;
        ZV_TRY(varint(height));
        if (height > std::numeric_limits<std::uint16_t>::max()) return malformed("a window height above 65535");
        input.height = static_cast<std::uint16_t>(height);
    }
    frame.inputs.push_back(input);
    return Parse::Complete;
}

Parse Parser::checkpoint(Replay& replay) {
    Checkpoint c;
    ZV_TRY(varint(c.frame));
    ZV_TRY(varint(c.score));
    ZV_TRY(fixed(c.stateHash, 8));
    const bool repeated = !replay.checkpoints.empty() && replay.checkpoints.back().frame >= c.frame;
    if (repeated || c.frame != replay.frames.size()) {
        return malformed("checkpoints out of order (one for frame " + std::to_string(c.frame) + " after frame " +
                         std::to_string(replay.frames.size()) + ")");
    }
    replay.checkpoints.push_back(c);
    return Parse::Complete;
}

Parse Parser::end(Replay& replay) {
    std::uint64_t stage = 0;
    std::uint64_t frames = 0;
    ZV_TRY(varint(replay.finalScore));
    ZV_TRY(varint(stage));
    ZV_TRY(varint(frames));
    if (stage > std::numeric_limits<std::uint32_t>::max()) return malformed("a final stage above 4294967295");
    replay.finalStage = static_cast<std::uint32_t>(stage);
    if (frames != replay.frames.size()) {
        return malformed("an end that counts " + std::to_string(frames) + " frames where " +
                         std::to_string(replay.frames.size()) + " came");
    }
    std::uint64_t crc = 0;
    ZV_TRY(fixed(crc, 4));
    if (at_ != size_) return malformed("bytes after the checksum");
    return Parse::Complete;
}

Parse Parser::varint(std::uint64_t& v) {
    v = 0;
    for (unsigned shift = 0;; shift += 7) {
        if (at_ == size_) return Parse::OutOfBytes;
        const std::uint8_t byte = data_[at_++];
        // The tenth byte holds the 64th bit alone.
        if (shift == 63 && byte > 1) return malformed("a number longer than 64 bits");
        v |= static_cast<std::uint64_t>(byte & 0x7f) << shift;
        if (!(byte & 0x80)) return Parse::Complete;
    }
}

Parse Parser::fixed(std::uint64_t& v, int bytes) {
    if (size_ - at_ < static_cast<std::size_t>(bytes)) return Parse::OutOfBytes;
    v = 0;
    for (int i = 0; i < bytes; ++i) v |= static_cast<std::uint64_t>(data_[at_++]) << (8 * i);
    return Parse::Complete;
}

Parse Parser::text(std::string& s, std::size_t limit, const char* what) {
    std::uint64_t length = 0;
    ZV_TRY(varint(length));
    if (length > limit) return malformed(std::string("a ") + what + " longer than " + std::to_string(limit) + " bytes");
    if (size_ - at_ < length) return Parse::OutOfBytes;
    s.assign(reinterpret_cast<const char*>(data_ + at_), static_cast<std::size_t>(length));
    at_ += static_cast<std::size_t>(length);
    return Parse::Complete;
}

Parse Parser::malformed(std::string what) {
    problem_ = std::move(what) + " at byte " + std::to_string(at_);
    return Parse::Malformed;
}

#undef ZV_TRY

ReadResult refuse(ReadError error, std::string message) {
    ReadResult result;
    result.error = error;
    result.message = std::move(message);
    return result;
}

std::uint32_t le32(const std::uint8_t* p) {
    return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
           static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}

const std::string kTooLong = "The replay holds more than two hours of play.";

}  // namespace

ReadResult decode(const std::uint8_t* data, std::size_t size, std::uint32_t rulesVersion) {
    if (size == 0) return refuse(ReadError::Empty, "The replay is empty.");
    if (size > kMaxFileBytes) {
        return refuse(ReadError::TooLarge, "The replay is larger than the " + std::to_string(kMaxFileBytes) +
                                               " bytes a replay may have.");
    }
    const std::size_t magicBytes = size < sizeof kMagic ? size : sizeof kMagic;
    if (std::memcmp(data, kMagic, magicBytes) != 0) {
        return refuse(ReadError::WrongMagic, "This is not a Zolga Virade replay: it does not start with ZVR.");
    }
    const char* const cutShort = "The replay is cut short: it ends before its end and checksum.";
    if (size < sizeof kMagic + 2) return refuse(ReadError::Truncated, cutShort);
    const unsigned format = data[4] | data[5] << 8;
    if (format != kFormatVersion) {
        return refuse(ReadError::FormatVersion, "The replay is in format version " + std::to_string(format) +
                                                    "; this game reads format version " +
                                                    std::to_string(kFormatVersion) + ".");
    }
    ReadResult result;
    Parser parser(data, size);
    const Parse parse = parser.run(result.replay);
    // The checksum is the file's last four bytes when the file is whole. When they do not
    // match, a parse that ran out of bytes means the end is missing, anything else damage.
    const bool intact = size >= 4 && le32(data + size - 4) == checksum(data, size - 4);
    if (!intact) {
        if (parse == Parse::OutOfBytes) return refuse(ReadError::Truncated, cutShort);
        return refuse(ReadError::BadChecksum, "The replay is damaged: its checksum does not match its contents.");
    }
    if (parser.headerRead() && result.replay.rulesVersion != rulesVersion) {
        return refuse(ReadError::RulesVersion,
                      "The replay was made under rules version " + std::to_string(result.replay.rulesVersion) +
                          "; this game plays rules version " + std::to_string(rulesVersion) + ".");
    }
    switch (parse) {
        case Parse::Complete: return result;
        case Parse::TooLong: return refuse(ReadError::TooLong, kTooLong);
        case Parse::OutOfBytes:
            return refuse(ReadError::Malformed, "The replay is malformed: it ends inside a record.");
        case Parse::Malformed: break;
    }
    return refuse(ReadError::Malformed, "The replay is malformed: " + parser.problem() + ".");
}

ReadResult readFile(const std::string& path, std::uint32_t rulesVersion) {
    // Not blocking: opening a pipe for reading would wait for a writer.
    const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return refuse(ReadError::CannotOpen, std::string("The file cannot be opened: ") + std::strerror(errno) + ".");
    struct Closer {
        int fd;
        ~Closer() { close(fd); }
    } closer{fd};
    struct stat info {};
    if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        return refuse(ReadError::NotRegularFile, "The file is not a regular file.");
    }
    // One byte more than a replay may have is enough to refuse a larger file.
    const auto size = static_cast<std::uint64_t>(info.st_size);
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(std::min(size, kMaxFileBytes)) + 1);
    std::size_t got = 0;
    while (got < bytes.size()) {
        const ssize_t n = read(fd, bytes.data() + got, bytes.size() - got);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return refuse(ReadError::CannotOpen, std::string("The file cannot be read: ") + std::strerror(errno) + ".");
        if (n == 0) break;
        got += static_cast<std::size_t>(n);
    }
    return decode(bytes.data(), got, rulesVersion);
}

}  // namespace replay
