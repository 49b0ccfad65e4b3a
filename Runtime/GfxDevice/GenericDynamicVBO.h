#pragma once

// The dynamic vertex buffer of the real devices: chunks are written in place
// into device buffers, one buffer per chunk (mode 1) or packed one after
// another into shared buffers that only grow (mode 2). Chunk records live in
// three process-wide tables: two for main-thread handles, alternating by
// frame, and one for handles of a buffer made off the main thread.

#include "Runtime/Core/Utilities/dynamic_array.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"

#include <cstdint>

class GfxDevice;

struct DynamicVBOChunk
{
    bool hasIndices = false;
    uint32_t stride = 0;
    uint32_t vertexCount = 0;
    uint32_t indexCount = 0;
    int32_t primitive = -1;
    VertexBuffer* vertexBuffer = nullptr;
    IndexBuffer* indexBuffer = nullptr;
    uint32_t vertexByteOffset = 0;
    uint32_t indexByteOffset = 0;
};

class GenericDynamicVBO final : public DynamicVBO
{
public:
    enum BufferMode : int32_t
    {
        kBufferPerChunk = 1,
        kPackedBuffers = 2,
    };

    GenericDynamicVBO(GfxDevice& device, BufferMode mode, uint32_t minVertexBufferSize, uint32_t minIndexBufferSize);
    ~GenericDynamicVBO() override;

    bool GetChunk(uint32_t stride, uint32_t maxVertices, uint32_t maxIndices, int32_t renderMode,
                  DynamicVBOChunkHandle* handle) override;
    void ReleaseChunk(DynamicVBOChunkHandle& handle, uint32_t verticesWritten, uint32_t indicesWritten) override;
    void DrawChunk(const DynamicVBOChunkHandle& handle, const ShaderChannelBindings& channels,
                   uint32_t availableChannels, VertexDeclaration* declaration, const DynamicVBODrawRange* ranges,
                   int32_t rangeCount) override;
    void NewFrame(uint16_t frame) override;
    // Without create, null for an id the table does not hold.
    DynamicVBOChunk* GetChunkRecord(const DynamicVBOChunkHandle& handle, bool create) override;

    size_t GetVertexBufferCount() const { return m_Vertices.buffers.size(); }
    size_t GetIndexBufferCount() const { return m_Indices.buffers.size(); }

    // How many records the table of a handle holds (tests).
    static size_t GetChunkTableSize(const DynamicVBOChunkHandle& handle);

protected:
    // The steps of a chunk, on its record (looked up once per call). Defined
    // inline in the source file, where this class's own calls use them.
    void* AcquireVertexSpace(uint32_t bytes, DynamicVBOChunk& record);
    void* AcquireIndexSpace(uint32_t bytes, DynamicVBOChunk& record);
    void DrawChunkRanges(const DynamicVBOChunk& record, const ShaderChannelBindings& channels,
                         uint32_t availableChannels, VertexDeclaration* declaration, DrawRange* ranges, int32_t count,
                         uint32_t stride);
    void CommitChunk(DynamicVBOChunk& record, uint32_t vertexCount, uint32_t indexCount);

private:
    struct BufferSet
    {
        dynamic_array<GfxBuffer*> buffers;
        uint32_t writeOffset = 0;
        int32_t current = -1;
        uint32_t minSize = 0;
        bool index = false;
    };
    // The buffer a chunk's bytes go to, on the record, and its write begun.
    template <bool kIndices> void* AcquireSpace(uint32_t bytes, DynamicVBOChunk& record);
    // The current packed buffer when the chunk fits there without a new
    // buffer or re-specifying (its place becomes the write offset), else null.
    GfxBuffer* FitInCurrentBuffer(BufferSet& set, uint32_t bytes, uint32_t stride);
    // The full step when it does not: the next buffer (made or re-specified
    // as needed) and the write offset in it; null when none can hold the bytes.
    [[gnu::noinline]] GfxBuffer* NextBuffer(BufferSet& set, uint32_t bytes, uint32_t stride);
    // The caller's ranges and the draw with default streams stand apart from
    // the plain whole-chunk draw, so that their stack space stays out of its frame.
    [[gnu::noinline]] void DrawCallerRanges(const DynamicVBOChunk& record, const ShaderChannelBindings& channels,
                                            uint32_t availableChannels, VertexDeclaration* declaration,
                                            const DynamicVBODrawRange* ranges, int32_t rangeCount);
    [[gnu::noinline]] void DrawWithDefaultStreams(const DynamicVBOChunk& record, const ShaderChannelBindings& channels,
                                                  uint32_t availableChannels, VertexDeclaration* declaration,
                                                  const DrawRange* ranges, int32_t count, uint32_t stride);
    // Emulated quads become a triangle list in device index space.
    void ConvertQuads(DynamicVBOChunkHandle& handle, DynamicVBOChunk& record);

    GfxDevice* m_Device;
    BufferMode m_Mode;
    BufferSet m_Vertices;
    BufferSet m_Indices;
    dynamic_array<uint16_t> m_QuadIndices; // the caller writes emulated quads here
};
