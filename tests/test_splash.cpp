// The start-up splash: the maker page's table (backdrop brightness, overlay, pieces) at its
// moments, the pieces' turns while they assemble, a click or key ending the page at once with
// its page unloaded, and the whole modal loop on the fake clock: a click ends one picture only,
// every phase runs in order, and closing the window stops the splash with false.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "core/appflags.h"
#include "core/clock.h"
#include "core/input.h"
#include "core/settings.h"
#include "data/lmo.h"
#include "render/screen.h"
#include "render_fixture.h"
#include "test_support.h"
#include "ui/page.h"
#include "ui/splash.h"
#include "ui/widget.h"

namespace {

// Seven pieces, each turned by its own amount, beside the full-screen backdrop.
const float kOwnTurn[7] = {0.1f, 0.2f, 0.3f, 0.4f, 0.5f, 0.6f, 0.7f};

std::string MakerPage()
{
    std::string page = "PIC \"TEX_TAGLUMSPLASH03\" 0.5 0.5 0.5 0.5 0 0 1 1 0.5 0.5 0.5 0 0 0 0 0 0 FULL ONA backdrop\n";
    for (int j = 0; j < 7; ++j)
        page += "PIC \"TEX_SHEET\" 0." + std::to_string(2 + j) + " 0.4 0.05 0.05 0 0 1 1 0.5 0.5 0.5 -1 " +
                std::to_string(kOwnTurn[j]) + " 1 0 0 0 ONA p" + std::to_string(j) + "\n";
    return page + "END\n";
}

// The message pump the loop calls once a turn: 10 ms pass on the fake clock, and a scripted
// click or close lands on the turn it names. It also notes the phase at every turn.
struct PumpScript {
    uint64_t counter = 1000000;
    int turn = 0, clickAt = -1, closeAt = -1;
    std::vector<char> phases;   // 'w' wait or black, 'a' pre picture, 'm' maker page, 'z' post picture
};
PumpScript g_pump;

void ScriptedPump()
{
    PumpScript& p = g_pump;
    p.counter += 10000;
    os::FAKE_SetCounter(p.counter);
    const SplashState& s = SPLASH_State;
    char phase = 'w';
    if (TIM_GameTime > s.wait) {
        if (s.preFound && s.preTimer > 0 && s.preTimer < 1) phase = 'a';
        else if (s.makerTime > 0 && s.makerTime < SPLASH_MakerDone) phase = 'm';
        else if (s.postFound && s.postTimer > 0 && s.postTimer < 1) phase = 'z';
    }
    p.phases.push_back(phase);
    if (p.turn == p.clickAt) INP_ButtonEvent(os::MSG_LBUTTONDOWN, 0x00100010);
    if (p.turn == p.clickAt + 1) INP_ButtonEvent(os::MSG_LBUTTONUP, 0x00100010);
    if (p.turn == p.closeAt) APP_Quit = 1;   // what the window procedure does on a close
    ++p.turn;
}

class SplashTest : public RenderTest {
protected:
    void SetUp() override
    {
        StartRender("splash");
        CFG_Width = 800;
        CFG_Height = 600;
        CFG_Windowed = 1;
        SCR_Init();
        INP_Init();
        LMO_ResetForTests();
        PAGE_ResetForTests();
        WID_Reset();
        SPLASH_ResetForTests();
        ENG_RegisterLoaders();
        os::FAKE_SetCounterAvailable(true);
        g_pump = PumpScript{};
        os::FAKE_SetCounter(g_pump.counter);
        SPLASH_SetPump(ScriptedPump);
        savedInstall_ = APP_InstallDir;
        APP_InstallDir = dir_;
    }
    void TearDown() override
    {
        SPLASH_SetPump(nullptr);
        SPLASH_ResetForTests();
        PAGE_ResetForTests();
        LMO_ResetForTests();
        INP_Init();
        CUR_SetVisible(true);
        APP_InstallDir = savedInstall_;
        StopRender();
    }
    void Archive(bool pictures)
    {
        std::vector<std::pair<std::string, std::string>> entries = {
            {"TXT_GAMEID", "#GAMEID ZNDR\n"}, {"PAG_TAGLUMSPLASH", MakerPage()},
            {"TEX_TAGLUMSPLASH03", TEST_Bmp(8, 8)}, {"TEX_SHEET", TEST_Bmp(8, 8)}};
        if (pictures) {
            entries.push_back({"TEX_PRESPLASH", TEST_Bmp(16, 12)});
            entries.push_back({"TEX_POSTSPLASH", TEST_Bmp(16, 12)});
        }
        {
            std::ofstream f(dir_ + "/Zandor.lmo", std::ios::binary);
            f << TEST_MakeArchive(entries);
        }
        ASSERT_TRUE(LMO_OpenAll());
    }
    // One maker frame that ends at makerTime t (the step adds the frame's real time).
    bool MakerFrameAt(float t)
    {
        TIM_RealDelta = 0.01f;
        SPLASH_State.makerTime = t - 0.01f;
        rec_->ClearLog();
        return SPLASH_MakerStep();
    }
    uint32_t Colour(size_t draw)
    {
        PRCT_Vect q;
        std::memcpy(&q, rec_->Draws()[draw].vertices.data(), sizeof q);
        return q.colour;
    }
    std::string savedInstall_;
};

} // namespace

