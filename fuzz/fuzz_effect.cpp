// libFuzzer target for particle-effect entries: any bytes go through the game's own load path
// (PFX_Register: copy, PFXF_Layout, materials); an accepted effect is then started and run for
// a second of game time and drawn, so every offset the loader filled is read the way the game
// reads it. AddressSanitizer catches a read outside the image; the run must simply not crash.
// Build: see fuzz/CMakeLists.txt (a clang build with -DZANDOR_FUZZ=ON).
// Depends on render/pfx, render/material, scene/engine, core/mem.
// fuzz-seeds: PFX_
#include <cstddef>
#include <cstdint>

#include "core/math.h"
#include "core/mem.h"
#include "render/material.h"
#include "render/pfx.h"
#include "render/view.h"
#include "scene/engine.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static bool ready = false;
    if (!ready) {
        ENG_ResetTables();
        ready = true;
    }
    PFX_Init();
    int id = PFX_Register("PFX_FUZZ", data, size);
    if (!id) return 0;
    PFX_Start(id, Vec3{1, 2, 3}, Vec3{0, 0, 1}, Vec3{0, 1, 0});
    CAM_Dir = Vec3{0, 1, -0.5f};
    CAM_Up = Vec3{0, 0, 1};
    for (int i = 0; i < 30; i++) {
        MEM_F_Reset();
        PFX_Update(1.0f / 30.0f);
        PFX_Draw();
        MTL_DropBatches();
    }
    PFX_ClearAll();
    PFX_Init();   // the effect's image is freed within the run: no run looks like a leak to check
    return 0;
}
