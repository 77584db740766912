// game/mode — the game mode: entry actions, changes through a fade to black, the per-frame
// update and drawing by mode, the arcade choice, and the start and stop of play.
//
// Depends on game/play (level start), game/arcade, game/match (score), game/board, game/block,
// game/hud, game/camera, game/sfx, game/levellist, scene/object, render/fx (fades),
// render/mesh, render/material, render/draw, render/texture, core/input, core/log and core/clock.
// A requested change waits for the fade to reach black; while it waits, clicks are swallowed
// and the game runs at full speed. One request at a time: a second while one waits is ignored.
#include "game/mode.h"

#include <cmath>
#include <cstdio>

#include "audio/music.h"
#include "audio/sound.h"
#include "core/appflags.h"
#include "core/clock.h"
#include "core/input.h"
#include "core/log.h"
#include "core/settings.h"
#include "game/arcade.h"
#include "game/block.h"
#include "game/board.h"
#include "game/camera.h"
#include "game/hud.h"
#include "game/levellist.h"
#include "game/match.h"
#include "game/play.h"
#include "game/sfx.h"
#include "game/title.h"
#include "render/draw.h"
#include "render/fx.h"
#include "render/material.h"
#include "ui/player.h"
#include "ui/setup.h"
#include "render/mesh.h"
#include "render/pfx.h"
#include "render/screen.h"
#include "render/still.h"
#include "render/texture.h"
#include "render/view.h"
#include "ui/font.h"
#include "ui/hiscore.h"
#include "ui/lang.h"
#include "ui/page.h"
#include "ui/widget.h"
#include "scene/object.h"

int GAM_Mode = GAM_MODE_NONE;
float GAM_ModeTime = 0.0f;
int GAM_Type = GAM_TYPE_NONE;
int GAM_FillLayers = 3;
int GAM_ArcadeIndex = 0;
float GAM_Scroll = 0.0f;
uint8_t GAM_PlayAfterInstructions = 0;

