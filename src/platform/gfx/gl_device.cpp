// platform/gfx — GlDevice, device and context: the OpenGL 3.3 core context on the SDL2 window
// (through libepoxy), the offscreen back buffer, reset, caps, viewport, clear, scenes, present
// and read-back.
//
// When the window's drawable is exactly the back-buffer size, draws go straight into the window
// and Present only swaps. Otherwise (full screen at another size, a window dragged larger) they
// go into an offscreen framebuffer (colour RGBA8 + 24-bit depth) of the back-buffer size, which
// Present scales onto the drawable, keeping its aspect with black bars, then swaps (vsync off:
// the game paces itself). The choice is made again at every Present and reset, for the next
// frame. A software rasteriser pays a whole-screen pass for that copy: at 800 x 600 under
// llvmpipe it cost about an eighth of the frame. The window has no alpha channel: drawn into it,
// blending reads a destination alpha of 1 (nothing in the game blends with it). A lost device does not exist on GL, so
// TestCooperativeLevel always reports GFX_OK. Each Present closes the frame's draw counts
// (LastFrameDrawStats); ZANDOR_DRAW_STATS=n logs them every n-th frame. The other members of the class live in
// gl_state.cpp, gl_texture.cpp and gl_draw.cpp (see gl_local.h).
// Depends on: gl_local.h, SDL2, libepoxy.
// Limits: texture stage 0 colours pixels (other stages are stored only); directional lights only;
// fog and specular are stored, not drawn; stream 0; 16-bit indices.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/gfx/gl_local.h"
#include "platform/os/os.h"

namespace gfx {

bool GlDevice::Init(SDL_Window* window, int w, int h, bool windowed)
{
    window_ = window;
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    context_ = SDL_GL_CreateContext(window);
    if (!context_) {
        GFX_SetLastError("could not create an OpenGL 3.3 core context: %s", SDL_GetError());
        return false;
    }
    if (SDL_GL_MakeCurrent(window, context_) != 0) {
        GFX_SetLastError("could not make the OpenGL context current: %s", SDL_GetError());
        return false;
    }
    if (epoxy_gl_version() < 33) {
        GFX_SetLastError("OpenGL 3.3 is needed, the driver offers %d.%d", epoxy_gl_version() / 10,
                         epoxy_gl_version() % 10);
        return false;
    }
    SDL_GL_SetSwapInterval(0);
    // ZANDOR_GL_MERGE=0 sends every draw on its own (to compare); ZANDOR_DRAW_STATS=n logs the
    // draw counts of every n-th frame.
    const char* merge = getenv("ZANDOR_GL_MERGE");
    merge_ = !(merge && strcmp(merge, "0") == 0);
    // The merge buffers get their whole size now: never reallocated, they cannot creep up with
    // the largest batch a long run happens to draw.
    held_.bytes.reserve(kGlHeldBytes);
    scratch_.reserve(kGlHeldBytes);
    const char* every = getenv("ZANDOR_DRAW_STATS");
    statsEvery_ = every ? (uint32_t)strtoul(every, nullptr, 10) : 0;
    s3tc_ = epoxy_has_gl_extension("GL_EXT_texture_compression_s3tc");
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxTexture_);

    std::string why;
    if (!GL_BuildProgram(&prog_, nullptr, &why)) {
        GFX_SetLastError("shader: %s", why.c_str());
        return false;
    }
    glGenVertexArrays(1, &vao_);
    glBindVertexArray(vao_);
    for (GLuint a = GLATTR_WVP; a < GLATTR_END; ++a) glVertexAttribDivisor(a, 1);   // one per instance
    glGenBuffers(1, &ring_);
    glBindBuffer(GL_ARRAY_BUFFER, ring_);
    glBufferData(GL_ARRAY_BUFFER, kGlRingBytes, nullptr, GL_STREAM_DRAW);
    glGenSamplers(1, &sampler_);
    glBindSampler(0, sampler_);
    const uint8_t white[4] = {255, 255, 255, 255};
    glGenTextures(1, &white_);
    glBindTexture(GL_TEXTURE_2D, white_);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, white);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glProvokingVertex(GL_FIRST_VERTEX_CONVENTION);   // flat shading takes the first vertex
    glUseProgram(prog_.program);
    glUniform1i(prog_.tex, 0);

    PresentParams pp;
    pp.backBufferWidth = (uint32_t)w;
    pp.backBufferHeight = (uint32_t)h;
    pp.windowed = windowed;
    if (Reset(pp) != GFX_OK) {
        GFX_SetLastError("could not create a %d x %d back buffer", w, h);
        return false;
    }
    if (glGetError() != GL_NO_ERROR) {
        GFX_SetLastError("the driver reported an error while setting up");
        return false;
    }
    return true;
}

