// core/appflags — the application's state flags: written by the window procedure and the main
// loop (app), read by every layer.
#pragma once
#include <cstdint>

extern uint8_t APP_Active;       // the window is not minimised
extern uint8_t APP_DeviceReady;  // the display device may be drawn to
extern uint8_t APP_Focused;      // the window has the keyboard focus (recomputed by every pump)
extern uint8_t APP_Quit;         // quit has been requested; never cleared
