// render/pfx — particle effects (see pfx.h).
//
// The run-time records live in fixed pools; each list is an array of pointers into its pool
// whose order is not kept (a removal moves the last pointer into the hole), so a particle's
// address stays valid for the emitters that follow it. Effect images are copied into blocks of
// our own when they register, checked and laid out there once, then read through the typed views
// of data/pfx_format.h.
#include "render/pfx.h"

#include <cmath>
#include <cstring>

#include "core/log.h"
#include "core/math.h"
#include "core/mem.h"
#include "data/lmo.h"
#include "data/pfx_format.h"
#include "render/draw.h"
#include "render/material.h"
#include "render/view.h"
#include "scene/object.h"

namespace {

// Names are compared over at most 32 characters and copied with at most 31, so a stored name
// always ends in a zero byte.
constexpr int kNameSize = 32;

// One registered effect; its index in g_effects is the effect id. Slot 0 is never handed out, and
// an empty name marks a free slot.
struct Effect {
    char name[kNameSize];
    uint8_t* image;                  // our own copy, laid out; null = no resource yet
    // Byte count of the copy; PFX_Copy passes it back to PFX_Register.
    size_t size;
};

// One launch record of a started effect. It counts its delay down, fires one emitter, and then
// either waits the record's interval to fire again or is removed.
struct Launch {                      // a pending launch
    int instance;
    int effect;
    // Points into the effect's image block.
    const PfxLaunch* rec;
    float delay;
    // Firings done beyond the first. With repeats 2 the launch fires at firings 0, 1 and 2, so
    // three times in all (repeats + 1).
    int firings;
    Vec3 pos, dir, up;
    Object* attached;
    Vec3 offset;                     // pos − the attached object's position
};

struct Particle;

// Spawns particles over its life at the rate its envelope gives. It is either free, follows an
// attached object through offset, or rides a parent particle.
struct Emitter {
    int instance;
    int effect;
    const PfxEmitter* rec;
    // t is age / life, the envelope input. clock is the age at which the previous particle was
    // emitted; the next is due one period later.
    float age, life, t;
    float clock;
    uint32_t colour;
    Vec3 pos, dir, up;
    Object* attached;
    Vec3 offset;                     // pos − the attached object's position
    // The particle this emitter rides on; EndParticle clears it before that particle's record goes
    // back to the pool.
    Particle* parent;
};

// One camera-facing quad. t is age / life in 0–1, mix blends colour envelope A towards B, and
// frame picks a cell of the texture page.
struct Particle {
    const PfxPType* type;
    int effect;
    int instance;
    Vec3 pos, vel;
    float angle, age, life, t;
    // size is the full width of the quad; spin scales the type's spin envelope.
    float size, spin, mix;
    int frame;
    float frameClock;
    uint32_t colour;
};

Effect g_effects[PFX_MaxEffects];
// Handed out by PFX_Start; every launch, emitter and particle of one start carries the same
// instance, and 0 means none.
int g_nextInstance = 1;

// A fixed store of N records, never moved, so pointers into it (Emitter::parent) stay valid while
// a record is live. live lists the used records in no kept order; spare is a stack of the free
// ones.
template <class T, int N>
struct Pool {
    T store[N];
    T* live[N];
    T* spare[N];
    int count = 0;
    int spareCount = 0;

