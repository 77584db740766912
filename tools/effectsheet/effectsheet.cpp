// effectsheet — fires every particle effect of the game on an empty board through the engine's
// own texture, material, mesh and particle code on the GL device, and writes one PNG per
// effect: four moments of its life side by side, each labelled with its time. The sheet we
// judge the effects by.
//
// Usage: effectsheet CONTENTDIR SOURCECONTENTDIR OUTDIR. Textures, materials, the board's
// meshes and the compiled effects (PFX_*) are read from the two folders in the archive's order;
// the coloured copies are made as start-up makes them (GAM_MakeColouredEffects). The game's
// random generator is seeded the same for every effect, and time steps by 10 ms as a fixed-step
// run does, so the pictures are the same on every run. Exits non-zero when an effect does not
// load, draws nothing at any moment, or washes more than 3 % of a picture out to white.
// Depends on: the engine (render/*, game/startup for the copies, platform/os, platform/gfx),
// tools/sheet (window, PNG), FreeType for the labels. Needs a display (Xvfb is fine).
#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "core/math.h"
#include "core/mem.h"
#include "core/settings.h"
#include "game/startup.h"
#include "platform/gfx/gfx.h"
#include "platform/os/os.h"
#include "render/device.h"
#include "render/draw.h"
#include "render/light.h"
#include "render/material.h"
#include "render/mesh.h"
#include "render/pfx.h"
#include "render/texture.h"
#include "render/view.h"
#include "scene/engine.h"
#include "sheet.h"

