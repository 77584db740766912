// pagesheet — draws every page of the archives through the engine's own page, widget and font
// code on the GL device, one picture per page, the pictures we judge the menus by.
//
// Usage: pagesheet INSTALLDIR OUTDIR WIDTH HEIGHT. Every "*.lmo" of INSTALLDIR is opened as the
// game opens them (the game's Zandor.lmo and, for the sheet, an archive holding the widget
// gallery), the main archive is bulk-loaded, the styles are read, and each "PAG_" entry is run
// for a second of frames with the mouse resting on its first push button (so a highlighted half
// shows) and written as OUTDIR/<CID>-<WIDTH>x<HEIGHT>.png. Bindings 1–4 hold a radio choice, two
// check boxes and a slider, as the gallery page expects. Exits non-zero when a page fails to
// load or draws nothing but its background.
// Depends on: the engine (ui/page, ui/widget, ui/font, game/title (the backdrop), render/*, data/lmo, platform/*), tools/sheet.
// Needs a display (Xvfb is fine).
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "core/appflags.h"
#include "core/clock.h"
#include "core/input.h"
#include "core/log.h"
#include "core/mem.h"
#include "core/settings.h"
#include "data/lmo.h"
#include "game/title.h"
#include "platform/gfx/gfx.h"
#include "platform/os/os.h"
#include "render/device.h"
#include "render/draw.h"
#include "render/screen.h"
#include "render/texture.h"
#include "scene/engine.h"
#include "sheet.h"
#include "ui/font.h"
#include "ui/lang.h"
#include "ui/page.h"
#include "ui/widget.h"

namespace {

constexpr uint32_t kBack = 0xFF1B2230u;

// The title's background, which the menus are drawn over in the game; the wall texture when
// the title picture is missing.
void DrawBackdrop(float t)
{
    if (TEX_Find("TEX_TITLE01") > 0) {
        TTL_DrawBackground();
        return;
    }
    DRW_SetBlend(0);
    DRW_SetTexture(TEX_Find("TEX_WALL01"), 0);
    SCR_SetRect(0, 0, 1, 1);
    SCR_SetDepth(0.9997f);
    SCR_SetUV(0.02f * t, 0, 3 + 0.02f * t, 2.25f);
    SCR_SetColour(0.22f, 0.24f, 0.3f, 1);
    SCR_Draw();
}

// Where the mouse rests: the first push button of the page, else outside every control.
void RestMouse(int set)
{
    MOU_X = MOU_Y = 0.995f;
    const PageSet& ps = PAGE_Sets[set];
    for (int i = 0; i < ps.textCount; ++i) {
        const PageText& t = ps.texts[i];
        if (t.id > 0 && t.value == 0 && t.style == 0) {
            MOU_X = t.x;
            MOU_Y = t.y;
            return;
        }
    }
}

// The language table and the fonts, as the game loads them after the archives.
bool LoadText()
{
    if (!LANG_Load()) return false;
    FONT_Init();
    FONT_SetPanelDrawer(WID_DrawPanel);
    return FONT_SlotLoaded(FONT_SLOT_GAME) && FONT_SlotLoaded(FONT_SLOT_ARIAL);
}

// Pixels where the page changed the picture: against the backdrop alone at the same moment.
int DrawnPixels(const std::vector<uint8_t>& page, const std::vector<uint8_t>& backdrop)
{
    int n = 0;
    for (size_t i = 0; i + 3 < page.size() && i + 3 < backdrop.size(); i += 4) {
        const int d = std::abs(page[i] - backdrop[i]) + std::abs(page[i + 1] - backdrop[i + 1]) +
                      std::abs(page[i + 2] - backdrop[i + 2]);
        n += d > 60;
    }
    return n;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 5) {
        fprintf(stderr, "usage: pagesheet INSTALLDIR OUTDIR WIDTH HEIGHT\n");
        return 2;
    }
    const std::string out = argv[2];
    CFG_Width = std::max(320, atoi(argv[3]));
    CFG_Height = std::max(240, atoi(argv[4]));
    APP_InstallDir = argv[1];
    APP_DataDir = out;
    LOG_Open();

