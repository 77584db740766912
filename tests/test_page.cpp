// Pages: the file vocabulary, bad page files (unknown words, too many texts, missing numbers,
// an unterminated quote, a missing texture), PAGE_Show's prefix rule and one load per name,
// `s:` styles, dynamic texture slots and their release, hover halves, label fades, controls
// bound to program variables, and the breeze clock.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "core/appflags.h"
#include "core/clock.h"
#include "core/err.h"
#include "core/input.h"
#include "core/settings.h"
#include "data/lmo.h"
#include "render/screen.h"
#include "render_fixture.h"
#include "test_support.h"
#include "ui/page.h"
#include "ui/page_local.h"
#include "ui/widget.h"

namespace {

// Counts overlapping matches, since each search restarts one character past the last hit: "aaa"
// holds "aa" twice.
int Occurrences(const std::string& hay, const std::string& needle)
{
    int n = 0;
    for (size_t at = hay.find(needle); at != std::string::npos; at = hay.find(needle, at + 1)) ++n;
    return n;
}

// Each test starts with fresh screen, input, archive, page and widget state, and points
// APP_InstallDir at its own folder, where archives and the log are written and read. TearDown puts
// the old folder back and resets pages and the archive again.
class PageTest : public RenderTest {
protected:
    void SetUp() override
    {
        StartRender("page");
        SCR_Init();
        INP_Init();
        LMO_ResetForTests();
        PAGE_ResetForTests();
        WID_Reset();
        // Both deltas are pinned to 0.01 s so anything driven by frame time behaves the same on
        // every run.
        TIM_RealDelta = TIM_GameDelta = 0.01f;
        savedInstall_ = APP_InstallDir;
        APP_InstallDir = dir_;
    }
    void TearDown() override
    {
        PAGE_ResetForTests();
        LMO_ResetForTests();
        INP_Init();
        APP_InstallDir = savedInstall_;
        StopRender();
    }
    // Writes the entries as Zandor.lmo in the test folder, always led by a TXT_GAMEID entry, then
    // opens the archives. The inner block closes the stream, so the file is complete on disk
    // before LMO_OpenAll reads it. Entries arrive by value, so the insertion never touches the
    // caller's list.
    void Archive(std::vector<std::pair<std::string, std::string>> entries)
    {
        entries.insert(entries.begin(), {"TXT_GAMEID", "#GAMEID ZNDR\n"});
        {
            std::ofstream f(dir_ + "/Zandor.lmo", std::ios::binary);
            f << TEST_MakeArchive(entries);
        }
        ASSERT_TRUE(LMO_OpenAll());
    }
    // Parses into set 9, which is cleared and renamed first so one call's results never leak into
    // the next. The buffer goes in with its length, which lets a test place zero bytes inside the
    // text. The returned reference points into PAGE_Sets and is overwritten by the next Parse.
    PageSet& Parse(const std::string& text, bool* clean = nullptr)
    {
        PageSet& ps = PAGE_Sets[9];
        PAGE_Clear(9);
        std::strcpy(ps.name, "PAG_TEST");
        bool ok = PAGE_Parse(&ps, text.data(), text.size());
        if (clean) *clean = ok;
        return ps;
    }
    // Closes the log so its text is on disk, reads it, then reopens it for the rest of the test.
    std::string Log()
    {
        LOG_Close(false);
        std::string s = TEST_ReadText(dir_ + "/Log.txt");
        LOG_Open();
        return s;
    }
    std::string savedInstall_;
};

// Casts each UTF-16 unit to one char, which reads correctly only for the ASCII texts these tests
// compare.
std::string Narrow(const char16_t* t)
{
    std::string s;
    while (*t) s.push_back((char)*t++);
    return s;
}

} // namespace

