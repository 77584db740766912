// render/material_local — the render queue's own classes: the chunk queue of mesh parts and the
// quad queues of loose triangles, shared by the material module's files and its tests. Other
// modules reach a material through the Material interface of render/material.h.
#pragma once
#include "render/material.h"

// One queued mesh part (frame scratch). The part record is copied so that a mesh copy freed
// before the flush cannot leave the node pointing into freed memory.
struct MRM_ChunkNode {
    MeshPart part;
    MESH_Slot* mesh;             // its vertex and index buffers at flush time
    Mat4 world;
    MRM_ChunkNode* next;
};

// Mesh parts, drawn from the meshes' device buffers.
class MRM_Chunk final : public Material {
public:
    void Clear() override;
    void Flush() override;
    void DropBatches() override;
    void AddChunk(const MeshPart* part, MESH_Slot* mesh, const Mat4* world) override;
};

// Loose triangles of vertex type V in blocks of N vertices, drawn from memory with format FVF.
template <class V, uint32_t FVF, class QB, int N>
class MRM_Quad final : public Material {
public:
    static_assert(N * sizeof(V) < 1024, "a block's vertex array must fit one scratch allocation");
    QB* batchTail;               // the block being filled

    void Clear() override;
    void ReadSettings(const char* text) override;
    void Flush() override;
    void DropBatches() override;
    void* AddQuad(const void* a, const void* b, const void* c, const void* d) override;
    void* AddQuadArray(const void* v) override;
    void* AddTriangle(const void* a, const void* b, const void* c) override;
    void* AddTriangleArray(const void* v) override;
    void AddBlock(void* block) override;

private:
    V* Reserve(int n);           // room for n vertices at the tail; null when memory ran out
};
using MRM_QuadPRCT = MRM_Quad<PRCT_Vect, DRW_FVF_PRCT, QuadBuffer_PRCT, 35>;
using MRM_QuadPNCT = MRM_Quad<PNCT_Vect, DRW_FVF_PNCT, QuadBuffer_PNCT, 27>;
using MRM_QuadPCT = MRM_Quad<PCT_Vect, DRW_FVF_PCT, QuadBuffer_PCT, 41>;
// The three instances are the only ones; material.cpp defines them.
extern template class MRM_Quad<PRCT_Vect, DRW_FVF_PRCT, QuadBuffer_PRCT, 35>;
extern template class MRM_Quad<PNCT_Vect, DRW_FVF_PNCT, QuadBuffer_PNCT, 27>;
extern template class MRM_Quad<PCT_Vect, DRW_FVF_PCT, QuadBuffer_PCT, 41>;
