// platform/gfx — GlDevice, draws: the stream source and indices, draws from vertex and index
// buffers, which are held while they repeat one mesh part and sent as one instanced draw, and
// draws from user memory, which are merged while their state holds and stream through one
// dynamic vertex buffer used as a ring and orphaned when it wraps. Every GL draw is counted for
// the frame's draw statistics.
// Depends on: gl_local.h, libepoxy.
#include <vector>

#include "platform/gfx/gl_local.h"

namespace gfx {
namespace {

GLenum GlPrimitive(uint32_t t)
{
    switch (t) {
    case PT_POINTLIST: return GL_POINTS;
    case PT_LINELIST: return GL_LINES;
    case PT_LINESTRIP: return GL_LINE_STRIP;
    case PT_TRIANGLELIST: return GL_TRIANGLES;
    case PT_TRIANGLESTRIP: return GL_TRIANGLE_STRIP;
    default: return GL_TRIANGLE_FAN;
    }
}

} // namespace

Result GlDevice::SetStreamSource(uint32_t stream, VertexBuffer* vb, uint32_t stride)
{
    if (stream != 0 || (vb && (!vbs_.count(vb) || stride == 0))) return GFX_INVALIDCALL;
    stream_ = static_cast<GlVertexBuffer*>(vb);
    stride_ = stride;
    return GFX_OK;
}

Result GlDevice::SetIndices(IndexBuffer* ib, uint32_t baseVertex)
{
    if (ib && !ibs_.count(ib)) return GFX_INVALIDCALL;
    indices_ = static_cast<GlIndexBuffer*>(ib);
    baseVertex_ = baseVertex;
    return GFX_OK;
}

bool GlDevice::StreamCovers(uint64_t first, uint64_t count) const
{
    uint32_t need = GFX_FvfStride(state_.fvf);
    if (!stream_ || stream_->core.locked || need == 0 || stride_ < need || count == 0) return false;
    return (first + count - 1) * stride_ + need <= stream_->core.shadow.size();
}

Result GlDevice::DrawPrimitive(uint32_t type, uint32_t startVertex, uint32_t primCount)
{
    uint32_t n = GFX_VertexCount(type, primCount);
    if (n == 0 || !StreamCovers(startVertex, n)) return GFX_INVALIDCALL;
    FlushDraws();
    ++frame_.requested;
    ++frame_.submitted;
    Prepare();
    BindAttributes(stream_->core.name, 0, stride_);
    glDrawArrays(GlPrimitive(type), (GLint)startVertex, (GLsizei)n);
    return GFX_OK;
}

Result GlDevice::DrawIndexedPrimitive(uint32_t type, uint32_t minIndex, uint32_t numVertices, uint32_t startIndex,
                                      uint32_t primCount)
{
    uint32_t n = GFX_VertexCount(type, primCount);
    if (n == 0 || numVertices == 0 || !indices_ || indices_->core.locked ||
        ((uint64_t)startIndex + n) * 2 > indices_->core.shadow.size() ||
        !StreamCovers((uint64_t)baseVertex_ + minIndex, numVertices))
        return GFX_INVALIDCALL;
    // No index in the buffer may reach past the vertex buffer (GL would read outside it).
    uint64_t vertices = (stream_->core.shadow.size() - GFX_FvfStride(state_.fvf)) / stride_ + 1;
    if ((uint64_t)indices_->core.maxIndex + baseVertex_ >= vertices) return GFX_INVALIDCALL;
    ++frame_.requested;
    FlushUserMemory();
    if (!merge_) {
        ++frame_.submitted;
        Prepare();
        BindAttributes(stream_->core.name, (size_t)baseVertex_ * stride_, stride_);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, indices_->core.name);
        glDrawElements(GlPrimitive(type), (GLsizei)n, GL_UNSIGNED_SHORT, (const void*)((size_t)startIndex * 2));
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
        return GFX_OK;
    }
    // Held draws join this one when it repeats their mesh part; any other state change has
    // sent them already (only the world matrix may differ).
    GlHeldInstances& h = instances_;
    const bool joins = h.count > 0 && h.count < kGlMaxInstances && h.vb == stream_->core.name &&
                       h.ib == indices_->core.name && h.stride == stride_ && h.baseVertex == baseVertex_ &&
                       h.type == type && h.startIndex == startIndex && h.indices == n;
    if (!joins) {
        FlushInstances();
        h.vb = stream_->core.name;
        h.ib = indices_->core.name;
        h.stride = stride_;
        h.baseVertex = baseVertex_;
        h.type = type;
        h.startIndex = startIndex;
        h.indices = n;
    }
    float m[kGlInstanceFloats];
    TransformMatrices(m, m + 16);
    h.matrices.insert(h.matrices.end(), m, m + kGlInstanceFloats);
    ++h.count;
    return GFX_OK;
}

