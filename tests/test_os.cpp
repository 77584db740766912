// Tests of platform/os: the SDL key map, accelerators, the fake backend's records, the registry
// store, files and listing, scripted runs, fixed-step time and the SDL event translation.
#include <gtest/gtest.h>
#include <algorithm>
#include <SDL.h>
#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>
#include "platform/os/os.h"

using namespace os;
namespace fs = std::filesystem;

namespace {

// Every message the window procedure received, in arrival order. SetUp clears it, and tests clear
// it again after OS_CreateWindow so that creation-time messages such as the size-limit query are
// not counted.
std::vector<Message> g_seen;

// Window procedure handed to OS_CreateWindow. It records each message and always returns 0. For
// MSG_GETMINMAXINFO it also writes a minimum track size of 100 by 100, which the fake stores and
// FAKE_GetMinSize reads back.
intptr_t RecordingProc(uint32_t msg, uintptr_t wParam, intptr_t lParam)
{
    g_seen.push_back(Message{msg, wParam, lParam});
    if (msg == MSG_GETMINMAXINFO) {
        // Only for this message does lParam carry a pointer, so the cast is made inside the check
        // and nowhere else.
        auto* mmi = (MinMaxInfo*)lParam;
        mmi->minTrackX = 100;
        mmi->minTrackY = 100;
    }
    return 0;
}

// The app's pump, as the game runs it: accelerators first, then the window procedure.
void PumpLikeTheGame()
{
    Message m;
    // Each queued message goes to OS_TranslateAccelerator first and is dispatched unchanged only
    // when that returns false. A translated key therefore reaches the procedure only as its
    // command, never also as a key.
    while (OS_PeekMessage(&m))
        if (!OS_TranslateAccelerator(m)) OS_DispatchMessage(m);
}

// Takes every queued message without dispatching it, so the test sees the raw queue and the window
// procedure is not called.
std::vector<Message> Drain()
{
    std::vector<Message> out;
    Message m;
    while (OS_PeekMessage(&m)) out.push_back(m);
    return out;
}

// Reads the whole file as bytes. A missing file gives an empty string, because the failed stream
// makes both iterators equal at once.
std::string ReadText(const std::string& path)
{
    std::ifstream f(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
}

// Binary mode with truncation writes the text byte for byte, so the \r, \0 and \xff bytes in the
// damaged-registry text land unchanged.
void WriteText(const std::string& path, const std::string& text)
{
    std::ofstream f(path, std::ios::binary | std::ios::trunc);
    f << text;
}

// Needs HOME to be set. It deletes any leftover folder of the same name first, so listings and
// existence checks start from an empty folder.
std::string FreshDir(const char* name)
{
    std::string dir = std::string(getenv("HOME")) + "/" + name;
    fs::remove_all(dir);
    fs::create_directories(dir);
    return dir;
}

// Each test starts on the fake backend from a reset state with an empty g_seen. TearDown resets
// again and closes any registry key, so the next test's OS_RegOpen reads the file afresh.
class OsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        OS_UseBackend(BACKEND_FAKE);
        FAKE_Reset();
        g_seen.clear();
    }
    void TearDown() override
    {
        FAKE_Reset();
        OS_RegClose();
    }
};

// ---- Key map ----

TEST(OsKeyMap, SdlKeysBecomeVirtualKeys)
{
    // Both the SDL key code and the scancode are passed, because the map uses either one. Letters
    // and digits map to their ASCII codes, F1..F12 to 0x70..0x7B and keypad digits to 0x60..0x69,
    // left and right modifiers map to the same code, and an unmapped key such as volume-up gives
    // 0.
    struct Case { int32_t key; int32_t scan; int vk; };
    const Case cases[] = {
        {SDLK_a, SDL_SCANCODE_A, 0x41}, {SDLK_z, SDL_SCANCODE_Z, 0x5A}, {SDLK_0, SDL_SCANCODE_0, 0x30},
        {SDLK_9, SDL_SCANCODE_9, 0x39}, {SDLK_F1, SDL_SCANCODE_F1, 0x70}, {SDLK_F12, SDL_SCANCODE_F12, 0x7B},
        {SDLK_RETURN, SDL_SCANCODE_RETURN, 13}, {SDLK_KP_ENTER, SDL_SCANCODE_KP_ENTER, 13},
        {SDLK_LSHIFT, SDL_SCANCODE_LSHIFT, 16}, {SDLK_RSHIFT, SDL_SCANCODE_RSHIFT, 16},
        {SDLK_LCTRL, SDL_SCANCODE_LCTRL, 17}, {SDLK_RCTRL, SDL_SCANCODE_RCTRL, 17},
        {SDLK_LALT, SDL_SCANCODE_LALT, 18}, {SDLK_RALT, SDL_SCANCODE_RALT, 18},
        {SDLK_ESCAPE, SDL_SCANCODE_ESCAPE, 27}, {SDLK_SPACE, SDL_SCANCODE_SPACE, 32},
        {SDLK_PAGEUP, SDL_SCANCODE_PAGEUP, 33}, {SDLK_PAGEDOWN, SDL_SCANCODE_PAGEDOWN, 34},
        {SDLK_END, SDL_SCANCODE_END, 35}, {SDLK_HOME, SDL_SCANCODE_HOME, 36},
        {SDLK_LEFT, SDL_SCANCODE_LEFT, 37}, {SDLK_UP, SDL_SCANCODE_UP, 38},
        {SDLK_RIGHT, SDL_SCANCODE_RIGHT, 39}, {SDLK_DOWN, SDL_SCANCODE_DOWN, 40},
        {SDLK_INSERT, SDL_SCANCODE_INSERT, 45}, {SDLK_DELETE, SDL_SCANCODE_DELETE, 46},
        {SDLK_BACKSPACE, SDL_SCANCODE_BACKSPACE, 8}, {SDLK_TAB, SDL_SCANCODE_TAB, 9},
        {SDLK_KP_0, SDL_SCANCODE_KP_0, 0x60}, {SDLK_KP_9, SDL_SCANCODE_KP_9, 0x69},
        // The layout decides letters: on a French keyboard the key at Q's place types A.
        {SDLK_a, SDL_SCANCODE_Q, 0x41},
        // A Cyrillic layout still has letter keys: their position decides.
        {0x444, SDL_SCANCODE_A, 0x41},
        {SDLK_VOLUMEUP, SDL_SCANCODE_VOLUMEUP, 0},
    };
    // The streamed key code names the failing case, since the loop otherwise reports only the two
    // values.
    for (const Case& c : cases)
        EXPECT_EQ(OS_VirtualKeyFromSdl(c.key, c.scan), c.vk) << "SDL key " << c.key;
}

