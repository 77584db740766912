// The window procedure, the pump and the frame on the fake OS backend and a recording device.
#include <gtest/gtest.h>

#include <cstdlib>

#include "app/app.h"
#include "core/appflags.h"
#include "core/err.h"
#include "core/input.h"
#include "core/log.h"
#include "core/settings.h"
#include "game/hud.h"
#include "game/mode.h"
#include "platform/gfx/gfx.h"
#include "platform/gfx/recording_device.h"
#include "platform/os/os.h"
#include "render/device.h"
#include "render/material.h"
#include "render/mesh.h"
#include "render/texture.h"
#include "scene/object.h"
#include "test_support.h"

namespace {

gfx::Device* MakeRecording(int, int, bool) { return gfx::GFX_CreateRecordingDevice(); }

int g_ticks = 0;
Behaviour Ticker()
{
    for (;;) {
        ++g_ticks;
        co_await OBJ_Wait(1);
    }
}

class AppTest : public LoggedTest {
protected:
    void SetUp() override
    {
        OpenLogIn("apptest");
        os::FAKE_SetDesktopSize(1920, 1080);
        ERR_ResetForTests();
        DEV_ResetForTests();
        INP_Init();
        APP_Quit = 0;
        CFG_Width = 800;
        CFG_Height = 600;
        CFG_Windowed = 1;
        ASSERT_TRUE(APP_CreateWindow());
        DEV_SetFactory(MakeRecording);
        APP_InitSubsystems();
        ASSERT_NE(DEV_Device, nullptr);
        APP_Active = 1;
    }
    void TearDown() override
    {
        DEV_ResetForTests();
        MTL_ResetForTests();
        MESH_ResetForTests();
        TEX_ResetForTests();
        ERR_ResetForTests();
        LoggedTest::TearDown();
        APP_Quit = 0;
        APP_Active = APP_DeviceReady = APP_Focused = 0;
        CFG_Windowed = 1;
    }
    static os::Message Msg(uint32_t msg, uintptr_t w = 0, intptr_t l = 0)
    {
        os::Message m;
        m.msg = msg;
        m.wParam = w;
        m.lParam = l;
        return m;
    }
};

TEST_F(AppTest, WindowProcedureMessages)
{
    EXPECT_EQ(APP_WindowProc(os::MSG_SIZE, os::SIZE_MINIMIZED, 0), os::OS_DefWindowProc(os::MSG_SIZE, 0, 0));
    EXPECT_FALSE(APP_Active);
    EXPECT_FALSE(APP_Focused);
    APP_WindowProc(os::MSG_SIZE, os::SIZE_RESTORED, 0);
    EXPECT_TRUE(APP_Active);

    APP_WindowProc(os::MSG_MOVE, 0, os::OS_PackPoint(120, 45));
    EXPECT_EQ(DEV_WindowX, 120);
    EXPECT_EQ(DEV_WindowY, 45);

    os::MinMaxInfo info = {0, 0};
    APP_WindowProc(os::MSG_GETMINMAXINFO, 0, (intptr_t)&info);
    EXPECT_EQ(info.minTrackX, 100);
    EXPECT_EQ(info.minTrackY, 100);

    EXPECT_EQ(APP_WindowProc(os::MSG_KEYDOWN, 'A', 0), 0);
    EXPECT_TRUE(KEY_Down['A']);
    EXPECT_EQ(KEY_Last, 'A');
    EXPECT_EQ(APP_WindowProc(os::MSG_KEYUP, 'A', 0), 0);
    EXPECT_FALSE(KEY_Down['A']);

    EXPECT_EQ(APP_WindowProc(os::MSG_SYSCOMMAND, os::SC_MAXIMIZE_CAPTION, 0), 1);
    EXPECT_FALSE(APP_Quit);
    EXPECT_EQ(APP_WindowProc(os::MSG_CLOSE, 0, 0), 0);
    EXPECT_TRUE(APP_Quit);
}

TEST_F(AppTest, AcceleratorsQuitOnlyOnAltF4)
{
    os::OS_LoadAccelerators();
    for (int key : {0x70, 0x71}) {   // F1, F2: swallowed before they reach the key state
        os::FAKE_PushMessage(Msg(os::MSG_KEYDOWN, key, 0));
        APP_PumpMessages();
        EXPECT_FALSE(KEY_Down[key]) << key;
    }
    EXPECT_FALSE(APP_Quit);
    os::FAKE_PushMessage(Msg(os::MSG_KEYDOWN, 0x73, os::KEYFLAG_ALT));
    APP_PumpMessages();
    EXPECT_TRUE(APP_Quit);
}

// Minimised, the pump waits in the OS layer for the next event. A quit asked for by anything
// else (a quit signal, a report) while minimised must leave the pump without that wait: on a
// real desktop nothing might ever wake it. The fake counts the waits that would block.
TEST_F(AppTest, MinimisedPumpLeavesOnQuitWithoutWaiting)
{
    APP_WindowProc(os::MSG_SIZE, os::SIZE_MINIMIZED, 0);
    ASSERT_FALSE(APP_Active);
    APP_Quit = 1;
    APP_PumpMessages();
    EXPECT_EQ(os::FAKE_BlockingWaits(), 0);

    // The close box while minimised: handled, then the pump returns at once.
    APP_Quit = 0;
    os::FAKE_PushMessage(Msg(os::MSG_MOUSEWHEEL, 0, 0));
    os::FAKE_PushMessage(Msg(os::MSG_CLOSE));
    APP_PumpMessages();
    EXPECT_TRUE(APP_Quit);
    EXPECT_EQ(os::FAKE_BlockingWaits(), 0);
    EXPECT_EQ(APP_MainLoop(), 1);   // and the main loop ends
    EXPECT_EQ(os::FAKE_BlockingWaits(), 0);

    // Without a quit the minimised pump does wait (that is what the fake shows).
    APP_Quit = 0;
    APP_PumpMessages();
    EXPECT_EQ(os::FAKE_BlockingWaits(), 1);
}

// Alt and keys pressed with Alt are the desktop's system keys: they never become the frame's
// key, held or pressed. Releases still count, so a key let go with Alt held is not stuck.
TEST_F(AppTest, AltAndAltKeysNeverReachTheKeyState)
{
    struct Case { uintptr_t key; intptr_t flags; } cases[] = {
        {0x12, 0}, {0x12, os::KEYFLAG_ALT}, {'A', os::KEYFLAG_ALT}, {0x0D, os::KEYFLAG_ALT},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.key << " " << c.flags);
        APP_WindowProc(os::MSG_KEYDOWN, c.key, c.flags);
        EXPECT_FALSE(KEY_Down[c.key]);
        EXPECT_FALSE(KEY_Pressed[c.key]);
        EXPECT_EQ(KEY_Last, 0);
        EXPECT_EQ(KEY_Held, 0);
    }
    APP_WindowProc(os::MSG_KEYDOWN, 'B', 0);
    ASSERT_TRUE(KEY_Down['B']);
    APP_WindowProc(os::MSG_KEYDOWN, 0x12, os::KEYFLAG_ALT);
    APP_WindowProc(os::MSG_KEYUP, 'B', os::KEYFLAG_ALT);
    EXPECT_FALSE(KEY_Down['B']);
    EXPECT_EQ(KEY_Held, 0);
}

