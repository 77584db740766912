// game/title — the title background.
//
// Each layer is a rectangle larger than the screen, so that turning never shows its edge: an
// opaque base, a darkening copy and an additive copy turning the other way at their own speeds,
// which makes the picture swirl slowly. It runs on real time, so pause and fades never stop it.
#include "game/title.h"

#include "core/clock.h"
#include "render/draw.h"
#include "render/screen.h"
#include "render/texture.h"

namespace {

int g_titleTexture = 0;   // "TEX_TITLE01", looked up once per content load

struct Layer {
    int blend;                    // DRW_BLEND_*
    float u0, v0, u1, v1;         // texture coordinates
    float grey;
    float turn0, turnRate;        // rotation = turn0 + turnRate × real time
    float shiftX, shiftY;
};

constexpr Layer kLayers[3] = {
    {DRW_BLEND_OPAQUE, 0.0f, 0.0f, 1.25f, 1.25f, 0.3f, 0.0f, 0.03f, 0.0f, 0.0f},
    {DRW_BLEND_DARKEN, 1.5f, 0.0f, 0.0f, 1.5f, 0.2f, 2.3f, -0.04f, -0.2f, 0.0f},
    {DRW_BLEND_ADD, 0.0f, 1.75f, 1.75f, 0.0f, 0.2f, 1.0f, 0.035f, 0.2f, 0.0f},
};

} // namespace

void TTL_FindContent() { g_titleTexture = TEX_Find("TEX_TITLE01"); }

void TTL_DrawBackground()
{
    const int slot = g_titleTexture;
    if (slot <= 0) return;
    const float r = TIM_RealTime;
    const uint32_t wasAddress = DRW_GetAddress();
    DRW_SetAddress(0);   // the layers tile
    DRW_SetTexture(slot, 0);
    for (const Layer& l : kLayers) {
        SCR_SetRect(-0.35f, -0.63333344f, 1.35f, 1.6333334f);
        SCR_SetDepth(0.9997f);
        SCR_SetColour(l.grey, l.grey, l.grey, 1.0f);
        SCR_SetUV(l.u0, l.v0, l.u1, l.v1);
        SCR_Rotate(l.turn0 + l.turnRate * r);
        if (l.shiftX != 0.0f || l.shiftY != 0.0f) SCR_Move(l.shiftX, l.shiftY);
        DRW_SetBlend(l.blend);
        SCR_Draw();
    }
    DRW_SetAddress(wasAddress);
}
