// fontbake — the game's two bitmap fonts, baked with FreeType from the DejaVu fonts.
//
// Usage: fontbake OUTDIR LANGUAGE_FILE
// Writes TEX_FONT_GAME (+ _256, _128), TXT_FONT_GAME, TEX_FONT_ARIAL and TXT_FONT_ARIAL into
// OUTDIR. The character set is every printable ASCII and Latin-1 character, every character the
// player may type (core/charset), the Russian alphabet, the typographic quotes and dashes, and
// every character of the language file; '?' is always there.
//
// Atlas rules (the engine's font table relies on them):
//  - 2048 × 1536 (4:3, like the screen, so glyphs keep their shape), white glyphs on alpha;
//    the game font is DejaVu Sans Bold with a soft shadow baked below-right of each glyph,
//    the plain font DejaVu Sans without one.
//  - Each glyph sits in its own cell with at least 16 empty pixels on every side, and cells start
//    and end on multiples of 16 pixels, so the 256- and 128-wide copies (which are box-filtered
//    from the full atlas) still hold every glyph inside its own cell with an empty border:
//    linear filtering never reaches a neighbour.
//  - All cells of a font have one height; the pen point (origin) of every glyph lies on the
//    line's middle, 0.36 em above the baseline, so vertical centring centres the letters.
//  - Records: code, width, height, origin x, origin y, advance, 0, u, v (pixels), the space first,
//    then the glyphs by code, then the terminator record ending in -1.
//
// Output is deterministic: fixed order, no time stamps, no randomness.
//
// Depends on: FreeType, libpng, core/charset (compiled in). Host tool; does not link the engine.
#include <ft2build.h>
#include FT_FREETYPE_H
#include <png.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "core/charset.h"

