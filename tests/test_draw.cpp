// Drawing state and the 2D helpers on the recording device: the cache and its sentinel, blend
// modes in their state order, the material word table, addressing and filtering, lights, the
// screen quad's placement, colour, clipping and hit test, and the world quad's scaling.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/clock.h"
#include "core/input.h"
#include "core/settings.h"
#include "platform/gfx/gfx.h"
#include "platform/gfx/recording_device.h"
#include "render/device.h"
#include "render/draw.h"
#include "render/fx.h"
#include "render/light.h"
#include "render/quad.h"
#include "render/screen.h"
#include "render/texture_local.h"
#include "render/view.h"
#include "ui/hittest.h"

namespace {

using namespace gfx;

// Ignores the size and windowed flag and always returns a new recording device.
Device* MakeRecording(int, int, bool) { return GFX_CreateRecordingDevice(); }

class DrawTest : public testing::Test {
protected:
    void SetUp() override
    {
        // Drops any device and state from an earlier test before the fresh DEV_Init.
        DEV_ResetForTests();
        DEV_SetFactory(MakeRecording);
        DEV_Init();
        // Empties the texture table that several tests below write into directly.
        TEX_ResetForTests();
        CFG_Width = 800;
        CFG_Height = 600;
        // Forgets every cached state, so nothing from an earlier test stops a call reaching the
        // device.
        DRW_InvalidateCache();
        DRW_SetBlend(99);        // a mode with no states: the next real mode sets all four
        // The unknown sentinel leaves the next real address mode nothing cached to match.
        DRW_SetAddress(DRW_Unknown);
        DRW_SetCull(false);
        // Drops the calls SetUp made, so each test counts only its own.
        Rec()->ClearLog();
    }
    void TearDown() override
    {
        TEX_ResetForTests();
        DEV_ResetForTests();
    }
    RecordingDevice* Rec() { return static_cast<RecordingDevice*>(DEV_Device); }
    // (state, value) of every SetRenderState since the last ClearLog.
    std::vector<std::pair<uint32_t, uint32_t>> RenderStates()
    {
        // Kept in the order the device received them, which the blend test compares exactly.
        std::vector<std::pair<uint32_t, uint32_t>> out;
        for (const CallRecord& c : Rec()->Calls())
            if (c.kind == CALL_SETRENDERSTATE) out.push_back({c.a, c.b});
        return out;
    }
    // A 1 × 1 opaque white RGBA texture; the pointer stays null if CreateTexture fails.
    Texture* MakeTexture()
    {
        const uint8_t px[4] = {255, 255, 255, 255};
        Texture* t = nullptr;
        DEV_Device->CreateTexture(1, 1, FMT_RGBA8, px, sizeof px, &t);
        return t;
    }
};

TEST_F(DrawTest, CacheSkipsRepeatsButNeverTheSentinel)
{
    DRW_SetRenderState(RS_ZFUNC, CMP_LESS);
    DRW_SetRenderState(RS_ZFUNC, CMP_LESS);
    DRW_SetStageState(0, TSS_COLOROP, TOP_MODULATE);
    DRW_SetStageState(0, TSS_COLOROP, TOP_MODULATE);
    DRW_SetStageState(1, TSS_COLOROP, TOP_MODULATE);   // another stage is another entry
    DRW_SetFVF(DRW_FVF_PRCT);
    DRW_SetFVF(DRW_FVF_PRCT);
    // Two identical Z functions cost one call, stage 0 twice plus stage 1 cost two, and the
    // repeated vertex format costs one.
    EXPECT_EQ(Rec()->CallCount(CALL_SETRENDERSTATE), 1);
    EXPECT_EQ(Rec()->CallCount(CALL_SETTEXTURESTAGESTATE), 2);
    EXPECT_EQ(Rec()->CallCount(CALL_SETVERTEXFORMAT), 1);

    // DRW_Unknown as a value is never treated as cached, so both calls reach the device: the count
    // goes from 1 to 3.
    DRW_SetRenderState(RS_AMBIENT, DRW_Unknown);
    DRW_SetRenderState(RS_AMBIENT, DRW_Unknown);
    EXPECT_EQ(Rec()->CallCount(CALL_SETRENDERSTATE), 3);

    // After invalidation every state reaches the device again.
    DRW_InvalidateCache();
    // The same Z function as before is sent again because the cache was cleared: 3 becomes 4.
    DRW_SetRenderState(RS_ZFUNC, CMP_LESS);
    DRW_SetFVF(DRW_FVF_PRCT);
    EXPECT_EQ(Rec()->CallCount(CALL_SETRENDERSTATE), 4);
    EXPECT_EQ(Rec()->CallCount(CALL_SETVERTEXFORMAT), 2);

    // A repeated frame's defaults cost nothing.
    DRW_FrameDefaults();
    Rec()->ClearLog();
    DRW_FrameDefaults();
    EXPECT_EQ(Rec()->Calls().size(), 0u);
    EXPECT_EQ(Rec()->State().tss[0][TSS_COLOROP], TOP_MODULATE2X);
    EXPECT_EQ(Rec()->State().rs[RS_ALPHAREF], 5u);
    EXPECT_EQ(Rec()->State().rs[RS_ALPHAFUNC], CMP_GREATER);
    EXPECT_TRUE(DRW_IsLinear());
}

TEST_F(DrawTest, BlendModesSetTheirStatesInOrder)
{
    using P = std::pair<uint32_t, uint32_t>;
    // Mode −1 sends the destination blend before the source blend; mode 5 below sends the source
    // first.
    DRW_SetBlend(-1);
    EXPECT_EQ(RenderStates(), (std::vector<P>{{RS_DESTBLEND, BLEND_INVSRCALPHA}, {RS_SRCBLEND, BLEND_SRCALPHA},
                                              {RS_ZWRITEENABLE, 0}, {RS_ALPHATESTENABLE, 1}}));
    DRW_InvalidateCache();
    Rec()->ClearLog();
    DRW_SetBlend(5);
    EXPECT_EQ(RenderStates(), (std::vector<P>{{RS_SRCBLEND, BLEND_ZERO}, {RS_DESTBLEND, BLEND_ONE},
                                              {RS_ZWRITEENABLE, 0}, {RS_ALPHATESTENABLE, 0}}));
    // The same mode again does nothing; an unknown mode is cached but changes nothing.
    Rec()->ClearLog();
    DRW_SetBlend(5);
    DRW_SetBlend(42);
    EXPECT_EQ(Rec()->Calls().size(), 0u);
    EXPECT_EQ(DRW_GetBlend(), 42);

    // Expected source, destination, Z-write and alpha-test per mode; mode 5 was checked above.
    const struct { int mode; uint32_t src, dest, zw, at; } table[] = {
        {0, BLEND_ONE, BLEND_ZERO, 1, 0},       {1, BLEND_INVSRCALPHA, BLEND_SRCALPHA, 0, 0},
        {2, BLEND_ONE, BLEND_ONE, 0, 0},        {3, BLEND_ZERO, BLEND_INVSRCCOLOR, 0, 0},
        {4, BLEND_ZERO, BLEND_ONE, 1, 1},       {6, BLEND_DESTCOLOR, BLEND_SRCCOLOR, 0, 0},
        {7, BLEND_ONE, BLEND_ZERO, 0, 0},       {8, BLEND_SRCALPHA, BLEND_INVSRCALPHA, 1, 1},
    };
    // The cache is not cleared between rows, so each mode is checked by the device's final state
    // rather than by the calls it made.
    for (const auto& t : table) {
        DRW_SetBlend(t.mode);
        const StateSnapshot& s = Rec()->State();
        EXPECT_EQ(s.rs[RS_SRCBLEND], t.src) << t.mode;
        EXPECT_EQ(s.rs[RS_DESTBLEND], t.dest) << t.mode;
        EXPECT_EQ(s.rs[RS_ZWRITEENABLE], t.zw) << t.mode;
        EXPECT_EQ(s.rs[RS_ALPHATESTENABLE], t.at) << t.mode;
    }
}

TEST_F(DrawTest, BlendFromWordReadsCharactersSevenAndEight)
{
    // Only the seventh and eighth characters count: "BLEND_ADD" (A, D) gives 2 while "BLEND_ALPHA"
    // (A, L) gives −1. Words too short to have both, and lower case, give 0.
    const struct { const char* word; int mode; } words[] = {
        {"BLEND_BASE", 7}, {"BLEND_FADE", 1}, {"BLEND_MASK", 4}, {"BLEND_ADD", 2},
        {"BLEND_ALPHA", -1}, {"BLEND_INV", 6}, {"BLEND_SUB", 3}, {"BLEND_OPAQUE", 0},
        {"BLEND_", 0}, {"BLEND_B", 0}, {"", 0}, {"blend_al", 0},
    };
    for (const auto& w : words) EXPECT_EQ(DRW_BlendFromWord(w.word), w.mode) << w.word;
    EXPECT_EQ(DRW_BlendFromWord(nullptr), 0);
}

TEST_F(DrawTest, TextureZeroBindsWhiteAndRepeatsAreSkipped)
{
    Texture* white = MakeTexture();
    Texture* other = MakeTexture();
    // Slot 1 is filled by hand, since texture id 0 is expected to bind whatever slot 1 holds.
    TEX_Table[1].texture = white;
    TEX_Table[400].texture = other;
    DRW_SetTexture(0, 0);
    EXPECT_EQ(Rec()->State().textures[0], white);
    // Asking for id 0 records slot 1 as bound, so the next line's request for slot 1 is a repeat.
    EXPECT_EQ(DRW_GetTexture(0), 1);
    DRW_SetTexture(1, 0);
    // Slot 1 was already bound through id 0, so only the first SetTexture reached the device.
    EXPECT_EQ(Rec()->CallCount(CALL_SETTEXTURE), 1);
    DRW_SetTexture(400, 0);
    EXPECT_EQ(Rec()->State().textures[0], other);
    DRW_SetTexture(5000, 0);   // outside the table: white, never a read past its end
    EXPECT_EQ(Rec()->State().textures[0], white);
}

TEST_F(DrawTest, AddressFilterAndCull)
{
    // Mode 1 clamps U and wraps V.
    DRW_SetAddress(1);
    EXPECT_EQ(Rec()->State().tss[0][TSS_ADDRESSU], TADDRESS_CLAMP);
    EXPECT_EQ(Rec()->State().tss[0][TSS_ADDRESSV], TADDRESS_WRAP);
    EXPECT_EQ(DRW_GetAddress(), 1u);
    DRW_SetAddress(2);
    EXPECT_EQ(DRW_GetAddress(), 2u);
    // Turning filtering off gives point sampling and clears the linear flag.
    DRW_SetFilter(false);
    EXPECT_FALSE(DRW_IsLinear());
    EXPECT_EQ(Rec()->State().tss[0][TSS_MAGFILTER], TEXF_POINT);
    DRW_SetCull(true);
    EXPECT_TRUE(DRW_IsCulling());
    EXPECT_EQ(Rec()->State().rs[RS_CULLMODE], CULL_CCW);
    DRW_SetCull(false);
    EXPECT_EQ(Rec()->State().rs[RS_CULLMODE], CULL_NONE);
}

TEST_F(DrawTest, LightsFollowTheCameraAndSwitchOff)
{
    const Vec3 savedEye = CAM_Eye;
    // The eye is set so the light's position can be seen to follow it: position.z comes out as 3.
    CAM_Eye = {1, 2, 3};
    LIGHT_Enable(true);
    LIGHT_SetDirectional({0, 1, 0}, 1, 0.5f, 0.25f, 0, 0, 0, 0);
    const StateSnapshot& s = Rec()->State();
    EXPECT_TRUE(s.lightEnabled[0]);
    EXPECT_EQ(s.lights[0].type, (uint32_t)LIGHT_DIRECTIONAL);
    EXPECT_EQ(s.lights[0].diffuse.g, 0.5f);
    EXPECT_EQ(s.lights[0].position.z, 3.0f);
    EXPECT_EQ(s.lights[0].direction.y, 1.0f);
    // The light is given a range of 10000 units.
    EXPECT_EQ(s.lights[0].range, 10000.0f);
    EXPECT_EQ(s.rs[RS_NORMALIZENORMALS], 1u);
    // The same record again is not re-sent unless forced.
    Rec()->ClearLog();
    // The record is fetched back unchanged, so an unforced set has nothing new to send.
    LIGHT_Set(0, LIGHT_Record(0), false);
    EXPECT_EQ(Rec()->CallCount(CALL_SETLIGHT), 0);
    LIGHT_Set(0, LIGHT_Record(0), true);
    EXPECT_EQ(Rec()->CallCount(CALL_SETLIGHT), 1);
    // Disabling turns off both light 0 and lighting as a whole.
    LIGHT_Enable(false);
    EXPECT_FALSE(LIGHT_IsEnabled());
    EXPECT_FALSE(Rec()->State().lightEnabled[0]);
    EXPECT_EQ(Rec()->State().rs[RS_LIGHTING], 0u);
    CAM_Eye = savedEye;
}

// The scene light: light 0 along the view, light 1 a fill straight down that is strongest in a
// level view and gone in a view from straight above, so block tops read in the low default view
// without washing out in the steep one.
TEST_F(DrawTest, TheTopFillFadesAsTheViewLooksDown)
{
    const Vec3 savedDir = CAM_Dir;
    struct Case {
        Vec3 dir;
        float fill;
    };
    const Case cases[] = {
        {{0, 1, 0}, 0.55f},                 // level
        {{0, 2, -2}, 0.55f * (1 - 0.70711f)},  // 45 degrees down, not normalised
        {{0, 0, -3}, 0.0f},                 // straight down
        {{0, 1, 1}, 0.55f},                 // looking up: the full fill, never more
    };
    for (const Case& c : cases) {
        CAM_Dir = c.dir;
        CAM_SetSceneLight();
        const StateSnapshot& s = Rec()->State();
        EXPECT_TRUE(s.lightEnabled[0]);
        EXPECT_TRUE(s.lightEnabled[1]);
        // Light 0 takes the camera direction as given, not normalised: y is 1, 2, 0 and 1 across
        // the cases.
        EXPECT_EQ(s.lights[0].direction.y, c.dir.y);
        EXPECT_EQ(s.lights[1].direction.z, -1.0f);
        EXPECT_NEAR(s.lights[1].diffuse.r, c.fill, 1e-4f) << c.dir.y << " " << c.dir.z;
        // The fill is grey: equal red and blue.
        EXPECT_EQ(s.lights[1].diffuse.r, s.lights[1].diffuse.b);
        EXPECT_EQ(s.lights[1].ambient.r, 0.0f);
    }
    // Lights off again, so later tests start without them.
    LIGHT_Enable(false);
    CAM_Dir = savedDir;
}

TEST_F(DrawTest, ColourConversionTruncatesAndWraps)
{
    EXPECT_EQ(SCR_SetColour(1, 1, 1, 1), 0xFFFFFFFFu);
    EXPECT_EQ(SCR_SetColour(0.5f, 0.5f, 0.5f, 1), 0xFF7F7F7Fu);
    // 1.5 × 255 = 382.5 truncates to 382, and only its low byte 126 survives in the channel.
    EXPECT_EQ((SCR_SetColour(1.5f, 0, 0, 0) >> 16) & 0xFF, 126u);
    // Blue 1.5 likewise wraps to 0x7E in the lowest byte.
    EXPECT_EQ(QUAD_SetColourRGBA(0, 0, 1.5f, 1), 0xFF00007Eu);
    // The colour is written to every corner, including the last.
    EXPECT_EQ(QUAD_Vertices()[3].colour, 0xFF00007Eu);
    EXPECT_EQ(SCR_Vertices()[2].colour, SCR_Vertices()[0].colour);
}

TEST_F(DrawTest, ClipKeepsTheVisiblePartInPlace)
{
    // Fractions of the 800 × 600 screen turn into pixels: 0.25 × 800 = 200, 0.75 × 600 = 450.
    SCR_SetRect(0.25f, 0.25f, 0.75f, 0.75f);   // 200..600 × 150..450 pixels
    SCR_SetUV(0, 0, 1, 1);
    // False means some of the quad is still visible.
    EXPECT_FALSE(SCR_Clip(0, 0, 800, 600));
    EXPECT_EQ(SCR_Vertices()[0].x, 200.0f);
    EXPECT_EQ(SCR_Vertices()[0].u, 0.0f);
    EXPECT_EQ(SCR_Vertices()[3].v, 1.0f);

    // The left 10 % lies outside: the right 90 % of the image stays where it was.
    EXPECT_FALSE(SCR_Clip(240, 0, 800, 600));
    const PRCT_Vect* q = SCR_Vertices();
    EXPECT_FLOAT_EQ(q[0].x, 240);
    EXPECT_FLOAT_EQ(q[2].x, 240);
    EXPECT_FLOAT_EQ(q[0].u, 0.1f);
    EXPECT_FLOAT_EQ(q[2].u, 0.1f);
    EXPECT_FLOAT_EQ(q[1].x, 600);
    EXPECT_FLOAT_EQ(q[1].u, 1.0f);

    // Bottom and right cut too, then a rectangle that misses it altogether.
    EXPECT_FALSE(SCR_Clip(0, 0, 500, 300));
    EXPECT_FLOAT_EQ(q[3].x, 500);
    // 260 of the 360 visible pixels are kept, so u = 0.1 + 0.722 × 0.9 = 0.75; the bottom at 300
    // of 150..450 gives v = 0.5.
    EXPECT_FLOAT_EQ(q[3].u, 0.1f + (500.0f - 240.0f) / 360.0f * 0.9f);
    EXPECT_FLOAT_EQ(q[3].v, 0.5f);
    // The quad now ends at 500, left of 700, so it misses entirely and the call reports true.
    EXPECT_TRUE(SCR_Clip(700, 0, 800, 600));
}

TEST_F(DrawTest, QuadScaleAndRotate)
{
    QUAD_SetRect(1, 1, 3, 2, 5);
    // A −1 y factor reuses the x factor and −1 centres scale about the middle: centre (2, 1.5)
    // with half-sizes 1 and 0.5 doubled gives 0..4 × 0.5..2.5.
    QUAD_Scale(2, -1, -1, -1);
    const PNCT_Vect* q = QUAD_Vertices();
    EXPECT_FLOAT_EQ(q[0].x, 0);
    EXPECT_FLOAT_EQ(q[0].y, 0.5f);
    EXPECT_FLOAT_EQ(q[3].x, 4);
    EXPECT_FLOAT_EQ(q[3].y, 2.5f);
    EXPECT_FLOAT_EQ(q[3].z, 5);
    // With a centre of (0, 0), y = 2.5 × 3 = 7.5 while x stays 4.
    QUAD_Scale(1, 3, 0, 0);   // separate factors about the origin
    EXPECT_FLOAT_EQ(q[3].x, 4);
    EXPECT_FLOAT_EQ(q[3].y, 7.5f);
    QUAD_SetRect(-1, -1, 1, 1, 0);
    QUAD_Rotate(MTH_PI / 2, -1, -1);
    EXPECT_NEAR(q[1].x, 1, 1e-5);    // TR (1, -1) turns to (1, 1)
    EXPECT_NEAR(q[1].y, 1, 1e-5);
    // The middle of the quad stays at the origin after rotating about its own centre.
    const Vec3 mid = QUAD_Lerp(0.5f, 0.5f);
    EXPECT_NEAR(mid.x, 0, 1e-5);
    EXPECT_NEAR(mid.y, 0, 1e-5);
}

TEST_F(DrawTest, ScreenQuadPlacementLineLerpAndHitTest)
{
    SCR_SetRect(0.25f, 0.5f, 0.5f, 1.0f);
    // The rect is 200..400 × 300..600 pixels; doubling about its centre (300, 450) gives 100..500
    // × 150..750.
    SCR_Scale(2, -1, -1);
    const PRCT_Vect* q = SCR_Vertices();
    EXPECT_FLOAT_EQ(q[0].x, 100);
    EXPECT_FLOAT_EQ(q[0].y, 150);
    EXPECT_FLOAT_EQ(q[3].x, 500);
    EXPECT_FLOAT_EQ(q[3].y, 750);
    float x, y, z;
    SCR_SetDepth(0.25f);
    // Results come back as screen fractions: 300 / 800 = 0.375 and 450 / 600 = 0.75, with the
    // depth set just before.
    SCR_Lerp(0.5f, 0.5f, &x, &y, &z);
    EXPECT_FLOAT_EQ(x, 0.375f);
    EXPECT_FLOAT_EQ(y, 0.75f);
    EXPECT_FLOAT_EQ(z, 0.25f);

    const float mx = MOU_X, my = MOU_Y;
    // The pointer is in screen fractions: 0.3 × 800 = 240 and 0.6 × 600 = 360 lie inside 100..500
    // × 150..750.
    MOU_X = 0.3f;
    MOU_Y = 0.6f;
    EXPECT_TRUE(SCR_HitTest());
    // 0.125 × 800 = 100 lands exactly on the left edge.
    MOU_X = 0.125f;   // exactly on the left edge: outside
    EXPECT_FALSE(SCR_HitTest());

    // A horizontal band of half width 0.01 (measured in widths): ±8 pixels in y.
    SCR_Line(0.1f, 0.5f, 0.9f, 0.5f, 0.01f);
    EXPECT_FLOAT_EQ(q[0].x, 80);
    EXPECT_FLOAT_EQ(q[0].y, 308);
    EXPECT_FLOAT_EQ(q[1].y, 292);
    EXPECT_FLOAT_EQ(q[3].x, 720);
    SCR_Line(0.5f, 0.5f, 0.5f, 0.5f, 0.01f);   // no length: no NaNs
    EXPECT_FLOAT_EQ(q[0].x, 400);

    // The pointer turned into a panel's frame.
    MOU_X = 0.6f;
    MOU_Y = 0.5f;
    // The pointer is 0.1 right of the centre; after the quarter turn it is 0.1 above, at (0.5,
    // 0.4).
    SCR_RotatePoint(MTH_PI / 2, 0.5f, 0.5f, &x, &y);
    EXPECT_NEAR(x, 0.5f, 1e-5);
    EXPECT_NEAR(y, 0.4f, 1e-5);
    // The pointer is shared input state, so it is put back.
    MOU_X = mx;
    MOU_Y = my;
}

TEST_F(DrawTest, DrawImageMapsTheWholePictureAndRestoresState)
{
    Texture* pic = MakeTexture();
    // The slot is filled by hand with a texture the same size as the screen set below.
    TEX_Table[360].texture = pic;
    TEX_Table[360].width = 1024;
    TEX_Table[360].height = 768;
    // Linear filtering and address mode 0 are set first, so the end of the test can show
    // SCR_DrawImage puts them back.
    DRW_SetFilter(true);
    DRW_SetAddress(0);
    CFG_Width = 1024;
    CFG_Height = 768;
    Rec()->ClearLog();
    SCR_DrawImage(360, true, true, false, false);
    ASSERT_EQ(Rec()->Draws().size(), 1u);
    const DrawRecord& d = Rec()->Draws()[0];
    EXPECT_EQ(d.primType, (uint32_t)PT_TRIANGLESTRIP);
    EXPECT_EQ(d.primCount, 2u);
    // Twenty-eight bytes per vertex; the draw must carry exactly four PRCT_Vect records, as the
    // size check below requires.
    EXPECT_EQ(d.stride, 28u);
    EXPECT_EQ(d.state.textures[0], pic);
    EXPECT_EQ(d.state.fvf, DRW_FVF_PRCT);
    EXPECT_EQ(d.state.tss[0][TSS_MINFILTER], TEXF_POINT);   // 1024 × 768 on 1024 × 768: pixel for pixel
    EXPECT_EQ(d.state.tss[0][TSS_ADDRESSU], TADDRESS_WRAP);
    EXPECT_EQ(d.state.tss[0][TSS_ADDRESSV], TADDRESS_CLAMP);
    PRCT_Vect v[4];
    ASSERT_EQ(d.vertices.size(), sizeof v);
    std::memcpy(v, d.vertices.data(), sizeof v);
    EXPECT_FLOAT_EQ(v[0].x, 0);
    EXPECT_NEAR(v[0].y, -0.768f, 1e-4);
    EXPECT_FLOAT_EQ(v[3].x, 1024);
    // The picture is drawn at mid grey, 0x7F per channel.
    EXPECT_EQ(v[0].colour, 0xFF7F7F7Fu);
    EXPECT_EQ(v[0].u, 0.0f);
    EXPECT_EQ(v[3].u, 1.0f);
    EXPECT_EQ(v[3].v, 1.0f);
    EXPECT_TRUE(DRW_IsLinear());
    EXPECT_EQ(DRW_GetAddress(), 0u);

    // Mirrored and upside down.
    CFG_Width = 800;
    CFG_Height = 600;
    // At 800 × 600 the picture no longer maps pixel for pixel, so linear filtering is used; the
    // last two flags swap u and v end for end.
    SCR_DrawImage(0, true, true, true, true);
    std::memcpy(v, Rec()->Draws().back().vertices.data(), sizeof v);
    EXPECT_EQ(Rec()->Draws().back().state.tss[0][TSS_MINFILTER], TEXF_LINEAR);
    EXPECT_EQ(v[0].u, 1.0f);
    EXPECT_EQ(v[0].v, 1.0f);
    EXPECT_EQ(v[3].u, 0.0f);
    EXPECT_NEAR(v[0].y, 0.6f, 1e-4);
}

} // namespace

