/*
 * Derives the keys of live games from a secret and obtains that secret, either fresh or from a
 * file. Keys are computed on demand and never stored, so servers with the same secret give the
 * same key for a token and epoch.
 */
#include "LiveKeys.h"

#include "Rules.h"

#include <openssl/evp.h>
#include <openssl/hmac.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace zvserver {

LiveKey LiveKeys::key(const std::string& token, std::uint32_t epoch) const {
    std::string message = token;
    for (int i = 0; i < 4; ++i)
        message += static_cast<char>((epoch >> (8 * i)) & 0xff);
    unsigned char mac[EVP_MAX_MD_SIZE];
    unsigned int size = 0;
    HMAC(EVP_sha256(), secret_.data(), static_cast<int>(secret_.size()),
         reinterpret_cast<const unsigned char*>(message.data()), message.size(), mac, &size);
    LiveKey key{};
    // The MAC is 32 bytes long; the key takes the first 16.
    std::memcpy(key.data(), mac, key.size());
    return key;
}

std::string LiveKeys::hex(const std::string& token, std::uint32_t epoch) const {
    const LiveKey k = key(token, epoch);
    return hexOf(k.data(), k.size());
}

std::string newLiveSecret() { return randomBytes(kLiveSecretBytes); }

std::optional<std::string> readLiveSecretFile(const std::string& path, std::string& why) {
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    struct stat status {};
    if (fd < 0 || fstat(fd, &status) != 0) {
        // The sentence is made before close, which could change errno.
        why = "cannot read the live secret file " + path + ": " + std::strerror(errno);
        if (fd >= 0)
            close(fd);
        return std::nullopt;
    }
    std::string secret;
    char buffer[4096];
    ssize_t got = 0;
    // Stops a very large or endless file from filling memory.
    while ((got = read(fd, buffer, sizeof buffer)) > 0 && secret.size() < 65536)
        secret.append(buffer, static_cast<std::size_t>(got));
    close(fd);
    // The status comes from the open descriptor, so it describes the very file that was read. The
    // kind is tested first, so a directory is reported as such and not as a failed read. Modes 600
    // and 400 pass; 640 does not.
    if (!S_ISREG(status.st_mode))
        why = "the live secret file " + path + " is not a file";
    else if (status.st_mode & (S_IRWXG | S_IRWXO))
        why = "the live secret file " + path + " may be read or written by others than its owner; "
              "make it its owner's alone (chmod 600 " + path + ")";
    else if (got < 0)
        why = "cannot read the live secret file " + path + ": " + std::strerror(errno);
    else if (secret.size() < kLiveSecretBytes)
        why = "the live secret file " + path + " holds " + std::to_string(secret.size()) + " bytes; a secret is at least " +
              std::to_string(kLiveSecretBytes) + " (head -c 32 /dev/urandom > FILE)";
    else
        return secret;
    return std::nullopt;
}

}  // namespace zvserver
