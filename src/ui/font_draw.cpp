// ui/font — laying text out in the box, drawing it glyph by glyph, measuring it.
//
// Layout and drawing walk the same characters with the same rules, so what is measured is what
// is drawn. A line ends at a line break (~~ or a line feed), at the end of the text, or when a
// character takes it past the box width: then at the last space (or after the last hyphen), or,
// for a word wider than the whole box, right before the character that overflowed (a line
// always keeps at least one character, so a long word comes out broken at the box edge).
//
// Depends on: ui/lang (translation), render/screen, render/draw, core/settings, core/clock.
#include <cmath>

#include "core/clock.h"
#include "core/settings.h"
#include "render/draw.h"
#include "render/screen.h"
#include "ui/font.h"
#include "ui/font_local.h"
#include "ui/lang.h"

namespace {

char16_t g_text[FONT_MaxText];   // the translated text of the call being laid out

// What changes as markup is met; layout works on a copy, drawing on the real thing.
struct Pen {
    float xs = 1.0f, ys = 1.0f;   // glyph scales
    char align = 'l';
    float r = 0.5f, g = 0.5f, b = 0.5f;
    bool hidden = false;
};

struct Line {
    int start = 0, end = 0;       // characters [start, end) belong to the line
    float width = 0.0f;
    int spaces = 0;               // spaces inside the line (a space it ends on not counted)
    bool overflow = false;        // ended because the next word did not fit
    char align = 'l';             // the alignment in force for this line
};

bool IsAlign(char16_t c)
{
    switch (c) {
    case u'l': case u'c': case u'r': case u'j': case u'L': case u'C': case u'R': case u'J': return true;
    default: return false;
    }
}

int Digit(char16_t c) { return (c >= u'0' && c <= u'9') ? c - u'0' : 0; }

// Reads up to `count` characters after position i + 2 as digits; returns how many were there.
int ReadDigits(const char16_t* s, int i, int count, int* value)
{
    int n = 0, v = 0;
    while (n < count && s[i + 2 + n]) v = v * 10 + Digit(s[i + 2 + n]), ++n;
    *value = v;
    return n;
}

// Applies the markup code at s[i] (a tilde) to the pen; returns its length. Sets *lineBreak for
// "~~" and *tab (0..999) for "~Tnnn".
int ApplyCode(const char16_t* s, int i, Pen& pen, float fontScale, bool* lineBreak, int* tab)
{
    const char16_t code = s[i + 1];
    int v = 0, n = 0;
    switch (code) {
    case u'C': {
        int d[3] = {0, 0, 0};
        for (n = 0; n < 3 && s[i + 2 + n]; ++n) d[n] = Digit(s[i + 2 + n]);
        pen.r = d[0] / 9.0f, pen.g = d[1] / 9.0f, pen.b = d[2] / 9.0f;
        return 2 + n;
    }
    case u'S': {
        n = ReadDigits(s, i, 3, &v);
        const float ratio = pen.xs != 0.0f ? pen.ys / pen.xs : 1.0f;
        pen.xs = v / 100.0f * fontScale;
        pen.ys = pen.xs * ratio;
        return 2 + n;
    }
    case u'T':
        n = ReadDigits(s, i, 3, &v);
        *tab = v;
        return 2 + n;
    case u'H':
        if (!s[i + 2]) return 2;
        pen.hidden = s[i + 2] == u'1';
        return 3;
    case u'M':
        if (!s[i + 2]) return 2;
        if (IsAlign(s[i + 2])) pen.align = (char)s[i + 2];
        return 3;
    case u'~':
        *lineBreak = true;
        return 2;
    default:
        return 1;   // a lone tilde is dropped; what follows is laid out normally
    }
}

float SpaceAdvance(const FontSlot& slot) { return FONT_GlyphIn(slot, ' ')->advance; }

// Lays out the line starting at `start` with a copy of the pen; the pen is not changed.
Line LayoutLine(const FontSlot& slot, const char16_t* s, int start, Pen pen, float boxWidth)
{
    Line line;
    line.start = start;
    line.align = pen.align;
    float w = 0.0f;
    int spaces = 0, laidOut = 0;
    int breakEnd = -1, breakSpaces = 0;
    float breakWidth = 0.0f;
    char breakAlign = pen.align;
    const float spaceAdvance = SpaceAdvance(slot);
    for (int i = start;;) {
        const char16_t c = s[i];
        if (c == 0 || c == u'\n') {
            line.end = c ? i + 1 : i;
            line.width = w, line.spaces = spaces, line.align = pen.align;
            return line;
        }
        if (c == u'\r') { ++i; continue; }
        if (c == u'~') {
            bool lineBreak = false;
            int tab = -1;
            const int len = ApplyCode(s, i, pen, slot.scale, &lineBreak, &tab);
            if (lineBreak) {
                line.end = i + len;
                line.width = w, line.spaces = spaces, line.align = pen.align;
                return line;
            }
            i += len;
            continue;
        }
        const float advance = (c == u' ' ? spaceAdvance : FONT_GlyphIn(slot, c)->advance) * pen.xs;
        w += advance;
        ++laidOut;
        if (c == u' ') {
            breakEnd = i + 1, breakWidth = w - advance, breakSpaces = spaces, breakAlign = pen.align;
            ++spaces;
        } else if (c == u'-') {
            breakEnd = i + 1, breakWidth = w, breakSpaces = spaces, breakAlign = pen.align;
        }
        if (w > boxWidth) {
            line.overflow = true;
            if (breakEnd > 0) {
                line.end = breakEnd, line.width = breakWidth, line.spaces = breakSpaces, line.align = breakAlign;
            } else if (laidOut == 1) {   // not even one character fits: it gets the line to itself
                line.end = i + 1, line.width = w, line.spaces = 0, line.align = pen.align;
            } else {                     // a word wider than the box breaks at the box edge
                line.end = i, line.width = w - advance, line.spaces = 0, line.align = pen.align;
            }
            return line;
        }
        ++i;
    }
}

const FontSlot* CurrentSlot()
{
    const int slot = g_fontState.slot;
    if (slot < 0 || slot >= FONT_MaxSlots || !g_fontSlots[slot].lookup) return nullptr;
    return &g_fontSlots[slot];
}

void Prepare(const char16_t* translated)
{
    int n = 0;
    for (; translated[n] && n < FONT_MaxText - 1; ++n) g_text[n] = translated[n];
    g_text[n] = 0;
}

// The measuring walk over the prepared text (no translation).
void Measure(const FontSlot& slot, float sizeX, float sizeY, float* maxWidth, float* height, float* carets,
             int* lineCount, int caretCapacity)
{
    Pen pen;
    pen.xs = sizeX * slot.scale, pen.ys = sizeY * slot.scale;
    int lines = 0, caret = 0;
    float widest = 0.0f;
    const float spaceAdvance = SpaceAdvance(slot);
    auto put = [&](float x) {
        if (carets && caret < caretCapacity - 1) carets[caret++] = x;
    };
    for (int i = 0; g_text[i];) {
        const Line line = LayoutLine(slot, g_text, i, pen, g_fontBox[2]);
        ++lines;
        if (line.width > widest) widest = line.width;
        float x = 0.0f;
        for (int k = line.start; k < line.end;) {
            const char16_t c = g_text[k];
            if (c == u'~') {
                bool lineBreak = false;
                int tab = -1;
                k += ApplyCode(g_text, k, pen, slot.scale, &lineBreak, &tab);
                continue;
            }
            if (c == u'\r') { ++k; continue; }
            put(x);
            if (c != u'\n') x += (c == u' ' ? spaceAdvance : FONT_GlyphIn(slot, c)->advance) * pen.xs;
            ++k;
        }
        i = line.end;
        if (!g_text[i]) put(x);
    }
    if (lines == 0) put(0.0f);
    if (carets && caretCapacity > 0) carets[caret] = -1.0f;
    if (maxWidth) *maxWidth = widest;
    if (height) *height = (float)lines * slot.lineHeight * sizeY * slot.scale;
    if (lineCount) *lineCount = lines;
}

// The glyph texture for this call: a smaller copy when the glyphs are small on screen.
int ChooseTexture(const FontSlot& slot, float xs)
{
    if (!slot.texture128 && !slot.texture256) return slot.texture;
    const FontGlyph* a = FONT_GlyphIn(slot, 'A');
    const int p = (int)((float)CFG_Width * xs * a->width * 1.25f);
    if (slot.texture128 && (float)p < a->width * 128.0f) return slot.texture128;
    if (slot.texture256 && (float)p < a->width * 256.0f) return slot.texture256;
    return slot.texture;
}

const float kBouncePhase[16] = {0.1f, 0.6f, 0.5f, 0.3f, 0.9f, 0.4f, 0.8f, 0.2f,
                                0.5f, 0.7f, 1.0f, 0.7f, 0.0f, 0.2f, 0.8f, 0.3f};

void ApplyEffect(int index, float t, float alpha)
{
    const float i = (float)index;
    switch (g_fontState.effect) {
    case FONT_EFFECT_BOUNCE: {
        const float p = kBouncePhase[index & 15];
        SCR_Scale(1.0f + 0.2f * std::cos(i + 8.0f * t), -1.0f, -1.0f);
        const float s = std::sin(i + p + 7.0f * t) * (0.04f * p + 0.04f);
        SCR_Rotate(10.0f * p * s);
        SCR_Move(0.0f, -std::fabs(s));
        break;
    }
    case FONT_EFFECT_WOBBLE:
        SCR_Scale(1.0f + 0.4f * std::cos(i + 8.0f * t), -1.0f, -1.0f);
        SCR_Rotate(0.2f * std::cos(i + 5.0f * t));
        break;
    case FONT_EFFECT_PULSE: {
        const float v = 1.5f * t - 0.1f * i;
        float gph = std::fmod(v, 2.0f);
        if (gph < 0.0f) gph += 2.0f;
        if (gph > 1.0f) gph = 1.0f;
        float h = std::sin(2.0f * 3.14159265f * gph) * 0.5f;
        SCR_Rotate(-h * 0.5f);
        if (h < 0.0f) h = 0.0f;
        SCR_Scale(1.0f + h, -1.0f, -1.0f);
        const FontState& st = g_fontState;   // the state colour, not a ~C colour
        SCR_SetColour(st.r + h * (1.0f - st.r), st.g + h * (1.0f - st.g), st.b + h * (1.0f - st.b), alpha);
        break;
    }
    default:
        break;
    }
}

// Draws the prepared text; returns the glyph quads drawn.
int Draw(const FontSlot& slot, float alpha, float sizeX, float sizeY, char align)
{
    const float boxL = g_fontBox[0], boxT = g_fontBox[1], boxW = g_fontBox[2], boxH = g_fontBox[3];
    Pen pen;
    pen.xs = sizeX * slot.scale, pen.ys = sizeY * slot.scale;
    pen.align = IsAlign((char16_t)align) ? align : 'l';
    pen.r = g_fontState.r, pen.g = g_fontState.g, pen.b = g_fontState.b;
    const float lineStep = pen.ys * slot.lineHeight;

    float penY = boxT;
    if (align == 'C' || align == 'L' || align == 'R' || align == 'J') {
        float h = 0.0f;
        Measure(slot, sizeX, sizeY, nullptr, &h, nullptr, nullptr, 0);
        penY = boxT + boxH * 0.5f - (h - lineStep) * 0.5f;
    }

    DRW_SetTexture(ChooseTexture(slot, pen.xs), 0);
    DRW_SetBlend(g_fontState.blend);
    SCR_SetDepth(g_fontState.depth);
    const float t = g_fontState.effectTime < 0.0f ? TIM_GameTime : g_fontState.effectTime;
    const float spaceAdvance = SpaceAdvance(slot);
    int limit = g_fontState.charLimit;
    int drawn = 0;

    for (int i = 0; g_text[i];) {
        const Line line = LayoutLine(slot, g_text, i, pen, boxW);
        float penX = boxL;
        switch (line.align) {
        case 'c': case 'C': penX = boxL + boxW * 0.5f - line.width * 0.5f; break;
        case 'r': case 'R': penX = boxL + boxW - line.width; break;
        default: break;
        }
        float gap = 0.0f;
        if ((line.align == 'j' || line.align == 'J') && line.overflow && line.spaces > 0)
            gap = (boxW - line.width) / (float)line.spaces;
        FONT_LastLineX = penX;

        for (int k = line.start; k < line.end;) {
            const char16_t c = g_text[k];
            if (c == u'~') {
                bool lineBreak = false;
                int tab = -1;
                k += ApplyCode(g_text, k, pen, slot.scale, &lineBreak, &tab);
                if (tab >= 0) penX = boxL + boxW * (float)tab / 100.0f;
                continue;
            }
            if (c == u'\r' || c == u'\n') { ++k; continue; }
            if (limit >= 0 && --limit < 0) return drawn;
            if (c == u' ') {
                penX += spaceAdvance * pen.xs + gap;
                ++k;
                continue;
            }
            const FontGlyph* glyph = FONT_GlyphIn(slot, c);
            if (!pen.hidden) {
                const float left = penX - pen.xs * glyph->originX;
                const float top = penY - pen.ys * glyph->originY;
                SCR_SetRect(left, top, left + pen.xs * glyph->width, top + pen.ys * glyph->height);
                SCR_SetUV(glyph->u, glyph->v, glyph->u + glyph->width, glyph->v + glyph->height + 1.0f / 512.0f);
                SCR_SetColour(pen.r, pen.g, pen.b, alpha);
                if (g_fontState.angle != 0.0f) {
                    if (g_fontState.pivotX == -1.0f && g_fontState.pivotY == -1.0f) SCR_Rotate(g_fontState.angle);
                    else SCR_RotateAbout(g_fontState.angle, g_fontState.pivotX, g_fontState.pivotY);
                }
                if (g_fontState.effect) ApplyEffect(drawn, t, alpha);
                SCR_Draw();
                ++drawn;
            }
            penX += glyph->advance * pen.xs;
            ++k;
        }
        penY += lineStep;
        i = line.end;
    }
    return drawn;
}

void DrawPrepared(const char* given8, const char16_t* given16, float alpha, float sizeX, float sizeY, char align)
{
    char name[64];
    if (given8) {
        FONT_NoteDraw(given8, 0);
    } else {
        size_t i = 0;
        for (; given16[i] && i + 1 < sizeof name; ++i) name[i] = given16[i] < 128 ? (char)given16[i] : '?';
        name[i] = 0;
        FONT_NoteDraw(name, 0);
    }
    const FontSlot* slot = CurrentSlot();
    if (!slot) {
        FONT_Reset();
        return;
    }
    if (!g_text[0]) {
        if (align == 'l' || align == 'L') FONT_LastLineX = g_fontBox[0];
        if (align == 'c' || align == 'C') FONT_LastLineX = g_fontBox[0] + g_fontBox[2] * 0.5f;
        FONT_Reset();
        return;
    }
    FONT_NoteDraw(nullptr, Draw(*slot, alpha, sizeX, sizeY, align));
    FONT_Reset();
}

} // namespace

