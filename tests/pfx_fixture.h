// Effect images for tests, written the way pfxc writes them: every envelope a constant over
// [0, 1], one launch per LaunchSpec, names left empty.
#pragma once
#include <cstdint>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "data/pfx_format.h"

struct EmitterSpec {
    float life = 10.0f;           // emitter life; 0 = one burst
    float rate = 8.0f;
    float particleLife = 10.0f;
    float speed = 0.0f;
    float dir[3] = {0, 1, 0};
    std::vector<int> ptypes = {0};
};
struct PTypeSpec {
    std::vector<std::pair<int, float>> triggers;   // emitter, life fraction
    float gravity = 0.0f;
    std::string texture = "TEX_PFX_RED";
};
struct LaunchSpec {
    int emitter = 0;
    float delay = 0.0f, interval = 0.0f;
    int repeats = 0;
};

// Put appends the raw bytes of v in host byte order, struct padding included.
struct Bytes {
    std::vector<uint8_t> b;
    template <class T>
    void Put(const T& v)
    {
        const uint8_t* p = reinterpret_cast<const uint8_t*>(&v);
        b.insert(b.end(), p, p + sizeof v);
    }
    // A constant envelope: keys 0 and 1, then each of the first arrays values written twice, once
    // per key. v needs at least arrays entries.
    void Const(int arrays, std::vector<float> v)   // keys 0, 1 and each array constant
    {
        Put(0.0f);
        Put(1.0f);
        for (int a = 0; a < arrays; a++) {
            Put(v[a]);
            Put(v[a]);
        }
    }
};

inline std::vector<uint8_t> MakeEffect(const std::vector<LaunchSpec>& launches, const std::vector<EmitterSpec>& emitters,
                                const std::vector<PTypeSpec>& ptypes)
{
    Bytes out;
    PfxHeader h{};
    // The three counts tell the reader how many launch, emitter and type records follow.
    h.launchCount = (int)launches.size();
    h.emitterCount = (int)emitters.size();
    h.ptypeCount = (int)ptypes.size();
    out.Put(h);
    for (const LaunchSpec& s : launches) {
        PfxLaunch l{};
        l.delay = s.delay;
        l.emitter = s.emitter;
        l.interval = s.interval;
        l.repeats = s.repeats;
        // Every launch gets dir (0, 1, 0), up (0, 0, 1) and a red channel of 255; the rest stays
        // zero.
        l.dir[1] = 1;
        l.up[2] = 1;
        l.rgb[0] = 255;
        out.Put(l);
    }
    for (const EmitterSpec& s : emitters) {
        PfxEmitter e{};
        e.lifeMin = s.life;
        e.ptypeCount = (int)s.ptypes.size();
        for (size_t i = 0; i < s.ptypes.size(); i++) e.ptypes[i] = s.ptypes[i];
        // Count 2 on each envelope matches the two keys that Const writes for it.
        for (PfxEnv3* g : {&e.rate, &e.life, &e.size, &e.spin, &e.mix, &e.speed}) g->count = 2;
        e.extents.count = e.dir.count = e.spread.count = 2;
        out.Put(e);
    }
    for (const PTypeSpec& s : ptypes) {
        PfxPType p{};
        p.triggerCount = (int)s.triggers.size();
        for (size_t i = 0; i < s.triggers.size(); i++) {
            p.triggerEmitter[i] = s.triggers[i].first;
            p.triggerAt[i] = s.triggers[i].second;
        }
        p.gravity = s.gravity;
        p.sizeOverLife.count = p.spinFactor.count = p.colourA.count = p.colourB.count = 2;
        // At most 31 characters are copied; the rest of the zero-initialised field stays zero.
        std::strncpy(p.texture, s.texture.c_str(), 31);
        out.Put(p);
    }
    // After the records comes the envelope data: nine constant envelopes per emitter, ending in a
    // zero word, then four per type. Their order must follow the records' envelope fields.
    for (const EmitterSpec& s : emitters) {
        out.Const(2, {s.rate, s.rate});
        out.Const(2, {s.particleLife, s.particleLife});
        out.Const(2, {0.1f, 0.1f});
        out.Const(2, {0, 0});
        out.Const(2, {0, 0});
        out.Const(3, {0, 0, 0});
        out.Const(3, {s.dir[0], s.dir[1], s.dir[2]});
        out.Const(3, {0, 0, 0});
        out.Const(2, {s.speed, s.speed});
        out.Put(uint32_t{0});
    }
    for (size_t i = 0; i < ptypes.size(); i++) {
        out.Const(1, {1});
        out.Const(1, {1});
        out.Const(4, {1, 0.5f, 0.2f, 1});
        out.Const(4, {1, 0.5f, 0.2f, 1});
        out.Put(uint32_t{0});
    }
    return out.b;
}

// One long-lived emitter of slow particles: what a spray or a shimmer looks like to the code.
inline std::vector<uint8_t> MakeSteadyEffect() { return MakeEffect({{}}, {{}}, {{}}); }
