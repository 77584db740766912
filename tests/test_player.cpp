// Player profiles: the UTF-16/UTF-8 pair, the scrambled ".Plr" file, the name rules, the
// current player in the registry, and names that must never leave the Players folder.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "core/settings.h"
#include "core/utf.h"
#include "data/config.h"
#include "data/tag.h"
#include "platform/os/os.h"
#include "test_support.h"
#include "ui/player.h"

namespace fs = std::filesystem;

TEST(Utf, RoundTripsAccentedCyrillicAndAstralNames)
{
    // Each name goes to UTF-8 and back and must return unchanged. The list includes the empty
    // string and a character outside the Basic Multilingual Plane, which UTF-16 stores as a
    // surrogate pair, so both the pair and the empty case are exercised.
    const char16_t* names[] = {u"Élodie Ærøskøbing", u"Дмитрий Ёлкин", u"Zoë", u"a\U0001F600b", u""};
    for (const char16_t* name : names) {
        std::string utf8;
        std::u16string back;
        EXPECT_TRUE(UTF_ToUtf8(name, &utf8));
        EXPECT_TRUE(UTF_ToUtf16(utf8, &back));
        EXPECT_EQ(back, std::u16string(name));
    }
    // A fixed expected byte string pins the encoding itself, so a pair of functions that are
    // symmetric but wrong in both directions still fails here.
    std::string utf8;
    UTF_ToUtf8(u"Дима", &utf8);
    EXPECT_EQ(utf8, "\xD0\x94\xD0\xB8\xD0\xBC\xD0\xB0");
}

TEST(Utf, BrokenInputBecomesReplacementAndReportsFalse)
{
    // Each malformed input must make the call return false and still produce output: the valid
    // text is kept and bad bytes become U+FFFD. The expected counts fix the granularity: the
    // overlong and surrogate forms give one replacement per byte, while a sequence cut short at
    // the end gives one.
    struct Case { std::string in; std::u16string out; } cases[] = {
        {"a\xC3", u"a\uFFFD"},             // cut sequence
        {"\xC0\xAF", u"\uFFFD\uFFFD"},     // overlong "/" never turns into a slash
        {"\xED\xA0\x80x", u"\uFFFD\uFFFD\uFFFDx"},  // encoded surrogate
        {"\xFFok", u"\uFFFDok"},
    };
    for (const Case& c : cases) {
        std::u16string out;
        EXPECT_FALSE(UTF_ToUtf16(c.in, &out)) << c.in;
        EXPECT_EQ(out, c.out);
    }
    // 0xD800 followed by an ordinary unit is a lone high surrogate, which has no UTF-8 form; the
    // narrowing direction must also report false and put a replacement in its place, keeping the
    // letters around it.
    const char16_t lone[] = {u'a', 0xD800, u'b', 0};
    std::string s;
    EXPECT_FALSE(UTF_ToUtf8(lone, &s));
    // The literal is split in two because a hex escape goes on through every hex digit that
    // follows, so an unsplit "\xBDb" would swallow the b into the escape.
    EXPECT_EQ(s, "a\xEF\xBF\xBD" "b");
}

// Each test gets a folder under HOME named after the test, wiped before and after, and APP_DataDir
// is pointed into it. The registry's CurrentPlayer is blanked and player state reset, so no
// profile or current name from another test carries over.
class Players : public testing::Test {
protected:
    void SetUp() override
    {
        root_ = fs::path(getenv("HOME")) / ("players-" + std::string(testing::UnitTest::GetInstance()->current_test_info()->name()));
        fs::remove_all(root_);
        fs::create_directories(root_ / "data");
        saved_ = APP_DataDir;
        APP_DataDir = (root_ / "data").string();
        ASSERT_TRUE(REG_Create(REG_KEY_PATH));
        REG_WriteString("CurrentPlayer", "");
        PLAYER_Reset();
    }
    void TearDown() override
    {
        PLAYER_Reset();
        APP_DataDir = saved_;
        fs::remove_all(root_);
    }
    fs::path Folder() const { return root_ / "data" / "Players"; }
    // Files are written as plain, unscrambled text; the keyword tests below show that the loader
    // accepts such files. The Players folder is created here because these files are written
    // before any save has made it.
    void WritePlain(const std::string& file, const std::string& text)
    {
        fs::create_directories(Folder());
        std::ofstream(Folder() / file, std::ios::binary) << text;
    }
    // The name is copied without its terminator, so it ends only where the new profile's buffer
    // already holds a zero. PLAYER_New's result is used unchecked, so callers must stay below six
    // profiles.
    PlayerProfile* Add(const char16_t* name)
    {
        PlayerProfile* p = PLAYER_New();
        std::u16string n(name);
        std::copy(n.begin(), n.end(), p->name);
        return p;
    }
    // The length passed is the array's 128 bytes less one char16_t, and the zero-filled array ends
    // the string if the stored name is shorter.
    std::u16string Stored()
    {
        char16_t name[64] = {};
        REG_ReadWideString("CurrentPlayer", name, sizeof name - 2);
        return name;
    }
    fs::path root_;
    std::string saved_;
};

