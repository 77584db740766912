// ui/font — what the font's loading and drawing files share: the slots and the text state.
#pragma once
#include <cstdint>

#include "render/draw.h"
#include "ui/font.h"

struct FontSlot {
    FontGlyph* glyphs = nullptr;  // "Font Definitions"
    int32_t glyphCount = 0;
    int32_t lookupSize = 0;       // largest code + 1
    int32_t* lookup = nullptr;    // "Font Lookup": code → glyph index, or -1
    int32_t fallback = -1;        // glyph drawn for a missing character ('?')
    int texture = 0, texture256 = 0, texture128 = 0;
    float scale = 1.0f, lineHeight = 0.1f;
};

struct FontState {
    int slot = 0;
    float r = 0.5f, g = 0.5f, b = 0.5f;
    int blend = DRW_BLEND_ALPHATEST;
    float depth = 0.0003f;
    int charLimit = -1;
    int effect = 0;
    float effectTime = 0.0f;
    float angle = 0.0f, pivotX = -1.0f, pivotY = -1.0f;
};

extern FontSlot g_fontSlots[FONT_MaxSlots];
extern FontState g_fontState;
extern float g_fontBox[4];        // left, top, width, height

const FontGlyph* FONT_GlyphIn(const FontSlot& s, int code);  // '?' (or the fallback) when missing
void FONT_NoteDraw(const char* text, int glyphs);  // counters: a text (null: only glyphs added)
