#pragma once

// Vertex-transform and skinning kernels for batching, sprites and CPU
// skinning. Leaf functions over caller-owned memory: at least one vertex is
// processed, nothing is allocated, nothing beyond the last destination vertex
// is written. Fused multiply-adds are exact (one rounding) on every CPU.

#include <cstdint>
#include <type_traits>

struct Matrix4x4f;

// Stream transforms. The source is one interleaved buffer with byte stride
// `stride`: position (3 floats), then the normal (3 floats) when present; the
// extra bytes and the tangent (4 floats) lie at their own addresses, advanced
// by the same stride. The destination is packed: position, normal, the N
// extra bytes, tangent. sourceEnd = source + count·stride, count >= 1.
//   position' = ((col3 + col0·x) + col1·y) + col2·z   (no division by w)
//   normal'   = col0·x + col1·y + col2·z               (not normalised)
//   tangent'  = (as the normal, w copied)
using TransformVerticesStridedFunc = void (*)(const void* source, const void* sourceEnd, const void* extra,
                                              const Matrix4x4f& matrix, void* destination, int stride,
                                              const void* tangent);

enum TransformVerticesRow
{
    kTransformVerticesPosition = 0,
    kTransformVerticesPositionNormal = 1,
    kTransformVerticesPositionNormalTangent = 2,
    kTransformVerticesRowCount = 3,
};
enum
{
    kTransformVerticesExtraColumns = 6, // N = 0, 4, 8, 12, 16, 20 extra bytes: column N/4
};

// The member of the 3 x 6 table; null outside it.
TransformVerticesStridedFunc GetTransformVerticesStrided(int row, int column);

// Sprite vertices: source position (3 floats) then uv (2 floats), 20 bytes
// packed. The destination gets the transformed position, then the normal
// -(col2) and the tangent (col0, -1) where the member says so, the colour word
// and the uv:
//   TransformSpriteVertices:   position, colour, uv                    (24 bytes)
//   TransformSpriteVerticesN:  position, normal, colour, uv            (36 bytes)
//   TransformSpriteVerticesNT: position, normal, colour, uv, tangent   (52 bytes)
void TransformSpriteVertices(const void* source, const void* sourceEnd, const Matrix4x4f& matrix, void* destination,
                             uint32_t color);
void TransformSpriteVerticesN(const void* source, const void* sourceEnd, const Matrix4x4f& matrix, void* destination,
                              uint32_t color);
void TransformSpriteVerticesNT(const void* source, const void* sourceEnd, const Matrix4x4f& matrix, void* destination,
                               uint32_t color);

// Skinning influences, one record per vertex. One bone is a plain int32 index.
struct BoneInfluence2
{
    float weight[2];
    int32_t boneIndex[2];
};
static_assert(sizeof(BoneInfluence2) == 16 && std::is_standard_layout_v<BoneInfluence2>);

struct BoneInfluence4
{
    float weight[4];
    int32_t boneIndex[4];
};
static_assert(sizeof(BoneInfluence4) == 32 && std::is_standard_layout_v<BoneInfluence4>);

// Packed source and destination vertices of the same layout: P (12 bytes),
// PN (24) or PNT (40). The skin matrix is the weighted sum of the bones (the
// weights are used as given); position' = ((M.col0·x + M.col1·y) + M.col2·z)
// + M.col3, the translation added last.
using SkinVerticesFunc = void (*)(const Matrix4x4f* bones, const void* source, const void* sourceEnd,
                                  const void* influences, void* destination);

void SkinVertices1BoneP(const Matrix4x4f* bones, const void* source, const void* sourceEnd, const void* influences,
                        void* destination);
void SkinVertices1BonePN(const Matrix4x4f* bones, const void* source, const void* sourceEnd, const void* influences,
                         void* destination);
void SkinVertices1BonePNT(const Matrix4x4f* bones, const void* source, const void* sourceEnd, const void* influences,
                          void* destination);
void SkinVertices2BonesP(const Matrix4x4f* bones, const void* source, const void* sourceEnd, const void* influences,
                         void* destination);
void SkinVertices2BonesPN(const Matrix4x4f* bones, const void* source, const void* sourceEnd, const void* influences,
                          void* destination);
void SkinVertices2BonesPNT(const Matrix4x4f* bones, const void* source, const void* sourceEnd, const void* influences,
                           void* destination);
void SkinVertices4BonesP(const Matrix4x4f* bones, const void* source, const void* sourceEnd, const void* influences,
                         void* destination);
void SkinVertices4BonesPN(const Matrix4x4f* bones, const void* source, const void* sourceEnd, const void* influences,
                          void* destination);
void SkinVertices4BonesPNT(const Matrix4x4f* bones, const void* source, const void* sourceEnd, const void* influences,
                           void* destination);
