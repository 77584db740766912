// app — start-up, the window procedure, the message pump, the main loop, the frame, shutdown.
//
// One thread does everything. The window procedure only records input and sets flags (and
// resets the device for the maximise command), so the frame never runs re-entrantly. Start-up
// runs in a fixed order: registry key, folders and log, configuration, window, every
// subsystem's tables, display device, then the start-up content load.
#include "app/app.h"
#include "core/appflags.h"
#include "core/product.h"
#include "render/view.h"

#include <cstring>
#include <string>

#include "audio/sound.h"
#include "core/clock.h"
#include "core/err.h"
#include "core/input.h"
#include "core/log.h"
#include "core/math.h"
#include "core/mem.h"
#include "core/settings.h"
#include "data/config.h"
#include "game/camera.h"
#include "game/hud.h"
#include "game/loading.h"
#include "game/match.h"
#include "game/mode.h"
#include "game/play.h"
#include "game/startup.h"
#include "platform/os/os.h"
#include "render/device.h"
#include "render/draw.h"
#include "render/fx.h"
#include "render/material.h"
#include "render/mesh.h"
#include "render/pfx.h"
#include "render/texture.h"
#include "render/view.h"
#include "scene/engine.h"
#include "scene/object.h"
#include "ui/page.h"
#include "ui/font.h"
#include "ui/lang.h"
#include "ui/player.h"
#include "ui/splash.h"

namespace {

constexpr uintptr_t kAltKey = 0x12;     // the virtual-key code of either Alt key
const char* g_argv0 = "";
const uint32_t* g_iconArgb = nullptr;   // the game's icon, compiled into the program
int g_iconSize = 0;

} // namespace

const char* APP_Argv0()
{
    return g_argv0;
}

void APP_SetupFolders()
{
    APP_FindInstallDir();
    APP_FindDataDir();
    LOG_Open();
    LOG_Write("Install Dir = \"%s\"", APP_InstallDir.c_str());
    LOG_Write("Data Dir = \"%s\"", APP_DataDir.c_str());
    REG_LogPendingNote();   // the registry key was opened before the log
    CFG_ReadConfig();
    CFG_ReadSettings();
}

void APP_SetWindowIcon(const uint32_t* argb, int size)
{
    g_iconArgb = argb;
    g_iconSize = size;
}

bool APP_CreateWindow()
{
    if (!os::OS_WindowExists()) {
        if (!os::OS_CreateWindow(APP_DisplayName, APP_WindowProc)) return false;
        if (g_iconArgb) os::OS_SetWindowIcon(g_iconArgb, g_iconSize);
    }
    return true;
}

// Puts every subsystem's tables into their empty state, then creates the display device.
void APP_InitSubsystems()
{
    ENG_Start();
}

void APP_FirstScreen()
{
    // The loading screen keeps the window answering between its steps.
    LDG_SetPump(APP_PumpMessages);
    SPLASH_SetPump(APP_PumpMessages);
    GAM_StartupContentLoad();
    // The texts: the language table first, then the fonts that draw it.
    if (!APP_Quit && LANG_Load()) FONT_Init();
    // The page styles, before the first page shows.
    if (!APP_Quit) PAGE_LoadStyles();
}

intptr_t APP_WindowProc(uint32_t msg, uintptr_t wParam, intptr_t lParam)
{
    switch (msg) {
    case os::MSG_MOVE:
        DEV_WindowX = (int)(uint16_t)(lParam & 0xFFFF);
        DEV_WindowY = (int)(uint16_t)((lParam >> 16) & 0xFFFF);
        break;
    case os::MSG_SIZE:
        if (wParam == os::SIZE_MINIMIZED || wParam == os::SIZE_MAXHIDE) {
            APP_Active = 0;
            APP_Focused = 0;
        } else {
            APP_Active = 1;
        }
        break;
    case os::MSG_CLOSE:
        APP_Quit = 1;
        return 0;
    case os::MSG_GETMINMAXINFO:
        if (lParam) {
            os::MinMaxInfo* info = (os::MinMaxInfo*)lParam;
            info->minTrackX = 100;
            info->minTrackY = 100;
        }
        break;
    case os::MSG_KEYDOWN:
        // Alt and keys pressed with it are the desktop's system keys (menus, Alt+Tab): they
        // never reach the game's key state. Releases always do, so nothing stays held.
        if (wParam == kAltKey || (lParam & os::KEYFLAG_ALT)) return os::OS_DefWindowProc(msg, wParam, lParam);
        INP_KeyEvent((int)wParam, true);
        return 0;
    case os::MSG_KEYUP:
        INP_KeyEvent((int)wParam, false);
        return 0;
    case os::MSG_CHAR:
        INP_CharEvent((char16_t)wParam);
        break;
    case os::MSG_COMMAND:
        if ((wParam & 0xFFFF) == os::CMD_ALTF4) APP_Quit = 1;
        break;
    case os::MSG_SYSCOMMAND:
        if (wParam == os::SC_MAXIMIZE) {
            if (CFG_Windowed) {
                CFG_Windowed = 0;
                DEV_Reset("Maximize");
                CFG_SaveSettings();
            }
            return 1;
        }
        if (wParam == os::SC_MAXIMIZE_CAPTION) return 1;
        if (wParam == os::SC_MOUSEMENU_ICON) APP_Focused = 0;
        break;
    case os::MSG_LBUTTONDOWN:
    case os::MSG_LBUTTONUP:
    case os::MSG_RBUTTONDOWN:
    case os::MSG_RBUTTONUP:
    case os::MSG_MBUTTONDOWN:
    case os::MSG_MBUTTONUP:
        INP_ButtonEvent(msg, lParam);
        break;
    case os::MSG_MOUSEWHEEL:
        INP_WheelEvent((int16_t)((wParam >> 16) & 0xFFFF) > 0 ? 1 : -1);
        break;
    case os::MSG_ENTERSIZEMOVE:
        APP_Focused = 0;
        break;
    default:
        break;
    }
    return os::OS_DefWindowProc(msg, wParam, lParam);
}

