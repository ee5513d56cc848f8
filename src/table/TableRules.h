// What the world table and the programs that talk to it (the desktop game, the page, the
// server) must agree on, written once: the names a score may be shown under, and how long
// a client may hold a token before its game starts. The page reads these through the
// game's exports (app/WebExports.cpp), never from a copy of its own.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace table {

constexpr std::size_t kMaxNameLength = 16;

// The server takes a game when the wall time since its token was issued is at most
// 1.25 x its play time plus this allowance (a slowed-down replay or a long search for a
// lucky game does not fit in it).
constexpr std::int64_t kWallAllowanceMs = 10LL * 60 * 1000;

// A client asks a new token once the one it holds is this old: half the allowance, so
// that the other half is left for the player to type a name at the end and send the game.
constexpr std::int64_t kTokenRefreshMs = kWallAllowanceMs / 2;

// A ranked game is played live: its client starts the token's live game with the server as
// soon as it holds the token (the game's first keys come then). The server refuses a start
// more than kLiveStartMs after the token's issue and ends, unranked, a live game that hears
// nothing from its client for kLiveIdleMs. A client whose token's game has not begun
// replaces both once they are kLiveTokenRefreshMs old, well inside either.
constexpr std::int64_t kLiveStartMs = 30 * 1000;
constexpr std::int64_t kLiveIdleMs = 60 * 1000;
constexpr std::int64_t kLiveTokenRefreshMs = kLiveIdleMs / 2;

// The field every ranked game is played on, whatever the window: the server refuses a live
// game on another, and a client scales this field to its window.
constexpr int kLiveFieldWidth = 800;
constexpr int kLiveFieldHeight = 600;

// The one form of a name: leading and trailing spaces dropped and each run of spaces
// inside made one, so that "ACE ", " ACE" and "ACE" are one name. Nothing when what is
// left is not 1 to 16 ASCII letters, digits, spaces, '-', '_' or '.'.
inline std::optional<std::string> normalName(std::string_view typed) {
    std::string name;
    bool space = false;
    for (char c : typed) {
        if (c == ' ') {
            space = !name.empty();
            continue;
        }
        const bool letterOrDigit = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
        if (!letterOrDigit && c != '-' && c != '_' && c != '.')
            return std::nullopt;
        if (space)
            name += ' ';
        space = false;
        name += c;
        if (name.size() > kMaxNameLength)
            return std::nullopt;
    }
    if (name.empty())
        return std::nullopt;
    return name;
}

// What a name may be, for the sentence a program shows when normalName refuses one.
constexpr const char* kNameRule = "1 to 16 letters, digits, spaces, '-', '_' or '.'";
static_assert(kMaxNameLength == 16, "kNameRule names the longest name");

}  // namespace table
