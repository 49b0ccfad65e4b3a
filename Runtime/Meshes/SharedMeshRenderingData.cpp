#include "Runtime/Meshes/SharedMeshRenderingData.h"

#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/GfxDevice/DynamicBatching.h" // VertexChannel
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/Meshes/MeshRenderingNodeData.h"
#include "Runtime/Meshes/SharedMeshData.h"
#include "Runtime/Meshes/VertexFormat.h"
#include "Runtime/Shaders/GraphicsCaps.h"

#include <algorithm>
#include <bit>
#include <limits>

namespace
{
void DeleteOnDevice(GfxBuffer*& buffer)
{
    if (buffer == nullptr)
        return;
    if (GfxDevice* device = GetGfxDevice())
        device->DeleteBuffer(buffer);
    buffer = nullptr;
}

void LogTooManyDrawStreams()
{
    LogMessageOnce("A mesh draw needs more than four vertex streams; the draw is skipped", kLogModeError);
}

// Inline into the draw's assembly below as well as behind the public helpers.
inline bool AppendStreams(DrawStreams& streams, const SharedMeshRenderingData& rendering)
{
    int count = 0;
    while (count < SharedMeshRenderingData::kStreamCount && rendering.GetVertexStream(count).buffer != nullptr)
        ++count;
    if (streams.streamCount + count > DrawStreams::kMaxStreams)
    {
        LogTooManyDrawStreams();
        return false;
    }
    for (int s = 0; s < count; ++s)
        streams.AddStream(rendering.GetVertexStream(s).buffer, rendering.GetVertexStream(s).stride);
    return true;
}

inline bool AddDefaults(GfxDevice& device, DrawStreams& streams, uint32_t vertexCount, uint32_t wantedChannels,
                        uint32_t availableChannels)
{
    const uint32_t missing = wantedChannels & ~availableChannels & GetGraphicsCaps().autoVertexChannels & 0xFFu;
    bool added[2] = {false, false};
    const int32_t minVertices =
        static_cast<int32_t>(std::min<uint32_t>(vertexCount, std::numeric_limits<int32_t>::max()));
    for (uint32_t bits = missing; bits != 0; bits &= bits - 1)
    {
        const int channel = std::countr_zero(bits);
        const int slot = channel == kVertexChannelNormal || channel == kVertexChannelTangent ? 1 : 0;
        if (added[slot])
            continue;
        if (streams.streamCount >= DrawStreams::kMaxStreams)
        {
            LogTooManyDrawStreams();
            return false;
        }
        VertexBuffer* buffer = device.GetDefaultVertexBuffer(slot, minVertices);
        streams.AddStream(buffer, GfxDevice::kDefaultVertexStride);
        added[slot] = true;
    }
    return true;
}
} // namespace

IndexBuffer* SharedMeshRenderingData::CreateIndexBuffer()
{
    GfxDevice* device = GetGfxDevice();
    m_IndexBuffer = device != nullptr ? device->CreateIndexBuffer() : nullptr;
    return m_IndexBuffer;
}

void SharedMeshRenderingData::DeleteIndexBuffer()
{
    GfxBuffer* buffer = m_IndexBuffer;
    DeleteOnDevice(buffer);
    m_IndexBuffer = nullptr;
}

void SharedMeshRenderingData::SetVertexStream(int stream, GfxBuffer* buffer, uint32_t stride)
{
    m_Streams[stream].buffer = buffer;
    m_Streams[stream].stride = stride;
}

void SharedMeshRenderingData::DeleteVertexBuffer(int stream)
{
    DeleteOnDevice(m_Streams[stream].buffer);
    m_Streams[stream].stride = 0;
}

void SharedMeshRenderingData::CopyBufferHandles(const SharedMeshRenderingData& source)
{
    m_IndexBuffer = source.m_IndexBuffer;
    std::copy(source.m_Streams, source.m_Streams + kStreamCount, m_Streams);
    m_VertexFormat = source.m_VertexFormat;
}

void SharedMeshRenderingData::ReleaseBuffers()
{
    DeleteIndexBuffer();
    for (int stream = 0; stream < kStreamCount; ++stream)
        DeleteVertexBuffer(stream);
    m_VertexFormat = nullptr;
}

bool AppendMeshStreams(DrawStreams& streams, const SharedMeshRenderingData& rendering)
{
    return AppendStreams(streams, rendering);
}

bool AddDefaultStreams(GfxDevice& device, DrawStreams& streams, uint32_t vertexCount, uint32_t wantedChannels,
                       uint32_t availableChannels)
{
    return AddDefaults(device, streams, vertexCount, wantedChannels, availableChannels);
}

bool AddDefaultStreamsForRange(GfxDevice& device, DrawStreams& streams, const DrawRange& range, uint32_t wantedChannels,
                               uint32_t availableChannels)
{
    const int64_t reached = static_cast<int64_t>(range.baseVertex) + range.firstVertex + range.vertexCount;
    const uint32_t vertexCount = static_cast<uint32_t>(std::clamp<int64_t>(reached, 0, UINT32_MAX));
    return AddDefaultStreams(device, streams, vertexCount, wantedChannels, availableChannels);
}

// Here, beside the stream helpers it calls, so that a draw's assembly runs
// without calls between them.
bool AssembleMeshStreams(const SharedMeshData& mesh, const SharedMeshRenderingData& rendering,
                         const SharedMeshData* additionalMesh, const SharedMeshRenderingData* additionalRendering,
                         uint32_t wantedChannels, bool append, DrawStreams& out)
{
    GfxDevice* device = GetGfxDevice();
    VertexFormat* format = rendering.GetVertexFormat();
    // A vertex count without channels has no data behind it (stored data
    // may claim billions) and uploads nothing: it must not size default streams.
    if (device == nullptr || format == nullptr || mesh.GetVertexCount() == 0 ||
        mesh.m_VertexData.GetChannelMask() == 0)
    {
        out = DrawStreams();
        return false;
    }
    if (!append)
    {
        out.indexBuffer = rendering.GetIndexBuffer();
        out.streamCount = 0;
    }
    uint32_t available = mesh.m_VertexData.GetChannelMask();
    const VertexFormat* second = nullptr;
    bool fits = AppendStreams(out, rendering);
    if (fits && additionalMesh != nullptr && additionalRendering != nullptr)
    {
        const int32_t before = out.streamCount;
        fits = AppendStreams(out, *additionalRendering);
        if (out.streamCount > before)
        {
            available |= additionalMesh->m_VertexData.GetChannelMask();
            second = additionalRendering->GetVertexFormat();
        }
    }
    if (fits && !append)
        fits = AddDefaults(*device, out, mesh.GetVertexCount(), wantedChannels, available);
    if (!fits)
    {
        out = DrawStreams();
        return false;
    }
    if (!append)
        out.declaration = format->GetVertexDeclaration(wantedChannels, second);
    return out.indexBuffer != nullptr || out.streamCount > 0;
}

bool GetDrawStreams(const MeshRenderingNodeData& node, uint32_t wantedChannels, DrawStreams& out)
{
    if (node.meshData == nullptr || node.renderingData == nullptr)
    {
        out = DrawStreams();
        return false;
    }
    return AssembleMeshStreams(*node.meshData, *node.renderingData, node.additionalMeshData,
                               node.additionalRenderingData, wantedChannels, false, out);
}
