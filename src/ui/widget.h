// ui/widget — the immediate-mode controls: buttons, radio buttons, arrow buttons, check boxes,
// sliders, text entry fields, captions and panels. A screen calls a widget every frame with its
// position and bound variable; the call draws it and says whether it was activated. A widget is
// known by the order of its call within the frame (its index); the state below carries hover,
// press and keyboard focus from one frame to the next.
//
// Sounds are played by name through a hook the game installs (the widgets sit below the sound
// code); the dialog panel's texture scroll is handed down the same way.
// Depends on: ui/font (captions, measuring), ui/lang (case conversion), ui/hittest (the rotated
// mouse), render/screen and render/draw (quads), render/texture (the widget textures),
// core/input, core/clock, core/settings.
// Limits: 100 widget indexes a frame (more wrap and share pulses); text fields edit at most
// 256 UTF-16 units.
#pragma once
#include <cstdint>

constexpr int WID_MaxWidgets = 100;
constexpr int WID_MaxText = 256;          // longest text a field edits, terminator included

// Button kinds (a page text's style field).
enum : int { WID_BUTTON = 0, WID_ARROW_LEFT = 1, WID_ARROW_RIGHT = 2, WID_ARROW_UP = 3, WID_ARROW_DOWN = 4 };
// Text entry kinds.
enum : int { WID_ENTRY_NORMAL = 0, WID_ENTRY_PASSWORD = 1, WID_ENTRY_GREEDY = 2 };
// Panel types of WID_DrawPanel.
enum : int { WID_PANEL_DIALOG = 0, WID_PANEL_BOX = 1, WID_PANEL_SHADOW = 2 };

struct WidgetState {
    int index;                   // index of the next widget this frame
    int pressed;                 // widget on which the left button went down and is held; -1 none
    int armed;                   // pressed as it was at the start of the frame
    uint8_t claimed;             // some widget lies under the mouse this frame
    uint8_t mouseWasOver;        // claimed of the previous frame
    int clickedId;               // id activated this frame without a value pointer; 0 none
    float pulse[WID_MaxWidgets]; // per widget, 1.0 at rest
    float scale, rotation, alpha;  // for the following widgets (1, 0, 1)
    uint8_t greyed, clickableGreyed, disabled;
    int focus;                   // text field holding the keyboard; -1 none
    int caret;                   // caret position in the focused field's text
    int textFieldsSeen;          // text fields called since the last WID_BeginFrame
    float caretBlink;            // seconds, 0..0.4; the caret shows above 0.2
    int sliderDrag;              // slider being dragged; -1 none
    const char16_t* lastEdited;  // text of the field whose length last changed
    char sounds[3][32];          // hover, click, typing sample names ("" none)
    float depth;                 // z of widget quads
    float endButtonSize;         // slider end buttons (0: none)
    float panelScroll;           // texture scroll of the dialog panel, [0, 1)
};
extern WidgetState WID_State;

using WID_SoundHook = void (*)(const char* name);

void WID_SetSoundHook(WID_SoundHook hook);        // plays a sample by name; null plays nothing
void WID_SetSounds(const char* hover, const char* click, const char* typing);  // then WID_Reset
void WID_SetPanelScroll(float s);                 // the game's background scroll, per frame
void WID_BeginFrame();                            // once a frame, before any widget
void WID_Reset();                                 // when a screen is entered
void WID_SetScale(float s);
void WID_SetRotation(float radians);
void WID_SetAlpha(float a);
void WID_SetGreyed(bool greyed, bool clickableWhenGreyed);
void WID_Disable(bool flag);                      // no widget reacts to the mouse this frame

// A push button, or a radio button when value is given (it writes id there and shows selected
// while value holds id). Activates on press and release over it. Returns true when activated.
bool WID_Button(int* value, int id, const char16_t* caption, float x, float y, int hotKey);
bool WID_Button(int* value, int id, const char* caption, float x, float y, int hotKey);
// An arrow button; activates on press. halfH < 0 means halfW × 4/3.
bool WID_Arrow(int* value, int id, int normalTex, int hoverTex, float x, float y, float halfW,
               float halfH, int hotKey, bool mirrored, bool vertical);
bool WID_ArrowKind(int* value, int id, int kind, float x, float y, float half, int hotKey);  // by button kind 1..4
void WID_CheckBox(int* flag, float x, float y, float size);
void WID_Slider(float* value, const char16_t* caption, float x, float y, float halfW, int kind);
// A one-line text field on text (capacity units, terminator included). Returns true when Enter
// was pressed in it.
bool WID_TextEntry(char16_t* text, int capacity, float x, float y, float halfW, float sizeX,
                   float sizeY, char align, bool password, bool anyChar, bool boxed, int caseMode);
// Edits text at *caret with this frame's keys. Returns true on Enter in single-line mode.
bool WID_EditText(char16_t* text, int capacity, int* caret, bool anyChar, bool multiLine, int caseMode);
void WID_SetEntryLook(int font, float r, float g, float b);  // font and colour of the next text field only
void WID_Caption(const char16_t* text, float x, float y);
void WID_DrawPanel(int type, float left, float top, float right, float bottom, float alpha);
void WID_DrawDarkening(float k, float z, float left, float top, float right, float bottom);
void WID_EndWidget();                             // advances the index (wraps 100 → 0)

// The rotated hit test: the mouse turned about (cx, cy) by -angle, strictly inside the box.
bool WID_MouseInside(float cx, float cy, float halfW, float halfH, float angle);
