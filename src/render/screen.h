// render/screen — the screen quad: four pre-transformed vertices in fractions of the back
// buffer (corners TL, TR, BL, BR), shared scratch state set up right before each draw.
#pragma once
#include "render/draw.h"

// ---- Screen quad (fractions of the back buffer unless noted; corners TL, TR, BL, BR) ----
PRCT_Vect* SCR_Vertices();                        // the four vertices (for AddQuadArray and tests)
void SCR_Init();                                  // rhw 0.5 on all four
void SCR_SetRect(float l, float t, float r, float b);
void SCR_SetDepth(float z);
uint32_t SCR_SetColour(float r, float g, float b, float a);  // returns the packed colour
void SCR_SetUV(float u0, float v0, float u1, float v1);
void SCR_SetUVRotated(float a, float b, float c, float d);  // the image turned a quarter turn
void SCR_Move(float dx, float dy);
void SCR_Scale(float s, float cx, float cy);      // cx = cy = -1: about the corners' mean
void SCR_Rotate(float angle);                     // about the corners' mean
void SCR_RotateAbout(float angle, float cx, float cy);
void SCR_Line(float x0, float y0, float x1, float y1, float e);  // a band of half width e
void SCR_Lerp(float s, float t, float* x, float* y, float* z);   // bilinear point, in fractions
bool SCR_Clip(float l, float t, float r, float b);  // pixels; true when nothing is left to draw
void SCR_Draw();
void SCR_DrawImage(int slot, bool neutral, bool fullScreen, bool mirror, bool upsideDown);
