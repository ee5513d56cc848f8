// The kept high score: one decimal number and a newline in a file of its own folder.
//
// A new score is written to a temporary file in the same folder, flushed to the disk and
// renamed over the old file, so a crash at any moment leaves the old score or the new one.
// Writers take an exclusive lock on a lock file beside it and read the score again under
// the lock, so two games ending together keep the higher score.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

class HighScoreFile {
public:
    // The store in `folder` (created, with its parents, on the first write).
    explicit HighScoreFile(std::string folder);

    // The kept score, 0 when none. A file that is missing, not a regular file (a FIFO, a
    // link, a device) or not one number in the counter's range counts as none and says so
    // once, in one line on stderr; nothing at the name is ever waited on.
    std::uint32_t read();

    // Keeps `score` when it beats the kept one (read again under the lock); true when
    // it was written. A folder that cannot be created or written, or a lock file that is
    // not a regular file, costs one stderr line.
    bool keep(std::uint32_t score);

    const std::string& path() const { return filePath; }
    const std::string& folder() const { return folderPath; }

    // Each step of a write, for tests that stop a writer between them.
    enum class Step { Locked, TempWritten, TempFlushed, Renamed };
    using StepHook = void (*)(Step);
    void setStepHook(StepHook hook) { stepHook = hook; }

private:
    enum class Read { Ok, Missing, Bad };
    Read load(std::uint32_t& score, std::string& why) const;
    // One line on stderr, once a run for a bad file and once for a failed write.
    static void complain(bool& said, const std::string& line);
    void step(Step s) const {
        if (stepHook) stepHook(s);
    }

    std::string folderPath;
    std::string filePath;
    std::string lockPath;
    bool saidBadFile = false;
    bool saidCannotWrite = false;
    StepHook stepHook = nullptr;
};

// Writes `size` bytes as the file `path` in `folder` (created with its parents): to a
// temporary file beside it, flushed to the disk, then renamed over `path`, so a crash leaves
// the old file or the new one whole. False with `failure` saying why; `stepHook`, when set,
// hears each step.
bool writeFileAtomically(const std::string& folder, const std::string& path, const void* data, std::size_t size,
                         std::string& failure, HighScoreFile::StepHook stepHook = nullptr);

// Reads the whole file `path` into `bytes` when it is a regular file of at most `maxBytes`
// (opened as the high score is: no link followed, nothing waited on). False with `failure`
// saying why, or empty when nothing is at the name; `bytes` is then empty.
bool readKeptFile(const std::string& path, std::size_t maxBytes, std::vector<std::uint8_t>& bytes,
                  std::string& failure);

// The folder of the game's kept data: $XDG_DATA_HOME/zolga-virade when that is an absolute
// path, else $HOME/.local/share/zolga-virade; "" when neither can be found.
std::string highScoreFolder(const char* xdgDataHome, const char* home);
