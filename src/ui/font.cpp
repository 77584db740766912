// ui/font — the font table, loading the glyph definitions and the text state.
//
// A definition entry is a flat list of records of nine numbers (commas count as separators):
// code, width, height, origin x, origin y, advance (pixels), an ignored integer, u, v (pixels).
// A record whose ninth number is -1 ends the list, as does the end of the data. Every number is
// checked before it is used: a record with a code outside 0..65535, a negative size or a cell
// outside the texture is skipped with a log line, so a damaged entry can cost glyphs but never
// a read or a write outside the tables.
//
// Depends on: data/lmo, data/tag, render/texture, core/log, core/mem.
#include "ui/font.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "core/log.h"
#include "core/mem.h"
#include "data/lmo.h"
#include "data/tag.h"
#include "render/texture.h"
#include "ui/font_local.h"

FontSlot g_fontSlots[FONT_MaxSlots];
FontState g_fontState;
float g_fontBox[4] = {0.0f, 0.0f, 1.0f, 1.0f};
float FONT_LastLineX = -1.0f;

namespace {

const char* const kGlyphTag = "Font Definitions";
const char* const kLookupTag = "Font Lookup";

// The fonts the game draws with. Line height is the font's line spacing as a fraction of the
// atlas height (tools/fontbake: the game font at 54 px and the plain font at 68 px per em in
// 1536-pixel-high atlases); the scale makes lines at size 1 0.052 (game) and 0.068 (plain) of
// the screen height apart. Spacing is 0: the baked advances are the fonts' own.
struct FontRow {
    int slot;
    const char* texture;
    const char* definition;
    float scale, spacing, lineHeight;
};
const FontRow kFontTable[] = {
    {0, "TEX_FONT_GAME", "TXT_FONT_GAME", 1.2628f, 0.0f, 0.04102f},
    {2, "TEX_FONT_ARIAL", "TXT_FONT_ARIAL", 1.3222f, 0.0f, 0.05143f},
    {-1, nullptr, nullptr, 0.0f, 0.0f, 0.0f},
};

FontPanelDrawer g_panelDrawer = nullptr;
int g_drawCount = 0;
int g_glyphsDrawn = 0;
char g_lastText[256] = "";

void FreeSlot(FontSlot& s)
{
    if (s.glyphs) MEM_Free(s.glyphs, kGlyphTag);
    if (s.lookup) MEM_Free(s.lookup, kLookupTag);
    s = FontSlot{};
}

// One token of the definition as a number; false at the end of the data.
bool NextNumber(double* out)
{
    char token[64];
    if (!TAG_NextToken(token, sizeof token)) return false;
    char* end = nullptr;
    const double v = std::strtod(token, &end);
    *out = (end != token && std::isfinite(v)) ? v : 0.0;
    return true;
}

struct RawGlyph {
    double n[9];
};

} // namespace

