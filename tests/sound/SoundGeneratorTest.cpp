// The game's own sounds, as the generator writes them into the build's Sounds/
// folder: the format, the lengths, the levels, the music's loop seam, and the same
// bytes on every run.
#include "SoundTestSupport.h"

#include "sound/SoundBank.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <ostream>
#include <filesystem>
#include <string>
#include <vector>

using soundtest::allIds;

namespace {

struct Expected {
    SoundId id;
    double shortest, longest;  // seconds, inclusive
    bool loop;
};

// The character and length each sound is made for.
const Expected kExpected[] = {
    {SoundId::PlayerShot, 0.05, 0.249, false},      // a bright descending zap, under 0.25 s
    {SoundId::PlayerExploded, 1.0, 2.0, false},     // a heavy burst with a falling rumble
    {SoundId::EnemyExploded, 0.3, 0.7, false},      // a short crunchy burst
    {SoundId::BonusLife, 0.2, 0.999, false},        // a quick rising arpeggio, under 1 s
    {SoundId::EndOfStage, 1.5, 3.0, false},         // a short fanfare
    {SoundId::EnemyAttack, 0.4, 0.6, false},        // a falling sweep, about 0.5 s
    {SoundId::KamikazeAttack, 0.65, 0.95, false},   // a warbling siren, about 0.8 s
    {SoundId::KamikazeLaunched, 0.5, 0.7, false},   // a diving whistle, about 0.6 s
    {SoundId::NewPlayer, 0.4, 0.6, false},          // a three-note jingle, about 0.5 s
    {SoundId::Opening, 3.0, 5.0, false},            // a theme
    {SoundId::GameOver, 2.0, 4.0, false},           // a slow descending phrase
    {SoundId::Bgm, 16.0, 32.0, true},               // the music loop
};

// Test names show the file, not the bytes of the record.
void PrintTo(const Expected& e, std::ostream* os) { *os << soundtest::fileName(e.id); }

constexpr double kFullScale = 32768.0;
const double kPeakLimit = 32767.0 * std::pow(10.0, -1.0 / 20.0);  // -1 dBFS

std::string generated(SoundId id) { return soundtest::buildDir() + "/" + SoundBank::soundPath(id); }

std::uint32_t le(const std::vector<unsigned char>& b, std::size_t at, int bytes) {
    std::uint32_t v = 0;
    for (int i = bytes - 1; i >= 0; --i) v = (v << 8) | b[at + i];
    return v;
}

int peakOf(const std::vector<std::int16_t>& s, std::size_t from, std::size_t to) {
    int peak = 0;
    for (std::size_t i = from; i < to && i < s.size(); ++i) peak = std::max(peak, std::abs(static_cast<int>(s[i])));
    return peak;
}

double rms(const std::vector<double>& s) {
    double sum = 0;
    for (double x : s) sum += x * x;
    return s.empty() ? 0 : std::sqrt(sum / s.size());
}

// Runs the generator into a folder; returns its exit status and how long it took.
int runGenerator(const std::string& folder, double* seconds = nullptr) {
    const auto start = std::chrono::steady_clock::now();
    const int status = std::system(("'" + std::string(ZV_SOUNDGEN_PATH) + "' '" + folder + "'").c_str());
    if (seconds) *seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    return status;
}

class EachSound : public ::testing::TestWithParam<Expected> {
protected:
    const Expected& expected() const { return GetParam(); }
    soundtest::Wav wav() const { return soundtest::readWav(generated(expected().id)); }
};

std::string nameOf(const ::testing::TestParamInfo<Expected>& info) {
    std::string name = soundtest::fileName(info.param.id);
    return name.substr(0, name.find('.'));
}

}  // namespace

TEST_P(EachSound, IsPcm16MonoWithThePlainHeader) {
    const std::vector<unsigned char> b = soundtest::readBytes(generated(expected().id));
    ASSERT_GE(b.size(), 46u);
    EXPECT_EQ(std::string(b.begin(), b.begin() + 4), "RIFF");
    EXPECT_EQ(le(b, 4, 4), b.size() - 8);
    EXPECT_EQ(std::string(b.begin() + 8, b.begin() + 16), "WAVEfmt ");
    EXPECT_EQ(le(b, 16, 4), 16u) << "fmt chunk size";
    EXPECT_EQ(le(b, 20, 2), 1u) << "PCM";
    EXPECT_EQ(le(b, 22, 2), 1u) << "mono";
    const std::uint32_t rate = le(b, 24, 4);
    EXPECT_TRUE(rate == 22050 || rate == 44100) << rate;
    EXPECT_EQ(le(b, 28, 4), rate * 2) << "bytes per second";
    EXPECT_EQ(le(b, 32, 2), 2u) << "block align";
    EXPECT_EQ(le(b, 34, 2), 16u) << "bits per sample";
    EXPECT_EQ(std::string(b.begin() + 36, b.begin() + 40), "data");
    EXPECT_EQ(le(b, 40, 4), b.size() - 44);

    const soundtest::Wav w = wav();
    ASSERT_TRUE(w.ok) << w.problem;
    EXPECT_EQ(w.dataOffset, 44u);
}

TEST_P(EachSound, LastsAsLongAsItsCharacterAsks) {
    const soundtest::Wav w = wav();
    ASSERT_TRUE(w.ok) << w.problem;
    RecordProperty("seconds", std::to_string(w.seconds()));
    EXPECT_GE(w.seconds(), expected().shortest);
    EXPECT_LE(w.seconds(), expected().longest);
}

