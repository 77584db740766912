// The loading screen: the backdrop over the whole screen, the empty bar, and the full bar cut at
// the progress with its texture cut to match (so the bar fills, not squeezes).
#include <gtest/gtest.h>

#include <cstring>

#include "game/loading.h"
#include "render_fixture.h"

namespace {

class LoadingTest : public RenderTest {
protected:
    void SetUp() override
    {
        StartRender("loading");
        CFG_Width = 800;
        CFG_Height = 600;
    }
    void TearDown() override { StopRender(); }
    PRCT_Vect Corner(size_t draw, int corner)
    {
        PRCT_Vect q[4];
        std::memcpy(q, rec_->Draws()[draw].vertices.data(), sizeof q);
        return q[corner];
    }
};

} // namespace

TEST_F(LoadingTest, TheBarFillsWithTheProgressAndItsPictureIsCutNotSqueezed)
{
    struct Case { float fraction; size_t draws; float right; };
    for (const Case& c : {Case{0.0f, 2, 0.0f}, Case{0.5f, 3, 0.5f}, Case{1.0f, 3, 0.6f}, Case{7.0f, 3, 0.6f}}) {
        rec_->ClearLog();
        LDG_Draw(c.fraction);
        ASSERT_EQ(rec_->Draws().size(), c.draws) << c.fraction;
        EXPECT_NEAR(Corner(0, 1).x, 800.0f, 1.0f);           // the backdrop: the whole screen
        EXPECT_NEAR(Corner(1, 1).v, 0.0f, 1e-6);             // the empty bar: the upper half
        EXPECT_NEAR(Corner(1, 3).v, 0.5f, 1e-6);
        if (c.draws < 3) continue;
        const float f = c.fraction > 1.0f ? 1.0f : c.fraction;
        EXPECT_NEAR(Corner(2, 1).x, (0.4f + 0.2f * f) * 800.0f, 1.0f);   // cut at the progress
        EXPECT_NEAR(Corner(2, 1).u, f, 1e-6);
        EXPECT_NEAR(Corner(2, 3).v, 1.0f, 1e-6);             // the full bar: the lower half
    }
}
