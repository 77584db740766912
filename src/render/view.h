// render/view — the frame's camera values (eye, look direction, up), the projection that goes
// with them, and the scene light that follows the view. The play and title cameras (game/camera)
// write the values; everything that draws in 3D reads them.
#pragma once
#include "core/math.h"

extern Vec3 CAM_Eye;             // camera position
extern Vec3 CAM_Dir;             // look direction; the target is eye + direction
extern Vec3 CAM_Up;
constexpr float CAM_Fov = 0.7853982f;
constexpr float CAM_Near = 0.1f;
constexpr float CAM_Far = 500.0f;
void CAM_Setup();                // projection, view and world transforms for the frame
void CAM_SetSceneLight();        // lighting on, light 0 white along CAM_Dir, light 1 the top fill, no ambient
float CAM_TopFill();             // light 1's strength: 0.55 in a level view, 0 looking straight down
void CAM_BeginDrawing();         // viewport, clear, camera, default states, scene light
