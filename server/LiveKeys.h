// The keys a live game's chances are drawn with: made from a secret only the servers know,
// so that no client can know an epoch's chances before the server reveals them.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>

namespace zvserver {

using LiveKey = std::array<std::uint8_t, 16>;

// A replay's key record, as the server compares it with its own keys.
struct CarriedKey {
    std::uint32_t epoch = 0;
    LiveKey key{};
};

// The secret's size when the server makes one, and the least a secret file may hold.
constexpr std::size_t kLiveSecretBytes = 32;

class LiveKeys {
public:
    explicit LiveKeys(std::string secret) : secret_(std::move(secret)) {}
    // HMAC-SHA-256(secret, token || u32le(epoch)), its first 16 bytes.
    LiveKey key(const std::string& token, std::uint32_t epoch) const;
    // The same as 32 lower-case hex digits.
    std::string hex(const std::string& token, std::uint32_t epoch) const;

private:
    std::string secret_;
};

// A fresh secret of kLiveSecretBytes from the kernel's secure source.
std::string newLiveSecret();

// The secret in a file readable by its owner only, at least kLiveSecretBytes long (its bytes
// as they are: every server sharing a database must read the same file); nothing, with a
// sentence in `why`, for a file others may read, a short one or one that cannot be read.
std::optional<std::string> readLiveSecretFile(const std::string& path, std::string& why);

}  // namespace zvserver
