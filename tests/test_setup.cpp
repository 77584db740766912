// The options page, run on the page file the game ships: sizes and the full-screen switch reset
// the display only when they change something, closing always writes Settings.txt, the volumes
// follow the sliders and land in the current player's profile, and the title and the pause page
// open it in place of their own page and come back to it.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "audio/sound.h"
#include "core/clock.h"
#include "core/input.h"
#include "data/config.h"
#include "data/lmo.h"
#include "game/arcade.h"
#include "game/hud.h"
#include "game/mode.h"
#include "render/fx.h"
#include "render/screen.h"
#include "render_fixture.h"
#include "scene/object.h"
#include "test_support.h"
#include "ui/page.h"
#include "ui/player.h"
#include "ui/setup.h"
#include "ui/widget.h"

namespace {

std::string ShippedPage()
{
    return TEST_ReadText(std::string(ZANDOR_CONTENT_DIR) + "/PAG_VIDEOSETUP");
}

class SetupTest : public RenderTest {
protected:
    void SetUp() override
    {
        StartRender("setup");
        SCR_Init();
        INP_Init();
        LMO_ResetForTests();
        PAGE_ResetForTests();
        PLAYER_Reset();
        OBJ_InitLists();
        FX_Init();
        HUD_Reset();
        GAM_Reset();
        SETUP_Clear();
        WID_Reset();
        savedInstall_ = APP_InstallDir;
        APP_InstallDir = dir_;
        DEV_Desktop.width = 1600;
        DEV_Desktop.height = 1200;
        CFG_Windowed = 1;
        CFG_Width = 800;
        CFG_Height = 600;
        CFG_Detail = 1.0f;
        SOUND_SoundVolume = 0.8f;
        SOUND_MusicVolume = 0.6f;
        TIM_Scale = 1.0f;
        TIM_RealDelta = TIM_GameDelta = 0.02f;
        page_ = ShippedPage();
        ASSERT_FALSE(page_.empty()) << "content/PAG_VIDEOSETUP not found beside the tests";
        Archive();
    }
    void TearDown() override
    {
        SETUP_Clear();
        OBJ_DestroyAll();
        GAM_Reset();
        HUD_Reset();
        PLAYER_Reset();
        PAGE_ResetForTests();
        LMO_ResetForTests();
        INP_Init();
        FX_Init();
        CFG_Windowed = 1;
        CFG_Width = 800;
        CFG_Height = 600;
        CFG_Detail = 1.0f;
        SOUND_SoundVolume = 0.8f;
        SOUND_MusicVolume = 0.6f;
        TIM_Scale = 1.0f;
        APP_InstallDir = savedInstall_;
        StopRender();
    }
    // The shipped options page, with small stand-ins for the title and pause pages: one button
    // each that opens the options (title result 4, pause result 2).
    void Archive()
    {
        const std::vector<std::pair<std::string, std::string>> entries = {
            {"TXT_GAMEID", "#GAMEID ZNDR\n"},
            {"PAG_VIDEOSETUP", page_},
            {"PAG_TITLE", "TXT \"Options\" 0.5 0.3 0.1 0.05 0 0.5 0.5 0.5 0 1 1 99 4 0\n"},
            {"PAG_APAUSE", "TXT \"Options\" 0.5 0.3 0.1 0.05 0 0.5 0.5 0.5 0 1 1 99 2 0\n"},
        };
        FILE* f = std::fopen((dir_ + "/Zandor.lmo").c_str(), "wb");
        ASSERT_NE(f, nullptr);
        const std::string bytes = TEST_MakeArchive(entries);
        std::fwrite(bytes.data(), 1, bytes.size(), f);
        std::fclose(f);
        ASSERT_TRUE(LMO_OpenAll());
    }
    // One frame of input: the mouse at (x, y), the left button down or up, Escape or not; the
    // widgets' frame begins here unless the game's own frame begins it.
    static void Input(float x, float y, bool down, bool escape = false, bool beginFrame = true)
    {
        MOU_X = x;
        MOU_Y = y;
        MOU_LeftPressed = down && !MOU_LeftDown;
        MOU_LeftDown = down;
        KEY_Pressed[INP_KEY_ESCAPE] = escape ? 1 : 0;
        if (beginFrame) WID_BeginFrame();
    }
    // One frame of the options page alone; true when it closed in it.
    static bool Frame(float x = 0.0f, float y = 0.0f, bool down = false, bool escape = false)
    {
        Input(x, y, down, escape);
        return SETUP_Run();
    }
    // A press and a release on a control of the page on screen.
    static bool Click(const char* control)
    {
        const PageText* t = PAGE_FindText(control, 0);
        EXPECT_NE(t, nullptr) << control;
        if (!t) return false;
        Frame(t->x, t->y, true);
        return Frame(t->x, t->y, false);
    }
    int Resets() const { return rec_->CallCount(gfx::CALL_RESET); }
    std::string Settings() const { return TEST_ReadText(dir_ + "/Settings.txt"); }
    static const char* OnScreen() { return PAGE_Sets[0].name; }

