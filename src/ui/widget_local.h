// ui/widget_local — helpers shared by the widget module's own files.
#pragma once
#include "ui/widget.h"

enum : int { WID_SOUND_HOVER = 0, WID_SOUND_CLICK = 1, WID_SOUND_TYPING = 2 };

void WID_PlaySound(int which);                    // by the names WID_SetSounds stored
float& WID_Pulse();                               // the current widget's pulse
void WID_Ease(float target);                      // pulse toward target by the frame's share
void WID_HoverRule();                             // hover sound when at rest, then ease to 1.1
void WID_Activate(int* value, int id);            // id into value, else the clicked id
void WID_HotKey(int* value, int id, int hotKey);
void WID_Quad(int slot, int blend, float l, float t, float r, float b, float u0, float v0, float u1,
              float v1, float grey, float alpha, float angle, float cx, float cy);
void WID_Frame(float x, float y, float hw, float hh, bool hot, float grey, float alpha, float angle);
void WID_Text(const char16_t* text, float l, float t, float r, float b, float grey, float alpha,
              float sx, float sy, char align, float angle, float px, float py);
float WID_TextWidth(const char16_t* text, float sx, float sy);  // one line, no wrapping
