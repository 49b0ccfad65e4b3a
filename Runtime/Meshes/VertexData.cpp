/*
 * Keeps a mesh's vertices in one buffer of up to four interleaved streams, each channel found
 * through a descriptor (stream, offset, format, dimension) and each stream through its offset and
 * stride. LayoutStreams computes that layout without touching any bytes, so Resize, the copying
 * constructor and the reading path run it first and then provide a buffer to match. Data moves
 * between two layouts in CopyVertexChannels, which converts formats on the way. Buffers allocated
 * here start zeroed and are freed by Deallocate, while a wrapped buffer stays the caller's, as
 * m_OwnsData records. Reading rebuilds the layout from the stored descriptors and accepts the
 * bytes only if they cover it.
 */
#include "Runtime/Meshes/VertexData.h"

#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Memory/MemoryMacros.h"
#include "Runtime/Core/Strings/Format.h"
#include "Runtime/Serialization/TransferFunctions.h"
#include "Runtime/Textures/Image/ImageConversion.h" // HalfToFloat

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <utility>
#include <vector>

// Channel descriptors are stored as four bytes whose memory is their layout.
template <> struct SerializeTraits<ChannelInfo>
{
    static const char* GetTypeString() { return "ChannelInfo"; }
    static constexpr bool kIsBasicType = false;
    static constexpr bool kAllowTransferOptimization = true;
    static constexpr bool kMightContainReferences = false;
    static constexpr size_t kMinimumSerializedSize = sizeof(ChannelInfo);

    // The order and the one-byte sizes of these fields have to stay equal to the struct's memory,
    // or a block transfer and a field-by-field transfer would disagree.
    template <class TransferFunction> static void Transfer(ChannelInfo& info, TransferFunction& transfer)
    {
        transfer.Transfer(info.stream, "stream", kMetaHideInEditor);
        transfer.Transfer(info.offset, "offset", kMetaHideInEditor);
        transfer.Transfer(info.format, "format", kMetaHideInEditor);
        transfer.Transfer(info.dimension, "dimension", kMetaHideInEditor);
    }
};

// Indexed by channel. With all eight channels in one stream the stride is 12 + 12 + 4 + 4 * 8 + 16
// = 76 bytes.
const ChannelFormat kDefaultChannelFormats[kVertexChannelCount] = {
    {kChannelFormatFloat32, 3}, {kChannelFormatFloat32, 3}, {kChannelFormatUNorm8, 4},  {kChannelFormatFloat32, 2},
    {kChannelFormatFloat32, 2}, {kChannelFormatFloat32, 2}, {kChannelFormatFloat32, 2}, {kChannelFormatFloat32, 4},
};
const uint32_t kSingleStreamChannelMasks[kVertexStreamCount] = {0xFF, 0, 0, 0};
// 0x83 puts channels 0, 1 and 7 in the first stream and 0x7C puts channels 2 to 6 in the second.
// Masks of different streams must not share a bit: LayoutStreams would count the channel's bytes
// in both, and its descriptor would name only the later stream.
const uint32_t kTwoStreamChannelMasks[kVertexStreamCount] = {0x83, 0x7C, 0, 0};

