// splashart — the start-up splash pictures: the engine card shown first, the maker's logo cut
// into the ten pieces that assemble on the maker page, that page's backdrop, and the game's
// title card shown last.
//
// Usage: splashart OUTDIR [CID...] writes one PNG per content ID (no extension) into OUTDIR, all
// of them when no CID is given. splashart --page prints the maker page's piece lines (places
// and texture cells) for content/PAG_TAGLUMSPLASH, which must match the sheet drawn here.
// Everything is drawn from signed distances at 1024 × 768 (the pieces at the size they show on
// such a screen), so two runs give byte-identical files.
// Depends on: libpng (through tools/paint).
#include <cstring>
#include <string>
#include <vector>

#include "paint/paint.h"

using namespace paint;

namespace {

constexpr int kW = 1024, kH = 768;        // the screen the pictures are drawn for
constexpr int kSheetW = 1024, kSheetH = 512;

// ---- A geometric stroke alphabet: centre lines in a box of cap height 1, y down ----

struct Stroke {
    bool arc;
    float a, b, c, d;       // segment: x0 y0 x1 y1; arc: centre x y, radius, unused
    float from, to;         // arc: angles in degrees, clockwise on screen, from < to
};
struct Glyph { char ch; float width; std::vector<Stroke> strokes; };

Stroke Seg(float x0, float y0, float x1, float y1) { return {false, x0, y0, x1, y1, 0, 0}; }
Stroke Arc(float cx, float cy, float r, float from, float to) { return {true, cx, cy, r, 0, from, to}; }

const std::vector<Glyph>& Alphabet()
{
    static const std::vector<Glyph> glyphs = {
        {'A', 0.9f, {Seg(0, 1, 0.45f, 0), Seg(0.45f, 0, 0.9f, 1), Seg(0.2f, 0.64f, 0.7f, 0.64f)}},
        {'D', 0.8f, {Seg(0, 0, 0, 1), Seg(0, 0, 0.3f, 0), Seg(0, 1, 0.3f, 1), Arc(0.3f, 0.5f, 0.5f, -90, 90)}},
        {'E', 0.62f, {Seg(0, 0, 0, 1), Seg(0, 0, 0.62f, 0), Seg(0, 0.5f, 0.52f, 0.5f), Seg(0, 1, 0.62f, 1)}},
        {'G', 1.0f, {Arc(0.5f, 0.5f, 0.5f, 0, 318), Seg(0.56f, 0.5f, 1.0f, 0.5f)}},
        {'I', 0.0f, {Seg(0, 0, 0, 1)}},
        {'L', 0.62f, {Seg(0, 0, 0, 1), Seg(0, 1, 0.62f, 1)}},
        {'M', 1.0f, {Seg(0, 1, 0, 0), Seg(0, 0, 0.5f, 0.62f), Seg(0.5f, 0.62f, 1, 0), Seg(1, 0, 1, 1)}},
        {'N', 0.8f, {Seg(0, 1, 0, 0), Seg(0, 0, 0.8f, 1), Seg(0.8f, 1, 0.8f, 0)}},
        {'O', 1.0f, {Arc(0.5f, 0.5f, 0.5f, 0, 360)}},
        {'R', 0.72f, {Seg(0, 1, 0, 0), Seg(0, 0, 0.42f, 0), Seg(0, 0.56f, 0.42f, 0.56f),
                      Arc(0.42f, 0.28f, 0.28f, -90, 90), Seg(0.36f, 0.56f, 0.72f, 1)}},
        {'S', 0.56f, {Arc(0.28f, 0.25f, 0.25f, 90, 335), Arc(0.28f, 0.75f, 0.25f, -90, 155)}},
        {'T', 0.8f, {Seg(0, 0, 0.8f, 0), Seg(0.4f, 0, 0.4f, 1)}},
        {'U', 0.8f, {Seg(0, 0, 0, 0.6f), Seg(0.8f, 0, 0.8f, 0.6f), Arc(0.4f, 0.6f, 0.4f, 0, 180)}},
        {'Z', 0.78f, {Seg(0, 0, 0.78f, 0), Seg(0.78f, 0, 0, 1), Seg(0, 1, 0.78f, 1)}},
    };
    return glyphs;
}

const Glyph* Find(char ch)
{
    for (const Glyph& g : Alphabet())
        if (g.ch == ch) return &g;
    return nullptr;
}

float SdArc(float x, float y, float cx, float cy, float r, float from, float to)
{
    const float dx = x - cx, dy = y - cy;
    float deg = std::atan2(dy, dx) * 180.0f / kPi;
    while (deg < from) deg += 360.0f;
    while (deg >= from + 360.0f) deg -= 360.0f;
    if (deg <= to) return std::fabs(std::sqrt(dx * dx + dy * dy) - r);
    const float e0x = cx + r * std::cos(from * kPi / 180), e0y = cy + r * std::sin(from * kPi / 180);
    const float e1x = cx + r * std::cos(to * kPi / 180), e1y = cy + r * std::sin(to * kPi / 180);
    return std::min(std::hypot(x - e0x, y - e0y), std::hypot(x - e1x, y - e1y));
}

// A glyph placed with its top-left centre-line corner at (gx, gy), cap height h (pixels).
struct Placed { const Glyph* g; float gx, gy, h; };

float SdGlyph(const Placed& p, float x, float y, float halfStroke)
{
    float d = 1e9f;
    for (const Stroke& s : p.g->strokes) {
        if (s.arc)
            d = std::min(d, SdArc(x, y, p.gx + s.a * p.h, p.gy + s.b * p.h, s.c * p.h, s.from, s.to));
        else
            d = std::min(d, SdSegment(x, y, p.gx + s.a * p.h, p.gy + s.b * p.h, p.gx + s.c * p.h, p.gy + s.d * p.h));
    }
    return d - halfStroke;
}

// A word centred on (cx, cy): cap height h, stroke half width s, gap between letters.
std::vector<Placed> Layout(const char* word, float cx, float cy, float h, float s, float gap)
{
    std::vector<Placed> out;
    float total = 0;
    for (const char* c = word; *c; ++c) {
        const Glyph* g = Find(*c);
        total += (g ? g->width * h : h * 0.45f) + (c[1] ? gap + 2 * s : 0);
    }
    float x = cx - total / 2;
    for (const char* c = word; *c; ++c) {
        const Glyph* g = Find(*c);
        if (g) out.push_back({g, x, cy - h / 2, h});
        x += (g ? g->width * h : h * 0.45f) + gap + 2 * s;
    }
    return out;
}

float SdWord(const std::vector<Placed>& word, float x, float y, float s)
{
    float d = 1e9f;
    for (const Placed& p : word) d = std::min(d, SdGlyph(p, x, y, s));
    return d;
}

// ---- The maker's logo: a three-faced block and the name ----

// The block's hexagon: centre and circumradius on the 1024 × 768 screen.
constexpr float kCubeX = 512, kCubeY = 262, kCubeR = 112, kFaceGap = 5;
constexpr float kNameY = 470, kNameH = 92, kNameStroke = 11, kNameGap = 20;
constexpr float kGamesY = 566, kGamesH = 28, kGamesStroke = 2.6f, kGamesGap = 20;

// Corners of face f (0 top, 1 left, 2 right) as a convex quad, pulled in to leave a gap.
void FaceQuad(int f, float cx, float cy, float r, float gap, float q[4][2])
{
    const float c30 = 0.8660254f;
    const float top[2] = {cx, cy - r}, ur[2] = {cx + r * c30, cy - r / 2}, lr[2] = {cx + r * c30, cy + r / 2};
    const float bot[2] = {cx, cy + r}, ll[2] = {cx - r * c30, cy + r / 2}, ul[2] = {cx - r * c30, cy - r / 2};
    const float mid[2] = {cx, cy};
    const float* faces[3][4] = {{top, ur, mid, ul}, {ul, mid, bot, ll}, {mid, ur, lr, bot}};
    float mx = 0, my = 0;
    for (int i = 0; i < 4; ++i) { mx += faces[f][i][0] / 4; my += faces[f][i][1] / 4; }
    for (int i = 0; i < 4; ++i) {
        const float dx = faces[f][i][0] - mx, dy = faces[f][i][1] - my, len = std::hypot(dx, dy);
        const float k = (len - gap * 1.6f) / len;
        q[i][0] = mx + dx * k;
        q[i][1] = my + dy * k;
    }
}

void FaceCentre(int f, float* x, float* y)
{
    float q[4][2];
    FaceQuad(f, kCubeX, kCubeY, kCubeR, kFaceGap, q);
    *x = (q[0][0] + q[1][0] + q[2][0] + q[3][0]) / 4;
    *y = (q[0][1] + q[1][1] + q[2][1] + q[3][1]) / 4;
}

const Col kFaceLight[3] = {{1.00f, 0.90f, 0.56f, 1}, {0.98f, 0.66f, 0.20f, 1}, {0.74f, 0.40f, 0.10f, 1}};
const Col kFaceDark[3] = {{0.98f, 0.76f, 0.32f, 1}, {0.86f, 0.48f, 0.10f, 1}, {0.52f, 0.25f, 0.06f, 1}};

// The gold of the name, from its top to its bottom, with a sheen across the upper third.
Col NameGold(float y, float top, float height)
{
    const float t = Clamp01((y - top) / height);
    Col c = Mix(Col{1.0f, 0.93f, 0.66f, 1}, Col{0.90f, 0.56f, 0.14f, 1}, Smooth(0.0f, 1.0f, t));
    const float sheen = std::exp(-std::pow((t - 0.3f) / 0.08f, 2.0f)) * 0.35f;
    return Mix(c, Col{1, 1, 0.92f, 1}, sheen);
}

// A piece of the logo: what it is, where its centre stands on the screen, its sheet cell.
struct Piece { int kind, index; float x, y; int cellX, cellY, cellW, cellH; };

std::vector<Piece> Pieces()
{
    std::vector<Piece> out;
    for (int f = 0; f < 3; ++f) {
        float x, y;
        FaceCentre(f, &x, &y);
        out.push_back({0, f, x, y, f * 256, 0, 256, 256});
    }
    // The letters in a row of cells of 168 × 160 below the faces (the wide M needs the room).
    const std::vector<Placed> name = Layout("TAGLUM", kW / 2.0f, kNameY, kNameH, kNameStroke, kNameGap);
    for (int i = 0; i < (int)name.size(); ++i)
        out.push_back({1, i, name[i].gx + name[i].g->width * name[i].h / 2, kNameY, i * 168, 256, 168, 160});
    out.push_back({2, 0, kW / 2.0f, kGamesY, 0, 416, 640, 96});
    return out;
}

void Shadow(Col& c, float d, float soft, float alpha) { Over(c, {0, 0, 0, alpha}, Cover(d, soft)); }

// The colour of one pixel of a piece at screen point (x, y), over what the cell already holds.
void PaintPiece(Col& c, const Piece& p, float x, float y)
{
    if (p.kind == 0) {
        float q[4][2];
        FaceQuad(p.index, kCubeX, kCubeY, kCubeR, kFaceGap, q);
        float sq[4][2];
        for (int i = 0; i < 4; ++i) { sq[i][0] = q[i][0] + 4; sq[i][1] = q[i][1] + 9; }
        Shadow(c, SdPolygon(x, y, sq, 4) - 3, 10, 0.55f);
        const float d = SdPolygon(x, y, q, 4);
        if (d > 1.5f) return;
        const float t = Clamp01((y - (kCubeY - kCubeR)) / (2 * kCubeR));
        Col face = Mix(kFaceLight[p.index], kFaceDark[p.index], t);
        // A bevel: a lighter rim along the face's edges, strongest at the top.
        const float rim = 1.0f - Smooth(0.0f, 7.0f, -d);
        face = Mix(face, Col{1, 0.97f, 0.85f, 1}, rim * (p.index == 0 ? 0.55f : 0.3f));
        Over(c, face, Cover(d));
        return;
    }
    if (p.kind == 1) {
        const std::vector<Placed> name = Layout("TAGLUM", kW / 2.0f, kNameY, kNameH, kNameStroke, kNameGap);
        const Placed& g = name[p.index];
        Shadow(c, SdGlyph(g, x - 3, y - 8, kNameStroke + 2), 9, 0.6f);
        const float outline = SdGlyph(g, x, y, kNameStroke + 3.0f);
        Over(c, {0.16f, 0.08f, 0.02f, 1}, Cover(outline));
        const float d = SdGlyph(g, x, y, kNameStroke);
        Col gold = NameGold(y, kNameY - kNameH / 2 - kNameStroke, kNameH + 2 * kNameStroke);
        const float rim = 1.0f - Smooth(0.0f, 3.0f, -d);
        gold = Mix(gold, Col{0.70f, 0.38f, 0.06f, 1}, rim * 0.5f);
        Over(c, gold, Cover(d));
        return;
    }
    const std::vector<Placed> games = Layout("GAMES", kW / 2.0f, kGamesY, kGamesH, kGamesStroke, kGamesGap);
    const float left = games.front().gx - 26, right = games.back().gx + games.back().g->width * kGamesH + 26;
    const Col silver = {0.80f, 0.86f, 0.96f, 1};
    Over(c, silver, Cover(SdWord(games, x, y, kGamesStroke)));
    // Two fine rules either side, fading outwards.
    const float rule = std::min(SdSegment(x, y, left - 150, kGamesY, left, kGamesY),
                                SdSegment(x, y, right, kGamesY, right + 150, kGamesY)) - 1.0f;
    const float fade = x < kW / 2.0f ? Smooth(left - 150, left, x) : 1.0f - Smooth(right, right + 150, x);
    Over(c, {silver.r, silver.g, silver.b, 0.8f * fade}, Cover(rule));
}

// The ten pieces on one sheet, each in its own cell, drawn at the size they show.
Image MakePieceSheet()
{
    Image img(kSheetW, kSheetH, true);
    for (const Piece& p : Pieces())
        for (int cy = 0; cy < p.cellH; ++cy)
            for (int cx = 0; cx < p.cellW; ++cx) {
                const float x = p.x - p.cellW / 2.0f + cx + 0.5f, y = p.y - p.cellH / 2.0f + cy + 0.5f;
                Col c = {0, 0, 0, 0};
                PaintPiece(c, p, x, y);
                // Straight alpha: a pixel no piece covers keeps the colour of its neighbourhood's
                // edge, so filtering never draws a dark fringe.
                if (c.a <= 0) c = {0.3f, 0.2f, 0.1f, 0};
                img.at(p.cellX + cx, p.cellY + cy) = c;
            }
    return img;
}

// Deep night blue, lighter behind the logo, with a faint grid of blocks and a fine grain.
Col Night(float x, float y, float glowX, float glowY)
{
    const float dx = (x - glowX) / kW, dy = (y - glowY) / kW;
    const float glow = std::exp(-(dx * dx + dy * dy) * 7.0f);
    const float vignette = Smooth(1.25f, 0.35f, std::hypot((x / kW - 0.5f) * 1.3f, y / kH - 0.5f) * 1.6f);
    Col c = Mix(Col{0.012f, 0.018f, 0.045f, 1}, Col{0.09f, 0.13f, 0.27f, 1}, glow);
    c = Mix(Col{0.0f, 0.0f, 0.01f, 1}, c, 0.35f + 0.65f * vignette);
    const float grain = (Noise(x / kW, y / kH, 512, 77) - 0.5f) * 0.012f;
    c.r += grain; c.g += grain; c.b += grain;
    return c;
}

// Isometric grid lines (a floor of block outlines), as a faint pattern strength 0..1.
float IsoGrid(float x, float y, float size)
{
    const float u = (x / 0.8660254f + y * 2) / (2 * size), v = (-x / 0.8660254f + y * 2) / (2 * size);
    const float fu = std::fabs(u - std::round(u)), fv = std::fabs(v - std::round(v));
    return std::max(Clamp01(1.0f - fu * size * 0.9f), Clamp01(1.0f - fv * size * 0.9f));
}

Image MakeMakerBackdrop()
{
    Image img(kW, kH, false);
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x) {
            const float sx = x + 0.5f, sy = y + 0.5f;
            Col c = Night(sx, sy, kW / 2.0f, 380);
            const float fade = Smooth(420, 760, sy) * Smooth(0.75f, 0.2f, std::fabs(sx / kW - 0.5f));
            const float grid = IsoGrid(sx - kW / 2.0f, sy, 64) * fade * 0.07f;
            c.r += grid * 0.5f; c.g += grid * 0.7f; c.b += grid;
            img.at(x, y) = c;
        }
    return img;
}

