// The high-score screen: the address built from the current player's bests (decoded back as the
// server would), #HISCOREURL, the installation number, and the pages of the shipped content run
// by mouse and Escape (submit greyed without scores, confirm, restore).
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <string>

#include "core/clock.h"
#include "core/input.h"
#include "core/math.h"
#include "core/scorecode.h"
#include "core/settings.h"
#include "core/utf.h"
#include "data/config.h"
#include "data/lmo.h"
#include "render/screen.h"
#include "render_fixture.h"
#include "test_support.h"
#include "ui/hiscore.h"
#include "ui/page.h"
#include "ui/player.h"
#include "ui/widget.h"

namespace {

class HiScore : public RenderTest {
protected:
    void SetUp() override
    {
        StartRender("hiscore");
        SCR_Init();
        INP_Init();
        LMO_ResetForTests();
        PAGE_ResetForTests();
        WID_Reset();
        TIM_RealDelta = TIM_GameDelta = 0.01f;
        savedInstall_ = APP_InstallDir;
        APP_InstallDir = dir_;
        ASSERT_TRUE(REG_Create(REG_KEY_PATH));
        REG_WriteInt("Installation", 0);
        REG_WriteString("CurrentPlayer", "");
        PLAYER_Reset();
        CFG_HiScoreSite[0] = 0;
        CFG_Windowed = 0;
    }
    void TearDown() override
    {
        PLAYER_Reset();
        PAGE_ResetForTests();
        LMO_ResetForTests();
        INP_Init();
        CFG_HiScoreSite[0] = 0;
        CFG_Windowed = 0;
        APP_InstallDir = savedInstall_;
        StopRender();
    }
    // The current player with these bests for Match4, Match5 and Match6.
    void Player(const char16_t* name, int m4, int m5, int m6)
    {
        PlayerProfile* p = PLAYER_New();
        ASSERT_NE(p, nullptr);
        std::memcpy(p->name, name, (std::char_traits<char16_t>::length(name) + 1) * sizeof(char16_t));
        p->best[0] = m4;
        p->best[1] = m5;
        p->best[2] = m6;
        PLAYER_SetCurrent(p);
    }
    // The shipped pages, packed as the build packs them.
    void ShippedPages()
    {
        std::vector<std::pair<std::string, std::string>> entries = {{"TXT_GAMEID", "#GAMEID ZNDR\n"}};
        for (const char* page : {"PAG_HSCONFIRM", "PAG_HSOPTIONS", "PAG_HSRESTORE", "PAG_STYLE"})
            entries.push_back({page, TEST_ReadText(std::string(ZANDOR_CONTENT_DIR) + "/" + page)});
        std::ofstream(dir_ + "/Zandor.lmo", std::ios::binary) << TEST_MakeArchive(entries);
        ASSERT_TRUE(LMO_OpenAll());
        PAGE_LoadStyles();
    }
    // One frame of the screen with the mouse at (x, y), the button down or up.
    bool Frame(float x, float y, bool down, bool escape = false)
    {
        MOU_X = x;
        MOU_Y = y;
        MOU_LeftPressed = down && !MOU_LeftDown;
        MOU_LeftDown = down;
        KEY_Pressed[INP_KEY_ESCAPE] = escape;
        WID_BeginFrame();
        const bool left = HISCORE_Screen(true);
        EXPECT_FALSE(KEY_Pressed[INP_KEY_ESCAPE]) << "Escape is always consumed";
        return left;
    }
    // Clicks a control of the page in `set` (press, release, then a quiet frame).
    bool Click(const char* control, int set)
    {
        const PageText* t = PAGE_FindText(control, set);
        EXPECT_NE(t, nullptr) << control;
        if (!t) return false;
        const float x = t->x, y = t->y;
        bool left = Frame(x, y, true);
        left |= Frame(x, y, false);
        left |= Frame(0.02f, 0.02f, false);
        return left;
    }
    std::string savedInstall_;
};

} // namespace

TEST_F(HiScore, AddressCarriesTheCurrentPlayersBestsWithHyphenatedName)
{
    REG_WriteInt("Installation", 424242);
    Player(u"Zoë van Dam", 120, 0, 9000);
    HISCORE_Enter();
    ASSERT_EQ(HISCORE_PendingCount, 2);   // the zero best is not sent
    EXPECT_STREQ(HISCORE_Pending[0].name, "Zoë-van-Dam");

    const std::string url = HISCORE_Url();
    const std::string prefix = std::string(SCORE_Site) + "/HighScores/Zandor.htm?submit=";
    ASSERT_EQ(url.compare(0, prefix.size(), prefix), 0) << url;
    ScoreSubmission sub;
    ASSERT_EQ(SCORE_Decode(url.substr(prefix.size()), &sub), ScoreError::None) << url;
    EXPECT_EQ(sub.installation, 424242);
    ASSERT_EQ(sub.entries.size(), 2u);
    EXPECT_EQ(sub.entries[0].table, 0);
    EXPECT_EQ(sub.entries[0].score, 120);
    EXPECT_EQ(sub.entries[0].name, "Zoë-van-Dam");
    EXPECT_EQ(sub.entries[1].table, 2);
    EXPECT_EQ(sub.entries[1].score, 9000);

    // Without a name the scores still go, as "---"; without scores only the tables open.
    HISCORE_Clear();
    HISCORE_Add("Match5", 77, nullptr);
    ASSERT_EQ(SCORE_Decode(HISCORE_Url().substr(prefix.size()), &sub), ScoreError::None);
    EXPECT_EQ(sub.entries.at(0).name, "---");
    HISCORE_Clear();
    EXPECT_EQ(HISCORE_Url(), std::string(SCORE_Site) + "/HighScores/Zandor.htm");
}

