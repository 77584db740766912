// Saves that survive: a child process saving Settings.txt, the registry file or a player's
// profile over and over is killed (SIGKILL) at random moments; the file left behind is always
// one complete version and loads. A save that cannot be written (the file-size limit stands in
// for a full disk) keeps the old file and says why in the log.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <thread>

#include "core/appflags.h"
#include "core/err.h"
#include "core/log.h"
#include "core/save.h"
#include "core/settings.h"
#include "data/config.h"
#include "platform/os/os.h"
#include "test_support.h"
#include "ui/player.h"

namespace fs = std::filesystem;

namespace {

constexpr int kKillTrials = 1000;

// Runs `work` in a child process until it is killed after a random delay of up to `spanUs`,
// `trials` times; `check` looks at what the kill left behind after each one.
template <typename Work, typename Check>
void KillWhileSaving(int trials, long spanUs, Work work, Check check)
{
    std::mt19937 rng(20261213);
    std::uniform_int_distribution<long> delay(0, spanUs);
    for (int i = 0; i < trials; i++) {
        SCOPED_TRACE("trial " + std::to_string(i));
        pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            // Saves until killed; stops on its own (never outliving the test) after a while.
            for (int n = 0; n < 100000; n++) work(n);
            _exit(0);
        }
        std::this_thread::sleep_for(std::chrono::microseconds(delay(rng)));
        kill(pid, SIGKILL);
        int status = 0;
        ASSERT_EQ(waitpid(pid, &status, 0), pid);
        check();
        if (testing::Test::HasFailure()) return;
    }
}

// Microseconds one call of `work` takes here, on average.
template <typename Work>
long TimeOf(Work work)
{
    auto t0 = std::chrono::steady_clock::now();
    for (int n = 0; n < 20; n++) work(n);
    auto us = std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - t0).count();
    return std::max<long>(1, (long)(us / 20));
}

class Saves : public LoggedTest {
protected:
    void SetUp() override
    {
        OpenLogIn("saves");
        saved_[0] = CFG_Windowed;
        saved_[1] = CFG_Width;
        saved_[2] = CFG_Height;
    }
    void TearDown() override
    {
        CFG_Windowed = saved_[0];
        CFG_Width = saved_[1];
        CFG_Height = saved_[2];
        APP_Quit = 0;
        ERR_ResetForTests();
        LoggedTest::TearDown();
    }
    int saved_[3] = {};
};

void SetDisplay(int windowed, int w, int h)
{
    CFG_Windowed = windowed;
    CFG_Width = w;
    CFG_Height = h;
}

} // namespace

TEST_F(Saves, SettingsKilledMidSaveAreOldOrNew)
{
    const std::string path = dir_ + "/Settings.txt";
    const std::string a = "#WINDOWED(0)\n#WIDTH(800)\n#HEIGHT(600)\n";
    const std::string b = "#WINDOWED(1)\n#WIDTH(1280)\n#HEIGHT(720)\n";
    auto work = [](int n) {
        if (n % 2) SetDisplay(0, 800, 600);
        else SetDisplay(1, 1280, 720);
        CFG_SaveSettings();
    };
    const long span = 3 * TimeOf(work);
    SetDisplay(0, 800, 600);
    ASSERT_TRUE(CFG_SaveSettings());
    int sawA = 0, sawB = 0;
    KillWhileSaving(kKillTrials, span, work, [&] {
        const std::string text = TEST_ReadText(path);
        ASSERT_TRUE(text == a || text == b) << "\"" << text << "\"";
        (text == a ? sawA : sawB)++;
        SetDisplay(9, 9, 9);
        ASSERT_TRUE(CFG_ReadSettings());
        EXPECT_EQ(CFG_Width, text == a ? 800 : 1280);
        EXPECT_EQ(CFG_Windowed, text == a ? 0 : 1);
    });
    // The kills landed on both sides of a save, and the next save still works.
    EXPECT_GT(sawA, 0);
    EXPECT_GT(sawB, 0);
    SetDisplay(1, 1024, 768);
    ASSERT_TRUE(CFG_SaveSettings());
    EXPECT_EQ(TEST_ReadText(path), "#WINDOWED(1)\n#WIDTH(1024)\n#HEIGHT(768)\n");
    EXPECT_FALSE(fs::exists(path + ".tmp"));
}

