/*
 * Turns a replay's bytes into a Replay, or refuses them with a reason and a sentence. decode
 * checks size, magic and format version, then Parser walks once through header, records and
 * checksum field, moving the position at_ forward. The checksum is compared after that walk,
 * because its outcome decides how a failed parse is reported. readFile loads a bounded number of
 * bytes and hands them to decode.
 */
#include "replay/ReplayReader.h"

#include "replay/RecordParser.h"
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

// The header, then the records through the RecordParser, then the checksum.
class Parser {
public:
    // Needs at least the magic and the two format bytes in data: at_ starts behind them, and size_
    // - at_ would wrap on anything shorter. decode refuses such input first.
    Parser(const std::uint8_t* data, std::size_t size, std::uint16_t format) : data_(data), size_(size), format_(format) {}

    // The whole file after the format version, through the checksum.
    Parse run(Replay& replay);
    // Until this is true, replay.rulesVersion may still hold its default, so decode must not judge
    // it.
    bool headerRead() const { return headerRead_; }
    // Empty when one of this class's own reads ran out of bytes, or when the play was too long;
    // decode then uses words of its own.
    const std::string& problem() const { return problem_; }

private:
    Parse header(Replay& replay);
    Parse varint(std::uint64_t& v);
    Parse fixed(std::uint64_t& v, int bytes);
    Parse text(std::string& s, std::size_t limit, const char* what);
    Parse malformed(std::string what);

    const std::uint8_t* data_;
    std::size_t size_;
    std::uint16_t format_;
    std::size_t at_ = sizeof kMagic + 2;
    bool headerRead_ = false;
    std::string problem_;
};

// Passes any result but Complete straight up to the caller. The step is evaluated once, which
// matters because it moves at_.
#define ZV_TRY(step)                                    \
    do {                                                \
        const Parse result_ = (step);                   \
        if (result_ != Parse::Complete) return result_; \
    } while (0)

Parse Parser::run(Replay& replay) {
    ZV_TRY(header(replay));
    // The layout of the records depends on the format, so the pair is checked before the first
    // record. An unknown rules version may fail here too, but decode looks at the version's range
    // before it reports this result.
    if (format_ != formatForRules(replay.rulesVersion)) {
        return malformed("a replay of rules version " + std::to_string(replay.rulesVersion) + " in format version " +
                         std::to_string(format_));
    }
    RecordParser records(format_, replay.rulesVersion, at_);
    Record record;
    // ended() is asked before a record is read, so the end record's score and stage are still
    // stored below before the loop stops.
    while (!records.ended()) {
        switch (records.next(data_, size_, at_, record)) {
            case RecordParser::Step::Record: break;
            // The whole input is already in memory, so a request for more bytes can only mean that
            // it ends too early.
            case RecordParser::Step::NeedMore: problem_ = records.problem(); return Parse::OutOfBytes;
            case RecordParser::Step::Malformed: problem_ = records.problem(); return Parse::Malformed;
            case RecordParser::Step::TooLong: return Parse::TooLong;
        }
        switch (record.kind) {
            case Record::Kind::Frame: replay.frames.push_back(std::move(record.frame)); break;
            case Record::Kind::Checkpoint: replay.checkpoints.push_back(record.checkpoint); break;
            case Record::Kind::Key: replay.keys.push_back(record.key); break;
            case Record::Kind::End:
                replay.finalScore = record.finalScore;
                replay.finalStage = record.finalStage;
                break;
        }
    }
    std::uint64_t crc = 0;
    // Read to move at_ past the checksum and to show that it is there; decode does the comparing.
    ZV_TRY(fixed(crc, 4));
    // decode takes the file's last four bytes as the checksum, so added bytes mostly fail there.
    // This catches a file whose last four bytes match although its end record came earlier.
    if (at_ != size_) return malformed("bytes after the checksum");
    return Parse::Complete;
}

// The order of the fields must stay that of the ReplayWriter constructor, which writes them.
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

// Seven bits a byte, the lowest group first, with the high bit set while more follow. The bytes
// 0xAC 0x02 give 44 + (2 << 7) = 300.
Parse Parser::varint(std::uint64_t& v) {
    v = 0;
    // Ends at shift 63 at the latest: a tenth byte with its high bit set is above 1 and refused,
    // so the shift never reaches the width of the type.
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
    // Checked before anything is read, so a short input leaves both v and at_ as they were.
    if (size_ - at_ < static_cast<std::size_t>(bytes)) return Parse::OutOfBytes;
    v = 0;
    for (int i = 0; i < bytes; ++i) v |= static_cast<std::uint64_t>(data_[at_++]) << (8 * i);
    return Parse::Complete;
}

Parse Parser::text(std::string& s, std::size_t limit, const char* what) {
    std::uint64_t length = 0;
    ZV_TRY(varint(length));
    // The limit comes before the bytes left, so an absurd length is malformed even in a short
    // file, and no large string is ever allocated for it.
    if (length > limit) return malformed(std::string("a ") + what + " longer than " + std::to_string(limit) + " bytes");
    if (size_ - at_ < length) return Parse::OutOfBytes;
    s.assign(reinterpret_cast<const char*>(data_ + at_), static_cast<std::size_t>(length));
    at_ += static_cast<std::size_t>(length);
    return Parse::Complete;
}

