// platform/gfx (local) — the GL backend's own types: the device class, its textures and buffers,
// and the small conversions its files share. Used by the gl_*.cpp files (and tests) only; the
// engine sees nothing but the Device interface of gfx.h.
//
// The device is one class whose members live in four files by responsibility:
//   gl_device.cpp  — context, back buffer, reset, caps, viewport, clear, scenes, present, read-back
//   gl_texture.cpp — textures and the vertex / index buffers (creation, upload, release)
//   gl_state.cpp   — render / stage states, transforms, lights, and turning them into GL state
//   gl_draw.cpp    — stream, indexed and user-memory draws, the merging of user-memory draws
// Depends on: gfx_local.h, gl_shader.h, SDL2, libepoxy.
#pragma once
#include <SDL.h>
#include <epoxy/gl.h>

#include <cstdint>
#include <unordered_set>
#include <vector>

#include "platform/gfx/gfx_local.h"
#include "platform/gfx/gl_shader.h"

namespace gfx {

constexpr size_t kGlRingBytes = 4u << 20;      // user-memory draws stream through this
constexpr size_t kGlHeldBytes = 1u << 20;      // user-memory draws held back for merging, at most
constexpr uint32_t kGlInstanceFloats = 25;     // per instance: world × view × projection, normal matrix
constexpr uint32_t kGlMaxInstances = 1024;     // buffer draws held back as one instanced draw, at most

class GlDevice;

class GlTexture final : public Texture {
public:
    GlDevice* owner;
    GLuint name = 0;
    uint32_t w, h, format;
    GlTexture(GlDevice* o, uint32_t w_, uint32_t h_, uint32_t f) : owner(o), w(w_), h(h_), format(f) {}
    uint32_t Width() const override { return w; }
    uint32_t Height() const override { return h; }
    uint32_t GetFormat() const override { return format; }
    void Release() override;
};

// Vertex and index buffers: a GL buffer and the system-memory copy locks write into.
struct GlBufferCore {
    GLuint name = 0;
    GLenum target = GL_ARRAY_BUFFER;
    std::vector<uint8_t> shadow;
    bool locked = false;
    uint32_t lockOffset = 0, lockSize = 0;
    uint32_t maxIndex = 0;                      // index buffers: largest index after the last upload

    Result Lock(uint32_t offset, uint32_t size, void** data);
    Result Unlock(bool alive);
};

class GlVertexBuffer final : public VertexBuffer {
public:
    GlDevice* owner;
    GlBufferCore core;
    explicit GlVertexBuffer(GlDevice* o) : owner(o) {}
    Result Lock(uint32_t offset, uint32_t size, void** data, uint32_t) override { return core.Lock(offset, size, data); }
    Result Unlock() override;
    uint32_t Size() const override { return (uint32_t)core.shadow.size(); }
    void Release() override;
};

class GlIndexBuffer final : public IndexBuffer {
public:
    GlDevice* owner;
    GlBufferCore core;
    explicit GlIndexBuffer(GlDevice* o) : owner(o) { core.target = GL_ELEMENT_ARRAY_BUFFER; }
    Result Lock(uint32_t offset, uint32_t size, void** data, uint32_t) override { return core.Lock(offset, size, data); }
    Result Unlock() override;
    uint32_t Size() const override { return (uint32_t)core.shadow.size(); }
    void Release() override;
};

// ARGB word → r, g, b, a floats 0..1.
inline void GL_Argb(uint32_t c, float* rgba)
{
    rgba[0] = ((c >> 16) & 255) / 255.0f;
    rgba[1] = ((c >> 8) & 255) / 255.0f;
    rgba[2] = (c & 255) / 255.0f;
    rgba[3] = (c >> 24) / 255.0f;
}

// Draws from memory held back to be sent as one GL draw (gl_draw.cpp).
struct GlHeldDraws {
    std::vector<uint8_t> bytes;                 // the first draw as it came, or all of them as one list
    uint32_t type = 0;                          // the first draw's primitive type
    uint32_t stride = 0, vertices = 0, calls = 0;
};

// Draws of one mesh part from buffers, in the same state but for the world matrix, held back to
// be sent as one instanced GL draw (gl_draw.cpp). Each keeps the matrices it was made with.
struct GlHeldInstances {
    GLuint vb = 0, ib = 0;
    uint32_t stride = 0, baseVertex = 0, type = 0, startIndex = 0, indices = 0;
    uint32_t count = 0;
    std::vector<float> matrices;                // kGlInstanceFloats per draw
};

class GlDevice final : public Device {
public:
    // ---- gl_device.cpp ----
    bool Init(SDL_Window* window, int w, int h, bool windowed);
    ~GlDevice() override;
    Result TestCooperativeLevel() override { return GFX_OK; }
    Result Reset(const PresentParams& pp) override;
    Result GetCaps(Caps* out) override;
    Result GetAdapterInfo(AdapterInfo* out) override;
    Result GetDesktopMode(DisplayMode* out) override;
    Result SetViewport(const Viewport& vp) override;
    Result GetViewport(Viewport* out) override;
    Result Clear(uint32_t flags, uint32_t colour, float z, uint32_t stencil) override;
    Result BeginScene() override;
    Result EndScene() override;
    Result Present() override;
    Result ReadBackBuffer(std::vector<uint8_t>* rgba, uint32_t* w, uint32_t* h) override;
    Result CopyToTexture(Texture* tex) override;

