// ui/page_run — running a page: the page transform, pictures with their effects and hover
// halves, flat models, labels and the text controls that become widgets; the binding tables,
// the fade and the breeze clock.
#include <cmath>

#include "core/clock.h"
#include "core/input.h"
#include "core/settings.h"
#include "render/draw.h"
#include "render/screen.h"
#include "render/texture.h"
#include "ui/page.h"
#include "ui/page_local.h"
#include "ui/font.h"
#include "ui/lang.h"
#include "ui/widget.h"

namespace {

constexpr float kTwoPi = 6.2831853f;
// Width over height of a 4:3 screen. TurnAboutCentre uses it to turn points in square units.
constexpr float kAspect = 1.3333334f;

// Binding tables indexed by a text control's value: g_values holds ints for checkboxes and radio
// buttons, g_data holds floats for sliders. An index holds at most one kind, because each Bind
// call clears the other.
int32_t* g_values[PAGE_MaxBindings];
float* g_data[PAGE_MaxBindings];

// The page transform, fade and clicked id for one PAGE_Run. They go back to these defaults after
// each run, so the setters must be called before every run.
struct RunState {
    float fade = 1.0f, scale = 1.0f, dx = 0.0f, dy = 0.0f, rot1 = 0.0f, rot2 = 0.0f;
    int result = 0;
};
RunState g_run;

// Two breeze phases advanced by PAGE_Tick. During drawing, a breeze effect with a positive amount
// sets g_breezeSpeed, and it drops back to 1 after each tick.
float g_breeze[2] = {0.0f, 0.0f};
float g_breezeSpeed = 1.0f;

// fmod keeps the sign of v, so a negative result is shifted up: Wrap(-1, 2π) gives about 5.283.
float Wrap(float v, float period)
{
    v = std::fmod(v, period);
    return v < 0 ? v + period : v;
}

// True when any part of the page transform differs from identity. MapQuad and full-screen pictures
// test it.
bool Transformed() { return g_run.scale != 1.0f || g_run.dx != 0 || g_run.dy != 0 || g_run.rot1 != 0 || g_run.rot2 != 0; }

// Turns a point about the screen centre, dividing the vertical offset by the aspect first so the
// turn is made in square units. For example, (1, 0.5) turned by π/2 gives dx 0.5 and dy 0, so x is
// 0.5 and y is 0.5 + 0.5 × 1.333 ≈ 1.167.
void TurnAboutCentre(float angle, float* x, float* y)
{
    if (angle == 0.0f) return;
    const float c = std::cos(angle), s = std::sin(angle);
    const float dx = *x - 0.5f, dy = (*y - 0.5f) / kAspect;
    *x = 0.5f + dx * c - dy * s;
    *y = 0.5f + (dx * s + dy * c) * kAspect;
}

// The page transform of one point in screen fractions.
void MapPoint(float* x, float* y)
{
    // First turn, then scale about the centre and shift, then the second turn. With scale 2 and dx
    // 0.1, x 0.6 becomes 0.5 + 0.1 × 2 + 0.1 = 0.8.
    TurnAboutCentre(g_run.rot1, x, y);
    *x = 0.5f + (*x - 0.5f) * g_run.scale + g_run.dx;
    *y = 0.5f + (*y - 0.5f) * g_run.scale + g_run.dy;
    TurnAboutCentre(g_run.rot2, x, y);
}

// Maps the four vertices of the quad being built from pixels to screen fractions, through
// MapPoint, and back to pixels. It runs last, so rotation, hover growth and effects are applied in
// page space first.
void MapQuad()
{
    if (!Transformed()) return;
    PRCT_Vect* v = SCR_Vertices();
    const float W = (float)CFG_Width, H = (float)CFG_Height;
    for (int i = 0; i < 4; ++i) {
        float x = v[i].x / W, y = v[i].y / H;
        MapPoint(&x, &y);
        v[i].x = x * W;
        v[i].y = y * H;
    }
}

// Each effect keeps its phases in the picture's record, so they advance across frames by real
// elapsed time.
void ApplyEffect(PictureEffect& e, const PagePicture& p)
{
    const float dt = TIM_RealDelta;
    PRCT_Vect* v = SCR_Vertices();
    const float W = (float)CFG_Width, H = (float)CFG_Height;
    switch (e.type) {
    case PAGE_FX_ROTATION:
        e.phase[0] = Wrap(e.phase[0] + e.rate * dt, kTwoPi);
        SCR_RotateAbout(e.phase[0], p.x, p.y);
        break;
    case PAGE_FX_UVSCROLL:
        // The rate scrolls u and the amount scrolls v, each wrapped into [0, 1).
        e.phase[0] = Wrap(e.phase[0] + e.rate * dt, 1.0f);
        e.phase[1] = Wrap(e.phase[1] + e.amount * dt, 1.0f);
        for (int i = 0; i < 4; ++i) {
            v[i].u += e.phase[0];
            v[i].v += e.phase[1];
        }
        break;
    case PAGE_FX_WOBBLE: {
        static const float kRates[4] = {1.0f, 1.5f, 0.75f, 1.25f};
        // Each corner's phase runs at its own multiple of the rate, so the corners do not move
        // together.
        for (int k = 0; k < 4; ++k) e.phase[k] = Wrap(e.phase[k] + e.rate * dt * kRates[k], kTwoPi);
        const float a = e.amount;
        // Grown by the amount on every side (TL, TR, BL, BR), then each corner swings.
        const float sx[4] = {-1, 1, -1, 1}, sy[4] = {-1, -1, 1, 1};
        for (int i = 0; i < 4; ++i) {
            // Corner i moves across by the sine of its own phase and down by the cosine of the
            // next corner's phase, both scaled by amount in screen fractions.
            const float ox = a * std::sin(e.phase[i]), oy = a * std::cos(e.phase[(i + 1) % 4]);
            v[i].x += (sx[i] * a + ox) * W;
            v[i].y += (sy[i] * a + oy) * H;
        }
        break;
    }
    case PAGE_FX_BREEZE: {
        // A positive amount sets the breeze clock's speed for the next PAGE_Tick; the last such
        // effect drawn wins.
        if (e.amount > 0) g_breezeSpeed = e.amount;
        // The picture's position offsets the phase, so pictures in different places sway out of
        // step. The angle's size never exceeds rate.
        const float k = 5 * p.x - p.y;
        const float angle = e.rate * std::cos(g_breeze[1] + k) * std::cos(g_breeze[0] + k);
        // The pivot is the midpoint of vertices 2 and 3, the bottom edge, and only vertices 0 and
        // 1 swing about it.
        const float cx = (v[2].x + v[3].x) * 0.5f, cy = (v[2].y + v[3].y) * 0.5f;
        const float c = std::cos(angle), s = std::sin(angle);
        for (int i = 0; i < 2; ++i) {
            const float x = v[i].x - cx, y = v[i].y - cy;
            v[i].x = cx + x * c - y * s;
            v[i].y = cy + x * s + y * c;
        }
        break;
    }
    default:
        break;
    }
}

void DrawPicture(PagePicture& p)
{
    if (p.hidden) return;
    // w and h are half extents. The centre goes through the page transform and the halves are
    // scaled, for the hover test and for panels.
    float x = p.x, y = p.y, w = p.w * g_run.scale, h = p.h * g_run.scale;
    MapPoint(&x, &y);
    float u0 = p.texLeft, v0 = p.texTop, u1 = p.texRight, v1 = p.texBottom;
    float grow = 1.0f;
    // A picture with an id reacts when the mouse is inside its mapped box, the widget state is not
    // claimed and mouseWasOver is clear.
    if (p.id != 0) {
        const WidgetState& ws = WID_State;
        const bool over = x - w < MOU_X && MOU_X < x + w && y - h < MOU_Y && MOU_Y < y + h;
        if (over && !ws.claimed && !ws.mouseWasOver) {
            // A right texture edge of 0.5 means two images side by side, and hover shows the right
            // one. A bottom edge of 0.5 means two stacked images, and hover shows the lower one.
            // Any other picture grows by 2.5 %.
            if (p.texRight == 0.5f) {
                u0 += 0.5f;
                u1 += 0.5f;
            } else if (p.texBottom == 0.5f) {
                v0 += 0.5f;
                v1 += 0.5f;
            } else {
                grow = 1.025f;
            }
            // A press over the picture makes its id the page's result.
            if (MOU_LeftPressed) g_run.result = p.id;
        }
    }
    // A PAGE_ID_HIDDENPIC picture still hovers and clicks but is never drawn.
    if (p.id == PAGE_ID_HIDDENPIC) return;

    const float alpha = p.alpha * g_run.fade;
    // Textures -1 and 0, from "simple" and "dialog" in the page file, draw a box or dialog panel
    // over the mapped rectangle instead of a textured quad.
    if (p.texture == -1 || p.texture == 0) {
        WID_DrawPanel(p.texture == -1 ? WID_PANEL_BOX : WID_PANEL_DIALOG, x - w, y - h, x + w, y + h, alpha);
        return;
    }
    DRW_SetBlend(p.blend);
    DRW_SetTexture(p.texture, 0);
    // With any blend but alpha test, the fade scales the colour as well as the alpha.
    const float tint = p.blend != DRW_BLEND_ALPHATEST ? g_run.fade : 1.0f;
    SCR_SetDepth(WID_State.depth);
    // A full-screen picture fills the screen only when no page transform applies; otherwise it is
    // drawn at its own rectangle.
    if (p.fullScreen && !Transformed()) {
        SCR_SetRect(0, 0, 1, 1);
        SCR_SetUV(u0, v0, u1, v1);
        SCR_SetColour(p.r * tint, p.g * tint, p.b * tint, alpha);
        SCR_Draw();
        return;
    }
    // The quad starts at the unmapped rectangle. Rotation, hover growth and effects work about the
    // picture's own centre before MapQuad applies the page transform.
    SCR_SetRect(p.x - p.w, p.y - p.h, p.x + p.w, p.y + p.h);
    SCR_SetUV(u0, v0, u1, v1);
    SCR_SetColour(p.r * tint, p.g * tint, p.b * tint, alpha);
    if (p.rotation != 0.0f) SCR_RotateAbout(p.rotation, p.x, p.y);
    if (grow != 1.0f) SCR_Scale(grow, p.x, p.y);
    for (PictureEffect& e : p.effects) ApplyEffect(e, p);
    MapQuad();
    SCR_Draw();
}

void DrawModel(const PageModel& m)
{
    DRW_SetBlend(DRW_BLEND_ALPHATEST);
    DRW_SetTexture(TEX_SLOT_WHITE, 0);
    SCR_SetDepth(WID_State.depth);
    // The half sizes 0.05 and 0.0667 are in a 4:3 ratio, so at scale 1 the white quad is square on
    // a 4:3 screen.
    const float hw = 0.05f * m.scale, hh = 0.06666667f * m.scale;
    SCR_SetRect(m.x - hw, m.y - hh, m.x + hw, m.y + hh);
    SCR_SetUV(0, 0, 1, 1);
    SCR_SetColour(m.r, m.g, m.b, m.alpha * g_run.fade);
    if (m.rotation != 0.0f) SCR_RotateAbout(m.rotation, m.x, m.y);
    MapQuad();
    SCR_Draw();
}

// Within a layer, all pictures draw before all models, each in table order.
void DrawLayer(PageSet& ps, int layer)
{
    for (int i = 0; i < ps.pictureCount; ++i)
        if (ps.pictures[i].layer == layer) DrawPicture(ps.pictures[i]);
    for (int i = 0; i < ps.modelCount; ++i)
        if (ps.models[i].layer == layer) DrawModel(ps.models[i]);
}

void RunLabel(const PageText& t, float x, float y, float w, float h)
{
    FONT_Select(t.font);
    FONT_SetBox(x - w, y - h, x + w, y + h);
    // The label turns by its own rotation plus both page turns.
    const float angle = t.rotation + g_run.rot1 + g_run.rot2;
    if (angle != 0.0f) FONT_SetRotation(angle, x, y);
    FONT_SetEffect(t.style, -1.0f);
    // -1 means no limit on the characters shown.
    if (t.charLimit != -1) FONT_SetCharLimit(t.charLimit);
    float c[4];
    PAGE_LabelColour(t, g_run.fade, c);
    FONT_SetColour(c[0], c[1], c[2]);
    if (t.blend != DRW_BLEND_ALPHATEST) FONT_SetBlend(t.blend);
    FONT_DrawText(t.text, c[3], t.sizeX * g_run.scale, t.sizeY * g_run.scale, (char)t.align);
    // Font 0 is selected again, so the next control starts from it.
    FONT_Select(0);
}

void RunText(PageText& t)
{
    float x = t.x, y = t.y;
    MapPoint(&x, &y);
    const float w = t.w * g_run.scale, h = t.h * g_run.scale;
    // With no value and no id the control is a plain label, not a widget.
    if (t.value == 0 && t.id == 0) {
        RunLabel(t, x, y, w, h);
        return;
    }
    // Only values 1 to PAGE_MaxBindings - 1 index the binding tables; 0 means unbound.
    const bool bound = t.value > 0 && t.value < PAGE_MaxBindings;
    WID_SetRotation(t.rotation + g_run.rot1 + g_run.rot2);
    WID_SetScale(t.sizeX * g_run.scale);
    WID_SetAlpha(g_run.fade);
    WID_SetGreyed(t.greyed, t.clickableGreyed);
    bool clicked = false;
    if (t.id == PAGE_ID_CHECKBOX) {
        int32_t scratch = 0;
        // An unbound checkbox works on a local scratch flag, so its state does not last past this
        // frame.
        int32_t* flag = bound && g_values[t.value] ? g_values[t.value] : &scratch;
        WID_SetScale(g_run.scale);
        WID_CheckBox(flag, x, y, t.sizeX * g_run.scale);
    } else if (t.id == PAGE_ID_ENTRY) {
        float c[4];
        PAGE_LabelColour(t, g_run.fade, c);
        WID_SetEntryLook(t.font, c[0], c[1], c[2]);
        // The entry's capacity in units is its value capped at PAGE_TextUnits, or 16 when the
        // value is 0 or less; a value of 8 allows 8.
        const int cap = t.value > 0 ? (t.value < PAGE_TextUnits ? t.value : PAGE_TextUnits) : 16;
        WID_TextEntry(t.text, cap, x, y, w, t.sizeX * g_run.scale, t.sizeY * g_run.scale, (char)t.align,
                      t.style == WID_ENTRY_PASSWORD, false, t.style != WID_ENTRY_GREEDY, t.caseMode);
    } else if (t.id == PAGE_ID_SLIDER && t.value != 0) {
        // An unbound slider gets null data.
        float* data = bound ? g_data[t.value] : nullptr;
        WID_Slider(data, t.text, x, y, w, t.style);
    } else if (t.value != 0) {
        // A radio button is a choice, not an action: it writes its id and leaves the result alone
        // (a page whose radio ids overlap its push buttons' ids would otherwise act on a choice).
        WID_Button(bound ? g_values[t.value] : nullptr, t.id, t.text, x, y, 0);
    } else if (t.style >= WID_ARROW_LEFT && t.style <= WID_ARROW_DOWN) {
        WID_SetScale(g_run.scale);
        clicked = WID_ArrowKind(nullptr, t.id, t.style, x, y, t.sizeX, 0);
    } else {
        clicked = WID_Button(nullptr, t.id, t.text, x, y, 0);
    }
    // Only arrows and push buttons set the result, and a later click in the same run replaces an
    // earlier one.
    if (clicked) g_run.result = t.id;
    // The widget settings go back to their defaults, so the next control starts from them.
    WID_SetGreyed(false, false);
    WID_SetRotation(0.0f);
    WID_SetScale(1.0f);
}

} // namespace

