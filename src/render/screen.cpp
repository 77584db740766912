// render/screen — the screen quad: four pre-transformed vertices placed in fractions of the
// back buffer, moved, scaled, turned, clipped and drawn. Most 2D drawing (pages, text, fades)
// sets it up right before each draw.
//
// Depends on: render/draw (states, textures), render/device, render/texture (picture sizes),
// core/settings (back-buffer size).
#include "render/screen.h"

#include <cmath>

#include "core/settings.h"
#include "render/device.h"
#include "render/draw.h"
#include "render/screen.h"
#include "render/texture.h"

using namespace gfx;

namespace {

// Pre-transformed vertices in back-buffer pixels. Setters take fractions and convert them with the
// current CFG_Width and CFG_Height, so vertices that are already placed keep their pixels if the
// size changes later.
PRCT_Vect g_scr[4];

enum { TL = 0, TR = 1, BL = 2, BR = 3 };

float BufW() { return (float)CFG_Width; }
float BufH() { return (float)CFG_Height; }

} // namespace

PRCT_Vect* SCR_Vertices() { return g_scr; }

void SCR_Init()
{
    // Nothing else here writes rhw, so every vertex carries this value from SCR_Init on.
    for (auto& v : g_scr) v.rhw = 0.5f;
}

void SCR_SetRect(float l, float t, float r, float b)
{
    const float W = BufW(), H = BufH();
    // On a 1024-wide buffer, l = 0.25 and r = 0.75 give x = 256 and x = 768.
    g_scr[TL].x = l * W; g_scr[TL].y = t * H;
    g_scr[TR].x = r * W; g_scr[TR].y = t * H;
    g_scr[BL].x = l * W; g_scr[BL].y = b * H;
    g_scr[BR].x = r * W; g_scr[BR].y = b * H;
}

void SCR_SetDepth(float z)
{
    for (auto& v : g_scr) v.z = z;
}

uint32_t SCR_SetColour(float r, float g, float b, float a)
{
    uint32_t c = DRW_PackColour(r, g, b, a);
    for (auto& v : g_scr) v.colour = c;
    return c;
}

void SCR_SetUV(float u0, float v0, float u1, float v1)
{
    g_scr[TL].u = u0; g_scr[TL].v = v0;
    g_scr[TR].u = u1; g_scr[TR].v = v0;
    g_scr[BL].u = u0; g_scr[BL].v = v1;
    g_scr[BR].u = u1; g_scr[BR].v = v1;
}

void SCR_SetUVRotated(float a, float b, float c, float d)
{
    // Same quarter-turned layout as the world quad: u runs down the quad and v runs across it.
    g_scr[TL].u = a; g_scr[TL].v = d;
    g_scr[TR].u = a; g_scr[TR].v = b;
    g_scr[BL].u = c; g_scr[BL].v = d;
    g_scr[BR].u = c; g_scr[BR].v = b;
}

void SCR_Move(float dx, float dy)
{
    // Fractions become pixels; dy = 0.001 on a 768-high buffer moves about 0.77 pixel.
    const float px = dx * BufW(), py = dy * BufH();
    for (auto& v : g_scr) {
        v.x += px;
        v.y += py;
    }
}

namespace {

void ScrMean(float* cx, float* cy)
{
    *cx = (g_scr[0].x + g_scr[1].x + g_scr[2].x + g_scr[3].x) * 0.25f;
    *cy = (g_scr[0].y + g_scr[1].y + g_scr[2].y + g_scr[3].y) * 0.25f;
}

void ScrTurn(float angle, float cx, float cy)
{
    const float c = std::cos(angle), s = std::sin(angle);
    for (auto& v : g_scr) {
        float x = v.x - cx, y = v.y - cy;
        v.x = cx + x * c - y * s;
        v.y = cy + x * s + y * c;
    }
}

} // namespace

void SCR_Scale(float s, float cx, float cy)
{
    float px, py;
    // The centre is either the mean corner or (cx, cy) as fractions. With s = 0.5, x from 100 to
    // 300 about the mean 200 becomes 150 to 250.
    if (cx == -1.0f && cy == -1.0f) ScrMean(&px, &py);
    else {
        px = cx * BufW();
        py = cy * BufH();
    }
    for (auto& v : g_scr) {
        v.x = px + (v.x - px) * s;
        v.y = py + (v.y - py) * s;
    }
}

void SCR_Rotate(float angle)
{
    float cx, cy;
    ScrMean(&cx, &cy);
    ScrTurn(angle, cx, cy);
}

// Same turn as SCR_Rotate, but about a point given in fractions of the buffer.
void SCR_RotateAbout(float angle, float cx, float cy) { ScrTurn(angle, cx * BufW(), cy * BufH()); }


// Builds a band around the segment: TL/TR sit at the start and BL/BR at the end, offset to either
// side. Horizontal (0,0.5) to (1,0.5) with e = 0.01 on 1024x768 gives g = 0 and f = 10.24, so the
// band runs 20.48 pixels high about y = 384.
void SCR_Line(float x0, float y0, float x1, float y1, float e)
{
    const float W = BufW(), H = BufH();
    const float dx = x1 - x0, dy = y1 - y0;
    const float len = std::sqrt(dx * dx + dy * dy);
    // A zero-length band has no direction; draw nothing rather than spread NaNs.
    const float g = len > 0 ? dy * e / len * H : 0.0f;
    const float f = len > 0 ? dx * e / len * W : 0.0f;
    g_scr[TL].x = x0 * W - g; g_scr[TL].y = y0 * H + f;
    g_scr[TR].x = x0 * W + g; g_scr[TR].y = y0 * H - f;
    g_scr[BL].x = x1 * W - g; g_scr[BL].y = y1 * H + f;
    g_scr[BR].x = x1 * W + g; g_scr[BR].y = y1 * H - f;
}

