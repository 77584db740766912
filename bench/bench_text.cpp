// Text drawing cost: laying out and drawing 2,000 glyphs (wrapped, centred, with a colour code)
// on the do-nothing device, i.e. what the font module itself costs per frame. The target is
// 0.3 ms for the 2,000 glyphs.
//
//   cmake --build build --target bench_text && build/bench/bench_text
#include <benchmark/benchmark.h>

#include <string>

#include "bench_support.h"
#include "ui/font.h"
#include "ui/lang.h"

namespace {

// A font shaped like the baked game font: ~300 glyphs in a 2048 × 1536 atlas.
std::string Definition()
{
    std::string d = "32,0,0,0,0,21,0,0,0\n";
    int u = 0, v = 0;
    auto add = [&](int code) {
        d += std::to_string(code) + ",80,112,20,58,41.5,0," + std::to_string(u) + "," + std::to_string(v) + "\n";
        u += 80;
        if (u + 80 > 2048) u = 0, v += 112;
    };
    for (int c = 33; c < 127; ++c) add(c);
    for (int c = 0xA1; c <= 0xFF; ++c) add(c);
    for (int c = 0x401; c <= 0x451; ++c) add(c);
    d += "0,0,0,0,0,0,0,0,-1\n";
    return d;
}

// 2,000 glyphs (spaces not counted) in words of 3 to 9 letters, with a colour change.
std::string Text()
{
    std::string t = "~C955";
    int glyphs = 0, word = 0;
    while (glyphs < 2000) {
        t += (char)('a' + glyphs % 26);
        ++glyphs;
        if (++word == 3 + glyphs % 7) t += ' ', word = 0;
    }
    return t;
}

void BM_Text2000Glyphs_NullDevice(benchmark::State& state)
{
    bench::NullDevice dev;
    bench::StartRender(&dev);
    LANG_Free();
    const std::string def = Definition();
    FONT_LoadSlot(0, 0, 2048, 1536, def.data(), (int)def.size(), 1.139f, 0.0f, 0.0455f);
    const std::string text = Text();
    FONT_ResetCounts();
    for (auto _ : state) {
        FONT_SetBox(0.05f, 0.05f, 0.95f, 0.95f);
        FONT_DrawText(text.c_str(), 1.0f, 0.5f, 0.5f, 'c');
    }
    state.counters["glyphs"] = (double)FONT_GlyphsDrawn() / (double)state.iterations();
    state.counters["glyphs/s"] = benchmark::Counter((double)FONT_GlyphsDrawn(), benchmark::Counter::kIsRate);
    FONT_FreeAll();
    DEV_Device = nullptr;
}

} // namespace

BENCHMARK(BM_Text2000Glyphs_NullDevice)->Unit(benchmark::kMicrosecond)->Repetitions(9)->ReportAggregatesOnly(true);

BENCHMARK_MAIN();
