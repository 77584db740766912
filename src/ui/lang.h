// ui/lang — the language table: every text the player sees, looked up by key.
//
// "TXT_LANGUAGE" (UTF-8 with a byte-order mark) holds lines such as
//     T_HS_03    "High Scores"          / a slash starts a comment
// The key runs from after T_ to the next space or tab (at most 15 characters); the text runs from
// the first double quote to the last one on its line (at most 4096 code units), so a text may hold
// quotes. "TXT_LANGUAGEEX" may override texts of existing keys. Without "TXT_LANGUAGE" the loose
// "Language.txt" of the install folder is read and developer mode is on: Shift+Control shows raw
// keys, Shift+Control+L reloads.
//
// Lookup: the third character of "T_key" must match exactly, the rest of the key in any case.
// Translation writes into one static buffer of LANG_MaxExpanded code units (overwritten by the
// next translation) and expands ~0..~9 to the text variables. The characters the player may type
// are in core/charset (LANG_IsAllowedChar).
//
// Depends on: data/lmo (entries), core/err and core/log (reports), core/input (developer keys),
// core/settings (install folder), core/mem (the table's memory).
#pragma once
#include <cstddef>
#include <cstdint>

#include "core/charset.h"

constexpr int LANG_MaxKey = 15;           // characters of a key after T_
constexpr int LANG_MaxLine = 4096;        // code units of one text
constexpr int LANG_MaxExpanded = 8192;    // code units of a translated text, terminator included
constexpr int LANG_MaxVariable = 256;     // code units of a text variable, terminator included

struct LanguageEntry {
    char16_t key[LANG_MaxKey + 1];        // without T_, zero-terminated
    char16_t* text;                       // owned, zero-terminated
};

extern uint8_t LANG_DeveloperMode;        // the table came from the loose "Language.txt"

bool LANG_Load();                         // builds the table from the archives (or Language.txt)
bool LANG_LoadFromBytes(const uint8_t* main, size_t mainSize, const uint8_t* extra,
                        size_t extraSize);  // the same from bytes in memory (extra may be null)
void LANG_Free();                         // the table emptied (shutdown, tests)
int LANG_EntryCount();
const LanguageEntry* LANG_Entry(int i);   // sorted order; null out of range

const LanguageEntry* LANG_Find(const char16_t* key);  // "T_key" → its entry, or null
const char16_t* LANG_Translate(const char16_t* text);  // T_ key replaced, ~0..~9 expanded
const char16_t* LANG_Translate(const char* text);      // the same for 8-bit text (bytes widened)
void LANG_SetVariable(int n, const char* text);         // variable n (0..9) := translated text
const char16_t* LANG_Variable(int n);                   // "" out of range
void LANG_ConvertCase(char16_t* text, int mode);  // 1 capitals, 2 title case, 3 small letters
void LANG_ConvertCase(char* text, int mode);      // 8-bit: bytes widened, converted, narrowed
void LANG_ReloadCheck();                  // once a frame: the developer reload (Shift+Control+L)

// Text helpers shared with the font and the widgets.
size_t LANG_Length(const char16_t* text);               // code units before the terminator
void LANG_Widen(char16_t* out, const char* text, size_t capacity);  // bytes → code units, cut to fit
