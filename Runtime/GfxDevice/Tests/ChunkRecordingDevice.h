#pragma once

// A device that keeps the bytes written into its buffers and records the
// buffer calls and draws a dynamic vertex buffer makes.

#include "Runtime/GfxDevice/Tests/FakeThreadableDevice.h"

#include <map>
#include <string>
#include <vector>

class ChunkRecordingDevice : public FakeThreadableDevice
{
public:
    struct Draw
    {
        GfxBuffer* indexBuffer;
        std::vector<VertexStreamBinding> streams;
        std::vector<DrawRange> ranges;
    };

    // (buffer, size asked for) of every time a buffer was given new storage, in order.
    std::vector<std::pair<GfxBuffer*, size_t>> resized;
    // (buffer, offset, bytes) of every write started and (buffer, bytes) of every write ended.
    std::vector<std::vector<size_t>> writes;
    std::vector<std::pair<GfxBuffer*, size_t>> ended;
    std::vector<Draw> draws;
    int deleted = 0;
    // Knobs for the failure paths.
    bool failWrites = false;
    bool failIndexWrites = false;
    size_t maxBufferSize = 0; // above 0: buffers get at most this many bytes

    std::vector<uint8_t>& Bytes(GfxBuffer* buffer) { return m_Storage[buffer]; }
    std::vector<uint16_t> Indices(GfxBuffer* buffer, size_t byteOffset, size_t count)
    {
        const uint16_t* at = reinterpret_cast<const uint16_t*>(Bytes(buffer).data() + byteOffset);
        return std::vector<uint16_t>(at, at + count);
    }

    void UpdateBuffer(GfxBuffer* buffer, int32_t usageMode, int32_t dataKind, size_t size, const void* data,
                      uint32_t flags) override
    {
        const size_t given = maxBufferSize != 0 && size > maxBufferSize ? maxBufferSize : size;
        FakeThreadableDevice::UpdateBuffer(buffer, usageMode, dataKind, given, data, flags);
        m_Storage[buffer].assign(given, 0);
        resized.emplace_back(buffer, size);
    }
    void* BeginBufferWrite(GfxBuffer* buffer, size_t offset, size_t size) override
    {
        writes.push_back({size_t(buffer->GetKind()), offset, size});
        if (failWrites || (failIndexWrites && buffer->GetKind() == kGfxBufferIndex))
            return nullptr;
        return m_Storage[buffer].data() + offset;
    }
    void EndBufferWrite(GfxBuffer* buffer, size_t bytesWritten) override { ended.emplace_back(buffer, bytesWritten); }
    void DeleteBuffer(GfxBuffer* buffer) override
    {
        ++deleted;
        FakeThreadableDevice::DeleteBuffer(buffer);
    }
    void DrawBuffers(GfxBuffer* indexBuffer, const VertexStreamBinding* streams, int32_t streamCount,
                     const DrawRange* ranges, int32_t rangeCount, VertexDeclaration*,
                     const ShaderChannelBindings&) override
    {
        draws.push_back({indexBuffer, std::vector<VertexStreamBinding>(streams, streams + streamCount),
                         std::vector<DrawRange>(ranges, ranges + rangeCount)});
    }

private:
    std::map<GfxBuffer*, std::vector<uint8_t>> m_Storage;
};
