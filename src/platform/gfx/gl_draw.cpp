// platform/gfx — GlDevice, draws: the stream source and indices, draws from vertex and index
// buffers, and draws from user memory, which stream through one dynamic vertex buffer used as
// a ring and orphaned when it wraps.
// Depends on: gl_local.h, libepoxy.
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
    Prepare();
    BindAttributes(stream_->core.name, (size_t)baseVertex_ * stride_, stride_);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, indices_->core.name);
    glDrawElements(GlPrimitive(type), (GLsizei)n, GL_UNSIGNED_SHORT, (const void*)((size_t)startIndex * 2));
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    return GFX_OK;
}

Result GlDevice::DrawPrimitiveUP(uint32_t type, uint32_t primCount, const void* data, uint32_t stride)
{
    uint32_t n = GFX_VertexCount(type, primCount);
    uint32_t need = GFX_FvfStride(state_.fvf);
    if (n == 0 || !data || need == 0 || stride < need || stride > 1024) return GFX_INVALIDCALL;
    size_t bytes = (size_t)n * stride;
    if (bytes > kGlRingBytes) return GFX_INVALIDCALL;
    Prepare();
    glBindBuffer(GL_ARRAY_BUFFER, ring_);
    if (ringPos_ + bytes > kGlRingBytes) {
        // Orphan the old storage: draws still reading it keep it; we get fresh memory.
        glBufferData(GL_ARRAY_BUFFER, kGlRingBytes, nullptr, GL_STREAM_DRAW);
        ringPos_ = 0;
    }
    glBufferSubData(GL_ARRAY_BUFFER, (GLintptr)ringPos_, (GLsizeiptr)bytes, data);
    BindAttributes(ring_, ringPos_, stride);
    ringPos_ += (bytes + 15) & ~(size_t)15;
    glDrawArrays(GlPrimitive(type), 0, (GLsizei)n);
    return GFX_OK;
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

} // namespace gfx
