#pragma once

// Blend shapes of a mesh: per-shape vertex deltas grouped into named channels.

#include "Runtime/Core/Math/Vector3.h"
#include "Runtime/Core/Strings/ConstantString.h"
#include "Runtime/Core/Utilities/dynamic_array.h"
#include "Runtime/Serialization/TransferMacros.h"

#include <cstdint>
#include <vector>

struct BlendShapeVertex
{
    KAVEL_DECLARE_TRANSFER_STRUCT(BlendShapeVertex)
    static constexpr bool kMightContainReferences = false;

    Vector3f vertex;  // position delta
    Vector3f normal;  // normal delta
    Vector3f tangent; // tangent delta
    uint32_t index = 0; // the mesh vertex it moves
};

// A range of the shape vertices.
struct MeshBlendShape
{
    KAVEL_DECLARE_TRANSFER_STRUCT(MeshBlendShape)
    static constexpr bool kMightContainReferences = false;

    uint32_t firstVertex = 0;
    uint32_t vertexCount = 0;
    bool hasNormals = false;
    bool hasTangents = false;
};

// A named range of shapes (the frames of one channel).
struct MeshBlendShapeChannel
{
    KAVEL_DECLARE_TRANSFER_STRUCT(MeshBlendShapeChannel)
    static constexpr bool kMightContainReferences = false;

    ConstantString name;
    uint32_t nameHash = 0;
    int32_t frameIndex = 0;
    int32_t frameCount = 0;
};

struct BlendShapeData
{
    KAVEL_DECLARE_TRANSFER_STRUCT(BlendShapeData)
    static constexpr bool kMightContainReferences = false;

    // Frees the arrays and the channel names.
    void Clear();

    dynamic_array<BlendShapeVertex> vertices{kMemGeometry};
    dynamic_array<MeshBlendShape> shapes{kMemGeometry};
    std::vector<MeshBlendShapeChannel> channels; // names are reference-counted: no bitwise moves
    dynamic_array<float> fullWeights{kMemGeometry}; // one per shape
};