namespace {

constexpr int kPanelW = 400, kPanelH = 300, kPanels = 4, kLabel = 20;
constexpr uint32_t kBack = 0xFF0E1014u;      // the dark arena behind the board
constexpr int kBoard = 5;                    // a 5 × 5 board; its middle cell is (2, 2)
constexpr float kStep = 0.01f;

std::vector<std::vector<uint8_t>> g_keep;    // entry bytes the engine keeps using

// How one effect is shown: where it starts, what stands there, where the camera is, and when.
struct Shot {
    const char* effect;
    Vec3 at;                  // start position
    Vec3 look;                // the camera looks here
    float distance;           // from the camera to `look`
    float moments[kPanels];   // seconds after the start
    const char* block;        // a model standing in the middle cell, or null
    bool spray;               // five nozzles as a respray block has them
};

const Shot kShots[] = {
    {"PFX_GONE_RED", {2, 2, 0.5f}, {2, 2, 0.6f}, 6.5f, {0.05f, 0.2f, 0.4f, 0.7f}, nullptr, false},
    {"PFX_GONE_GREEN", {2, 2, 0.5f}, {2, 2, 0.6f}, 6.5f, {0.05f, 0.2f, 0.4f, 0.7f}, nullptr, false},
    {"PFX_GONE_BLUE", {2, 2, 0.5f}, {2, 2, 0.6f}, 6.5f, {0.05f, 0.2f, 0.4f, 0.7f}, nullptr, false},
    {"PFX_GONE_YELLOW", {2, 2, 0.5f}, {2, 2, 0.6f}, 6.5f, {0.05f, 0.2f, 0.4f, 0.7f}, nullptr, false},
    {"PFX_GONE_PURPLE", {2, 2, 0.5f}, {2, 2, 0.6f}, 6.5f, {0.05f, 0.2f, 0.4f, 0.7f}, nullptr, false},
    {"PFX_GONE_GEM", {2, 2, 0.5f}, {2, 2, 0.7f}, 6.5f, {0.05f, 0.25f, 0.5f, 0.9f}, nullptr, false},
    {"PFX_BOMBEXPLO", {2, 2, 0.5f}, {2, 2, 1.0f}, 9.0f, {0.05f, 0.2f, 0.5f, 1.2f}, nullptr, false},
    {"PFX_BIGEXPLO", {2, 2, 1.0f}, {2, 2, 1.8f}, 16.0f, {0.1f, 0.4f, 0.9f, 1.8f}, nullptr, false},
    {"PFX_TELE", {2, 2, 0.8f}, {2, 2, 1.0f}, 5.5f, {0.4f, 1.0f, 2.0f, 3.0f}, "BFM_TELE", false},
    {"PFX_ABSORB", {2, 2, 0.5f}, {2, 2, 0.6f}, 5.5f, {0.05f, 0.2f, 0.4f, 0.6f}, "BFM_ABSORB1", false},
    {"PFX_SPRAY_RED", {2, 2, 0}, {2, 2, 0.8f}, 5.5f, {0.3f, 0.8f, 1.5f, 3.0f}, "BFM_SB_RESPRAYR", true},
    {"PFX_SPRAY_GREEN", {2, 2, 0}, {2, 2, 0.8f}, 5.5f, {0.3f, 0.8f, 1.5f, 3.0f}, "BFM_SB_RESPRAYG", true},
    {"PFX_SPRAY_BLUE", {2, 2, 0}, {2, 2, 0.8f}, 5.5f, {0.3f, 0.8f, 1.5f, 3.0f}, "BFM_SB_RESPRAYB", true},
    {"PFX_SPRAY_YELLOW", {2, 2, 0}, {2, 2, 0.8f}, 5.5f, {0.3f, 0.8f, 1.5f, 3.0f}, "BFM_SB_RESPRAYY", true},
    {"PFX_SPRAY_PURPLE", {2, 2, 0}, {2, 2, 0.8f}, 5.5f, {0.3f, 0.8f, 1.5f, 3.0f}, "BFM_SB_RESPRAYP", true},
    {"PFX_FIREWORK01", {2, 2, 0.5f}, {2, 2, 3.5f}, 14.0f, {0.4f, 0.9f, 1.4f, 2.0f}, nullptr, false},
    {"PFX_FIREWORK01A", {2, 2, 0.5f}, {2, 2, 3.5f}, 14.0f, {0.4f, 0.9f, 1.4f, 2.0f}, nullptr, false},
    {"PFX_FIREWORK01B", {2, 2, 0.5f}, {2, 2, 3.5f}, 14.0f, {0.4f, 0.9f, 1.4f, 2.0f}, nullptr, false},
    {"PFX_FIREWORK01C", {2, 2, 0.5f}, {2, 2, 3.5f}, 14.0f, {0.4f, 0.9f, 1.4f, 2.0f}, nullptr, false},
    {"PFX_FIREWORK01D", {2, 2, 0.5f}, {2, 2, 3.5f}, 14.0f, {0.4f, 0.9f, 1.4f, 2.0f}, nullptr, false},
    // The game fires these 12 units out from the board's centre and 70 to 80 below the floor;
    // they burst a little above the board.
    {"PFX_FIREWORK02", {2, 14, -75}, {2, 12, 6.5f}, 26.0f, {0.8f, 1.45f, 1.9f, 2.6f}, nullptr, false},
    {"PFX_FIREWORK02A", {2, 14, -75}, {2, 12, 6.5f}, 26.0f, {0.8f, 1.45f, 1.9f, 2.6f}, nullptr, false},
    {"PFX_FIREWORK02B", {2, 14, -75}, {2, 12, 6.5f}, 26.0f, {0.8f, 1.45f, 1.9f, 2.6f}, nullptr, false},
    {"PFX_FIREWORK02C", {2, 14, -75}, {2, 12, 6.5f}, 26.0f, {0.8f, 1.45f, 1.9f, 2.6f}, nullptr, false},
    {"PFX_FIREWORK02D", {2, 14, -75}, {2, 12, 6.5f}, 26.0f, {0.8f, 1.45f, 1.9f, 2.6f}, nullptr, false},
};

void Aim(const Vec3& look, float distance)
{
    const float turn = 0.5f, pitch = 0.55f;
    Vec3 dir{-std::sin(turn) * std::cos(pitch), std::cos(turn) * std::cos(pitch), -std::sin(pitch)};
    CAM_Dir = dir;
    CAM_Eye = Vec3{look.x - dir.x * distance, look.y - dir.y * distance, look.z - dir.z * distance};
    CAM_Up = Vec3{0, 0, 1};
    ORTHO(CAM_Dir, CAM_Up);
    Mat4 proj = MTH_PerspectiveFovLH(CAM_Fov, (float)kPanelW / (float)kPanelH, CAM_Near, CAM_Far);
    Vec3 target{CAM_Eye.x + CAM_Dir.x, CAM_Eye.y + CAM_Dir.y, CAM_Eye.z + CAM_Dir.z};
    DEV_SetTransform(gfx::TS_PROJECTION, proj);
    DEV_SetTransform(gfx::TS_VIEW, MTH_LookAtLH(CAM_Eye, target, CAM_Up));
    DEV_SetTransform(gfx::TS_WORLD, MTH_MakeIdentity());
}

void BeginPanel(int index)
{
    gfx::Viewport vp;
    vp.x = (uint32_t)(index * kPanelW);
    vp.y = kLabel;
    vp.width = kPanelW;
    vp.height = kPanelH;
    DEV_Device->SetViewport(vp);
    MTH_SetViewport((int)vp.x, (int)vp.y, kPanelW, kPanelH, 0.0f, 1.0f);
    DEV_Device->Clear(gfx::CLEAR_TARGET | gfx::CLEAR_ZBUFFER, kBack, 1.0f, 0);
}

void LightScene()
{
    DRW_FrameDefaults();
    LIGHT_Enable(true);
    LIGHT_SetDirectional(CAM_Dir, 1, 1, 1, 0, 0, 0, 0);
    DRW_SetRenderState(gfx::RS_LIGHTING, 1);
}

Mat4 Placed(Vec3 p, Vec3 heading)
{
    Vec3 up{0, 0, 1};
    Mat4 m = MTH_Basis(heading, up);
    m.m[3][0] = p.x;
    m.m[3][1] = p.y;
    m.m[3][2] = p.z;
    return m;
}

// An empty board of tiles with its edge and corner trim, as the game lays it out.
void DrawBoard(const char* block)
{
    auto in = [](int x, int y) { return x >= 0 && y >= 0 && x < kBoard && y < kBoard; };
    int even = MESH_Find("BFM_BOARD01_EVEN01"), odd = MESH_Find("BFM_BOARD01_ODD01");
    int edge = MESH_Find("BFM_BOARD01_EDGE01"), corner = MESH_Find("BFM_BOARD01_CORNER01");
    static const Vec3 kHead[4] = {{1, 0, 0}, {0, 1, 0}, {-1, 0, 0}, {0, -1, 0}};
    static const int kSide[4][2] = {{1, 0}, {0, 1}, {-1, 0}, {0, -1}};
    for (int y = 0; y < kBoard; y++)
        for (int x = 0; x < kBoard; x++) {
            Vec3 p{(float)x, (float)y, 0};
            Mat4 m = Placed(p, kHead[(x * 7 + y * 3) % 4]);
            MESH_Draw(((x + y) % 2) ? odd : even, &m);
            for (int s = 0; s < 4; s++) {
                if (!in(x + kSide[s][0], y + kSide[s][1])) {
                    Mat4 e = Placed(p, kHead[s]);
                    MESH_Draw(edge, &e);
                }
                int t = (s + 1) % 4;
                bool a = in(x + kSide[s][0], y + kSide[s][1]), b = in(x + kSide[t][0], y + kSide[t][1]);
                if (!a && !b) {
                    Vec3 dir{(float)(kSide[s][0] + kSide[t][0]), (float)(kSide[s][1] + kSide[t][1]), 0};
                    MTH_Normalise(dir);
                    Mat4 c = Placed(p, dir);
                    MESH_Draw(corner, &c);
                }
            }
        }
    if (block) {
        Mat4 m = Placed(Vec3{2, 2, 0}, Vec3{0, 1, 0});
        MESH_Draw(MESH_Find(block), &m);
    }
}

// Starts one shot's effect the way the game does (a respray block starts five nozzles).
void Fire(const Shot& s, int id)
{
    if (!s.spray) {
        PFX_Start(id, s.at, Vec3{0, 0, 1}, Vec3{0, 0, 1});
        return;
    }
    static const Vec3 kOffsets[5] = {{0, 0, 0.8f}, {0.3f, 0, 0.5f}, {-0.3f, 0, 0.5f}, {0, 0.3f, 0.5f}, {0, -0.3f, 0.5f}};
    static const Vec3 kAims[5] = {{0, 0, 1}, {1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}};
    for (int i = 0; i < 5; i++) PFX_Start(id, MTH_Add(s.at, kOffsets[i]), kAims[i], Vec3{0, 0, 1});
}

// ---- Labels and files ----
FT_Library g_ft;
FT_Face g_face;
bool OpenFont()
{
    if (FT_Init_FreeType(&g_ft)) return false;
    static const char* kPaths[] = {"/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", "/usr/share/fonts/dejavu/DejaVuSans.ttf"};
    for (const char* p : kPaths)
        if (FT_New_Face(g_ft, p, 0, &g_face) == 0) {
            FT_Set_Pixel_Sizes(g_face, 0, 12);
            return true;
        }
    return false;
}

void DrawText(std::vector<uint8_t>& rgba, int W, int H, int x, int y, const char* text)
{
    if (!g_face) return;
    int pen = x;
    for (const char* c = text; *c; c++) {
        if (FT_Load_Char(g_face, (unsigned char)*c, FT_LOAD_RENDER)) continue;
        FT_GlyphSlot g = g_face->glyph;
        for (int r = 0; r < (int)g->bitmap.rows; r++)
            for (int q = 0; q < (int)g->bitmap.width; q++) {
                int px = pen + g->bitmap_left + q, py = y - g->bitmap_top + r;
                if (px < 0 || py < 0 || px >= W || py >= H) continue;
                float a = g->bitmap.buffer[r * g->bitmap.pitch + q] / 255.0f;
                uint8_t* d = &rgba[((size_t)py * W + px) * 4];
                for (int k = 0; k < 3; k++) d[k] = (uint8_t)(d[k] * (1 - a) + 225 * a);
            }
        pen += (int)(g->advance.x >> 6);
    }
}

struct PanelStats {
    int changed;   // pixels that differ from the same panel drawn without the effect
    int white;     // pixels washed out to white
};

PanelStats Compare(const std::vector<uint8_t>& with, const std::vector<uint8_t>& without, int W, int panel)
{
    PanelStats s{0, 0};
    for (int y = kLabel; y < kLabel + kPanelH; y++)
        for (int x = panel * kPanelW; x < (panel + 1) * kPanelW; x++) {
            size_t i = ((size_t)y * W + x) * 4;
            int d = std::abs(with[i] - without[i]) + std::abs(with[i + 1] - without[i + 1]) + std::abs(with[i + 2] - without[i + 2]);
            if (d > 30) s.changed++;
            if (with[i] > 245 && with[i + 1] > 245 && with[i + 2] > 245) s.white++;
        }
    return s;
}

// Draws the four moments of one shot (or the empty scene when `effect` is false) and reads them back.
bool Render(const Shot& s, int id, bool effect, std::vector<uint8_t>* rgba, uint32_t* W, uint32_t* H)
{
    PFX_ClearAll();
    MTH_SeedRand(1);
    if (effect) Fire(s, id);
    DEV_Device->BeginScene();
    gfx::Viewport all;
    all.width = (uint32_t)CFG_Width;
    all.height = (uint32_t)CFG_Height;
    DEV_Device->SetViewport(all);
    DEV_Device->Clear(gfx::CLEAR_TARGET | gfx::CLEAR_ZBUFFER, 0xFF000000u, 1.0f, 0);
    float now = 0.0f;
    for (int k = 0; k < kPanels; k++) {
        while (now + kStep * 0.5f < s.moments[k]) {
            PFX_Update(kStep);
            now += kStep;
        }
        BeginPanel(k);
        Aim(s.look, s.distance);
        LightScene();
        DrawBoard(s.block);
        PFX_Draw();
        MTL_Flush();
        MEM_F_Reset();
    }
    DEV_Device->EndScene();
    return !gfx::GFX_Failed(DEV_Device->ReadBackBuffer(rgba, W, H)) && *W == (uint32_t)CFG_Width;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 4) {
        fprintf(stderr, "usage: effectsheet CONTENTDIR SOURCECONTENTDIR OUTDIR\n");
        return 2;
    }
    std::string gen = argv[1], src = argv[2], out = argv[3];
    CFG_Width = kPanels * kPanelW;
    CFG_Height = kPanelH + kLabel;
    if (!SHEET_Open("effectsheet", "Zandor effects")) return 1;
    MEM_F_Reset();

