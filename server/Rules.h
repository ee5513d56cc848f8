// What the table accepts: tokens, names, sizes, rates and how long a game may take.
#pragma once

#include "replay/Replay.h"
#include "table/TableRules.h"

#include <cstdint>
#include <optional>
#include <string>

namespace zvserver {

// A token lives as long as the longest game a replay holds may take by the wall clock
// (plausiblePlayTime below): no honest game is refused as late. 160 minutes.
constexpr std::int64_t kTokenLifetimeMs =
    static_cast<std::int64_t>(replay::kMaxPlayMs) * 5 / 4 + table::kWallAllowanceMs;
constexpr std::size_t kTokenBytes = 16;              // 128 bits from getrandom
// The largest file the game's replay reader takes: every game the game records fits in it.
constexpr std::size_t kMaxReplayBytes = replay::kMaxFileBytes;
static_assert(kMaxReplayBytes % (1024 * 1024) == 0, "the refusal below names whole megabytes");
// The refusal of a larger body, and of a name the table does not take.
extern const std::string kReplayTooLarge;
extern const std::string kNameRefused;
extern const std::string kTokenExpired;
constexpr std::int64_t kTokensPerMinute = 30;        // per client address
constexpr std::int64_t kSubmissionsPerMinute = 10;   // per client address
constexpr int kMaxTableRows = 100;

// A fresh token: kTokenBytes from the kernel's secure source, as lower-case hex.
// Throws std::runtime_error when the source fails.
std::string newToken();
// A fresh 64-bit seed from the same source.
std::uint64_t newSeed();
// `count` bytes from the same source.
std::string randomBytes(std::size_t count);
// Bytes as lower-case hex.
std::string hexOf(const unsigned char* bytes, std::size_t count);

// A game's play time is plausible when it fits in the wall time since its token was issued
// (with 60 s of slack for clocks and networks), and the wall time is not much more than
// the play time (1.25 x plus table::kWallAllowanceMs): a slowed-down replay or a long search for a
// lucky game fails. Both in milliseconds.
bool plausiblePlayTime(std::int64_t playMs, std::int64_t wallMs);

// A decimal integer in [low, high] (at most 18 digits, no sign), or nothing.
std::optional<std::int64_t> parseInteger(const std::string& text, std::int64_t low, std::int64_t high);

// "2026-01-02T03:04:05Z" for a Unix time in milliseconds.
std::string isoTime(std::int64_t unixMs);

}  // namespace zvserver
