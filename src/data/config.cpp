// data/config — folders, Config.txt, Settings.txt and the registry helpers.
//
// Both texts are read with the tagged-text reader: every key is searched from the start of the
// text, in any case, and its first occurrence counts. Settings.txt is written by the game, so a
// damaged value there (missing, not a number, a size of zero or less) is skipped instead of
// being taken as 0. It is saved through a temporary file and a rename, so a crash mid-save never
// leaves it cut short. The registry key lives in the OS layer's store; values are typed
// (DWORD, expandable string) and wide strings are kept in their decimal text form.
// Depends on data/tag, platform/os, core/settings (the values it fills), core/log and core/err
// (ST1).
#include "data/config.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "core/err.h"
#include "core/log.h"
#include "core/product.h"
#include "core/save.h"
#include "core/settings.h"
#include "data/config.h"
#include "data/tag.h"
#include "platform/os/os.h"


namespace {

constexpr uint32_t kWideTextSize = 4096;  // the decimal form of a wide string read back

bool g_regOpen = false;

std::string StripSlash(std::string dir)
{
    while (dir.size() > 1 && dir.back() == '/') dir.pop_back();
    return dir;
}

std::string Join(const std::string& dir, const char* name)
{
    if (!dir.empty() && dir.back() == '/') return dir + name;
    return dir + "/" + name;
}

bool CanRead(const std::string& path)
{
    FILE* f = fopen(path.c_str(), "rb");
    if (!f) return false;
    fclose(f);
    return true;
}

// The store rewrites its file atomically on every write: a failed write keeps the file (and the
// values in memory) as they were, and the log says which value was not saved and why.
bool RegSet(const char* name, os::RegType type, const void* data, uint32_t size)
{
    if (os::OS_RegSet(name, type, data, size)) return true;
    LOG_Write("REG_Write : could not save \"%s\" (%s); the registry keeps its previous values", name,
              os::OS_LastError().c_str());
    return false;
}

// A text that is missing is normal (false, quietly); one that is there but cannot be read (a
// folder, a device, no permission) is named in the log and left alone. Always false.
bool NotReadable(const std::string& path, const char* consequence)
{
    std::error_code ec;
    if (!std::filesystem::exists(std::filesystem::symlink_status(path, ec))) return false;
    const char* why = std::filesystem::is_directory(path, ec)      ? "is a folder"
                      : !std::filesystem::is_regular_file(path, ec) ? "is not a plain file"
                                                                    : "cannot be read";
    LOG_Write("%s %s; %s", path.c_str(), why, consequence);
    return false;
}

std::string ArchiveName()
{
    return std::string(APP_ProductName) + ".lmo";
}

// A window or screen size from Config.txt: a whole number from 1 to kSizeLimit. Anything else
// (no value, 0, negative, not a number) would make every full-screen start fail, so the size
// keeps its default and the ignored value is logged.
constexpr int kSizeLimit = 16384;

void ReadConfigSize(const char* text, const char* key, int* size)
{
    if (!TAG_FindTag(text, key)) return;
    char token[TAG_TOKEN_SIZE];
    const char* t = TAG_NextToken(token, sizeof token);
    if (t && *t != '#') {
        char* end = nullptr;
        long v = strtol(t, &end, 10);
        if (end != t && *end == '\0' && v >= 1 && v <= kSizeLimit) {
            *size = (int)v;
            return;
        }
    }
    LOG_Write("Config.txt : #%s(%s) is not a size from 1 to %d; ignored, %d kept", key,
              t && *t != '#' ? t : "", kSizeLimit, *size);
}

std::string g_regNote;   // what REG_Create had to say before the log was open

} // namespace

// ---- Folders ----

void APP_FindInstallDir()
{
    const std::string archive = ArchiveName();
    std::string cwd = StripSlash(os::OS_CurrentDir());
    if (cwd.empty()) cwd = ".";
    if (CanRead(Join(cwd, archive.c_str()))) {
        APP_InstallDir = cwd;
        return;
    }
    // Started from elsewhere: the archives sit beside the program itself (a build folder), or
    // in share/zandor beside its bin folder (an installed copy: /usr/bin/zandor reads
    // /usr/share/zandor; the folder is named without ".." so the log shows where it is).
    std::string exe = StripSlash(os::OS_ExecutableDir());
    if (!exe.empty() && CanRead(Join(exe, archive.c_str()))) {
        APP_InstallDir = exe;
        return;
    }
    size_t cut = exe.rfind('/');
    if (cut != std::string::npos) {
        std::string shared = exe.substr(0, cut) + "/share/zandor";
        if (CanRead(Join(shared, archive.c_str()))) {
            APP_InstallDir = shared;
            return;
        }
    }
    APP_InstallDir = ".";
}