    std::string page_, savedInstall_;
};

} // namespace

TEST_F(SetupTest, ASizeResetsTheDisplayOnlyWhenItChangesIt)
{
    struct Case {
        const char* name;
        uint8_t windowed;
        int width, height;      // before
        const char* click;      // null: no click, only the first frame
        int wantWidth, wantHeight, wantResets;
    };
    const Case cases[] = {
        {"the selected size", 1, 800, 600, "size0", 800, 600, 0},
        {"a larger size", 1, 800, 600, "size1", 1024, 768, 1},
        {"the largest in full screen", 0, 1024, 768, "size2", 1280, 960, 1},
        {"a size from Config.txt", 1, 960, 720, nullptr, 800, 600, 1},
    };
    for (const Case& c : cases) {
        SETUP_Clear();
        CFG_Windowed = c.windowed;
        CFG_Width = c.width;
        CFG_Height = c.height;
        SETUP_Open(true);
        Frame();
        rec_->ClearLog();
        const int before = c.click ? 0 : 1;   // a size from Config.txt is set in the first frame
        if (c.click) Click(c.click);
        EXPECT_EQ(CFG_Width, c.wantWidth) << c.name;
        EXPECT_EQ(CFG_Height, c.wantHeight) << c.name;
        EXPECT_EQ(Resets() + before, c.wantResets) << c.name;
        EXPECT_EQ(CFG_Windowed, c.windowed) << c.name;
        if (c.wantResets) {
            EXPECT_EQ(rec_->LastPresentParams().backBufferWidth, (uint32_t)c.wantWidth) << c.name;
        }
        EXPECT_TRUE(SETUP_IsOpen()) << c.name;   // a size is a choice: the page stays
    }
}

TEST_F(SetupTest, ASizeTooLargeForAWindowIsGreyedUntilFullScreen)
{
    DEV_Desktop.width = 1280;
    DEV_Desktop.height = 1024;
    SETUP_Open(true);
    Frame();
    rec_->ClearLog();
    Click("size2");
    EXPECT_EQ(Resets(), 0);
    EXPECT_EQ(CFG_Width, 800);
    EXPECT_TRUE(PAGE_FindText("size2", 0)->greyed);
    EXPECT_FALSE(PAGE_FindText("size1", 0)->greyed);

    Click("full");
    Click("size2");
    EXPECT_FALSE(CFG_Windowed);
    EXPECT_EQ(CFG_Width, 1280);
    EXPECT_EQ(Resets(), 2);
}

