/*
 * Checks how VertexData lays out, resizes, copies, converts, wraps, byte-swaps and exchanges
 * vertex buffers. The layout tests compare strides, offsets and sizes with fixed figures for given
 * channel masks, stream masks and formats. The later tests put known values into a buffer, run an
 * operation and read the result back, mostly at a vertex other than 0 so that a wrong stride or
 * stream offset shows.
 */
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Tests/LogCapture.h"
#include "Runtime/Meshes/Tests/MeshesTestSupport.h"
#include "Runtime/Meshes/VertexData.h"

#include <cstring>
#include <gtest/gtest.h>
#include <initializer_list>
#include <vector>

using namespace meshes_test;

namespace
{
// One channel mask per stream; a stream packs those of its channels that the layout really has.
const uint32_t kStreamsVNandCT[4] = {kV | kN, kC | kT0, 0, 0};

// Copies raw floats, so the channel must be Float32 with at least as many components as values. A
// failed ASSERT ends this helper, not the test that called it.
void SetFloats(VertexData& data, int channel, uint32_t vertex, std::initializer_list<float> values)
{
    const StridedPointer at = data.GetChannelPointer(channel, vertex);
    ASSERT_NE(at.data, nullptr);
    std::memcpy(at.data, values.begin(), values.size() * sizeof(float));
}

// The channel must be present in an allocated buffer and hold at least count floats.
std::vector<float> GetFloats(const VertexData& data, int channel, uint32_t vertex, int count)
{
    std::vector<float> values(count);
    std::memcpy(values.data(), data.GetChannelPointer(channel, vertex).data, count * sizeof(float));
    return values;
}
} // namespace

TEST(VertexLayout, StreamsAreLaidOutOneAfterTheOtherAt16ByteBoundaries)
{
    struct Case
    {
        const char* name;
        uint32_t mask;
        const uint32_t* streams;
        uint32_t count;
        uint8_t strides[4];
        uint32_t offsets[4];
        uint32_t dataSize;
    };
    // By default position and normal take 12 bytes, colour 4, texcoord 8 and tangent 16. In the
    // two-stream case stream 0 has stride 24, so 3 vertices end at 72 and stream 1 starts at the
    // next multiple of 16, 80. Its 3 * 12 bytes end at 116, which is not rounded up.
    const Case cases[] = {
        {"one stream", kV | kN | kT0, kSingleStreamChannelMasks, 5, {32, 0, 0, 0}, {0, 0, 0, 0}, 160},
        {"two streams", kV | kN | kC | kT0, kStreamsVNandCT, 3, {24, 12, 0, 0}, {0, 80, 0, 0}, 116},
        {"skinned split", kV | kN | kTan | kC | kT0, kTwoStreamChannelMasks, 1, {40, 12, 0, 0}, {0, 48, 0, 0}, 60},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        VertexData data;
        data.Resize(c.count, c.mask, 0, c.streams, kDefaultChannelFormats);
        EXPECT_EQ(data.GetChannelMask(), c.mask);
        EXPECT_EQ(data.GetDataSize(), c.dataSize);
        uint64_t vertexSize = 0;
        for (int s = 0; s < 4; ++s)
        {
            EXPECT_EQ(data.GetStream(s).stride, c.strides[s]);
            EXPECT_EQ(data.GetStream(s).offset, c.offsets[s]);
            vertexSize += c.strides[s];
        }
        EXPECT_EQ(data.GetVertexSize(), vertexSize);
        EXPECT_EQ(reinterpret_cast<uintptr_t>(data.GetDataPtr()) % 32, 0u);
    }
}