void APP_FindDataDir()
{
    std::string base = StripSlash(os::OS_AppDataDir());
    if (base.empty()) {
        APP_DataDir = APP_InstallDir;
        return;
    }
    std::string maker = Join(base, APP_MakerName);
    os::OS_MakeDir(maker);
    std::string dir = Join(maker, APP_ProductName);
    os::OS_MakeDir(dir);
    if (CanRead(Join(dir, "Settings.txt"))) {
        APP_DataDir = dir;
        return;
    }
    // First run, or a folder we cannot use: prove it writable with a throw-away file.
    std::string probe = Join(dir, APP_ProductName);
    FILE* f = fopen(probe.c_str(), "wb");
    if (f) {
        fclose(f);
        os::OS_DeleteFile(probe);
        APP_DataDir = dir;
        return;
    }
    APP_DataDir = APP_InstallDir;
}

// ---- Config.txt and Settings.txt ----

// #HISCOREURL("http://host:port"): another score server, for tests. Only a plain http(s)
// address of printable ASCII without spaces or quotes is taken; a trailing slash is dropped.
static void ReadHiScoreSite()
{
    char16_t wide[256] = {};
    if (!TAG_ReadString(wide, 256)) {
        LOG_Write("Config.txt : HISCOREURL needs a quoted address; ignored");
        return;
    }
    std::string site;
    bool plain = true;
    for (const char16_t* c = wide; *c; ++c) {
        if (*c <= 0x20 || *c >= 0x7F || *c == '"' || *c == '\'' || *c == '\\') plain = false;
        site += (char)(*c & 0x7F);
    }
    while (!site.empty() && site.back() == '/') site.pop_back();
    const bool web = site.rfind("http://", 0) == 0 || site.rfind("https://", 0) == 0;
    if (!plain || !web || site.size() >= sizeof CFG_HiScoreSite || site.find('?') != std::string::npos ||
        site.find('#') != std::string::npos) {
        LOG_Write("Config.txt : HISCOREURL(\"%s\") is not a plain http:// or https:// address; ignored", site.c_str());
        return;
    }
    std::memcpy(CFG_HiScoreSite, site.c_str(), site.size() + 1);
    LOG_Write("Config.txt : high scores go to %s", CFG_HiScoreSite);
}

bool CFG_ReadConfig()
{
    const std::string path = Join(APP_InstallDir, "Config.txt");
    char* text = TAG_LoadFile(path, nullptr);
    if (!text) return NotReadable(path, "the default switches are used");
    CFG_ReadConfigText(text);
    TAG_FreeFile(text);
    return true;
}

void CFG_ReadConfigText(const char* text)
{
    ReadConfigSize(text, "WIDTH", &CFG_Width);
    ReadConfigSize(text, "HEIGHT", &CFG_Height);
    if (TAG_FindTag(text, "WINDOWED")) CFG_Windowed = 1;
    if (TAG_FindTag(text, "TESTFORHOLES")) CFG_TestForHoles = 1;
    if (TAG_FindTag(text, "MUTE")) CFG_Mute = 1;
    if (TAG_FindTag(text, "NOSOUND")) CFG_NoSound = 1;
    if (TAG_FindTag(text, "XOFFSET")) CFG_XOffset = TAG_ReadInt();
    if (TAG_FindTag(text, "YOFFSET")) CFG_YOffset = TAG_ReadInt();
    if (TAG_FindTag(text, "LOGMEM")) CFG_LogMem = 1;
    if (TAG_FindTag(text, "PLAYARCADE")) {
        int d = TAG_ReadInt();
        if (d >= 1 && d <= 3) CFG_PlayArcade = d;
        else LOG_Write("Config.txt : PLAYARCADE(%d) is not a difficulty from 1 to 3; ignored", d);
    }
    if (TAG_FindTag(text, "SPLASH")) {
        int v = 0;
        if (TAG_TryReadInt(&v) && (v == 0 || v == 1)) CFG_Splash = v;
        else LOG_Write("Config.txt : SPLASH needs 0 (never) or 1 (always); ignored");
    }
    if (TAG_FindTag(text, "SHOWPAGE")) {
        char name[64] = "";
        TAG_NextToken(name, sizeof name);
        if (std::strlen(name) > 3 && std::strlen(name) < sizeof CFG_ShowPage && name[3] == '_')
            std::memcpy(CFG_ShowPage, name, std::strlen(name) + 1);
        else LOG_Write("Config.txt : SHOWPAGE(%s) is not a page name; ignored", name);
    }
    if (TAG_FindTag(text, "HISCOREURL")) ReadHiScoreSite();

    if (CFG_Width == 1024 && CFG_Height == 768) {
        int w = 0, h = 0;
        os::OS_GetDesktopSize(&w, &h);
        if (w < 1024 || h < 768) {
            CFG_Width = 800;
            CFG_Height = 600;
            LOG_Write("Config.txt : 1024 x 768 does not fit the %d x %d desktop; 800 x 600 used", w, h);
        }
    }
    TAG_Close();
}

bool CFG_ReadSettings()
{
    const std::string path = Join(APP_DataDir, "Settings.txt");
    char* text = TAG_LoadFile(path, nullptr);
    if (!text) return NotReadable(path, "the display mode is chosen afresh");
    CFG_ReadSettingsText(text);
    TAG_FreeFile(text);
    return true;
}

