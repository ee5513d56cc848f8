// The live keys: HMAC-SHA-256 of the secret, the token and the epoch (against Python's hmac),
// and the secret file a server may be given instead of the database's.
#include "LiveKeys.h"
#include "ServerTestSupport.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

using namespace zvserver;

namespace {

std::string counting(std::size_t size) {
    std::string bytes;
    for (std::size_t i = 0; i < size; ++i)
        bytes += static_cast<char>(i);
    return bytes;
}

TEST(LiveKeys, AreTheFirstSixteenBytesOfTheHmacOfTokenAndEpoch) {
    // hmac.new(bytes(range(32)), token + struct.pack('<I', epoch), hashlib.sha256).hexdigest()[:32]
    const LiveKeys keys(counting(32));
    const std::string token = "0123456789abcdef0123456789abcdef";
    EXPECT_EQ(keys.hex(token, 0), "958f36a2ef4758f4cd4f23e9215eaef8");
    EXPECT_EQ(keys.hex(token, 7), "9a71f3487e30495a943ef7fca6619dc9");
    EXPECT_EQ(keys.hex(token, 65536), "2fae6b8bced9f471c6192e20f0e37a2b");
    EXPECT_NE(LiveKeys(counting(33)).hex(token, 7), keys.hex(token, 7));
    EXPECT_NE(keys.key("another token", 7), keys.key(token, 7));
    EXPECT_NE(newLiveSecret(), newLiveSecret());
    EXPECT_EQ(newLiveSecret().size(), kLiveSecretBytes);
}

// A secret file is its owner's alone and holds at least 32 bytes; anything else is refused
// with a sentence that says what to do.
TEST(LiveKeys, ASecretFileIsItsOwnersAloneAndLongEnough) {
    zvtest::ScratchFolder folder;
    struct Case {
        const char* name;
        std::size_t bytes;
        mode_t mode;
        const char* refusal;  // a part of the sentence, or nullptr when the file is taken
    } cases[] = {
        {"good", 32, 0600, nullptr},
        {"read-only", 64, 0400, nullptr},
        {"world-readable", 32, 0604, "may be read or written by others than its owner"},
        {"group-readable", 32, 0640, "chmod 600"},
        {"short", 31, 0600, "holds 31 bytes; a secret is at least 32"},
    };
    for (const Case& c : cases) {
        const std::string path = (folder.path() / c.name).string();
        std::ofstream(path) << counting(c.bytes);
        chmod(path.c_str(), c.mode);
        std::string why;
        std::optional<std::string> secret = readLiveSecretFile(path, why);
        if (!c.refusal) {
            EXPECT_EQ(secret, counting(c.bytes)) << c.name << ": " << why;
            continue;
        }
        EXPECT_FALSE(secret) << c.name;
        EXPECT_NE(why.find(c.refusal), std::string::npos) << c.name << ": " << why;
        EXPECT_NE(why.find(path), std::string::npos) << c.name << ": " << why;
    }
    std::string why;
    EXPECT_FALSE(readLiveSecretFile((folder.path() / "missing").string(), why));
    EXPECT_NE(why.find("No such file"), std::string::npos) << why;
    EXPECT_FALSE(readLiveSecretFile(folder.path().string(), why));
    EXPECT_NE(why.find("is not a file"), std::string::npos) << why;
}

}  // namespace