    // Records are not cleared here; each caller sets every field after Add. Filling spare in
    // reverse makes the first Add return store[0].
    void Reset()
    {
        count = 0;
        spareCount = N;
        for (int i = 0; i < N; i++) spare[i] = &store[N - 1 - i];
    }
    T* Add()
    {
        // Null when full; EmitParticle checks the count first so it can report the limit.
        if (count == N || spareCount == 0) return nullptr;
        T* r = spare[--spareCount];
        live[count++] = r;
        return r;
    }
    // Frees live[i]; the last record takes its place.
    void RemoveAt(int i)
    {
        spare[spareCount++] = live[i];
        live[i] = live[--count];
    }
};

Pool<Launch, PFX_MaxLaunches> g_launches;
Pool<Emitter, PFX_MaxEmitters> g_emitters;
Pool<Particle, PFX_MaxParticles> g_particles;
// A latch, so the limit is logged once per episode; UpdateParticles clears it once the list is
// below the limit again. g_limitReports counts the episodes.
bool g_limitHit = false;
int g_limitReports = 0;

// Null for id 0, ids out of range and slots with no registered image.
uint8_t* Image(int effect) { return effect > 0 && effect < PFX_MaxEffects ? g_effects[effect].image : nullptr; }

// Twelve random bits over 4095, so 0 and 1 are both reachable, in 4096 steps.
float Random01() { return static_cast<float>(MTH_Rand() & 4095) / 4095.0f; }

// Envelope of a group at x; `value` picks the value array (1 = first after the keys).
template <int A>
float Env(const uint8_t* image, const PfxEnvGroup<A>& g, int value, float x, bool withMax = false)
{
    // The group's array count A decides whether value array 2 can act as a maximum (see
    // PFX_Envelope).
    return PFX_Envelope(image, g.count, g.ofs, A, value, x, withMax);
}

// The segment of an envelope holding x, found once and read for every value array of the group.
struct Segment {
    uint32_t at;     // byte offset of the segment's first key within each array
    float f;         // fraction along the segment
};

// Same search as PFX_Envelope. x is clamped to the first and last key, and the scan stops at n − 2
// so keys i and i + 1 both exist. Example: keys 0, 0.5, 1 and x 0.75 give i 1, at 4 and f 0.5.
template <int A>
Segment FindSegment(const uint8_t* image, const PfxEnvGroup<A>& g, float x)
{
    const uint32_t keys = g.ofs[0];
    const int n = g.count;
    float first = PFXF_Float(image, keys), last = PFXF_Float(image, keys + 4u * (n - 1));
    x = x < first ? first : (x > last ? last : x);
    int i = 0;
    while (i < n - 2 && x > PFXF_Float(image, keys + 4u * (i + 1))) i++;
    float k0 = PFXF_Float(image, keys + 4u * i), k1 = PFXF_Float(image, keys + 4u * (i + 1));
    // Two equal keys give f 0 instead of a division by zero.
    return Segment{4u * static_cast<uint32_t>(i), k1 > k0 ? (x - k0) / (k1 - k0) : 0.0f};
}

template <int A>
float SegmentValue(const uint8_t* image, const PfxEnvGroup<A>& g, const Segment& s, int value)
{
    // Linear interpolation between the two values of the segment in array `value`.
    float v0 = PFXF_Float(image, g.ofs[value] + s.at), v1 = PFXF_Float(image, g.ofs[value] + s.at + 4u);
    return v0 + s.f * (v1 - v0);
}

// Arrays 1–3 of a four-array group read as x, y and z at one shared segment.
Vec3 Env3v(const uint8_t* image, const PfxEnv4& g, float x)
{
    const Segment s = FindSegment(image, g, x);
    return Vec3{SegmentValue(image, g, s, 1), SegmentValue(image, g, s, 2), SegmentValue(image, g, s, 3)};
}

Vec3 V(const float* f) { return Vec3{f[0], f[1], f[2]}; }

// The frame of an effect: direction made perpendicular to up, both unit length. A direction
// along up (an effect aimed straight up) takes another up so the frame never collapses.
void Frame(Vec3& dir, Vec3& up, Vec3* side)
{
    // Zero-length inputs get a default before normalising, since a zero vector has no direction.
    if (MTH_Length(dir) < 1e-6f) dir = Vec3{0, 1, 0};
    MTH_Normalise(dir);
    if (MTH_Length(up) < 1e-6f) up = Vec3{0, 0, 1};
    MTH_Normalise(up);
    // Within about 2.6° of parallel (|dot| > 0.999), up is replaced by z, or by −y when dir itself
    // lies mostly along z.
    if (std::fabs(MTH_Dot(dir, up)) > 0.999f) up = std::fabs(dir.z) < 0.9f ? Vec3{0, 0, 1} : Vec3{0, -1, 0};
    // side = up × dir, then dir = side × up, which equals dir − up·(dir·up): the part of dir
    // perpendicular to up. up itself is kept.
    Vec3 s = MTH_Cross(up, dir);
    MTH_Normalise(s);
    dir = MTH_Cross(s, up);
    MTH_Normalise(dir);
    *side = s;
}

// local (x side, y direction, z up) into the frame.
Vec3 Rotate(const Vec3& v, const Vec3& side, const Vec3& dir, const Vec3& up)
{
    // side, dir and up are the columns. Example: v (0, 1, 0) becomes dir, and (0, 0, 2) becomes
    // 2·up.
    return Vec3{v.x * side.x + v.y * dir.x + v.z * up.x, v.x * side.y + v.y * dir.y + v.z * up.y,
                v.x * side.z + v.y * dir.z + v.z * up.z};
}

// ARGB with each channel clamped to 0–255. Example: Pack(300, −5, 128, 255) is 0xFFFF0080.
uint32_t Pack(int r, int g, int b, int a)
{
    auto c = [](int v) { return static_cast<uint32_t>(v < 0 ? 0 : (v > 255 ? 255 : v)); };
    return c(a) << 24 | c(r) << 16 | c(g) << 8 | c(b);
}

// A colour channel of 0–255 from a float that a wild envelope may have sent anywhere.
int Channel(float v) { return v > 0.0f ? (v < 255.0f ? static_cast<int>(v) : 255) : 0; }

// Scales each colour channel by alpha / 255 and keeps alpha. Example: 0x80FF4000 (a 128) gives r
// 255·128/255 = 128 and g 64·128/255 = 32, so 0x80802000.
uint32_t Premultiplied(uint32_t c)
{
    uint32_t a = c >> 24;
    auto ch = [&](int shift) { return (((c >> shift) & 0xFFu) * a / 255u) << shift; };
    return (c & 0xFF000000u) | ch(16) | ch(8) | ch(0);
}

bool Dying(const Object* o) { return o && o->state == OBJ_STATE_DYING; }

// Logs only the first hit after the latch was cleared.
void ReportLimit()
{
    if (g_limitHit) return;
    g_limitHit = true;
    g_limitReports++;
    LOG_Write("PFX : Particle limit reached (%d)", PFX_MaxParticles);
}

// index is the emitter record within the effect image. The effect always comes from a started
// launch or a live particle, so its image exists. Life is lifeMin plus a random share of
// lifeExtra. Returns null when the emitter pool is full.
Emitter* NewEmitter(int effect, int index, int instance)
{
    uint8_t* image = Image(effect);
    Emitter* e = g_emitters.Add();
    if (!e) return nullptr;
    const PfxEmitter* rec = PFXF_Emitter(image, index);
    *e = Emitter{};
    e->instance = instance;
    e->effect = effect;
    e->rec = rec;
    e->life = rec->lifeMin + Random01() * rec->lifeExtra;
    e->t = 0.001f;
    // A life-0 emitter takes UpdateEmitters' burst branch in its first update and is then removed.
    e->clock = e->life == 0.0f ? -1.0f : 0.0f;
    return e;
}

// Places an emitter on its parent particle: position, up along the flight, the particle's colour.
void FollowParticle(Emitter* e, const Particle* p)
{
    // up follows the flight. The dir seed is made perpendicular by Frame, and a particle at rest
    // gets Frame's default z up.
    e->pos = p->pos;
    e->up = p->vel;
    e->dir = Vec3{0.1f, 0.8f, 0.1f};
    Vec3 side;
    Frame(e->dir, e->up, &side);
    e->colour = p->colour;
}

// Fires trigger k of the particle's type. When dying, the emitter is free and runs its own life at
// the particle's last place. Otherwise it rides the particle, copying its age and life so both end
// together, with clock = age so it does not catch up on emission from age 0.
void FireTrigger(Particle* p, int k, bool dying)
{
    Emitter* e = NewEmitter(p->effect, p->type->triggerEmitter[k], p->instance);
    if (!e) return;
    FollowParticle(e, p);
    if (!dying) {
        e->parent = p;
        e->age = p->age;
        e->life = p->life;
        e->clock = e->life == 0.0f ? e->age - 1.0f : e->age;
    }
}

// t is the emitter's normalised time, used as the input for every envelope of the new particle.
// The withMax reads pick a random value between the value array and the max array.
void EmitParticle(Emitter* e, float t)
{
    const PfxEmitter* rec = e->rec;
    if (rec->ptypeCount <= 0) return;
    // Checked before Add so the limit is logged and the request dropped, rather than Add returning
    // null.
    if (g_particles.count >= PFX_MaxParticles) {
        ReportLimit();
        return;
    }
    const uint8_t* image = Image(e->effect);
    Particle* p = g_particles.Add();
    // A random particle type from the emitter's list.
    int type = rec->ptypes[MTH_RandInt(0, rec->ptypeCount)];
    p->type = PFXF_PType(Image(e->effect), type);
    p->effect = e->effect;
    p->instance = e->instance;
    p->age = 0.0f;
    p->life = Env(image, rec->life, 1, t, true);
    p->t = 0.001f;
    p->frameClock = 0.0f;
    p->size = Env(image, rec->size, 1, t, true);
    p->spin = Env(image, rec->spin, 1, t, true);
    p->mix = Env(image, rec->mix, 1, t, true);
    p->angle = Random01() * MTH_TWO_PI;
    p->colour = e->colour;

    // Spawn extents, optionally scaled down together by one random factor.
    Vec3 ext = Env3v(image, rec->extents, t);
    if (rec->randomScale) ext = MTH_Scale(ext, Random01());
    Vec3 point;
    // Sphere: a random integer direction, normalised and scaled by a radius of 0.01–1, then
    // stretched per axis by ext. Box: uniform within ±ext on each axis.
    if (rec->shape == PFXF_SHAPE_SPHERE) {
        Vec3 d{static_cast<float>(MTH_RandInt(-2048, 4096)), static_cast<float>(MTH_RandInt(-2048, 4096)),
               static_cast<float>(MTH_RandInt(-2048, 4096))};
        // An all-zero draw would leave nothing to normalise.
        if (MTH_Length(d) < 1e-6f) d = Vec3{0, 0, 1};
        MTH_Normalise(d);
        d = MTH_Scale(d, 0.01f + 0.99f * Random01());
        point = Vec3{d.x * ext.x, d.y * ext.y, d.z * ext.z};
    } else {
        point = Vec3{(Random01() * 2 - 1) * ext.x, (Random01() * 2 - 1) * ext.y, (Random01() * 2 - 1) * ext.z};
    }
    float speed = Env(image, rec->speed, 1, t, true);
    Vec3 vel;
    // Outward particles fly from the emitter centre through their spawn point. Otherwise they use
    // the dir envelope plus a random ±spread per axis. Either way the velocity is then set to
    // length speed.
    if (rec->outward) {
        vel = point;
    } else {
        Vec3 d = Env3v(image, rec->dir, t);
        Vec3 s = Env3v(image, rec->spread, t);
        vel = Vec3{d.x + (Random01() * 2 - 1) * s.x, d.y + (Random01() * 2 - 1) * s.y, d.z + (Random01() * 2 - 1) * s.z};
    }
    MTH_Normalise(vel);
    vel = MTH_Scale(vel, speed);
    Vec3 side;
    Vec3 dir = e->dir, up = e->up;
    // Point and velocity are in the emitter's local frame (x side, y dir, z up) and are rotated
    // into the world here.
    Frame(dir, up, &side);
    p->pos = MTH_Add(e->pos, Rotate(point, side, dir, up));
    p->vel = Rotate(vel, side, dir, up);

    const PfxPType* pt = p->type;
    // By-life frames start at firstFrame and follow t in StepFrame; the other modes start at a
    // random frame.
    bool byLife = pt->frameMode == PFXF_FRAMES_BY_LIFE;
    p->frame = byLife ? pt->firstFrame : MTH_RandInt(pt->firstFrame, pt->lastFrame - pt->firstFrame);
    // Triggers at 0 fire here, at birth, because UpdateParticles fires only triggers strictly
    // after the old t.
    for (int k = 0; k < pt->triggerCount; k++)
        if (pt->triggerAt[k] == 0.0f) FireTrigger(p, k, false);
}

// Pass 1: pending launches count down and fire their emitters.
void UpdateLaunches(float dt)
{
    // Removed entries are replaced by the last one, so i advances only when the current launch
    // stays.
    for (int i = 0; i < g_launches.count;) {
        Launch* l = g_launches.live[i];
        // A launch on a dying object is dropped without firing.
        if (Dying(l->attached)) {
            g_launches.RemoveAt(i);
            continue;
        }
        l->delay -= dt;
        if (l->delay > 0.0f) {
            i++;
            continue;
        }
        // An attached launch fires at the object's current position plus the offset taken in
        // PFX_Attach.
        if (l->attached) l->pos = MTH_Add(l->attached->position, l->offset);
        Emitter* e = NewEmitter(l->effect, l->rec->emitter, l->instance);
        if (e) {
            Vec3 dir = l->dir, up = l->up, side;
            Frame(dir, up, &side);
            // The record's pos, dir and up are local to the launch frame and are rotated into the
            // world.
            e->pos = MTH_Add(l->pos, Rotate(V(l->rec->pos), side, dir, up));
            e->dir = Rotate(V(l->rec->dir), side, dir, up);
            e->up = Rotate(V(l->rec->up), side, dir, up);
            // Emitters start from the record's RGB at full alpha; particles inherit this colour.
            e->colour = Pack(l->rec->rgb[0], l->rec->rgb[1], l->rec->rgb[2], 255);
            e->attached = l->attached;
            if (e->attached) e->offset = MTH_Sub(e->pos, e->attached->position);
        }
        // The launch stays while firings < repeats, firing again after each interval.
        if (l->firings < l->rec->repeats) {
            l->firings++;
            l->delay = l->rec->interval;
            i++;
        } else {
            g_launches.RemoveAt(i);
        }
    }
}

// Pass 2: emitters follow what they are on and emit.
void UpdateEmitters(float dt)
{
    for (int i = 0; i < g_emitters.count;) {
        Emitter* e = g_emitters.live[i];
        const uint8_t* image = Image(e->effect);
        // A parented emitter copies its particle's age and life each update, so it ends when the
        // particle does.
        if (e->parent) {
            FollowParticle(e, e->parent);
            e->age = e->parent->age;
            e->life = e->parent->life;
        } else if (e->attached) {
            e->pos = MTH_Add(e->attached->position, e->offset);
        }
        // With life 0, t stays 0.
        e->t = e->life > 0.0f ? e->age / e->life : 0.0f;
        float rate = Env(image, e->rec->rate, 1, e->t);
        // A life-0 emitter always emits at least one particle.
        if (e->life == 0.0f && rate < 1.0f) rate = 1.0f;
        if (e->life == 0.0f && rate > 0.0f) {
            // One burst of ⌊rate⌋ particles, counted rather than clocked: summing 1/rate steps
            // in floats would give one too few or too many for most rates.
            const int n = rate < 2.0f * PFX_MaxParticles ? static_cast<int>(rate) : 2 * PFX_MaxParticles;
            // The k-th particle of a burst gets t = 1 − k / rate. Example: rate 4 gives t 1, 0.75,
            // 0.5 and 0.25. n is capped at twice the pool size; EmitParticle drops and reports
            // anything beyond the limit.
            for (int k = 0; k < n; k++) EmitParticle(e, 1.0f - static_cast<float>(k) / rate);
            e->clock = 0.0f;
        } else if (rate > 0.0f) {
            // d is the age gap between particles. Example: rate 10 gives d 0.1; with clock 0 and
            // age 0.35, particles are emitted from clock 0, 0.1 and 0.2 (three in all), leaving
            // clock at 0.3.
            float d = 1.0f / rate;
            // At most a full list per step: a rate so high that the clock cannot move on in
            // floats would otherwise never leave the loop.
            int budget = PFX_MaxParticles;
            while (e->age >= e->clock + d && budget-- > 0) {
                float t = e->life > 0.0f ? e->clock / e->life : -e->clock;
                EmitParticle(e, t);
                e->clock += d;
            }
            // budget ends below zero only when the cap stopped the loop while particles were still
            // due. The clock then jumps to age and the backlog is dropped.
            if (budget < 0) e->clock = e->age;
        }
        // Age advances after emitting, so this step's emission used the age at the step's start.
        e->age += dt;
        if (e->age > e->life || Dying(e->attached)) {
            g_emitters.RemoveAt(i);
            continue;
        }
        i++;
    }
}

// Emitters riding this particle are detached first so they never follow its record after reuse.
// With age = life they are removed on the next update with a positive step.
void EndParticle(int i)
{
    Particle* p = g_particles.live[i];
    for (int k = 0; k < g_emitters.count; k++) {
        Emitter* e = g_emitters.live[k];
        if (e->parent != p) continue;
        e->parent = nullptr;
        e->age = e->life;
        e->clock = e->age;   // nothing more to emit
    }
    g_particles.RemoveAt(i);
}

// By life: frame = first + ⌊(last − first + 1)·t⌋, clamped to last. Example: first 0, last 3, t
// 0.6 gives frame 2. Cycle and random modes step once per framePeriod.
void StepFrame(Particle* p, float dt)
{
    const PfxPType* pt = p->type;
    if (pt->frameMode == PFXF_FRAMES_BY_LIFE) {
        p->frame = pt->firstFrame + static_cast<int>((pt->lastFrame - pt->firstFrame + 1) * p->t);
        if (p->frame > pt->lastFrame) p->frame = pt->lastFrame;
        return;
    }
    if (pt->frameMode != PFXF_FRAMES_CYCLE && pt->frameMode != PFXF_FRAMES_RANDOM) return;
    if (pt->framePeriod <= 0.0f) return;   // a zero period would step forever
    p->frameClock += dt;
    // Steps of this update; a period far below the step would otherwise loop without end.
    int steps = 0;
    // A large backlog takes 256 steps at once and keeps only the remainder of one period, so the
    // while loop below is skipped.
    if (p->frameClock > pt->framePeriod * 256.0f) {
        steps = 256;
        p->frameClock = std::fmod(p->frameClock, pt->framePeriod);
    }
    while (p->frameClock > pt->framePeriod && steps < 256) {
        p->frameClock -= pt->framePeriod;
        steps++;
    }
    for (int k = 0; k < steps; k++) {
        int next = pt->frameMode == PFXF_FRAMES_CYCLE ? p->frame + 1
                                                      : MTH_RandInt(pt->firstFrame, pt->lastFrame - pt->firstFrame);
        // The random mode never repeats a frame; a next value past lastFrame wraps to firstFrame.
        if (pt->frameMode == PFXF_FRAMES_RANDOM && next == p->frame) next = p->frame + 1;
        p->frame = next > pt->lastFrame ? pt->firstFrame : next;
    }
}

// Pass 3: particles age, fire their triggers, move and change colour.
void UpdateParticles(float dt)
{
    for (int i = 0; i < g_particles.count;) {
        Particle* p = g_particles.live[i];
        const PfxPType* pt = p->type;
        const uint8_t* image = Image(p->effect);
        p->age += dt;
        // At the end of life, triggers at exactly 1 fire as free emitters, and then the particle
        // ends.
        if (p->age >= p->life) {
            for (int k = 0; k < pt->triggerCount; k++)
                if (pt->triggerAt[k] == 1.0f) FireTrigger(p, k, true);
            EndParticle(i);
            continue;
        }
        float oldT = p->t;
        p->t = p->age / p->life;
        // Each trigger in (old t, t] and below 1 fires once, as t crosses it.
        for (int k = 0; k < pt->triggerCount; k++)
            if (pt->triggerAt[k] > oldT && pt->triggerAt[k] <= p->t && pt->triggerAt[k] < 1.0f) FireTrigger(p, k, false);
        p->angle += dt * Env(image, pt->spinFactor, 1, p->t) * p->spin;
        if (pt->airRes > 0.0f) {
            // Past one air-resistance time a step would reverse the flight: stop at rest instead.
            float k = dt / pt->airRes;
            // Example: airRes 0.5 and dt 0.1 give k 0.2, so the velocity is scaled by 0.8.
            p->vel = MTH_Scale(p->vel, k < 1.0f ? 1.0f - k : 0.0f);
        }
        // Gravity pulls along −z.
        p->vel.z -= dt * pt->gravity;
        p->pos = MTH_Add(p->pos, MTH_Scale(p->vel, dt));
        // Both colour envelopes hold RGBA in arrays 1–4 and are blended by mix, then scaled to
        // 0–255 and clamped by Channel.
        float m = p->mix, c[4];
        const Segment sa = FindSegment(image, pt->colourA, p->t), sb = FindSegment(image, pt->colourB, p->t);
        for (int a = 0; a < 4; a++) {
            float ca = SegmentValue(image, pt->colourA, sa, a + 1), cb = SegmentValue(image, pt->colourB, sb, a + 1);
            c[a] = (ca + m * (cb - ca)) * 255.0f;
        }
        // Alpha-only types keep the RGB they were born with (the emitter's colour) and take only
        // alpha from the envelopes.
        if (pt->alphaOnly)
            p->colour = (p->colour & 0x00FFFFFFu) | Pack(0, 0, 0, Channel(c[3]));
        else
            p->colour = Pack(Channel(c[0]), Channel(c[1]), Channel(c[2]), Channel(c[3]));
        StepFrame(p, dt);
        i++;
    }
    // Clears the latch so the next overflow is reported again.
    if (g_particles.count < PFX_MaxParticles) g_limitHit = false;
}

void Refused(const char* name, const char* why) { LOG_Write("PFX : Bad effect %s : %s : PFX01", name, why); }

} // namespace