// ---- Instancing draws of one mesh part ----
//
// A mesh drawn many times over (every block of a kind, every board tile) comes as draws of the
// same buffers and index range that differ in the world matrix only. They are held and sent as
// one instanced draw whose instances read their matrices (world × view × projection and the
// normal matrix, worked out exactly as for a single draw) from attributes; a lone draw is sent
// as a plain one with those matrices as uniforms. Instances are drawn in order, so the picture
// is the one the separate draws give.

void GlDevice::FlushInstances()
{
    GlHeldInstances& h = instances_;
    if (h.count == 0) return;
    Prepare();                                  // every state as the draws had it but the world matrix
    const GlProgram& p = *current_;
    const bool instanced = h.count > 1;
    if (instanced) {
        size_t at = RingWrite(h.matrices.data(), h.matrices.size() * sizeof(float));
        const GLsizei stride = kGlInstanceFloats * sizeof(float);
        for (GLuint c = 0; c < 4; ++c) {
            glEnableVertexAttribArray(GLATTR_WVP + c);
            glVertexAttribPointer(GLATTR_WVP + c, 4, GL_FLOAT, GL_FALSE, stride, (const void*)(at + c * 16));
        }
        for (GLuint c = 0; c < 3; ++c) {
            glEnableVertexAttribArray(GLATTR_NORMALMAT + c);
            glVertexAttribPointer(GLATTR_NORMALMAT + c, 3, GL_FLOAT, GL_FALSE, stride, (const void*)(at + 64 + c * 12));
        }
        glUniform1i(p.instanced, 1);
    } else {
        glUniformMatrix4fv(p.wvp, 1, GL_FALSE, h.matrices.data());
        glUniformMatrix3fv(p.normalMat, 1, GL_FALSE, h.matrices.data() + 16);
    }
    BindAttributes(h.vb, (size_t)h.baseVertex * h.stride, h.stride);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, h.ib);
    const void* first = (const void*)((size_t)h.startIndex * 2);
    if (instanced) glDrawElementsInstanced(GlPrimitive(h.type), (GLsizei)h.indices, GL_UNSIGNED_SHORT, first, (GLsizei)h.count);
    else glDrawElements(GlPrimitive(h.type), (GLsizei)h.indices, GL_UNSIGNED_SHORT, first);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    if (instanced)
        for (GLuint a = GLATTR_WVP; a < GLATTR_END; ++a) glDisableVertexAttribArray(a);
    ++frame_.submitted;
    transformDirty_ = true;                     // the uniforms hold a held draw's matrices now
    h.count = 0;
    h.matrices.clear();
}