void APP_PumpMessages()
{
    APP_Focused = os::OS_HasFocus() ? 1 : 0;
    if (DEV_Lost || !APP_Active) APP_Focused = 0;

    // A quit asked for while the window is minimised (close, a quit signal, a report) must
    // never lead into the OS layer's blocking wait: nothing may ever wake it again.
    os::Message m;
    while (!APP_Quit) {
        // Minimised, the wait below may last long and nothing refills the music meanwhile:
        // the sound goes silent first, or the stream's buffer would repeat its last seconds.
        if (!APP_Active) SOUND_Update();
        bool got = APP_Active ? os::OS_PeekMessage(&m) : os::OS_GetMessage(&m);
        if (!got) break;
        if (!os::OS_TranslateAccelerator(m)) os::OS_DispatchMessage(m);   // accelerators once loaded
    }
}

int APP_MainLoop()
{
    while (!APP_Quit) {
        APP_PumpMessages();
        if (!TIM_Update()) {
            // Nothing due yet: give the core back instead of spinning on an empty queue.
            TIM_WaitForFrame();
            continue;
        }
        SOUND_Update();   // the focus gate, fades, stream refills and music
        if (!APP_Active || !APP_DeviceReady) continue;
        if (TestRestore()) APP_Frame();
    }
    return 1;
}

void APP_Frame()
{
    MEM_F_Reset();
    INP_Update();
    INP_UpdateModifiers();
    LANG_ReloadCheck();

    GAM_Update();
    // The scene: the camera of the mode, then in play the game update and every behaviour.
    CAM_Update();
    if (GAM_Mode == GAM_MODE_PLAY) {
        GAME_Update();
        // Pause slows the game through TIM_Scale; the behaviours keep running (and counting
        // their waits), so none of them loses its place when a pause lands.
        OBJ_RunAll(false);
    }
    PFX_Update(TIM_GameDelta);

    if (DEV_Device->BeginScene() == gfx::GFX_OK) {
        CAM_BeginDrawing();
        GAM_DrawScene();
        // The mode's own drawing: pages, HUD, then the screen effects.
        GAM_Draw();

        DEV_Device->EndScene();
        DEV_Present();   // also runs the scripted run's steps for this frame
    }
    INP_EndFrame();
}

void APP_Shutdown()
{
    // A replay is checked against its recording by this line (and the screens).
    if (GAM_Mode == GAM_MODE_PLAY) LOG_Write("Score at exit : %d", SCORE_Score);
    os::OS_RecordStop();
    APP_Active = 0;
    APP_DeviceReady = 0;
    PLAYER_Shutdown();   // the current player's profile, saved at exit
    SOUND_Shutdown();
    LOG_Close(true);
}

int APP_Start(int argc, char** argv)
{
    g_argv0 = (argc > 0 && argv && argv[0]) ? argv[0] : "";
    os::OS_UseBackend(os::BACKEND_SDL);
    // Replays: a recording's "seed" step restarts the generator where the recorded run started.
    uint32_t seed = MTH_RandState();
    if (os::OS_ScriptSeed(&seed)) MTH_SeedRand(seed);
    os::OS_RecordSeed(seed);

    REG_Create(REG_KEY_PATH);
    APP_SetupFolders();

    // A start-up that cannot go on still closes the log with its banner, so a report of why
    // it stopped always ends cleanly.
    if (!APP_CreateWindow()) {
        APP_Shutdown();
        return 0;
    }
    APP_InitSubsystems();
    if (APP_Quit) {
        APP_Shutdown();
        return 0;
    }
    APP_FirstScreen();
    if (APP_Quit) {
        APP_Shutdown();
        return 0;
    }
    os::OS_LoadAccelerators();
    int result = APP_MainLoop();
    APP_Shutdown();
    return result;
}
