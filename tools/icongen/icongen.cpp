// icongen — the game's icon: a small stack of the game's own coloured blocks, drawn from their
// block textures (the TEX_COLOR entries modeltex paints) as bevelled cubes in an isometric view.
//
//   icongen CONTENT_DIR OUT_DIR
//
// Writes OUT_DIR/hicolor/<n>x<n>/apps/zandor.png for n = 48, 128, 256 (the desktop's icon theme
// sizes, transparent background) and OUT_DIR/window_icon.cpp, the same picture at 64 × 64 as a
// table of ARGB pixels the program hands to its window. Every size is drawn on its own, four by
// four samples a pixel, so the small ones stay sharp instead of being shrunk from the large one.
//
// Depends on: libpng (simplified API; no time stamps are written, so the output is reproducible).
// Limits: the textures must be RGB or RGBA PNGs of at most 4096 × 4096 pixels.
#include <png.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace {

constexpr int kSamples = 4;            // per pixel along each axis
constexpr int kWindowIconSize = 64;
constexpr int kThemeSizes[] = {48, 128, 256};
constexpr int kMaxTexture = 4096;

struct Rgba {
    float r = 0, g = 0, b = 0, a = 0;
};

struct Texture {
    int w = 0, h = 0;
    std::vector<uint8_t> rgba;
};

bool ReadTexture(const std::string& path, Texture* out)
{
    png_image img{};
    img.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&img, path.c_str())) {
        fprintf(stderr, "icongen: cannot read %s: %s\n", path.c_str(), img.message);
        return false;
    }
    if (img.width == 0 || img.height == 0 || img.width > kMaxTexture || img.height > kMaxTexture) {
        fprintf(stderr, "icongen: %s is %ux%u, not a block texture\n", path.c_str(), img.width, img.height);
        png_image_free(&img);
        return false;
    }
    img.format = PNG_FORMAT_RGBA;
    out->w = (int)img.width;
    out->h = (int)img.height;
    out->rgba.assign(PNG_IMAGE_SIZE(img), 0);
    if (!png_image_finish_read(&img, nullptr, out->rgba.data(), 0, nullptr)) {
        fprintf(stderr, "icongen: cannot decode %s: %s\n", path.c_str(), img.message);
        return false;
    }
    return true;
}

// Bilinear sample at face coordinates (u, v) in [0, 1].
Rgba Sample(const Texture& t, float u, float v)
{
    float x = u * t.w - 0.5f, y = v * t.h - 0.5f;
    int x0 = (int)std::floor(x), y0 = (int)std::floor(y);
    float fx = x - x0, fy = y - y0;
    auto at = [&](int xi, int yi) {
        xi = std::clamp(xi, 0, t.w - 1);
        yi = std::clamp(yi, 0, t.h - 1);
        const uint8_t* p = &t.rgba[((size_t)yi * t.w + xi) * 4];
        return Rgba{p[0] / 255.0f, p[1] / 255.0f, p[2] / 255.0f, 1.0f};
    };
    Rgba a = at(x0, y0), b = at(x0 + 1, y0), c = at(x0, y0 + 1), d = at(x0 + 1, y0 + 1);
    auto lerp = [](Rgba p, Rgba q, float s) {
        return Rgba{p.r + (q.r - p.r) * s, p.g + (q.g - p.g) * s, p.b + (q.b - p.b) * s, 1.0f};
    };
    return lerp(lerp(a, b, fx), lerp(c, d, fx), fy);
}

// The stack: three blocks of one colour about to make a group with the fourth of another colour
// standing on them, as on the board. Cells are (x, y, layer); families 1 red ... 5 yellow.
struct Block {
    int x, y, z, family;
};
constexpr Block kStack[] = {
    {0, 0, 0, 3}, {1, 0, 0, 1}, {0, 1, 0, 5}, {1, 1, 0, 3}, {0, 0, 1, 1},
};

// Isometric view from the +x, +y, +z corner: screen x to the right, screen y down.
struct Vec2 {
    float x, y;
};
Vec2 Project(float x, float y, float z)
{
    const float c = 0.8660254f;   // cos 30°
    return {(x - y) * c, (x + y) * 0.5f - z};
}

