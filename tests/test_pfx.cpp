// Particle effects: launch timing, bursts, triggers, following emitters, the particle limit,
// material swaps on copies, clearing, attached objects, drawing, and refusing bad images.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "core/log.h"
#include "core/mem.h"
#include "data/pfx_format.h"
#include "render/material.h"
#include "render/pfx.h"
#include "render/view.h"
#include "pfx_fixture.h"
#include "render_fixture.h"
#include "scene/object.h"
#include "test_support.h"

namespace {

// Passes the vector's bytes to PFX_Register; the id is 0 when the image is refused.
int Register(const char* name, const std::vector<uint8_t>& image) { return PFX_Register(name, image.data(), image.size()); }

// Creates two materials before PFX_Init so effects can name them. TearDown calls PFX_Init again so
// no particle, emitter or launch outlives the test.
class PfxTest : public RenderTest {
protected:
    void SetUp() override
    {
        StartRender("pfx");
        red_ = MTL_Create("MTL_PFX_RED", MTL_KIND_PNCT, MTL_DefaultOrder);
        green_ = MTL_Create("MTL_PFX_GREEN", MTL_KIND_PNCT, MTL_DefaultOrder);
        PFX_Init();
    }
    void TearDown() override
    {
        PFX_Init();
        StopRender();
    }
    // Starts the effect at the origin with fixed direction vectors and returns the instance id.
    int Start(int id) { return PFX_Start(id, Vec3{0, 0, 0}, Vec3{0, 1, 0}, Vec3{0, 0, 1}); }
    // Material ids, compared with PFX_MaterialOf in the copy test.
    int red_ = 0, green_ = 0;
};

TEST_F(PfxTest, DelayedLaunchWithThreeRepeatsFiresAtItsTicks)
{
    // delay 0.5, interval 0.25, 3 extra firings, steps of 1/8 s: ticks 4, 6, 8 and 10.
    int id = Register("PFX_T", MakeEffect({{0, 0.5f, 0.25f, 3}}, {{}}, {{}}));
    ASSERT_NE(id, 0);
    Start(id);
    std::vector<int> fired;
    int emitters = 0;
    for (int tick = 1; tick <= 14; tick++) {
        PFX_Update(0.125f);
        // A firing shows up as a rise in the emitter count between two updates.
        if (PFX_EmitterCount() > emitters) fired.push_back(tick);
        emitters = PFX_EmitterCount();
    }
    EXPECT_EQ(fired, (std::vector<int>{4, 6, 8, 10}));
    // After its last repeat the launch is gone.
    EXPECT_EQ(PFX_LaunchCount(), 0);
}

TEST_F(PfxTest, BurstEmitterEmitsItsCountOnceThenEnds)
{
    for (float rate : {0.5f, 1.0f, 8.0f, 12.0f, 40.0f, 100.0f}) {
        PFX_ClearAll();
        std::string name = "PFX_B" + std::to_string((int)rate);
        EmitterSpec burst;
        // Life 0 makes the emitter a one-shot burst.
        burst.life = 0.0f;
        burst.rate = rate;
        int id = Register(name.c_str(), MakeEffect({{}}, {burst}, {{}}));
        ASSERT_NE(id, 0);
        Start(id);
        PFX_Update(0.01f);
        // A rate under 1 still gives one particle; from 1 up the count is the rate cut to an int,
        // so 12.0 gives 12.
        const int expected = rate < 1.0f ? 1 : (int)rate;
        EXPECT_EQ(PFX_ParticleCount(), expected) << rate;
        // The emitter is gone after the first update, while its particles stay through ten more.
        EXPECT_EQ(PFX_EmitterCount(), 0) << rate;
        for (int i = 0; i < 10; i++) PFX_Update(0.01f);
        EXPECT_EQ(PFX_ParticleCount(), expected) << rate;
    }
}

TEST_F(PfxTest, DeathTriggerFiresChildEmitterWhereTheParticleDied)
{
    EmitterSpec parent;
    parent.life = 0.0f;
    parent.rate = 1.0f;
    parent.particleLife = 0.5f;
    parent.speed = 2.0f;
    EmitterSpec child;
    child.life = 0.0f;
    child.rate = 1.0f;
    child.ptypes = {1};
    PTypeSpec flier;
    // The trigger names emitter 1, and with 1.0 as its second number it fires where the particle
    // dies.
    flier.triggers = {{1, 1.0f}};
    int id = Register("PFX_D", MakeEffect({{}}, {parent, child}, {flier, {}}));
    ASSERT_NE(id, 0);
    PFX_Start(id, Vec3{3, 4, 5}, Vec3{0, 1, 0}, Vec3{0, 0, 1});
    Vec3 last{};
    int ticks = 0;
    // Records the particle each tick until the child emitter appears. On tick 0 there is no
    // particle yet, and the 100-tick guard stops a hang.
    while (PFX_EmitterCount() == 0 && ticks < 100) {
        ASSERT_TRUE(PFX_ParticleAt(0, &last, nullptr) || ticks == 0);
        PFX_Update(0.0625f);
        ticks++;
    }
    ASSERT_EQ(PFX_EmitterCount(), 1);
    EXPECT_EQ(PFX_ParticleCount(), 0);   // the flier is gone
    // Starting at y 4, the flier has passed 4.5 before dying.
    EXPECT_GT(last.y, 4.5f);             // it flew before it died
    PFX_Update(0.0625f);
    Vec3 born{};
    ASSERT_EQ(PFX_ParticleCount(), 1);
    ASSERT_TRUE(PFX_ParticleAt(0, &born, nullptr));
    // The child's particle appears one update later, at the flier's last position.
    EXPECT_NEAR(born.x, last.x, 1e-4f);
    EXPECT_NEAR(born.y, last.y, 1e-4f);
    EXPECT_NEAR(born.z, last.z, 1e-4f);
}

TEST_F(PfxTest, EmitterFollowingAParticleMovesWithIt)
{
    EmitterSpec parent;
    parent.life = 0.0f;
    parent.rate = 1.0f;
    parent.particleLife = 2.0f;
    parent.speed = 3.0f;
    EmitterSpec trail;
    trail.rate = 0.0f;   // only follows
    PTypeSpec flier;
    // With 0.0 the trigger ties emitter 1 to the live particle instead.
    flier.triggers = {{1, 0.0f}};
    flier.gravity = 1.0f;
    int id = Register("PFX_F", MakeEffect({{}}, {parent, trail}, {flier}));
    ASSERT_NE(id, 0);
    Start(id);
    PFX_Update(0.05f);
    ASSERT_EQ(PFX_ParticleCount(), 1);
    ASSERT_EQ(PFX_EmitterCount(), 1);
    // Each pass records the particle before the update; afterwards the emitter sits at that
    // recorded spot, one update behind.
    for (int i = 0; i < 10; i++) {
        Vec3 p{}, e{};
        bool hasParent = false;
        ASSERT_TRUE(PFX_ParticleAt(0, &p, nullptr));
        PFX_Update(0.05f);   // the emitter takes the position the particle had, then it moves on
        ASSERT_TRUE(PFX_EmitterAt(0, &e, nullptr, &hasParent));
        EXPECT_TRUE(hasParent);
        EXPECT_NEAR(e.x, p.x, 1e-5f);
        EXPECT_NEAR(e.y, p.y, 1e-5f);
        EXPECT_NEAR(e.z, p.z, 1e-5f);
    }
    Vec3 p{};
    PFX_ParticleAt(0, &p, nullptr);
    // Eleven updates, 0.55 s at speed 3, have carried the particle above y 1 despite gravity 1.
    EXPECT_GT(p.y, 1.0f);
    // The particle dies: its emitter loses its parent and ends.
    for (int i = 0; i < 40; i++) PFX_Update(0.05f);
    // Forty more updates, 2 s, take the particle past its 2 s life.
    EXPECT_EQ(PFX_ParticleCount(), 0);
    EXPECT_EQ(PFX_EmitterCount(), 0);
}

TEST_F(PfxTest, ParticleLimitIsReportedAndHolds)
{
    EmitterSpec flood;
    flood.life = 0.0f;
    // Two starts at 1500 ask for 3000 particles, more than PFX_MaxParticles.
    flood.rate = 1500.0f;
    int id = Register("PFX_L", MakeEffect({{}}, {flood}, {{}}));
    ASSERT_NE(id, 0);
    Start(id);
    Start(id);
    PFX_Update(0.01f);
    EXPECT_EQ(PFX_ParticleCount(), PFX_MaxParticles);
    EXPECT_EQ(PFX_LimitReports(), 1);
    // Each pass also draws, drops batches and calls MEM_F_Reset, as a full frame would, while more
    // starts keep pushing past the limit.
    for (int i = 0; i < 5; i++) {
        Start(id);
        PFX_Update(0.01f);
        PFX_Draw();
        MTL_DropBatches();
        MEM_F_Reset();
    }
    EXPECT_EQ(PFX_ParticleCount(), PFX_MaxParticles);
    EXPECT_EQ(PFX_LimitReports(), 1);   // reported once, not every frame
    std::string log = TEST_ReadText(dir_ + "/Log.txt");
    EXPECT_NE(log.find("PFX : Particle limit reached (2000)"), std::string::npos);
}

TEST_F(PfxTest, SwappedMaterialAppliesToTheCopyOnly)
{
    // Two particle types, both on the red material.
    int base = Register("PFX_GONE_RED", MakeEffect({{}}, {{}}, {{}, {}}));
    ASSERT_NE(base, 0);
    EXPECT_EQ(PFX_MaterialOf(base, 0), red_);
    // Copies the effect under a new name, replacing red with green in the copy's types.
    int copy = PFX_Copy("PFX_GONE_RED", "PFX_GONE_GREEN", "MTL_PFX_RED", "MTL_PFX_GREEN");
    ASSERT_NE(copy, 0);
    EXPECT_NE(copy, base);
    EXPECT_EQ(PFX_Find("PFX_GONE_GREEN"), copy);
    for (int t = 0; t < 2; t++) {
        EXPECT_EQ(PFX_MaterialOf(copy, t), green_);
        EXPECT_EQ(PFX_MaterialOf(base, t), red_);
    }
    // Copying an unknown effect returns 0.
    EXPECT_EQ(PFX_Copy("PFX_NOPE", "PFX_NOPE2", "MTL_PFX_RED", "MTL_PFX_GREEN"), 0);
}

TEST_F(PfxTest, ClearAllLeavesNothingAliveAndRestartsIds)
{
    EmitterSpec spray;
    spray.rate = 50.0f;
    // Two launches, the second delayed 5 s, so after ten updates of 0.05 s it is still pending.
    int id = Register("PFX_C", MakeEffect({{0, 0.0f}, {0, 5.0f}}, {spray}, {{}}));
    ASSERT_NE(id, 0);
    for (int i = 0; i < 3; i++) Start(id);
    for (int i = 0; i < 10; i++) PFX_Update(0.05f);
    ASSERT_GT(PFX_ParticleCount(), 0);
    ASSERT_GT(PFX_LaunchCount(), 0);
    PFX_ClearAll();
    EXPECT_EQ(PFX_LaunchCount(), 0);
    EXPECT_EQ(PFX_EmitterCount(), 0);
    EXPECT_EQ(PFX_ParticleCount(), 0);
    PFX_Update(0.05f);
    EXPECT_EQ(PFX_ParticleCount(), 0);
    // Instance ids restart at 1 after ClearAll.
    EXPECT_EQ(Start(id), 1);
    EXPECT_EQ(Start(0), 0);   // an unknown effect does nothing
}

TEST_F(PfxTest, StopKeepsOrRemovesParticles)
{
    EmitterSpec spray;
    spray.rate = 40.0f;
    int id = Register("PFX_S", MakeEffect({{}}, {spray}, {{}}));
    // Started together at one rate, so each instance owns half the particles.
    int a = Start(id), b = Start(id);
    for (int i = 0; i < 5; i++) PFX_Update(0.05f);
    int before = PFX_ParticleCount();
    // true keeps the particles: the emitter goes, the count does not change.
    PFX_Stop(a, true);
    EXPECT_EQ(PFX_EmitterCount(), 1);
    EXPECT_EQ(PFX_ParticleCount(), before);
    // false also removes b's half.
    PFX_Stop(b, false);
    EXPECT_EQ(PFX_EmitterCount(), 0);
    EXPECT_EQ(PFX_ParticleCount(), before / 2);
    PFX_StopEffect(id, false);
    EXPECT_EQ(PFX_ParticleCount(), before / 2);   // a's particles were kept; they belong to no emitter
}

TEST_F(PfxTest, AttachedEffectFollowsItsObjectOnceAndStopsWithIt)
{
    OBJ_InitLists();
    Object* o = OBJ_New(nullptr);
    o->position = Vec3{2, 2, 0};
    EmitterSpec spray;
    spray.rate = 0.0f;
    int id = Register("PFX_A", MakeEffect({{}}, {spray}, {{}}));
    // Started at the object's position plus an offset, as the game passes world positions.
    int inst = PFX_Start(id, Vec3{2.3f, 2, 0.5f}, Vec3{1, 0, 0}, Vec3{0, 0, 1});
    // The start point sits (0.3, 0, 0.5) from the object; once the object moves to (5, 1, 3), the
    // emitter follows to (5.3, 1, 3.5).
    PFX_Attach(inst, o);
    PFX_Update(0.05f);
    o->position = Vec3{5, 1, 3};
    PFX_Update(0.05f);
    Vec3 e{};
    ASSERT_TRUE(PFX_EmitterAt(0, &e, nullptr, nullptr));
    EXPECT_NEAR(e.x, 5.3f, 1e-5f);
    EXPECT_NEAR(e.y, 1.0f, 1e-5f);
    EXPECT_NEAR(e.z, 3.5f, 1e-5f);
    // Stopping by object ends its emitter.
    PFX_StopAttached(o);
    EXPECT_EQ(PFX_EmitterCount(), 0);
    OBJ_DestroyAll();
}

TEST_F(PfxTest, LiveParticlesAreQueuedAsCameraFacingQuads)
{
    EmitterSpec burst;
    burst.life = 0.0f;
    burst.rate = 3.0f;
    int id = Register("PFX_Q", MakeEffect({{}}, {burst}, {{}}));
    Start(id);
    PFX_Update(0.01f);
    ASSERT_EQ(PFX_ParticleCount(), 3);
    CAM_Eye = Vec3{0, -10, 5};
    CAM_Dir = Vec3{0, 10, -5};
    CAM_Up = Vec3{0, 0, 1};
    rec_->ClearLog();
    PFX_Draw();
    MTL_Flush();
    int triangles = 0;
    // Two triangles per particle quad: 3 × 2 = 6.
    for (const gfx::DrawRecord& d : rec_->Draws()) triangles += (int)d.primCount;
    EXPECT_EQ(triangles, 6);
}

TEST_F(PfxTest, BadImagesAreRefusedWithTheirReason)
{
    const std::vector<uint8_t> good = MakeEffect({{}}, {{}}, {{}});
    ASSERT_NE(Register("PFX_GOOD", good), 0);
    // A one-launch, one-emitter, one-type image: the emitter follows the launch table, the type
    // follows the emitter, and the arrays follow the type.
    const size_t emitterAt = PFXF_LaunchStart + sizeof(PfxLaunch);
    const size_t ptypeAt = emitterAt + sizeof(PfxEmitter);
    const size_t arraysAt = ptypeAt + sizeof(PfxPType);
    struct Case {
        const char* what;
        void (*spoil)(std::vector<uint8_t>&, size_t, size_t, size_t);
    };
    const Case cases[] = {
        {"cut short", [](std::vector<uint8_t>& b, size_t, size_t, size_t) { b.resize(b.size() - 3); }},
        {"header only", [](std::vector<uint8_t>& b, size_t, size_t, size_t) { b.resize(sizeof(PfxHeader)); }},
        {"envelope count past the end", [](std::vector<uint8_t>& b, size_t e, size_t, size_t) {
             int32_t n = 30; std::memcpy(&b[e + offsetof(PfxEmitter, speed)], &n, 4); }},
        {"script past the end", [](std::vector<uint8_t>& b, size_t, size_t, size_t) {
             uint32_t n = 4000; std::memcpy(&b[b.size() - 4], &n, 4); }},
        {"launch names a missing emitter", [](std::vector<uint8_t>& b, size_t, size_t, size_t) {
             int32_t n = 1; std::memcpy(&b[PFXF_LaunchStart + offsetof(PfxLaunch, emitter)], &n, 4); }},
        {"emitter names a missing type", [](std::vector<uint8_t>& b, size_t e, size_t, size_t) {
             int32_t n = 7; std::memcpy(&b[e + offsetof(PfxEmitter, ptypes)], &n, 4); }},
        {"too many launches", [](std::vector<uint8_t>& b, size_t, size_t, size_t) {
             int32_t n = 21; std::memcpy(&b[offsetof(PfxHeader, launchCount)], &n, 4); }},
        {"keys not ascending", [](std::vector<uint8_t>& b, size_t, size_t, size_t a) {
             // The first key becomes 2.0, above the keys after it.
             float k = 2.0f; std::memcpy(&b[a], &k, 4); }},
        {"value not a number", [](std::vector<uint8_t>& b, size_t, size_t, size_t a) {
             float k = NAN; std::memcpy(&b[a + 8], &k, 4); }},
        {"texture name unterminated", [](std::vector<uint8_t>& b, size_t, size_t p, size_t) {
             std::memset(&b[p + offsetof(PfxPType, texture)], 'A', 32); }},
        {"trigger count", [](std::vector<uint8_t>& b, size_t, size_t p, size_t) {
             int32_t n = 5; std::memcpy(&b[p + offsetof(PfxPType, triggerCount)], &n, 4); }},
    };
    // n numbers the names from PFX_BAD0, so PFX_BAD2 is the third case, the envelope past the end,
    // whose log line is checked below.
    int n = 0;
    for (const Case& c : cases) {
        std::vector<uint8_t> bad = good;
        c.spoil(bad, emitterAt, ptypeAt, arraysAt);
        std::string name = "PFX_BAD" + std::to_string(n++);
        // A refused image returns 0 and its name is not registered.
        EXPECT_EQ(Register(name.c_str(), bad), 0) << c.what;
        EXPECT_EQ(PFX_Find(name.c_str()), 0) << c.what;
    }
    // An empty image is refused too.
    EXPECT_EQ(Register("PFX_NULL", {}), 0);
    std::string log = TEST_ReadText(dir_ + "/Log.txt");
    EXPECT_NE(log.find("PFX : Bad effect PFX_BAD2 : envelope runs past the end (emitter 0)"), std::string::npos) << log;
    EXPECT_NE(log.find("PFX01"), std::string::npos);
}

TEST_F(PfxTest, EnvelopeInterpolatesAndClamps)
{
    Bytes b;
    for (float f : {-0.5f, 0.5f, 1.0f, 10.0f, 20.0f, 0.0f}) b.Put(f);   // keys, then values
    // Copied into uint32_t storage so the image is 4-byte aligned for float reads.
    std::vector<uint32_t> aligned(b.b.size() / 4);
    std::memcpy(aligned.data(), b.b.data(), b.b.size());
    const uint8_t* img = reinterpret_cast<const uint8_t*>(aligned.data());
    // Keys start at byte 0 and values at byte 12, past the three 4-byte keys.
    const uint32_t ofs[2] = {0, 12};
    // -1 and 2 lie outside the keys and clamp to the end values 10 and 0. 0 is halfway from -0.5
    // to 0.5, giving 15, and 0.75 is halfway from 0.5 to 1, giving (20 + 0) / 2 = 10.
    struct { float x, v; } rows[] = {{-1.0f, 10.0f}, {-0.5f, 10.0f}, {0.0f, 15.0f}, {0.5f, 20.0f}, {0.75f, 10.0f}, {2.0f, 0.0f}};
    for (auto r : rows) EXPECT_NEAR(PFX_Envelope(img, 3, ofs, 2, 1, r.x, false), r.v, 1e-5f) << r.x;
}

} // namespace