// ---- The engine card: a wire block and the engine's name ----

Image MakePreSplash()
{
    Image img(kW, kH, false);
    const float cx = kW / 2.0f, cy = 318, r = 96, c30 = 0.8660254f;
    const float P[7][2] = {{cx, cy - r}, {cx + r * c30, cy - r / 2}, {cx + r * c30, cy + r / 2}, {cx, cy + r},
                           {cx - r * c30, cy + r / 2}, {cx - r * c30, cy - r / 2}, {cx, cy}};
    const int edges[9][2] = {{0, 1}, {1, 2}, {2, 3}, {3, 4}, {4, 5}, {5, 0}, {6, 1}, {6, 3}, {6, 5}};
    const std::vector<Placed> name = Layout("TAGLUM", cx, 500, 40, 3.2f, 24);
    const std::vector<Placed> engine = Layout("ENGINE", cx, 558, 20, 1.8f, 22);
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x) {
            const float sx = x + 0.5f, sy = y + 0.5f;
            const float t = sy / kH;
            Col c = Mix(Col{0.07f, 0.075f, 0.09f, 1}, Col{0.015f, 0.015f, 0.02f, 1}, t);
            const float v = Smooth(0.95f, 0.3f, std::hypot(sx / kW - 0.5f, sy / kH - 0.45f) * 1.4f);
            c = Mix(Col{0, 0, 0, 1}, c, 0.4f + 0.6f * v);
            float wire = 1e9f;
            for (const auto& e : edges)
                wire = std::min(wire, SdSegment(sx, sy, P[e[0]][0], P[e[0]][1], P[e[1]][0], P[e[1]][1]));
            const Col cyan = {0.45f, 0.85f, 1.0f, 1};
            Over(c, {cyan.r, cyan.g, cyan.b, 0.35f}, Cover(wire - 2.5f, 14.0f));   // the glow
            Over(c, Mix(cyan, Col{1, 1, 1, 1}, 0.5f), Cover(wire - 2.0f));
            for (int k = 0; k < 7; ++k)
                Over(c, {1, 1, 1, 1}, Cover(std::hypot(sx - P[k][0], sy - P[k][1]) - 5.0f));
            Over(c, {0.92f, 0.94f, 0.97f, 1}, Cover(SdWord(name, sx, sy, 3.2f)));
            Over(c, {0.45f, 0.80f, 0.95f, 1}, Cover(SdWord(engine, sx, sy, 1.8f)));
            img.at(x, y) = c;
        }
    return img;
}

