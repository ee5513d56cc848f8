#include "replay/ReplayReader.h"
#include "replay/ReplayWriter.h"
#include "replay/Records.h"

#include "../support/SyntheticReplay.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using namespace replay;
using Bytes = std::vector<std::uint8_t>;

ReadResult decodeBytes(const Bytes& bytes) { return decode(bytes.data(), bytes.size()); }

// The worked example of docs/replay-format.md, byte for byte.
const Bytes kExample = {
    0x5a, 0x56, 0x52, 0x1a, 0x01, 0x00, 0x01, 0x00, 0x00, 0x00, 0xef, 0xcd, 0xab, 0x89,
    0x67, 0x45, 0x23, 0x01, 0x05, 0x31, 0x2e, 0x30, 0x2e, 0x30, 0x00, 0x84, 0x02, 0x01,
    0xb1, 0x06, 0x10, 0x04, 0x01, 0x80, 0x02, 0x01, 0x03, 0x96, 0x01, 0x88, 0x77, 0x66,
    0x55, 0x44, 0x33, 0x22, 0x11, 0x02, 0x96, 0x01, 0x01, 0x03, 0x3f, 0x4c, 0xb9, 0x9e,
};

Replay exampleReplay() {
    Replay r;
    r.rulesVersion = 1;
    r.gameVersion = "1.0.0";
    r.seed = 0x0123456789abcdefu;
    r.frames = {{16, {{Input::Kind::SpecialDown, 102, 0}}}, {17, {}}, {17, {{Input::Kind::Key, ' ', 0}}}};
    r.checkpoints = {{3, 150, 0x1122334455667788u}};
    r.finalScore = 150;
    r.finalStage = 1;
    return r;
}

TEST(ReplayTest, WritesTheDocumentedExampleAndReadsItBack) {
    EXPECT_EQ(encode(exampleReplay()), kExample);
    const ReadResult read = decode(kExample.data(), kExample.size());
    ASSERT_TRUE(read.ok()) << read.message;
    EXPECT_EQ(read.replay, exampleReplay());
}

TEST(ReplayTest, RoundTripsEveryFieldAtItsLimits) {
    Replay r;
    r.rulesVersion = kOldestRulesVersion;
    r.gameVersion = std::string(kMaxGameVersionBytes, 'v');
    r.seed = ~std::uint64_t{0};
    r.token = std::string("\0\xff token", 8) + std::string(kMaxTokenBytes - 8, 't');
    r.frames = {
        {0, {{Input::Kind::Key, 255, 0}, {Input::Kind::Key, 0, 0}, {Input::Kind::Hidden, 0, 0}}},
        {static_cast<std::uint32_t>(kMaxPlayMs), {{Input::Kind::SpecialDown, 65535, 0}, {Input::Kind::SpecialUp, 0, 0}}},
        {0, {{Input::Kind::Resize, 65535, 0}, {Input::Kind::Resize, 0, 65535}}},
        {0, {}},
    };
    r.checkpoints = {{0, 0, 0}, {2, ~std::uint64_t{0}, ~std::uint64_t{0}}, {4, 1, 1}};
    r.finalScore = ~std::uint64_t{0};
    r.finalStage = 4294967295u;
    const Bytes bytes = encode(r);
    const ReadResult read = decodeBytes(bytes);
    ASSERT_TRUE(read.ok()) << read.message;
    EXPECT_EQ(read.replay, r);

    // A game that ended before its first frame is a replay too.
    Replay none;
    none.rulesVersion = kRulesVersion;
    const ReadResult empty = decodeBytes(encode(none));
    ASSERT_TRUE(empty.ok()) << empty.message;
    EXPECT_EQ(empty.replay, none);
}

TEST(ReplayTest, RoundTripsThroughAFile) {
    const Replay game = synthetic::game(30);
    const std::string path = ::testing::TempDir() + "/round-trip.zvr";
    const Bytes bytes = encode(game);
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                static_cast<std::streamsize>(bytes.size()));
    const ReadResult read = readFile(path);
    ASSERT_TRUE(read.ok()) << read.message;
    EXPECT_EQ(read.replay, game);
    std::remove(path.c_str());
}

