// game/hud — the play overlay.
//
// Pause and results never stop the frame: they slow the game through TIM_Scale, so the blocks'
// behaviours keep their waits and the board eases to a standstill.
#include "game/hud.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "core/appflags.h"
#include "core/clock.h"
#include "core/input.h"
#include "core/math.h"
#include "game/arcade.h"
#include "game/block.h"
#include "game/camera.h"
#include "game/level.h"
#include "game/levellist.h"
#include "game/match.h"
#include "game/mode.h"
#include "game/play.h"
#include "game/sfx.h"
#include "render/draw.h"
#include "render/fx.h"
#include "render/screen.h"
#include "render/texture.h"
#include "render/view.h"
#include "ui/font.h"
#include "ui/page.h"
#include "ui/widget.h"
#include "ui/lang.h"
#include "ui/player.h"
#include "ui/setup.h"

uint8_t HUD_Paused = 0;
float HUD_PauseFade = 0.0f;
uint8_t HUD_InsFromPause = 0;
float HUD_ResultFade = 0.0f;
uint8_t HUD_MenuShown = 0;
uint8_t HUD_MenuClicked = 0;
int HUD_Best[4] = {0, 0, 0, 0};

namespace {

int g_pointerTexture = 0;   // "TEX_POINTER", looked up once per content load

constexpr float kPauseSeconds = 0.3f;    // the pause fade's length in real time
constexpr float kResultSeconds = 3.5f;   // a result message fades in and out over this
constexpr float kDarkening = 0.3f;       // the pause darkens the screen this much at most
constexpr float kDarkDepth = 0.01f;      // in front of the board, behind the pause page

// The pause page "PAG_APAUSE" at an alpha: its result (0 none, 1 resume, 2 video set-up,
// 3 quit to the title, 4 restart, 5 instructions).
int RunPausePage(float alpha)
{
    PAGE_SetFade(alpha);
    const int result = PAGE_Show("PAG_APAUSE", true);
    PAGE_Tick();
    return result;
}

// The MENU button at the bottom right: true when it was clicked.
bool RunMenuButton()
{
    WID_SetScale(0.4f);
    WID_SetAlpha(1.0f);
    return WID_Button(nullptr, 1, "T_MENU", 0.929f, 0.95f, 0);
}

// Pausing on focus loss takes the moment the focus goes: a window that never had it (a bare X
// server, a window manager that does not give it) plays on instead of pausing for ever.
bool g_hadFocus = false;

bool FocusLost()
{
    const bool lost = g_hadFocus && !APP_Focused;
    g_hadFocus = APP_Focused != 0;
    return lost;
}

void TogglePause()
{
    SFX_Play("SND_UI_CLICK");
    if (SETUP_IsOpen()) SETUP_Open(false);   // closed and saved; the game goes on
    HUD_Paused = HUD_Paused ? 0 : 1;
}

// The level keeps the view the player had: a restarted level starts from it.
void KeepCameraForLevel()
{
    LEV_Level.cameraA = CAM_Angle;
    LEV_Level.cameraB = CAM_Eye.z;
}

void DrawScoreLine(const char* label, int value, float top)
{
    FONT_SetBox(0.02f, top, 1.0f, 1.0f);
    FONT_SetColour(0.6f, 0.6f, 0.6f);
    FONT_DrawText(label, 1.0f, 0.375f, 0.51f, 'l');
    char number[16];
    std::snprintf(number, sizeof number, "%d", value);
    FONT_SetBox(0.017f, top + 0.037f, 1.0f, 1.0f);
    FONT_SetColour(1.0f, 1.0f, 1.0f);
    FONT_DrawText(number, 0.84f, 0.6f, 0.928f, 'l');
}

// A level set's game: which board of how many, and the board's time left, at the top left.
void SetBoardPanel()
{
    char text[32];
    std::snprintf(text, sizeof text, "%d", GAM_ArcadeIndex + 1);
    LANG_SetVariable(0, text);
    std::snprintf(text, sizeof text, "%d", SET_PlayCount());
    LANG_SetVariable(1, text);
    const int left = (int)std::ceil(LEV_TimeLeft);
    std::snprintf(text, sizeof text, "%d:%02d", left / 60, left % 60);
    FONT_SetBox(0.02f, 0.02f, 1.0f, 1.0f);
    FONT_SetColour(0.6f, 0.6f, 0.6f);
    FONT_DrawText("T_BOARDOF", 1.0f, 0.375f, 0.51f, 'l');
    FONT_SetBox(0.017f, 0.057f, 1.0f, 1.0f);
    FONT_SetColour(0.5f, 0.5f, 0.5f);
    FONT_DrawText(text, 0.84f, 0.6f, 0.928f, 'l');
}

void MenuButton()
{
    HUD_MenuClicked = 0;
    if (HUD_MenuShown && RunMenuButton()) HUD_MenuClicked = 1;
}

// The pointer hint: shown once a block has been held for half a second, fading in and out in
// 0.2 s; −0.01 when hidden so that the first frame of a fade-in is still nothing.
constexpr float kHintDelay = 0.5f;
constexpr float kHintFade = 0.2f;
float g_hintAlpha = -0.01f;
float g_holdTime = 0.0f;

// One strip of "TEX_POINTER" from the block's centre towards a point, the arrow pointing out.
void HintStrip(const Vec3& from, const Vec3& to, float grey, float alpha, float scale)
{
    SCR_Line(from.x, from.y, to.x, to.y, 0.015f);
    SCR_SetUVRotated(0.0f, 0.0f, 1.0f, 1.0f);
    if (scale != 1.0f)
        SCR_Scale(scale, from.x + 0.3f * (to.x - from.x), from.y + 0.3f * (to.y - from.y));
    SCR_SetDepth(0.0005f);
    SCR_SetColour(grey, grey, grey, alpha);
    SCR_Draw();
}

} // namespace

