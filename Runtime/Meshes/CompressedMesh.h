#pragma once

// The lossy stored form of a mesh's vertex data, index buffer and skin:
// bit-packed arrays whose precision the mesh's compression level chooses.

#include "Runtime/Core/Utilities/dynamic_array.h"
#include "Runtime/Meshes/MeshSkin.h"
#include "Runtime/Meshes/PackedBitVector.h"
#include "Runtime/Meshes/VertexData.h"
#include "Runtime/Serialization/TransferMacros.h"

#include <cstddef>
#include <cstdint>

// Bits per packed float at one compression level. The texture-coordinate
// entry is a base to which the packer adds ceil(log2(range)).
struct MeshCompressionSettings
{
    int positions;
    int normals; // and tangents
    int textureCoordinates;
    int colors;
};

// The row of levels 1 to 3; false for 0 (raw) and for levels without a row.
bool GetMeshCompressionSettings(uint8_t level, MeshCompressionSettings& settings);

class CompressedMesh
{
    KAVEL_DECLARE_TRANSFER_STRUCT(CompressedMesh)
    static constexpr bool kMightContainReferences = false;

    PackedFloatVector m_Vertices;
    PackedFloatVector m_UV;
    PackedFloatVector m_Normals;
    PackedIntVector m_NormalSigns;
    PackedFloatVector m_Tangents;
    PackedIntVector m_TangentSigns;
    PackedFloatVector m_FloatColors;
    PackedIntVector m_Weights;
    PackedIntVector m_BoneIndices;
    PackedIntVector m_Triangles;
    // Per texture-coordinate channel k a nibble at bits 4k: bit 2 present,
    // bits 0-1 dimension - 1. 0: one or two 2-float channels (older files).
    uint32_t m_UVInfo = 0;
};

// The mesh data a compressed mesh is made from and rebuilt into.
struct MeshPayloadView
{
    const VertexData* vertexData = nullptr;
    const uint8_t* indexBuffer = nullptr; // 16-bit indices
    size_t indexBufferBytes = 0;
    const BoneInfluence* skin = nullptr; // none, or one per vertex
    size_t skinCount = 0;
};

struct DecompressedMesh
{
    VertexData vertexData;
    dynamic_array<uint8_t> indexBuffer{kMemVertexData};
    dynamic_array<BoneInfluence> skin{kMemVertexData};
};

// Fills an empty compressed mesh. Channels in other formats than 32-bit
// floats are converted before packing.
void CompressMesh(CompressedMesh& compressed, const MeshPayloadView& mesh, const MeshCompressionSettings& settings);

// Rebuilds vertex data (laid out in the given streams), indices and skin.
// Logs "Corrupt compressed mesh" and returns false, leaving out in an
// unspecified state, when the arrays disagree, are malformed, or an index
// reaches past the vertices.
bool DecompressMesh(const CompressedMesh& compressed, const uint32_t streamMasks[kVertexStreamCount],
                    DecompressedMesh& out);
