// ui/page — page files and the page system. Every menu, dialog and overlay is a page: a text
// entry of the archives ("PAG_…") listing pictures, texts and flat models with their places,
// colours and behaviour. A page is loaded into one of 50 page sets and run once a frame: running
// draws it, lets its controls (ui/widget) react, and returns the id of the control activated in
// that frame. Game code finds controls by name and binds check boxes, radio buttons and sliders
// to its variables through two binding tables.
//
// Set 0 holds the page on screen; set 4 holds "PAG_STYLE" while the styles are read. Most calls
// select a set first, which stays current; set -1 keeps the current one.
// Depends on: ui/widget, ui/font, ui/lang, render/texture (texture ids and the dynamic slots
// 22–56), render/screen and render/draw (quads), data/lmo (the entries), core/input, core/clock,
// core/log, core/err.
// Limits: 50 sets; per set 100 texts, 100 pictures, 20 models (extra records are read and
// skipped); 20 styles; 100 binding entries; texts of 255 UTF-16 units.
#pragma once
#include <cstddef>
#include <cstdint>

constexpr int PAGE_MaxSets = 50;
constexpr int PAGE_MaxTexts = 100;
constexpr int PAGE_MaxPictures = 100;
constexpr int PAGE_MaxModels = 20;
constexpr int PAGE_MaxStyles = 20;
constexpr int PAGE_MaxBindings = 100;
constexpr int PAGE_MaxEffects = 5;
constexpr int PAGE_TextUnits = 256;
constexpr int PAGE_StyleSet = 4;
constexpr int PAGE_FirstDynamicTexture = 22;
constexpr int PAGE_LastDynamicTexture = 56;

// Picture effect types ("--", "RO", "UV", "WO", "BR").
enum : int { PAGE_FX_NONE = 0, PAGE_FX_ROTATION = 1, PAGE_FX_UVSCROLL = 2, PAGE_FX_WOBBLE = 3, PAGE_FX_BREEZE = 4 };
// Control ids with a meaning of their own.
enum : int { PAGE_ID_SLIDER = -1, PAGE_ID_ENTRY = -2, PAGE_ID_CHECKBOX = -3, PAGE_ID_HIDDENPIC = -7 };

struct PageText {
    char name[32];
    char16_t text[PAGE_TextUnits];
    float x, y, w, h;            // centre, half sizes
    float rotation;
    float r, g, b, alpha;
    int32_t style;               // label effect, button kind or entry kind
    float sizeX, sizeY;
    int32_t blend;               // -1 plain: the page fade does not tint the colour
    int32_t align;               // alignment character
    int32_t value;               // binding index, or a text field's maximum length
    int32_t id;                  // 0 and value 0: a plain label
    int32_t font;                // font slot
    uint8_t greyed, clickableGreyed;
    int32_t caseMode;
    int32_t charLimit;           // -1 none
};

struct PictureEffect {
    int32_t type;
    float rate, amount;
    float unused[3];
    float phase[4];
};

struct PagePicture {
    char name[16];
    int32_t texture;             // 0 dialog panel, -1 simple box
    float x, y, w, h;
    float texLeft, texTop, texRight, texBottom;
    float r, g, b, alpha;
    int32_t blend;
    float rotation;
    int32_t layer;               // 0 below the texts, 1 above
    uint8_t fullScreen;
    int32_t id;                  // 0 not clickable
    uint8_t hidden;
    PictureEffect effects[PAGE_MaxEffects];
    char textureName[32];
};

struct PageModel {
    char name[16];
    float x, y, scale, rotation;
    float r, g, b, alpha;
    int32_t layer, renderFlags;
    char skeleton[32], animation[32];
    float speed;
};

struct PageSet {
    char name[32];               // CID of the loaded page; empty = nothing loaded
    PageText texts[PAGE_MaxTexts];
    int textCount;
    PagePicture pictures[PAGE_MaxPictures];
    int pictureCount;
    PageModel models[PAGE_MaxModels];
    int modelCount;
};

extern PageSet PAGE_Sets[PAGE_MaxSets];

// ---- Loading ----
bool PAGE_Load(const char* name, int set, bool applyStyles, bool parseOnly, bool quiet);
bool PAGE_Parse(PageSet* set, const char* bytes, size_t size);  // the file format into an emptied set;
                                                  // false when something had to be skipped or guessed
void PAGE_LoadStyles();                           // "PAG_STYLE" into set 4 and the style table
int PAGE_StyleCount();
void PAGE_ApplyStyles(int set);                   // the `s:` names of the set's texts
void PAGE_Clear(int set);
void PAGE_Unload(int set, bool releaseTextures);  // with releaseTextures, dynamic slots no other set uses
int PAGE_Current();                               // the selected set

// ---- Running ----
int PAGE_Run(int set);                            // draws and runs; id activated this frame or 0
int PAGE_Show(const char* name, bool resetWidgets);  // "XYZ_NAME" shows "PAG_NAME" from set 0
void PAGE_Tick();                                 // breeze phases, once a frame while a page shows
void PAGE_SetFade(float alpha);                   // for the next run only
void PAGE_SetTransform(float dx, float dy, float scale, float rotation1, float rotation2);  // next run

// ---- Controls and bindings ----
PageText* PAGE_FindText(const char* name, int set);        // case-insensitive; null when none
PagePicture* PAGE_FindPicture(const char* name, int set);
void PAGE_BindValue(int index, int32_t* value);   // check boxes and radio buttons; clears the data entry
void PAGE_BindData(int index, float* data);       // sliders (0..1); clears the value entry
void PAGE_SetText(PageText* t, const char* utf8); // replaces a control's text (UTF-8, cut to fit)

void PAGE_ResetForTests();                        // every set, style, binding and run state emptied
