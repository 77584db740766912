// render/light — the lighting switch and up to four directional lights (records kept here,
// handed to the device only when they change).
#pragma once
#include "core/math.h"
#include "platform/gfx/gfx.h"

void LIGHT_Enable(bool on);                       // lighting switch; off also disables lights 0–3
bool LIGHT_IsEnabled();                           // materials touch LIGHTING only while this is set
void LIGHT_SetDirectional(const Vec3& direction, float dr, float dg, float db, float ar, float ag,
                          float ab, int index);  // fills light record `index` and sets it (forced)
void LIGHT_Set(int index, const gfx::Light* light, bool force);  // null disables the light
void LIGHT_ForgetAll();                           // the next LIGHT_Set always reaches the device
gfx::Light* LIGHT_Record(int index);              // one of the four records (null when out of range)
void LIGHT_InvalidateCache();                      // the next set of every light reaches the device
