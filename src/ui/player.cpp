// ui/player — the profile table, its ".Plr" files and the current player.
#include "ui/player.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <vector>

#include "audio/sound.h"
#include "core/charset.h"
#include "core/log.h"
#include "core/save.h"
#include "core/settings.h"
#include "core/utf.h"
#include "data/config.h"
#include "data/tag.h"
#include "platform/os/os.h"
#include "ui/lang.h"

// The profile table: entries 0 to PLAYER_Count - 1 are live and the rest hold defaults. Current
// and Creating point into it, so anything that moves entries must adjust them, as PLAYER_Remove
// does.
PlayerProfile PLAYER_Table[PLAYER_MAX];
int PLAYER_Count = 0;
PlayerProfile* PLAYER_Current = nullptr;
PlayerProfile* PLAYER_Creating = nullptr;
uint8_t PLAYER_DeleteMode = 0;
uint8_t PLAYER_Welcome = 0;
uint8_t PLAYER_SuggestName = 1;

namespace {

constexpr const char* kRegCurrent = "CurrentPlayer";
constexpr size_t kFileCapacity = 4096;   // a profile's text is a few hundred bytes
// The byte limit for one file name, ".Plr" included.
constexpr size_t kMaxFileNameBytes = 255;

// Counts units up to the terminator; a null string counts as 0.
size_t Len16(const char16_t* s)
{
    size_t n = 0;
    while (s && s[n]) ++n;
    return n;
}

void CopyName(char16_t* dst, const char16_t* src)
{
    // The name is cut to PLAYER_NAME_SIZE - 1 units and the rest of the buffer zeroed, so two
    // copies of the same name compare equal over the whole buffer.
    size_t n = std::min(Len16(src), (size_t)PLAYER_NAME_SIZE - 1);
    std::copy(src, src + n, dst);
    std::fill(dst + n, dst + PLAYER_NAME_SIZE, u'\0');
}

// Only live entries count, not the cleared slots past PLAYER_Count.
bool InTable(const PlayerProfile* p) { return p >= PLAYER_Table && p < PLAYER_Table + PLAYER_Count; }

bool EndsWithPlr(const std::string& name)
{
    if (name.size() < 3) return false;
    const char* e = name.c_str() + name.size() - 3;
    // OR with 0x20 lower-cases ASCII letters, so .Plr, .PLR and .plr all match. NameOfFile checks
    // the dot.
    return (e[0] | 0x20) == 'p' && (e[1] | 0x20) == 'l' && (e[2] | 0x20) == 'r';
}

// The file's own name, without ".Plr", as a profile name; empty when it cannot be one.
std::u16string NameOfFile(const std::string& file)
{
    std::u16string wide;
    // The file needs at least one character before the four-byte extension: "x.Plr" gives "x".
    if (file.size() < 5 || file[file.size() - 4] != '.') return wide;
    if (!UTF_ToUtf16(file.substr(0, file.size() - 4), &wide)) wide.clear();
    return wide;
}

} // namespace

void PLAYER_Reset()
{
    for (PlayerProfile& p : PLAYER_Table) p = PlayerProfile{};
    PLAYER_Count = 0;
    PLAYER_Current = nullptr;
    PLAYER_Creating = nullptr;
    PLAYER_DeleteMode = 0;
    PLAYER_Welcome = 0;
    PLAYER_ScreenOpen = 0;   // the profile pages close too (the start-up load opens them without players)
    PLAYER_SuggestName = 1;
}

std::string PLAYER_Folder() { return APP_DataDir + "/Players"; }

bool PLAYER_IsFileName(const char16_t* name)
{
    const size_t n = Len16(name);
    // A name needs 1 to PLAYER_NAME_SIZE - 1 units, each accepted by LANG_IsAllowedChar.
    if (n == 0 || n >= (size_t)PLAYER_NAME_SIZE) return false;
    for (size_t i = 0; i < n; ++i)
        if (!LANG_IsAllowedChar(name[i], false)) return false;
    // "." and ".." name folders, and a leading dot would hide the file.
    return name[0] != u'.';
}

