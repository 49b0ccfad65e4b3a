#pragma once

// The dynamic vertex buffer of the threaded client: while the client
// records, chunks are staged on the main thread and their data travels
// through the command stream to a chunk of the real device's buffer; when
// it does not, every call goes to the real buffer.

#include "Runtime/Core/Utilities/dynamic_array.h"
#include "Runtime/Files/ShaderWarmUpDevice.h"

#include <cstddef>
#include <cstdint>

class GfxDevice;
class GfxDeviceClient;
class ThreadedStreamBuffer;

// The released chunk's command record (40 bytes, 8-byte aligned).
struct DynamicVBOReleaseRecord
{
    int32_t stride;
    int32_t vertexCount;
    int32_t indexCount;
    int32_t renderMode;
    DynamicVBOChunkHandle chunk;
};
static_assert(sizeof(DynamicVBOReleaseRecord) == 40);

// The drawn chunk's command record (80 bytes, 8-byte aligned); the ranges follow it.
struct DynamicVBODrawRecord
{
    ShaderChannelBindings channels;
    uint32_t availableChannels;
    VertexDeclaration* declaration; // the client's wrapper
    DynamicVBOChunkHandle chunk;
    int32_t rangeCount;
};
static_assert(sizeof(DynamicVBODrawRecord) == 80 && offsetof(DynamicVBODrawRecord, rangeCount) == 72);

class ThreadedDynamicVBO : public DynamicVBO
{
public:
    explicit ThreadedDynamicVBO(GfxDeviceClient& client);

    bool GetChunk(uint32_t stride, uint32_t maxVertices, uint32_t maxIndices, int32_t renderMode,
                  DynamicVBOChunkHandle* handle) override;
    void ReleaseChunk(DynamicVBOChunkHandle& handle, uint32_t verticesWritten, uint32_t indicesWritten) override;
    void DrawChunk(const DynamicVBOChunkHandle& handle, const ShaderChannelBindings& channels,
                   uint32_t availableChannels, VertexDeclaration* declaration, const DynamicVBODrawRange* ranges,
                   int32_t rangeCount) override;

    size_t GetVertexStagingSize() const { return m_VertexStaging.size(); }
    size_t GetIndexStagingSize() const { return m_IndexStaging.size(); }

private:
    GfxDeviceClient* m_Client;
    dynamic_array<uint8_t> m_VertexStaging;
    dynamic_array<uint16_t> m_IndexStaging;
    uint32_t m_LastVertexCount = 0;
    uint32_t m_LastIndexCount = 0;
    uint32_t m_Stride = 0;
    int32_t m_RenderMode = 0;
};

// The render thread's side of the two commands: reads the payload and, when
// the real device is in a valid state, performs it on the real buffer.
void ReplayDynamicVBOReleaseChunk(ThreadedStreamBuffer& stream, GfxDevice& realDevice);
void ReplayDynamicVBODrawChunk(ThreadedStreamBuffer& stream, GfxDevice& realDevice);
