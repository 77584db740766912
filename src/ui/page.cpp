// ui/page — the page sets, loading (styles, dynamic texture slots), the binding tables and the
// run state. Drawing and running a page live in page_run.cpp, the file format in page_parse.cpp.
#include "ui/page.h"

#include <strings.h>

#include <cstdio>
#include <cstring>

#include "core/err.h"
#include "core/log.h"
#include "data/lmo.h"
#include "render/draw.h"
#include "render/texture.h"
#include "ui/page_local.h"
#include "ui/widget.h"

// A set whose name is empty holds no page; PAGE_Load compares the requested name with this field
// to decide whether to read the entry again.
PageSet PAGE_Sets[PAGE_MaxSets];

namespace {

// The selected set. It changes only through PAGE_SelectSet, which ignores indexes outside 0..49,
// so passing -1 keeps the current one.
int g_current = 0;
// Copies of the named texts of "PAG_STYLE", so the styles outlive whatever set 4 holds later.
PageText g_styles[PAGE_MaxStyles];
int g_styleCount = 0;

// Resolving also selects: every call that goes through here leaves that set current.
int Resolve(int set) { return PAGE_SelectSet(set); }

// Scans every set except exceptSet; with -1 no set is skipped, so pictures of the page being lent
// to already count.
bool TextureInUse(int slot, int exceptSet)
{
    for (int s = 0; s < PAGE_MaxSets; ++s) {
        if (s == exceptSet) continue;
        const PageSet& ps = PAGE_Sets[s];
        for (int i = 0; i < ps.pictureCount; ++i)
            if (ps.pictures[i].texture == slot) return true;
    }
    return false;
}

// Pictures whose texture is not one of the program's: a lent slot from 22 to 56, or 0.
void LendTextures(PageSet& ps)
{
    // Only pictures still on texture 0 that name a texture are handled; program textures and slots
    // already lent are left alone.
    for (int i = 0; i < ps.pictureCount; ++i) {
        PagePicture& p = ps.pictures[i];
        if (p.texture != 0 || !p.textureName[0]) continue;
        int slot = 0;
        // Pictures cut from one sheet share the slot lent to the first of them.
        for (int j = 0; j < i && !slot; ++j) {
            const PagePicture& q = ps.pictures[j];
            if (q.texture >= PAGE_FirstDynamicTexture && q.texture <= PAGE_LastDynamicTexture &&
                strcasecmp(q.textureName, p.textureName) == 0)
                slot = q.texture;
        }
        if (slot) {
            p.texture = slot;
            continue;
        }
        // Takes the lowest slot from 22 that no set's picture uses. The earlier pictures of this
        // same page also count, because the scan passes -1.
        for (int s = PAGE_FirstDynamicTexture; s <= PAGE_LastDynamicTexture && !slot; ++s)
            if (!TextureInUse(s, -1)) slot = s;
        // All 35 slots taken: the picture keeps texture 0 and is drawn as a dialog panel.
        if (!slot) {
            LOG_Write("Page %s : no free page texture slot for %s; drawn as a dialog panel", ps.name, p.textureName);
            continue;
        }
        // On a failed load p.texture stays 0, so the slot remains free for the next picture.
        if (TEX_LoadTemporary(slot, p.textureName)) {
            p.texture = slot;
        } else {
            LOG_Write("Page %s : texture %s is missing; drawn as a dialog panel", ps.name, p.textureName);
        }
    }
}

} // namespace

// ---- Defaults and text ----

void PAGE_DefaultText(PageText* t)
{
    *t = PageText{};
    t->x = t->y = 0.5f;
    t->w = 0.2f;
    t->h = 0.1f;
    t->r = t->g = t->b = 0.5f;
    t->alpha = 1.0f;
    t->sizeX = t->sizeY = 1.0f;
    t->blend = DRW_BLEND_ALPHATEST;   // the font's own blend
    t->align = 'c';
    // -1 means the text has no character limit.
    t->charLimit = -1;
}

void PAGE_DefaultPicture(PagePicture* p)
{
    *p = PagePicture{};
    p->texture = TEX_SLOT_WHITE;
    p->x = 0.5f;
    p->y = 0.45f;
    p->w = 0.1f;
    p->h = 0.13333334f;
    p->texRight = p->texBottom = 1.0f;
    p->r = p->g = p->b = 0.5f;
    p->alpha = 1.0f;
}

