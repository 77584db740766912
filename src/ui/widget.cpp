// ui/widget — the widget state and the common rules (easing pulses, hover and click sounds, the
// rotated hit test, hot keys), buttons, arrows, check boxes, sliders, captions and panels. Text
// entry lives in widget_entry.cpp.
#include "ui/widget.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "core/clock.h"
#include "core/input.h"
#include "core/settings.h"
#include "render/draw.h"
#include "render/screen.h"
#include "render/texture.h"
#include "ui/hittest.h"
#include "ui/font.h"
#include "ui/lang.h"
#include "ui/widget_local.h"

// The one state every widget call reads and updates; a widget is identified by WID_State.index,
// the order of its call within the frame.
WidgetState WID_State;

namespace {

// Stays null until WID_SetSoundHook is called, and WID_PlaySound plays nothing while it is null.
WID_SoundHook g_sound = nullptr;

// The state a program start has: nothing pressed, focused or dragged, every pulse at rest.
struct InitialState {
    // Runs during static initialisation, before main. index starts at 1 to match what
    // WID_BeginFrame sets, and -1 marks "no widget" in the press, focus and drag fields.
    InitialState()
    {
        WidgetState& s = WID_State;
        s = WidgetState{};
        s.pressed = s.armed = s.focus = s.sliderDrag = -1;
        s.caret = -1;
        s.scale = s.alpha = 1.0f;
        s.index = 1;
        for (float& p : s.pulse) p = 1.0f;
    }
} g_initialState;

// Looks the texture up by name on every call.
int Slot(const char* name) { return TEX_Find(name); }

} // namespace

// ---- Shared helpers (widget_local.h) ----

void WID_PlaySound(int which)
{
    // which must be 0, 1 or 2 (WID_SOUND_HOVER, _CLICK, _TYPING). An empty stored name skips the
    // hook.
    const char* name = WID_State.sounds[which];
    if (g_sound && name[0]) g_sound(name);
}

// The modulo maps any index onto the 100 pulses; for example, index 105 would share pulse 5.
float& WID_Pulse() { return WID_State.pulse[WID_State.index % WID_MaxWidgets]; }

void WID_Ease(float target)
{
    // k is the share of the remaining gap closed this frame. At 60 fps the delta is about 0.0167
    // s, so k is about 0.33; a frame of 50 ms or more sets k to 1 and jumps straight to the
    // target.
    float k = std::min(TIM_RealDelta / 0.05f, 1.0f);
    float& p = WID_Pulse();
    p += (target - p) * k;
}

void WID_HoverRule()
{
    float& p = WID_Pulse();
    // The sound plays only while the pulse sits at rest (1.0 to 1.001). That is the first hovered
    // frame after settling, because from then on the pulse eases toward 1.1 and leaves that band.
    // After a click the pulse starts at 1.4 and must settle near 1.0 before hovering sounds again.
    if (p >= 1.0f && p <= 1.001f) WID_PlaySound(WID_SOUND_HOVER);
    WID_Ease(1.1f);
}

void WID_Activate(int* value, int id)
{
    // A radio-style widget writes its id into the caller's variable; a plain one reports it
    // through clickedId, which WID_BeginFrame clears.
    if (value) *value = id;
    else WID_State.clickedId = id;
}

void WID_HotKey(int* value, int id, int hotKey)
{
    // A hotKey of 0 never matches, so it disables the key.
    if (hotKey != 0 && KEY_Last == hotKey) WID_Activate(value, id);
}

void WID_Quad(int slot, int blend, float l, float t, float r, float b, float u0, float v0, float u1,
              float v1, float grey, float alpha, float angle, float cx, float cy)
{
    DRW_SetTexture(slot, 0);
    DRW_SetBlend(blend);
    SCR_SetRect(l, t, r, b);
    SCR_SetDepth(WID_State.depth);
    SCR_SetUV(u0, v0, u1, v1);
    SCR_SetColour(grey, grey, grey, alpha);
    // The rotation is applied only when nonzero, and it turns the quad about (cx, cy) rather than
    // about its own centre.
    if (angle != 0.0f) SCR_RotateAbout(angle, cx, cy);
    SCR_Draw();
}