TEST_F(SplashTest, TheMakerPageFollowsItsTable)
{
    Archive(false);
    struct Case { float t; float backdrop, overlay; bool pieces; };
    const Case cases[] = {
        {0.15f, 0.5f, 0.0f, false},   // the backdrop half faded in, nothing over it yet
        {1.15f, 1.0f, 0.5f, true},    // the backdrop half dissolved into the moving pieces
        {3.0f, 1.0f, 0.0f, true},     // the logo alone over the backdrop
        {4.8f, 0.5f, 0.0f, false},    // the pieces covered again, the backdrop half faded out
    };
    for (const Case& c : cases) {
        ASSERT_FALSE(MakerFrameAt(c.t)) << c.t;
        const size_t draws = 1 + (c.pieces ? 7 : 0) + (c.overlay > 0 ? 1 : 0);
        ASSERT_EQ(rec_->Draws().size(), draws) << c.t;
        const float b = 0.5f * c.backdrop;
        EXPECT_EQ(Colour(0), SCR_SetColour(b, b, b, 1.0f)) << c.t;
        if (c.overlay > 0) {
            EXPECT_EQ(Colour(draws - 1), SCR_SetColour(0.5f, 0.5f, 0.5f, c.overlay)) << c.t;
        }
        // The page's own backdrop picture is never drawn by the page: the splash draws it.
        EXPECT_TRUE(PAGE_FindPicture("backdrop", 0)->hidden) << c.t;
    }
}

TEST_F(SplashTest, PiecesTurnByTheirDistanceFromTheFourthUntilTheyHaveSettled)
{
    Archive(false);
    struct Case { float t; };
    for (const Case& c : {Case{0.5f}, Case{1.15f}, Case{2.5f}, Case{3.5f}}) {
        MakerFrameAt(c.t);
        const float e = std::sin(std::fmin(c.t / 3.0f, 1.0f) * 1.5707963f);
        EXPECT_NEAR(PAGE_FindPicture("p3", 0)->rotation, kOwnTurn[3], 1e-5) << c.t;
        EXPECT_NEAR(PAGE_FindPicture("p0", 0)->rotation, kOwnTurn[0] + (1 - e), 1e-5) << c.t;
        EXPECT_NEAR(PAGE_FindPicture("p6", 0)->rotation, kOwnTurn[6] - (1 - e), 1e-5) << c.t;
        // Half size and transparent at the start, the page's own at the end.
        EXPECT_NEAR(PAGE_FindPicture("p6", 0)->w, 0.05f * (0.5f + 0.5f * e), 1e-5) << c.t;
        EXPECT_NEAR(PAGE_FindPicture("p6", 0)->alpha, e, 1e-5) << c.t;
    }
}