// ---------------------------------------------------------------- on the GL device
// Runs where an X display is available (`make test` runs under xvfb-run); skipped elsewhere.
#include <SDL.h>
#include <png.h>

namespace {

using namespace gfx;

// libpng write callback: appends each chunk to the vector MakePng passed as its io pointer.
void PngToVector(png_structp png, png_bytep data, png_size_t n)
{
    auto* out = static_cast<std::vector<uint8_t>*>(png_get_io_ptr(png));
    out->insert(out->end(), data, data + n);
}

// An RGBA PNG of w × h from rows of 0xRRGGBBAA pixels.
std::vector<uint8_t> MakePng(int w, int h, const std::vector<uint32_t>& pixels)
{
    std::vector<uint8_t> out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    // libpng jumps back here on any error; the half-written image is dropped and an empty vector
    // returned.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return {};
    }
    png_set_write_fn(png, &out, PngToVector, nullptr);
    png_set_IHDR(png, info, w, h, 8, PNG_COLOR_TYPE_RGBA, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    std::vector<uint8_t> row((size_t)w * 4);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x)
            for (int c = 0; c < 4; ++c) row[x * 4 + c] = (pixels[(size_t)y * w + x] >> (24 - 8 * c)) & 0xFF;
        png_write_row(png, row.data());
    }
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return out;
}

