// game/startup — the start-up content load.
//
// Registers the content types that only the game knows of and opens every archive of the
// install folder. Level lists ("LED") are added before the archives are opened (their loader
// copies what it needs), particle effects ("PFX") after (kept: their module owns the bytes). A refused
// archive has already raised its report (which sets APP_Quit), so start-up simply stops. The
// splash screens follow (a window closed during them stops start-up too). Then the bulk load
// walks the main archive type by type: textures first, then materials, then meshes (whose
// parts name their materials), then effects, with the loading screen's bar following it; the
// coloured copies of a few effects are made from them. Last the first game mode is entered: the
// title, or with the developer switch #PLAYARCADE(d) in Config.txt an arcade game at difficulty d
// straight away. Depends on data/lmo, core/err, core/settings, game/mode and the render modules
// that own the loaders.
#include "game/startup.h"

#include "core/err.h"
#include "core/input.h"
#include "core/settings.h"
#include "data/lmo.h"
#include "game/levellist.h"
#include "game/loading.h"
#include "game/mode.h"
#include "render/material.h"
#include "render/pfx.h"
#include "render/texture.h"
#include "scene/engine.h"
#include "game/sfx.h"
#include "ui/font.h"
#include "ui/hiscore.h"
#include "ui/player.h"
#include "ui/splash.h"
#include "ui/widget.h"

namespace {
void PlayWidgetSound(const char* name) { SFX_Play(name); }
} // namespace

// The coloured effects are copies of a base effect with one material swapped.
void GAM_MakeColouredEffects()
{
    static const char* const kCopies[][4] = {
        {"PFX_GONE_RED", "PFX_GONE_GREEN", "MTL_PFX_RED", "MTL_PFX_GREEN"},
        {"PFX_GONE_RED", "PFX_GONE_BLUE", "MTL_PFX_RED", "MTL_PFX_BLUE"},
        {"PFX_GONE_RED", "PFX_GONE_YELLOW", "MTL_PFX_RED", "MTL_PFX_YELLOW"},
        {"PFX_GONE_RED", "PFX_GONE_PURPLE", "MTL_PFX_RED", "MTL_PFX_PURPLE"},
        {"PFX_FIREWORK01", "PFX_FIREWORK01A", "MTL_PFX_GREEN", "MTL_PFX_RED"},
        {"PFX_FIREWORK01", "PFX_FIREWORK01B", "MTL_PFX_GREEN", "MTL_PFX_BLUE"},
        {"PFX_FIREWORK01", "PFX_FIREWORK01C", "MTL_PFX_GREEN", "MTL_PFX_YELLOW"},
        {"PFX_FIREWORK01", "PFX_FIREWORK01D", "MTL_PFX_GREEN", "MTL_PFX_PURPLE"},
        {"PFX_FIREWORK02", "PFX_FIREWORK02A", "MTL_PFX_GREEN", "MTL_PFX_RED"},
        {"PFX_FIREWORK02", "PFX_FIREWORK02B", "MTL_PFX_GREEN", "MTL_PFX_BLUE"},
        {"PFX_FIREWORK02", "PFX_FIREWORK02C", "MTL_PFX_GREEN", "MTL_PFX_YELLOW"},
        {"PFX_FIREWORK02", "PFX_FIREWORK02D", "MTL_PFX_GREEN", "MTL_PFX_PURPLE"},
        {"PFX_SPRAY_RED", "PFX_SPRAY_GREEN", "MTL_PFX_RED", "MTL_PFX_GREEN"},
        {"PFX_SPRAY_RED", "PFX_SPRAY_BLUE", "MTL_PFX_RED", "MTL_PFX_BLUE"},
        {"PFX_SPRAY_RED", "PFX_SPRAY_YELLOW", "MTL_PFX_RED", "MTL_PFX_YELLOW"},
        {"PFX_SPRAY_RED", "PFX_SPRAY_PURPLE", "MTL_PFX_RED", "MTL_PFX_PURPLE"},
    };
    for (const auto& c : kCopies) PFX_Copy(c[0], c[1], c[2], c[3]);
}

bool GAM_StartupContentLoad()
{
    // The game's cursor rule first: the pointer shows over the splash and the loading bar.
    CUR_Init(nullptr);
    // The loading picture is drawn pixel for pixel, never blurred by filtering.
    TEX_AddPointFilter("TEX_LOADINGBACK");
    ERR_LogSupport();
    // The players: with none yet, the title opens on the welcome page.
    PLAYER_LoadAll();
    HISCORE_Installation();   // drawn and kept on the first run
    GAM_PlayerName = PLAYER_CurrentNameUtf8;
    if (!PLAYER_Current) PLAYER_Welcome = PLAYER_ScreenOpen = PLAYER_Count == 0;
    LMO_AddType("LED", SET_LoadListEntry, 0);
    if (!LMO_OpenAll()) return false;
    LMO_AddType("PFX", PFX_FromLmo, 0);   // the effect module keeps a checked copy

    ENG_RegisterLoaders();
    // The splash screens, before the bulk load: closing the window during them ends start-up.
    if (SPLASH_Wanted() && !SPLASH_Run()) return false;
    LMO_SetLoadingScreen(LDG_LoadTextures, LDG_ShowProgress);
    if (!LMO_LoadAll()) return false;
    SPLASH_ReleasePictures();   // the bulk load brought them in too; nothing shows them again
    MTL_LogAll();
    GAM_FindContent();   // by name once here, never while drawing

    // Menus: the widgets play their sounds by name and draw the font module's box panels.
    WID_SetSoundHook(PlayWidgetSound);
    FONT_SetPanelDrawer(WID_DrawPanel);
    WID_SetSounds("SND_UI_SELECT", "SND_UI_CLICK", "");

    GAM_MakeColouredEffects();

    GAM_Type = GAM_TYPE_NONE;
    if (CFG_PlayArcade >= 1 && CFG_PlayArcade <= 3) {
        GAM_ChooseArcade(CFG_PlayArcade);
        GAM_SetMode(GAM_MODE_PLAY);
    } else {
        GAM_SetMode(GAM_MODE_TITLE);
    }
    return true;
}