// ---- Accelerators ----

TEST_F(OsTest, AcceleratorsTurnF1F2AltF4IntoCommandsBeforeTheKeyState)
{
    ASSERT_TRUE(OS_CreateWindow("Zan Dor", RecordingProc));
    // Loading the table is what turns F1, F2 and Alt+F4 into commands. The next test shows that
    // without it F1 stays a plain key.
    OS_LoadAccelerators();
    g_seen.clear();
    // wParam holds virtual keys from the key map: 0x70 is F1, 0x71 is F2 and 0x73 is F4.
    FAKE_PushMessage({MSG_KEYDOWN, 0x70, 0});
    FAKE_PushMessage({MSG_KEYUP, 0x70, 0});
    FAKE_PushMessage({MSG_KEYDOWN, 0x71, 0});
    // KEYFLAG_ALT in lParam marks Alt as held. Only with it does F4 become CMD_ALTF4; the next
    // push, without the flag, passes through.
    FAKE_PushMessage({MSG_KEYDOWN, 0x73, KEYFLAG_ALT});
    FAKE_PushMessage({MSG_KEYDOWN, 0x73, 0});      // plain F4 is an ordinary key
    FAKE_PushMessage({MSG_KEYDOWN, 0x41, 0});
    PumpLikeTheGame();
    // Only key-downs are translated, so the F1 key-up still reaches the procedure as MSG_KEYUP,
    // between the two commands.
    const std::vector<std::pair<uint32_t, uintptr_t>> want = {
        {MSG_COMMAND, CMD_F1}, {MSG_KEYUP, 0x70}, {MSG_COMMAND, CMD_F2}, {MSG_COMMAND, CMD_ALTF4},
        {MSG_KEYDOWN, 0x73}, {MSG_KEYDOWN, 0x41}};
    ASSERT_EQ(g_seen.size(), want.size());
    for (size_t i = 0; i < want.size(); ++i) {
        EXPECT_EQ(g_seen[i].msg, want[i].first) << i;
        // Only the low 16 bits are compared, because they hold the key or command id; the high
        // bits are checked just once, below.
        EXPECT_EQ(g_seen[i].wParam & 0xFFFF, want[i].second) << i;
    }
    // The Alt+F4 command's full wParam, high bits included, must equal this fixed value.
    EXPECT_EQ(g_seen[3].wParam, (uintptr_t)40012);
}

TEST_F(OsTest, WithoutAcceleratorsF1IsAKey)
{
    // With no OS_LoadAccelerators call, the translator returns false for F1, so exactly one
    // MSG_KEYDOWN reaches the procedure.
    ASSERT_TRUE(OS_CreateWindow("Zan Dor", RecordingProc));
    g_seen.clear();
    FAKE_PushMessage({MSG_KEYDOWN, 0x70, 0});
    PumpLikeTheGame();
    ASSERT_EQ(g_seen.size(), 1u);
    EXPECT_EQ(g_seen[0].msg, (uint32_t)MSG_KEYDOWN);
}

// ---- Fake backend ----

TEST_F(OsTest, FakeRecordsWindowCursorAndDesktopRequests)
{
    ASSERT_TRUE(OS_CreateWindow("Zan Dor", RecordingProc));
    int mw = 0, mh = 0;
    // The limits reported here are the ones RecordingProc wrote when creation sent
    // MSG_GETMINMAXINFO.
    FAKE_GetMinSize(&mw, &mh);
    EXPECT_EQ(mw, 100);   // the window procedure was asked for its limits at creation
    EXPECT_EQ(mh, 100);
    // A new window starts hidden until OS_ShowWindow(true).
    EXPECT_FALSE(FAKE_WindowVisible());
    OS_ShowWindow(true);
    EXPECT_TRUE(FAKE_WindowVisible());
    OS_SetWindowTitle("Title");
    EXPECT_EQ(FAKE_WindowTitle(), "Title");

    OS_SetClientSize(640, 480);
    OS_SetWindowPos(30, 40);
    int w, h, x, y;
    OS_GetClientSize(&w, &h);
    OS_GetWindowPos(&x, &y);
    // Packing as w*10000+h checks both values in one comparison and holds while each is below
    // 10000; for example, 640x480 packs to 6400480.
    EXPECT_EQ(w * 10000 + h, 640 * 10000 + 480);
    EXPECT_EQ(x * 10000 + y, 30 * 10000 + 40);
    // The desktop size must be set before entering full screen, since the full-screen client size
    // is taken from it (1920x1080). Leaving full screen restores the 640x480 set earlier.
    FAKE_SetDesktopSize(1920, 1080);
    OS_SetFullScreen(true);
    EXPECT_TRUE(OS_IsFullScreen());
    OS_GetClientSize(&w, &h);
    EXPECT_EQ(w * 10000 + h, 1920 * 10000 + 1080);
    OS_SetFullScreen(false);
    OS_GetClientSize(&w, &h);
    EXPECT_EQ(w * 10000 + h, 640 * 10000 + 480);

    OS_SetCursor(CURSOR_POINTER_HELD);
    EXPECT_EQ(OS_GetCursor(), CURSOR_POINTER_HELD);
    OS_SetCursor(CURSOR_NONE);
    EXPECT_EQ(OS_GetCursor(), CURSOR_NONE);
    OS_SetCapture(true);
    EXPECT_TRUE(OS_HasCapture());
    Rect clip = {2, 2, 798, 598}, got = {};
    // A null clip removes the clip, after which OS_GetClip returns false.
    OS_ClipCursor(&clip);
    ASSERT_TRUE(OS_GetClip(&got));
    EXPECT_EQ(got.right, 798);
    OS_ClipCursor(nullptr);
    EXPECT_FALSE(OS_GetClip(&got));
    // The pointer position comes from the fake, not from any window message.
    FAKE_SetCursorPos(12, 34);
    ASSERT_TRUE(OS_GetCursorPos(&x, &y));
    EXPECT_EQ(x * 10000 + y, 12 * 10000 + 34);

    EXPECT_TRUE(OS_SetClipboardText("log text"));
    EXPECT_EQ(OS_GetClipboardText(), "log text");
    // Makes the following clipboard set fail, so OS_SetClipboardText returns false.
    FAKE_SetClipboardFails(true);
    EXPECT_FALSE(OS_SetClipboardText("x"));

    // With no answer set, an OK box returns BOX_RESULT_OK and an OK/Cancel box returns
    // BOX_RESULT_CANCEL. FAKE_SetMessageBoxAnswer then makes it OK. Each box is recorded as
    // "caption|text", which gives three records here.
    EXPECT_EQ(OS_MessageBox("It broke", "Zan Dor Report", BOX_OK | BOX_ICON_WARNING), BOX_RESULT_OK);
    EXPECT_EQ(OS_MessageBox("Report?", "Zan Dor Report", BOX_OKCANCEL | BOX_ICON_INFO), BOX_RESULT_CANCEL);
    FAKE_SetMessageBoxAnswer(BOX_RESULT_OK);
    EXPECT_EQ(OS_MessageBox("Report?", "Zan Dor Report", BOX_OKCANCEL), BOX_RESULT_OK);
    ASSERT_EQ(FAKE_MessageBoxes().size(), 3u);
    EXPECT_EQ(FAKE_MessageBoxes()[0], "Zan Dor Report|It broke");

    // An accepted address is recorded exactly as given, with query characters and parentheses
    // intact.
    EXPECT_TRUE(OS_OpenURL("https://example.org/Support/Report.htm?Game=Zandor&Error=x-(0:01)"));
    ASSERT_EQ(FAKE_OpenedURLs().size(), 1u);
    EXPECT_EQ(FAKE_OpenedURLs()[0], "https://example.org/Support/Report.htm?Game=Zandor&Error=x-(0:01)");

    // The fake sums requested sleeps instead of sleeping: 15 + 5 = 20 ms.
    OS_Sleep(15);
    OS_Sleep(5);
    EXPECT_EQ(FAKE_SleptMs(), 20u);
}