// Returns 0 for a null image, fewer than two keys or a value array out of range. With withMax and
// three arrays, array 2 is a maximum and the result is random between the two. Example: keys 0 and
// 1, values 2 and 4, max 6 and 8, x 0.5: v 3, m 7, result in 3–7.
float PFX_Envelope(const uint8_t* image, int count, const uint32_t* ofs, int arrays, int value, float x, bool withMax)
{
    if (!image || count < 2 || value < 1 || value >= arrays) return 0.0f;
    const uint32_t keys = ofs[0];
    float first = PFXF_Float(image, keys), last = PFXF_Float(image, keys + 4u * (count - 1));
    if (x < first) x = first;
    if (x > last) x = last;
    int i = 0;
    while (i < count - 2 && x > PFXF_Float(image, keys + 4u * (i + 1))) i++;
    float k0 = PFXF_Float(image, keys + 4u * i), k1 = PFXF_Float(image, keys + 4u * (i + 1));
    float f = k1 > k0 ? (x - k0) / (k1 - k0) : 0.0f;
    const uint32_t vo = ofs[value];
    float v0 = PFXF_Float(image, vo + 4u * i), v1 = PFXF_Float(image, vo + 4u * (i + 1));
    float v = v0 + f * (v1 - v0);
    if (withMax && arrays == 3) {
        const uint32_t mo = ofs[2];
        float m = PFXF_Float(image, mo + 4u * i) + f * (PFXF_Float(image, mo + 4u * (i + 1)) - PFXF_Float(image, mo + 4u * i));
        v += Random01() * (m - v);
    }
    return v;
}

