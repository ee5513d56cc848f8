// The sound bank with the real OpenAL Soft and ALUT on the silent null backend:
// loading from Sounds/ in the build folder (the working directory), the source and
// listener settings, and what play, stop and isPlaying do.
#include "SoundTestSupport.h"

#include "sound/SoundBank.h"

#include <AL/alut.h>
#include <gtest/gtest.h>

#include <chrono>

using namespace std::chrono_literals;
using soundtest::allIds;

namespace {

// Returns -1 if OpenAL rejects the query, since a failed alGetSourcei leaves the value untouched.
// No buffer name, loop flag or source state compared below equals -1, so such a failure shows up
// in the check. The sound must not be null.
ALint sourceInt(const LoadedSound* sound, ALenum what) {
    ALint value = -1;
    alGetSourcei(sound->source, what, &value);
    return value;
}

float sourceFloat(const LoadedSound* sound, ALenum what) {
    ALfloat value = -1;
    alGetSourcef(sound->source, what, &value);
    return value;
}

// As with sourceInt, a rejected query gives -1, which can't pass for a channel count, a bit depth
// or a size.
ALint bufferInt(const LoadedSound* sound, ALenum what) {
    ALint value = -1;
    alGetBufferi(sound->buffer, what, &value);
    return value;
}

// Seconds of sound in the sound's buffer.
float bufferSeconds(const LoadedSound* sound) {
    const ALint bytes = bufferInt(sound, AL_SIZE), bits = bufferInt(sound, AL_BITS);
    const ALint channels = bufferInt(sound, AL_CHANNELS), rate = bufferInt(sound, AL_FREQUENCY);
    // Bytes over bytes per sample, over channels, over rate. The cast comes first so that the
    // chain divides as floats. For example, 22050 bytes of 16-bit mono at 22050 Hz: 22050 / 2 =
    // 11025 samples, / 1 / 22050 = 0.5 seconds.
    return static_cast<float>(bytes) / (bits / 8) / channels / rate;
}

// A bank loaded from the build folder, the working directory of the tests.
class LoadedBank : public ::testing::Test {
protected:
    // GoogleTest builds a new fixture, and so a new bank, for each TEST_F. A fatal failure here
    // skips the test body, which is why the bodies may dereference sound(id) without a null check.
    // A load of twelve also needs the previous test's bank to have given the device back when it
    // was destroyed.
    void SetUp() override {
        bank.loadAll(nullptr, nullptr);
        ASSERT_EQ(bank.loadedCount(), 12u) << "the build's Sounds/ folder should hold all twelve sounds";
    }
    const LoadedSound* sound(SoundId id) const { return bank.find(id); }

    SoundBank bank;
};

// One below the first index, one past the last (11), one far beyond, and the lowest 32-bit int.
// That last is written as a subtraction because 2147483648 does not fit an int, so negating it
// directly would give a wider type.
const SoundId kOutside[] = {static_cast<SoundId>(-1), static_cast<SoundId>(12), static_cast<SoundId>(1000),
                            static_cast<SoundId>(-2147483647 - 1)};

}  // namespace

TEST(SoundPaths, FollowTheTableAndAreEmptyOutsideIt) {
    // Indexed by the id's numeric value, so the order here must match the order of the SoundId
    // enumerators.
    const char* expected[] = {"Sounds/player_shot.wav",    "Sounds/player_exploded.wav",
                              "Sounds/enemy_exploded.wav", "Sounds/bonus_life.wav",
                              "Sounds/end_of_stage.wav",   "Sounds/enemy_attack.wav",
                              "Sounds/kamikaze_attack.wav", "Sounds/kamikaze_launched.wav",
                              "Sounds/new_player.wav",     "Sounds/opening.wav",
                              "Sounds/game_over.wav",      "Sounds/bgm.wav"};
    for (SoundId id : allIds()) EXPECT_STREQ(SoundBank::soundPath(id), expected[static_cast<int>(id)]);
    // EXPECT_STREQ tells a null pointer from "", so an id outside the table must give a real empty
    // string, which callers can print or append.
    for (SoundId id : kOutside) EXPECT_STREQ(SoundBank::soundPath(id), "");
}

TEST(SoundBankBeforeLoading, IsEmptyAndSilent) {
    SoundBank bank;
    EXPECT_EQ(bank.loadedCount(), 0u);
    bank.play(SoundId::Opening, Playback::Once);
    bank.stop(SoundId::Opening);
    EXPECT_FALSE(bank.isPlaying(SoundId::Opening));
    EXPECT_EQ(bank.find(SoundId::Opening), nullptr);
    EXPECT_EQ(bank.loadedCount(), 0u);
}

