// Reads a replay file, or refuses it with one sentence and a reason a program can act
// on. Any bytes at all may come in: the reader never crashes, never reads past them, and
// its work is bounded by the size limit.
#pragma once

#include "replay/Replay.h"
#include "rules/RulesVersion.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace replay {

enum class ReadError {
    None,
    CannotOpen,      // missing, or not readable
    NotRegularFile,  // a folder, a pipe, a device
    Empty,
    TooLarge,        // over kMaxFileBytes
    Truncated,       // it ends before its end record and checksum
    WrongMagic,      // not a replay at all
    FormatVersion,   // a layout this reader does not know
    BadChecksum,     // damaged
    RulesVersion,    // made under rules this game does not play (kOldestRulesVersion to kRulesVersion)
    TooLong,         // more than two hours of play
    Malformed,       // intact, but not laid out as the format says
};

struct ReadResult {
    Replay replay;  // complete only when error is None
    ReadError error = ReadError::None;
    std::string message;  // one sentence saying why, when refused

    bool ok() const { return error == ReadError::None; }
};

// A replay of any rules version this game plays; ReadResult::replay.rulesVersion says which
// (a caller that takes only the current rules, as the score server, checks it).
ReadResult decode(const std::uint8_t* data, std::size_t size);
ReadResult readFile(const std::string& path);

}  // namespace replay