TEST(VertexLayout, HelpersLayOutChannelsInChannelOrder)
{
    uint8_t offsets[kVertexChannelCount] = {};
    // Offsets follow the channel index: position at 0, colour at 12, tangent at 16, ending at 32.
    EXPECT_EQ(ComputeVertexStride(kV | kC | kTan, kDefaultChannelFormats, offsets), 32u);
    EXPECT_EQ(offsets[kVertexChannelColor], 12);
    EXPECT_EQ(offsets[kVertexChannelTangent], 16);

    ChannelInfo channels[kVertexChannelCount] = {};
    EXPECT_EQ(CalculateVertexChannels(kV | kT0, kDefaultChannelFormats, channels), 20u);
    EXPECT_EQ(channels[kVertexChannelTexCoord0].offset, 12);
    EXPECT_EQ(channels[kVertexChannelTexCoord0].dimension, 2);
    EXPECT_EQ(channels[kVertexChannelNormal].dimension, 0);

    // Channels of A take A's formats, the others B's.
    const Formats halves = Formats().Set(kVertexChannelPosition, kChannelFormatFloat16, 4);
    ChannelInfo merged[kVertexChannelCount] = {};
    // Position as four halves takes 8 bytes, so the Float32 normal starts at 8 and the stride is 8
    // + 12 = 20.
    EXPECT_EQ(CalculateVertexChannelsMerged(kV, halves.f, kV | kN, kDefaultChannelFormats, merged), 20u);
    EXPECT_EQ(merged[kVertexChannelPosition].format, kChannelFormatFloat16);
    EXPECT_EQ(merged[kVertexChannelNormal].offset, 8);
}

