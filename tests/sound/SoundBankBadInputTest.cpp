// Bad input for the sound bank: a missing Sounds folder or file, a file that is
// truncated, empty or garbage, no audio device. Each leaves the sound out, loads the
// rest and leaks nothing; the game goes on, silent where a sound is missing.
#include "SoundTestSupport.h"

#include "sound/SoundBank.h"

#include <AL/alut.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

using soundtest::allIds;
using soundtest::Problems;
using soundtest::TempDir;
using soundtest::WorkingDirectory;

namespace {

// Loads a bank with the working directory in a folder whose Sounds/ was prepared
// by the test, and checks that exactly the broken sound is left out.
void expectLeftOut(const TempDir& folder, SoundId broken) {
    WorkingDirectory inFolder(folder.path());
    SoundBank bank;
    bank.loadAll(nullptr, nullptr);
    EXPECT_EQ(bank.loadedCount(), 11u);
    EXPECT_EQ(bank.find(broken), nullptr);
    for (SoundId id : allIds()) {
        if (id == broken) continue;
        EXPECT_NE(bank.find(id), nullptr) << SoundBank::soundPath(id);
    }

    bank.play(broken, Playback::Loop);
    EXPECT_FALSE(bank.isPlaying(broken));
    bank.stop(broken);
    EXPECT_EQ(bank.loadedCount(), 11u) << "playing a missing sound adds no entry";

    const SoundId other = broken == SoundId::Opening ? SoundId::GameOver : SoundId::Opening;
    bank.play(other, Playback::Once);
    EXPECT_TRUE(bank.isPlaying(other)) << "the others play as usual";
}

// A Sounds/ folder with all twelve files, one of them replaced by the given bytes.
void replaceFile(const TempDir& folder, SoundId id, const std::vector<unsigned char>& bytes) {
    soundtest::copySounds(folder.path());
    soundtest::writeBytes(folder.path() + "/" + SoundBank::soundPath(id), bytes);
}

std::vector<unsigned char> generatedFile(SoundId id) {
    return soundtest::readBytes(soundtest::buildDir() + "/" + SoundBank::soundPath(id));
}

std::vector<unsigned char> garbage(std::size_t size, std::uint32_t seed) {
    std::vector<unsigned char> bytes(size);
    for (unsigned char& b : bytes) {
        seed = seed * 1664525u + 1013904223u;
        b = static_cast<unsigned char>(seed >> 24);
    }
    return bytes;
}

}  // namespace

TEST(SoundBankBadInput, WithoutASoundsFolderTheGameGoesOnSilentlyAndSaysNothing) {
    TempDir empty;
    WorkingDirectory inEmpty(empty.path());
    ::testing::internal::CaptureStdout();
    ::testing::internal::CaptureStderr();
    {
        SoundBank bank;
        bank.loadAll(nullptr, nullptr);
        EXPECT_EQ(bank.loadedCount(), 0u);
        bank.play(SoundId::Opening, Playback::Once);
        bank.play(SoundId::Bgm, Playback::Loop);
        EXPECT_FALSE(bank.isPlaying(SoundId::Opening));
        EXPECT_FALSE(bank.isPlaying(SoundId::Bgm));
        bank.stop(SoundId::Bgm);
        EXPECT_EQ(bank.loadedCount(), 0u);
    }
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "");
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
}

TEST(SoundBankBadInput, AMissingFileLeavesThatSoundOut) {
    TempDir folder;
    soundtest::copySounds(folder.path(), {SoundId::EnemyExploded});
    expectLeftOut(folder, SoundId::EnemyExploded);
}

TEST(SoundBankBadInput, AFileCutShortInItsSamplesIsLeftOut) {
    TempDir folder;
    std::vector<unsigned char> bytes = generatedFile(SoundId::BonusLife);
    bytes.resize(bytes.size() / 2);
    replaceFile(folder, SoundId::BonusLife, bytes);
    expectLeftOut(folder, SoundId::BonusLife);
}

