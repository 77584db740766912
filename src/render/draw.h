// render/draw — the device-state cache, the engine's named drawing modes (blend, addressing,
// filtering, culling, depth), the per-frame default state, colour packing and the vertex
// layouts that materials, meshes and the quads share.
//
// Depends on: render/device (the device pointer), render/texture (slot textures), render/light
// (invalidated with the cache). Limits: 256 render states, 8 stages × 128 stage states,
// 8 texture stages.
#pragma once
#include <cstdint>

#include "core/math.h"
#include "platform/gfx/gfx.h"

// ---- Vertex types (layouts are fixed: materials and meshes store them as they are) ----
struct PRCT_Vect {               // pre-transformed: back-buffer pixels, x right, y down
    float x, y, z, rhw;
    uint32_t colour;             // ARGB
    float u, v;
};
struct PNCT_Vect {               // world position, normal, colour, texture coordinates
    float x, y, z;
    float nx, ny, nz;
    uint32_t colour;
    float u, v;
};
struct PCT_Vect {                // world position, colour, texture coordinates (unlit)
    float x, y, z;
    uint32_t colour;
    float u, v;
};
static_assert(sizeof(PRCT_Vect) == 28, "PRCT_Vect layout");
static_assert(sizeof(PNCT_Vect) == 36, "PNCT_Vect layout");
static_assert(sizeof(PCT_Vect) == 24, "PCT_Vect layout");

constexpr uint32_t DRW_FVF_PRCT = 0x144;   // XYZRHW | DIFFUSE | TEX1
constexpr uint32_t DRW_FVF_PNCT = 0x152;   // XYZ | NORMAL | DIFFUSE | TEX1
constexpr uint32_t DRW_FVF_PCT = 0x142;    // XYZ | DIFFUSE | TEX1

constexpr uint32_t DRW_Unknown = 0x9E39817Bu;  // cache sentinel: never matches, always reaches the device

// ---- State cache ----
void DRW_InvalidateCache();                       // states, textures, format, lights → unknown
void DRW_SetRenderState(uint32_t state, uint32_t value);
void DRW_SetStageState(uint32_t stage, uint32_t type, uint32_t value);
void DRW_SetFVF(uint32_t fvf);
void DRW_SetTexture(int slot, uint32_t stage);    // slot 0 (or an invalid slot) binds "TEX_FX_WHITE"
int DRW_GetTexture(uint32_t stage);               // cached slot of the stage
uint32_t DRW_GetRenderState(uint32_t state);      // cached value (DRW_Unknown when not known)
uint32_t DRW_GetStageState(uint32_t stage, uint32_t type);

// ---- Drawing modes ----
// The engine's blend modes. The numbers are stored in materials and level files, so they never
// change; code names them.
enum DRW_Blend : int {
    DRW_BLEND_ALPHATEST = -1,    // alpha-blended and alpha-tested, no depth writes
    DRW_BLEND_OPAQUE = 0,        // ONE / ZERO with depth writes
    DRW_BLEND_INVALPHA = 1,      // inverse alpha
    DRW_BLEND_ADD = 2,           // additive
    DRW_BLEND_DARKEN = 3,        // darken by the source colour
    DRW_BLEND_DEPTHONLY = 4,     // writes depth only: an invisible mask for what comes later
    DRW_BLEND_NOTHING = 5,       // draws nothing
    DRW_BLEND_MULTIPLY2X = 6,    // multiply by two
    DRW_BLEND_OPAQUENODEPTH = 7, // opaque without depth writes
    DRW_BLEND_ALPHADEPTH = 8,    // alpha-blended and alpha-tested with depth writes
};
void DRW_SetBlend(int mode);                      // DRW_BLEND_*; other numbers are cached, change nothing
int DRW_GetBlend();                               // cached mode (DRW_Unknown as int when unknown)
int DRW_BlendFromWord(const char* word);          // material words: characters 7–8 pick the mode
void DRW_SetAddress(uint32_t flags);              // bit 0: clamp U, bit 1: clamp V (else wrap)
uint32_t DRW_GetAddress();
void DRW_SetFilter(bool linear);
bool DRW_IsLinear();
void DRW_SetCull(bool on);                        // culls counter-clockwise triangles when on
bool DRW_IsCulling();
void DRW_SetZEnable(bool on);
void DRW_FrameDefaults();                         // once per frame, after the camera set-up
bool DRW_FogOn();                                 // always false: nothing turns fog on

// ---- Colour ----
uint32_t DRW_PackColour(float r, float g, float b, float a);  // × 255, truncated, low 8 bits each
