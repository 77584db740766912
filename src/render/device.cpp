// render/device — the display device: creation, modes, the reset protocol, window placement,
// viewport, clear and present.
//
// The device is made once, windowed at 640 × 480, and then put into the configured mode; the
// program always passes through windowed mode before its first full-screen mode. Every mode or
// size change goes through DEV_Reset, which clears the ready flags, fits the window to the
// desktop, releases what a reset invalidates and rebuilds the swap chain. Full screen uses the
// desktop mode with the back buffer scaled to fit (the OS layer does the scaling).
// Depends on: platform/gfx, platform/os, core/settings, core/log, core/input, core/math,
// core/appflags, core/clock, core/err, render/draw. Limits: one device; never released.
#include "render/device.h"

#include <cstdio>
#include <cstring>

#include "core/appflags.h"
#include "core/clock.h"
#include "core/err.h"
#include "core/input.h"
#include "core/log.h"
#include "core/settings.h"
#include "platform/os/os.h"
#include "render/draw.h"
#include "render/screen.h"

using namespace gfx;

// The functions below that use the device test this for null first, so after DEV_Init fails, or
// DropDevice runs, their device steps are skipped.
Device* DEV_Device = nullptr;
// Its format becomes the back-buffer format in every DEV_Reset, and its width and height bound the
// windowed size passed to DEV_FitWindowSize.
DisplayMode DEV_Desktop;
char DEV_CardName[512] = "No Card Found";
// Lets TestRestore log each change of device status once rather than on every frame.
int DEV_RestoreState = 0;
uint8_t DEV_Lost = 0;
int DEV_WindowX = 0;
int DEV_WindowY = 0;

namespace {

// The default factory, used until DEV_SetFactory installs another; a null factory and
// DEV_ResetForTests both come back to it.
Device* GlFactory(int w, int h, bool windowed)
{
    return GFX_CreateGlDevice(os::OS_NativeWindow(), w, h, windowed);
}

DEV_Factory g_factory = GlFactory;
// Default-constructed, so all three hooks are null until DEV_SetResetHooks; DEV_Reset skips any
// that are null.
DEV_ResetHooks g_hooks;

} // namespace

void DEV_SetFactory(DEV_Factory factory) { g_factory = factory ? factory : GlFactory; }

void DEV_SetResetHooks(const DEV_ResetHooks& hooks) { g_hooks = hooks; }