std::string PLAYER_FilePath(const char16_t* name)
{
    if (!PLAYER_IsFileName(name)) return std::string();
    std::string utf8;
    // The UTF-8 name plus ".Plr" must fit in kMaxFileNameBytes; an empty result means the name
    // cannot be a file.
    if (!UTF_ToUtf8(name, &utf8) || utf8.size() + 4 > kMaxFileNameBytes) return std::string();
    return PLAYER_Folder() + "/" + utf8 + ".Plr";
}

bool PLAYER_SameName(const char16_t* a, const char16_t* b)
{
    char16_t x[PLAYER_NAME_SIZE];
    char16_t y[PLAYER_NAME_SIZE];
    CopyName(x, a ? a : u"");
    CopyName(y, b ? b : u"");
    // Both copies go through LANG_ConvertCase mode 3 before the whole-buffer compare, and a null
    // name compares as empty.
    LANG_ConvertCase(x, 3);
    LANG_ConvertCase(y, 3);
    return std::char_traits<char16_t>::compare(x, y, PLAYER_NAME_SIZE) == 0;
}

bool PLAYER_Load(const std::string& path, PlayerProfile* profile)
{
    if (!profile) return false;
    // A profile is a few hundred bytes: anything far larger is not one, and is never read whole.
    std::error_code ec;
    // When the size cannot be read, this check is skipped and TAG_LoadFile decides.
    const uintmax_t bytes = std::filesystem::file_size(path, ec);
    if (!ec && bytes > PLAYER_MAX_FILE_BYTES) {
        LOG_Write("PLAYER_Load : %s is %ju bytes, more than a player file may hold (%zu); not read", path.c_str(),
                  bytes, PLAYER_MAX_FILE_BYTES);
        return false;
    }
    char* text = TAG_LoadFile(path, nullptr);
    if (!text) return false;
    // The text is freed whatever the parse returned.
    const bool ok = PLAYER_ReadText(text, profile);
    TAG_FreeFile(text);
    return ok;
}

bool PLAYER_ReadText(const char* text, PlayerProfile* profile)
{
    if (!profile || !text) return false;
    TAG_OpenText(text, false);
    // Profiles are stored scrambled, and PLAYER_Save scrambles after writing.
    TAG_Unscramble();
    // Fields collect in a local profile and reach *profile only on success, so a failed read
    // leaves it untouched.
    PlayerProfile p;
    bool haveVersion = false;
    char word[TAG_TOKEN_SIZE];
    while (const char* w = TAG_NextToken(word, sizeof word)) {
        // Tokens match on three letters, so the HTIPS, VOLS, MUTE and HIGH that PLAYER_Save writes
        // read back.
        if (!strncmp(w, "VER", 3)) {
            p.version = TAG_ReadInt();
            haveVersion = true;
        } else if (!strncmp(w, "PUB", 3)) {
            // PUB is read and dropped.
            TAG_ReadInt();
        } else if (!strncmp(w, "NAM", 3)) {
            char16_t name[TAG_STRING_SIZE];
            if (TAG_ReadString(name, TAG_STRING_SIZE)) CopyName(p.name, name);
        } else if (!strncmp(w, "HTI", 3)) {
            p.hintTips = TAG_ReadBool();
        } else if (!strncmp(w, "VOL", 3)) {
            p.musicVolume = std::clamp(TAG_ReadFloat(), 0.0f, 1.0f);
            p.soundVolume = std::clamp(TAG_ReadFloat(), 0.0f, 1.0f);
        } else if (!strncmp(w, "MUT", 3)) {
            p.mute = TAG_ReadBool();
        } else if (!strncmp(w, "HIG", 3)) {
            // Negative best scores read as 0.
            for (int32_t& b : p.best) b = std::max(0, TAG_ReadInt());
        } else {
            break;   // END or anything unknown ends the profile
        }
    }
    TAG_Close();
    // A text without VER is not a profile, whatever else it held.
    if (!haveVersion) return false;
    *profile = p;
    return true;
}

