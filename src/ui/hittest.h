// ui/hittest — where the mouse is relative to the screen quad: the hit test of buttons and
// pictures, and the mouse turned into a rotated frame. Depends on render/screen (the quad) and
// core/input (the mouse), core/settings (back-buffer size).
#pragma once

bool SCR_HitTest();                               // mouse strictly inside the (axis-aligned) quad
void SCR_RotatePoint(float angle, float cx, float cy, float* x, float* y);  // mouse into a turned frame