struct Face {
    float ox, oy, oz;         // corner at texture (0, 0)
    float ux, uy, uz;         // texture u axis (one cube edge)
    float vx, vy, vz;         // texture v axis
    float shade;
};

// The three faces the view sees: the top, the +y side (left on screen), the +x side (right).
void CubeFaces(const Block& b, Face out[3])
{
    float x = (float)b.x, y = (float)b.y, z = (float)b.z;
    out[0] = {x, y, z + 1, 1, 0, 0, 0, 1, 0, 1.06f};
    out[1] = {x, y + 1, z + 1, 1, 0, 0, 0, 0, -1, 0.80f};
    out[2] = {x + 1, y + 1, z + 1, 0, -1, 0, 0, 0, -1, 0.60f};
}

struct Canvas {
    int size = 0;                 // pixels of the output; sampled kSamples² times each
    std::vector<Rgba> px;         // premultiplied, size² entries
};

// Draws the stack into a canvas of size × size pixels, fitted with a small margin.
Canvas Draw(const Texture* textures, int size)
{
    float minX = 1e9f, minY = 1e9f, maxX = -1e9f, maxY = -1e9f;
    for (const Block& b : kStack)
        for (int c = 0; c < 8; c++) {
            Vec2 p = Project((float)(b.x + (c & 1)), (float)(b.y + ((c >> 1) & 1)), (float)(b.z + ((c >> 2) & 1)));
            minX = std::min(minX, p.x);
            maxX = std::max(maxX, p.x);
            minY = std::min(minY, p.y);
            maxY = std::max(maxY, p.y);
        }
    const float margin = size * 0.04f;
    const float scale = (size - 2 * margin) / std::max(maxX - minX, maxY - minY);
    const float offX = (size - (maxX - minX) * scale) * 0.5f - minX * scale;
    const float offY = (size - (maxY - minY) * scale) * 0.5f - minY * scale;

    // Nearer blocks are drawn later: unit cubes in this view never overlap out of this order.
    std::vector<Block> order(std::begin(kStack), std::end(kStack));
    std::stable_sort(order.begin(), order.end(),
                     [](const Block& a, const Block& b) { return a.x + a.y + a.z < b.x + b.y + b.z; });

    const int n = size * kSamples;
    std::vector<Rgba> fine((size_t)n * n);
    for (const Block& b : order) {
        Face faces[3];
        CubeFaces(b, faces);
        for (const Face& f : faces) {
            Vec2 o = Project(f.ox, f.oy, f.oz);
            Vec2 u = Project(f.ox + f.ux, f.oy + f.uy, f.oz + f.uz);
            Vec2 v = Project(f.ox + f.vx, f.oy + f.vy, f.oz + f.vz);
            float Ox = o.x * scale + offX, Oy = o.y * scale + offY;
            float Ux = (u.x - o.x) * scale, Uy = (u.y - o.y) * scale;
            float Vx = (v.x - o.x) * scale, Vy = (v.y - o.y) * scale;
            float det = Ux * Vy - Uy * Vx;
            if (std::fabs(det) < 1e-6f) continue;
            for (int sy = 0; sy < n; sy++)
                for (int sx = 0; sx < n; sx++) {
                    float px = (sx + 0.5f) / kSamples - Ox, py = (sy + 0.5f) / kSamples - Oy;
                    float a = (px * Vy - py * Vx) / det;
                    float c = (Ux * py - Uy * px) / det;
                    if (a < 0 || a >= 1 || c < 0 || c >= 1) continue;
                    Rgba t = Sample(textures[b.family], a, c);
                    fine[(size_t)sy * n + sx] = {std::min(1.0f, t.r * f.shade), std::min(1.0f, t.g * f.shade),
                                                 std::min(1.0f, t.b * f.shade), 1.0f};
                }
        }
    }

    Canvas out;
    out.size = size;
    out.px.resize((size_t)size * size);
    for (int y = 0; y < size; y++)
        for (int x = 0; x < size; x++) {
            Rgba sum;
            for (int j = 0; j < kSamples; j++)
                for (int i = 0; i < kSamples; i++) {
                    const Rgba& s = fine[(size_t)(y * kSamples + j) * n + (x * kSamples + i)];
                    sum.r += s.r * s.a;
                    sum.g += s.g * s.a;
                    sum.b += s.b * s.a;
                    sum.a += s.a;
                }
            const float k = 1.0f / (kSamples * kSamples);
            out.px[(size_t)y * size + x] = {sum.r * k, sum.g * k, sum.b * k, sum.a * k};
        }
    return out;
}

