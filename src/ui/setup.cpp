// ui/setup — the options page. The bound values are built afresh each frame from the settings
// themselves, so the page always shows what the display and the sound really are; a control
// that moved away from them is applied in the same frame.
#include "ui/setup.h"

#include "audio/sound.h"
#include "core/input.h"
#include "core/settings.h"
#include "data/config.h"
#include "render/device.h"
#include "ui/page.h"
#include "ui/player.h"
#include "ui/widget.h"

namespace {

constexpr const char* kPage = "PAG_VIDEOSETUP";

struct ScreenSize {
    int width, height;
    const char* tag;     // names the change in the display reset's messages
    const char* control; // the radio button's name in the page
};
constexpr ScreenSize kSizes[3] = {
    {800, 600, "Options:800", "size0"},
    {1024, 768, "Options:1024", "size1"},
    {1280, 960, "Options:1280", "size2"},
};

bool g_open = false;

int SizeIndex() { return CFG_Width == 1024 ? 1 : CFG_Width == 1280 ? 2 : 0; }

// A window must fit inside the desktop (the display reset shrinks it to 800 × 600 otherwise), so
// while windowed the sizes that cannot be a window are greyed. Full screen takes every size.
void GreySizes()
{
    const int dw = (int)DEV_Desktop.width, dh = (int)DEV_Desktop.height;
    for (int i = 0; i < 3; ++i) {
        PageText* t = PAGE_FindText(kSizes[i].control, 0);
        if (!t) continue;
        const bool tooBig = CFG_Windowed && dw >= 320 && dh >= 200 && i > 0 &&
                            !(kSizes[i].width < dw && kSizes[i].height < dh);
        t->greyed = tooBig ? 1 : 0;
    }
}

} // namespace

void SETUP_Open(bool open)
{
    if (open) {
        g_open = true;
        return;
    }
    g_open = false;
    SETUP_Save();
}

bool SETUP_IsOpen() { return g_open; }

void SETUP_Clear() { g_open = false; }

bool SETUP_Run()
{
    SETUP_Step();
    if (g_open) return false;
    WID_Reset();
    SETUP_Save();
    return true;
}

void SETUP_Step()
{
    const int startWidth = CFG_Width;
    int32_t full = CFG_Windowed ? 0 : 1;
    int32_t size = SizeIndex();
    float music = SOUND_MusicVolume;
    float sound = SOUND_SoundVolume;
    PAGE_BindData(5, &sound);
    PAGE_BindData(4, &music);
    PAGE_BindValue(1, &full);
    PAGE_BindValue(2, &size);
    PAGE_BindData(3, &CFG_Detail);

    if (PAGE_Load(kPage, 0, true, false, false)) WID_Reset();
    GreySizes();
    const int result = PAGE_Run(0);
    PAGE_Tick();
    for (int i = 1; i <= 5; ++i) PAGE_BindValue(i, nullptr);   // the locals above end here
    if (result == 1 || KEY_Pressed[INP_KEY_ESCAPE] || KEY_Pressed[INP_KEY_ENTER]) g_open = false;

    // The display: the window mode first, then the size, each with a reset of its own. A size
    // the window mode's reset had to shrink (a window larger than the desktop) is not asked for
    // again: only a size the page chose, or one it does not offer, is applied.
    if (full == 1 && CFG_Windowed) {
        CFG_Windowed = 0;
        DEV_Reset("Options:FullScreen");
    } else if (full == 0 && !CFG_Windowed) {
        CFG_Windowed = 1;
        DEV_Reset("Options:Windowed");
    }
    const ScreenSize& s = kSizes[size >= 0 && size < 3 ? size : 0];
    if (startWidth != s.width && CFG_Width != s.width) {
        CFG_Width = s.width;
        CFG_Height = s.height;
        DEV_Reset(s.tag);
    }

    // The volumes follow the sliders while they are dragged.
    if (music != SOUND_MusicVolume) SOUND_SetMusicVolume(music);
    if (sound != SOUND_SoundVolume) SOUND_SetSoundVolume(sound);
}

void SETUP_Save()
{
    CFG_SaveSettings();
    if (!PLAYER_Current) return;
    PLAYER_Current->soundVolume = SOUND_SoundVolume;
    PLAYER_Current->musicVolume = SOUND_MusicVolume;
    // Written now rather than at the next save of the profile: the volumes survive a game that
    // is killed before it ends normally.
    PLAYER_Save(PLAYER_Current);
}
