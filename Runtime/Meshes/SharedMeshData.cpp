/*
 * Copies, checks and measures a mesh's CPU data. Index ranges may reach beyond the index buffer,
 * so readers take the start from GetSubMeshIndexData and the count from
 * GetSubMeshIndexCountInBuffer, and ClampSubMeshesToIndexBuffer writes the cut ranges back. Both
 * bounds functions feed positions into the same accumulator, one from all vertices and the blend
 * shapes, the other from a sub-mesh's indices.
 */
#include "Runtime/Meshes/SharedMeshData.h"

#include "Runtime/Meshes/BlendShape.h"
#include "Runtime/Serialization/TransferFunctions.h"

#include <algorithm>
#include <cstring>
#include <limits>

namespace
{
// Starts inverted, min at plus and max at minus infinity, so that the first point added sets both
// ends.
struct MeshBoundsAccumulator
{
    Vector3f min = Vector3f(std::numeric_limits<float>::infinity(), std::numeric_limits<float>::infinity(),
                            std::numeric_limits<float>::infinity());
    Vector3f max = Vector3f(-std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity(),
                            -std::numeric_limits<float>::infinity());

    // The running value is the first argument of each call, so a NaN coordinate compares false and
    // leaves the box as it was.
    void Add(float x, float y, float z)
    {
        min.x = std::min(min.x, x);
        min.y = std::min(min.y, y);
        min.z = std::min(min.z, z);
        max.x = std::max(max.x, x);
        max.y = std::max(max.y, y);
        max.z = std::max(max.z, z);
    }
    // Turns the corners into centre and half size: x from -1 to 3 gives centre 1 and extent 2.
    AABB ToAABB() const
    {
        return AABB(Vector3f((max.x + min.x) * 0.5f, (max.y + min.y) * 0.5f, (max.z + min.z) * 0.5f),
                    Vector3f((max.x - min.x) * 0.5f, (max.y - min.y) * 0.5f, (max.z - min.z) * 0.5f));
    }
};

const AABB kZeroMeshBounds(Vector3f(0, 0, 0), Vector3f(0, 0, 0));

// The position channel as 3 floats, or null.
StridedPointer FloatPositions(const VertexData& data)
{
    const ChannelInfo& channel = data.GetChannel(kVertexChannelPosition);
    // A fourth component is tolerated, since PositionAt copies just the first three floats.
    // Callers recognise the refusal by the null data pointer.
    if (channel.format != kChannelFormatFloat32 || channel.dimension < 3)
        return StridedPointer();
    return data.GetChannelPointer(kVertexChannelPosition);
}

// Copied out: stored channel offsets and strides need not keep floats aligned.
Vector3f PositionAt(const StridedPointer& positions, uint32_t vertex)
{
    Vector3f p;
    // Widened before the multiplication: vertex 100,000,000 at a stride of 48 lies 4.8 billion
    // bytes in, more than 32 bits hold.
    std::memcpy(&p, positions.data + size_t(vertex) * positions.stride, sizeof p);
    return p;
}
} // namespace

// The order of these lines is the stored layout, so a new field needs a version step. The
// triangulated range is left out because upload sets it.
template <class TransferFunction> void SubMesh::Transfer(TransferFunction& transfer)
{
    transfer.SetVersion(2);
    TRANSFER(firstByte);
    TRANSFER(indexCount);
    TRANSFER(topology);
    TRANSFER(firstVertex);
    TRANSFER(vertexCount);
    TRANSFER(localAABB);
    if constexpr (TransferFunction::IsConverting())
    {
        // Version 1 marked strips with a flag after the bounds.
        if (transfer.IsStoredVersion(1))
        {
            // Stays 0, a triangle list, if the flag is not found.
            uint32_t isTriStrip = 0;
            TRANSFER(isTriStrip);
            topology = isTriStrip != 0 ? 1 : 0;
        }
    }
}

SharedMeshData::SharedMeshData()
{
    m_SubMeshes.push_back(SubMesh());
}

// Each member has to be named here: one left out would silently start from its default in the
// copy. The vertex data is given its own full channel mask, so no channel is dropped.
SharedMeshData::SharedMeshData(const SharedMeshData& other)
    : ThreadSharedObject(other), m_VertexData(other.m_VertexData, other.m_VertexData.GetChannelMask()),
      m_IndexBuffer(other.m_IndexBuffer), m_SubMeshes(other.m_SubMeshes), m_BindPose(other.m_BindPose),
      m_Skin(other.m_Skin), m_TwoBoneWeights(other.m_TwoBoneWeights), m_OneBoneIndices(other.m_OneBoneIndices)
{
}

