/*
 * Reads and edits a mesh's vertex channels, its 16-bit index buffer and its sub-mesh table, all
 * held in m_Payload. Setters that take vertex or index arrays call UnshareMeshData before writing,
 * because render nodes hold references to shared mesh data. They then bring the vertex layout to
 * the needed channels, copy the values in and mark what changed through SetChannelsDirty. The
 * normal, tangent, colour and uv setters all funnel into SetChannelValues, and the vertex getters
 * end in ReadChannel. Sub-meshes lie back to back in the index buffer in table order, and both
 * SetIndices and SetSubMeshCount depend on that.
 */
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Math/Color.h"
#include "Runtime/Core/Math/Vector3.h"
#include "Runtime/Core/Math/Vector4.h"
#include "Runtime/Core/Strings/Format.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Meshes/SharedMeshData.h"
#include "Runtime/Objects/MessageIdentifier.h"

#include <algorithm>
#include <cstring>

// Copies one channel between the mesh's interleaved streams and a tightly packed array. It does so
// by describing the array as a vertex buffer of its own, so CopyVertexChannels can work in either
// direction from two layouts. The packed array must hold count elements of the given format; it is
// written only when intoPacked is true.
void CopyPackedVertexChannel(VertexData& data, int32_t channel, uint8_t* packed, ChannelFormat format, uint32_t count,
                             bool intoPacked)
{
    // A missing channel is no error here: the packed array keeps what it held, which is why
    // ReadChannel clears its destination first.
    if (count == 0 || data.GetDataPtr() == nullptr || !data.HasChannel(channel))
        return;
    VertexStreamLayout packedStreams[kVertexStreamCount] = {};
    // The stride is the size of one element, so elements touch. Three 32-bit floats give 4 * 3 =
    // 12 bytes, and vertex 5 starts at byte 60.
    packedStreams[0].stride = static_cast<uint8_t>(GetVertexChannelFormatSize(format.format) * format.dimension);
    // The channel's remaining fields stay zeroed, which places it in stream 0 at offset 0, the one
    // packed stream that was given a stride.
    ChannelInfo packedChannels[kVertexChannelCount] = {};
    packedChannels[channel].format = format.format;
    packedChannels[channel].dimension = format.dimension;
    VertexStreamLayout streams[kVertexStreamCount];
    for (int s = 0; s < kVertexStreamCount; ++s)
        streams[s] = data.GetStream(s);
    if (intoPacked)
        CopyVertexChannels(count, 1u << channel, streams, data.GetChannels().channels, data.GetDataPtr(), packedStreams,
                           packedChannels, packed);
    else
        CopyVertexChannels(count, 1u << channel, packedStreams, packedChannels, packed, streams,
                           data.GetChannels().channels, data.GetDataPtr());
}

// File-local helpers, named apart from the other sources batched with this one.
namespace mesh_editing
{
// Indexed by channel number, so the order has to follow the vertex channel constants.
// SetChannelValues uses it for error messages.
const char* const kMeshChannelNames[kVertexChannelCount] = {"vertices", "normals", "colors", "uv",
                                                            "uv2",      "uv3",     "uv4",    "tangents"};
constexpr uint32_t kPositionBit = 1u << kVertexChannelPosition;
// With 65535 vertices the highest valid index is 65534, which still fits the 16-bit indices
// SetIndices stores.
constexpr uint32_t kMaxMeshVertices = 65535;

void LogMeshError(const std::string& message, int32_t instanceID)
{
    LogMessage(message.c_str(), 0, __FILE__, __LINE__, kLogModeError, instanceID);
}

// Reads a channel into dest for every vertex; zeros where the mesh has none.
void ReadChannel(const SharedMeshData& data, int32_t channel, void* dest, ChannelFormat format)
{
    // dest needs room for this many elements of the requested format; no size is passed in to
    // check it against.
    const uint32_t count = data.GetVertexCount();
    std::memset(dest, 0, static_cast<size_t>(count) * GetVertexChannelFormatSize(format.format) * format.dimension);
    // The const_cast is sound because the copy runs into the packed array, so the mesh data is
    // only read.
    CopyPackedVertexChannel(const_cast<VertexData&>(data.m_VertexData), channel, static_cast<uint8_t*>(dest), format,
                            count, true);
}
} // namespace mesh_editing

