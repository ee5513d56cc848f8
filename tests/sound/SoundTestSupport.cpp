/*
 * Puts the sound tests on known ground: it finds and copies the generated sounds, decodes them
 * into samples, and sets up the process state OpenAL Soft works from. Temporary folders, the
 * working directory and the standard error are held by guard objects whose destructors put things
 * back. The OpenAL Soft settings travel through environment variables, so they act on the whole
 * process and must be in place before a device opens. A scenario gathers its failures in Problems,
 * and the exit status carries the verdict out.
 */
#include "SoundTestSupport.h"

#include "sound/SoundBank.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <thread>

#include <fcntl.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace soundtest {

namespace {

// Run straight from a shell, the tests still use OpenAL Soft's silent null backend;
// under ctest it is set already. A scenario may choose another before the device opens.
const bool nullDriverByDefault = [] {
    // The last argument, 0, keeps a value that is already set, so a choice made outside the
    // program wins.
    setenv("ALSOFT_DRIVERS", "null", 0);
    return true;
}();

// Little-endian: the highest byte goes in first and is shifted up. Bytes 22 56 00 00 (hex) give
// 0x5622, which is 22050. The caller must make sure the bytes exist.
std::uint32_t le(const std::vector<unsigned char>& b, std::size_t at, int bytes) {
    std::uint32_t v = 0;
    for (int i = bytes - 1; i >= 0; --i) v = (v << 8) | b[at + i];
    return v;
}

}  // namespace

std::string buildDir() { return ZV_BUILD_DIR; }

std::string fileName(SoundId id) { return fs::path(SoundBank::soundPath(id)).filename().string(); }

std::vector<SoundId> allIds() {
    std::vector<SoundId> ids;
    for (int i = 0; i < soundCount; ++i) ids.push_back(static_cast<SoundId>(i));
    return ids;
}

TempDir::TempDir() {
    // mkdtemp writes the chosen name over the X's, so it needs a buffer it may change.
    std::string pattern = (fs::temp_directory_path() / "zv-sound-test-XXXXXX").string();
    if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
    dir = pattern;
}

TempDir::~TempDir() {
    std::error_code ignored;
    fs::remove_all(dir, ignored);
}

WorkingDirectory::WorkingDirectory(const std::string& path) : previous(fs::current_path().string()) {
    fs::current_path(path);
}

WorkingDirectory::~WorkingDirectory() {
    std::error_code ignored;
    fs::current_path(previous, ignored);
}

void copySounds(const std::string& folder, const std::vector<SoundId>& leaveOut) {
    fs::create_directories(folder + "/Sounds");
    for (SoundId id : allIds()) {
        bool skip = false;
        for (SoundId out : leaveOut) skip = skip || out == id;
        // Without options copy_file throws if the target is there already, so the folder must not
        // hold these sounds yet.
        if (!skip) fs::copy_file(buildDir() + "/" + SoundBank::soundPath(id), folder + "/" + SoundBank::soundPath(id));
    }
}

std::vector<unsigned char> readBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<unsigned char>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void writeBytes(const std::string& path, const std::vector<unsigned char>& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

Wav readWav(const std::string& path) {
    Wav wav;
    const std::vector<unsigned char> b = readBytes(path);
    if (b.size() < 12 || std::string(b.begin(), b.begin() + 4) != "RIFF" ||
        std::string(b.begin() + 8, b.begin() + 12) != "WAVE") {
        wav.problem = "not RIFF/WAVE";
        return wav;
    }
    bool haveFormat = false;
    for (std::size_t at = 12; at + 8 <= b.size();) {
        const std::string id(b.begin() + at, b.begin() + at + 4);
        const std::size_t size = le(b, at + 4, 4);
        const std::size_t body = at + 8;
        if (id == "fmt " && size >= 16 && body + 16 <= b.size()) {
            wav.formatTag = static_cast<int>(le(b, body, 2));
            wav.channels = static_cast<int>(le(b, body + 2, 2));
            wav.rate = static_cast<int>(le(b, body + 4, 4));
            wav.bits = static_cast<int>(le(b, body + 14, 2));
            haveFormat = true;
        } else if (id == "data") {
            if (!haveFormat || wav.bits != 16) {
                wav.problem = "no 16-bit format before the data";
                return wav;
            }
            // A declared size past the end of the file is cut to what is there, and an odd last
            // byte is dropped: body 44 with size 5 ends at 49 and gives two samples.
            const std::size_t end = std::min(b.size(), body + size);
            wav.dataOffset = body;
            for (std::size_t i = body; i + 1 < end; i += 2)
                wav.samples.push_back(static_cast<std::int16_t>(le(b, i, 2)));
            wav.ok = true;
            return wav;
        }
        // Chunks are padded to an even length: a body at 20 with size 5 leads to 26, not 25.
        at = body + size + (size & 1);
    }
    wav.problem = "no data chunk";
    return wav;
}

bool waitFor(const std::function<bool()>& condition, std::chrono::milliseconds timeout) {
    const auto until = std::chrono::steady_clock::now() + timeout;
    // The condition is tried before the clock, so even a zero timeout tests it once.
    while (!condition()) {
        if (std::chrono::steady_clock::now() > until) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

void sleepFor(std::chrono::milliseconds time) { std::this_thread::sleep_for(time); }

void useWaveWriter(const std::string& folder, const std::string& outputFile) {
    const std::string settings = folder + "/alsoft.conf";
    std::ofstream conf(settings, std::ios::trunc);
    conf << "drivers=wave\nchannels=mono\nsample-type=int16\nfrequency=22050\n"
         << "[wave]\nfile=" << outputFile << "\n";
    conf.close();
    setenv("ALSOFT_CONF", settings.c_str(), 1);
    // The 1 overwrites, which is needed because the null default above has normally filled this
    // variable before main.
    setenv("ALSOFT_DRIVERS", "wave", 1);
}

void showOpenAlWarnings() { setenv("ALSOFT_LOGLEVEL", "2", 1); }

StderrToFile::StderrToFile(const std::string& path) : saved(dup(2)) {
    // Text still buffered belongs to the old destination, so it is flushed before descriptor 2
    // changes.
    std::fflush(stderr);
    const int file = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (file < 0 || saved < 0) throw std::runtime_error("cannot redirect the standard error");
    dup2(file, 2);
    close(file);
}

StderrToFile::~StderrToFile() {
    std::fflush(stderr);
    dup2(saved, 2);
    close(saved);
}

void Problems::check(bool condition, const std::string& what) {
    if (!condition) list.push_back(what);
}

void runScenarioAndExit(const std::function<void(Problems&)>& scenario) {
    Problems problems;
    scenario(problems);
    for (const std::string& p : problems.all()) std::fprintf(stderr, "problem: %s\n", p.c_str());
    std::fflush(stderr);
    // std::exit does not unwind this frame, but the scenario has returned, so its own locals are
    // already destroyed.
    std::exit(problems.empty() ? 0 : 1);
}

}  // namespace soundtest