uint8_t Byte(float v) { return (uint8_t)std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f); }

// Straight (not premultiplied) RGBA bytes of a pixel.
void Straight(const Rgba& p, uint8_t out[4])
{
    float inv = p.a > 0 ? 1.0f / p.a : 0.0f;
    out[0] = Byte(p.r * inv);
    out[1] = Byte(p.g * inv);
    out[2] = Byte(p.b * inv);
    out[3] = Byte(p.a);
}

bool MakeDirs(const std::string& path)
{
    for (size_t i = 1; i <= path.size(); i++) {
        if (i < path.size() && path[i] != '/') continue;
        std::string part = path.substr(0, i);
        if (mkdir(part.c_str(), 0755) != 0) {
            struct stat st;
            if (stat(part.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return false;
        }
    }
    return true;
}

bool WritePng(const Canvas& c, const std::string& path)
{
    std::vector<uint8_t> bytes((size_t)c.size * c.size * 4);
    for (size_t i = 0; i < c.px.size(); i++) Straight(c.px[i], &bytes[i * 4]);
    png_image img{};
    img.version = PNG_IMAGE_VERSION;
    img.width = (png_uint_32)c.size;
    img.height = (png_uint_32)c.size;
    img.format = PNG_FORMAT_RGBA;
    if (!png_image_write_to_file(&img, path.c_str(), 0, bytes.data(), 0, nullptr)) {
        fprintf(stderr, "icongen: cannot write %s: %s\n", path.c_str(), img.message);
        return false;
    }
    return true;
}

bool WriteWindowIcon(const Canvas& c, const std::string& path)
{
    std::string tmp = path + ".tmp";
    FILE* f = fopen(tmp.c_str(), "w");
    if (!f) {
        fprintf(stderr, "icongen: cannot write %s\n", tmp.c_str());
        return false;
    }
    fprintf(f, "// Generated by tools/icongen from the block textures; do not edit.\n");
    fprintf(f, "// The window icon: %d x %d pixels, 0xAARRGGBB, straight alpha, rows top to bottom.\n", c.size, c.size);
    fprintf(f, "#include <cstdint>\n\n");
    fprintf(f, "extern const int APP_WindowIconSize = %d;\n", c.size);
    fprintf(f, "extern const uint32_t APP_WindowIconArgb[] = {\n");
    for (size_t i = 0; i < c.px.size(); i++) {
        uint8_t s[4];
        Straight(c.px[i], s);
        uint32_t argb = (uint32_t)s[3] << 24 | (uint32_t)s[0] << 16 | (uint32_t)s[1] << 8 | s[2];
        fprintf(f, "%s0x%08X,%s", i % 8 == 0 ? "    " : "", argb, i % 8 == 7 ? "\n" : " ");
    }
    fprintf(f, "};\n");
    bool ok = fclose(f) == 0;
    if (!ok || rename(tmp.c_str(), path.c_str()) != 0) {
        fprintf(stderr, "icongen: cannot write %s\n", path.c_str());
        return false;
    }
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 3) {
        fprintf(stderr, "usage: icongen CONTENT_DIR OUT_DIR\n");
        return 2;
    }
    const std::string content = argv[1], outDir = argv[2];
    Texture textures[6];
    for (const Block& b : kStack) {
        Texture& t = textures[b.family];
        if (!t.rgba.empty()) continue;
        char cid[32];
        snprintf(cid, sizeof cid, "TEX_COLOR%02d", b.family);
        if (!ReadTexture(content + "/" + cid, &t)) return 1;
    }
    for (int size : kThemeSizes) {
        std::string dir = outDir + "/hicolor/" + std::to_string(size) + "x" + std::to_string(size) + "/apps";
        if (!MakeDirs(dir)) {
            fprintf(stderr, "icongen: cannot make %s\n", dir.c_str());
            return 1;
        }
        if (!WritePng(Draw(textures, size), dir + "/zandor.png")) return 1;
    }
    return WriteWindowIcon(Draw(textures, kWindowIconSize), outDir + "/window_icon.cpp") ? 0 : 1;
}
