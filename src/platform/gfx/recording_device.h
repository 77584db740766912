// platform/gfx — the recording backend's own surface: what tests and benchmarks inspect after
// driving the engine on the recording device (every call with its arguments, every draw with a
// copy of its state and vertices, live resources) and how they script it (lost devices, failing
// calls, strict resets). The engine itself sees only the Device interface of gfx.h.
// Depends on: gfx_local.h (the state snapshot both backends keep).
#pragma once
#include <vector>

#include "platform/gfx/gfx.h"
#include "platform/gfx/gfx_local.h"

namespace gfx {

// What one call was. Every Device call appends one CallRecord (a, b, c are its first integer
// arguments, in order; r is what the call returned).
enum CallKind : uint32_t {
    CALL_TESTCOOPERATIVELEVEL, CALL_RESET, CALL_GETCAPS, CALL_GETADAPTERINFO, CALL_GETDESKTOPMODE,
    CALL_SETVIEWPORT, CALL_GETVIEWPORT, CALL_CLEAR, CALL_BEGINSCENE, CALL_ENDSCENE, CALL_PRESENT,
    CALL_SETTRANSFORM, CALL_GETTRANSFORM, CALL_SETRENDERSTATE, CALL_GETRENDERSTATE,
    CALL_SETTEXTURESTAGESTATE, CALL_GETTEXTURESTAGESTATE, CALL_SETTEXTURE, CALL_GETTEXTURE,
    CALL_SETVERTEXFORMAT, CALL_GETVERTEXFORMAT, CALL_SETLIGHT, CALL_GETLIGHT, CALL_LIGHTENABLE,
    CALL_GETLIGHTENABLE, CALL_CREATETEXTURE, CALL_CREATEVERTEXBUFFER, CALL_CREATEINDEXBUFFER,
    CALL_SETSTREAMSOURCE, CALL_SETINDICES, CALL_DRAWPRIMITIVE, CALL_DRAWINDEXEDPRIMITIVE,
    CALL_DRAWPRIMITIVEUP, CALL_READBACKBUFFER,
    CALL_TEXTURERELEASE, CALL_VBLOCK, CALL_VBUNLOCK, CALL_VBRELEASE, CALL_IBLOCK, CALL_IBUNLOCK,
    CALL_IBRELEASE, CALL_COPYTOTEXTURE,
    CALL_KIND_COUNT
};
const char* GFX_CallName(uint32_t kind);        // "SetRenderState" …

struct CallRecord {
    uint32_t kind = 0;
    uint32_t a = 0, b = 0, c = 0;
    Result r = GFX_OK;
};

enum DrawKind : uint32_t { DRAW_STREAM = 1, DRAW_INDEXED = 2, DRAW_USERMEMORY = 3 };

struct DrawRecord {
    uint32_t kind = 0;                           // DRAW_*
    uint32_t primType = 0, primCount = 0;
    uint32_t stride = 0;
    uint32_t vertexBytes = 0;                    // bytes read from user memory (DRAW_USERMEMORY)
    std::vector<uint8_t> vertices;               // a copy of those bytes
    uint32_t startVertex = 0;                    // DRAW_STREAM
    uint32_t minIndex = 0, numVertices = 0, startIndex = 0, baseVertex = 0;  // DRAW_INDEXED
    VertexBuffer* streamSource = nullptr;
    IndexBuffer* indices = nullptr;
    bool inScene = false;                        // between BeginScene and EndScene
    StateSnapshot state;

    DrawRecord() = default;
    explicit DrawRecord(const StateSnapshot& s) : state(s) {}   // no zeroing before the copy
};

class RecordingDevice : public Device {
public:
    // ---- What happened ----
    virtual const std::vector<CallRecord>& Calls() const = 0;
    virtual int CallCount(uint32_t kind) const = 0;
    virtual const std::vector<DrawRecord>& Draws() const = 0;
    virtual void ClearLog() = 0;                // forgets calls and draws, keeps state and resources
    virtual const StateSnapshot& State() const = 0;   // the current state
    virtual PresentParams LastPresentParams() const = 0;
    virtual int PresentCount() const = 0;
    virtual uint32_t LastClearColour() const = 0;

    // ---- Resources (leak checks) ----
    virtual int LiveTextures() const = 0;
    virtual int LiveVertexBuffers() const = 0;
    virtual int LiveIndexBuffers() const = 0;
    virtual int CreatedTextures() const = 0;    // ever created
    virtual int CreatedVertexBuffers() const = 0;
    virtual int CreatedIndexBuffers() const = 0;
    // The bytes a texture was created with (RGBA8 or DXT blocks); null for a foreign pointer.
    virtual const std::vector<uint8_t>* TextureData(const Texture* t) const = 0;

    // ---- Scripting ----
    // Every TestCooperativeLevel takes the next queued result; with the queue empty it returns the
    // standing level. A successful Reset turns a standing GFX_DEVICENOTRESET into GFX_OK.
    virtual void SetCooperativeLevel(Result r) = 0;
    virtual void QueueCooperativeLevels(const std::vector<Result>& results) = 0;
    // The next `count` calls of `kind` fail with `r` (nothing else happens in them).
    virtual void FailNext(uint32_t kind, Result r, int count) = 0;
    // When on, Reset fails with GFX_INVALIDCALL while vertex or index buffers are alive (buffers
    // must be released before a reset). Off by default.
    virtual void SetStrictReset(bool on) = 0;
    virtual void SetDesktopMode(const DisplayMode& mode) = 0;   // default 1024 × 768, 60 Hz
    virtual void SetAdapterInfo(const char* description, const char* driver) = 0;
};

RecordingDevice* GFX_CreateRecordingDevice();   // destroyed with GFX_DestroyDevice

} // namespace gfx