TEST_F(OsTest, OnlyPlainWebAddressesAreOpened)
{
    // Another scheme, an option-like or empty host, or a character a script could trip over.
    for (const char* bad : {"file:///etc/passwd", "-n https://example.org", "javascript:alert(1)",
                            "https://example.org/\nrm", "", "/usr/bin/xterm",
                            "mailto:support@example.org?attach=/etc/passwd", "http://", "https:///etc/passwd",
                            "http://example.org/a b", "http://example.org/\"$(reboot)\"", "http://x.org/`id`",
                            "http://x.org/'a'", "http://x.org/a\\b", "http://x.org/<script>", "http://exämple.org",
                            "http://x.org/a|b", "http://x.org/{a}"})
        EXPECT_FALSE(OS_OpenURL(bad)) << bad;
    // A null address is refused as well, and none of the refused addresses reaches the fake's
    // record.
    EXPECT_FALSE(OS_OpenURL(nullptr));
    EXPECT_TRUE(FAKE_OpenedURLs().empty());
    // Accepted despite the uppercase scheme, numeric host with port, and the characters ( ) ~ , ;
    // = % and #, so the check is not a bare letters-and-slashes filter.
    EXPECT_TRUE(OS_OpenURL("HTTP://127.0.0.1:8080/HighScores/Zandor.htm?submit=4302F500&x=(a)~b,c;d=e%20#top"));
    EXPECT_EQ(FAKE_OpenedURLs().size(), 1u);
}

TEST_F(OsTest, UrlCaptureWritesTheAddressInsteadOfOpeningIt)
{
    std::string file = std::string(getenv("HOME")) + "/urls.txt";
    // While this variable names a file, accepted addresses are appended to it one per line instead
    // of being opened.
    setenv("ZANDOR_URL_CAPTURE", file.c_str(), 1);
    EXPECT_TRUE(OS_OpenURL("http://127.0.0.1:8080/HighScores/Zandor.htm?submit=4302F500"));
    EXPECT_TRUE(OS_OpenURL("http://127.0.0.1:8080/HighScores/Zandor.htm"));
    EXPECT_FALSE(OS_OpenURL("file:///etc/passwd"));   // refused before it is captured
    // A capture path inside a missing folder makes OS_OpenURL return false rather than fall back
    // to opening the address.
    setenv("ZANDOR_URL_CAPTURE", (file + "/no/such/folder").c_str(), 1);
    EXPECT_FALSE(OS_OpenURL("http://127.0.0.1:8080/HighScores/Zandor.htm"));
    unsetenv("ZANDOR_URL_CAPTURE");
    std::string captured;
    // A 512-byte read is enough for the two expected lines. A missing file leaves captured empty,
    // and the comparison then fails.
    if (FILE* f = fopen(file.c_str(), "rb")) {
        char buf[512];
        captured.assign(buf, fread(buf, 1, sizeof buf, f));
        fclose(f);
    }
    EXPECT_EQ(captured, "http://127.0.0.1:8080/HighScores/Zandor.htm?submit=4302F500\n"
                        "http://127.0.0.1:8080/HighScores/Zandor.htm\n");
    // Capture replaced opening: the fake recorded no opened address.
    EXPECT_TRUE(FAKE_OpenedURLs().empty());
}

TEST_F(OsTest, WindowIconIsHandedToTheDesktopOnlyWhenItIsAPicture)
{
    ASSERT_TRUE(OS_CreateWindow("Zan Dor", RecordingProc));
    // A 64 by 64 square of one opaque colour, given as 32-bit pixels.
    const std::vector<uint32_t> pixels(64 * 64, 0xFF336699u);
    // A null picture or a size of 0 is ignored, so the icon size stays 0 until the real call
    // below.
    OS_SetWindowIcon(nullptr, 64);
    OS_SetWindowIcon(pixels.data(), 0);
    EXPECT_EQ(FAKE_WindowIconSize(), 0);
    OS_SetWindowIcon(pixels.data(), 64);
    EXPECT_EQ(FAKE_WindowIconSize(), 64);
}

