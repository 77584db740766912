// Widgets: activation on press and release over the same button, arrows on press, slider drags
// that leave the bar, one hover sound per hover, text field capacity and focus (GREEDY against
// NORMAL), hot keys on greyed buttons, the highlighted button half and the panels' quads.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "core/clock.h"
#include "core/input.h"
#include "render/draw.h"
#include "render/screen.h"
#include "render_fixture.h"
#include "ui/widget.h"

namespace {

std::vector<std::string> g_sounds;
void RecordSound(const char* name) { g_sounds.push_back(name); }

int Count(const char* name)
{
    int n = 0;
    for (const std::string& s : g_sounds) n += s == name;
    return n;
}

class WidgetTest : public RenderTest {
protected:
    void SetUp() override
    {
        StartRender("widget");
        SCR_Init();
        INP_Init();
        TIM_RealDelta = TIM_GameDelta = 0.01f;
        g_sounds.clear();
        WID_SetSoundHook(RecordSound);
        WID_SetSounds("SND_UI_SELECT", "SND_UI_CLICK", "SND_UI_TYPE");
    }
    void TearDown() override
    {
        WID_SetSoundHook(nullptr);
        INP_Init();
        StopRender();
    }
    // One frame: the mouse where given, the left button as given (a press when it goes down).
    void Frame(float x, float y, bool down, const std::function<void()>& widgets)
    {
        MOU_X = x;
        MOU_Y = y;
        MOU_LeftPressed = down && !MOU_LeftDown;
        MOU_LeftDown = down;
        WID_BeginFrame();
        widgets();
        INP_EndFrame();
    }
    void Type(char16_t c)
    {
        KEY_Char = KEY_CharAny = c;
        KEY_Last = (c >= u'a' && c <= u'z') ? c - 32 : c;
    }
};

} // namespace

TEST_F(WidgetTest, ButtonActivatesOnPressAndReleaseOverTheSameButton)
{
    int activated = 0, other = 0;
    auto two = [&] {
        if (WID_Button(nullptr, 1, "One", 0.5f, 0.3f, 0)) ++activated;
        if (WID_Button(nullptr, 2, "Two", 0.5f, 0.7f, 0)) ++other;
    };
    struct Step { float y; bool down; };
    // Press on one, release on the other: neither.
    for (Step s : {Step{0.3f, false}, Step{0.3f, true}, Step{0.5f, true}, Step{0.7f, true}, Step{0.7f, false},
                   Step{0.7f, false}})
        Frame(0.5f, s.y, s.down, two);
    EXPECT_EQ(activated, 0);
    EXPECT_EQ(other, 0);
    // Press and release on the same one: once, with the click sound and the clicked id.
    int clicked = 0;
    for (Step s : {Step{0.3f, true}, Step{0.3f, true}, Step{0.3f, false}})
        Frame(0.5f, s.y, s.down, [&] {
            two();
            if (WID_State.clickedId) clicked = WID_State.clickedId;
        });
    EXPECT_EQ(activated, 1);
    EXPECT_EQ(other, 0);
    EXPECT_EQ(clicked, 1);
    EXPECT_EQ(Count("SND_UI_CLICK"), 1);
}

TEST_F(WidgetTest, RadioButtonWritesItsIdAndArrowActivatesOnPress)
{
    int choice = 0;
    Frame(0.5f, 0.5f, true, [&] { WID_Button(&choice, 4, "Four", 0.5f, 0.5f, 0); });
    EXPECT_EQ(choice, 0);
    Frame(0.5f, 0.5f, false, [&] { WID_Button(&choice, 4, "Four", 0.5f, 0.5f, 0); });
    EXPECT_EQ(choice, 4);
    EXPECT_EQ(WID_State.clickedId, 0);   // a bound button writes its pointer instead

    bool fired = false;
    Frame(0.2f, 0.2f, true, [&] { fired = WID_ArrowKind(nullptr, 9, WID_ARROW_LEFT, 0.2f, 0.2f, 0.04f, 0); });
    EXPECT_TRUE(fired);
    EXPECT_EQ(WID_State.clickedId, 9);
    EXPECT_EQ(MOU_LeftPressed, 0);       // the press is consumed
}