// x and y come back as fractions of the buffer and z raw; a null output is skipped.
void SCR_Lerp(float s, float t, float* x, float* y, float* z)
{
    auto lerp = [](float a, float b, float k) { return a + k * (b - a); };
    float tx = lerp(g_scr[TL].x, g_scr[TR].x, s), ty = lerp(g_scr[TL].y, g_scr[TR].y, s);
    float tz = lerp(g_scr[TL].z, g_scr[TR].z, s);
    float bx = lerp(g_scr[BL].x, g_scr[BR].x, s), by = lerp(g_scr[BL].y, g_scr[BR].y, s);
    float bz = lerp(g_scr[BL].z, g_scr[BR].z, s);
    if (x) *x = lerp(tx, bx, t) / BufW();
    if (y) *y = lerp(ty, by, t) / BufH();
    if (z) *z = lerp(tz, bz, t);
}


// Clip edges are in pixels. The quad is treated as axis-aligned with TL top-left. Returns true
// when nothing is left to draw. Otherwise UVs shrink with the edges: x 0..200 with u 0..1, clipped
// at l = 50, gives k = 0.25, so u becomes 0.25 and x becomes 50.
bool SCR_Clip(float l, float t, float r, float b)
{
    PRCT_Vect* q = g_scr;
    if (r < q[TL].x || l > q[TR].x || b < q[TL].y || t > q[BL].y) return true;
    if (q[TL].x < l) {
        float k = (l - q[TL].x) / (q[TR].x - q[TL].x);
        float u = q[TL].u + k * (q[TR].u - q[TL].u);
        q[TL].u = q[BL].u = u;
        q[TL].x = q[BL].x = l;
    }
    if (q[TL].y < t) {
        float k = (t - q[TL].y) / (q[BL].y - q[TL].y);
        float v = q[TL].v + k * (q[BL].v - q[TL].v);
        q[TL].v = q[TR].v = v;
        q[TL].y = q[TR].y = t;
    }
    if (r < q[TR].x) {
        // Width is measured after the left clip, so k is taken over the part that remains.
        float w = q[TR].x - q[TL].x;
        if (w <= 0) return true;   // an inverted clip rectangle leaves nothing
        float k = (q[TR].x - r) / w;
        float u = q[TR].u - k * (q[TR].u - q[TL].u);
        q[TR].u = q[BR].u = u;
        q[TR].x = q[BR].x = r;
    }
    // Bottom edge, trimmed the same way using the height left after the top clip.
    if (b < q[BL].y) {
        float h = q[BL].y - q[TL].y;
        if (h <= 0) return true;
        float k = (q[BL].y - b) / h;
        float v = q[BL].v - k * (q[BL].v - q[TL].v);
        q[BL].v = q[BR].v = v;
        q[BL].y = q[BR].y = b;
    }
    return false;
}

void SCR_Draw()
{
    DRW_SetFVF(DRW_FVF_PRCT);
    if (DEV_Device) DEV_Device->DrawPrimitiveUP(PT_TRIANGLESTRIP, 2, g_scr, sizeof(PRCT_Vect));
}

void SCR_DrawImage(int slot, bool neutral, bool fullScreen, bool mirror, bool upsideDown)
{
    // Slot 0 keeps whatever texture is already bound to stage 0.
    if (slot != 0) DRW_SetTexture(slot, 0);
    const int bound = DRW_GetTexture(0);

    const bool wasLinear = DRW_IsLinear();
    const uint32_t wasAddress = DRW_GetAddress();
    float w = 0, h = 0;
    // Point filtering is used only when linear filtering was on and both the buffer and the bound
    // picture are 1024x768.
    if (wasLinear && CFG_Width == 1024 && CFG_Height == 768 && TEX_Size(bound, &w, &h) && w == 1024.0f &&
        h == 768.0f)
        DRW_SetFilter(false);   // a full-size picture shown pixel for pixel
    DRW_SetAddress(2);

    if (fullScreen) SCR_SetRect(0, 0, 1, 1);
    if (neutral) SCR_SetColour(0.5f, 0.5f, 0.5f, 1.0f);
    // The nudge moves the shared vertices, which stay moved after the call. Upside-down swaps the
    // v rows; mirror swaps the u columns.
    if (upsideDown) {
        SCR_Move(0, 0.001f);
        if (mirror) SCR_SetUV(1, 1, 0, 0);
        else SCR_SetUV(0, 1, 1, 0);
    } else {
        SCR_Move(0, -0.001f);
        if (mirror) SCR_SetUV(1, 0, 0, 1);
        else SCR_SetUV(0, 0, 1, 1);
    }
    SCR_Draw();
    // Filter and address mode go back to what they were before the call.
    DRW_SetFilter(wasLinear);
    DRW_SetAddress(wasAddress);
}