void CFG_ReadSettingsText(const char* text)
{
    int v = 0;
    if (TAG_FindTag(text, "WINDOWED") && TAG_TryReadInt(&v)) CFG_Windowed = v != 0;
    if (TAG_FindTag(text, "WIDTH") && TAG_TryReadInt(&v) && v > 0) CFG_Width = v;
    if (TAG_FindTag(text, "HEIGHT") && TAG_TryReadInt(&v) && v > 0) CFG_Height = v;
    TAG_Close();
}

bool CFG_SaveSettings()
{
    char text[128];
    int n = snprintf(text, sizeof text, "#WINDOWED(%d)\n#WIDTH(%d)\n#HEIGHT(%d)\n", CFG_Windowed ? 1 : 0,
                     CFG_Width, CFG_Height);
    if (n < 0 || (size_t)n >= sizeof text ||
        !SAV_WriteFile(Join(APP_DataDir, "Settings.txt"), text, (size_t)n, "CFG_SaveSettings")) {
        return ERR_Fatal("Unable To Save Settings : ST1");
    }
    return true;
}

// ---- Registry ----

bool REG_Create(const char* keyPath)
{
    g_regOpen = keyPath && os::OS_RegOpen(keyPath);
    std::string reason;
    std::string aside = g_regOpen ? os::OS_RegSetAside(&reason) : std::string();
    if (!aside.empty()) {
        g_regNote = "REG_Create : the registry file could not be used (" + reason + "); kept as \"" + aside +
                    "\", starting from the defaults";
        REG_LogPendingNote();
    }
    if (!g_regOpen) {
        LOG_Write("REG_Create : Could not create a registry key in HKEY_CURRENT_USER : %s", keyPath ? keyPath : "");
        return false;
    }
    return true;
}

void REG_LogPendingNote()
{
    if (g_regNote.empty() || !LOG_IsOpen()) return;
    LOG_Write("%s", g_regNote.c_str());
    g_regNote.clear();
}

bool REG_ReadInt(const char* name, int* out)
{
    if (!g_regOpen || !name || !out) return false;
    uint32_t value = 0;
    uint32_t size = sizeof value;
    os::RegType type = os::REG_TYPE_DWORD;
    if (!os::OS_RegGet(name, &type, &value, &size)) return false;
    *out = (int)value;
    return true;
}

bool REG_WriteInt(const char* name, int value)
{
    if (!g_regOpen || !name) return false;
    uint32_t v = (uint32_t)value;
    return RegSet(name, os::REG_TYPE_DWORD, &v, sizeof v);
}

bool REG_ReadBool(const char* name, uint8_t* out)
{
    int value = 0;
    if (!out || !REG_ReadInt(name, &value)) return false;
    *out = value != 0;
    return true;
}

bool REG_WriteBool(const char* name, bool flag)
{
    return REG_WriteInt(name, flag ? 1 : 0);
}

bool REG_ReadData(const char* name, void* buffer, uint32_t limit)
{
    if (!g_regOpen || !name || !buffer) return false;
    uint32_t size = limit;
    os::RegType type = os::REG_TYPE_BINARY;
    return os::OS_RegGet(name, &type, buffer, &size);
}

bool REG_WriteString(const char* name, const char* text)
{
    if (!g_regOpen || !name || !text) return false;
    return RegSet(name, os::REG_TYPE_EXPAND_SZ, text, (uint32_t)strlen(text) + 1);
}

bool REG_ReadWideString(const char* name, char16_t* out, uint32_t byteLimit)
{
    if (!g_regOpen || !name || !out) return false;
    const size_t units = byteLimit / sizeof(char16_t);
    if (units == 0) return false;
    char text[kWideTextSize + 1];
    uint32_t size = kWideTextSize;
    os::RegType type = os::REG_TYPE_EXPAND_SZ;
    if (!os::OS_RegGet(name, &type, text, &size)) return false;
    text[size < kWideTextSize ? size : kWideTextSize] = 0;
    if (!text[0]) return false;

    // A count that the caller's buffer cannot hold (or a negative one) is refused, not cut.
    char* end = nullptr;
    long count = strtol(text, &end, 10);
    if (end == text || count < 0 || (size_t)count >= units) return false;
    const char* p = text;
    for (long i = 0; i < count; i++) {
        p = strchr(p, ' ');
        if (!p) return false;
        p++;
        out[i] = (char16_t)strtol(p, nullptr, 10);
    }
    out[count] = 0;
    return true;
}

bool REG_WriteWideString(const char* name, const char16_t* text)
{
    std::string form;
    size_t count = 0;
    for (const char16_t* p = text; p && *p; p++) count++;
    form = std::to_string(count);
    for (size_t i = 0; i < count; i++) {
        form += ' ';
        form += std::to_string((int)text[i]);
    }
    return REG_WriteString(name, form.c_str());
}