GlDevice::~GlDevice()
{
    for (Texture* t : textures_) static_cast<GlTexture*>(t)->owner = nullptr;
    for (VertexBuffer* b : vbs_) static_cast<GlVertexBuffer*>(b)->owner = nullptr;
    for (IndexBuffer* b : ibs_) static_cast<GlIndexBuffer*>(b)->owner = nullptr;
    if (context_) {
        SDL_GL_MakeCurrent(window_, context_);
        for (Texture* t : textures_) glDeleteTextures(1, &static_cast<GlTexture*>(t)->name);
        for (VertexBuffer* b : vbs_) glDeleteBuffers(1, &static_cast<GlVertexBuffer*>(b)->core.name);
        for (IndexBuffer* b : ibs_) glDeleteBuffers(1, &static_cast<GlIndexBuffer*>(b)->core.name);
        DeleteTarget();
        if (copyFbo_) glDeleteFramebuffers(1, &copyFbo_);
        GL_DeleteProgram(&prog_);
        for (int i = 0; i < variantCount_; i++) GL_DeleteProgram(&variants_[i]);
        if (vao_) glDeleteVertexArrays(1, &vao_);
        if (ring_) glDeleteBuffers(1, &ring_);
        if (sampler_) glDeleteSamplers(1, &sampler_);
        if (white_) glDeleteTextures(1, &white_);
        SDL_GL_DeleteContext(context_);
    }
}

Result GlDevice::Reset(const PresentParams& pp)
{
    uint32_t w = pp.backBufferWidth, h = pp.backBufferHeight;
    if (w == 0 || h == 0 || (int)w > maxTexture_ || (int)h > maxTexture_) return GFX_INVALIDCALL;
    FlushDraws();
    DeleteTarget();
    glGenTextures(1, &colour_);
    glBindTexture(GL_TEXTURE_2D, colour_);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, (GLsizei)w, (GLsizei)h, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    glGenRenderbuffers(1, &depth_);
    glBindRenderbuffer(GL_RENDERBUFFER, depth_);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, (GLsizei)w, (GLsizei)h);
    glGenFramebuffers(1, &fbo_);
    glBindFramebuffer(GL_FRAMEBUFFER, fbo_);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, colour_, 0);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, depth_);
    if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
        DeleteTarget();
        return GFX_OUTOFVIDEOMEMORY;
    }
    pp_ = pp;
    // ZANDOR_GL_DIRECT=0 keeps every frame in the offscreen buffer (to compare), from this reset on.
    const char* direct = getenv("ZANDOR_GL_DIRECT");
    allowDirect_ = !(direct && strcmp(direct, "0") == 0);
    int dw = 0, dh = 0;
    SDL_GL_GetDrawableSize(window_, &dw, &dh);
    ChooseTarget(dw, dh);
    // A reset puts every state back to its default, as the engine expects of a device.
    GFX_DefaultState(&state_, w, h);
    stream_ = nullptr;
    indices_ = nullptr;
    inScene_ = false;
    dirty_ = true;
    ApplyViewport();
    glClearColor(0, 0, 0, 1);
    glClearDepth(1.0);
    glDepthMask(GL_TRUE);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glDisable(GL_SCISSOR_TEST);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    drawnSincePresent_ = true;
    return GFX_OK;
}