void WID_Frame(float x, float y, float hw, float hh, bool hot, float grey, float alpha, float angle)
{
    // The frame is three quads: a left cap, a stretched middle and a right cap, taken from u
    // 0–0.25, 0.25–0.75 and 0.75–1. When the half width is too narrow for the caps, cap becomes hw
    // and the caps meet at the centre, leaving the middle zero-wide. For example, hh 0.07 gives
    // cap 0.0525, and hw 0.05 (0.04 < 0.0525) gives cap 0.05.
    float cap = 0.75f * hh;
    if (hw - 0.01f < cap) cap = hw;
    // The hot look samples the lower half of the texture, the normal look the upper half.
    float v0 = hot ? 0.5f : 0.0f, v1 = hot ? 1.0f : 0.5f;
    int tex = Slot("TEX_BUTTON");
    float l = x - hw, r = x + hw, t = y - hh, b = y + hh;
    WID_Quad(tex, -1, l, t, l + cap, b, 0.0f, v0, 0.25f, v1, grey, alpha, angle, x, y);
    WID_Quad(tex, -1, l + cap, t, r - cap, b, 0.25f, v0, 0.75f, v1, grey, alpha, angle, x, y);
    WID_Quad(tex, -1, r - cap, t, r, b, 0.75f, v0, 1.0f, v1, grey, alpha, angle, x, y);
}

void WID_Text(const char16_t* text, float l, float t, float r, float b, float grey, float alpha,
              float sx, float sy, char align, float angle, float px, float py)
{
    FONT_SetBox(l, t, r, b);
    FONT_SetColour(grey, grey, grey);
    FONT_SetDepth(WID_State.depth);
    // As in WID_Quad, rotation is set only when nonzero, about the pivot (px, py).
    if (angle != 0.0f) FONT_SetRotation(angle, px, py);
    FONT_DrawText(text, alpha, sx, sy, align);
}

float WID_TextWidth(const char16_t* text, float sx, float sy)
{
    FONT_SetBox(0.0f, 0.0f, 100.0f, 1.0f);   // wide enough that nothing wraps
    float w = 0;
    // Only the width is asked for; the other outputs are null.
    FONT_MeasureText(text, sx, sy, &w, nullptr, nullptr, nullptr);
    return w;
}

// ---- State ----

bool WID_MouseInside(float cx, float cy, float halfW, float halfH, float angle)
{
    float mx, my;
    // mx and my receive the mouse turned about (cx, cy). The strict comparisons mean a mouse
    // exactly on an edge is outside.
    SCR_RotatePoint(angle, cx, cy, &mx, &my);
    return cx - halfW < mx && mx < cx + halfW && cy - halfH < my && my < cy + halfH;
}

void WID_SetSoundHook(WID_SoundHook hook) { g_sound = hook; }

void WID_SetSounds(const char* hover, const char* click, const char* typing)
{
    const char* names[3] = {hover, click, typing};
    // Each name is cut to the 31 characters that fit its 32-byte slot, and a null name stores "".
    // The WID_Reset that follows also returns every pulse to rest.
    for (int i = 0; i < 3; ++i)
        std::snprintf(WID_State.sounds[i], sizeof WID_State.sounds[i], "%s", names[i] ? names[i] : "");
    WID_Reset();
}

void WID_SetPanelScroll(float s) { WID_State.panelScroll = s; }