// Only changes are stored: an idle frame at the last frame's step, or a step within 7 ms
// of it, is one byte; a realistic minute stays under 10 KB.
TEST(ReplayTest, StoresFramesCompactly) {
    ReplayWriter writer(kOldestRulesVersion, "1.0.0", 1);
    writer.frame(16);
    for (const std::uint32_t step : {16u, 17u, 16u, 23u, 16u}) {
        const std::size_t before = writer.size();
        writer.frame(step);
        EXPECT_EQ(writer.size() - before, 1u) << "a frame of " << step << " ms";
    }
    const Bytes minute = encode(synthetic::game(60));
    EXPECT_LE(minute.size(), 10u * 1024u);
}

TEST(ReplayTest, TheWriterRefusesWhatTheFormatCannotHold) {
    EXPECT_THROW(ReplayWriter(1, std::string(kMaxGameVersionBytes + 1, 'v'), 0), std::invalid_argument);
    EXPECT_THROW(ReplayWriter(1, "1.0.0", 0, std::string(kMaxTokenBytes + 1, 't')), std::invalid_argument);
    ReplayWriter writer(1, "1.0.0", 0);
    EXPECT_THROW(writer.frame(16, {{Input::Kind::Key, 256, 0}}), std::invalid_argument);
    EXPECT_THROW(writer.frame(16, {{static_cast<Input::Kind>(5), 0, 0}}), std::invalid_argument);
    writer.checkpoint(0, 0);
    EXPECT_THROW(writer.checkpoint(0, 0), std::invalid_argument);
    writer.finish(0, 1);
    EXPECT_THROW(writer.frame(16), std::invalid_argument);
    Replay misordered = exampleReplay();
    misordered.checkpoints = {{2, 0, 0}, {1, 0, 0}};
    EXPECT_THROW(encode(misordered), std::invalid_argument);
}

// --- Spoiled files.

// The bytes and a checksum that fits them: a file that is intact, whatever it says.
Bytes withChecksum(Bytes bytes) {
    const std::uint32_t crc = records::checksum(bytes.data(), bytes.size());
    for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<std::uint8_t>(crc >> (8 * i)));
    return bytes;
}

