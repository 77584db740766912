// Settings: the install and data folders, Config.txt and Settings.txt keys, the atomic save,
// bad input in every file, and the registry helpers with the wide-string text form.
#include <gtest/gtest.h>

#include <unistd.h>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "core/appflags.h"
#include "core/log.h"
#include "core/settings.h"
#include "data/config.h"
#include "platform/os/os.h"

namespace fs = std::filesystem;

namespace {

// Puts every switch back to the value the tests expect when nothing is read: 800 x 600, full
// screen, all flags and offsets 0, and CFG_Splash -1, which is what an absent or unusable #SPLASH
// leaves.
void ResetConfig()
{
    CFG_Width = 800;
    CFG_Height = 600;
    CFG_Windowed = 0;
    CFG_TestForHoles = 0;
    CFG_Mute = 0;
    CFG_NoSound = 0;
    CFG_XOffset = 0;
    CFG_YOffset = 0;
    CFG_LogMem = 0;
    CFG_PlayArcade = 0;
    CFG_Splash = -1;
}

// Whole file as raw bytes; a missing file yields an empty string.
std::string ReadFile(const fs::path& path)
{
    std::ifstream f(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(f), {});
}

// Creates the parent folders first, then truncates and writes in binary so zero bytes and line
// feeds pass unchanged.
void WriteFile(const fs::path& path, const std::string& bytes)
{
    fs::create_directories(path.parent_path());
    std::ofstream f(path, std::ios::binary);
    f << bytes;
}

// Fixed junk: every byte value, zeros included, from a small generator.
std::string Junk(size_t size)
{
    std::string s(size, '\0');
    uint32_t x = 12345;
    for (char& c : s) {
        // A linear congruential step from a fixed seed; each byte is bits 16 to 23 of the new
        // state, so every run gets the same bytes.
        x = x * 1103515245u + 12345u;
        c = (char)(x >> 16);
    }
    return s;
}

// Install and data folders of their own for every test; defaults restored around it.
class Settings : public testing::Test {
protected:
    void SetUp() override
    {
        // A root under HOME named after the running test, wiped first so files from an earlier run
        // cannot change the result.
        root_ = fs::path(getenv("HOME")) / ("settings-" + std::string(testing::UnitTest::GetInstance()->current_test_info()->name()));
        fs::remove_all(root_);
        fs::create_directories(root_ / "install");
        fs::create_directories(root_ / "data");
        savedInstall_ = APP_InstallDir;
        savedData_ = APP_DataDir;
        APP_InstallDir = (root_ / "install").string();
        APP_DataDir = (root_ / "data").string();
        ResetConfig();
        // A desktop large enough that a 1024 x 768 request passes the screen check unless a case
        // shrinks it.
        os::FAKE_SetDesktopSize(1920, 1080);
    }
    void TearDown() override
    {
        ResetConfig();
        APP_InstallDir = savedInstall_;
        APP_DataDir = savedData_;
        // A failed save sets APP_Quit to 1, so it is cleared for the next test.
        APP_Quit = 0;
        fs::remove_all(root_);
    }
    // Config.txt is read from the install folder and Settings.txt from the data folder.
    fs::path Config() const { return root_ / "install" / "Config.txt"; }
    fs::path SettingsFile() const { return root_ / "data" / "Settings.txt"; }

    fs::path root_;
    std::string savedInstall_, savedData_;
};

} // namespace