TEST_F(PageTest, Vocabulary)
{
    bool clean = false;
    PageSet& ps = Parse(
        "PICTURE \"dialog\" 0.5 0.4 0.3 0.2 0 0 1 1 0.5 0.5 0.5 -1 0 0 0 0 0\n"
        "ONAME panel\n"
        "PIC \"simple\" 0.1 0.2 0.05 0.05 0 0 1 1 0.2 0.3 0.4 2 0.5 1 1 2.5 11 ALP 0.25 FULL\n"
        "PFX 2 0.1 0.2 0 0 0\nPFX 3 1 0.01 0 0 0\nPFX 3 1 0 0 0 0\nPFX 3 1 0 0 0 0\nPFX 3 1 0 0 0 0\nPFX 4 7 8 0 0 0\n"
        "TXT \"T_PLAY\" 0.5 0.6 0.2 0.05 0.1 0.6 0.7 0.8 3 1.5 2 108 12 2\n"
        "ONA play BLEND 2 VALUE 3 ALP 0.5 BGP ignored\n"
        "ANIMATION \"SKEL\" \"WALK\" 0.2 0.3 0.4 0.5 0.6 0.7 2 1 5 0.5\n"
        "ONA dancer\n"
        "END\n"
        "TXT \"after the end\" 0 0 0 0 0 0 0 0 0 0 0 0 0 0\n",
        &clean);
    EXPECT_TRUE(clean);
    ASSERT_EQ(ps.pictureCount, 2);
    // Nothing after END is read: the TXT line that follows it adds no text.
    ASSERT_EQ(ps.textCount, 1);
    ASSERT_EQ(ps.modelCount, 1);
    // PICTURE makes a dialog panel with texture 0 and no texture name, and the ONAME after it
    // names the panel.
    const PagePicture& dialog = ps.pictures[0];
    EXPECT_EQ(dialog.texture, 0);
    EXPECT_STREQ(dialog.name, "panel");
    EXPECT_STREQ(dialog.textureName, "");
    // The texture name "simple" gives texture -1 rather than a slot.
    const PagePicture& box = ps.pictures[1];
    EXPECT_EQ(box.texture, -1);
    // PIC numbers run x, y, w, h, four texture coordinates, r, g, b, blend, rotation, layer,
    // effect type, effect amount and id, so here b is 0.4, blend 2, rotation 0.5, layer 1 and id
    // 11.
    EXPECT_FLOAT_EQ(box.b, 0.4f);
    EXPECT_EQ(box.blend, 2);
    EXPECT_FLOAT_EQ(box.rotation, 0.5f);
    EXPECT_EQ(box.layer, 1);
    EXPECT_EQ(box.id, 11);
    // The ALP and FULL words after the numbers set alpha to 0.25 and fullScreen to 1.
    EXPECT_FLOAT_EQ(box.alpha, 0.25f);
    EXPECT_EQ(box.fullScreen, 1);
    // The PIC line's own effect is overwritten by the first PFX; the sixth overwrites the last slot.
    EXPECT_EQ(box.effects[0].type, PAGE_FX_UVSCROLL);
    // In a PFX line the first number is the type and the third the amount: PFX 2 0.1 0.2 gives
    // 0.2, and PFX 4 7 8 gives 8.
    EXPECT_FLOAT_EQ(box.effects[0].amount, 0.2f);
    EXPECT_EQ(box.effects[4].type, PAGE_FX_BREEZE);
    EXPECT_FLOAT_EQ(box.effects[4].amount, 8.0f);
    // TXT numbers run x, y, w, h, rotation, r, g, b, style, sizeX, sizeY, align, id and font;
    // align 108 is the character code of 'l'.
    const PageText& t = ps.texts[0];
    EXPECT_EQ(Narrow(t.text), "T_PLAY");
    EXPECT_STREQ(t.name, "play");
    EXPECT_FLOAT_EQ(t.rotation, 0.1f);
    EXPECT_EQ(t.style, 3);
    EXPECT_FLOAT_EQ(t.sizeY, 2.0f);
    EXPECT_EQ(t.align, 'l');
    EXPECT_EQ(t.id, 12);
    EXPECT_EQ(t.font, 2);
    // ONA names the text, BLEND, VALUE and ALP set their fields, and BGP with its word is taken
    // without making the parse unclean.
    EXPECT_EQ(t.blend, 2);
    EXPECT_EQ(t.value, 3);
    EXPECT_FLOAT_EQ(t.alpha, 0.5f);
    // No character limit was given, so it keeps -1.
    EXPECT_EQ(t.charLimit, -1);
    // ANIMATION takes a skeleton and an animation name, then numbers of which the sixth is
    // rotation, followed by scale 2, layer 1 and render flags 5.
    const PageModel& m = ps.models[0];
    EXPECT_STREQ(m.skeleton, "SKEL");
    EXPECT_STREQ(m.animation, "WALK");
    EXPECT_FLOAT_EQ(m.rotation, 0.7f);
    EXPECT_FLOAT_EQ(m.scale, 2.0f);
    EXPECT_EQ(m.layer, 1);
    EXPECT_EQ(m.renderFlags, 5);
    EXPECT_STREQ(m.name, "dancer");
}

