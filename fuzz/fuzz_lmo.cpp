// Fuzz target: LMO archives. The input is opened in memory as the install folder's Zandor.lmo
// (read through a memory stream by the same code that reads the file), and every entry it holds
// is loaded, streamed to its end and bulk-loaded. A damaged archive must be refused by its
// report, never read outside the archive's bytes or the buffers.
//
//   scripts/fuzz lmo      (or: build-fuzz/fuzz/fuzz_lmo -max_len=4096 fuzz/corpus/lmo)
// fuzz-seeds: @archive cut=2048
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "core/appflags.h"
#include "core/err.h"
#include "core/log.h"
#include "core/settings.h"
#include "data/lmo.h"
#include "platform/os/os.h"

namespace {

volatile uint32_t g_sink;

void Touch(const char*, uint8_t* data, int size)
{
    uint32_t sum = 0;
    for (int i = 0; i <= size; i++) sum += data[i];   // the zero after the data included
    g_sink = sum;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    os::OS_UseBackend(os::BACKEND_FAKE);
    APP_InstallDir = "/nonexistent/zandor-fuzz";
    APP_DataDir = "/nonexistent/zandor-fuzz";   // the log stays closed
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // Exactly sized: a read past the archive's bytes is caught.
    std::vector<uint8_t> archive(data, data + size);
    os::FAKE_Reset();
    LOG_ResetForTests();
    ERR_ResetForTests();
    LMO_ResetForTests();
    APP_Quit = 0;

    if (LMO_OpenMemory("Zandor.lmo", archive.data(), archive.size())) {
        for (int a = 0; a < LMO_ArchiveCount(); a++) {
            for (int e = 0; e < LMO_EntryCount(a); e++) {
                const std::string cid = LMO_EntryCID(a, e);
                if (uint8_t* p = LMO_Load(cid.c_str(), 0)) Touch(cid.c_str(), p, LMO_Size);
                if (FILE* s = LMO_OpenCID(cid.c_str(), "rb")) {
                    char buf[256];
                    while (fread(buf, 1, sizeof buf, s) > 0) {}
                    fclose(s);
                }
            }
        }
        LMO_SetLoader("TEX", Touch);
        LMO_SetLoader("TXT", Touch);
        LMO_LoadAll();
    }
    LMO_ResetForTests();
    return 0;
}
