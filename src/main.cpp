// Entry point: the whole program runs inside APP_Start.
#include <cstdint>

#include "app/app.h"

// The window icon, drawn from the game's blocks by tools/icongen (build/icons/window_icon.cpp).
extern const int APP_WindowIconSize;
extern const uint32_t APP_WindowIconArgb[];

int main(int argc, char** argv)
{
    APP_SetWindowIcon(APP_WindowIconArgb, APP_WindowIconSize);
    return APP_Start(argc, argv) ? 0 : 1;
}
