/*
 * Copies the vertex streams and indices of a mesh payload into device buffers and records those
 * buffers in the rendering data. UploadMeshBuffers takes a reference to the payload, runs the
 * vertex and index halves as requested, then leaves dropping the reference to the device. A buffer
 * that already exists is refilled; one is created only where none is held. The index half also
 * writes to the payload's sub-meshes, so an upload changes the payload as well.
 */
#include "Runtime/Meshes/MeshUpload.h"

#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/TriangleLists.h"
#include "Runtime/Meshes/SharedMeshData.h"
#include "Runtime/Meshes/SharedMeshRenderingData.h"
#include "Runtime/Meshes/VertexFormat.h"

#include <algorithm>
#include <string>

namespace
{
// The mesh passes flag 1 when the data is its own array, 0 for a temporary.
constexpr uint32_t kUploadOwnArray = 1;
constexpr uint32_t kUploadTemporary = 0;

void UploadVertexStreams(GfxDevice& device, const SharedMeshData& payload, SharedMeshRenderingData& rendering,
                         const MeshUploadRequest& request)
{
    const VertexData& vertices = payload.m_VertexData;
    const uint32_t count = vertices.GetVertexCount();
    for (int s = 0; s < SharedMeshRenderingData::kStreamCount; ++s)
    {
        const VertexStreamLayout& stream = vertices.GetStream(s);
        // A stream without channels or vertices gives up the buffer of an earlier upload, so that
        // old contents are not drawn.
        if (stream.channelMask == 0 || count < 1)
        {
            rendering.DeleteVertexBuffer(s);
            continue;
        }
        GfxBuffer* buffer = rendering.GetVertexStream(s).buffer;
        if (buffer == nullptr)
            buffer = device.CreateVertexBuffer();
        // The streams lie in one block, each at its own offset. Without a block the device gets a
        // null pointer together with the full byte size.
        const uint8_t* data = vertices.GetDataPtr() != nullptr ? vertices.GetDataPtr() + stream.offset : nullptr;
        device.UpdateBuffer(buffer, request.bufferMode, request.bufferHint, size_t(stream.stride) * count, data,
                            kUploadOwnArray);
        device.SetBufferName(buffer, request.name);
        rendering.SetVertexStream(s, buffer, stream.stride);
    }
    VertexFormatCache* formats = GetVertexFormatCache();
    rendering.SetVertexFormat(formats != nullptr ? formats->GetVertexFormat(vertices.GetChannels()) : nullptr);
}

// An empty index list passes. With 4 vertices, index 3 passes and index 4 fails.
bool IndicesInsideVertices(const SharedMeshData& payload)
{
    const uint16_t* indices = payload.GetIndices();
    const size_t count = payload.GetIndexCount();
    const uint32_t vertexCount = payload.GetVertexCount();
    return std::all_of(indices, indices + count, [vertexCount](uint16_t index) { return index < vertexCount; });
}

void UploadIndices(GfxDevice& device, SharedMeshData& payload, SharedMeshRenderingData& rendering,
                   const MeshUploadRequest& request)
{
    // The size is in bytes, so anything below 2 holds no 16-bit index.
    if (payload.m_IndexBuffer.size() < 2)
    {
        rendering.DeleteIndexBuffer();
        return;
    }
    // Tested before a buffer is created or filled. The old index buffer goes too, since it belongs
    // to earlier contents.
    if (!IndicesInsideVertices(payload))
    {
        LogMessage((std::string("Mesh '") + request.name +
                    "' has indices beyond its vertices; its index buffer is not uploaded")
                       .c_str(),
                   0, __FILE__, __LINE__, kLogModeError);
        rendering.DeleteIndexBuffer();
        return;
    }
    GfxBuffer* buffer = rendering.GetIndexBuffer();
    if (buffer == nullptr)
        buffer = rendering.CreateIndexBuffer();
    if (buffer == nullptr)
        return;

    // Only strips and quads need triangle-list copies; without them the payload's own array can be
    // uploaded as it stands.
    const bool needsLists = std::any_of(payload.m_SubMeshes.begin(), payload.m_SubMeshes.end(), [](const SubMesh& s) {
        return s.topology == kPrimitiveTriangleStrip || s.topology == kPrimitiveQuads;
    });
    if (!needsLists)
    {
        // Ranges of an earlier upload must not outlive their copies.
        for (SubMesh& sub : payload.m_SubMeshes)
            sub.triangulatedFirstByte = sub.triangulatedIndexCount = 0;
        device.UpdateBuffer(buffer, request.bufferMode, request.bufferHint, payload.m_IndexBuffer.size(),
                            payload.m_IndexBuffer.data(), kUploadOwnArray);
        device.SetBufferName(buffer, request.name);
        return;
    }
    // The copies are appended to a temporary array, so the payload's index buffer keeps its size
    // and the byte offsets of the sub-meshes stay valid in the uploaded buffer.
    dynamic_array<uint16_t> indices(kMemTempAlloc);
    indices.assign(payload.GetIndices(), payload.GetIndices() + payload.GetIndexCount());
    dynamic_array<SubMeshIndexRanges> ranges(kMemTempAlloc);
    ranges.resize_uninitialized(payload.m_SubMeshes.size());
    for (size_t i = 0; i < ranges.size(); ++i)
    {
        const SubMesh& sub = payload.m_SubMeshes[i];
        ranges[i] = SubMeshIndexRanges{sub.topology,          sub.firstByte, sub.indexCount, sub.firstVertex,
                                       sub.vertexCount,       0,             0};
    }
    AppendTriangleListCopies(ranges.data(), ranges.size(), indices);
    for (size_t i = 0; i < ranges.size(); ++i)
    {
        // Draws find the copies through these two values, which must describe the very buffer
        // uploaded below.
        payload.m_SubMeshes[i].triangulatedFirstByte = ranges[i].triangulatedFirstByte;
        payload.m_SubMeshes[i].triangulatedIndexCount = ranges[i].triangulatedIndexCount;
    }
    // The size is in bytes: 600 indices make 1200. The array ends with this function, hence the
    // temporary flag.
    device.UpdateBuffer(buffer, request.bufferMode, request.bufferHint, indices.size() * 2, indices.data(),
                        kUploadTemporary);
    device.SetBufferName(buffer, request.name);
}
} // namespace

void UploadMeshBuffers(GfxDevice& device, SharedMeshData& payload, SharedMeshRenderingData& rendering,
                       const MeshUploadRequest& request)
{
    // Taken even when neither half is requested, because the release at the end is unconditional.
    payload.AddRef();
    if (request.vertices)
        UploadVertexStreams(device, payload, rendering, request);
    if (request.indices)
        UploadIndices(device, payload, rendering, request);
    device.ReleaseSharedMeshData(&payload);
}
