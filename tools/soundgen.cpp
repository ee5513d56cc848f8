// zolga-soundgen: writes the game's twelve sounds as WAV files into the folder given
// as its one argument (created if missing). Everything is made here, from a few
// oscillators (band-limited pulse, triangle, pitched noise), envelopes and short
// note lists; the output is the same bytes on every run (seeded noise, no clock).
//
// Usage: zolga-soundgen <folder>
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace {

constexpr int kRate = 22050;  // samples per second, 16-bit mono
constexpr double kPi = 3.14159265358979323846;

// ---------------------------------------------------------------------------
// Voices: one sounding event each. A sound is a list of voices mixed together.

enum class Wave { Pulse, Triangle, Noise };

struct Voice {
    Wave wave = Wave::Pulse;
    double start = 0;       // seconds from the start of the sound
    double length = 0.1;    // seconds, release included
    double freq = 440;      // Hz at the start (for noise: how often a new value is drawn)
    double freqEnd = 0;     // Hz at the end, 0 = steady; glides evenly in pitch
    double glideShape = 1;  // >1 starts the glide slowly and ends it steeply, <1 the reverse
    double gain = 0.5;
    double attack = 0.004;   // seconds
    double decay = 0;        // seconds of the exponential fall towards sustain; 0 = none
    double sustain = 1;      // level that the decay falls to
    double release = 0.03;   // seconds of the linear fade at the end
    double duty = 0.5;       // pulse width, 0..1
    double vibratoRate = 0;  // Hz
    double vibratoDepth = 0; // semitones, peak
    double lowpass = 0;      // Hz, one-pole; 0 = off
    double highpass = 0;     // Hz, one-pole; 0 = off
};

struct Sound {
    const char* name;
    double seconds;  // file length
    double peakDb;   // loudest sample, dBFS
    bool loop;       // true: wrap tails to the start, no end fades (a seamless loop)
    std::function<std::vector<Voice>()> compose;
};

// A small seeded generator (xorshift32): the same noise on every run.
struct Noise {
    std::uint32_t state;
    explicit Noise(std::uint32_t seed) : state(seed ? seed : 0x9e3779b9u) {}
    double next() {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        return state / 2147483648.0 - 1.0;
    }
};

// Smooths the step of a pulse edge (PolyBLEP) so that the pulse does not alias harshly.
double blep(double t, double dt) {
    if (t < dt) {
        t /= dt;
        return t + t - t * t - 1.0;
    }
    if (t > 1.0 - dt) {
        t = (t - 1.0) / dt;
        return t * t + t + t + 1.0;
    }
    return 0.0;
}

double envelope(const Voice& v, double t) {
    double level = v.decay > 0 ? v.sustain + (1.0 - v.sustain) * std::exp(-t / v.decay) : 1.0;
    if (t < v.attack) level *= t / v.attack;
    double left = v.length - t;
    if (left < v.release) level *= std::max(0.0, left / v.release);
    return level;
}

double onePoleCoefficient(double hz) { return 1.0 - std::exp(-2.0 * kPi * hz / kRate); }

// Adds one voice into the mix; with wrap, samples past the end land at the start.
void render(const Voice& v, std::uint32_t seed, std::vector<double>& mix, bool wrap) {
    const long size = static_cast<long>(mix.size());
    const long first = std::lround(v.start * kRate);
    const long count = std::lround(v.length * kRate);
    Noise noise(seed);
    double phase = v.wave == Wave::Triangle ? 0.75 : 0.0;  // a triangle starts at zero, rising
    double held = noise.next(), low = 0, lowForHigh = 0;
    const double lowK = v.lowpass > 0 ? onePoleCoefficient(v.lowpass) : 1.0;
    const double highK = v.highpass > 0 ? onePoleCoefficient(v.highpass) : 0.0;
    for (long i = 0; i < count; ++i) {
        long at = first + i;
        if (wrap) at %= size;
        if (at >= size) break;
        const double t = static_cast<double>(i) / kRate;
        double f = v.freq;
        if (v.freqEnd > 0) f *= std::pow(v.freqEnd / v.freq, std::pow(t / v.length, v.glideShape));
        if (v.vibratoDepth > 0)
            f *= std::pow(2.0, v.vibratoDepth * std::sin(2 * kPi * v.vibratoRate * t) / 12.0);
        const double dt = std::min(f / kRate, 0.5);
        double s = 0;
        switch (v.wave) {
        case Wave::Pulse:
            s = phase < v.duty ? 1.0 : -1.0;
            s += blep(phase, dt) - blep(std::fmod(phase + 1.0 - v.duty, 1.0), dt);
            s -= 2.0 * v.duty - 1.0;  // centre a narrow pulse on zero
            break;
        case Wave::Triangle: s = 4.0 * std::fabs(phase - 0.5) - 1.0; break;
        case Wave::Noise: s = held; break;
        }
        phase += dt;
        if (phase >= 1.0) {
            phase -= 1.0;
            held = noise.next();
        }
        low += lowK * (s - low);
        lowForHigh += highK * (low - lowForHigh);
        s = v.highpass > 0 ? low - lowForHigh : low;
        mix[at] += v.gain * envelope(v, t) * s;
    }
}

// ---------------------------------------------------------------------------
// Notes: "a4:2 c#5:1 r:2" is A4 for two steps, C#5 for one, then a rest of two;
// "|" marks a bar line for the reader and is skipped.

double noteHz(const std::string& name) {
    static const int semis[] = {9, 11, 0, 2, 4, 5, 7};  // a b c d e f g from C
    int n = semis[name[0] - 'a'];
    std::size_t i = 1;
    if (name[i] == '#') n++, i++;
    if (name[i] == 'b') n--, i++;
    const int octave = std::stoi(name.substr(i));
    return 440.0 * std::pow(2.0, (n + 12 * (octave + 1) - 69) / 12.0);
}

struct Note {
    double hz;  // 0 = rest
    int step;   // first step
    int steps;  // how many steps it lasts
};

std::vector<Note> parseNotes(const std::string& text) {
    std::vector<Note> notes;
    int step = 0;
    std::size_t pos = 0;
    while (pos < text.size()) {
        std::size_t end = text.find_first_of(" |", pos);
        if (end == std::string::npos) end = text.size();
        const std::string token = text.substr(pos, end - pos);
        pos = end + 1;
        if (token.empty()) continue;
        const std::size_t colon = token.find(':');
        const int steps = std::stoi(token.substr(colon + 1));
        const std::string name = token.substr(0, colon);
        if (name != "r") notes.push_back({noteHz(name), step, steps});
        step += steps;
    }
    return notes;
}

// One voice per note of the line, shaped like the given instrument.
std::vector<Voice> play(const std::string& line, double stepSeconds, const Voice& instrument,
                        double startSeconds = 0, double tail = 0) {
    std::vector<Voice> voices;
    for (const Note& n : parseNotes(line)) {
        Voice v = instrument;
        v.freq = n.hz;
        v.start = startSeconds + n.step * stepSeconds;
        v.length = n.steps * stepSeconds + tail;
        voices.push_back(v);
    }
    return voices;
}

void append(std::vector<Voice>& to, const std::vector<Voice>& more) {
    to.insert(to.end(), more.begin(), more.end());
}

// ---------------------------------------------------------------------------
// Instruments.

Voice lead(double gain) {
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

Voice noiseBurst(double hz, double hzEnd, double decay, double gain) {
    Voice v;
    v.wave = Wave::Noise, v.freq = hz, v.freqEnd = hzEnd, v.decay = decay, v.sustain = 0, v.gain = gain;
    v.attack = 0.002, v.lowpass = std::min(hz, 9000.0);
    return v;
}

Voice kickDrum(double gain) {
    Voice v;
    v.wave = Wave::Triangle, v.freq = 165, v.freqEnd = 45, v.glideShape = 0.4, v.length = 0.17;
    v.gain = gain, v.attack = 0.001, v.decay = 0.075, v.sustain = 0, v.release = 0.02;
    return v;
}

// Drums: "x" strikes on a step, "." is silent.
std::vector<Voice> drums(const std::string& pattern, double stepSeconds, const Voice& hit, double start) {
    std::vector<Voice> voices;
    for (std::size_t i = 0; i < pattern.size(); ++i) {
        if (pattern[i] != 'x') continue;
        Voice v = hit;
        v.start = start + i * stepSeconds;
        voices.push_back(v);
    }
    return voices;
}

// ---------------------------------------------------------------------------
// The twelve sounds.

std::vector<Voice> playerShot() {
    Voice zap;
    zap.duty = 0.25, zap.freq = 1900, zap.freqEnd = 320, zap.length = 0.19, zap.gain = 0.6;
    zap.attack = 0.002, zap.decay = 0.07, zap.sustain = 0.15, zap.release = 0.05, zap.lowpass = 8000;
    Voice body = zap;
    body.wave = Wave::Triangle, body.freq = 950, body.freqEnd = 160, body.gain = 0.5;
    return {zap, body};
}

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
    crash.start = 8 * step, crash.length = 1.0, crash.highpass = 3000;
    v.push_back(crash);
    return v;
}

std::vector<Voice> enemyAttack() {
    Voice sweep;
    sweep.duty = 0.5, sweep.freq = 1300, sweep.freqEnd = 180, sweep.length = 0.5, sweep.gain = 0.4;
    sweep.attack = 0.01, sweep.release = 0.12, sweep.vibratoRate = 22, sweep.vibratoDepth = 0.6;
    sweep.lowpass = 5000;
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
    Voice edge = whistle;
    edge.wave = Wave::Pulse, edge.duty = 0.5, edge.gain = 0.15, edge.lowpass = 4000;
    return {whistle, edge};
}

std::vector<Voice> newPlayer() {
    Voice chirp = lead(0.45);
    chirp.decay = 0.12, chirp.sustain = 0.45;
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
    append(v, play("a4:1 c5:1 e5:1 a5:1 g5:2 e5:2 f5:2 a5:2 c6:2 a5:2 | b5:2 g5:2 d5:2 b4:2 c5:1 e5:1 a5:6",
                   step, echo, 1.5 * step, 0.2));
    append(v, play("a2:2 a3:2 a2:2 a3:2 f2:2 f3:2 f2:2 f3:2 | g2:2 g3:2 g2:2 g3:2 a2:8", step, bass(0.5), 0, 0.25));
    append(v, drums("x.......x.......x.......x.......", step, kickDrum(0.55), 0));
    Voice crash = noiseBurst(11025, 0, 0.4, 0.12);
    crash.length = 1.1, crash.highpass = 3000;
    append(v, drums("........................x", step, crash, 0));
    return v;
}

std::vector<Voice> gameOver() {
    const double step = 0.22;
    Voice mournful = lead(0.34);
    mournful.wave = Wave::Triangle, mournful.decay = 0.5, mournful.sustain = 0.7, mournful.release = 0.12;
    mournful.vibratoRate = 4.5, mournful.vibratoDepth = 0.18;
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
    const int arpOrder[4] = {1, 2, 3, 2};
    std::vector<Voice> v = play(melody, step, lead(0.3), 0, 0.02);
    Voice arp = lead(0.08);
    arp.duty = 0.125, arp.decay = 0.06, arp.sustain = 0.3, arp.vibratoDepth = 0, arp.release = 0.02;
    for (int bar = 0; bar < 16; ++bar) {
        const double at = bar * stepsPerBar * step;
        const std::string root = chords[bar][0];  // e.g. "a2", and "a3" an octave up
        const std::string up = root.substr(0, root.size() - 1) + std::to_string(root.back() - '0' + 1);
        std::string bassLine;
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
        const bool fill = bar == 7 || bar == 15;
        append(v, drums("x.......x.x.....", step, kickDrum(0.6), at));
        append(v, drums(fill ? "....x.......x.xx" : "....x.......x...", step, snare, at));
        append(v, drums("x.x.x.x.x.x.x.x.", step, hat, at));
    }
    return v;
}

const Sound kSounds[] = {
    {"player_shot", 0.20, -6.0, false, playerShot},
    {"player_exploded", 1.70, -1.5, false, playerExploded},
    {"enemy_exploded", 0.45, -2.5, false, enemyExploded},
    {"bonus_life", 0.75, -2.0, false, bonusLife},
    {"end_of_stage", 2.40, -2.5, false, endOfStage},
    {"enemy_attack", 0.50, -10.0, false, enemyAttack},
    {"kamikaze_attack", 0.80, -9.5, false, kamikazeAttack},
    {"kamikaze_launched", 0.60, -10.5, false, kamikazeLaunched},
    {"new_player", 0.50, -3.5, false, newPlayer},
    {"opening", 4.30, -2.0, false, opening},
    {"game_over", 3.40, -2.5, false, gameOver},
    {"bgm", 25.60, -8.0, true, backgroundMusic},
};

// ---------------------------------------------------------------------------
// Mixing down and writing.

std::vector<std::int16_t> mixDown(const Sound& sound, std::uint32_t seed) {
    std::vector<double> mix(static_cast<std::size_t>(std::lround(sound.seconds * kRate)), 0.0);
    const std::vector<Voice> voices = sound.compose();
    for (std::size_t i = 0; i < voices.size(); ++i)
        render(voices[i], seed * 7919u + static_cast<std::uint32_t>(i) + 1u, mix, sound.loop);

    double mean = 0;
    for (double s : mix) mean += s;
    mean /= mix.size();
    for (double& s : mix) s -= mean;
    if (!sound.loop) {  // short fades so that neither end clicks
        const std::size_t in = kRate * 3 / 1000, out = kRate * 20 / 1000;
        for (std::size_t i = 0; i < in; ++i) mix[i] *= static_cast<double>(i) / in;
        for (std::size_t i = 0; i < out; ++i) mix[mix.size() - 1 - i] *= static_cast<double>(i) / out;
    }
    double peak = 1e-9;
    for (double s : mix) peak = std::max(peak, std::fabs(s));
    const double scale = 32767.0 * std::pow(10.0, sound.peakDb / 20.0) / peak;
    std::vector<std::int16_t> pcm(mix.size());
    for (std::size_t i = 0; i < mix.size(); ++i) pcm[i] = static_cast<std::int16_t>(std::lround(mix[i] * scale));
    return pcm;
}

void putLE(std::vector<unsigned char>& out, std::uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) out.push_back(static_cast<unsigned char>(value >> (8 * i)));
}