// Makes the channel present in exactly this format and dimension, and returns without touching the
// layout when it already is. Callers in these sources unshare the payload first.
void Mesh::EnsureChannel(int32_t channel, ChannelFormat format)
{
    const VertexData& data = m_Payload->m_VertexData;
    const uint32_t bit = 1u << channel;
    if (data.HasChannel(channel))
    {
        const ChannelInfo& info = data.GetChannel(channel);
        if (info.format == format.format && info.dimension == format.dimension)
            return;
    }
    ChannelFormat formats[kVertexChannelCount];
    // ResizeVertices takes a format for each channel, so the defaults are copied and only the
    // requested channel's entry is replaced.
    std::copy(kDefaultChannelFormats, kDefaultChannelFormats + kVertexChannelCount, formats);
    formats[channel] = format;
    uint32_t streams[kVertexStreamCount];
    GetStreamsLayout(streams);
    // The count and the mask are read before the first resize, because data refers to the live
    // vertex data that the resize changes.
    const uint32_t count = data.GetVertexCount();
    const uint32_t others = data.GetChannelMask() & ~bit;
    // A channel present in another format is dropped first and then added again by the second
    // resize. An absent channel needs only the second one.
    if (data.HasChannel(channel))
        ResizeVertices(count, others, 0, formats, streams);
    ResizeVertices(count, others | bit, 0, formats, streams);
}

void Mesh::SetChannelFormat(int32_t channel, uint8_t format, uint8_t dimension)
{
    if (channel < 0 || channel >= kVertexChannelCount || dimension == 0)
        return;
    UnshareMeshData();
    EnsureChannel(channel, ChannelFormat{format, dimension});
}

// Rebuilds the vertex layout at the same vertex count with the channel's bit cleared. An invalid
// or absent channel is a no-op, so SetChannelValues can call this for a channel the mesh never
// had.
void Mesh::RemoveChannel(int32_t channel)
{
    if (channel < 0 || channel >= kVertexChannelCount || !m_Payload->m_VertexData.HasChannel(channel))
        return;
    uint32_t streams[kVertexStreamCount];
    GetStreamsLayout(streams);
    const VertexData& data = m_Payload->m_VertexData;
    ResizeVertices(data.GetVertexCount(), data.GetChannelMask() & ~(1u << channel), 0, kDefaultChannelFormats, streams);
}

// Replaces the positions and, when the count differs, resizes the whole vertex buffer. The
// refusals come before the first change, so a false result leaves the mesh as it was. A null
// values pointer still applies the new count but copies no positions.
bool Mesh::SetVertices(const Vector3f* values, uint32_t count)
{
    if (count > mesh_editing::kMaxMeshVertices)
    {
        mesh_editing::LogMeshError("Mesh.vertices is too large. A mesh may not have more than 65000 vertices.",
                                   GetInstanceID());
        return false;
    }
    const uint32_t current = GetVertexCount();
    // Shrinking is allowed only if no index would point past the new end. With count 4, an index
    // of 3 passes and an index of 4 refuses the call. Growing cannot invalidate an index, so the
    // scan is skipped.
    if (count < current)
    {
        const SharedMeshData& data = *m_Payload;
        const uint16_t* indices = data.GetIndices();
        for (size_t i = 0; i < data.GetIndexCount(); ++i)
        {
            if (indices[i] >= count)
            {
                mesh_editing::LogMeshError(
                    "Mesh.vertices is too small. The supplied vertex array has less vertices than are "
                    "referenced by the triangles array.",
                    GetInstanceID());
                return false;
            }
        }
    }

    UnshareMeshData();
    if (count != current)
    {
        // The mask is taken before the resize, so it tells which channels existed earlier. Growing
        // from 4 to 6 vertices initializes those other channels from vertex 4 for 2 vertices;
        // positions are left out because they are copied below.
        const uint32_t channels = m_Payload->m_VertexData.GetChannelMask();
        uint32_t streams[kVertexStreamCount];
        GetStreamsLayout(streams);
        ResizeVertices(count, channels | mesh_editing::kPositionBit, 0, kDefaultChannelFormats, streams);
        // New vertices: zero, with opaque white colours.
        if (current != 0 && count > current && (channels & ~mesh_editing::kPositionBit) != 0)
            m_Payload->m_VertexData.InitializeChannels(current, count - current,
                                                       channels & ~mesh_editing::kPositionBit);
    }
    // Covers the case where the count is unchanged but positions are stored in a format other than
    // the default.
    EnsureChannel(kVertexChannelPosition, kDefaultChannelFormats[kVertexChannelPosition]);
    if (values != nullptr)
        CopyPackedVertexChannel(m_Payload->m_VertexData, kVertexChannelPosition,
                                const_cast<uint8_t*>(reinterpret_cast<const uint8_t*>(values)),
                                ChannelFormat{kChannelFormatFloat32, 3}, std::min(count, GetVertexCount()), false);
    SetChannelsDirty(mesh_editing::kPositionBit, false);
    // Replacing positions at the same count keeps the bounds.
    if (count != current)
    {
        RecalculateBounds();
        NotifyUsers(kOnDidModifyMeshBounds);
    }
    return true;
}

