// render/pfx — particle effects: sparks, explosions, shimmers and fireworks.
//
// An effect is a compiled image (data/pfx_format.h, written by tools/pfxc from content/effects)
// registered under a name ("PFX_BOMBEXPLO"). Starting it at a position and orientation creates
// its pending launches; each launch fires an emitter after a delay, possibly several times;
// emitters emit particles over their life along envelopes; particles fly under gravity (−z) and
// air resistance, spin, blend between two colours and step through texture-page frames, and
// can fire further emitters at birth, in life or at death. Particles are drawn as camera-facing
// quads queued into their type's material (PNCT quads, drawn at the next MTL_Flush).
//
// Depends on: data/pfx_format (the image), data/lmo (archive entries), render/material (quad
// batches), render/view (camera), scene/object (attached objects), core/mem, core/log,
// core/math (random numbers). Limits: effect ids 1–49; 48 pending launches, 100 emitters,
// 2000 particles — beyond them nothing new is made (the particle limit is logged once per
// effect start that hits it); an image that fails its check is refused with "PFX01" in the log.
#pragma once
#include <cstddef>
#include <cstdint>

#include "core/math.h"

struct Object;   // scene/object

constexpr int PFX_MaxEffects = 50;        // ids 1–49
constexpr int PFX_MaxLaunches = 49;       // pending launches; PFX_Start refuses past 48
constexpr int PFX_MaxEmitters = 100;
constexpr int PFX_MaxParticles = 2000;

void PFX_Init();                                    // empty table and lists; next instance id 1
int PFX_Register(const char* name, const uint8_t* bytes, size_t size);  // → id; 0 when refused or full
int PFX_Load(const char* cid, const char* name);    // archive entry registered under name; → id or 0
void PFX_FromLmo(const char* cid, uint8_t* data, int size);  // the "PFX" archive row's loader
int PFX_Copy(const char* base, const char* copy, const char* oldMaterial, const char* newMaterial);
                                                    // a recoloured copy of a loaded effect → id or 0
int PFX_Find(const char* name);                     // → id, 0 when absent
const char* PFX_Name(int id);                       // "" for unused ids
int PFX_Start(int id, const Vec3& pos, const Vec3& dir, const Vec3& up);  // → instance id; 0: none
void PFX_Attach(int instance, Object* obj);         // the instance follows obj, keeping its offset
void PFX_Stop(int instance, bool keepParticles);    // its launches, emitters and (unless kept) particles
void PFX_StopAttached(Object* obj);                 // PFX_Stop (…, false) of everything on obj
void PFX_StopEffect(int id, bool keepParticles);    // every instance of one effect
void PFX_SwapMaterial(int id, int oldMaterial, int newMaterial);  // that effect's particle types only
void PFX_ClearAll();                                // nothing alive afterwards; next instance id 1
void PFX_Update(float dt);                          // launches, emitters, particles; dt 0 does nothing
void PFX_Draw();                                    // queues every live particle into its material

// Inspection (tests, benchmarks, the effect sheet).
int PFX_LaunchCount();
int PFX_EmitterCount();
int PFX_ParticleCount();
bool PFX_ParticleAt(int i, Vec3* pos, int* instance);  // i < PFX_ParticleCount()
bool PFX_EmitterAt(int i, Vec3* pos, int* instance, bool* hasParent);
int PFX_LimitReports();                             // times the particle limit was hit and logged
int PFX_MaterialOf(int id, int ptype);              // material of a particle type; 0 when none
float PFX_Envelope(const uint8_t* image, int count, const uint32_t* ofs, int arrays, int value, float x,
                   bool withMax);                   // one value array of an envelope at x
