// data/pfx_format — the binary particle-effect image ("PFX" entries), shared by the game
// (render/pfx) and the content tools (pfxc writes it, lmocheck verifies it). Header-only;
// depends on nothing but the C++ library.
//
// An effect image is one block of bytes, little-endian, used in place by the game. Its records
// carry 32-bit offset fields that the loader fills (PFXF_Layout): the header's record tables,
// every envelope array and every script. They stay byte offsets from the start of the image in
// memory (a 64-bit address does not fit in them); code reaches a record through PFXF_Launch /
// PFXF_Emitter / PFXF_PType and an envelope through PfxEnv, all bounds-checked. PFXF_Layout
// walks the whole image once and refuses it — with a reason — when any count, index, envelope
// or script runs outside the image or breaks the rules below; a refused image is never used.
//
// Layout:
//   PfxHeader                  252 bytes at offset 0
//   launchCount × PfxLaunch    100 bytes each
//   emitterCount × PfxEmitter  256 bytes each
//   ptypeCount × PfxPType      220 bytes each
//   for each emitter in order, then each particle type in order: the arrays of its envelope
//   groups in field order (keys, then each value array; count floats each), then a 32-bit
//   script length L and L script bytes (kept, never run).
// The arrays after an odd script length are not 4-byte aligned, so envelope floats are read
// with memcpy (PFXF_Float); records themselves are always aligned.
//
// Rules checked at load: at most 20 launches, emitters and particle types; launch emitter
// indices, emitter particle-type lists (at most 10) and trigger emitters (at most 4) name
// existing records; envelopes have 2–32 keys, ascending, the first at or below 0 and the last
// at or above 1, every value finite; shapes 0–1, frame modes 0–3, frames 0 ≤ first ≤ last < 256;
// texture names end inside their 32 bytes; lives, periods and air resistance not negative.
//
// Texture pages: a particle type's frames are cells of a square grid over its texture, read
// left to right, top to bottom; the grid is the smallest n × n that holds frame `last`
// (PFXF_PageGrid): frames 0–0 use the whole texture, 0–3 a 2 × 2 grid, 0–15 a 4 × 4 grid.
#pragma once
#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>

static_assert(std::endian::native == std::endian::little, "effect images are read in place");

constexpr int PFXF_MaxLaunches = 20;
constexpr int PFXF_MaxEmitters = 20;
constexpr int PFXF_MaxPTypes = 20;
constexpr int PFXF_MaxEmitterPTypes = 10;     // particle types one emitter picks from
constexpr int PFXF_MaxTriggers = 4;
constexpr int PFXF_MaxKeys = 32;              // keys of one envelope
constexpr int PFXF_MaxFrame = 255;
constexpr int PFXF_NameSize = 32;
constexpr uint32_t PFXF_MaxScript = 4096;

enum : int32_t { PFXF_SHAPE_SPHERE = 0, PFXF_SHAPE_BOX = 1 };
enum : int32_t { PFXF_FRAMES_RANDOM_START = 0, PFXF_FRAMES_BY_LIFE = 1, PFXF_FRAMES_CYCLE = 2,
                 PFXF_FRAMES_RANDOM = 3 };

// An envelope group: a key count and the offsets of its A arrays (keys first), filled at load.
template <int A>
struct PfxEnvGroup {
    int32_t count;
    uint32_t ofs[A];
};
using PfxEnv2 = PfxEnvGroup<2>;   // keys, value
using PfxEnv3 = PfxEnvGroup<3>;   // keys, value, maximum
using PfxEnv4 = PfxEnvGroup<4>;   // keys, x, y, z
using PfxEnv5 = PfxEnvGroup<5>;   // keys, red, green, blue, alpha
static_assert(sizeof(PfxEnv2) == 12 && sizeof(PfxEnv3) == 16 && sizeof(PfxEnv4) == 20 && sizeof(PfxEnv5) == 24,
              "envelope groups");

struct PfxHeader {
    uint32_t emitterOfs[PFXF_MaxEmitters];   // 0    filled at load
    uint32_t ptypeOfs[PFXF_MaxPTypes];       // 80   filled at load
    uint32_t launchOfs[PFXF_MaxLaunches];    // 160  filled at load
    int32_t emitterCount;                    // 240
    int32_t ptypeCount;                      // 244
    int32_t launchCount;                     // 248
};
static_assert(sizeof(PfxHeader) == 252, "effect header is 252 bytes");

