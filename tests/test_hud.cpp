// The play overlay: the pause toggle (Escape, focus loss, MENU) with its fade slowing the game
// through TIM_Scale, the pause page's results, the level-up count-down that starts a burst, the
// score panel's three cases, and the lost game handed back to the title.
#include <gtest/gtest.h>

#include <string>

#include "core/appflags.h"
#include "core/clock.h"
#include "core/input.h"
#include "game/arcade.h"
#include "game/block.h"
#include "game/hud.h"
#include "game/match.h"
#include "game/mode.h"
#include "game/sfx.h"
#include "render/fx.h"
#include "render_fixture.h"
#include "scene/object.h"
#include "ui/font.h"

namespace {

// A 1 × 1 24-bit BMP: enough for a texture slot to exist.
const uint8_t kTinyBmp[] = {
    'B', 'M', 58, 0, 0, 0, 0, 0, 0, 0, 54, 0, 0, 0, 40, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 24, 0,
    0, 0, 0, 0, 4, 0, 0, 0, 0x13, 0x0B, 0, 0, 0x13, 0x0B, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
    0x80, 0x80, 0x80, 0};

class HudTest : public RenderTest {
protected:
    void SetUp() override
    {
        StartRender("hud");
        CFG_Width = 800;
        CFG_Height = 600;
        OBJ_InitLists();
        FX_Init();
        INP_Init();
        HUD_Reset();
        GAM_Reset();
        SFX_ResetCounts();
        APP_Focused = 1;
        GAM_Mode = GAM_MODE_PLAY;
        GAM_Type = GAM_TYPE_ARCADE;
        ARC_Difficulty = 1;
        ARC_BoardState = ARC_PLAYING;
        ARC_LevelUpTimer = 0.0f;
        ARC_BurstSignal = 0.0f;
        HUD_Best[1] = 0;
        SCORE_Score = 0;
        TIM_Scale = 1.0f;
    }
    void TearDown() override
    {
        OBJ_DestroyAll();
        GAM_Reset();
        HUD_Reset();
        FX_Init();
        INP_Init();
        APP_Focused = 0;
        ARC_BoardState = ARC_PLAYING;
        TIM_Scale = 1.0f;
        StopRender();
    }
    // One overlay frame of dt real seconds, with Escape pressed in it or not.
    static void Frame(float dt = 0.05f, bool escape = false)
    {
        KEY_Pressed[INP_KEY_ESCAPE] = escape ? 1 : 0;
        TIM_RealDelta = dt;
        TIM_GameDelta = TIM_Scale * dt;
        HUD_Update();
        KEY_Pressed[INP_KEY_ESCAPE] = 0;
    }
};

} // namespace

TEST_F(HudTest, EscapePausesThroughAFadeThatSlowsTheGameAndEscapeResumes)
{
    Frame();
    EXPECT_FALSE(HUD_Paused);
    EXPECT_FLOAT_EQ(TIM_Scale, 1.0f);
    Frame(0.05f, true);
    EXPECT_TRUE(HUD_Paused);
    EXPECT_EQ(SFX_Count("SND_UI_CLICK"), 1);
    EXPECT_NEAR(TIM_Scale, 1.0f - 0.05f / 0.3f, 1e-5);   // slowing, not stopped at once
    for (int i = 0; i < 10; i++) Frame();
    EXPECT_FLOAT_EQ(HUD_PauseFade, 1.0f);
    EXPECT_FLOAT_EQ(TIM_Scale, 0.0f);
    Frame(0.05f, true);
    EXPECT_FALSE(HUD_Paused);
    for (int i = 0; i < 10; i++) Frame();
    EXPECT_FLOAT_EQ(TIM_Scale, 1.0f);

    // No toggle while a result shows or outside play.
    HUD_ResultFade = 0.5f;
    ARC_BoardState = ARC_RESTARTING;
    Frame(0.01f, true);
    EXPECT_FALSE(HUD_Paused);
}

TEST_F(HudTest, LosingTheFocusPausesAndRegainingItLeavesTheGamePaused)
{
    Frame();
    EXPECT_FALSE(HUD_Paused);
    APP_Focused = 0;
    Frame();
    EXPECT_TRUE(HUD_Paused);
    Frame();                       // still unfocused: no second toggle
    EXPECT_TRUE(HUD_Paused);
    APP_Focused = 1;
    Frame();
    EXPECT_TRUE(HUD_Paused);
    HUD_ApplyPauseResult(1);       // the page's resume
    EXPECT_FALSE(HUD_Paused);
    EXPECT_EQ(SFX_Count("SND_UI_CLICK"), 1);

    // A window that never had the focus (a bare X server) plays on.
    HUD_Reset();
    APP_Focused = 0;
    for (int i = 0; i < 5; i++) Frame();
    EXPECT_FALSE(HUD_Paused);
}

TEST_F(HudTest, TheMenuClickTogglesPauseInTheNextFrame)
{
    Frame();
    EXPECT_TRUE(HUD_MenuShown);
    HUD_MenuClicked = 1;           // as the button reports it while drawing
    Frame();
    EXPECT_TRUE(HUD_Paused);
}

TEST_F(HudTest, TheInstructionsFromThePausePageFreezeTheGameAndReturnToPlay)
{
    HUD_ApplyPauseResult(5);
    EXPECT_EQ(GAM_Mode, GAM_MODE_INSTRUCTIONS);
    EXPECT_TRUE(HUD_InsFromPause);
    MOU_LeftDown = MOU_LeftPressed = 1;
    HUD_Pause();
    EXPECT_FLOAT_EQ(TIM_Scale, 0.0f);
    EXPECT_FALSE(MOU_LeftDown || MOU_LeftPressed);
    GAM_InstructionsDone();
    EXPECT_EQ(GAM_Mode, GAM_MODE_PLAY);
    EXPECT_FALSE(HUD_InsFromPause);

    // From the title they go back to the title.
    GAM_Mode = GAM_MODE_TITLE;
    GAM_ShowInstructions(false);
    GAM_InstructionsDone();
    EXPECT_EQ(GAM_Mode, GAM_MODE_TITLE);
}