void WID_BeginFrame()
{
    WidgetState& s = WID_State;
    s.rotation = 0.0f;
    s.scale = 1.0f;
    s.clickedId = 0;
    s.index = 1;
    // armed keeps the press of the previous frame before pressed is cleared. On the frame the
    // button is released, a widget still sees armed equal to its own index and can activate.
    s.armed = s.pressed;
    if (!MOU_LeftDown) s.pressed = -1;
    // mouseWasOver lets callers ask whether any widget was under the mouse last frame, after
    // claimed is cleared for this frame.
    s.mouseWasOver = s.claimed;
    s.claimed = 0;
    s.disabled = 0;
    // If no text field was called during the previous frame, the focused field is gone, so focus,
    // caret and lastEdited are dropped. Otherwise the count restarts for this frame.
    if (s.textFieldsSeen == 0) {
        s.focus = -1;
        s.caret = -1;
        s.lastEdited = nullptr;
    } else {
        s.textFieldsSeen = 0;
    }
    s.caretBlink += TIM_GameDelta;
    // The blink runs on game time and wraps every 0.4 s; text fields show the caret in the upper
    // half of that cycle.
    if (s.caretBlink > 0.4f) s.caretBlink = 0.0f;
}

void WID_Reset()
{
    WidgetState& s = WID_State;
    s.alpha = 1.0f;
    for (float& p : s.pulse) p = 1.0f;
    s.sliderDrag = -1;
    s.focus = -1;
    // WID_BeginFrame also clears the per-frame settings (scale, rotation, clickedId, claimed,
    // disabled) and advances the blink.
    WID_BeginFrame();
}

void WID_SetScale(float v) { WID_State.scale = v; }
void WID_SetRotation(float radians) { WID_State.rotation = radians; }
void WID_SetAlpha(float a) { WID_State.alpha = a; }

void WID_SetGreyed(bool greyed, bool clickableWhenGreyed)
{
    WID_State.greyed = greyed;
    WID_State.clickableGreyed = clickableWhenGreyed;
}

void WID_Disable(bool flag) { WID_State.disabled = flag; }

void WID_EndWidget()
{
    WID_State.index++;
    // Indexes run 1..99, then 0. Index 0 and the 100th widget onward reuse pulses.
    if (WID_State.index >= WID_MaxWidgets) WID_State.index = 0;
}

// ---- Buttons ----

bool WID_Button(int* value, int id, const char16_t* caption, float x, float y, int hotKey)
{
    WidgetState& s = WID_State;
    const char16_t* text = caption ? caption : u"";
    // 1.14 × 1.52 is the caption's drawn size (1.2 × 0.95 by 1.6 × 0.95) at scale 1. The width is
    // measured unscaled, and the scale is applied in hitW.
    const float hw = WID_TextWidth(text, 1.14f, 1.52f) / 2 + 0.035f;
    const float hitW = s.scale * hw + 0.002f, hitH = s.scale * 0.07f;

    // The hot key is checked first, so selected already reflects a key press this frame.
    WID_HotKey(value, id, hotKey);
    const bool selected = value && *value == id;
    bool hot = false, activated = false;
    // The first widget called under the mouse claims it, so later overlapping widgets in the same
    // frame do not react.
    if (!s.claimed && !s.disabled && WID_MouseInside(x, y, hitW, hitH, s.rotation)) {
        s.claimed = 1;
        // While another widget holds the press, this one neither lights up nor activates. Greyed
        // buttons react only when clickableGreyed is set.
        if ((s.armed == -1 || s.armed == s.index) && (!s.greyed || s.clickableGreyed)) {
            hot = true;
            if (MOU_LeftDown) {
                // A press is recorded only on the frame the left button went down, and only when
                // no widget holds one already.
                if (s.pressed == -1 && MOU_LeftPressed) s.pressed = s.index;
            } else if (s.armed == s.index) {
                WID_PlaySound(WID_SOUND_CLICK);
                WID_Pulse() = 1.4f;
                WID_Activate(value, id);
                activated = true;
            }
            // Skipped on the click frame so the 1.4 kick is not eased away at once.
            if (!activated) WID_HoverRule();
        } else {
            WID_Ease(1.0f);
        }
    } else {
        WID_Ease(1.0f);
    }

    // The first matching case wins: greyed 0.25, selected radio 0.4, hot 0.6, unselected radio
    // 0.4, plain push button 0.5.
    float grey = 0.5f;
    if (s.greyed) grey = 0.25f;
    else if (value && selected) grey = 0.4f;
    else if (hot) grey = 0.6f;
    else if (value) grey = 0.4f;
    WID_Frame(x, y, hitW, hitH, hot || (value && selected), grey, s.alpha, s.rotation);

    float textGrey = 0.5f;
    if (hot && MOU_LeftDown) textGrey = 0.4f;
    else if (hot) textGrey = 0.45f;
    else if (selected) textGrey = 0.4f;
    // Greyed buttons draw their caption at half alpha.
    const float alpha = s.greyed ? s.alpha * 0.5f : s.alpha;
    // The text box is one unit wide about x, so the caption is centred (align 'C') without
    // wrapping.
    WID_Text(text, x - 0.5f, y - hitH, x + 0.5f, y + hitH, textGrey, alpha, s.scale * 1.2f * 0.95f,
             s.scale * 1.6f * 0.95f, 'C', s.rotation, x, y);
    WID_EndWidget();
    return activated;
}

