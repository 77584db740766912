// ui/widget_entry — the text entry field and its editing keys.
#include <algorithm>

#include "core/input.h"
#include "render/texture.h"
#include "ui/font.h"
#include "ui/lang.h"
#include "ui/widget.h"
#include "ui/widget_local.h"

namespace {

// The look for the next text field only. WID_TextEntry reads it and restores these defaults at
// once.
int g_entryFont = 0;
float g_entryColour[3] = {0.5f, 0.5f, 0.5f};

int Length(const char16_t* t)
{
    int n = 0;
    while (t[n]) ++n;
    return n;
}

// Shifts everything from the terminator at index Length onward up by one. The caller must leave
// room: WID_EditText inserts only while len < capacity − 1.
void Insert(char16_t* t, int at, char16_t c)
{
    for (int i = Length(t) + 1; i > at; --i) t[i] = t[i - 1];
    t[at] = c;
}

// Shifts the tail left, terminator included. at must be below the length.
void Remove(char16_t* t, int at)
{
    for (int i = at; t[i]; ++i) t[i] = t[i + 1];
}

// Returns the index just after the previous newline, or 0.
int LineStart(const char16_t* t, int at)
{
    while (at > 0 && t[at - 1] != u'\n') --at;
    return at;
}

// Returns the index of the next newline or of the terminator.
int LineEnd(const char16_t* t, int at)
{
    while (t[at] && t[at] != u'\n') ++at;
    return at;
}

char VerticalForm(char align)
{
    // Only lowercase letters change: 'c' becomes 'C', and any other value is returned as is.
    return (align >= 'a' && align <= 'z') ? (char)(align - 'a' + 'A') : align;
}

} // namespace

void WID_SetEntryLook(int font, float r, float g, float b)
{
    g_entryFont = font;
    g_entryColour[0] = r;
    g_entryColour[1] = g;
    g_entryColour[2] = b;
}

bool WID_EditText(char16_t* text, int capacity, int* caret, bool anyChar, bool multiLine, int caseMode)
{
    if (!text || !caret) return false;
    int len = Length(text);
    *caret = std::clamp(*caret, 0, len);
    if (KEY_Pressed[INP_KEY_ENTER]) {
        // In single-line mode Enter returns at once, and no other key of this frame is applied.
        if (!multiLine) return true;
        if (len < capacity - 1) Insert(text, (*caret)++, u'\n');
    }
    // KEY_Last 0 means no key this frame, so only Enter can have done anything.
    if (KEY_Last == 0) return false;

    int& c = *caret;
    if (KEY_Pressed[INP_KEY_PAGEUP]) c = 0;
    if (KEY_Pressed[INP_KEY_PAGEDOWN]) c = len;
    if (KEY_Pressed[INP_KEY_LEFT] && c > 0) --c;
    if (KEY_Pressed[INP_KEY_RIGHT] && c < len) ++c;
    if (KEY_Pressed[INP_KEY_HOME]) c = LineStart(text, c);
    if (KEY_Pressed[INP_KEY_END]) c = LineEnd(text, c);
    // Up and Down keep the column, clamped to the target line's length. In "ab\ncdef", Up from
    // caret 5 (line start 3, column 2) goes to min(0 + 2, 2) = 2. Down from caret 1 goes to min(3
    // + 1, 7) = 4.
    if (KEY_Pressed[INP_KEY_UP] || KEY_Pressed[INP_KEY_DOWN]) {
        const int start = LineStart(text, c), column = c - start;
        int target = -1;
        if (KEY_Pressed[INP_KEY_UP] && start > 0) target = LineStart(text, start - 1);
        if (KEY_Pressed[INP_KEY_DOWN] && text[LineEnd(text, c)]) target = LineEnd(text, c) + 1;
        if (target >= 0) c = std::min(target + column, LineEnd(text, target));
    }

    // Delete and Backspace each suppress typing for the frame. Backspace then removes the unit
    // before the caret.
    if (KEY_Pressed[INP_KEY_DELETE]) {
        if (c < len) Remove(text, c);
    } else if (!KEY_Pressed[INP_KEY_BACKSPACE]) {
        const char16_t typed = anyChar ? KEY_CharAny : KEY_Char;
        // A typed newline is never inserted; multi-line mode adds newlines only through Enter.
        if (typed && typed != u'\n' && len < capacity - 1) Insert(text, c++, typed);
    }
    if (KEY_Pressed[INP_KEY_BACKSPACE] && c > 0) Remove(text, --c);
    // The whole text is converted on every key frame, navigation keys included.
    if (caseMode) LANG_ConvertCase(text, caseMode);
    return false;
}

