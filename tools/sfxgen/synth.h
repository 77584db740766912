// synth — the small sound-synthesis kit shared by sfxgen and musicgen: oscillators, envelopes,
// a seeded noise source, state-variable filters and the WAV writer. Everything is plain float
// arithmetic in a fixed order from fixed seeds, so a build writes the same bytes every time.
#pragma once
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace synth {

constexpr int kRate = 44100;
constexpr double kPi = 3.14159265358979323846;

inline double MidiHz(double note) { return 440.0 * std::pow(2.0, (note - 69.0) / 12.0); }

// The noise source: a 32-bit linear congruential generator, white in [-1, 1].
struct Noise {
    uint32_t state;
    explicit Noise(uint32_t seed) : state(seed) {}
    double Next()
    {
        state = state * 1664525u + 1013904223u;
        return (double)(state >> 8) / 8388608.0 - 1.0;
    }
};

// Chamberlin state-variable filter: low, band and high outputs from one step.
struct Svf {
    double low = 0, band = 0;
    double Step(double in, double cutoffHz, double q, double* bandOut = nullptr, double* highOut = nullptr)
    {
        double f = 2.0 * std::sin(kPi * std::fmin(cutoffHz, kRate / 6.5) / kRate);
        double high = in - low - band / q;
        band += f * high;
        low += f * band;
        if (bandOut) *bandOut = band;
        if (highOut) *highOut = high;
        return low;
    }
};

// Attack (linear, at least a few milliseconds so nothing clicks) then exponential decay with
// time constant tau; 0 outside [0, length] with a short fade at the end.
inline double Env(double t, double attack, double tau, double length)
{
    if (t < 0 || t > length) return 0.0;
    double a = t < attack ? t / attack : 1.0;
    double d = t < attack ? 1.0 : std::exp(-(t - attack) / tau);
    double tail = length - t < 0.006 ? (length - t) / 0.006 : 1.0;
    return a * d * tail;
}

// Peak-normalises to the given level (linear) and smooths both ends over a few milliseconds.
inline void Finish(std::vector<double>& s, double peak)
{
    size_t fade = std::min<size_t>(s.size() / 4, kRate * 3 / 1000);
    for (size_t i = 0; i < fade; i++) {
        double g = 0.5 - 0.5 * std::cos(kPi * (double)i / (double)fade);
        s[i] *= g;
        s[s.size() - 1 - i] *= g;
    }
    double m = 0;
    for (double v : s) m = std::fmax(m, std::fabs(v));
    if (m > 0)
        for (double& v : s) v *= peak / m;
}

inline int16_t ToPcm(double v)
{
    double x = std::round(v * 32767.0);
    return (int16_t)(x > 32767 ? 32767 : (x < -32768 ? -32768 : x));
}

// A canonical 44-byte-header PCM WAV, 16-bit, mono or stereo (interleaved).
inline bool WriteWav(const std::string& path, const std::vector<double>& samples, int channels)
{
    std::vector<uint8_t> out(44);
    uint32_t bytes = (uint32_t)samples.size() * 2;
    auto put16 = [&](size_t at, uint32_t v) { out[at] = (uint8_t)v; out[at + 1] = (uint8_t)(v >> 8); };
    auto put32 = [&](size_t at, uint32_t v) { put16(at, v & 0xFFFF); put16(at + 2, v >> 16); };
    const char* tags[] = {"RIFF", "WAVE", "fmt ", "data"};
    const size_t at[] = {0, 8, 12, 36};
    for (int i = 0; i < 4; i++)
        for (int k = 0; k < 4; k++) out[at[i] + k] = (uint8_t)tags[i][k];
    put32(4, 36 + bytes);
    put32(16, 16);
    put16(20, 1);
    put16(22, (uint32_t)channels);
    put32(24, kRate);
    put32(28, (uint32_t)(kRate * channels * 2));
    put16(32, (uint32_t)(channels * 2));
    put16(34, 16);
    put32(40, bytes);
    for (double v : samples) {
        int16_t p = ToPcm(v);
        out.push_back((uint8_t)(p & 0xFF));
        out.push_back((uint8_t)((uint16_t)p >> 8));
    }
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    bool ok = std::fwrite(out.data(), 1, out.size(), f) == out.size();
    return std::fclose(f) == 0 && ok;
}

} // namespace synth