namespace {

constexpr int kAtlasW = 2048, kAtlasH = 1536;
constexpr int kAlign = 16;     // one texel of the 128-wide copy
constexpr int kInset = 16;     // empty pixels round each glyph's ink

struct FontStyle {
    const char* name;          // GAME or ARIAL
    const char* file;          // DejaVu file name
    int em;                    // pixels per em
    bool shadow;
    bool variants;             // write the _256 and _128 copies
};

const FontStyle kFonts[] = {
    {"GAME", "DejaVuSans-Bold.ttf", 54, true, true},
    {"ARIAL", "DejaVuSans.ttf", 68, false, false},
};

struct Rgba {
    float r = 0, g = 0, b = 0, a = 0;
};

struct Image {
    int w = 0, h = 0;
    std::vector<Rgba> px;
    Image(int w_, int h_) : w(w_), h(h_), px((size_t)w_ * h_) {}
    Rgba& at(int x, int y) { return px[(size_t)y * w + x]; }
};

std::string FindFont(const char* file)
{
    const char* dirs[] = {"/usr/share/fonts/truetype/dejavu/", "/usr/share/fonts/dejavu/", "/usr/share/fonts/TTF/"};
    for (const char* d : dirs) {
        std::string path = std::string(d) + file;
        if (FILE* f = std::fopen(path.c_str(), "rb")) {
            std::fclose(f);
            return path;
        }
    }
    return "";
}

// Every character of a UTF-8 file (after an optional byte-order mark).
bool ReadCharacters(const char* path, std::set<uint32_t>* out)
{
    FILE* f = std::fopen(path, "rb");
    if (!f) return false;
    std::vector<uint8_t> b;
    int c;
    while ((c = std::fgetc(f)) != EOF) b.push_back((uint8_t)c);
    std::fclose(f);
    size_t i = (b.size() >= 3 && b[0] == 0xEF && b[1] == 0xBB && b[2] == 0xBF) ? 3 : 0;
    while (i < b.size()) {
        uint32_t v = b[i];
        int more = v < 0x80 ? 0 : (v & 0xE0) == 0xC0 ? 1 : (v & 0xF0) == 0xE0 ? 2 : (v & 0xF8) == 0xF0 ? 3 : -1;
        if (more < 0 || i + more >= b.size() + (more ? 0 : 1)) break;
        v &= more == 0 ? 0x7F : more == 1 ? 0x1F : more == 2 ? 0x0F : 0x07;
        for (int k = 1; k <= more; ++k) v = (v << 6) | (b[i + k] & 0x3F);
        i += 1 + more;
        if (v >= 0x20 && v <= 0xFFFF) out->insert(v);
    }
    return true;
}

std::set<uint32_t> CharacterSet(const char* languageFile)
{
    std::set<uint32_t> set;
    for (uint32_t c = 0x20; c < 0x7F; ++c) set.insert(c);
    for (uint32_t c = 0xA1; c <= 0xFF; ++c) set.insert(c);
    for (uint32_t c = 0x410; c <= 0x44F; ++c) set.insert(c);   // А..я
    for (uint32_t c = 1; c <= 0xFFFF; ++c)
        if (LANG_IsAllowedChar((char16_t)c, true)) set.insert(c);
    for (uint32_t c : {0x401u, 0x451u, 0x2013u, 0x2014u, 0x2018u, 0x2019u, 0x201Cu, 0x201Du, 0x201Eu, 0x2022u,
                       0x2026u, 0x20ACu, 0x2122u, 0x152u, 0x153u, 0x178u, 0x132u, 0x133u})
        set.insert(c);
    if (languageFile && !ReadCharacters(languageFile, &set))
        std::fprintf(stderr, "fontbake: cannot read %s; baking the fixed character set only\n", languageFile);
    set.insert('?');
    return set;
}

struct Glyph {
    uint32_t code;
    int inkW = 0, inkH = 0;         // the glyph's coverage bitmap
    int inkLeft = 0, inkTop = 0;    // bitmap position from the pen (x right, y up from the baseline)
    std::vector<uint8_t> ink;
    float advance = 0;
    // Placement in the atlas.
    int cellX = 0, cellY = 0, cellW = 0;
    int contentLeft = 0;            // ink-or-shadow left edge from the pen, pixels
};

int AlignUp(int v) { return (v + kAlign - 1) / kAlign * kAlign; }

// A 1D Gaussian kernel of the given sigma (radius 3 sigma), summing to 1.
std::vector<float> Kernel(float sigma)
{
    const int r = (int)std::ceil(sigma * 3.0f);
    std::vector<float> k(2 * r + 1);
    float sum = 0;
    for (int i = -r; i <= r; ++i) sum += k[i + r] = std::exp(-(float)(i * i) / (2.0f * sigma * sigma));
    for (float& v : k) v /= sum;
    return k;
}

bool WritePng(const std::string& path, const Image& img)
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
    std::vector<uint8_t> rows((size_t)img.w * img.h * 4);
    for (size_t i = 0; i < img.px.size(); ++i) {
        const Rgba& c = img.px[i];
        auto q = [](float v) { return (uint8_t)std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f); };
        rows[i * 4 + 0] = q(c.r);
        rows[i * 4 + 1] = q(c.g);
        rows[i * 4 + 2] = q(c.b);
        rows[i * 4 + 3] = q(c.a);
    }
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        std::fclose(f);
        return false;
    }
    png_init_io(png, f);
    png_set_compression_level(png, 9);
    png_set_IHDR(png, info, img.w, img.h, 8, PNG_COLOR_TYPE_RGBA, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (int y = 0; y < img.h; ++y) png_write_row(png, &rows[(size_t)y * img.w * 4]);
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return std::fclose(f) == 0;
}

// A smaller copy: each target texel averages a factor × factor block (colour weighted by alpha).
Image Shrink(const Image& src, int factor)
{
    Image out(src.w / factor, src.h / factor);
    for (int y = 0; y < out.h; ++y)
        for (int x = 0; x < out.w; ++x) {
            double r = 0, g = 0, b = 0, a = 0;
            for (int j = 0; j < factor; ++j)
                for (int i = 0; i < factor; ++i) {
                    const Rgba& p = src.px[(size_t)(y * factor + j) * src.w + (x * factor + i)];
                    r += p.r * p.a, g += p.g * p.a, b += p.b * p.a, a += p.a;
                }
            Rgba& o = out.at(x, y);
            const double n = (double)factor * factor;
            o.a = (float)(a / n);
            if (a > 0) o.r = (float)(r / a), o.g = (float)(g / a), o.b = (float)(b / a);
        }
    return out;
}

