/*
 * Memory handed out by the dynamic vertex buffer or by a buffer write is ordinary vector storage,
 * which the caller fills and the device copies into its records when the write or draw is
 * reported. A chunk goes through GetChunk, ReleaseChunk and DrawChunk in that order, since the
 * draw takes its sizes from the latest release. Buffer writes may come from several threads, so
 * their bookkeeping is guarded by a mutex, while filling the memory happens outside it.
 */
#pragma once

// A test device whose buffers and dynamic vertex buffer live in CPU memory,
// recording what batching, geometry jobs and immediate mode hand it: chunk
// requests, releases and draws with copies of the data drawn, buffer
// writes and DrawBuffers calls.

#include "Runtime/GfxDevice/Tests/FakeThreadableDevice.h"

#include <algorithm>
#include <map>
#include <mutex>
#include <vector>

// Serves one chunk at a time: each GetChunk reuses the same two vectors, so pointers from the
// previous chunk must no longer be used.
class CpuDynamicVBO : public DynamicVBO
{
public:
    struct Request
    {
        uint32_t stride;
        uint32_t maxVertices;
        uint32_t maxIndices;
        int32_t renderMode;
    };
    struct Release
    {
        int32_t chunkId;
        uint32_t vertices;
        uint32_t indices;
    };
    struct Draw
    {
        ShaderChannelBindings channels;
        uint32_t availableChannels;
        VertexDeclaration* declaration;
        std::vector<uint8_t> vertices; // the released vertices
        std::vector<uint16_t> indices; // the released indices
    };

    bool GetChunk(uint32_t stride, uint32_t maxVertices, uint32_t maxIndices, int32_t renderMode,
                  DynamicVBOChunkHandle* handle) override
    {
        requests.push_back({stride, maxVertices, maxIndices, renderMode});
        m_Stride = stride;
        // The fill pattern makes bytes the caller never wrote stand out from zeros. With stride 32
        // and 4 vertices, 128 bytes are prepared.
        vertices.assign(static_cast<size_t>(stride) * maxVertices, 0xCD);
        indices.assign(maxIndices, 0xCDCD);
        // A part requested with size zero gets a null pointer, so writing to it by mistake fails
        // at once.
        handle->vbPtr = maxVertices != 0 ? vertices.data() : nullptr;
        handle->ibPtr = maxIndices != 0 ? indices.data() : nullptr;
        handle->id = ++m_NextId;
        // A refused request is still recorded and still uses up an id, so tests can see that it
        // was made.
        return !refuseChunks;
    }
    void ReleaseChunk(DynamicVBOChunkHandle& handle, uint32_t verticesWritten, uint32_t indicesWritten) override
    {
        releases.push_back({handle.id, verticesWritten, indicesWritten});
    }
    void DrawChunk(const DynamicVBOChunkHandle&, const ShaderChannelBindings& channels, uint32_t availableChannels,
                   VertexDeclaration* declaration, const DynamicVBODrawRange*, int32_t) override
    {
        // Requires an earlier ReleaseChunk, because the counts written are known only from there.
        const Release& last = releases.back();
        Draw draw{channels, availableChannels, declaration, {}, {}};
        // Copies just the part that was released, for example 3 vertices of stride 32 as 96 bytes,
        // because the next GetChunk overwrites the vectors.
        draw.vertices.assign(vertices.begin(),
                             vertices.begin() + static_cast<std::ptrdiff_t>(last.vertices * m_Stride));
        draw.indices.assign(indices.begin(), indices.begin() + last.indices);
        draws.push_back(std::move(draw));
    }

    bool refuseChunks = false;
    std::vector<uint8_t> vertices;
    std::vector<uint16_t> indices;
    std::vector<Request> requests;
    std::vector<Release> releases;
    std::vector<Draw> draws;

private:
    uint32_t m_Stride = 0;
    int32_t m_NextId = 0;
};

class RecordingBatchDevice : public FakeThreadableDevice
{
public:
    struct BufferWrite
    {
        GfxBuffer* buffer;
        size_t bytes;
        std::vector<uint8_t> data; // the mapped range's bytes when the write ended
    };
    struct Draw
    {
        GfxBuffer* indexBuffer;
        GfxBuffer* vertexBuffer;
        uint32_t stride;
        std::vector<DrawRange> ranges;
        VertexDeclaration* declaration;
        ShaderChannelBindings channels;
    };