void FONT_DrawText(const char16_t* text, float alpha, float sizeX, float sizeY, char align)
{
    if (!text) text = u"";
    Prepare(LANG_Translate(text));
    DrawPrepared(nullptr, text, alpha, sizeX, sizeY, align);
}

void FONT_DrawText(const char* text, float alpha, float sizeX, float sizeY, char align)
{
    if (!text) text = "";
    Prepare(LANG_Translate(text));
    DrawPrepared(text, nullptr, alpha, sizeX, sizeY, align);
}

namespace {

void MeasurePrepared(float sizeX, float sizeY, float* maxWidth, float* height, float* caretXs, int* lineCount,
                     int caretCapacity)
{
    const FontSlot* slot = CurrentSlot();
    if (!slot) {
        if (maxWidth) *maxWidth = 0.0f;
        if (height) *height = 0.0f;
        if (lineCount) *lineCount = 0;
        if (caretXs && caretCapacity > 0) caretXs[0] = -1.0f;
        return;
    }
    Measure(*slot, sizeX, sizeY, maxWidth, height, caretXs, lineCount, caretCapacity);
}

} // namespace

void FONT_MeasureText(const char16_t* text, float sizeX, float sizeY, float* maxWidth, float* height,
                      float* caretXs, int* lineCount, int caretCapacity)
{
    Prepare(LANG_Translate(text ? text : u""));
    MeasurePrepared(sizeX, sizeY, maxWidth, height, caretXs, lineCount, caretCapacity);
}

void FONT_MeasureText(const char* text, float sizeX, float sizeY, float* maxWidth, float* height, float* caretXs,
                      int* lineCount, int caretCapacity)
{
    Prepare(LANG_Translate(text ? text : ""));
    MeasurePrepared(sizeX, sizeY, maxWidth, height, caretXs, lineCount, caretCapacity);
}