// The start-up's way: the device, the opening alone, then the others one a step, each
// tried once; nothing loads without the device, and ids outside the table load nothing.
TEST(SoundBankInSteps, LoadsTheOpeningThenOneSoundAStep) {
    SoundBank bank;
    // Tried before open, so it must do nothing. It must not use up the opening's single try
    // either: the same id has to load once the device is open.
    bank.load(SoundId::Opening);
    EXPECT_FALSE(bank.loadNext());
    EXPECT_EQ(bank.loadedCount(), 0u) << "a sound loaded before the device was open";

    ASSERT_TRUE(bank.open(nullptr, nullptr));
    // The refused second open must leave the first one working, as the loads that follow depend on
    // it.
    EXPECT_FALSE(bank.open(nullptr, nullptr)) << "the device opened twice";
    // Four calls, one new entry: the repeat of the opening and the ids -1 and 12 must leave the
    // count at 1.
    for (SoundId id : {SoundId::Opening, SoundId::Opening, kOutside[0], kOutside[1]}) bank.load(id);
    EXPECT_EQ(bank.loadedCount(), 1u);
    ASSERT_NE(bank.find(SoundId::Opening), nullptr);
    bank.play(SoundId::Opening, Playback::Once);
    EXPECT_TRUE(bank.isPlaying(SoundId::Opening));

    // The variable is the count expected after the step, starting at 2 because the opening is
    // already in. loadNext must pass over the opening and return whether sounds remain: true when
    // the count reaches 11, false on the step that makes it 12.
    for (std::size_t loaded = 2; loaded <= 12; ++loaded) {
        const bool more = bank.loadNext();
        EXPECT_EQ(bank.loadedCount(), loaded);
        EXPECT_EQ(more, loaded < 12);
    }
    EXPECT_FALSE(bank.loadNext());
    EXPECT_EQ(bank.loadedCount(), 12u);
    EXPECT_TRUE(bank.isPlaying(SoundId::Opening)) << "loading the others stopped the opening";
}

TEST_F(LoadedBank, LoadsEveryOneOfTheTwelveSounds) {
    for (SoundId id : allIds()) {
        SCOPED_TRACE(SoundBank::soundPath(id));
        const LoadedSound* s = sound(id);
        // Fatal, because the lines below dereference the pointer.
        ASSERT_NE(s, nullptr);
        EXPECT_TRUE(alIsBuffer(s->buffer));
        EXPECT_TRUE(alIsSource(s->source));
        // OpenAL reports the attached buffer as a signed int while names are unsigned, hence the
        // cast.
        EXPECT_EQ(sourceInt(s, AL_BUFFER), static_cast<ALint>(s->buffer));
        EXPECT_EQ(bufferInt(s, AL_CHANNELS), 1);
        EXPECT_EQ(bufferInt(s, AL_BITS), 16);
        EXPECT_GT(bufferSeconds(s), 0.1f);
    }
}

TEST_F(LoadedBank, EverySoundHasItsOwnBufferAndSource) {
    for (SoundId a : allIds())
        for (SoundId b : allIds())
            if (a != b) {
                EXPECT_NE(sound(a)->buffer, sound(b)->buffer);
                EXPECT_NE(sound(a)->source, sound(b)->source);
            }
}

TEST_F(LoadedBank, SourcesAreFlatAtTheOriginAndNotLooping) {
    for (SoundId id : allIds()) {
        SCOPED_TRACE(SoundBank::soundPath(id));
        const LoadedSound* s = sound(id);
        EXPECT_FLOAT_EQ(sourceFloat(s, AL_PITCH), 1.0f);
        EXPECT_FLOAT_EQ(sourceFloat(s, AL_GAIN), 1.0f);
        EXPECT_EQ(sourceInt(s, AL_LOOPING), AL_FALSE);
        // Filled with 9 so that a query that writes nothing fails the comparisons with zero.
        ALfloat position[3] = {9, 9, 9}, velocity[3] = {9, 9, 9};
        alGetSourcefv(s->source, AL_POSITION, position);
        alGetSourcefv(s->source, AL_VELOCITY, velocity);
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(position[i], 0.0f);
            EXPECT_EQ(velocity[i], 0.0f);
        }
    }
}

TEST_F(LoadedBank, ListenerSitsAtTheOriginLookingDownTheNegativeZAxisAtGainPointThree) {
    ALfloat position[3] = {9, 9, 9}, velocity[3] = {9, 9, 9}, orientation[6] = {9, 9, 9, 9, 9, 9};
    ALfloat gain = 0;
    alGetListenerfv(AL_POSITION, position);
    alGetListenerfv(AL_VELOCITY, velocity);
    alGetListenerfv(AL_ORIENTATION, orientation);
    alGetListenerf(AL_GAIN, &gain);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(position[i], 0.0f);
        EXPECT_EQ(velocity[i], 0.0f);
    }
    // OpenAL packs two vectors here: the direction looked at (0, 0, -1), then the up direction (0,
    // 1, 0).
    const ALfloat expected[6] = {0, 0, -1, 0, 1, 0};
    for (int i = 0; i < 6; ++i) EXPECT_EQ(orientation[i], expected[i]) << "component " << i;
    // Exact equality holds because the gain is only stored and read back, with no arithmetic in
    // between.
    EXPECT_EQ(gain, 0.3f);
}