bool FONT_LoadSlot(int slot, int texture, float texW, float texH, const char* definition, int size,
                   float scale, float spacing, float lineHeight)
{
    if (slot < 0 || slot >= FONT_MaxSlots) return false;
    FontSlot& s = g_fontSlots[slot];
    FreeSlot(s);
    s.texture = texture;
    s.scale = scale;
    s.lineHeight = lineHeight;
    if (!definition || size <= 0 || !(texW > 0.0f) || !(texH > 0.0f)) return false;

    // The tag reader wants a zero-terminated text; entries carry a zero after their bytes, but a
    // caller's bytes need not.
    std::vector<char> text(definition, definition + size);
    text.push_back(0);
    TAG_OpenText(text.data(), true);
    std::vector<RawGlyph> records;
    for (;;) {
        RawGlyph g;
        int got = 0;
        while (got < 9 && NextNumber(&g.n[got])) ++got;
        if (got < 9 || g.n[8] == -1.0) break;
        const double code = g.n[0], w = g.n[1], h = g.n[2];
        const double u = g.n[7], v = g.n[8];
        if (code < 0 || code > 65535 || code != std::floor(code)) {
            LOG_Write("Font %d : glyph code %g is not a character; skipped", slot, code);
            continue;
        }
        if (w < 0 || h < 0 || u < 0 || v < 0 || u + w > texW || v + h > texH || std::fabs(g.n[3]) > texW ||
            std::fabs(g.n[4]) > texH || std::fabs(g.n[5]) > texW) {
            LOG_Write("Font %d : glyph %d lies outside its %gx%g texture; skipped", slot, (int)code, texW, texH);
            continue;
        }
        records.push_back(g);
    }
    TAG_Close();
    if (records.empty()) {
        LOG_Write("Font %d : the definition holds no glyphs", slot);
        return false;
    }

    s.glyphCount = (int32_t)records.size();
    s.glyphs = (FontGlyph*)MEM_Alloc(sizeof(FontGlyph) * records.size(), kGlyphTag);
    int largest = 0;
    double advances = 0;
    for (size_t i = 0; i < records.size(); ++i) {
        const double* n = records[i].n;
        FontGlyph& g = s.glyphs[i];
        g.code = (int32_t)n[0];
        g.width = (float)(n[1] / texW);
        g.height = (float)(n[2] / texH);
        g.originX = (float)(n[3] / texW);
        g.originY = (float)(n[4] / texH);
        g.advance = (float)(n[5] / texW) + spacing;
        g.u = (float)(n[7] / texW);
        g.v = (float)(n[8] / texH);
        if (g.code > largest) largest = g.code;
        advances += g.advance;
    }
    // The first record (the space in our fonts) advances by half the mean advance.
    s.glyphs[0].advance = (float)(advances / (double)records.size() * 0.5);

    s.lookupSize = largest + 1;
    s.lookup = (int32_t*)MEM_Alloc(sizeof(int32_t) * (size_t)s.lookupSize, kLookupTag);
    for (int i = 0; i < s.lookupSize; ++i) s.lookup[i] = -1;
    for (int i = 0; i < s.glyphCount; ++i) s.lookup[s.glyphs[i].code] = i;   // a later duplicate wins
    if ('?' < s.lookupSize && s.lookup['?'] >= 0) {
        s.fallback = s.lookup['?'];
    } else {
        s.fallback = 0;
        LOG_Write("Font %d : the definition has no '?'; missing characters draw as code %d", slot, s.glyphs[0].code);
    }
    return true;
}

void FONT_AttachVariants(int slot, int texture256, int texture128)
{
    if (slot < 0 || slot >= FONT_MaxSlots) return;
    FontSlot& s = g_fontSlots[slot];
    if (texture256) {
        s.texture256 = texture256;
        if (!s.texture128) s.texture128 = texture256;
    }
    if (texture128) s.texture128 = texture128;
}

void FONT_Init()
{
    for (const FontRow* row = kFontTable; row->slot >= 0; ++row) {
        const int texture = TEX_Find(row->texture);
        FontSlot& s = g_fontSlots[row->slot];
        FreeSlot(s);
        s.texture = texture;
        s.scale = row->scale;
        s.lineHeight = row->lineHeight;
        float w = 0, h = 0;
        if (!texture || !TEX_Size(texture, &w, &h) || !LMO_Exists(row->definition)) {
            LOG_Write("Font %d : %s or %s is missing; the slot stays empty", row->slot, row->texture, row->definition);
            continue;
        }
        const uint8_t* data = LMO_Load(row->definition, 0);
        if (!data) continue;
        const bool ok = FONT_LoadSlot(row->slot, texture, w, h, (const char*)data, LMO_Size, row->scale, row->spacing,
                                      row->lineHeight);
        LMO_Release();
        if (!ok) continue;
        char name[48];
        std::snprintf(name, sizeof name, "%s_256", row->texture);
        const int t256 = TEX_Find(name);
        std::snprintf(name, sizeof name, "%s_128", row->texture);
        const int t128 = TEX_Find(name);
        FONT_AttachVariants(row->slot, t256, t128);
        LOG_Write("Font %d : %s, %d glyphs", row->slot, row->texture, g_fontSlots[row->slot].glyphCount);
    }
    g_fontState = FontState{};
    g_fontState.slot = -1;
    FONT_Select(0);
}

void FONT_FreeAll()
{
    for (FontSlot& s : g_fontSlots) FreeSlot(s);
    g_fontState = FontState{};
    FONT_LastLineX = -1.0f;
}

