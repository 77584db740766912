// ui/player — player profiles: up to six players share the installation, each with a ".Plr"
// file in the data folder's "Players" folder (name, volumes, mute, the pointer-hint switch and
// the best scores of the three arcade difficulties). One player is current; the registry value
// "CurrentPlayer" names it so the next start picks the same player.
//
// A profile's name becomes part of a path, so every name is checked with the file-name rule
// (PLAYER_IsFileName) before it is used as one: a name read from a file, from the registry or
// typed by the player never leaves the Players folder. A profile is always saved under the name
// of the file it came from (a file whose NAM differs takes the file's name), and saves are atomic
// (temporary file, flush, rename) so a crash mid-save leaves the old or the new file.
//
// Depends on core/charset, core/utf, core/log, core/save, core/settings, data/tag, data/config
// (registry), audio/sound (mute), ui/lang (case folding) and platform/os (folders).
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

constexpr int PLAYER_MAX = 6;         // profiles in the table
constexpr int PLAYER_NAME_SIZE = 32;  // UTF-16 code units of a name, with the terminator
constexpr size_t PLAYER_MAX_FILE_BYTES = 64 * 1024;  // larger ".Plr" files are not read (logged)

struct PlayerProfile {
    int32_t version = -1;                     // -1 not loaded; 1 for a new or read player
    char16_t name[PLAYER_NAME_SIZE] = {};
    float soundVolume = 0.8f;
    float musicVolume = 0.6f;
    uint8_t hintTips = 0;                     // non-zero: the player turned the pointer hint off
    uint8_t mute = 0;
    int32_t best[3] = {0, 0, 0};              // best scores of "Match4", "Match5", "Match6"
};

extern PlayerProfile PLAYER_Table[PLAYER_MAX];
extern int PLAYER_Count;                 // 0..6 profiles in the table
extern PlayerProfile* PLAYER_Current;    // the current player, or null
extern PlayerProfile* PLAYER_Creating;   // the player being created, or null
extern uint8_t PLAYER_DeleteMode;        // the delete page is showing
extern uint8_t PLAYER_Welcome;           // first run: the create page is the welcome page
extern uint8_t PLAYER_SuggestName;       // fill a new player's name with the login name

void PLAYER_Reset();                                       // empty table, no current player (tests)
std::string PLAYER_Folder();                               // "<data folder>/Players"
bool PLAYER_IsFileName(const char16_t* name);              // non-empty, under 32 units, only allowed file-name characters
std::string PLAYER_FilePath(const char16_t* name);         // "<folder>/<name>.Plr", or "" when the name fails the rule
void PLAYER_LoadAll();                                     // reads the folder, picks the current player, applies it
bool PLAYER_Load(const std::string& path, PlayerProfile* profile);  // false when unreadable or without VER
bool PLAYER_ReadText(const char* text, PlayerProfile* profile);     // a file's zero-terminated text (scrambled or plain); false without VER
bool PLAYER_Save(PlayerProfile* profile = nullptr);        // null: the current player; false (logged) when not saved
void PLAYER_Apply();                                       // mute and volumes to the sound system, the name to "CurrentPlayer"
PlayerProfile* PLAYER_New();                               // appends a profile with the defaults; null when six exist
void PLAYER_Remove(PlayerProfile* profile, bool deleteFile);  // later ones move up; no current player afterwards
PlayerProfile* PLAYER_Find(const char16_t* name);          // any case; null name: the current player
bool PLAYER_NameTaken(const PlayerProfile* profile);       // another profile has the same name (any case)
void PLAYER_DefaultName(char16_t* buffer);                 // login name cut at its first space; "" when not a file name
void PLAYER_NameFromLogin(const char* login, char16_t* buffer);  // the same rule for a given UTF-8 login name
void PLAYER_SetCurrent(PlayerProfile* profile);            // makes it current and stores its name in the registry
void PLAYER_DeleteCurrent();                               // removes the current player and its file; the first left becomes current
void PLAYER_TidyName(char16_t* name);                      // drops leading spaces, each pair of spaces becomes one
bool PLAYER_SameName(const char16_t* a, const char16_t* b);  // equal ignoring letter case

// ---- What play reads ----
int PLAYER_Best(int difficulty);                  // the current player's best for difficulty 1..3 (0 without one)
void PLAYER_RaiseBest(int difficulty, int score); // raises it when score is larger
bool PLAYER_HintsOn();                            // the pointer hint is shown (true without a player)
const char* PLAYER_CurrentNameUtf8();             // the current player's name in UTF-8 ("" without one)
void PLAYER_SaveOnLeavingPlay();                  // play ended: the current player is saved
void PLAYER_Shutdown();                           // the current player is saved at exit

// ---- The profile pages (ui/player_screen) ----
extern uint8_t PLAYER_ScreenOpen;  // the title shows the profile pages instead of its own page
bool PLAYER_Screen();              // runs the profile pages for one frame; true when a player has been chosen