    // The archive's order: textures, materials, the settings pass, meshes, effects.
    for (const std::string& dir : {gen, src})
        for (const std::string& n : SHEET_Entries(dir, "TEX_")) {
            std::vector<uint8_t> b;
            if (SHEET_ReadFile(dir + "/" + n, &b)) TEX_LoadNamed(n.c_str(), b.data(), b.size());
        }
    for (const std::string& dir : {gen, src})
        for (const std::string& n : SHEET_Entries(dir, "MTL_")) {
            std::vector<uint8_t> b;
            if (!SHEET_ReadFile(dir + "/" + n, &b)) continue;
            b.push_back(0);
            g_keep.push_back(std::move(b));
            MTL_Load_MEM(n.c_str(), (const char*)g_keep.back().data());
        }
    MTL_ReadAll();
    for (const std::string& n : SHEET_Entries(gen, "BFM_")) {
        std::vector<uint8_t> b;
        SHEET_ReadFile(gen + "/" + n, &b);
        g_keep.push_back(std::move(b));
        MESH_Load(n.c_str(), g_keep.back().data(), (int)g_keep.back().size());
    }
    bool ok = true;
    for (const std::string& n : SHEET_Entries(gen, "PFX_")) {
        std::vector<uint8_t> b;
        if (!SHEET_ReadFile(gen + "/" + n, &b) || !PFX_Register(n.c_str(), b.data(), b.size())) {
            fprintf(stderr, "effectsheet: effect %s refused\n", n.c_str());
            ok = false;
        }
    }
    GAM_MakeColouredEffects();
    os::OS_MakeDir(out);
    OpenFont();

