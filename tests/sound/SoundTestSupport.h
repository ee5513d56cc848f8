// Helpers for the sound tests: temporary folders, a working-directory guard, a
// small WAV reader, waiting on the real-time mixer, and running a scenario in a
// fresh copy of the test program (OpenAL Soft reads its settings once per process).
#pragma once

#include "sound/SoundId.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace soundtest {

// The build folder, whose Sounds/ holds the generated files.
std::string buildDir();
// The file name of a sound, e.g. "bgm.wav".
std::string fileName(SoundId id);
// Every id of the table, 0 to 11.
std::vector<SoundId> allIds();

// A fresh folder under the system's temporary folder, removed with everything in it.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::string& path() const { return dir; }

private:
    std::string dir;
};

// Makes a folder the working directory for as long as it lives, then goes back.
class WorkingDirectory {
public:
    explicit WorkingDirectory(const std::string& path);
    ~WorkingDirectory();
    WorkingDirectory(const WorkingDirectory&) = delete;
    WorkingDirectory& operator=(const WorkingDirectory&) = delete;

private:
    std::string previous;
};

// Copies the generated sounds into folder/Sounds, leaving out the ids listed.
void copySounds(const std::string& folder, const std::vector<SoundId>& leaveOut = {});
std::vector<unsigned char> readBytes(const std::string& path);
void writeBytes(const std::string& path, const std::vector<unsigned char>& bytes);

// A WAV file's format and its 16-bit samples (all channels interleaved).
struct Wav {
    bool ok = false;          // RIFF/WAVE with a fmt and a data chunk, 16-bit samples
    std::string problem;      // why not, when !ok
    int formatTag = 0;        // 1 = PCM, 0xFFFE = extensible
    int channels = 0;
    int rate = 0;
    int bits = 0;
    std::size_t dataOffset = 0;  // where the samples start in the file
    std::vector<std::int16_t> samples;
    double seconds() const { return channels && rate ? double(samples.size()) / channels / rate : 0.0; }
};
Wav readWav(const std::string& path);

// Waits until the condition holds or the time runs out; returns whether it held.
bool waitFor(const std::function<bool()>& condition, std::chrono::milliseconds timeout);
void sleepFor(std::chrono::milliseconds time);

// Points OpenAL Soft at its wave-writer backend, writing mono 16-bit at 22050 Hz to
// the given file (a settings file in folder, and the environment). Call before the device opens.
void useWaveWriter(const std::string& folder, const std::string& outputFile);
// Makes OpenAL Soft write its warnings (to the standard error). Call before the device opens.
void showOpenAlWarnings();

// Sends the standard error to a file for as long as it lives (unbuffered, so every
// line is in the file as soon as it is written).
class StderrToFile {
public:
    explicit StderrToFile(const std::string& path);
    ~StderrToFile();
    StderrToFile(const StderrToFile&) = delete;
    StderrToFile& operator=(const StderrToFile&) = delete;

private:
    int saved;
};

// Collects what went wrong in a scenario run in a fresh process.
class Problems {
public:
    void check(bool condition, const std::string& what);
    bool empty() const { return list.empty(); }
    const std::vector<std::string>& all() const { return list; }

private:
    std::vector<std::string> list;
};

}  // namespace soundtest

// Runs the scenario (a callable taking soundtest::Problems&) in a fresh copy of the test
// program, where OpenAL Soft reads the drivers and settings that the scenario sets up
// before it opens the device; the test fails with the scenario's problems, if any.
#define EXPECT_SCENARIO_IN_FRESH_PROCESS(...)                                                        \
    do {                                                                                             \
        GTEST_FLAG_SET(death_test_style, "threadsafe");                                              \
        EXPECT_EXIT(::soundtest::runScenarioAndExit(__VA_ARGS__), ::testing::ExitedWithCode(0), ""); \
    } while (0)

namespace soundtest {
// Runs the scenario, prints its problems to stderr and exits: 0 when there were none.
[[noreturn]] void runScenarioAndExit(const std::function<void(Problems&)>& scenario);
}  // namespace soundtest