// A header with no game version, rules version 1, seed 0, and then the given bytes.
Bytes headed(const Bytes& rest) {
    Bytes bytes = {'Z', 'V', 'R', 0x1a, 1, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    bytes.insert(bytes.end(), rest.begin(), rest.end());
    return bytes;
}

// A whole header, then the given records, sealed: intact, but saying what the format
// does not allow.
Bytes sealed(const Bytes& records) {
    Bytes body = {0x00, 0x00};  // no game version, no token
    body.insert(body.end(), records.begin(), records.end());
    return withChecksum(headed(body));
}

// The same under rules 2 (format 2, whose records carry keys).
Bytes sealedKeyed(const Bytes& records, std::uint8_t rules = 2) {
    Bytes bytes = sealed(records);
    bytes.resize(bytes.size() - 4);
    bytes[4] = 2;
    bytes[6] = rules;
    return withChecksum(bytes);
}

// A key record: its head, the epoch (below 128) and `length` bytes of key.
Bytes keyRecord(std::uint8_t epoch, std::size_t length = 16) {
    Bytes b = {0x03, epoch};
    b.insert(b.end(), length, 0xab);
    return b;
}

Bytes joined(std::initializer_list<Bytes> parts) {
    Bytes all;
    for (const Bytes& part : parts) all.insert(all.end(), part.begin(), part.end());
    return all;
}

Bytes withByte(Bytes bytes, std::size_t at, std::uint8_t value) {
    bytes.at(at) = value;
    return bytes;
}

Bytes cut(const Bytes& bytes, std::size_t keep) { return Bytes(bytes.begin(), bytes.begin() + keep); }

Bytes spanning(std::uint32_t frames, std::uint32_t stepMs) {
    ReplayWriter writer(kOldestRulesVersion, "1.0.0", 5);
    for (std::uint32_t i = 0; i < frames; ++i) writer.frame(stepMs);
    return writer.finish(0, 1);
}

// A game recorded to the last frame the writer takes is read back: by frames at the
// highest frame rate, by play time, and by size with many inputs a frame.
TEST(ReplayTest, TheWriterTakesFramesUpToTheLongestFileTheReaderTakes) {
    const std::vector<Input> manyKeys(64, Input{Input::Kind::Key, 'x', 0});
    struct Case {
        const char* what;
        std::uint32_t stepMs;
        std::vector<Input> inputs;
        std::uint64_t frames;  // where it stops, or 0 where its size says
    } cases[] = {{"frames", 1, {}, kMaxFrames}, {"play time", 1000, {}, kMaxPlayMs / 1000}, {"bytes", 4, manyKeys, 0}};
    for (const Case& c : cases) {
        ReplayWriter writer(kOldestRulesVersion, "1.0", 7, "token");
        while (writer.takes(c.stepMs, c.inputs)) writer.frame(c.stepMs, c.inputs);
        writer.checkpoint(1, 2);
        const std::vector<std::uint8_t> bytes = writer.finish(1, 1);
        const ReadResult read = decode(bytes.data(), bytes.size());
        EXPECT_TRUE(read.ok()) << c.what << ": " << read.message;
        // It stopped at the limit, not well short of it.
        if (c.frames) {
            EXPECT_EQ(writer.frames(), c.frames) << c.what;
        } else {
            EXPECT_GT(bytes.size(), kMaxFileBytes - 4096) << c.what;
        }
    }
}

TEST(ReplayTest, RefusesEachKindOfSpoiledFileWithItsReason) {
    Replay otherRules = exampleReplay();
    otherRules.rulesVersion = 42;
    const Bytes good = encode(synthetic::game(10));
    const std::uint8_t eight[8] = {};
    Bytes checkpointBody = {0x01, 0x00, 0x00};
    checkpointBody.insert(checkpointBody.end(), eight, eight + 8);

    struct Case {
        const char* what;
        Bytes bytes;
        ReadError error;
        const char* says;  // a part of the sentence
    };
    const Case cases[] = {
        {"no bytes", {}, ReadError::Empty, "empty"},
        {"over 4 MB", withByte(Bytes(kMaxFileBytes + 1, 0), 0, 'Z'), ReadError::TooLarge, "4194304 bytes"},
        {"another file kind", {'P', 'K', 3, 4, 0, 0, 0, 0}, ReadError::WrongMagic, "not a Zolga Virade replay"},
        {"a magic's first byte alone", {'Z'}, ReadError::Truncated, "cut short"},
        {"the magic alone", cut(good, 4), ReadError::Truncated, "cut short"},
        {"cut inside the header", cut(good, 12), ReadError::Truncated, "cut short"},
        {"cut in the frames", cut(good, good.size() / 2), ReadError::Truncated, "cut short"},
        {"the checksum's last byte missing", cut(good, good.size() - 1), ReadError::Truncated, "cut short"},
        {"a byte changed", withByte(good, good.size() / 2, good[good.size() / 2] ^ 0x10), ReadError::BadChecksum,
         "checksum"},
        {"a newer format", withByte(good, 4, 3), ReadError::FormatVersion, "format version 3; this game reads format versions 1 to 2"},
        {"other rules", encode(otherRules), ReadError::RulesVersion, "rules version 42; this game plays rules versions 1 to 2"},
        {"over two hours of play", spanning(121, 60000), ReadError::TooLong, "two hours"},
        {"over two hours of frames", spanning(kMaxFrames + 1, 0), ReadError::TooLong, "two hours"},
        {"a varint over 64 bits", sealed({0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0x02}),
         ReadError::Malformed, "longer than 64 bits"},
        {"an unknown input kind", sealed({0x04, 0x01, 0x05, 0x02, 0x00, 0x01, 0x01}), ReadError::Malformed,
         "unknown kind 5"},
        {"a key above 255", sealed({0x04, 0x01, 0x80, 0x10, 0x02, 0x00, 0x01, 0x01}), ReadError::Malformed,
         "key above 255"},
        {"an unknown record kind", sealed({0x03}), ReadError::Malformed, "unknown kind"},
        {"checkpoints out of order", sealed([&] {
             Bytes b = {0x00, 0x00};  // two frames
             b.insert(b.end(), checkpointBody.begin(), checkpointBody.end());  // one for frame 0
             return b;
         }()),
         ReadError::Malformed, "checkpoints out of order"},
        {"two checkpoints at one frame", sealed([&] {
             Bytes b = checkpointBody;
             b.insert(b.end(), checkpointBody.begin(), checkpointBody.end());
             return b;
         }()),
         ReadError::Malformed, "checkpoints out of order"},
        {"an end counting other frames", sealed({0x00, 0x02, 0x00, 0x01, 0x02}), ReadError::Malformed,
         "counts 2 frames where 1 came"},
        {"bytes after the checksum", sealed({0x02, 0x00, 0x01, 0x00, 1, 2, 3, 4}), ReadError::Malformed,
         "after the checksum"},
        // The token's length takes in the checksum: the records' start is past the end.
        {"no room for records", withChecksum(headed({0x00, 0x04})), ReadError::Malformed, "ends inside a record"},
        {"a game version too long", withChecksum(headed({kMaxGameVersionBytes + 1, 'v', 'v'})), ReadError::Malformed,
         "game version longer than 64 bytes"},
        // Keys (rules 2): each frame that reaches a new epoch has its key just before it.
        // Frames of 0 ms stay in epoch 0; the end is 0x02, score 0, stage 1, its frames.
        {"a format 2 file of rules 1", sealedKeyed({0x02, 0x00, 0x01, 0x00}, 1), ReadError::Malformed,
         "a replay of rules version 1 in format version 2"},
        {"a frame with no key", sealedKeyed({0x00, 0x02, 0x00, 0x01, 0x01}), ReadError::Malformed,
         "frame 1 plays into epoch 0 with no key for it"},
        {"a key of another epoch", sealedKeyed(joined({keyRecord(1), {0x00, 0x02, 0x00, 0x01, 0x01}})),
         ReadError::Malformed, "a key for epoch 1 before frame 1, which plays in epoch 0"},
        {"a key where none is due", sealedKeyed(joined({keyRecord(0), {0x00}, keyRecord(1), {0x00, 0x02, 0x00, 0x01, 0x02}})),
         ReadError::Malformed, "a key for epoch 1 before frame 2, which plays in epoch 0, already keyed"},
        {"keys out of order", sealedKeyed(joined({keyRecord(0), {0x00}, keyRecord(0), {0x00, 0x02, 0x00, 0x01, 0x02}})),
         ReadError::Malformed, "keys out of order (one for epoch 0 after epoch 0)"},
        {"a key after the last frame", sealedKeyed(joined({keyRecord(0), {0x00}, keyRecord(1), {0x02, 0x00, 0x01, 0x01}})),
         ReadError::Malformed, "a key for epoch 1 after the last frame"},
        {"a key cut short", sealedKeyed(keyRecord(0, 8)), ReadError::Malformed,
         "ends inside a key record (an epoch, then a key of 16 bytes)"},
    };
    for (const Case& c : cases) {
        const ReadResult read = decodeBytes(c.bytes);
        EXPECT_EQ(read.error, c.error) << c.what << ": " << read.message;
        EXPECT_NE(read.message.find(c.says), std::string::npos) << c.what << ": " << read.message;
        EXPECT_TRUE(read.replay.frames.empty()) << c.what;
    }
}

TEST(ReplayTest, RefusesWhatIsNotAReadableRegularFile) {
    const ReadResult folder = readFile(::testing::TempDir());
    EXPECT_EQ(folder.error, ReadError::NotRegularFile) << folder.message;
    EXPECT_NE(folder.message.find("not a regular file"), std::string::npos);
    const ReadResult missing = readFile(::testing::TempDir() + "/no-such-replay.zvr");
    EXPECT_EQ(missing.error, ReadError::CannotOpen) << missing.message;
    // A pipe with no writer: refused at once, not waited on.
    const std::string fifo = ::testing::TempDir() + "/replay-pipe";
    std::remove(fifo.c_str());
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const ReadResult pipe = readFile(fifo);
    EXPECT_EQ(pipe.error, ReadError::NotRegularFile) << pipe.message;
    std::remove(fifo.c_str());
    const ReadResult device = readFile("/dev/zero");
    EXPECT_EQ(device.error, ReadError::NotRegularFile) << device.message;
}

// Every way of cutting a replay short is seen as such, and every changed byte is caught:
// as a wrong magic or another format by where it falls, past those as damage (or, when the
// change makes a record run past the end, as a file cut short).
TEST(ReplayTest, EveryCutAndEveryChangedByteIsRefused) {
    const Bytes good = encode(synthetic::game(5));
    for (std::size_t keep = 1; keep < good.size(); ++keep) {
        ASSERT_EQ(decodeBytes(cut(good, keep)).error, ReadError::Truncated) << "kept " << keep;
    }
    for (const std::uint8_t flip : {0x01, 0x80, 0xff}) {
        for (std::size_t at = 0; at < good.size(); ++at) {
            const ReadError error = decodeBytes(withByte(good, at, good[at] ^ flip)).error;
            if (at < 4) {
                ASSERT_EQ(error, ReadError::WrongMagic) << "byte " << at;
            } else if (at < 6) {
                ASSERT_EQ(error, ReadError::FormatVersion) << "byte " << at;
            } else {
                ASSERT_TRUE(error == ReadError::BadChecksum || error == ReadError::Truncated)
                    << "byte " << at << " gave " << static_cast<int>(error);
            }
        }
    }
}

}  // namespace