TEST_F(OsTest, GetMessageNeverBlocksOnTheFakeAndStopsAtQuit)
{
    Message m;
    // On the fake, an empty queue returns false at once instead of waiting.
    EXPECT_FALSE(OS_GetMessage(&m));
    FAKE_PushMessage({MSG_CLOSE, 0, 0});
    FAKE_PushMessage({MSG_QUIT, 0, 0});
    EXPECT_TRUE(OS_GetMessage(&m));
    EXPECT_EQ(m.msg, (uint32_t)MSG_CLOSE);
    // MSG_QUIT is still copied into m, but OS_GetMessage returns false for it, which ends a game
    // loop built on it.
    EXPECT_FALSE(OS_GetMessage(&m));
    EXPECT_EQ(m.msg, (uint32_t)MSG_QUIT);
}

TEST_F(OsTest, QuitSignalsCloseThroughThePumpOnceAndASecondOneEndsTheProcess)
{
    // Arms the handlers. SIGTERM and SIGINT raised before any drain give a single MSG_CLOSE in the
    // queue.
    OS_CatchQuitSignals(true);
    raise(SIGTERM);
    raise(SIGINT);   // Ctrl-C and a TERM arriving together make one request
    std::vector<Message> got = Drain();
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].msg, (uint32_t)MSG_CLOSE);

    // Re-arming after the first request was taken lets a later signal post another MSG_CLOSE,
    // which OS_GetMessage returns here.
    OS_CatchQuitSignals(true);   // a blocking wait sees it too
    raise(SIGINT);
    Message m;
    EXPECT_TRUE(OS_GetMessage(&m));
    EXPECT_EQ(m.msg, (uint32_t)MSG_CLOSE);
    // With the handlers disarmed, nothing is left pending. In the child process below, once Drain
    // has taken the request, the second SIGTERM is not caught and kills the process before
    // exit(0).
    OS_CatchQuitSignals(false);
    EXPECT_TRUE(Drain().empty());

    // After the game has seen the request, another signal is not swallowed by a hung shutdown.
    EXPECT_EXIT(
        {
            OS_CatchQuitSignals(true);
            raise(SIGTERM);
            Drain();
            raise(SIGTERM);
            exit(0);
        },
        testing::KilledBySignal(SIGTERM), "");
}

TEST_F(OsTest, BackBufferIsLetterboxedInFullScreen)
{
    struct Case { int deskW, deskH; bool full; Rect want; };
    // The 800x600 back buffer is scaled to fit the desktop at 4:3 and centred. At 1920x1080 the
    // height limits it: width 1080*4/3 = 1440, left (1920-1440)/2 = 240, right 1680. At 1280x1024
    // the width limits it: height 960, top 32, bottom 992. At 1600x1200 it fills the desktop. In a
    // window it is the 800x600 client.
    const Case cases[] = {
        {1920, 1080, false, {0, 0, 800, 600}},
        {1920, 1080, true, {240, 0, 1680, 1080}},
        {1280, 1024, true, {0, 32, 1280, 992}},
        {1600, 1200, true, {0, 0, 1600, 1200}},
    };
    ASSERT_TRUE(OS_CreateWindow("Zan Dor", RecordingProc));
    OS_SetClientSize(800, 600);
    // The back buffer size, not the desktop, decides the aspect ratio kept when letterboxing.
    OS_SetBackBufferSize(800, 600);
    for (const Case& c : cases) {
        FAKE_SetDesktopSize(c.deskW, c.deskH);
        OS_SetFullScreen(c.full);
        Rect r = {};
        // right and bottom are edge coordinates, not width and height.
        OS_GetPresentRect(&r);
        EXPECT_EQ(r.left, c.want.left) << c.deskW << "x" << c.deskH;
        EXPECT_EQ(r.top, c.want.top) << c.deskW << "x" << c.deskH;
        EXPECT_EQ(r.right, c.want.right) << c.deskW << "x" << c.deskH;
        EXPECT_EQ(r.bottom, c.want.bottom) << c.deskW << "x" << c.deskH;
    }
}

// ---- Time ----

TEST_F(OsTest, FixedStepCounterAdvancesExactlyOneStepPerReading)
{
    uint64_t v = 0, f = 0;
    FAKE_SetCounter(123);
    // With a fixed step set, the frequency reads as 1000000 ticks per second and each query adds
    // one step of 16 ms = 16000 ticks, giving 16000, 32000 and 48000.
    OS_SetFixedStepMs(16);
    ASSERT_TRUE(OS_CounterFrequency(&f));
    EXPECT_EQ(f, 1000000u);
    for (uint64_t i = 1; i <= 3; ++i) {
        ASSERT_TRUE(OS_QueryCounter(&v));
        EXPECT_EQ(v, i * 16000);
    }
    // OS_TimeMs reads the same stepped clock: three steps of 16 ms make 48.
    EXPECT_EQ(OS_TimeMs(), 48u);
    // A step of 0 returns to the fake's raw counter, 123, without any stepping.
    OS_SetFixedStepMs(0);
    ASSERT_TRUE(OS_QueryCounter(&v));
    EXPECT_EQ(v, 123u);
    // An unavailable counter makes the query fail.
    FAKE_SetCounterAvailable(false);
    EXPECT_FALSE(OS_QueryCounter(&v));
}

TEST_F(OsTest, FixedStepComesFromTheEnvironmentForTheGame)
{
    unsetenv("ZANDOR_SCRIPT");
    // A step of 10 ms gives readings of 10000 and then 20000 ticks.
    setenv("ZANDOR_FIXED_STEP_MS", "10", 1);
    OS_UseBackend(BACKEND_SDL);   // reads the variable; no SDL call is made for the counter
    uint64_t a = 0, b = 0;
    EXPECT_TRUE(OS_QueryCounter(&a));
    EXPECT_TRUE(OS_QueryCounter(&b));
    unsetenv("ZANDOR_FIXED_STEP_MS");
    OS_UseBackend(BACKEND_FAKE);
    EXPECT_EQ(a, 10000u);
    EXPECT_EQ(b, 20000u);
    // Back on the fake, the environment is ignored and the raw counter of 7 is read.
    FAKE_SetCounter(7);
    OS_QueryCounter(&a);
    EXPECT_EQ(a, 7u);   // the fake ignores the environment
}

