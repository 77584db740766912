// Fuzz target: material entries. The input is read as a material's text the way the archive's
// MTL row reads it (order, texture and drawing class), then the settings pass reads it again
// (blend, clamp and the switches). Unknown words are logged or refused; nothing reads outside
// the text, whatever its tags and tokens.
//
//   scripts/fuzz material      (or: build-fuzz/fuzz/fuzz_material fuzz/corpus/material)
// fuzz-seeds: MTL_ len=2048
#include <cstdint>
#include <vector>

#include "core/appflags.h"
#include "core/err.h"
#include "platform/os/os.h"
#include "render/material.h"
#include "scene/engine.h"

namespace {
volatile uint32_t g_sink;
}

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    os::OS_UseBackend(os::BACKEND_FAKE);
    ENG_ResetTables();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // Exactly sized with the zero an archive entry has after its bytes.
    std::vector<char> text(data, data + size);
    text.push_back(0);
    os::FAKE_Reset();
    ERR_ResetForTests();
    APP_Quit = 0;
    MTL_ResetForTests();
    uint32_t sum = 0;
    if (int id = MTL_Load_MEM("MTL_FUZZ", text.data())) {
        MTL_ReadAll();
        const Material* m = MTL_Get(id);
        if (m) sum += (uint32_t)m->texture + m->clamp + (uint32_t)m->unlit + (uint32_t)m->noFog;
    }
    MTL_ResetForTests();
    g_sink = sum;
    return 0;
}
