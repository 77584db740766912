// paint — the drawing helpers the texture generators share: straight-alpha colours and images,
// "over" compositing, signed distances of simple shapes, seeded periodic value noise and the PNG
// writer. Everything is deterministic, so two runs give byte-identical files.
// Header-only; host tools include it as "paint/paint.h" and link libpng.
#pragma once
#include <png.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace paint {

constexpr float kPi = 3.14159265f;

struct Col { float r, g, b, a; };

struct Image {
    int w = 0, h = 0;
    bool alpha = true;              // false writes an RGB PNG (the game reads "no alpha")
    std::vector<Col> px;
    Image(int w_, int h_, bool a) : w(w_), h(h_), alpha(a), px((size_t)w_ * h_, Col{0, 0, 0, 0}) {}
    Col& at(int x, int y) { return px[(size_t)y * w + x]; }
};

inline float Clamp01(float v) { return v < 0 ? 0 : (v > 1 ? 1 : v); }
inline float Mix(float a, float b, float t) { return a + (b - a) * t; }
inline Col Mix(Col a, Col b, float t) { return {Mix(a.r, b.r, t), Mix(a.g, b.g, t), Mix(a.b, b.b, t), Mix(a.a, b.a, t)}; }
inline float Smooth(float e0, float e1, float x)
{
    float t = Clamp01((x - e0) / (e1 - e0));
    return t * t * (3 - 2 * t);
}
// Coverage of a shape from its signed distance (negative inside), one pixel wide edge.
inline float Cover(float d, float aa = 1.0f) { return Clamp01(0.5f - d / aa); }

// "Over" compositing with straight alpha.
inline void Over(Col& dst, Col src, float cover)
{
    float a = src.a * cover;
    if (a <= 0) return;
    float outA = a + dst.a * (1 - a);
    if (outA <= 0) return;
    dst.r = (src.r * a + dst.r * dst.a * (1 - a)) / outA;
    dst.g = (src.g * a + dst.g * dst.a * (1 - a)) / outA;
    dst.b = (src.b * a + dst.b * dst.a * (1 - a)) / outA;
    dst.a = outA;
}

// ---- Deterministic noise ----
inline uint32_t Hash(int x, int y, uint32_t seed)
{
    uint32_t h = (uint32_t)x * 374761393u + (uint32_t)y * 668265263u + seed * 2246822519u;
    h = (h ^ (h >> 13)) * 1274126177u;
    return h ^ (h >> 16);
}
inline float Lattice(int x, int y, int period, uint32_t seed)
{
    x = ((x % period) + period) % period;
    y = ((y % period) + period) % period;
    return (Hash(x, y, seed) & 0xFFFFFF) / float(0xFFFFFF);
}
// Value noise on a lattice of `period` cells per unit, tileable over [0,1)².
inline float Noise(float u, float v, int period, uint32_t seed)
{
    float x = u * period, y = v * period;
    int xi = (int)std::floor(x), yi = (int)std::floor(y);
    float fx = x - xi, fy = y - yi;
    fx = fx * fx * (3 - 2 * fx);
    fy = fy * fy * (3 - 2 * fy);
    float a = Lattice(xi, yi, period, seed), b = Lattice(xi + 1, yi, period, seed);
    float c = Lattice(xi, yi + 1, period, seed), d = Lattice(xi + 1, yi + 1, period, seed);
    return Mix(Mix(a, b, fx), Mix(c, d, fx), fy);
}
inline float Fbm(float u, float v, int basePeriod, int octaves, uint32_t seed)
{
    float sum = 0, amp = 0.5f, norm = 0;
    int period = basePeriod;
    for (int i = 0; i < octaves; ++i) {
        sum += amp * Noise(u, v, period, seed + (uint32_t)i * 977u);
        norm += amp;
        amp *= 0.5f;
        period *= 2;
    }
    return sum / norm;
}