// Frees every image and empties every pool, so every earlier effect id and instance is void.
void PFX_Init()
{
    for (Effect& e : g_effects) {
        if (e.image) MEM_Free(e.image, "PFX");
        e = Effect{};
    }
    g_launches.Reset();
    g_emitters.Reset();
    g_particles.Reset();
    g_nextInstance = 1;
    g_limitHit = false;
    g_limitReports = 0;
}

// Slots with an empty name never match, because the name given is not empty.
int PFX_Find(const char* name)
{
    if (!name || !name[0]) return 0;
    for (int i = 1; i < PFX_MaxEffects; i++)
        if (std::strncmp(g_effects[i].name, name, kNameSize) == 0) return i;
    return 0;
}

// "" for ids out of range.
const char* PFX_Name(int id) { return id > 0 && id < PFX_MaxEffects ? g_effects[id].name : ""; }

// A name already registered returns its id, and the new bytes are ignored. Otherwise the first
// free slot is used. The image is copied, checked and laid out before the slot takes the name, so
// a refused image leaves the slot free.
int PFX_Register(const char* name, const uint8_t* bytes, size_t size)
{
    if (!name || !name[0]) return 0;
    int id = PFX_Find(name);
    for (int i = 1; !id && i < PFX_MaxEffects; i++)
        if (!g_effects[i].name[0]) id = i;
    if (!id) {
        LOG_Write("PFX : Too many effects : %s", name);
        return 0;
    }
    Effect& e = g_effects[id];
    if (e.image) return id;
    // Accepts from one header up to 64 MiB.
    if (!bytes || size < sizeof(PfxHeader) || size > (64u << 20)) {
        Refused(name, "size out of range");
        return 0;
    }
    // Our own block: aligned for the records, and the layout may write into it.
    uint8_t* image = static_cast<uint8_t*>(MEM_Alloc(size, "PFX"));
    if (!image) return 0;
    std::memcpy(image, bytes, size);
    char why[96] = "";
    // PFXF_Layout checks the copy and lays it out in place, filling why when it refuses.
    if (!PFXF_Layout(image, size, why, sizeof why)) {
        Refused(name, why);
        MEM_Free(image, "PFX");
        return 0;
    }
    PfxHeader* h = PFXF_Header(image);
    // Each particle type gets a PNCT material for its texture. A missing texture is logged, and
    // registration still succeeds.
    for (int i = 0; i < h->ptypeCount; i++) {
        PfxPType* p = PFXF_PType(image, i);
        p->material = MTL_FromTexture(p->texture, MTL_KIND_PNCT, nullptr, nullptr);
        Material* m = MTL_Get(p->material);
        if (!m || !m->texture) LOG_Write("PFX : Missing Texture : %s", p->texture);
    }
    std::strncpy(e.name, name, kNameSize - 1);
    e.image = image;
    e.size = size;
    return id;
}