TEST(SoundBankBadInput, AFileCutShortInItsHeaderIsLeftOut) {
    TempDir folder;
    std::vector<unsigned char> bytes = generatedFile(SoundId::NewPlayer);
    bytes.resize(30);
    replaceFile(folder, SoundId::NewPlayer, bytes);
    expectLeftOut(folder, SoundId::NewPlayer);
}

TEST(SoundBankBadInput, AnEmptyFileIsLeftOut) {
    TempDir folder;
    replaceFile(folder, SoundId::Opening, {});
    expectLeftOut(folder, SoundId::Opening);
}

TEST(SoundBankBadInput, AFileOfGarbageBytesIsLeftOut) {
    TempDir folder;
    replaceFile(folder, SoundId::GameOver, garbage(5000, 7));
    expectLeftOut(folder, SoundId::GameOver);
}

TEST(SoundBankBadInput, AWaveHeaderFollowedByGarbageIsLeftOut) {
    TempDir folder;
    std::vector<unsigned char> bytes = generatedFile(SoundId::KamikazeAttack);
    bytes.resize(12);  // "RIFF", a size, "WAVE"
    const std::vector<unsigned char> rest = garbage(3000, 11);
    bytes.insert(bytes.end(), rest.begin(), rest.end());
    replaceFile(folder, SoundId::KamikazeAttack, bytes);
    expectLeftOut(folder, SoundId::KamikazeAttack);
}

TEST(SoundBankBadInput, AFolderInPlaceOfAFileIsLeftOut) {
    TempDir folder;
    soundtest::copySounds(folder.path(), {SoundId::Bgm});
    std::filesystem::create_directory(folder.path() + "/" + SoundBank::soundPath(SoundId::Bgm));
    expectLeftOut(folder, SoundId::Bgm);
}

TEST(SoundBankBadInput, WithoutAnAudioDeviceNothingLoadsAndNothingFails) {
    EXPECT_SCENARIO_IN_FRESH_PROCESS([](Problems& problems) {
        setenv("ALSOFT_DRIVERS", "no-such-backend", 1);  // OpenAL finds no device to open
        {
            SoundBank bank;
            bank.loadAll(nullptr, nullptr);
            problems.check(alutGetError() == ALUT_ERROR_OPEN_DEVICE, "the device should have failed to open");
            problems.check(bank.loadedCount() == 0, "nothing should load without a device");
            bank.play(SoundId::Opening, Playback::Once);
            bank.play(SoundId::Bgm, Playback::Loop);
            problems.check(!bank.isPlaying(SoundId::Opening), "the opening should be silent");
            problems.check(!bank.isPlaying(SoundId::Bgm), "the music should be silent");
            bank.stop(SoundId::Bgm);
            problems.check(bank.loadedCount() == 0, "playing should add no entry");
        }
        // Closing ALUT when it never opened would set its error; the teardown must not try.
        problems.check(alutGetError() == ALUT_ERROR_NO_ERROR, "the teardown should not close a device never opened");
    });
}

// OpenAL Soft warns, when a device closes, of every source and buffer left undeleted
// ("Deleted 1 Buffer"): the log of a whole load and teardown must hold no such line.
TEST(SoundBankBadInput, TeardownAfterAPartialLoadDeletesExactlyWhatLoaded) {
    EXPECT_SCENARIO_IN_FRESH_PROCESS([](Problems& problems) {
        TempDir folder;
        soundtest::copySounds(folder.path(), {SoundId::PlayerExploded});
        const auto path = [&](SoundId id) { return folder.path() + "/" + SoundBank::soundPath(id); };
        soundtest::writeBytes(path(SoundId::EnemyAttack), {});
        soundtest::writeBytes(path(SoundId::EndOfStage), garbage(4000, 3));
        std::vector<unsigned char> cut = soundtest::readBytes(path(SoundId::GameOver));
        cut.resize(cut.size() / 3);
        soundtest::writeBytes(path(SoundId::GameOver), cut);

        const std::string log = folder.path() + "/openal.log";
        soundtest::showOpenAlWarnings();
        {
            soundtest::StderrToFile toLog(log);
            WorkingDirectory inFolder(folder.path());
            SoundBank bank;
            bank.loadAll(nullptr, nullptr);
            problems.check(bank.loadedCount() == 8, "eight of the twelve should load");
            bank.play(SoundId::Bgm, Playback::Loop);
            bank.play(SoundId::PlayerShot, Playback::Once);
        }
        const std::vector<unsigned char> bytes = soundtest::readBytes(log);
        const std::string text(bytes.begin(), bytes.end());
        problems.check(text.find("Deleted") == std::string::npos, "names were left undeleted:\n" + text);
    });
}