void HUD_Reset()
{
    HUD_Paused = 0;
    HUD_PauseFade = 0.0f;
    HUD_InsFromPause = 0;
    HUD_ResultFade = 0.0f;
    HUD_MenuShown = 0;
    HUD_MenuClicked = 0;
    g_hadFocus = false;
    g_hintAlpha = -0.01f;
    g_holdTime = 0.0f;
}

bool HUD_SceneFrozen()
{
    // The game clock stands (the behaviours see no time pass, no block can be picked) and no
    // page of the options or instructions is over the board. The view may still move (a
    // shake easing out): the still is taken again whenever it does.
    return GAM_Mode == GAM_MODE_PLAY && HUD_Paused && HUD_PauseFade >= 1.0f && TIM_Scale == 0.0f &&
           !HUD_InsFromPause && HUD_ResultFade == 0.0f && ARC_BoardState == ARC_PLAYING && !SETUP_IsOpen() &&
           !GAM_LevelFading();
}

void HUD_Update()
{
    // The toggle: Escape, last frame's MENU click, or the window losing the focus while playing.
    // Not while a result shows, nor while the instructions opened from the pause page are up.
    const bool menuClicked = HUD_MenuClicked != 0;
    const bool focusLost = FocusLost();
    HUD_MenuShown = 0;
    if (HUD_ResultFade == 0.0f && GAM_Mode == GAM_MODE_PLAY && !HUD_InsFromPause) {
        HUD_MenuShown = 1;
        // Over the options page Escape closes the page and leaves the game paused.
        const bool escape = KEY_Pressed[INP_KEY_ESCAPE] && !SETUP_IsOpen();
        if (escape || menuClicked || (focusLost && !HUD_Paused))
            TogglePause();
    }
    HUD_Results();
    HUD_ScorePanel();
    // A level-up's overlay: two seconds of game time later the burst of drops starts.
    if (ARC_LevelUpTimer > 0.0f) {
        ARC_LevelUpTimer -= 0.5f * TIM_GameDelta;
        if (ARC_LevelUpTimer <= 0.0f) {
            ARC_LevelUpTimer = 0.0f;
            ARC_BurstSignal = 1.0f;
            SFX_Play("SND_PANIC");
        }
    }
    HUD_Pause();
}

void HUD_Pause()
{
    const float step = TIM_RealDelta / kPauseSeconds;
    HUD_PauseFade = std::clamp(HUD_PauseFade + (HUD_Paused ? step : -step), 0.0f, 1.0f);
    TIM_Scale = 1.0f - HUD_PauseFade;
    if (HUD_InsFromPause) {
        TIM_Scale = 0.0f;
        MOU_LeftDown = MOU_LeftPressed = 0;
        MOU_RightDown = MOU_RightPressed = 0;
    }
    if (HUD_PauseFade == 0.0f) return;
    FX_DrawLevel(kDarkening * HUD_PauseFade, kDarkDepth);
    // The options page shows in place of the pause page; the play clock is left alone when it
    // closes, so a visit to it changes nothing in the game underneath.
    if (SETUP_IsOpen()) SETUP_Run();
    else HUD_ApplyPauseResult(RunPausePage(HUD_PauseFade));
}

void HUD_ApplyPauseResult(int result)
{
    switch (result) {
    case 1:   // resume
        HUD_Paused = 0;
        TIM_Scale = 1.0f;
        break;
    case 3:   // quit to the title through the fade
        HUD_Paused = 0;
        GAM_RequestMode(GAM_MODE_TITLE);
        break;
    case 4:   // restart the level, keeping the view
        KeepCameraForLevel();
        HUD_Paused = 0;
        ARC_BoardState = ARC_RESTARTING;
        break;
    case 5:   // the instructions, returning to play
        HUD_InsFromPause = 1;
        GAM_ShowInstructions(true);   // the board stays as it is underneath
        break;
    case 2:   // the options page, in place of the pause page
        SETUP_Open(true);
        break;
    default:
        break;
    }
}