Result GlDevice::GetCaps(Caps* out)
{
    if (!out) return GFX_INVALIDCALL;
    *out = Caps();
    out->deviceType = 1;
    out->textureCaps = TEXCAPS_ALPHA;
    out->maxTextureWidth = out->maxTextureHeight = (uint32_t)maxTexture_;
    out->maxTextureRepeat = 8192;
    out->maxTextureBlendStages = out->maxSimultaneousTextures = 1;
    out->maxActiveLights = MAX_LIGHTS;
    out->maxPrimitiveCount = 0xFFFFF;
    out->maxVertexIndex = 0xFFFF;
    out->maxStreams = 1;
    out->maxStreamStride = 1024;
    out->maxPointSize = 1.0f;
    out->fvfCaps = 8;
    out->dxtSupported = s3tc_;
    return GFX_OK;
}

Result GlDevice::GetAdapterInfo(AdapterInfo* out)
{
    if (!out) return GFX_INVALIDCALL;
    *out = AdapterInfo();
    auto str = [](GLenum e) {
        const GLubyte* s = glGetString(e);
        return s ? reinterpret_cast<const char*>(s) : "";
    };
    snprintf(out->description, sizeof out->description, "%s", str(GL_RENDERER));
    snprintf(out->driver, sizeof out->driver, "%s %s", str(GL_VENDOR), str(GL_VERSION));
    return GFX_OK;
}

Result GlDevice::GetDesktopMode(DisplayMode* out)
{
    if (!out) return GFX_INVALIDCALL;
    int display = SDL_GetWindowDisplayIndex(window_);
    SDL_DisplayMode m;
    if (SDL_GetDesktopDisplayMode(display < 0 ? 0 : display, &m) != 0) return GFX_NOTAVAILABLE;
    *out = DisplayMode{(uint32_t)m.w, (uint32_t)m.h, (uint32_t)m.refresh_rate, FMT_X8R8G8B8};
    return GFX_OK;
}

Result GlDevice::SetViewport(const Viewport& vp)
{
    uint64_t right = (uint64_t)vp.x + vp.width, bottom = (uint64_t)vp.y + vp.height;
    if (right > pp_.backBufferWidth || bottom > pp_.backBufferHeight || vp.width == 0 ||
        vp.height == 0 || !(vp.minZ >= 0.0f && vp.minZ <= vp.maxZ && vp.maxZ <= 1.0f))
        return GFX_INVALIDCALL;
    const Viewport& old = state_.viewport;
    if (old.x == vp.x && old.y == vp.y && old.width == vp.width && old.height == vp.height &&
        old.minZ == vp.minZ && old.maxZ == vp.maxZ)
        return GFX_OK;
    FlushDraws();
    state_.viewport = vp;
    ApplyViewport();
    dirty_ = true;
    return GFX_OK;
}

Result GlDevice::GetViewport(Viewport* out)
{
    if (!out) return GFX_INVALIDCALL;
    *out = state_.viewport;
    return GFX_OK;
}

Result GlDevice::Clear(uint32_t flags, uint32_t colour, float z, uint32_t stencil)
{
    if (flags == 0 || (flags & ~(CLEAR_TARGET | CLEAR_ZBUFFER | CLEAR_STENCIL))) return GFX_INVALIDCALL;
    FlushDraws();
    glBindFramebuffer(GL_FRAMEBUFFER, DrawTarget());
    drawnSincePresent_ = true;
    // A clear covers the viewport only and ignores the write masks of drawing.
    const Viewport& v = state_.viewport;
    glEnable(GL_SCISSOR_TEST);
    glScissor((GLint)v.x, (GLint)(pp_.backBufferHeight - v.y - v.height), (GLsizei)v.width, (GLsizei)v.height);
    GLbitfield bits = 0;
    if (flags & CLEAR_TARGET) {
        float c[4];
        GL_Argb(colour, c);
        glClearColor(c[0], c[1], c[2], c[3]);
        glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
        bits |= GL_COLOR_BUFFER_BIT;
    }
    if (flags & CLEAR_ZBUFFER) {
        glClearDepth(z < 0.0f ? 0.0 : (z > 1.0f ? 1.0 : z));
        glDepthMask(GL_TRUE);
        bits |= GL_DEPTH_BUFFER_BIT;
    }
    if (bits) glClear(bits);
    glDisable(GL_SCISSOR_TEST);
    dirty_ = true;                          // the depth mask must be put back before drawing
    return GFX_OK;
}