// Pause slows the game through TIM_Scale; the scheduler still runs every behaviour, so none of
// them loses its place in its waits when a pause lands.
TEST_F(AppTest, PausedPlayFrameStillRunsEveryBehaviour)
{
    OBJ_InitLists();
    g_ticks = 0;
    ASSERT_NE(OBJ_New(Ticker), nullptr);   // no DFG_RENDER: a pause used to skip it
    GAM_Mode = GAM_MODE_PLAY;
    HUD_Paused = 1;
    for (int i = 0; i < 3; ++i) APP_Frame();
    EXPECT_EQ(g_ticks, 3);
    HUD_Paused = 0;
    GAM_Mode = 0;
    OBJ_DestroyAll();
}

TEST_F(AppTest, MaximiseSwitchesToFullScreenAndSavesSettings)
{
    EXPECT_EQ(APP_WindowProc(os::MSG_SYSCOMMAND, os::SC_MAXIMIZE, 0), 1);
    EXPECT_FALSE(CFG_Windowed);
    EXPECT_TRUE(os::OS_IsFullScreen());
    EXPECT_EQ(TEST_ReadText(dir_ + "/Settings.txt"), "#WINDOWED(0)\n#WIDTH(800)\n#HEIGHT(600)\n");

    std::remove((dir_ + "/Settings.txt").c_str());
    EXPECT_EQ(APP_WindowProc(os::MSG_SYSCOMMAND, os::SC_MAXIMIZE, 0), 1);   // already full screen
    EXPECT_FALSE(os::OS_FileExists(dir_ + "/Settings.txt"));
}

TEST_F(AppTest, FrameDrawsAndClearsPerFrameInput)
{
    gfx::RecordingDevice* rec = static_cast<gfx::RecordingDevice*>(DEV_Device);
    int presents = rec->CallCount(gfx::CALL_PRESENT);
    APP_WindowProc(os::MSG_KEYDOWN, 'Q', 0);
    APP_Frame();
    EXPECT_EQ(rec->CallCount(gfx::CALL_PRESENT), presents + 1);
    EXPECT_EQ(rec->LastClearColour() & 0x00FFFFFFu, 0u);   // opaque black
    EXPECT_EQ(KEY_Pressed['Q'], 0);
    EXPECT_EQ(KEY_Last, 0);
    EXPECT_TRUE(KEY_Down['Q']);
}

} // namespace