// One launch: fires an emitter after a delay, and again every interval for `repeats` more times.
struct PfxLaunch {
    uint32_t base;                           // 0   offset of the image (0), filled at load
    char name[PFXF_NameSize];                // 4   for people; not read by the game
    float delay;                             // 36  seconds before the first firing
    int32_t emitter;                         // 40  index into the image's emitters
    float interval;                          // 44  seconds between firings
    int32_t repeats;                         // 48  extra firings
    float pos[3];                            // 52  in the started effect's frame
    float dir[3];                            // 64
    float up[3];                             // 76
    int32_t rgb[3];                          // 88  the emitter's colour, 0–255
};
static_assert(sizeof(PfxLaunch) == 100, "launch record is 100 bytes");
static_assert(offsetof(PfxLaunch, delay) == 36 && offsetof(PfxLaunch, rgb) == 88, "launch fields");

struct PfxEmitter {
    uint32_t base;                           // 0
    char name[PFXF_NameSize];                // 4
    int32_t shape;                           // 36  PFXF_SHAPE_*
    float lifeMin;                           // 40  seconds; 0 with extra 0: one burst
    float lifeExtra;                         // 44  random extra seconds
    int32_t ptypeCount;                      // 48
    int32_t ptypes[PFXF_MaxEmitterPTypes];   // 52
    uint8_t outward;                         // 92  start inside the shape, fly outwards
    uint8_t randomScale;                     // 93  scale the extents by one random factor
    uint8_t pad[2];                          // 94
    PfxEnv3 rate;                            // 96  ER: particles per second
    PfxEnv3 life;                            // 112 PLT: particle life, seconds
    PfxEnv3 size;                            // 128 PSM: particle size, world units
    PfxEnv3 spin;                            // 144 PRM: particle spin speed, radians per second
    PfxEnv3 mix;                             // 160 PCR: colour mix, 0 colour A … 1 colour B
    PfxEnv4 extents;                         // 176 EOD: shape extents
    PfxEnv4 dir;                             // 196 ED: launch direction
    PfxEnv4 spread;                          // 216 ERD: random spread of the direction
    PfxEnv3 speed;                           // 236 EV: particle speed
    uint32_t script;                         // 252 script bytes, 0 = none (filled at load)
};
static_assert(sizeof(PfxEmitter) == 256, "emitter record is 256 bytes");
static_assert(offsetof(PfxEmitter, rate) == 96 && offsetof(PfxEmitter, extents) == 176 &&
              offsetof(PfxEmitter, speed) == 236 && offsetof(PfxEmitter, script) == 252, "emitter fields");

struct PfxPType {
    uint32_t base;                           // 0
    char name[PFXF_NameSize];                // 4
    int32_t reserved;                        // 36
    int32_t triggerCount;                    // 40  at most 4
    int32_t triggerEmitter[PFXF_MaxTriggers];  // 44
    float triggerAt[PFXF_MaxTriggers];       // 60  life fraction: 0 birth, 1 death
    float gravity;                           // 76  units per second² along −z
    float airRes;                            // 80  seconds; 0 = no air resistance
    uint8_t alphaOnly;                       // 84  red, green, blue from the emitter
    uint8_t pad[3];                          // 85
    PfxEnv2 sizeOverLife;                    // 88  PS: kept, not read by the game
    PfxEnv2 spinFactor;                      // 100 PR: spin factor over life
    PfxEnv5 colourA;                         // 112 PC0
    PfxEnv5 colourB;                         // 136 PC1
    char texture[PFXF_NameSize];             // 160 texture CID; material "MTL" + name[3..]
    int32_t material;                        // 192 material id, filled at load
    int32_t reserved2;                       // 196
    int32_t firstFrame;                      // 200
    int32_t lastFrame;                       // 204
    int32_t frameMode;                       // 208 PFXF_FRAMES_*
    float framePeriod;                       // 212 seconds (cycling, random)
    uint32_t script;                         // 216 filled at load
};
static_assert(sizeof(PfxPType) == 220, "particle-type record is 220 bytes");
static_assert(offsetof(PfxPType, triggerCount) == 40 && offsetof(PfxPType, colourA) == 112 &&
              offsetof(PfxPType, texture) == 160 && offsetof(PfxPType, firstFrame) == 200 &&
              offsetof(PfxPType, script) == 216, "particle-type fields");

constexpr uint32_t PFXF_LaunchStart = sizeof(PfxHeader);

// ---- Views (valid for an image that passed PFXF_Layout) ----

inline float PFXF_Float(const uint8_t* base, uint32_t ofs)
{
    float f;
    std::memcpy(&f, base + ofs, 4);
    return f;
}