namespace
{
// Extra bytes allocated behind the vertices. m_DataSize does not include them, so each allocation
// or reallocation has to add them itself.
constexpr size_t kDataPadding = 16;
constexpr int kDataAlignment = 32;

uint32_t GetFormatBytes(const ChannelFormat& format)
{
    return GetVertexChannelFormatSize(format.format) * format.dimension;
}

uint32_t GetChannelBytes(const ChannelInfo& channel)
{
    return GetVertexChannelFormatSize(channel.format) * channel.dimension;
}

// Calls the function with the set channel indices in ascending order, clearing the lowest set bit
// after each call: 0x83 gives 0, 1, 7. Offsets within a stream follow from this order. Bits beyond
// the known channels are dropped, and a return inside the function skips just that channel.
template <class Function> void ForEachChannel(uint32_t mask, Function function)
{
    for (uint32_t bits = mask & kVertexChannelsAll; bits != 0; bits &= bits - 1)
        function(std::countr_zero(bits));
}

// Returns null when the allocation fails. The zero fill matters to callers: channels that a later
// copy skips read as zeros instead of leftover memory.
uint8_t* AllocateVertexBuffer(size_t dataSize)
{
    void* data =
        MallocWithLabel(dataSize + kDataPadding, kDataAlignment, kMemVertexData, kAllocateOptionNone, "", __LINE__);
    if (data != nullptr)
        std::memset(data, 0, dataSize + kDataPadding);
    return static_cast<uint8_t*>(data);
}

// Packs the channels of the mask into a single stream and returns its stride. With the default
// formats, mask 0x5 puts channel 0 at offset 0 and channel 2 at offset 12, for a stride of 16.
// Either output may be null, and entries of channels outside the mask are left as they were.
uint32_t LayoutChannels(uint32_t mask, const ChannelFormat* formatsA, uint32_t maskA, const ChannelFormat* formatsB,
                        ChannelInfo* channels, uint8_t* offsets)
{
    uint32_t stride = 0;
    ForEachChannel(mask,
                   [&](int channel)
                   {
                       // A channel present in both sets takes its format from A; B supplies only
                       // what A lacks.
                       const ChannelFormat& format = ((maskA >> channel) & 1u) ? formatsA[channel] : formatsB[channel];
                       if (channels != nullptr)
                           channels[channel] = {0, static_cast<uint8_t>(stride), format.format, format.dimension};
                       if (offsets != nullptr)
                           offsets[channel] = static_cast<uint8_t>(stride);
                       stride += GetFormatBytes(format);
                   });
    return stride;
}

// Components that are converted between formats, and the fill written past
// the source's dimension, travel as floats.
float ReadComponent(const uint8_t* source, uint8_t format)
{
    switch (format)
    {
    case kChannelFormatFloat32:
    {
        // Copied through memcpy because a component can lie at an address that is not aligned for
        // its type, for example behind a three-byte channel.
        float value;
        std::memcpy(&value, source, 4);
        return value;
    }
    case kChannelFormatFloat16:
    {
        uint16_t half;
        std::memcpy(&half, source, 2);
        return HalfToFloat(half);
    }
    case kChannelFormatUNorm8:
        return static_cast<float>(*source) / 255.0f;
    case kChannelFormatSNorm8:
        // Byte 127 gives 1 and byte -127 gives -1; byte -128 comes out slightly below -1, and
        // WriteComponent clamps it to -127 if it is written back.
        return static_cast<float>(static_cast<int8_t>(*source)) * (1.0f / 127.0f);
    }
    return 0.0f;
}

// Normalized formats clamp and round to the nearest step: 0.5 becomes 128 as UNorm8 (127.5 + 0.5)
// and 64 as SNorm8 (63.5 + 0.5). There is no half-float case, so IsSupportedConversion must not
// allow that target.
void WriteComponent(uint8_t* destination, uint8_t format, float value)
{
    switch (format)
    {
    case kChannelFormatFloat32:
        std::memcpy(destination, &value, 4);
        break;
    case kChannelFormatUNorm8:
        // NaN lands on 0, like negative values.
        if (!(value > 0.0f))
            *destination = 0;
        else if (value > 1.0f)
            *destination = 255;
        else
            *destination = static_cast<uint8_t>(value * 255.0f + 0.5f);
        break;
    case kChannelFormatSNorm8:
    {
        int32_t result = 0;
        // NaN fails both range comparisons, so without this test it would reach the integer cast,
        // which is undefined for it.
        if (std::isnan(value))
            result = 0;
        else if (value < -1.0f)
            result = -127;
        else if (value > 1.0f)
            result = 127;
        else
            result = static_cast<int32_t>(std::floor(value * 127.0f + 0.5f));
        *destination = static_cast<uint8_t>(static_cast<int8_t>(result));
        break;
    }
    }
}

// Conversions have float on one side: halves and normalized bytes widen to float, and float
// narrows to normalized bytes only. Equal formats are not listed because CopyVertexChannels
// handles them before asking.
bool IsSupportedConversion(uint8_t from, uint8_t to)
{
    if (to == kChannelFormatFloat32)
        return from == kChannelFormatFloat16 || from == kChannelFormatUNorm8 || from == kChannelFormatSNorm8;
    return from == kChannelFormatFloat32 && (to == kChannelFormatUNorm8 || to == kChannelFormatSNorm8);
}

// Whole-channel copies of the common sizes get a constant-size copy.
template <size_t N> void CopyFixed(uint8_t* d, uint32_t dStride, const uint8_t* s, uint32_t sStride, uint32_t count)
{
    for (uint32_t v = 0; v < count; ++v, d += dStride, s += sStride)
        std::memcpy(d, s, N);
}

// Copies raw bytes without converting. If the destination has more components, the rest is zeroed:
// two floats into four copies 8 bytes and clears 8. If it has fewer, the surplus source components
// are dropped.
void CopySameFormat(uint8_t* d, uint32_t dStride, uint32_t dBytes, const uint8_t* s, uint32_t sStride, uint32_t sBytes,
                    uint32_t count)
{
    if (sBytes == dBytes)
    {
        // Both sides packed (a single-channel stream or a plain array): one block copy.
        if (sStride == sBytes && dStride == dBytes && count != 0)
            return static_cast<void>(std::memcpy(d, s, static_cast<size_t>(count) * dBytes));
        switch (dBytes)
        {
        case 4:
            return CopyFixed<4>(d, dStride, s, sStride, count);
        case 8:
            return CopyFixed<8>(d, dStride, s, sStride, count);
        case 12:
            return CopyFixed<12>(d, dStride, s, sStride, count);
        }
    }
    // Equal sizes other than 4, 8 and 12 also end up here, for example four floats; the memset
    // then covers no bytes.
    const uint32_t copied = std::min(sBytes, dBytes);
    for (uint32_t v = 0; v < count; ++v, d += dStride, s += sStride)
    {
        std::memcpy(d, s, copied);
        std::memset(d + copied, 0, dBytes - copied);
    }
}

// Per-stream strides of channels laid out by their own streams, or false
// when a stream index or a stride does not fit the 8-bit layout.
bool FitsStreamLayout(const ChannelInfo* channels)
{
    uint32_t strides[kVertexStreamCount] = {};
    for (int i = 0; i < kVertexChannelCount; ++i)
    {
        const ChannelInfo& channel = channels[i];
        if (channel.dimension == 0)
            continue;
        // Tested before the stream number indexes the strides, since a stored descriptor can hold
        // any byte value. A format of size 0 is an unknown one.
        if (channel.stream >= kVertexStreamCount || GetVertexChannelFormatSize(channel.format) == 0)
            return false;
        // Checked after each addition because offsets and strides are kept in 8 bits. Sixteen
        // four-component float channels' worth of data, 256 bytes, would already wrap to a stride
        // of 0.
        strides[channel.stream] += GetChannelBytes(channel);
        if (strides[channel.stream] > 0xFF)
            return false;
    }
    return true;
}
} // namespace

