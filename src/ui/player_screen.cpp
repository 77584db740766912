// ui/player_screen — the profile pages: create (also the first-run welcome), select and delete.
// Run once a frame while the title shows them; the page in set 0 is the one on screen.
#include <cmath>
#include <cstring>

#include "core/input.h"
#include "ui/font.h"
#include "ui/lang.h"
#include "ui/page.h"
#include "ui/player.h"
#include "ui/widget.h"

// Runs the profile pages one frame at a time: PLAYER_Screen picks the create page when no profile
// exists or one is being created, the delete page when the delete flag is set and a player is
// current, and the select page otherwise. Each mode fills its page only in a frame where PAGE_Load
// returns true. Leaving a page resets the widgets and clears set 0, so the next mode loads its
// own. The modes share only PLAYER_Creating, PLAYER_Current and PLAYER_DeleteMode.
uint8_t PLAYER_ScreenOpen = 0;

namespace {

constexpr float kLineStep = 0.075f;   // list line height per unit of the template's size

// Keeps at most capacity - 1 units and always terminates; a null source gives an empty string.
// With capacity 32, a 40-unit name keeps 31 units.
void CopyInto(char16_t* dst, size_t capacity, const char16_t* src)
{
    size_t n = 0;
    while (src && src[n] && n + 1 < capacity) { dst[n] = src[n]; ++n; }
    dst[n] = 0;
}

void Grey(const char* name, bool greyed)
{
    if (PageText* t = PAGE_FindText(name, 0)) t->greyed = greyed;
}

// Clears the press and the double click so the same click does not also act on the page shown
// next; it always returns true so callers can return it directly.
bool Chosen()
{
    MOU_LeftPressed = 0;
    MOU_DoubleClick = 0;
    PLAYER_Apply();
    return true;
}

// The profile being created sits in the table from its first frame, so PLAYER_Count counts it. The
// mode returns false while the table is full.
bool CreateMode()
{
    if (!PLAYER_Creating) {
        PLAYER_Creating = PLAYER_New();
        if (!PLAYER_Creating) return false;
        if (PLAYER_SuggestName) PLAYER_DefaultName(PLAYER_Creating->name);
    }
    PLAYER_SuggestName = 0;
    LANG_SetVariable(1, "Zan Dor");
    const char* page = PLAYER_Welcome ? "PAG_TGWELCOME" : "PAG_TGCREATE";
    if (PAGE_Load(page, 0, true, false, false)) {
        WID_Reset();
        if (PageText* field = PAGE_FindText("Name", 0))
            CopyInto(field->text, PAGE_TextUnits, PLAYER_Creating->name);
    }
    PageText* field = PAGE_FindText("Name", 0);
    Grey("cancel", PLAYER_Count < 2);
    const bool acceptable = PLAYER_Creating->name[0] && !PLAYER_NameTaken(PLAYER_Creating);
    Grey("create", !acceptable);

    int result = PAGE_Run(0);
    if (field) {
        PLAYER_TidyName(field->text);
        CopyInto(PLAYER_Creating->name, PLAYER_NAME_SIZE, field->text);
    }
    // Rechecked after the page ran, on the tidied name and with the file-name rule added, so Enter
    // only counts for a usable name.
    const bool nowAcceptable = PLAYER_Creating->name[0] && !PLAYER_NameTaken(PLAYER_Creating) &&
                               PLAYER_IsFileName(PLAYER_Creating->name);
    Grey("create", !nowAcceptable);
    if (nowAcceptable && KEY_Pressed[INP_KEY_ENTER]) result = 1;

    if (result == 1) {
        PlayerProfile* created = PLAYER_Creating;
        PlayerProfile* chosen = nullptr;
        PLAYER_Creating = nullptr;
        // The name is copied before the removal because PLAYER_Remove moves later profiles up over
        // created. The existing profile with that name becomes current, and no file is touched.
        if (PLAYER_NameTaken(created)) {
            char16_t name[PLAYER_NAME_SIZE];
            CopyInto(name, PLAYER_NAME_SIZE, created->name);
            PLAYER_Remove(created, false);
            chosen = PLAYER_Find(name);
            PLAYER_SetCurrent(chosen);
        } else if (created->name[0] && PLAYER_IsFileName(created->name)) {
            PLAYER_SetCurrent(created);
            PLAYER_Save(created);
            PLAYER_Apply();
            chosen = created;
        } else {
            PLAYER_Remove(created, false);
        }
        WID_Reset();
        PAGE_Clear(0);
        if (chosen) {
            PLAYER_Welcome = 0;
            return Chosen();
        }
    } else if (result == 2 && PLAYER_Count >= 2) {
        WID_Reset();
        PAGE_Clear(0);
        PLAYER_Remove(PLAYER_Creating, false);
        PLAYER_Creating = nullptr;
        if (PLAYER_Count > 0) PLAYER_SetCurrent(&PLAYER_Table[0]);
    }
    return false;
}

// PLAYER_Screen only calls this with a current player, whose name the page shows. Both buttons
// clear the flag, so the select page returns next frame.
void DeleteMode()
{
    if (PAGE_Load("PAG_TGDELETE", 0, true, false, false)) {
        WID_Reset();
        if (PageText* t = PAGE_FindText("Name", 0)) CopyInto(t->text, PAGE_TextUnits, PLAYER_Current->name);
    }
    const int result = PAGE_Run(0);
    if (result == 1) {
        WID_Reset();
        PAGE_Clear(0);
        PLAYER_DeleteCurrent();
        PLAYER_DeleteMode = 0;
    } else if (result == 2) {
        WID_Reset();
        PAGE_Clear(0);
        PLAYER_DeleteMode = 0;
    }
}

// Makes room for the list: boxes crossing the template's line grow, the rest move apart.
void SpreadForList()
{
    PageText* name = PAGE_FindText("name", 0);
    if (!name) return;
    // m is half the list's height beyond one line: sizeY 0.4 with 4 players gives 0.4 × 0.075 × 3
    // / 2 = 0.045.
    const float m = name->sizeY * kLineStep * (float)(PLAYER_Count - 1) / 2.0f;
    char box[16];
    for (int i = 1; i <= 10; ++i) {
        std::snprintf(box, sizeof box, "box%d", i);
        PagePicture* p = PAGE_FindPicture(box, 0);
        if (!p) continue;
        if (p->y - p->h <= name->y && p->y + p->h >= name->y) p->h += m;
        else if (p->y + p->h < name->y) p->y -= m;
        else p->y += m;
    }
    for (const char* up : {"title", "heading"})
        if (PageText* t = PAGE_FindText(up, 0)) t->y -= m;
    for (const char* down : {"create", "delete", "select"})
        if (PageText* t = PAGE_FindText(down, 0)) t->y += m;
    name->y -= m;
    // The template's own text is emptied because DrawList draws the names at its position.
    name->text[0] = 0;
}

bool DrawList(const PageText& tpl)
{
    const float step = tpl.sizeY * kLineStep;
    bool play = false;
    FONT_Select(tpl.font);
    for (int i = 0; i < PLAYER_Count; ++i) {
        PlayerProfile* p = &PLAYER_Table[i];
        // Each line sits one step below the last, lifted by a tenth of a step; the current player
        // is drawn at full colour and the others at half.
        const float y = tpl.y - step * 0.1f + (float)i * step;
        const float k = p == PLAYER_Current ? 1.0f : 0.5f;
        FONT_SetColour(tpl.r * k, tpl.g * k, tpl.b * k);
        FONT_SetBox(tpl.x - 0.5f, y, tpl.x + 0.5f, y + step);
        FONT_DrawText(p->name, tpl.alpha, tpl.sizeX, tpl.sizeY, 'c');
        const bool over = std::fabs(MOU_X - tpl.x) < 0.5f && std::fabs(MOU_Y - (y + step * 0.5f)) < 0.025f;
        if (!over) continue;
        // The old current player is saved before switching, so its changes are kept.
        if (MOU_LeftPressed && p != PLAYER_Current) {
            PLAYER_Save(PLAYER_Current);
            PLAYER_SetCurrent(p);
        }
        if (MOU_DoubleClick) play = true;
    }
    FONT_Reset();
    return play;
}

bool SelectMode()
{
    if (PAGE_Load("PAG_TGSELECT", 0, true, false, false)) {
        WID_Reset();
        SpreadForList();
    }
    Grey("create", PLAYER_Count >= PLAYER_MAX);
    const int result = PAGE_Run(0);
    if (result == 1 && PLAYER_Count < PLAYER_MAX) {
        WID_Reset();
        PAGE_Clear(0);
        PLAYER_Save(PLAYER_Current);
        // The new profile is also made current, so the create page shown next frame has a current
        // player.
        PLAYER_Creating = PLAYER_New();
        PLAYER_Current = PLAYER_Creating;
        return false;
    }
    if (result == 2) {
        WID_Reset();
        PAGE_Clear(0);
        if (PLAYER_Current) PLAYER_DeleteMode = 1;
        return false;
    }
    if (result == 3 && PLAYER_Current) {
        WID_Reset();
        PAGE_Clear(0);
        return Chosen();
    }
    const PageText* tpl = PAGE_FindText("name", 0);
    if (tpl && DrawList(*tpl) && PLAYER_Current) {
        PAGE_Clear(0);
        return Chosen();
    }
    // Keeps a player current whenever the table is not empty, for example after a delete.
    if (!PLAYER_Current && PLAYER_Count > 0) PLAYER_SetCurrent(&PLAYER_Table[0]);
    return false;
}

} // namespace

bool PLAYER_Screen()
{
    if (PLAYER_Count == 0 || PLAYER_Creating) return CreateMode();
    if (PLAYER_DeleteMode && PLAYER_Current) return DeleteMode(), false;
    // Clears a delete flag left set when no player is current.
    PLAYER_DeleteMode = 0;
    return SelectMode();
}
