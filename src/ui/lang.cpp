// ui/lang — the language table: reading the language files, lookup by key, translation with
// the text variables, and the case tables.
//
// Depends on: data/lmo, core/err, core/log, core/input, core/settings, core/mem, core/appflags.
// Limits: keys of 15 characters, texts of 4096 code units, translations of 8191 code units;
// the table holds as many entries as the main file has "T_" pairs (plus ten).
#include "ui/lang.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

#include "core/appflags.h"
#include "core/err.h"
#include "core/input.h"
#include "core/log.h"
#include "core/mem.h"
#include "core/settings.h"
#include "data/lmo.h"

uint8_t LANG_DeveloperMode = 0;

namespace {

const char* const kTableTag = "Language Entry Table";
const char* const kTextTag = "Language Text";

LanguageEntry* g_entries = nullptr;   // sorted after loading; ends with an empty key
int g_count = 0;                      // entries in use
int g_capacity = 0;                   // entries allocated (the terminator not counted)
const LanguageEntry* g_index[256];    // first entry (sorted) whose key starts with the code unit
char16_t g_expanded[LANG_MaxExpanded];
char16_t g_widened[LANG_MaxExpanded];
char16_t g_variables[10][LANG_MaxVariable];

// Case tables, built once from the (small, capital) pairs below.
constexpr char16_t kCasePairs[][2] = {
    {u'a', u'A'}, {u'b', u'B'}, {u'c', u'C'}, {u'd', u'D'}, {u'e', u'E'}, {u'f', u'F'}, {u'g', u'G'},
    {u'h', u'H'}, {u'i', u'I'}, {u'j', u'J'}, {u'k', u'K'}, {u'l', u'L'}, {u'm', u'M'}, {u'n', u'N'},
    {u'o', u'O'}, {u'p', u'P'}, {u'q', u'Q'}, {u'r', u'R'}, {u's', u'S'}, {u't', u'T'}, {u'u', u'U'},
    {u'v', u'V'}, {u'w', u'W'}, {u'x', u'X'}, {u'y', u'Y'}, {u'z', u'Z'},
    {u'à', u'À'}, {u'â', u'Â'}, {u'ç', u'Ç'}, {u'é', u'É'}, {u'è', u'È'}, {u'ê', u'Ê'}, {u'ë', u'Ë'},
    {u'î', u'Î'}, {u'ï', u'Ï'}, {u'ô', u'Ô'}, {u'û', u'Û'}, {u'ù', u'Ù'}, {u'ü', u'Ü'}, {u'ÿ', u'Ÿ'},
    {u'ä', u'Ä'}, {u'ö', u'Ö'},
    {u'а', u'А'}, {u'б', u'Б'}, {u'в', u'В'}, {u'г', u'Г'}, {u'д', u'Д'}, {u'е', u'Е'}, {u'ж', u'Ж'},
    {u'з', u'З'}, {u'и', u'И'}, {u'й', u'Й'}, {u'к', u'К'}, {u'л', u'Л'}, {u'м', u'М'}, {u'н', u'Н'},
    {u'о', u'О'}, {u'п', u'П'}, {u'р', u'Р'}, {u'с', u'С'}, {u'т', u'Т'}, {u'у', u'У'}, {u'ф', u'Ф'},
    {u'х', u'Х'}, {u'ц', u'Ц'}, {u'ч', u'Ч'}, {u'ш', u'Ш'}, {u'щ', u'Щ'}, {u'ъ', u'Ъ'}, {u'ы', u'Ы'},
    {u'ь', u'Ь'}, {u'э', u'Э'}, {u'ю', u'Ю'}, {u'я', u'Я'}, {u'ё', u'Ё'},
    {u'ñ', u'Ñ'}, {u'á', u'Á'}, {u'í', u'Í'}, {u'ó', u'Ó'}, {u'ú', u'Ú'}, {u'å', u'Å'}, {u'æ', u'Æ'},
    {u'ø', u'Ø'}, {u'ã', u'Ã'}, {u'õ', u'Õ'},
    {u'ĳ', u'Ĳ'},
};
constexpr int kCaseSize = 0x452;   // one past the largest code of the pairs (ё)
char16_t g_upper[kCaseSize];
char16_t g_lower[kCaseSize];
bool g_caseBuilt = false;

void BuildCaseTables()
{
    if (g_caseBuilt) return;
    for (const auto& p : kCasePairs) {
        g_upper[p[0]] = p[1];
        g_lower[p[1]] = p[0];
    }
    g_caseBuilt = true;
}

char16_t FoldAscii(char16_t c) { return (c >= u'A' && c <= u'Z') ? (char16_t)(c + 32) : c; }

int CompareKeys(const char16_t* a, const char16_t* b)
{
    for (;; ++a, ++b) {
        const char16_t x = FoldAscii(*a), y = FoldAscii(*b);
        if (x != y) return x < y ? -1 : 1;
        if (!x) return 0;
    }
}

void Narrow(char* out, const char16_t* text, size_t capacity)
{
    size_t i = 0;
    for (; text[i] && i + 1 < capacity; ++i) out[i] = text[i] < 128 ? (char)text[i] : '?';
    out[i] = 0;
}

// ---- Reading one file ----

// UTF-8 decoding, one character a call. A malformed lead byte, a decoded 0, a sequence cut by
// the end of the data, and the end itself all read as the end of the file (0).
struct Utf8Reader {
    const uint8_t* p;
    const uint8_t* end;