TEST_F(WidgetTest, OneHoverSoundPerHover)
{
    auto at = [&](float x, int frames) {
        for (int i = 0; i < frames; ++i) Frame(x, 0.5f, false, [] { WID_Button(nullptr, 1, "Play", 0.5f, 0.5f, 0); });
    };
    at(0.5f, 10);
    EXPECT_EQ(Count("SND_UI_SELECT"), 1);
    at(0.05f, 3);                        // out briefly and back: the pulse is not at rest yet
    at(0.5f, 5);
    EXPECT_EQ(Count("SND_UI_SELECT"), 1);
    at(0.05f, 100);                      // out long enough to settle: a new hover sounds again
    at(0.5f, 2);
    EXPECT_EQ(Count("SND_UI_SELECT"), 2);
}

TEST_F(WidgetTest, SliderDragKeepsGoingOffTheBar)
{
    float v = 0.5f;
    auto slider = [&] { WID_Slider(&v, u"Music", 0.5f, 0.5f, 0.2f, 0); };
    Frame(0.5f, 0.5f, true, slider);            // grab the middle
    EXPECT_EQ(WID_State.sliderDrag, 1);
    Frame(0.39f, 0.9f, true, slider);           // far below the bar, still held
    EXPECT_NEAR(v, (0.39f - 0.3f) / 0.4f + 0.01f, 1e-4f);
    Frame(0.05f, 0.9f, true, slider);           // past the left end: clamped
    EXPECT_FLOAT_EQ(v, 0.0f);
    Frame(0.05f, 0.9f, false, slider);          // released off the bar
    EXPECT_EQ(WID_State.sliderDrag, -1);
    Frame(0.6f, 0.9f, false, slider);           // no longer follows
    EXPECT_FLOAT_EQ(v, 0.0f);
}

TEST_F(WidgetTest, TextFieldCapacityFocusAndEditing)
{
    struct Case { bool boxed; bool clickFirst; int capacity; int typed; int expectLength; };
    const Case cases[] = {
        {false, false, 16, 20, 15},   // GREEDY: typing lands without a click; capacity 16 keeps 15
        {true, false, 16, 5, 0},      // NORMAL: nothing until clicked
        {true, true, 16, 5, 5},       // NORMAL after a click inside
        {true, true, 1, 3, 0},        // capacity 1 keeps only the terminator
    };
    for (const Case& c : cases) {
        WID_Reset();
        char16_t text[32] = u"";
        auto field = [&] { WID_TextEntry(text, c.capacity, 0.5f, 0.5f, 0.4f, 1, 1, 'l', false, false, c.boxed, 0); };
        if (c.clickFirst) {
            Frame(0.5f, 0.5f, true, field);
            Frame(0.5f, 0.5f, false, field);
        }
        for (int i = 0; i < c.typed; ++i) {
            Type(u'a' + (char16_t)(i % 26));
            Frame(0.5f, 0.9f, false, field);
        }
        EXPECT_EQ((int)std::char_traits<char16_t>::length(text), c.expectLength)
            << "boxed " << c.boxed << " click " << c.clickFirst << " capacity " << c.capacity;
    }
    EXPECT_GT(Count("SND_UI_TYPE"), 0);
}

TEST_F(WidgetTest, EditingKeys)
{
    char16_t text[32] = u"abcd";
    int caret = 4;
    auto key = [&](int vk, char16_t ch = 0) {
        KEY_Pressed[vk] = 1;
        KEY_Last = vk;
        KEY_Char = KEY_CharAny = ch;
        bool entered = WID_EditText(text, 32, &caret, false, false, 0);
        INP_EndFrame();
        return entered;
    };
    key(INP_KEY_LEFT);
    key(INP_KEY_BACKSPACE);             // removes 'c'
    EXPECT_EQ(std::u16string(text), u"abd");
    key(INP_KEY_HOME);
    key(INP_KEY_DELETE);
    EXPECT_EQ(std::u16string(text), u"bd");
    key('X', u'X');
    EXPECT_EQ(std::u16string(text), u"Xbd");
    EXPECT_EQ(caret, 1);
    key(INP_KEY_PAGEDOWN);
    EXPECT_EQ(caret, 3);
    KEY_Pressed[INP_KEY_ENTER] = 1;     // Enter never becomes KEY_Last
    EXPECT_TRUE(WID_EditText(text, 32, &caret, false, false, 0));
    INP_EndFrame();
}

