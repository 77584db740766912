// Tests of core/input: button latches and pending click positions, double clicks, the wheel,
// key and character events, the ±100000 position guard, full-screen confinement and the
// cursor rule. Everything runs on the fake OS backend with a hand-stepped TIM_RealDelta.
#include <gtest/gtest.h>

#include <vector>

#include "core/appflags.h"
#include "core/clock.h"
#include "core/input.h"
#include "core/settings.h"
#include "platform/os/os.h"

namespace {

// Fixture that saves the globals the tests change, then sets up the fake OS and input state as an
// 800 x 600 window that is windowed and focused, with 0.05 s frames. TearDown restores the saved
// globals.
class Input : public testing::Test {
protected:
    void SetUp() override
    {
        // These values are copied before anything changes them, so TearDown can restore them for
        // later tests.
        saved_ = { CFG_Width, CFG_Height, CFG_Windowed, APP_Focused, TIM_RealDelta };
        // The fake backend is reset first, then capture and clipping are released, so no grab or
        // confinement from an earlier test survives.
        os::FAKE_Reset();
        os::OS_SetCapture(false);
        os::OS_ClipCursor(nullptr);
        INP_Init();
        CFG_Width = 800;
        CFG_Height = 600;
        CFG_Windowed = 1;
        APP_Focused = 1;
        TIM_RealDelta = 0.05f;
        // The cursor starts at the window centre, so after one Frame MOU_X = 400 / 800 = 0.5 and
        // MOU_Y = 300 / 600 = 0.5.
        os::FAKE_SetCursorPos(400, 300);
    }
    void TearDown() override
    {
        // Input state is cleared again so a latched press or key from this test cannot reach the
        // next one.
        INP_Init();
        CFG_Width = saved_.w;
        CFG_Height = saved_.h;
        CFG_Windowed = saved_.windowed;
        APP_Focused = saved_.focused;
        TIM_RealDelta = saved_.delta;
    }
    // Each test frame is an INP_Update, which takes the latched events and the cursor.
    // INP_UpdateModifiers then runs, and KEY_Modifiers is read only after it.
    static void Frame()
    {
        INP_Update();
        INP_UpdateModifiers();
    }
    // Sends a full click between two frames, with the same packed window position on both
    // messages.
    static void Click(uint32_t downMsg, uint32_t upMsg, int x, int y)
    {
        INP_ButtonEvent(downMsg, os::OS_PackPoint(x, y));
        INP_ButtonEvent(upMsg, os::OS_PackPoint(x, y));
    }

private:
    // The saved globals are kept private so tests cannot overwrite them before TearDown reads them
    // back.
    struct Saved { int w, h; uint8_t windowed, focused; float delta; } saved_ = {};
};

// Points at the global down and pressed flags of one button, so a single loop can check the left,
// middle and right buttons the same way.
struct ButtonCase {
    const char* name;
    uint32_t down, up;
    uint8_t* isDown;
    uint8_t* pressed;
};

const ButtonCase kButtons[] = {
    { "left", os::MSG_LBUTTONDOWN, os::MSG_LBUTTONUP, &MOU_LeftDown, &MOU_LeftPressed },
    { "middle", os::MSG_MBUTTONDOWN, os::MSG_MBUTTONUP, &MOU_MiddleDown, &MOU_MiddlePressed },
    { "right", os::MSG_RBUTTONDOWN, os::MSG_RBUTTONUP, &MOU_RightDown, &MOU_RightPressed },
};

} // namespace