// Passing the full mask as A makes every channel use the one format table. The offsets are 8-bit,
// so the packed channels have to stay within 255 bytes.
uint32_t ComputeVertexStride(uint32_t channelMask, const ChannelFormat formats[kVertexChannelCount], uint8_t* offsets)
{
    return LayoutChannels(channelMask, formats, kVertexChannelsAll, formats, nullptr, offsets);
}

uint32_t CalculateVertexChannels(uint32_t channelMask, const ChannelFormat formats[kVertexChannelCount],
                                 ChannelInfo channels[kVertexChannelCount])
{
    return LayoutChannels(channelMask, formats, kVertexChannelsAll, formats, channels, nullptr);
}

// All descriptors are written for stream 0. Entries of channels in neither mask are not reset, so
// the caller has to prepare them.
uint32_t CalculateVertexChannelsMerged(uint32_t maskA, const ChannelFormat formatsA[kVertexChannelCount],
                                       uint32_t maskB, const ChannelFormat formatsB[kVertexChannelCount],
                                       ChannelInfo channels[kVertexChannelCount])
{
    return LayoutChannels(maskA | maskB, formatsA, maskA, formatsB, channels, nullptr);
}

// Copies each channel of the mask that both sides have and converts it where the formats differ.
// Other destination bytes stay as they are, which is why callers here pass freshly zeroed buffers.
// Both buffers must hold vertexCount vertices and must not overlap.
void CopyVertexChannels(uint32_t vertexCount, uint32_t channelMask, const VertexStreamLayout* sourceStreams,
                        const ChannelInfo* sourceChannels, const uint8_t* sourceData,
                        const VertexStreamLayout* destinationStreams, const ChannelInfo* destinationChannels,
                        uint8_t* destinationData)
{
    ForEachChannel(channelMask,
                   [&](int channel)
                   {
                       const ChannelInfo& from = sourceChannels[channel];
                       const ChannelInfo& to = destinationChannels[channel];
                       if (from.dimension == 0 || to.dimension == 0)
                           return;
                       // The mask keeps the index inside the four stream entries whatever the
                       // descriptor holds.
                       const VertexStreamLayout& fromStream = sourceStreams[from.stream & 3];
                       const VertexStreamLayout& toStream = destinationStreams[to.stream & 3];
                       const uint8_t* s = sourceData + fromStream.offset + from.offset;
                       uint8_t* d = destinationData + toStream.offset + to.offset;
                       if (from.format == to.format)
                           return CopySameFormat(d, toStream.stride, GetChannelBytes(to), s, fromStream.stride,
                                                 GetChannelBytes(from), vertexCount);
                       if (!IsSupportedConversion(from.format, to.format))
                       {
                           // Only this channel is given up; its destination bytes stay unchanged
                           // and the loop goes on with the next one.
                           LogMessage("Unsupported conversion of vertex formats", 0, "", __LINE__, kLogModeError);
                           return;
                       }
                       const uint32_t fromSize = GetVertexChannelFormatSize(from.format);
                       const uint32_t toSize = GetVertexChannelFormatSize(to.format);
                       const int converted = std::min(from.dimension, to.dimension);
                       for (uint32_t v = 0; v < vertexCount; ++v, s += fromStream.stride, d += toStream.stride)
                       {
                           for (int c = 0; c < converted; ++c)
                               WriteComponent(d + c * toSize, to.format, ReadComponent(s + c * fromSize, from.format));
                           // A position's w defaults to 1, everything else to 0.
                           for (int c = converted; c < to.dimension; ++c)
                               WriteComponent(d + c * toSize, to.format,
                                              c == 3 && channel == kVertexChannelPosition ? 1.0f : 0.0f);
                       }
                   });
}

