// ui/page_parse — the page file format, read word by word from bytes in memory.
//
// A keyword is known by its first three letters; an unknown word skips the rest of its line. A
// quoted string runs from one double quote to the next (or the end of the data). Where a number
// is due and the next word is not one, the default is kept, the word is left for the keyword
// reader and the log says so; nothing is read past the end of the bytes.
#include <strings.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/log.h"
#include "render/draw.h"
#include "render/texture.h"
#include "ui/page.h"
#include "ui/page_local.h"

namespace {

// A cursor over the bytes from p up to end, where page names the set in log lines. clean turns
// false at the first complaint and stays false, so PAGE_Parse returns whether the whole file read
// without trouble.
struct Reader {
    const char* p;
    const char* end;
    const char* page;
    bool clean = true;
    int complaints = 0;

    // Every complaint clears clean, but only the first eight reach the log, so a badly broken file
    // cannot flood it.
    void Complain(const char* what)
    {
        clean = false;
        if (complaints++ < 8) LOG_Write("Page %s : %s", page, what);
    }
    static bool Space(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v'; }
    void SkipSpace()
    {
        while (p < end && Space(*p)) ++p;
    }
    // The next word without taking it: its start and length.
    size_t Peek(const char** start)
    {
        SkipSpace();
        *start = p;
        // The word ends at whitespace, at the end of the data or at a zero byte. A zero byte right
        // at p gives length 0 while p < end, and PAGE_Parse steps over it.
        const char* q = p;
        while (q < end && *q && !Space(*q)) ++q;
        return (size_t)(q - p);
    }
    size_t Word(const char** start)
    {
        size_t n = Peek(start);
        p += n;
        return n;
    }
    void SkipLine()
    {
        while (p < end && *p != '\n') ++p;
    }
    // A number word: an optional sign, digits, a point, an exponent.
    bool Number(double* out)
    {
        const char* s;
        size_t n = Peek(&s);
        if (n == 0 || n > 40) return false;   // also a zero byte in the data
        // Words over 40 bytes are refused above, which keeps the copy inside buf and gives strtod
        // a terminated string.
        char buf[48];
        std::memcpy(buf, s, n);
        buf[n] = 0;
        char* e = nullptr;
        double v = std::strtod(buf, &e);
        // The whole word must be the number, so "12px" fails. p only moves on success, so a failed
        // word stays for the keyword reader.
        if (e != buf + n) return false;
        if (!(v == v) || v > 1e30 || v < -1e30) return false;   // NaN and absurd values stay defaults
        *out = v;
        p = s + n;
        return true;
    }
    // A missing number leaves *dst as it was, so the record's default survives. dst may be null to
    // read a value and drop it.
    void Float(float* dst, const char* keyword)
    {
        double v;
        if (Number(&v)) {
            if (dst) *dst = (float)v;
        } else {
            char msg[80];
            std::snprintf(msg, sizeof msg, "a number is missing after %s", keyword);
            Complain(msg);
        }
    }
    void Int(int32_t* dst, const char* keyword)
    {
        // Starting from the current value means a missing number keeps the default, as Float does.
        float f = dst ? (float)*dst : 0.0f;
        Float(&f, keyword);
        // The clamp stops short of the int32 limits because a float near them rounds up:
        // "2147483647" reads as 2147483648.0f, which would not fit int32_t, and so becomes
        // 2147483000.
        if (dst) *dst = f >= 2147483000.0f ? 2147483000 : (f <= -2147483000.0f ? -2147483000 : (int32_t)f);
    }
    // A quoted string into dst (cut to cap - 1 bytes); false when no quote follows.
    bool Quoted(char* dst, size_t cap, const char* keyword)
    {
        SkipSpace();
        // Without an opening quote nothing is taken, so the next word is still there for the
        // keyword loop, and dst is emptied.
        if (p >= end || *p != '"') {
            char msg[80];
            std::snprintf(msg, sizeof msg, "a quoted text is missing after %s", keyword);
            Complain(msg);
            if (cap) dst[0] = 0;
            return false;
        }
        ++p;
        const char* s = p;
        while (p < end && *p != '"') ++p;
        size_t n = (size_t)(p - s);
        // An unclosed quote takes every byte to the end of the data.
        if (p >= end) Complain("a quoted text has no closing quote");
        else ++p;
        // Overlong text is kept as its first cap - 1 bytes, while the reader has already moved
        // past the whole string.
        if (n >= cap) {
            Complain("a quoted text is too long and was cut");
            n = cap - 1;
        }
        std::memcpy(dst, s, n);
        dst[n] = 0;
        return true;
    }
};

// Which record the modifier keywords (ONA, ALP, BLE, VAL, FUL, PFX) apply to. It is NONE when
// there is no control yet or the last control went to a scratch record.
enum class Current { NONE, TEXT, PICTURE, MODEL };

// Scratch records for controls past a table's end: their numbers are read and dropped.
PageText g_spareText;
PagePicture g_sparePicture;
PageModel g_spareModel;

// Reads a PIC line's fields in file order: texture name, 11 floats, blend, rotation and layer,
// then an effect type, its rate and the id.
void ReadPicture(Reader& r, PagePicture* pic)
{
    char tex[256];
    r.Quoted(tex, sizeof tex, "PIC");
    // Defaults are set after the name is read into the local buffer, so each field the line does
    // not give keeps its default.
    PAGE_DefaultPicture(pic);
    // "dialog" and "simple", in any letter case, pick the drawn panels (texture 0 and -1) instead
    // of a texture lookup.
    if (strcasecmp(tex, "dialog") == 0) pic->texture = 0;
    else if (strcasecmp(tex, "simple") == 0) pic->texture = -1;
    else {
        if (std::strlen(tex) >= sizeof pic->textureName) r.Complain("a texture name is longer than 31 characters");
        // At most 31 bytes are kept, matching the complaint above.
        std::snprintf(pic->textureName, sizeof pic->textureName, "%.31s", tex);
        pic->texture = TEX_Find(pic->textureName);
    }
    float* f[] = {&pic->x, &pic->y, &pic->w, &pic->h, &pic->texLeft, &pic->texTop, &pic->texRight,
                  &pic->texBottom, &pic->r, &pic->g, &pic->b};
    for (float* v : f) r.Float(v, "PIC");
    r.Int(&pic->blend, "PIC");
    r.Float(&pic->rotation, "PIC");
    r.Int(&pic->layer, "PIC");
    int32_t type = 0;
    float rate = 0;
    r.Int(&type, "PIC");
    r.Float(&rate, "PIC");
    r.Int(&pic->id, "PIC");
    // A zero type leaves effects[0] at its default. A later PFX line still writes slot 0 first.
    if (type != 0) {
        pic->effects[0].type = type;
        pic->effects[0].rate = rate;
    }
}

// Reads a TXT line: quoted text, 8 floats, style, two sizes, alignment, id and font.
void ReadText(Reader& r, PageText* t)
{
    char raw[1024];
    r.Quoted(raw, sizeof raw, "TXT");
    PAGE_DefaultText(t);
    // The 8-bit text is widened to UTF-16 and may be cut at PAGE_TextUnits units.
    if (!PAGE_Widen(t->text, PAGE_TextUnits, raw)) r.Complain("a text is too long and was cut");
    float* f[] = {&t->x, &t->y, &t->w, &t->h, &t->rotation, &t->r, &t->g, &t->b};
    for (float* v : f) r.Float(v, "TXT");
    r.Int(&t->style, "TXT");
    r.Float(&t->sizeX, "TXT");
    r.Float(&t->sizeY, "TXT");
    r.Int(&t->align, "TXT");
    r.Int(&t->id, "TXT");
    r.Int(&t->font, "TXT");
    // The blend is set to alpha test whatever the defaults hold; only a BLE line after the TXT
    // changes it.
    t->blend = DRW_BLEND_ALPHATEST;
}

// Unlike pictures and texts, the defaults are set first and the two quoted names read straight
// into the record. Seven floats, the layer, the render flags and the speed follow.
void ReadModel(Reader& r, PageModel* m)
{
    PAGE_DefaultModel(m);
    r.Quoted(m->skeleton, sizeof m->skeleton, "ANI");
    r.Quoted(m->animation, sizeof m->animation, "ANI");
    float* f[] = {&m->x, &m->y, &m->r, &m->g, &m->b, &m->rotation, &m->scale};
    for (float* v : f) r.Float(v, "ANI");
    r.Int(&m->layer, "ANI");
    r.Int(&m->renderFlags, "ANI");
    r.Float(&m->speed, "ANI");
}

} // namespace

bool PAGE_Parse(PageSet* set, const char* bytes, size_t size)
{
    if (!set) return false;
    // A null bytes pointer gives an empty range. The set's name, or "(unnamed)", labels the log
    // lines.
    Reader r{bytes, bytes + (bytes ? size : 0), set->name[0] ? set->name : "(unnamed)"};
    Current cur = Current::NONE;
    PageText* text = nullptr;
    PagePicture* pic = nullptr;
    PageModel* model = nullptr;
    // The next effects slot for the current picture; each PIC line restarts it at 0.
    int pfxSlot = 0;
    bool warnedTexts = false, warnedPictures = false, warnedModels = false;

    for (;;) {
        const char* w;
        size_t n = r.Word(&w);
        // A zero-length word means either the end of the data or a zero byte at the cursor, which
        // is stepped over.
        if (n == 0) {
            if (r.p >= r.end) break;
            ++r.p;   // a zero byte inside the data
            continue;
        }
        char key[4] = {0, 0, 0, 0};
        // Only the first three letters count, upper-cased, so "text", "TXTX" and "Txt" all read as
        // TXT. A word of one or two letters never matches a keyword.
        for (size_t i = 0; i < 3 && i < n; ++i) key[i] = (char)(w[i] >= 'a' && w[i] <= 'z' ? w[i] - 32 : w[i]);

        if (std::strcmp(key, "PIC") == 0) {
            // Past the table's end the control is read into the scratch record, so its numbers are
            // still taken off the input. One warning is logged for each kind.
            pic = set->pictureCount < PAGE_MaxPictures ? &set->pictures[set->pictureCount++] : &g_sparePicture;
            if (pic == &g_sparePicture && !warnedPictures) {
                warnedPictures = true;
                r.Complain("more than 100 pictures; the rest are skipped");
            }
            ReadPicture(r, pic);
            // Modifiers that follow a skipped control go nowhere.
            cur = pic == &g_sparePicture ? Current::NONE : Current::PICTURE;
            pfxSlot = 0;
        } else if (std::strcmp(key, "TXT") == 0) {
            text = set->textCount < PAGE_MaxTexts ? &set->texts[set->textCount++] : &g_spareText;
            if (text == &g_spareText && !warnedTexts) {
                warnedTexts = true;
                r.Complain("more than 100 texts; the rest are skipped");
            }
            ReadText(r, text);
            cur = text == &g_spareText ? Current::NONE : Current::TEXT;
        } else if (std::strcmp(key, "ANI") == 0) {
            model = set->modelCount < PAGE_MaxModels ? &set->models[set->modelCount++] : &g_spareModel;
            if (model == &g_spareModel && !warnedModels) {
                warnedModels = true;
                r.Complain("more than 20 models; the rest are skipped");
            }
            ReadModel(r, model);
            cur = model == &g_spareModel ? Current::NONE : Current::MODEL;
        } else if (std::strcmp(key, "ONA") == 0) {
            const char* s;
            // The name is one bare word, not quoted, so it cannot hold spaces.
            size_t len = r.Word(&s);
            char* dst = cur == Current::TEXT ? text->name : cur == Current::PICTURE ? pic->name
                      : cur == Current::MODEL ? model->name : nullptr;
            // Text names use their field's size, while picture and model names are cut at 15
            // bytes.
            size_t cap = cur == Current::TEXT ? sizeof text->name : 16;
            if (dst) {
                if (len >= cap) {
                    r.Complain("a control name is too long and was cut");
                    len = cap - 1;
                }
                std::memcpy(dst, s, len);
                dst[len] = 0;
            }
        } else if (std::strcmp(key, "ALP") == 0) {
            float* dst = cur == Current::TEXT ? &text->alpha : cur == Current::PICTURE ? &pic->alpha
                       : cur == Current::MODEL ? &model->alpha : nullptr;
            float v = 1.0f;
            // The number is read even with no current control, so the word is consumed either way.
            r.Float(&v, "ALP");
            if (dst) *dst = v;
        } else if (std::strcmp(key, "BLE") == 0) {
            int32_t v = DRW_BLEND_ALPHATEST;
            r.Int(&v, "BLE");
            if (cur == Current::TEXT) text->blend = v;
        } else if (std::strcmp(key, "VAL") == 0) {
            int32_t v = 0;
            r.Int(&v, "VAL");
            if (cur == Current::TEXT) text->value = v;
        } else if (std::strcmp(key, "FUL") == 0) {
            if (cur == Current::PICTURE) pic->fullScreen = 1;
        } else if (std::strcmp(key, "PFX") == 0) {
            // Every PFX line reads the type, rate, amount and the unused floats, whether or not a
            // picture is current.
            PictureEffect e{};
            r.Int(&e.type, "PFX");
            r.Float(&e.rate, "PFX");
            r.Float(&e.amount, "PFX");
            for (float& u : e.unused) r.Float(&u, "PFX");
            if (cur == Current::PICTURE) {
                // Slots fill in order. Once the last slot is reached, each further PFX overwrites
                // it.
                pic->effects[pfxSlot] = e;
                if (pfxSlot < PAGE_MaxEffects - 1) ++pfxSlot;
            }
        } else if (std::strcmp(key, "BGP") == 0) {
            const char* s;
            // BGP takes one word and drops it.
            r.Word(&s);
        } else if (std::strcmp(key, "END") == 0) {
            // Nothing after END is read.
            break;
        } else if (w[0] == '/' || w[0] == '#' || w[0] == ';') {
            r.SkipLine();   // a comment
        } else {
            char msg[80];
            // The log quotes at most 24 bytes of the word.
            std::snprintf(msg, sizeof msg, "unknown word \"%.*s\" skips its line", (int)(n > 24 ? 24 : n), w);
            r.Complain(msg);
            r.SkipLine();
        }
    }
    // True only when no complaint was made.
    return r.clean;
}