TEST_F(Settings, ConfigKeys)
{
    struct Case {
        const char* text; int deskW, deskH;
        int width, height; uint8_t windowed, holes, mute, nosound; int x, y; uint8_t logmem;
    };
    // Keys match in any case (#width is read); 1024 x 768 is kept only if the desktop holds both
    // sides, so 1024 x 600 still falls back to 800 x 600.
    const Case cases[] = {
        {"#width(1024)\n#HEIGHT(768)\n", 800, 600, 800, 600, 0, 0, 0, 0, 0, 0, 0},     // too big for the screen
        {"#width(1024)\n#HEIGHT(768)\n", 1024, 600, 800, 600, 0, 0, 0, 0, 0, 0, 0},
        {"#width(1024)\n#HEIGHT(768)\n", 1920, 1080, 1024, 768, 0, 0, 0, 0, 0, 0, 0},
        {"#WIDTH(1280)\n#HEIGHT(768)\n", 800, 600, 1280, 768, 0, 0, 0, 0, 0, 0, 0},    // only 1024 x 768 is checked
        {"#WIDTH()\n#HEIGHT(700)\n", 1920, 1080, 800, 700, 0, 0, 0, 0, 0, 0, 0},      // no size: the default stays
        {"#WIDTH(640) #WIDTH(1280)", 1920, 1080, 640, 600, 0, 0, 0, 0, 0, 0, 0},      // first occurrence wins
        {"#WINDOWED(0)\n#MUTE\n#nosound\n#TestForHoles\n#LOGMEM(0)\n#XOFFSET(-20)\n#YOFFSET(35)\n", 1920, 1080,
         800, 600, 1, 1, 1, 1, -20, 35, 1},                                          // presence ignores values
        {"", 1920, 1080, 800, 600, 0, 0, 0, 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        ResetConfig();
        WriteFile(Config(), c.text);
        // The screen check reads the desktop size, so it is set before each read.
        os::FAKE_SetDesktopSize(c.deskW, c.deskH);
        // An existing file, even an empty one, reads as success.
        EXPECT_TRUE(CFG_ReadConfig());
        EXPECT_EQ(CFG_Width, c.width);
        EXPECT_EQ(CFG_Height, c.height);
        EXPECT_EQ(CFG_Windowed, c.windowed);
        EXPECT_EQ(CFG_TestForHoles, c.holes);
        EXPECT_EQ(CFG_Mute, c.mute);
        EXPECT_EQ(CFG_NoSound, c.nosound);
        EXPECT_EQ(CFG_XOffset, c.x);
        EXPECT_EQ(CFG_YOffset, c.y);
        EXPECT_EQ(CFG_LogMem, c.logmem);
    }
}

// A size that no display mode can take (none, 0, negative, not a number) would make every
// full-screen start fatal: it keeps the default, and the ignored line is logged. The 1024 x 768
// fallback on a small desktop says what was asked for and what is used.
TEST_F(Settings, UnusableConfigSizesKeepTheDefaultAndAreLogged)
{
    struct Case { const char* text; int width, height; const char* logged; };
    // A value after a space works like one in parentheses (#WIDTH 640 gives 640 and logs nothing);
    // a key with no value is logged as empty parentheses.
    const Case cases[] = {
        {"#WIDTH\n#HEIGHT(700)\n", 800, 700, "#WIDTH() is not a size"},
        {"#WIDTH(0)\n", 800, 600, "#WIDTH(0) is not a size"},
        {"#HEIGHT(-480)\n", 800, 600, "#HEIGHT(-480) is not a size"},
        {"#WIDTH(wide)\n#HEIGHT(480)", 800, 480, "#WIDTH(wide) is not a size"},
        {"#WIDTH(640x)\n", 800, 600, "#WIDTH(640x) is not a size"},
        {"#WIDTH(99999999999)\n", 800, 600, "#WIDTH(99999999999) is not a size"},
        {"#WIDTH 640\n#HEIGHT 480\n", 640, 480, nullptr},
        {"#width(1024)\n#HEIGHT(768)\n", 800, 600, "1024 x 768 does not fit the 1000 x 700 desktop; 800 x 600 used"},
    };
    // Smaller than 1024 x 768 on both sides, so the last case takes the fallback.
    os::FAKE_SetDesktopSize(1000, 700);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        ResetConfig();
        WriteFile(Config(), c.text);
        // Each case opens the log anew in the data folder and closes it before Log.txt is read.
        LOG_ResetForTests();
        APP_DataDir = (root_ / "data").string();
        LOG_Open();
        EXPECT_TRUE(CFG_ReadConfig());
        LOG_Close(false);
        EXPECT_EQ(CFG_Width, c.width);
        EXPECT_EQ(CFG_Height, c.height);
        const std::string log = ReadFile(root_ / "data" / "Log.txt");
        if (c.logged) {
            EXPECT_NE(log.find(c.logged), std::string::npos) << log;
        } else {
            // With nothing wrong, no line naming Config.txt is logged.
            EXPECT_EQ(log.find("Config.txt :"), std::string::npos) << log;
        }
    }
}