void PLAYER_LoadAll()
{
    const std::string folder = PLAYER_Folder();
    if (!os::OS_MakeDir(folder)) LOG_Write("PLAYER_LoadAll : cannot create %s", folder.c_str());
    std::vector<std::string> files = os::OS_ListDir(folder, nullptr);
    std::sort(files.begin(), files.end());   // the same order on every start
    PLAYER_Count = 0;
    PLAYER_Current = nullptr;
    PLAYER_Creating = nullptr;
    for (const std::string& file : files) {
        // At most PLAYER_MAX files load; the rest, in sorted order, are not read.
        if (PLAYER_Count >= PLAYER_MAX) break;
        // Lengths count UTF-16 units, as names do: a Cyrillic name is not cut at half the letters.
        std::u16string units;
        UTF_ToUtf16(file, &units);
        // Between 5 and 31 units long, so at least one character comes before ".Plr".
        if (units.size() >= 32 || units.size() <= 4 || !EndsWithPlr(file)) continue;
        const std::u16string fileName = NameOfFile(file);
        if (!PLAYER_IsFileName(fileName.c_str())) {
            LOG_Write("PLAYER_LoadAll : %s is not a player's name, skipped", file.c_str());
            continue;
        }
        PlayerProfile p;
        if (!PLAYER_Load(folder + "/" + file, &p)) {
            LOG_Write("PLAYER_LoadAll : %s is not a player file, skipped", file.c_str());
            continue;
        }
        // The file's name is the profile's name: saves and deletions go back to this very file,
        // and a NAM that names another (or an unsafe) path changes nothing on disk.
        if (std::u16string(p.name) != fileName) {
            LOG_Write("PLAYER_LoadAll : %s names its player \"%s\"; the file's name is kept", file.c_str(),
                      UTF_Narrow(p.name).c_str());
            CopyName(p.name, fileName.c_str());
        }
        // Names are compared through PLAYER_SameName, so the first file in sorted order wins over
        // later ones that differ only in letter case.
        PlayerProfile* same = PLAYER_Find(p.name);
        if (same) {
            LOG_Write("PLAYER_LoadAll : %s repeats the player \"%s\" in other letter case, skipped", file.c_str(),
                      UTF_Narrow(same->name).c_str());
            continue;
        }
        // Every loaded profile gets version 1, whatever VER said.
        p.version = 1;
        PLAYER_Table[PLAYER_Count++] = p;
    }
    char16_t stored[PLAYER_NAME_SIZE * 2] = {};
    PlayerProfile* current = nullptr;
    // The buffer is two names long and the read is kept one unit short of it, so a terminator
    // always follows. The name is then cut to PLAYER_NAME_SIZE - 1 units before the lookup.
    if (REG_ReadWideString(kRegCurrent, stored, sizeof stored - sizeof(char16_t)) && stored[0]) {
        stored[PLAYER_NAME_SIZE - 1] = 0;
        current = PLAYER_IsFileName(stored) ? PLAYER_Find(stored) : nullptr;
        if (!current) LOG_Write("PLAYER_LoadAll : CurrentPlayer \"%s\" has no profile", UTF_Narrow(stored).c_str());
    }
    if (current) {
        // A stored current player is taken as it is; otherwise the first profile becomes current.
        // PLAYER_Apply then writes the current name back.
        PLAYER_Current = current;
    } else if (PLAYER_Count > 0) {
        PLAYER_SetCurrent(&PLAYER_Table[0]);
    }
    LOG_Write("PLAYER_LoadAll : %d players, current \"%s\"", PLAYER_Count,
              PLAYER_Current ? UTF_Narrow(PLAYER_Current->name).c_str() : "");
    // Applies the current player's sound settings and does nothing when there are no profiles.
    PLAYER_Apply();
}