// Writes each caps field on its own log line, integers cast to int and floats with %f; DEV_Init
// calls it only when GetCaps succeeds.
void DEV_LogCaps(const Caps& c)
{
    LOG_Newline();
    LOG_Write("Logging Device Capabilities :");
    LOG_Write("  - DeviceType (%d)", (int)c.deviceType);
    LOG_Write("  - AdapterOrdinal (%d)", (int)c.adapterOrdinal);
    LOG_Write("  - Caps 1(%d) 2(%d) 3(%d)", (int)c.caps, (int)c.caps2, (int)c.caps3);
    LOG_Write("  - PresentationIntervals (%d)", (int)c.presentationIntervals);
    LOG_Write("  - CursorCaps (%d)", (int)c.cursorCaps);
    LOG_Write("  - DevCaps (%d)", (int)c.devCaps);
    LOG_Write("  - PrimitiveMiscCaps (%d)", (int)c.primitiveMiscCaps);
    LOG_Write("  - RasterCaps (%d)", (int)c.rasterCaps);
    LOG_Write("  - ZCmpCaps (%d)", (int)c.zCmpCaps);
    LOG_Write("  - SrcBlendCaps (%d)", (int)c.srcBlendCaps);
    LOG_Write("  - DestBlendCaps (%d)", (int)c.destBlendCaps);
    LOG_Write("  - AlphaCmpCaps (%d)", (int)c.alphaCmpCaps);
    LOG_Write("  - ShadeCaps (%d)", (int)c.shadeCaps);
    LOG_Write("  - TextureCaps (%d)", (int)c.textureCaps);
    LOG_Write("  - TextureFilterCaps (%d)", (int)c.textureFilterCaps);
    LOG_Write("  - CubeTextureFilterCaps (%d)", (int)c.cubeTextureFilterCaps);
    LOG_Write("  - VolumeTextureFilterCaps (%d)", (int)c.volumeTextureFilterCaps);
    LOG_Write("  - TextureAddressCaps (%d)", (int)c.textureAddressCaps);
    LOG_Write("  - VolumeTextureAddressCaps (%d)", (int)c.volumeTextureAddressCaps);
    LOG_Write("  - LineCaps (%d)", (int)c.lineCaps);
    LOG_Write("  - MaxTextureWidth (%d)", (int)c.maxTextureWidth);
    LOG_Write("  - MaxTextureHeight (%d)", (int)c.maxTextureHeight);
    LOG_Write("  - MaxVolumeExtent (%d)", (int)c.maxVolumeExtent);
    LOG_Write("  - MaxTextureRepeat (%d)", (int)c.maxTextureRepeat);
    LOG_Write("  - MaxTextureAspectRatio (%d)", (int)c.maxTextureAspectRatio);
    LOG_Write("  - MaxAnisotropy (%d)", (int)c.maxAnisotropy);
    LOG_Write("  - MaxVertexW (%f)", c.maxVertexW);
    LOG_Write("  - GuardBandLeft (%f)", c.guardBandLeft);
    LOG_Write("  - GuardBandTop (%f)", c.guardBandTop);
    LOG_Write("  - GuardBandRight (%f)", c.guardBandRight);
    LOG_Write("  - GuardBandBottom (%f)", c.guardBandBottom);
    LOG_Write("  - StencilCaps (%d)", (int)c.stencilCaps);
    LOG_Write("  - FVFCaps (%d)", (int)c.fvfCaps);
    LOG_Write("  - TextureOpCaps (%d)", (int)c.textureOpCaps);
    LOG_Write("  - MaxTextureBlendStages (%d)", (int)c.maxTextureBlendStages);
    LOG_Write("  - MaxSimultaneousTextures (%d)", (int)c.maxSimultaneousTextures);
    LOG_Write("  - VertexProcessingCaps (%d)", (int)c.vertexProcessingCaps);
    LOG_Write("  - MaxActiveLights (%d)", (int)c.maxActiveLights);
    LOG_Write("  - MaxUserClipPlanes (%d)", (int)c.maxUserClipPlanes);
    LOG_Write("  - MaxVertexBlendMatrices (%d)", (int)c.maxVertexBlendMatrices);
    LOG_Write("  - MaxVertexBlendMatrixIndex (%d)", (int)c.maxVertexBlendMatrixIndex);
    LOG_Write("  - MaxPointSize (%f)", c.maxPointSize);
    LOG_Write("  - MaxPrimitiveCount (%d)", (int)c.maxPrimitiveCount);
    LOG_Write("  - MaxVertexIndex (%d)", (int)c.maxVertexIndex);
    LOG_Write("  - MaxStreams (%d)", (int)c.maxStreams);
    LOG_Write("  - MaxStreamStride (%d)", (int)c.maxStreamStride);
    LOG_Write("  - VertexShaderVersion (%d)", (int)c.vertexShaderVersion);
    LOG_Write("  - MaxVertexShaderConst (%d)", (int)c.maxVertexShaderConst);
    LOG_Write("  - PixelShaderVersion (%d)", (int)c.pixelShaderVersion);
    LOG_Write("  - MaxPixelShaderValue (%f)", c.maxPixelShaderValue);
    LOG_Newline();
}

namespace {

// After a fatal failure there is no device: the later steps then do nothing.
void DropDevice()
{
    // The screenshot hook is removed only when a device exists, and before it is destroyed;
    // GFX_DestroyDevice is called either way.
    if (DEV_Device) GFX_InstallScreenshotHook(nullptr);
    GFX_DestroyDevice(DEV_Device);
    DEV_Device = nullptr;
}

} // namespace