TEST_P(EachSound, PeaksAtOrBelowMinusOneDbfsAndIsClearlyAudible) {
    const soundtest::Wav w = wav();
    ASSERT_TRUE(w.ok) << w.problem;
    const int peak = peakOf(w.samples, 0, w.samples.size());
    RecordProperty("peak_dbfs", std::to_string(20 * std::log10(peak / kFullScale)));
    EXPECT_LE(peak, kPeakLimit);
    EXPECT_GE(peak, 32767 * 0.1) << "louder than -20 dBFS";
}

TEST_P(EachSound, HasNoDcOffset) {
    const soundtest::Wav w = wav();
    ASSERT_TRUE(w.ok) << w.problem;
    double sum = 0;
    for (std::int16_t s : w.samples) sum += s;
    const double mean = sum / w.samples.size() / kFullScale;
    RecordProperty("dc", std::to_string(mean));
    EXPECT_LT(std::fabs(mean), 0.001);
}

// The music loop runs on through its ends instead (see the seam test below).
class EachOneShotSound : public EachSound {};

TEST_P(EachOneShotSound, FadesInAndOutSoNeitherEndClicks) {
    const soundtest::Wav w = wav();
    ASSERT_TRUE(w.ok) << w.problem;
    const std::size_t n = w.samples.size(), ms = 22;
    EXPECT_LE(std::abs(w.samples.front()), 64);
    EXPECT_LE(std::abs(w.samples.back()), 64);
    EXPECT_LE(peakOf(w.samples, 0, ms), 32767 / 2) << "the first millisecond rises gently";
    EXPECT_LE(peakOf(w.samples, n - ms, n), 32767 / 8) << "the last millisecond has almost faded";
}

INSTANTIATE_TEST_SUITE_P(TheTwelveSounds, EachSound, ::testing::ValuesIn(kExpected), nameOf);
INSTANTIATE_TEST_SUITE_P(TheElevenEffects, EachOneShotSound,
                         ::testing::ValuesIn(std::begin(kExpected), std::end(kExpected) - 1), nameOf);

TEST(SoundGenerator, CoversTheWholeTableWithTheMusicLast) {
    ASSERT_EQ(std::size(kExpected), static_cast<std::size_t>(soundCount));
    for (SoundId id : allIds()) EXPECT_EQ(kExpected[static_cast<int>(id)].id, id);
    for (const Expected& e : kExpected) EXPECT_EQ(e.loop, e.id == SoundId::Bgm);
}

// Where the music's last sample leads into its first, the step is no bigger than
// the steps around it, and the music sounds on both sides (no click, no gap).
TEST(SoundGenerator, TheMusicLoopsWithoutAClickOrAGap) {
    const soundtest::Wav w = soundtest::readWav(generated(SoundId::Bgm));
    ASSERT_TRUE(w.ok) << w.problem;
    const std::vector<std::int16_t>& s = w.samples;
    const long n = static_cast<long>(s.size()), around = w.rate / 20;  // 50 ms each side
    std::vector<double> looped;  // the end, then the beginning, as the player hears the seam
    for (long i = n - around; i < n; ++i) looped.push_back(s[i]);
    for (long i = 0; i < around; ++i) looped.push_back(s[i]);

    const double seam = std::fabs(looped[around] - looped[around - 1]);
    double largestNearby = 0;
    for (long i = 1; i < static_cast<long>(looped.size()); ++i)
        if (i != around) largestNearby = std::max(largestNearby, std::fabs(looped[i] - looped[i - 1]));
    RecordProperty("seam_step", std::to_string(seam));
    RecordProperty("largest_step_nearby", std::to_string(largestNearby));
    EXPECT_LE(seam, largestNearby) << "the seam steps out of its neighbourhood: a click";

    const std::vector<double> before(looped.begin(), looped.begin() + around);
    const std::vector<double> after(looped.begin() + around, looped.end());
    EXPECT_GT(rms(before), 0.02 * kFullScale) << "silence before the seam: a gap";
    EXPECT_GT(rms(after), 0.02 * kFullScale) << "silence after the seam: a gap";
}

TEST(SoundGenerator, TwoRunsWriteTheSameBytesAsTheBuild) {
    soundtest::TempDir first, second;
    double seconds = 0;
    ASSERT_EQ(runGenerator(first.path() + "/made/here", &seconds), 0) << "it creates the folder it is given";
    ASSERT_EQ(runGenerator(second.path(), nullptr), 0);
    RecordProperty("generator_seconds", std::to_string(seconds));
    for (SoundId id : allIds()) {
        const std::string name = soundtest::fileName(id);
        const std::vector<unsigned char> a = soundtest::readBytes(first.path() + "/made/here/" + name);
        EXPECT_FALSE(a.empty()) << name;
        EXPECT_TRUE(a == soundtest::readBytes(second.path() + "/" + name)) << name << " differs between runs";
        EXPECT_TRUE(a == soundtest::readBytes(generated(id))) << name << " differs from the build's";
    }
    std::size_t files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(second.path())) files += entry.is_regular_file();
    EXPECT_EQ(files, 12u) << "the twelve sounds and nothing else";
}

TEST(SoundGenerator, WithoutAFolderItSaysHowToUseIt) {
    const int status = std::system(("'" + std::string(ZV_SOUNDGEN_PATH) + "' 2>/dev/null").c_str());
    EXPECT_NE(status, 0);
}