// Shared path of the channel setters. Null values or a zero count remove the channel; otherwise
// there must be exactly one value per vertex. The channel is stored in the format of the supplied
// array, so the array's element layout must match format.
bool Mesh::SetChannelValues(int32_t channel, const void* values, uint32_t count, ChannelFormat format)
{
    UnshareMeshData();
    if (values != nullptr && count != 0)
    {
        // Positions decide the vertex count, so they have to be set first. Three normals for a
        // mesh of four vertices are refused, and the channel keeps its old contents.
        if (count != GetVertexCount())
        {
            mesh_editing::LogMeshError(
                FormatString("Mesh.%s is out of bounds. The supplied array needs to be the same size as the "
                             "Mesh.vertices array.",
                             mesh_editing::kMeshChannelNames[channel]),
                0);
            return false;
        }
        EnsureChannel(channel, format);
        CopyPackedVertexChannel(m_Payload->m_VertexData, channel,
                                const_cast<uint8_t*>(static_cast<const uint8_t*>(values)), format, count, false);
    }
    else
    {
        RemoveChannel(channel);
    }
    // Positions are unchanged: the collision data stays.
    SetChannelsDirty(1u << channel, false);
    return true;
}

bool Mesh::SetNormals(const Vector3f* values, uint32_t count)
{
    return SetChannelValues(kVertexChannelNormal, values, count, kDefaultChannelFormats[kVertexChannelNormal]);
}

bool Mesh::SetTangents(const Vector4f* values, uint32_t count)
{
    return SetChannelValues(kVertexChannelTangent, values, count, ChannelFormat{kChannelFormatFloat32, 4});
}

// The array is handed over as it is, so ColorRGBA32 has to match the default colour format in
// memory.
bool Mesh::SetColors32(const ColorRGBA32* values, uint32_t count)
{
    return SetChannelValues(kVertexChannelColor, values, count, kDefaultChannelFormats[kVertexChannelColor]);
}

// Stores the colours as four floats. If the mesh held them in another format, EnsureChannel
// rebuilds the channel, and a later SetColors32 switches it back to the default.
bool Mesh::SetColors(const ColorRGBA* values, uint32_t count)
{
    return SetChannelValues(kVertexChannelColor, values, count, ChannelFormat{kChannelFormatFloat32, 4});
}

// dim is the number of floats per vertex, so values holds count * dim floats. An invalid set or
// dimension returns false without a log message, while null values remove the set.
bool Mesh::SetUv(int32_t uvIndex, const float* values, int32_t dim, uint32_t count)
{
    if (uvIndex < 0 || uvIndex > 3 || dim < 1 || dim > 4)
        return false;
    return SetChannelValues(kVertexChannelTexCoord0 + uvIndex, values, count,
                            ChannelFormat{kChannelFormatFloat32, static_cast<uint8_t>(dim)});
}

void Mesh::GetVertices(Vector3f* dest) const
{
    mesh_editing::ReadChannel(*m_Payload, kVertexChannelPosition, dest, ChannelFormat{kChannelFormatFloat32, 3});
}