TEST_F(Settings, PlayArcadeSwitchTakesOnlyADifficulty)
{
    // Only difficulties 1 to 3 are kept; 0, out-of-range values and a bare key leave 0.
    const struct { const char* text; int value; } cases[] = {
        {"#PLAYARCADE(1)\n", 1},
        {"#WINDOWED\n#playarcade(3)\n", 3},
        {"#PLAYARCADE(2) #PLAYARCADE(1)", 2},   // first occurrence wins
        {"#PLAYARCADE(0)\n", 0},
        {"#PLAYARCADE(7)\n", 0},
        {"#PLAYARCADE(-2)\n", 0},
        {"#PLAYARCADE\n", 0},
        {"#WINDOWED\n", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        ResetConfig();
        WriteFile(Config(), c.text);
        EXPECT_TRUE(CFG_ReadConfig());
        EXPECT_EQ(CFG_PlayArcade, c.value);
    }
}

TEST_F(Settings, SplashSwitchTakesOnlyNeverOrAlways)
{
    // Only 0 and 1 are taken; any other value, a bare key, another key or no key leaves -1.
    const struct { const char* text; int value; } cases[] = {
        {"#SPLASH(0)\n", 0}, {"#WINDOWED\n#splash(1)\n", 1}, {"#SPLASH(2)\n", -1},
        {"#SPLASH\n", -1},   {"#NOSPLASH\n", -1},           {"#WINDOWED\n", -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        ResetConfig();
        WriteFile(Config(), c.text);
        EXPECT_TRUE(CFG_ReadConfig());
        EXPECT_EQ(CFG_Splash, c.value);
    }
}

TEST_F(Settings, SettingsOverrideConfigWithoutTheScreenCheck)
{
    // Neither file exists, so both reads return false and the defaults stay.
    EXPECT_FALSE(CFG_ReadConfig());  // no Config.txt: defaults stay
    EXPECT_FALSE(CFG_ReadSettings());
    EXPECT_EQ(CFG_Width, 800);
    EXPECT_EQ(CFG_Height, 600);

    os::FAKE_SetDesktopSize(800, 600);
    WriteFile(Config(), "#WIDTH(1024)\n#HEIGHT(768)\n#WINDOWED\n");
    WriteFile(SettingsFile(), "#WINDOWED(0)\n#WIDTH(1024)\n#HEIGHT(768)\n");
    // Config.txt asks for 1024 x 768 on an 800 x 600 desktop and falls back to 800, while the bare
    // #WINDOWED turns windowed mode on.
    CFG_ReadConfig();
    EXPECT_EQ(CFG_Width, 800);
    EXPECT_EQ(CFG_Windowed, 1);
    // Settings.txt takes 1024 x 768 without the desktop check and switches windowed mode back off.
    EXPECT_TRUE(CFG_ReadSettings());
    EXPECT_EQ(CFG_Width, 1024);
    EXPECT_EQ(CFG_Height, 768);
    EXPECT_EQ(CFG_Windowed, 0);

    // Only what is present changes.
    WriteFile(SettingsFile(), "#windowed(2)\n");
    EXPECT_TRUE(CFG_ReadSettings());
    // A non-zero value is stored as 1, and keys missing from the file keep their earlier values.
    EXPECT_EQ(CFG_Windowed, 1);
    EXPECT_EQ(CFG_Width, 1024);
}

TEST_F(Settings, SaveWritesThreeLinesAndReplacesTheFileWhole)
{
    // Longer than the three lines the save writes, so a save that overwrote in place would leave
    // its tail.
    WriteFile(SettingsFile(), "an older, longer file that must not leave a tail behind\n");
    CFG_Windowed = 7;  // any non-zero flag is written as 1
    CFG_Width = 1280;
    CFG_Height = 720;
    ASSERT_TRUE(CFG_SaveSettings());
    EXPECT_EQ(ReadFile(SettingsFile()), "#WINDOWED(1)\n#WIDTH(1280)\n#HEIGHT(720)\n");
    std::vector<std::string> names;
    // Only Settings.txt remains in the data folder, so the save's temporary file is gone.
    for (auto& e : fs::directory_iterator(root_ / "data")) names.push_back(e.path().filename().string());
    EXPECT_EQ(names, std::vector<std::string>{"Settings.txt"});

    ResetConfig();
    ASSERT_TRUE(CFG_ReadSettings());
    EXPECT_EQ(CFG_Windowed, 1);
    EXPECT_EQ(CFG_Width, 1280);
    EXPECT_EQ(CFG_Height, 720);
    // A successful save leaves APP_Quit untouched.
    EXPECT_EQ(APP_Quit, 0);

    // A data folder that cannot hold files (it sits under a plain file) raises ST1.
    WriteFile(root_ / "plain", "x");
    // The folder cannot be made under a plain file, so the save has nowhere to write.
    APP_DataDir = (root_ / "plain" / "sub").string();
    EXPECT_FALSE(CFG_SaveSettings());
    EXPECT_EQ(APP_Quit, 1);
}

TEST_F(Settings, BadFilesKeepTheDefaultsAndAreLeftAlone)
{
    // 10 MB of junk, and the same length of 'x' with #MUTE after it, so Config.txt is shown to be
    // read to its end at that size.
    const std::string big = Junk(10 * 1024 * 1024);
    const std::string longText = std::string(10 * 1024 * 1024, 'x') + " #MUTE";
    struct Case { const char* name; std::string bytes; bool configMute; };
    const Case cases[] = {
        {"empty", "", false},
        {"junk", Junk(4096), false},
        {"10 MB of junk", big, false},
        {"10 MB then a key", longText, true},
        {"unbalanced", "((((#)))((", false},
        {"cut short", "#WINDOWED(", false},
        {"keys without values", "#WINDOWED #WIDTH #HEIGHT", false},
        {"values that are not numbers", "#WINDOWED(yes)#WIDTH(wide)#HEIGHT(1e3)", false},
        {"sizes of zero or less", "#WIDTH(0)\n#HEIGHT(-600)\n", false},
        {"a zero byte ends the text", std::string("\0#WIDTH(5)#MUTE", 15), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ResetConfig();
        WriteFile(SettingsFile(), c.bytes);
        // The return value is not checked; only that bad bytes change nothing.
        CFG_ReadSettings();
        EXPECT_EQ(CFG_Width, 800);
        EXPECT_EQ(CFG_Height, 600);
        EXPECT_EQ(CFG_Windowed, 0);
        // Reading never rewrites the file, even when the bytes are unusable.
        EXPECT_EQ(ReadFile(SettingsFile()), c.bytes);  // reading never rewrites

        ResetConfig();
        WriteFile(Config(), c.bytes);
        // The same bytes as Config.txt: only "10 MB then a key" sets mute, and no other switch
        // moves.
        CFG_ReadConfig();
        EXPECT_EQ(CFG_Mute, c.configMute);
        EXPECT_EQ(CFG_NoSound, 0);
        EXPECT_EQ(CFG_LogMem, 0);
        EXPECT_EQ(CFG_XOffset, 0);
        EXPECT_EQ(ReadFile(Config()), c.bytes);
    }
}

TEST_F(Settings, InstallFolderIsWhereTheArchiveIs)
{
    const fs::path saved = fs::current_path();
    // The install search looks in the current folder, so it is moved into the test's install
    // folder and restored at the end.
    fs::current_path(root_ / "install");

    APP_FindInstallDir();
    // With no archive here or beside the program, the install folder is the relative ".".
    EXPECT_EQ(APP_InstallDir, ".");  // no archive here or beside the program

    WriteFile(root_ / "install" / "Zandor.lmo", "LMO");
    APP_FindInstallDir();
    // With the archive in the current folder, the install folder is its absolute path without a
    // trailing slash.
    EXPECT_EQ(APP_InstallDir, os::OS_CurrentDir());
    EXPECT_NE(APP_InstallDir.back(), '/');

    // Started from another folder: the archive beside the program is found.
    fs::current_path(root_);
    const fs::path exeArchive = fs::path(os::OS_ExecutableDir()) / "Zandor.lmo";
    // Runs only when no archive already sits beside the program, so an existing one is never
    // removed.
    if (!fs::exists(exeArchive)) {
        WriteFile(exeArchive, "LMO");
        APP_FindInstallDir();
        EXPECT_EQ(fs::path(APP_InstallDir), fs::path(os::OS_ExecutableDir()));
        fs::remove(exeArchive);
    }
    fs::current_path(saved);
}

TEST_F(Settings, DataFolderUnderTheUsersAppDataOrTheInstallFolder)
{
    const char* oldXdg = getenv("XDG_DATA_HOME");
    // Copied, since setenv below may change the string that getenv returned.
    const std::string savedXdg = oldXdg ? oldXdg : "";

    setenv("XDG_DATA_HOME", (root_ / "xdg").c_str(), 1);
    APP_FindDataDir();
    // The data folder is made under XDG_DATA_HOME along the two folder names shown.
    const fs::path expected = root_ / "xdg" / "Taglum Games" / "Zandor";
    EXPECT_EQ(fs::path(APP_DataDir), expected);
    EXPECT_TRUE(fs::is_directory(expected));
    EXPECT_FALSE(fs::exists(expected / "Zandor"));  // the write probe is cleaned up
    WriteFile(expected / "Settings.txt", "#WIDTH(1024)");
    // Found again once it holds files, at the same path.
    APP_FindDataDir();
    EXPECT_EQ(fs::path(APP_DataDir), expected);

    // Nowhere to make the folder: the install folder takes the per-user files.
    WriteFile(root_ / "plain", "x");
    // XDG_DATA_HOME is now a plain file, so no folder can be made below it.
    setenv("XDG_DATA_HOME", (root_ / "plain").c_str(), 1);
    APP_FindDataDir();
    EXPECT_EQ(APP_DataDir, APP_InstallDir);

    // Restores the variable, or removes it if it was not set before.
    if (oldXdg) setenv("XDG_DATA_HOME", savedXdg.c_str(), 1);
    else unsetenv("XDG_DATA_HOME");
}

namespace {

// The registry key opened for every test (the store lives in the test HOME).
class Registry : public testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(REG_Create(REG_KEY_PATH)); }

    // Reads the stored text into a zeroed buffer one byte shorter than its size so it stays
    // terminated; "<missing>" marks a failed read.
    static std::string Raw(const char* name)
    {
        char buf[256] = {};
        if (!REG_ReadData(name, buf, sizeof buf - 1)) return "<missing>";
        return buf;
    }
};

} // namespace

TEST_F(Registry, WideStringTextForm)
{
    struct Case { std::u16string text; const char* stored; };
    // Stored as the count of UTF-16 units, then each unit in decimal: "Abc" is 3, then 65, 98 and
    // 99; the empty string is just "0".
    const Case cases[] = {
        {u"", "0"},
        {u"Abc", "3 65 98 99"},
        {u"Zo\u00eb \u4e2d", "5 90 111 235 32 20013"},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(REG_WriteWideString("CurrentPlayer", c.text.c_str()));
        EXPECT_EQ(Raw("CurrentPlayer"), c.stored);
        char16_t out[32];
        out[0] = u'?';
        // The limit is in bytes: 32 units give 64; out[0] is set first so a read that wrote
        // nothing would show.
        ASSERT_TRUE(REG_ReadWideString("CurrentPlayer", out, sizeof out));
        EXPECT_EQ(std::u16string(out), c.text);
    }
}

TEST_F(Registry, BadWideStringsFailWithoutOverrunningTheBuffer)
{
    // limit is in bytes, so 8 bytes hold four units: "Abc" plus its zero fits, four characters do
    // not.
    struct Case { const char* stored; uint32_t limit; bool ok; std::u16string text; };
    const Case cases[] = {
        {"2 65 66", 16, true, u"AB"},
        {"3 65 98 99", 8, true, u"Abc"},        // exactly fits with its zero
        {"4 65 66 67 68", 8, false, u""},       // one too many for the caller's buffer
        {"", 16, false, u""},
        {"3 65 98", 16, false, u""},            // ends before the count
        {"-1 65", 16, false, u""},
        {"abc", 16, false, u""},
        {"99999999999 1", 16, false, u""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored);
        ASSERT_TRUE(REG_WriteString("CurrentPlayer", c.stored));
        char16_t out[16];
        // Filled with 0x7777 so any unit written past the limit shows up.
        for (char16_t& u : out) u = 0x7777;
        EXPECT_EQ(REG_ReadWideString("CurrentPlayer", out, c.limit), c.ok);
        if (c.ok) { EXPECT_EQ(std::u16string(out), c.text); }
        // Units from limit / 2 on must be untouched even on success; a limit of 8 leaves out[4] to
        // out[15] unwritten.
        for (size_t i = c.limit / 2; i < 16; i++) EXPECT_EQ(out[i], 0x7777) << i;
    }
    char16_t out[4] = {u'x', 0};
    // A missing value fails and leaves the buffer as it was.
    EXPECT_FALSE(REG_ReadWideString("NoSuchValue", out, sizeof out));
    EXPECT_EQ(out[0], u'x');
}

TEST_F(Registry, IntsAndBools)
{
    int v = 0;
    ASSERT_TRUE(REG_WriteInt("Number", -123456));
    ASSERT_TRUE(REG_ReadInt("Number", &v));
    EXPECT_EQ(v, -123456);

    uint8_t flag = 9;
    ASSERT_TRUE(REG_WriteInt("Number", 5));
    // Any non-zero int reads back as 1.
    ASSERT_TRUE(REG_ReadBool("Number", &flag));
    EXPECT_EQ(flag, 1);
    ASSERT_TRUE(REG_WriteBool("Number", false));
    ASSERT_TRUE(REG_ReadInt("Number", &v));
    EXPECT_EQ(v, 0);
    ASSERT_TRUE(REG_WriteBool("Flag", true));
    ASSERT_TRUE(REG_ReadInt("Flag", &v));
    EXPECT_EQ(v, 1);

    flag = 9;
    v = 77;
    EXPECT_FALSE(REG_ReadBool("Missing", &flag));
    EXPECT_FALSE(REG_ReadInt("Missing", &v));
    EXPECT_EQ(flag, 9);
    EXPECT_EQ(v, 77);

    // Without an open key every call fails and the readers keep their defaults.
    EXPECT_FALSE(REG_Create(nullptr));
    EXPECT_FALSE(REG_ReadInt("Flag", &v));
    EXPECT_FALSE(REG_WriteInt("Flag", 1));
    EXPECT_EQ(v, 77);
}

// A store file that cannot be read (here a folder in its place) or that is larger than any
// store we write is not taken as empty: the next write would replace it and lose the player.
// It is renamed beside itself, logged, and the key starts from the defaults.
TEST_F(Registry, UnusableStoreIsKeptAsideAndLogged)
{
    const std::string path = os::OS_RegFilePath();
    ASSERT_FALSE(path.empty());
    const std::string good = "expand_sz\tCurrentPlayer\t3120363520363600\n";   // "1 65 66"
    struct Case { const char* name; bool folder; size_t size; const char* why; };
    // A folder in the store's place, and a file past the 16 MiB limit named in the log.
    const Case cases[] = {
        {"a folder", true, 0, "not a plain file"},
        {"17 MiB", false, 17u << 20, "larger than 16 MiB"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(path);
        // Earlier set-aside copies are removed, then ".bad" is written again below, so the new one
        // must go to ".bad2".
        for (const char* old : {".bad", ".bad2"}) fs::remove_all(path + old);
        if (c.folder) {
            fs::create_directories(path);
            WriteFile(fs::path(path) / "inside", good);
        } else {
            WriteFile(path, good);
            // resize_file pads with zero bytes up to 17 MiB.
            fs::resize_file(path, c.size);   // a valid first line, then zeros
        }
        WriteFile(path + ".bad", "an earlier bad file");   // never overwritten
        const std::string logDir = fs::path(path).parent_path().string();
        const std::string savedData = APP_DataDir;
        // The log opens in the store's folder, so Log.txt lands beside it.
        APP_DataDir = logDir;
        LOG_ResetForTests();
        LOG_Open();
        ASSERT_TRUE(REG_Create(REG_KEY_PATH));
        char16_t name[32] = {u'x', 0};
        // The bad store's valid first line is not loaded.
        EXPECT_FALSE(REG_ReadWideString("CurrentPlayer", name, sizeof name));   // the defaults
        ASSERT_TRUE(REG_WriteInt("Number", 3));    // a write makes a new store ...
        EXPECT_TRUE(fs::is_regular_file(path));
        EXPECT_EQ(ReadFile(path + ".bad"), "an earlier bad file");
        if (c.folder) {                            // ... and the bad one is kept whole beside it
            EXPECT_EQ(ReadFile(fs::path(path + ".bad2") / "inside"), good);
        } else {
            // The set-aside copy keeps its full size.
            EXPECT_EQ(fs::file_size(path + ".bad2"), c.size);
        }
        LOG_Close(false);
        const std::string log = ReadFile(fs::path(logDir) / "Log.txt");
        EXPECT_NE(log.find(std::string("REG_Create : the registry file could not be used (") + c.why +
                           "); kept as \"" + path + ".bad2\""), std::string::npos) << log;
        APP_DataDir = savedData;
        fs::remove_all(path + ".bad");
        fs::remove_all(path + ".bad2");
    }
}

// Set aside before the log is open (the registry key comes first at start-up): the note waits
// for the log.
TEST_F(Registry, SetAsideBeforeTheLogOpensIsLoggedOnceItDoes)
{
    const std::string path = os::OS_RegFilePath();
    fs::remove_all(path);
    fs::create_directories(path);
    LOG_ResetForTests();
    // The key opens before the log, so the note about the folder is held until REG_LogPendingNote.
    ASSERT_TRUE(REG_Create(REG_KEY_PATH));
    const std::string logDir = fs::path(path).parent_path().string();
    const std::string savedData = APP_DataDir;
    APP_DataDir = logDir;
    LOG_Open();
    REG_LogPendingNote();
    REG_LogPendingNote();   // once only
    LOG_Close(false);
    const std::string log = ReadFile(fs::path(logDir) / "Log.txt");
    const size_t at = log.find("REG_Create : the registry file could not be used");
    EXPECT_NE(at, std::string::npos) << log;
    // No second registry note after the first, though REG_LogPendingNote ran twice.
    EXPECT_EQ(log.find("REG_Create : the registry", at + 1), std::string::npos);
    APP_DataDir = savedData;
    // With no earlier ".bad", the folder was set aside under ".bad".
    fs::remove_all(path + ".bad");
}

TEST_F(Registry, DamagedStoreKeepsDefaults)
{
    const std::string path = os::OS_RegFilePath();
    ASSERT_FALSE(path.empty());
    struct Case { const char* name; std::string bytes; };
    // Damaged contents under the size limit are read as empty, so every read fails and keeps the
    // caller's values.
    const Case cases[] = {
        {"empty", ""},
        {"junk", Junk(4096)},
        {"10 MB of junk", Junk(10 * 1024 * 1024)},
        {"unbalanced", "((((CurrentPlayer)))(("},
        {"names without values", "CurrentPlayer\nFlag\nNumber\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WriteFile(path, c.bytes);
        // Its result is not checked; only the reads after it matter.
        REG_Create(REG_KEY_PATH);
        int v = 77;
        uint8_t flag = 9;
        char16_t name[32] = {u'x', 0};
        EXPECT_FALSE(REG_ReadInt("Number", &v));
        EXPECT_FALSE(REG_ReadBool("Flag", &flag));
        EXPECT_FALSE(REG_ReadWideString("CurrentPlayer", name, sizeof name));
        EXPECT_EQ(v, 77);
        EXPECT_EQ(flag, 9);
        EXPECT_EQ(name[0], u'x');
    }
    // The store still works afterwards.
    ASSERT_TRUE(REG_Create(REG_KEY_PATH));
    ASSERT_TRUE(REG_WriteInt("Number", 3));
    int v = 0;
    EXPECT_TRUE(REG_ReadInt("Number", &v));
    EXPECT_EQ(v, 3);
}