TEST_F(LoadedBank, NoSoundPlaysUntilItIsPlayed) {
    for (SoundId id : allIds()) EXPECT_FALSE(bank.isPlaying(id)) << SoundBank::soundPath(id);
}

TEST_F(LoadedBank, TheOpeningPlaysRightAfterLoading) {
    bank.play(SoundId::Opening, Playback::Once);  // what the game does at start-up
    EXPECT_TRUE(bank.isPlaying(SoundId::Opening));
    for (SoundId id : allIds()) {
        if (id == SoundId::Opening) continue;
        EXPECT_FALSE(bank.isPlaying(id)) << SoundBank::soundPath(id);
    }
}

TEST_F(LoadedBank, ASoundPlayedOncePlaysToItsEndAndFallsSilent) {
    bank.play(SoundId::PlayerShot, Playback::Once);
    EXPECT_TRUE(bank.isPlaying(SoundId::PlayerShot));
    // The mixer runs on its own thread, so the end is polled for, with a limit, rather than
    // expected after a fixed sleep.
    EXPECT_TRUE(soundtest::waitFor([&] { return !bank.isPlaying(SoundId::PlayerShot); }, 2s));
    // A source that ran to its end is AL_STOPPED; one never played, or rewound, would be
    // AL_INITIAL.
    EXPECT_EQ(sourceInt(sound(SoundId::PlayerShot), AL_SOURCE_STATE), AL_STOPPED);
}

TEST_F(LoadedBank, StopSilencesAPlayingSound) {
    // Looping, so the sound can't end by itself and the silence checked below can only come from
    // stop.
    bank.play(SoundId::Bgm, Playback::Loop);
    ASSERT_TRUE(bank.isPlaying(SoundId::Bgm));
    bank.stop(SoundId::Bgm);
    EXPECT_FALSE(bank.isPlaying(SoundId::Bgm));
    bank.stop(SoundId::Bgm);  // stopping a stopped sound is harmless
    EXPECT_FALSE(bank.isPlaying(SoundId::Bgm));
}

TEST_F(LoadedBank, ALoopingPlayRepeatsUntilStopped) {
    const float length = bufferSeconds(sound(SoundId::PlayerShot));
    bank.play(SoundId::PlayerShot, Playback::Loop);
    EXPECT_EQ(sourceInt(sound(SoundId::PlayerShot), AL_LOOPING), AL_TRUE);
    // Length in seconds times 3000 is three lengths in milliseconds: 0.2 seconds would give 600
    // ms. A play without loop would have ended well before.
    soundtest::sleepFor(std::chrono::milliseconds(static_cast<int>(length * 3000)));
    EXPECT_TRUE(bank.isPlaying(SoundId::PlayerShot)) << "still sounding after three lengths";
    bank.stop(SoundId::PlayerShot);
    EXPECT_FALSE(bank.isPlaying(SoundId::PlayerShot));
}

TEST_F(LoadedBank, TheMusicLoopsUntilPlayedAgainWithoutLoopThenPlaysOnceAndFallsSilent) {
    const LoadedSound* music = sound(SoundId::Bgm);
    const float length = bufferSeconds(music);
    bank.play(SoundId::Bgm, Playback::Loop);  // a new game
    // Jumps to 0.1 seconds before the end so the test needn't sit through the whole tune. The 400
    // ms sleep then crosses the end, leaving a looping source roughly 0.3 seconds into its next
    // pass.
    alSourcef(music->source, AL_SEC_OFFSET, length - 0.1f);
    soundtest::sleepFor(400ms);
    EXPECT_TRUE(bank.isPlaying(SoundId::Bgm)) << "it goes on past its end";
    EXPECT_LT(sourceFloat(music, AL_SEC_OFFSET), 1.0f) << "it wrapped round to its beginning";

    bank.play(SoundId::Bgm, Playback::Once);  // the music key
    EXPECT_TRUE(bank.isPlaying(SoundId::Bgm));
    EXPECT_EQ(sourceInt(music, AL_LOOPING), AL_FALSE);
    EXPECT_LT(sourceFloat(music, AL_SEC_OFFSET), 0.5f) << "it started again from its beginning";
    // Near the end again, but now with looping off: the source should stop about 0.1 seconds
    // later, well inside the two-second limit.
    alSourcef(music->source, AL_SEC_OFFSET, length - 0.1f);
    EXPECT_TRUE(soundtest::waitFor([&] { return !bank.isPlaying(SoundId::Bgm); }, 2s))
        << "the last play's loop flag (off) is the one in force";
}