// RIFF/WAVE, PCM 16-bit mono, the plain 44-byte header.
bool writeWav(const std::string& path, const std::vector<std::int16_t>& pcm) {
    const std::uint32_t dataBytes = static_cast<std::uint32_t>(pcm.size() * 2);
    std::vector<unsigned char> out;
    out.insert(out.end(), {'R', 'I', 'F', 'F'});
    putLE(out, 36 + dataBytes, 4);
    out.insert(out.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
    putLE(out, 16, 4);         // fmt chunk size
    putLE(out, 1, 2);          // PCM
    putLE(out, 1, 2);          // mono
    putLE(out, kRate, 4);      // sample rate
    putLE(out, kRate * 2, 4);  // bytes per second
    putLE(out, 2, 2);          // block align
    putLE(out, 16, 2);         // bits per sample
    out.insert(out.end(), {'d', 'a', 't', 'a'});
    putLE(out, dataBytes, 4);
    for (std::int16_t s : pcm) putLE(out, static_cast<std::uint16_t>(s), 2);

    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    const bool ok = std::fwrite(out.data(), 1, out.size(), f) == out.size();
    return std::fclose(f) == 0 && ok;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <folder>\n", argv[0]);
        return 2;
    }
    const std::string folder = argv[1];
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    if (error) {
        std::fprintf(stderr, "zolga-soundgen: cannot create %s: %s\n", folder.c_str(), error.message().c_str());
        return 1;
    }
    std::uint32_t seed = 1;
    for (const Sound& sound : kSounds) {
        const std::string path = folder + "/" + sound.name + ".wav";
        if (!writeWav(path, mixDown(sound, seed++))) {
            std::fprintf(stderr, "zolga-soundgen: cannot write %s\n", path.c_str());
            return 1;
        }
    }
    return 0;
}