// ---- Signed distances (pixel units) ----
inline float SdRoundBox(float x, float y, float cx, float cy, float hw, float hh, float r)
{
    float qx = std::fabs(x - cx) - hw + r, qy = std::fabs(y - cy) - hh + r;
    float ox = std::max(qx, 0.0f), oy = std::max(qy, 0.0f);
    return std::sqrt(ox * ox + oy * oy) + std::min(std::max(qx, qy), 0.0f) - r;
}
inline float SdSegment(float x, float y, float ax, float ay, float bx, float by)
{
    float px = x - ax, py = y - ay, dx = bx - ax, dy = by - ay;
    float t = Clamp01((px * dx + py * dy) / (dx * dx + dy * dy));
    float ex = px - dx * t, ey = py - dy * t;
    return std::sqrt(ex * ex + ey * ey);
}
// Convex polygon given counter-clockwise or clockwise; exact outside distance to the edges.
inline float SdPolygon(float x, float y, const float (*p)[2], int n)
{
    float d = 1e9f;
    bool inside = false;
    for (int i = 0, j = n - 1; i < n; j = i++) {
        d = std::min(d, SdSegment(x, y, p[j][0], p[j][1], p[i][0], p[i][1]));
        bool cross = (p[i][1] > y) != (p[j][1] > y);
        if (cross && x < (p[j][0] - p[i][0]) * (y - p[i][1]) / (p[j][1] - p[i][1]) + p[i][0]) inside = !inside;
    }
    return inside ? -d : d;
}

// ---- PNG output ----
inline bool WritePng(const std::string& path, const Image& img)
{
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!png || !info) {
        png_destroy_write_struct(&png, &info);
        std::fclose(f);
        return false;
    }
    const int channels = img.alpha ? 4 : 3;
    std::vector<uint8_t> rows((size_t)img.w * img.h * channels);
    for (int y = 0; y < img.h; ++y)
        for (int x = 0; x < img.w; ++x) {
            const Col& c = img.px[(size_t)y * img.w + x];
            uint8_t* o = &rows[((size_t)y * img.w + x) * channels];
            o[0] = (uint8_t)std::lround(Clamp01(c.r) * 255);
            o[1] = (uint8_t)std::lround(Clamp01(c.g) * 255);
            o[2] = (uint8_t)std::lround(Clamp01(c.b) * 255);
            if (img.alpha) o[3] = (uint8_t)std::lround(Clamp01(c.a) * 255);
        }
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        std::fclose(f);
        return false;
    }
    png_init_io(png, f);
    png_set_compression_level(png, 9);
    png_set_IHDR(png, info, img.w, img.h, 8, img.alpha ? PNG_COLOR_TYPE_RGBA : PNG_COLOR_TYPE_RGB,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (int y = 0; y < img.h; ++y) png_write_row(png, &rows[(size_t)y * img.w * channels]);
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return std::fclose(f) == 0;
}

// ---- Tool entry point ----
// One picture a content ID, drawn by its function.
struct Entry {
    const char* cid;
    Image (*make)();
};

// `tool OUTDIR [CID...]`: writes OUTDIR/CID as PNG for every entry (or only those named).
// Returns the exit status: 2 for usage, 1 when a file cannot be written or nothing matched.
template <size_t N>
int WriteEntries(const char* tool, const char* usage, int argc, char** argv, const Entry (&entries)[N])
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s %s\n", tool, usage);
        return 2;
    }
    const std::string dir = argv[1];
    int written = 0;
    for (const Entry& e : entries) {
        bool wanted = argc == 2;
        for (int i = 2; i < argc && !wanted; ++i) wanted = std::strcmp(argv[i], e.cid) == 0;
        if (!wanted) continue;
        const std::string path = dir + "/" + e.cid;
        if (!WritePng(path, e.make())) {
            std::fprintf(stderr, "%s: cannot write %s\n", tool, path.c_str());
            return 1;
        }
        ++written;
    }
    if (written == 0) {
        std::fprintf(stderr, "%s: nothing matched\n", tool);
        return 1;
    }
    return 0;
}

} // namespace paint