    char16_t Next()
    {
        if (p >= end) return 0;
        const uint8_t b = *p++;
        uint32_t value;
        int more;
        if (b < 0x80) { value = b; more = 0; }
        else if ((b & 0xE0) == 0xC0) { value = b & 0x1F; more = 1; }
        else if ((b & 0xF0) == 0xE0) { value = b & 0x0F; more = 2; }
        else if ((b & 0xF8) == 0xF0) { value = b & 0x07; more = 3; }
        else { p = end; return 0; }
        if (end - p < more) { p = end; return 0; }
        for (int i = 0; i < more; ++i) value = (value << 6) | (*p++ & 0x3F);
        if (value == 0) { p = end; return 0; }
        return (char16_t)value;   // characters past 0xFFFF keep their low 16 bits
    }
    char16_t Peek() { Utf8Reader copy = *this; return copy.Next(); }
};

enum class ReadMode { Main, Override };

bool Fail(const char* fmt, const char* detail)
{
    LOG_Write(fmt, detail);
    return ERR_Fatal(fmt, detail);
}

LanguageEntry* FindExact(const char16_t* key)
{
    for (int i = 0; i < g_count; ++i)
        if (CompareKeys(g_entries[i].key, key) == 0) return &g_entries[i];
    return nullptr;
}

char16_t* CopyText(const char16_t* text, size_t n)
{
    auto* copy = (char16_t*)MEM_Alloc((n + 1) * sizeof(char16_t), kTextTag);
    std::memcpy(copy, text, n * sizeof(char16_t));
    copy[n] = 0;
    return copy;
}

// Reads entries until the end or the first fault; false on a fault (already reported).
bool ReadFile(const uint8_t* bytes, size_t size, ReadMode mode)
{
    if (size < 3 || bytes[0] != 0xEF || bytes[1] != 0xBB || bytes[2] != 0xBF)
        return Fail("%s", "Language file is not UTF8.");
    Utf8Reader in{bytes + 3, bytes + size};
    static char16_t line[LANG_MaxLine + 1];
    char keyText[64];
    for (;;) {
        char16_t c = in.Next();
        if (!c) return true;
        if (c == u'/') {   // a comment runs to the end of its line
            while (c && c != u'\n' && c != u'\r') c = in.Next();
            if (!c) return true;
            continue;
        }
        if (c != u'T' || in.Peek() != u'_') continue;
        in.Next();

        // The key: up to a space or a tab (a line end or a quote also ends it).
        char16_t key[LANG_MaxKey + 1];
        int keyLen = 0;
        bool keyTooLong = false;
        for (c = in.Next(); c && c != u' ' && c != u'\t' && c != u'\n' && c != u'\r' && c != u'"'; c = in.Next()) {
            if (keyLen < LANG_MaxKey) key[keyLen++] = c;
            else keyTooLong = true;
        }
        key[keyLen] = 0;
        Narrow(keyText, key, sizeof keyText);
        if (keyTooLong) return Fail("Malformed language entry : T_%s... (keys hold at most 15 characters)", keyText);
        if (!c) return true;   // the file ends inside the entry

        // Up to the opening quote, on the same line.
        while (c && c != u'"' && c != u'\n' && c != u'\r') c = in.Next();
        if (!c) return true;
        if (c != u'"') return Fail("Invalid String Detected : T_%s", keyText);

        // The rest of the line; the text ends at its last quote.
        int len = 0, lastQuote = -1;
        for (c = in.Next(); c && c != u'\n' && c != u'\r'; c = in.Next()) {
            if (len == LANG_MaxLine) return Fail("Malformed language entry : T_%s (a text holds at most 4096 characters)", keyText);
            if (c == u'"') lastQuote = len;
            line[len++] = c;
        }
        if (lastQuote < 0) {
            if (!c) return true;   // the file ends inside the text: that ends the entry and the file
            return Fail("Invalid String Detected : T_%s", keyText);
        }

        if (mode == ReadMode::Main) {
            if (g_count >= g_capacity) return Fail("%s", "Read too many language entries");
            LanguageEntry& e = g_entries[g_count++];
            std::memcpy(e.key, key, sizeof key);
            e.text = CopyText(line, (size_t)lastQuote);
        } else {
            LanguageEntry* e = FindExact(key);
            if (!e) return Fail("Could not find a language entry : T_%s", keyText);
            MEM_Free(e->text, kTextTag);
            e->text = CopyText(line, (size_t)lastQuote);
        }
        if (!c) return true;
    }
}

void SortAndIndex()
{
    std::stable_sort(g_entries, g_entries + g_count,
                     [](const LanguageEntry& a, const LanguageEntry& b) { return CompareKeys(a.key, b.key) < 0; });
    g_entries[g_count].key[0] = 0;
    g_entries[g_count].text = nullptr;
    std::fill(std::begin(g_index), std::end(g_index), nullptr);
    for (int i = 0; i < g_count; ++i) {
        const char16_t c = g_entries[i].key[0];
        if (c && c < 256 && !g_index[c]) g_index[c] = &g_entries[i];
    }
}

size_t CountPairs(const uint8_t* bytes, size_t size)
{
    size_t n = 0;
    for (size_t i = 0; i + 1 < size; ++i)
        if (bytes[i] == 'T' && bytes[i + 1] == '_') ++n;
    return n;
}

bool ReadLooseFile(const std::string& path, std::vector<uint8_t>* out)
{
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return false;
    uint8_t buf[16384];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) out->insert(out->end(), buf, buf + n);
    std::fclose(f);
    return true;
}