TEST_F(HiScore, InstallationNumberIsDrawnOnceAndKept)
{
    // Not from the game's generator: it starts alike on every machine, and a draw would shift
    // the sequence the first game plays with.
    const uint32_t state = MTH_RandState();
    const int32_t first = HISCORE_Installation();
    EXPECT_EQ(MTH_RandState(), state);
    EXPECT_GT(first, 0);
    EXPECT_EQ(HISCORE_Installation(), first);
    int stored = 0;
    ASSERT_TRUE(REG_ReadInt("Installation", &stored));
    EXPECT_EQ(stored, first);
}

TEST_F(HiScore, ConfigSwitchNamesAnotherServerAndHostileOnesAreIgnored)
{
    const struct { const char* line; const char* site; } cases[] = {
        {"#HISCOREURL(\"http://127.0.0.1:8123/\")", "http://127.0.0.1:8123"},
        {"#WINDOWED\n#hiscoreurl(\"https://scores.example.net\")", "https://scores.example.net"},
        {"#HISCOREURL(\"file:///etc/passwd\")", ""},
        {"#HISCOREURL(\"javascript:alert(1)\")", ""},
        {"#HISCOREURL(\"http://a b.org\")", ""},
        {"#HISCOREURL(\"http://x.org/$(reboot)'\")", ""},
        {"#HISCOREURL(\"http://x.org/?submit=1\")", ""},
        {"#HISCOREURL(http://x.org)", ""},
    };
    for (const auto& c : cases) {
        CFG_HiScoreSite[0] = 0;
        std::ofstream(dir_ + "/Config.txt") << c.line << "\n";
        ASSERT_TRUE(CFG_ReadConfig());
        EXPECT_STREQ(CFG_HiScoreSite, c.site) << c.line;
        EXPECT_EQ(HISCORE_Site(), c.site[0] ? c.site : SCORE_Site) << c.line;
    }
    CFG_Windowed = 0;
    std::ofstream(dir_ + "/Config.txt") << "#HISCOREURL(\"http://127.0.0.1:8123\")\n";
    ASSERT_TRUE(CFG_ReadConfig());
    EXPECT_EQ(HISCORE_Url(), "http://127.0.0.1:8123/HighScores/Zandor.htm");
}

TEST_F(HiScore, SubmitIsGreyedWithoutScoresAndViewOpensTheTables)
{
    ShippedPages();
    HISCORE_Enter();   // no player: nothing pending
    EXPECT_FALSE(Frame(0.02f, 0.02f, false));
    const PageText* submit = PAGE_FindText("submit", 0);
    ASSERT_NE(submit, nullptr);
    EXPECT_TRUE(submit->greyed);
    EXPECT_FALSE(Click("submit", 0));
    EXPECT_FALSE(HISCORE_ConfirmPending);

    // View asks first; Escape on the question stays on the screen, then Open opens the tables.
    Click("view", 0);
    ASSERT_TRUE(HISCORE_ConfirmPending);
    EXPECT_FALSE(Frame(0.02f, 0.02f, false, true));
    EXPECT_FALSE(HISCORE_ConfirmPending);
    Click("view", 0);
    Frame(0.02f, 0.02f, false);   // the question comes up
    Click("yes", 1);
    ASSERT_EQ(os::FAKE_OpenedURLs().size(), 1u);
    EXPECT_EQ(os::FAKE_OpenedURLs()[0], std::string(SCORE_Site) + "/HighScores/Zandor.htm");
    EXPECT_FALSE(HISCORE_ConfirmPending);
    EXPECT_TRUE(HISCORE_RestorePending);   // the game ran full screen

    // Escape closes the restore question (the game stays in a window), then leaves the screen.
    CFG_Windowed = 1;
    EXPECT_FALSE(Frame(0.02f, 0.02f, false, true));
    EXPECT_FALSE(HISCORE_RestorePending);
    EXPECT_EQ(CFG_Windowed, 1);
    EXPECT_TRUE(Frame(0.02f, 0.02f, false, true));
}

TEST_F(HiScore, SubmitSendsTheScoresAndFullScreenComesBack)
{
    ShippedPages();
    Player(u"Ann Lee", 0, 3400, 0);
    HISCORE_Enter();
    Frame(0.02f, 0.02f, false);
    EXPECT_FALSE(PAGE_FindText("submit", 0)->greyed);
    Click("submit", 0);
    ASSERT_TRUE(HISCORE_ConfirmPending);
    Frame(0.02f, 0.02f, false);
    // The options page sleeps while the question is up: a click where "back" was does nothing.
    EXPECT_FALSE(Click("back", 0));
    Click("yes", 1);
    ASSERT_EQ(os::FAKE_OpenedURLs().size(), 1u);
    ScoreSubmission sub;
    const std::string& url = os::FAKE_OpenedURLs()[0];
    ASSERT_EQ(SCORE_Decode(url.substr(url.find("?submit=") + 8), &sub), ScoreError::None) << url;
    EXPECT_EQ(sub.entries.at(0).name, "Ann-Lee");
    EXPECT_EQ(sub.entries.at(0).score, 3400);
    EXPECT_EQ(HISCORE_PendingCount, 0);
    EXPECT_TRUE(PAGE_FindText("submit", 0)->greyed);   // sent: nothing left to submit

    // The browser put the game in a window; "Full Screen" brings it back through a device reset.
    ASSERT_TRUE(HISCORE_RestorePending);
    CFG_Windowed = 1;
    Frame(0.02f, 0.02f, false);
    Click("yes", 1);
    EXPECT_FALSE(HISCORE_RestorePending);
    EXPECT_EQ(CFG_Windowed, 0);
    EXPECT_TRUE(Click("back", 0));
}
