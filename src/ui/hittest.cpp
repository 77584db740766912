// ui/hittest — the mouse against the screen quad.
#include "ui/hittest.h"

#include <cmath>

#include "core/input.h"
#include "core/settings.h"
#include "render/screen.h"

// True only when the mouse lies strictly inside the box bounded by vertex 0's left and top, vertex
// 1's right and vertex 2's bottom; a point on an edge misses.
bool SCR_HitTest()
{
    const PRCT_Vect* q = SCR_Vertices();
    const float x = MOU_X * (float)CFG_Width, y = MOU_Y * (float)CFG_Height;
    return q[0].x < x && x < q[1].x && q[0].y < y && y < q[2].y;
}

void SCR_RotatePoint(float angle, float cx, float cy, float* x, float* y)
{
    // Turns the unscaled mouse position by minus the angle about (cx, cy); either output pointer
    // may be null and is then skipped.
    const float c = std::cos(-angle), s = std::sin(-angle);
    const float mx = MOU_X - cx, my = MOU_Y - cy;
    if (x) *x = cx + mx * c - my * s;
    if (y) *y = cy + mx * s + my * c;
}