TEST_F(SetupTest, TogglingFullScreenTwiceResetsTwiceOnceEachWay)
{
    SETUP_Open(true);
    Frame();
    rec_->ClearLog();
    Click("full");
    EXPECT_FALSE(CFG_Windowed);
    EXPECT_EQ(Resets(), 1);
    EXPECT_FALSE(rec_->LastPresentParams().windowed);
    EXPECT_TRUE(os::OS_IsFullScreen());
    Click("full");
    EXPECT_TRUE(CFG_Windowed);
    EXPECT_EQ(Resets(), 2);
    EXPECT_TRUE(rec_->LastPresentParams().windowed);
    EXPECT_FALSE(os::OS_IsFullScreen());
    EXPECT_EQ(CFG_Width, 800);
    EXPECT_TRUE(SETUP_IsOpen());

    // Leaving full screen at a size no window can have: one reset, and the window takes 800 × 600.
    DEV_Desktop.width = 1280;
    DEV_Desktop.height = 1024;
    CFG_Windowed = 0;
    CFG_Width = 1280;
    CFG_Height = 960;
    Frame();
    rec_->ClearLog();
    Click("full");
    EXPECT_TRUE(CFG_Windowed);
    EXPECT_EQ(CFG_Width, 800);
    EXPECT_EQ(Resets(), 1);
}

TEST_F(SetupTest, ClosingWritesSettingsEvenWhenNothingChanged)
{
    struct Case { const char* name; int key; };
    for (const Case& c : {Case{"Done", 0}, Case{"Escape", INP_KEY_ESCAPE}, Case{"Enter", INP_KEY_ENTER}}) {
        std::remove((dir_ + "/Settings.txt").c_str());
        CFG_Detail = 1.0f;
        SETUP_Open(true);
        Frame();
        // The detail level moves but is not saved.
        const PageText* detail = PAGE_FindText("detail", 0);
        ASSERT_NE(detail, nullptr);
        Frame(detail->x, detail->y, true);
        Frame(detail->x - detail->w * detail->sizeX * 0.5f, detail->y, true);
        Frame(detail->x, detail->y, false);
        EXPECT_LT(CFG_Detail, 0.5f) << c.name;
        EXPECT_FALSE(os::OS_FileExists(dir_ + "/Settings.txt")) << c.name;

        bool closed;
        if (c.key == INP_KEY_ESCAPE) {
            closed = Frame(0, 0, false, true);
        } else if (c.key == INP_KEY_ENTER) {
            KEY_Pressed[INP_KEY_ENTER] = 1;
            closed = Frame();
            KEY_Pressed[INP_KEY_ENTER] = 0;
        } else {
            closed = Click("done");
        }
        EXPECT_TRUE(closed) << c.name;
        EXPECT_FALSE(SETUP_IsOpen()) << c.name;
        EXPECT_EQ(Settings(), "#WINDOWED(1)\n#WIDTH(800)\n#HEIGHT(600)\n") << c.name;
        // Without a current player nothing else is written.
        EXPECT_FALSE(os::OS_FileExists(PLAYER_Folder())) << c.name;
    }
}

TEST_F(SetupTest, VolumesFollowTheSlidersAndLandInThePlayersProfile)
{
    ASSERT_TRUE(REG_Create(REG_KEY_PATH));
    PlayerProfile* p = PLAYER_New();
    std::memcpy(p->name, u"Ann", sizeof u"Ann");
    PLAYER_SetCurrent(p);
    SETUP_Open(true);
    Frame();
    for (const char* slider : {"music", "sound"}) {
        const PageText* t = PAGE_FindText(slider, 0);
        ASSERT_NE(t, nullptr);
        const float left = t->x - t->w * t->sizeX;   // the bar's left end
        Frame(t->x, t->y, true);
        Frame(left + 0.25f * (t->x - left), t->y, true);   // still held: applied while dragged
        const float v = std::strcmp(slider, "music") == 0 ? SOUND_MusicVolume : SOUND_SoundVolume;
        EXPECT_NEAR(v, 0.135f, 0.02f) << slider;
        Frame(left + 0.25f * (t->x - left), t->y, false);
    }
    const float music = SOUND_MusicVolume, sound = SOUND_SoundVolume;
    EXPECT_FLOAT_EQ(p->musicVolume, 0.6f);   // copied only when the page closes
    ASSERT_TRUE(Click("done"));
    EXPECT_FLOAT_EQ(p->musicVolume, music);
    EXPECT_FLOAT_EQ(p->soundVolume, sound);

    // The profile file holds them, and they come back with the player.
    PlayerProfile read;
    ASSERT_TRUE(PLAYER_Load(PLAYER_FilePath(u"Ann"), &read));
    EXPECT_NEAR(read.musicVolume, music, 1e-4);
    EXPECT_NEAR(read.soundVolume, sound, 1e-4);
    SOUND_SetMusicVolume(0.6f);
    SOUND_SetSoundVolume(0.8f);
    PLAYER_Apply();
    EXPECT_FLOAT_EQ(SOUND_MusicVolume, music);
    EXPECT_FLOAT_EQ(SOUND_SoundVolume, sound);
}