// Point the attribute slots at a buffer holding vertices of the current format.
void GlDevice::BindAttributes(GLuint buffer, size_t base, uint32_t stride)
{
    uint32_t fvf = state_.fvf;
    glBindBuffer(GL_ARRAY_BUFFER, buffer);
    size_t off = base;
    bool rhw = (fvf & FVF_POSITION_MASK) == FVF_XYZRHW;
    glEnableVertexAttribArray(GLATTR_POSITION);
    glVertexAttribPointer(GLATTR_POSITION, rhw ? 4 : 3, GL_FLOAT, GL_FALSE, (GLsizei)stride, (const void*)off);
    off += rhw ? 16 : 12;
    if (fvf & FVF_NORMAL) {
        glEnableVertexAttribArray(GLATTR_NORMAL);
        glVertexAttribPointer(GLATTR_NORMAL, 3, GL_FLOAT, GL_FALSE, (GLsizei)stride, (const void*)off);
        off += 12;
    } else {
        glDisableVertexAttribArray(GLATTR_NORMAL);
        glVertexAttrib3f(GLATTR_NORMAL, 0, 0, 0);
    }
    if (fvf & FVF_DIFFUSE) {
        // ARGB words are the bytes B, G, R, A in memory: GL_BGRA reads them as such.
        glEnableVertexAttribArray(GLATTR_COLOUR);
        glVertexAttribPointer(GLATTR_COLOUR, GL_BGRA, GL_UNSIGNED_BYTE, GL_TRUE, (GLsizei)stride, (const void*)off);
        off += 4;
    } else {
        glDisableVertexAttribArray(GLATTR_COLOUR);
        glVertexAttrib4f(GLATTR_COLOUR, 1, 1, 1, 1);
    }
    if (fvf & FVF_SPECULAR) off += 4;
    if (fvf & FVF_TEXCOUNT_MASK) {
        glEnableVertexAttribArray(GLATTR_UV);
        glVertexAttribPointer(GLATTR_UV, 2, GL_FLOAT, GL_FALSE, (GLsizei)stride, (const void*)off);
    } else {
        glDisableVertexAttribArray(GLATTR_UV);
        glVertexAttrib2f(GLATTR_UV, 0, 0);
    }
}

// ---- Merging draws from memory ----
//
// The 2D helpers draw text and pictures one quad at a time. Consecutive draws from memory that
// run with the same state (every state: nothing is set between them) and the same vertex
// stride are held back and sent as one GL draw. Point and line lists join as they are;
// triangle lists, strips and fans join as one triangle list, each strip or fan triangle
// written with its own winding and its first (provoking) vertex first, so culling and flat
// shading see exactly what the separate draws gave. A lone draw is sent as it came. Anything
// that changes state, clears, ends the scene, presents, reads the back buffer or draws from
// buffers sends the held draws first (FlushDraws).

namespace {

// What a primitive type joins as: GL_POINTS, GL_LINES or GL_TRIANGLES; 0 for a type that cannot
// join others (line strips).
GLenum JoinedMode(uint32_t type)
{
    switch (type) {
    case PT_POINTLIST: return GL_POINTS;
    case PT_LINELIST: return GL_LINES;
    case PT_TRIANGLELIST:
    case PT_TRIANGLESTRIP:
    case PT_TRIANGLEFAN: return GL_TRIANGLES;
    default: return 0;
    }
}

// Append n vertices of `type` to out as a list of the joined mode.
void AppendAsList(std::vector<uint8_t>* out, uint32_t type, const uint8_t* v, uint32_t n, uint32_t stride)
{
    auto put = [&](uint32_t i) { out->insert(out->end(), v + (size_t)i * stride, v + (size_t)(i + 1) * stride); };
    if (type == PT_TRIANGLESTRIP) {
        // Triangle t of a strip is (t, t+1, t+2), its odd ones wound the other way: (t, t+2, t+1).
        for (uint32_t t = 0; t + 2 < n; ++t) {
            put(t);
            put(t % 2 ? t + 2 : t + 1);
            put(t % 2 ? t + 1 : t + 2);
        }
    } else if (type == PT_TRIANGLEFAN) {
        // Triangle t of a fan is (0, t+1, t+2); its provoking vertex is t+1, so it leads.
        for (uint32_t t = 0; t + 2 < n; ++t) {
            put(t + 1);
            put(t + 2);
            put(0);
        }
    } else {
        out->insert(out->end(), v, v + (size_t)n * stride);
    }
}

} // namespace

