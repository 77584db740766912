// Sound benchmarks: the mixer at full load (50 voices at mixed rates and formats plus two
// music streams) and the decoding of one stream refill (half a stream buffer of Ogg Vorbis).
//
//   build/bench/bench_sound
// BM_Mixer reports audio_s_per_s, the seconds of sound mixed per second of one core: its
// inverse is the share of a core the mixer needs (the target is at most 1 %).
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <vector>

#include "audio/stream.h"
#include "platform/snd/snd.h"

namespace {

snd::Buffer* MakeBuffer(snd::Device* dev, int channels, int rate, int bits, uint32_t bytes, uint32_t seed)
{
    snd::Format f = snd::SND_PcmFormat(channels, rate, bits);
    snd::BufferDesc desc;
    desc.flags = snd::CAPS_SAMPLE;
    desc.bytes = bytes;
    desc.format = &f;
    snd::Buffer* b = nullptr;
    if (snd::SND_Failed(dev->CreateBuffer(desc, &b))) return nullptr;
    void *p1, *p2;
    uint32_t n1, n2;
    b->Lock(0, 0, &p1, &n1, &p2, &n2, snd::LOCK_ENTIREBUFFER);
    uint8_t* p = (uint8_t*)p1;
    for (uint32_t i = 0; i < n1; i++) {
        seed = seed * 1664525u + 1013904223u;
        p[i] = (uint8_t)(seed >> 24);
    }
    b->Unlock(p1, n1, p2, n2);
    return b;
}

void BM_Mixer(benchmark::State& state)
{
    snd::ManualSoundDevice* dev = snd::SND_CreateManualDevice();
    dev->SetKeepOutput(false);
    const int rates[] = {11025, 22050, 32000, 44100, 48000};
    for (int i = 0; i < 50; i++) {
        snd::Buffer* b = MakeBuffer(dev, i % 7 == 0 ? 2 : 1, rates[i % 5], i % 3 == 0 ? 8 : 16, 30000 + 977 * i, i);
        b->SetVolume(-(i * 37) % 3000);
        b->SetPan((i * 401) % 20001 - 10000);
        b->SetFrequency(rates[i % 5] + (i * 53) % 4000);
        b->Play(snd::PLAY_LOOPING);
    }
    for (int i = 0; i < 2; i++) {
        snd::Format f = snd::SND_PcmFormat(2, 44100, 16);
        snd::BufferDesc desc;
        desc.flags = snd::CAPS_CTRLVOLUME;
        desc.bytes = STREAM_BufferBytes;
        desc.format = &f;
        snd::Buffer* b = nullptr;
        dev->CreateBuffer(desc, &b);
        b->SetVolume(-600);
        b->Play(snd::PLAY_LOOPING);
    }
    const int frames = 1024;   // one SDL callback
    for (auto _ : state) dev->Advance(frames);
    state.counters["audio_s_per_s"] =
        benchmark::Counter((double)frames / 44100.0, benchmark::Counter::kIsIterationInvariantRate);
    delete dev;
}
BENCHMARK(BM_Mixer);

void BM_StreamRefill(benchmark::State& state)
{
    std::vector<uint8_t> ogg;
    if (FILE* f = std::fopen(ZANDOR_CONTENT_DIR "/OGG_LEVEL01", "rb")) {
        uint8_t buf[65536];
        size_t n;
        while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) ogg.insert(ogg.end(), buf, buf + n);
        std::fclose(f);
    }
    if (ogg.empty()) {
        state.SkipWithError("no " ZANDOR_CONTENT_DIR "/OGG_LEVEL01: build the content first");
        return;
    }
    std::vector<uint8_t> half(STREAM_HalfBytes);
    for (auto _ : state) {
        int n = STREAM_DecodeForTests(ogg.data(), (int)ogg.size(), half.data(), (int)half.size(), true,
                                      nullptr, nullptr);
        benchmark::DoNotOptimize(n);
    }
    state.SetBytesProcessed((int64_t)state.iterations() * STREAM_HalfBytes);
}
BENCHMARK(BM_StreamRefill)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
