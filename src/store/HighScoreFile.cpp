// The high-score file: read at start-up, rewritten atomically under a lock at a game over.
#include "store/HighScoreFile.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <limits>

namespace {

// "4294967295\n" is 11 bytes; anything much longer is not a score we wrote.
constexpr std::size_t kLongestFile = 24;

// Creates the folder and its missing parents; true when it exists as a folder afterwards.
bool makeFolders(const std::string& path) {
    for (std::size_t slash = path.find('/', 1);; slash = path.find('/', slash + 1)) {
        const std::string part = path.substr(0, slash);
        if (!part.empty() && ::mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) return false;
        if (slash == std::string::npos) break;
    }
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

bool writeAll(int fd, const char* data, std::size_t size) {
    while (size > 0) {
        const ssize_t done = ::write(fd, data, size);
        if (done < 0 && errno == EINTR) continue;
        if (done <= 0) return false;
        data += done;
        size -= static_cast<std::size_t>(done);
    }
    return true;
}

// Opens without following a link at the last step and without waiting on a FIFO or a
// device, and keeps the descriptor only when it is a regular file: anything else at the
// name (a FIFO, a terminal, a link) is not ours to read, write or lock.
int openRegular(const std::string& path, int flags, mode_t mode = 0) {
    const int fd = ::open(path.c_str(), flags | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK, mode);
    if (fd < 0) return -1;
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        errno = EINVAL;
        return -1;
    }
    return fd;
}

// What an open by openRegular failed for, in the player's words.
std::string whyNotOpened(int error) {
    return error == ELOOP || error == EINVAL ? "not a regular file" : std::strerror(error);
}

// Holds an exclusive lock on the lock file while it lives.
class Lock {
public:
    explicit Lock(const std::string& path) : fd(openRegular(path, O_RDWR | O_CREAT, 0644)) {
        while (fd >= 0 && ::flock(fd, LOCK_EX) != 0) {
            if (errno == EINTR) continue;
            ::close(fd);
            fd = -1;
        }
    }
    ~Lock() {
        if (fd >= 0) ::close(fd);  // closing releases the lock
    }
    Lock(const Lock&) = delete;
    Lock& operator=(const Lock&) = delete;
    bool held() const { return fd >= 0; }

private:
    int fd;
};

// Removes the temporary files of writers that died before their rename (".high-score."
// and six more characters, as mkstemp names them). Only under the lock: no writer is busy.
void removeLeftovers(const std::string& folder) {
    DIR* dir = ::opendir(folder.c_str());
    if (!dir) return;
    constexpr char kPrefix[] = ".high-score.";
    constexpr std::size_t kPrefixLength = sizeof kPrefix - 1;
    while (const dirent* entry = ::readdir(dir)) {
        const std::string name = entry->d_name;
        if (name.size() == kPrefixLength + 6 && name.compare(0, kPrefixLength, kPrefix) == 0)
            ::unlink((folder + "/" + name).c_str());
    }
    ::closedir(dir);
}

}  // namespace

bool readKeptFile(const std::string& path, std::size_t maxBytes, std::vector<std::uint8_t>& bytes,
                  std::string& failure) {
    bytes.clear();
    const int fd = openRegular(path, O_RDONLY);
    if (fd < 0) {
        const int error = errno;
        failure = error == ENOENT ? "" : whyNotOpened(error);
        return false;
    }
    // One byte past the cap is enough to refuse a larger file without reading it all.
    bytes.resize(maxBytes + 1);
    std::size_t size = 0;
    ssize_t got = 0;
    while (size < bytes.size() && (got = ::read(fd, bytes.data() + size, bytes.size() - size)) != 0) {
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) break;
        size += static_cast<std::size_t>(got);
    }
    const int readError = got < 0 ? errno : 0;
    ::close(fd);
    bytes.resize(size);
    if (readError != 0) failure = std::strerror(readError);
    else if (size > maxBytes) failure = "larger than " + std::to_string(maxBytes) + " bytes";
    else return true;
    bytes.clear();
    return false;
}

HighScoreFile::HighScoreFile(std::string folder)
    : folderPath(std::move(folder)), filePath(folderPath + "/high-score"), lockPath(folderPath + "/high-score.lock") {}

