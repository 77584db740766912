// game/sfx — sounds and effects by name, counted.
//
// A play goes to the sound bank (silent without a device) and is counted. Effects are started,
// moved and stopped through the particle module (render/pfx), and counted as well.
#include "game/sfx.h"

#include "audio/sound.h"
#include "game/camera.h"
#include "render/pfx.h"
#include "render/view.h"

#include <cmath>
#include <cstring>

namespace {

constexpr int kNames = 96;
constexpr int kNameLength = 32;

struct Counted {
    char name[kNameLength];
    int count;
    int lastFrequency;
};

Counted g_counted[kNames];
int g_used = 0;
int g_total = 0;

Counted* Find(const char* name, bool add)
{
    if (!name || !name[0]) return nullptr;
    char key[kNameLength];
    std::strncpy(key, name, kNameLength - 1);
    key[kNameLength - 1] = 0;
    for (int i = 0; i < g_used; i++)
        if (std::strcmp(g_counted[i].name, key) == 0) return &g_counted[i];
    if (!add || g_used == kNames) return nullptr;
    Counted* c = &g_counted[g_used++];
    std::memcpy(c->name, key, kNameLength);
    c->count = 0;
    c->lastFrequency = 0;
    return c;
}

void Count(const char* name, int frequency)
{
    g_total++;
    Counted* c = Find(name, true);
    if (!c) return;
    c->count++;
    c->lastFrequency = frequency;
}

} // namespace

void SFX_Play(const char* name, int frequency, float volume)
{
    Count(name, frequency);
    int handle = SOUND_Play(SOUND_Find(name), false, frequency, volume, 0.0f);
    // Interface sounds ("SND_UI_…") are kind 1: leaving play does not cut them off.
    if (handle && std::strncmp(name, "SND_UI_", 7) == 0) SOUND_SetKind(1, handle);
}

void SFX_PlayAt(const char* name, const Vec3& pos, int frequency, float volume)
{
    // Panned by where the sound is across the view: the camera's right vector.
    Vec3 to = {pos.x - CAM_Eye.x, pos.y - CAM_Eye.y, pos.z - CAM_Eye.z};
    float len = std::sqrt(to.x * to.x + to.y * to.y + to.z * to.z);
    float pan = len > 1e-4f ? (to.x * CAM_Right.x + to.y * CAM_Right.y + to.z * CAM_Right.z) / len : 0.0f;
    Count(name, frequency);
    SOUND_Play(SOUND_Find(name), false, frequency, volume, pan);
}

int SFX_Effect(const char* name, const Vec3& pos, const Vec3& dir, Object* attach)
{
    if (!name || !name[0]) return 0;
    Count(name, 0);
    // Positions are world positions, also for an attached effect: it keeps its offset from the
    // object and follows it from there.
    int instance = PFX_Start(PFX_Find(name), pos, dir, Vec3{0.0f, 0.0f, 1.0f});
    if (instance && attach) PFX_Attach(instance, attach);
    return instance;
}

// A stopped spray or shimmer lets the particles already in the air finish their flight.
void SFX_StopEffect(int instance) { PFX_Stop(instance, true); }

void SFX_StopAttached(Object* obj) { PFX_StopAttached(obj); }

void SFX_ClearEffects() { PFX_ClearAll(); }

int SFX_Count(const char* name)
{
    Counted* c = Find(name, false);
    return c ? c->count : 0;
}

int SFX_LastFrequency(const char* name)
{
    Counted* c = Find(name, false);
    return c ? c->lastFrequency : 0;
}

int SFX_Total() { return g_total; }

void SFX_ResetCounts()
{
    g_used = 0;
    g_total = 0;
}