    // Geometry jobs may still be writing into m_Storage, so they are finished here, before the
    // members of this class are destroyed.
    ~RecordingBatchDevice() override { EndAllGeometryJobs(); }

    DynamicVBO* CreateDynamicVBO() override
    {
        // The pointer is also kept in cpuVBO, so that tests can inspect the object the device
        // works with.
        cpuVBO = new CpuDynamicVBO();
        return cpuVBO;
    }
    void* BeginBufferWrite(GfxBuffer* buffer, size_t offset, size_t size) override
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        // Counted before the refusal check, so refused writes are included.
        ++beginWrites;
        if (refuseBufferWrites || buffer == nullptr)
            return nullptr;
        // Sized once to the whole buffer, so that no later write moves memory a job still fills.
        std::vector<uint8_t>& storage = m_Storage[buffer];
        // Size 0 at offset 0 means the whole buffer; otherwise offset 64 with size 32 needs 96
        // bytes.
        const size_t end = size == 0 && offset == 0 ? buffer->size : offset + size;
        if (storage.size() < std::max(end, buffer->size))
            storage.resize(std::max(end, buffer->size));
        // Remembered because EndBufferWrite receives only a byte count and not where the write
        // began.
        m_OpenWrites[buffer].push_back(offset);
        return storage.data() + offset;
    }
    void EndBufferWrite(GfxBuffer* buffer, size_t bytesWritten) override
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        // Writes end in the order they began.
        std::vector<size_t>& open = m_OpenWrites[buffer];
        // With writes begun at 0 and then at 64, the first end belongs to 0 and the second to 64.
        // An end without a begin is taken as starting at 0.
        const size_t offset = open.empty() ? 0 : open.front();
        if (!open.empty())
            open.erase(open.begin());
        const std::vector<uint8_t>& storage = m_Storage[buffer];
        // Both ends are clamped to the storage, so a count that is too large shortens the copy
        // instead of reading past it.
        const size_t begin = std::min(offset, storage.size());
        const size_t end = std::min(offset + bytesWritten, storage.size());
        endWrites.push_back({buffer, bytesWritten,
                             std::vector<uint8_t>(storage.begin() + static_cast<std::ptrdiff_t>(begin),
                                                  storage.begin() + static_cast<std::ptrdiff_t>(end))});
    }
    void DrawBuffers(GfxBuffer* indexBuffer, const VertexStreamBinding* streams, int32_t streamCount,
                     const DrawRange* ranges, int32_t rangeCount, VertexDeclaration* declaration,
                     const ShaderChannelBindings& channels) override
    {
        // Only the first stream is kept; a draw without streams is recorded with a null buffer and
        // stride 0.
        draws.push_back({indexBuffer, streamCount > 0 ? streams[0].buffer : nullptr,
                         streamCount > 0 ? streams[0].stride : 0, std::vector<DrawRange>(ranges, ranges + rangeCount),
                         declaration, channels});
    }
    VertexDeclaration* GetVertexDeclaration(const VertexChannelsDesc& channels) override
    {
        declarationRequests.push_back(channels);
        return reinterpret_cast<VertexDeclaration*>(&m_DeclarationToken);
    }
    // The bytes of the last write into the buffer.
    const std::vector<uint8_t>& LastWriteInto(GfxBuffer* buffer) const
    {
        // Searches from the newest write backwards. It takes no lock, so jobs must have finished
        // writing, and the reference holds only until endWrites grows again.
        for (auto it = endWrites.rbegin(); it != endWrites.rend(); ++it)
            if (it->buffer == buffer)
                return it->data;
        static const std::vector<uint8_t> none;
        return none;
    }

    CpuDynamicVBO* cpuVBO = nullptr;
    bool refuseBufferWrites = false;
    int beginWrites = 0;
    std::vector<BufferWrite> endWrites;
    std::vector<Draw> draws;
    std::vector<VertexChannelsDesc> declarationRequests;

private:
    std::mutex m_Mutex;
    // A map keeps its elements in place, so adding another buffer does not disturb the vectors
    // already handed out.
    std::map<GfxBuffer*, std::vector<uint8_t>> m_Storage;
    std::map<GfxBuffer*, std::vector<size_t>> m_OpenWrites;
    char m_DeclarationToken = 0;
};