// The vertex count is not compared with either side's own count, so the caller must pass one that
// fits both.
void CopyVertexDataChannels(uint32_t vertexCount, uint32_t channelMask, const VertexData& source,
                            VertexData& destination)
{
    if (source.GetDataPtr() == nullptr || destination.GetDataPtr() == nullptr)
        return;
    VertexStreamLayout sourceStreams[kVertexStreamCount];
    VertexStreamLayout destinationStreams[kVertexStreamCount];
    for (int s = 0; s < kVertexStreamCount; ++s)
    {
        sourceStreams[s] = source.GetStream(s);
        destinationStreams[s] = destination.GetStream(s);
    }
    CopyVertexChannels(vertexCount, channelMask, sourceStreams, source.GetChannels().channels, source.GetDataPtr(),
                       destinationStreams, destination.GetChannels().channels, destination.GetDataPtr());
}

VertexData::VertexData() = default;

VertexData::VertexData(const VertexData& source, uint32_t channelMask)
{
    uint32_t masks[kVertexStreamCount];
    ChannelFormat formats[kVertexChannelCount];
    source.GetStreamChannelMasks(masks);
    source.GetChannelFormats(formats);
    // The new object has no channels to keep, hence the keep mask of 0; everything wanted comes in
    // as a new channel with the source's formats and stream split. Channels the source lacks are
    // masked out, since there is no format for them.
    LayoutStreams(source.m_VertexCount, channelMask & source.m_CurrentChannels, 0, masks, formats);
    if (m_VertexCount == 0 || source.m_Data == nullptr)
        return;
    AllocateZeroed(m_DataSize);
    if (m_Data == nullptr)
        return;
    if (m_DataSize == source.m_DataSize)
        std::memcpy(m_Data, source.m_Data, m_DataSize);
    else
        CopyVertexChannels(m_VertexCount, m_CurrentChannels, source.m_Streams, source.m_Channels.channels,
                           source.m_Data, m_Streams, m_Channels.channels, m_Data);
}

VertexData::~VertexData()
{
    Deallocate();
}

// Frees the previous buffer first, so its contents are gone even if the new allocation fails. The
// layout and m_DataSize are left alone.
void VertexData::AllocateZeroed(size_t dataSize)
{
    Deallocate();
    m_Data = AllocateVertexBuffer(dataSize);
}

void VertexData::Deallocate()
{
    if (m_Data != nullptr && m_OwnsData)
        FreeWithLabel(m_Data, kMemVertexData);
    m_Data = nullptr;
    // Reset so that a buffer assigned after a wrapped one counts as owned again and gets freed.
    m_OwnsData = true;
}