// The archive bytes are needed only for the copy PFX_Register makes, so they are released right
// after. Returns 0 when the entry is missing or refused.
int PFX_Load(const char* cid, const char* name)
{
    uint8_t* data = LMO_Load(cid, 0);
    if (!data) {
        LOG_Write("PFX : Missing effect : %s", cid);
        return 0;
    }
    int id = PFX_Register(name, data, static_cast<size_t>(LMO_Size));
    LMO_Release();
    return id;
}

// Registers a copy under the row's CID; empty rows are ignored.
void PFX_FromLmo(const char* cid, uint8_t* data, int size)
{
    if (size > 0) PFX_Register(cid, data, static_cast<size_t>(size));
}

// Registers the base's image under the new name, then moves the copy's particle types from
// oldMaterial to newMaterial, leaving the base untouched.
int PFX_Copy(const char* base, const char* copy, const char* oldMaterial, const char* newMaterial)
{
    int from = PFX_Find(base);
    if (!from || !g_effects[from].image) {
        LOG_Write("PFX : Missing effect : %s", base ? base : "");
        return 0;
    }
    int id = PFX_Register(copy, g_effects[from].image, g_effects[from].size);
    if (id) PFX_SwapMaterial(id, MTL_Find(oldMaterial), MTL_Find(newMaterial));
    return id;
}