TEST_F(Saves, RegistryKilledMidSaveIsOldOrNew)
{
    ASSERT_TRUE(REG_Create(REG_KEY_PATH));
    const std::string path = os::OS_RegFilePath();
    // Values large enough (a few hundred KB of file) that a kill often lands inside the write.
    const std::string textA(120000, 'a');
    const std::string textB(160000, 'b');
    ASSERT_TRUE(REG_WriteInt("Number", 1));
    ASSERT_TRUE(REG_WriteString("Text", textA.c_str()));
    const std::string fileA = TEST_ReadText(path);
    ASSERT_TRUE(REG_WriteString("Text", textB.c_str()));
    const std::string fileB = TEST_ReadText(path);
    auto work = [&](int n) { REG_WriteString("Text", n % 2 ? textA.c_str() : textB.c_str()); };
    const long span = 3 * TimeOf(work);
    ASSERT_TRUE(REG_WriteString("Text", textA.c_str()));
    int sawA = 0, sawB = 0;
    std::string back(200000, '\0');
    KillWhileSaving(kKillTrials, span, work, [&] {
        const std::string file = TEST_ReadText(path);
        ASSERT_TRUE(file == fileA || file == fileB) << file.size() << " bytes";
        (file == fileA ? sawA : sawB)++;
        ASSERT_TRUE(REG_Create(REG_KEY_PATH));   // loads the file again
        int number = 0;
        EXPECT_TRUE(REG_ReadInt("Number", &number));
        EXPECT_EQ(number, 1);
        std::fill(back.begin(), back.end(), '\0');
        ASSERT_TRUE(REG_ReadData("Text", back.data(), (uint32_t)back.size()));
        EXPECT_EQ(std::string(back.c_str()), file == fileA ? textA : textB);
    });
    EXPECT_GT(sawA, 0);
    EXPECT_GT(sawB, 0);
}

TEST_F(Saves, ProfileKilledMidSaveIsOldOrNew)
{
    PLAYER_Reset();
    PlayerProfile* p = PLAYER_New();
    std::copy_n(u"Kill Test", 9, p->name);
    const std::string path = PLAYER_FilePath(p->name);
    ASSERT_FALSE(path.empty());
    // Two versions that differ in every field the player changes.
    auto setA = [p] { p->musicVolume = 0.25f; p->soundVolume = 0.5f; p->mute = 0; p->hintTips = 0; p->best[2] = 1200; };
    auto setB = [p] { p->musicVolume = 0.75f; p->soundVolume = 1.0f; p->mute = 1; p->hintTips = 1; p->best[2] = 98765; };
    setB();
    ASSERT_TRUE(PLAYER_Save(p));
    const std::string fileB = TEST_ReadText(path);
    setA();
    ASSERT_TRUE(PLAYER_Save(p));
    const std::string fileA = TEST_ReadText(path);
    ASSERT_NE(fileA, fileB);
    auto work = [&](int n) {
        if (n % 2) setA();
        else setB();
        PLAYER_Save(p);
    };
    const long span = 3 * TimeOf(work);
    setA();
    ASSERT_TRUE(PLAYER_Save(p));
    int sawA = 0, sawB = 0;
    KillWhileSaving(kKillTrials, span, work, [&] {
        const std::string file = TEST_ReadText(path);
        ASSERT_TRUE(file == fileA || file == fileB) << file.size() << " bytes";
        const bool isA = file == fileA;
        (isA ? sawA : sawB)++;
        PlayerProfile back;
        ASSERT_TRUE(PLAYER_Load(path, &back));
        EXPECT_EQ(std::u16string(back.name), u"Kill Test");
        EXPECT_EQ(back.mute, isA ? 0 : 1);
        EXPECT_EQ(back.best[2], isA ? 1200 : 98765);
        EXPECT_FLOAT_EQ(back.musicVolume, isA ? 0.25f : 0.75f);
    });
    EXPECT_GT(sawA, 0);
    EXPECT_GT(sawB, 0);
    // The next save still works and cleans up whatever temporary a kill left.
    setB();
    ASSERT_TRUE(PLAYER_Save(p));
    EXPECT_EQ(TEST_ReadText(path), fileB);
    EXPECT_FALSE(fs::exists(path + ".tmp"));
    PLAYER_Reset();
}