TEST_F(SplashTest, AClickOrASkipKeyEndsTheMakerPageAtOnce)
{
    Archive(false);
    struct Case { const char* what; int key; };
    for (const Case& c : {Case{"left click", 0}, Case{"Escape", INP_KEY_ESCAPE}, Case{"Space", INP_KEY_SPACE}}) {
        SPLASH_ResetForTests();
        ASSERT_FALSE(MakerFrameAt(1.0f)) << c.what;
        ASSERT_NE(TEX_Find("TEX_TAGLUMSPLASH03"), 0) << c.what;
        if (c.key) KEY_Pressed[c.key] = 1;
        else MOU_LeftPressed = 1;
        EXPECT_TRUE(MakerFrameAt(1.2f)) << c.what;
        EXPECT_FLOAT_EQ(SPLASH_State.makerTime, SPLASH_MakerDone) << c.what;
        EXPECT_TRUE(rec_->Draws().empty()) << c.what;              // nothing drawn in that frame
        EXPECT_EQ(PAGE_Sets[0].name[0], 0) << c.what;              // the page unloaded
        EXPECT_EQ(TEX_Find("TEX_TAGLUMSPLASH03"), 0) << c.what;    // and its textures released
        EXPECT_FALSE(MOU_LeftPressed || KEY_Pressed[INP_KEY_ESCAPE] || KEY_Pressed[INP_KEY_SPACE]) << c.what;
    }
}

TEST_F(SplashTest, AClickEndsOnePictureAndTheRunGoesOnThroughEveryPhase)
{
    Archive(true);
    g_pump.clickAt = 100;   // half a second into the pre picture
    ASSERT_TRUE(SPLASH_Run());
    EXPECT_TRUE(SPLASH_State.preFound);
    EXPECT_FALSE(SPLASH_State.preExact);   // 16 × 12: stretched over the screen
    EXPECT_TRUE(CUR_Visible);
    // The phases in order, each once; the click cut the pre picture short but not the page.
    std::string order;
    int maker = 0, post = 0;
    for (char p : g_pump.phases) {
        if (p != 'w' && (order.empty() || order.back() != p)) order += p;
        maker += p == 'm';
        post += p == 'z';
    }
    EXPECT_EQ(order, "amz");
    EXPECT_NEAR(maker, 500, 3);   // 5 s of 10 ms frames
    EXPECT_NEAR(post, 500, 3);
    int pre = 0;
    for (char p : g_pump.phases) pre += p == 'a';
    EXPECT_LT(pre, 60);
}

TEST_F(SplashTest, ClosingTheWindowStopsTheSplashWithFalse)
{
    Archive(true);
    struct Case { const char* when; int turn; };
    for (const Case& c : {Case{"in the black wait", 10}, Case{"during the maker page", 700}}) {
        SPLASH_ResetForTests();
        g_pump = PumpScript{};
        g_pump.closeAt = c.turn;
        APP_Quit = 0;
        EXPECT_FALSE(SPLASH_Run()) << c.when;
        EXPECT_EQ(g_pump.turn, c.turn + 1) << c.when;   // at once: not one more turn
        EXPECT_EQ(PAGE_Sets[0].name[0], 0) << c.when;
    }
    APP_Quit = 0;
}

TEST_F(SplashTest, WithNothingToShowTheScreenStaysBlackForTheWaitAndOneFrame)
{
    {
        std::ofstream f(dir_ + "/Zandor.lmo", std::ios::binary);
        f << TEST_MakeArchive({{"TXT_GAMEID", "#GAMEID ZNDR\n"}});
    }
    ASSERT_TRUE(LMO_OpenAll());
    struct Case { uint8_t windowed; float wait; };
    for (const Case& c : {Case{1, 0.5f}, Case{0, 2.0f}}) {
        SPLASH_ResetForTests();
        g_pump = PumpScript{};
        CFG_Windowed = c.windowed;
        rec_->ClearLog();
        ASSERT_TRUE(SPLASH_Run());
        // Ended a frame or two past the wait (float sums of 10 ms), that frame presented black.
        EXPECT_GT(TIM_GameTime, c.wait) << (int)c.windowed;
        EXPECT_LT(TIM_GameTime, c.wait + 0.025f) << (int)c.windowed;
        EXPECT_GE(rec_->PresentCount(), 1);
        EXPECT_TRUE(rec_->Draws().empty());
    }
}
