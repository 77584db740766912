// Particle cost per frame: 2,000 live particles (the engine's limit) updated, turned into
// camera-facing quads and queued into their material, on the do-nothing device; and the same
// with the queue flushed to that device. The effect is built here with three-key colour
// envelopes, gravity and air resistance, so each particle pays what a real spark pays.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "bench_support.h"
#include "core/mem.h"
#include "data/pfx_format.h"
#include "render/draw.h"
#include "render/material.h"
#include "render/pfx.h"
#include "render/view.h"

namespace {

struct Out {
    std::vector<uint8_t> b;
    template <class T>
    void Put(const T& v)
    {
        const uint8_t* p = reinterpret_cast<const uint8_t*>(&v);
        b.insert(b.end(), p, p + sizeof v);
    }
    void Env(int arrays, std::vector<float> keys, std::vector<float> v)
    {
        for (float k : keys) Put(k);
        for (int a = 0; a < arrays; a++)
            for (size_t k = 0; k < keys.size(); k++) Put(v[a]);
    }
};

// One burst of 2,000 sparks that live far longer than the benchmark.
std::vector<uint8_t> SparkBurst()
{
    Out o;
    PfxHeader h{};
    h.launchCount = h.emitterCount = h.ptypeCount = 1;
    o.Put(h);
    PfxLaunch l{};
    l.dir[1] = l.up[2] = 1;
    l.rgb[0] = l.rgb[1] = l.rgb[2] = 255;
    o.Put(l);
    PfxEmitter e{};
    e.ptypeCount = 1;
    e.outward = 1;
    for (PfxEnv3* g : {&e.rate, &e.life, &e.size, &e.spin, &e.mix, &e.speed}) g->count = 2;
    e.extents.count = e.dir.count = e.spread.count = 2;
    o.Put(e);
    PfxPType p{};
    p.gravity = 0.001f;
    p.airRes = 1000.0f;
    p.sizeOverLife.count = p.spinFactor.count = 2;
    p.colourA.count = p.colourB.count = 3;
    std::strcpy(p.texture, "TEX_PFX_RED");
    o.Put(p);
    o.Env(2, {0, 1}, {2000, 2000});          // rate
    o.Env(2, {0, 1}, {1e6f, 1e6f});          // life
    o.Env(2, {0, 1}, {0.2f, 0.3f});          // size
    o.Env(2, {0, 1}, {1, 2});                // spin
    o.Env(2, {0, 1}, {0, 1});                // mix
    o.Env(3, {0, 1}, {1, 1, 1});             // extents
    o.Env(3, {0, 1}, {0, 1, 0});             // direction
    o.Env(3, {0, 1}, {0, 0, 0});             // spread
    o.Env(2, {0, 1}, {0.01f, 0.02f});        // speed
    o.Put(uint32_t{0});
    o.Env(1, {0, 1}, {1});
    o.Env(1, {0, 1}, {1});
    o.Env(4, {0, 0.5f, 1}, {0.5f, 0.4f, 0.3f, 1});
    o.Env(4, {0, 0.5f, 1}, {0.4f, 0.3f, 0.2f, 0.5f});
    o.Put(uint32_t{0});
    return o.b;
}

void Start(bench::NullDevice* dev)
{
    bench::StartRender(dev);
    MTL_Create("MTL_PFX_RED", MTL_KIND_PNCT, MTL_DefaultOrder);
    MTL_Get(MTL_Find("MTL_PFX_RED"))->blend = DRW_BLEND_ADD;
    PFX_Init();
    std::vector<uint8_t> img = SparkBurst();
    int id = PFX_Register("PFX_BENCH", img.data(), img.size());
    PFX_Start(id, Vec3{0, 0, 0}, Vec3{0, 1, 0}, Vec3{0, 0, 1});
    PFX_Update(0.01f);
    CAM_Eye = Vec3{0, -10, 6};
    CAM_Dir = Vec3{0, 10, -6};
    CAM_Up = Vec3{0, 0, 1};
}

void Stop(bench::NullDevice* dev)
{
    PFX_Init();
    MTL_ResetForTests();
    DEV_Device = nullptr;
    delete dev;
}

void BM_Particles2000_UpdateAndQueue(benchmark::State& state)
{
    bench::NullDevice* dev = new bench::NullDevice;
    Start(dev);
    for (auto _ : state) {
        MEM_F_Reset();
        PFX_Update(0.01f);
        PFX_Draw();
        MTL_DropBatches();
    }
    state.counters["particles"] = PFX_ParticleCount();
    Stop(dev);
}

void BM_Particles2000_UpdateQueueAndFlush(benchmark::State& state)
{
    bench::NullDevice* dev = new bench::NullDevice;
    Start(dev);
    for (auto _ : state) {
        MEM_F_Reset();
        PFX_Update(0.01f);
        PFX_Draw();
        MTL_Flush();
    }
    state.counters["particles"] = PFX_ParticleCount();
    Stop(dev);
}

} // namespace

BENCHMARK(BM_Particles2000_UpdateAndQueue)->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(BM_Particles2000_UpdateQueueAndFlush)->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly(true);

BENCHMARK_MAIN();