// The check above can see a leak: one buffer and one source made beside the bank are reported.
TEST(SoundBankBadInput, TheLeakCheckSeesANameLeftUndeleted) {
    EXPECT_SCENARIO_IN_FRESH_PROCESS([](Problems& problems) {
        TempDir folder;
        const std::string log = folder.path() + "/openal.log";
        soundtest::showOpenAlWarnings();
        {
            soundtest::StderrToFile toLog(log);
            SoundBank bank;
            bank.loadAll(nullptr, nullptr);
            ALuint buffer = 0, source = 0;
            alGenBuffers(1, &buffer);
            alGenSources(1, &source);
        }
        const std::vector<unsigned char> bytes = soundtest::readBytes(log);
        const std::string text(bytes.begin(), bytes.end());
        problems.check(text.find("Deleted 1 Buffer") != std::string::npos, "the leaked buffer was not seen:\n" + text);
        problems.check(text.find("Deleted 1 Source") != std::string::npos, "the leaked source was not seen:\n" + text);
    });
}

// A pipe, a folder or a device in a sound's place is left out like a missing file (a pipe
// would block the loader for ever, a device feed it without end); the others play.
TEST(SoundBankBadInput, APipeAFolderOrADeviceInASoundsPlaceIsLeftOut) {
    EXPECT_SCENARIO_IN_FRESH_PROCESS([](Problems& problems) {
        alarm(60);  // a loader stuck in the pipe ends the scenario with a signal, not the run
        TempDir folder;
        const std::vector<SoundId> odd = {SoundId::PlayerShot, SoundId::Bgm, SoundId::EnemyAttack};
        soundtest::copySounds(folder.path(), odd);
        const auto path = [&](SoundId id) { return folder.path() + "/" + SoundBank::soundPath(id); };
        problems.check(mkfifo(path(SoundId::PlayerShot).c_str(), 0600) == 0, "the pipe should be made");
        std::filesystem::create_directory(path(SoundId::Bgm));
        std::filesystem::create_symlink("/dev/zero", path(SoundId::EnemyAttack));

        const std::string output = folder.path() + "/heard.wav";
        soundtest::useWaveWriter(folder.path(), output);
        {
            WorkingDirectory inFolder(folder.path());
            SoundBank bank;
            bank.loadAll(nullptr, nullptr);
            problems.check(bank.loadedCount() == 9, "the nine files should load");
            for (SoundId id : odd) {
                problems.check(bank.find(id) == nullptr, std::string(SoundBank::soundPath(id)) + " should be left out");
                bank.play(id, Playback::Once);
                problems.check(!bank.isPlaying(id), std::string(SoundBank::soundPath(id)) + " should be silent");
            }
            bank.play(SoundId::Opening, Playback::Once);
            problems.check(bank.isPlaying(SoundId::Opening), "the opening should play");
            soundtest::sleepFor(std::chrono::milliseconds(300));
        }
        const soundtest::Wav heard = soundtest::readWav(output);
        problems.check(heard.ok, "the device's output should be a readable wave file: " + heard.problem);
        const bool sounded = std::any_of(heard.samples.begin(), heard.samples.end(), [](std::int16_t s) { return s != 0; });
        problems.check(sounded, "the opening should be heard");
    });
}