TEST_F(WidgetTest, HotKeyReachesAGreyedButtonButTheMouseDoesNot)
{
    int value = 0;
    auto greyed = [&] {
        WID_SetGreyed(true, false);
        WID_Button(&value, 7, "Delete", 0.5f, 0.5f, 'D');
        WID_SetGreyed(false, false);
    };
    Frame(0.5f, 0.5f, true, greyed);
    Frame(0.5f, 0.5f, false, greyed);
    EXPECT_EQ(value, 0);
    KEY_Last = 'D';
    Frame(0.1f, 0.1f, false, greyed);
    EXPECT_EQ(value, 7);
    // Clickable when greyed: the mouse works too.
    value = 0;
    auto clickable = [&] {
        WID_SetGreyed(true, true);
        WID_Button(&value, 8, "Keep", 0.5f, 0.5f, 0);
        WID_SetGreyed(false, false);
    };
    Frame(0.5f, 0.5f, true, clickable);
    Frame(0.5f, 0.5f, false, clickable);
    EXPECT_EQ(value, 8);
}

TEST_F(WidgetTest, HoveredButtonDrawsItsHighlightedHalf)
{
    auto lowestV = [&]() {
        float v = 1e9f;
        for (size_t k = 0; k < 3 && k < rec_->Draws().size(); ++k) {   // the frame comes before the caption
            const gfx::DrawRecord& d = rec_->Draws()[k];
            const PRCT_Vect* q = (const PRCT_Vect*)d.vertices.data();
            for (size_t i = 0; i < d.vertices.size() / sizeof(PRCT_Vect); ++i) v = std::min(v, q[i].v);
        }
        return v;
    };
    rec_->ClearLog();
    Frame(0.05f, 0.05f, false, [] { WID_Button(nullptr, 1, "Play", 0.5f, 0.5f, 0); });
    ASSERT_GE(rec_->Draws().size(), 3u);   // two caps and the middle, then the caption
    EXPECT_FLOAT_EQ(lowestV(), 0.0f);
    rec_->ClearLog();
    Frame(0.5f, 0.5f, false, [] { WID_Button(nullptr, 1, "Play", 0.5f, 0.5f, 0); });
    EXPECT_FLOAT_EQ(lowestV(), 0.5f);
}

TEST_F(WidgetTest, CheckBoxTogglesAndDisableStopsTheMouse)
{
    int flag = 0;
    Frame(0.5f, 0.5f, true, [&] { WID_CheckBox(&flag, 0.5f, 0.5f, 1.0f); });
    EXPECT_EQ(flag, 1);
    Frame(0.5f, 0.5f, false, [&] { WID_CheckBox(&flag, 0.5f, 0.5f, 1.0f); });
    Frame(0.5f, 0.5f, true, [&] {
        WID_Disable(true);
        WID_CheckBox(&flag, 0.5f, 0.5f, 1.0f);
    });
    EXPECT_EQ(flag, 1);
    EXPECT_EQ(WID_State.claimed, 0);
}

TEST_F(WidgetTest, PanelsDrawTheirQuads)
{
    struct Case { int type; size_t quads; int firstBlend; };
    const Case cases[] = {{WID_PANEL_DIALOG, 5, 3}, {WID_PANEL_BOX, 2, -1}, {WID_PANEL_SHADOW, 3, -1}};
    for (const Case& c : cases) {
        DRW_InvalidateCache();
        rec_->ClearLog();
        WID_DrawPanel(c.type, 0.2f, 0.2f, 0.8f, 0.6f, 1.0f);
        ASSERT_EQ(rec_->Draws().size(), c.quads) << c.type;
        const gfx::StateSnapshot& s = rec_->Draws()[0].state;
        if (c.firstBlend == 3) {   // the dialog body darkens what lies behind it
            EXPECT_EQ(s.rs[gfx::RS_SRCBLEND], (uint32_t)gfx::BLEND_ZERO);
            EXPECT_EQ(s.rs[gfx::RS_DESTBLEND], (uint32_t)gfx::BLEND_INVSRCCOLOR);
        }
    }
    rec_->ClearLog();
    WID_DrawDarkening(1.0f, 0.5f, 0, 0, 1, 1);
    ASSERT_EQ(rec_->Draws().size(), 1u);
    EXPECT_EQ(rec_->Draws()[0].state.rs[gfx::RS_DESTBLEND], (uint32_t)gfx::BLEND_ZERO);
}
