#pragma once

// Pre-transforming vertices to world space for dynamic and sprite batching:
// interleaved source vertices in, packed batch vertices out.

#include <cstdint>

struct Matrix4x4f;

enum BatchTransformFlags : uint32_t
{
    kBatchWriteDefaultNormal = 1u << 0,   // for sources without a normal
    kBatchWriteDefaultColor = 1u << 1,    // all bytes 255
    kBatchWriteDefaultTexCoord = 1u << 2, // two zero floats
    kBatchWriteDefaultTangent = 1u << 3,  // for sources without a tangent
    // Normals by the inverse transpose of the matrix's 3 x 3 part, which keeps
    // them perpendicular to surfaces under non-uniform scale.
    kBatchNormalsInverseTranspose = 1u << 4,
};

// Where the source vertices are and what is written per vertex. The output
// vertex is: position (M × (p, 1)).xyz; the normal when the source has one or
// kBatchWriteDefaultNormal asks; the default colour; the default uv; the
// extra bytes copied unchanged; the tangent when the source has one or
// kBatchWriteDefaultTangent asks.
struct BatchTransformSource
{
    const void* positions = nullptr; // three floats per vertex
    int32_t normalOffset = -1;       // from the position; -1: none
    int32_t tangentOffset = -1;      // from the position; -1: none
    uint32_t stride = 0;
    const void* extra = nullptr; // the first present channel among colour and uv, or null
    uint32_t extraSize = 0;      // a multiple of 4
    uint32_t extraStride = 0;
};

// Returns the bytes written per vertex. Common layouts go through the fast
// kernels, everything else through TransformVerticesGeneric, with the same
// result.
uint32_t TransformVertices(void* destination, const Matrix4x4f& matrix, uint32_t vertexCount,
                           const BatchTransformSource& source, uint32_t flags);
uint32_t TransformVerticesGeneric(void* destination, const Matrix4x4f& matrix, uint32_t vertexCount,
                                  const BatchTransformSource& source, uint32_t flags);

// Sprite vertices (position, uv: 20 bytes) written as position, [normal],
// colour, uv, [tangent]: 24, 36, 40 or 52 bytes. Returns the bytes per vertex.
uint32_t TransformSpriteVertices(const void* spriteVertices, uint32_t vertexCount, const Matrix4x4f& matrix,
                                 void* destination, uint32_t color, bool wantsNormal, bool wantsTangent);
