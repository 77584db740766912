// render/draw — the device-state cache and the engine's named drawing modes.
//
// Every state change of the engine passes through here so that repeated values never reach
// the device. The cache starts unknown (the sentinel never matches) after the device is made
// and after every reset; the blend mode, address flags and cull flag are engine-level values
// that survive invalidation on purpose (the states under them are re-sent when they change).
// Depends on: render/device, render/texture, render/light (its cache is invalidated with ours).
// Limits: states outside the cache's ranges go straight to the device, uncached.
#include "render/draw.h"

#include <cmath>
#include <cstring>

#include "render/device.h"
#include "render/light.h"
#include "render/texture.h"

using namespace gfx;

namespace {

constexpr int kRenderStates = 256;
constexpr int kStages = 8;
constexpr int kStageStates = 128;

struct Cache {
    uint32_t rs[kRenderStates];
    uint32_t tss[kStages * kStageStates];
    int textures[kStages];
    uint32_t fvf;
    int blend = (int)DRW_Unknown;
    uint32_t address = DRW_Unknown;
    bool cull = false;
};
Cache g_cache;
bool g_fog = false;

// × 255 and truncated toward zero, keeping the low 8 bits (so 1.5 gives 382 & 255 = 126).
// Values far outside the channel range wrap the same way instead of overflowing the cast.
uint32_t Channel(float c)
{
    double v = (double)c * 255.0;
    if (!std::isfinite(v)) return 0;
    v = std::fmod(std::trunc(v), 4294967296.0);
    int64_t i = (int64_t)v;
    return (uint32_t)i & 0xFF;
}

} // namespace

// ---- State cache ----

void DRW_InvalidateCache()
{
    for (uint32_t& v : g_cache.rs) v = DRW_Unknown;
    for (uint32_t& v : g_cache.tss) v = DRW_Unknown;
    for (int& t : g_cache.textures) t = (int)DRW_Unknown;
    g_cache.fvf = DRW_Unknown;
    LIGHT_InvalidateCache();
}

void DRW_SetRenderState(uint32_t state, uint32_t value)
{
    if (state < (uint32_t)kRenderStates) {
        if (g_cache.rs[state] == value && value != DRW_Unknown) return;
        g_cache.rs[state] = value;
    }
    if (DEV_Device) DEV_Device->SetRenderState(state, value);
}

void DRW_SetStageState(uint32_t stage, uint32_t type, uint32_t value)
{
    if (stage < (uint32_t)kStages && type < (uint32_t)kStageStates) {
        uint32_t& slot = g_cache.tss[stage * kStageStates + type];
        if (slot == value && value != DRW_Unknown) return;
        slot = value;
    }
    if (DEV_Device) DEV_Device->SetTextureStageState(stage, type, value);
}

uint32_t DRW_GetRenderState(uint32_t state)
{
    return state < (uint32_t)kRenderStates ? g_cache.rs[state] : DRW_Unknown;
}

uint32_t DRW_GetStageState(uint32_t stage, uint32_t type)
{
    if (stage >= (uint32_t)kStages || type >= (uint32_t)kStageStates) return DRW_Unknown;
    return g_cache.tss[stage * kStageStates + type];
}

void DRW_SetFVF(uint32_t fvf)
{
    if (g_cache.fvf == fvf && fvf != DRW_Unknown) return;
    g_cache.fvf = fvf;
    if (DEV_Device) DEV_Device->SetVertexFormat(fvf);
}

void DRW_SetTexture(int slot, uint32_t stage)
{
    // Texture 0 means "plain": the white texture. A slot number outside the table is treated
    // the same rather than read past its end.
    if (slot <= 0 || slot >= TEX_MaxSlots) slot = TEX_Find("TEX_FX_WHITE");
    if (stage >= (uint32_t)kStages) return;
    if (g_cache.textures[stage] == slot) return;
    g_cache.textures[stage] = slot;
    if (DEV_Device) DEV_Device->SetTexture(stage, TEX_DeviceTexture(slot));
}

int DRW_GetTexture(uint32_t stage)
{
    return stage < (uint32_t)kStages ? g_cache.textures[stage] : 0;
}

// ---- Drawing modes ----

void DRW_SetBlend(int mode)
{
    if (mode == g_cache.blend) return;
    struct Row { uint32_t src, dest, zwrite, atest; };
    Row row;
    switch (mode) {
    case DRW_BLEND_ALPHATEST: row = {BLEND_SRCALPHA, BLEND_INVSRCALPHA, 0, 1}; break;
    case DRW_BLEND_OPAQUE: row = {BLEND_ONE, BLEND_ZERO, 1, 0}; break;
    case DRW_BLEND_INVALPHA: row = {BLEND_INVSRCALPHA, BLEND_SRCALPHA, 0, 0}; break;
    case DRW_BLEND_ADD: row = {BLEND_ONE, BLEND_ONE, 0, 0}; break;
    case DRW_BLEND_DARKEN: row = {BLEND_ZERO, BLEND_INVSRCCOLOR, 0, 0}; break;
    case DRW_BLEND_DEPTHONLY: row = {BLEND_ZERO, BLEND_ONE, 1, 1}; break;
    case DRW_BLEND_NOTHING: row = {BLEND_ZERO, BLEND_ONE, 0, 0}; break;
    case DRW_BLEND_MULTIPLY2X: row = {BLEND_DESTCOLOR, BLEND_SRCCOLOR, 0, 0}; break;
    case DRW_BLEND_OPAQUENODEPTH: row = {BLEND_ONE, BLEND_ZERO, 0, 0}; break;
    case DRW_BLEND_ALPHADEPTH: row = {BLEND_SRCALPHA, BLEND_INVSRCALPHA, 1, 1}; break;
    default:
        g_cache.blend = mode;   // unknown modes are remembered but change nothing
        return;
    }
    if (mode == DRW_BLEND_NOTHING) {   // the one mode that sets the source factor first
        DRW_SetRenderState(RS_SRCBLEND, row.src);
        DRW_SetRenderState(RS_DESTBLEND, row.dest);
    } else {
        DRW_SetRenderState(RS_DESTBLEND, row.dest);
        DRW_SetRenderState(RS_SRCBLEND, row.src);
    }
    DRW_SetRenderState(RS_ZWRITEENABLE, row.zwrite);
    DRW_SetRenderState(RS_ALPHATESTENABLE, row.atest);
    g_cache.blend = mode;
}

