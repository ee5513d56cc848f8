#include "store/HighScoreFile.h"

#include <dirent.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace {

// A fresh folder under the system's temporary folder, removed with everything in it.
class ScratchFolder {
public:
    ScratchFolder() {
        char name[] = "/tmp/zv-high-score-XXXXXX";
        path = ::mkdtemp(name);
    }
    ~ScratchFolder() { std::system(("rm -rf '" + path + "'").c_str()); }
    std::string path;
};

std::optional<std::string> contents(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    return std::string(std::istreambuf_iterator<char>(in), {});
}

void write(const std::string& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

// Every name in the folder, dot-files too (a writer's temporary file starts with a dot).
std::vector<std::string> entries(const std::string& folder) {
    std::vector<std::string> names;
    if (DIR* dir = ::opendir(folder.c_str())) {
        while (const dirent* e = ::readdir(dir))
            if (std::string(e->d_name) != "." && std::string(e->d_name) != "..") names.emplace_back(e->d_name);
        ::closedir(dir);
    }
    std::sort(names.begin(), names.end());
    return names;
}

// Runs `checks` in a child process that has ten seconds to finish, so that a call that
// waits forever fails the test instead of hanging it; true when the child's checks held.
bool inChildInTime(const std::function<void()>& checks) {
    const pid_t child = ::fork();
    if (child == 0) {
        ::alarm(10);
        checks();
        ::_exit(::testing::Test::HasFailure() ? 1 : 0);
    }
    int status = 0;
    return child > 0 && ::waitpid(child, &status, 0) == child && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

std::size_t lines(const std::string& text) { return static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n')); }

class HighScoreFileTest : public ::testing::Test {
protected:
    ScratchFolder scratch;
    std::string folder = scratch.path + "/data/zolga-virade";  // not there yet
    std::string file = folder + "/high-score";
};

TEST_F(HighScoreFileTest, KeepsOnlyAScoreThatBeatsTheKeptOne) {
    HighScoreFile store(folder);
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(store.read(), 0u);
    EXPECT_FALSE(store.keep(0)) << "no score is no high score";
    EXPECT_FALSE(contents(file));
    EXPECT_TRUE(store.keep(1500));
    EXPECT_EQ(contents(file), "1500\n");
    EXPECT_EQ(store.read(), 1500u);
    for (std::uint32_t lower : {1u, 1499u, 1500u}) EXPECT_FALSE(store.keep(lower)) << lower;
    EXPECT_EQ(contents(file), "1500\n");
    EXPECT_TRUE(store.keep(4294967295u));
    EXPECT_EQ(contents(file), "4294967295\n");
    EXPECT_EQ(HighScoreFile(folder).read(), 4294967295u) << "a new run reads the largest score back";
    EXPECT_EQ(lines(::testing::internal::GetCapturedStderr()), 1u) << "only the missing file at first";
    EXPECT_EQ(entries(folder), (std::vector<std::string>{"high-score", "high-score.lock"})) << "no temporary file left";
}

TEST_F(HighScoreFileTest, AFileThatIsNotOneScoreCountsAsNoneSaysSoOnceAndGivesWay) {
    const std::pair<const char*, std::optional<std::string>> cases[] = {
        {"missing", std::nullopt},
        {"empty", ""},
        {"not a number", "high\n"},
        {"a number then words", "120 points\n"},
        {"two lines", "120\n130\n"},
        {"leading space", " 120\n"},
        {"negative", "-120\n"},
        {"out of range", "4294967296\n"},
        {"far out of range", "99999999999999999999\n"},
        {"absurdly long", std::string(5000, '9') + "\n"},
        {"binary", std::string("\0\0\0\x01", 4)},
    };
    for (const auto& [what, text] : cases) {
        SCOPED_TRACE(what);
        std::system(("rm -rf '" + folder + "'").c_str());
        ::mkdir((scratch.path + "/data").c_str(), 0700);
        ::mkdir(folder.c_str(), 0700);
        if (text) write(file, *text);
        HighScoreFile store(folder);
        ::testing::internal::CaptureStderr();
        EXPECT_EQ(store.read(), 0u);
        EXPECT_EQ(store.read(), 0u);
        EXPECT_FALSE(store.keep(0));
        const std::string said = ::testing::internal::GetCapturedStderr();
        EXPECT_EQ(lines(said), 1u) << said;
        EXPECT_EQ(said.rfind("zolga-virade: ", 0), 0u) << said;
        EXPECT_EQ(contents(file), text) << "left alone until a real score comes";
        EXPECT_TRUE(store.keep(7));
        EXPECT_EQ(contents(file), "7\n");
    }
}

// Only a regular file of its own is read: a FIFO would hang start-up (and a game over while
// holding the lock), so anything else counts as a bad file and is replaced, never written
// through; a lock name that is a dangling link is not followed to create a file elsewhere.
TEST_F(HighScoreFileTest, AnythingButARegularFileIsABadFileAndNothingWaitsOnIt) {
    const std::string elsewhere = scratch.path + "/elsewhere";
    const std::string lock = file + ".lock";
    // Makes the folder afresh with `place` in it, then runs `uses` on a store there in a
    // child; true when the child finished in time and its checks held.
    const auto afresh = [&](const std::function<void()>& place, const std::function<void()>& uses) {
        std::system(("rm -rf '" + scratch.path + "'/*").c_str());
        ::mkdir((scratch.path + "/data").c_str(), 0700);
        ::mkdir(folder.c_str(), 0700);
        place();
        return inChildInTime(uses);
    };
    // The store's one stderr line for everything `act` does, and that it names `why`.
    const auto saysOnce = [](const std::function<void()>& act, const char* why) {
        ::testing::internal::CaptureStderr();
        act();
        const std::string said = ::testing::internal::GetCapturedStderr();
        EXPECT_EQ(lines(said), 1u) << said;
        EXPECT_NE(said.find(why), std::string::npos) << said;
    };

    const std::pair<const char*, std::function<void()>> files[] = {
        {"a FIFO", [&] { ::mkfifo(file.c_str(), 0600); }},
        {"a link to a FIFO", [&] { ::mkfifo(elsewhere.c_str(), 0600), ::symlink(elsewhere.c_str(), file.c_str()); }},
        {"a link to a device", [&] { ::symlink("/dev/zero", file.c_str()); }},
        {"a link to a score", [&] { write(elsewhere, "500\n"), ::symlink(elsewhere.c_str(), file.c_str()); }},
    };
    for (const auto& [what, place] : files) {
        SCOPED_TRACE(what);
        const bool finished = afresh(place, [&] {
            HighScoreFile store(folder);
            saysOnce([&] { EXPECT_EQ(store.read(), 0u); EXPECT_FALSE(store.keep(0)); }, "not a regular file");
            EXPECT_TRUE(store.keep(7));
        });
        EXPECT_TRUE(finished) << "waited on it, or its checks failed";
        struct stat info {};
        EXPECT_TRUE(::lstat(file.c_str(), &info) == 0 && S_ISREG(info.st_mode)) << "replaced by a score file";
        EXPECT_EQ(contents(file), "7\n");
        if (::lstat(elsewhere.c_str(), &info) == 0 && S_ISREG(info.st_mode)) {
            EXPECT_EQ(contents(elsewhere), "500\n") << "written through the link";
        }
    }

    // The lock: a dangling link, or a FIFO, costs one line and creates nothing elsewhere.
    const std::pair<const char*, std::function<void()>> locks[] = {
        {"a dangling lock link", [&] { ::symlink(elsewhere.c_str(), lock.c_str()); }},
        {"a FIFO for the lock", [&] { ::mkfifo(lock.c_str(), 0600); }},
    };
    for (const auto& [what, place] : locks) {
        SCOPED_TRACE(what);
        const bool finished = afresh(place, [&] {
            HighScoreFile store(folder);
            saysOnce([&] { EXPECT_FALSE(store.keep(100)); EXPECT_FALSE(store.keep(200)); }, "cannot lock");
        });
        EXPECT_TRUE(finished) << "waited on it, or its checks failed";
        EXPECT_FALSE(contents(elsewhere)) << "the lock's dangling link was followed";
        EXPECT_FALSE(contents(file));
    }
}

TEST_F(HighScoreFileTest, AcceptsTheNumberWithOrWithoutItsNewline) {
    ::mkdir((scratch.path + "/data").c_str(), 0700);
    ::mkdir(folder.c_str(), 0700);
    for (const char* text : {"0120\n", "120"}) {
        write(file, text);
        ::testing::internal::CaptureStderr();
        EXPECT_EQ(HighScoreFile(folder).read(), 120u) << text;
        EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
    }
}

TEST_F(HighScoreFileTest, AnUnreadableOrUnwritablePlaceCostsOneLineAndNothingElse) {
    // Root reads and writes whatever the permission bits say, so these places fail for
    // everyone: a folder in place of the file, a file in place of the folder, /proc.
    ::mkdir((scratch.path + "/data").c_str(), 0700);
    ::mkdir(folder.c_str(), 0700);
    ::mkdir(file.c_str(), 0700);
    write(scratch.path + "/plain", "x");
    const std::pair<const char*, std::string> cases[] = {
        {"a folder where the file goes", folder},
        {"a file where the folder goes", scratch.path + "/plain/zolga-virade"},
        {"a folder that cannot be created", "/proc/zolga-virade"},
        {"a folder that cannot be written", "/proc/self"},
    };
    for (const auto& [what, place] : cases) {
        SCOPED_TRACE(what);
        HighScoreFile store(place);
        store.read();  // its own line, for a missing or bad file
        ::testing::internal::CaptureStderr();
        EXPECT_FALSE(store.keep(100));
        EXPECT_FALSE(store.keep(200));
        const std::string said = ::testing::internal::GetCapturedStderr();
        EXPECT_EQ(lines(said), 1u) << said;
        EXPECT_NE(said.find("cannot keep the high score"), std::string::npos) << said;
    }
}

// Two processes end games at the same moment, round after round: the higher score is
// always the one kept, and a reader never sees a torn or empty file.
TEST_F(HighScoreFileTest, TwoRacingWritersKeepTheHigherScore) {
    std::mt19937 random(12);
    std::uniform_int_distribution<std::uint32_t> scores(1, 4000000000u);
    constexpr int kRounds = 150;
    for (int round = 0; round < kRounds; ++round) {
        std::system(("rm -rf '" + folder + "'").c_str());
        const std::uint32_t base = scores(random) / 2;
        ASSERT_TRUE(HighScoreFile(folder).keep(base));
        const std::uint32_t mine[2] = {scores(random), scores(random)};
        int ready[2];
        ASSERT_EQ(::pipe(ready), 0);
        pid_t writers[2];
        for (int w = 0; w < 2; ++w) {
            writers[w] = ::fork();
            ASSERT_GE(writers[w], 0);
            if (writers[w] == 0) {
                char go;
                if (::read(ready[0], &go, 1) != 1) ::_exit(3);  // both start together
                HighScoreFile store(folder);
                const std::uint32_t before = store.read();
                store.keep(mine[w]);
                const std::uint32_t after = store.read();
                // Every read saw a whole score, and never lost ground.
                ::_exit(before >= base && after >= std::max(base, mine[w]) ? 0 : 4);
            }
        }
        ASSERT_EQ(::write(ready[1], "gg", 2), 2);
        ::close(ready[0]);
        ::close(ready[1]);
        for (pid_t writer : writers) {
            int status = 0;
            ASSERT_EQ(::waitpid(writer, &status, 0), writer);
            ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "round " << round;
        }
        const std::uint32_t best = std::max({base, mine[0], mine[1]});
        ASSERT_EQ(contents(file), std::to_string(best) + "\n") << "round " << round;
    }
}

HighScoreFile::Step killAt;

void killHere(HighScoreFile::Step step) {
    if (step == killAt) ::kill(::getpid(), SIGKILL);
}

// A writer killed between its steps leaves the old score or the new one, whole, and
// the next writer finds the lock free and clears away the dead writer's temporary file.
TEST_F(HighScoreFileTest, AWriterKilledAtAnyStepLeavesTheOldScoreOrTheNew) {
    using Step = HighScoreFile::Step;
    const std::pair<Step, const char*> cases[] = {
        {Step::Locked, "100\n"},
        {Step::TempWritten, "100\n"},
        {Step::TempFlushed, "100\n"},
        {Step::Renamed, "200\n"},
    };
    for (const auto& [step, left] : cases) {
        SCOPED_TRACE(static_cast<int>(step));
        std::system(("rm -rf '" + folder + "'").c_str());
        ASSERT_TRUE(HighScoreFile(folder).keep(100));
        killAt = step;
        const pid_t writer = ::fork();
        ASSERT_GE(writer, 0);
        if (writer == 0) {
            HighScoreFile store(folder);
            store.setStepHook(killHere);
            store.keep(200);
            ::_exit(0);
        }
        int status = 0;
        ASSERT_EQ(::waitpid(writer, &status, 0), writer);
        ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
        EXPECT_EQ(contents(file), left);
        HighScoreFile next(folder);
        ::testing::internal::CaptureStderr();
        EXPECT_EQ(next.read(), std::stoul(left));
        EXPECT_TRUE(next.keep(300));
        EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
        EXPECT_EQ(contents(file), "300\n");
        EXPECT_EQ(entries(folder), (std::vector<std::string>{"high-score", "high-score.lock"}));
    }
}

TEST(HighScoreFolderTest, XdgDataHomeWhenAbsoluteElseTheHomesLocalShare) {
    EXPECT_EQ(highScoreFolder("/data", "/home/p"), "/data/zolga-virade");
    EXPECT_EQ(highScoreFolder("data", "/home/p"), "/home/p/.local/share/zolga-virade");
    EXPECT_EQ(highScoreFolder("", "/home/p"), "/home/p/.local/share/zolga-virade");
    EXPECT_EQ(highScoreFolder(nullptr, "/home/p"), "/home/p/.local/share/zolga-virade");
    EXPECT_EQ(highScoreFolder(nullptr, nullptr), "");
    EXPECT_EQ(highScoreFolder("relative", ""), "");
}

}  // namespace
