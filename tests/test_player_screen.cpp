// The profile pages themselves, run on the page files the game ships: the create button greys
// for a name that is empty or taken in any letter case (and Enter then creates nothing), and the
// select page greys New once six players exist.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "core/input.h"
#include "data/config.h"
#include "data/lmo.h"
#include "render/screen.h"
#include "render_fixture.h"
#include "test_support.h"
#include "ui/page.h"
#include "ui/player.h"
#include "ui/widget.h"

namespace {

// The archive holds the game id and four page files read from the shipped content folder; each
// must be non-empty. It is written into the test folder, which APP_InstallDir points at, before
// LMO_OpenAll reads it.
class PlayerScreenTest : public RenderTest {
protected:
    void SetUp() override
    {
        StartRender("plscreen");
        SCR_Init();
        INP_Init();
        LMO_ResetForTests();
        PAGE_ResetForTests();
        WID_Reset();
        PLAYER_Reset();
        savedInstall_ = APP_InstallDir;
        APP_InstallDir = dir_;
        ASSERT_TRUE(REG_Create(REG_KEY_PATH));
        std::vector<std::pair<std::string, std::string>> entries = {{"TXT_GAMEID", "#GAMEID ZNDR\n"}};
        for (const char* page : {"PAG_TGCREATE", "PAG_TGSELECT", "PAG_TGWELCOME", "PAG_TGDELETE"}) {
            const std::string text = TEST_ReadText(std::string(ZANDOR_CONTENT_DIR) + "/" + page);
            ASSERT_FALSE(text.empty()) << page;
            entries.push_back({page, text});
        }
        FILE* f = std::fopen((dir_ + "/Zandor.lmo").c_str(), "wb");
        ASSERT_NE(f, nullptr);
        const std::string bytes = TEST_MakeArchive(entries);
        std::fwrite(bytes.data(), 1, bytes.size(), f);
        std::fclose(f);
        ASSERT_TRUE(LMO_OpenAll());
    }
    void TearDown() override
    {
        PLAYER_Reset();
        PAGE_ResetForTests();
        LMO_ResetForTests();
        INP_Init();
        APP_InstallDir = savedInstall_;
        StopRender();
    }
    static PlayerProfile* Add(const char16_t* name)
    {
        PlayerProfile* p = PLAYER_New();
        std::u16string n(name);
        std::copy(n.begin(), n.end(), p->name);
        // Each added profile is saved right away, so the pages see a player that exists on disk.
        PLAYER_Save(p);
        return p;
    }
    // One frame of the pages: the mouse at (x, y), the left button down or up, Enter or not.
    static bool Frame(float x = 0.0f, float y = 0.0f, bool down = false, bool enter = false)
    {
        MOU_X = x;
        MOU_Y = y;
        // Pressed is true only on the frame the button goes down, so a click needs one frame with
        // the button down and then one with it up, as Click does.
        MOU_LeftPressed = down && !MOU_LeftDown;
        MOU_LeftDown = down;
        KEY_Pressed[INP_KEY_ENTER] = enter ? 1 : 0;
        WID_BeginFrame();
        const bool chosen = PLAYER_Screen();
        // Enter is cleared after the frame so it counts only once.
        KEY_Pressed[INP_KEY_ENTER] = 0;
        return chosen;
    }
    static bool Click(const char* control)
    {
        // A control is found by its name on page set 0 and clicked at its stored position.
        const PageText* t = PAGE_FindText(control, 0);
        EXPECT_NE(t, nullptr) << control;
        if (!t) return false;
        Frame(t->x, t->y, true);
        return Frame(t->x, t->y, false);
    }
    static bool Greyed(const char* control)
    {
        const PageText* t = PAGE_FindText(control, 0);
        EXPECT_NE(t, nullptr) << control;
        return t && t->greyed;
    }
    std::string savedInstall_;
};

} // namespace

TEST_F(PlayerScreenTest, CreateGreysForAnEmptyOrTakenNameAndThenCreatesNothing)
{
    struct Case { const char16_t* typed; bool greyed; };
    const Case cases[] = {
        {u"ANN", true},     // the same name in other letters
        {u"ann", true},
        {u"", true},
        {u"   ", true},     // tidied to nothing
        {u"Anna", false},
    };
    for (const Case& c : cases) {
        PLAYER_Reset();
        PAGE_ResetForTests();
        PlayerProfile* ann = Add(u"Ann");
        PLAYER_SetCurrent(ann);
        // A new slot becomes both the profile being created and the current one, and this is what
        // makes the first frame show the create page.
        PLAYER_Creating = PLAYER_New();
        PLAYER_Current = PLAYER_Creating;
        Frame();
        ASSERT_STREQ(PAGE_Sets[0].name, "PAG_TGCREATE");
        PageText* field = PAGE_FindText("Name", 0);
        ASSERT_NE(field, nullptr);
        std::u16string typed(c.typed);
        std::copy(typed.begin(), typed.end() + 1, field->text);
        Frame();
        EXPECT_EQ(Greyed("create"), c.greyed) << std::string(typed.begin(), typed.end());
        // Cancel stays active because Ann exists to fall back to.
        EXPECT_FALSE(Greyed("cancel"));   // another player exists

        const bool chosen = Frame(0, 0, false, true);   // Enter
        EXPECT_EQ(chosen, !c.greyed);
        EXPECT_EQ(PLAYER_Creating == nullptr, !c.greyed);
        // The count is two whether or not the create goes through, because the slot being created
        // already counts; a greyed Enter leaves that slot pending instead.
        EXPECT_EQ(PLAYER_Count, 2);
    }
    // Only the last case, Anna, creates anything, and it leaves her as the current player.
    EXPECT_EQ(std::u16string(PLAYER_Current->name), u"Anna");
}

TEST_F(PlayerScreenTest, NewIsGreyedOnceSixPlayersExist)
{
    const char16_t* names[] = {u"A", u"B", u"C", u"D", u"E", u"F"};
    for (int count : {5, 6}) {
        PLAYER_Reset();
        PAGE_ResetForTests();
        for (int i = 0; i < count; ++i) Add(names[i]);
        PLAYER_SetCurrent(&PLAYER_Table[0]);
        Frame();
        ASSERT_STREQ(PAGE_Sets[0].name, "PAG_TGSELECT");
        // With six profiles New is greyed and clicking it starts nothing, so the count never goes
        // above PLAYER_MAX.
        EXPECT_EQ(Greyed("create"), count == PLAYER_MAX) << count;
        Click("create");
        EXPECT_EQ(PLAYER_Creating != nullptr, count < PLAYER_MAX) << count;
        EXPECT_LE(PLAYER_Count, PLAYER_MAX);
    }
}
