// The still of the scene: a capture copies the back buffer into a texture of its size, and is
// drawn back (one full-screen quad, the texture's own colours, point sampled, no depth writes)
// only while the back-buffer size, view and projection are those it was taken with.
#include <gtest/gtest.h>

#include <algorithm>

#include "render/still.h"
#include "render/texture.h"
#include "render_fixture.h"

using namespace gfx;

namespace {

class StillTest : public RenderTest {
protected:
    void SetUp() override
    {
        CFG_Width = 64;
        CFG_Height = 48;
        StartRender("still");
        gfx::PresentParams pp;
        pp.backBufferWidth = 64;
        pp.backBufferHeight = 48;
        ASSERT_EQ(rec_->Reset(pp), GFX_OK);
        STILL_Forget();
        DRW_InvalidateCache();
        DRW_FrameDefaults();
        SetView(0.0f);
    }
    void TearDown() override
    {
        STILL_Forget();
        CFG_Width = 800;
        CFG_Height = 600;
        StopRender();
    }
    // A view looking along x from a point moved sideways by `offset`.
    static void SetView(float offset)
    {
        DEV_SetTransform(TS_VIEW, MTH_LookAtLH(Vec3{offset, -5, 2}, Vec3{offset, 0, 0}, Vec3{0, 0, 1}));
        DEV_SetTransform(TS_PROJECTION, MTH_PerspectiveFovLH(0.8f, 64.0f / 48.0f, 0.1f, 100.0f));
    }
};

} // namespace

TEST_F(StillTest, ACaptureIsDrawnBackAsItWasTaken)
{
    ASSERT_EQ(rec_->Clear(CLEAR_TARGET, 0xFF336699u, 1.0f, 0), GFX_OK);
    ASSERT_TRUE(STILL_Capture());
    EXPECT_TRUE(STILL_Held());
    const int slot = TEX_Find("TEX_SCENESTILL");
    ASSERT_GT(slot, 0);
    const std::vector<uint8_t>* copied = rec_->TextureData(TEX_DeviceTexture(slot));
    ASSERT_NE(copied, nullptr);
    ASSERT_EQ(copied->size(), 64u * 48u * 4u);
    EXPECT_EQ((*copied)[0], 0x33);                     // the back buffer's picture (RGBA)
    EXPECT_EQ((*copied)[2], 0x99);

    DRW_SetStageState(0, TSS_COLOROP, TOP_MODULATE2X);
    DRW_SetBlend(DRW_BLEND_ADD);
    rec_->ClearLog();
    ASSERT_TRUE(STILL_Draw());
    ASSERT_EQ(rec_->Draws().size(), 1u);
    const DrawRecord& d = rec_->Draws()[0];
    EXPECT_EQ(d.primCount, 2u);
    EXPECT_EQ(d.state.textures[0], TEX_DeviceTexture(slot));
    EXPECT_EQ(d.state.tss[0][TSS_COLOROP], (uint32_t)TOP_SELECTARG1);
    EXPECT_EQ(d.state.tss[0][TSS_COLORARG1], (uint32_t)TA_TEXTURE);
    EXPECT_EQ(d.state.tss[0][TSS_MINFILTER], (uint32_t)TEXF_POINT);
    EXPECT_EQ(d.state.tss[0][TSS_MAGFILTER], (uint32_t)TEXF_POINT);
    EXPECT_EQ(d.state.rs[RS_ZWRITEENABLE], 0u);
    const auto* v = reinterpret_cast<const PRCT_Vect*>(d.vertices.data());
    float right = 0, bottom = 0;
    for (int i = 0; i < 4; i++) right = std::max(right, v[i].x), bottom = std::max(bottom, v[i].y);
    EXPECT_FLOAT_EQ(right, 64.0f);                     // the whole back buffer
    EXPECT_FLOAT_EQ(bottom, 48.0f);
    // What the cache knew is put back for whatever draws next.
    EXPECT_EQ(DRW_GetStageState(0, TSS_COLOROP), (uint32_t)TOP_MODULATE2X);
    EXPECT_EQ(DRW_GetBlend(), (int)DRW_BLEND_ADD);
    EXPECT_TRUE(DRW_IsLinear());

    // A second capture of the same size reuses the texture.
    const int created = rec_->CreatedTextures();
    ASSERT_TRUE(STILL_Capture());
    EXPECT_EQ(rec_->CreatedTextures(), created);
}

TEST_F(StillTest, AnotherViewProjectionOrSizeDrawsNothingAndForgetsTheStill)
{
    struct Case {
        const char* what;
        void (*change)();
    };
    const Case cases[] = {
        {"the view moved", [] { SetView(0.01f); }},
        {"the projection changed",
         [] { DEV_SetTransform(TS_PROJECTION, MTH_PerspectiveFovLH(0.9f, 64.0f / 48.0f, 0.1f, 100.0f)); }},
        {"the back buffer was resized", [] { CFG_Width = 80; }},
        {"forgotten", [] { STILL_Forget(); }},
    };
    for (const Case& c : cases) {
        CFG_Width = 64;
        SetView(0.0f);
        ASSERT_TRUE(STILL_Capture()) << c.what;
        c.change();
        rec_->ClearLog();
        EXPECT_FALSE(STILL_Draw()) << c.what;
        EXPECT_TRUE(rec_->Draws().empty()) << c.what;
        EXPECT_FALSE(STILL_Held()) << c.what;
        // Back as it was, the still is gone all the same: the scene must be drawn and taken again.
        CFG_Width = 64;
        SetView(0.0f);
        EXPECT_FALSE(STILL_Draw()) << c.what;
    }
}

TEST_F(StillTest, ACopyTheDeviceRefusesKeepsNoStill)
{
    rec_->FailNext(CALL_COPYTOTEXTURE, GFX_DRIVERERROR, 1);
    EXPECT_FALSE(STILL_Capture());
    EXPECT_FALSE(STILL_Held());
    EXPECT_FALSE(STILL_Draw());
    rec_->FailNext(CALL_CREATETEXTURE, GFX_OUTOFVIDEOMEMORY, 1);
    TEX_Release(TEX_Find("TEX_SCENESTILL"));
    EXPECT_FALSE(STILL_Capture());
    EXPECT_EQ(TEX_Find("TEX_SCENESTILL"), 0);          // no half-made slot left behind
    EXPECT_TRUE(STILL_Capture());                       // the next frame tries again
}