TEST_F(PageTest, BadPageFilesAreReportedAndNeverReadPastTheEnd)
{
    std::string many;
    // 300 identical texts, three times the 100 a set keeps.
    for (int i = 0; i < 300; ++i) many += "TXT \"x\" 0.5 0.5 0.1 0.1 0 0.5 0.5 0.5 0 1 1 99 0 0\n";
    // Each case gives its text, the text and picture counts left after parsing, and part of the
    // expected log line.
    struct Case { const char* what; std::string text; int texts; int pictures; const char* log; };
    // With missing numbers, TXT stops at the PIC line, which still parses, hence one of each. The
    // zero-bytes text is 17 bytes, both zeros counted and the literal's terminator left out; the
    // picture after the zeros still counts, so zero bytes do not end the parse.
    const Case cases[] = {
        {"unknown word", "HELLO there 1 2 3\nTXT \"a\" 0.5 0.5 0.1 0.1 0 0.5 0.5 0.5 0 1 1 99 0 0", 1, 0, "unknown word \"HELLO\""},
        {"300 texts", many, 100, 0, "more than 100 texts"},
        {"missing numbers", "TXT \"a\" 0.5 0.5\nPIC \"simple\" 0.5", 1, 1, "a number is missing after TXT"},
        {"unterminated quote", "TXT \"no end 0.5 0.5 0.1", 1, 0, "no closing quote"},
        {"no quote", "PIC 0.5 0.5", 0, 1, "a quoted text is missing after PIC"},
        {"long text", "TXT \"" + std::string(400, 'w') + "\" 0.5", 1, 0, "too long"},
        {"zero bytes", std::string("TXT \"a\0b\" 0.5\0PIC", 17), 1, 1, ""},
    };
    for (const Case& c : cases) {
        bool clean = true;
        PageSet& ps = Parse(c.text, &clean);
        EXPECT_FALSE(clean) << c.what;
        EXPECT_EQ(ps.textCount, c.texts) << c.what;
        EXPECT_EQ(ps.pictureCount, c.pictures) << c.what;
        EXPECT_NE(Log().find(c.log), std::string::npos) << c.what;
    }
    // The missing-numbers case keeps the defaults of what it could not read.
    PageSet& ps = Parse("TXT \"a\" 0.25 PIC \"simple\" 0.5");
    // Only x was given, so y and w keep their defaults of 0.5 and 0.2, and the PIC word that cut
    // the numbers short still starts a picture.
    EXPECT_FLOAT_EQ(ps.texts[0].x, 0.25f);
    EXPECT_FLOAT_EQ(ps.texts[0].y, 0.5f);
    EXPECT_FLOAT_EQ(ps.texts[0].w, 0.2f);
    EXPECT_EQ(ps.pictureCount, 1);
    // A bad page file is logged but does not stop the program, unlike a page missing from the
    // archive.
    EXPECT_FALSE(APP_Quit);
}