// Copies an archive entry's bytes (the archive's buffer is released straight away).
bool LoadEntry(const char* cid, std::vector<uint8_t>* out)
{
    if (!LMO_Exists(cid)) return false;
    const uint8_t* data = LMO_Load(cid, 0);
    if (!data) return false;
    out->assign(data, data + LMO_Size);
    LMO_Release();
    return true;
}

bool HoldsShiftControl()
{
    return (KEY_Modifiers & INP_MOD_SHIFT) && (KEY_Modifiers & INP_MOD_CONTROL);
}

} // namespace

// ---- Loading ----

void LANG_Free()
{
    for (int i = 0; i < g_count; ++i) MEM_Free(g_entries[i].text, kTextTag);
    if (g_entries) MEM_Free(g_entries, kTableTag);
    g_entries = nullptr;
    g_count = g_capacity = 0;
    std::fill(std::begin(g_index), std::end(g_index), nullptr);
}

bool LANG_LoadFromBytes(const uint8_t* main, size_t mainSize, const uint8_t* extra, size_t extraSize)
{
    LANG_Free();
    BuildCaseTables();
    const size_t pairs = main ? CountPairs(main, mainSize) : 0;
    g_capacity = (int)std::min<size_t>(pairs + 10, 1u << 20);
    g_entries = (LanguageEntry*)MEM_AllocZero(sizeof(LanguageEntry) * (size_t)(g_capacity + 1), kTableTag);
    bool ok = main ? ReadFile(main, mainSize, ReadMode::Main) : Fail("%s", "Unable to open language file.");
    if (ok && extra) ok = ReadFile(extra, extraSize, ReadMode::Override);
    SortAndIndex();
    return ok;
}

bool LANG_Load()
{
    std::vector<uint8_t> main, extra;
    LANG_DeveloperMode = 0;
    if (!LoadEntry("TXT_LANGUAGE", &main)) {
        if (!ReadLooseFile(APP_InstallDir + "/Language.txt", &main)) {
            LOG_Fatal("Could not find main language file.");
            APP_Quit = 1;
            LANG_Free();
            return false;
        }
        LANG_DeveloperMode = 1;
        LOG_Write("Language : developer mode (the loose Language.txt)");
    }
    const bool haveExtra = LoadEntry("TXT_LANGUAGEEX", &extra);
    const bool ok = LANG_LoadFromBytes(main.data(), main.size(), haveExtra ? extra.data() : nullptr, extra.size());
    LOG_Write("Language : %d entries", g_count);
    return ok;
}

int LANG_EntryCount() { return g_count; }

const LanguageEntry* LANG_Entry(int i) { return (i >= 0 && i < g_count) ? &g_entries[i] : nullptr; }

