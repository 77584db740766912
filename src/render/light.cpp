// render/light — the lighting switch and up to four directional lights, with a cache of what
// the device was last given so that unchanged lights never reach it again.
//
// Depends on: render/device (the device pointer), render/draw (render states), render/view
// (the eye, stored as the light's position). Limits: four lights.
#include "render/light.h"

#include <cstring>

#include "render/device.h"
#include "render/draw.h"
#include "render/light.h"
#include "render/view.h"

using namespace gfx;

namespace {

constexpr int kLights = 4;

bool g_lighting = false;
Light g_lights[kLights];
const Light* g_lightPtr[kLights];
bool g_lightEnabled[kLights];

} // namespace

void LIGHT_InvalidateCache()
{
    for (int i = 0; i < kLights; ++i) {
        g_lightPtr[i] = nullptr;
        g_lightEnabled[i] = false;
    }
}

void LIGHT_Enable(bool on)
{
    g_lighting = on;
    if (!on) {
        DRW_SetRenderState(RS_LIGHTING, 0);
        for (int i = 0; i < kLights; ++i) LIGHT_Set(i, nullptr, false);
    }
}

bool LIGHT_IsEnabled() { return g_lighting; }

void LIGHT_ForgetAll()
{
    for (auto& p : g_lightPtr) p = nullptr;
}

void LIGHT_Set(int index, const Light* light, bool force)
{
    if (index < 0 || index >= kLights) return;
    if (light) {
        if (light != g_lightPtr[index] || force) {
            g_lightPtr[index] = light;
            if (DEV_Device) DEV_Device->SetLight((uint32_t)index, *light);
        }
        if (!g_lightEnabled[index]) {
            g_lightEnabled[index] = true;
            if (DEV_Device) DEV_Device->LightEnable((uint32_t)index, true);
        }
    } else if (g_lightEnabled[index]) {
        g_lightEnabled[index] = false;
        if (DEV_Device) DEV_Device->LightEnable((uint32_t)index, false);
    }
}

void LIGHT_SetDirectional(const Vec3& direction, float dr, float dg, float db, float ar, float ag,
                          float ab, int index)
{
    if (index < 0 || index >= kLights) return;
    LIGHT_ForgetAll();
    DRW_SetRenderState(RS_NORMALIZENORMALS, 1);
    Light& l = g_lights[index];
    std::memset(&l, 0, sizeof l);
    l.type = LIGHT_DIRECTIONAL;
    l.diffuse = {dr, dg, db, 0};
    l.ambient = {ar, ag, ab, 0};
    l.position = {CAM_Eye.x, CAM_Eye.y, CAM_Eye.z};
    l.direction = {direction.x, direction.y, direction.z};
    l.range = 10000.0f;
    LIGHT_Set(index, &l, true);
}

Light* LIGHT_Record(int index) { return index >= 0 && index < kLights ? &g_lights[index] : nullptr; }
