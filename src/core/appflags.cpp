// core/appflags — the application's state flags (see the header).
#include "core/appflags.h"

uint8_t APP_Active = 0;
uint8_t APP_DeviceReady = 0;
uint8_t APP_Focused = 0;
uint8_t APP_Quit = 0;