// PAGE_Show swaps the LEV prefix for PAG, so LEV_MENU brings up PAG_MENU in set 0.
TEST_F(PageTest, ShowReplacesThePrefixAndLoadsOnce)
{
    Archive({{"PAG_MENU", "TXT \"T_PLAY\" 0.5 0.5 0.2 0.05 0 0.5 0.5 0.5 0 1 1 99 3 0\n"}});
    WID_State.focus = 5;   // stands for state the reset clears
    // Three calls with one name: only the first loads the page and resets widget state, so the
    // focus set to 5 afterwards survives the later calls.
    for (int i = 0; i < 3; ++i) {
        PAGE_Show("LEV_MENU", true);
        if (i == 0) {
            EXPECT_EQ(WID_State.focus, -1);
        }
        WID_State.focus = 5;
    }
    EXPECT_EQ(WID_State.focus, 5);   // no reset after the first call
    EXPECT_STREQ(PAGE_Sets[0].name, "PAG_MENU");
    EXPECT_EQ(PAGE_Sets[0].textCount, 1);
    // One loading line for three calls shows the page was read once.
    EXPECT_EQ(Occurrences(Log(), "Loading Page : PAG_MENU"), 1);
    EXPECT_FALSE(APP_Quit);
}

TEST_F(PageTest, MissingPageIsFatalUnlessQuiet)
{
    Archive({});
    // With the last flag set, a missing page still counts as success and leaves the set empty.
    EXPECT_TRUE(PAGE_Load("PAG_NONE", 3, false, false, true));
    EXPECT_EQ(PAGE_Sets[3].textCount, 0);
    EXPECT_FALSE(APP_Quit);
    // Without it, the load fails, sets APP_Quit and logs the archive's read error.
    EXPECT_FALSE(PAGE_Load("PAG_GONE", 3, false, false, false));
    EXPECT_TRUE(APP_Quit);
    EXPECT_NE(Log().find("LMO : Can't read PAG_GONE"), std::string::npos);
}

// Named texts in PAG_STYLE become styles. A text in another page takes one by naming itself
// s:style-newname, and the style name matches whatever its case.
TEST_F(PageTest, StylesByNameWithAndWithoutAHyphen)
{
    Archive({{"PAG_STYLE",
              "TXT \"\" 0.5 0.5 0.2 0.1 0.3 0.9 0.8 0.7 2 1.5 1.6 99 0 2 ONA Title BLE 2\n"
              "TXT \"\" 0.5 0.5 0.2 0.1 0 0.1 0.2 0.3 0 0.7 0.8 99 0 0 ONA plain\n"},
             {"PAG_USER",
              "TXT \"a\" 0.5 0.5 0.2 0.1 0 0.5 0.5 0.5 0 1 1 99 0 0 ONA s:title-heading\n"
              "TXT \"b\" 0.5 0.5 0.2 0.1 0.2 0.5 0.5 0.5 0 1 1 99 0 0 ONA S:Title\n"
              "TXT \"c\" 0.5 0.5 0.2 0.1 0 0.5 0.5 0.5 0 1 1 99 0 0 ONA s:nosuch-kept\n"}});
    PAGE_LoadStyles();
    EXPECT_EQ(PAGE_StyleCount(), 2);
    ASSERT_TRUE(PAGE_Load("PAG_USER", 0, true, false, false));
    // Found as HEADING though named heading, so the name lookup also ignores case.
    const PageText* heading = PAGE_FindText("HEADING", 0);
    ASSERT_NE(heading, nullptr);
    // Size, colour, font, blend and style number all come from the Title line.
    EXPECT_FLOAT_EQ(heading->sizeX, 1.5f);
    EXPECT_FLOAT_EQ(heading->r, 0.9f);
    EXPECT_EQ(heading->font, 2);
    EXPECT_EQ(heading->blend, 2);
    EXPECT_EQ(heading->style, 2);
    EXPECT_FLOAT_EQ(heading->rotation, 0.3f);      // its own was 0
    // S:Title works too, so the prefix letter's case does not matter either.
    const PageText& second = PAGE_Sets[0].texts[1];
    EXPECT_STREQ(second.name, "");                 // no hyphen: the name ends empty
    EXPECT_FLOAT_EQ(second.rotation, 0.2f);        // its own rotation stays
    // sizeY 1.6 comes from the style, since the text's own was 1.
    EXPECT_FLOAT_EQ(second.sizeY, 1.6f);
    const PageText* kept = PAGE_FindText("kept", 0);
    ASSERT_NE(kept, nullptr);                      // an unknown style renames but changes nothing
    // sizeX 1.0 is the text's own value.
    EXPECT_FLOAT_EQ(kept->sizeX, 1.0f);
}