void DEV_Init()
{
    // The device is made on the window first; the desktop mode and the adapter come from it.
    DEV_Device = g_factory(640, 480, true);
    // The factory's GFX_LastError text is reported when it is non-empty, otherwise the name of
    // GFX_FAIL.
    if (!DEV_Device) {
        const char* why = GFX_LastError();
        ERR_Fatal("Could not create the DirectX device. (%s)", why && *why ? why : GFX_ResultName(GFX_FAIL));
        return;
    }
    // The desktop mode comes from the device, not the OS layer; a failure here or at the adapter
    // step drops the device so the later steps do nothing.
    Result r = DEV_Device->GetDesktopMode(&DEV_Desktop);
    if (GFX_Failed(r)) {
        ERR_Fatal("DEV_Init : Could read the display mode.(%s)", GFX_ResultName(r));
        DropDevice();
        return;
    }
    LOG_Newline();
    LOG_Write("Desktop : %d/%d/%d (Refresh %d)", (int)DEV_Desktop.width, (int)DEV_Desktop.height,
              (int)DEV_Desktop.format, (int)DEV_Desktop.refreshRate);

    AdapterInfo info;
    r = DEV_Device->GetAdapterInfo(&info);
    if (GFX_Failed(r)) {
        ERR_Fatal("DEV_Init : Could not get the adpater info.(%s)", GFX_ResultName(r));
        DropDevice();
        return;
    }
    // Forcing the last byte of each name to zero keeps the %s formatting below inside the arrays
    // even if the adapter filled them completely.
    info.description[sizeof info.description - 1] = 0;
    info.driver[sizeof info.driver - 1] = 0;
    // An empty description keeps the "No Card Found" default.
    if (info.description[0]) std::snprintf(DEV_CardName, sizeof DEV_CardName, "%s", info.description);
    LOG_Write("Testing Device : '%s'", DEV_CardName);
    LOG_Write("Driver : '%s'", info.driver);

    Caps caps;
    r = DEV_Device->GetCaps(&caps);
    // Unlike the steps above, unreadable caps are only logged: the device is kept.
    if (GFX_Failed(r)) LOG_Write("DEV_Init : Could not read device caps.(%s)", GFX_ResultName(r));
    else DEV_LogCaps(caps);

    // The screenshot hook is installed last, once the device has passed every fatal check.
    DRW_InvalidateCache();
    SCR_Init();
    GFX_InstallScreenshotHook(DEV_Device);
}

void DEV_Begin()
{
    if (!DEV_Device) return;
    if (CFG_Windowed) {
        DEV_Reset("DEV_Begin : Windowed");
        return;
    }
    // Full screen is reached by two resets, first windowed and then full screen. The configured
    // size is saved because the windowed pass runs DEV_FitWindowSize: 1920 × 1080 on a 1600 × 900
    // desktop becomes 800 × 600 there, and is put back before the full-screen pass.
    const int w = CFG_Width, h = CFG_Height;
    CFG_Windowed = 1;
    DEV_Reset("DEV_Begin : FullScreen (W)");
    CFG_Width = w;   // the windowed pass may have shrunk the size to fit the desktop
    CFG_Height = h;
    CFG_Windowed = 0;
    DEV_Reset("DEV_Begin : FullScreen (F)");
}

void DEV_ReleaseVolatile()
{
    // Mesh buffers do not survive a reset; textures are kept by the device.
    if (g_hooks.releaseMeshBuffers) g_hooks.releaseMeshBuffers();
}

void DEV_Reset(const char* tag)
{
    if (!DEV_Device) return;
    if (!tag) tag = "";
    // The ready flags stay clear for the whole rebuild, and the audio hook runs after they are
    // cleared.
    APP_Active = 0;
    APP_DeviceReady = 0;
    // This must come before the present parameters are filled, since it may change CFG_Width and
    // CFG_Height, which become the back-buffer size.
    DEV_FitWindowSize((int)DEV_Desktop.width, (int)DEV_Desktop.height);
    if (g_hooks.audioUpdate) g_hooks.audioUpdate();
    TIM_Resmooth();
    DEV_ReleaseVolatile();

    PresentParams pp;
    pp.backBufferWidth = (uint32_t)CFG_Width;
    pp.backBufferHeight = (uint32_t)CFG_Height;
    pp.windowed = CFG_Windowed != 0;
    pp.backBufferFormat = DEV_Desktop.format;
    pp.depthBuffer = true;
    Result r = DEV_Device->Reset(pp);
    // A failed reset is fatal unless the program is quitting; then it is only logged, the steps
    // below still run and the ready flags are set again.
    if (GFX_Failed(r)) {
        if (!APP_Quit) {
            ERR_Fatal("DEV_Reset (from %s) : Could not reset the DirectX device. (%s)", tag, GFX_ResultName(r));
            return;
        }
        LOG_Write("DEV_Reset (from %s) : Could not reset the DirectX device. (%s)", tag, GFX_ResultName(r));
    }

    // The device's states no longer match the cache after a reset, so it is marked unknown. The
    // window is then placed and recentred for the new size.
    DRW_InvalidateCache();
    if (g_hooks.dropBatches) g_hooks.dropBatches();
    DEV_PlaceWindow(true);
    INP_ResetMouse();
    APP_Active = 1;
    APP_DeviceReady = 1;
}

