// platform/snd mixer — linear-interpolating fixed-point mixer (see snd_mixer.h).
#include "platform/snd/snd_mixer.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace snd {

namespace {

// Turns one stored sample into the signed 16-bit range. Unsigned 8-bit is centred on 128 and
// scaled by 256, so 0 gives -32768 and 255 gives 32512. A 16-bit sample is copied out with memcpy
// so the pointer need not be aligned.
template <int Bits>
inline int32_t ReadSample(const uint8_t* p)
{
    if constexpr (Bits == 8) {
        return ((int32_t)p[0] - 128) * 256;
    } else {
        int16_t v;
        std::memcpy(&v, p, 2);
        return v;
    }
}

// One channel layout, so the inner loop has no per-sample branches on the format.
template <int Channels, int Bits>
void MixChannelInto(MixChannel& c, int32_t* acc, int frames)
{
    constexpr int kFrameBytes = Channels * Bits / 8;
    const uint8_t* pcm = c.pcm;
    const uint32_t count = c.frames;
    // Positions are 32.32 fixed point in source frames: the high word is the frame index and the
    // low word the fraction, so end is the frame count in that scale.
    const uint64_t end = (uint64_t)count << 32;
    const uint64_t step = c.step;
    int32_t gl = c.curL, gr = c.curR;
    const int32_t fromL = c.curL, fromR = c.curR;
    const int32_t dl = c.gainL - c.curL, dr = c.gainR - c.curR;
    // A glide runs only while current and target gains differ. It takes the frames left over from
    // a previous call, or MIX_RAMP frames if none are left.
    int ramp = (dl || dr) ? (c.ramp > 0 ? c.ramp : MIX_RAMP) : 0;
    int done = 0;
    uint64_t pos = c.pos;
    for (int i = 0; i < frames; i++) {
        if (done < ramp) {
            done++;
            // The glide is linear over ramp frames. Example: from 0 to a target 1000 with ramp 4
            // gives 250, 500, 750 and then 1000.
            gl = fromL + (int32_t)((int64_t)dl * done / ramp);
            gr = fromR + (int32_t)((int64_t)dr * done / ramp);
        }
        uint32_t idx = (uint32_t)(pos >> 32);
        uint32_t next = idx + 1;
        // At the last frame the neighbour wraps to frame 0 when looping. Otherwise it repeats the
        // last frame, so the interpolation holds that value.
        if (next >= count) next = c.looping ? 0 : idx;
        // Example: a fraction of one half (0x80000000) gives 0x4000, which is 16384 out of 32768.
        int32_t frac = (int32_t)((pos >> 17) & 0x7FFF);   // 15 bits: the product stays in 32 bits
        const uint8_t* a = pcm + (size_t)idx * kFrameBytes;
        const uint8_t* b = pcm + (size_t)next * kFrameBytes;
        int32_t l0 = ReadSample<Bits>(a), l1 = ReadSample<Bits>(b);
        // Example: l0 = 1000, l1 = 2000, frac = 16384 gives 1000 + (1000 × 16384 >> 15) = 1500.
        int32_t l = l0 + (((l1 - l0) * frac) >> 15);
        int32_t r = l;
        if constexpr (Channels == 2) {
            int32_t r0 = ReadSample<Bits>(a + Bits / 8), r1 = ReadSample<Bits>(b + Bits / 8);
            r = r0 + (((r1 - r0) * frac) >> 15);
        }
        // Gains carry 14 fraction bits, so a gain of 1 << 14 adds the sample unchanged.
        acc[2 * i] += (l * gl) >> 14;
        acc[2 * i + 1] += (r * gr) >> 14;
        pos += step;
        // A one-shot stops here with its position clamped to the end. A loop keeps any overshoot
        // past the end through the modulo.
        if (pos >= end) {
            if (!c.looping) {
                c.playing = false;
                pos = end;
                break;
            }
            pos %= end;
        }
    }
    c.pos = pos;
    c.curL = ramp ? gl : c.gainL;
    c.curR = ramp ? gr : c.gainR;
    // Part of a glide may be left for the next call: it goes on from here at the same slope.
    c.ramp = ramp > done ? ramp - done : 0;
    if (c.stopping && c.ramp == 0) {
        c.playing = false;
        c.stopping = false;
    }
}

} // namespace

