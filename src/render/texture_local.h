// render/texture_local — the texture table's slots, shared by the texture module's own files
// and its tests. Other modules ask through the functions of render/texture.h.
#pragma once
#include "render/texture.h"

struct TEX_Slot {
    char name[32];               // the CID; empty = free
    gfx::Texture* texture;       // null while nothing is loaded
    bool hasAlpha;               // false for 24-bit, 32-bit-without-alpha and DXT1 sources
    float width, height;         // the source image's own size in pixels
};
extern TEX_Slot TEX_Table[TEX_MaxSlots];