size_t GlDevice::RingWrite(const void* data, size_t bytes)
{
    glBindBuffer(GL_ARRAY_BUFFER, ring_);
    if (ringPos_ + bytes > kGlRingBytes) {
        // Start again at the front of the same storage. The driver waits for the draws still
        // reading it, which costs little as the ring wraps every few frames at most; orphaning
        // it instead (a fresh store per wrap) made the game's memory rise and fall by up to
        // the ring's size, depending on how full the newest store was.
        ringPos_ = 0;
        ++ringWraps_;
    }
    glBufferSubData(GL_ARRAY_BUFFER, (GLintptr)ringPos_, (GLsizeiptr)bytes, data);
    size_t at = ringPos_;
    ringPos_ += (bytes + 15) & ~(size_t)15;
    return at;
}

void GlDevice::SubmitUserMemory(GLenum mode, const uint8_t* data, uint32_t vertices, uint32_t stride)
{
    Prepare();
    size_t at = RingWrite(data, (size_t)vertices * stride);
    BindAttributes(ring_, at, stride);
    glDrawArrays(mode, 0, (GLsizei)vertices);
    ++frame_.submitted;
}

void GlDevice::FlushDraws()
{
    FlushInstances();
    FlushUserMemory();
}

void GlDevice::FlushUserMemory()
{
    GlHeldDraws& h = held_;
    if (h.calls == 0) return;
    if (h.calls == 1) SubmitUserMemory(GlPrimitive(h.type), h.bytes.data(), h.vertices, h.stride);
    else SubmitUserMemory(JoinedMode(h.type), h.bytes.data(), h.vertices, h.stride);
    h.calls = 0;
    h.vertices = 0;
    h.bytes.clear();
}

Result GlDevice::DrawPrimitiveUP(uint32_t type, uint32_t primCount, const void* data, uint32_t stride)
{
    uint32_t n = GFX_VertexCount(type, primCount);
    uint32_t need = GFX_FvfStride(state_.fvf);
    if (n == 0 || !data || need == 0 || stride < need || stride > 1024) return GFX_INVALIDCALL;
    size_t bytes = (size_t)n * stride;
    if (bytes > kGlRingBytes) return GFX_INVALIDCALL;
    ++frame_.requested;
    FlushInstances();
    const auto* v = static_cast<const uint8_t*>(data);
    GlHeldDraws& h = held_;
    const GLenum joined = JoinedMode(type);
    // A triangle-list copy of a strip or fan is at most three times its vertex count; a draw
    // whose copy could not fit the held buffer is sent on its own (the buffer never grows).
    if (!merge_ || joined == 0 || 3 * bytes > kGlHeldBytes) {
        FlushUserMemory();
        SubmitUserMemory(GlPrimitive(type), v, n, stride);
        return GFX_OK;
    }
    const size_t heldAsList = h.calls == 1 && h.type != PT_TRIANGLELIST ? 3 * h.bytes.size() : h.bytes.size();
    const bool fits = heldAsList + 3 * bytes <= kGlHeldBytes;
    if (h.calls > 0 && (JoinedMode(h.type) != joined || h.stride != stride || !fits)) FlushUserMemory();
    if (h.calls == 0) {
        // Held as it came: a draw nothing joins is sent unchanged.
        h.type = type;
        h.stride = stride;
        h.bytes.assign(v, v + bytes);
        h.vertices = n;
        h.calls = 1;
        return GFX_OK;
    }
    if (h.calls == 1 && h.type != PT_TRIANGLELIST && joined == GL_TRIANGLES) {
        // The first draw was a strip or a fan: rewrite it as a list before joining.
        scratch_.swap(h.bytes);
        h.bytes.clear();
        AppendAsList(&h.bytes, h.type, scratch_.data(), h.vertices, stride);
        h.vertices = (uint32_t)(h.bytes.size() / stride);
    }
    AppendAsList(&h.bytes, type, v, n, stride);
    h.vertices = (uint32_t)(h.bytes.size() / stride);
    ++h.calls;
    return GFX_OK;
}

void GlDevice::SetDrawMerging(bool on)
{
    FlushDraws();
    merge_ = on;
}

} // namespace gfx