Result GlDevice::BeginScene()
{
    if (inScene_) return GFX_INVALIDCALL;
    inScene_ = true;
    return GFX_OK;
}

Result GlDevice::EndScene()
{
    if (!inScene_) return GFX_INVALIDCALL;
    FlushDraws();
    inScene_ = false;
    return GFX_OK;
}

Result GlDevice::Present()
{
    FlushDraws();
    EndFrameCounts();
    int dw = 0, dh = 0;
    SDL_GL_GetDrawableSize(window_, &dw, &dh);
    if (direct_) {
        // The frame is already in the window's back buffer. Should the window have changed size
        // since the frame began, this one frame shows unscaled; the next is drawn to fit.
        SDL_GL_SwapWindow(window_);
    } else if (dw > 0 && dh > 0) {
        // Fit the back buffer inside the drawable, centred, keeping its shape.
        double sx = (double)dw / pp_.backBufferWidth, sy = (double)dh / pp_.backBufferHeight;
        double s = sx < sy ? sx : sy;
        int w = (int)(pp_.backBufferWidth * s + 0.5), h = (int)(pp_.backBufferHeight * s + 0.5);
        int x = (dw - w) / 2, y = (dh - h) / 2;
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
        glBindFramebuffer(GL_READ_FRAMEBUFFER, fbo_);
        glDisable(GL_SCISSOR_TEST);
        glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
        if (w != dw || h != dh) {
            // Black bars where the picture does not cover the window; a picture that fills it
            // needs no clear (a whole-window pass each frame in a software rasteriser).
            glClearColor(0, 0, 0, 1);
            glClear(GL_COLOR_BUFFER_BIT);
        }
        bool same = w == (int)pp_.backBufferWidth && h == (int)pp_.backBufferHeight;
        glBlitFramebuffer(0, 0, (GLint)pp_.backBufferWidth, (GLint)pp_.backBufferHeight, x, y, x + w, y + h,
                          GL_COLOR_BUFFER_BIT, same ? GL_NEAREST : GL_LINEAR);
        SDL_GL_SwapWindow(window_);
    }
    drawnSincePresent_ = false;
    ChooseTarget(dw, dh);
    dirty_ = true;
    return glGetError() == GL_OUT_OF_MEMORY ? GFX_OUTOFVIDEOMEMORY : GFX_OK;
}

Result GlDevice::ReadBackBuffer(std::vector<uint8_t>* rgba, uint32_t* w, uint32_t* h)
{
    if (!rgba || !w || !h) return GFX_INVALIDCALL;
    // Drawn straight into the window, a presented picture is the window's own: what a swapped
    // back buffer holds is undefined, and a hidden or covered window keeps no front buffer.
    // Read a frame before its Present (the engine's screenshots do).
    if (direct_ && !drawnSincePresent_) return GFX_NOTAVAILABLE;
    FlushDraws();
    *w = pp_.backBufferWidth;
    *h = pp_.backBufferHeight;
    size_t row = (size_t)*w * 4;
    rgba->resize(row * *h);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, DrawTarget());
    glReadPixels(0, 0, (GLsizei)*w, (GLsizei)*h, GL_RGBA, GL_UNSIGNED_BYTE, rgba->data());
    // GL's rows run bottom up; ours top down.
    std::vector<uint8_t> tmp(row);
    for (uint32_t y = 0; y < *h / 2; ++y) {
        uint8_t* a = rgba->data() + y * row;
        uint8_t* b = rgba->data() + (*h - 1 - y) * row;
        memcpy(tmp.data(), a, row);
        memcpy(a, b, row);
        memcpy(b, tmp.data(), row);
    }
    return glGetError() == GL_NO_ERROR ? GFX_OK : GFX_DRIVERERROR;
}