void SetToWindowed()
{
    // The reset happens only when a device exists and full screen is on; the arrow cursor is set
    // in every case.
    if (DEV_Device && !CFG_Windowed) {
        CFG_Windowed = 1;
        DEV_Reset("SetToWindowed");
    }
    os::OS_SetCursor(os::CURSOR_ARROW);
}

bool TestRestore()
{
    // DEV_Lost is set first, so every early return leaves it set; only the success path at the end
    // clears it.
    DEV_Lost = 1;
    if (!DEV_Device) return false;
    Result r = DEV_Device->TestCooperativeLevel();
    // While the device is lost there is nothing to do but skip frames; the message is logged only
    // on entering this state.
    if (r == GFX_DEVICELOST) {
        if (DEV_RestoreState != 1) {
            LOG_Write("TestCooperativeLevel = D3DERR_DEVICELOST");
            DEV_RestoreState = 1;
        }
        return false;
    }
    // The device can be rebuilt now. This frame is still skipped, and the next call sees whether
    // the reset worked.
    if (r == GFX_DEVICENOTRESET) {
        if (DEV_RestoreState != 2) {
            LOG_Write("TestCooperativeLevel = D3DERR_DEVICENOTRESET");
            DEV_RestoreState = 2;
        }
        DEV_Reset("TestRestore : Device Not Reset");
        return false;
    }
    // Any other failure skips the frame without changing the logged state.
    if (GFX_Failed(r)) return false;
    if (DEV_RestoreState != 0) {
        LOG_Write("TestCooperativeLevel = S_OK");
        DEV_RestoreState = 0;
    }
    DEV_Lost = 0;
    return true;
}

void DEV_SetViewport(int w, int h)
{
    if (w == -1) w = CFG_Width;
    if (h == -1) h = CFG_Height;
    Viewport vp;
    vp.x = 0;
    vp.y = 0;
    vp.width = (uint32_t)w;
    vp.height = (uint32_t)h;
    vp.minZ = 0.0f;
    vp.maxZ = 1.0f;
    // The math module's viewport is updated even when there is no device.
    MTH_SetViewport(0, 0, w, h, 0.0f, 1.0f);
    if (DEV_Device) DEV_Device->SetViewport(vp);
}

void DEV_Clear(bool withDepth, int r, int g, int b)
{
    if (CFG_TestForHoles) {
        // Flash magenta and yellow five times a second so gaps in the scene show.
        r = 255;
        // The game time in tenths, truncated, flips parity every 0.1 s. At 1.23 s this gives 12
        // (even), which is yellow (255, 255, 0). At 1.31 s it gives 13 (odd), which is magenta
        // (255, 0, 255). Any -1 channel is overwritten, so the target is always cleared in this
        // mode.
        const bool odd = ((long long)(TIM_GameTime * 10.0f)) % 2 != 0;
        g = odd ? 0 : 255;
        b = odd ? 255 : 0;
    }
    if (!DEV_Device) return;
    // A single -1 channel means no colour. The clear is then depth-only, or nothing when depth is
    // not requested.
    const bool noColour = r == -1 || g == -1 || b == -1;
    // Opaque ARGB with each channel masked to 8 bits: (255, 128, 0) packs to 0xFFFF8000.
    const uint32_t colour = 0xFF000000u | (uint32_t)(r & 0xFF) << 16 | (uint32_t)(g & 0xFF) << 8 | (uint32_t)(b & 0xFF);
    if (withDepth) {
        if (noColour) DEV_Device->Clear(CLEAR_ZBUFFER, 0xFF000000u, 1.0f, 0);
        else DEV_Device->Clear(CLEAR_TARGET | CLEAR_ZBUFFER, colour, 1.0f, 0);
    } else if (!noColour) {
        DEV_Device->Clear(CLEAR_TARGET, colour, 1.0f, 0);
    }
}