// Made once per suite; the device factory has no window argument, so MakeGl reads it from here.
SDL_Window* g_glWindow = nullptr;
Device* MakeGl(int w, int h, bool windowed) { return GFX_CreateGlDevice(g_glWindow, w, h, windowed); }

class DrawGl : public testing::Test {
protected:
    // Any failure leaves the window null and its reason in why_, and SetUp then skips every test.
    static void SetUpTestSuite()
    {
        const char* display = getenv("DISPLAY");
        if (!display || !*display) {
            why_ = "no X display";
            return;
        }
        if (SDL_VideoInit("x11") != 0) {
            why_ = std::string("SDL video: ") + SDL_GetError();
            return;
        }
        videoUp_ = true;
        // Hidden and 800 × 600, matching the size SetUp configures, so the read-back below is 800
        // × 600.
        g_glWindow = SDL_CreateWindow("draw test", 0, 0, 800, 600, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
        if (!g_glWindow) why_ = std::string("window: ") + SDL_GetError();
    }
    // The window is destroyed before video is shut down, and video only if it came up.
    static void TearDownTestSuite()
    {
        if (g_glWindow) SDL_DestroyWindow(g_glWindow);
        g_glWindow = nullptr;
        if (videoUp_) SDL_VideoQuit();
        videoUp_ = false;
    }
    void SetUp() override
    {
        if (!g_glWindow) GTEST_SKIP() << why_;
        DEV_ResetForTests();
        TEX_ResetForTests();
        CFG_Width = 800;
        CFG_Height = 600;
        CFG_Windowed = 1;
        CFG_TestForHoles = 0;
        DEV_SetFactory(MakeGl);
        DEV_Init();
        // A GL device that could not be made skips the test, reporting GFX_LastError.
        if (!DEV_Device) GTEST_SKIP() << "GL device: " << GFX_LastError();
        // Applies the present parameters to the new device before anything is drawn.
        DEV_Reset("test");
    }
    void TearDown() override
    {
        TEX_ResetForTests();
        DEV_ResetForTests();
    }
    // Read-back pixels are four bytes each in rows of w; the first three bytes are packed as
    // 0xRRGGBB and the fourth is ignored.
    uint32_t Pixel(const std::vector<uint8_t>& px, uint32_t w, int x, int y)
    {
        const uint8_t* p = &px[((size_t)y * w + x) * 4];
        return (uint32_t)p[0] << 16 | (uint32_t)p[1] << 8 | p[2];
    }
    static void ExpectNear(uint32_t got, uint32_t want, const char* where)
    {
        // Each of the three colour bytes may be off by up to 4 out of 255.
        for (int s = 0; s < 24; s += 8) {
            int g = (int)((got >> s) & 255), w = (int)((want >> s) & 255);
            EXPECT_NEAR(g, w, 4) << where << std::hex << ": got 0x" << got << " want 0x" << want;
        }
    }
    static inline bool videoUp_ = false;
    static inline std::string why_;
};

TEST_F(DrawGl, ScreenImageAndFadeComeOutAtTheirColours)
{
    const std::vector<uint8_t> white = MakePng(1, 1, {0xFFFFFFFFu});
    // Quarters in row order: red, green, blue and white, all opaque.
    const std::vector<uint8_t> quads = MakePng(2, 2, {0xFF0000FFu, 0x00FF00FFu, 0x0000FFFFu, 0xFFFFFFFFu});
    // The screen effects' white texture is expected to land in slot 1 of the freshly emptied
    // table.
    ASSERT_EQ(TEX_LoadNamed("TEX_FX_WHITE", white.data(), white.size()), 1);
    const int slot = TEX_LoadNamed("TEX_QUARTERS", quads.data(), quads.size());
    ASSERT_GT(slot, 0);

    // Two frames: the picture alone, then with a quarter-level fade over it.
    for (int frame = 0; frame < 2; ++frame) {
        DEV_SetViewport(-1, -1);
        DEV_Clear(true, 0, 0, 0);
        ASSERT_EQ(DEV_Device->BeginScene(), GFX_OK);
        DRW_FrameDefaults();
        LIGHT_Enable(false);
        DRW_SetFilter(false);   // texel for texel, so each quarter is one flat colour
        // 0.1..0.5 of 800 × 600 is 80..400 × 60..300, so the sample points below sit in the middle
        // of each quarter.
        SCR_SetRect(0.1f, 0.1f, 0.5f, 0.5f);
        SCR_SetDepth(0.5f);
        SCR_DrawImage(slot, true, false, false, false);
        if (frame == 1) {
            const float savedDelta = TIM_RealDelta;
            // The fade steps by real time, so a delta of one second is used and the saved value
            // put back at once.
            TIM_RealDelta = 1.0f;
            FX_SetFade(0.75f, 0.75f, 0.01f);   // level 0.25: the picture at half brightness
            FX_DrawScreenEffects();
            TIM_RealDelta = savedDelta;
        }
        ASSERT_EQ(DEV_Device->EndScene(), GFX_OK);
        std::vector<uint8_t> px;
        uint32_t w = 0, h = 0;
        ASSERT_EQ(DEV_Device->ReadBackBuffer(&px, &w, &h), GFX_OK);
        ASSERT_EQ(w, 800u);
        ASSERT_EQ(h, 600u);
        DEV_Present();
        // Darken blend: dest × (1 − 2 × 0.247) ≈ dest × 0.506.
        const auto k = [frame](uint32_t c) {
            if (frame == 0) return c;
            uint32_t out = 0;
            // Worked number: 0xFE is 254, and (254 × 129 + 127) / 255 gives 128.
            for (int s = 0; s < 24; s += 8) out |= (uint32_t)((((c >> s) & 255) * 129 + 127) / 255) << s;
            return out;
        };
        ExpectNear(Pixel(px, w, 160, 120), k(0xFE0000), "top left");
        ExpectNear(Pixel(px, w, 320, 120), k(0x00FE00), "top right");
        ExpectNear(Pixel(px, w, 160, 240), k(0x0000FE), "bottom left");
        ExpectNear(Pixel(px, w, 320, 240), k(0xFEFEFE), "bottom right");
        // Outside the picture only the black clear remains.
        ExpectNear(Pixel(px, w, 600, 450), 0x000000, "outside");
    }
}

} // namespace