bool WID_Button(int* value, int id, const char* caption, float x, float y, int hotKey)
{
    char16_t wide[WID_MaxText];
    int n = 0;
    // Each byte becomes one UTF-16 unit of the same value, and at most 255 characters are kept. A
    // null caption gives an empty one.
    for (; caption && caption[n] && n < WID_MaxText - 1; ++n) wide[n] = (unsigned char)caption[n];
    wide[n] = 0;
    return WID_Button(value, id, wide, x, y, hotKey);
}

bool WID_Arrow(int* value, int id, int normalTex, int hoverTex, float x, float y, float halfW,
               float halfH, int hotKey, bool mirrored, bool vertical)
{
    WidgetState& s = WID_State;
    float hw = halfW * s.scale;
    // With halfH below 0 the height follows the scaled width: half width 0.03 at scale 1 gives a
    // half height of 0.04.
    float hh = halfH < 0 ? hw * 1.3333334f : halfH * s.scale;
    WID_HotKey(value, id, hotKey);
    const bool selected = value && *value == id;
    bool hovered = false, activated = false;
    // Arrows ignore armed and pressed. A greyed or already selected arrow does not react at all.
    if (!s.greyed && !s.disabled && !s.claimed && !selected && WID_MouseInside(x, y, hw, hh, s.rotation)) {
        hovered = true;
        s.claimed = 1;
        if (MOU_LeftPressed) {
            // Arrows activate on the press itself and clear MOU_LeftPressed, so widgets called
            // later in the frame do not see the same press.
            MOU_LeftPressed = 0;
            WID_PlaySound(WID_SOUND_CLICK);
            WID_Pulse() = 1.7f;
            WID_Activate(value, id);
            activated = true;
        } else {
            WID_HoverRule();
        }
    } else {
        WID_Ease(1.0f);
    }

    // The hover texture also marks the selected arrow.
    DRW_SetTexture(hovered || selected ? hoverTex : normalTex, 0);
    DRW_SetBlend(DRW_BLEND_ALPHATEST);
    SCR_SetRect(x - hw, y - hh, x + hw, y + hh);
    SCR_SetDepth(s.depth);
    // Mirroring swaps the u range to flip the image horizontally. Both ranges are inset by 0.01
    // from the texture edges.
    if (mirrored) SCR_SetUV(0.99f, 0.01f, 0.01f, 0.99f);
    else SCR_SetUV(0.01f, 0.01f, 0.99f, 0.99f);
    const float grey = s.greyed ? 0.3f : 0.5f;
    SCR_SetColour(grey, grey, grey, s.alpha);
    // Vertical arrows are first turned a quarter turn about their centre, then by the widget
    // rotation.
    if (vertical) SCR_RotateAbout(1.5707964f, x, y);
    if (s.rotation != 0.0f) SCR_RotateAbout(s.rotation, x, y);
    SCR_Draw();
    WID_EndWidget();
    return activated;
}