// ---- Files ----

TEST_F(OsTest, AtomicWriteReplacesTheFileAndLeavesNoTemporary)
{
    std::string dir = FreshDir("atomic");
    std::string path = dir + "/Settings.txt";
    ASSERT_TRUE(OS_WriteFileAtomic(path, "first", 5));
    // The second write replaces the first whole, and no ".tmp" file is left.
    ASSERT_TRUE(OS_WriteFileAtomic(path, "second", 6));
    std::vector<uint8_t> back;
    ASSERT_TRUE(OS_ReadFile(path, &back));
    EXPECT_EQ(std::string(back.begin(), back.end()), "second");
    EXPECT_FALSE(fs::exists(path + ".tmp"));
    // A target that cannot be replaced fails and still leaves no temporary behind.
    fs::create_directories(dir + "/folder");
    // The target is a folder, so the replace step fails, and the temporary is removed on that path
    // too.
    EXPECT_FALSE(OS_WriteFileAtomic(dir + "/folder", "x", 1));
    EXPECT_FALSE(fs::exists(dir + "/folder.tmp"));
}

TEST_F(OsTest, ReadFileRefusesHugeFilesAndFolders)
{
    std::string dir = FreshDir("huge");
    std::string path = dir + "/big.lmo";
    int fd = open(path.c_str(), O_CREAT | O_WRONLY, 0644);
    ASSERT_GE(fd, 0);
    // 257 << 20 bytes is 257 MiB. The test shows only that this size is refused, not where the
    // limit lies.
    ASSERT_EQ(ftruncate(fd, (off_t)(257ll << 20)), 0);   // sparse: costs no disk
    close(fd);
    std::vector<uint8_t> out = {1, 2, 3};
    EXPECT_FALSE(OS_ReadFile(path, &out));
    // A refused read also clears the output, which held three bytes.
    EXPECT_TRUE(out.empty());
    EXPECT_FALSE(OS_ReadFile(dir, &out));
    EXPECT_FALSE(OS_ReadFile(dir + "/missing", &out));
}

TEST_F(OsTest, ListDirKeepsFilesEndingWithTheSuffixInListingOrder)
{
    std::string dir = FreshDir("listing");
    // Only b, a and zz end in ".lmo" exactly: "c.LMO" shows that case matters, "d.lmo.bak" has the
    // suffix inside, and "lmo" has no dot.
    for (const char* n : {"b.lmo", "a.lmo", "zz.lmo", "c.LMO", "d.lmo.bak", "lmo"}) WriteText(dir + "/" + n, "x");
    fs::create_directories(dir + "/e.lmo");   // folders are not archives
    std::vector<std::string> want;
    // The expected list comes from readdir, so OS_ListDir must keep the directory's own order
    // rather than sort.
    DIR* d = opendir(dir.c_str());
    ASSERT_NE(d, nullptr);
    while (dirent* e = readdir(d)) {
        std::string n = e->d_name;
        // The folder e.lmo is left out by name here, because OS_ListDir must skip folders.
        if (n.size() > 4 && n.compare(n.size() - 4, 4, ".lmo") == 0 && n != "e.lmo") want.push_back(n);
    }
    closedir(d);
    EXPECT_EQ(OS_ListDir(dir, ".lmo"), want);
    EXPECT_EQ(std::set<std::string>(want.begin(), want.end()), (std::set<std::string>{"a.lmo", "b.lmo", "zz.lmo"}));
    EXPECT_TRUE(OS_ListDir(dir + "/missing", ".lmo").empty());
}

TEST_F(OsTest, DataAndConfigFoldersFollowXdgVariables)
{
    std::string home = getenv("HOME");
    // Assumes XDG_DATA_HOME is unset at the start. The default folder is then ~/.local/share, and
    // it is created.
    EXPECT_EQ(OS_AppDataDir(), home + "/.local/share");
    EXPECT_TRUE(fs::is_directory(home + "/.local/share"));
    // A trailing slash is dropped from the returned folder.
    setenv("XDG_DATA_HOME", (home + "/xdgdata/").c_str(), 1);
    // A relative XDG_CONFIG_HOME is ignored and the default ~/.config is used.
    setenv("XDG_CONFIG_HOME", "relative/ignored", 1);
    EXPECT_EQ(OS_AppDataDir(), home + "/xdgdata");
    EXPECT_EQ(OS_ConfigDir(), home + "/.config");
    unsetenv("XDG_DATA_HOME");
    unsetenv("XDG_CONFIG_HOME");
}

// ---- Registry store ----

const char* kKey = "Software\\TaglumGames\\Zandor";

