// Input recordings: what a recording keeps replays as the same messages and cursor positions in
// the same frames, with the same seed; the replay steps refuse what the window procedure could
// take for an address or an index out of range.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <tuple>
#include <vector>

#include "platform/os/os.h"
#include "test_support.h"

using namespace os;

namespace {

// (frame, message, wParam, lParam) as the game's pump takes it; cursor reads as (frame, x, y).
using Taken = std::tuple<int, uint32_t, uintptr_t, intptr_t>;
using CursorRead = std::tuple<int, int, int>;

struct Event {
    int frame;
    Message m;
};

struct Played {
    std::vector<Taken> taken;
    std::vector<CursorRead> cursor;
};

// `frames` frames of the game's loop on the fake backend: the frame's real input arrives, the
// pump takes it, the frame reads the cursor, and the frame is presented.
Played PlayFrames(int frames, const std::vector<Event>& input, const std::vector<CursorRead>& moves)
{
    Played run;
    for (int f = 0; f < frames; f++) {
        for (const CursorRead& c : moves)
            if (std::get<0>(c) == f) FAKE_SetCursorPos(std::get<1>(c), std::get<2>(c));
        for (const Event& e : input)
            if (e.frame == f) FAKE_PushMessage(e.m);
        Message m;
        while (OS_PeekMessage(&m)) run.taken.emplace_back(f, m.msg, m.wParam, m.lParam);
        int x = 0, y = 0;
        if (OS_GetCursorPos(&x, &y)) run.cursor.emplace_back(f, x, y);
        OS_ScriptFrameEnd();
    }
    return run;
}

class Replay : public testing::Test {
protected:
    void SetUp() override
    {
        FAKE_Reset();
        path_ = std::string(getenv("HOME")) + "/recording.txt";
    }
    void TearDown() override
    {
        OS_RecordStop();
        FAKE_Reset();
    }
    std::string path_;
};

} // namespace

TEST_F(Replay, ARecordingReplaysTheSameInputInTheSameFrames)
{
    const intptr_t alt = KEYFLAG_ALT;
    const std::vector<Event> input = {
        {1, {MSG_LBUTTONDOWN, 0, OS_PackPoint(400, 300)}},
        {1, {MSG_SETFOCUS, 0, 0}},    // window state: not recorded, the replaying window has its own
        {4, {MSG_LBUTTONUP, 0, OS_PackPoint(380, 300)}},
        {4, {MSG_KEYDOWN, 0x12, alt}},
        {4, {MSG_KEYDOWN, 0x73, alt}},
        {5, {MSG_CHAR, 0xE9, 0}},
        {5, {MSG_MOUSEWHEEL, (uintptr_t)(uint16_t)(int16_t)-120 << 16, OS_PackPoint(65535, 65535)}},
        {9, {MSG_KEYUP, 0x12, 0}},
        {11, {MSG_CLOSE, 0, 0}},
    };
    const std::vector<CursorRead> moves = {{0, 10, 20}, {2, 395, 300}, {3, 390, 300}, {8, 0, 0}};

    ASSERT_TRUE(OS_RecordStart(path_));
    OS_RecordSeed(4242);
    Played recorded = PlayFrames(14, input, moves);
    OS_RecordStop();
    const std::string recording = TEST_ReadText(path_);

    FAKE_Reset();
    FAKE_SetCursorPos(777, 777);   // the real pointer of the replaying run is elsewhere
    testing::internal::CaptureStderr();
    ASSERT_TRUE(OS_ScriptLoadText(recording));
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");   // every recorded line is a valid step
    uint32_t seed = 0;
    ASSERT_TRUE(OS_ScriptSeed(&seed));
    EXPECT_EQ(seed, 4242u);
    Played replayed = PlayFrames(14, {}, {});

    std::vector<Taken> want;
    for (const Taken& t : recorded.taken)
        if (std::get<1>(t) != MSG_SETFOCUS) want.push_back(t);
    ASSERT_EQ(want.size(), 8u);
    EXPECT_EQ(replayed.taken, want) << recording;
    // From the first frame after the first frame end, the cursor is the recorded one.
    std::vector<CursorRead> wantCursor(recorded.cursor.begin() + 1, recorded.cursor.end());
    std::vector<CursorRead> gotCursor(replayed.cursor.begin() + 1, replayed.cursor.end());
    EXPECT_EQ(gotCursor, wantCursor) << recording;
}

TEST_F(Replay, ReplayStepsRefuseWhatTheGameCouldNotTake)
{
    const std::string key = std::to_string(MSG_KEYDOWN);
    struct Case { std::string line; bool ok; };
    const Case cases[] = {
        {"seed 4294967295", true},
        {"seed 4294967296", false},
        {"seed -1", false},
        {"seed 12x", false},
        {"cursor -5 65535", true},
        {"cursor 1", false},
        {"cursor 1 2 3", false},
        {"cursor 70000 0", false},
        {"post " + key + " 65 0", true},
        {"post " + key + " 300 0", false},          // key codes are one byte
        {"post " + key + " 0 0", false},
        {"post " + key + " 65", false},
        {"post " + std::to_string(MSG_CHAR) + " 65536 0", false},
        {"post " + std::to_string(MSG_LBUTTONDOWN) + " 0 4294967295", true},
        {"post " + std::to_string(MSG_LBUTTONDOWN) + " 0 4294967296", false},
        {"post " + std::to_string(MSG_GETMINMAXINFO) + " 0 4096", false},   // its lParam is an address
        {"post " + std::to_string(MSG_QUIT) + " 0 0", false},
        {"post 99999 0 0", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        testing::internal::CaptureStderr();
        OS_ScriptLoadText(c.line + "\n");
        std::string err = testing::internal::GetCapturedStderr();
        EXPECT_EQ(err.empty(), c.ok) << err;
    }
    OS_ScriptLoadText("");
}

TEST_F(Replay, ARecordingThatCannotBeWrittenIsReported)
{
    testing::internal::CaptureStderr();
    EXPECT_FALSE(OS_RecordStart(std::string(getenv("HOME")) + "/no/such/folder/rec.txt"));
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("record: cannot write"), std::string::npos) << err;
    EXPECT_FALSE(OS_Recording());
}