// The file-size limit makes every write past it fail as a full disk does (SIGXFSZ ignored, so
// write() returns EFBIG). Each case saves in a child process under the limit and reports back.
TEST_F(Saves, AFailedWriteKeepsTheOldFileAndIsLogged)
{
    ASSERT_TRUE(REG_Create(REG_KEY_PATH));
    const std::string regPath = os::OS_RegFilePath();
    ASSERT_TRUE(REG_WriteString("Text", "old"));
    const std::string regOld = TEST_ReadText(regPath);
    const std::string filePath = dir_ + "/Player.txt";
    ASSERT_TRUE(SAV_WriteFile(filePath, "old player", 10, "Test"));
    const std::string big(300000, 'n');   // over the limit below, in both files

    struct Case { const char* name; bool (*save)(const std::string& big, const std::string& path); };
    const Case cases[] = {
        {"registry", [](const std::string& text, const std::string&) { return REG_WriteString("Text", text.c_str()); }},
        {"player file", [](const std::string& text, const std::string& path) {
             return SAV_WriteFile(path, text.data(), text.size(), "PLR_Save");
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LOG_Close(false);
        pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            LOG_Continue();   // the log itself stays under the limit
            signal(SIGXFSZ, SIG_IGN);
            struct rlimit lim = {200000, 200000};
            setrlimit(RLIMIT_FSIZE, &lim);
            bool ok = c.save(big, filePath);
            // The registry in memory did not take the value the file refused.
            char back[16] = {};
            bool memoryKept = REG_ReadData("Text", back, sizeof back - 1) && std::string(back) == "old";
            LOG_Close(false);
            _exit(ok ? 1 : memoryKept ? 0 : 2);
        }
        int status = 0;
        ASSERT_EQ(waitpid(pid, &status, 0), pid);
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), 0);   // 1: reported success, 2: memory disagrees with the file
        LOG_Continue();
    }
    EXPECT_EQ(TEST_ReadText(regPath), regOld);
    EXPECT_EQ(TEST_ReadText(filePath), "old player");
    EXPECT_FALSE(fs::exists(regPath + ".tmp"));
    EXPECT_FALSE(fs::exists(filePath + ".tmp"));
    const std::string log = CloseAndReadLog();
    EXPECT_NE(log.find("REG_Write : could not save \"Text\" (cannot write " + regPath + ": File too large)"),
              std::string::npos) << log;
    EXPECT_NE(log.find("PLR_Save : could not save " + filePath + " (cannot write " + filePath +
                       ": File too large); the previous copy is kept"), std::string::npos) << log;
}

TEST_F(Saves, SettingsThatCannotBeSavedAreLoggedAndKept)
{
    // A data folder whose Settings.txt is a folder: the save fails, says why, and touches nothing.
    fs::remove_all(dir_ + "/Settings.txt");
    fs::create_directories(dir_ + "/Settings.txt/inside");
    ERR_ResetForTests();
    EXPECT_FALSE(CFG_SaveSettings());
    EXPECT_EQ(APP_Quit, 1);
    EXPECT_TRUE(fs::is_directory(dir_ + "/Settings.txt/inside"));
    EXPECT_FALSE(fs::exists(dir_ + "/Settings.txt.tmp"));
    const std::string log = CloseAndReadLog();
    EXPECT_NE(log.find("CFG_SaveSettings : could not save " + dir_ + "/Settings.txt (cannot replace"),
              std::string::npos) << log;
    EXPECT_NE(log.find("ST1"), std::string::npos) << log;
}

TEST_F(Saves, TextsThatAreFoldersAreNamedInTheLogAndLeftAlone)
{
    const std::string savedInstall = APP_InstallDir;
    APP_InstallDir = dir_;
    fs::remove_all(dir_ + "/Settings.txt");
    fs::create_directories(dir_ + "/Config.txt/inside");
    fs::create_directories(dir_ + "/Settings.txt/inside");
    SetDisplay(0, 800, 600);
    EXPECT_FALSE(CFG_ReadConfig());
    EXPECT_FALSE(CFG_ReadSettings());
    APP_InstallDir = savedInstall;
    EXPECT_EQ(CFG_Width, 800);
    EXPECT_EQ(CFG_Windowed, 0);
    EXPECT_TRUE(fs::is_directory(dir_ + "/Config.txt/inside"));
    EXPECT_TRUE(fs::is_directory(dir_ + "/Settings.txt/inside"));
    const std::string log = CloseAndReadLog();
    EXPECT_NE(log.find(dir_ + "/Config.txt is a folder; the default switches are used"), std::string::npos) << log;
    EXPECT_NE(log.find(dir_ + "/Settings.txt is a folder; the display mode is chosen afresh"), std::string::npos) << log;
    fs::remove_all(dir_ + "/Config.txt");
    fs::remove_all(dir_ + "/Settings.txt");
}