TEST_F(OsTest, RegistryRoundTripsEveryTypeThroughTheFile)
{
    // The backslash-separated key becomes nested folders under ~/.config, holding one file named
    // registry.
    ASSERT_TRUE(OS_RegOpen(kKey));
    std::string path = OS_RegFilePath();
    EXPECT_EQ(path, std::string(getenv("HOME")) + "/.config/TaglumGames/Zandor/registry");
    uint32_t flag = 1;
    const char player[] = "3 65 98 99";
    const uint8_t blob[] = {0, 9, 10, 13, 0xFF, '%'};
    ASSERT_TRUE(OS_RegSet("SpeedFlag", REG_TYPE_DWORD, &flag, 4));
    // sizeof player counts the final null: 10 characters + 1 = 11 bytes are stored.
    ASSERT_TRUE(OS_RegSet("CurrentPlayer", REG_TYPE_EXPAND_SZ, player, sizeof player));
    // A tab, a percent sign and a newline in the name, and 0, tab, newline, carriage return, 0xFF
    // and '%' in the data, must all survive the text file unchanged.
    ASSERT_TRUE(OS_RegSet("Odd\tname%\n", REG_TYPE_BINARY, blob, sizeof blob));
    // A value with no bytes may be set from a null pointer.
    ASSERT_TRUE(OS_RegSet("Empty", REG_TYPE_BINARY, nullptr, 0));
    EXPECT_FALSE(fs::exists(path + ".tmp"));

    // Closing and reopening forces every value to come back from the file, not from memory.
    OS_RegClose();
    ASSERT_TRUE(OS_RegOpen(kKey));
    RegType t;
    uint8_t buf[64];
    uint32_t size = sizeof buf;
    ASSERT_TRUE(OS_RegGet("speedflag", &t, buf, &size));   // names ignore case, as the desktop's do
    EXPECT_EQ(t, REG_TYPE_DWORD);
    EXPECT_EQ(size, 4u);
    EXPECT_EQ(memcmp(buf, &flag, 4), 0);
    size = sizeof buf;
    ASSERT_TRUE(OS_RegGet("CurrentPlayer", &t, buf, &size));
    EXPECT_EQ(t, REG_TYPE_EXPAND_SZ);
    EXPECT_EQ(std::string((char*)buf, size), std::string(player, sizeof player));
    size = sizeof buf;
    ASSERT_TRUE(OS_RegGet("Odd\tname%\n", &t, buf, &size));
    EXPECT_EQ(t, REG_TYPE_BINARY);
    EXPECT_EQ(std::vector<uint8_t>(buf, buf + size), std::vector<uint8_t>(blob, blob + sizeof blob));
    size = sizeof buf;
    ASSERT_TRUE(OS_RegGet("Empty", &t, buf, &size));
    EXPECT_EQ(size, 0u);

    // Too little room fails and says how much is needed; a null buffer asks for the size.
    size = 4;
    // Room for 4 of 11 bytes fails and sets size to 11.
    EXPECT_FALSE(OS_RegGet("CurrentPlayer", &t, buf, &size));
    EXPECT_EQ(size, (uint32_t)sizeof player);
    size = 0;
    // Null type and buffer with size 0 succeed and report the size only.
    EXPECT_TRUE(OS_RegGet("CurrentPlayer", nullptr, nullptr, &size));
    EXPECT_EQ(size, (uint32_t)sizeof player);
    EXPECT_FALSE(OS_RegGet("Missing", &t, buf, &size));
    // A DWORD needs exactly 4 bytes; 2 are refused.
    EXPECT_FALSE(OS_RegSet("Short", REG_TYPE_DWORD, &flag, 2));
}

TEST_F(OsTest, RegistryKeyPathsThatAreNotPlainFoldersAreRefused)
{
    // Refused paths: a ".." component, a forward slash inside a component, a single component, an
    // empty path, and a "." component.
    for (const char* bad : {"Software\\..\\..\\etc", "Software\\Taglum/Games\\Zandor", "Software", "", "Software\\a\\."})
        EXPECT_FALSE(OS_RegOpen(bad)) << bad;
    // Every open above failed, so no key is open and setting fails.
    EXPECT_FALSE(OS_RegSet("x", REG_TYPE_BINARY, "a", 1));   // no key open
}

TEST_F(OsTest, DamagedRegistryFileKeepsEveryReadableValue)
{
    ASSERT_TRUE(OS_RegOpen(kKey));
    std::string path = OS_RegFilePath();
    OS_RegClose();
    // Only Good1, Good2 and Good3 are expected back. The lines around them are short or odd hex,
    // non-hex, an unknown type, a bad escape, a missing field, raw bytes, and a 200000-character
    // line, and none may stop the reader. Good3 also lacks a final line break.
    std::string junk =
        "dword\tGood1\t01000000\r\n"
        "this is not a value line\n"
        "dword\tShortDword\t010000\n"
        "binary\tOddHex\t0a0\n"
        "binary\tBadHex\tzz\n"
        "float\tUnknownType\t00000000\n"
        "binary\tBad%zzName\t00\n"
        "binary\tNoBytesTab\n" +
        std::string("\0\0\xff\xfe garbage\n", 13) +
        "expand_sz\tGood2\t6869" "00\n" +
        std::string(200000, 'x') + "\n" +
        "dword\tGood3\t02000000";   // no final line break
    WriteText(path, junk);
    ASSERT_TRUE(OS_RegOpen(kKey));
    struct Want { const char* name; bool present; };
    const Want wants[] = {{"Good1", true},  {"Good2", true},  {"Good3", true},      {"ShortDword", false},
                          {"OddHex", false}, {"BadHex", false}, {"UnknownType", false}};
    for (Want w : wants) {
        uint32_t size = 0;
        EXPECT_EQ(OS_RegGet(w.name, nullptr, nullptr, &size), w.present) << w.name;
    }
    // Writing rewrites the file cleanly and keeps what was readable.
    uint32_t v = 5;
    // A successful set rewrites the whole file from memory, so the unreadable lines, including the
    // raw-bytes line, disappear.
    ASSERT_TRUE(OS_RegSet("New", REG_TYPE_DWORD, &v, 4));
    OS_RegClose();
    ASSERT_TRUE(OS_RegOpen(kKey));
    uint32_t size = 0;
    EXPECT_TRUE(OS_RegGet("Good1", nullptr, nullptr, &size));
    EXPECT_TRUE(OS_RegGet("Good3", nullptr, nullptr, &size));
    EXPECT_TRUE(OS_RegGet("New", nullptr, nullptr, &size));
    EXPECT_EQ(ReadText(path).find("garbage"), std::string::npos);

    // The same text handed over in memory (the fuzzer's way in) reads the same and replaces
    // every value the key held.
    ASSERT_TRUE(OS_RegReadText(junk.data(), junk.size()));
    for (Want w : wants) {
        uint32_t n = 0;
        EXPECT_EQ(OS_RegGet(w.name, nullptr, nullptr, &n), w.present) << w.name << " from memory";
    }
    EXPECT_FALSE(OS_RegGet("New", nullptr, nullptr, &size));
}