bool PLAYER_Save(PlayerProfile* profile)
{
    // Null means the current player, and only profiles in the live table are saved.
    if (!profile) profile = PLAYER_Current;
    if (!profile || !InTable(profile)) return false;
    const std::string path = PLAYER_FilePath(profile->name);
    if (path.empty()) {
        LOG_Write("PLAYER_Save : \"%s\" cannot name a file, not saved", UTF_Narrow(profile->name).c_str());
        return false;
    }
    os::OS_MakeDir(PLAYER_Folder());
    // The whole text is built in memory before the file is touched, so a build that does not fit
    // leaves the old file as it was.
    TAG_BeginWrite(std::string(), kFileCapacity);   // built in memory; saved below
    TAG_WriteToken("VER");
    TAG_WriteInt(1);
    // Each token after the first carries its own newline, so each field sits on its own line.
    TAG_WriteToken("\nPUB");
    TAG_WriteInt(1);
    TAG_WriteToken("\nNAM");
    TAG_WriteString(profile->name);
    TAG_WriteToken("\nHTIPS");
    TAG_WriteBool(profile->hintTips != 0);
    TAG_WriteToken("\nVOLS");
    TAG_WriteFloat(profile->musicVolume, -1);
    TAG_WriteFloat(profile->soundVolume, -1);
    TAG_WriteToken("\nMUTE");
    TAG_WriteBool(profile->mute != 0);
    TAG_WriteToken("\nHIGH");
    for (int32_t b : profile->best) TAG_WriteInt(b);
    TAG_WriteToken("\nEND\n");
    // The writer drops everything after a write that did not fit: only a text ending in END is whole.
    const char* text = TAG_Text();
    const size_t len = TAG_TextLength();
    // The last five bytes must be a newline, END and a newline.
    if (!text || len < 5 || strcmp(text + len - 5, "\nEND\n") != 0) {
        TAG_Close();
        LOG_Write("PLAYER_Save : the profile does not fit %zu bytes, %s not saved", kFileCapacity, path.c_str());
        return false;
    }
    // Scrambling comes after the END check, which needs the plain text.
    TAG_Scramble();
    const bool saved = SAV_WriteFile(path, TAG_Text(), TAG_TextLength(), "PLAYER_Save");
    TAG_Close();
    return saved;
}

void PLAYER_Apply()
{
    if (!PLAYER_Current) return;
    SOUND_SetMute(PLAYER_Current->mute != 0);
    // The volumes the player chose on the options page come back with the player.
    SOUND_SetSoundVolume(PLAYER_Current->soundVolume);
    SOUND_SetMusicVolume(PLAYER_Current->musicVolume);
    // The current name is stored again for the next start.
    REG_WriteWideString(kRegCurrent, PLAYER_Current->name);
}

// Takes the next free slot and counts it at once, leaving the name for the caller to fill. Returns
// null when the table is full.
PlayerProfile* PLAYER_New()
{
    if (PLAYER_Count >= PLAYER_MAX) return nullptr;
    PlayerProfile* p = &PLAYER_Table[PLAYER_Count++];
    *p = PlayerProfile{};
    p->version = 1;
    return p;
}

void PLAYER_Remove(PlayerProfile* profile, bool deleteFile)
{
    // Profiles outside the live table, null included, are ignored.
    if (!InTable(profile)) return;
    if (deleteFile) {
        const std::string path = PLAYER_FilePath(profile->name);
        // A missing file is not an error; only a failed delete is logged.
        if (!path.empty() && os::OS_FileExists(path) && !os::OS_DeleteFile(path))
            LOG_Write("PLAYER_Remove : could not delete %s", path.c_str());
    }
    const int index = (int)(profile - PLAYER_Table);
    // Later entries shift down one slot, keeping their order.
    for (int i = index; i + 1 < PLAYER_Count; ++i) PLAYER_Table[i] = PLAYER_Table[i + 1];
    PLAYER_Table[--PLAYER_Count] = PlayerProfile{};
    // Current is cleared whichever profile went, since the entry it pointed at may now hold
    // another profile; the caller picks a new one.
    PLAYER_Current = nullptr;
    // Creating is cleared if it was the removed profile, or moved back one slot if it lay after
    // it.
    if (PLAYER_Creating == profile) PLAYER_Creating = nullptr;
    else if (PLAYER_Creating && PLAYER_Creating > profile) --PLAYER_Creating;
}