void PAGE_DefaultModel(PageModel* m)
{
    *m = PageModel{};
    m->x = 0.5f;
    m->y = 0.45f;
    m->scale = 1.0f;
    m->r = m->g = m->b = 0.5f;
    m->alpha = 1.0f;
}

// Decodes two- and three-byte UTF-8. Four-byte leads and broken sequences read as single Latin-1
// bytes. For example, C3 A9 gives U+00E9, while a lone E9 followed by 'a' gives U+00E9 and then
// 'a'. The continuation check stops at the terminator, so nothing is read past it.
bool PAGE_Widen(char16_t* dst, int cap, const char* src)
{
    const unsigned char* s = (const unsigned char*)(src ? src : "");
    int n = 0;
    bool fits = true;
    while (*s) {
        uint32_t c = *s;
        int extra = 0;
        if (c >= 0xC2 && c <= 0xDF) extra = 1;
        else if (c >= 0xE0 && c <= 0xEF) extra = 2;
        bool ok = extra > 0;
        for (int k = 1; ok && k <= extra; ++k) ok = (s[k] & 0xC0) == 0x80;
        if (ok) {
            c = extra == 1 ? ((c & 0x1F) << 6) | (s[1] & 0x3F)
                           : ((c & 0x0F) << 12) | ((s[1] & 0x3F) << 6) | (s[2] & 0x3F);
            if (c < 0x800 && extra == 2) ok = false;   // an overlong form is not UTF-8
        }
        if (!ok) {
            c = *s;     // a lone byte reads as Latin-1
            extra = 0;
        }
        // One unit is kept for the terminator; the text is cut at a whole character and false is
        // returned. With cap 0, nothing is written.
        if (n >= cap - 1) {
            fits = false;
            break;
        }
        dst[n++] = (char16_t)c;
        s += 1 + extra;
    }
    if (cap > 0) dst[n] = 0;
    return fits;
}

void PAGE_SetText(PageText* t, const char* utf8)
{
    if (t) PAGE_Widen(t->text, PAGE_TextUnits, utf8);
}

// ---- Sets ----

int PAGE_Current() { return g_current; }

int PAGE_SelectSet(int set)
{
    if (set >= 0 && set < PAGE_MaxSets) g_current = set;
    return g_current;
}

// Only the name and the counts are reset. The records stay in memory, and no texture is released.
void PAGE_Clear(int set)
{
    PageSet& ps = PAGE_Sets[Resolve(set)];
    ps.name[0] = 0;
    ps.textCount = ps.pictureCount = ps.modelCount = 0;
}

void PAGE_Unload(int set, bool releaseTextures)
{
    const int s = Resolve(set);
    PageSet& ps = PAGE_Sets[s];
    if (releaseTextures)
        for (int i = 0; i < ps.pictureCount; ++i) {
            const int slot = ps.pictures[i].texture;
            if (slot < PAGE_FirstDynamicTexture || slot > PAGE_LastDynamicTexture) continue;
            if (!TextureInUse(slot, s)) {
                bool again = false;   // the same slot twice on this page: release once
                for (int j = 0; j < i; ++j) again = again || ps.pictures[j].texture == slot;
                if (!again) TEX_Release(slot);
            }
        }
    PAGE_Clear(s);
}

// Returns true when the entry was read, or when it is missing and quiet is set. Returns false for
// an empty name, for a page this set already holds, and after a fatal read error.
bool PAGE_Load(const char* name, int set, bool applyStyles, bool parseOnly, bool quiet)
{
    const int s = Resolve(set);
    PageSet& ps = PAGE_Sets[s];
    if (!name || !name[0]) {
        PAGE_Clear(s);
        return false;
    }
    // The same page is already in the set, so nothing is reloaded; PAGE_Show relies on this false
    // to keep its widgets.
    if (strcasecmp(ps.name, name) == 0) return false;

    LOG_Write("Loading Page : %s", name);
    PAGE_Clear(s);
    // The name is stored before the entry is looked up. A quietly missing page therefore counts as
    // loaded, with no records, and a repeat call returns false.
    std::snprintf(ps.name, sizeof ps.name, "%s", name);
    if (!LMO_Exists(ps.name)) {
        if (quiet) return true;
        ERR_Fatal("LMO : Can't read %s", ps.name);
        return false;
    }
    uint8_t* bytes = LMO_Load(ps.name, 0);
    if (!bytes) {
        if (quiet) return true;
        ERR_Fatal("LMO : Can't read %s", ps.name);
        return false;
    }
    PAGE_Parse(&ps, (const char*)bytes, LMO_Size > 0 ? (size_t)LMO_Size : 0);
    LMO_Release();
    // With parseOnly, no slots are lent, so named textures stay on 0, and no styles are applied.
    if (parseOnly) return true;
    LendTextures(ps);
    if (applyStyles && strcasecmp(ps.name, "PAG_STYLE") != 0) PAGE_ApplyStyles(s);
    return true;
}

