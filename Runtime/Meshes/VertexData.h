#pragma once

// The vertex payload of a mesh: up to eight channels interleaved in up to
// four streams inside one CPU buffer, and the layout helpers that compute
// channel descriptors for geometry without a VertexData.

#include "Runtime/GfxDevice/DynamicBatching.h" // VertexChannel, VertexChannelFormat, GetVertexFormatSize
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/Serialization/TransferMacros.h"

#include <cstddef>
#include <cstdint>

// One channel's place and format: stream, offset within the stream's vertex,
// format and dimension (0: the channel is absent).
using ChannelInfo = VertexChannelsDesc::Channel;

// A channel's format and component count.
struct ChannelFormat
{
    uint8_t format = 0;
    uint8_t dimension = 0;
};

constexpr int kVertexStreamCount = 4;
constexpr uint32_t kVertexChannelsAll = 0xFFu;
// TEXCOORD to TEXCOORD3.
constexpr uint32_t kVertexTexCoordChannels = 0x78u;

// The formats channels get when nothing else is asked for.
extern const ChannelFormat kDefaultChannelFormats[kVertexChannelCount];
// Every channel in stream 0.
extern const uint32_t kSingleStreamChannelMasks[kVertexStreamCount];
// Position, normal and tangent in stream 0; colour and texture coordinates in stream 1.
extern const uint32_t kTwoStreamChannelMasks[kVertexStreamCount];

struct VertexStreamLayout
{
    uint32_t channelMask = 0;
    uint32_t offset = 0; // in the data buffer, a multiple of 16
    uint8_t stride = 0;
};

// Bytes of one component of the format.
inline uint32_t GetVertexChannelFormatSize(uint8_t format)
{
    return GetVertexFormatSize(format);
}

// Sum of the present channels' sizes. With offsets, each present channel's
// offset is the running sum before it.
uint32_t ComputeVertexStride(uint32_t channelMask, const ChannelFormat formats[kVertexChannelCount],
                             uint8_t* offsets = nullptr);
// Lays the channels of the mask out in stream 0 and returns the stride.
// Absent channels are left as they were: callers zero the array first.
uint32_t CalculateVertexChannels(uint32_t channelMask, const ChannelFormat formats[kVertexChannelCount],
                                 ChannelInfo channels[kVertexChannelCount]);
// Lays out A ∪ B: channels of A take formats A, the others formats B.
uint32_t CalculateVertexChannelsMerged(uint32_t maskA, const ChannelFormat formatsA[kVertexChannelCount],
                                       uint32_t maskB, const ChannelFormat formatsB[kVertexChannelCount],
                                       ChannelInfo channels[kVertexChannelCount]);

// A channel of one vertex and the stride to the next.
struct StridedPointer
{
    uint8_t* data = nullptr;
    uint32_t stride = 1;
};

class VertexData
{
public:
    KAVEL_DECLARE_TRANSFER_STRUCT(VertexData)

    VertexData();
    // A copy holding only the given channels, with the source's stream masks and formats.
    VertexData(const VertexData& source, uint32_t channelMask);
    ~VertexData();
    VertexData(const VertexData&) = delete;
    VertexData& operator=(const VertexData&) = delete;

    // Changes the vertex count and channels; the values of channels kept are kept.
    void Resize(uint32_t vertexCount, uint32_t addChannels, uint32_t removeChannels,
                const uint32_t streamMasks[kVertexStreamCount], const ChannelFormat formats[kVertexChannelCount]);
    // Lays the streams out for a count and channel set; every layout change goes through here.
    // newChannels take their format from formats, others keep theirs; keepMask
    // selects the current channels that stay. Returns the full 64-bit size.
    uint64_t LayoutStreams(uint32_t vertexCount, uint32_t newChannels, uint32_t keepMask,
                           const uint32_t streamMasks[kVertexStreamCount],
                           const ChannelFormat formats[kVertexChannelCount]);
    void Deallocate();
    void Swap(VertexData& other);

    void GetChannelFormats(ChannelFormat formats[kVertexChannelCount]) const;
    void GetStreamChannelMasks(uint32_t masks[kVertexStreamCount]) const;
    // {null, 1} for channel -1, a null buffer or an absent channel.
    StridedPointer GetChannelPointer(int32_t channel, uint32_t firstVertex = 0) const;

    // Makes this empty VertexData a view of an external array of one channel
    // (not owned: never freed here).
    void WrapSingleChannel(void* data, uint32_t vertexCount, int32_t channel, uint8_t format, uint8_t dimension);
    // Colour bytes to 255 (opaque white), other channels to 0, for the vertices [first, first + count).
    void InitializeChannels(uint32_t firstVertex, uint32_t vertexCount, uint32_t channelMask);
    // Reverses the bytes of every Float32 and Float16 component.
    void SwapByteOrder();

    const VertexChannelsDesc& GetChannels() const { return m_Channels; }
    const ChannelInfo& GetChannel(int32_t channel) const { return m_Channels.channels[channel]; }
    const VertexStreamLayout& GetStream(int32_t stream) const { return m_Streams[stream]; }
    uint32_t GetChannelMask() const { return m_CurrentChannels; }
    bool HasChannel(int32_t channel) const { return (m_CurrentChannels >> channel) & 1u; }
    uint32_t GetVertexCount() const { return m_VertexCount; }
    uint64_t GetVertexSize() const { return m_VertexSize; }
    uint32_t GetDataSize() const { return m_DataSize; }
    uint8_t* GetDataPtr() const { return m_Data; }
    bool IsCPUTransformable() const { return m_CPUTransformable; }

private:
    void AllocateZeroed(size_t dataSize);
    void Clear();
    void UpdateCPUTransformable();
    uint64_t ReadStoredChannels(uint32_t vertexCount, uint32_t storedChannels, const ChannelInfo* stored,
                                size_t storedCount);
    template <class TransferFunction>
    void ReadStoredBytes(TransferFunction& transfer, int32_t byteCount, uint64_t layoutSize);

    VertexChannelsDesc m_Channels;
    VertexStreamLayout m_Streams[kVertexStreamCount];
    uint64_t m_VertexSize = 0;
    uint8_t* m_Data = nullptr;
    uint32_t m_CurrentChannels = 0;
    uint32_t m_VertexCount = 0;
    uint32_t m_DataSize = 0;
    bool m_CPUTransformable = true;
    bool m_OwnsData = true;
};

// Copies the channels of the mask for count vertices between two layouts,
// converting formats where they differ.
void CopyVertexChannels(uint32_t vertexCount, uint32_t channelMask, const VertexStreamLayout* sourceStreams,
                        const ChannelInfo* sourceChannels, const uint8_t* sourceData,
                        const VertexStreamLayout* destinationStreams, const ChannelInfo* destinationChannels,
                        uint8_t* destinationData);
void CopyVertexDataChannels(uint32_t vertexCount, uint32_t channelMask, const VertexData& source,
                            VertexData& destination);
