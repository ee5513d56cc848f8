// What the sound bank makes the device play, heard through OpenAL Soft's wave-writer
// backend: the output file (mono, 16-bit, 22050 Hz like the sounds) is compared sample
// by sample with the sound files, scaled by the listener's gain of 0.3.
#include "SoundTestSupport.h"

#include "sound/SoundBank.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

using namespace std::chrono_literals;
using soundtest::Problems;
using soundtest::TempDir;

namespace {

constexpr double kListenerGain = 0.3;
constexpr double kTolerance = 8;  // sample units: rounding in the mixer, nothing more
constexpr int kSilence = 2;       // sample units

using Samples = std::vector<std::int16_t>;

// The worst difference between heard[at + j] and gain x sound[j] for j in [0, count)
// (the search stops early once it is past the tolerance).
double worstDifference(const Samples& heard, long at, const Samples& sound, long count) {
    if (at < 0 || at + count > static_cast<long>(heard.size()) || count > static_cast<long>(sound.size()))
        return 1e9;
    double worst = 0;
    for (long j = 0; j < count && worst <= kTolerance; ++j)
        worst = std::max(worst, std::fabs(heard[at + j] - kListenerGain * sound[j]));
    return worst;
}

// Where in [from, to] the sound's first count samples are heard best; -1 if nowhere within tolerance.
long findCopy(const Samples& heard, const Samples& sound, long count, long from, long to) {
    long best = -1;
    double bestWorst = kTolerance;
    for (long at = std::max(0L, from); at <= to; ++at) {
        const double worst = worstDifference(heard, at, sound, count);
        if (worst <= bestWorst) best = at, bestWorst = worst;
    }
    return best;
}

long firstSound(const Samples& heard) {
    for (std::size_t i = 0; i < heard.size(); ++i)
        if (std::abs(heard[i]) > kSilence) return static_cast<long>(i);
    return -1;
}

long lastSound(const Samples& heard) {
    for (std::size_t i = heard.size(); i-- > 0;)
        if (std::abs(heard[i]) > kSilence) return static_cast<long>(i);
    return -1;
}

Samples soundFile(SoundId id) {
    return soundtest::readWav(soundtest::buildDir() + "/" + SoundBank::soundPath(id)).samples;
}

// Waits until the sound has played for the given seconds, or to its end: the mixer runs
// on its own thread and, on a busy machine, falls behind the clock by any amount.
bool playedFor(const SoundBank& bank, SoundId id, float seconds) {
    const LoadedSound* sound = bank.find(id);
    if (!sound) return false;
    const auto played = [&] {
        ALfloat at = 0;
        alGetSourcef(sound->source, AL_SEC_OFFSET, &at);
        return at >= seconds || !bank.isPlaying(id);
    };
    return soundtest::waitFor(played, 20s);
}

// Runs the actions with a loaded bank whose device writes to a wave file; returns what was heard.
template <typename Actions>
Samples hear(Problems& problems, Actions actions) {
    TempDir folder;
    const std::string output = folder.path() + "/heard.wav";
    soundtest::useWaveWriter(folder.path(), output);
    {
        SoundBank bank;
        bank.loadAll(nullptr, nullptr);
        problems.check(bank.loadedCount() == 12, "all twelve sounds should load");
        actions(bank);
    }  // the teardown closes the device, which completes the file
    const soundtest::Wav heard = soundtest::readWav(output);
    problems.check(heard.ok, "the device's output should be a readable wave file: " + heard.problem);
    problems.check(heard.channels == 1 && heard.rate == 22050, "the device should write mono at 22050 Hz");
    return heard.samples;
}

}  // namespace

TEST(SoundBankHearing, TheOpeningIsHeardAtStartUpAtTheListenersGain) {
    EXPECT_SCENARIO_IN_FRESH_PROCESS([](Problems& problems) {
        const Samples heard = hear(problems, [&](SoundBank& bank) {
            bank.play(SoundId::Opening, Playback::Once);
            // Until its first half second and a little more are mixed, and so written out.
            problems.check(playedFor(bank, SoundId::Opening, 0.6f), "the opening should play");
        });
        const Samples opening = soundFile(SoundId::Opening);
        const long onset = firstSound(heard);
        problems.check(onset >= 0, "the opening should be heard");
        const long count = 22050 / 2;  // its first half second
        const long at = findCopy(heard, opening, count, onset - 300, onset + 50);
        problems.check(at >= 0, "the first half second heard should be the opening at gain 0.3");
    });
}

TEST(SoundBankHearing, ALoopingShotSoundsOverAndOverThenOnceWhenPlayedWithoutLoop) {
    EXPECT_SCENARIO_IN_FRESH_PROCESS([](Problems& problems) {
        const Samples heard = hear(problems, [](SoundBank& bank) {
            bank.play(SoundId::PlayerShot, Playback::Loop);
            soundtest::sleepFor(750ms);
            bank.play(SoundId::PlayerShot, Playback::Once);
            soundtest::sleepFor(700ms);
        });
        const Samples shot = soundFile(SoundId::PlayerShot);
        const long length = static_cast<long>(shot.size());
        const long onset = firstSound(heard);
        problems.check(onset >= 0, "the shot should be heard");
        const long first = findCopy(heard, shot, length, onset - 300, onset + 50);
        problems.check(first >= 0, "the first pass should be the whole shot at gain 0.3");
        for (int pass = 1; pass < 3 && first >= 0; ++pass)
            problems.check(worstDifference(heard, first + pass * length, shot, length) <= kTolerance,
                           "pass " + std::to_string(pass + 1) + " should follow the last without a gap");

        const long end = lastSound(heard);
        problems.check(static_cast<long>(heard.size()) - end > 22050 / 4, "it should fall silent at the end");
        const long last = findCopy(heard, shot, length, end - length - 300, end - length + 300);
        problems.check(last > first + 2 * length, "the play without loop should sound the shot once, whole, last");
    });
}

TEST(SoundBankHearing, ASecondShotRestartsTheFirstAndTheTwoAreNeverHeardMixed) {
    EXPECT_SCENARIO_IN_FRESH_PROCESS([](Problems& problems) {
        const Samples heard = hear(problems, [](SoundBank& bank) {
            bank.play(SoundId::PlayerShot, Playback::Once);
            soundtest::sleepFor(90ms);
            bank.play(SoundId::PlayerShot, Playback::Once);
            soundtest::sleepFor(500ms);
        });
        const Samples shot = soundFile(SoundId::PlayerShot);
        const long length = static_cast<long>(shot.size());
        const long onset = firstSound(heard);
        problems.check(onset >= 0, "the shot should be heard");
        const long first = findCopy(heard, shot, 22050 / 50, onset - 300, onset + 50);
        problems.check(first >= 0, "the first shot should start as the file does");
        // The second shot, whole and alone: had the first gone on beneath it, the sum would differ.
        const long second = findCopy(heard, shot, length, first + 22050 / 50, first + length);
        problems.check(second > first, "the second shot should be heard whole, from its beginning, alone");
        const long end = lastSound(heard);
        problems.check(end < second + length, "nothing should be heard after the second shot");
    });
}
