// Fuzz target: scripted-run and replay files (ZANDOR_SCRIPT). The input is loaded as a script and
// played for a few hundred frames on the fake backend, its messages drained as the game's pump
// would. Bad lines are skipped; no step reads outside its line or posts a message the window
// procedure could not take.
//
//   scripts/fuzz script      (or: build-fuzz/fuzz/fuzz_script fuzz/corpus/script)
#include <cstdint>
#include <string>

#include "platform/os/os.h"

namespace {

volatile uint32_t g_sink;

bool Shot(const char* name) { return name && name[0]; }

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    os::OS_UseBackend(os::BACKEND_FAKE);
    os::OS_SetScreenshotHook(Shot);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    os::OS_ScriptLoadText(std::string((const char*)data, size));
    uint32_t sum = 0;
    for (int frame = 0; frame < 300 && os::OS_ScriptRunning(); frame++) {
        os::OS_ScriptFrameEnd();
        os::Message m;
        while (os::OS_PeekMessage(&m)) sum += m.msg + (uint32_t)m.wParam + (uint32_t)m.lParam;
    }
    os::OS_ScriptLoadText("");   // stops it
    g_sink = sum;
    return 0;
}
