// The language table: reading the file, lookup, translation, variables, case; bad files.
#include <gtest/gtest.h>

#include <string>

#include "core/appflags.h"
#include "core/err.h"
#include "test_support.h"
#include "ui/lang.h"

namespace {

std::string Bom(const std::string& body) { return "\xEF\xBB\xBF" + body; }

std::u16string U(const char16_t* s) { return s ? std::u16string(s) : std::u16string(u"<null>"); }

class LangTest : public LoggedTest {
protected:
    void SetUp() override
    {
        OpenLogIn("lang");
        ERR_ResetForTests();
        APP_Quit = 0;
    }
    void TearDown() override
    {
        LANG_Free();
        for (int i = 0; i < 10; ++i) LANG_SetVariable(i, "");
        ERR_ResetForTests();
        APP_Quit = 0;
        LoggedTest::TearDown();
    }
    bool Load(const std::string& main, const std::string* extra = nullptr)
    {
        return LANG_LoadFromBytes((const uint8_t*)main.data(), main.size(),
                                  extra ? (const uint8_t*)extra->data() : nullptr, extra ? extra->size() : 0);
    }
};

const char* const kSample =
    "/ a comment with T_NOTAKEY \"in it\"\n"
    "T_HS_03\t\"High Scores\"   / trailing words after the quote are cut\n"
    "T_ZEBRA \"Stripes\"\n"
    "T_QUOTE\t\"She said \"hi\" twice\"\r\n"
    "T_NAME\t\"Welcome to ~1!\"\n"
    "T_abc\t\"lower\"\n"
    "T_Abd\t\"upper\"\n"
    "T_RU\t\"\xD0\x81\xD0\xBB\xD0\xBA\xD0\xB0\"\n";   // Ёлка

TEST_F(LangTest, LookupMatchesTheThirdCharacterExactlyAndTheRestInAnyCase)
{
    ASSERT_TRUE(Load(Bom(kSample)));
    EXPECT_EQ(LANG_EntryCount(), 7);
    struct Case {
        const char16_t* key;
        const char16_t* text;   // null: not found
    } cases[] = {
        {u"T_HS_03", u"High Scores"},
        {u"T_Hs_03", u"High Scores"},   // rest of the key in any case
        {u"T_hS_03", nullptr},          // the third character must match exactly
        {u"T_zebra", nullptr},
        {u"T_ZeBrA", u"Stripes"},
        {u"T_abc", u"lower"},           // keys differing only in case of the first character
        {u"T_Abd", u"upper"},
        {u"T_ABC", nullptr},
        {u"T_NOTAKEY", nullptr},        // comments hold no entries
        {u"HS_03", nullptr},
        {u"T_", nullptr},
    };
    for (const Case& c : cases) {
        const LanguageEntry* e = LANG_Find(c.key);
        EXPECT_EQ(U(e ? e->text : nullptr), U(c.text)) << std::string(c.key, c.key + LANG_Length(c.key));
    }
}

TEST_F(LangTest, TranslationKeepsQuotesMissingKeysAndExpandsVariables)
{
    ASSERT_TRUE(Load(Bom(kSample)));
    EXPECT_EQ(U(LANG_Translate(u"T_QUOTE")), U(u"She said \"hi\" twice"));
    EXPECT_EQ(U(LANG_Translate(u"T_MISSING")), U(u"T_MISSING"));   // drawn as the key itself
    EXPECT_EQ(U(LANG_Translate("plain ~~ text")), U(u"plain ~~ text"));
    LANG_SetVariable(1, "Zan Dor");
    EXPECT_EQ(U(LANG_Translate(u"T_NAME")), U(u"Welcome to Zan Dor!"));
    LANG_SetVariable(2, "T_ZEBRA");   // a variable may itself be a key
    EXPECT_EQ(U(LANG_Translate(u"~2 and ~2")), U(u"Stripes and Stripes"));
    EXPECT_EQ(U(LANG_Translate(u"T_RU")), U(u"Ёлка"));
}

TEST_F(LangTest, TranslationStopsAtTheBufferEnd)
{
    std::string big(300, 'x');
    LANG_SetVariable(3, big.c_str());
    EXPECT_EQ(LANG_Length(LANG_Variable(3)), (size_t)LANG_MaxVariable - 1);
    std::u16string many;
    for (int i = 0; i < 100; ++i) many += u"~3";
    EXPECT_EQ(LANG_Length(LANG_Translate(many.c_str())), (size_t)LANG_MaxExpanded - 1);
}

TEST_F(LangTest, OverrideReplacesTexts)
{
    const std::string extra = Bom("T_ZEBRA \"Horses\"\n");
    ASSERT_TRUE(Load(Bom(kSample), &extra));
    EXPECT_EQ(U(LANG_Translate(u"T_ZEBRA")), U(u"Horses"));
    EXPECT_EQ(LANG_EntryCount(), 7);
}

TEST_F(LangTest, ConvertCase)
{
    struct Case {
        const char16_t* in;
        int mode;
        const char16_t* out;
    } cases[] = {
        {u"hello world", 2, u"Hello World"},
        {u"hELLO wORLD", 2, u"Hello World"},
        {u"abc 12-3!", 1, u"ABC 12-3!"},
        {u"ABC 12-3!", 3, u"abc 12-3!"},
        {u"ёлка яблоко", 1, u"ЁЛКА ЯБЛОКО"},
        {u"ЁЛКА ЯБЛОКО", 3, u"ёлка яблоко"},
        {u"ÿ ĳ àé", 1, u"Ÿ Ĳ ÀÉ"},
        {u"mixed", 0, u"mixed"},
        {u"mixed", 7, u"mixed"},
    };
    for (const Case& c : cases) {
        std::u16string s = c.in;
        LANG_ConvertCase(s.data(), c.mode);
        EXPECT_EQ(s, U(c.out)) << c.mode;
    }
    char narrow[] = "\xFF caf\xE9 two words";   // ÿ has no 8-bit capital: it stays
    LANG_ConvertCase(narrow, 2);
    EXPECT_STREQ(narrow, "\xFF Caf\xE9 Two Words");
    LANG_ConvertCase(narrow, 1);
    EXPECT_STREQ(narrow, "\xFF CAF\xC9 TWO WORDS");
}

TEST_F(LangTest, AllowedCharacters)
{
    EXPECT_TRUE(LANG_IsAllowedChar(u':', true));
    EXPECT_FALSE(LANG_IsAllowedChar(u':', false));
    EXPECT_FALSE(LANG_IsAllowedChar(u'~', true));
    EXPECT_TRUE(LANG_IsAllowedChar(u'я', false));
}

// Every damaged file gives its report, keeps what was read before the fault and never reads
// past the data.
TEST_F(LangTest, BadFilesAreReportedAndStopReading)
{
    struct Case {
        std::string main, extra;
        const char* report;
        const char16_t* survivor;   // a key read before the fault, or null
    } cases[] = {
        {"T_A \"no bom\"\n", "", "Language file is not UTF8.", nullptr},
        {Bom("T_GOOD \"fine\"\nT_OPEN \"no closing quote\nT_LATE \"x\"\n"), "", "Invalid String Detected : T_OPEN",
         u"T_GOOD"},
        {Bom("T_GOOD \"fine\"\nT_NOQUOTE at all\n"), "", "Invalid String Detected : T_NOQUOTE", u"T_GOOD"},
        {Bom("T_GOOD \"fine\"\nT_ABCDEFGHIJKLMNOPQRST \"twenty\"\n"), "", "keys hold at most 15 characters",
         u"T_GOOD"},
        {Bom("T_GOOD \"fine\"\nT_LONG \"" + std::string(5000, 'w') + "\"\n"), "",
         "a text holds at most 4096 characters", u"T_GOOD"},
        {Bom("T_GOOD \"fine\"\n"), Bom("T_OTHER \"unknown\"\n"), "Could not find a language entry : T_OTHER",
         u"T_GOOD"},
        {Bom("T_GOOD \"fine\"\n"), "no bom", "Language file is not UTF8.", u"T_GOOD"},
    };
    for (const Case& c : cases) {
        LOG_ResetForTests();
        LOG_Open();
        ERR_ResetForTests();
        APP_Quit = 0;
        const std::string* extra = c.extra.empty() ? nullptr : &c.extra;
        EXPECT_FALSE(Load(c.main, extra)) << c.report;
        EXPECT_TRUE(APP_Quit) << c.report;   // the game's own files are broken: the player is told
        const std::string log = CloseAndReadLog();
        EXPECT_NE(log.find(c.report), std::string::npos) << log;
        if (c.survivor) {
            EXPECT_NE(LANG_Find(c.survivor), nullptr) << c.report;
        }
    }
}

TEST_F(LangTest, TruncatedFilesEndQuietly)
{
    // The end of the data inside a key, before the quote, or a cut multi-byte character.
    for (const std::string& body : {std::string("T_GOOD \"fine\"\nT_CU"), std::string("T_GOOD \"fine\"\nT_X "),
                                    std::string("T_GOOD \"fine\"\nT_X \"caf\xC3")}) {
        EXPECT_TRUE(Load(Bom(body)));
        EXPECT_NE(LANG_Find(u"T_GOOD"), nullptr);
        EXPECT_FALSE(APP_Quit);
    }
}

} // namespace