    // ---- gl_state.cpp ----
    Result SetTransform(uint32_t which, const float m[16]) override;
    Result GetTransform(uint32_t which, float out[16]) override;
    Result SetRenderState(uint32_t state, uint32_t value) override;
    Result GetRenderState(uint32_t state, uint32_t* value) override;
    Result SetTextureStageState(uint32_t stage, uint32_t type, uint32_t value) override;
    Result GetTextureStageState(uint32_t stage, uint32_t type, uint32_t* value) override;
    Result SetTexture(uint32_t stage, Texture* tex) override;
    Texture* GetTexture(uint32_t stage) override { return stage < MAX_STAGES ? state_.textures[stage] : nullptr; }
    Result SetVertexFormat(uint32_t fvf) override;
    uint32_t GetVertexFormat() override { return state_.fvf; }
    Result SetLight(uint32_t index, const Light& light) override;
    Result GetLight(uint32_t index, Light* out) override;
    Result LightEnable(uint32_t index, bool on) override;
    Result GetLightEnable(uint32_t index, bool* on) override;

    // ---- gl_texture.cpp ----
    Result CreateTexture(uint32_t w, uint32_t h, uint32_t format, const void* data, size_t size,
                         Texture** out) override;
    Result CreateVertexBuffer(uint32_t bytes, uint32_t usage, uint32_t fvf, VertexBuffer** out) override;
    Result CreateIndexBuffer(uint32_t bytes, uint32_t usage, uint32_t format, IndexBuffer** out) override;
    void Forget(GlTexture* t);                  // a released resource leaves the device's tables
    void Forget(GlVertexBuffer* b);
    void Forget(GlIndexBuffer* b);
    void BufferChanging() { FlushDraws(); }     // before an upload: held draws read the old contents