// Hundredths of a decibel become amplitude as 10^(h/2000). For example, -600 (-6 dB) gives about
// 0.501 × MIX_GAIN_ONE. At -10000 or below the result is exact silence.
int32_t MIX_DbToGain(int32_t hundredthsDb)
{
    if (hundredthsDb >= 0) return MIX_GAIN_ONE;
    if (hundredthsDb <= -10000) return 0;
    return (int32_t)std::lround(MIX_GAIN_ONE * std::pow(10.0, hundredthsDb / 2000.0));
}

void MIX_SetGains(MixChannel& c, int32_t volume, int32_t pan)
{
    // The far side of a pan is attenuated by |pan| hundredths of a decibel on top of the volume.
    int32_t left = volume - (pan > 0 ? pan : 0);
    // Example: volume -500 with pan 2000 gives left -2500 and right -500.
    int32_t right = volume - (pan < 0 ? -pan : 0);
    c.gainL = MIX_DbToGain(left);
    c.gainR = MIX_DbToGain(right);
    c.ramp = 0;   // a new glide from wherever the gains are now
}

uint64_t MIX_Step(uint32_t hz)
{
    // Source frames per output frame in 32.32. For example, 22050 Hz gives 0x80000000, which is
    // half a frame for each output frame.
    return ((uint64_t)hz << 32) / 44100u;
}

void MIX_SnapGains(MixChannel& c)
{
    c.curL = c.gainL;
    c.curR = c.gainR;
    c.ramp = 0;
}

void MIX_Stop(MixChannel& c)
{
    if (!c.playing || c.stopping) return;
    // Already silent, so the channel stops at once and no glide is needed.
    if (c.curL == 0 && c.curR == 0) {
        c.playing = false;
        return;
    }
    // Glides to zero. MixChannelInto clears playing when the glide ends.
    c.stopping = true;
    c.gainL = 0;
    c.gainR = 0;
    c.ramp = 0;
}

void MIX_Run(MixChannel* const* channels, int count, int16_t* out, int frames, int32_t* acc,
             MixMaster* master)
{
    // acc must hold 2 × frames values: left and right for each frame.
    std::memset(acc, 0, sizeof(int32_t) * 2 * (size_t)frames);
    for (int k = 0; k < count; k++) {
        MixChannel& c = *channels[k];
        if (!c.playing || !c.pcm || c.frames == 0) continue;
        if (c.gainL == 0 && c.gainR == 0 && c.curL == 0 && c.curR == 0) {
            // Silent: only the position moves, so the cursors stay true.
            uint64_t end = (uint64_t)c.frames << 32;
            // The whole block's advance is added at once, and one modulo settles a looping
            // position.
            uint64_t pos = c.pos + c.step * (uint64_t)frames;
            if (pos >= end) {
                if (c.looping) {
                    pos %= end;
                } else {
                    pos = end;
                    c.playing = false;
                }
            }
            c.pos = pos;
            if (c.stopping) {
                c.playing = false;
                c.stopping = false;
            }
            continue;
        }
        bool stereo = c.channels == 2;
        if (c.bits == 8) {
            if (stereo) MixChannelInto<2, 8>(c, acc, frames);
            else MixChannelInto<1, 8>(c, acc, frames);
        } else {
            if (stereo) MixChannelInto<2, 16>(c, acc, frames);
            else MixChannelInto<1, 16>(c, acc, frames);
        }
    }
    // A limiter: g drops at once so that peak × g fits MIX_CEILING, then creeps back toward 1 on
    // each frame. Keeping g in master carries the recovery across calls.
    if (master) {
        float g = master->gain;
        for (int i = 0; i < frames; i++) {
            int32_t l = acc[2 * i], r = acc[2 * i + 1];
            int32_t peak = std::max(std::abs(l), std::abs(r));
            if ((float)peak * g > (float)MIX_CEILING) g = (float)MIX_CEILING / (float)peak;
            acc[2 * i] = (int32_t)((float)l * g);
            acc[2 * i + 1] = (int32_t)((float)r * g);
            g += (1.0f - g) * 0.0005f;   // back to unity with a time constant of about 45 ms
        }
        master->gain = g;
    }
    // Whatever the limiter left above 16 bits, or all of it when there is no master, is
    // hard-clipped here.
    for (int i = 0; i < 2 * frames; i++) {
        int32_t v = acc[i];
        out[i] = (int16_t)(v > 32767 ? 32767 : (v < -32768 ? -32768 : v));
    }
}

} // namespace snd
