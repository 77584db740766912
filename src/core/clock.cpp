// core/clock — the frame clock.
//
// Frames are due on a 10 ms schedule (at most 100 frames a second). One that starts late, its
// predecessor having run over the 10 ms, lets the next one start sooner by as much (up to half
// a frame), so a few slow frames among quick ones do not lower the rate; a frame never starts
// ahead of its slot, and further behind than half a frame the schedule lets the debt go.
// The step is the real time since the last frame, clamped to 100 ms after stalls and smoothed
// (10 frames of warm-up, then a 0.1 blend) so single slow frames do not jolt the game's motion.
// TIM_Stamp prints TIM_RealTime for the log and the problem report.
// Every call draws one random number and throws it away: the random sequence therefore moves on
// with real time, as the game's feel was tuned with.
#include "core/clock.h"

#include <cmath>
#include <cstdio>

#include "core/log.h"
#include "core/math.h"
#include "platform/os/os.h"

float TIM_Scale = 1.0f;
float TIM_RealDelta = 0.0f;
float TIM_GameDelta = 0.0f;
float TIM_GameTime = 0.0f;
float TIM_PrevGameTime = 0.0f;
float TIM_RealTime = 0.0f;
float TIM_Fps = 0.0f;
int TIM_WholeSeconds = 0;
int TIM_TotalSeconds = 0;


namespace {

const float kFrameMs = 10.0f;   // the schedule's slot: at most 100 frames a second
const float kMaxCreditMs = 5.0f;   // how much sooner a frame may follow a late one
uint64_t g_prevCounter = 0;
uint32_t g_prevMs = 0;
float g_accumMs = 0.0f;           // time since the last frame began
float g_creditMs = 0.0f;          // how late the last frame began against its slot (capped)
double g_lastFrameMs = 0.0;
float g_smoothMs = 0.0f;
int g_warmUp = 10;
double g_secondAccum = 0.0;
int g_deltaLines = 0;
int g_fpsCountdown = 30;

float ElapsedMs()
{
    uint64_t counter = 0, freq = 0;
    if (os::OS_QueryCounter(&counter) && os::OS_CounterFrequency(&freq) && freq) {
        float scaled = (float)((counter - g_prevCounter) * 1000ull);
        g_prevCounter = counter;
        return scaled / (float)freq;
    }
    uint32_t ms = os::OS_TimeMs();
    uint32_t elapsed = ms - g_prevMs;   // unsigned: a wrap adds 2^32 by itself
    g_prevMs = ms;
    return (float)elapsed;
}

} // namespace

bool TIM_Update()
{
    MTH_Rand();

    g_accumMs += ElapsedMs();
    const float dueMs = kFrameMs - g_creditMs;
    if (g_accumMs < dueMs) return false;

    float frameMs = g_accumMs;
    g_creditMs = std::fmin(g_accumMs - dueMs, kMaxCreditMs);
    g_accumMs = 0.0f;
    if (frameMs > 100.0f) {
        if (g_deltaLines < 50) {
            ++g_deltaLines;
            LOG_Write("DeltaTime = %f", frameMs);
        }
        frameMs = 100.0f;
    }
    g_lastFrameMs = frameMs;

    if (g_warmUp > 0) {
        --g_warmUp;
        g_smoothMs = frameMs;
    } else {
        g_smoothMs = g_smoothMs + 0.1f * (frameMs - g_smoothMs);
    }

    TIM_RealDelta = g_smoothMs * 0.001f;
    TIM_GameDelta = TIM_Scale * TIM_RealDelta;
    TIM_PrevGameTime = TIM_GameTime;
    TIM_GameTime += TIM_GameDelta;
    TIM_RealTime += TIM_RealDelta;

    TIM_WholeSeconds = 0;
    g_secondAccum += TIM_GameDelta;
    while (g_secondAccum >= 1.0) {
        g_secondAccum -= 1.0;
        ++TIM_WholeSeconds;
        ++TIM_TotalSeconds;
        TIM_Fps = 1000.0f / g_smoothMs;
        if (--g_fpsCountdown == 0) {
            LOG_Write("FPS : %0.1f", TIM_Fps);
            g_fpsCountdown = 30;
        }
    }
    return true;
}

void TIM_WaitForFrame()
{
    // Sleep what is still missing less the sleep's own lateness (a few tens of microseconds),
    // then check again; the last fraction only yields the core. A fixed 1 ms sleep per check
    // started frames up to a millisecond late, so the clock ran near 90 frames a second with
    // time to spare.
    const float missingMs = kFrameMs - g_creditMs - g_accumMs;
    const unsigned us = missingMs > 0.3f ? (unsigned)((missingMs - 0.2f) * 1000.0f) : 0u;
    os::OS_SleepMicro(us);
}

void TIM_Reset()
{
    TIM_Scale = 1.0f;
    // The next frame is measured from now. Measured from a reading of 0 instead, the first
    // step would be the machine's whole uptime (clamped, and logged as a huge DeltaTime).
    uint64_t counter = 0;
    g_prevCounter = os::OS_QueryCounter(&counter) ? counter : 0;
    g_prevMs = os::OS_TimeMs();
    g_accumMs = 0.0f;   // time gathered before the reset does not count towards the next frame
    g_creditMs = 0.0f;
    TIM_GameTime = 0.0f;
    TIM_PrevGameTime = 0.0f;
    TIM_GameDelta = 0.0f;
    TIM_RealDelta = 0.0f;
    g_secondAccum = 0.0;
    TIM_WholeSeconds = 0;
    g_lastFrameMs = 0.0;
    g_warmUp = 10;
}

void TIM_Resmooth()
{
    g_warmUp = 10;
}

const char* TIM_Stamp(bool shortForm)
{
    static char stamp[32];
    const double t = TIM_RealTime > 0.0f ? (double)TIM_RealTime : 0.0;
    if (shortForm) {
        // Whole seconds, truncated.
        const long long whole = (long long)t;
        snprintf(stamp, sizeof stamp, "%lld:%02lld", whole / 60, whole % 60);
    } else {
        // Rounded to hundredths first, so 59.999 s reads "01:00.00", never "00:60.00".
        const long long hundredths = std::llround(t * 100.0);
        snprintf(stamp, sizeof stamp, "%02lld:%05.2f", hundredths / 6000, (double)(hundredths % 6000) / 100.0);
    }
    return stamp;
}
