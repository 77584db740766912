// Log.txt: header, entry and length limits, banner layouts, clipboard copy.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "core/appflags.h"
#include "core/clock.h"
#include "core/err.h"
#include "core/log.h"
#include "core/settings.h"
#include "platform/os/os.h"
#include "test_support.h"

namespace {

// Fixture for the log tests: each test gets its own folder, a closed log and a clock at zero, so
// every stamp reads 00:00.00 unless the test sets TIM_RealTime first.
class LogTest : public LoggedTest {
protected:
    void SetUp() override
    {
        OpenLogIn("logtest");
        LOG_ResetForTests();   // each test opens the log itself
        TIM_RealTime = 0.0f;
    }
    std::string Read() { return TEST_ReadText(dir_ + "/Log.txt"); }
    // Counts the occurrences of what in text; each search restarts one character after the last
    // hit, so overlapping matches are each counted.
    static int Count(const std::string& text, const std::string& what)
    {
        int n = 0;
        for (size_t p = text.find(what); p != std::string::npos; p = text.find(what, p + 1)) ++n;
        return n;
    }
};

TEST_F(LogTest, HeaderAndLineLayouts)
{
    // 83.456 seconds is 1 minute 23.456 seconds, which the log stamp rounds to hundredths, giving
    // "01:23.46" on every header and entry line.
    TIM_RealTime = 83.456f;
    LOG_Open();
    LOG_Write("hello %d", 7);
    LOG_Close(true);
    std::string log = Read();
    // rfind with position 0 only matches at the very start, so this checks that the file begins
    // with the banner, including its leading line feed.
    EXPECT_EQ(log.rfind("\n//---------------------------------------------\n// Zan Dor Log Created\n"
                        "//---------------------------------------------\n\n", 0), 0u);
    EXPECT_NE(log.find("01:23.46 : Zan Dor v1.12.0 (Taglum Games)\n"), std::string::npos);
    EXPECT_NE(log.find("01:23.46 : Operating System : "), std::string::npos);
    EXPECT_NE(log.find("01:23.46 : hello 7\n"), std::string::npos);
    EXPECT_NE(log.find("// Closing Log\n"), std::string::npos);
}

// The log form rounds to hundredths while the short form drops the fraction: 59.999 gives
// "01:00.00" but "0:59". Minutes never fold into hours, so 3725.25 seconds reads 62:05.25.
TEST_F(LogTest, TimeStampForms)
{
    struct Case { float t; const char* log; const char* shortForm; } cases[] = {
        {0.0f, "00:00.00", "0:00"}, {59.999f, "01:00.00", "0:59"}, {61.5f, "01:01.50", "1:01"},
        {119.996f, "02:00.00", "1:59"}, {3725.25f, "62:05.25", "62:05"},   // rounding rolls over
    };
    for (const Case& c : cases) {
        TIM_RealTime = c.t;
        EXPECT_STREQ(TIM_Stamp(false), c.log) << c.t;
        EXPECT_STREQ(TIM_Stamp(true), c.shortForm) << c.t;
    }
}

TEST_F(LogTest, FatalBannerHasNoLineFeedOfItsOwn)
{
    LOG_Open();
    LOG_Fatal("broken %s", "thing");
    LOG_Close(false);
    // The banner's own line feeds sit only before the top rule and after each rule; the entry line
    // between them carries its stamp like any other entry.
    EXPECT_NE(Read().find("\n*************************** \\/ FATAL \\/ ***************************\n"
                          "00:00.00 : broken thing\n"
                          "*************************** /\\ FATAL /\\ ***************************\n"),
              std::string::npos);
}

TEST_F(LogTest, EntryLimitAndLengthLimit)
{
    LOG_Open();   // the header uses three entries
    // 600 characters go past the length limit for one entry; the notice keeps only the opening
    // characters, which is why the text begins with a recognisable word.
    std::string big(600, 'x');
    big.replace(0, 5, "START");
    LOG_Write("%s", big.c_str());   // one entry, replaced by the notice
    for (int i = 0; i < 1200; ++i) LOG_Write("line %d", i);
    LOG_Close(true);   // dropped: the limit is reached
    std::string log = Read();
    EXPECT_NE(log.find("\n*** Log file entry exceeded limit (STARTxxxxxxxxxxxxxxxxxxxxxxxxxxx) ***\n"),
              std::string::npos);
    // The limit notice appears exactly once, although 205 more writes arrive after the limit is
    // reached.
    EXPECT_EQ(Count(log, "\n*** Log file limit reached ***\n"), 1);
    // 3 header entries + 1 long one + 995 lines = 999 admitted entries.
    EXPECT_NE(log.find(" : line 994\n"), std::string::npos);
    EXPECT_EQ(log.find(" : line 995\n"), std::string::npos);
    // Once the limit is reached, closing writes nothing either, so there is no closing line.
    EXPECT_EQ(log.find("Closing Log"), std::string::npos);
}

TEST_F(LogTest, WritesBeforeOpenLeaveNoTrace)
{
    // Writes made before LOG_Open are dropped rather than held back for the file.
    LOG_Write("early");
    LOG_Open();
    LOG_Close(false);
    EXPECT_EQ(Read().find("early"), std::string::npos);
}

// Platform messages reach standard error until the log opens, the log while it is open, and
// standard error again once it has closed: none is lost, none is written twice.
TEST_F(LogTest, PlatformMessagesGoToTheLogWhileItIsOpen)
{
    testing::internal::CaptureStderr();
    // A message with no trailing line feed gets one on standard error.
    os::OS_Log("script line %d: before", 1);
    LOG_Open();
    os::OS_Log("script line %d: during\n", 2);
    LOG_Close(false);
    os::OS_Log("script line %d: after", 3);
    const std::string err = testing::internal::GetCapturedStderr();
    const std::string log = Read();
    EXPECT_NE(err.find("script line 1: before\n"), std::string::npos) << err;
    EXPECT_NE(err.find("script line 3: after\n"), std::string::npos) << err;
    EXPECT_EQ(err.find("during"), std::string::npos) << err;
    EXPECT_NE(log.find("00:00.00 : script line 2: during\n"), std::string::npos) << log;
    EXPECT_EQ(log.find("before"), std::string::npos);
    EXPECT_EQ(log.find("after"), std::string::npos);
}

TEST_F(LogTest, UnwritableFolderGivesLG0Report)
{
    // A folder below one that does not exist, so the log file cannot be created there.
    APP_DataDir = dir_ + "/missing/deeper";
    // APP_Quit and the error state are saved and reset around the test because a failed open
    // raises the quit flag and shows a report.
    uint8_t quit = APP_Quit;
    ERR_ResetForTests();
    LOG_Open();
    EXPECT_FALSE(LOG_IsOpen());
    ASSERT_FALSE(os::FAKE_MessageBoxes().empty());
    EXPECT_NE(os::FAKE_MessageBoxes().front().find("Can't open the log file : LG0"), std::string::npos);
    EXPECT_TRUE(APP_Quit);
    ERR_ResetForTests();
    APP_Quit = quit;
}

TEST_F(LogTest, ClipboardCopyAndItsFailure)
{
    // Without a window there is no clipboard to open: the log continues with the reason.
    LOG_Open();
    LOG_Write("before copy");
    // The reason is looked for only after the continue marker, proving the log was closed,
    // reopened and then told why.
    EXPECT_FALSE(LOG_CopyToClipboard());
    EXPECT_TRUE(LOG_IsOpen());
    LOG_Close(false);
    std::string log = Read();
    size_t cont = log.find("// Log Continued\n");
    ASSERT_NE(cont, std::string::npos);
    EXPECT_NE(log.find(" : Couldn't open clipboard\n", cont), std::string::npos);

    // With a window the copy succeeds and leaves the log closed, and the clipboard holds exactly
    // the file's text.
    ASSERT_TRUE(os::OS_CreateWindow("Zan Dor", nullptr));
    LOG_Continue();
    LOG_Write("second");
    ASSERT_TRUE(LOG_CopyToClipboard());
    EXPECT_FALSE(LOG_IsOpen());
    EXPECT_EQ(os::OS_GetClipboardText(), Read());

    // A forced clipboard failure gives a different reason from the missing window; it is switched
    // off afterwards so later tests see a working clipboard.
    os::FAKE_SetClipboardFails(true);
    LOG_Continue();
    EXPECT_FALSE(LOG_CopyToClipboard());
    LOG_Close(false);
    EXPECT_NE(Read().find(" : Couldn't copy log to clipboard\n"), std::string::npos);
    os::FAKE_SetClipboardFails(false);
}

} // namespace
