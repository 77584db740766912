// data/config — the install and data folders, Config.txt, Settings.txt and the registry key.
//
// Config.txt (install folder) holds hand-edited start-up switches, Settings.txt (data folder)
// the display mode the game last chose, and one registry key the current player and the
// typed-sequence flags. Depends on data/tag (both texts), platform/os (folders, desktop size,
// atomic file replace, the registry store), core/settings (the values), core/log and core/err.
#pragma once
#include <cstdint>

#include "core/settings.h"

// The game's key under the current user, as REG_Create is given it at start-up.
constexpr const char* REG_KEY_PATH = "Software\\TaglumGames\\Zandor";

// ---- Folders ----
void APP_FindInstallDir();       // holding "Zandor.lmo": the current dir, the program's dir, or ../share/zandor beside it; else "."
void APP_FindDataDir();          // <app data>/Taglum Games/Zandor when usable, else the install folder

// ---- Config.txt and Settings.txt ----
bool CFG_ReadConfig();           // start-up switches from <install>/Config.txt; false when there is none
bool CFG_ReadSettings();         // display mode from <data>/Settings.txt; false when there is none
void CFG_ReadConfigText(const char* text);    // the switches of a Config.txt text (zero-terminated)
void CFG_ReadSettingsText(const char* text);  // the display mode of a Settings.txt text (zero-terminated)
bool CFG_SaveSettings();         // rewrites Settings.txt atomically; ST1 fatal report on failure

// ---- Registry ----
bool REG_Create(const char* keyPath);                              // opens (creating) the key for the whole run; an unusable file is set aside
void REG_LogPendingNote();                                         // logs what REG_Create set aside before the log was open
bool REG_ReadInt(const char* name, int* out);                      // at most 4 bytes of any stored type
bool REG_WriteInt(const char* name, int value);                    // stored as a DWORD
bool REG_ReadBool(const char* name, uint8_t* out);                 // *out = (value != 0); untouched on failure
bool REG_WriteBool(const char* name, bool flag);                   // DWORD 1 or 0
bool REG_ReadData(const char* name, void* buffer, uint32_t limit); // raw bytes, at most limit
bool REG_WriteString(const char* name, const char* text);          // expandable string with its zero
bool REG_ReadWideString(const char* name, char16_t* out, uint32_t byteLimit);  // "3 65 98 99" → u"Abc"
bool REG_WriteWideString(const char* name, const char16_t* text);  // u"Abc" → "3 65 98 99"
