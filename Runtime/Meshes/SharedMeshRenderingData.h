#pragma once

// The GPU side of a mesh: its index buffer and up to four vertex-stream
// buffers with their vertex format, shared by reference with the render
// nodes that draw it; and the stream set a draw binds, with the device's
// default streams appended for channels the geometry lacks.

#include "Runtime/Core/Utilities/ThreadSharedObject.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"

#include <atomic>
#include <cstdint>

class GfxDevice;
class VertexFormat;

// What one mesh draw binds.
struct DrawStreams
{
    static constexpr int kMaxStreams = 4;

    IndexBuffer* indexBuffer = nullptr;
    int32_t streamCount = 0;
    VertexStreamBinding streams[kMaxStreams];
    VertexDeclaration* declaration = nullptr;

    // Appends a stream; false (and nothing changed) when all four are taken.
    bool AddStream(GfxBuffer* buffer, uint32_t stride)
    {
        if (streamCount >= kMaxStreams)
            return false;
        streams[streamCount].buffer = buffer;
        streams[streamCount].stride = stride;
        ++streamCount;
        return true;
    }
};

class SharedMeshRenderingData : public ThreadSharedObject
{
public:
    static constexpr int kStreamCount = 4;

    SharedMeshRenderingData() = default;
    SharedMeshRenderingData(const SharedMeshRenderingData&) = delete;
    SharedMeshRenderingData& operator=(const SharedMeshRenderingData&) = delete;

    IndexBuffer* GetIndexBuffer() const { return m_IndexBuffer; }
    // Asks the current device for a new, empty index buffer; the one held before must have been deleted.
    IndexBuffer* CreateIndexBuffer();
    void DeleteIndexBuffer();

    const VertexStreamBinding& GetVertexStream(int stream) const { return m_Streams[stream]; }
    // The mesh's upload fills the streams; a stream it leaves empty has no buffer.
    void SetVertexStream(int stream, GfxBuffer* buffer, uint32_t stride);
    // Deletes the stream's buffer on the current device and zeroes its stride.
    void DeleteVertexBuffer(int stream);

    VertexFormat* GetVertexFormat() const { return m_VertexFormat; }
    void SetVertexFormat(VertexFormat* format)
    {
        m_VertexFormat = format;
        ForgetAssembledStreams();
    }

    // Takes over source's buffer handles, strides and format; the buffers
    // themselves stay shared with source.
    void CopyBufferHandles(const SharedMeshRenderingData& source);

    // Deletes the index and vertex buffers, zeroes the strides and clears the format.
    void ReleaseBuffers();

    // What a draw assembled from this record alone, so that the next draw
    // with the same key copies it instead of assembling again. Draws run on
    // several threads: an entry is written once and then only read, and the
    // setters above, which run only while no draw reads the record (a shared
    // record is replaced, not changed), forget them all.
    struct AssembledStreamsKey
    {
        uint64_t wantedAndVertexCount;    // wanted channels | vertex count << 32; 0 for none
        uint64_t availableAndDefaultable; // mesh channels | default-stream channels << 32
    };
    struct AssembledStreams
    {
        DrawStreams streams;
        // The default buffers (0 or 1) of the streams from firstDefaultStream on, -1 past the last.
        int8_t firstDefaultStream;
        int8_t defaultSlots[2];
        bool drawable;
    };
    // Null when no entry has the key.
    const AssembledStreams* FindAssembledStreams(const AssembledStreamsKey& key) const
    {
        for (const AssembledEntry& entry : m_Assembled)
            if (entry.key.load(std::memory_order_acquire) == key.wantedAndVertexCount &&
                entry.availableAndDefaultable == key.availableAndDefaultable)
                return &entry.value;
        return nullptr;
    }
    // Keeps the result in a free entry; with none free it is not kept.
    void KeepAssembledStreams(const AssembledStreamsKey& key, const AssembledStreams& value) const;

private:
    void ForgetAssembledStreams();

    struct AssembledEntry
    {
        // Published last, with release: readers that see it see the rest.
        std::atomic<uint64_t> key{0};
        std::atomic<bool> claimed{false};
        uint64_t availableAndDefaultable = 0;
        AssembledStreams value{};
    };
    static constexpr int kAssembledEntryCount = 4;

    IndexBuffer* m_IndexBuffer = nullptr;
    VertexStreamBinding m_Streams[kStreamCount];
    VertexFormat* m_VertexFormat = nullptr;
    mutable AssembledEntry m_Assembled[kAssembledEntryCount];
};

// Appends the record's streams in order up to the first without a buffer.
// False, with an error logged once and nothing appended, when they do not
// all fit: the draw is then to be skipped.
bool AppendMeshStreams(DrawStreams& streams, const SharedMeshRenderingData& rendering);

// Appends the device's default streams for the wanted channels that are not
// available and that default streams may feed: one for normal and tangent,
// one for the others, in channel order, each made for at least vertexCount
// vertices. False, with an error logged once, when they do not fit: the draw
// is then to be skipped.
bool AddDefaultStreams(GfxDevice& device, DrawStreams& streams, uint32_t vertexCount, uint32_t wantedChannels,
                       uint32_t availableChannels);
// The same for the vertices a draw range reaches.
bool AddDefaultStreamsForRange(GfxDevice& device, DrawStreams& streams, const DrawRange& range, uint32_t wantedChannels,
                               uint32_t availableChannels);
