// app — the program's spine: start-up in its fixed order, the main window's procedure, the
// message pump, the main loop and the frame in which every subsystem is updated and drawn.
#pragma once
#include <cstdint>


int APP_Start(int argc, char** argv);       // 1 after a normal run, 0 when start-up was abandoned
bool APP_CreateWindow();                    // also gives it the icon APP_SetWindowIcon named
void APP_SetWindowIcon(const uint32_t* argb, int size);  // the picture for the window (kept, not copied)
intptr_t APP_WindowProc(uint32_t msg, uintptr_t wParam, intptr_t lParam);
void APP_PumpMessages();
int APP_MainLoop();
void APP_Frame();
void APP_SetupFolders();
void APP_InitSubsystems();
void APP_FirstScreen();
void APP_Shutdown();
const char* APP_Argv0();                    // the program path as started (install-folder search)