// Every field is set to a value that differs from a fresh profile, with a zero between two
// non-zero best scores. The test checks that the save leaves no .tmp file behind and that the
// keyword NAM never appears in the raw bytes.
TEST_F(Players, ProfileRoundTripsThroughItsScrambledFileWithEveryField)
{
    PlayerProfile* p = Add(u"Дмитрий Zoë");
    p->soundVolume = 0.35f;
    // An odd number of decimal places tests how precisely the volume is written; it must come back
    // within 1e-6.
    p->musicVolume = 0.123456f;
    p->hintTips = 1;
    p->mute = 1;
    p->best[0] = 1200;
    p->best[1] = 0;
    p->best[2] = 987654;
    ASSERT_TRUE(PLAYER_Save(p));

    const fs::path file = Folder() / "Дмитрий Zoë.Plr";
    ASSERT_TRUE(fs::exists(file));
    EXPECT_FALSE(fs::exists(Folder() / "Дмитрий Zoë.Plr.tmp"));
    const std::string raw = TEST_ReadText(file.string());
    EXPECT_EQ(raw.find("NAM"), std::string::npos) << "the file is scrambled";

    // Unscrambled, the keywords stand in their order.
    ASSERT_TRUE(TAG_OpenFile(file.string(), false));
    TAG_Unscramble();
    const std::string text = TAG_Text();
    TAG_Close();
    // Each search starts where the previous keyword was found, which makes this an order check: a
    // keyword written before its predecessor is not found, and the assertion fails.
    size_t at = 0;
    for (const char* word : {"VER", "PUB", "NAM", "HTIPS", "VOLS", "MUTE", "HIGH", "END"}) {
        const size_t next = text.find(word, at);
        ASSERT_NE(next, std::string::npos) << word << " in " << text;
        at = next;
    }

    PlayerProfile back;
    ASSERT_TRUE(PLAYER_Load(file.string(), &back));
    EXPECT_EQ(std::u16string(back.name), u"Дмитрий Zoë");
    EXPECT_EQ(back.version, 1);
    EXPECT_FLOAT_EQ(back.soundVolume, 0.35f);
    EXPECT_NEAR(back.musicVolume, 0.123456f, 1e-6);
    EXPECT_EQ(back.hintTips, 1);
    EXPECT_EQ(back.mute, 1);
    EXPECT_EQ(back.best[0], 1200);
    EXPECT_EQ(back.best[1], 0);
    EXPECT_EQ(back.best[2], 987654);
}

TEST_F(Players, ReadsKeywordsByTheirFirstThreeLettersAndNeedsVer)
{
    // Longer words are accepted by their first three letters, so VERSION, NAMED, HTIPSY and the
    // rest load. VOLUMES gives music first and then sound, and t reads as 1.
    WritePlain("Ann.Plr", "VERSION 1 PUBLISHED 7 NAMED \"\"65 110 110 \" HTIPSY t VOLUMES 0.25 0.5 MUTED t "
                          "HIGHS 5 6 7 END HIGH 9 9 9");
    PlayerProfile p;
    ASSERT_TRUE(PLAYER_Load((Folder() / "Ann.Plr").string(), &p));
    EXPECT_EQ(std::u16string(p.name), u"Ann");
    EXPECT_EQ(p.hintTips, 1);
    EXPECT_FLOAT_EQ(p.musicVolume, 0.25f);
    EXPECT_FLOAT_EQ(p.soundVolume, 0.5f);
    EXPECT_EQ(p.mute, 1);
    EXPECT_EQ(p.best[0], 5);   // reading stopped at END: the later HIGH is not read
    EXPECT_EQ(p.best[2], 7);

    // This file is well formed apart from the missing VER, and it is refused; a file that does not
    // exist is refused as well.
    WritePlain("NoVer.Plr", "PUB 1 NAM \"\"65 \" END");
    EXPECT_FALSE(PLAYER_Load((Folder() / "NoVer.Plr").string(), &p));
    EXPECT_FALSE(PLAYER_Load((Folder() / "Missing.Plr").string(), &p));
}