const uint16_t* SharedMeshData::GetSubMeshIndexData(size_t subMesh) const
{
    const uint32_t firstByte = m_SubMeshes[subMesh].firstByte;
    // An odd start (damaged data) cannot begin a 16-bit index; reading it would
    // be a misaligned load, and no GPU draws from there either.
    if (m_IndexBuffer.empty() || firstByte >= m_IndexBuffer.size() || (firstByte & 1) != 0)
        return nullptr;
    return reinterpret_cast<const uint16_t*>(m_IndexBuffer.data() + firstByte);
}

uint32_t SharedMeshData::GetSubMeshIndexCountInBuffer(size_t subMesh) const
{
    const SubMesh& sub = m_SubMeshes[subMesh];
    if (GetSubMeshIndexData(subMesh) == nullptr)
        return 0;
    // Cannot wrap, as a start at or past the end was turned away above. With 20 bytes, a start at
    // 8 and 10 indices claimed, 6 remain.
    const size_t available = (m_IndexBuffer.size() - sub.firstByte) / 2;
    return static_cast<uint32_t>(std::min<size_t>(sub.indexCount, available));
}

void SharedMeshData::ClampSubMeshesToIndexBuffer()
{
    for (size_t i = 0; i < m_SubMeshes.size(); ++i)
    {
        SubMesh& sub = m_SubMeshes[i];
        // A start past the end moves to the end, where no index data is found and the count below
        // becomes 0: with 12 bytes, a start at 40 turns into 12 with no indices.
        sub.firstByte = static_cast<uint32_t>(std::min<size_t>(sub.firstByte, m_IndexBuffer.size()));
        sub.indexCount = GetSubMeshIndexCountInBuffer(i);
    }
}

void SharedMeshData::FreeSkinCaches()
{
    // The bone influences in m_Skin, from which these two arrays derive, are kept.
    m_TwoBoneWeights = dynamic_array<BoneInfluence2>(kMemGeometry);
    m_OneBoneIndices = dynamic_array<int32_t>(kMemGeometry);
}

AABB CalculateMeshBounds(const SharedMeshData& data, const BlendShapeData& shapes)
{
    const uint32_t count = data.GetVertexCount();
    if (count == 0)
        return kZeroMeshBounds;
    MeshBoundsAccumulator bounds;
    const StridedPointer positions = FloatPositions(data.m_VertexData);
    if (positions.data != nullptr)
    {
        for (uint32_t v = 0; v < count; ++v)
        {
            const Vector3f p = PositionAt(positions, v);
            bounds.Add(p.x, p.y, p.z);
        }
        for (const BlendShapeVertex& shape : shapes.vertices)
        {
            // Each shape vertex is applied alone to the unmoved position, never summed with other
            // shapes: from x = 1, deltas of 0.5 and 0.25 on the same vertex reach 1.5, not 1.75.
            if (shape.index >= count)
                continue;
            const Vector3f p = PositionAt(positions, shape.index);
            bounds.Add(p.x + shape.vertex.x, p.y + shape.vertex.y, p.z + shape.vertex.z);
        }
    }
    return bounds.ToAABB();
}

AABB CalculateSubMeshBounds(const SharedMeshData& data, size_t subMesh)
{
    // May be null, but the count is then 0 and the loop never reads it.
    const uint16_t* indices = data.GetSubMeshIndexData(subMesh);
    const uint32_t indexCount = data.GetSubMeshIndexCountInBuffer(subMesh);
    const uint32_t vertexCount = data.GetVertexCount();
    const StridedPointer positions = FloatPositions(data.m_VertexData);
    MeshBoundsAccumulator bounds;
    bool any = false;
    for (uint32_t i = 0; i < indexCount && positions.data != nullptr; ++i)
    {
        if (indices[i] >= vertexCount)
            continue;
        const Vector3f p = PositionAt(positions, indices[i]);
        bounds.Add(p.x, p.y, p.z);
        any = true;
    }
    // With no point added the accumulator still holds infinities, so the zero box stands in.
    return any ? bounds.ToAABB() : kZeroMeshBounds;
}

KAVEL_INSTANTIATE_TRANSFER(SubMesh)
