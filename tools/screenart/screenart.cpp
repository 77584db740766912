// screenart — the pictures of the screens around play: the title's turning background, the
// backdrop behind mode changes, the loading screen and its bar, and the pointer hint.
//
// Usage: screenart OUTDIR [CID...]. Writes one PNG per content ID (no extension) into OUTDIR, all
// of them when no CID is given. Drawn in code from signed distances and seeded periodic noise, so
// two runs give byte-identical files; the tiled pictures wrap seamlessly.
// Depends on: libpng (through tools/paint).
#include <cstring>
#include <string>

#include "paint/paint.h"

using namespace paint;

namespace {

// The block colours and their symbols, as the blocks show them.
struct BlockLook { Col base; int symbol; };   // 0 circle, 1 triangle, 2 square, 3 diamond, 4 star
const BlockLook kBlocks[5] = {
    {{0.86f, 0.12f, 0.10f, 1}, 0}, {{0.12f, 0.70f, 0.18f, 1}, 1}, {{0.12f, 0.36f, 0.90f, 1}, 2},
    {{0.58f, 0.18f, 0.82f, 1}, 3}, {{0.96f, 0.80f, 0.10f, 1}, 4},
};

// Signed distance of a block's symbol, centred at (cx, cy), of radius r (pixels).
float SdSymbol(int symbol, float x, float y, float cx, float cy, float r)
{
    const float dx = x - cx, dy = y - cy;
    switch (symbol) {
    case 0: return std::sqrt(dx * dx + dy * dy) - r;
    case 1: {
        const float tri[3][2] = {{cx, cy - r}, {cx + r * 0.95f, cy + r * 0.7f}, {cx - r * 0.95f, cy + r * 0.7f}};
        return SdPolygon(x, y, tri, 3);
    }
    case 2: return SdRoundBox(x, y, cx, cy, r * 0.8f, r * 0.8f, r * 0.1f);
    case 3: return (std::fabs(dx) + std::fabs(dy) - r) * 0.7071f;
    default: {
        float star[10][2];
        for (int i = 0; i < 10; ++i) {
            const float a = -kPi / 2 + i * kPi / 5, rr = (i % 2) ? r * 0.45f : r * 1.05f;
            star[i][0] = cx + std::cos(a) * rr;
            star[i][1] = cy + std::sin(a) * rr;
        }
        return SdPolygon(x, y, star, 10);
    }
    }
}

// One bevelled block face seen from the front: base colour, lighter bevel, darker edge and its
// embossed symbol, with a soft shadow below.
void DrawBlock(Image& img, const BlockLook& look, float cx, float cy, float half)
{
    const int x0 = std::max(0, (int)(cx - half * 1.4f)), x1 = std::min(img.w, (int)(cx + half * 1.4f));
    const int y0 = std::max(0, (int)(cy - half * 1.4f)), y1 = std::min(img.h, (int)(cy + half * 1.6f));
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) {
            const float sx = x + 0.5f, sy = y + 0.5f;
            Col& c = img.at(x, y);
            const float shadow = SdRoundBox(sx, sy, cx + half * 0.08f, cy + half * 0.16f, half, half, half * 0.18f);
            Over(c, {0, 0, 0, 0.55f}, Cover(shadow, half * 0.25f));
            const float d = SdRoundBox(sx, sy, cx, cy, half, half, half * 0.14f);
            if (d > 1.0f) continue;
            // Bevel: lighter towards the top left, darker towards the bottom right edge.
            const float inner = SdRoundBox(sx, sy, cx, cy, half * 0.80f, half * 0.80f, half * 0.08f);
            const float bevel = Smooth(0.0f, half * 0.2f, -d) * (inner > 0 ? 1.0f : 0.0f);
            const float light = ((sx - cx) * -0.6f + (sy - cy) * -0.8f) / half;
            Col face = look.base;
            const float shade = 1.0f + (inner > 0 ? 0.45f * light : 0.12f * (cy - sy) / half);
            face.r *= shade; face.g *= shade; face.b *= shade;
            face = Mix(face, look.base, 1.0f - bevel * 0.5f);
            Over(c, face, Cover(d));
            const float edge = Clamp01(1.0f - std::fabs(d + 1.5f) / 2.0f);
            Over(c, {0, 0, 0, 0.5f}, edge);
            // The symbol, embossed: a lighter shape with a dark lower-right rim.
            const float sr = half * 0.45f;
            Over(c, {0, 0, 0, 0.35f}, Cover(SdSymbol(look.symbol, sx - 2, sy - 2, cx, cy, sr), 1.5f));
            Col sym = Mix(look.base, {1, 1, 1, 1}, 0.55f);
            Over(c, sym, Cover(SdSymbol(look.symbol, sx, sy, cx, cy, sr)));
        }
}