#include <filesystem>
#include <fstream>
#include <regex>
#include <set>

namespace {

// The language file shipped in content/ reads cleanly and holds every key that the code and
// the pages ask for (a quoted "T_..." in src/ or in a page file).
TEST_F(LangTest, ShippedLanguageFileHoldsEveryKeyInUse)
{
    namespace fs = std::filesystem;
    // The source tree: beside this file, or above the folder the tests run in.
    fs::path root;
    const fs::path here = fs::current_path();
    for (const fs::path& p : {fs::path(__FILE__).parent_path().parent_path(), here, here.parent_path(),
                              here.parent_path().parent_path()})
        if (fs::exists(p / "content" / "TXT_LANGUAGE") && fs::exists(p / "src" / "ui" / "lang.h")) {
            root = p;
            break;
        }
    if (root.empty()) GTEST_SKIP() << "no source tree beside the tests";
    const fs::path file = root / "content" / "TXT_LANGUAGE";
    ASSERT_TRUE(Load(TEST_ReadText(file.string())));
    EXPECT_FALSE(APP_Quit);

    std::set<std::string> keys;
    const std::regex quoted("\"(T_[A-Z][A-Za-z0-9_]*)\"");
    auto scan = [&](const fs::path& p) {
        const std::string text = TEST_ReadText(p.string());
        for (std::sregex_iterator m(text.begin(), text.end(), quoted), end; m != end; ++m) keys.insert((*m)[1]);
    };
    for (const auto& e : fs::recursive_directory_iterator(root / "src"))
        if (e.is_regular_file()) scan(e.path());
    for (const auto& e : fs::directory_iterator(root / "content"))
        if (e.path().filename().string().rfind("PAG_", 0) == 0) scan(e.path());
    EXPECT_FALSE(keys.empty());
    for (const std::string& key : keys) {
        std::u16string wide(key.begin(), key.end());
        EXPECT_NE(LANG_Find(wide.c_str()), nullptr) << key << " is used but not in content/TXT_LANGUAGE";
    }
}

} // namespace