namespace {

int g_pending = 0;   // the mode a fade is leading to; 0 none

void FadeIn() { FX_SetFade(0.0f, 1.0f, GAM_FadeSeconds); }

// The title background: two drifting layers of "TEX_TITLEBACK", the second multiplied into the
// first (twice, so grey stays grey). Nothing when the texture is not in the archives.
int g_titleBack = 0;   // "TEX_TITLEBACK", looked up once per content load

void DrawTitleBack()
{
    const int slot = g_titleBack;
    if (slot <= 0) return;
    const float t = GAM_ModeTime;
    const uint32_t wasAddress = DRW_GetAddress();
    DRW_SetAddress(0);
    DRW_SetTexture(slot, 0);
    SCR_SetRect(0, 0, 1, 1);
    SCR_SetDepth(0.9997f);
    SCR_SetColour(0.5f, 0.5f, 0.5f, 1.0f);
    DRW_SetBlend(DRW_BLEND_OPAQUE);
    SCR_SetUV(0.1f * t, 0.02f * t, 1.0f + 0.1f * t, 1.0f + 0.02f * t);
    SCR_Draw();
    DRW_SetBlend(DRW_BLEND_MULTIPLY2X);
    SCR_SetUV(0.04f * t, -0.2f * t, 1.0f + 0.04f * t, 1.0f - 0.2f * t);
    SCR_Draw();
    DRW_SetAddress(wasAddress);
}

// The title page and what its buttons do. A click anywhere restarts the mode's clock.
void TitlePage()
{
    if (PageText* welcome = PAGE_FindText("welcome", 0)) {
        const char* name = GAM_PlayerName ? GAM_PlayerName() : "";
        if (name && name[0]) {
            LANG_SetVariable(0, name);
            PAGE_SetText(welcome, "T_WELCOME");
        } else {
            PAGE_SetText(welcome, "");
        }
    }
    const int result = PAGE_Show("PAG_TITLE", true);
    PAGE_Tick();
    if (MOU_LeftPressed) GAM_ModeTime = 0.0f;
    GAM_TitleResult(result);
}

// The level-set choice: every set offered with its name, description and size; the chosen
// set and a difficulty start an arcade game on its boards. Escape or Back return to the title.
int g_setChoice = 1;       // 1 + index into the choice list
int g_setDifficulty = 1;

void LevelSetPage()
{
    WID_DrawPanel(WID_PANEL_DIALOG, 0.14f, 0.08f, 0.86f, 0.92f, 1.0f);
    FONT_SetBox(0.0f, 0.13f, 1.0f, 0.2f);
    FONT_SetColour(0.62f, 0.52f, 0.26f);
    FONT_DrawText("T_SETS_TITLE", 1.0f, 1.55f, 1.9f, 'c');
    if (KEY_Pressed[INP_KEY_ESCAPE]) {
        GAM_SetMode(GAM_MODE_TITLE);
        return;
    }
    if (SET_ChoiceCount == 0) {
        FONT_SetBox(0.2f, 0.45f, 0.8f, 0.55f);
        FONT_SetColour(0.5f, 0.5f, 0.5f);
        FONT_DrawText("T_SETS_NONE", 1.0f, 0.6f, 0.7f, 'c');
    }
    if (g_setChoice < 1 || g_setChoice > SET_ChoiceCount) g_setChoice = 1;
    char text[16];
    for (int i = 0; i < SET_ChoiceCount && i < 6; i++) {
        const LevelSet& set = SET_Sets[SET_Choice[i]];
        const float y = 0.26f + i * 0.1f;
        WID_SetScale(0.7f);
        WID_Button(&g_setChoice, i + 1, set.name ? set.name : set.source, 0.33f, y, 0);
        std::snprintf(text, sizeof text, "%d", set.levelCount);
        LANG_SetVariable(0, text);
        FONT_SetBox(0.46f, y - 0.035f, 0.83f, y + 0.035f);
        FONT_SetColour(0.46f, 0.46f, 0.47f);
        FONT_Select(2);
        FONT_DrawText(set.description ? set.description : "T_SETS_BOARDS", 1.0f, 0.55f, 0.62f, 'l');
    }
    static const char* const kLevels[3] = {"T_TTL_EASY", "T_TTL_MEDIUM", "T_TTL_HARD"};
    for (int d = 1; d <= 3; d++) {
        WID_SetScale(0.7f);
        WID_Button(&g_setDifficulty, d, kLevels[d - 1], 0.5f + (d - 2) * 0.14f, 0.74f, 0);
    }
    WID_SetScale(0.75f);
    WID_SetGreyed(SET_ChoiceCount == 0, false);
    if (WID_Button(nullptr, 1, "T_SETS_PLAY", 0.42f, 0.84f, INP_KEY_ENTER) && SET_ChoiceCount > 0) {
        GAM_ChooseSet(SET_Choice[g_setChoice - 1], g_setDifficulty);
        GAM_RequestMode(GAM_MODE_PLAY);
    }
    WID_SetGreyed(false, false);
    WID_SetScale(0.75f);
    if (WID_Button(nullptr, 2, "T_SETS_BACK", 0.58f, 0.84f, 0)) GAM_SetMode(GAM_MODE_TITLE);
}

void EnterMode(int mode, int previous)
{
    switch (mode) {
    case GAM_MODE_TITLE:
        ARC_BoardState = ARC_PLAYING;
        ARC_GameOver = 0;
        ARC_PanicMeter = 0.0f;
        ARC_Countdown = 0.0f;
        if (previous != GAM_MODE_TITLE) MUSIC_Select("MUS_TITLE", true);
        SCORE_Score = 0;
        if (previous != GAM_MODE_TITLEBACK) FadeIn();
        break;
    case GAM_MODE_PLAY:
        MUSIC_Select("MUS_ARCADE", true);
        if (!LVL_Start(GAM_ArcadeIndex, false)) {
            // A level that cannot be built leaves nothing to play: back to the title.
            LOG_Write("Arcade level %d could not be started", GAM_ArcadeIndex);
            GAM_SetMode(GAM_MODE_TITLE);
            return;
        }
        FadeIn();
        break;
    case GAM_MODE_TITLEBACK:
        GAM_StopPlay();
        MUSIC_Select("MUS_TITLE", true);
        break;
    case GAM_MODE_LEVELSETS:
        SET_BuildChoiceList();
        break;
    case GAM_MODE_SCORES:
        HISCORE_Enter();   // the current player's bests, pending
        break;
    default:
        break;
    }
}

} // namespace

void GAM_Reset()
{
    GAM_Mode = GAM_MODE_NONE;
    GAM_ModeTime = 0.0f;
    GAM_Type = GAM_TYPE_NONE;
    GAM_FillLayers = 3;
    GAM_ArcadeIndex = 0;
    GAM_Scroll = 0.0f;
    g_pending = 0;
}

