// Fuzz target: Config.txt and Settings.txt. The input is read as both texts, in memory, the way
// start-up reads the files (exactly sized, with the zero a loaded file has); whatever the text,
// the switches end up as numbers and flags and nothing reads outside the text's bytes.
//
//   scripts/fuzz config      (or: build-fuzz/fuzz/fuzz_config fuzz/corpus/config)
// fuzz-seeds: TXT_GAMEID len=1024
#include <cstdint>
#include <vector>

#include "core/settings.h"
#include "data/config.h"
#include "platform/os/os.h"

namespace {

volatile unsigned g_sink;

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    os::OS_UseBackend(os::BACKEND_FAKE);
    os::FAKE_SetDesktopSize(1920, 1080);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::vector<char> text(data, data + size);
    text.push_back(0);
    CFG_Width = 800;
    CFG_Height = 600;
    CFG_Windowed = 0;
    CFG_ReadConfigText(text.data());
    CFG_ReadSettingsText(text.data());
    // Summed as unsigned: any int the text names is a valid switch value here.
    g_sink = (unsigned)CFG_Width + (unsigned)CFG_Height + (unsigned)CFG_Windowed + (unsigned)CFG_XOffset +
             (unsigned)CFG_YOffset + (unsigned)CFG_PlayArcade + (unsigned)CFG_Mute;
    return 0;
}
