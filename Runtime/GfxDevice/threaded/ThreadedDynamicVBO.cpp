/*
 * Carries dynamic geometry from the client to the real device's buffer, holding both the recording
 * and the replaying end of two commands. A caller gets a chunk, fills the staging arrays behind
 * its pointers, releases it and then draws it. Release writes a record followed by vertex and
 * index bytes, draw writes a record followed by its ranges, and the replay functions must read the
 * same pieces with the same sizes and alignments. The chunk handle travels in both records and
 * links the draw to the released data. While the client is not serializing, calls go straight to
 * the real buffer.
 */
#include "Runtime/GfxDevice/threaded/ThreadedDynamicVBO.h"

#include "Runtime/Core/Threads/ThreadedStreamBuffer.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/threaded/GfxCommandStream.h"
#include "Runtime/GfxDevice/threaded/GfxDeviceClient.h"
#include "Runtime/GfxDevice/threaded/ThreadedResources.h"

#include <cstring>

namespace
{
// Assigns a new empty array instead of resizing, so the staging sizes read 0 once a chunk is
// released.
template <class T> void FreeStagingArray(dynamic_array<T>& staging)
{
    staging = dynamic_array<T>(kMemTempAlloc);
}
} // namespace

DynamicVBO* GfxDeviceClient::CreateDynamicVBO()
{
    return new ThreadedDynamicVBO(*this);
}

ThreadedDynamicVBO::ThreadedDynamicVBO(GfxDeviceClient& client)
    : m_Client(&client), m_VertexStaging(kMemTempAlloc), m_IndexStaging(kMemTempAlloc)
{
}

// One chunk is open at a time: a second call before the release resizes the same arrays and
// replaces the remembered stride and render mode.
bool ThreadedDynamicVBO::GetChunk(uint32_t stride, uint32_t maxVertices, uint32_t maxIndices, int32_t renderMode,
                                  DynamicVBOChunkHandle* handle)
{
    if (!m_Client->IsSerializing())
        return m_Client->GetRealDevice()->GetDynamicVBO().GetChunk(stride, maxVertices, maxIndices, renderMode, handle);
    // ReleaseChunk receives neither value, yet its record needs both.
    m_Stride = stride;
    m_RenderMode = renderMode;
    // The real buffer finds the chunk by this stamp when the data arrives.
    *handle = AllocateChunkHandle(*this);
    if (maxVertices != 0)
    {
        // Sized in bytes and multiplied as size_t: 100 vertices of stride 24 take 2400. The index
        // array counts 16-bit elements instead.
        m_VertexStaging.resize_uninitialized(size_t(stride) * maxVertices);
        handle->vbPtr = m_VertexStaging.data();
    }
    if (maxIndices != 0)
    {
        m_IndexStaging.resize_uninitialized(maxIndices);
        handle->ibPtr = m_IndexStaging.data();
    }
    // A pointer is required only for what was asked for, so a chunk without indices succeeds with
    // no index staging.
    return (maxVertices == 0 || handle->vbPtr != nullptr) && (maxIndices == 0 || handle->ibPtr != nullptr);
}

void ThreadedDynamicVBO::ReleaseChunk(DynamicVBOChunkHandle& handle, uint32_t verticesWritten, uint32_t indicesWritten)
{
    if (!m_Client->IsSerializing())
        return m_Client->GetRealDevice()->GetDynamicVBO().ReleaseChunk(handle, verticesWritten, indicesWritten);
    // Kept for draws without ranges, which take their vertex count from the last release; 0 makes
    // such a draw return early.
    m_LastVertexCount = verticesWritten;
    m_LastIndexCount = indicesWritten;
    // A chunk without vertices, or whose requested indices went unused, is dropped.
    if (verticesWritten != 0 && (indicesWritten != 0 || handle.ibPtr == nullptr))
    {
        const DynamicVBOReleaseRecord record{int32_t(m_Stride), int32_t(verticesWritten), int32_t(indicesWritten),
                                             m_RenderMode, handle};
        GfxCommandWriter writer(m_Client->GetCurrentStream(), m_Client->IsRecording());
        writer.WriteCommand(kGfxCmd_DynamicVBOReleaseChunk);
        writer.WriteRecord(&record, sizeof(record), 8);
        // The replay recomputes both lengths from the record, so they must agree: 100 vertices of
        // stride 24 and 150 indices give 2400 and then 300 bytes.
        writer.WriteStream(handle.vbPtr, m_Stride * verticesWritten);
        if (indicesWritten != 0)
            writer.WriteStream(handle.ibPtr, 2 * indicesWritten);
        writer.Publish();
    }
    // Reached for dropped chunks too. The handle's data pointers must not be used after this.
    FreeStagingArray(m_VertexStaging);
    FreeStagingArray(m_IndexStaging);
}

