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
#include "render/material.h"
#include "render/still.h"
#include "ui/setup.h"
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
        STILL_Forget();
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

// Fully paused, the scene does not move: it is drawn once more and kept, then its still stands
// in for it (what the behaviours queue meanwhile is not drawn again) until the pause ends.
TEST_F(HudTest, TheFullyPausedSceneIsDrawnOnceThenShownAsItsStill)
{
    gfx::PresentParams pp;
    pp.backBufferWidth = 800;
    pp.backBufferHeight = 600;
    ASSERT_EQ(rec_->Reset(pp), gfx::GFX_OK);
    const int id = MTL_Create("MTL_SCENE", MTL_KIND_PCT, 50);
    ASSERT_NE(id, 0);
    auto sceneFrame = [&] {
        PCT_Vect tri[3] = {{0, 0, 0, 0xFFFFFFFFu, 0, 0}, {1, 0, 0, 0xFFFFFFFFu, 0, 0}, {0, 1, 0, 0xFFFFFFFFu, 0, 0}};
        MTL_Get(id)->AddTriangleArray(tri);   // as a block's behaviour queues its model
        rec_->ClearLog();
        GAM_DrawScene();
        MEM_F_Reset();
    };
    sceneFrame();
    const size_t live = rec_->Draws().size();      // the queued model and the arena round it
    EXPECT_GT(live, 1u);
    EXPECT_EQ(rec_->CallCount(gfx::CALL_COPYTOTEXTURE), 0);   // playing: no still

    Frame(0.05f, true);
    for (int i = 0; i < 10; i++) Frame();
    ASSERT_TRUE(HUD_SceneFrozen());
    sceneFrame();                                   // the last live scene, taken
    EXPECT_EQ(rec_->CallCount(gfx::CALL_COPYTOTEXTURE), 1);
    EXPECT_TRUE(STILL_Held());
    for (int i = 0; i < 3; i++) {
        sceneFrame();
        ASSERT_EQ(rec_->Draws().size(), 1u);        // the still alone
        EXPECT_EQ(rec_->Draws()[0].state.tss[0][gfx::TSS_COLOROP], (uint32_t)gfx::TOP_SELECTARG1);
        EXPECT_EQ(rec_->CallCount(gfx::CALL_COPYTOTEXTURE), 0);
    }

    Frame(0.05f, true);                             // resumed: the live scene at once
    EXPECT_FALSE(HUD_SceneFrozen());
    sceneFrame();
    EXPECT_FALSE(STILL_Held());
    EXPECT_EQ(rec_->Draws().size(), live);
}

// Only a whole pause with nothing over the board counts as still.
TEST_F(HudTest, TheSceneIsFrozenOnlyWhenFullyPausedWithNothingOverTheBoard)
{
    struct Case {
        const char* what;
        void (*set)();
        bool frozen;
    };
    const Case cases[] = {
        {"fully paused", [] {}, true},
        {"the pause still fading in", [] { HUD_PauseFade = 0.9f; }, false},
        {"the game clock still running", [] { TIM_Scale = 0.1f; }, false},
        {"the instructions from the pause page", [] { HUD_InsFromPause = 1; }, false},
        {"a result showing", [] { HUD_ResultFade = 0.5f; }, false},
        {"the board lost", [] { ARC_BoardState = ARC_LOST; }, false},
        {"the options page open", [] { SETUP_Open(true); }, false},
        {"leaving for the title", [] { GAM_RequestMode(GAM_MODE_TITLE); }, false},
        {"not in play", [] { GAM_Mode = GAM_MODE_TITLE; }, false},
    };
    for (const Case& c : cases) {
        GAM_Reset();
        FX_Init();
        GAM_Mode = GAM_MODE_PLAY;
        HUD_Reset();
        ARC_BoardState = ARC_PLAYING;
        HUD_Paused = 1;
        HUD_PauseFade = 1.0f;
        TIM_Scale = 0.0f;
        c.set();
        EXPECT_EQ(HUD_SceneFrozen(), c.frozen) << c.what;
        SETUP_Clear();
    }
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