TEST_F(HudTest, ALevelUpCountsDownTwoGameSecondsThenRaisesTheBurstAndPanics)
{
    ARC_LevelUpTimer = 1.0f;
    for (int i = 0; i < 39; i++) Frame();
    EXPECT_EQ(ARC_BurstSignal, 0.0f);
    EXPECT_EQ(SFX_Count("SND_PANIC"), 0);
    Frame();
    Frame();
    EXPECT_EQ(ARC_BurstSignal, 1.0f);
    EXPECT_EQ(ARC_LevelUpTimer, 0.0f);
    for (int i = 0; i < 20; i++) Frame();
    EXPECT_EQ(SFX_Count("SND_PANIC"), 1);

    // Paused, game time stands and so does the count-down.
    ARC_BurstSignal = 0.0f;
    ARC_LevelUpTimer = 1.0f;
    HUD_Paused = 1;
    HUD_PauseFade = 1.0f;
    TIM_Scale = 0.0f;
    for (int i = 0; i < 100; i++) Frame();
    EXPECT_EQ(ARC_LevelUpTimer, 1.0f);
}

TEST_F(HudTest, TheScorePanelShowsScoreNewBestOrBothAndRaisesTheBest)
{
    struct Case { int best, score; const char* last; int bestAfter; };
    const Case cases[] = {
        {0, 0, "0", 0},                    // nothing yet: "Score" and 0
        {0, 150, "150", 150},              // a first score is a new best
        {500, 500, "500", 500},            // equal to the best: "New High Score"
        {900, 150, "900", 900},            // below: "Score" 150 then "High Score" 900
    };
    for (const Case& c : cases) {
        HUD_Best[1] = c.best;
        SCORE_Score = c.score;
        FONT_ResetCounts();
        HUD_ScorePanel();
        EXPECT_STREQ(FONT_LastText(), c.last) << c.best << " " << c.score;
        EXPECT_EQ(FONT_DrawCount(), c.best > c.score ? 4 : 2);
        EXPECT_EQ(HUD_Best[1], c.bestAfter);
    }
}

TEST_F(HudTest, ALostArcadeGameGoesBackToTheTitleAfterAboutThreeAndAHalfSeconds)
{
    ARC_BoardState = ARC_LOST;
    float t = 0.0f;
    while (GAM_Mode == GAM_MODE_PLAY && t < 10.0f) {
        Frame(0.05f);
        t += 0.05f;
    }
    EXPECT_EQ(GAM_Mode, GAM_MODE_TITLE);
    EXPECT_NEAR(t, 3.5f, 0.06f);
    EXPECT_EQ(ARC_BoardState, ARC_PLAYING);   // the title's entry clears the board state
}

TEST_F(HudTest, ThePointerHintShowsAfterHalfASecondOfHoldingWithArrowsOnlyWhereTheBlockCanGo)
{
    Object held{};
    held.position = Vec3{2.0f, 2.0f, 1.0f};
    BLK_HeldObject = &held;
    BLK_MoveMask = BLK_MASK_PX | BLK_MASK_MY;
    MOU_LeftDown = 1;
    auto hintFrame = [&] {
        TIM_RealDelta = 0.05f;
        rec_->ClearLog();
        HUD_PointerHint();
        return rec_->Draws().size();
    };
    for (int i = 0; i < 9; i++) EXPECT_EQ(hintFrame(), 0u);    // most of the first half second
    EXPECT_LT(HUD_HintAlpha(), 0.0f);
    for (int i = 0; i < 7; i++) hintFrame();
    EXPECT_FLOAT_EQ(HUD_HintAlpha(), 1.0f);
    EXPECT_EQ(hintFrame(), 0u);      // no "TEX_POINTER" in the archive: nothing drawn
    ASSERT_GT(TEX_LoadNamed("TEX_POINTER", kTinyBmp, sizeof kTinyBmp), 0);
    GAM_FindContent();               // content ids are looked up once after a load
    EXPECT_EQ(hintFrame(), 4u + 2u); // four outlines, two arrows

    // Letting go, pausing or leaving the window takes it away.
    MOU_Outside = 1;
    EXPECT_EQ(hintFrame(), 0u);
    MOU_Outside = 0;
    HUD_Paused = 1;
    for (int i = 0; i < 5; i++) hintFrame();
    EXPECT_LT(HUD_HintAlpha(), 0.0f);
    HUD_Paused = 0;
    MOU_LeftDown = 0;
    EXPECT_EQ(hintFrame(), 0u);
    BLK_HeldObject = nullptr;
    BLK_MoveMask = 0;
}

TEST_F(HudTest, TheLastBoardOfALevelSetEndsTheGameAtTheTitle)
{
    // No set being played counts the arcade list; with none read there is no next board.
    ARC_BoardState = ARC_NEXT_BOARD;
    FONT_ResetCounts();
    TIM_RealDelta = 0.05f;
    HUD_Results();
    EXPECT_STREQ(FONT_LastText(), "T_SETDONE");
    float t = 0.05f;
    while (GAM_Mode == GAM_MODE_PLAY && t < 10.0f) {
        Frame();
        t += 0.05f;
    }
    EXPECT_EQ(GAM_Mode, GAM_MODE_TITLE);
    EXPECT_NEAR(t, 3.5f, 0.06f);
}