// A click that goes down and up before an update still counts as down and pressed for that one
// update. Its position comes from the click message, not from where the cursor is when the frame
// runs.
TEST_F(Input, ClickBetweenUpdatesCountsOneFrameAtItsOwnPosition)
{
    for (const ButtonCase& b : kButtons) {
        SCOPED_TRACE(b.name);
        // Each button starts cleared, and a first frame at the centre makes the earlier X 0.5 for
        // the MOU_DX check.
        INP_Init();
        os::FAKE_SetCursorPos(400, 300);
        Frame();
        INP_ButtonEvent(b.down, os::OS_PackPoint(80, 60));
        // Capture is taken on button down and released on button up, even before any frame runs.
        EXPECT_TRUE(os::OS_HasCapture());
        INP_ButtonEvent(b.up, os::OS_PackPoint(80, 60));
        EXPECT_FALSE(os::OS_HasCapture());
        os::FAKE_SetCursorPos(700, 450);  // the cursor has moved on before the frame runs

        Frame();
        EXPECT_EQ(*b.isDown, 1);
        EXPECT_EQ(*b.pressed, 1);
        EXPECT_FLOAT_EQ(MOU_X, 0.1f);
        EXPECT_FLOAT_EQ(MOU_Y, 0.1f);
        // The earlier frame saw X = 400 / 800 = 0.5 and the click is at 80 / 800 = 0.1, so the
        // step is -0.4.
        EXPECT_FLOAT_EQ(MOU_DX, 0.1f - 0.5f);

        // With no new click, the next update takes the live cursor: 700 / 800 = 0.875 and 450 /
        // 600 = 0.75.
        Frame();
        EXPECT_EQ(*b.isDown, 0);
        EXPECT_EQ(*b.pressed, 0);
        EXPECT_FLOAT_EQ(MOU_X, 700.0f / 800.0f);
        EXPECT_FLOAT_EQ(MOU_Y, 0.75f);
    }
}

TEST_F(Input, HeldButtonIsPressedOnlyOnItsFirstUpdate)
{
    Frame();
    INP_ButtonEvent(os::MSG_LBUTTONDOWN, os::OS_PackPoint(400, 300));
    Frame();
    EXPECT_EQ(MOU_LeftDown, 1);
    EXPECT_EQ(MOU_LeftPressed, 1);
    Frame();
    EXPECT_EQ(MOU_LeftDown, 1);
    EXPECT_EQ(MOU_LeftPressed, 0);
    INP_ButtonEvent(os::MSG_LBUTTONUP, os::OS_PackPoint(400, 300));
    Frame();
    EXPECT_EQ(MOU_LeftDown, 0);
    EXPECT_EQ(MOU_LeftPressed, 0);
    EXPECT_EQ(MOU_RightDown, 0);
    EXPECT_EQ(MOU_MiddleDown, 0);
}