// ---- Lookup and translation ----

const LanguageEntry* LANG_Find(const char16_t* key)
{
    if (!key || key[0] != u'T' || key[1] != u'_') return nullptr;
    const char16_t c = key[2];
    if (c == 0 || c >= 256 || !g_index[c]) return nullptr;
    // The table is sorted without regard to case, so keys starting with the other case of c
    // may sit among these: walk the whole folded run, matching the first character exactly.
    for (const LanguageEntry* e = g_index[c]; e->text && FoldAscii(e->key[0]) == FoldAscii(c); ++e)
        if (e->key[0] == c && CompareKeys(e->key + 1, key + 3) == 0) return e;
    return nullptr;
}

const char16_t* LANG_Translate(const char16_t* text)
{
    if (!text) text = u"";
    const char16_t* source = text;
    if (text[0] == u'T' && text[1] == u'_' && !(LANG_DeveloperMode && HoldsShiftControl())) {
        if (const LanguageEntry* e = LANG_Find(text)) source = e->text;
    }
    size_t n = 0;
    const size_t cap = LANG_MaxExpanded - 1;
    auto put = [&](char16_t c) {
        if (n < cap) g_expanded[n++] = c;
    };
    for (const char16_t* p = source; *p && n < cap; ++p) {
        if (p[0] == u'~' && p[1] >= u'0' && p[1] <= u'9') {
            for (const char16_t* v = g_variables[p[1] - u'0']; *v; ++v) put(*v);
            ++p;
        } else if (p[0] == u'~' && p[1] == u'~') {
            put(u'~');
            put(u'~');
            ++p;
        } else {
            put(*p);
        }
    }
    g_expanded[n] = 0;
    return g_expanded;
}

const char16_t* LANG_Translate(const char* text)
{
    LANG_Widen(g_widened, text ? text : "", LANG_MaxExpanded);
    return LANG_Translate(g_widened);
}

void LANG_SetVariable(int n, const char* text)
{
    if (n < 0 || n > 9) return;
    const char16_t* t = LANG_Translate(text);
    size_t i = 0;
    for (; t[i] && i + 1 < LANG_MaxVariable; ++i) g_variables[n][i] = t[i];
    g_variables[n][i] = 0;
}

const char16_t* LANG_Variable(int n) { return (n >= 0 && n <= 9) ? g_variables[n] : u""; }

// ---- Case ----

void LANG_ConvertCase(char16_t* text, int mode)
{
    if (!text || mode < 1 || mode > 3) return;
    BuildCaseTables();
    bool wordStart = true;
    for (char16_t* p = text; *p; ++p) {
        const char16_t* table = mode == 1 ? g_upper : mode == 3 ? g_lower : (wordStart ? g_upper : g_lower);
        wordStart = *p == u' ';
        if (*p < kCaseSize && table[*p]) *p = table[*p];
    }
}

void LANG_ConvertCase(char* text, int mode)
{
    if (!text) return;
    char16_t wide[LANG_MaxVariable];
    const size_t n = std::strlen(text);
    for (size_t start = 0; start < n; start += LANG_MaxVariable - 1) {
        const size_t len = std::min<size_t>(n - start, LANG_MaxVariable - 1);
        for (size_t i = 0; i < len; ++i) wide[i] = (uint8_t)text[start + i];
        wide[len] = 0;
        LANG_ConvertCase(wide, mode);
        // Title case: a piece that continues a word keeps its first letter small.
        if (mode == 2 && start > 0 && text[start - 1] != ' ' && wide[0] < kCaseSize && g_lower[wide[0]])
            wide[0] = g_lower[wide[0]];
        // A letter whose other case lies outside 8 bits (ÿ → Ÿ) stays as it was.
        for (size_t i = 0; i < len; ++i)
            if (wide[i] < 256) text[start + i] = (char)wide[i];
    }
}

void LANG_ReloadCheck()
{
    if (LANG_DeveloperMode && HoldsShiftControl() && KEY_Last == 'L') {
        LOG_Write("Language : reloading");
        LANG_Load();
    }
}

// ---- Helpers ----

size_t LANG_Length(const char16_t* text)
{
    size_t n = 0;
    if (text)
        while (text[n]) ++n;
    return n;
}

void LANG_Widen(char16_t* out, const char* text, size_t capacity)
{
    if (!out || capacity == 0) return;
    size_t i = 0;
    if (text)
        for (; text[i] && i + 1 < capacity; ++i) out[i] = (uint8_t)text[i];
    out[i] = 0;
}
