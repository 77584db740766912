// platform/os/os_x11 — the two facts about an X11 desktop SDL does not tell the SDL backend:
// whether a window manager runs at all (on a bare X server nobody acts on a full-screen request,
// so the backend covers the desktop itself), and whether the window manager shows our window
// full screen (its own full-screen command, which the game treats like maximising).
// Depends on: SDL2 (the window's X11 handles), Xlib. Kept apart from os_sdl.cpp so Xlib's macros
// (None, Bool, Status …) stay out of the rest of the layer.
// Limits: answers "window manager present, not full screen" on any other video system.
#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include "platform/os/os_local.h"

namespace os {

namespace {

bool Handles(void* sdlWindow, Display** dpy, Window* win)
{
    if (!sdlWindow) return false;
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo((SDL_Window*)sdlWindow, &info) || info.subsystem != SDL_SYSWM_X11) return false;
    *dpy = info.info.x11.display;
    *win = info.info.x11.window;
    return *dpy != nullptr;
}

// The atoms of a window's property of type ATOM (at most 64 read).
int ReadAtoms(Display* dpy, Window win, const char* property, Atom* out, int capacity)
{
    Atom prop = XInternAtom(dpy, property, True);
    if (prop == None) return 0;
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(dpy, win, prop, 0, 64, False, XA_ATOM, &type, &format, &count, &after, &data) != Success)
        return 0;
    int n = 0;
    if (data && type == XA_ATOM && format == 32) {
        const long* values = (const long*)data;   // format 32 comes as longs
        for (unsigned long i = 0; i < count && n < capacity; i++) out[n++] = (Atom)values[i];
    }
    if (data) XFree(data);
    return n;
}

} // namespace

bool OS_X11NoWindowManager(void* sdlWindow)
{
    Display* dpy = nullptr;
    Window win = 0;
    if (!Handles(sdlWindow, &dpy, &win)) return false;
    // A window manager following the desktop conventions names its check window on the root.
    Atom check = XInternAtom(dpy, "_NET_SUPPORTING_WM_CHECK", True);
    if (check == None) return true;
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    int rc = XGetWindowProperty(dpy, DefaultRootWindow(dpy), check, 0, 1, False, XA_WINDOW, &type, &format, &count,
                                &after, &data);
    bool present = rc == Success && data && type == XA_WINDOW && count == 1;
    if (data) XFree(data);
    return !present;
}

bool OS_X11ShownFullScreen(void* sdlWindow)
{
    Display* dpy = nullptr;
    Window win = 0;
    if (!Handles(sdlWindow, &dpy, &win)) return false;
    Atom full = XInternAtom(dpy, "_NET_WM_STATE_FULLSCREEN", True);
    if (full == None) return false;
    Atom states[64];
    int n = ReadAtoms(dpy, win, "_NET_WM_STATE", states, 64);
    for (int i = 0; i < n; i++)
        if (states[i] == full) return true;
    return false;
}

} // namespace os
