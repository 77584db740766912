// Shared pieces of the benchmarks: a fresh render start, a graphics device that accepts
// everything and keeps nothing (what the engine itself costs, without a device's own work), and
// a 24-vertex box mesh image with one texture, the cost of a block mesh in the render queue.
#pragma once
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <vector>

#include "core/mem.h"
#include "data/mesh_format.h"
#include "platform/gfx/gfx.h"
#include "render/device.h"
#include "render/draw.h"
#include "render/material.h"
#include "render/mesh.h"
#include "render/texture.h"
#include "scene/engine.h"

namespace bench {

// Owns its bytes. Lock ignores the offset, size and flags it is given and always hands back the
// start of the whole array. Release deletes the object, so it must come from new, as
// CreateVertexBuffer makes it.
class NullVb final : public gfx::VertexBuffer {
public:
    explicit NullVb(uint32_t n) : bytes(n) {}
    gfx::Result Lock(uint32_t, uint32_t, void** data, uint32_t) override { *data = bytes.data(); return gfx::GFX_OK; }
    gfx::Result Unlock() override { return gfx::GFX_OK; }
    uint32_t Size() const override { return (uint32_t)bytes.size(); }
    void Release() override { delete this; }
    std::vector<uint8_t> bytes;
};
// Works the same way as NullVb, for index data.
class NullIb final : public gfx::IndexBuffer {
public:
    explicit NullIb(uint32_t n) : bytes(n) {}
    gfx::Result Lock(uint32_t, uint32_t, void** data, uint32_t) override { *data = bytes.data(); return gfx::GFX_OK; }
    gfx::Result Unlock() override { return gfx::GFX_OK; }
    uint32_t Size() const override { return (uint32_t)bytes.size(); }
    void Release() override { delete this; }
    std::vector<uint8_t> bytes;
};

// Calls return GFX_OK and do nothing, except CreateTexture, ReadBackBuffer and CopyToTexture,
// which return GFX_FAIL. Get calls leave their out-parameters unwritten; GetTexture gives nullptr
// and GetVertexFormat gives 0.
class NullDevice final : public gfx::Device {
public:
    using R = gfx::Result;
    R TestCooperativeLevel() override { return gfx::GFX_OK; }
    R Reset(const gfx::PresentParams&) override { return gfx::GFX_OK; }
    R GetCaps(gfx::Caps*) override { return gfx::GFX_OK; }
    R GetAdapterInfo(gfx::AdapterInfo*) override { return gfx::GFX_OK; }
    R GetDesktopMode(gfx::DisplayMode*) override { return gfx::GFX_OK; }
    R SetViewport(const gfx::Viewport&) override { return gfx::GFX_OK; }
    R GetViewport(gfx::Viewport*) override { return gfx::GFX_OK; }
    R Clear(uint32_t, uint32_t, float, uint32_t) override { return gfx::GFX_OK; }
    R BeginScene() override { return gfx::GFX_OK; }
    R EndScene() override { return gfx::GFX_OK; }
    R Present() override { return gfx::GFX_OK; }
    // DoNotOptimize on the first element keeps the caller's matrix from being treated as unused.
    R SetTransform(uint32_t, const float m[16]) override { benchmark::DoNotOptimize(m[0]); return gfx::GFX_OK; }
    R GetTransform(uint32_t, float*) override { return gfx::GFX_OK; }
    R SetRenderState(uint32_t, uint32_t) override { return gfx::GFX_OK; }
    R GetRenderState(uint32_t, uint32_t*) override { return gfx::GFX_OK; }
    R SetTextureStageState(uint32_t, uint32_t, uint32_t) override { return gfx::GFX_OK; }
    R GetTextureStageState(uint32_t, uint32_t, uint32_t*) override { return gfx::GFX_OK; }
    R SetTexture(uint32_t, gfx::Texture*) override { return gfx::GFX_OK; }
    gfx::Texture* GetTexture(uint32_t) override { return nullptr; }
    R SetVertexFormat(uint32_t) override { return gfx::GFX_OK; }
    uint32_t GetVertexFormat() override { return 0; }
    R SetLight(uint32_t, const gfx::Light&) override { return gfx::GFX_OK; }
    R GetLight(uint32_t, gfx::Light*) override { return gfx::GFX_OK; }
    R LightEnable(uint32_t, bool) override { return gfx::GFX_OK; }
    R GetLightEnable(uint32_t, bool*) override { return gfx::GFX_OK; }
    // Failing here means any texture created through this device ends up with no device texture
    // behind it.
    R CreateTexture(uint32_t, uint32_t, uint32_t, const void*, size_t, gfx::Texture**) override { return gfx::GFX_FAIL; }
    R CreateVertexBuffer(uint32_t bytes, uint32_t, uint32_t, gfx::VertexBuffer** out) override
    {
        *out = new NullVb(bytes);
        return gfx::GFX_OK;
    }
    R CreateIndexBuffer(uint32_t bytes, uint32_t, uint32_t, gfx::IndexBuffer** out) override
    {
        *out = new NullIb(bytes);
        return gfx::GFX_OK;
    }
    R SetStreamSource(uint32_t, gfx::VertexBuffer*, uint32_t) override { return gfx::GFX_OK; }
    R SetIndices(gfx::IndexBuffer*, uint32_t) override { return gfx::GFX_OK; }
    R DrawPrimitive(uint32_t, uint32_t, uint32_t) override { return gfx::GFX_OK; }
    // Only the primitive count is kept alive, so draw calls cost their argument passing and
    // nothing more.
    R DrawIndexedPrimitive(uint32_t, uint32_t, uint32_t, uint32_t, uint32_t prims) override
    {
        benchmark::DoNotOptimize(prims);
        return gfx::GFX_OK;
    }
    R DrawPrimitiveUP(uint32_t, uint32_t, const void* data, uint32_t) override
    {
        benchmark::DoNotOptimize(data);
        return gfx::GFX_OK;
    }
    R ReadBackBuffer(std::vector<uint8_t>*, uint32_t*, uint32_t*) override { return gfx::GFX_FAIL; }
    R CopyToTexture(gfx::Texture*) override { return gfx::GFX_FAIL; }
};

// The render side as a fresh start-up leaves it, drawing on dev.
inline void StartRender(gfx::Device* dev)
{
    // Runs while DEV_Device still holds the previous device. Only after that is dev installed and
    // the tables reset.
    ENG_ReleaseAll();
    DEV_Device = dev;
    ENG_ResetTables();
}

// A box of six quads, textured with one named texture.
inline std::vector<uint8_t> BoxImage(const char* texture)
{
    std::vector<MeshVertex> v;
    std::vector<uint16_t> idx;
    // Each face is a unit square in x and y at z equal to its face number, with normal (0, 0, 1),
    // grey colour and zero texture coordinates. Indices 0, 1, 2 and 2, 1, 3 from the face's first
    // vertex make two triangles. Six faces give 24 vertices, 36 indices and 12 triangles.
    for (int face = 0; face < 6; face++) {
        uint16_t b = (uint16_t)v.size();
        for (int k = 0; k < 4; k++)
            v.push_back(MeshVertex{(float)(k & 1), (float)(k >> 1), (float)face, 0, 0, 1, 0xFF808080u, 0, 0});
        for (uint16_t i : {0, 1, 2, 2, 1, 3}) idx.push_back((uint16_t)(b + i));
    }
    MeshHeader h{};
    std::memcpy(h.magic, MESHF_Magic, 3);
    h.version = MESHF_Version;
    // The image is laid out as header, vertices, indices and then one part. With 24 vertices,
    // indexOfs is sizeof h plus 24 × sizeof(MeshVertex), and partOfs is 72 bytes further on,
    // because there are 36 two-byte indices.
    h.vertexOfs = sizeof h;
    h.vertexCount = (uint32_t)v.size();
    h.indexOfs = h.vertexOfs + (uint32_t)(v.size() * sizeof(MeshVertex));
    h.indexCount = (uint32_t)idx.size();
    h.partOfs = h.indexOfs + (uint32_t)(idx.size() * 2);
    h.partCount = 1;
    // Truncates a longer name to fit MESHF_NameSize and always null-terminates it.
    std::snprintf(h.textures[0], MESHF_NameSize, "%s", texture);
    // The 12, 24 and 36 match this image's triangle, vertex and index counts.
    MeshPart part{0, 12, 0, 24, 0, 36};
    // The vector starts zero-filled, so any bytes the memcpy calls below do not cover are zero.
    std::vector<uint8_t> img(h.partOfs + sizeof part);
    std::memcpy(img.data(), &h, sizeof h);
    std::memcpy(img.data() + h.vertexOfs, v.data(), v.size() * sizeof(MeshVertex));
    std::memcpy(img.data() + h.indexOfs, idx.data(), idx.size() * 2);
    std::memcpy(img.data() + h.partOfs, &part, sizeof part);
    return img;
}

} // namespace bench
