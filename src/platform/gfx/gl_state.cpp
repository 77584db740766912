// platform/gfx — GlDevice, state: render and stage states, transforms, stage textures, the
// vertex format and lights are kept as numbers (a StateSnapshot) and turned into GL state and
// shader uniforms just before a draw (Prepare), with a fragment program specialised per
// stage-0 set-up where the driver builds one. A setter given the value the state already has
// does nothing; one that changes a state first sends the draws held for merging, which were
// made with the old state.
// Depends on: gl_local.h, gl_shader.h, libepoxy.
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "platform/gfx/gl_local.h"
#include "platform/os/os.h"

namespace gfx {
namespace {

GLenum GlCompare(uint32_t f)
{
    switch (f) {
    case CMP_NEVER: return GL_NEVER;
    case CMP_LESS: return GL_LESS;
    case CMP_EQUAL: return GL_EQUAL;
    case CMP_LESSEQUAL: return GL_LEQUAL;
    case CMP_GREATER: return GL_GREATER;
    case CMP_NOTEQUAL: return GL_NOTEQUAL;
    case CMP_GREATEREQUAL: return GL_GEQUAL;
    default: return GL_ALWAYS;
    }
}

GLenum GlBlend(uint32_t b, GLenum fallback)
{
    switch (b) {
    case BLEND_ZERO: return GL_ZERO;
    case BLEND_ONE: return GL_ONE;
    case BLEND_SRCCOLOR: return GL_SRC_COLOR;
    case BLEND_INVSRCCOLOR: return GL_ONE_MINUS_SRC_COLOR;
    case BLEND_SRCALPHA: return GL_SRC_ALPHA;
    case BLEND_INVSRCALPHA: return GL_ONE_MINUS_SRC_ALPHA;
    case BLEND_DESTALPHA: return GL_DST_ALPHA;
    case BLEND_INVDESTALPHA: return GL_ONE_MINUS_DST_ALPHA;
    case BLEND_DESTCOLOR: return GL_DST_COLOR;
    case BLEND_INVDESTCOLOR: return GL_ONE_MINUS_DST_COLOR;
    default: return fallback;
    }
}

GLenum GlAddress(uint32_t a)
{
    switch (a) {
    case TADDRESS_CLAMP: return GL_CLAMP_TO_EDGE;
    case TADDRESS_MIRROR: return GL_MIRRORED_REPEAT;
    default: return GL_REPEAT;
    }
}

// Row-vector product: out = a × b.
void MatMul(const float* a, const float* b, float* out)
{
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) {
            float s = 0;
            for (int k = 0; k < 4; ++k) s += a[r * 4 + k] * b[k * 4 + c];
            out[r * 4 + c] = s;
        }
}

// The matrix that carries normals with the world matrix: the inverse transpose of its 3 × 3
// part (row-major, for row vectors). A singular world matrix leaves normals unchanged.
void NormalMatrix(const float* m, float out[9])
{
    float a = m[0], b = m[1], c = m[2], d = m[4], e = m[5], f = m[6], g = m[8], h = m[9], i = m[10];
    float A = e * i - f * h, B = -(d * i - f * g), C = d * h - e * g;
    float det = a * A + b * B + c * C;
    if (std::fabs(det) < 1e-20f) {
        const float id[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
        memcpy(out, id, sizeof id);
        return;
    }
    float inv = 1.0f / det;
    // Inverse transpose = cofactor matrix / det.
    out[0] = A * inv, out[1] = B * inv, out[2] = C * inv;
    out[3] = -(b * i - c * h) * inv, out[4] = (a * i - c * g) * inv, out[5] = -(a * h - b * g) * inv;
    out[6] = (b * f - c * e) * inv, out[7] = -(a * f - c * d) * inv, out[8] = (a * e - b * d) * inv;
}

} // namespace

Result GlDevice::SetTransform(uint32_t which, const float m[16])
{
    float* dst = GFX_StateMatrix(state_, which);
    if (!dst || !m) return GFX_INVALIDCALL;
    if (memcmp(dst, m, 16 * sizeof(float)) == 0) return GFX_OK;
    if (which == TS_WORLD) {
        // Held draws from buffers carry their own matrices and may join with the next one;
        // held draws from memory were made with the old matrix.
        FlushUserMemory();
        transformDirty_ = true;
    } else {
        StateChanging();
    }
    memcpy(dst, m, 16 * sizeof(float));
    return GFX_OK;
}

Result GlDevice::GetTransform(uint32_t which, float out[16])
{
    float* src = GFX_StateMatrix(state_, which);
    if (!src || !out) return GFX_INVALIDCALL;
    memcpy(out, src, 16 * sizeof(float));
    return GFX_OK;
}

Result GlDevice::SetRenderState(uint32_t st, uint32_t value)
{
    if (st == 0 || st >= RS_LIMIT) return GFX_INVALIDCALL;
    if (state_.rs[st] == value) return GFX_OK;
    StateChanging();
    state_.rs[st] = value;
    return GFX_OK;
}

Result GlDevice::GetRenderState(uint32_t st, uint32_t* value)
{
    if (st == 0 || st >= RS_LIMIT || !value) return GFX_INVALIDCALL;
    *value = state_.rs[st];
    return GFX_OK;
}

Result GlDevice::SetTextureStageState(uint32_t stage, uint32_t type, uint32_t value)
{
    if (stage >= MAX_STAGES || type == 0 || type >= TSS_LIMIT) return GFX_INVALIDCALL;
    if (state_.tss[stage][type] == value) return GFX_OK;
    StateChanging();
    state_.tss[stage][type] = value;
    return GFX_OK;
}

Result GlDevice::GetTextureStageState(uint32_t stage, uint32_t type, uint32_t* value)
{
    if (stage >= MAX_STAGES || type == 0 || type >= TSS_LIMIT || !value) return GFX_INVALIDCALL;
    *value = state_.tss[stage][type];
    return GFX_OK;
}

Result GlDevice::SetTexture(uint32_t stage, Texture* tex)
{
    if (stage >= MAX_STAGES || (tex && !textures_.count(tex))) return GFX_INVALIDCALL;
    if (state_.textures[stage] == tex) return GFX_OK;
    StateChanging();
    state_.textures[stage] = tex;
    return GFX_OK;
}

Result GlDevice::SetVertexFormat(uint32_t fvf)
{
    if (GFX_FvfStride(fvf) == 0) return GFX_INVALIDCALL;
    if (state_.fvf == fvf) return GFX_OK;
    StateChanging();
    state_.fvf = fvf;
    return GFX_OK;
}

Result GlDevice::SetLight(uint32_t index, const Light& light)
{
    if (index >= MAX_LIGHTS || light.type < LIGHT_POINT || light.type > LIGHT_DIRECTIONAL) return GFX_INVALIDCALL;
    if (memcmp(&state_.lights[index], &light, sizeof light) == 0) return GFX_OK;
    StateChanging();
    state_.lights[index] = light;
    return GFX_OK;
}

Result GlDevice::GetLight(uint32_t index, Light* out)
{
    if (index >= MAX_LIGHTS || !out) return GFX_INVALIDCALL;
    *out = state_.lights[index];
    return GFX_OK;
}

Result GlDevice::LightEnable(uint32_t index, bool on)
{
    if (index >= MAX_LIGHTS) return GFX_INVALIDCALL;
    if (state_.lightEnabled[index] == on) return GFX_OK;
    StateChanging();
    state_.lightEnabled[index] = on;
    return GFX_OK;
}

Result GlDevice::GetLightEnable(uint32_t index, bool* on)
{
    if (index >= MAX_LIGHTS || !on) return GFX_INVALIDCALL;
    *on = state_.lightEnabled[index];
    return GFX_OK;
}

// Turn the stored states into GL state and uniforms.
void GlDevice::Prepare()
{
    glBindFramebuffer(GL_FRAMEBUFFER, DrawTarget());
    drawnSincePresent_ = true;
    glBindVertexArray(vao_);
    if (!dirty_) {
        glUseProgram(current_->program);
        if (transformDirty_) ApplyTransformUniforms(*current_);
        transformDirty_ = false;
        return;
    }
    dirty_ = false;
    transformDirty_ = false;
    current_ = ProgramFor(state_.rs, state_.tss[0]);
    glUseProgram(current_->program);
    ApplyRasterState();
    ApplyStageTexture();
    ApplyTransformUniforms(*current_);
    ApplyLightUniforms(*current_);
    ApplyStageUniforms(*current_);
}

// Depth, blending, culling and fill.
void GlDevice::ApplyRasterState()
{
    const uint32_t* rs = state_.rs;
    if (rs[RS_ZENABLE]) glEnable(GL_DEPTH_TEST);
    else glDisable(GL_DEPTH_TEST);
    glDepthMask(rs[RS_ZWRITEENABLE] ? GL_TRUE : GL_FALSE);
    glDepthFunc(GlCompare(rs[RS_ZFUNC]));
    // Blending that keeps the source (one, zero) is no blending, and blending that keeps the
    // destination (zero, one) writes no colour: said so, a software rasteriser skips reading the
    // back buffer for every pixel.
    const GLenum src = GlBlend(rs[RS_SRCBLEND], GL_ONE), dst = GlBlend(rs[RS_DESTBLEND], GL_ZERO);
    const bool keepSource = src == GL_ONE && dst == GL_ZERO;
    const bool keepDest = src == GL_ZERO && dst == GL_ONE;
    if (rs[RS_ALPHABLENDENABLE] && !keepSource && !keepDest) glEnable(GL_BLEND);
    else glDisable(GL_BLEND);
    glBlendFunc(src, dst);
    // Culling names the screen winding to drop; screen and GL window windings agree because
    // the back buffer is shown the way GL draws it.
    if (rs[RS_CULLMODE] == CULL_CW || rs[RS_CULLMODE] == CULL_CCW) {
        glEnable(GL_CULL_FACE);
        glFrontFace(rs[RS_CULLMODE] == CULL_CCW ? GL_CW : GL_CCW);
        glCullFace(GL_BACK);
    } else {
        glDisable(GL_CULL_FACE);
    }
    glPolygonMode(GL_FRONT_AND_BACK, rs[RS_FILLMODE] == FILL_POINT ? GL_POINT
                                     : rs[RS_FILLMODE] == FILL_WIREFRAME ? GL_LINE : GL_FILL);
    const GLboolean colour = rs[RS_ALPHABLENDENABLE] && keepDest ? GL_FALSE : GL_TRUE;
    glColorMask(colour, colour, colour, colour);
}

// Stage 0 texture and sampling.
void GlDevice::ApplyStageTexture()
{
    const uint32_t* t0 = state_.tss[0];
    glActiveTexture(GL_TEXTURE0);
    auto* tex = static_cast<GlTexture*>(state_.textures[0]);
    glBindTexture(GL_TEXTURE_2D, tex ? tex->name : white_);
    glSamplerParameteri(sampler_, GL_TEXTURE_MAG_FILTER, t0[TSS_MAGFILTER] == TEXF_LINEAR ? GL_LINEAR : GL_NEAREST);
    glSamplerParameteri(sampler_, GL_TEXTURE_MIN_FILTER, t0[TSS_MINFILTER] == TEXF_LINEAR ? GL_LINEAR : GL_NEAREST);
    glSamplerParameteri(sampler_, GL_TEXTURE_WRAP_S, GlAddress(t0[TSS_ADDRESSU]));
    glSamplerParameteri(sampler_, GL_TEXTURE_WRAP_T, GlAddress(t0[TSS_ADDRESSV]));
}

// World × view × projection, the normal matrix, and where pre-transformed pixels land.
void GlDevice::ApplyTransformUniforms(const GlProgram& p)
{
    float wvp[16], nm[9];
    TransformMatrices(wvp, nm);
    glUniformMatrix4fv(p.wvp, 1, GL_FALSE, wvp);
    glUniformMatrix3fv(p.normalMat, 1, GL_FALSE, nm);
    glUniform1i(p.instanced, 0);

    bool rhw = (state_.fvf & FVF_POSITION_MASK) == FVF_XYZRHW;
    const Viewport& v = state_.viewport;
    glUniform1i(p.preTransformed, rhw ? 1 : 0);
    glUniform4f(p.screen, (float)v.x, (float)v.y, 2.0f / (float)v.width, 2.0f / (float)v.height);
    float range = v.maxZ - v.minZ;
    glUniform2f(p.depthMap, v.minZ, range > 0.0f ? 1.0f / range : 0.0f);
}

void GlDevice::TransformMatrices(float wvp[16], float normal[9]) const
{
    float wv[16];
    MatMul(state_.world, state_.view, wv);
    MatMul(wv, state_.projection, wvp);
    NormalMatrix(state_.world, normal);
}

// Vertex colour use, the ambient term and up to eight directional lights.
void GlDevice::ApplyLightUniforms(const GlProgram& p)
{
    const uint32_t* rs = state_.rs;
    const uint32_t fvf = state_.fvf;
    const bool rhw = (fvf & FVF_POSITION_MASK) == FVF_XYZRHW;
    bool hasColour = (fvf & FVF_DIFFUSE) != 0;
    bool lit = rs[RS_LIGHTING] && !rhw && (fvf & FVF_NORMAL);
    glUniform1i(p.lighting, lit ? 1 : 0);
    glUniform1i(p.hasColour, hasColour ? 1 : 0);
    glUniform1i(p.normalize, rs[RS_NORMALIZENORMALS] ? 1 : 0);
    bool fromVertex = rs[RS_COLORVERTEX] && hasColour;
    glUniform1i(p.diffuseFromVertex, fromVertex && rs[RS_DIFFUSEMATERIALSOURCE] == MCS_COLOR1);
    glUniform1i(p.ambientFromVertex, fromVertex && rs[RS_AMBIENTMATERIALSOURCE] == MCS_COLOR1);
    float amb[4];
    GL_Argb(rs[RS_AMBIENT], amb);
    float dirs[MAX_LIGHTS * 3] = {}, cols[MAX_LIGHTS * 3] = {};
    int count = 0;
    for (uint32_t i = 0; i < MAX_LIGHTS; ++i) {
        const Light& l = state_.lights[i];
        if (!state_.lightEnabled[i]) continue;
        amb[0] += l.ambient.r, amb[1] += l.ambient.g, amb[2] += l.ambient.b;
        if (l.type != LIGHT_DIRECTIONAL) continue;
        float len = std::sqrt(l.direction.x * l.direction.x + l.direction.y * l.direction.y +
                              l.direction.z * l.direction.z);
        if (len <= 0.0f) continue;
        dirs[count * 3] = -l.direction.x / len;
        dirs[count * 3 + 1] = -l.direction.y / len;
        dirs[count * 3 + 2] = -l.direction.z / len;
        cols[count * 3] = l.diffuse.r, cols[count * 3 + 1] = l.diffuse.g, cols[count * 3 + 2] = l.diffuse.b;
        ++count;
    }
    glUniform3f(p.ambient, amb[0], amb[1], amb[2]);
    glUniform1i(p.lightCount, count);
    glUniform3fv(p.lightDir, MAX_LIGHTS, dirs);
    glUniform3fv(p.lightDiffuse, MAX_LIGHTS, cols);
}

// Stage 0 colour and alpha operations, the texture factor, flat shading and the alpha test.
void GlDevice::ApplyStageUniforms(const GlProgram& p)
{
    const uint32_t* rs = state_.rs;
    const uint32_t* t0 = state_.tss[0];
    glUniform1i(p.colourOp, (GLint)t0[TSS_COLOROP]);
    glUniform1i(p.colourArg1, (GLint)t0[TSS_COLORARG1]);
    glUniform1i(p.colourArg2, (GLint)t0[TSS_COLORARG2]);
    glUniform1i(p.alphaOp, (GLint)t0[TSS_ALPHAOP]);
    glUniform1i(p.alphaArg1, (GLint)t0[TSS_ALPHAARG1]);
    glUniform1i(p.alphaArg2, (GLint)t0[TSS_ALPHAARG2]);
    float tf[4];
    GL_Argb(rs[RS_TEXTUREFACTOR], tf);
    glUniform4fv(p.tfactor, 1, tf);
    glUniform1i(p.flatShade, rs[RS_SHADEMODE] == SHADE_FLAT ? 1 : 0);
    glUniform1i(p.alphaTest, rs[RS_ALPHATESTENABLE] ? 1 : 0);
    glUniform1i(p.alphaFunc, (GLint)rs[RS_ALPHAFUNC]);
    glUniform1f(p.alphaRef, (float)(rs[RS_ALPHAREF] & 255));
}

// The program built for this fragment set-up, made on first use; the general program when
// the table is full or a build fails.
const GlProgram* GlDevice::ProgramFor(const uint32_t* rs, const uint32_t* t0)
{
    const bool test = rs[RS_ALPHATESTENABLE] != 0;
    GlFragmentKey key{{(int)t0[TSS_COLOROP], (int)t0[TSS_COLORARG1], (int)t0[TSS_COLORARG2],
                       (int)t0[TSS_ALPHAOP], (int)t0[TSS_ALPHAARG1], (int)t0[TSS_ALPHAARG2],
                       rs[RS_SHADEMODE] == SHADE_FLAT ? 1 : 0, test ? 1 : 0,
                       test ? (int)rs[RS_ALPHAFUNC] : 0}};
    for (int i = 0; i < variantCount_; i++)
        if (keys_[i] == key) return &variants_[i];
    if (variantCount_ == kVariants || variantFailed_) return &prog_;
    std::string why;
    GlProgram& v = variants_[variantCount_];
    if (!GL_BuildProgram(&v, &key, &why)) {
        variantFailed_ = true;   // the general program carries on; say so once
        os::OS_Log("gfx: specialised shader refused, using the general one: %s", why.c_str());
        return &prog_;
    }
    glUseProgram(v.program);
    glUniform1i(v.tex, 0);
    keys_[variantCount_++] = key;
    // Each one costs the driver a compile and some memory for the run: the log shows when.
    os::OS_Log("gfx: fragment program %d of %d built (colour %d %d %d, alpha %d %d %d, flat %d, test %d %d)",
               variantCount_, kVariants, key.v[0], key.v[1], key.v[2], key.v[3], key.v[4], key.v[5], key.v[6],
               key.v[7], key.v[8]);
    return &v;
}

} // namespace gfx
