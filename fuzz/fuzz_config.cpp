// Fuzz target: Config.txt and Settings.txt. The input is written as both files (install and
// data folder of a scratch folder) and read the way start-up reads them; whatever the text, the
// switches end up as numbers and flags and nothing reads outside the file's bytes.
//
//   scripts/fuzz config      (or: build-fuzz/fuzz/fuzz_config fuzz/corpus/config)
// fuzz-seeds: TXT_
#include <stdlib.h>
#include <unistd.h>
#include <cstdint>
#include <cstdio>
#include <string>

#include "core/appflags.h"
#include "core/settings.h"
#include "data/config.h"
#include "platform/os/os.h"

namespace {

volatile unsigned g_sink;
std::string g_dir;

bool WriteBytes(const std::string& path, const uint8_t* data, size_t size)
{
    FILE* f = fopen(path.c_str(), "wb");
    if (!f) return false;
    bool ok = fwrite(data, 1, size, f) == size;
    return fclose(f) == 0 && ok;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    os::OS_UseBackend(os::BACKEND_FAKE);
    os::FAKE_SetDesktopSize(1920, 1080);
    // Memory-backed when there is one: the files are rewritten on every run.
    std::string tmpl = access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp";
    tmpl += "/zandor-fuzz-config-XXXXXX";
    if (!mkdtemp(tmpl.data())) abort();
    g_dir = tmpl;
    APP_InstallDir = g_dir;
    APP_DataDir = g_dir;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (!WriteBytes(g_dir + "/Config.txt", data, size) || !WriteBytes(g_dir + "/Settings.txt", data, size)) abort();
    CFG_Width = 800;
    CFG_Height = 600;
    CFG_Windowed = 0;
    CFG_ReadConfig();
    CFG_ReadSettings();
    // Summed as unsigned: any int the text names is a valid switch value here.
    g_sink = (unsigned)CFG_Width + (unsigned)CFG_Height + (unsigned)CFG_Windowed + (unsigned)CFG_XOffset +
             (unsigned)CFG_YOffset + (unsigned)CFG_PlayArcade + (unsigned)CFG_Mute;
    return 0;
}