// A double click needs a second press at a later update within a time window. Clicks at frames 0
// and 2 are 0.1 s apart and count. Frames 0 and 1 do not count, and frames 0 and 10 (0.5 s) are
// too slow. A third click does not pair with the second, so a quadruple click gives two doubles.
TEST_F(Input, DoubleClicksFromPressTiming)
{
    // Frames are 0.05 s apart; a click (down and up) happens before the listed frames.
    struct Case { const char* name; std::vector<int> clicks, doubles; };
    const Case cases[] = {
        { "double", { 0, 2 }, { 2 } },
        { "back-to-back updates", { 0, 1 }, {} },
        { "too slow", { 0, 10 }, {} },
        { "triple", { 0, 2, 4 }, { 2 } },
        { "quadruple", { 0, 2, 4, 6 }, { 2, 6 } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        INP_Init();
        std::vector<int> doubles;
        // Fourteen frames at 0.05 s each span 0.7 s, which is past every listed click.
        for (int frame = 0; frame < 14; ++frame) {
            for (int at : c.clicks)
                if (at == frame)
                    Click(os::MSG_LBUTTONDOWN, os::MSG_LBUTTONUP, 400, 300);
            Frame();
            if (MOU_DoubleClick)
                doubles.push_back(frame);
            // Ending each frame clears the one-frame flags before the next click arrives.
            INP_EndFrame();
        }
        EXPECT_EQ(doubles, c.doubles);
    }
}

// Only the sign of the last step before an update counts, so 120 gives 1 and -1 then 1 gives 1.
// The value lasts one update, and with no step it is 0.
TEST_F(Input, WheelTakesLastStepForOneUpdate)
{
    struct Case { std::vector<int> steps; int want; };
    const Case cases[] = { { { 1 }, 1 }, { { 1, 1 }, 1 }, { { -1, -1 }, -1 }, { { -1, 1 }, 1 },
                           { { 120 }, 1 }, { {}, 0 } };
    for (const Case& c : cases) {
        for (int s : c.steps)
            INP_WheelEvent(s);
        Frame();
        EXPECT_EQ(MOU_Wheel, c.want);
        Frame();
        EXPECT_EQ(MOU_Wheel, 0);
    }
}

// Enter, Shift and Control set KEY_Held, KEY_Pressed and their modifier bit, but KEY_Last keeps
// the earlier 'A'.
TEST_F(Input, ModifierKeysNeverBecomeKeyLast)
{
    struct Case { int key; int modifierBit; };
    const Case cases[] = { { INP_KEY_ENTER, INP_MOD_ENTER }, { INP_KEY_SHIFT, INP_MOD_SHIFT },
                           { INP_KEY_CONTROL, INP_MOD_CONTROL } };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        INP_Init();
        INP_KeyEvent('A', true);
        INP_KeyEvent(c.key, true);
        Frame();
        EXPECT_EQ(KEY_Last, 'A');
        EXPECT_EQ(KEY_Held, c.key);
        EXPECT_EQ(KEY_Pressed[c.key], 1);
        EXPECT_EQ(KEY_Modifiers, c.modifierBit);
        // Releasing a key clears KEY_Held only when that key is the held one.
        INP_KeyEvent('A', false);  // not the held key: KEY_Held stays
        EXPECT_EQ(KEY_Held, c.key);
        INP_KeyEvent(c.key, false);
        EXPECT_EQ(KEY_Held, 0);
        Frame();
        EXPECT_EQ(KEY_Modifiers, 0);
    }
}

TEST_F(Input, KeyPressLivesOneFrameAndRepeatsFollow)
{
    INP_KeyEvent('Q', true);
    INP_KeyEvent('W', true);  // auto-repeat or a second key: the last one wins
    // Codes outside the key table, 300 and -1, are dropped without touching KEY_Last or KEY_Held.
    INP_KeyEvent(300, true);  // out of range: ignored
    INP_KeyEvent(-1, true);
    Frame();
    EXPECT_EQ(KEY_Last, 'W');
    EXPECT_EQ(KEY_Held, 'W');
    EXPECT_EQ(KEY_Pressed['Q'], 1);
    // INP_EndFrame clears KEY_Last and KEY_Pressed but leaves KEY_Down and KEY_Held, so held keys
    // stay visible.
    INP_EndFrame();
    EXPECT_EQ(KEY_Last, 0);
    EXPECT_EQ(KEY_Pressed['Q'], 0);
    EXPECT_EQ(KEY_Down['Q'], 1);  // still held
    EXPECT_EQ(KEY_Held, 'W');
    // A repeat event sets KEY_Pressed and KEY_Last at once, without waiting for the next update.
    INP_KeyEvent('W', true);      // repeat
    EXPECT_EQ(KEY_Pressed['W'], 1);
    EXPECT_EQ(KEY_Last, 'W');
    INP_KeyEvent(INP_KEY_SHIFT, true);
    INP_KeyEvent(INP_KEY_CONTROL, true);
    Frame();
    EXPECT_EQ(KEY_Modifiers, INP_MOD_SHIFT | INP_MOD_CONTROL);
}