bool WID_ArrowKind(int* value, int id, int kind, float x, float y, float half, int hotKey)
{
    // LEFT is mirrored, RIGHT is plain, UP is mirrored and turned, DOWN is turned. Any other kind,
    // WID_BUTTON included, draws a plain right arrow. The height is always 4/3 of half.
    const bool mirrored = kind == WID_ARROW_LEFT || kind == WID_ARROW_UP;
    const bool vertical = kind == WID_ARROW_UP || kind == WID_ARROW_DOWN;
    return WID_Arrow(value, id, Slot("TEX_ARROWOFF"), Slot("TEX_ARROWON"), x, y, half, -1.0f, hotKey,
                     mirrored, vertical);
}

// ---- Check box ----

void WID_CheckBox(int* flag, float x, float y, float size)
{
    WidgetState& s = WID_State;
    // A size of 1 gives a half width of 0.07 and a half height of about 0.093.
    const float hw = size * 0.07f, hh = hw * 1.3333334f;
    if (!s.claimed && !s.greyed && !s.disabled && WID_MouseInside(x, y, hw, hh, s.rotation)) {
        s.claimed = 1;
        // The box toggles on press without clearing MOU_LeftPressed. A null flag still claims the
        // mouse but toggles nothing.
        if (MOU_LeftPressed && flag) {
            *flag = *flag ? 0 : 1;
            WID_PlaySound(WID_SOUND_CLICK);
        }
    }
    const bool on = flag && *flag;
    const float grey = 0.5f * s.alpha;
    // The texture's left half holds the box: its upper half is off and its lower half is on. Alpha
    // is fixed at 1, and the widget alpha dims the grey instead.
    WID_Quad(Slot("TEX_CHECKBOX"), -1, x - hw, y - hh, x + hw, y + hh, 0.0f, on ? 0.5f : 0.0f, 0.5f,
             on ? 1.0f : 0.5f, grey, 1.0f, s.rotation, x, y);
    WID_EndWidget();
}

// ---- Slider ----

