// The generator's synthesis: voices (one sounding event each), the oscillators that
// sound them, and the mix-down of a sound's voices into 16-bit samples.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

namespace soundgen {

constexpr int kRate = 22050;  // samples per second, 16-bit mono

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
    double seconds;  // file length
    double peakDb;   // loudest sample, dBFS
    bool loop;       // true: wrap tails to the start, no end fades (a seamless loop)
    std::function<std::vector<Voice>()> compose;
};

// Adds one voice into the mix; with wrap, samples past the end land at the start.
// The seed picks the voice's noise, the same on every run.
void render(const Voice& v, std::uint32_t seed, std::vector<double>& mix, bool wrap);

// The sound's voices mixed, centred on zero, faded at both ends unless it loops, and
// scaled to its peak level; `seed` (the sound's place in the table, from 1) seeds its noise.
std::vector<std::int16_t> mixDown(const Sound& sound, std::uint32_t seed);

}  // namespace soundgen