// A swirling, tileable nebula in the arena's blues with violet and teal streaks: the title's
// three turning layers multiply and add copies of it, so it must wrap without a seam.
Image MakeTitle()
{
    Image img(256, 256, false);
    for (int y = 0; y < img.h; ++y)
        for (int x = 0; x < img.w; ++x) {
            const float u = (x + 0.5f) / img.w, v = (y + 0.5f) / img.h;
            const float wu = Fbm(u, v, 3, 4, 11) - 0.5f, wv = Fbm(u, v, 3, 4, 12) - 0.5f;
            const float n = Fbm(u + 0.35f * wu, v + 0.35f * wv, 4, 5, 13);
            const float streak = std::pow(Clamp01(1.0f - std::fabs(n - 0.52f) * 7.0f), 3.0f);
            const float tint = Fbm(u, v, 2, 3, 14);
            // Bright: the title draws it at a third of its brightness and darkens it further.
            Col c = Mix({0.12f, 0.18f, 0.42f, 1}, {0.36f, 0.62f, 1.0f, 1}, Smooth(0.3f, 0.75f, n));
            c = Mix(c, Mix(Col{0.85f, 0.45f, 1.0f, 1}, Col{0.25f, 1.0f, 0.95f, 1}, tint), streak * 0.85f);
            const float glint = std::pow(Clamp01(Noise(u, v, 64, 15) - 0.93f) * 14.0f, 2.0f);
            c.r += glint * 0.6f; c.g += glint * 0.7f; c.b += glint * 0.8f;
            img.at(x, y) = c;
        }
    return img;
}

// A dark, tileable wall of slate panels with fine seams, drifting behind mode changes.
Image MakeTitleBack()
{
    Image img(256, 256, false);
    for (int y = 0; y < img.h; ++y)
        for (int x = 0; x < img.w; ++x) {
            const float u = (x + 0.5f) / img.w, v = (y + 0.5f) / img.h;
            const float grain = Fbm(u, v, 8, 4, 21);
            Col c = Mix({0.14f, 0.16f, 0.20f, 1}, {0.30f, 0.33f, 0.40f, 1}, grain);
            // Four panels a side, each with a lit top-left and a dark bottom-right seam.
            const float pu = std::fmod(u * 4.0f, 1.0f), pv = std::fmod(v * 4.0f, 1.0f);
            const float seam = std::min(std::min(pu, 1 - pu), std::min(pv, 1 - pv)) * 64.0f;
            if (seam < 1.5f) {
                const float k = (pu < 0.5f && pu < pv) || (pv < 0.5f && pv < pu) ? 1.35f : 0.45f;
                c.r *= k; c.g *= k; c.b *= k;
            }
            img.at(x, y) = c;
        }
    return img;
}

// A picture drawn at the screen's 4:3 shape, stretched onto a square texture (bilinear), so it
// shows undistorted when drawn over the whole screen.
Image ToSquare(const Image& src)
{
    Image out(src.w, src.w, src.alpha);
    for (int y = 0; y < out.h; ++y)
        for (int x = 0; x < out.w; ++x) {
            const float fy = std::max(0.0f, (y + 0.5f) * src.h / out.h - 0.5f);
            const int y0 = std::min((int)fy, src.h - 1), y1 = std::min(y0 + 1, src.h - 1);
            out.at(x, y) = Mix(src.px[(size_t)y0 * src.w + x], src.px[(size_t)y1 * src.w + x], fy - y0);
        }
    return out;
}

// The loading screen: a deep blue vignette with the five blocks in a row above the bar.
Image MakeLoadingBack()
{
    Image img(1024, 768, false);
    for (int y = 0; y < img.h; ++y)
        for (int x = 0; x < img.w; ++x) {
            const float u = (x + 0.5f) / img.w, v = (y + 0.5f) / img.h;
            const float du = u - 0.5f, dv = (v - 0.45f) * 0.75f;
            const float glow = std::exp(-(du * du + dv * dv) * 5.0f);
            const float grain = Fbm(u, v, 16, 3, 31) - 0.5f;
            Col c = Mix({0.01f, 0.015f, 0.04f, 1}, {0.10f, 0.16f, 0.32f, 1}, glow);
            c.r += grain * 0.02f; c.g += grain * 0.02f; c.b += grain * 0.03f;
            img.at(x, y) = c;
        }
    const float half = 46.0f, gap = 128.0f;
    for (int i = 0; i < 5; ++i) DrawBlock(img, kBlocks[i], 512.0f + (i - 2) * gap, 300.0f, half);
    return ToSquare(img);
}

// The loading bar: the empty trough in the upper half, the full glowing bar in the lower half.
Image MakeLoadingBar()
{
    Image img(256, 64, true);
    for (int y = 0; y < img.h; ++y)
        for (int x = 0; x < img.w; ++x) {
            const float sx = x + 0.5f, sy = (y % 32) + 0.5f;
            const bool full = y >= 32;
            Col& c = img.at(x, y);
            const float d = SdRoundBox(sx, sy, 128, 16, 122, 10, 9);
            if (!full) {
                Over(c, {0.05f, 0.07f, 0.12f, 0.85f}, Cover(d));
                Over(c, {0.72f, 0.80f, 0.90f, 0.9f}, Clamp01(1.0f - std::fabs(d + 0.5f)));
            } else {
                const float t = Clamp01((sy - 6) / 20);
                Col fill = Mix({1.0f, 0.86f, 0.42f, 1}, {0.86f, 0.42f, 0.06f, 1}, t);
                const float shine = Smooth(0.0f, 3.0f, 12.0f - sy) * 0.35f;
                fill = Mix(fill, {1, 1, 1, 1}, shine);
                Over(c, fill, Cover(d));
                Over(c, {1.0f, 0.95f, 0.75f, 1.0f}, Clamp01(1.0f - std::fabs(d + 0.5f)));
            }
        }
    return img;
}

