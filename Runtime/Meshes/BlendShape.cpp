/*
 * Moves blend shape data through the serialization transfer functions and frees it. BlendShapeData
 * passes on its vertices, shapes, channels and weights, and each element type has a Transfer of
 * its own. The instantiations at the end generate these templates for use by other source files.
 */
#include "Runtime/Meshes/BlendShape.h"

#include "Runtime/Serialization/StoredAsVector.h"
#include "Runtime/Serialization/TransferFunctions.h"

#include <string>

template <class TransferFunction> void BlendShapeVertex::Transfer(TransferFunction& transfer)
{
    TRANSFER(vertex);
    TRANSFER(normal);
    TRANSFER(tangent);
    TRANSFER(index);
}

template <class TransferFunction> void MeshBlendShape::Transfer(TransferFunction& transfer)
{
    TRANSFER(firstVertex);
    TRANSFER(vertexCount);
    TRANSFER(hasNormals);
    TRANSFER(hasTangents);
    // The two bools before this leave the position off a 4-byte boundary, so the next element
    // needs the padding.
    transfer.Align();
}

template <class TransferFunction> void MeshBlendShapeChannel::Transfer(TransferFunction& transfer)
{
    // The name is interned; it travels as a plain string.
    if constexpr (!TransferFunction::IsRemapping())
    {
        // A name without text is written as an empty string, because a std::string must not be
        // built from null.
        std::string text = name.c_str() != nullptr ? name.c_str() : "";
        transfer.Transfer(text, "name");
        if constexpr (TransferFunction::IsReading())
            name.Create(text.c_str(), kMemString);
    }
    TRANSFER(nameHash);
    TRANSFER(frameIndex);
    TRANSFER(frameCount);
}

template <class TransferFunction> void BlendShapeData::Transfer(TransferFunction& transfer)
{
    StoredAsVector<dynamic_array<BlendShapeVertex>> storedVertices{vertices};
    StoredAsVector<dynamic_array<MeshBlendShape>> storedShapes{shapes};
    StoredAsVector<dynamic_array<float>> storedWeights{fullWeights};
    transfer.Transfer(storedVertices, "vertices");
    transfer.Transfer(storedShapes, "shapes");
    transfer.Transfer(channels, "channels");
    transfer.Transfer(storedWeights, "fullWeights");
}

void BlendShapeData::Clear()
{
    vertices = dynamic_array<BlendShapeVertex>(kMemGeometry);
    shapes = dynamic_array<MeshBlendShape>(kMemGeometry);
    // Swapping with an empty temporary releases the storage, whereas clear() would keep the
    // capacity.
    std::vector<MeshBlendShapeChannel>().swap(channels);
    fullWeights = dynamic_array<float>(kMemGeometry);
}

KAVEL_INSTANTIATE_TRANSFER(BlendShapeVertex)
KAVEL_INSTANTIATE_TRANSFER(MeshBlendShape)
KAVEL_INSTANTIATE_TRANSFER(MeshBlendShapeChannel)
KAVEL_INSTANTIATE_TRANSFER(BlendShapeData)
