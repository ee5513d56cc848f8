/*
 * Describes each sound as a list of voices. Instrument helpers return partly filled templates; the
 * sound functions adjust copies, then return them directly or spread them over time with play()
 * and drums(), joining the parts with append(). play() overwrites pitch, start and length, while
 * drums() sets only the start, so a drum hit must bring its own pitch and length. kSounds pairs
 * each function with the finished sound's length, peak level and loop flag.
 */
#include "soundgen/Designs.h"

#include "soundgen/Notes.h"

#include <algorithm>
#include <string>

namespace soundgen {

namespace {

// ---------------------------------------------------------------------------
// Instruments.

Voice lead(double gain) {
    // Pitch, start and length are left alone here because play() fills them in for each note.
    Voice v;
    v.duty = 0.25, v.gain = gain, v.attack = 0.005, v.decay = 0.25, v.sustain = 0.6, v.release = 0.04;
    v.vibratoRate = 5.5, v.vibratoDepth = 0.12, v.lowpass = 7000;
    return v;
}

Voice bass(double gain) {
    Voice v;
    v.wave = Wave::Triangle, v.gain = gain, v.attack = 0.004, v.decay = 0.3, v.sustain = 0.7, v.release = 0.03;
    return v;
}

// Sets no length, so each caller has to; drums() will not do it.
Voice noiseBurst(double hz, double hzEnd, double decay, double gain) {
    Voice v;
    v.wave = Wave::Noise, v.freq = hz, v.freqEnd = hzEnd, v.decay = decay, v.sustain = 0, v.gain = gain;
    // A low starting pitch lowers the filter too: 3500 gives 3500, while 11025 is held at 9000.
    v.attack = 0.002, v.lowpass = std::min(hz, 9000.0);
    return v;
}

// Complete apart from its start, the one field drums() changes in its copies.
Voice kickDrum(double gain) {
    Voice v;
    v.wave = Wave::Triangle, v.freq = 165, v.freqEnd = 45, v.glideShape = 0.4, v.length = 0.17;
    v.gain = gain, v.attack = 0.001, v.decay = 0.075, v.sustain = 0, v.release = 0.02;
    return v;
}

// ---------------------------------------------------------------------------
// The twelve sounds.

std::vector<Voice> playerShot() {
    Voice zap;
    zap.duty = 0.25, zap.freq = 1900, zap.freqEnd = 320, zap.length = 0.19, zap.gain = 0.6;
    zap.attack = 0.002, zap.decay = 0.07, zap.sustain = 0.15, zap.release = 0.05, zap.lowpass = 8000;
    // Copies the envelope and halves both pitches, 1900 to 950 and 320 to 160, so the body begins
    // and ends an octave below the zap.
    Voice body = zap;
    body.wave = Wave::Triangle, body.freq = 950, body.freqEnd = 160, body.gain = 0.5;
    return {zap, body};
}

// Layers a 0.4 second crack over a roar and a rumble that both last the 1.7 seconds given in
// kSounds.
std::vector<Voice> playerExploded() {
    Voice crack = noiseBurst(9000, 2500, 0.08, 0.7);
    crack.length = 0.4;
    Voice roar = noiseBurst(3500, 120, 0.45, 0.8);
    roar.length = 1.7, roar.attack = 0.01, roar.release = 0.3;
    Voice rumble;
    rumble.wave = Wave::Triangle, rumble.freq = 110, rumble.freqEnd = 32, rumble.length = 1.7;
    rumble.gain = 0.7, rumble.attack = 0.01, rumble.decay = 0.55, rumble.sustain = 0, rumble.release = 0.3;
    return {crack, roar, rumble};
}

std::vector<Voice> enemyExploded() {
    Voice burst = noiseBurst(7000, 500, 0.11, 0.8);
    burst.length = 0.45, burst.release = 0.1;
    Voice crunch;
    crunch.duty = 0.5, crunch.freq = 420, crunch.freqEnd = 70, crunch.length = 0.3, crunch.gain = 0.35;
    crunch.decay = 0.08, crunch.sustain = 0, crunch.lowpass = 3000;
    return {burst, crunch};
}

// Both lines use the same step counts, so the bass doubles each chime note an octave lower at the
// same moment.
std::vector<Voice> bonusLife() {
    Voice chime = lead(0.45);
    chime.decay = 0.15, chime.sustain = 0.5, chime.vibratoDepth = 0.2;
    std::vector<Voice> v = play("c5:1 e5:1 g5:1 c6:1 e6:1 g6:6", 0.06, chime, 0, 0.12);
    append(v, play("c4:1 e4:1 g4:1 c5:1 e5:1 g5:6", 0.06, bass(0.35), 0, 0.12));
    return v;
}

std::vector<Voice> endOfStage() {
    const double step = 0.12;
    std::vector<Voice> v = play("g4:1 c5:1 e5:1 g5:3 e5:1 g5:1 c6:8", step, lead(0.4), 0, 0.1);
    Voice harmony = lead(0.22);
    harmony.duty = 0.5;
    append(v, play("e4:1 g4:1 c5:1 e5:3 c5:1 e5:1 g5:8", step, harmony, 0, 0.1));
    append(v, play("c3:3 g2:3 c3:1 g2:1 c3:8", step, bass(0.55), 0, 0.1));
    Voice crash = noiseBurst(11025, 0, 0.35, 0.12);
    // The notes before the final c6 take 1+1+1+3+1+1 = 8 steps, so the crash lands with it at 0.96
    // seconds.
    crash.start = 8 * step, crash.length = 1.0, crash.highpass = 3000;
    v.push_back(crash);
    return v;
}

std::vector<Voice> enemyAttack() {
    Voice sweep;
    sweep.duty = 0.5, sweep.freq = 1300, sweep.freqEnd = 180, sweep.length = 0.5, sweep.gain = 0.4;
    sweep.attack = 0.01, sweep.release = 0.12, sweep.vibratoRate = 22, sweep.vibratoDepth = 0.6;
    sweep.lowpass = 5000;
    // Copied once the sweep is complete, so it shares the envelope and vibrato; only wave, pitch
    // and gain differ.
    Voice under = sweep;
    under.wave = Wave::Triangle, under.freq = 650, under.freqEnd = 90, under.gain = 0.45;
    return {sweep, under};
}

std::vector<Voice> kamikazeAttack() {
    Voice siren;
    siren.duty = 0.375, siren.freq = 620, siren.freqEnd = 880, siren.length = 0.8, siren.gain = 0.4;
    siren.attack = 0.02, siren.release = 0.15, siren.vibratoRate = 9, siren.vibratoDepth = 2.5;
    siren.lowpass = 5000;
    Voice under = siren;
    under.wave = Wave::Triangle, under.freq = 310, under.freqEnd = 440, under.gain = 0.45;
    return {siren, under};
}

std::vector<Voice> kamikazeLaunched() {
    Voice whistle;
    whistle.wave = Wave::Triangle, whistle.freq = 2600, whistle.freqEnd = 220, whistle.glideShape = 1.8;
    whistle.length = 0.6, whistle.gain = 0.6, whistle.attack = 0.01, whistle.release = 0.1;
    whistle.vibratoRate = 30, whistle.vibratoDepth = 0.25;
    // Keeps the whistle's pitch, glide and timing. The wave has to be set back to Pulse because
    // the copy carries Triangle.
    Voice edge = whistle;
    edge.wave = Wave::Pulse, edge.duty = 0.5, edge.gain = 0.15, edge.lowpass = 4000;
    return {whistle, edge};
}

std::vector<Voice> newPlayer() {
    Voice chirp = lead(0.45);
    chirp.decay = 0.12, chirp.sustain = 0.45;
    // Five steps of 0.09 plus the 0.04 tail end at 0.49 seconds, just inside the 0.50 in kSounds.
    std::vector<Voice> v = play("g5:1 b5:1 d6:3", 0.09, chirp, 0, 0.04);
    append(v, play("g4:1 d5:1 g5:3", 0.09, bass(0.4), 0, 0.04));
    return v;
}

std::vector<Voice> opening() {
    const double step = 0.125;
    std::vector<Voice> v = play(
        "a4:1 c5:1 e5:1 a5:1 g5:2 e5:2 f5:2 a5:2 c6:2 a5:2 | b5:2 g5:2 d5:2 b4:2 c5:1 e5:1 a5:6",
        step, lead(0.38), 0, 0.25);
    Voice echo = lead(0.14);
    echo.duty = 0.5;
    // Repeats the lead's notes 1.5 * 0.125 = 0.1875 seconds late, so the echo falls between steps.
    // A change to the melody must be made in both strings.
    append(v, play("a4:1 c5:1 e5:1 a5:1 g5:2 e5:2 f5:2 a5:2 c6:2 a5:2 | b5:2 g5:2 d5:2 b4:2 c5:1 e5:1 a5:6",
                   step, echo, 1.5 * step, 0.2));
    append(v, play("a2:2 a3:2 a2:2 a3:2 f2:2 f3:2 f2:2 f3:2 | g2:2 g3:2 g2:2 g3:2 a2:8", step, bass(0.5), 0, 0.25));
    append(v, drums("x.......x.......x.......x.......", step, kickDrum(0.55), 0));
    Voice crash = noiseBurst(11025, 0, 0.4, 0.12);
    crash.length = 1.1, crash.highpass = 3000;
    // Step 24 is 3.0 seconds in, where the bass settles on its long a2.
    append(v, drums("........................x", step, crash, 0));
    return v;
}

std::vector<Voice> gameOver() {
    const double step = 0.22;
    Voice mournful = lead(0.34);
    mournful.wave = Wave::Triangle, mournful.decay = 0.5, mournful.sustain = 0.7, mournful.release = 0.12;
    mournful.vibratoRate = 4.5, mournful.vibratoDepth = 0.18;
    // This line, the shade and the bass each add up to 14 steps: 14 * 0.22 + 0.25 = 3.33 seconds,
    // within the 3.40 in kSounds.
    std::vector<Voice> v = play("e5:2 d5:2 c5:2 b4:2 a4:6", step, mournful, 0, 0.25);
    Voice shade = lead(0.13);
    shade.duty = 0.5, shade.lowpass = 2500, shade.release = 0.12;
    append(v, play("c5:2 a4:2 a4:2 g#4:2 e4:6", step, shade, 0, 0.25));
    append(v, play("a2:4 f2:2 e2:2 a2:6", step, bass(0.45), 0, 0.25));
    return v;
}

// The background music: 16 bars in A minor at 150 beats a minute, a sixteenth
// note per step (0.1 s), 25.6 s in all. Lead, arpeggio, bass and drums.
std::vector<Voice> backgroundMusic() {
    const double step = 0.1;
    const int stepsPerBar = 16;
    const char* melody =
        "e5:3 a5:3 e5:2 c5:2 d5:2 e5:4 | f5:3 e5:3 c5:2 a4:4 c5:4 | g5:3 e5:3 c5:2 g5:2 a5:2 g5:4 |"
        "d5:4 b4:2 d5:2 g5:8 | e5:3 a5:3 e5:2 c6:4 b5:2 a5:2 | a5:3 f5:3 c5:2 f5:2 g5:2 a5:4 |"
        "b5:3 g5:3 d5:2 g5:2 a5:2 b5:2 d6:2 | b5:4 g#5:4 e5:4 r:4 |"
        "a5:2 f5:2 d5:2 f5:2 a5:4 d6:4 | b5:2 g5:2 d5:2 g5:2 b5:4 d6:4 | c6:4 b5:2 a5:2 g5:4 e5:4 |"
        "a5:6 e5:2 c5:4 e5:4 | d6:3 c6:3 a5:2 f5:4 a5:4 | c6:3 a5:3 f5:2 c6:4 a5:4 |"
        "b5:2 g#5:2 e5:2 g#5:2 b5:4 e6:4 | d6:3 c6:3 b5:2 g#5:4 e5:4";
    // One chord a bar: its root for the bass, then its three tones for the arpeggio.
    const char* chords[16][4] = {
        {"a2", "a3", "c4", "e4"}, {"f2", "f3", "a3", "c4"}, {"c3", "g3", "c4", "e4"}, {"g2", "g3", "b3", "d4"},
        {"a2", "a3", "c4", "e4"}, {"f2", "f3", "a3", "c4"}, {"g2", "g3", "b3", "d4"}, {"e2", "e3", "g#3", "b3"},
        {"d3", "d4", "f4", "a4"}, {"g2", "g3", "b3", "d4"}, {"c3", "g3", "c4", "e4"}, {"a2", "a3", "c4", "e4"},
        {"d3", "d4", "f4", "a4"}, {"f2", "f3", "a3", "c4"}, {"e2", "e3", "g#3", "b3"}, {"e2", "e3", "g#3", "b3"},
    };
    // Skips index 0, the bass's root. The first chord runs a3, c4, e4, c4, four times in the bar.
    const int arpOrder[4] = {1, 2, 3, 2};
    // Nothing checks bar lengths, since a bar mark only separates tokens. Each bar must add up to
    // 16 steps, or the melody drifts from the chords and drums, which are placed by bar number.
    std::vector<Voice> v = play(melody, step, lead(0.3), 0, 0.02);
    Voice arp = lead(0.08);
    arp.duty = 0.125, arp.decay = 0.06, arp.sustain = 0.3, arp.vibratoDepth = 0, arp.release = 0.02;
    for (int bar = 0; bar < 16; ++bar) {
        const double at = bar * stepsPerBar * step;
        const std::string root = chords[bar][0];  // e.g. "a2", and "a3" an octave up
        // Replaces the last character with the digit plus one, so a root needs a single-digit
        // octave.
        const std::string up = root.substr(0, root.size() - 1) + std::to_string(root.back() - '0' + 1);
        std::string bassLine;
        // Two steps of root and two of its octave make a beat; four beats fill the 16 steps.
        for (int beat = 0; beat < 4; ++beat) bassLine += root + ":2 " + up + ":2 ";
        append(v, play(bassLine, step, bass(0.42), at));
        std::string tones;
        for (int i = 0; i < stepsPerBar; ++i) tones += std::string(chords[bar][arpOrder[i % 4]]) + ":1 ";
        append(v, play(tones, step, arp, at));
    }
    Voice snare = noiseBurst(6500, 3000, 0.06, 0.3);
    snare.length = 0.16, snare.highpass = 400;
    Voice hat = noiseBurst(11025, 0, 0.018, 0.09);
    hat.length = 0.06, hat.highpass = 5000, hat.release = 0.01;
    for (int bar = 0; bar < 16; ++bar) {
        const double at = bar * stepsPerBar * step;
        // Bars count from 0, so the fills close each half of the piece. They add hits at steps 14
        // and 15, which in bar 7 fall in the melody's rest.
        const bool fill = bar == 7 || bar == 15;
        append(v, drums("x.......x.x.....", step, kickDrum(0.6), at));
        append(v, drums(fill ? "....x.......x.xx" : "....x.......x...", step, snare, at));
        append(v, drums("x.x.x.x.x.x.x.x.", step, hat, at));
    }
    // The voices are grouped by part, not sorted by start time.
    return v;
}

}  // namespace

// In the order of the game's sound table (sound/SoundId.h), which names their files.
const Sound kSounds[kSoundCount] = {
    {0.20, -6.0, false, playerShot},
    {1.70, -1.5, false, playerExploded},
    {0.45, -2.5, false, enemyExploded},
    {0.75, -2.0, false, bonusLife},
    {2.40, -2.5, false, endOfStage},
    {0.50, -10.0, false, enemyAttack},
    {0.80, -9.5, false, kamikazeAttack},
    {0.60, -10.5, false, kamikazeLaunched},
    {0.50, -3.5, false, newPlayer},
    {4.30, -2.0, false, opening},
    {3.40, -2.5, false, gameOver},
    {25.60, -8.0, true, backgroundMusic},
};

}  // namespace soundgen