bool Bake(FT_Library lib, const FontStyle& style, const std::set<uint32_t>& chars, const std::string& outDir)
{
    const std::string path = FindFont(style.file);
    FT_Face face;
    if (path.empty() || FT_New_Face(lib, path.c_str(), 0, &face)) {
        std::fprintf(stderr, "fontbake: cannot open %s (install fonts-dejavu-core)\n", style.file);
        return false;
    }
    FT_Set_Pixel_Sizes(face, 0, (FT_UInt)style.em);

    // Shadow: offset below-right, blurred.
    const int shadowDx = style.shadow ? (int)std::lround(style.em * 0.05) : 0;
    const int shadowDy = style.shadow ? (int)std::lround(style.em * 0.06) : 0;
    const std::vector<float> kernel = style.shadow ? Kernel(style.em * 0.045f) : std::vector<float>{1.0f};
    const int blur = (int)(kernel.size() / 2);
    const float shadowAlpha = 0.8f;

    std::vector<Glyph> glyphs;
    int maxTop = 0, minBottom = 0;
    for (uint32_t code : chars) {
        if (code == ' ') continue;
        const FT_UInt index = FT_Get_Char_Index(face, code);
        if (index == 0) {
            std::fprintf(stderr, "fontbake: %s has no U+%04X; it will draw as '?'\n", style.file, code);
            continue;
        }
        if (FT_Load_Glyph(face, index, FT_LOAD_RENDER | FT_LOAD_TARGET_LIGHT)) continue;
        const FT_GlyphSlot s = face->glyph;
        Glyph g;
        g.code = code;
        g.inkW = (int)s->bitmap.width;
        g.inkH = (int)s->bitmap.rows;
        g.inkLeft = s->bitmap_left;
        g.inkTop = s->bitmap_top;
        g.advance = (float)s->linearHoriAdvance / 65536.0f;
        g.ink.resize((size_t)g.inkW * g.inkH);
        for (int y = 0; y < g.inkH; ++y)
            std::memcpy(&g.ink[(size_t)y * g.inkW], s->bitmap.buffer + (ptrdiff_t)y * s->bitmap.pitch, (size_t)g.inkW);
        maxTop = std::max(maxTop, g.inkTop + blur);
        minBottom = std::min(minBottom, g.inkTop - g.inkH - shadowDy - blur);
        glyphs.push_back(std::move(g));
    }
    FT_Load_Char(face, ' ', FT_LOAD_TARGET_LIGHT);
    const float spaceAdvance = (float)face->glyph->linearHoriAdvance / 65536.0f;

    // One cell height for the font; the baseline sits maxTop + inset below the cell's top.
    const int cellH = AlignUp(maxTop - minBottom + 2 * kInset);
    const int baseline = kInset + maxTop;
    const float originY = (float)baseline - 0.36f * (float)style.em;

    // Place the cells row by row in code order.
    int x = 0, y = 0;
    for (Glyph& g : glyphs) {
        g.contentLeft = std::min(g.inkLeft, g.inkLeft + shadowDx - blur);
        const int contentRight = std::max(g.inkLeft + g.inkW, g.inkLeft + g.inkW + shadowDx + blur);
        g.cellW = AlignUp(contentRight - g.contentLeft + 2 * kInset);
        if (x + g.cellW > kAtlasW) x = 0, y += cellH;
        if (y + cellH > kAtlasH) {
            std::fprintf(stderr, "fontbake: %s: %zu glyphs do not fit a %dx%d atlas at %d px\n", style.name,
                         glyphs.size(), kAtlasW, kAtlasH, style.em);
            FT_Done_Face(face);
            return false;
        }
        g.cellX = x, g.cellY = y;
        x += g.cellW;
    }

    // Paint: coverage, then the shadow under it.
    Image atlas(kAtlasW, kAtlasH);
    if (!style.shadow)
        for (Rgba& p : atlas.px) p.r = p.g = p.b = 1.0f;   // white everywhere: edges filter to white
    for (const Glyph& g : glyphs) {
        const int ox = g.cellX + kInset - g.contentLeft;   // pen x in the atlas
        const int oy = g.cellY + baseline;                 // baseline y in the atlas
        std::vector<float> cover((size_t)g.cellW * cellH, 0.0f);
        for (int j = 0; j < g.inkH; ++j)
            for (int i = 0; i < g.inkW; ++i) {
                const int cx = ox - g.cellX + g.inkLeft + i, cy = oy - g.cellY - g.inkTop + j;
                cover[(size_t)cy * g.cellW + cx] = g.ink[(size_t)j * g.inkW + i] / 255.0f;
            }
        std::vector<float> shadow((size_t)g.cellW * cellH, 0.0f);
        if (style.shadow) {
            std::vector<float> tmp(shadow.size(), 0.0f);
            for (int cy = 0; cy < cellH; ++cy)   // shifted, blurred across
                for (int cx = 0; cx < g.cellW; ++cx) {
                    float s = 0;
                    for (int k = -blur; k <= blur; ++k) {
                        const int sx = cx - shadowDx + k, sy = cy - shadowDy;
                        if (sx >= 0 && sx < g.cellW && sy >= 0 && sy < cellH) s += kernel[k + blur] * cover[(size_t)sy * g.cellW + sx];
                    }
                    tmp[(size_t)cy * g.cellW + cx] = s;
                }
            for (int cy = 0; cy < cellH; ++cy)   // blurred down
                for (int cx = 0; cx < g.cellW; ++cx) {
                    float s = 0;
                    for (int k = -blur; k <= blur; ++k) {
                        const int sy = cy + k;
                        if (sy >= 0 && sy < cellH) s += kernel[k + blur] * tmp[(size_t)sy * g.cellW + cx];
                    }
                    shadow[(size_t)cy * g.cellW + cx] = s * shadowAlpha;
                }
        }
        for (int cy = 0; cy < cellH; ++cy)
            for (int cx = 0; cx < g.cellW; ++cx) {
                const float a = cover[(size_t)cy * g.cellW + cx], s = shadow[(size_t)cy * g.cellW + cx];
                const float total = a + s * (1.0f - a);
                Rgba& p = atlas.at(g.cellX + cx, g.cellY + cy);
                p.a = total;
                if (style.shadow) p.r = p.g = p.b = total > 0 ? a / total : 0.0f;
            }
    }

    // The definition.
    std::string def;
    char line[160];
    std::snprintf(line, sizeof line, "32,0,0,0,0,%.2f,0,0,0\n", spaceAdvance);
    def += line;
    for (const Glyph& g : glyphs) {
        std::snprintf(line, sizeof line, "%u,%d,%d,%d,%.2f,%.2f,0,%d,%d\n", g.code, g.cellW, cellH,
                      kInset - g.contentLeft, originY, g.advance, g.cellX, g.cellY);
        def += line;
    }
    def += "0,0,0,0,0,0,0,0,-1\n";

    const std::string tex = outDir + "/TEX_FONT_" + style.name;
    const std::string txt = outDir + "/TXT_FONT_" + style.name;
    bool ok = WritePng(tex, atlas);
    if (style.variants) {
        ok = ok && WritePng(tex + "_256", Shrink(atlas, kAtlasW / 256));
        ok = ok && WritePng(tex + "_128", Shrink(atlas, kAtlasW / 128));
    }
    if (FILE* f = std::fopen(txt.c_str(), "wb")) {
        ok = std::fwrite(def.data(), 1, def.size(), f) == def.size() && ok;
        ok = std::fclose(f) == 0 && ok;
    } else {
        ok = false;
    }
    std::printf("fontbake: %s: %zu glyphs, em %d px, cells %d px high, rows used %d of %d; line %.5f of the atlas height\n",
                style.name, glyphs.size() + 1, style.em, cellH, y / cellH + 1, kAtlasH / cellH,
                (face->size->metrics.height / 64.0) / kAtlasH);
    FT_Done_Face(face);
    if (!ok) std::fprintf(stderr, "fontbake: cannot write %s\n", tex.c_str());
    return ok;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: fontbake OUTDIR [LANGUAGE_FILE]\n");
        return 2;
    }
    FT_Library lib;
    if (FT_Init_FreeType(&lib)) {
        std::fprintf(stderr, "fontbake: FreeType did not start\n");
        return 1;
    }
    const std::set<uint32_t> chars = CharacterSet(argc > 2 ? argv[2] : nullptr);
    bool ok = true;
    for (const FontStyle& style : kFonts) ok = Bake(lib, style, chars, argv[1]) && ok;
    FT_Done_FreeType(lib);
    return ok ? 0 : 1;
}