inline PfxHeader* PFXF_Header(uint8_t* base) { return reinterpret_cast<PfxHeader*>(base); }
inline PfxLaunch* PFXF_Launch(uint8_t* base, int i)
{
    return reinterpret_cast<PfxLaunch*>(base + PFXF_Header(base)->launchOfs[i]);
}
inline PfxEmitter* PFXF_Emitter(uint8_t* base, int i)
{
    return reinterpret_cast<PfxEmitter*>(base + PFXF_Header(base)->emitterOfs[i]);
}
inline PfxPType* PFXF_PType(uint8_t* base, int i)
{
    return reinterpret_cast<PfxPType*>(base + PFXF_Header(base)->ptypeOfs[i]);
}

// Smallest n with n × n > last: the texture-page grid of a particle type.
inline int PFXF_PageGrid(int last)
{
    int n = 1;
    while (n * n <= last) n++;
    return n;
}

// ---- Validation and layout ----

struct PfxWalk {
    uint8_t* base;
    size_t size;
    uint64_t at;                             // next byte of the array area
    char* why;
    size_t whyLen;

    bool Fail(const char* what, const char* who)
    {
        if (why && whyLen) std::snprintf(why, whyLen, "%s (%s)", what, who);
        return false;
    }
    bool Take(uint64_t bytes, uint32_t* ofs)
    {
        if (at > size || bytes > size - at) return false;
        *ofs = static_cast<uint32_t>(at);
        at += bytes;
        return true;
    }
    // Places the arrays of one envelope group and checks its keys and values.
    template <int A>
    bool Group(PfxEnvGroup<A>& g, const char* who)
    {
        if (g.count < 2 || g.count > PFXF_MaxKeys) return Fail("envelope key count out of range", who);
        for (int a = 0; a < A; a++)
            if (!Take(4ull * static_cast<uint64_t>(g.count), &g.ofs[a])) return Fail("envelope runs past the end", who);
        float prev = -INFINITY;
        for (int k = 0; k < g.count; k++) {
            float key = PFXF_Float(base, g.ofs[0] + 4u * k);
            if (!std::isfinite(key) || key < prev) return Fail("envelope keys not ascending", who);
            prev = key;
            for (int a = 1; a < A; a++)
                if (!std::isfinite(PFXF_Float(base, g.ofs[a] + 4u * k))) return Fail("envelope value not finite", who);
        }
        if (PFXF_Float(base, g.ofs[0]) > 0.0f || prev < 1.0f) return Fail("envelope keys do not span 0 to 1", who);
        return true;
    }
    bool Script(uint32_t* script, const char* who)
    {
        uint32_t lenOfs;
        if (!Take(4, &lenOfs)) return Fail("script length runs past the end", who);
        uint32_t len;
        std::memcpy(&len, base + lenOfs, 4);
        if (len > PFXF_MaxScript) return Fail("script too long", who);
        uint32_t ofs = 0;
        if (!Take(len, &ofs)) return Fail("script runs past the end", who);
        *script = len ? ofs : 0;
        return true;
    }
};

inline bool PFXF_Finite(const float* v, int n)
{
    for (int i = 0; i < n; i++)
        if (!std::isfinite(v[i])) return false;
    return true;
}

inline bool PFXF_NameOk(const char* name) { return std::memchr(name, 0, PFXF_NameSize) != nullptr; }

// "emitter 2 (sparks)", or "emitter 2" for an unnamed or unterminated record, for messages.
struct PfxWho {
    char text[64];
    PfxWho(const char* kind, int index, const char* name)
    {
        if (name && PFXF_NameOk(name) && name[0])
            std::snprintf(text, sizeof text, "%s %d %s", kind, index, name);
        else
            std::snprintf(text, sizeof text, "%s %d", kind, index);
    }
};