// Each character event overwrites both fields. KEY_Char takes only characters allowed in file
// names, KEY_CharAny takes any typable one, and neither takes the rest. INP_EndFrame clears both.
TEST_F(Input, TypedCharacterForFileNamesAndForAnyText)
{
    struct Case { char16_t c; char16_t wantChar, wantAny; };
    const Case cases[] = {
        { u':', 0, u':' },           // typable, not in file names
        { u'"', 0, u'"' },
        { u'\u201C', 0, u'\u201C' }, // typographic quote
        { u'\u2026', 0, u'\u2026' }, // ellipsis
        { u'a', u'a', u'a' },
        { u'_', u'_', u'_' },
        { u' ', u' ', u' ' },
        { u'@', u'@', u'@' },
        { u'\u044F', u'\u044F', u'\u044F' },  // я
        { u'\u0133', u'\u0133', u'\u0133' },  // ĳ
        { u'~', 0, 0 },              // never typable
        { u'#', 0, 0 },
        { u'\\', 0, 0 },
        { u'*', 0, 0 },
        { u'\u00CC', 0, 0 },         // Ì is not in the fonts' set
        { 0, 0, 0 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE((int)c.c);
        INP_CharEvent(c.c);
        EXPECT_EQ(KEY_Char, c.wantChar);
        EXPECT_EQ(KEY_CharAny, c.wantAny);
    }
    INP_CharEvent(u'z');
    INP_EndFrame();
    EXPECT_EQ(KEY_Char, 0);
    EXPECT_EQ(KEY_CharAny, 0);
}

TEST_F(Input, PositionsBeyondLimitLeaveStateUntouched)
{
    Frame();
    const float x0 = MOU_X, y0 = MOU_Y;
    // A click is only tried where its packed (16-bit, unsigned) position is also refused.
    struct Case { const char* name; int width, height, cursorX, cursorY; bool click; };
    // The position is divided by the back buffer size: 80 / 800 gave 0.1 above. A width of 1
    // leaves 200000 unscaled, which is beyond ±100000. A zero size gives no finite quotient, and
    // at the origin the quotient is 0 / 0.
    const Case cases[] = {
        { "back buffer not known", 0, 0, 400, 300, true },
        { "origin with no back buffer", 0, 0, 0, 0, true },  // 0 / 0
        { "far right", 1, 600, 200000, 300, false },
        { "far up", 800, 1, 400, -200000, false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CFG_Width = c.width;
        CFG_Height = c.height;
        os::FAKE_SetCursorPos(c.cursorX, c.cursorY);
        if (c.click)
            Click(os::MSG_LBUTTONDOWN, os::MSG_LBUTTONUP, c.cursorX, c.cursorY);
        INP_WheelEvent(-1);
        Frame();
        EXPECT_FLOAT_EQ(MOU_X, x0);
        EXPECT_FLOAT_EQ(MOU_Y, y0);
        EXPECT_EQ(MOU_LeftPressed, 0);
        EXPECT_EQ(MOU_Wheel, 0);

        // The latched press and the wheel step wait for the next usable update.
        CFG_Width = 800;
        CFG_Height = 600;
        os::FAKE_SetCursorPos(400, 300);
        Frame();
        // A press is expected only where a click was actually sent.
        EXPECT_EQ(MOU_LeftPressed, c.click ? 1 : 0);
        EXPECT_EQ(MOU_Wheel, -1);
        EXPECT_FLOAT_EQ(MOU_X, 0.5f);
        // This extra frame clears the press and the wheel step so the next case starts from none.
        Frame();
    }
}

// Confinement clips the cursor to the window's screen rectangle inset by 2 pixels on each side. It
// holds only when the game is not windowed and is focused.
TEST_F(Input, ConfinementOnlyInFocusedFullScreen)
{
    os::OS_SetWindowPos(120, 40);
    int wx = 0, wy = 0;
    os::OS_GetWindowPos(&wx, &wy);
    struct Case { uint8_t windowed, focused; bool confined; };
    // Each confined case is followed by one that must release the clip, and the repeated first
    // case checks that confinement comes back.
    const Case cases[] = { { 0, 1, true }, { 1, 1, false }, { 0, 0, false }, { 0, 1, true },
                           { 1, 0, false } };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "windowed " << (int)c.windowed << " focused " << (int)c.focused);
        CFG_Windowed = c.windowed;
        APP_Focused = c.focused;
        Frame();
        os::Rect r = {};
        ASSERT_EQ(os::OS_GetClip(&r), c.confined);
        if (c.confined) {
            EXPECT_EQ(r.left, wx + 2);
            EXPECT_EQ(r.top, wy + 2);
            EXPECT_EQ(r.right, wx + 800 - 2);
            EXPECT_EQ(r.bottom, wy + 600 - 2);
        }
    }
}