TEST_F(LoadedBank, PlayingAPlayingSoundRestartsItFromItsBeginning) {
    const LoadedSound* shot = sound(SoundId::PlayerShot);
    bank.play(SoundId::PlayerShot, Playback::Once);
    // Waits for real progress through the sound, so that the drop in offset after the second play
    // can be told from a source that had barely started.
    ASSERT_TRUE(soundtest::waitFor([&] { return sourceInt(shot, AL_SAMPLE_OFFSET) > 1000; }, 2s));
    const ALint before = sourceInt(shot, AL_SAMPLE_OFFSET);
    bank.play(SoundId::PlayerShot, Playback::Once);  // the second shot
    EXPECT_TRUE(bank.isPlaying(SoundId::PlayerShot));
    EXPECT_LT(sourceInt(shot, AL_SAMPLE_OFFSET), before);
    // The same entry must serve both plays; a second source would let the two shots overlap.
    EXPECT_EQ(bank.find(SoundId::PlayerShot), shot) << "still the one source";
}

TEST_F(LoadedBank, ASoundPlayedAgainAfterItEndedPlaysAgain) {
    bank.play(SoundId::PlayerShot, Playback::Once);
    ASSERT_TRUE(soundtest::waitFor([&] { return !bank.isPlaying(SoundId::PlayerShot); }, 2s));
    bank.play(SoundId::PlayerShot, Playback::Once);
    EXPECT_TRUE(bank.isPlaying(SoundId::PlayerShot));
}

TEST_F(LoadedBank, IdsOutsideTheTableDoNothing) {
    // The looping music acts as a witness: a bad id that reached a real source could stop or
    // restart it.
    bank.play(SoundId::Bgm, Playback::Loop);
    for (SoundId id : kOutside) {
        bank.play(id, Playback::Loop);
        bank.play(id, Playback::Once);
        bank.stop(id);
        EXPECT_FALSE(bank.isPlaying(id));
        EXPECT_EQ(bank.find(id), nullptr);
    }
    EXPECT_EQ(bank.loadedCount(), 12u) << "no entry was added";
    EXPECT_TRUE(bank.isPlaying(SoundId::Bgm)) << "the music was not touched";
    for (SoundId id : allIds()) {
        if (id == SoundId::Bgm) continue;
        EXPECT_FALSE(bank.isPlaying(id)) << SoundBank::soundPath(id);
    }
}

TEST_F(LoadedBank, LoadingAgainKeepsTheSoundsAlreadyLoaded) {
    const LoadedSound* opening = sound(SoundId::Opening);
    // Copies of the names, since the entry could be refilled in place and a comparison of pointers
    // alone would miss that.
    const ALuint buffer = opening->buffer, source = opening->source;
    bank.loadAll(nullptr, nullptr);
    EXPECT_EQ(bank.loadedCount(), 12u);
    // Fatal, so that the old pointer is read below only if the bank still holds that same entry.
    ASSERT_EQ(sound(SoundId::Opening), opening);
    EXPECT_EQ(opening->buffer, buffer);
    EXPECT_EQ(opening->source, source);
    bank.play(SoundId::Opening, Playback::Once);
    EXPECT_TRUE(bank.isPlaying(SoundId::Opening));
}

TEST_F(LoadedBank, ASecondBankFindsTheDeviceTakenStaysSilentAndLeavesTheFirstPlaying) {
    bank.play(SoundId::Bgm, Playback::Loop);
    {
        SoundBank second;
        // ALUT allows one initialisation per process at a time, so this open fails and the second
        // bank stays empty.
        second.loadAll(nullptr, nullptr);  // ALUT is already open for the first bank
        EXPECT_EQ(second.loadedCount(), 0u);
        second.play(SoundId::Bgm, Playback::Once);
        EXPECT_FALSE(second.isPlaying(SoundId::Bgm));
    }  // its teardown must not close the first bank's device
    // Reading the error also clears it, so nothing left by the second bank carries over into the
    // calls below.
    alGetError();
    // Closing ALUT from the second bank would have destroyed the context the first one plays
    // through, and this would be null.
    EXPECT_NE(alcGetCurrentContext(), nullptr);
    EXPECT_TRUE(bank.isPlaying(SoundId::Bgm));
    bank.stop(SoundId::Bgm);
    EXPECT_FALSE(bank.isPlaying(SoundId::Bgm));
}