int DRW_GetBlend() { return g_cache.blend; }

int DRW_BlendFromWord(const char* word)
{
    if (!word) return DRW_BLEND_OPAQUE;
    size_t len = strnlen(word, 8);
    if (len < 8) return DRW_BLEND_OPAQUE;
    char a = word[6], b = word[7];
    struct Pair { char a, b; int mode; };
    static const Pair kPairs[] = {
        {'B', 'A', DRW_BLEND_OPAQUENODEPTH}, {'F', 'A', DRW_BLEND_INVALPHA}, {'M', 'A', DRW_BLEND_DEPTHONLY},
        {'A', 'D', DRW_BLEND_ADD}, {'A', 'L', DRW_BLEND_ALPHATEST}, {'I', 'N', DRW_BLEND_MULTIPLY2X},
        {'S', 'U', DRW_BLEND_DARKEN},
    };
    for (const Pair& p : kPairs)
        if (p.a == a && p.b == b) return p.mode;
    return DRW_BLEND_OPAQUE;
}

void DRW_SetAddress(uint32_t flags)
{
    if (flags == g_cache.address) return;
    g_cache.address = flags;
    DRW_SetStageState(0, TSS_ADDRESSU, (flags & 1) ? TADDRESS_CLAMP : TADDRESS_WRAP);
    DRW_SetStageState(0, TSS_ADDRESSV, (flags & 2) ? TADDRESS_CLAMP : TADDRESS_WRAP);
}

uint32_t DRW_GetAddress()
{
    uint32_t flags = 0;
    if (DRW_GetStageState(0, TSS_ADDRESSU) == TADDRESS_CLAMP) flags |= 1;
    if (DRW_GetStageState(0, TSS_ADDRESSV) == TADDRESS_CLAMP) flags |= 2;
    return flags;
}

void DRW_SetFilter(bool linear)
{
    uint32_t f = linear ? TEXF_LINEAR : TEXF_POINT;
    DRW_SetStageState(0, TSS_MINFILTER, f);
    DRW_SetStageState(0, TSS_MAGFILTER, f);
    DRW_SetStageState(0, TSS_MIPFILTER, f);
}

bool DRW_IsLinear() { return DRW_GetStageState(0, TSS_MINFILTER) == TEXF_LINEAR; }

void DRW_SetCull(bool on)
{
    if (on == g_cache.cull) return;
    g_cache.cull = on;
    DRW_SetRenderState(RS_CULLMODE, on ? CULL_CCW : CULL_NONE);
}

bool DRW_IsCulling() { return DRW_GetRenderState(RS_CULLMODE) == CULL_CCW; }

void DRW_SetZEnable(bool on) { DRW_SetRenderState(RS_ZENABLE, on ? 1u : 0u); }

void DRW_FrameDefaults()
{
    DRW_SetStageState(0, TSS_COLOROP, TOP_MODULATE2X);
    DRW_SetStageState(0, TSS_ALPHAOP, TOP_MODULATE);
    DRW_SetStageState(0, TSS_COLORARG1, TA_TEXTURE);
    DRW_SetStageState(0, TSS_COLORARG2, TA_CURRENT);
    DRW_SetStageState(0, TSS_ALPHAARG1, TA_TEXTURE);
    DRW_SetStageState(0, TSS_ALPHAARG2, TA_CURRENT);

    DRW_SetRenderState(RS_AMBIENTMATERIALSOURCE, MCS_COLOR1);
    DRW_SetRenderState(RS_ZENABLE, 1);
    DRW_SetRenderState(RS_ZWRITEENABLE, 1);
    DRW_SetRenderState(RS_SHADEMODE, SHADE_GOURAUD);
    DRW_SetRenderState(RS_ZFUNC, CMP_LESSEQUAL);
    DRW_SetRenderState(RS_SPECULARENABLE, 0);
    DRW_SetRenderState(RS_ALPHABLENDENABLE, 1);
    DRW_SetRenderState(RS_ALPHATESTENABLE, 0);
    DRW_SetRenderState(RS_ALPHAFUNC, CMP_GREATER);
    DRW_SetRenderState(RS_ALPHAREF, 5);
    DRW_SetRenderState(RS_ZBIAS, 0);

    DRW_SetBlend(DRW_BLEND_OPAQUE);
    DRW_SetFilter(true);
    DRW_SetAddress(0);
}

bool DRW_FogOn() { return g_fog; }

// ---- Colour ----

uint32_t DRW_PackColour(float r, float g, float b, float a)
{
    return Channel(a) << 24 | Channel(r) << 16 | Channel(g) << 8 | Channel(b);
}

