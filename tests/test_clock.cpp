// Frame clock: the 10 ms gate, the 100 ms clamp with its log lines, warm-up and smoothing,
// scale, whole seconds and the FPS line every 30 of them.
#include <gtest/gtest.h>

#include <cstdlib>

#include "core/clock.h"
#include "core/log.h"
#include "core/math.h"
#include "core/settings.h"
#include "platform/os/os.h"
#include "test_support.h"

namespace {

class ClockTest : public LoggedTest {
protected:
    void SetUp() override
    {
        OpenLogIn("clocktest");
        os::FAKE_SetCounterAvailable(true);
        ASSERT_TRUE(os::OS_CounterFrequency(&freq_));
        counter_ = 5000 * freq_;   // far from 0, like a real counter
        os::FAKE_SetCounter(counter_);
        TIM_Reset();
    }
    void TearDown() override
    {
        TIM_Scale = 1.0f;
        LoggedTest::TearDown();
    }
    bool Step(double ms)
    {
        counter_ += (uint64_t)(ms * (double)freq_ / 1000.0);
        os::FAKE_SetCounter(counter_);
        return TIM_Update();
    }
    uint64_t freq_ = 0, counter_ = 0;
};

// The counter stands far from 0 (a machine's uptime): the first frame after the reset is
// measured from the reset, not from 0, so it is neither clamped nor logged as a huge step.
TEST_F(ClockTest, FirstFrameAfterResetIsMeasuredFromTheReset)
{
    EXPECT_FALSE(Step(0.0));
    ASSERT_TRUE(Step(16.0));
    EXPECT_NEAR(TIM_RealDelta, 0.016f, 1e-5);
    EXPECT_NEAR(TIM_GameDelta, 0.016f, 1e-5);
    EXPECT_EQ(CloseAndReadLog().find(" : DeltaTime = "), std::string::npos);

    // The millisecond timer, used without a counter, starts from the reset as well.
    os::FAKE_SetCounterAvailable(false);
    os::FAKE_SetTimeMs(851348000u);
    TIM_Reset();
    os::FAKE_SetTimeMs(851348000u + 20);
    ASSERT_TRUE(TIM_Update());
    EXPECT_NEAR(TIM_RealDelta, 0.020f, 1e-5);
}

TEST_F(ClockTest, AStallIsClampedAndLogged)
{
    Step(16.0);
    ASSERT_TRUE(Step(2500.0));
    EXPECT_FLOAT_EQ(TIM_RealDelta, 0.1f);
    EXPECT_NE(CloseAndReadLog().find(" : DeltaTime = 2500.0"), std::string::npos);
}

TEST_F(ClockTest, TenMillisecondGateAndSmoothing)
{
    EXPECT_FALSE(Step(0.0));
    EXPECT_FALSE(Step(4.0));
    EXPECT_FALSE(Step(5.0));
    ASSERT_TRUE(Step(1.0));   // 10 ms gathered
    EXPECT_NEAR(TIM_RealDelta, 0.010f, 1e-5);
    for (int i = 0; i < 9; ++i) ASSERT_TRUE(Step(20.0));   // warm-up: taken as they come
    EXPECT_NEAR(TIM_RealDelta, 0.020f, 1e-5);
    ASSERT_TRUE(Step(40.0));   // after the warm-up: blended by 0.1
    EXPECT_NEAR(TIM_RealDelta, 0.022f, 1e-5);
    EXPECT_NEAR(TIM_GameTime, 0.010f + 9 * 0.020f + 0.022f, 1e-4);
    EXPECT_FLOAT_EQ(TIM_PrevGameTime, TIM_GameTime - TIM_GameDelta);
}

// Waiting for the next frame sleeps what is missing less a small margin for the sleep's
// lateness, never past the moment the frame is due; close to it, it only yields.
TEST_F(ClockTest, WaitForFrameSleepsUntilTheFrameIsNearlyDue)
{
    const struct { double gathered; uint64_t minUs, maxUs; } cases[] = {
        {0.0, 9600, 9900},    // a frame just began: nearly the whole 10 ms
        {6.5, 3100, 3400},
        {9.8, 0, 0},          // too close to trust a sleep: yield only
    };
    for (const auto& c : cases) {
        TIM_Reset();
        EXPECT_FALSE(Step(c.gathered));
        const uint64_t slept = os::FAKE_SleptMicro();
        TIM_WaitForFrame();
        const uint64_t us = os::FAKE_SleptMicro() - slept;
        EXPECT_GE(us, c.minUs) << c.gathered;
        EXPECT_LE(us, c.maxUs) << c.gathered;
        EXPECT_LT(c.gathered * 1000.0 + (double)us, 10000.0) << c.gathered;
    }
}

// Frames keep to a 10 ms schedule: one that starts late lets the next come sooner by as much
// (never sooner than its slot, and by half a frame at most), so slow frames among quick ones
// still make 100 a second; the steps are the real times between frames.
TEST_F(ClockTest, AFrameThatStartsLateLetsTheNextComeSoonerByAsMuch)
{
    ASSERT_TRUE(Step(10.0));
    ASSERT_TRUE(Step(13.0));                 // 3 ms behind its slot
    EXPECT_FALSE(Step(6.9));
    ASSERT_TRUE(Step(0.1));                  // 7 ms later: back on the schedule
    EXPECT_FALSE(Step(9.9));                 // and the next waits its whole slot again
    ASSERT_TRUE(Step(0.1));

    // Far behind (a stall), only half a frame is made up.
    ASSERT_TRUE(Step(40.0));
    EXPECT_FALSE(Step(4.9));
    ASSERT_TRUE(Step(0.1));

    // 100 frames of 8 ms work with every fifth at 13 ms: 100 frames a second all the same.
    TIM_Reset();
    Step(10.0);
    const double realBefore = TIM_RealTime;
    double elapsed = 0.0;
    int frames = 0;
    for (int i = 0; i < 100; ++i) {
        const double work = i % 5 == 4 ? 13.0 : 8.0;
        double t = work;
        bool due = Step(work);
        while (!due) {                         // waiting in 0.1 ms checks
            t += 0.1;
            due = Step(0.1);
        }
        elapsed += t;
        ++frames;
    }
    EXPECT_NEAR(1000.0 * frames / elapsed, 100.0, 0.5);
    EXPECT_NEAR(TIM_RealTime - realBefore, elapsed / 1000.0, 0.01);   // the steps add up to real time
}

TEST_F(ClockTest, RandomSequenceAdvancesOnEveryCall)
{
    MTH_SeedRand(1);
    Step(3.0);   // not due, still draws
    Step(3.0);
    int third = MTH_Rand();
    MTH_SeedRand(1);
    MTH_Rand();
    MTH_Rand();
    EXPECT_EQ(MTH_Rand(), third);
}

TEST_F(ClockTest, WholeSecondsFpsLinesAndScaleZero)
{
    for (int i = 0; i < 12; ++i) Step(10.0);   // settle at 10 ms frames
    int start = TIM_TotalSeconds;
    for (int i = 0; i < 3100; ++i) Step(10.0);   // 31 game seconds
    EXPECT_EQ(TIM_TotalSeconds - start, 31);
    EXPECT_NEAR(TIM_Fps, 100.0f, 0.5f);

    TIM_Scale = 0.0f;
    float game = TIM_GameTime, real = TIM_RealTime;
    int seconds = TIM_TotalSeconds;
    for (int i = 0; i < 200; ++i) Step(10.0);
    EXPECT_EQ(TIM_GameTime, game);
    EXPECT_EQ(TIM_TotalSeconds, seconds);
    EXPECT_NEAR(TIM_RealTime - real, 2.0f, 0.01f);
    std::string log = CloseAndReadLog();
    EXPECT_NE(log.find(" : FPS : 100.0\n"), std::string::npos);
    size_t first = log.find("FPS : ");
    EXPECT_EQ(log.find("FPS : ", first + 1), std::string::npos);   // once per 30 seconds
}

TEST_F(ClockTest, MillisecondFallbackWraps)
{
    os::FAKE_SetCounterAvailable(false);
    os::FAKE_SetTimeMs(0xFFFFFFF0u);
    TIM_Update();   // first reading
    os::FAKE_SetTimeMs(0x00000004u);   // 20 ms later, across the wrap
    for (int i = 0; i < 3; ++i) TIM_Update();
    os::FAKE_SetTimeMs(0x00000004u + 15);
    ASSERT_TRUE(TIM_Update());
    EXPECT_NEAR(TIM_RealDelta, 0.015f, 1e-5);
}

} // namespace