TEST_F(Players, NamesThatAreNotFileNamesNeverBecomePaths)
{
    // Each entry breaks one rule: a parent step, a separator of either kind, a drive-style colon,
    // a lone or leading dot, the empty name, a wildcard, quote marks, or length (the last is 34
    // characters). None may yield a path.
    const char16_t* bad[] = {u"../x", u"a/b", u"a\\b", u"C:x", u"..", u".hidden", u"", u"a*b", u"say \"hi\"",
                             u"0123456789012345678901234567890123"};
    for (const char16_t* name : bad) {
        EXPECT_FALSE(PLAYER_IsFileName(name)) << UTF_Narrow(name);
        EXPECT_EQ(PLAYER_FilePath(name), "") << UTF_Narrow(name);
    }
    // A valid name with a non-ASCII letter maps to the folder, the name and .Plr.
    EXPECT_EQ(PLAYER_FilePath(u"Zoë"), (Folder() / "Zoë.Plr").string());
}

TEST_F(Players, HostileNamOrCurrentPlayerNeverWritesOutsideThePlayersFolder)
{
    // A file whose NAM points elsewhere keeps the file's own name; saving goes back to it.
    WritePlain("Bob.Plr", "VER 1 NAM \"\"46 46 47 46 46 47 101 118 105 108 \" HIGH 3 0 0 END");   // "../../evil"
    WritePlain("Eve.Plr", "VER 1 NAM \"\"67 58 120 \" END");                                       // "C:x"
    // This file is skipped because its own name fails the file-name rules, which is why only two
    // profiles load.
    WritePlain("bad:name.Plr", "VER 1 END");                                                        // a colon in the file's name
    const char16_t hostile[] = u"../../../escape";
    REG_WriteWideString("CurrentPlayer", hostile);

    PLAYER_LoadAll();
    ASSERT_EQ(PLAYER_Count, 2);
    EXPECT_EQ(std::u16string(PLAYER_Table[0].name), u"Bob");
    EXPECT_EQ(PLAYER_Table[0].best[0], 3);
    EXPECT_EQ(std::u16string(PLAYER_Table[1].name), u"Eve");
    ASSERT_NE(PLAYER_Current, nullptr);   // the registry's name has no profile: the first is current
    EXPECT_EQ(std::u16string(PLAYER_Current->name), u"Bob");
    // The fallback to the first profile is also written back to the registry, replacing the path
    // stored there.
    EXPECT_EQ(Stored(), u"Bob");

    for (int i = 0; i < PLAYER_Count; ++i) EXPECT_TRUE(PLAYER_Save(&PLAYER_Table[i]));
    PLAYER_DeleteCurrent();
    EXPECT_FALSE(fs::exists(Folder() / "Bob.Plr"));
    EXPECT_TRUE(fs::exists(Folder() / "Eve.Plr"));
    // Nothing was written beside or above the Players folder.
    for (const auto& e : fs::recursive_directory_iterator(root_)) {
        const std::string rel = fs::relative(e.path(), root_).string();
        // rfind with position 0 tests for a prefix, so only data itself and paths under
        // data/Players or data/Log may exist under the test folder.
        EXPECT_TRUE(rel == "data" || rel.rfind("data/Players", 0) == 0 || rel.rfind("data/Log", 0) == 0) << rel;
    }
}