    int drawn = 0;
    for (const Shot& s : kShots) {
        int id = PFX_Find(s.effect);
        if (!id) {
            fprintf(stderr, "effectsheet: no effect %s\n", s.effect);
            ok = false;
            continue;
        }
        std::vector<uint8_t> with, without;
        uint32_t W = 0, H = 0;
        if (!Render(s, id, false, &without, &W, &H) || !Render(s, id, true, &with, &W, &H)) {
            fprintf(stderr, "effectsheet: could not read the back buffer\n");
            return 1;
        }
        int peak = 0;
        for (int k = 0; k < kPanels; k++) {
            PanelStats st = Compare(with, without, (int)W, k);
            peak = std::max(peak, st.changed);
            if (st.white > kPanelW * kPanelH * 3 / 100) {
                fprintf(stderr, "effectsheet: %s washes %d pixels out to white at %.2f s\n", s.effect, st.white, s.moments[k]);
                ok = false;
            }
            char label[64];
            snprintf(label, sizeof label, "%s  %.2f s", s.effect, s.moments[k]);
            DrawText(with, (int)W, (int)H, k * kPanelW + 8, 15, label);
        }
        if (peak < 150) {
            fprintf(stderr, "effectsheet: %s draws almost nothing (%d pixels at most)\n", s.effect, peak);
            ok = false;
        }
        std::string path = out + "/" + s.effect + ".png";
        if (!SHEET_WritePng(path, with, (int)W, (int)H)) {
            fprintf(stderr, "effectsheet: cannot write %s\n", path.c_str());
            return 1;
        }
        printf("effectsheet: %-16s %6d pixels changed at most, %4d particles at the end\n", s.effect, peak, PFX_ParticleCount());
        drawn++;
    }
    printf("effectsheet: %d effects drawn into %s\n", drawn, out.c_str());
    return ok ? 0 : 1;
}
