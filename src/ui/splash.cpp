// ui/splash — the start-up splash screens.
//
// The loop owns the frame while it runs: pump, clock, input, draw, present, in that order. A
// frame in which the clock has nothing due, the device cannot draw or the scene cannot begin
// draws nothing and moves no timer. The pictures last 5 s of game time and fade in and out over
// half a second; the maker page runs on raw real time (its clock is re-smoothed every frame) and
// follows a fixed table: the backdrop fades in, dissolves into the moving pieces, the pieces
// settle into the logo, the backdrop covers them again and fades to black. A skip (left click,
// Escape, Enter, Space) is consumed, so it ends one phase only. The maker page is loaded into
// page set 0 before the page styles exist; it is emptied and its textures released when it ends.
#include "ui/splash.h"

#include <cmath>
#include <cstdio>

#include "core/appflags.h"
#include "core/clock.h"
#include "core/input.h"
#include "core/log.h"
#include "core/settings.h"
#include "data/lmo.h"
#include "platform/os/os.h"
#include "render/device.h"
#include "render/draw.h"
#include "render/screen.h"
#include "render/texture.h"
#include "ui/page.h"

SplashState SPLASH_State = {false, false, false, false, 1.0f, 1.0f, 0.5f, 0.0f, {}, 0};

namespace {

constexpr char kPre[] = "TEX_PRESPLASH";
constexpr char kPost[] = "TEX_POSTSPLASH";
constexpr char kMakerPage[] = "PAG_TAGLUMSPLASH";
constexpr char kBackdrop[] = "TEX_TAGLUMSPLASH03";
constexpr float kPictureSeconds = 5.0f;
constexpr float kDepth = 0.0004f;
constexpr float kHalfPi = 1.5707963f;

SPLASH_Pump g_pump = nullptr;

const int kSkipKeys[] = {INP_KEY_ESCAPE, INP_KEY_ENTER, INP_KEY_SPACE};

// A left click or one of the skip keys this frame; consumed, so it ends one phase only.
bool TakeSkip()
{
    bool skip = MOU_LeftPressed != 0;
    MOU_LeftPressed = 0;
    for (int k : kSkipKeys) {
        if (KEY_Pressed[k]) skip = true;
        KEY_Pressed[k] = 0;
    }
    return skip;
}

void LoadPicture(const char* name, bool* found, bool* exact)
{
    TEX_AddPointFilter(name);
    const int slot = LMO_Exists(name) ? LMO_LoadTexture(name) : 0;
    LMO_Release();
    float w = 0, h = 0;
    *found = slot != 0;
    *exact = *found && TEX_Size(slot, &w, &h) && w == 1024.0f && h == 768.0f;
}

// One frame of a full-screen picture; `timer` runs from 1 to 0 over five seconds.
void PictureStep(const char* name, float* timer, bool exact)
{
    if (*timer >= 1.0f) LOG_Write("Splash : %s", name);
    *timer -= TIM_GameDelta / kPictureSeconds;
    DRW_SetBlend(DRW_BLEND_OPAQUE);
    SCR_SetDepth(kDepth);
    float k = 1.0f;
    if (*timer < 0.1f) k = *timer / 0.1f;
    if (*timer > 0.9f) k = (1.0f - *timer) / 0.1f;
    k = k < 0.0f ? 0.0f : (k > 1.0f ? 1.0f : k);
    SCR_SetColour(0.5f * k, 0.5f * k, 0.5f * k, 1.0f);
    const int slot = TEX_Find(name);
    if (exact) {
        SCR_DrawImage(slot, false, true, false, false);
    } else {
        DRW_SetTexture(slot, 0);
        SCR_SetUV(0, 0, 1, 1);
        SCR_SetRect(0, 0, 1, 1);
        SCR_Draw();
    }
    if (TakeSkip()) {
        LOG_Write("Splash : %s skipped", name);
        *timer = 0.0f;
    }
}

// The maker's backdrop over the whole screen: opaque at brightness b, or blended at alpha a.
void DrawBackdrop(int blend, float brightness, float alpha)
{
    DRW_SetTexture(TEX_Find(kBackdrop), 0);
    DRW_SetBlend(blend);
    SCR_SetDepth(kDepth);
    SCR_SetColour(0.5f * brightness, 0.5f * brightness, 0.5f * brightness, alpha);
    SCR_SetUV(0, 0, 1, 1);
    SCR_SetRect(0, 0, 1, 1);
    SCR_Draw();
}

// Ten pieces at most: pictures "p10" and on would stand still in the page's own layout.
void RecordPieces()
{
    SplashState& s = SPLASH_State;
    if (s.pieceCount > 0) return;
    for (int j = 0; j < SPLASH_MaxPieces; ++j) {
        char name[16];
        std::snprintf(name, sizeof name, "p%d", j);
        const PagePicture* p = PAGE_FindPicture(name, 0);
        if (!p) break;
        s.pieces[s.pieceCount++] = {p->x, p->y, p->w, p->h, p->rotation};
    }
}

// The pieces drawn towards the centre at half size, turned and transparent at e = 0, in the
// page's own layout at e = 1; piece 3 never turns, the others the more the further they are.
void DrawPieces(float e)
{
    RecordPieces();
    const SplashState& s = SPLASH_State;
    const float grow = 0.5f + 0.5f * e, spread = 0.7f + 0.3f * e;
    for (int j = 0; j < s.pieceCount; ++j) {
        char name[16];
        std::snprintf(name, sizeof name, "p%d", j);
        PagePicture* p = PAGE_FindPicture(name, 0);
        if (!p) continue;
        const SplashPiece& o = s.pieces[j];
        p->w = o.w * grow;
        p->h = o.h * grow;
        p->rotation = o.rotation - ((float)(j - 3) / 3.0f) * (1.0f - e);
        p->x = 0.5f + (o.x - 0.5f) * spread;
        p->y = 0.5f + (o.y - 0.5f) * spread;
        p->alpha = e;
    }
    PAGE_SetTransform(0, 0, 0.9f * (0.8f + 0.2f * e), -0.03f * (1.0f - e), 0);
    PAGE_Run(0);
}

} // namespace