// Works whichever colour format is stored, since the copy is given both the stored and the
// requested one. A mesh without colours yields zeros, not white.
void Mesh::GetColors32(ColorRGBA32* dest) const
{
    mesh_editing::ReadChannel(*m_Payload, kVertexChannelColor, dest, ChannelFormat{kChannelFormatUNorm8, 4});
}

void Mesh::GetColors(ColorRGBA* dest) const
{
    mesh_editing::ReadChannel(*m_Payload, kVertexChannelColor, dest, ChannelFormat{kChannelFormatFloat32, 4});
}

void Mesh::GetUv(int32_t uvIndex, float* dest, int32_t dim) const
{
    if (uvIndex < 0 || uvIndex > 3)
        return;
    GetChannelFloats(kVertexChannelTexCoord0 + uvIndex, dest, dim);
}

// dest must hold dim floats per vertex: 100 vertices with dim 2 need 200 floats. An invalid
// channel or dimension leaves dest untouched.
void Mesh::GetChannelFloats(int32_t channel, float* dest, int32_t dim) const
{
    if (channel < 0 || channel >= kVertexChannelCount || dim < 1 || dim > 4)
        return;
    mesh_editing::ReadChannel(*m_Payload, channel, dest,
                              ChannelFormat{kChannelFormatFloat32, static_cast<uint8_t>(dim)});
}

// Widens the stored 16-bit indices to 32 bits. The output is cleared before the check, so a failed
// call yields an empty array and not stale indices.
void Mesh::GetIndices(uint32_t subMesh, dynamic_array<int32_t>& indices) const
{
    indices.clear();
    const SharedMeshData& data = *m_Payload;
    if (subMesh >= data.m_SubMeshes.size())
    {
        mesh_editing::LogMeshError("Failed getting indices. Submesh index is out of bounds.", GetInstanceID());
        return;
    }
    const uint16_t* first = data.GetSubMeshIndexData(subMesh);
    const uint32_t count = first != nullptr ? data.GetSubMeshIndexCountInBuffer(subMesh) : 0;
    indices.reserve(count);
    for (uint32_t i = 0; i < count; ++i)
        indices.push_back(first[i]);
}

