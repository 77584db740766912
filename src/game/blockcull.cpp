// game/block (covered blocks) — which blocks of a crowded board no ray from the eye can reach,
// left out of a frame's drawing. On a software rasteriser every block drawn costs its vertex and
// triangle work even when the depth test then hides all of it; a full board hides about half.
//
// A plain colour block at rest is covered when every cell on the eye's side of it — the three
// face neighbours, the three edge neighbours and the corner one — holds a plain colour block at
// rest too, and no gap between blocks next to it lines up with the eye. The gaps matter: blocks
// stand 0.04 apart, so a ray nearly parallel to a gap runs deep into a stack between the blocks'
// sides; a ray into a gap must cross a whole neighbouring block within those 0.04, which it
// cannot once the eye is off the gap's plane by more than about a twentieth of its distance.
// Only plain cubes at rest count, as covered and as covering: nothing moving, growing, shaking,
// vanishing or of another shape, so the picture is the same as with every block drawn.
#include <cmath>

#include "game/block.h"
#include "game/blocktypes.h"
#include "game/board.h"

namespace {

// Off a gap's plane by less than this share of the distance (plus a margin), the eye may see
// along it: 0.04 of gap over the 0.81 of a neighbour's side between its bevels is about 0.05.
constexpr float kGapSlope = 0.06f;
constexpr float kGapMargin = 0.05f;

Object* g_covered[BRD_CellCount];
int g_coveredCount = 0;

// The cell holds a plain colour cube standing exactly on it, at rest and unchanged in shape.
bool PlainCube(int x, int y, int z)
{
    const int i = CELL_Index(x, y, z);
    if (i < 0) return false;
    const Block* b = BRD_Cells[i].block;
    if (!b || !b->object || !BLK_IsColour(b->type)) return false;
    if (b->settle != 0.0f || b->progress != 0.0f || b->removal != BLK_ALIVE || b->grow != 0.0f ||
        b->wobbleMode != 0 || b->oddFlash != 0.0f || b->flying != 0.0f || b->inner)
        return false;
    const Object* o = b->object;
    if (o->renderMode != RENDER_MESH || (o->displayFlags & DFG_HIDE)) return false;
    if (o->scale.x != 1.0f || o->scale.y != 1.0f || o->scale.z != 1.0f) return false;
    return o->position.x == (float)x && o->position.y == (float)y && o->position.z == (float)z;
}

// A gap plane of the cell (its x, y or z bounds) lines up with the eye.
bool GapFacesEye(const Vec3& eye, int x, int y, int z)
{
    const float dx = eye.x - (float)x, dy = eye.y - (float)y, dz = eye.z - ((float)z + 0.5f);
    const float w = kGapSlope * std::sqrt(dx * dx + dy * dy + dz * dz) + kGapMargin;
    return std::fabs(dx - 0.5f) <= w || std::fabs(dx + 0.5f) <= w || std::fabs(dy - 0.5f) <= w ||
           std::fabs(dy + 0.5f) <= w || std::fabs(dz - 0.5f) <= w || std::fabs(dz + 0.5f) <= w;
}

bool Covered(const Vec3& eye, int x, int y, int z)
{
    if (!PlainCube(x, y, z) || GapFacesEye(eye, x, y, z)) return false;
    const int sx = eye.x > (float)x ? 1 : -1, sy = eye.y > (float)y ? 1 : -1;
    const int sz = eye.z > (float)z + 0.5f ? 1 : -1;
    for (int m = 1; m < 8; m++)
        if (!PlainCube(x + (m & 1 ? sx : 0), y + (m & 2 ? sy : 0), z + (m & 4 ? sz : 0))) return false;
    return true;
}

} // namespace

int BLK_CoverHidden(const Vec3& eye)
{
    BLK_Uncover();
    for (int z = 0; z < BRD_Depth; z++)
        for (int y = 0; y < BRD_Height; y++)
            for (int x = 0; x < BRD_Width; x++) {
                if (!Covered(eye, x, y, z)) continue;
                Object* o = BRD_Cells[CELL_Index(x, y, z)].block->object;
                o->displayFlags |= DFG_COVERED;
                g_covered[g_coveredCount++] = o;
            }
    return g_coveredCount;
}

void BLK_Uncover()
{
    for (int i = 0; i < g_coveredCount; i++) g_covered[i]->displayFlags &= ~DFG_COVERED;
    g_coveredCount = 0;
}