#include "core/input.h"
#include "core/settings.h"
#include "data/lmo.h"

namespace {

// Without the archive entry the loose Language.txt of the install folder is read and developer
// mode is on: Shift+Control shows the raw keys, Shift+Control+L reloads the edited file.
TEST_F(LangTest, LooseLanguageFileIsDeveloperMode)
{
    LMO_ResetForTests();
    const std::string savedInstall = APP_InstallDir;
    APP_InstallDir = dir_;
    const std::string path = dir_ + "/Language.txt";
    std::ofstream(path, std::ios::binary) << Bom("T_HELLO \"Hello\"\n");
    ASSERT_TRUE(LANG_Load());
    EXPECT_TRUE(LANG_DeveloperMode);
    EXPECT_EQ(U(LANG_Translate(u"T_HELLO")), U(u"Hello"));

    KEY_Modifiers = INP_MOD_SHIFT | INP_MOD_CONTROL;
    EXPECT_EQ(U(LANG_Translate(u"T_HELLO")), U(u"T_HELLO"));
    std::ofstream(path, std::ios::binary) << Bom("T_HELLO \"Hello again\"\n");
    KEY_Last = 'K';
    LANG_ReloadCheck();
    KEY_Modifiers = 0;
    EXPECT_EQ(U(LANG_Translate(u"T_HELLO")), U(u"Hello"));   // only L reloads
    KEY_Modifiers = INP_MOD_SHIFT | INP_MOD_CONTROL;
    KEY_Last = 'L';
    LANG_ReloadCheck();
    KEY_Modifiers = 0;
    KEY_Last = 0;
    EXPECT_EQ(U(LANG_Translate(u"T_HELLO")), U(u"Hello again"));

    std::remove(path.c_str());   // neither the entry nor the file: the game cannot start
    EXPECT_FALSE(LANG_Load());
    EXPECT_TRUE(APP_Quit);
    EXPECT_NE(CloseAndReadLog().find("Could not find main language file."), std::string::npos);
    LANG_DeveloperMode = 0;
    APP_InstallDir = savedInstall;
}

} // namespace