void WID_Slider(float* value, const char16_t* caption, float x, float y, float halfW, int kind)
{
    WidgetState& s = WID_State;
    const char16_t* text = caption ? caption : u"";
    // A negative halfW sizes the bar from the caption.
    if (halfW < 0) halfW = WID_TextWidth(text, s.scale * 1.3f, s.scale * 1.6f) + 0.035f;
    const float hw = s.scale * halfW, hh = s.scale * 0.07f;
    float local = 0.5f;
    // Without a variable the slider edits a local 0.5, so it still draws and drags but nothing is
    // kept.
    float* v = value ? value : &local;

    // A drag started on this slider continues while the button is held, even when the mouse leaves
    // the bar.
    const bool dragging = MOU_LeftDown && s.sliderDrag == s.index;
    if (!s.disabled && (WID_MouseInside(x, y, hw, hh, s.rotation) || dragging)) {
        // The slider does not test claimed first, so it reacts even under a widget that claimed
        // the mouse earlier in the frame.
        s.claimed = 1;
        if (MOU_LeftPressed) {
            // The press is cleared so later widgets do not also react to it.
            MOU_LeftPressed = 0;
            WID_Pulse() = 1.4f;
            s.sliderDrag = s.index;
        }
        if (!MOU_LeftDown) s.sliderDrag = -1;
        if (s.sliderDrag == s.index) {
            float mx;
            SCR_RotatePoint(s.rotation, x, y, &mx, nullptr);
            *v = std::clamp((mx - (x - hw)) / (2 * hw) + 0.01f, 0.0f, 1.0f);
        }
        WID_HoverRule();
    } else {
        WID_Ease(1.0f);
        // Releases the drag when the button is no longer held over the bar.
        if (s.sliderDrag == s.index) s.sliderDrag = -1;
    }

    // The clamp keeps drawing in range even when the caller's value is out of range.
    const float f = std::clamp(*v, 0.0f, 1.0f);
    const float l = x - hw, r = x + hw, mid = l + 2 * hw * f;
    const int white = TEX_SLOT_WHITE, bar = Slot("TEX_BAR");
    // Kinds 3 and 4 draw flat bars: the full length at grey 0.3, the filled part at 0.15. With an
    // alpha bar texture, the filled part comes from its lower half and the rest from its upper
    // half. The u split at f keeps the pattern continuous across mid. Otherwise a button frame is
    // drawn with the bar texture over the filled part.
    if (kind == 3 || kind == 4) {
        WID_Quad(white, -1, l, y - hh, r, y + hh, 0, 0, 1, 1, 0.3f, s.alpha, s.rotation, x, y);
        WID_Quad(white, -1, l, y - hh, mid, y + hh, 0, 0, 1, 1, 0.15f, s.alpha, s.rotation, x, y);
    } else if (TEX_HasAlpha(bar)) {
        const float g = 0.5f * s.alpha;
        WID_Quad(bar, -1, l, y - hh, mid, y + hh, 0.0f, 0.5f, f, 1.0f, g, s.alpha, s.rotation, x, y);
        WID_Quad(bar, -1, mid, y - hh, r, y + hh, f, 0.0f, 1.0f, 0.5f, g, s.alpha, s.rotation, x, y);
    } else {
        WID_Frame(x, y, hw, hh, false, 0.5f, s.alpha, s.rotation);
        WID_Quad(bar, 2, l, y - hh, mid, y + hh, 0.0f, 0.0f, f, 1.0f, 0.5f * s.alpha, 1.0f, s.rotation, x, y);
    }
    WID_Text(text, x - 0.5f, y - hh, x + 0.5f, y + hh, 0.5f, s.alpha, s.scale * 0.9f * 0.95f,
             s.scale * 1.3f * 0.95f, 'C', s.rotation, x, y);
    WID_EndWidget();

    // The end buttons are called after WID_EndWidget, so they take the next two indexes. Each
    // click moves the value by 0.1, or 0.01 with Control held, within [0, 1].
    if (s.endButtonSize > 0.0f) {
        const float step = (KEY_Modifiers & INP_MOD_CONTROL) ? 0.01f : 0.1f;
        const float e = s.endButtonSize;
        bool down, up;
        if (kind == 1) {
            down = WID_ArrowKind(nullptr, 0, WID_ARROW_LEFT, l - e, y, e, 0);
            up = WID_ArrowKind(nullptr, 0, WID_ARROW_RIGHT, r + e, y, e, 0);
        } else {
            down = WID_Button(nullptr, 0, u"-", l - e, y, 0);
            up = WID_Button(nullptr, 0, u"+", r + e, y, 0);
        }
        if (down) *v = std::max(0.0f, *v - step);
        if (up) *v = std::min(1.0f, *v + step);
    }
}

// ---- Caption and panels ----

void WID_Caption(const char16_t* text, float x, float y)
{
    WidgetState& s = WID_State;
    const char16_t* t = text ? text : u"";
    // Unlike WID_Button, the text is measured with the scale already applied.
    const float sx = s.scale * 1.6f * 0.95f, sy = s.scale * 1.9f * 0.95f;
    const float w = WID_TextWidth(t, sx, sy);
    const float hw = w / 2 + s.scale * 0.05f, hh = s.scale * 0.08f;
    // A black backing (grey 0) at 30% of the widget alpha, 0.05 × scale wider than the text on
    // each side.
    WID_Quad(TEX_SLOT_WHITE, -1, x - hw, y - hh, x + hw, y + hh, 0, 0, 1, 1, 0.0f, 0.3f * s.alpha, s.rotation, x, y);
    WID_Text(t, x - 0.5f, y - hh, x + 0.5f, y + hh, 0.5f, s.alpha, sx, sy, 'C', s.rotation, x, y);
    WID_EndWidget();
}

