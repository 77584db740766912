// scene/engine — the engine's start-up in one place.
//
// The order matters: the frame memory before anything allocates from it, the state cache before
// the device exists (its creation invalidates it again), materials before meshes (mesh parts
// name materials), and the report hooks before the device so that a failing device start can
// leave full screen and name the card. The sound device comes before the display device and
// its update is the reports' audio hook. Depends on every render module, audio/sound and
// audio/stream (the SND and OGG loaders), scene/object, core/clock,
// core/mem, core/err and data/lmo (the loader registry).
#include "scene/engine.h"

#include <cstring>

#include "audio/sound.h"
#include "audio/stream.h"
#include "platform/snd/snd.h"
#include "core/appflags.h"
#include "core/clock.h"
#include "core/err.h"
#include "core/math.h"
#include "core/mem.h"
#include "data/lmo.h"
#include "render/device.h"
#include "render/draw.h"
#include "render/fx.h"
#include "render/pfx.h"
#include "render/material.h"
#include "render/mesh.h"
#include "render/texture.h"
#include "scene/object.h"

namespace {

const char* CardName()
{
    return DEV_CardName;
}

const char* ResultName(long result)
{
    // Graphics and sound results are numbered apart, so one name fits.
    const char* name = gfx::GFX_ResultName((gfx::Result)result);
    if (std::strcmp(name, "GFX_UNKNOWN") == 0) name = snd::SND_ResultName((snd::Result)result);
    return name;
}

} // namespace

void ENG_ResetTables()
{
    TIM_Reset();
    MEM_F_Init();
    DRW_InvalidateCache();
    MTL_Reset();
    MESH_Reset();
    OBJ_InitLists();
    FX_Init();
    PFX_Init();
    MTH_InitIdentity();
    TEX_Init();

    ErrHooks errHooks;
    errHooks.setToWindowed = SetToWindowed;
    errHooks.cardName = CardName;
    errHooks.resultName = ResultName;
    errHooks.audioFocus = SOUND_Update;
    ERR_SetHooks(errHooks);
    DEV_ResetHooks resetHooks;
    resetHooks.releaseMeshBuffers = MESH_ReleaseAllBuffers;
    resetHooks.dropBatches = MTL_DropBatches;
    resetHooks.audioUpdate = SOUND_Update;
    DEV_SetResetHooks(resetHooks);
    // A frame whose drawing was skipped leaves batches pointing into the scratch memory.
    MEM_F_SetResetHook(MTL_DropBatches);
}

bool ENG_Start()
{
    ENG_ResetTables();
    SOUND_Init();   // no device (or #NOSOUND): logged, and the game runs silent
    DEV_Init();
    if (APP_Quit || !DEV_Device) return false;
    DEV_Begin();
    return !APP_Quit;
}

void ENG_RegisterLoaders()
{
    TEX_RegisterLoader();
    MTL_RegisterLoaders();
    MESH_RegisterLoader();
    LMO_SetLoader("SND", SOUND_FromLmo);
    LMO_SetLoader("OGG", STREAM_FromLmo);
    LmoHooks hooks;
    hooks.createTexture = TEX_HookCreate;
    hooks.tempTexture = TEX_HookTemporary;
    LMO_SetHooks(hooks);
}

void ENG_ReleaseAll()
{
    MESH_ResetForTests();
    MTL_ResetForTests();
    TEX_ResetForTests();
}