// The alpha is always the label's alpha times the fade, while the colour is scaled by the fade
// only when the label has a blend other than alpha test.
void PAGE_LabelColour(const PageText& t, float fade, float out[4])
{
    const float tint = t.blend != DRW_BLEND_ALPHATEST ? fade : 1.0f;
    out[0] = t.r * tint;
    out[1] = t.g * tint;
    out[2] = t.b * tint;
    out[3] = t.alpha * fade;
}

int PAGE_Run(int set)
{
    // The set is selected first; -1 keeps the current one.
    PageSet& ps = PAGE_Sets[PAGE_SelectSet(set)];
    g_run.result = 0;
    // Layer 0 draws under the text controls and layer 1 over them.
    DrawLayer(ps, 0);
    for (int i = 0; i < ps.textCount; ++i) RunText(ps.texts[i]);
    FONT_Select(0);
    DrawLayer(ps, 1);
    const int result = g_run.result;
    // Fade, transform and result last for one run only.
    g_run = RunState{};
    return result;
}

void PAGE_Tick()
{
    const float step = g_breezeSpeed * TIM_RealDelta;
    g_breeze[0] = Wrap(g_breeze[0] + step, kTwoPi);
    // The second phase runs 1.75 times as fast, so the two cosines in the breeze angle drift
    // apart.
    g_breeze[1] = Wrap(g_breeze[1] + 1.75f * step, kTwoPi);
    g_breezeSpeed = 1.0f;
}

void PAGE_SetFade(float alpha) { g_run.fade = alpha; }

void PAGE_SetTransform(float dx, float dy, float scale, float rotation1, float rotation2)
{
    g_run.dx = dx;
    g_run.dy = dy;
    g_run.scale = scale;
    g_run.rot1 = rotation1;
    g_run.rot2 = rotation2;
}

void PAGE_BindValue(int index, int32_t* value)
{
    // Indices outside the table are ignored. Binding an int clears any float held at the same
    // index.
    if (index < 0 || index >= PAGE_MaxBindings) return;
    g_values[index] = value;
    g_data[index] = nullptr;
}

void PAGE_BindData(int index, float* data)
{
    if (index < 0 || index >= PAGE_MaxBindings) return;
    g_data[index] = data;
    g_values[index] = nullptr;
}

void PAGE_RunResetForTests()
{
    for (int i = 0; i < PAGE_MaxBindings; ++i) {
        g_values[i] = nullptr;
        g_data[i] = nullptr;
    }
    g_run = RunState{};
    g_breeze[0] = g_breeze[1] = 0.0f;
    g_breezeSpeed = 1.0f;
}