// Loose textures load into slots from PAGE_FirstDynamicTexture upward. Pictures naming the same
// texture share its slot, within and across sets, and a slot is freed only once no loaded set
// still uses it.
TEST_F(PageTest, DynamicTextureSlotsAreLentAndReleased)
{
    Archive({{"TEX_LOOSE_A", TEST_Bmp(4, 4)}, {"TEX_LOOSE_B", TEST_Bmp(4, 4)},
             {"PAG_ONE", "PIC \"TEX_LOOSE_A\" 0.5 0.5 0.1 0.1 0 0 1 1 0.5 0.5 0.5 0 0 0 0 0 0\n"
                         "PIC \"TEX_GONE\" 0.5 0.5 0.1 0.1 0 0 1 1 0.5 0.5 0.5 0 0 0 0 0 0\n"},
             {"PAG_TWO", "PIC \"TEX_LOOSE_B\" 0.5 0.5 0.1 0.1 0 0 1 1 0.5 0.5 0.5 0 0 0 0 0 0\n"
                         "PIC \"TEX_LOOSE_A\" 0.5 0.5 0.1 0.1 0 0 1 1 0.5 0.5 0.5 0 0 0 0 0 0\n"
                         "PIC \"TEX_LOOSE_B\" 0.2 0.2 0.1 0.1 0 0 0.5 0.5 0.5 0.5 0.5 0 0 0 0 0 0\n"}});
    ASSERT_TRUE(PAGE_Load("PAG_ONE", 1, false, false, false));
    EXPECT_EQ(PAGE_Sets[1].pictures[0].texture, PAGE_FirstDynamicTexture);
    EXPECT_EQ(PAGE_Sets[1].pictures[1].texture, 0);   // missing: drawn as a dialog panel
    EXPECT_NE(Log().find("texture TEX_GONE is missing"), std::string::npos);
    ASSERT_TRUE(PAGE_Load("PAG_TWO", 2, false, false, false));
    // TEX_LOOSE_B is new, so it takes the next slot.
    EXPECT_EQ(PAGE_Sets[2].pictures[0].texture, PAGE_FirstDynamicTexture + 1);
    EXPECT_EQ(PAGE_Sets[2].pictures[1].texture, PAGE_FirstDynamicTexture);   // shared by name
    EXPECT_EQ(PAGE_Sets[2].pictures[2].texture, PAGE_FirstDynamicTexture + 1);   // one sheet, one slot
    // Only two names were loaded, so the third slot stays empty.
    EXPECT_EQ(TEX_DeviceTexture(PAGE_FirstDynamicTexture + 2), nullptr);
    PAGE_Unload(1, true);                              // slot 22 is still used by set 2
    EXPECT_NE(TEX_DeviceTexture(PAGE_FirstDynamicTexture), nullptr);
    // With the last set that used them gone, both slots are freed.
    PAGE_Unload(2, true);
    EXPECT_EQ(TEX_DeviceTexture(PAGE_FirstDynamicTexture), nullptr);
    EXPECT_EQ(TEX_DeviceTexture(PAGE_FirstDynamicTexture + 1), nullptr);
}

