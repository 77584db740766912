// platform/os/os_record — input recordings (ZANDOR_RECORD=file): the player's input written as a
// script the script player replays exactly (ZANDOR_SCRIPT=file, with the same
// ZANDOR_FIXED_STEP_MS), so a failure seen once can be played again frame for frame.
//
// The file is a script: a header comment, "seed N" (the game's random generator at the start),
// then per frame the input the game took in it — "post MSG WPARAM LPARAM" for every key, typed
// character, mouse button, wheel and close message as it left the queue, and "cursor X Y"
// whenever the cursor the game read changed — separated by "wait N". Input the game took during
// frame F is written to run at the end of frame F − 1, which is when a script's steps post what
// the next frame's pump delivers; "screenshot NAME" steps a script ran are kept in their frame.
// Window-state messages (focus, size, move) are not recorded: the replaying window gets its own.
// The file is flushed at the end of every frame that wrote to it, so a crash keeps the input
// up to the frame before it.
// Depends on: os_script.cpp (the frame count comes from its frame-end hook).
// Limits: message numbers are this build's; a recording is replayed by the build that made it.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include "platform/os/os_local.h"

namespace os {

namespace {

FILE* g_file = nullptr;
long g_frameEnds = 0;      // frames presented since the recording started
long g_slot = 0;           // the frame end the file's next step runs at
bool g_dirty = false;
bool g_haveCursor = false;
int g_cursorX = 0, g_cursorY = 0;

} // namespace

bool OS_RecordedMessage(uint32_t msg)
{
    switch (msg) {
    case MSG_KEYDOWN: case MSG_KEYUP: case MSG_CHAR:
    case MSG_LBUTTONDOWN: case MSG_LBUTTONUP: case MSG_RBUTTONDOWN: case MSG_RBUTTONUP:
    case MSG_MBUTTONDOWN: case MSG_MBUTTONUP: case MSG_MOUSEWHEEL: case MSG_CLOSE:
        return true;
    default:
        return false;
    }
}

namespace {

// Moves the file on to the frame end `slot` (never back).
void Reach(long slot)
{
    if (slot > g_slot) {
        fprintf(g_file, "wait %ld\n", slot - g_slot);
        g_slot = slot;
    }
    g_dirty = true;
}

// Input taken during frame F replays at the end of frame F − 1 (input before the first frame
// end replays at the first: a frame late, where nothing is played yet). A screenshot step run at
// the end of frame F (the count already includes it) stays there.
long Slot() { return g_frameEnds > 0 ? g_frameEnds - 1 : 0; }

} // namespace

bool OS_RecordStart(const std::string& path)
{
    OS_RecordStop();
    g_file = fopen(path.c_str(), "w");
    if (!g_file) {
        OS_Log("record: cannot write \"%s\": %s", path.c_str(), strerror(errno));
        return false;
    }
    fprintf(g_file, "# Zandor input recording: replay with ZANDOR_SCRIPT=<this file> and the same ZANDOR_FIXED_STEP_MS\n");
    fflush(g_file);
    return true;
}

void OS_RecordStop()
{
    // The replay runs (and owns the cursor) up to the last recorded frame.
    if (g_file) {
        Reach(Slot());
        fprintf(g_file, "# end of the recording\n");
        fclose(g_file);
    }
    g_file = nullptr;
    g_frameEnds = 0;
    g_slot = 0;
    g_dirty = false;
    g_haveCursor = false;
}

bool OS_Recording() { return g_file != nullptr; }

void OS_RecordSeed(uint32_t seed)
{
    if (!g_file) return;
    fprintf(g_file, "seed %u\n", seed);
    fflush(g_file);
}

void OS_RecordMessage(const Message& m)
{
    if (!g_file || !OS_RecordedMessage(m.msg)) return;
    Reach(Slot());
    fprintf(g_file, "post %u %ju %jd\n", m.msg, (uintmax_t)m.wParam, (intmax_t)m.lParam);
}

void OS_RecordCursor(int x, int y)
{
    if (!g_file || (g_haveCursor && x == g_cursorX && y == g_cursorY)) return;
    g_haveCursor = true;
    g_cursorX = x;
    g_cursorY = y;
    Reach(Slot());
    fprintf(g_file, "cursor %d %d\n", x, y);
}

void OS_RecordScreenshot(const char* name)
{
    if (!g_file) return;
    Reach(Slot());
    fprintf(g_file, "screenshot %s\n", name);
}

// Called first thing at the end of every presented frame.
void OS_RecordFrameEnd()
{
    if (!g_file) return;
    ++g_frameEnds;
    if (g_dirty) {
        fflush(g_file);
        g_dirty = false;
    }
}

} // namespace os