TEST_F(Players, LoadAllTakesTheRegistrysPlayerSkipsOthersAndStopsAtSix)
{
    // The extension is written in mixed case and still matches. Gus sorts last, so he is the one
    // left out when loading stops at six.
    for (const char* n : {"Fay", "Ada", "Cy", "Dee", "Eli", "Bea", "Gus"}) WritePlain(std::string(n) + ".plR", "VER 1 END");
    WritePlain("Notes.txt", "VER 1 END");
    // The other entries are skipped for different reasons: a file type that is not a profile, a
    // name too short, a file with no VER, and a directory with a profile's extension.
    WritePlain("x.Plr", "VER 1 END");             // four characters or fewer
    WritePlain("Broken.Plr", "NAM \"\"66 \" END");  // no VER
    fs::create_directories(Folder() / "Dir.Plr");
    const char16_t dee[] = u"dee";
    // The registry holds the name in lower case, and Dee is still chosen and written back with the
    // profile's own spelling, so the lookup ignores case.
    REG_WriteWideString("CurrentPlayer", dee);

    PLAYER_LoadAll();
    ASSERT_EQ(PLAYER_Count, 6);
    const char16_t* order[] = {u"Ada", u"Bea", u"Cy", u"Dee", u"Eli", u"Fay"};   // sorted; Gus is the seventh
    for (int i = 0; i < 6; ++i) EXPECT_EQ(std::u16string(PLAYER_Table[i].name), order[i]);
    ASSERT_NE(PLAYER_Current, nullptr);
    EXPECT_EQ(std::u16string(PLAYER_Current->name), u"Dee");
    EXPECT_EQ(Stored(), u"Dee");
    EXPECT_EQ(PLAYER_New(), nullptr) << "six profiles: no seventh";
}

TEST_F(Players, NameRules)
{
    struct Login { const char* login; std::u16string name; } logins[] = {
        {"anna", u"anna"}, {"Anna Maria", u"Anna"}, {"jo:hn", u""}, {"a*b c", u""}, {"Дмитрий", u"Дмитрий"},
        {"averyveryveryverylongloginname123", u"averyveryveryverylongloginnam"},
    };
    for (const Login& c : logins) {
        char16_t buffer[PLAYER_NAME_SIZE];
        PLAYER_NameFromLogin(c.login, buffer);
        EXPECT_EQ(std::u16string(buffer), c.name) << c.login;
    }
    struct Tidy { std::u16string in, out; } tidy[] = {
        {u"   Bob", u"Bob"}, {u"Ann  Lee", u"Ann Lee"}, {u"A    B ", u"A B "}, {u"  ", u""}, {u"Zoë", u"Zoë"},
    };
    for (const Tidy& c : tidy) {
        char16_t buffer[PLAYER_NAME_SIZE] = {};
        std::copy(c.in.begin(), c.in.end(), buffer);
        PLAYER_TidyName(buffer);
        EXPECT_EQ(std::u16string(buffer), c.out);
    }
    Add(u"Дмитрий");
    Add(u"Élodie");
    // The name being typed is itself in the table. Both case-changed names count as taken, while
    // "Elodie" does not, so the profile under test never matches itself and É is not folded to E.
    PlayerProfile* typed = Add(u"дМИТРИЙ");
    EXPECT_TRUE(PLAYER_NameTaken(typed));
    // Seven units are copied: the six letters and their terminator, overwriting the longer name
    // already in the buffer.
    std::copy_n(u"éLODIE", 7, typed->name);
    EXPECT_TRUE(PLAYER_NameTaken(typed));
    std::copy_n(u"Elodie", 7, typed->name);
    EXPECT_FALSE(PLAYER_NameTaken(typed));
}

TEST_F(Players, DeletingTheCurrentPlayerMakesTheFirstRemainingCurrent)
{
    Add(u"Ada");
    Add(u"Bea");
    PlayerProfile* cy = Add(u"Cy");
    for (int i = 0; i < 3; ++i) ASSERT_TRUE(PLAYER_Save(&PLAYER_Table[i]));
    // Deleting the current player removes its file, makes the first remaining profile current and
    // stores that name in the registry. Deleting the last profile leaves the current player null.
    PLAYER_SetCurrent(cy);
    PLAYER_DeleteCurrent();
    EXPECT_FALSE(fs::exists(Folder() / "Cy.Plr"));
    ASSERT_EQ(PLAYER_Count, 2);
    EXPECT_EQ(PLAYER_Current, &PLAYER_Table[0]);
    EXPECT_EQ(Stored(), u"Ada");

    PLAYER_SetCurrent(&PLAYER_Table[0]);
    PLAYER_DeleteCurrent();
    EXPECT_EQ(std::u16string(PLAYER_Current->name), u"Bea");
    PLAYER_DeleteCurrent();
    EXPECT_EQ(PLAYER_Count, 0);
    EXPECT_EQ(PLAYER_Current, nullptr);
}