void DEV_Present()
{
    // The scripted run's steps first: a screenshot step then reads the finished frame before
    // the swap, which a device drawing straight into the window may not keep.
    os::OS_ScriptFrameEnd();
    if (DEV_Device) DEV_Device->Present();
}

void DEV_SetTransform(uint32_t which, const Mat4& m)
{
    if (DEV_Device) DEV_Device->SetTransform(which, &m.m[0][0]);
    // The math module gets the same matrix in the matching slot and null for the others. Other
    // transform kinds reach only the device.
    if (which == TS_WORLD) MTH_SetTransforms(&m, nullptr, nullptr);
    else if (which == TS_VIEW) MTH_SetTransforms(nullptr, &m, nullptr);
    else if (which == TS_PROJECTION) MTH_SetTransforms(nullptr, nullptr, &m);
}

void DEV_FitWindowSize(int dw, int dh)
{
    // A full-screen mode, or a desktop under 320 × 200, leaves the size unchanged.
    if (!CFG_Windowed || dw < 320 || dh < 200) return;
    int w = CFG_Width, h = CFG_Height;
    // A size under 800 × 600 is raised to 800 × 600 when the desktop is at least that large.
    if (dw >= 800 && dh >= 600 && (w < 800 || h < 600)) {
        w = 800;
        h = 600;
    }
    // A size that is not strictly smaller than the desktop in both directions falls back to the
    // largest standard size the desktop holds. 1024 × 768 on a 1024 × 768 desktop becomes 800 ×
    // 600, because equal does not count as smaller.
    if (!(w < dw && h < dh)) {
        if (dw >= 800 && dh >= 600) {
            w = 800;
            h = 600;
        } else if (dw >= 640 && dh >= 480) {
            w = 640;
            h = 480;
        } else {
            w = 320;
            h = 200;
        }
    }
    CFG_Width = w;
    CFG_Height = h;
}

void DEV_PlaceWindow(bool recentre)
{
    int sw = 0, sh = 0;
    os::OS_GetDesktopSize(&sw, &sh);
    const int w = CFG_Width, h = CFG_Height;
    if (CFG_Windowed) {
        if (recentre) {
            // Centred on the desktop and shifted by the configured offsets: a 1920 × 1080 desktop,
            // an 800 × 600 window and zero offsets give (560, 240). Without recentre, the last
            // stored position is reused.
            DEV_WindowX = sw / 2 + CFG_XOffset - w / 2;
            DEV_WindowY = sh / 2 + CFG_YOffset - h / 2;
        }
        os::OS_SetFullScreen(false);
        os::OS_SetClientSize(w, h);
        os::OS_SetWindowPos(DEV_WindowX, DEV_WindowY);
    } else {
        // In full screen the position is only recorded, with the right edge aligned to the
        // desktop's: width 1920, back buffer 800 and offset 0 give X 1120.
        DEV_WindowY = CFG_YOffset;
        DEV_WindowX = sw + CFG_XOffset - w;
        os::OS_SetFullScreen(true);
    }
    os::OS_SetBackBufferSize(w, h);
    os::OS_ShowWindow(true);
    // The cursor goes to the middle of the picture (cursor positions are back-buffer pixels).
    os::OS_SetCursorPos(w / 2, h / 2);
    os::OS_SetCursor(os::CURSOR_NONE);
}

void DEV_ResetForTests()
{
    // The device is dropped first, so the screenshot hook is cleared. Every global and hook then
    // returns to its starting value.
    DropDevice();
    g_factory = GlFactory;
    g_hooks = DEV_ResetHooks{};
    DEV_Desktop = DisplayMode{};
    std::snprintf(DEV_CardName, sizeof DEV_CardName, "%s", "No Card Found");
    DEV_RestoreState = 0;
    DEV_Lost = 0;
    DEV_WindowX = DEV_WindowY = 0;
}