void GAM_SetMode(int mode)
{
    const int previous = GAM_Mode;
    if (mode == previous) {
        // Staying in the mode keeps its board: nothing would build it again. A screen left
        // black by a fade still comes back.
        LOG_Write("GameMode = %d", mode);
        g_pending = 0;
        if (FX_IsFadedOut()) FadeIn();
        return;
    }
    // The board's behaviour objects go; leaving play takes every object with it.
    if (previous == GAM_MODE_PLAY) {
        OBJ_DestroyAll();
    } else {
        BLK_KillAll();
        BRD_KillTiles();
    }
    SFX_ClearEffects();
    LOG_Write("GameMode = %d", mode);

    // Leaving play saves the current player's profile (best scores, volumes).
    if (previous == GAM_MODE_PLAY) PLAYER_SaveOnLeavingPlay();
    GAM_ModeTime = 0.0f;
    GAM_Mode = mode;
    // A direct change ends a request that was waiting; left pending it would swallow every
    // click and refuse every later request.
    g_pending = 0;
    // The widgets are reset and begin a new frame here, with the widget module.
    if (FX_IsFadedOut()) FadeIn();
    EnterMode(mode, previous);
}

void GAM_RequestMode(int mode)
{
    if (g_pending != 0) return;
    g_pending = mode;
    FX_SetFade(1.0f, 0.0f, GAM_FadeSeconds);
}

bool GAM_RequestPending() { return g_pending != 0; }

const char* (*GAM_PlayerName)() = nullptr;

void GAM_TitleResult(int result)
{
    switch (result) {
    case 1: case 2: case 3:
        GAM_ChooseArcade(result);
        GAM_RequestMode(GAM_MODE_PLAY);
        break;
    case 4: SETUP_Open(true); break;   // the options page, in place of the title page
    case 5: GAM_ShowInstructions(false); break;
    case 6: APP_Quit = 1; break;
    case 7: GAM_SetMode(GAM_MODE_LEVELSETS); break;
    case 10: GAM_SetMode(GAM_MODE_TITLEBACK); break;
    case 11: PLAYER_ScreenOpen = 1; break;   // the players page
    case 12: GAM_SetMode(GAM_MODE_SCORES); break;
    default: break;
    }
}

// The instructions are a mode of their own but not a change of game: entered and left directly,
// without entry actions, so a board paused underneath is still there when they close.
void GAM_ShowInstructions(bool backToPlay)
{
    GAM_PlayAfterInstructions = backToPlay ? 1 : 0;
    GAM_Mode = GAM_MODE_INSTRUCTIONS;
    GAM_ModeTime = 0.0f;
}

void GAM_InstructionsDone()
{
    GAM_ModeTime = 0.0f;
    GAM_Mode = GAM_PlayAfterInstructions ? GAM_MODE_PLAY : GAM_MODE_TITLE;
    if (GAM_Mode == GAM_MODE_PLAY) HUD_InsFromPause = 0;
}

void GAM_ChooseArcade(int difficulty)
{
    if (difficulty < 1 || difficulty > 3) {
        LOG_Write("GAM_ChooseArcade : no difficulty %d", difficulty);
        return;
    }
    GAM_Type = GAM_TYPE_ARCADE;
    ARC_StartGame(difficulty);
    GAM_FillLayers = 2 + difficulty;
    GAM_ArcadeIndex = 0;
    SET_Playing = -1;
}

void GAM_ChooseSet(int set, int difficulty)
{
    if (difficulty < 1 || difficulty > 3) {
        LOG_Write("GAM_ChooseSet : no difficulty %d", difficulty);
        return;
    }
    if (set < 0 || set >= SET_SetCount || SET_Sets[set].levelCount == 0) {
        LOG_Write("GAM_ChooseSet : no level set %d", set);
        return;
    }
    GAM_ChooseArcade(difficulty);
    SET_Playing = set;
    SET_CurrentSet = set;
    SET_CurrentLevel = 0;
}