// Queues one launch per launch record, all under one new instance. Returns that instance, or 0
// when the effect has no image or the launch pool ran short.
int PFX_Start(int id, const Vec3& pos, const Vec3& dir, const Vec3& up)
{
    uint8_t* image = Image(id);
    if (!image) return 0;
    PfxHeader* h = PFXF_Header(image);
    int instance = g_nextInstance;
    for (int i = 0; i < h->launchCount; i++) {
        if (g_launches.count >= PFX_MaxLaunches - 1) {
            // Refused: launches already queued for it would fire under an id nobody holds.
            PFX_Stop(instance, false);
            return 0;
        }
        Launch* l = g_launches.Add();
        *l = Launch{};
        l->instance = instance;
        l->effect = id;
        l->rec = PFXF_Launch(image, i);
        l->delay = l->rec->delay;
        l->pos = pos;
        l->dir = dir;
        l->up = up;
        Vec3 side;
        // The frame is made orthonormal once; UpdateLaunches builds the side vector again when it
        // fires.
        Frame(l->dir, l->up, &side);
    }
    if (++g_nextInstance <= 0) g_nextInstance = 1;
    return instance;
}

// Launches and free emitters of the instance keep their current offset to the object. Emitters
// riding particles and particles already emitted are left alone.
void PFX_Attach(int instance, Object* obj)
{
    if (!instance || !obj) return;
    for (int i = 0; i < g_launches.count; i++) {
        Launch* l = g_launches.live[i];
        if (l->instance != instance) continue;
        l->attached = obj;
        l->offset = MTH_Sub(l->pos, obj->position);
    }
    for (int i = 0; i < g_emitters.count; i++) {
        Emitter* e = g_emitters.live[i];
        if (e->instance != instance || e->parent) continue;
        e->attached = obj;
        e->offset = MTH_Sub(e->pos, obj->position);
    }
}

