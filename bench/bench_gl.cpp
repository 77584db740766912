// Drawing cost of a text-like screen on the GL device: 2,000 glyph quads through the screen-quad
// helpers (one texture, one blend mode, as a page of text draws them), merged into one GL draw
// or sent one by one. Counters give the frame's draw calls and the GL draws that reached the
// driver. Needs an X display (run under xvfb-run); without one the benchmark reports why and
// skips.
#include <SDL.h>

#include <string>

#include "bench_support.h"
#include "core/settings.h"
#include "platform/gfx/gfx.h"
#include "render/device.h"
#include "render/draw.h"
#include "render/screen.h"

namespace {

constexpr int kGlyphs = 2000;
constexpr int kW = 800, kH = 600;

struct GlWindow {
    SDL_Window* window = nullptr;
    gfx::Device* dev = nullptr;
    std::string why;
    GlWindow()
    {
        if (SDL_VideoInit("x11") != 0) {
            why = std::string("no X display (run under xvfb-run): ") + SDL_GetError();
            return;
        }
        window = SDL_CreateWindow("bench", 0, 0, kW, kH, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
        if (!window) {
            why = std::string("window: ") + SDL_GetError();
            return;
        }
        dev = gfx::GFX_CreateGlDevice(window, kW, kH, true);
        if (!dev) why = std::string("GL device: ") + gfx::GFX_LastError();
    }
};

GlWindow& Gl()
{
    static GlWindow gl;
    return gl;
}

// One page of text: 50 lines of 40 glyphs, each an 8 × 11 pixel quad from a glyph atlas.
void DrawTextPage()
{
    DRW_SetTexture(0, 0);
    DRW_SetBlend(DRW_BLEND_ALPHATEST);
    SCR_SetDepth(0.0004f);
    SCR_SetColour(0.5f, 0.5f, 0.5f, 1.0f);
    for (int i = 0; i < kGlyphs; ++i) {
        const int col = i % 40, row = i / 40;
        const float l = (20.0f + col * 19.0f) / kW, t = (10.0f + row * 11.7f) / kH;
        const int code = 33 + (i * 7) % 94;
        const float u = (float)(code % 16) / 16.0f, v = (float)(code / 16) / 8.0f;
        SCR_SetRect(l, t, l + 8.0f / kW, t + 11.0f / kH);
        SCR_SetUV(u, v, u + 1.0f / 16.0f, v + 1.0f / 8.0f);
        SCR_Draw();
    }
}

void BM_GlTextPage(benchmark::State& state)
{
    GlWindow& gl = Gl();
    if (!gl.dev) {
        state.SkipWithError(gl.why.c_str());
        return;
    }
    CFG_Width = kW;
    CFG_Height = kH;
    bench::StartRender(gl.dev);
    SCR_Init();
    gl.dev->SetDrawMerging(state.range(0) != 0);
    for (auto _ : state) {
        gl.dev->Clear(gfx::CLEAR_TARGET | gfx::CLEAR_ZBUFFER, 0xFF000000u, 1.0f, 0);
        gl.dev->BeginScene();
        DRW_FrameDefaults();
        DrawTextPage();
        gl.dev->EndScene();
        gl.dev->Present();
    }
    const gfx::DrawStats s = gl.dev->LastFrameDrawStats();
    state.counters["draw_calls"] = s.requested;
    state.counters["gl_draws"] = s.submitted;
    state.SetItemsProcessed(state.iterations() * kGlyphs);
    gl.dev->SetDrawMerging(true);
    DEV_Device = nullptr;
}
BENCHMARK(BM_GlTextPage)->ArgName("merged")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