TEST_F(PageTest, ClickablePictureShowsItsHoverHalfAndAnswersAPress)
{
    // The first picture shows the left half of the sheet (0 0 0.5 1) and the second the top half
    // (0 0 1 0.5); under the mouse each moves on by its own width or height.
    Archive({{"PAG_PICS",
              "PIC \"TEX_FX_WHITE\" 0.3 0.5 0.1 0.1 0 0 0.5 1 0.5 0.5 0.5 0 0 0 0 0 21\n"
              "PIC \"TEX_FX_WHITE\" 0.7 0.5 0.1 0.1 0 0 1 0.5 0.5 0.5 0.5 0 0 0 0 0 22\n"}});
    ASSERT_TRUE(PAGE_Load("PAG_PICS", 0, false, false, false));
    struct Case { float x; float u0, v0; int result; };
    // At x 0.3, picture 21's u0 moves from 0 to 0.5. At 0.7, picture 22's v0 moves from 0 to 0.5.
    // At 0.5, neither is hit and the press returns 0.
    const Case cases[] = {{0.3f, 0.5f, 0.0f, 21}, {0.7f, 0.0f, 0.5f, 22}, {0.5f, 0.0f, 0.0f, 0}};
    for (const Case& c : cases) {
        MOU_X = c.x;
        MOU_Y = 0.5f;
        MOU_LeftPressed = 1;
        WID_BeginFrame();
        rec_->ClearLog();
        // With the button pressed, PAGE_Run returns the id of the picture under the mouse.
        int result = PAGE_Run(0);
        EXPECT_EQ(result, c.result) << c.x;
        ASSERT_EQ(rec_->Draws().size(), 2u);
        // Index of the picture under the mouse, -1 for none.
        const int hovered = c.x < 0.5f ? 0 : (c.x > 0.5f ? 1 : -1);
        for (int i = 0; i < 2; ++i) {
            // The first vertex of each quad, in page order.
            const PRCT_Vect* q = (const PRCT_Vect*)rec_->Draws()[i].vertices.data();
            EXPECT_FLOAT_EQ(q[0].u, i == hovered ? c.u0 : 0.0f) << c.x;
            EXPECT_FLOAT_EQ(q[0].v, i == hovered ? c.v0 : 0.0f) << c.x;
        }
    }
}

TEST_F(PageTest, FadeTintsOnlyLabelsWithABlend)
{
    PageText plain, blended;
    PAGE_DefaultText(&plain);
    plain.r = 0.8f;
    blended = plain;
    blended.blend = 2;
    float c[4];
    PAGE_LabelColour(plain, 0.5f, c);
    EXPECT_FLOAT_EQ(c[0], 0.8f);
    EXPECT_FLOAT_EQ(c[3], 0.5f);
    // With blend 2 the fade also scales the colour, 0.8 × 0.5 = 0.4; without a blend only alpha
    // takes the fade.
    PAGE_LabelColour(blended, 0.5f, c);
    EXPECT_FLOAT_EQ(c[0], 0.4f);
    EXPECT_FLOAT_EQ(c[3], 0.5f);
}