// Removes the instance's launches and emitters. Its particles are removed too unless
// keepParticles, in which case they live out their lives.
void PFX_Stop(int instance, bool keepParticles)
{
    if (!instance) return;
    for (int i = 0; i < g_launches.count;)
        if (g_launches.live[i]->instance == instance) g_launches.RemoveAt(i); else i++;
    for (int i = 0; i < g_emitters.count;)
        if (g_emitters.live[i]->instance == instance) g_emitters.RemoveAt(i); else i++;
    if (keepParticles) return;
    for (int i = 0; i < g_particles.count;)
        if (g_particles.live[i]->instance == instance) g_particles.RemoveAt(i); else i++;
}

// PFX_Stop removes the entry at i, and others may move into it, so i advances only past entries on
// other objects.
void PFX_StopAttached(Object* obj)
{
    if (!obj) return;
    // An instance may have fired all its launches already: its emitters still name the object.
    for (int i = 0; i < g_launches.count;)
        if (g_launches.live[i]->attached == obj) PFX_Stop(g_launches.live[i]->instance, false); else i++;
    for (int i = 0; i < g_emitters.count;)
        if (g_emitters.live[i]->attached == obj) PFX_Stop(g_emitters.live[i]->instance, false); else i++;
}

// Stops every instance of the effect, found through its launches and then its emitters.
void PFX_StopEffect(int id, bool keepParticles)
{
    if (!id) return;
    for (int i = 0; i < g_launches.count;)
        if (g_launches.live[i]->effect == id) PFX_Stop(g_launches.live[i]->instance, keepParticles); else i++;
    for (int i = 0; i < g_emitters.count;)
        if (g_emitters.live[i]->effect == id) PFX_Stop(g_emitters.live[i]->instance, keepParticles); else i++;
}