void VertexData::Clear()
{
    Deallocate();
    m_Channels = VertexChannelsDesc();
    for (VertexStreamLayout& stream : m_Streams)
        stream = VertexStreamLayout();
    m_VertexSize = 0;
    m_CurrentChannels = 0;
    m_VertexCount = 0;
    m_DataSize = 0;
    m_CPUTransformable = true;
}

// The ownership flag has to travel with the pointer: otherwise one object would free a wrapped
// buffer and the other would leak its own. A new member must be added here as well.
void VertexData::Swap(VertexData& other)
{
    std::swap(m_Channels, other.m_Channels);
    std::swap(m_Streams, other.m_Streams);
    std::swap(m_VertexSize, other.m_VertexSize);
    std::swap(m_Data, other.m_Data);
    std::swap(m_CurrentChannels, other.m_CurrentChannels);
    std::swap(m_VertexCount, other.m_VertexCount);
    std::swap(m_DataSize, other.m_DataSize);
    std::swap(m_CPUTransformable, other.m_CPUTransformable);
    std::swap(m_OwnsData, other.m_OwnsData);
}

// Recomputes streams, offsets and sizes for the kept plus the new channels; the buffer itself is
// not touched and has to be replaced or resized by the caller. New channels take the given
// formats, while kept ones keep format and dimension and may only move. A channel that no stream
// mask names is dropped, because the current mask is rebuilt from the streams.
uint64_t VertexData::LayoutStreams(uint32_t vertexCount, uint32_t newChannels, uint32_t keepMask,
                                   const uint32_t streamMasks[kVertexStreamCount],
                                   const ChannelFormat formats[kVertexChannelCount])
{
    const uint32_t channels = (m_CurrentChannels & keepMask) | newChannels;
    m_CurrentChannels = 0;
    m_VertexCount = vertexCount;
    m_VertexSize = 0;
    uint64_t position = 0;
    for (int s = 0; s < kVertexStreamCount; ++s)
    {
        VertexStreamLayout& stream = m_Streams[s];
        stream = VertexStreamLayout();
        const uint32_t mask = streamMasks[s] & channels & kVertexChannelsAll;
        if (mask == 0)
            continue;
        m_CurrentChannels |= mask;
        uint32_t stride = 0;
        ForEachChannel(mask,
                       [&](int i)
                       {
                           ChannelInfo& channel = m_Channels.channels[i];
                           channel.stream = static_cast<uint8_t>(s);
                           channel.offset = static_cast<uint8_t>(stride);
                           if ((newChannels >> i) & 1u)
                           {
                               channel.format = formats[i].format;
                               channel.dimension = formats[i].dimension;
                           }
                           stride += GetChannelBytes(channel);
                       });
        // Each stream starts on a multiple of 16. With three vertices and strides 40 and 12, the
        // first stream ends at 120, the second starts at 128 and the total is 128 + 36 = 164; the
        // end itself is not rounded up.
        position = (position + 15) & ~uint64_t(15);
        stream.channelMask = mask;
        stream.offset = static_cast<uint32_t>(position);
        stream.stride = static_cast<uint8_t>(stride);
        position += static_cast<uint64_t>(stride) * vertexCount;
        m_VertexSize += stride;
    }
    // Clears the descriptors of absent channels. Readers that go by the dimension alone, such as
    // ReadStoredChannels and CopyVertexChannels, depend on it being 0.
    for (int i = 0; i < kVertexChannelCount; ++i)
        if (((m_CurrentChannels >> i) & 1u) == 0)
            m_Channels.channels[i] = ChannelInfo();
    m_DataSize = static_cast<uint32_t>(position);
    UpdateCPUTransformable();
    // The full 64-bit size is returned because m_DataSize holds only the low 32 bits;
    // ReadStoredBytes needs the untruncated value for its check.
    return position;
}

// Positions, normals and tangents must be floats if present, and the texture coordinates together
// must fill whole 4-byte units: two half floats pass with 4 bytes, three normalized bytes fail.
// Has to run after the descriptors and the channel mask are final.
void VertexData::UpdateCPUTransformable()
{
    bool transformable = true;
    for (int channel : {kVertexChannelPosition, kVertexChannelNormal, kVertexChannelTangent})
        if (HasChannel(channel) && m_Channels.channels[channel].format != kChannelFormatFloat32)
            transformable = false;
    uint32_t texCoordBytes = 0;
    ForEachChannel(m_CurrentChannels & kVertexTexCoordChannels,
                   [&](int channel) { texCoordBytes += GetChannelBytes(m_Channels.channels[channel]); });
    m_CPUTransformable = transformable && texCoordBytes % 4 == 0;
}