void GAM_Update()
{
    const float s = -0.5f * TIM_GameTime;
    GAM_Scroll = s - std::floor(s);
    if (!(GAM_Scroll >= 0.0f && GAM_Scroll < 1.0f)) GAM_Scroll = 0.0f;

    GAM_ModeTime += GAM_Mode == GAM_MODE_PLAY ? TIM_GameDelta : TIM_RealDelta;

    if (g_pending == 0) return;
    TIM_Scale = 1.0f;
    MOU_LeftDown = MOU_LeftPressed = 0;
    MOU_RightDown = MOU_RightPressed = 0;
    if (FX_FadeRunning()) return;
    if (FX_IsFadedOut()) {
        const int mode = g_pending;
        g_pending = 0;
        GAM_SetMode(mode);
    } else {
        // Another fade took the screen back before it went black: fade out again.
        FX_SetFade(1.0f, 0.0f, GAM_FadeSeconds);
    }
}

void GAM_DrawScene()
{
    // Fully paused, the scene stands still: drawn once more and kept, its picture is shown in
    // its place until the pause ends, the view moves or another page takes over.
    const bool frozen = HUD_SceneFrozen();
    if (frozen && STILL_Draw()) {
        MTL_DropBatches();   // what the behaviours queued meanwhile is in the picture already
        MTL_Flush();         // nothing left to draw: only the state a flush leaves
        return;
    }
    if (GAM_Mode == GAM_MODE_PLAY) {
        BLK_CoverHidden(CAM_Eye);   // blocks buried in a crowded board cost nothing to leave out
        OBJ_DrawAll();
        BLK_Uncover();
    }
    PFX_Draw();
    // The opaque scene before the arena around it: the depth test then drops the arena's pixels
    // the board and blocks hide, which a software rasteriser would otherwise shade in full.
    // Effects and blended materials still come after the arena.
    MTL_FlushBefore(MTL_FxOrder);
    ARENA_Draw();
    MTL_Flush();
    if (frozen) STILL_Capture();
    else STILL_Forget();
}

void GAM_Draw()
{
    WID_SetPanelScroll(GAM_Scroll);
    WID_BeginFrame();

    switch (GAM_Mode) {
    case GAM_MODE_PLAY:
        ARC_BoardTick();
        HUD_Update();
        break;
    case GAM_MODE_TITLEBACK:
        DrawTitleBack();
        break;
    case GAM_MODE_TITLE:
        TTL_DrawBackground();
        if (PLAYER_ScreenOpen) {   // the profile pages, until a player is chosen
            if (PLAYER_Screen()) PLAYER_ScreenOpen = 0;
            PAGE_Tick();
        } else if (SETUP_IsOpen()) {   // the options page, until it closes
            if (SETUP_Run()) GAM_ModeTime = 0.0f;
        } else if (CFG_ShowPage[0]) {   // the developer switch #SHOWPAGE: one page over the background
            const int id = PAGE_Show(CFG_ShowPage, true);
            if (id) LOG_Write("%s : control %d activated", CFG_ShowPage, id);
            PAGE_Tick();
        } else {
            TitlePage();
        }
        break;
    case GAM_MODE_INSTRUCTIONS:
        TTL_DrawBackground();
        if (PAGE_Show("PAG_INS01", true) == 1 || KEY_Pressed[INP_KEY_ESCAPE]) GAM_InstructionsDone();
        PAGE_Tick();
        break;
    case GAM_MODE_LEVELSETS:
        TTL_DrawBackground();
        LevelSetPage();
        break;
    case GAM_MODE_SCORES:
        TTL_DrawBackground();
        if (HISCORE_Screen(true)) {   // back to the title directly, its music still playing
            MUSIC_Select("MUS_TITLE", true);
            GAM_ModeTime = 0.0f;
            GAM_Mode = GAM_MODE_TITLE;
        }
        PAGE_Tick();
        break;
    default:
        break;
    }

    FX_DrawScreenEffects();
    LOG_CheckShortcut();
    HUD_PointerHint();
}

void GAM_FindContent()
{
    g_titleBack = TEX_Find("TEX_TITLEBACK");
    ARENA_FindContent();
    HUD_FindContent();
    TTL_FindContent();
    BLK_SetColourModels();
}

void GAM_StartPlay() { CAM_Reset(); }

void GAM_StopPlay()
{
    OBJ_DestroyAll();
    SFX_ClearEffects();
    SOUND_StopGameSounds();   // interface sounds and music go on
    MESH_FreeCopies();
    CAM_Reset();
}

bool GAM_LevelFading() { return g_pending != 0 || FX_FadeRunning(); }
