// Lost devices over and over on the recording device: the real restore path (TestRestore, then
// DEV_Reset with the engine's own hooks) with loaded textures, meshes, a per-object copy and a
// batch queued when the device goes. After every cycle the device holds exactly the resources it
// held before, and after a hundred the heap has not grown. Buffers left alive across a reset make
// the (strict) reset fail, which the engine reports as fatal.
#include <gtest/gtest.h>

#include <malloc.h>

#include <deque>
#include <string>
#include <vector>

#include "mesh_fixture.h"
#include "render_fixture.h"

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define ZANDOR_TEST_ASAN 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
#define ZANDOR_TEST_ASAN 1
#endif
#ifdef ZANDOR_TEST_ASAN
extern "C" size_t __sanitizer_get_current_allocated_bytes();   // the sanitizer runtime's (GCC ships no header)
#endif

namespace {

// Bytes the program holds on the heap now (ASan keeps its own allocator, glibc's sees nothing).
size_t HeapInUse()
{
#ifdef ZANDOR_TEST_ASAN
    return __sanitizer_get_current_allocated_bytes();
#else
    return mallinfo2().uordblks;
#endif
}

// A 1 × 1 grey 24-bit BMP.
const uint8_t kTinyBmp[] = {
    'B', 'M', 58, 0, 0, 0, 0, 0, 0, 0, 54, 0, 0, 0, 40, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 24, 0,
    0, 0, 0, 0, 4, 0, 0, 0, 0x13, 0x0B, 0, 0, 0x13, 0x0B, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
    0x80, 0x80, 0x80, 0};

class DeviceLossTest : public RenderTest {
protected:
    void SetUp() override
    {
        StartRender("loss");
        CFG_Width = 800;
        CFG_Height = 600;
        CFG_Windowed = 1;
        DEV_Begin();                 // StartRender installed the engine's reset hooks
        rec_->SetStrictReset(true);  // a reset with buffers alive fails, as the real one would
    }
    void TearDown() override
    {
        StopRender();
        CFG_Windowed = 1;
    }
    int Load(const char* name, const char* texture, int triangles)
    {
        std::vector<TEST_Tri> tris;
        for (int i = 0; i < triangles; i++) tris.push_back({Vec3{(float)i, 0, 0}, Vec3{(float)i + 1, 0, 0}, Vec3{(float)i, 1, 0}});
        images_.push_back(TEST_MeshImage(tris, texture, false));
        return MESH_Load(name, images_.back().data(), (int)images_.back().size());
    }
    void Frame(const std::vector<int>& meshes)
    {
        for (int id : meshes) MESH_Draw(id, nullptr);
        MTL_Flush();
        MEM_F_Reset();
    }
    int IndexedDraws()
    {
        int n = 0;
        for (const gfx::DrawRecord& d : rec_->Draws()) n += d.kind == gfx::DRAW_INDEXED;
        return n;
    }
    std::deque<std::vector<uint8_t>> images_;
};

TEST_F(DeviceLossTest, AHundredLostAndResetCyclesLeaveTheDeviceAndHeapAsTheyWere)
{
    using namespace gfx;
    for (const char* name : {"TEX_LOSS_A", "TEX_LOSS_B", "TEX_LOSS_C"})
        ASSERT_GT(TEX_LoadNamed(name, kTinyBmp, sizeof kTinyBmp), 0);
    std::vector<int> meshes = {Load("BFM_LOSS_A", "TEX_LOSS_A", 1), Load("BFM_LOSS_B", "TEX_LOSS_B", 40),
                               Load("BFM_LOSS_C", "TEX_LOSS_C", 3)};
    for (int id : meshes) ASSERT_GT(id, 0);
    meshes.push_back(MESH_Copy(meshes[1], "BFM_LOSS_B"));   // an object's own copy
    ASSERT_GT(meshes.back(), 0);
    ASSERT_TRUE(TestRestore());
    Frame(meshes);

    const int textures = rec_->LiveTextures();
    const int buffers = (int)meshes.size();
    EXPECT_EQ(textures, 3);
    EXPECT_EQ(rec_->LiveVertexBuffers(), buffers);
    EXPECT_EQ(rec_->LiveIndexBuffers(), buffers);

    size_t heapAtTen = 0;
    for (int cycle = 1; cycle <= 100; cycle++) {
        SCOPED_TRACE("cycle " + std::to_string(cycle));
        rec_->ClearLog();
        // A block that appears and goes within the cycle: its copy has buffers of its own.
        const int spawned = MESH_Copy(meshes[0], "BFM_LOSS_A");
        ASSERT_GT(spawned, 0);
        Frame({spawned});
        MESH_Free(spawned);

        // The device goes in the middle of a frame: some parts are already queued.
        MESH_Draw(meshes[2], nullptr);
        const int lostFrames = 1 + cycle % 3;
        std::vector<Result> levels(lostFrames, GFX_DEVICELOST);
        levels.push_back(GFX_DEVICENOTRESET);
        rec_->QueueCooperativeLevels(levels);
        for (int i = 0; i <= lostFrames; i++) ASSERT_FALSE(TestRestore());
        ASSERT_EQ(rec_->CallCount(CALL_RESET), 1);
        ASSERT_TRUE(os::FAKE_MessageBoxes().empty()) << os::FAKE_MessageBoxes()[0];
        EXPECT_EQ(rec_->LiveVertexBuffers(), 0);
        EXPECT_EQ(rec_->LiveIndexBuffers(), 0);
        EXPECT_EQ(rec_->LiveTextures(), textures);

        rec_->ClearLog();
        ASSERT_TRUE(TestRestore());
        MTL_Flush();   // the parts queued before the loss point at released buffers: dropped
        EXPECT_EQ(IndexedDraws(), 0);
        MEM_F_Reset();
        Frame(meshes);
        EXPECT_EQ(IndexedDraws(), buffers);
        EXPECT_EQ(rec_->LiveVertexBuffers(), buffers);
        EXPECT_EQ(rec_->LiveIndexBuffers(), buffers);
        EXPECT_EQ(rec_->LiveTextures(), textures);
        if (HasFatalFailure()) return;
        // The first cycles may still grow the device's call log and the tables to their size;
        // after that a container may trade one block for another, but bytes kept by every cycle
        // show ninety times over (a leaked copy image alone is about 20 KB).
        if (cycle == 10) heapAtTen = HeapInUse();
        if (cycle == 100) { EXPECT_LT(HeapInUse(), heapAtTen + 1024); }
    }
    // Every cycle made the spawned copy's buffers and every mesh's again; none was kept twice.
    EXPECT_EQ(rec_->CreatedVertexBuffers(), buffers + 100 * (buffers + 1));
    EXPECT_EQ(rec_->CreatedIndexBuffers(), buffers + 100 * (buffers + 1));

    MESH_Free(meshes.back());
    EXPECT_EQ(rec_->LiveVertexBuffers(), buffers - 1);
}

} // namespace