// at_ has already passed the bytes just read, so the message names where reading stopped, not
// where the bad value began.
Parse Parser::malformed(std::string what) {
    problem_ = std::move(what) + " at byte " + std::to_string(at_);
    return Parse::Malformed;
}

#undef ZV_TRY

// Builds a fresh result, so a half-filled replay from a failed parse is not handed to the caller.
ReadResult refuse(ReadError error, std::string message) {
    ReadResult result;
    result.error = error;
    result.message = std::move(message);
    return result;
}

// Each byte is widened before its shift: as a signed int, a top byte of 0x80 or more would not fit
// when shifted by 24.
std::uint32_t le32(const std::uint8_t* p) {
    return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
           static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}

const std::string kTooLong = "The replay holds more than two hours of play.";

}  // namespace

ReadResult decode(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return refuse(ReadError::Empty, "The replay is empty.");
    if (size > kMaxFileBytes) {
        return refuse(ReadError::TooLarge, "The replay is larger than the " + std::to_string(kMaxFileBytes) +
                                               " bytes a replay may have.");
    }
    // Compares only the bytes there are: a two-byte file that matches the magic's start passes
    // here and is then refused as truncated, not as some other kind of file.
    const std::size_t magicBytes = size < sizeof kMagic ? size : sizeof kMagic;
    if (std::memcmp(data, kMagic, magicBytes) != 0) {
        return refuse(ReadError::WrongMagic, "This is not a Zolga Virade replay: it does not start with ZVR.");
    }
    const char* const cutShort = "The replay is cut short: it ends before its end and checksum.";
    if (size < sizeof kMagic + 2) return refuse(ReadError::Truncated, cutShort);
    const unsigned format = data[4] | data[5] << 8;
    if (format < kOldestFormatVersion || format > kFormatVersion) {
        return refuse(ReadError::FormatVersion, "The replay is in format version " + std::to_string(format) +
                                                    "; this game reads format versions " +
                                                    std::to_string(kOldestFormatVersion) + " to " +
                                                    std::to_string(kFormatVersion) + ".");
    }
    ReadResult result;
    Parser parser(data, size, static_cast<std::uint16_t>(format));
    const Parse parse = parser.run(result.replay);
    // The checksum is the file's last four bytes when the file is whole. When they do not
    // match, a parse that ran out of bytes means the end is missing, anything else damage.
    const bool intact = size >= 4 && le32(data + size - 4) == checksum(data, size - 4);
    // A mismatch outranks whatever the parse found, so records that look malformed or too long
    // because of damaged bytes are reported as damage.
    if (!intact) {
        if (parse == Parse::OutOfBytes) return refuse(ReadError::Truncated, cutShort);
        return refuse(ReadError::BadChecksum, "The replay is damaged: its checksum does not match its contents.");
    }
    const std::uint32_t rules = result.replay.rulesVersion;
    // Comes before the parse result, because an unknown rules version can also make run fail on
    // the format, and the version is the more useful reason.
    if (parser.headerRead() && (rules < kOldestRulesVersion || rules > kRulesVersion)) {
        return refuse(ReadError::RulesVersion, "The replay was made under rules version " + std::to_string(rules) +
                                                   "; this game plays rules versions " +
                                                   std::to_string(kOldestRulesVersion) + " to " +
                                                   std::to_string(kRulesVersion) + ".");
    }
    switch (parse) {
        case Parse::Complete: return result;
        case Parse::TooLong: return refuse(ReadError::TooLong, kTooLong);
        // The checksum matched, so the file was not cut short: its own layout asks for more bytes
        // than it has.
        case Parse::OutOfBytes:
            return refuse(ReadError::Malformed, "The replay is malformed: " +
                                                    (parser.problem().empty() ? std::string("it ends inside a record")
                                                                              : parser.problem()) +
                                                    ".");
        case Parse::Malformed: break;
    }
    return refuse(ReadError::Malformed, "The replay is malformed: " + parser.problem() + ".");
}

ReadResult readFile(const std::string& path) {
    // Not blocking: opening a pipe for reading would wait for a writer.
    const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return refuse(ReadError::CannotOpen, std::string("The file cannot be opened: ") + std::strerror(errno) + ".");
    // Closes the descriptor on every way out, including an exception from the vector's allocation.
    struct Closer {
        int fd;
        ~Closer() { close(fd); }
    } closer{fd};
    struct stat info {};
    // Asks about the open descriptor, not the path, so the file checked is the file read.
    if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        return refuse(ReadError::NotRegularFile, "The file is not a regular file.");
    }
    // One byte more than a replay may have is enough to refuse a larger file.
    const auto size = static_cast<std::uint64_t>(info.st_size);
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(std::min(size, kMaxFileBytes)) + 1);
    std::size_t got = 0;
    // read may give fewer bytes than asked, so it is repeated until the buffer is full or the file
    // ends. An interrupted call is simply tried again.
    while (got < bytes.size()) {
        const ssize_t n = read(fd, bytes.data() + got, bytes.size() - got);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return refuse(ReadError::CannotOpen, std::string("The file cannot be read: ") + std::strerror(errno) + ".");
        if (n == 0) break;
        got += static_cast<std::size_t>(n);
    }
    // Passes the count really read, since the file may have shrunk after its size was taken. An
    // empty file gives 0, which decode refuses as Empty.
    return decode(bytes.data(), got);
}

}  // namespace replay