PlayerProfile* PLAYER_Find(const char16_t* name)
{
    // A null name means the current player.
    if (!name) return PLAYER_Current;
    for (int i = 0; i < PLAYER_Count; ++i)
        if (PLAYER_SameName(PLAYER_Table[i].name, name)) return &PLAYER_Table[i];
    return nullptr;
}

bool PLAYER_NameTaken(const PlayerProfile* profile)
{
    if (!profile) return false;
    for (int i = 0; i < PLAYER_Count; ++i)
        if (&PLAYER_Table[i] != profile && PLAYER_SameName(PLAYER_Table[i].name, profile->name)) return true;
    return false;
}

void PLAYER_NameFromLogin(const char* login, char16_t* buffer)
{
    std::fill(buffer, buffer + PLAYER_NAME_SIZE, u'\0');
    std::u16string wide;
    if (!login || !UTF_ToUtf16(login, &wide)) return;
    // The login is cut to 29 units before the checks.
    if (wide.size() > 29) wide.resize(29);   // 30 units with the terminator
    for (char16_t c : wide)
        if (!LANG_IsAllowedChar(c, false)) return;
    const size_t space = wide.find(u' ');
    // Only the part before the first space is kept: "ab cd" gives "ab".
    if (space != std::u16string::npos) wide.resize(space);
    CopyName(buffer, wide.c_str());
}

void PLAYER_DefaultName(char16_t* buffer) { PLAYER_NameFromLogin(os::OS_UserName().c_str(), buffer); }

void PLAYER_SetCurrent(PlayerProfile* profile)
{
    // A pointer outside the table is refused, while null clears the current player without
    // touching the registry.
    if (profile && !InTable(profile)) return;
    PLAYER_Current = profile;
    if (profile) REG_WriteWideString(kRegCurrent, profile->name);
}

void PLAYER_DeleteCurrent()
{
    if (!PLAYER_Current) return;
    LOG_Write("PLAYER_DeleteCurrent : \"%s\"", UTF_Narrow(PLAYER_Current->name).c_str());
    PLAYER_Remove(PLAYER_Current, true);
    // The first remaining profile becomes current; with none left, there is no current player.
    if (PLAYER_Count > 0) PLAYER_SetCurrent(&PLAYER_Table[0]);
}

void PLAYER_TidyName(char16_t* name)
{
    if (!name) return;
    const size_t n = Len16(name);
    size_t w = 0;
    for (size_t r = 0; r < n; ++r) {
        const bool space = name[r] == u' ';
        // Leading spaces and repeated spaces are dropped in place: "  a  b " becomes "a b ", with
        // its single trailing space kept.
        if (space && (w == 0 || name[w - 1] == u' ')) continue;
        name[w++] = name[r];
    }
    name[w] = 0;
}

int PLAYER_Best(int difficulty)
{
    // Difficulties 1 to 3 map to best[0] to best[2]. Any other difficulty, or no current player,
    // gives 0.
    if (!PLAYER_Current || difficulty < 1 || difficulty > 3) return 0;
    return PLAYER_Current->best[difficulty - 1];
}

void PLAYER_RaiseBest(int difficulty, int score)
{
    if (!PLAYER_Current || difficulty < 1 || difficulty > 3) return;
    int32_t& best = PLAYER_Current->best[difficulty - 1];
    // Only the best in memory is raised; PLAYER_Save writes it to the file.
    if (score > best) best = score;
}

const char* PLAYER_CurrentNameUtf8()
{
    // The returned pointer stays valid only until the next call.
    static std::string name;
    name = PLAYER_Current ? UTF_Narrow(PLAYER_Current->name) : std::string();
    return name.c_str();
}

// Hints are on when there is no current player or its hintTips is 0.
bool PLAYER_HintsOn() { return !PLAYER_Current || PLAYER_Current->hintTips == 0; }

void PLAYER_SaveOnLeavingPlay()
{
    if (PLAYER_Current) PLAYER_Save(PLAYER_Current);
}

void PLAYER_Shutdown()
{
    if (PLAYER_Current) PLAYER_Save(PLAYER_Current);
}