bool WID_TextEntry(char16_t* text, int capacity, float x, float y, float halfW, float sizeX,
                   float sizeY, char align, bool password, bool anyChar, bool boxed, int caseMode)
{
    WidgetState& s = WID_State;
    const int font = g_entryFont;
    const float r = g_entryColour[0], g = g_entryColour[1], b = g_entryColour[2];
    // The look is read above and restored here, so it applies to this one field.
    WID_SetEntryLook(0, 0.5f, 0.5f, 0.5f);   // the look applies to one field
    if (!text) {
        // A null text still takes an index, so the widgets after it keep theirs.
        WID_EndWidget();
        return false;
    }
    // Capacity is clamped to 1..256, and a terminator is forced into its last unit.
    capacity = std::clamp(capacity, 1, WID_MaxText);
    text[capacity - 1] = 0;
    // The count tells the next WID_BeginFrame that a field exists, so focus is kept.
    s.textFieldsSeen++;
    const int me = s.index;
    const float hh = sizeY * 0.07f * 0.5f;

    // An unboxed field takes the focus whenever it lacks it, caret at the end. It therefore holds
    // the keyboard every frame it is called.
    if (boxed) WID_DrawPanel(WID_PANEL_BOX, x - halfW, y - hh, x + halfW, y + hh, s.alpha);
    else if (s.focus != me) {
        s.focus = me;
        s.caret = Length(text);
    }

    // What the field shows, cut until it fits the box.
    char16_t shown[WID_MaxText];
    auto makeShown = [&] {
        int n = 0;
        for (; text[n]; ++n) shown[n] = password ? u'-' : text[n];
        shown[n] = 0;
    };
    makeShown();
    const float maxW = 2 * (halfW - 0.01f);
    auto width = [&] {
        FONT_Select(font);
        return WID_TextWidth(shown, sizeX, sizeY);
    };
    // Units are dropped from the end until the shown text fits. Outside password mode the stored
    // text is cut too, so it never holds more than fits.
    for (int n = Length(shown); n > 0 && width() > maxW; --n) {
        shown[n - 1] = 0;
        if (!password) text[n - 1] = 0;
    }

    const int len = Length(text);
    bool focused = s.focus == me;
    if (focused) s.caret = std::clamp(s.caret, 0, len);
    const float l = x - halfW + 0.01f, rt = x + halfW - 0.01f;
    const char valign = VerticalForm(align);
    FONT_Select(font);
    FONT_SetBox(l, y - hh, rt, y + hh);
    FONT_SetColour(r, g, b);
    FONT_SetDepth(s.depth);
    FONT_DrawText(shown, s.alpha, sizeX, sizeY, valign);
    // The caret offsets measured below are relative to this x of the drawn line.
    const float lineX = FONT_LastLineX;

    float carets[FONT_CaretCapacity];
    FONT_Select(font);
    FONT_SetBox(l, y - hh, rt, y + hh);
    FONT_MeasureText(shown, sizeX, sizeY, nullptr, nullptr, carets, nullptr, FONT_CaretCapacity);
    const int shownLen = Length(shown);

    // The caret is 0.004 wide, 0.002 right of the boundary. Its half height is 0.4 of the "PpQq"
    // height less 0.0015, at least 0.002.
    if (focused && s.caretBlink > 0.2f) {
        float th = 0;
        FONT_Select(font);
        FONT_MeasureText(u"PpQq", sizeX, sizeY, nullptr, &th, nullptr, nullptr);
        const float cx = lineX + carets[std::min(s.caret, shownLen)];
        const float ch = std::max(0.4f * th - 0.0015f, 0.002f);
        WID_Quad(TEX_SLOT_WHITE, 2, cx + 0.002f, y - ch, cx + 0.006f, y + ch, 0, 0, 1, 1, 0.5f * s.alpha,
                 1.0f, 0, 0, 0);
    }

    // This hit test ignores rotation and claimed.
    if (!s.greyed && !s.disabled && WID_MouseInside(x, y, halfW, hh, 0.0f)) {
        s.claimed = 1;
        if (MOU_LeftPressed) {
            // The first click only focuses, with the caret at the end. A click in a focused field
            // moves the caret to the nearest boundary; a tie keeps the earlier one.
            if (!focused) {
                s.focus = me;
                s.caret = len;
            } else {
                // The character boundary nearest the mouse.
                int best = 0;
                for (int i = 1; i <= shownLen; ++i)
                    if (std::abs(lineX + carets[i] - MOU_X) < std::abs(lineX + carets[best] - MOU_X)) best = i;
                s.caret = best;
            }
        }
    } else if (MOU_LeftPressed && focused) {
        s.focus = -1;
    }

    bool entered = false;
    // Editing comes after the click handling, so a click that focuses the field also lets it take
    // this frame's keys.
    if (s.focus == me) {
        const int before = Length(text);
        if (WID_EditText(text, capacity, &s.caret, anyChar, false, caseMode)) {
            s.focus = -1;
            entered = true;
        }
        // Only a length change plays the typing sound. Caret moves and case changes are silent.
        if (Length(text) != before) {
            WID_PlaySound(WID_SOUND_TYPING);
            s.lastEdited = text;
        }
    }
    WID_EndWidget();
    return entered;
}