TEST_F(Players, BestScoresRiseOnlyAndSurviveARestart)
{
    PLAYER_SetCurrent(Add(u"Ada"));
    // Only a higher score replaces the best; an out-of-range difficulty is ignored. After
    // Shutdown, a Reset and a LoadAll, the 500 is read back from disk, and a new profile has hints
    // on.
    PLAYER_RaiseBest(2, 500);
    PLAYER_RaiseBest(2, 300);
    PLAYER_RaiseBest(4, 999);   // no such difficulty
    EXPECT_EQ(PLAYER_Best(2), 500);
    PLAYER_Shutdown();

    PLAYER_Reset();
    PLAYER_LoadAll();
    ASSERT_NE(PLAYER_Current, nullptr);
    EXPECT_EQ(PLAYER_Best(1), 0);
    EXPECT_EQ(PLAYER_Best(2), 500);
    EXPECT_TRUE(PLAYER_HintsOn());
}

TEST_F(Players, FileNameLengthsCountLettersNotBytes)
{
    WritePlain("Александра Петрова.Plr", "VER 1 END");   // 22 units, 40 bytes: kept
    WritePlain("Александра Петрова-Водкина.Plr", "VER 1 END");   // 30 units with ".Plr": kept
    WritePlain("Александра Петрова-Водкина1.Plr", "VER 1 END");  // 31 units: still under 32
    WritePlain("Александра Петрова-Водкина12.Plr", "VER 1 END"); // 32 units: too long
    // The 32-unit name is the only one refused, so three load.
    PLAYER_LoadAll();
    EXPECT_EQ(PLAYER_Count, 3);
    EXPECT_NE(PLAYER_Find(u"Александра Петрова"), nullptr);
}

// A Players folder someone else has been at: links that go round in circles or nowhere, and a
// huge sparse file with a profile's name. Each is named in the log and left as it was; the real
// profile still loads, and the huge file is never read (it would cost a 1 GB buffer).
TEST_F(Players, HostileEntriesAreLoggedAndLeftWhileTheRealProfileLoads)
{
    WritePlain("Ada.Plr", "VER 1 END");
    fs::create_symlink("Loop.Plr", Folder() / "Loop.Plr");
    fs::create_symlink("Ping.Plr", Folder() / "Pong.Plr");
    fs::create_symlink("Pong.Plr", Folder() / "Ping.Plr");
    fs::create_symlink("Gone.Plr", Folder() / "Dangling.Plr");
    // This link points back at the Players folder itself, so entering it would go round in
    // circles.
    fs::create_directory_symlink(".", Folder() / "Self.Plr");
    const uintmax_t gig = 1ull << 30;
    {
        std::ofstream(Folder() / "Big.Plr", std::ios::binary) << "VER 1 END";
        // resize_file extends the short text with zeros to 1 GiB, so most file systems do not
        // write the added zeros to disk.
        fs::resize_file(Folder() / "Big.Plr", gig);
    }
    // The log is opened only around PLAYER_LoadAll, so the text read back holds just the lines
    // from that one call.
    LOG_ResetForTests();
    LOG_Open();
    PLAYER_LoadAll();
    LOG_Close(false);
    const std::string log = TEST_ReadText(APP_DataDir + "/Log.txt");
    LOG_ResetForTests();

    ASSERT_EQ(PLAYER_Count, 1);
    EXPECT_EQ(std::u16string(PLAYER_Table[0].name), u"Ada");
    const std::string folder = Folder().string();
    const std::string expected[] = {
        "OS_ListDir : " + folder + "/Loop.Plr cannot be read (Too many levels of symbolic links), skipped",
        "OS_ListDir : " + folder + "/Ping.Plr cannot be read (Too many levels of symbolic links), skipped",
        "OS_ListDir : " + folder + "/Dangling.Plr cannot be read (No such file or directory), skipped",
        "PLAYER_Load : " + folder + "/Big.Plr is 1073741824 bytes, more than a player file may hold (65536); not read",
        "PLAYER_LoadAll : Big.Plr is not a player file, skipped",
        "PLAYER_LoadAll : 1 players, current \"Ada\"",
    };
    for (const std::string& line : expected) EXPECT_NE(log.find(line), std::string::npos) << line << "\n" << log;
    // The huge file keeps its size and the links stay links; nothing that was skipped is deleted
    // or rewritten.
    EXPECT_EQ(fs::file_size(Folder() / "Big.Plr"), gig);
    EXPECT_TRUE(fs::is_symlink(Folder() / "Loop.Plr"));
    EXPECT_TRUE(fs::is_symlink(Folder() / "Self.Plr"));
}
