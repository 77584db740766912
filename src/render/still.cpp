// render/still — keeping the scene's picture and drawing it back.
//
// The still is drawn as a full-screen quad sampled texel for texel: point filtering, clamped,
// the texture's colour taken as it is (not modulated), no blending and no depth writes, so the
// picture is the one that was copied and whatever is drawn over it meets an empty depth buffer,
// as it would have met the scene's far-off depths.
#include "render/still.h"

#include <cstring>

#include "core/log.h"
#include "core/settings.h"
#include "render/device.h"
#include "render/draw.h"
#include "render/screen.h"
#include "render/texture.h"

using namespace gfx;

namespace {

constexpr const char* kName = "TEX_SCENESTILL";

struct Key {
    int width = 0, height = 0;
    float view[16] = {}, projection[16] = {};
};

bool g_held = false;
Key g_key;

bool CurrentKey(Key* k)
{
    k->width = CFG_Width;
    k->height = CFG_Height;
    return DEV_Device && !GFX_Failed(DEV_Device->GetTransform(TS_VIEW, k->view)) &&
           !GFX_Failed(DEV_Device->GetTransform(TS_PROJECTION, k->projection));
}

bool SameKey(const Key& a, const Key& b)
{
    return a.width == b.width && a.height == b.height && std::memcmp(a.view, b.view, sizeof a.view) == 0 &&
           std::memcmp(a.projection, b.projection, sizeof a.projection) == 0;
}

} // namespace

bool STILL_Capture()
{
    g_held = false;
    Key k;
    if (!CurrentKey(&k) || k.width <= 0 || k.height <= 0) return false;
    const int slot = TEX_CreateBlank(kName, (uint32_t)k.width, (uint32_t)k.height);
    Texture* tex = slot ? TEX_DeviceTexture(slot) : nullptr;
    if (!tex) return false;
    const Result r = DEV_Device->CopyToTexture(tex);
    if (GFX_Failed(r)) {
        LOG_Write("STILL_Capture : %s", GFX_ResultName(r));
        return false;
    }
    g_key = k;
    g_held = true;
    return true;
}

bool STILL_Draw()
{
    if (!g_held) return false;
    Key k;
    const int slot = TEX_Find(kName);
    if (!CurrentKey(&k) || !SameKey(k, g_key) || !TEX_DeviceTexture(slot)) {
        g_held = false;
        return false;
    }
    const uint32_t colourOp = DRW_GetStageState(0, TSS_COLOROP);
    const uint32_t colourArg = DRW_GetStageState(0, TSS_COLORARG1);
    const int blend = DRW_GetBlend();
    const bool wasLinear = DRW_IsLinear();
    const uint32_t wasAddress = DRW_GetAddress();
    DRW_SetTexture(slot, 0);
    DRW_SetStageState(0, TSS_COLOROP, TOP_SELECTARG1);
    DRW_SetStageState(0, TSS_COLORARG1, TA_TEXTURE);
    DRW_SetFilter(false);
    DRW_SetAddress(3);
    DRW_SetBlend(DRW_BLEND_OPAQUENODEPTH);
    SCR_SetRect(0, 0, 1, 1);
    SCR_SetDepth(0.999f);
    SCR_SetColour(1, 1, 1, 1);
    SCR_SetUV(0, 0, 1, 1);
    SCR_Draw();
    // What the cache knew goes back as it was; what it did not know stays as set here.
    if (colourOp != DRW_Unknown) DRW_SetStageState(0, TSS_COLOROP, colourOp);
    if (colourArg != DRW_Unknown) DRW_SetStageState(0, TSS_COLORARG1, colourArg);
    if (blend != (int)DRW_Unknown) DRW_SetBlend(blend);
    if (wasAddress != DRW_Unknown) DRW_SetAddress(wasAddress);
    DRW_SetFilter(wasLinear);
    return true;
}

void STILL_Forget() { g_held = false; }

bool STILL_Held() { return g_held; }