TEST_F(PageTest, ControlsReachBoundVariables)
{
    // The line comments name each control, and VAL gives the binding index it writes through.
    Archive({{"PAG_FORM",
              "TXT \"\" 0.2 0.2 0.1 0.05 0 0.5 0.5 0.5 0 1 1 99 -3 0 VAL 3\n"        // check box
              "TXT \"Easy\" 0.5 0.4 0.1 0.05 0 0.5 0.5 0.5 0 1 1 99 41 0 VAL 4\n"    // radio button
              "TXT \"Volume\" 0.5 0.6 0.2 0.05 0 0.5 0.5 0.5 0 1 1 99 -1 0 VAL 5\n"  // slider
              "TXT \"Start\" 0.5 0.85 0.1 0.05 0 0.5 0.5 0.5 0 1 1 99 77 0\n"}});   // button
    // The integers are bound through PAGE_BindValue and the float through PAGE_BindData, all
    // before the page loads.
    int32_t check = 0, level = 0;
    float volume = 0.5f;
    PAGE_BindValue(3, &check);
    PAGE_BindValue(4, &level);
    PAGE_BindData(5, &volume);
    ASSERT_TRUE(PAGE_Load("PAG_FORM", 0, false, false, false));
    // MOU_LeftPressed is raised only on the frame the button first goes down, as it is computed
    // from the previous MOU_LeftDown, so each click is one down frame and one up frame.
    auto frame = [&](float x, float y, bool down) {
        MOU_X = x;
        MOU_Y = y;
        MOU_LeftPressed = down && !MOU_LeftDown;
        MOU_LeftDown = down;
        WID_BeginFrame();
        return PAGE_Run(0);
    };
    frame(0.2f, 0.2f, true);
    frame(0.2f, 0.2f, false);
    // One click turns the check box from 0 to 1.
    EXPECT_EQ(check, 1);
    frame(0.5f, 0.4f, true);
    EXPECT_EQ(frame(0.5f, 0.4f, false), 0);   // a radio button is a choice: no page result
    // The radio button writes its own id, 41, into the bound value.
    EXPECT_EQ(level, 41);
    frame(0.5f, 0.6f, true);
    frame(0.65f, 0.6f, true);
    frame(0.65f, 0.6f, false);
    // Pressing on the slider and dragging right before release raises the bound float from 0.5.
    EXPECT_NEAR(volume, 0.885f, 0.001f);
    frame(0.5f, 0.85f, true);
    // A button returns its id on the release frame.
    EXPECT_EQ(frame(0.5f, 0.85f, false), 77);
    // A data binding clears the value binding of the same index.
    PAGE_BindData(3, &volume);
    frame(0.2f, 0.2f, true);
    frame(0.2f, 0.2f, false);
    // check stays 1: the click now goes to the float binding, not to check.
    EXPECT_EQ(check, 1);
}

TEST_F(PageTest, BreezeSwaysOnlyWithTheTick)
{
    // Effect type 4 with amount 0.3 is the breeze.
    Archive({{"PAG_TREE", "PIC \"TEX_FX_WHITE\" 0.5 0.5 0.1 0.1 0 0 1 1 0.5 0.5 0.5 0 0 0 4 0.3 0\n"}});
    ASSERT_TRUE(PAGE_Load("PAG_TREE", 0, false, false, false));
    auto topLeftX = [&] {
        rec_->ClearLog();
        PAGE_Run(0);
        // x of the first vertex of the first draw, the picture's top left corner.
        return ((const PRCT_Vect*)rec_->Draws()[0].vertices.data())[0].x;
    };
    const float a = topLeftX();
    EXPECT_FLOAT_EQ(topLeftX(), a);      // no tick: a fixed tilt
    // Only PAGE_Tick moves the sway; running and drawing the page alone do not.
    for (int i = 0; i < 50; ++i) PAGE_Tick();
    EXPECT_NE(topLeftX(), a);
}

TEST_F(PageTest, WideningDecodesUtf8AndKeepsLatin1)
{
    char16_t out[8];
    struct Case { const char* in; std::u16string want; bool fits; };
    // PAGE_Widen decodes UTF-8, keeps a byte that isn't valid UTF-8 as its Latin-1 character, and
    // returns false when the text does not fit.
    const Case cases[] = {
        {"\xD0\xB4\xD0\xB0", u"да", true},
        {"caf\xC3\xA9", u"café", true},
        {"caf\xE9", u"café", true},                    // a lone Latin-1 byte
        {"\xE2\x80\x9Cq\xE2\x80\x9D", u"\u201Cq\u201D", true},
        {"abcdefghij", u"abcdefg", false},
    };
    for (const Case& c : cases) {
        // With room for 8 units, ten letters keep their first seven plus the terminator.
        EXPECT_EQ(PAGE_Widen(out, 8, c.in), c.fits) << c.in;
        EXPECT_EQ(std::u16string(out), c.want) << c.in;
    }
}