Result GlDevice::CopyToTexture(Texture* tex)
{
    if (!tex || !textures_.count(tex)) return GFX_INVALIDCALL;
    auto* t = static_cast<GlTexture*>(tex);
    const GLint w = (GLint)pp_.backBufferWidth, h = (GLint)pp_.backBufferHeight;
    if (t->w != (uint32_t)w || t->h != (uint32_t)h || t->format != FMT_RGBA8) return GFX_INVALIDCALL;
    FlushDraws();
    while (glGetError() != GL_NO_ERROR) {}
    if (!copyFbo_) glGenFramebuffers(1, &copyFbo_);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, copyFbo_);
    glFramebufferTexture2D(GL_DRAW_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, t->name, 0);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, DrawTarget());
    glDisable(GL_SCISSOR_TEST);
    // GL's rows run bottom up and a texture's top down: the copy turns them over, pixel for pixel.
    glBlitFramebuffer(0, 0, w, h, 0, h, w, 0, GL_COLOR_BUFFER_BIT, GL_NEAREST);
    // Detached again, so drawing with the texture never reads what it writes.
    glFramebufferTexture2D(GL_DRAW_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, 0, 0);
    glBindFramebuffer(GL_FRAMEBUFFER, DrawTarget());
    dirty_ = true;
    const GLenum err = glGetError();
    return err == GL_NO_ERROR ? GFX_OK : err == GL_OUT_OF_MEMORY ? GFX_OUTOFVIDEOMEMORY : GFX_DRIVERERROR;
}

void GlDevice::EndFrameCounts()
{
    lastFrame_ = frame_;
    frame_ = DrawStats();
    ++frames_;
    if (!statsEvery_ || frames_ % statsEvery_ != 0) return;
    // The rate is wall-clock frames over the last n, whatever the game's clock does (a paused
    // game logs no "FPS" lines; a fixed step runs uncapped).
    uint64_t now = SDL_GetPerformanceCounter();
    double seconds = statsAt_ ? (double)(now - statsAt_) / (double)SDL_GetPerformanceFrequency() : 0.0;
    statsAt_ = now;
    os::OS_Log("gfx: frame %u: %u draw calls, %u GL draws%s, %.1f frames/s, ring wrapped %u times", frames_,
               lastFrame_.requested, lastFrame_.submitted, merge_ ? "" : " (merging off)",
               seconds > 0.0 ? statsEvery_ / seconds : 0.0, ringWraps_);
}

void GlDevice::DeleteTarget()
{
    if (fbo_) glDeleteFramebuffers(1, &fbo_);
    if (depth_) glDeleteRenderbuffers(1, &depth_);
    if (colour_) glDeleteTextures(1, &colour_);
    fbo_ = depth_ = colour_ = 0;
}

void GlDevice::ChooseTarget(int dw, int dh)
{
    direct_ = allowDirect_ && dw == (int)pp_.backBufferWidth && dh == (int)pp_.backBufferHeight;
    glBindFramebuffer(GL_FRAMEBUFFER, DrawTarget());
}

void GlDevice::ApplyViewport()
{
    const Viewport& v = state_.viewport;
    glBindFramebuffer(GL_FRAMEBUFFER, DrawTarget());
    glViewport((GLint)v.x, (GLint)(pp_.backBufferHeight - v.y - v.height), (GLsizei)v.width, (GLsizei)v.height);
    glDepthRange(v.minZ, v.maxZ);
}

Device* GFX_CreateGlDevice(void* sdlWindow, int backBufferW, int backBufferH, bool windowed)
{
    GFX_SetLastError("%s", "");
    if (!sdlWindow) {
        GFX_SetLastError("no window");
        return nullptr;
    }
    if (backBufferW <= 0 || backBufferH <= 0) {
        GFX_SetLastError("bad back-buffer size %d x %d", backBufferW, backBufferH);
        return nullptr;
    }
    auto* dev = new GlDevice();
    if (!dev->Init(static_cast<SDL_Window*>(sdlWindow), backBufferW, backBufferH, windowed)) {
        std::string why = GFX_LastError();
        delete dev;
        GFX_SetLastError("%s", why.c_str());
        return nullptr;
    }
    return dev;
}

} // namespace gfx
