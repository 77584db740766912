// Drawing cost on the GL device: a text-like screen of 2,000 glyph quads through the screen-quad
// helpers (one texture, one blend mode, as a page of text draws them), merged into one GL draw
// or sent one by one; and a board of 150 lit cubes drawn from one vertex and index buffer with
// a world matrix each (as the blocks of a kind draw), as one instanced GL draw or one by one.
// Counters give the frame's draw calls and the GL draws that reached the driver. Needs an X display (run under xvfb-run); without one the benchmark reports why and
// skips.
#include <SDL.h>

#include <cmath>
#include <cstring>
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

// 150 small lit cubes (24 vertices, 36 indices each) on a 15 × 10 grid, each with its own world
// matrix. Small on screen, so the cost per draw shows rather than the cost per pixel.
struct CubeVertex {
    float x, y, z, nx, ny, nz;
    uint32_t colour;
    float u, v;
};

void BM_GlBlockField(benchmark::State& state)
{
    GlWindow& gl = Gl();
    if (!gl.dev) {
        state.SkipWithError(gl.why.c_str());
        return;
    }
    gfx::Device* dev = gl.dev;
    CubeVertex v[24];
    uint16_t idx[36];
    for (int f = 0; f < 6; ++f) {
        const int axis = f / 2;
        const float sign = f % 2 ? -1.0f : 1.0f;
        for (int k = 0; k < 4; ++k) {
            float p[3], n[3] = {0, 0, 0};
            const float a = k & 1 ? 1.0f : -1.0f, b = k & 2 ? 1.0f : -1.0f;
            p[axis] = sign;
            p[(axis + 1) % 3] = a;
            p[(axis + 2) % 3] = b;
            n[axis] = sign;
            v[f * 4 + k] = {p[0], p[1], p[2], n[0], n[1], n[2], 0xFF808080u, (a + 1) / 2, (b + 1) / 2};
        }
        const uint16_t o = (uint16_t)(f * 4);
        const uint16_t q[6] = {o, (uint16_t)(o + 1), (uint16_t)(o + 2), (uint16_t)(o + 2), (uint16_t)(o + 1), (uint16_t)(o + 3)};
        for (int k = 0; k < 6; ++k) idx[f * 6 + k] = q[k];
    }
    gfx::VertexBuffer* vb = nullptr;
    gfx::IndexBuffer* ib = nullptr;
    void* p = nullptr;
    if (dev->CreateVertexBuffer(sizeof v, gfx::USAGE_WRITEONLY, 0, &vb) != gfx::GFX_OK ||
        dev->CreateIndexBuffer(sizeof idx, gfx::USAGE_WRITEONLY, gfx::FMT_INDEX16, &ib) != gfx::GFX_OK) {
        state.SkipWithError("no buffers");
        return;
    }
    vb->Lock(0, 0, &p, gfx::LOCK_DISCARD);
    memcpy(p, v, sizeof v);
    vb->Unlock();
    ib->Lock(0, 0, &p, gfx::LOCK_DISCARD);
    memcpy(p, idx, sizeof idx);
    ib->Unlock();

    const float zn = 1, zf = 100, aspect = (float)kW / kH;
    const float proj[16] = {1 / aspect, 0, 0, 0, 0, 1, 0, 0, 0, 0, zf / (zf - zn), 1, 0, 0, -zn * zf / (zf - zn), 0};
    const float view[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    dev->SetDrawMerging(state.range(0) != 0);
    for (auto _ : state) {
        dev->Clear(gfx::CLEAR_TARGET | gfx::CLEAR_ZBUFFER, 0xFF000000u, 1.0f, 0);
        dev->BeginScene();
        dev->SetTransform(gfx::TS_PROJECTION, proj);
        dev->SetTransform(gfx::TS_VIEW, view);
        dev->SetVertexFormat(gfx::FVF_XYZ | gfx::FVF_NORMAL | gfx::FVF_DIFFUSE | gfx::FVF_TEX1);
        dev->SetRenderState(gfx::RS_LIGHTING, 1);
        dev->SetRenderState(gfx::RS_CULLMODE, gfx::CULL_CCW);
        gfx::Light l = {};
        l.type = gfx::LIGHT_DIRECTIONAL;
        l.diffuse = {1, 1, 1, 0};
        l.direction = {0.3f, -0.5f, 1};
        dev->SetLight(0, l);
        dev->LightEnable(0, true);
        dev->SetStreamSource(0, vb, sizeof(CubeVertex));
        dev->SetIndices(ib, 0);
        for (int i = 0; i < 150; ++i) {
            const float s = 0.25f, a = 0.1f * (float)i, c = std::cos(a), n = std::sin(a);
            const float world[16] = {s * c, 0, s * n, 0, 0, s, 0, 0, -s * n, 0, s * c, 0,
                                     (float)(i % 15) * 0.7f - 4.9f, (float)(i / 15) * 0.7f - 3.15f, 8, 1};
            dev->SetTransform(gfx::TS_WORLD, world);
            dev->DrawIndexedPrimitive(gfx::PT_TRIANGLELIST, 0, 24, 0, 12);
        }
        dev->EndScene();
        dev->Present();
    }
    const gfx::DrawStats st = dev->LastFrameDrawStats();
    state.counters["draw_calls"] = st.requested;
    state.counters["gl_draws"] = st.submitted;
    dev->SetDrawMerging(true);
    dev->SetStreamSource(0, nullptr, 0);
    dev->SetIndices(nullptr, 0);
    dev->SetRenderState(gfx::RS_LIGHTING, 0);
    dev->LightEnable(0, false);
    vb->Release();
    ib->Release();
}
BENCHMARK(BM_GlBlockField)->ArgName("instanced")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
