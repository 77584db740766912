// render/still — a still of the 3D scene: the back buffer copied once into a texture, then
// drawn in the scene's place on frames that would draw the very same picture (a fully paused
// game), which spares a software rasteriser the whole scene every frame.
//
// Depends on: render/device (the device and its transforms), render/texture (the texture's
// slot), render/draw and render/screen (the full-screen quad), core/settings (the back-buffer
// size), core/log. Limits: one still; it belongs to the back-buffer size, view and projection it
// was taken with and is drawn for no other.
#pragma once

bool STILL_Capture();   // the back buffer as drawn so far becomes the still; false (none kept) when it cannot
bool STILL_Draw();      // the still over the whole screen, opaque, depth untouched; false when none fits this frame
void STILL_Forget();    // no still until the next capture
bool STILL_Held();      // a still is kept (for tests)