    // ---- gl_draw.cpp ----
    Result SetStreamSource(uint32_t stream, VertexBuffer* vb, uint32_t stride) override;
    Result SetIndices(IndexBuffer* ib, uint32_t baseVertex) override;
    Result DrawPrimitive(uint32_t type, uint32_t startVertex, uint32_t primCount) override;
    Result DrawIndexedPrimitive(uint32_t type, uint32_t minIndex, uint32_t numVertices, uint32_t startIndex,
                                uint32_t primCount) override;
    Result DrawPrimitiveUP(uint32_t type, uint32_t primCount, const void* data, uint32_t stride) override;
    DrawStats LastFrameDrawStats() const override { return lastFrame_; }
    void SetDrawMerging(bool on) override;

private:
    // gl_device.cpp
    void DeleteTarget();
    GLuint DrawTarget() const { return direct_ ? 0 : fbo_; }   // where this frame's draws go
    void ChooseTarget(int dw, int dh);          // the window itself when its drawable dw x dh is the back buffer's size
    void ApplyViewport();
    // gl_texture.cpp
    bool MakeBuffer(GlBufferCore* core, uint32_t bytes);
    // gl_state.cpp
    void Prepare();                             // stored states → GL state and uniforms
    void ApplyRasterState();
    void ApplyStageTexture();
    void ApplyTransformUniforms(const GlProgram& p);
    void TransformMatrices(float wvp[16], float normal[9]) const;   // from the stored transforms
    void ApplyLightUniforms(const GlProgram& p);
    void ApplyStageUniforms(const GlProgram& p);
    const GlProgram* ProgramFor(const uint32_t* rs, const uint32_t* t0);
    void EndFrameCounts();                      // after a Present: the frame's counts, logged if asked
    // gl_state.cpp
    void StateChanging() { FlushDraws(); dirty_ = true; }   // before any stored state changes
    // gl_draw.cpp
    bool StreamCovers(uint64_t first, uint64_t count) const;
    void BindAttributes(GLuint buffer, size_t base, uint32_t stride);
    void FlushDraws();                          // sends every held draw
    void FlushUserMemory();                     // sends the held draws from memory
    void FlushInstances();                      // sends the held draws from buffers
    size_t RingWrite(const void* data, size_t bytes);   // into the stream ring: the offset
    void SubmitUserMemory(GLenum mode, const uint8_t* data, uint32_t vertices, uint32_t stride);

    static constexpr int kVariants = 48;

    SDL_Window* window_ = nullptr;
    SDL_GLContext context_ = nullptr;
    GlProgram prog_;
    GlProgram variants_[kVariants];
    GlFragmentKey keys_[kVariants] = {};
    int variantCount_ = 0;
    bool variantFailed_ = false;
    const GlProgram* current_ = &prog_;
    GLuint vao_ = 0, ring_ = 0, sampler_ = 0, white_ = 0;
    uint32_t ringWraps_ = 0;                    // times the stream ring started again at its front
    GLuint fbo_ = 0, colour_ = 0, depth_ = 0;
    GLuint copyFbo_ = 0;                        // CopyToTexture's destination, kept for reuse
    bool allowDirect_ = true;                   // ZANDOR_GL_DIRECT=0 at a reset: always into fbo_
    bool direct_ = false;                       // this frame draws straight into the window
    bool drawnSincePresent_ = false;            // the window's back buffer holds a frame in progress
    size_t ringPos_ = 0;
    GLint maxTexture_ = 2048;
    bool s3tc_ = false;
    bool inScene_ = false;
    bool dirty_ = true;
    bool transformDirty_ = true;                // only the transforms changed since the last draw
    PresentParams pp_;
    StateSnapshot state_;
    GlVertexBuffer* stream_ = nullptr;
    uint32_t stride_ = 0;
    GlIndexBuffer* indices_ = nullptr;
    uint32_t baseVertex_ = 0;
    std::unordered_set<Texture*> textures_;   // base pointers: a stale pointer is looked up, never cast
    std::unordered_set<VertexBuffer*> vbs_;
    std::unordered_set<IndexBuffer*> ibs_;
    // Merging and counting (gl_draw.cpp, gl_device.cpp).
    bool merge_ = true;
    GlHeldDraws held_;
    GlHeldInstances instances_;
    std::vector<uint8_t> scratch_;
    DrawStats frame_, lastFrame_;
    uint32_t statsEvery_ = 0;                   // ZANDOR_DRAW_STATS: log every n-th frame's counts
    uint32_t frames_ = 0;
    uint64_t statsAt_ = 0;                      // performance counter at the last stats line
};

} // namespace gfx