TEST(VertexLayout, CPUTransformableNeedsFloatGeometryAndWholeWordsOfTexCoords)
{
    struct Case
    {
        const char* name;
        uint32_t mask;
        Formats formats;
        bool transformable;
    };
    // One half texcoord is 2 bytes, so two fill a 4-byte word while three make 6 bytes and fail.
    // The half normal fails although its 8 bytes are whole words.
    const Case cases[] = {
        {"defaults", kV | kN | kC | kT0 | kTan, Formats(), true},
        {"half normal", kV | kN, Formats().Set(kVertexChannelNormal, kChannelFormatFloat16, 4), false},
        {"two half texcoords", kV | kT0 | kT1,
         Formats().Set(3, kChannelFormatFloat16, 1).Set(4, kChannelFormatFloat16, 1), true},
        {"three half texcoords", kV | kT0 | kT1 | kT2,
         Formats().Set(3, kChannelFormatFloat16, 1).Set(4, kChannelFormatFloat16, 1).Set(5, kChannelFormatFloat16, 1),
         false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        VertexData data;
        // Data without any channels counts as transformable.
        EXPECT_TRUE(data.IsCPUTransformable());
        data.Resize(2, c.mask, 0, kSingleStreamChannelMasks, c.formats.f);
        EXPECT_EQ(data.IsCPUTransformable(), c.transformable);
    }
}

TEST(VertexData, CopyConvertsBetweenFormats)
{
    struct Case
    {
        const char* name;
        int channel;
        ChannelFormat from;
        std::vector<uint8_t> source; // component bytes
        ChannelFormat to;
        std::vector<uint8_t> expected;
    };
    const auto floats = [](std::initializer_list<float> values)
    {
        std::vector<uint8_t> bytes(values.size() * 4);
        std::memcpy(bytes.data(), values.begin(), bytes.size());
        return bytes;
    };
    // UNorm8 clamps to 0..1, scales by 255 and rounds: 0.5 gives 127.5, stored as 128. SNorm8
    // clamps to -1..1 and scales by 127, so -1 and -3 both become -127, byte 0x81. The half values
    // are little-endian: 0x3C00, 0x4000 and 0x4200 are 1, 2 and 3. A position that is converted
    // gets w 1, but between equal formats the added component is 0.
    const Case cases[] = {
        {"float to unorm",
         kVertexChannelColor,
         {kChannelFormatFloat32, 4},
         floats({0.5f, -0.2f, 1.7f, 1.0f}),
         {kChannelFormatUNorm8, 4},
         {128, 0, 255, 255}},
        {"half position gets w 1",
         kVertexChannelPosition,
         {kChannelFormatFloat16, 3},
         {0x00, 0x3C, 0x00, 0x40, 0x00, 0x42},
         {kChannelFormatFloat32, 4},
         floats({1, 2, 3, 1})},
        {"same packed layout",
         kVertexChannelTexCoord0,
         {kChannelFormatFloat32, 2},
         floats({4, 5}),
         {kChannelFormatFloat32, 2},
         floats({4, 5})},
        {"equal formats zero-fill",
         kVertexChannelPosition,
         {kChannelFormatFloat32, 3},
         floats({1, 2, 3}),
         {kChannelFormatFloat32, 4},
         floats({1, 2, 3, 0})},
        {"normal to snorm gets w 0",
         kVertexChannelNormal,
         {kChannelFormatFloat32, 3},
         floats({1, -1, 0.5f}),
         {kChannelFormatSNorm8, 4},
         {127, 0x81, 64, 0}},
        {"snorm clamps below -1",
         kVertexChannelNormal,
         {kChannelFormatFloat32, 2},
         floats({-3, 3}),
         {kChannelFormatSNorm8, 2},
         {0x81, 127}},
        {"unorm to float",
         kVertexChannelTexCoord0,
         {kChannelFormatUNorm8, 2},
         {255, 0},
         {kChannelFormatFloat32, 2},
         floats({1, 0})},
        {"snorm to float",
         kVertexChannelNormal,
         {kChannelFormatSNorm8, 2},
         {127, 0x81},
         {kChannelFormatFloat32, 3},
         floats({1, -1, 0})},
        {"shorter destination",
         kVertexChannelTangent,
         {kChannelFormatFloat32, 4},
         floats({1, 2, 3, 4}),
         {kChannelFormatFloat32, 2},
         floats({1, 2})},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const uint32_t mask = 1u << c.channel;
        VertexData source;
        source.Resize(2, mask, 0, kSingleStreamChannelMasks,
                      Formats().Set(c.channel, c.from.format, c.from.dimension).f);
        std::memcpy(source.GetChannelPointer(c.channel, 1).data, c.source.data(), c.source.size());
        VertexData destination;
        destination.Resize(2, mask, 0, kSingleStreamChannelMasks,
                           Formats().Set(c.channel, c.to.format, c.to.dimension).f);
        // Resize leaves zeros, so without this fill a component the copy failed to write could
        // pass for an expected 0.
        std::memset(destination.GetDataPtr(), 0xEE, destination.GetDataSize());
        CopyVertexDataChannels(2, mask, source, destination);
        const uint8_t* written = destination.GetChannelPointer(c.channel, 1).data;
        EXPECT_EQ(std::vector<uint8_t>(written, written + c.expected.size()), c.expected);
    }
}

TEST(VertexData, UnsupportedConversionIsLoggedOncePerChannelAndLeavesTheChannel)
{
    LogCapture log;
    VertexData source;
    source.Resize(3, kV | kN | kC, 0, kSingleStreamChannelMasks,
                  Formats()
                      .Set(kVertexChannelNormal, kChannelFormatFloat16, 4)
                      .Set(kVertexChannelColor, kChannelFormatWord32, 1)
                      .f);
    SetFloats(source, kVertexChannelPosition, 2, {7, 8, 9});
    VertexData destination;
    destination.Resize(3, kV | kN | kC, 0, kSingleStreamChannelMasks,
                       Formats().Set(kVertexChannelNormal, kChannelFormatUNorm8, 4).f);
    // The half normal and the Word32 colour have no conversion to the destination's formats. Three
    // vertices still give two messages, one per channel, and the position is copied all the same.
    CopyVertexDataChannels(3, kV | kN | kC, source, destination);
    EXPECT_EQ(log.Count("Unsupported conversion of vertex formats"), 2);
    EXPECT_EQ(GetFloats(destination, kVertexChannelPosition, 2, 3), (std::vector<float>{7, 8, 9}));
    EXPECT_EQ(*destination.GetChannelPointer(kVertexChannelNormal, 1).data, 0);
}

// Resize takes one mask of channels to add and one to remove; 0 for both keeps the present set.
// Kept values must survive growth in place as well as a change of layout.
TEST(VertexData, ResizeKeepsTheValuesOfKeptChannels)
{
    VertexData data;
    data.Resize(2, kV | kT0, 0, kSingleStreamChannelMasks, kDefaultChannelFormats);
    SetFloats(data, kVertexChannelPosition, 1, {1, 2, 3});
    SetFloats(data, kVertexChannelTexCoord0, 1, {4, 5});

    // Unchanged layout: grown in place, the new vertex and the tail zeroed.
    std::memset(data.GetDataPtr() + data.GetDataSize(), 0xEE, 16);
    data.Resize(3, 0, 0, kSingleStreamChannelMasks, kDefaultChannelFormats);
    EXPECT_EQ(data.GetDataSize(), 60u);
    EXPECT_EQ(GetFloats(data, kVertexChannelPosition, 1, 3), (std::vector<float>{1, 2, 3}));
    // The stride is 12 + 8 = 20, so the new vertex 2 fills bytes 40 to 59 and the tail runs on to
    // 75, 36 bytes in all. Bytes 40 to 55 held 0xEE, so the resize itself must have cleared them.
    const std::vector<uint8_t> zeros(36, 0);
    EXPECT_EQ(std::vector<uint8_t>(data.GetDataPtr() + 40, data.GetDataPtr() + 76), zeros);

    // A new channel between them: the common ones are copied into the new layout.
    data.Resize(3, kN, 0, kSingleStreamChannelMasks, kDefaultChannelFormats);
    // The normal is placed by channel index, which pushes the texcoord from 12 to 24.
    EXPECT_EQ(data.GetChannel(kVertexChannelTexCoord0).offset, 24);
    EXPECT_EQ(GetFloats(data, kVertexChannelPosition, 1, 3), (std::vector<float>{1, 2, 3}));
    EXPECT_EQ(GetFloats(data, kVertexChannelTexCoord0, 1, 2), (std::vector<float>{4, 5}));
    EXPECT_EQ(GetFloats(data, kVertexChannelNormal, 1, 3), (std::vector<float>{0, 0, 0}));

    // Removing a channel and shrinking.
    data.Resize(1, 0, kT0, kSingleStreamChannelMasks, kDefaultChannelFormats);
    EXPECT_EQ(data.GetChannelMask(), kV | kN);
    EXPECT_EQ(data.GetChannel(kVertexChannelTexCoord0).dimension, 0);

    data.Resize(0, 0, 0, kSingleStreamChannelMasks, kDefaultChannelFormats);
    EXPECT_EQ(data.GetDataPtr(), nullptr);
    EXPECT_EQ(data.GetVertexCount(), 0u);
}

TEST(VertexData, ChannelPointerOfMissingThingsIsNullWithStrideOne)
{
    VertexData empty;
    empty.LayoutStreams(4, kV, ~kV, kSingleStreamChannelMasks, kDefaultChannelFormats); // layout, no buffer
    VertexData data;
    data.Resize(4, kV | kC, 0, kStreamsVNandCT, kDefaultChannelFormats);
    // The cases are an index below the range, one above it, a channel the layout lacks, and a
    // channel that is laid out but has no buffer.
    for (const StridedPointer p :
         {data.GetChannelPointer(-1), data.GetChannelPointer(8), data.GetChannelPointer(kVertexChannelNormal),
          empty.GetChannelPointer(kVertexChannelPosition)})
    {
        EXPECT_EQ(p.data, nullptr);
        EXPECT_EQ(p.stride, 1u);
    }
    const StridedPointer color = data.GetChannelPointer(kVertexChannelColor, 2);
    // Position fills 4 * 12 = 48 bytes, already a multiple of 16, so stream 1 starts right there.
    // It holds colour alone, so its stride is 4.
    EXPECT_EQ(color.data, data.GetDataPtr() + 48 + 2 * 4);
    EXPECT_EQ(color.stride, 4u);
}

TEST(VertexData, CopyWithMaskWrapAndInitialize)
{
    VertexData source;
    source.Resize(3, kV | kC | kT0, 0, kStreamsVNandCT, kDefaultChannelFormats);
    // The range starts at vertex 1 and reaches past the end, so vertices 1 and 2 get a colour of
    // all ones while vertex 0 keeps its zeros.
    source.InitializeChannels(1, 5, kC | kT0); // clamped to the last vertex
    SetFloats(source, kVertexChannelPosition, 2, {1, 2, 3});
    EXPECT_EQ(*reinterpret_cast<const uint32_t*>(source.GetChannelPointer(kVertexChannelColor, 0).data), 0u);
    EXPECT_EQ(*reinterpret_cast<const uint32_t*>(source.GetChannelPointer(kVertexChannelColor, 2).data), 0xFFFFFFFFu);

    // The mask may name channels the source lacks: the normal is asked for and left out. Equal
    // channels give an equal layout, so whole buffers can be compared.
    const VertexData whole(source, kV | kC | kT0 | kN);
    EXPECT_EQ(whole.GetChannelMask(), kV | kC | kT0);
    EXPECT_EQ(std::memcmp(whole.GetDataPtr(), source.GetDataPtr(), source.GetDataSize()), 0);
    const VertexData part(source, kV | kC);
    EXPECT_EQ(part.GetChannelMask(), kV | kC);
    // Position takes 3 * 12 = 36 bytes, rounded up to 48; colour, now alone in its stream, adds 4
    // per vertex.
    EXPECT_EQ(part.GetDataSize(), 48u + 4 * 3);
    EXPECT_EQ(GetFloats(part, kVertexChannelPosition, 2, 3), (std::vector<float>{1, 2, 3}));
    EXPECT_EQ(*reinterpret_cast<const uint32_t*>(part.GetChannelPointer(kVertexChannelColor, 1).data), 0xFFFFFFFFu);

    // A script array of colours, converted into the vertex data through a view.
    uint8_t colors[3][4] = {{1, 2, 3, 4}, {5, 6, 7, 8}, {9, 10, 11, 12}};
    VertexData view;
    view.WrapSingleChannel(colors, 3, kVertexChannelColor, kChannelFormatUNorm8, 4);
    EXPECT_EQ(view.GetDataSize(), 12u);
    CopyVertexDataChannels(3, kC, view, source);
    // Bytes 9, 10, 11 and 12 read as one little-endian word. The view's stride is 4 and the colour
    // stream's is 12, so the copy must step each side by its own.
    EXPECT_EQ(*reinterpret_cast<const uint32_t*>(source.GetChannelPointer(kVertexChannelColor, 2).data), 0x0C0B0A09u);
    view.Deallocate(); // the array is not freed
    EXPECT_EQ(colors[0][0], 1);
}

TEST(VertexData, SwapByteOrderReversesOnlyFloatComponents)
{
    VertexData data;
    data.Resize(2, kV | kC | kT0, 0, kSingleStreamChannelMasks,
                Formats().Set(kVertexChannelTexCoord0, kChannelFormatFloat16, 2).f);
    for (uint32_t i = 0; i < data.GetDataSize(); ++i)
        data.GetDataPtr()[i] = static_cast<uint8_t>(i);
    data.SwapByteOrder();
    // The stride is 12 + 4 + 4 = 20, so this is vertex 1, filled with 20 to 39. Floats are
    // reversed in groups of 4 and halves in groups of 2; the colour's one-byte components stay as
    // they are.
    const uint8_t* second = data.GetDataPtr() + 20;
    EXPECT_EQ(std::vector<uint8_t>(second, second + 20),
              (std::vector<uint8_t>{23, 22, 21, 20, 27, 26, 25, 24, 31, 30, 29, 28, // position
                                    32, 33, 34, 35,                                 // colour
                                    37, 36, 39, 38}));                              // half uv
}

TEST(VertexData, SwapExchangesEverything)
{
    VertexData a;
    a.Resize(2, kV, 0, kSingleStreamChannelMasks, kDefaultChannelFormats);
    uint8_t* buffer = a.GetDataPtr();
    VertexData b;
    a.Swap(b);
    EXPECT_EQ(a.GetDataPtr(), nullptr);
    EXPECT_EQ(a.GetChannelMask(), 0u);
    // The buffer itself changes hands and is not copied, so its address stays the same.
    EXPECT_EQ(b.GetDataPtr(), buffer);
    EXPECT_EQ(b.GetVertexCount(), 2u);
}
