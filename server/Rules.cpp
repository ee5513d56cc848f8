/*
 * Draws random bytes from the kernel for tokens, seeds and secrets, and holds the small checks and
 * conversions for numbers and times. The random functions all go through fillRandom(), which fills
 * the whole buffer or throws, so callers have no partial result to handle. Nothing here keeps
 * state between calls.
 */
#include "Rules.h"

#include <sys/random.h>

#include <cerrno>
#include <cstring>
#include <ctime>
#include <stdexcept>

namespace zvserver {
namespace {

void fillRandom(unsigned char* bytes, std::size_t count) {
    std::size_t done = 0;
    while (done < count) {
        ssize_t got = getrandom(bytes + done, count - done, 0);
        if (got < 0) {
            if (errno == EINTR)
                continue;
            throw std::runtime_error(std::string("getrandom failed: ") + std::strerror(errno));
        }
        // getrandom may deliver fewer bytes than asked or be interrupted by a signal, so the loop
        // goes on from where it stopped.
        done += static_cast<std::size_t>(got);
    }
}

}  // namespace

const std::string kNameRefused = std::string("A name is ") + table::kNameRule + ".";
const std::string kTokenExpired = "This game's token has expired: a game must be submitted within " +
                                   std::to_string(kTokenLifetimeMs / 60000) + " minutes of its token.";
const std::string kReplayTooLarge = "A replay is at most " + std::to_string(kMaxReplayBytes / (1024 * 1024)) + " MB.";

std::string hexOf(const unsigned char* bytes, std::size_t count) {
    static const char digits[] = "0123456789abcdef";
    std::string hex;
    for (std::size_t i = 0; i < count; ++i) {
        // High half first: the byte 0x3f becomes \"3f\".
        hex += digits[bytes[i] >> 4];
        hex += digits[bytes[i] & 15];
    }
    return hex;
}

std::string randomBytes(std::size_t count) {
    std::string bytes(count, '\0');
    fillRandom(reinterpret_cast<unsigned char*>(bytes.data()), count);
    return bytes;
}

std::string newToken() {
    unsigned char bytes[kTokenBytes];
    fillRandom(bytes, sizeof bytes);
    return hexOf(bytes, sizeof bytes);
}

std::uint64_t newSeed() {
    unsigned char bytes[8];
    fillRandom(bytes, sizeof bytes);
    std::uint64_t seed = 0;
    for (unsigned char b : bytes)
        seed = (seed << 8) | b;
    return seed;
}

// A decimal integer in [low, high], or nothing.
std::optional<std::int64_t> parseInteger(const std::string& text, std::int64_t low, std::int64_t high) {
    // Eighteen digits at most stay below 10^18, so the sum below cannot overflow 64 bits.
    if (text.empty() || text.size() > 18)
        return std::nullopt;
    std::int64_t value = 0;
    for (char c : text) {
        if (c < '0' || c > '9')
            return std::nullopt;
        value = value * 10 + (c - '0');
    }
    if (value < low || value > high)
        return std::nullopt;
    return value;
}

// With 600,000 ms of play, the wall time may run from 540,000 ms up to 750,000 ms plus the
// allowance.
bool plausiblePlayTime(std::int64_t playMs, std::int64_t wallMs) {
    constexpr std::int64_t slackMs = 60 * 1000;
    constexpr std::int64_t searchMs = table::kWallAllowanceMs;
    if (playMs < 0 || playMs > wallMs + slackMs)
        return false;
    // wall <= 1.25 x play + allowance, in integers: 4 x wall <= 5 x play + 4 x allowance.
    return 4 * wallMs <= 5 * playMs + 4 * searchMs;
}

std::string isoTime(std::int64_t unixMs) {
    // Whole seconds: 1,999 ms gives 1970-01-01T00:00:01Z.
    std::time_t seconds = static_cast<std::time_t>(unixMs / 1000);
    std::tm utc{};
    gmtime_r(&seconds, &utc);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &utc);
    return text;
}

}  // namespace zvserver
