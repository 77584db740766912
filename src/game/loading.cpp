// game/loading — the loading screen.
//
// Drawn between the bulk load's steps, outside the game's frames: it presents on its own (a
// scripted run does not count loading frames), and rests 25 ms after each step so the bar can be
// seen to move; the bulk load calls it at most about a hundred times.
#include "game/loading.h"

#include "core/appflags.h"
#include "core/input.h"
#include "data/lmo.h"
#include "platform/os/os.h"
#include "render/device.h"
#include "render/draw.h"
#include "render/screen.h"
#include "render/texture.h"

namespace {

LDG_Pump g_pump = nullptr;

} // namespace

void LDG_SetPump(LDG_Pump pump) { g_pump = pump; }

void LDG_LoadTextures()
{
    LMO_LoadTempTexture(LDG_SlotBack, "TEX_LOADINGBACK");
    LMO_LoadTempTexture(LDG_SlotBar, "TEX_LOADINGBAR");
}

void LDG_Draw(float fraction)
{
    if (fraction < 0.0f) fraction = 0.0f;
    if (fraction > 1.0f) fraction = 1.0f;
    DRW_SetTexture(LDG_SlotBack, 0);
    SCR_SetRect(0.0f, 0.0f, 1.0f, 1.0f);
    SCR_SetDepth(0.9997f);
    SCR_SetColour(0.5f, 0.5f, 0.5f, 1.0f);
    SCR_SetUV(0.0f, 0.0f, 1.0f, 1.0f);
    DRW_SetBlend(DRW_BLEND_OPAQUE);
    SCR_Draw();

    // The empty bar from the picture's upper half, then as much of the full one as is loaded.
    DRW_SetTexture(LDG_SlotBar, 0);
    DRW_SetBlend(DRW_BLEND_ALPHATEST);
    SCR_SetRect(0.4f, 0.58f, 0.6f, 0.72f);
    SCR_SetDepth(0.0003f);
    SCR_SetColour(0.5f, 0.5f, 0.5f, 1.0f);
    SCR_SetUV(0.0f, 0.0f, 1.0f, 0.5f);
    SCR_Draw();
    if (fraction <= 0.0f) return;
    SCR_SetRect(0.4f, 0.58f, 0.4f + 0.2f * fraction, 0.72f);
    SCR_SetDepth(0.0003f);
    SCR_SetUV(0.0f, 0.5f, fraction, 1.0f);
    SCR_Draw();
}

void LDG_ShowProgress(float fraction)
{
    if (g_pump) g_pump();
    if (!APP_Quit && DEV_Device && TestRestore() && DEV_Device->BeginScene() == gfx::GFX_OK) {
        INP_Update();
        INP_UpdateModifiers();
        DEV_SetViewport(-1, -1);
        DEV_Clear(true, 0, 0, 0);
        DRW_FrameDefaults();
        LDG_Draw(fraction);
        DEV_Device->EndScene();
        DEV_Device->Present();
    }
    os::OS_Sleep(25);
}