// ---- The title card: the game's name over a stack of its blocks ----

struct BlockColour { Col base; int symbol; };   // 0 circle, 1 triangle, 2 square, 3 diamond, 4 star
const BlockColour kBlocks[5] = {
    {{0.86f, 0.12f, 0.10f, 1}, 0}, {{0.12f, 0.70f, 0.18f, 1}, 1}, {{0.12f, 0.36f, 0.90f, 1}, 2},
    {{0.58f, 0.18f, 0.82f, 1}, 3}, {{0.96f, 0.80f, 0.10f, 1}, 4},
};

// A symbol in face coordinates (u, v in 0..1, centre 0.5), signed distance in face units.
float SdSymbol(int symbol, float u, float v)
{
    const float r = 0.24f, dx = u - 0.5f, dy = v - 0.5f;
    switch (symbol) {
    case 0: return std::hypot(dx, dy) - r;
    case 1: {
        const float tri[3][2] = {{0.5f, 0.5f - r}, {0.5f + r * 0.95f, 0.5f + r * 0.7f}, {0.5f - r * 0.95f, 0.5f + r * 0.7f}};
        return SdPolygon(u, v, tri, 3);
    }
    case 2: return SdRoundBox(u, v, 0.5f, 0.5f, r * 0.8f, r * 0.8f, r * 0.1f);
    case 3: return (std::fabs(dx) + std::fabs(dy) - r) * 0.7071f;
    default: {
        float star[10][2];
        for (int i = 0; i < 10; ++i) {
            const float a = -kPi / 2 + i * kPi / 5, rr = (i % 2) ? r * 0.45f : r * 1.05f;
            star[i][0] = 0.5f + std::cos(a) * rr;
            star[i][1] = 0.5f + std::sin(a) * rr;
        }
        return SdPolygon(u, v, star, 10);
    }
    }
}

