// render/quad — the world quad: four lit vertices in world units, shared scratch state set up
// right before each draw.
#pragma once
#include "core/math.h"
#include "render/draw.h"

// ---- World quad (world units) ----
PNCT_Vect* QUAD_Vertices();
void QUAD_SetRect(float x0, float y0, float x1, float y1, float z);
void QUAD_SetCorners(const Vec3& p0, const Vec3& p1, const Vec3& p2, const Vec3& p3);
void QUAD_Move(float dx, float dy);
void QUAD_SetNormal(const Vec3& n);
void QUAD_SetNormals(const Vec3& n0, const Vec3& n1, const Vec3& n2, const Vec3& n3);
void QUAD_SetColour(uint32_t colour);
uint32_t QUAD_SetColourRGBA(float r, float g, float b, float a);
void QUAD_SetUV(float u0, float v0, float u1, float v1);
void QUAD_SetUVRotated(float a, float b, float c, float d);
void QUAD_Scale(float sx, float sy, float cx, float cy);  // sy = -1: sy = sx; cx = cy = -1: the mean
void QUAD_Rotate(float angle, float cx, float cy);        // cx = cy = -1: about the mean
Vec3 QUAD_Lerp(float s, float t);
void QUAD_Draw();                                 // with whatever world transform is set