// A file larger than any store we write is not cut and taken as it reads (the next write would
// replace it with what fitted): it is moved aside whole and the key starts empty, still writable.
TEST_F(OsTest, HugeRegistryFileIsSetAsideWholeAndTheKeyStillWritable)
{
    ASSERT_TRUE(OS_RegOpen(kKey));
    std::string path = OS_RegFilePath();
    OS_RegClose();
    // Removes a ".bad" file left by an earlier run, so the size check below reads this run's file.
    fs::remove(path + ".bad");
    std::string text = "dword\tFirst\t07000000\n";
    // Fill lines of about 64 KiB are added until the text passes 17 << 20 = 17825792 bytes, beyond
    // the 16 MiB limit named in the reason.
    std::string line = "binary\tFill\t" + std::string(1 << 16, 'a') + "\n";
    while (text.size() < (17u << 20)) text += line;
    text += "dword\tBeyondTheLimit\t01000000\n";
    WriteText(path, text);
    ASSERT_TRUE(OS_RegOpen(kKey));
    std::string reason;
    // OS_RegSetAside gives the path the file was moved to and fills in the reason.
    EXPECT_EQ(OS_RegSetAside(&reason), path + ".bad");
    EXPECT_EQ(reason, "larger than 16 MiB");
    uint32_t v = 0, size = 4;
    // "First" sits at the very start of the file yet is absent, so no readable prefix is kept.
    EXPECT_FALSE(OS_RegGet("First", nullptr, &v, &size));
    v = 9;
    EXPECT_TRUE(OS_RegSet("After", REG_TYPE_DWORD, &v, 4));
    // The new file holds only "After", so it is far smaller than 1 MiB.
    EXPECT_LT(fs::file_size(path), (uintmax_t)(1u << 20));
    // The set-aside file is the whole original, byte count included.
    EXPECT_EQ(fs::file_size(path + ".bad"), text.size());
    OS_RegClose();
    // Once the key is closed, no set-aside path is reported, and a null reason pointer is
    // accepted.
    EXPECT_EQ(OS_RegSetAside(nullptr), "");
    fs::remove(path + ".bad");
}

TEST_F(OsTest, FailedRegistryWriteLeavesMemoryAsTheFileIs)
{
    ASSERT_TRUE(OS_RegOpen(kKey));
    std::string path = OS_RegFilePath();
    uint32_t v = 1;
    ASSERT_TRUE(OS_RegSet("Kept", REG_TYPE_DWORD, &v, 4));
    // A folder where the temporary must go makes the atomic write fail.
    fs::create_directories(path + ".tmp");   // the temporary cannot be made
    v = 2;
    // Failed sets leave memory as the file is: "Kept" stays 1 and "Lost" is never added.
    EXPECT_FALSE(OS_RegSet("Kept", REG_TYPE_DWORD, &v, 4));
    EXPECT_FALSE(OS_RegSet("Lost", REG_TYPE_DWORD, &v, 4));
    fs::remove_all(path + ".tmp");
    uint32_t got = 0, size = 4;
    ASSERT_TRUE(OS_RegGet("Kept", nullptr, &got, &size));
    EXPECT_EQ(got, 1u);
    size = 0;
    EXPECT_FALSE(OS_RegGet("Lost", nullptr, nullptr, &size));
}

// ---- Scripted runs ----

std::vector<std::string> g_shots;
// Screenshot hook: records each requested name and reports success.
bool RecordShot(const char* name)
{
    g_shots.push_back(name);
    return true;
}

TEST_F(OsTest, ScriptStepsBecomeTheMessagesRealInputGives)
{
    ASSERT_TRUE(OS_CreateWindow("Zan Dor", RecordingProc));
    // The back buffer sets the scale of move fractions: 0.5*800 = 400 and 0.25*600 = 150.
    OS_SetBackBufferSize(800, 600);
    g_shots.clear();
    OS_SetScreenshotHook(RecordShot);
    const std::string script =
        "# a comment\n"
        "move 0.5 0.25\n"
        "click left\n"
        "press right\n"
        "release right\n"
        "  keydown Shift\n"
        "key A\n"
        "keyup shift\n"
        "wait 2\n"
        "type h\xC3\xA9\xF0\x9F\x98\x80 !\n"
        "key Enter\n"
        "keydown Alt\n"
        "key F4\n"
        "keyup Alt\n"
        "jump high\n"
        "screenshot title_1\n"
        "screenshot ../../etc/passwd\n"
        "move 2.0\n"
        "press middle\n"
        "quit\n";
    testing::internal::CaptureStderr();
    ASSERT_TRUE(OS_ScriptLoadText(script));
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("script line 15"), std::string::npos) << err;
    EXPECT_NE(err.find("script line 17"), std::string::npos) << err;
    EXPECT_NE(err.find("script line 18"), std::string::npos) << err;
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 3) << err;

    using M = std::pair<uint32_t, uintptr_t>;
    auto shape = [](const std::vector<Message>& ms) {
        std::vector<M> out;
        for (const Message& m : ms) out.push_back({m.msg, m.wParam});
        return out;
    };
    EXPECT_TRUE(Drain().empty());   // nothing happens before the first frame ends
    // The first frame runs every step up to "wait 2". "move" posts no message but sets the
    // pointer, which the button messages carry. "click" is down then up, "key A" gives no
    // MSG_CHAR, and "keyup shift" matches Shift regardless of case.
    OS_ScriptFrameEnd();
    std::vector<Message> first = Drain();
    const std::vector<M> wantFirst = {{MSG_LBUTTONDOWN, 0}, {MSG_LBUTTONUP, 0}, {MSG_RBUTTONDOWN, 0},
                                      {MSG_RBUTTONUP, 0}, {MSG_KEYDOWN, 16}, {MSG_KEYDOWN, 0x41},
                                      {MSG_KEYUP, 0x41}, {MSG_KEYUP, 16}};
    EXPECT_EQ(shape(first), wantFirst);
    ASSERT_FALSE(first.empty());
    EXPECT_EQ(first[0].lParam, OS_PackPoint(400, 150));
    int x = 0, y = 0;
    ASSERT_TRUE(OS_GetCursorPos(&x, &y));
    EXPECT_EQ(x * 10000 + y, 400 * 10000 + 150);

    OS_ScriptFrameEnd();   // wait 2: one frame passes with nothing
    EXPECT_TRUE(Drain().empty());
    EXPECT_TRUE(OS_ScriptRunning());
    OS_ScriptFrameEnd();
    std::vector<Message> second = Drain();
    // "type" gives one MSG_CHAR per UTF-16 unit, so the four-byte sequence yields two units. "key
    // Enter" adds MSG_CHAR 13 between down and up. "press middle" gives a button-down with no up,
    // and "quit" posts MSG_CLOSE.
    const std::vector<M> wantSecond = {
        {MSG_CHAR, 'h'}, {MSG_CHAR, 0xE9}, {MSG_CHAR, 0xD83D}, {MSG_CHAR, 0xDE00}, {MSG_CHAR, ' '},
        {MSG_CHAR, '!'}, {MSG_KEYDOWN, 13}, {MSG_CHAR, 13}, {MSG_KEYUP, 13}, {MSG_KEYDOWN, 18},
        {MSG_KEYDOWN, 0x73}, {MSG_KEYUP, 0x73}, {MSG_KEYUP, 18}, {MSG_MBUTTONDOWN, 0}, {MSG_CLOSE, 0}};
    EXPECT_EQ(shape(second), wantSecond);
    ASSERT_EQ(second.size(), wantSecond.size());
    EXPECT_NE(second[10].lParam & KEYFLAG_ALT, 0);   // F4 while Alt is held
    // The ".." screenshot was refused, so only title_1 reached the hook.
    EXPECT_EQ(g_shots, std::vector<std::string>{"title_1"});
    // After "quit" the script has ended.
    EXPECT_FALSE(OS_ScriptRunning());

    // Through the game's pump the scripted Alt+F4 is the quit command.
    OS_LoadAccelerators();
    // The scripted messages are queued again, so they pass through the accelerator translator this
    // time.
    for (const Message& m : second) FAKE_PushMessage(m);
    g_seen.clear();
    PumpLikeTheGame();
    bool quitCommand = false;
    for (const Message& m : g_seen) quitCommand |= (m.msg == MSG_COMMAND && (m.wParam & 0xFFFF) == CMD_ALTF4);
    EXPECT_TRUE(quitCommand);
    OS_SetScreenshotHook(nullptr);
}