SplashLook SPLASH_Look(float t)
{
    if (t < 0.3f) return {t / 0.3f, 0.0f, false};
    if (t < 2.0f) return {1.0f, 1.0f - (t - 0.3f) / 1.7f, true};
    if (t < 4.2f) return {1.0f, 0.0f, true};
    if (t < 4.6f) return {1.0f, (t - 4.2f) / 0.4f, true};
    if (t < SPLASH_MakerDone) return {1.0f - (t - 4.6f) / 0.4f, 0.0f, false};
    return {0.0f, 0.0f, false};
}

void SPLASH_SetPump(SPLASH_Pump pump) { g_pump = pump; }

bool SPLASH_Wanted()
{
    if (CFG_Splash == 0) return false;
    if (CFG_Splash == 1) return true;
    return CFG_PlayArcade == 0 && !os::OS_ScriptRunning() && !os::OS_Recording();
}

bool SPLASH_MakerStep()
{
    SplashState& s = SPLASH_State;
    if (!LMO_Exists(kMakerPage)) {
        s.makerTime = SPLASH_MakerDone;
        return true;
    }
    TIM_Resmooth();
    s.makerTime += TIM_RealDelta;
    const float t = s.makerTime;
    const float e = std::sin((t / 3.0f < 1.0f ? t / 3.0f : 1.0f) * kHalfPi);

    PAGE_Load(kMakerPage, 0, true, false, false);   // once; later frames find it loaded
    if (PagePicture* back = PAGE_FindPicture("backdrop", 0)) back->hidden = 1;

    const bool skip = TakeSkip();
    if (skip) LOG_Write("Splash : %s skipped", kMakerPage);
    if (t >= SPLASH_MakerDone || skip) {
        s.makerTime = SPLASH_MakerDone;
        PAGE_Unload(0, true);
        return true;
    }
    const SplashLook look = SPLASH_Look(t);
    DrawBackdrop(DRW_BLEND_OPAQUE, look.backdrop, 1.0f);
    if (look.pieces) DrawPieces(e);
    if (look.overlay > 0.0f) DrawBackdrop(DRW_BLEND_ALPHATEST, 1.0f, look.overlay);
    return false;
}

bool SPLASH_Run()
{
    SplashState& s = SPLASH_State;
    if (!DEV_Device) return !APP_Quit;   // nothing to show them on (tools, tests without a device)
    LoadPicture(kPre, &s.preFound, &s.preExact);
    LoadPicture(kPost, &s.postFound, &s.postExact);
    TIM_Reset();
    s.wait = CFG_Windowed ? 0.5f : 2.0f;
    CUR_SetVisible(false);

    for (bool done = false; !done;) {
        if (g_pump) g_pump();
        if (APP_Quit) {
            // The window was closed: the page goes, start-up stops.
            if (s.makerTime < SPLASH_MakerDone && PAGE_Sets[0].name[0]) PAGE_Unload(0, true);
            return false;
        }
        if (!TIM_Update()) {
            TIM_WaitForFrame();   // nothing due yet: give the core back
            continue;
        }
        if (!TestRestore()) continue;
        INP_Update();
        INP_UpdateModifiers();
        if (DEV_Device->BeginScene() != gfx::GFX_OK) continue;
        DEV_SetViewport(-1, -1);
        DEV_Clear(true, 0, 0, 0);
        DRW_FrameDefaults();
        if (TIM_GameTime > s.wait) {
            if (s.preFound && s.preTimer > 0.0f) PictureStep(kPre, &s.preTimer, s.preExact);
            else if (s.makerTime < SPLASH_MakerDone) SPLASH_MakerStep();
            else if (s.postFound && s.postTimer > 0.0f) PictureStep(kPost, &s.postTimer, s.postExact);
            else done = true;   // this last frame is presented black
        }
        DEV_Device->EndScene();
        DEV_Present();
        INP_EndFrame();
    }
    CUR_SetVisible(true);
    return true;
}

void SPLASH_ResetForTests()
{
    SPLASH_State = SplashState{};
    SPLASH_State.preTimer = SPLASH_State.postTimer = 1.0f;
    SPLASH_State.wait = 0.5f;
}

void SPLASH_ReleasePictures()
{
    // Four 1024 x 768 pictures, shown once at start-up: about 12 MB the rest of the run never needs.
    const char* const names[] = {kPre, kPost, kBackdrop, "TEX_TAGLUMSPLASH01"};
    for (const char* name : names) {
        const int slot = TEX_Find(name);
        if (slot) TEX_Release(slot);
    }
}