// One isometric block whose hexagon is centred at (cx, cy) with circumradius r.
void PaintBlock(Col& c, const BlockColour& b, float cx, float cy, float r, float x, float y)
{
    const float c30 = 0.8660254f;
    // Face f spans origin o with edge vectors e1, e2 (u along e1, v along e2).
    const float o[3][2] = {{cx, cy - r}, {cx - r * c30, cy - r / 2}, {cx, cy}};
    const float e1[3][2] = {{r * c30, r / 2}, {r * c30, r / 2}, {r * c30, -r / 2}};
    const float e2[3][2] = {{-r * c30, r / 2}, {0, r}, {0, r}};
    const float shade[3] = {1.25f, 0.88f, 0.62f};
    for (int f = 0; f < 3; ++f) {
        const float det = e1[f][0] * e2[f][1] - e1[f][1] * e2[f][0];
        const float px = x - o[f][0], py = y - o[f][1];
        const float u = (px * e2[f][1] - py * e2[f][0]) / det, v = (e1[f][0] * py - e1[f][1] * px) / det;
        const float edge = std::max(std::max(-u, u - 1), std::max(-v, v - 1));   // face units
        const float d = edge * r * 0.87f;
        if (d > 1.5f) continue;
        Col face = {b.base.r * shade[f], b.base.g * shade[f], b.base.b * shade[f], 1};
        const float bevel = 1.0f - Smooth(0.0f, 0.12f, -edge);
        face = Mix(face, Col{1, 1, 1, 1}, bevel * (f == 0 ? 0.35f : 0.18f));
        const float sym = SdSymbol(b.symbol, u, v) * r;
        face = Mix(face, Mix(face, Col{1, 1, 1, 1}, 0.5f), Cover(sym, 1.5f));
        Over(c, face, Cover(d));
        Over(c, {0, 0, 0, 0.45f}, Clamp01(1.0f - std::fabs(d + 1.0f) / 1.5f));
    }
}