// Changes vertex count and channels while keeping the data of channels that survive, converted if
// their format changes. Added vertices and added channels start as zeros. A wrapped buffer is
// copied into an owned one and left to its owner.
void VertexData::Resize(uint32_t vertexCount, uint32_t addChannels, uint32_t removeChannels,
                        const uint32_t streamMasks[kVertexStreamCount],
                        const ChannelFormat formats[kVertexChannelCount])
{
    // The old layout is saved because LayoutStreams overwrites it in place, and the copy below
    // still needs it to find the old data.
    const VertexChannelsDesc oldChannels = m_Channels;
    VertexStreamLayout oldStreams[kVertexStreamCount];
    std::copy(std::begin(m_Streams), std::end(m_Streams), oldStreams);
    const uint32_t oldMask = m_CurrentChannels;
    const uint32_t oldCount = m_VertexCount;
    const uint32_t oldSize = m_DataSize;
    uint8_t* const oldData = m_Data;
    const bool ownsOld = m_OwnsData;

    LayoutStreams(vertexCount, addChannels, ~removeChannels, streamMasks, formats);
    if (vertexCount == 0)
    {
        Deallocate();
        return;
    }
    const auto sameStream = [](const VertexStreamLayout& a, const VertexStreamLayout& b)
    { return a.channelMask == b.channelMask && a.offset == b.offset && a.stride == b.stride; };
    // The buffer can be resized in place only if no channel or stream moves. With several streams
    // a new count usually shifts the later offsets, which forces the copy instead.
    const bool sameLayout = std::memcmp(&oldChannels, &m_Channels, sizeof(VertexChannelsDesc)) == 0 &&
                            std::equal(std::begin(oldStreams), std::end(oldStreams), m_Streams, sameStream);
    if (oldData != nullptr && ownsOld && sameLayout)
    {
        void* grown = ReallocWithLabel(oldData, m_DataSize + kDataPadding, kDataAlignment, kMemVertexData,
                                       kAllocateOptionNone, "", __LINE__);
        if (grown == nullptr)
        {
            m_Data = nullptr;
            return;
        }
        m_Data = static_cast<uint8_t*>(grown);
        // Clearing starts at the old data size, so the old padding is covered too: growing from
        // 120 to 160 bytes clears bytes 120 to 175.
        const size_t end = m_DataSize + kDataPadding;
        if (oldSize < end)
            std::memset(m_Data + oldSize, 0, end - oldSize);
        return;
    }
    m_Data = AllocateVertexBuffer(m_DataSize);
    m_OwnsData = true;
    if (oldData == nullptr)
        return;
    // Limited to the vertices and channels that both layouts have.
    if (m_Data != nullptr)
        CopyVertexChannels(std::min(oldCount, vertexCount), oldMask & m_CurrentChannels, oldStreams,
                           oldChannels.channels, oldData, m_Streams, m_Channels.channels, m_Data);
    if (ownsOld)
        FreeWithLabel(oldData, kMemVertexData);
}

void VertexData::GetChannelFormats(ChannelFormat formats[kVertexChannelCount]) const
{
    for (int i = 0; i < kVertexChannelCount; ++i)
        formats[i] = {m_Channels.channels[i].format, m_Channels.channels[i].dimension};
}

void VertexData::GetStreamChannelMasks(uint32_t masks[kVertexStreamCount]) const
{
    for (int s = 0; s < kVertexStreamCount; ++s)
        masks[s] = m_Streams[s].channelMask;
}

// Gives an empty pointer for a bad index, an absent channel or missing data. The first vertex is
// not checked against the count. For a stream at 128 with stride 12 and a channel at offset 4,
// vertex 2 lies at 128 + 4 + 24 = 156.
StridedPointer VertexData::GetChannelPointer(int32_t channel, uint32_t firstVertex) const
{
    if (channel < 0 || channel >= kVertexChannelCount || m_Data == nullptr || !HasChannel(channel))
        return {};
    const ChannelInfo& info = m_Channels.channels[channel];
    const VertexStreamLayout& stream = m_Streams[info.stream];
    return {m_Data + stream.offset + info.offset + static_cast<size_t>(firstVertex) * stream.stride, stream.stride};
}

