// What the writer and the reader agree on inside the file, beyond Replay.h: the record
// kinds and how a frame's head packs its step and whether inputs follow.
#pragma once

#include <cstddef>
#include <cstdint>

namespace replay::records {

// A record's head is a varint whose two low bits give its kind.
// A key record (format 2 on): the epoch, then the key's 16 bytes.
enum Kind : std::uint64_t { FrameRecord = 0, CheckpointRecord = 1, EndRecord = 2, KeyRecord = 3 };
constexpr std::uint64_t kKindMask = 3;
// In a frame's head: bit 2 says inputs follow; the bits above hold the step's change from
// the previous frame's, zigzag-coded (0, -1, 1, -2, 2, ... as 0, 1, 2, 3, 4, ...).
constexpr std::uint64_t kHasInputs = 4;
constexpr unsigned kStepShift = 3;
// In an input's head: the three low bits give its kind, the bits above its value.
constexpr unsigned kInputValueShift = 3;
constexpr std::uint64_t kInputKindMask = 7;

constexpr std::uint64_t zigzag(std::int64_t v) {
    return (static_cast<std::uint64_t>(v) << 1) ^ static_cast<std::uint64_t>(v < 0 ? -1 : 0);
}
constexpr std::int64_t unzigzag(std::uint64_t v) {
    return static_cast<std::int64_t>(v >> 1) ^ -static_cast<std::int64_t>(v & 1);
}

// The file's checksum: the CRC-32 of zlib (and of gzip and PNG), the same on every build.
std::uint32_t checksum(const std::uint8_t* data, std::size_t size);

}  // namespace replay::records