// ---- Styles ----

void PAGE_LoadStyles()
{
    // This leaves set 4 selected. The table is rebuilt from set 4 even when the load returns false
    // because the page was already there.
    PAGE_Load("PAG_STYLE", PAGE_StyleSet, false, false, false);
    g_styleCount = 0;
    const PageSet& ps = PAGE_Sets[PAGE_StyleSet];
    for (int i = 0; i < ps.textCount && g_styleCount < PAGE_MaxStyles; ++i)
        if (ps.texts[i].name[0]) g_styles[g_styleCount++] = ps.texts[i];
}

int PAGE_StyleCount() { return g_styleCount; }

// "s:Big-OK" takes style "Big" and is renamed "OK"; "s:Big" ends with an empty name. Renamed texts
// lose the prefix, so a second pass skips them. An unknown style still renames the text but
// changes nothing else.
void PAGE_ApplyStyles(int set)
{
    PageSet& ps = PAGE_Sets[Resolve(set)];
    for (int i = 0; i < ps.textCount; ++i) {
        PageText& t = ps.texts[i];
        if ((t.name[0] != 's' && t.name[0] != 'S') || t.name[1] != ':') continue;
        char style[32];
        const char* from = t.name + 2;
        const char* hyphen = std::strchr(from, '-');
        const size_t len = hyphen ? (size_t)(hyphen - from) : std::strlen(from);
        std::snprintf(style, sizeof style, "%.*s", (int)len, from);
        char rest[32];
        std::snprintf(rest, sizeof rest, "%s", hyphen ? hyphen + 1 : "");
        std::memcpy(t.name, rest, sizeof rest);
        for (int k = 0; k < g_styleCount; ++k) {
            const PageText& st = g_styles[k];
            if (strcasecmp(st.name, style) != 0) continue;
            t.sizeX = st.sizeX;
            t.sizeY = st.sizeY;
            t.r = st.r;
            t.g = st.g;
            t.b = st.b;
            t.font = st.font;
            t.blend = st.blend;
            t.style = st.style;
            // The style's rotation applies only to a text without a rotation of its own.
            if (t.rotation == 0.0f) t.rotation = st.rotation;
            break;
        }
    }
}

// ---- Finding ----

PageText* PAGE_FindText(const char* name, int set)
{
    // The set is selected even when the name is empty; texts with empty names never match.
    PageSet& ps = PAGE_Sets[Resolve(set)];
    if (!name || !name[0]) return nullptr;
    for (int i = 0; i < ps.textCount; ++i)
        if (ps.texts[i].name[0] && strcasecmp(ps.texts[i].name, name) == 0) return &ps.texts[i];
    return nullptr;
}

PagePicture* PAGE_FindPicture(const char* name, int set)
{
    PageSet& ps = PAGE_Sets[Resolve(set)];
    if (!name || !name[0]) return nullptr;
    for (int i = 0; i < ps.pictureCount; ++i)
        if (ps.pictures[i].name[0] && strncasecmp(ps.pictures[i].name, name, sizeof ps.pictures[i].name) == 0)
            return &ps.pictures[i];
    return nullptr;
}

// ---- Show ----

int PAGE_Show(const char* name, bool resetWidgets)
{
    // "HLP_MAIN" becomes "PAG_MAIN": the first three characters are replaced. Names shorter than
    // three characters are used as given, and the result is cut to 31 characters.
    char pag[32];
    std::snprintf(pag, sizeof pag, "%s", name ? name : "");
    if (std::strlen(pag) >= 3) std::memcpy(pag, "PAG", 3);
    const bool fresh = PAGE_Load(pag, 0, true, false, false);
    // Widgets are reset only on the frame a new page is read, not on later frames showing the same
    // page.
    if (fresh && resetWidgets) WID_Reset();
    return PAGE_Run(0);
}

// No texture slot is released here; the sets are only marked empty.
void PAGE_ResetForTests()
{
    for (PageSet& ps : PAGE_Sets) {
        ps.name[0] = 0;
        ps.textCount = ps.pictureCount = ps.modelCount = 0;
    }
    g_current = 0;
    g_styleCount = 0;
    PAGE_RunResetForTests();
}