Image MakePostSplash()
{
    Image img(kW, kH, false);
    // A stepped corner of blocks, (column, row, level) on an isometric floor, listed back to
    // front (by column + row + level), so each block is painted over the ones behind it.
    struct Stack { int i, j, k, colour; };
    const Stack stack[] = {{0, 0, 2, 4}, {0, 0, 1, 2}, {1, 0, 1, 0}, {0, 1, 1, 3}, {0, 0, 0, 1},
                           {1, 0, 0, 3}, {0, 1, 0, 0}, {2, 0, 0, 2}, {1, 1, 0, 4}, {0, 2, 0, 1}};
    const float r = 54, c30 = 0.8660254f, baseX = kW / 2.0f, baseY = 470;
    const float titleY = 190, titleH = 100;
    const std::vector<Placed> title = Layout("ZAN DOR", kW / 2.0f, titleY, titleH, 12, 18);
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x) {
            const float sx = x + 0.5f, sy = y + 0.5f;
            Col c = Night(sx, sy, kW / 2.0f, 300);
            // Stars, faint and sparse.
            const float star = std::pow(Clamp01(Noise(sx / kW, sy / kH, 384, 91) - 0.94f) * 16.0f, 2.0f);
            c.r += star * 0.35f; c.g += star * 0.4f; c.b += star * 0.5f;
            // The floor's shadow under the stack.
            const float fs = std::hypot((sx - baseX) / 1.7f, (sy - baseY - 118) * 1.2f) - 110;
            Shadow(c, fs, 50, 0.6f);
            for (const Stack& s : stack) {
                const float bx = baseX + (s.i - s.j) * r * c30, by = baseY + (s.i + s.j) * r * 0.5f - s.k * r;
                if (std::fabs(sx - bx) > r + 3 || std::fabs(sy - by) > r + 3) continue;
                PaintBlock(c, kBlocks[s.colour], bx, by, r, sx, sy);
            }
            Shadow(c, SdWord(title, sx - 4, sy - 9, 14), 11, 0.65f);
            Over(c, {0.16f, 0.08f, 0.02f, 1}, Cover(SdWord(title, sx, sy, 15.5f)));
            const float d = SdWord(title, sx, sy, 12);
            Col gold = NameGold(sy, titleY - titleH / 2 - 12, titleH + 24);
            gold = Mix(gold, Col{0.70f, 0.38f, 0.06f, 1}, (1.0f - Smooth(0.0f, 3.5f, -d)) * 0.5f);
            Over(c, gold, Cover(d));
            img.at(x, y) = c;
        }
    return img;
}

