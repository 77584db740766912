// game/loading — the loading screen shown while the bulk load reads the main archive: its
// backdrop and a bar that fills with the load's progress.
//
// Depends on core/input, render/device, render/draw, render/screen, render/texture, data/lmo,
// platform/os (the sleep). The frame's message pump lives above the game: the app installs it.
#pragma once

constexpr int LDG_SlotBack = 57;  // temporary texture slot of "TEX_LOADINGBACK"
constexpr int LDG_SlotBar = 58;   // temporary texture slot of "TEX_LOADINGBAR"

using LDG_Pump = void (*)();
void LDG_SetPump(LDG_Pump pump);  // the window's message pump, run once per progress step
void LDG_LoadTextures();          // the two pictures into their temporary slots
void LDG_ShowProgress(float fraction);  // one loading frame (0..1), then a 25 ms rest
void LDG_Draw(float fraction);    // the loading picture and bar only (tests, the frame above)