void HUD_Results()
{
    const int state = ARC_BoardState;
    if (state == ARC_PLAYING || state == ARC_HANDED_BACK) {
        // A message fading back out: the game speeds up again as it goes.
        if (HUD_ResultFade > 0.0f) {
            HUD_ResultFade -= 2.0f * TIM_RealDelta;
            if (HUD_ResultFade <= 0.0f) {
                HUD_ResultFade = 0.0f;
                TIM_Scale = 1.0f;
            }
            TIM_Scale = 1.0f - HUD_ResultFade;
        }
        return;
    }
    HUD_ResultFade += TIM_RealDelta / kResultSeconds;
    const bool lastBoard = GAM_ArcadeIndex + 1 >= SET_PlayCount();
    if (HUD_ResultFade >= 1.0f) {
        HUD_ResultFade = 1.0f;
        if (state == ARC_RESTARTING) {
            ARC_BoardState = ARC_PLAYING;
            LVL_Start(-1, false);
        } else if (state == ARC_NEXT_BOARD && !lastBoard) {
            // The set's next board, filled afresh; the score carries on.
            ARC_BoardState = ARC_PLAYING;
            SET_CurrentLevel = ++GAM_ArcadeIndex;
            if (!LVL_Start(GAM_ArcadeIndex, false)) GAM_SetMode(GAM_MODE_TITLE);
        } else {
            // A lost arcade game goes back to the title; nothing more is drawn this frame.
            KeepCameraForLevel();
            ARC_BoardState = ARC_HANDED_BACK;
            GAM_SetMode(GAM_MODE_TITLE);
            GAM_ModeTime = 0.0f;
            return;
        }
        GAM_ModeTime = 0.0f;
    }
    const char* message = state == ARC_RESTARTING ? "T_RESTARTING"
                          : state == ARC_NEXT_BOARD ? (lastBoard ? "T_SETDONE" : "T_NEXTBOARD")
                                                    : nullptr;
    if (!message) return;
    FONT_SetBox(0.0f, 0.4f, 1.0f, 1.0f);
    if (state == ARC_RESTARTING) FONT_SetColour(128.0f / 255.0f, 0.0f, 0.0f);
    else FONT_SetColour(0.62f, 0.52f, 0.26f);
    FONT_DrawText(message, std::sin(MTH_PI * HUD_ResultFade), 1.0f, 1.6f, 'c');
}

void HUD_ScorePanel()
{
    MenuButton();
    if (GAM_Type != GAM_TYPE_ARCADE || ARC_Difficulty < 1 || ARC_Difficulty > 3) return;
    const int score = SCORE_Score;
    // The current player's best for this difficulty; without a player, this session's.
    int& best = PLAYER_Current ? PLAYER_Current->best[ARC_Difficulty - 1] : HUD_Best[ARC_Difficulty];
    if (score > best) best = score;
    if (best == 0) {
        DrawScoreLine("T_SCORE", score, 0.916f);
    } else if (best == score) {
        DrawScoreLine("T_NEWHIGHSCORE", best, 0.916f);
    } else {
        DrawScoreLine("T_SCORE", score, 0.806f);
        DrawScoreLine("T_HIGHSCORE", best, 0.916f);
    }
    if (SET_Playing >= 0) SetBoardPanel();
}

float HUD_HintAlpha() { return g_hintAlpha; }

void HUD_FindContent() { g_pointerTexture = TEX_Find("TEX_POINTER"); }

void HUD_PointerHint()
{
    const bool holding = GAM_Mode == GAM_MODE_PLAY && !HUD_Paused && HUD_ResultFade == 0.0f &&
                         MOU_LeftDown && BLK_HeldObject != nullptr && PLAYER_HintsOn();
    g_holdTime = holding ? g_holdTime + TIM_RealDelta : 0.0f;
    const float step = TIM_RealDelta / kHintFade;
    g_hintAlpha = g_holdTime > kHintDelay ? std::min(1.0f, g_hintAlpha + step)
                                          : std::max(-0.01f, g_hintAlpha - step);
    if (g_hintAlpha <= 0.0f || MOU_Outside || !BLK_HeldObject) return;
    const int slot = g_pointerTexture;
    if (slot <= 0) return;

    const Vec3 p = BLK_HeldObject->position;
    const Vec3 centre = MTH_WorldToScreenFrac(Vec3{p.x, p.y, p.z + 0.5f});
    struct Way { float dx, dy; int bit; };
    static constexpr Way kWays[4] = {
        {0.6f, 0.0f, BLK_MASK_PX}, {-0.6f, 0.0f, BLK_MASK_MX},
        {0.0f, 0.6f, BLK_MASK_PY}, {0.0f, -0.6f, BLK_MASK_MY},
    };
    Vec3 ends[4];
    for (int i = 0; i < 4; i++)
        ends[i] = MTH_WorldToScreenFrac(Vec3{p.x + kWays[i].dx, p.y + kWays[i].dy, p.z + 0.5f});
    DRW_SetTexture(slot, 0);
    DRW_SetBlend(DRW_BLEND_ALPHATEST);
    // A dark outline in every direction, then a light arrow where the block may go.
    for (const Vec3& end : ends) HintStrip(centre, end, 0.0f, 0.8f * g_hintAlpha, 1.4f);
    for (int i = 0; i < 4; i++)
        if (BLK_MoveMask & kWays[i].bit) HintStrip(centre, ends[i], 0.5f, g_hintAlpha, 1.0f);
}