void PrintPage()
{
    int j = 0;
    for (const Piece& p : Pieces()) {
        std::printf("PIC \"TEX_TAGLUMSPLASH01\" %.4f %.4f %.4f %.4f %.4f %.4f %.4f %.4f 0.5 0.5 0.5 -1 0 1 0 0 0 ONA p%d\n",
                    p.x / kW, p.y / kH, p.cellW / 2.0f / kW, p.cellH / 2.0f / kH, (float)p.cellX / kSheetW,
                    (float)p.cellY / kSheetH, (float)(p.cellX + p.cellW) / kSheetW,
                    (float)(p.cellY + p.cellH) / kSheetH, j);
        ++j;
    }
}

const Entry kEntries[] = {
    {"TEX_PRESPLASH", MakePreSplash},
    {"TEX_TAGLUMSPLASH01", MakePieceSheet},
    {"TEX_TAGLUMSPLASH03", MakeMakerBackdrop},
    {"TEX_POSTSPLASH", MakePostSplash},
};

} // namespace

int main(int argc, char** argv)
{
    if (argc == 2 && std::strcmp(argv[1], "--page") == 0) {
        PrintPage();
        return 0;
    }
    return WriteEntries("splashart", "OUTDIR [CID...] | splashart --page", argc, argv, kEntries);
}