// The title's Options button opens the page in place of the title page; closing it brings the
// title page back.
TEST_F(SetupTest, TheTitleOpensTheOptionsAndComesBackWhenTheyClose)
{
    GAM_SetMode(GAM_MODE_TITLE);
    auto frame = [](float x, float y, bool down, bool escape = false) {
        Input(x, y, down, escape, false);
        GAM_Update();
        GAM_Draw();
    };
    frame(0.5f, 0.3f, false);
    EXPECT_STREQ(OnScreen(), "PAG_TITLE");
    frame(0.5f, 0.3f, true);
    frame(0.5f, 0.3f, false);
    EXPECT_TRUE(SETUP_IsOpen());
    frame(0.0f, 0.0f, false);
    EXPECT_STREQ(OnScreen(), "PAG_VIDEOSETUP");

    GAM_ModeTime = 5.0f;
    frame(0.0f, 0.0f, false, true);   // Escape
    EXPECT_FALSE(SETUP_IsOpen());
    EXPECT_EQ(GAM_ModeTime, 0.0f);
    EXPECT_EQ(Settings(), "#WINDOWED(1)\n#WIDTH(800)\n#HEIGHT(600)\n");
    frame(0.0f, 0.0f, false);
    EXPECT_STREQ(OnScreen(), "PAG_TITLE");
    EXPECT_EQ(GAM_Mode, GAM_MODE_TITLE);
}

// From the pause page: the game stays paused underneath while the options show; Escape goes back
// to the pause page, and the pause toggle (here the MENU button) closes them and resumes.
TEST_F(SetupTest, ThePausePageOpensTheOptionsWithTheGamePausedUnderneath)
{
    GAM_Mode = GAM_MODE_PLAY;
    GAM_Type = GAM_TYPE_ARCADE;
    ARC_BoardState = ARC_PLAYING;
    APP_Focused = 1;
    HUD_Paused = 1;
    HUD_PauseFade = 1.0f;
    auto frame = [](float x, float y, bool down, bool escape = false) {
        Input(x, y, down, escape);
        HUD_Update();
    };
    frame(0.5f, 0.3f, false);
    EXPECT_STREQ(OnScreen(), "PAG_APAUSE");
    frame(0.5f, 0.3f, true);
    frame(0.5f, 0.3f, false);
    EXPECT_TRUE(SETUP_IsOpen());
    for (int i = 0; i < 3; ++i) frame(0.0f, 0.0f, false);
    EXPECT_STREQ(OnScreen(), "PAG_VIDEOSETUP");
    EXPECT_TRUE(HUD_Paused);
    EXPECT_EQ(TIM_Scale, 0.0f);

    frame(0.0f, 0.0f, false, true);   // Escape: back to the pause page, still paused
    EXPECT_FALSE(SETUP_IsOpen());
    EXPECT_TRUE(HUD_Paused);
    frame(0.0f, 0.0f, false);
    EXPECT_STREQ(OnScreen(), "PAG_APAUSE");
    EXPECT_EQ(TIM_Scale, 0.0f);

    HUD_ApplyPauseResult(2);
    frame(0.0f, 0.0f, false);
    EXPECT_STREQ(OnScreen(), "PAG_VIDEOSETUP");
    std::remove((dir_ + "/Settings.txt").c_str());
    HUD_MenuClicked = 1;
    frame(0.0f, 0.0f, false);
    EXPECT_FALSE(SETUP_IsOpen());
    EXPECT_FALSE(HUD_Paused);
    EXPECT_EQ(Settings(), "#WINDOWED(1)\n#WIDTH(800)\n#HEIGHT(600)\n");
}
