// render/quad — the world quad: four lit vertices in world units, placed, turned and drawn
// with whatever world transform is set (floor marks, glows, simple 3D cards).
//
// Depends on: render/draw (format, colour packing), render/device.
#include "render/quad.h"

#include <cmath>

#include "render/device.h"
#include "render/draw.h"
#include "render/quad.h"

using namespace gfx;

namespace {

// Shared scratch vertices for every QUAD_ call: each setter edits only its own fields in place, so
// positions, normals, colour and UVs keep whatever an earlier call left until they are set again,
// and QUAD_Draw sends all four as they stand.
PNCT_Vect g_quad[4];

// Strip order: drawn as a two-triangle strip, TL-TR-BL and TR-BL-BR cover the quad, so
// QUAD_SetCorners and QUAD_SetNormals take their four arguments in this order too.
enum { TL = 0, TR = 1, BL = 2, BR = 3 };

} // namespace

PNCT_Vect* QUAD_Vertices() { return g_quad; }

// Places an x-y rectangle at height z with the y0 row on TL/TR; normals, colour and UVs are left
// untouched.
void QUAD_SetRect(float x0, float y0, float x1, float y1, float z)
{
    g_quad[TL].x = x0; g_quad[TL].y = y0; g_quad[TL].z = z;
    g_quad[TR].x = x1; g_quad[TR].y = y0; g_quad[TR].z = z;
    g_quad[BL].x = x0; g_quad[BL].y = y1; g_quad[BL].z = z;
    g_quad[BR].x = x1; g_quad[BR].y = y1; g_quad[BR].z = z;
}

void QUAD_SetCorners(const Vec3& p0, const Vec3& p1, const Vec3& p2, const Vec3& p3)
{
    const Vec3* p[4] = {&p0, &p1, &p2, &p3};
    for (int i = 0; i < 4; ++i) {
        g_quad[i].x = p[i]->x;
        g_quad[i].y = p[i]->y;
        g_quad[i].z = p[i]->z;
    }
}

// Only x and y shift; z stays as it was.
void QUAD_Move(float dx, float dy)
{
    for (auto& v : g_quad) {
        v.x += dx;
        v.y += dy;
    }
}

void QUAD_SetNormal(const Vec3& n) { QUAD_SetNormals(n, n, n, n); }

void QUAD_SetNormals(const Vec3& n0, const Vec3& n1, const Vec3& n2, const Vec3& n3)
{
    const Vec3* n[4] = {&n0, &n1, &n2, &n3};
    for (int i = 0; i < 4; ++i) {
        g_quad[i].nx = n[i]->x;
        g_quad[i].ny = n[i]->y;
        g_quad[i].nz = n[i]->z;
    }
}

void QUAD_SetColour(uint32_t colour)
{
    for (auto& v : g_quad) v.colour = colour;
}

uint32_t QUAD_SetColourRGBA(float r, float g, float b, float a)
{
    uint32_t c = DRW_PackColour(r, g, b, a);
    QUAD_SetColour(c);
    return c;
}

void QUAD_SetUV(float u0, float v0, float u1, float v1)
{
    g_quad[TL].u = u0; g_quad[TL].v = v0;
    g_quad[TR].u = u1; g_quad[TR].v = v0;
    g_quad[BL].u = u0; g_quad[BL].v = v1;
    g_quad[BR].u = u1; g_quad[BR].v = v1;
}

// Quarter-turned mapping: u runs from a on the top row to c on the bottom, and v runs from d on
// the left to b on the right.
void QUAD_SetUVRotated(float a, float b, float c, float d)
{
    g_quad[TL].u = a; g_quad[TL].v = d;
    g_quad[TR].u = a; g_quad[TR].v = b;
    g_quad[BL].u = c; g_quad[BL].v = d;
    g_quad[BR].u = c; g_quad[BR].v = b;
}

namespace {

void QuadCentre(float cx, float cy, float* px, float* py)
{
    // Only both -1 together select the mean of the four corners; corners (0,0),(2,0),(0,2),(2,2)
    // give (1,1). A single -1 is used as a literal coordinate.
    if (cx == -1.0f && cy == -1.0f) {
        *px = (g_quad[0].x + g_quad[1].x + g_quad[2].x + g_quad[3].x) * 0.25f;
        *py = (g_quad[0].y + g_quad[1].y + g_quad[2].y + g_quad[3].y) * 0.25f;
    } else {
        *px = cx;
        *py = cy;
    }
}

} // namespace

void QUAD_Scale(float sx, float sy, float cx, float cy)
{
    // QUAD_Scale(2, -1, -1, -1) doubles both axes about the mean; with sx also -1 both stay -1, a
    // point flip through the centre.
    if (sx != -1.0f && sy == -1.0f) sy = sx;
    float px, py;
    QuadCentre(cx, cy, &px, &py);
    for (auto& v : g_quad) {
        v.x = px + (v.x - px) * sx;
        v.y = py + (v.y - py) * sy;
    }
}

void QUAD_Rotate(float angle, float cx, float cy)
{
    float px, py;
    QuadCentre(cx, cy, &px, &py);
    // Turns the x-y plane by angle radians about (px, py); at angle pi/2 an offset (1,0) becomes
    // (0,1). z is not changed.
    const float c = std::cos(angle), s = std::sin(angle);
    for (auto& v : g_quad) {
        float x = v.x - px, y = v.y - py;
        v.x = px + x * c - y * s;
        v.y = py + x * s + y * c;
    }
}

// s runs across the quad (TL to TR, BL to BR) and t runs down between those two points; (0.5, 0.5)
// on a rectangle gives its centre, and (1, 0) gives TR.
Vec3 QUAD_Lerp(float s, float t)
{
    auto lerp = [](float a, float b, float k) { return a + k * (b - a); };
    Vec3 top = {lerp(g_quad[TL].x, g_quad[TR].x, s), lerp(g_quad[TL].y, g_quad[TR].y, s),
                lerp(g_quad[TL].z, g_quad[TR].z, s)};
    Vec3 bottom = {lerp(g_quad[BL].x, g_quad[BR].x, s), lerp(g_quad[BL].y, g_quad[BR].y, s),
                   lerp(g_quad[BL].z, g_quad[BR].z, s)};
    return {lerp(top.x, bottom.x, t), lerp(top.y, bottom.y, t), lerp(top.z, bottom.z, t)};
}

void QUAD_Draw()
{
    DRW_SetFVF(DRW_FVF_PNCT);
    // With no device the vertex format is still set, but nothing is drawn.
    if (DEV_Device) DEV_Device->DrawPrimitiveUP(PT_TRIANGLESTRIP, 2, g_quad, sizeof(PNCT_Vect));
}