    if (!SHEET_Open("pagesheet", "Zandor pages")) return 1;
    SCR_Init();
    INP_Init();
    ENG_RegisterLoaders();
    if (!LMO_OpenAll() || !LMO_LoadAll() || !LoadText()) {
        fprintf(stderr, "pagesheet: the archives of %s did not load (see %s/Log.txt)\n", argv[1], out.c_str());
        return 1;
    }
    TTL_FindContent();
    PAGE_LoadStyles();
    if (APP_Quit) {
        fprintf(stderr, "pagesheet: no page styles\n");
        return 1;
    }

    std::set<std::string> pages;
    for (int a = 0; a < LMO_ArchiveCount(); ++a)
        for (int e = 0; e < LMO_EntryCount(a); ++e)
            if (std::strncmp(LMO_EntryCID(a, e), "PAG_", 4) == 0) pages.insert(LMO_EntryCID(a, e));

    int32_t radio = 12, checked = 1, unchecked = 0;
    float slider = 0.7f;
    PAGE_BindValue(1, &radio);
    PAGE_BindValue(2, &checked);
    PAGE_BindValue(3, &unchecked);
    PAGE_BindData(4, &slider);

    bool ok = true;
    for (const std::string& name : pages) {
        PAGE_Clear(0);
        if (!PAGE_Load(name.c_str(), 0, true, false, false) || APP_Quit) {
            fprintf(stderr, "pagesheet: %s did not load\n", name.c_str());
            ok = false;
            continue;
        }
        WID_Reset();
        RestMouse(0);
        TIM_RealDelta = TIM_GameDelta = 1.0f / 60;
        std::vector<uint8_t> rgba;
        uint32_t W = 0, H = 0;
        for (int frame = 0; frame < 60; ++frame) {
            TIM_RealTime += TIM_RealDelta;
            TIM_GameTime += TIM_GameDelta;
            MEM_F_Reset();
            DEV_Device->BeginScene();
            DEV_Device->Clear(gfx::CLEAR_TARGET | gfx::CLEAR_ZBUFFER, kBack, 1.0f, 0);
            DRW_FrameDefaults();
            DrawBackdrop(TIM_RealTime);
            WID_BeginFrame();
            WID_State.caretBlink = 0.3f;   // the caret shows in the picture
            PAGE_Run(0);
            PAGE_Tick();
            DEV_Device->EndScene();
            if (frame == 59 && gfx::GFX_Failed(DEV_Device->ReadBackBuffer(&rgba, &W, &H))) {
                fprintf(stderr, "pagesheet: could not read the back buffer\n");
                return 1;
            }
            if (frame < 59) DEV_Present();
            INP_EndFrame();
        }
        // The backdrop alone, at the moment of the last frame.
        std::vector<uint8_t> bare;
        DEV_Device->BeginScene();
        DEV_Device->Clear(gfx::CLEAR_TARGET | gfx::CLEAR_ZBUFFER, kBack, 1.0f, 0);
        DRW_FrameDefaults();
        DrawBackdrop(TIM_RealTime);
        DEV_Device->EndScene();
        DEV_Device->ReadBackBuffer(&bare, &W, &H);
        DEV_Present();
        const int drawn = DrawnPixels(rgba, bare);
        const std::string path = out + "/" + name + "-" + argv[3] + "x" + argv[4] + ".png";
        if (!SHEET_WritePng(path, rgba, (int)W, (int)H)) {
            fprintf(stderr, "pagesheet: cannot write %s\n", path.c_str());
            return 1;
        }
        printf("pagesheet: %s -> %s (%d pixels drawn)\n", name.c_str(), path.c_str(), drawn);
        if (drawn < 500 && name != "PAG_STYLE") {
            fprintf(stderr, "pagesheet: %s drew almost nothing\n", name.c_str());
            ok = false;
        }
    }
    printf("pagesheet: %zu pages at %dx%d\n", pages.size(), CFG_Width, CFG_Height);
    return ok ? 0 : 1;
}