// A newMaterial of 0 is ignored; only types whose material equals oldMaterial change.
void PFX_SwapMaterial(int id, int oldMaterial, int newMaterial)
{
    uint8_t* image = Image(id);
    if (!image || !newMaterial) return;
    PfxHeader* h = PFXF_Header(image);
    for (int i = 0; i < h->ptypeCount; i++) {
        PfxPType* p = PFXF_PType(image, i);
        if (p->material == oldMaterial) p->material = newMaterial;
    }
}

// Unlike PFX_Init, registered effects and the report count stay.
void PFX_ClearAll()
{
    g_launches.Reset();
    g_emitters.Reset();
    g_particles.Reset();
    g_nextInstance = 1;
    g_limitHit = false;
}

// Launches fire emitters, emitters emit, and particles move in that order, so each stage acts in
// the same step. A zero step does nothing.
void PFX_Update(float dt)
{
    if (dt == 0.0f) return;
    UpdateLaunches(dt);
    UpdateEmitters(dt);
    UpdateParticles(dt);
}

// Builds camera-facing quads: the camera's dir and up are made orthonormal, right is their side,
// and the normal faces the camera.
void PFX_Draw()
{
    if (!g_particles.count) return;
    Vec3 dir = CAM_Dir, up = CAM_Up, right;
    Frame(dir, up, &right);
    Vec3 normal = MTH_Scale(dir, -1.0f);
    Material* last = nullptr;
    int lastId = -1;
    bool additive = false;
    for (int i = 0; i < g_particles.count; i++) {
        const Particle* p = g_particles.live[i];
        int id = p->type->material;
        // The material is looked up only when it changes between particles. Only PNCT materials
        // are used, since the quads are PNCT vertices.
        if (id != lastId) {
            lastId = id;
            last = MTL_Get(id);
            if (last && last->kind != MTL_KIND_PNCT) last = nullptr;
            additive = last && last->blend == DRW_BLEND_ADD;
        }
        // Particles with zero alpha, zero size or no usable material are not drawn.
        if (!last || (p->colour >> 24) == 0 || p->size <= 0.0f) continue;
        // Adding blends ignore alpha: fade such particles through their brightness instead.
        uint32_t colour = additive ? Premultiplied(p->colour) : p->colour;
        // r and u are right and up, turned by angle and scaled to half the size.
        float h = 0.5f * p->size, c = std::cos(p->angle) * h, s = std::sin(p->angle) * h;
        Vec3 r{right.x * c + up.x * s, right.y * c + up.y * s, right.z * c + up.z * s};
        Vec3 u{up.x * c - right.x * s, up.y * c - right.y * s, up.z * c - right.z * s};
        // Frames index the page's cells row by row. Example: grid 4 and frame 6 give u0 0.5 and v0
        // 0.25.
        int grid = PFXF_PageGrid(p->type->lastFrame);
        float cell = 1.0f / static_cast<float>(grid);
        float u0 = static_cast<float>(p->frame % grid) * cell, v0 = static_cast<float>(p->frame / grid) * cell;
        // Corners are TL, TR, BL, BR, the order AddQuadArray takes.
        const Vec3 corner[4] = {MTH_Add(MTH_Sub(p->pos, r), u), MTH_Add(MTH_Add(p->pos, r), u),
                                MTH_Sub(MTH_Sub(p->pos, r), u), MTH_Sub(MTH_Add(p->pos, r), u)};
        const float cu[4] = {u0, u0 + cell, u0, u0 + cell}, cv[4] = {v0, v0, v0 + cell, v0 + cell};
        PNCT_Vect v[4];
        for (int k = 0; k < 4; k++)
            v[k] = PNCT_Vect{corner[k].x, corner[k].y, corner[k].z, normal.x, normal.y, normal.z, colour, cu[k], cv[k]};
        last->AddQuadArray(v);
    }
}

// Counts of live records, for tests and tools.
int PFX_LaunchCount() { return g_launches.count; }
int PFX_EmitterCount() { return g_emitters.count; }
int PFX_ParticleCount() { return g_particles.count; }
int PFX_LimitReports() { return g_limitReports; }

// Indexes the live list, whose order changes on every removal, so i holds only until the next
// update or stop.
bool PFX_ParticleAt(int i, Vec3* pos, int* instance)
{
    if (i < 0 || i >= g_particles.count) return false;
    if (pos) *pos = g_particles.live[i]->pos;
    if (instance) *instance = g_particles.live[i]->instance;
    return true;
}

bool PFX_EmitterAt(int i, Vec3* pos, int* instance, bool* hasParent)
{
    if (i < 0 || i >= g_emitters.count) return false;
    if (pos) *pos = g_emitters.live[i]->pos;
    if (instance) *instance = g_emitters.live[i]->instance;
    if (hasParent) *hasParent = g_emitters.live[i]->parent != nullptr;
    return true;
}

// 0 for an unregistered effect or a type index out of range.
int PFX_MaterialOf(int id, int ptype)
{
    uint8_t* image = Image(id);
    if (!image || ptype < 0 || ptype >= PFXF_Header(image)->ptypeCount) return 0;
    return PFXF_PType(image, ptype)->material;
}