// Checks the whole image and fills every offset field. False, with a reason in why, when the
// image must not be used; the offset fields may then be half filled.
inline bool PFXF_Layout(uint8_t* base, size_t size, char* why, size_t whyLen)
{
    PfxWalk w{base, size, 0, why, whyLen};
    if (!base || size < sizeof(PfxHeader)) return w.Fail("shorter than the header", "header");
    if (reinterpret_cast<uintptr_t>(base) % alignof(PfxHeader) != 0) return w.Fail("image not aligned", "header");
    PfxHeader* h = PFXF_Header(base);
    if (h->launchCount < 0 || h->launchCount > PFXF_MaxLaunches || h->emitterCount < 0 ||
        h->emitterCount > PFXF_MaxEmitters || h->ptypeCount < 0 || h->ptypeCount > PFXF_MaxPTypes)
        return w.Fail("record count out of range", "header");
    uint64_t records = PFXF_LaunchStart + 100ull * h->launchCount + 256ull * h->emitterCount + 220ull * h->ptypeCount;
    if (records > size) return w.Fail("records run past the end", "header");
    std::memset(h, 0, offsetof(PfxHeader, emitterCount));
    uint32_t at = PFXF_LaunchStart;
    for (int i = 0; i < h->launchCount; i++, at += sizeof(PfxLaunch)) h->launchOfs[i] = at;
    for (int i = 0; i < h->emitterCount; i++, at += sizeof(PfxEmitter)) h->emitterOfs[i] = at;
    for (int i = 0; i < h->ptypeCount; i++, at += sizeof(PfxPType)) h->ptypeOfs[i] = at;
    w.at = at;

    for (int i = 0; i < h->launchCount; i++) {
        PfxLaunch* l = PFXF_Launch(base, i);
        const PfxWho named("launch", i, l->name);
        const char* who = named.text;
        l->base = 0;
        if (l->emitter < 0 || l->emitter >= h->emitterCount) return w.Fail("launch names a missing emitter", who);
        if (l->repeats < 0 || !std::isfinite(l->delay) || !std::isfinite(l->interval) || l->interval < 0.0f ||
            !PFXF_Finite(l->pos, 3) || !PFXF_Finite(l->dir, 3) || !PFXF_Finite(l->up, 3))
            return w.Fail("launch timing or frame out of range", who);
        for (int c = 0; c < 3; c++)
            if (l->rgb[c] < 0 || l->rgb[c] > 255) return w.Fail("launch colour out of range", who);
    }
    for (int i = 0; i < h->emitterCount; i++) {
        PfxEmitter* e = PFXF_Emitter(base, i);
        const PfxWho named("emitter", i, e->name);
        const char* who = named.text;
        e->base = 0;
        if (!PFXF_NameOk(e->name)) return w.Fail("name not terminated", who);
        if (e->shape != PFXF_SHAPE_SPHERE && e->shape != PFXF_SHAPE_BOX) return w.Fail("unknown shape", who);
        if (!std::isfinite(e->lifeMin) || !std::isfinite(e->lifeExtra) || e->lifeMin < 0.0f || e->lifeExtra < 0.0f)
            return w.Fail("emitter life out of range", who);
        if (e->ptypeCount < 0 || e->ptypeCount > PFXF_MaxEmitterPTypes) return w.Fail("particle-type count out of range", who);
        for (int k = 0; k < e->ptypeCount; k++)
            if (e->ptypes[k] < 0 || e->ptypes[k] >= h->ptypeCount) return w.Fail("names a missing particle type", who);
    }
    for (int i = 0; i < h->ptypeCount; i++) {
        PfxPType* p = PFXF_PType(base, i);
        const PfxWho named("particle type", i, p->name);
        const char* who = named.text;
        p->base = 0;
        p->material = 0;
        if (!PFXF_NameOk(p->name) || !PFXF_NameOk(p->texture)) return w.Fail("name not terminated", who);
        if (p->triggerCount < 0 || p->triggerCount > PFXF_MaxTriggers) return w.Fail("trigger count out of range", who);
        for (int k = 0; k < p->triggerCount; k++)
            if (p->triggerEmitter[k] < 0 || p->triggerEmitter[k] >= h->emitterCount || !std::isfinite(p->triggerAt[k]))
                return w.Fail("trigger names a missing emitter", who);
        if (!std::isfinite(p->gravity) || !std::isfinite(p->airRes) || p->airRes < 0.0f)
            return w.Fail("gravity or air resistance out of range", who);
        if (p->firstFrame < 0 || p->lastFrame < p->firstFrame || p->lastFrame > PFXF_MaxFrame ||
            p->frameMode < 0 || p->frameMode > PFXF_FRAMES_RANDOM || !std::isfinite(p->framePeriod) || p->framePeriod < 0.0f)
            return w.Fail("texture-page frames out of range", who);
    }
    for (int i = 0; i < h->emitterCount; i++) {
        PfxEmitter* e = PFXF_Emitter(base, i);
        const PfxWho named("emitter", i, e->name);
        const char* who = named.text;
        if (!w.Group(e->rate, who) || !w.Group(e->life, who) || !w.Group(e->size, who) || !w.Group(e->spin, who) ||
            !w.Group(e->mix, who) || !w.Group(e->extents, who) || !w.Group(e->dir, who) || !w.Group(e->spread, who) ||
            !w.Group(e->speed, who) || !w.Script(&e->script, who))
            return false;
    }
    for (int i = 0; i < h->ptypeCount; i++) {
        PfxPType* p = PFXF_PType(base, i);
        const PfxWho named("particle type", i, p->name);
        const char* who = named.text;
        if (!w.Group(p->sizeOverLife, who) || !w.Group(p->spinFactor, who) || !w.Group(p->colourA, who) ||
            !w.Group(p->colourB, who) || !w.Script(&p->script, who))
            return false;
    }
    return true;
}