// The five blocks in a row on a clear background, for the title under the game's name.
Image MakeTitleBlocks()
{
    Image img(512, 128, true);
    for (int i = 0; i < 5; ++i) DrawBlock(img, kBlocks[i], 56.0f + i * 100.0f, 60.0f, 38.0f);
    return img;
}

// A white arrow along a segment, with a dark rim, for the instructions' pictures.
void DrawArrow(Image& img, float x0, float y0, float x1, float y1, float width)
{
    const float len = std::hypot(x1 - x0, y1 - y0), ux = (x1 - x0) / len, uy = (y1 - y0) / len;
    const float hx = x1 - ux * width * 2.2f, hy = y1 - uy * width * 2.2f;
    const float head[3][2] = {{x1, y1}, {hx - uy * width * 1.6f, hy + ux * width * 1.6f},
                              {hx + uy * width * 1.6f, hy - ux * width * 1.6f}};
    for (int y = 0; y < img.h; ++y)
        for (int x = 0; x < img.w; ++x) {
            const float sx = x + 0.5f, sy = y + 0.5f;
            const float d = std::min(SdSegment(sx, sy, x0, y0, hx, hy) - width * 0.5f,
                                     SdPolygon(sx, sy, head, 3));
            Over(img.at(x, y), {0, 0, 0, 0.7f}, Cover(d - 2.0f, 1.5f));
            Over(img.at(x, y), {1, 1, 1, 1}, Cover(d));
        }
}

// The instructions' pictures, four cells of 128 × 128 side by side: a block dragged one cell,
// a block climbing onto its neighbour, a group of four of one colour, and a stack too high.
Image MakeInstructions()
{
    Image img(512, 128, true);
    // 1: drag.
    DrawBlock(img, kBlocks[0], 40, 74, 22);
    DrawArrow(img, 62, 74, 112, 74, 8);
    // 2: climb onto a neighbour.
    DrawBlock(img, kBlocks[2], 128 + 82, 96, 22);
    DrawBlock(img, kBlocks[4], 128 + 38, 96, 22);
    DrawArrow(img, 128 + 38, 66, 128 + 80, 40, 7);
    // 3: four of a colour in touch vanish.
    for (int i = 0; i < 3; ++i) DrawBlock(img, kBlocks[1], 256 + 24 + i * 40, 96, 19);
    DrawBlock(img, kBlocks[1], 256 + 104, 56, 19);
    for (int k = 0; k < 6; ++k) {
        const float a = k * kPi / 3, cx = 256 + 100 + std::cos(a) * 28, cy = 30 + std::sin(a) * 12;
        for (int y = 0; y < 128; ++y)
            for (int x = 256; x < 384; ++x) {
                const float d = std::hypot(x + 0.5f - cx, y + 0.5f - cy);
                Over(img.at(x, y), {1.0f, 0.95f, 0.6f, 1}, Clamp01(1.0f - d / 5.0f));
            }
    }
    // 4: a column ten high: the warning line.
    for (int i = 0; i < 5; ++i) DrawBlock(img, kBlocks[(i + 3) % 5], 384 + 64, 110 - i * 21, 10);
    for (int y = 14; y < 20; ++y)
        for (int x = 384 + 16; x < 384 + 112; ++x) Over(img.at(x, y), {0.95f, 0.15f, 0.1f, 1}, 1.0f);
    return img;
}

// The pointer hint: a white arrow head pointing right on a soft shaft, alpha-blended; the hint
// tints it and turns it towards each way a held block may go.
Image MakePointer()
{
    Image img(64, 64, true);
    const float head[3][2] = {{30, 12}, {58, 32}, {30, 52}};
    for (int y = 0; y < img.h; ++y)
        for (int x = 0; x < img.w; ++x) {
            const float sx = x + 0.5f, sy = y + 0.5f;
            const float d = std::min(SdPolygon(sx, sy, head, 3) - 2.0f,
                                     SdRoundBox(sx, sy, 19, 32, 13, 6, 5));
            img.at(x, y) = {1, 1, 1, Cover(d, 1.5f)};
        }
    return img;
}

const Entry kEntries[] = {
    {"TEX_TITLE01", MakeTitle},          {"TEX_TITLEBACK", MakeTitleBack},
    {"TEX_LOADINGBACK", MakeLoadingBack}, {"TEX_LOADINGBAR", MakeLoadingBar},
    {"TEX_POINTER", MakePointer},        {"TEX_TITLEBLOCKS", MakeTitleBlocks},
    {"TEX_INS01", MakeInstructions},
};

} // namespace

int main(int argc, char** argv)
{
    return WriteEntries("screenart", "OUTDIR [CID...]", argc, argv, kEntries);
}
