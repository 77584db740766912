// platform/snd mixer — the portable software mixer every sound backend runs.
//
// Sums playing channels into 44.1 kHz interleaved stereo 16-bit. A channel reads 8-bit
// (unsigned) or 16-bit (signed) PCM, mono or stereo, at any rate: its position and step are
// 32.32 fixed-point frames, the sample between two frames is a linear interpolation with a
// 16-bit fraction. Gains are Q14 per side, computed once when volume or pan changes
// (MIX_SetGains), never per sample; the mixer glides from the old gain to the new one over a
// few milliseconds so that fades and volume steps are smooth. Everything is accumulated in 32 bits and clipped once at
// the end, after the master limiter. No SDL and no locking here: the backend holds its lock around MIX_Run.
#pragma once
#include <cstdint>

namespace snd {

constexpr int MIX_GAIN_ONE = 1 << 14;   // Q14 unity gain
constexpr int MIX_RAMP = 256;           // frames over which a gain change glides (about 6 ms)

struct MixChannel {
    const uint8_t* pcm = nullptr;   // the store's bytes
    uint32_t frames = 0;            // whole frames in the store
    uint16_t channels = 1;          // 1 or 2
    uint16_t bits = 16;             // 8 or 16
    uint64_t pos = 0;               // 32.32 frames
    uint64_t step = 1ull << 32;     // 32.32 frames per output frame
    int32_t gainL = MIX_GAIN_ONE;   // Q14 targets, set when volume or pan changes
    int32_t gainR = MIX_GAIN_ONE;
    int32_t curL = MIX_GAIN_ONE;    // Q14 gains being played: they glide to the targets over
    int32_t curR = MIX_GAIN_ONE;    // MIX_RAMP frames, so a volume step never clicks
    int ramp = 0;                   // frames left of a glide in progress
    bool playing = false;
    bool stopping = false;          // gliding to silence after a stop; then not playing
    bool looping = false;           // wraps at the end; else stops there
};

int32_t MIX_DbToGain(int32_t hundredthsDb);               // Q14; -10000 → 0, 0 → MIX_GAIN_ONE
void MIX_SetGains(MixChannel& c, int32_t volume, int32_t pan);  // volume and pan in hundredths of a dB
uint64_t MIX_Step(uint32_t hz);
void MIX_SnapGains(MixChannel& c);                        // current gains := targets (at play start)                           // 32.32 step for a buffer played at hz
// The master stage: a stereo-linked limiter that pulls the sum under the ceiling the moment it
// would pass it and lets go over about 50 ms, so many loud sounds at once get quieter instead
// of clipping. Without one, the sum is clipped.
struct MixMaster {
    float gain = 1.0f;
};
constexpr int32_t MIX_CEILING = 32000;   // about −0.2 dBFS

// Mixes frames of every playing channel into out (2 × frames values). acc must hold 2 × frames
// values. A one-shot channel that reaches its end stops (playing = false); a stopping one stops
// when its glide to silence is done. master may be null (clip only).
void MIX_Run(MixChannel* const* channels, int count, int16_t* out, int frames, int32_t* acc,
             MixMaster* master = nullptr);
void MIX_Stop(MixChannel& c);                             // glide to silence, then stop

} // namespace snd
