// ui/setup — the options page "PAG_VIDEOSETUP": full screen or a window, three screen sizes, the
// detail level and the music and sound volumes. The title and the pause page run it in place of
// their own page while it is open. Every change takes effect in the frame it is made (the display
// is reset at once, the volumes follow a slider while it is dragged); closing the page writes
// Settings.txt and copies the volumes into the current player's profile.
//
// The page binds: value 1 the full-screen check box (1 full screen), value 2 the size radio
// buttons (ids 0, 1, 2 = 800 × 600, 1024 × 768, 1280 × 960), data 3 the detail level
// (CFG_Detail, never saved), data 4 the music volume, data 5 the sound volume; its push button 1
// closes it, and so do Escape and Enter.
// Depends on ui/page, ui/widget, ui/player, audio/sound (volumes), render/device (DEV_Reset and
// the desktop size), data/config (Settings.txt), core/settings, core/input.
#pragma once

void SETUP_Open(bool open);   // true opens the page; false closes it and saves
bool SETUP_IsOpen();
void SETUP_Clear();           // closes it without saving (start-up and tests)
bool SETUP_Run();             // one frame of the open page; true in the frame it closed (widgets reset, saved)
void SETUP_Step();            // draws and runs the page once and applies what changed
void SETUP_Save();            // Settings.txt; the volumes into the current player's profile, saved
