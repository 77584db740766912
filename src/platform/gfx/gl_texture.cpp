// platform/gfx — GlDevice, resources: textures (RGBA8, DXT blocks uploaded as they are where the
// driver has S3TC, else decoded here) and vertex / index buffers, which keep a system-memory
// copy that locks write into and Unlock uploads. Released resources leave the device's tables; a
// resource that outlives its device only frees itself.
// Depends on: gl_local.h, image.h (software DXT decoding), libepoxy.
#include <vector>

#include "platform/gfx/gl_local.h"
#include "platform/gfx/image.h"

namespace gfx {

Result GlBufferCore::Lock(uint32_t offset, uint32_t size, void** data)
{
    if (data) *data = nullptr;
    uint64_t end = size == 0 ? shadow.size() : (uint64_t)offset + size;
    if (!data || locked || offset > shadow.size() || end > shadow.size()) return GFX_INVALIDCALL;
    locked = true;
    lockOffset = offset;
    lockSize = (uint32_t)(end - offset);
    *data = shadow.data() + offset;
    return GFX_OK;
}

Result GlBufferCore::Unlock(bool alive)
{
    if (!locked) return GFX_INVALIDCALL;
    locked = false;
    if (target == GL_ELEMENT_ARRAY_BUFFER) {
        maxIndex = 0;
        for (size_t i = 0; i + 1 < shadow.size(); i += 2) {
            uint32_t v = shadow[i] | (shadow[i + 1] << 8);
            if (v > maxIndex) maxIndex = v;
        }
    }
    if (!alive || !name || lockSize == 0) return GFX_OK;
    // Index buffers are bound through the vertex array object; uploading through the copy-write
    // target leaves both the array and element bindings alone.
    glBindBuffer(GL_COPY_WRITE_BUFFER, name);
    glBufferSubData(GL_COPY_WRITE_BUFFER, lockOffset, lockSize, shadow.data() + lockOffset);
    glBindBuffer(GL_COPY_WRITE_BUFFER, 0);
    return GFX_OK;
}

void GlDevice::Forget(GlTexture* t)
{
    for (Texture* s : state_.textures)
        if (s == t) FlushDraws();               // held draws still sample it
    for (Texture*& s : state_.textures)
        if (s == t) s = nullptr;
    textures_.erase(t);
    glDeleteTextures(1, &t->name);
    dirty_ = true;                          // its GL name may still be bound
}

void GlDevice::Forget(GlVertexBuffer* b)
{
    FlushDraws();                               // held draws may read it
    if (stream_ == b) stream_ = nullptr;
    vbs_.erase(b);
    glDeleteBuffers(1, &b->core.name);
}

void GlDevice::Forget(GlIndexBuffer* b)
{
    FlushDraws();
    if (indices_ == b) indices_ = nullptr;
    ibs_.erase(b);
    glDeleteBuffers(1, &b->core.name);
}

Result GlDevice::CreateTexture(uint32_t w, uint32_t h, uint32_t format, const void* data, size_t size, Texture** out)
{
    if (out) *out = nullptr;
    size_t need = GFX_TextureDataSize(format, w, h);
    if (!out || need == 0 || !data || size < need) return GFX_INVALIDCALL;
    if ((int)w > maxTexture_ || (int)h > maxTexture_) return GFX_NOTAVAILABLE;
    while (glGetError() != GL_NO_ERROR) {}
    GLuint name = 0;
    glGenTextures(1, &name);
    glBindTexture(GL_TEXTURE_2D, name);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
    if (format == FMT_RGBA8) {
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, (GLsizei)w, (GLsizei)h, 0, GL_RGBA, GL_UNSIGNED_BYTE, data);
    } else if (s3tc_ && w % 4 == 0 && h % 4 == 0) {
        GLenum internal = format == FMT_DXT1 ? GL_COMPRESSED_RGBA_S3TC_DXT1_EXT
                        : format == FMT_DXT3 ? GL_COMPRESSED_RGBA_S3TC_DXT3_EXT
                                             : GL_COMPRESSED_RGBA_S3TC_DXT5_EXT;
        glCompressedTexImage2D(GL_TEXTURE_2D, 0, internal, (GLsizei)w, (GLsizei)h, 0, (GLsizei)need, data);
    } else {
        // No S3TC in the driver (or a size it may refuse): decode the blocks ourselves.
        std::vector<uint8_t> rgba((size_t)w * h * 4);
        IMG_DecodeDXT(format, (const uint8_t*)data, size, w, h, rgba.data());
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, (GLsizei)w, (GLsizei)h, 0, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
    }
    GLenum err = glGetError();
    if (err != GL_NO_ERROR) {
        glDeleteTextures(1, &name);
        return err == GL_OUT_OF_MEMORY ? GFX_OUTOFVIDEOMEMORY : GFX_DRIVERERROR;
    }
    auto* t = new GlTexture(this, w, h, format);
    t->name = name;
    textures_.insert(t);
    *out = t;
    dirty_ = true;                          // the texture binding changed
    return GFX_OK;
}

bool GlDevice::MakeBuffer(GlBufferCore* core, uint32_t bytes)
{
    while (glGetError() != GL_NO_ERROR) {}
    core->shadow.assign(bytes, 0);
    glGenBuffers(1, &core->name);
    glBindBuffer(GL_COPY_WRITE_BUFFER, core->name);
    glBufferData(GL_COPY_WRITE_BUFFER, bytes, nullptr, GL_STATIC_DRAW);
    glBindBuffer(GL_COPY_WRITE_BUFFER, 0);
    if (glGetError() != GL_NO_ERROR) {
        glDeleteBuffers(1, &core->name);
        return false;
    }
    return true;
}

Result GlDevice::CreateVertexBuffer(uint32_t bytes, uint32_t, uint32_t, VertexBuffer** out)
{
    if (out) *out = nullptr;
    if (!out || bytes == 0 || bytes > (256u << 20)) return GFX_INVALIDCALL;
    auto* b = new GlVertexBuffer(this);
    if (!MakeBuffer(&b->core, bytes)) {
        delete b;
        return GFX_OUTOFVIDEOMEMORY;
    }
    vbs_.insert(b);
    *out = b;
    return GFX_OK;
}

Result GlDevice::CreateIndexBuffer(uint32_t bytes, uint32_t, uint32_t format, IndexBuffer** out)
{
    if (out) *out = nullptr;
    if (!out || bytes == 0 || bytes > (256u << 20) || format != FMT_INDEX16) return GFX_INVALIDCALL;
    auto* b = new GlIndexBuffer(this);
    if (!MakeBuffer(&b->core, bytes)) {
        delete b;
        return GFX_OUTOFVIDEOMEMORY;
    }
    ibs_.insert(b);
    *out = b;
    return GFX_OK;
}

void GlTexture::Release()
{
    if (owner) owner->Forget(this);
    delete this;
}

Result GlVertexBuffer::Unlock()
{
    if (owner && core.locked) owner->BufferChanging();
    return core.Unlock(owner != nullptr);
}

Result GlIndexBuffer::Unlock()
{
    if (owner && core.locked) owner->BufferChanging();
    return core.Unlock(owner != nullptr);
}

void GlVertexBuffer::Release()
{
    if (owner) owner->Forget(this);
    delete this;
}

void GlIndexBuffer::Release()
{
    if (owner) owner->Forget(this);
    delete this;
}

} // namespace gfx