// Views the caller's array as a one-channel mesh without copying it. The array must outlive its
// use here and must not be this object's own buffer, which Clear frees first. Bad arguments leave
// the object cleared, since they are tested before any field is set.
void VertexData::WrapSingleChannel(void* data, uint32_t vertexCount, int32_t channel, uint8_t format, uint8_t dimension)
{
    Clear();
    const uint32_t stride = GetVertexChannelFormatSize(format) * dimension;
    if (channel < 0 || channel >= kVertexChannelCount || stride == 0 || stride > 0xFF)
        return;
    m_Channels.channels[channel] = {0, 0, format, dimension};
    m_CurrentChannels = 1u << channel;
    m_Streams[0] = {m_CurrentChannels, 0, static_cast<uint8_t>(stride)};
    m_VertexCount = vertexCount;
    m_VertexSize = stride;
    m_DataSize = vertexCount * stride;
    m_Data = static_cast<uint8_t*>(data);
    m_OwnsData = false;
    UpdateCPUTransformable();
}

void VertexData::InitializeChannels(uint32_t firstVertex, uint32_t vertexCount, uint32_t channelMask)
{
    if (firstVertex >= m_VertexCount)
        return;
    // The subtraction cannot wrap after the test above, whereas adding first and count could. With
    // 10 vertices, a request for 5 from vertex 8 is cut to 2.
    vertexCount = std::min(vertexCount, m_VertexCount - firstVertex);
    ForEachChannel(channelMask & m_CurrentChannels,
                   [&](int channel)
                   {
                       const StridedPointer at = GetChannelPointer(channel, firstVertex);
                       const uint32_t bytes = GetChannelBytes(m_Channels.channels[channel]);
                       // Colours start with all bytes 0xFF, which is 1 in each component for
                       // UNorm8; the other channels start at zero.
                       const int value = channel == kVertexChannelColor ? 0xFF : 0;
                       for (uint32_t v = 0; v < vertexCount && at.data != nullptr; ++v)
                           std::memset(at.data + static_cast<size_t>(v) * at.stride, value, bytes);
                   });
}

// Reverses each multi-byte component in place, so a second call restores the data. One-byte
// formats have no byte order and are skipped.
void VertexData::SwapByteOrder()
{
    if (m_Data == nullptr)
        return;
    for (const VertexStreamLayout& stream : m_Streams)
    {
        // A stream without bytes has nothing to swap, however many vertices there are.
        if (stream.channelMask == 0 || stream.stride == 0)
            continue;
        uint8_t* vertex = m_Data + stream.offset;
        for (uint32_t v = 0; v < m_VertexCount; ++v, vertex += stream.stride)
            ForEachChannel(stream.channelMask,
                           [&](int channel)
                           {
                               const ChannelInfo& info = m_Channels.channels[channel];
                               const uint32_t size = info.format == kChannelFormatFloat32   ? 4
                                                     : info.format == kChannelFormatFloat16 ? 2
                                                                                            : 0;
                               for (uint32_t c = 0; size != 0 && c < info.dimension; ++c)
                                   std::reverse(vertex + info.offset + c * size, vertex + info.offset + (c + 1) * size);
                           });
    }
}

