// ui/font — bitmap fonts and text drawing in boxes given as fractions of the screen.
//
// A font is one glyph texture ("TEX_FONT_GAME", with smaller "_256" / "_128" copies chosen by
// the on-screen size) and a definition entry ("TXT_FONT_GAME") listing nine numbers per glyph.
// Text passes through the language table first (T_ keys, ~0..~9), is wrapped to the current box
// and drawn as one screen quad per glyph. Markup inside a text:
//   ~Crgb colour (digits 0..9 → digit/9)   ~Snnn size nnn/100 of the font's scale
//   ~Tnnn tab to box left + nnn            ~H1 / ~H0 hidden glyphs on / off
//   ~Mx   alignment x from here on         ~~ or a line feed: line break (CR is skipped)
// Alignments: l c r j (left, centre, right, justify), and L C R J which also centre the block
// vertically in the box. A word wider than its box breaks at the box edge.
//
// The text state (font, colour, blend, depth, character limit, effect, rotation) is single-use:
// every draw resets it (FONT_Reset). The box stays until it is set again. Not re-entrant:
// measuring and drawing share static buffers.
//
// Depends on: ui/lang (translation), render/screen and render/draw (quads, states),
// render/texture (texture sizes), data/lmo and data/tag (the definition entries), core/clock.
#pragma once
#include <cstdint>

constexpr int FONT_MaxSlots = 6;          // slots 0..5; the game fills 0 (GAME) and 2 (ARIAL)
constexpr int FONT_SLOT_GAME = 0;
constexpr int FONT_SLOT_ARIAL = 2;
constexpr int FONT_MaxText = 8192;        // code units laid out per call (the translation buffer)

// Text effects (FONT_SetEffect).
constexpr int FONT_EFFECT_NONE = 0;
constexpr int FONT_EFFECT_BOUNCE = 1;
constexpr int FONT_EFFECT_WOBBLE = 2;
constexpr int FONT_EFFECT_PULSE = 3;

// One character of a font; sizes and positions are fractions of the glyph texture.
struct FontGlyph {
    int32_t code;                 // UTF-16 code unit
    float width, height;          // the cell
    float originX, originY;       // the point of the cell placed on the pen
    float advance;                // pen advance (width units), the font's spacing included
    float u, v;                   // the cell's top-left corner
};

extern float FONT_LastLineX;      // pen x at which the last drawn line started (-1 before any)

// ---- Loading ----
void FONT_Init();                 // after LANG_Load: loads both fonts, selects slot 0
bool FONT_LoadSlot(int slot, int texture, float texW, float texH, const char* definition, int size,
                   float scale, float spacing, float lineHeight);  // parse one definition (tests, fuzzer)
void FONT_AttachVariants(int slot, int texture256, int texture128);  // the smaller glyph textures
void FONT_FreeAll();              // every slot emptied (shutdown, tests)
bool FONT_SlotLoaded(int slot);   // the slot has a glyph lookup
int FONT_GlyphCount(int slot);    // glyphs of the slot's definition (0 when not loaded)

// ---- State (reset after every draw except the box) ----
void FONT_Select(int slot);       // falls back to the first loaded slot
int FONT_Current();               // the selected slot
void FONT_SetBox(float left, float top, float right, float bottom);  // left < -99: whole screen;
                                  // right < -99: a screen-wide box centred on x = left
void FONT_GetBox(float* left, float* top, float* width, float* height);
void FONT_SetColour(float r, float g, float b);   // 0..1 each; 0.5 is the glyphs' own colour
void FONT_SetBlend(int mode);     // the drawing blend mode (-1 alpha with alpha test, the default)
void FONT_SetDepth(float z);      // z of the glyph quads (0.0003 by default)
void FONT_SetCharLimit(int n);    // draw only the first n characters (spaces count); -1 = all
void FONT_SetEffect(int mode, float time);  // FONT_EFFECT_*; time < 0: the game clock
void FONT_SetRotation(float angle, float pivotX, float pivotY);  // radians; pivot -1,-1: each glyph's centre
void FONT_Reset();                // every state above but the box back to its default, slot 0

// ---- Drawing and measuring ----
// sizeX, sizeY multiply the font's scale; alpha 0..1; align one of l c r j L C R J.
void FONT_DrawText(const char16_t* text, float alpha, float sizeX, float sizeY, char align);
void FONT_DrawText(const char* text, float alpha, float sizeX, float sizeY, char align);  // bytes widened
// Lays the text out as drawing would (same wrapping in the current box) and returns, through
// the pointers that are not null: the widest line, the total height, the pen x before every
// character laid out then after the last one then -1 (x restarts at 0 on each line; at most
// caretCapacity floats are written, the terminator included), and the number of lines.
constexpr int FONT_CaretCapacity = 260;
void FONT_MeasureText(const char16_t* text, float sizeX, float sizeY, float* maxWidth, float* height,
                      float* caretXs, int* lineCount, int caretCapacity = FONT_CaretCapacity);
void FONT_MeasureText(const char* text, float sizeX, float sizeY, float* maxWidth, float* height,
                      float* caretXs, int* lineCount, int caretCapacity = FONT_CaretCapacity);
const FontGlyph* FONT_GetGlyph(int code);  // current font; '?' for a character it lacks; null unloaded
void FONT_DrawBoxPanel(int type, float alpha);  // a widget panel over the current box

// The widget module draws panels; it installs its drawer here (FONT_DrawBoxPanel calls it with
// type, left, top, right, bottom, alpha). Without one FONT_DrawBoxPanel draws nothing.
using FontPanelDrawer = void (*)(int type, float left, float top, float right, float bottom, float alpha);
void FONT_SetPanelDrawer(FontPanelDrawer drawer);

// ---- Inspection (tests, the developer log) ----
int FONT_DrawCount();             // draw calls since the last FONT_ResetCounts
int FONT_GlyphsDrawn();           // glyph quads drawn since the last FONT_ResetCounts
const char* FONT_LastText();      // the last text drawn as given (8 bits, "" when none)
void FONT_ResetCounts();