bool FONT_SlotLoaded(int slot) { return slot >= 0 && slot < FONT_MaxSlots && g_fontSlots[slot].lookup; }

int FONT_GlyphCount(int slot) { return FONT_SlotLoaded(slot) ? g_fontSlots[slot].glyphCount : 0; }

// ---- State ----

void FONT_Select(int slot)
{
    if (slot == g_fontState.slot && FONT_SlotLoaded(slot)) return;
    if (FONT_SlotLoaded(slot)) {
        g_fontState.slot = slot;
        return;
    }
    for (int i = 0; i < FONT_MaxSlots; ++i)
        if (FONT_SlotLoaded(i)) {
            g_fontState.slot = i;
            return;
        }
}

int FONT_Current() { return g_fontState.slot; }

void FONT_SetBox(float left, float top, float right, float bottom)
{
    if (left < -99.0f) {
        g_fontBox[0] = 0.0f, g_fontBox[1] = 0.0f, g_fontBox[2] = 1.0f, g_fontBox[3] = 1.0f;
    } else if (right < -99.0f) {
        g_fontBox[0] = left - 0.5f, g_fontBox[1] = top, g_fontBox[2] = 1.0f, g_fontBox[3] = 1.0f;
    } else {
        g_fontBox[0] = left, g_fontBox[1] = top, g_fontBox[2] = right - left, g_fontBox[3] = bottom - top;
    }
}

void FONT_GetBox(float* left, float* top, float* width, float* height)
{
    if (left) *left = g_fontBox[0];
    if (top) *top = g_fontBox[1];
    if (width) *width = g_fontBox[2];
    if (height) *height = g_fontBox[3];
}

void FONT_SetColour(float r, float g, float b)
{
    g_fontState.r = r;
    g_fontState.g = g;
    g_fontState.b = b;
}

void FONT_SetBlend(int mode) { g_fontState.blend = mode; }
void FONT_SetDepth(float z) { g_fontState.depth = z; }
void FONT_SetCharLimit(int n) { g_fontState.charLimit = n; }

void FONT_SetEffect(int mode, float time)
{
    g_fontState.effect = mode;
    g_fontState.effectTime = time;
}

void FONT_SetRotation(float angle, float pivotX, float pivotY)
{
    g_fontState.angle = angle;
    g_fontState.pivotX = pivotX;
    g_fontState.pivotY = pivotY;
}

void FONT_Reset()
{
    const int slot = g_fontState.slot;
    g_fontState = FontState{};
    g_fontState.slot = slot;
    FONT_Select(0);
}

const FontGlyph* FONT_GlyphIn(const FontSlot& s, int code)
{
    if (!s.lookup) return nullptr;
    if (code >= 0 && code < s.lookupSize && s.lookup[code] >= 0) return &s.glyphs[s.lookup[code]];
    return &s.glyphs[s.fallback];
}

const FontGlyph* FONT_GetGlyph(int code)
{
    const int slot = g_fontState.slot;
    if (slot < 0 || slot >= FONT_MaxSlots) return nullptr;
    return FONT_GlyphIn(g_fontSlots[slot], code);
}

// ---- Panels ----

void FONT_SetPanelDrawer(FontPanelDrawer drawer) { g_panelDrawer = drawer; }

void FONT_DrawBoxPanel(int type, float alpha)
{
    if (g_panelDrawer)
        g_panelDrawer(type, g_fontBox[0], g_fontBox[1], g_fontBox[0] + g_fontBox[2], g_fontBox[1] + g_fontBox[3],
                      alpha);
}

// ---- Inspection ----

void FONT_NoteDraw(const char* text, int glyphs)
{
    g_glyphsDrawn += glyphs;
    if (!text) return;
    ++g_drawCount;
    std::snprintf(g_lastText, sizeof g_lastText, "%s", text);
}

int FONT_DrawCount() { return g_drawCount; }
int FONT_GlyphsDrawn() { return g_glyphsDrawn; }
const char* FONT_LastText() { return g_lastText; }

void FONT_ResetCounts()
{
    g_drawCount = 0;
    g_glyphsDrawn = 0;
    g_lastText[0] = 0;
}