// Rebuilds the layout from stored descriptors and returns the byte size it needs, without
// allocating. Stored offsets are ignored and recomputed; only stream, format and dimension count.
uint64_t VertexData::ReadStoredChannels(uint32_t vertexCount, uint32_t storedChannels, const ChannelInfo* stored,
                                        size_t storedCount)
{
    Clear();
    m_VertexCount = vertexCount;
    m_CurrentChannels = storedChannels;
    bool known = true;
    switch (storedCount)
    {
    // For example, a stored mask of 0x23 becomes 0x03 | 0x80 = 0x83. The descriptors stay empty,
    // so the default formats are used at the end.
    case 0:
        // Older data without descriptors: bit 5 was the tangent.
        m_CurrentChannels = (storedChannels & 0x1F) | ((storedChannels & 0x20) << 2);
        break;
    // Six descriptors hold the first five channels in place and the tangent last. A UNorm8 colour
    // is set to four components, and this must come before the stride check because it changes the
    // stride.
    case 6:
        std::copy(stored, stored + 5, m_Channels.channels);
        m_Channels.channels[kVertexChannelTangent] = stored[5];
        if (m_Channels.channels[kVertexChannelColor].format == kChannelFormatUNorm8)
            m_Channels.channels[kVertexChannelColor].dimension = 4;
        break;
    case kVertexChannelCount:
        std::copy(stored, stored + kVertexChannelCount, m_Channels.channels);
        break;
    default:
        known = false;
        break;
    }
    // A descriptor outside the four streams or the 8-bit strides describes no layout.
    if (!known || !FitsStreamLayout(m_Channels.channels))
    {
        LogMessage("Unknown shader channel count", 0, "", __LINE__, kLogModeError);
        // With descriptors and mask both cleared, the layout below comes out empty with a size of
        // 0.
        m_Channels = VertexChannelsDesc();
        m_CurrentChannels = 0;
    }

    // The descriptors decide which channels exist: a channel set only in the stored mask gets no
    // stream and is dropped by LayoutStreams.
    uint32_t masks[kVertexStreamCount] = {};
    uint32_t present = 0;
    ChannelFormat formats[kVertexChannelCount];
    for (int i = 0; i < kVertexChannelCount; ++i)
    {
        const ChannelInfo& channel = m_Channels.channels[i];
        formats[i] = {channel.format, channel.dimension};
        if (channel.dimension == 0)
            continue;
        masks[channel.stream] |= 1u << i;
        present |= 1u << i;
    }
    if (present != 0)
        return LayoutStreams(m_VertexCount, present, ~present, masks, formats);
    return LayoutStreams(m_VertexCount, m_CurrentChannels, ~m_CurrentChannels, kSingleStreamChannelMasks,
                         kDefaultChannelFormats);
}

template <class TransferFunction>
void VertexData::ReadStoredBytes(TransferFunction& transfer, int32_t byteCount, uint64_t layoutSize)
{
    // A negative count is treated as 0. The comparison below is made in 64 bits, so a layout
    // beyond 32 bits cannot wrap around and pass.
    const uint32_t storedSize = byteCount > 0 ? static_cast<uint32_t>(byteCount) : 0;
    // Channel pointers, copies and uploads all trust the layout: bytes short of it leave the data empty.
    if (storedSize < layoutSize)
    {
        LogMessage(FormatString("Vertex data size %u is smaller than its layout (%llu)", storedSize,
                                static_cast<unsigned long long>(layoutSize))
                       .c_str(),
                   0, "", __LINE__, kLogModeError);
        Clear();
        transfer.TransferTypelessData(byteCount, nullptr);
        return;
    }
    // May exceed the layout size, as surplus stored bytes are kept. This replaces the value
    // LayoutStreams set, so the size matches the buffer allocated next.
    m_DataSize = storedSize;
    if (storedSize > 0)
        m_Data = AllocateVertexBuffer(storedSize);
    transfer.TransferTypelessData(byteCount, m_Data);
}

template <class TransferFunction> void VertexData::Transfer(TransferFunction& transfer)
{
    // Read into locals because ReadStoredChannels starts with Clear, which would wipe values read
    // straight into the members.
    uint32_t currentChannels = m_CurrentChannels;
    uint32_t vertexCount = m_VertexCount;
    transfer.Transfer(currentChannels, "m_CurrentChannels", kMetaHideInEditor);
    transfer.Transfer(vertexCount, "m_VertexCount", kMetaHideInEditor);
    std::vector<ChannelInfo> channels;
    if constexpr (!TransferFunction::IsReading())
        channels.assign(m_Channels.channels, m_Channels.channels + kVertexChannelCount);
    transfer.Transfer(channels, "m_Channels", kMetaHideInEditor);

    // Without a buffer the size is written as 0, whatever m_DataSize says. The padding is not part
    // of the stored bytes.
    int32_t byteCount = m_Data != nullptr ? static_cast<int32_t>(m_DataSize) : 0;
    transfer.TransferTypeless(&byteCount, "m_DataSize", kMetaHideInEditor);
    if constexpr (!TransferFunction::IsReading())
    {
        transfer.TransferTypelessData(byteCount, m_Data);
        return;
    }
    else
    {
        // The layout must be known before the bytes are read, because its size decides whether
        // they are accepted.
        const uint64_t layoutSize = ReadStoredChannels(vertexCount, currentChannels, channels.data(), channels.size());
        ReadStoredBytes(transfer, byteCount, layoutSize);
    }
}

KAVEL_INSTANTIATE_TRANSFER(VertexData)