void WID_DrawPanel(int type, float left, float top, float right, float bottom, float alpha)
{
    const int white = TEX_SLOT_WHITE;
    if (type == WID_PANEL_BOX) {
        // The outer quad is one 1/CFG_Width by 1/CFG_Height step larger on each side, at grey 0.3,
        // and the black body is drawn over it. The max with 1 avoids dividing by zero.
        const float px = 1.0f / (float)std::max(CFG_Width, 1), py = 1.0f / (float)std::max(CFG_Height, 1);
        WID_Quad(white, -1, left - px, top - py, right + px, bottom + py, 0, 0, 1, 1, 0.3f, alpha, 0, 0, 0);
        WID_Quad(white, -1, left, top, right, bottom, 0, 0, 1, 1, 0.0f, alpha, 0, 0, 0);
    } else if (type == WID_PANEL_SHADOW) {
        const float gx = 0.002f, gy = 0.0026666669f;
        // The shadow is shifted down and right at 15% alpha. Then comes a grey 0.5 rim at half
        // alpha, then the black body at 60%.
        WID_Quad(white, -1, left - gx + 0.004f, top - gy + 0.006666667f, right + gx + 0.004f,
                 bottom + gy + 0.006666667f, 0, 0, 1, 1, 0.0f, alpha * 0.15f, 0, 0, 0);
        WID_Quad(white, -1, left - gx, top - gy, right + gx, bottom + gy, 0, 0, 1, 1, 0.5f, alpha * 0.5f, 0, 0, 0);
        WID_Quad(white, -1, left, top, right, bottom, 0, 0, 1, 1, 0.0f, alpha * 0.6f, 0, 0, 0);
    } else if (type == WID_PANEL_DIALOG) {
        // The darkened body with a scrolling texture, then four thin additive border strips.
        const float sc = WID_State.panelScroll;
        const float x = (left + right) / 2, y = (top + bottom) / 2;
        const float w = (right - left) / 2, h = (bottom - top) / 2;
        const float g = 0.35f * 0.85f * alpha;
        // The texture coordinates come from the body's own screen edges, so the pattern stays tied
        // to screen position whatever the panel size. panelScroll slides it along u.
        WID_Quad(white, 3, x - w, y - h, x + w, y + h, sc + 5 * (x - w), 3.7593985f * (y - h),
                 sc + 5 * (x + w), 3.7593985f * (y + h), g, 1.0f, 0, 0, 0);
        const float e = 0.1f * 0.85f * alpha, bx = 0.01f, by = 0.013333334f;
        WID_Quad(white, 2, x - w - bx, y - h - by, x + w + bx, y - h, 0, 0, 1, 1, e, 1.0f, 0, 0, 0);
        WID_Quad(white, 2, x - w - bx, y + h, x + w + bx, y + h + by, 0, 0, 1, 1, e, 1.0f, 0, 0, 0);
        WID_Quad(white, 2, x - w - bx, y - h, x - w, y + h, 0, 0, 1, 1, e, 1.0f, 0, 0, 0);
        WID_Quad(white, 2, x + w, y - h, x + w + bx, y + h, 0, 0, 1, 1, e, 1.0f, 0, 0, 0);
    }
}

void WID_DrawDarkening(float k, float z, float left, float top, float right, float bottom)
{
    DRW_SetTexture(TEX_SLOT_WHITE, 0);
    SCR_SetRect(left, top, right, bottom);
    SCR_SetDepth(z);
    SCR_SetUV(0, 0, 1, 1);
    // A k of 0.999 or more fills the rectangle with opaque black. Below that the darken blend is
    // used with grey k.
    if (k >= 0.999f) {
        DRW_SetBlend(DRW_BLEND_OPAQUE);
        SCR_SetColour(0, 0, 0, 1);
    } else {
        DRW_SetBlend(DRW_BLEND_DARKEN);
        SCR_SetColour(k, k, k, 1);
    }
    SCR_Draw();
}