HighScoreFile::Read HighScoreFile::load(std::uint32_t& score, std::string& why) const {
    score = 0;
    const int fd = openRegular(filePath, O_RDONLY);
    if (fd < 0) {
        const int error = errno;
        why = whyNotOpened(error);
        return error == ENOENT ? Read::Missing : Read::Bad;
    }
    char text[kLongestFile + 1];
    std::size_t size = 0;
    ssize_t got = 0;
    while (size < sizeof text && (got = ::read(fd, text + size, sizeof text - size)) != 0) {
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) break;
        size += static_cast<std::size_t>(got);
    }
    const int readError = got < 0 ? errno : 0;
    ::close(fd);
    if (readError != 0) {
        why = std::strerror(readError);
        return Read::Bad;
    }
    if (size == 0) {
        why = "empty";
        return Read::Bad;
    }
    if (size > kLongestFile) {
        why = "far too long for a score";
        return Read::Bad;
    }
    std::size_t digits = 0;
    std::uint64_t value = 0;
    while (digits < size && text[digits] >= '0' && text[digits] <= '9') {
        value = value * 10 + static_cast<std::uint64_t>(text[digits] - '0');
        if (value > std::numeric_limits<std::uint32_t>::max()) {
            why = "out of range";
            return Read::Bad;
        }
        ++digits;
    }
    const bool newlineOnly = size == digits || (size == digits + 1 && text[digits] == '\n');
    if (digits == 0 || !newlineOnly) {
        why = "not a number";
        return Read::Bad;
    }
    score = static_cast<std::uint32_t>(value);
    return Read::Ok;
}

void HighScoreFile::complain(bool& said, const std::string& line) {
    if (said) return;
    said = true;
    std::fprintf(stderr, "zolga-virade: %s\n", line.c_str());
}

std::uint32_t HighScoreFile::read() {
    std::uint32_t score = 0;
    std::string why;
    switch (load(score, why)) {
        case Read::Ok:
            break;
        case Read::Missing:
            complain(saidBadFile, "no high score kept yet (" + filePath + ": " + why + ")");
            break;
        case Read::Bad:
            complain(saidBadFile, "high score file " + filePath + " ignored (" + why + "): no high score");
            break;
    }
    return score;
}

bool HighScoreFile::keep(std::uint32_t score) {
    if (score == 0) return false;  // a real score only
    if (!makeFolders(folderPath)) {
        complain(saidCannotWrite, "cannot keep the high score: cannot create " + folderPath + " (" + std::strerror(errno) + ")");
        return false;
    }
    Lock lock(lockPath);
    if (!lock.held()) {
        complain(saidCannotWrite, "cannot keep the high score: cannot lock " + lockPath + " (" + whyNotOpened(errno) + ")");
        return false;
    }
    step(Step::Locked);
    removeLeftovers(folderPath);
    std::uint32_t kept = 0;
    std::string why;
    load(kept, why);  // a bad file counts as none and is replaced
    if (score <= kept) return false;

    char text[16];
    const int length = std::snprintf(text, sizeof text, "%u\n", static_cast<unsigned>(score));
    std::string failure;
    if (!writeFileAtomically(folderPath, filePath, text, static_cast<std::size_t>(length), failure, stepHook)) {
        complain(saidCannotWrite, "cannot keep the high score: " + failure);
        return false;
    }
    return true;
}

bool writeFileAtomically(const std::string& folder, const std::string& path, const void* data, std::size_t size,
                         std::string& failure, HighScoreFile::StepHook stepHook) {
    const auto step = [stepHook](HighScoreFile::Step s) {
        if (stepHook) stepHook(s);
    };
    if (!makeFolders(folder)) {
        failure = "cannot create " + folder + " (" + std::strerror(errno) + ")";
        return false;
    }
    // A dotted name with six random characters (mkstemp's), which no player gives a file.
    const std::size_t slash = path.rfind('/');
    std::string tempPath = folder + "/." + path.substr(slash == std::string::npos ? 0 : slash + 1) + ".XXXXXX";
    const int fd = ::mkstemp(tempPath.data());
    if (fd < 0) {
        failure = "cannot write in " + folder + " (" + std::strerror(errno) + ")";
        return false;
    }
    const bool written = ::fchmod(fd, 0644) == 0 && writeAll(fd, static_cast<const char*>(data), size);
    if (written) step(HighScoreFile::Step::TempWritten);
    const bool flushed = written && ::fsync(fd) == 0;
    if (flushed) step(HighScoreFile::Step::TempFlushed);
    const int error = errno;
    ::close(fd);
    if (!flushed || ::rename(tempPath.c_str(), path.c_str()) != 0) {
        const int why = flushed ? errno : error;
        ::unlink(tempPath.c_str());
        failure = "cannot write " + path + " (" + std::strerror(why) + ")";
        return false;
    }
    step(HighScoreFile::Step::Renamed);
    // The rename itself reaches the disk with the folder's entry.
    const int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
    return true;
}

std::string highScoreFolder(const char* xdgDataHome, const char* home) {
    if (xdgDataHome && xdgDataHome[0] == '/') return std::string(xdgDataHome) + "/zolga-virade";
    if (home && home[0] == '/') return std::string(home) + "/.local/share/zolga-virade";
    return "";
}
