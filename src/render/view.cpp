// render/view — the camera values and the start of a frame's 3D drawing.
//
// Depends on: render/device (transforms, viewport, clear), render/draw (frame defaults),
// render/light (the scene light), core/settings (back-buffer aspect).
#include "render/view.h"

#include <algorithm>
#include <cmath>

#include "core/settings.h"
#include "render/device.h"
#include "render/draw.h"
#include "render/light.h"

Vec3 CAM_Eye = {0.0f, -10.0f, 6.0f};
Vec3 CAM_Dir = {0.0f, 1.0f, -0.5f};
Vec3 CAM_Up = {0.0f, 0.0f, 1.0f};

void CAM_Setup()
{
    float aspect = (float)CFG_Width / (float)CFG_Height;
    DEV_SetTransform(gfx::TS_PROJECTION, MTH_PerspectiveFovLH(CAM_Fov, aspect, CAM_Near, CAM_Far));
    Vec3 at = {CAM_Eye.x + CAM_Dir.x, CAM_Eye.y + CAM_Dir.y, CAM_Eye.z + CAM_Dir.z};
    DEV_SetTransform(gfx::TS_VIEW, MTH_LookAtLH(CAM_Eye, at, CAM_Up));
    DEV_SetTransform(gfx::TS_WORLD, MTH_Identity);
}

// The start of every frame's drawing: the whole back buffer, cleared to black, seen by the
// camera, with the default states, a white light along the view direction and a fill from above.
void CAM_BeginDrawing()
{
    DEV_SetViewport(-1, -1);
    DEV_Clear(true, 0, 0, 0);
    CAM_Setup();
    DRW_FrameDefaults();
    CAM_SetSceneLight();
}

// The light along the view leaves faces that look up (block tops, the board) nearly edge-on to
// it in a low view, so their colours and symbols would read dark. A fill light from straight
// above makes up for it: strongest in a level view, gone in a view from straight above (where
// the main light lights the tops itself). Upright faces get nothing from it.
float CAM_TopFill()
{
    constexpr float kTopFill = 0.55f;
    const float len = std::sqrt(CAM_Dir.x * CAM_Dir.x + CAM_Dir.y * CAM_Dir.y + CAM_Dir.z * CAM_Dir.z);
    const float down = len > 0.0f ? std::clamp(-CAM_Dir.z / len, 0.0f, 1.0f) : 0.0f;
    return kTopFill * (1.0f - down);
}

void CAM_SetSceneLight()
{
    LIGHT_Enable(true);
    LIGHT_SetDirectional(CAM_Dir, 1.0f, 1.0f, 1.0f, 0.0f, 0.0f, 0.0f, 0);
    const float fill = CAM_TopFill();
    LIGHT_SetDirectional({0.0f, 0.0f, -1.0f}, fill, fill, fill, 0.0f, 0.0f, 0.0f, 1);
    DRW_SetRenderState(gfx::RS_LIGHTING, 1);
}
