/*
 * Sounds the voices of a composition and mixes them into 16-bit samples. mixDown sizes one buffer
 * for the sound, render adds each voice into it through oscillator, filters and envelope, and the
 * sum is then centred, faded and scaled. The buffer holds doubles, so voices may add up past full
 * scale before the final scaling.
 */
#include "soundgen/Synth.h"

#include <algorithm>
#include <cmath>

namespace soundgen {

namespace {

constexpr double kPi = 3.14159265358979323846;

// A small seeded generator (xorshift32): the same noise on every run.
struct Noise {
    std::uint32_t state;
    // Xorshift never leaves a state of zero, so a zero seed is replaced.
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
    // Just after the edge the correction climbs from -1 to 0 across one sample step: halfway, 0.5
    // + 0.5 - 0.25 - 1 = -0.25.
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
    // With sustain 0.2 and decay 0.1, the level at 0.1 s is 0.2 + 0.8 x 0.368, about 0.49.
    double level = v.decay > 0 ? v.sustain + (1.0 - v.sustain) * std::exp(-t / v.decay) : 1.0;
    if (t < v.attack) level *= t / v.attack;
    double left = v.length - t;
    if (left < v.release) level *= std::max(0.0, left / v.release);
    return level;
}

double onePoleCoefficient(double hz) { return 1.0 - std::exp(-2.0 * kPi * hz / kRate); }

}  // namespace

void render(const Voice& v, std::uint32_t seed, std::vector<double>& mix, bool wrap) {
    const long size = static_cast<long>(mix.size());
    const long first = std::lround(v.start * kRate);
    const long count = std::lround(v.length * kRate);
    Noise noise(seed);
    double phase = v.wave == Wave::Triangle ? 0.75 : 0.0;  // a triangle starts at zero, rising
    double held = noise.next(), low = 0, lowForHigh = 0;
    // A coefficient of 1 makes the filter follow its input exactly, which is how "off" passes the
    // signal through.
    const double lowK = v.lowpass > 0 ? onePoleCoefficient(v.lowpass) : 1.0;
    const double highK = v.highpass > 0 ? onePoleCoefficient(v.highpass) : 0.0;
    for (long i = 0; i < count; ++i) {
        long at = first + i;
        if (wrap) at %= size;
        if (at >= size) break;
        const double t = static_cast<double>(i) / kRate;
        double f = v.freq;
        // Interpolates the exponent, not the frequency: 440 to 880 Hz with shape 1 is about 622 Hz
        // halfway.
        if (v.freqEnd > 0) f *= std::pow(v.freqEnd / v.freq, std::pow(t / v.length, v.glideShape));
        if (v.vibratoDepth > 0)
            f *= std::pow(2.0, v.vibratoDepth * std::sin(2 * kPi * v.vibratoRate * t) / 12.0);
        // At most half a cycle per sample, so one subtraction is enough to wrap the phase below.
        const double dt = std::min(f / kRate, 0.5);
        double s = 0;
        switch (v.wave) {
        case Wave::Pulse:
            s = phase < v.duty ? 1.0 : -1.0;
            s += blep(phase, dt) - blep(std::fmod(phase + 1.0 - v.duty, 1.0), dt);
            // The raw pulse averages 2 x duty - 1, for example -0.5 at duty 0.25.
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
        // The high-pass is the low-passed signal minus a slower average of itself.
        s = v.highpass > 0 ? low - lowForHigh : low;
        mix[at] += v.gain * envelope(v, t) * s;
    }
}

std::vector<std::int16_t> mixDown(const Sound& sound, std::uint32_t seed) {
    std::vector<double> mix(static_cast<std::size_t>(std::lround(sound.seconds * kRate)), 0.0);
    const std::vector<Voice> voices = sound.compose();
    // The voice index gives each voice of a sound its own noise.
    for (std::size_t i = 0; i < voices.size(); ++i)
        render(voices[i], seed * 7919u + static_cast<std::uint32_t>(i) + 1u, mix, sound.loop);

    double mean = 0;
    for (double s : mix) mean += s;
    mean /= mix.size();
    // Centring comes before the fades; shifting afterwards would lift the faded ends off zero.
    for (double& s : mix) s -= mean;
    if (!sound.loop) {  // short fades so that neither end clicks
        // 66 samples in and 441 out, so a sound that does not loop must have at least 441 samples.
        const std::size_t in = kRate * 3 / 1000, out = kRate * 20 / 1000;
        for (std::size_t i = 0; i < in; ++i) mix[i] *= static_cast<double>(i) / in;
        for (std::size_t i = 0; i < out; ++i) mix[mix.size() - 1 - i] *= static_cast<double>(i) / out;
    }
    // The tiny floor keeps a silent mix from dividing by zero.
    double peak = 1e-9;
    for (double s : mix) peak = std::max(peak, std::fabs(s));
    const double scale = 32767.0 * std::pow(10.0, sound.peakDb / 20.0) / peak;
    std::vector<std::int16_t> pcm(mix.size());
    for (std::size_t i = 0; i < mix.size(); ++i) pcm[i] = static_cast<std::int16_t>(std::lround(mix[i] * scale));
    return pcm;
}


}  // namespace soundgen
