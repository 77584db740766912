// musicgen — composes the game's two music loops and writes them as Ogg Vorbis entries.
//
//   musicgen OUTDIR NAME...   NAME: OGG_TITLE (calm, D major, 64 bpm, 16 bars = 60 s) or
//                             OGG_LEVEL01 (driving, A minor, 128 bpm, 32 bars = 60 s)
//
// Each piece is written as notes — chord progression, bass line, drums, arpeggios and a lead
// melody with phrases and rests — and rendered by a few small instruments (wavetable pads,
// plucks and leads, sine bass, synthesised drums) into a stereo buffer that is exactly one loop
// long. Everything wraps around that buffer: a note or an echo that runs past the end sounds at
// the start, so the loop point has nothing to hear. Encoded with libvorbisenc (stereo 44.1 kHz,
// quality 0.4) from fixed seeds and a fixed stream serial: the same bytes every build.
#include "../sfxgen/synth.h"

#include <vorbis/vorbisenc.h>

#include <cstring>
#include <functional>

using namespace synth;

namespace {

// ---- The loop buffer ----

struct Loop {
    // Left and right sample buffers plus n, their shared length in samples; n is the loop period
    // by which every write index wraps.
    std::vector<double> l, r;
    size_t n;
    // The length is seconds × kRate, rounded to the nearest sample. For example, Title's 16 bars
    // at 64 bpm are 16 × 4 × 60 / 64 = 60 s. r and n are both taken from l's size, so the three
    // always agree.
    explicit Loop(double seconds) : l((size_t)std::llround(seconds * kRate)), r(l.size()), n(l.size()) {}
    // Mixes v into one sample at absolute time t. With pan -1 the angle is 0, so all of v goes
    // left. With pan 0 the angle is 45°, so each side gets v × 0.707, and left² + right² stays v²
    // across the whole range.
    void Add(long long t, double v, double pan)   // pan -1..1, constant power
    {
        // A double modulo maps any t, including negative times and times past the end, into [0,
        // n). With n = 100, t = -3 lands on 97 and t = 250 lands on 50. This wrap is what puts
        // tails at the loop's start.
        size_t i = (size_t)(((t % (long long)n) + (long long)n) % (long long)n);
        double a = (pan + 1) * kPi / 4;
        l[i] += v * std::cos(a);
        r[i] += v * std::sin(a);
    }
};

// A single-cycle wavetable of harmonic partials.
struct Table {
    std::vector<double> w;
    // Sums sines over 4096 points, one cycle long. The k-th gain scales harmonic k, starting from
    // the fundamental at k = 1. The sum is not normalised; Finish's final scaling absorbs the
    // resulting level.
    Table(std::initializer_list<double> gains) : w(4096)
    {
        for (size_t i = 0; i < w.size(); i++) {
            double v = 0;
            int k = 1;
            for (double g : gains) v += g * std::sin(2 * kPi * k++ * (double)i / (double)w.size());
            w[i] = v;
        }
    }
    double At(double phase) const   // phase in cycles
    {
        // Only the fractional part of the phase is used, so an ever-growing phase keeps reading
        // the same cycle. For example, phase 2.25 reads position 0.25 × 4096 = 1024.
        double p = (phase - std::floor(phase)) * (double)w.size();
        size_t i = (size_t)p;
        double f = p - (double)i;
        // Interpolates linearly between neighbours. The modulo on i + 1 blends the last point into
        // the first, so the cycle has no seam.
        return w[i % w.size()] * (1 - f) + w[(i + 1) % w.size()] * f;
    }
};

// Ten harmonics with gains close to 1/k.
const Table kSaw({1, 0.5, 0.333, 0.25, 0.2, 0.166, 0.142, 0.125, 0.111, 0.1});
const Table kSoftSaw({1, 0.45, 0.25, 0.12, 0.06, 0.03});
const Table kSine({1});
const Table kBell({1, 0.35, 0.18, 0.08});
const Table kBassWave({1, 0.35, 0.15, 0.06});
const Table kFlute({1, 0.2, 0.08, 0.03});

// attack is a linear ramp in seconds. decayTau is the time constant of the fall from full level
// toward the sustain fraction. release is the fade length in seconds after the note is let go.
struct Voice {
    const Table* table;
    double attack, decayTau, sustain, release;
    double detuneCents;    // a second copy detuned (0: none)
    double vibrato;        // depth in semitones after 0.3 s
    double brightTau;      // >0: partials fade toward the fundamental (pluck)
};

// One note: starts at t0 seconds, held for len, then released.
void Note(Loop& out, const Voice& v, double t0, double len, double midi, double vel, double pan)
{
    // Renders the note straight into the loop, sample by sample, at time t0.
    double f = MidiHz(midi);
    double total = len + v.release;
    long long start = std::llround(t0 * kRate);
    // Covers the held part plus the release. For example, len 1 s with kPad's 0.9 s release
    // renders 1.9 s.
    long long count = std::llround(total * kRate);
    // The detuned copy starts a quarter cycle ahead, so the two copies do not begin in phase.
    double ph1 = 0, ph2 = 0.25;
    // Converts cents to a frequency ratio: 9 cents gives 2^(9/1200) ≈ 1.0052.
    double d = std::pow(2.0, v.detuneCents / 1200.0);
    // Records the last held envelope value, so the release fades from wherever the note was, even
    // when the note is released during its attack or decay.
    double levelAtRelease = 0;
    for (long long i = 0; i < count; i++) {
        double t = (double)i / kRate;
        double env;
        if (t < len) {
            double a = t < v.attack ? t / v.attack : 1.0;
            // The decay begins only after the attack ends. It falls exponentially from 1 toward
            // sustain, and the linear attack ramp multiplies it.
            double dec = v.sustain + (1 - v.sustain) * std::exp(-std::fmax(0.0, t - v.attack) / v.decayTau);
            env = a * dec;
            levelAtRelease = env;
        } else {
            double rt = t - len;
            // A linear ramp to zero at the release's end, times exp(-3 rt / release). The note
            // therefore fades out instead of stopping with a step.
            env = levelAtRelease * (1 - rt / v.release) * std::exp(-3 * rt / v.release);
        }
        double vib = 1.0;
        // Vibrato runs at 5.2 Hz and fades in over 0.5 s after 0.3 s, since the factor (t − 0.3) ×
        // 2 reaches 1 at t = 0.8. Depth is in semitones: 0.12 swings the pitch by ±0.12 semitone.
        if (v.vibrato > 0 && t > 0.3) vib = std::pow(2.0, v.vibrato * std::sin(2 * kPi * 5.2 * t) * std::fmin(1.0, (t - 0.3) * 2) / 12.0);
        // The phase is accumulated in cycles, so the vibrato changes frequency each sample without
        // jumps in the waveform.
        ph1 += f * vib / kRate;
        double s = v.table->At(ph1);
        if (v.detuneCents != 0) {
            ph2 += f * vib * d / kRate;
            // Averages the two copies, so detuning does not raise the level.
            s = 0.5 * (s + v.table->At(ph2));
        }
        if (v.brightTau > 0) {
            // A pluck: bright at the attack, the fundamental left as it rings.
            double b = std::exp(-t / v.brightTau);
            // Crossfades from the full table to a pure sine at the same phase. With brightTau 0.06
            // the upper partials are down to e^-1 ≈ 37% after 0.06 s.
            s = b * s + (1 - b) * kSine.At(ph1);
        }
        // start + i may run past the loop's end; Add wraps it to the start.
        out.Add(start + i, vel * env * s, pan);
    }
}

// ---- Drums ----

void Kick(Loop& out, double t0, double vel)
{
    // The kick is a sine whose pitch sweeps down, with a 2 ms fade-in and a 0.12 s decay. It is
    // rendered for 0.35 s and sits centred.
    long long start = std::llround(t0 * kRate);
    double ph = 0;
    for (int i = 0; i < kRate * 0.35; i++) {
        double t = (double)i / kRate;
        // The pitch starts at 48 + 110 = 158 Hz and falls toward 48 Hz with a 30 ms time constant.
        double f = 48 + 110 * std::exp(-t / 0.03);
        ph += f / kRate;
        double env = std::fmin(1.0, t / 0.002) * std::exp(-t / 0.12);
        out.Add(start + i, vel * env * std::sin(2 * kPi * ph), 0);
    }
}

// Filtered noise at 3500 plus a 185 Hz tone, panned slightly right. The seed fixes the noise, so
// the same arguments give the same hit.
void Snare(Loop& out, double t0, double vel, uint32_t seed)
{
    long long start = std::llround(t0 * kRate);
    Noise n(seed);
    Svf f;
    double ph = 0;
    for (int i = 0; i < kRate * 0.25; i++) {
        double t = (double)i / kRate;
        double band = 0;
        f.Step(n.Next(), 3500, 0.8, &band);
        ph += 185.0 / kRate;
        double a = std::fmin(1.0, t / 0.0015);
        double v = 0.7 * band * std::exp(-t / 0.06) + 0.5 * std::sin(2 * kPi * ph) * std::exp(-t / 0.04);
        out.Add(start + i, vel * a * v, 0.1);
    }
}

// Renders five decay time constants, so the tail is down to e^-5 ≈ 0.7% when it is cut. For
// example, decay 0.04 gives 0.2 s.
void Hat(Loop& out, double t0, double vel, double decay, double pan, uint32_t seed)
{
    long long start = std::llround(t0 * kRate);
    Noise n(seed);
    Svf f;
    for (int i = 0; i < kRate * decay * 5; i++) {
        double t = (double)i / kRate;
        double high = 0;
        f.Step(n.Next(), 7000, 0.9, nullptr, &high);
        double a = std::fmin(1.0, t / 0.001);
        out.Add(start + i, vel * a * high * std::exp(-t / decay), pan);
    }
}

// The sin(π t / 0.12) envelope starts and ends at zero over the 0.12 s length, and exp(-t / 0.04)
// shapes it toward an early peak.
void Shaker(Loop& out, double t0, double vel, double pan, uint32_t seed)
{
    long long start = std::llround(t0 * kRate);
    Noise n(seed);
    Svf f, soft;
    for (int i = 0; i < kRate * 0.12; i++) {
        double t = (double)i / kRate;
        double band = 0;
        f.Step(n.Next(), 5000, 1.5, &band);
        double v = soft.Step(band, 8000, 0.7);   // no sizzle on top: a brush, not a hiss
        double env = std::sin(kPi * std::fmin(1.0, t / 0.12)) * std::exp(-t / 0.04);
        out.Add(start + i, vel * v * env, pan);
    }
}

// Ping-pong echo over the loop, run to its steady state so the tail wraps into the start.
void Echo(Loop& dry, Loop& bus, double delaySec, double feedback, double wet)
{
    // The delay is taken modulo n, so even a delay longer than the loop indexes inside it.
    size_t n = bus.n, d = (size_t)std::llround(delaySec * kRate) % n;
    std::vector<double> yl = bus.l, yr = bus.r;
    // The feedback is circular: for t < d a sample reads from the end of the loop. Repeating the
    // sweep six times lets echoes from the end feed the start several times over, and each round
    // is scaled by the feedback.
    for (int pass = 0; pass < 6; pass++)
        for (size_t t = 0; t < n; t++) {
            size_t p = (t + n - d) % n;
            // Ping-pong: each channel is fed by the other's past, so the repeats alternate sides.
            yl[t] = bus.l[t] + feedback * yr[p];
            yr[t] = bus.r[t] + feedback * yl[p];
        }
    // The echo alone (delayed), mixed under the dry bus.
    for (size_t t = 0; t < n; t++) {
        size_t p = (t + n - d) % n;
        // The bus is mixed in unchanged. The echo, one delay late and from the opposite channel,
        // is scaled by wet, so the first repeat sounds one delay after the dry note.
        dry.l[t] += bus.l[t] + wet * yr[p];
        dry.r[t] += bus.r[t] + wet * yl[p];
    }
}

// ---- The pieces ----

struct Chord {
    int root;                 // bass note
    std::vector<int> tones;   // voicing
};

struct Mel {
    int bar;
    // 1-based beats: a beat of 2.5 starts halfway through the second beat.
    double beat;              // 1-based
    double beats;
    int note;
};

// Fields in order are table, attack, decayTau, sustain, release, detuneCents, vibrato and
// brightTau.
const Voice kPad = {&kSoftSaw, 0.6, 1.5, 0.7, 0.9, 9, 0, 0};
const Voice kPluck = {&kBell, 0.003, 0.18, 0.0, 0.12, 0, 0, 0.06};
const Voice kBassSoft = {&kBassWave, 0.008, 0.5, 0.5, 0.08, 0, 0, 0};
const Voice kFluteLead = {&kFlute, 0.04, 0.8, 0.75, 0.18, 4, 0.12, 0};
const Voice kBassDrive = {&kSaw, 0.004, 0.12, 0.45, 0.04, 0, 0, 0.05};
const Voice kSawLead = {&kSaw, 0.012, 0.4, 0.7, 0.08, 11, 0.1, 0};
const Voice kStab = {&kSoftSaw, 0.005, 0.15, 0.3, 0.1, 12, 0, 0.08};

// A one-pole high-pass, y = a (y_prev + x − x_prev), runs through the loop twice, and only the
// second pass is kept. The filter state at the start then comes from the loop's end, so the cut is
// continuous across the wrap. The loop is then scaled so its largest sample equals peak; a maximum
// of 2.5 with peak 0.8 scales by 0.32.
void Finish(Loop& mix, double peak)
{
    // A gentle low cut keeps the sum clean, then the whole loop is scaled to its peak.
    for (std::vector<double>* ch : {&mix.l, &mix.r}) {
        double prevIn = 0, prevOut = 0;
        double a = 0.9995;
        for (int pass = 0; pass < 2; pass++)
            for (size_t i = 0; i < mix.n; i++) {
                double x = (*ch)[i];
                double y = a * (prevOut + x - prevIn);
                prevIn = x;
                prevOut = y;
                if (pass == 1) (*ch)[i] = y;
            }
    }
    double m = 0;
    for (size_t i = 0; i < mix.n; i++) m = std::fmax(m, std::fmax(std::fabs(mix.l[i]), std::fabs(mix.r[i])));
    for (size_t i = 0; i < mix.n; i++) {
        mix.l[i] *= peak / m;
        mix.r[i] *= peak / m;
    }
}

Loop Title()
{
    // At 64 bpm a beat is 0.9375 s and a bar 3.75 s, so 16 bars make 60 s.
    const double beat = 60.0 / 64.0, bar = 4 * beat;
    const int bars = 16;
    Loop mix(bars * bar), echoBus(bars * bar);
    const Chord prog[8] = {
        {38, {62, 66, 69, 73}}, {35, {59, 62, 66, 69}}, {43, {55, 59, 62, 66}}, {45, {57, 61, 64, 69}},
        {38, {62, 66, 69, 73}}, {42, {54, 57, 61, 64}}, {43, {55, 59, 62, 66}}, {45, {57, 62, 64, 69}},
    };
    for (int b = 0; b < bars; b++) {
        const Chord& c = prog[b % 8];
        double t = b * bar;
        for (size_t k = 0; k < c.tones.size(); k++)
            Note(mix, kPad, t, bar - 0.05, c.tones[k], 0.05, k % 2 ? 0.45 : -0.45);
        // Bass: the root, its fifth, a passing step toward the next chord.
        int next = prog[(b + 1) % 8].root;
        Note(mix, kBassSoft, t, 1.6 * beat, c.root, 0.32, 0);
        Note(mix, kBassSoft, t + 2 * beat, 1.0 * beat, c.root + 7, 0.24, 0);
        // The passing step lies two semitones short of the next root, from whichever side it is
        // approached. In bar 1 the root is 38 and the next is 35, so the step is 37.
        Note(mix, kBassSoft, t + 3.5 * beat, 0.45 * beat, next + (next > c.root ? -2 : 2), 0.2, 0);
        // Arpeggio in eighths, an octave up, rising and falling, to the echo.
        const int order[8] = {0, 1, 2, 3, 2, 1, 2, 1};
        // The order walks the chord tones up and back down. The accent falls on e = 0 and 4, the
        // first and third beats.
        for (int e = 0; e < 8; e++)
            Note(echoBus, kPluck, t + e * beat / 2, beat / 2, c.tones[order[e]] + 12, e % 4 == 0 ? 0.11 : 0.08,
                 e % 2 ? 0.6 : -0.6);
        // Soft percussion: kick on one (and three in the second half), shaker eighths, a rim on four.
        Kick(mix, t, 0.35);
        if (b >= 8) Kick(mix, t + 2 * beat, 0.22);
        // The seed 1000 + b × 8 + e gives each shaker hit of the piece its own noise, from 1000 to
        // 1127.
        for (int e = 0; e < 8; e++) Shaker(mix, t + e * beat / 2, e % 2 ? 0.03 : 0.05, 0.3, 1000 + b * 8 + e);
        Hat(mix, t + 3 * beat, 0.025, 0.015, -0.2, 500 + b);
    }
    const Mel melody[] = {
        {1, 1, 1.5, 78}, {1, 2.5, 0.5, 76}, {1, 3, 1, 74}, {1, 4, 1, 69},
        {2, 1, 1, 71}, {2, 2, 1, 74}, {2, 3, 2, 78},
        {3, 1, 1.5, 79}, {3, 2.5, 0.5, 78}, {3, 3, 1, 76}, {3, 4, 1, 74},
        {4, 1, 3, 76},
        {5, 1, 1.5, 81}, {5, 2.5, 0.5, 78}, {5, 3, 1, 74}, {5, 4, 1, 76},
        {6, 1, 1, 73}, {6, 2, 1, 76}, {6, 3, 2, 81},
        {7, 1, 1, 83}, {7, 2, 1, 81}, {7, 3, 1, 79}, {7, 4, 1, 78},
        {8, 1, 2, 76}, {8, 3.5, 0.5, 73}, {8, 4, 1, 76},
        {9, 1, 1, 81}, {9, 2, 0.5, 78}, {9, 2.5, 0.5, 81}, {9, 3, 2, 86},
        {10, 1, 1, 85}, {10, 2, 1, 83}, {10, 3, 1, 81}, {10, 4, 1, 78},
        {11, 1, 1, 79}, {11, 2, 1, 83}, {11, 3, 1.5, 86}, {11, 4.5, 0.5, 85},
        {12, 1, 2, 85}, {12, 3, 0.5, 83}, {12, 3.5, 1.5, 81},
        {13, 1, 1.5, 78}, {13, 2.5, 0.5, 79}, {13, 3, 1, 81}, {13, 4, 1, 78},
        {14, 1, 1, 76}, {14, 2, 1, 73}, {14, 3, 2, 76},
        {15, 1, 1, 74}, {15, 2, 1, 76}, {15, 3, 1, 78}, {15, 4, 1, 71},
        {16, 1, 3, 69},
    };
    for (const Mel& m : melody) {
        // Converts 1-based bar and beat to seconds: {3, 2.5} starts at 2 × 3.75 + 1.5 × 0.9375 ≈
        // 8.91 s.
        double t = (m.bar - 1) * bar + (m.beat - 1) * beat;
        // Each note is held for 92% of its written length, which leaves a short gap before the
        // next. It goes to the echo bus.
        Note(echoBus, kFluteLead, t, m.beats * beat * 0.92, m.note, 0.2, 0.05);
    }
    // The delay is three quarters of a beat, 0.703 s here.
    Echo(mix, echoBus, beat * 0.75, 0.35, 0.35);
    Finish(mix, 0.8);
    return mix;
}

Loop Level01()
{
    // At 128 bpm a beat is 0.46875 s and a bar 1.875 s, so 32 bars make 60 s. s16 is a sixteenth.
    const double beat = 60.0 / 128.0, bar = 4 * beat, s16 = beat / 4;
    const int bars = 32;
    Loop mix(bars * bar), echoBus(bars * bar);
    const Chord verse[4] = {{33, {57, 60, 64, 69}}, {29, {57, 60, 65, 69}}, {36, {55, 60, 64, 67}}, {31, {55, 59, 62, 67}}};
    const Chord bridge[4] = {{38, {57, 62, 65, 69}}, {29, {57, 60, 65, 69}}, {31, {55, 59, 62, 67}}, {28, {56, 59, 64, 68}}};
    for (int b = 0; b < bars; b++) {
        // Bars 17–24 (b = 16..23) take the bridge progression; all others take the verse.
        bool inBridge = b >= 16 && b < 24;
        const Chord& c = inBridge ? bridge[b % 4] : verse[b % 4];
        double t = b * bar;
        // Pad and off-beat stabs carry the harmony.
        for (size_t k = 0; k < c.tones.size(); k++)
            Note(mix, kPad, t, bar - 0.05, c.tones[k], 0.03, k % 2 ? 0.5 : -0.5);
        for (int e = 0; e < 4; e++)
            for (size_t k = 0; k < 3; k++)
                Note(mix, kStab, t + e * beat + beat / 2, beat * 0.3, c.tones[k + 1], 0.035, k == 0 ? -0.3 : 0.3);
        // Driving bass: eighths, octave jumps, a pickup into the next bar.
        const int octave[8] = {0, 0, 12, 0, 0, 12, 0, 12};
        for (int e = 0; e < 8; e++) {
            int note = c.root + 12 + octave[e];
            // The last eighth jumps to the next bar's root, taken from this bar's own progression.
            // The −12 below brings every note down: the others become c.root or c.root + 12, and
            // this one becomes next root + 12.
            if (e == 7) note = (inBridge ? bridge : verse)[(b + 1) % 4].root + 12 + 12;
            Note(mix, kBassDrive, t + e * beat / 2, beat / 2 * 0.8, note - 12, e % 2 ? 0.2 : 0.26, 0);
        }
        // Drums: four on the floor, snare on two and four, hats, a fill every eighth bar.
        for (int q = 0; q < 4; q++) {
            Kick(mix, t + q * beat, 0.75);
            // A louder hat on each off-beat eighth, plus quieter, shorter ones on the second and
            // fourth sixteenths, panned to the other side.
            Hat(mix, t + q * beat + beat / 2, 0.09, 0.04, 0.35, 3000 + b * 4 + q);
            Hat(mix, t + q * beat + s16, 0.025, 0.012, -0.35, 4000 + b * 4 + q);
            Hat(mix, t + q * beat + 3 * s16, 0.025, 0.012, -0.35, 5000 + b * 4 + q);
        }
        // b % 8 == 7 picks bars 8, 16, 24 and 32.
        bool fill = b % 8 == 7;
        Snare(mix, t + beat, 0.45, 6000 + b);
        if (!fill) {
            Snare(mix, t + 3 * beat, 0.45, 6100 + b);
        } else {
            // The fill is four sixteenth-note snares on beat four, rising in velocity from 0.2 to
            // 0.41.
            for (int k = 0; k < 4; k++) Snare(mix, t + 3 * beat + k * s16, 0.2 + 0.07 * k, 6200 + b * 4 + k);
        }
        // Sixteenth-note arpeggio to the echo.
        const int order[8] = {0, 2, 1, 3, 2, 1, 3, 2};
        // Sixteen sixteenths; e % 8 repeats the eight-step order in each half bar.
        for (int e = 0; e < 16; e++)
            Note(echoBus, kPluck, t + e * s16, s16, c.tones[order[e % 8]] + 12, e % 4 == 0 ? 0.07 : 0.045,
                 e % 2 ? 0.55 : -0.55);
    }
    const Mel verseTune[] = {
        {1, 1, 0.5, 76}, {1, 1.5, 0.5, 76}, {1, 2, 1, 81}, {1, 3, 0.5, 79}, {1, 3.5, 1.5, 76},
        {2, 1, 0.5, 77}, {2, 1.5, 0.5, 76}, {2, 2, 1, 72}, {2, 3, 2, 69},
        {3, 1, 0.5, 67}, {3, 1.5, 0.5, 72}, {3, 2, 1, 76}, {3, 3, 1, 79}, {3, 4, 1, 76},
        {4, 1, 2.5, 74}, {4, 3.5, 0.5, 71}, {4, 4, 1, 74},
        {5, 1, 0.5, 76}, {5, 1.5, 0.5, 76}, {5, 2, 1, 81}, {5, 3, 0.5, 79}, {5, 3.5, 1.5, 76},
        {6, 1, 0.5, 77}, {6, 1.5, 0.5, 76}, {6, 2, 1, 72}, {6, 3, 2, 69},
        {7, 1, 1, 79}, {7, 2, 0.5, 76}, {7, 2.5, 0.5, 79}, {7, 3, 2, 84},
        {8, 1, 1, 83}, {8, 2, 0.5, 81}, {8, 2.5, 0.5, 79}, {8, 3, 2, 74},
    };
    const Mel bridgeTune[] = {
        {1, 1, 1, 74}, {1, 2, 1, 77}, {1, 3, 1.5, 81}, {1, 4.5, 0.5, 79},
        {2, 1, 1, 77}, {2, 2, 1, 81}, {2, 3, 2, 84},
        {3, 1, 1, 83}, {3, 2, 1, 79}, {3, 3, 1, 74}, {3, 4, 1, 79},
        {4, 1, 3, 80},
        {5, 1, 1, 74}, {5, 2, 1, 77}, {5, 3, 1.5, 81}, {5, 4.5, 0.5, 79},
        {6, 1, 1, 77}, {6, 2, 1, 81}, {6, 3, 2, 84},
        {7, 1, 1, 83}, {7, 2, 1, 79}, {7, 3, 1, 74}, {7, 4, 1, 79},
        {8, 1, 1, 83}, {8, 2, 1, 80}, {8, 3, 2, 76},
    };
    auto play = [&](const Mel* tune, size_t count, int firstBar) {
        for (size_t i = 0; i < count; i++) {
            const Mel& m = tune[i];
            // firstBar is the 1-based loop bar where the tune's bar 1 lands. With firstBar 9, tune
            // bar 1 starts at zero-based bar 8.
            double t = (firstBar + m.bar - 2) * bar + (m.beat - 1) * beat;
            Note(echoBus, kSawLead, t, m.beats * beat * 0.85, m.note, 0.085, 0.0);
        }
    };
    // The lead plays the verse in bars 9–16, the bridge in 17–24 (matching inBridge) and the verse
    // again in 25–32; the first eight bars have no lead.
    play(verseTune, sizeof verseTune / sizeof verseTune[0], 9);
    play(bridgeTune, sizeof bridgeTune / sizeof bridgeTune[0], 17);
    play(verseTune, sizeof verseTune / sizeof verseTune[0], 25);
    Echo(mix, echoBus, beat * 0.75, 0.3, 0.3);
    Finish(mix, 0.8);
    return mix;
}

// ---- Ogg Vorbis ----

bool WriteOgg(const std::string& path, const Loop& loop, int serial)
{
    vorbis_info vi;
    vorbis_info_init(&vi);
    // Stereo VBR at quality 0.4 and rate kRate; a failed set-up returns before any other state is
    // made.
    if (vorbis_encode_init_vbr(&vi, 2, kRate, 0.4f) != 0) return false;
    vorbis_comment vc;
    vorbis_comment_init(&vc);
    // The TITLE tag is the name after the last slash. With no slash, npos + 1 wraps to 0 and the
    // whole path is used.
    vorbis_comment_add_tag(&vc, "TITLE", path.substr(path.find_last_of('/') + 1).c_str());
    vorbis_dsp_state vd;
    vorbis_analysis_init(&vd, &vi);
    vorbis_block vb;
    vorbis_block_init(&vd, &vb);
    ogg_stream_state os;
    // The fixed serial from main keeps the stream bytes the same on every run.
    ogg_stream_init(&os, serial);
    std::vector<uint8_t> out;
    auto put = [&](const ogg_page& pg) {
        out.insert(out.end(), pg.header, pg.header + pg.header_len);
        out.insert(out.end(), pg.body, pg.body + pg.body_len);
    };
    ogg_packet h1, h2, h3;
    vorbis_analysis_headerout(&vd, &vc, &h1, &h2, &h3);
    ogg_stream_packetin(&os, &h1);
    ogg_stream_packetin(&os, &h2);
    ogg_stream_packetin(&os, &h3);
    ogg_page pg;
    while (ogg_stream_flush(&os, &pg)) put(pg);
    const size_t chunk = 4096;
    for (size_t done = 0;;) {
        // done never exceeds loop.n, so this is 0 exactly when every sample has been fed.
        size_t n = std::min(chunk, loop.n - done);
        if (n > 0) {
            float** buf = vorbis_analysis_buffer(&vd, (int)n);
            for (size_t i = 0; i < n; i++) {
                buf[0][i] = (float)loop.l[done + i];
                buf[1][i] = (float)loop.r[done + i];
            }
        }
        // The call with n = 0 lets the encoder emit its last blocks in the drain below, and the
        // loop then breaks.
        vorbis_analysis_wrote(&vd, (int)n);   // 0 marks the end
        done += n;
        ogg_packet op;
        while (vorbis_analysis_blockout(&vd, &vb) == 1) {
            vorbis_analysis(&vb, nullptr);
            vorbis_bitrate_addblock(&vb);
            while (vorbis_bitrate_flushpacket(&vd, &op)) {
                ogg_stream_packetin(&os, &op);
                while (ogg_stream_pageout(&os, &pg)) put(pg);
            }
        }
        if (n == 0) break;
    }
    while (ogg_stream_flush(&os, &pg)) put(pg);
    ogg_stream_clear(&os);
    vorbis_block_clear(&vb);
    vorbis_dsp_clear(&vd);
    vorbis_comment_clear(&vc);
    vorbis_info_clear(&vi);
    // The whole stream is built in memory and then written with a single call.
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    bool ok = std::fwrite(out.data(), 1, out.size(), f) == out.size();
    // fclose is checked as well, so a failure while flushing the file is also reported.
    return std::fclose(f) == 0 && ok;
}

bool WriteWavLoop(const std::string& path, const Loop& loop)
{
    // Interleaves left and right for WriteWav's two channels.
    std::vector<double> s(2 * loop.n);
    for (size_t i = 0; i < loop.n; i++) {
        s[2 * i] = loop.l[i];
        s[2 * i + 1] = loop.r[i];
    }
    return WriteWav(path, s, 2);
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 3) {
        std::fprintf(stderr, "usage: musicgen OUTDIR NAME...   (NAME.wav too with --wav)\n");
        return 2;
    }
    bool wav = false;
    // --wav takes effect only for names that come after it on the command line.
    for (int i = 2; i < argc; i++) {
        if (std::strcmp(argv[i], "--wav") == 0) {
            wav = true;
            continue;
        }
        // A one-second loop is constructed and then replaced by the chosen piece.
        Loop loop(1);
        int serial = 0;
        if (std::strcmp(argv[i], "OGG_TITLE") == 0) {
            loop = Title();
            serial = 0x5A01;
        } else if (std::strcmp(argv[i], "OGG_LEVEL01") == 0) {
            loop = Level01();
            serial = 0x5A02;
        } else {
            std::fprintf(stderr, "musicgen: no piece named %s\n", argv[i]);
            return 1;
        }
        // The entry is written under its bare name with no extension; the WAV copy gets .wav
        // appended.
        std::string path = std::string(argv[1]) + "/" + argv[i];
        if (!WriteOgg(path, loop, serial) || (wav && !WriteWavLoop(path + ".wav", loop))) {
            std::fprintf(stderr, "musicgen: cannot write %s\n", path.c_str());
            return 1;
        }
    }
    return 0;
}