// Replaces the index range of one sub-mesh. The arguments and every index are checked before the
// index buffer or the table changes. A zero count is valid, even with null values, and empties the
// sub-mesh.
bool Mesh::SetIndices(const void* values, uint32_t count, uint32_t subMesh, int32_t topology, uint32_t options)
{
    UnshareMeshData();
    // Taken after the unshare, so that it refers to the payload being edited.
    SharedMeshData& data = *m_Payload;
    if (values == nullptr && count != 0)
    {
        mesh_editing::LogMeshError("failed setting triangles. triangles is NULL", GetInstanceID());
        return false;
    }
    if (subMesh >= data.m_SubMeshes.size())
    {
        mesh_editing::LogMeshError("Failed setting triangles. Submesh index is out of bounds.", GetInstanceID());
        return false;
    }
    if (topology == 0 && count % 3 != 0)
    {
        mesh_editing::LogMeshError(
            "Failed setting triangles. The number of supplied triangle indices must be a multiple of 3.",
            GetInstanceID());
        return false;
    }
    // The option describes the input only: values holds 16-bit elements when it is set and 32-bit
    // ones otherwise. Storage is 16-bit in both cases.
    const bool narrow = (options & kIndices16Bit) != 0;
    auto valueAt = [&](uint32_t i)
    { return narrow ? static_cast<const uint16_t*>(values)[i] : static_cast<const uint32_t*>(values)[i]; };
    const uint32_t vertexCount = data.GetVertexCount();
    // These start at opposite extremes so the first index replaces both. With no indices they keep
    // these values, and the code below stores zeros instead.
    uint32_t lowest = 0xFFFFFFFFu, highest = 0;
    for (uint32_t i = 0; i < count; ++i)
    {
        const uint32_t v = valueAt(i);
        if (v >= vertexCount)
        {
            mesh_editing::LogMeshError(
                FormatString("Failed setting triangles. Some indices are referencing out of bounds vertices. "
                             "IndexCount: %d, VertexCount: %d",
                             static_cast<int>(count), static_cast<int>(vertexCount)),
                GetInstanceID());
            return false;
        }
        lowest = std::min(lowest, v);
        highest = std::max(highest, v);
    }

    // The new range replaces the old one; the indices after it move along.
    SubMesh& target = data.m_SubMeshes[subMesh];
    const size_t bufferBytes = data.m_IndexBuffer.size();
    // Both ends are clamped to the buffer, so a stored range reaching past it cannot make the size
    // subtraction below wrap or the copies read outside.
    const size_t start = std::min<size_t>(target.firstByte, bufferBytes);
    const size_t oldEnd = std::min<size_t>(start + 2 * static_cast<size_t>(target.indexCount), bufferBytes);
    dynamic_array<uint8_t> buffer(kMemVertexData);
    buffer.reserve(bufferBytes - (oldEnd - start) + 2 * static_cast<size_t>(count));
    buffer.assign(data.m_IndexBuffer.begin(), data.m_IndexBuffer.begin() + start);
    for (uint32_t i = 0; i < count; ++i)
    {
        // The narrowing relies on the check above: each index is below the vertex count.
        const uint16_t v = static_cast<uint16_t>(valueAt(i));
        const uint8_t* bytes = reinterpret_cast<const uint8_t*>(&v);
        buffer.push_back(bytes[0]);
        buffer.push_back(bytes[1]);
    }
    buffer.insert(buffer.end(), data.m_IndexBuffer.begin() + oldEnd, data.m_IndexBuffer.end());
    data.m_IndexBuffer = std::move(buffer);

    target.firstByte = static_cast<uint32_t>(start);
    target.indexCount = count;
    target.topology = topology;
    // Each start is derived from the entry before it, so the loop must run upwards. With
    // sub-meshes of 6 and 3 indices, giving the first one 9 moves the second from byte 12 to byte
    // 18.
    for (size_t i = subMesh + 1; i < data.m_SubMeshes.size(); ++i)
        data.m_SubMeshes[i].firstByte = data.m_SubMeshes[i - 1].firstByte + 2 * data.m_SubMeshes[i - 1].indexCount;
    // The vertex range spans the lowest to the highest index used. Indices 2, 5 and 3 give
    // firstVertex 2 and vertexCount 4, though vertex 4 is not referenced.
    target.firstVertex = count != 0 ? lowest : 0;
    target.vertexCount = count != 0 ? highest - lowest + 1 : 0;

    // With this option the sub-mesh keeps its earlier bounds and users get no bounds message from
    // here.
    if ((options & kIndicesSkipBounds) == 0)
    {
        RecalculateSubMeshBounds(subMesh);
        NotifyUsers(kOnDidModifyMeshBounds);
    }
    if ((options & kIndicesCollisionChanged) != 0)
        m_CollisionData.MarkDirty();
    // The channel mask is 0 because no vertex data changed.
    SetChannelsDirty(0, true);
    return true;
}

void Mesh::SetSubMeshCount(uint32_t count, bool recalculateBounds)
{
    UnshareMeshData();
    SharedMeshData& data = *m_Payload;
    const size_t current = data.m_SubMeshes.size();
    if (count == 0)
    {
        data.m_IndexBuffer.clear();
        data.m_SubMeshes.clear();
    }
    else if (count < current)
    {
        // The indices of the dropped sub-meshes form the tail of the buffer, so one cut removes
        // them. With starts at bytes 0, 12 and 24, a count of 1 cuts at byte 12.
        const size_t cut = std::min<size_t>(data.m_SubMeshes[count].firstByte, data.m_IndexBuffer.size());
        data.m_IndexBuffer.resize_uninitialized(cut);
        data.m_SubMeshes.resize_uninitialized(count);
    }
    else if (count > current)
    {
        SubMesh added;
        // Added sub-meshes all start at the current end of the buffer. Filling one later through
        // SetIndices shifts those after it.
        added.firstByte = static_cast<uint32_t>(data.m_IndexBuffer.size());
        data.m_SubMeshes.resize_initialized(count, added);
        if (recalculateBounds)
        {
            RecalculateBounds();
            NotifyUsers(kOnDidModifyMeshBounds);
        }
    }
}

uint32_t Mesh::GetSubMeshCount() const
{
    return static_cast<uint32_t>(m_Payload->m_SubMeshes.size());
}