void ThreadedDynamicVBO::DrawChunk(const DynamicVBOChunkHandle& handle, const ShaderChannelBindings& channels,
                                   uint32_t availableChannels, VertexDeclaration* declaration,
                                   const DynamicVBODrawRange* ranges, int32_t rangeCount)
{
    if (!m_Client->IsSerializing())
    {
        GfxDevice& real = *m_Client->GetRealDevice();
        return real.GetDynamicVBO().DrawChunk(handle, channels, availableChannels,
                                              ResolveVertexDeclaration(declaration, real), ranges, rangeCount);
    }
    m_Client->BeforeDrawCall();
    // A null pointer and a count of zero or less become one case: the record says 0 ranges and the
    // replay passes null.
    if (ranges == nullptr || rangeCount <= 0)
        ranges = nullptr, rangeCount = 0;
    const uint32_t vertexCount = ranges != nullptr ? ranges[0].vertexCount : m_LastVertexCount;
    if (vertexCount == 0)
        return;
    // The declaration goes in as the client's wrapper, because its real object may not exist until
    // the replay resolves it.
    DynamicVBODrawRecord record{channels, availableChannels, declaration, handle, rangeCount};
    GfxCommandWriter writer(m_Client->GetCurrentStream(), m_Client->IsRecording());
    writer.WriteCommand(kGfxCmd_DynamicVBODrawChunk);
    writer.WriteRecord(&record, sizeof(record), 8);
    // Ranges are separate records with 4-byte alignment, which is how the replay fetches them.
    for (int32_t i = 0; i < rangeCount; ++i)
        writer.WriteRecord(&ranges[i], sizeof(DynamicVBODrawRange), 4);
    writer.Publish();
}

void ReplayDynamicVBOReleaseChunk(ThreadedStreamBuffer& stream, GfxDevice& realDevice)
{
    DynamicVBOReleaseRecord record{};
    if (const void* at = stream.GetReadPointer(sizeof(record), 8))
        std::memcpy(&record, at, sizeof(record));
    DynamicVBOChunkHandle& chunk = record.chunk;
    const uint32_t stride = uint32_t(record.stride), vertices = uint32_t(record.vertexCount),
                   indices = uint32_t(record.indexCount);
    bool obtained = false;
    if (realDevice.IsValidState())
        obtained = realDevice.GetDynamicVBO().GetChunk(stride, vertices, indices, record.renderMode, &chunk);
    // The record still holds the client's staging pointers, whose arrays were freed at release;
    // null keeps the reads below from writing through them.
    if (!obtained)
        chunk.vbPtr = nullptr, chunk.ibPtr = nullptr;
    // Read even without a destination: the stream stays in step.
    stream.ReadStreamingData(chunk.vbPtr, stride * vertices, 4, kGfxStreamChunkSize);
    // The same test as on the writing side, since index bytes are in the stream only for a nonzero
    // count.
    if (indices != 0)
        stream.ReadStreamingData(chunk.ibPtr, 2 * indices, 4, kGfxStreamChunkSize);
    if (obtained)
        realDevice.GetDynamicVBO().ReleaseChunk(chunk, vertices, indices);
}

void ReplayDynamicVBODrawChunk(ThreadedStreamBuffer& stream, GfxDevice& realDevice)
{
    DynamicVBODrawRecord record;
    if (const void* at = stream.GetReadPointer(sizeof(record), 8))
        std::memcpy(static_cast<void*>(&record), at, sizeof(record));
    else
        return;
    // Copied out one by one: the ring may wrap between two ranges.
    dynamic_array<DynamicVBODrawRange> ranges(kMemTempAlloc);
    for (int32_t i = 0; i < record.rangeCount; ++i)
    {
        const void* at = stream.GetReadPointer(sizeof(DynamicVBODrawRange), 4);
        if (at == nullptr)
            return;
        DynamicVBODrawRange range;
        std::memcpy(&range, at, sizeof(range));
        ranges.push_back(range);
    }
    // The ranges were read before this test, so an invalid device skips the draw without leaving
    // them in the stream.
    if (realDevice.IsValidState())
        realDevice.GetDynamicVBO().DrawChunk(record.chunk, record.channels, record.availableChannels,
                                             ResolveVertexDeclaration(record.declaration, realDevice),
                                             ranges.empty() ? nullptr : ranges.data(), int32_t(ranges.size()));
    stream.ReadReleaseData();
}