// Being outside the window shows the arrow whatever the buttons or visibility. Inside, a hidden
// cursor is none, any held button gives the held pointer, and otherwise the plain pointer.
TEST_F(Input, CursorRuleFollowsButtonsEdgeAndVisibility)
{
    struct Case { uint8_t outside, left, right, middle; bool visible; os::CursorId want; };
    const Case cases[] = {
        { 0, 0, 0, 0, true, os::CURSOR_POINTER },
        { 0, 1, 0, 0, true, os::CURSOR_POINTER_HELD },
        { 0, 0, 1, 0, true, os::CURSOR_POINTER_HELD },
        { 0, 0, 0, 1, true, os::CURSOR_POINTER_HELD },
        { 1, 1, 0, 0, true, os::CURSOR_ARROW },
        { 0, 0, 0, 0, false, os::CURSOR_NONE },
        { 1, 0, 0, 0, false, os::CURSOR_ARROW },
    };
    // Installing with nullptr selects the built-in rule, as the CURSOR_POINTER check in the next
    // test shows.
    CUR_Init(nullptr);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << (int)c.outside << c.left << c.right << c.middle << c.visible);
        MOU_Outside = c.outside;
        MOU_LeftDown = c.left;
        MOU_RightDown = c.right;
        MOU_MiddleDown = c.middle;
        // CUR_SetVisible applies the rule at once, so no Frame is needed between cases.
        CUR_SetVisible(c.visible);  // applies at once
        EXPECT_EQ(os::OS_GetCursor(), c.want);
    }
}

TEST_F(Input, CursorRuleInstallAndFrameUpdate)
{
    // No rule installed yet: nothing touches the cursor.
    os::OS_SetCursor(os::CURSOR_ARROW);
    MOU_Outside = 0;
    CUR_Update();
    EXPECT_EQ(os::OS_GetCursor(), os::CURSOR_ARROW);

    // A custom rule is applied at install, before any update.
    CUR_Init([]() { return os::CURSOR_NONE; });  // a custom rule is applied once at install
    EXPECT_EQ(os::OS_GetCursor(), os::CURSOR_NONE);

    CUR_Init(nullptr);
    EXPECT_EQ(os::OS_GetCursor(), os::CURSOR_POINTER);
    // Moving outside the window shows the arrow from the following update on.
    os::FAKE_SetCursorPos(900, 300);
    Frame();
    EXPECT_EQ(MOU_Outside, 1);
    // The cursor shape follows MOU_Outside one update after the update that set it.
    Frame();
    EXPECT_EQ(os::OS_GetCursor(), os::CURSOR_ARROW);
}

// INP_ResetMouse drops capture, held buttons, the pending wheel step and the double-click timer
// together.
TEST_F(Input, ResetMouseForgetsButtonsDoubleClickAndWheel)
{
    Frame();
    Click(os::MSG_LBUTTONDOWN, os::MSG_LBUTTONUP, 400, 300);
    // The first click is seen at this update and the next one 0.05 s later. The click after the
    // reset is therefore 0.1 s after the first, which would be a double click without the reset.
    Frame();  // first click arms the double-click timer
    Frame();
    INP_ButtonEvent(os::MSG_RBUTTONDOWN, os::OS_PackPoint(400, 300));
    INP_WheelEvent(1);
    INP_ResetMouse();
    EXPECT_FALSE(os::OS_HasCapture());
    EXPECT_EQ(MOU_RightDown, 0);
    EXPECT_EQ(MOU_Wheel, 0);

    Click(os::MSG_LBUTTONDOWN, os::MSG_LBUTTONUP, 400, 300);
    Frame();
    EXPECT_EQ(MOU_LeftPressed, 1);
    EXPECT_EQ(MOU_DoubleClick, 0);  // the timer was cleared: this is a first click again
    EXPECT_EQ(MOU_RightDown, 0);
    EXPECT_EQ(MOU_Wheel, 0);
}
