// sfxgen — synthesises every sound effect the game plays and writes them as WAV entries.
//
//   sfxgen OUTDIR NAME...   writes OUTDIR/NAME for each NAME it knows (fails on an unknown one)
//
// One family: wooden taps and slides for blocks, glassy chimes for scores, soft noise bursts
// for explosions, a two-tone alarm for danger. 44.1 kHz 16-bit mono, peaks at −3 dBFS, attacks
// of a few milliseconds and tails that end in silence. Several sounds are played above or
// below their own pitch by the game (slides and scores about 1.4×, explosions about 0.8×), so
// they are voiced for the pitch they will be heard at.
#include "synth.h"

#include <cstring>
#include <functional>

using namespace synth;

namespace {

using Buf = std::vector<double>;

Buf Make(double seconds)
{
    return Buf((size_t)(seconds * kRate), 0.0);
}

struct Partial {
    double ratio, gain, tauScale;
};

// A tone from t0 lasting len: pitch glides exponentially f0 → f1, partials at ratios of it.
void Tone(Buf& b, double t0, double len, double f0, double f1, double amp, double attack, double tau,
          std::initializer_list<Partial> partials = {{1, 1, 1}}, double vibHz = 0, double vibDepth = 0)
{
    std::vector<double> phase(partials.size(), 0.0);
    size_t start = (size_t)(t0 * kRate), n = (size_t)(len * kRate);
    for (size_t i = 0; i < n && start + i < b.size(); i++) {
        double t = (double)i / kRate;
        double f = f0 * std::pow(f1 / f0, t / len);
        if (vibDepth > 0) f *= 1.0 + vibDepth * std::sin(2 * kPi * vibHz * t);
        double v = 0;
        size_t k = 0;
        for (const Partial& p : partials) {
            phase[k] += 2 * kPi * f * p.ratio / kRate;
            v += p.gain * std::sin(phase[k]) * Env(t, attack, tau * p.tauScale, len);
            k++;
        }
        b[start + i] += amp * v;
    }
}

enum Mode { LOW, BAND, HIGH };

// Filtered noise from t0 lasting len; the cutoff glides c0 → c1.
void Hiss(Buf& b, double t0, double len, double amp, double attack, double tau, double c0, double c1,
          double q, Mode mode, uint32_t seed)
{
    Noise noise(seed);
    Svf f, f2;   // the second stage softens the top: no bare white hiss above the band
    size_t start = (size_t)(t0 * kRate), n = (size_t)(len * kRate);
    for (size_t i = 0; i < n && start + i < b.size(); i++) {
        double t = (double)i / kRate;
        double c = c0 * std::pow(c1 / c0, t / len);
        double band = 0, high = 0;
        double low = f.Step(noise.Next(), c, q, &band, &high);
        double v = mode == LOW ? low : (mode == BAND ? band : high);
        v = f2.Step(v, mode == LOW ? c : (mode == BAND ? 2.5 * c : 11000), 0.7);
        b[start + i] += amp * v * Env(t, attack, tau, len);
    }
}

// ---- The sounds ----

Buf UiSelect()
{
    Buf b = Make(0.22);
    Tone(b, 0.0, 0.12, 988, 988, 0.6, 0.003, 0.05, {{1, 1, 1}, {2, 0.3, 0.5}});
    Tone(b, 0.06, 0.16, 1480, 1480, 0.7, 0.003, 0.06, {{1, 1, 1}, {2, 0.25, 0.5}});
    return b;
}

Buf UiClick()
{
    Buf b = Make(0.07);
    Tone(b, 0, 0.07, 1900, 1500, 0.7, 0.001, 0.012, {{1, 1, 1}, {2.7, 0.4, 0.6}});
    Hiss(b, 0, 0.03, 0.5, 0.001, 0.006, 3000, 3000, 1.5, BAND, 11);
    return b;
}

Buf BlockSlide()
{
    // A wooden block pushed one cell: a soft scrape and a small knock at the stop.
    Buf b = Make(0.24);
    Hiss(b, 0, 0.2, 1.0, 0.015, 0.09, 900, 500, 1.2, BAND, 21);
    Tone(b, 0.13, 0.1, 260, 200, 0.35, 0.002, 0.025, {{1, 1, 1}, {2.3, 0.3, 0.5}});
    return b;
}

Buf BlockHopUp()
{
    Buf b = Make(0.2);
    Tone(b, 0, 0.16, 280, 620, 0.7, 0.004, 0.07, {{1, 1, 1}, {2, 0.25, 0.7}});
    Hiss(b, 0, 0.04, 0.25, 0.001, 0.01, 1500, 1500, 1.0, BAND, 31);
    return b;
}

Buf BlockLand()
{
    Buf b = Make(0.28);
    Tone(b, 0, 0.26, 150, 90, 1.0, 0.002, 0.06, {{1, 1, 1}, {2.1, 0.35, 0.5}, {3.3, 0.15, 0.3}});
    Hiss(b, 0, 0.05, 0.45, 0.001, 0.012, 1200, 600, 1.0, LOW, 41);
    return b;
}

Buf BombTick()
{
    Buf b = Make(0.12);
    Tone(b, 0, 0.1, 2500, 2450, 0.6, 0.001, 0.018, {{1, 1, 1}, {1.48, 0.6, 0.8}, {2.9, 0.3, 0.5}});
    Tone(b, 0, 0.1, 220, 200, 0.35, 0.002, 0.03);
    return b;
}

Buf Score01()
{
    // A glassy chime, heard 1.4–1.8× higher in play.
    Buf b = Make(0.7);
    Tone(b, 0, 0.7, 523.25, 523.25, 0.7, 0.003, 0.22, {{1, 1, 1}, {2, 0.35, 0.6}, {3.01, 0.2, 0.4}, {5.4, 0.08, 0.25}});
    Tone(b, 0.05, 0.65, 784, 784, 0.45, 0.003, 0.2, {{1, 1, 1}, {2, 0.3, 0.5}});
    return b;
}

Buf Score02()
{
    // The bigger reward: a quick major arpeggio rising to a held top note.
    Buf b = Make(0.9);
    const double notes[] = {72, 76, 79, 84};
    for (int i = 0; i < 4; i++)
        Tone(b, i * 0.07, 0.9 - i * 0.07, MidiHz(notes[i]), MidiHz(notes[i]), 0.5, 0.003, i == 3 ? 0.3 : 0.16,
             {{1, 1, 1}, {2, 0.3, 0.6}, {3, 0.12, 0.4}});
    return b;
}

Buf Explo()
{
    Buf b = Make(1.0);
    Hiss(b, 0, 1.0, 1.0, 0.004, 0.22, 2400, 250, 0.8, LOW, 51);
    Tone(b, 0, 0.8, 70, 40, 0.7, 0.004, 0.2);
    return b;
}

Buf Alarm()
{
    // Two tones, high then low, twice: soft-cornered squares (odd partials).
    Buf b = Make(0.52);
    for (int i = 0; i < 4; i++) {
        double f = i % 2 ? 660 : 880;
        Tone(b, i * 0.125, 0.12, f, f, 0.6, 0.006, 1.0, {{1, 1, 1}, {3, 0.3, 1}, {5, 0.12, 1}});
    }
    return b;
}

Buf GameOver()
{
    // Falling minor phrase with a low bell under it.
    Buf b = Make(1.6);
    const double notes[] = {67, 63, 60};
    for (int i = 0; i < 3; i++)
        Tone(b, i * 0.28, 1.6 - i * 0.28, MidiHz(notes[i]), MidiHz(notes[i]), 0.45, 0.01, i == 2 ? 0.5 : 0.25,
             {{1, 1, 1}, {2, 0.35, 0.6}, {3, 0.15, 0.4}}, 5.0, 0.004);
    Tone(b, 0.56, 1.04, MidiHz(36), MidiHz(36), 0.5, 0.02, 0.45, {{1, 1, 1}, {2.0, 0.3, 0.6}});
    return b;
}

Buf Fireworks()
{
    Buf b = Make(0.9);
    Hiss(b, 0, 0.35, 0.35, 0.2, 10, 800, 5000, 2.0, BAND, 61);      // the rising whoosh
    Hiss(b, 0.33, 0.55, 1.0, 0.002, 0.08, 3000, 600, 0.9, LOW, 62);  // the burst
    Noise crackle(63);
    for (int i = 0; i < 18; i++) {
        double t = 0.4 + 0.45 * (crackle.Next() * 0.5 + 0.5);
        double f = 2500 + 2500 * (crackle.Next() * 0.5 + 0.5);
        Tone(b, t, 0.03, f, f * 0.8, 0.2, 0.001, 0.006);
    }
    return b;
}

Buf Panic()
{
    // A pulsing rising tone: urgent, not harsh.
    Buf b = Make(0.6);
    size_t n = b.size();
    double phase = 0;
    for (size_t i = 0; i < n; i++) {
        double t = (double)i / kRate;
        double f = 520 * std::pow(900.0 / 520.0, t / 0.6);
        phase += 2 * kPi * f / kRate;
        double pulse = 0.5 - 0.5 * std::cos(2 * kPi * 12.0 * t);
        b[i] = (std::sin(phase) + 0.25 * std::sin(3 * phase)) * pulse * Env(t, 0.01, 10, 0.6);
    }
    return b;
}

Buf Odd01()
{
    // Something strange happens: a shimmering FM bell with a wobble.
    Buf b = Make(0.5);
    double car = 0, mod = 0;
    for (size_t i = 0; i < b.size(); i++) {
        double t = (double)i / kRate;
        double f = 660 * (1 + 0.02 * std::sin(2 * kPi * 7 * t));
        mod += 2 * kPi * f * 1.41 / kRate;
        car += 2 * kPi * f / kRate + 0.0 * mod;
        double index = 2.5 * std::exp(-t / 0.15);
        b[i] = std::sin(car + index * std::sin(mod)) * Env(t, 0.004, 0.16, 0.5);
    }
    return b;
}

Buf Swap()
{
    Buf b = Make(0.24);
    Tone(b, 0, 0.1, 700, 1050, 0.6, 0.003, 0.05, {{1, 1, 1}, {2, 0.2, 0.5}});
    Tone(b, 0.1, 0.13, 1050, 700, 0.6, 0.003, 0.05, {{1, 1, 1}, {2, 0.2, 0.5}});
    return b;
}

Buf Metal()
{
    // Turned to metal: an inharmonic clang.
    Buf b = Make(0.6);
    Tone(b, 0, 0.6, 420, 415, 0.6, 0.002, 0.18, {{1, 1, 1}, {2.41, 0.6, 0.7}, {3.93, 0.45, 0.5}, {5.27, 0.3, 0.35}, {6.8, 0.15, 0.25}});
    Hiss(b, 0, 0.03, 0.3, 0.001, 0.006, 5000, 5000, 1.5, BAND, 71);
    return b;
}

Buf Unmetal()
{
    // Back to wood: the metallic partials melt downward into a soft knock.
    Buf b = Make(0.45);
    Tone(b, 0, 0.3, 1260, 630, 0.35, 0.02, 0.12, {{1, 1, 1}, {1.61, 0.5, 0.7}});
    Tone(b, 0.22, 0.2, 240, 200, 0.6, 0.002, 0.04, {{1, 1, 1}, {2.2, 0.3, 0.5}});
    return b;
}

Buf NSlide()
{
    Buf b = Make(0.3);
    Hiss(b, 0, 0.28, 1.0, 0.03, 0.1, 600, 2400, 2.5, BAND, 81);
    return b;
}

Buf Spawn()
{
    Buf b = Make(0.3);
    Tone(b, 0, 0.2, 220, 880, 0.7, 0.004, 0.08, {{1, 1, 1}, {2, 0.2, 0.6}});
    Tone(b, 0.08, 0.2, 1760, 1760, 0.25, 0.002, 0.05, {{1, 1, 1}, {1.5, 0.4, 0.7}});
    return b;
}

Buf ColourFlash()
{
    Buf b = Make(0.4);
    Tone(b, 0, 0.4, MidiHz(88), MidiHz(88), 0.4, 0.003, 0.12, {{1, 1, 1}, {2, 0.2, 0.5}});
    Tone(b, 0.03, 0.37, MidiHz(95), MidiHz(95), 0.35, 0.003, 0.1, {{1, 1, 1}});
    Hiss(b, 0, 0.25, 0.06, 0.01, 0.05, 6000, 9000, 1.5, HIGH, 91);
    return b;
}

Buf Toc()
{
    // A wood block: the storm's clock.
    Buf b = Make(0.1);
    Tone(b, 0, 0.1, 820, 780, 0.8, 0.001, 0.02, {{1, 1, 1}, {2.76, 0.3, 0.5}});
    return b;
}

Buf Tobb()
{
    // The deep answer to the tock: a low bell.
    Buf b = Make(0.8);
    Tone(b, 0, 0.8, 140, 138, 0.8, 0.003, 0.25, {{1, 1, 1}, {2.0, 0.4, 0.7}, {2.76, 0.2, 0.5}, {5.4, 0.05, 0.3}});
    return b;
}

Buf BlackHoleSuck()
{
    Buf b = Make(0.8);
    Tone(b, 0, 0.75, 1200, 70, 0.55, 0.02, 0.5, {{1, 1, 1}, {1.5, 0.3, 1}});
    Hiss(b, 0, 0.75, 0.6, 0.05, 0.4, 4000, 200, 1.5, BAND, 101);
    return b;
}

struct Entry {
    const char* name;
    Buf (*make)();
};

const Entry kSounds[] = {
    {"SND_UI_SELECT", UiSelect}, {"SND_UI_CLICK", UiClick},       {"SND_B_SLIDE", BlockSlide},
    {"SND_B_HOPUP", BlockHopUp}, {"SND_B_LAND", BlockLand},       {"SND_BOMBTICK", BombTick},
    {"SND_SCORE01", Score01},    {"SND_SCORE02", Score02},        {"SND_EXPLO", Explo},
    {"SND_ALARM", Alarm},        {"SND_GAMEOVER", GameOver},      {"SND_FIREWORKS", Fireworks},
    {"SND_PANIC", Panic},        {"SND_ODD01", Odd01},            {"SND_N_SWAP", Swap},
    {"SND_N_METAL", Metal},      {"SND_N_UNMETAL", Unmetal},      {"SND_N_SLIDE", NSlide},
    {"SND_N_SPAWN", Spawn},      {"SND_CFLASH", ColourFlash},     {"SND_TOC", Toc},
    {"SND_TOBB", Tobb},          {"SND_BLACKHOLESUCK", BlackHoleSuck},
};

} // namespace

int main(int argc, char** argv)
{
    if (argc < 3) {
        std::fprintf(stderr, "usage: sfxgen OUTDIR NAME...\n");
        return 2;
    }
    const double peak = std::pow(10.0, -3.0 / 20.0);
    for (int i = 2; i < argc; i++) {
        const Entry* e = nullptr;
        for (const Entry& s : kSounds)
            if (std::strcmp(s.name, argv[i]) == 0) e = &s;
        if (!e) {
            std::fprintf(stderr, "sfxgen: no sound named %s\n", argv[i]);
            return 1;
        }
        Buf b = e->make();
        Finish(b, peak);
        std::string path = std::string(argv[1]) + "/" + e->name;
        if (!WriteWav(path, b, 1)) {
            std::fprintf(stderr, "sfxgen: cannot write %s\n", path.c_str());
            return 1;
        }
    }
    return 0;
}