TEST_F(OsTest, ScriptFileThatCannotBeReadRunsNothing)
{
    testing::internal::CaptureStderr();
    // A missing file fails and prints to stderr, which is captured and thrown away here.
    EXPECT_FALSE(OS_ScriptLoadFile(std::string(getenv("HOME")) + "/no-such-script.txt"));
    testing::internal::GetCapturedStderr();
    EXPECT_FALSE(OS_ScriptRunning());
    std::string path = std::string(getenv("HOME")) + "/script.txt";
    // CRLF line ends are accepted. Escape gives key-down, MSG_CHAR 27 and key-up, then "quit" adds
    // MSG_CLOSE: four messages.
    WriteText(path, "key Escape\r\nquit\r\n");
    ASSERT_TRUE(OS_ScriptLoadFile(path));
    OS_ScriptFrameEnd();
    std::vector<Message> ms = Drain();
    ASSERT_EQ(ms.size(), 4u);
    EXPECT_EQ(ms[1].msg, (uint32_t)MSG_CHAR);
    EXPECT_EQ(ms[1].wParam, 27u);
    EXPECT_EQ(ms[3].msg, (uint32_t)MSG_CLOSE);
}

// ---- SDL backend (headless: the dummy video driver) ----

TEST(OsSdl, EventsBecomeMessagesAndBoxesFallBackToStderr)
{
    // The driver variable is saved so that restore can put it back or unset it. restore also
    // switches back to the fake.
    const char* was = getenv("SDL_VIDEODRIVER");
    std::string before = was ? was : "";
    auto restore = [&] {
        if (was) setenv("SDL_VIDEODRIVER", before.c_str(), 1);
        else unsetenv("SDL_VIDEODRIVER");
        OS_UseBackend(BACKEND_FAKE);
    };
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    OS_UseBackend(BACKEND_SDL);
    testing::internal::CaptureStderr();
    // With no usable window, the box prints "Caption: text here" to stderr and answers cancel to
    // OK/Cancel.
    int answer = OS_MessageBox("text here", "Caption", BOX_OKCANCEL | BOX_ICON_INFO);
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(answer, BOX_RESULT_CANCEL);
    EXPECT_NE(err.find("Caption: text here"), std::string::npos) << err;

    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        restore();
        // restore runs before skipping, so later tests still use the fake and the old driver
        // setting.
        GTEST_SKIP() << "no SDL dummy video driver: " << SDL_GetError();
    }
    Message m;
    // Empties anything already queued, so only the four pushed events are counted.
    while (OS_PeekMessage(&m)) {}
    SDL_Event e = {};
    e.type = SDL_KEYDOWN;
    e.key.keysym.sym = SDLK_F4;
    e.key.keysym.scancode = SDL_SCANCODE_F4;
    // Left Alt and repeat=1 become KEYFLAG_ALT | KEYFLAG_REPEAT in lParam. F4 stays a key-down,
    // since Drain translates nothing.
    e.key.keysym.mod = KMOD_LALT;
    e.key.repeat = 1;
    SDL_PushEvent(&e);
    e = {};
    e.type = SDL_KEYDOWN;
    // Backspace gives a key-down and also MSG_CHAR 8, with an lParam of 0 because no modifier is
    // held.
    e.key.keysym.sym = SDLK_BACKSPACE;
    e.key.keysym.scancode = SDL_SCANCODE_BACKSPACE;
    SDL_PushEvent(&e);
    e = {};
    e.type = SDL_TEXTINPUT;
    // The text event gives one MSG_CHAR per UTF-16 unit: 0xE9, then the two surrogate units.
    strcpy(e.text.text, "\xC3\xA9\xF0\x9F\x98\x80");
    SDL_PushEvent(&e);
    e = {};
    // SDL_QUIT arrives as MSG_CLOSE, not MSG_QUIT.
    e.type = SDL_QUIT;
    SDL_PushEvent(&e);
    std::vector<Message> got = Drain();
    // The events are drained before the video subsystem is shut down.
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    restore();

    const std::vector<std::pair<uint32_t, uintptr_t>> want = {
        {MSG_KEYDOWN, 0x73}, {MSG_KEYDOWN, 8}, {MSG_CHAR, 8}, {MSG_CHAR, 0xE9}, {MSG_CHAR, 0xD83D},
        {MSG_CHAR, 0xDE00}, {MSG_CLOSE, 0}};
    ASSERT_EQ(got.size(), want.size());
    for (size_t i = 0; i < want.size(); ++i) {
        EXPECT_EQ(got[i].msg, want[i].first) << i;
        EXPECT_EQ(got[i].wParam, want[i].second) << i;
    }
    EXPECT_EQ(got[0].lParam, KEYFLAG_ALT | KEYFLAG_REPEAT);
    EXPECT_EQ(got[1].lParam, 0);
}

} // namespace
