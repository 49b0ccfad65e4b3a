/*
 * Pins the byte layout, the defaults and the small helper rules of the plain records that describe
 * graphics state. Records are copied out as raw bytes and compared with literal lists, so padding,
 * reserved bytes and field order count as much as the named values. The last test shows why this
 * matters to a device: it finds existing state objects by the bytes of their description. The
 * tests build their own records and share nothing but the byte-copying helper.
 */
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/GfxDevice/Tests/FakeThreadableDevice.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace
{
// memcpy carries padding and reserved bytes into the result, which a comparison field by field
// would miss. T has to be trivially copyable for this to be defined.
template <class T> std::vector<uint8_t> BytesOf(const T& value)
{
    std::vector<uint8_t> bytes(sizeof(T));
    std::memcpy(bytes.data(), &value, sizeof(T));
    return bytes;
}
} // namespace

TEST(GfxDeviceRecords, SizesAreTheStreamFormat)
{
    const struct
    {
        const char* name;
        size_t size;
        size_t expected;
    } cases[] = {
        {"BlendStateDesc", sizeof(BlendStateDesc), 12},
        {"DepthStateDesc", sizeof(DepthStateDesc), 2},
        {"StencilStateDesc", sizeof(StencilStateDesc), 12},
        {"RasterStateDesc", sizeof(RasterStateDesc), 12},
        {"RenderSurface", sizeof(RenderSurface), 32},
        {"RenderTargetSetup", sizeof(RenderTargetSetup), 112},
        {"VertexStreamBinding", sizeof(VertexStreamBinding), 16},
        {"DrawRange", sizeof(DrawRange), 32},
        {"ShaderChannelBindings", sizeof(ShaderChannelBindings), 36},
        {"GfxTextureBinding", sizeof(GfxTextureBinding), 12},
        {"VertexChannelsDesc", sizeof(VertexChannelsDesc), 32},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.size, c.expected) << c.name;
}

TEST(GfxDeviceRecords, DefaultsAreTheWrittenBytes)
{
    EXPECT_EQ(BytesOf(BlendStateDesc()), (std::vector<uint8_t>{15, 0, 0, 0, 1, 0, 1, 0, 0, 0, 0, 0}));
    EXPECT_EQ(BytesOf(DepthStateDesc()), (std::vector<uint8_t>{1, 2}));
    EXPECT_EQ(BytesOf(StencilStateDesc()), (std::vector<uint8_t>{0, 255, 255, 0, 8, 0, 0, 0, 8, 0, 0, 0}));
    const RasterStateDesc raster;
    EXPECT_EQ(raster.cullMode, kCullBack);
    EXPECT_EQ(raster.depthBias, 0);
    EXPECT_EQ(raster.slopeScaledDepthBias, 0.0f);
    const RenderTargetSetup setup;
    EXPECT_EQ(setup.cubemapFace, -1);
    EXPECT_EQ(setup.depth, nullptr);
    const DrawRange range;
    // Parentheses give 32 zero bytes; braces would give a two-byte list holding 32 and 0.
    EXPECT_EQ(BytesOf(range), std::vector<uint8_t>(32, 0));

    // The colour write mask: red is the high bit.
    EXPECT_EQ(kColorWriteR | kColorWriteG | kColorWriteB | kColorWriteA, kColorWriteAll);
    EXPECT_EQ(kColorWriteR, 8);
    EXPECT_EQ(kColorWriteA, 1);
}

TEST(GfxDeviceRecords, GivingAStencilFaceItsValuesEnablesStencil)
{
    for (const bool front : {true, false})
    {
        // A fresh record per face, so the enable flag can only come from the setter under test.
        StencilStateDesc desc;
        if (front)
            desc.SetFrontFace(3, 2, 1, 4);
        else
            desc.SetBackFace(3, 2, 1, 4);
        EXPECT_EQ(desc.stencilEnable, 1);
        const std::vector<uint8_t> bytes = BytesOf(desc);
        // The front face takes bytes 4 to 7 and the back face bytes 8 to 11, in argument order.
        const size_t face = front ? 4 : 8;
        EXPECT_EQ(std::vector<uint8_t>(bytes.begin() + face, bytes.begin() + face + 4),
                  (std::vector<uint8_t>{3, 2, 1, 4}));
    }
}

TEST(GfxDeviceRecords, ChannelBindings)
{
    ShaderChannelBindings bindings;
    EXPECT_EQ(bindings.inputMask, 0u);
    EXPECT_EQ(bindings.channelMask, 0u);
    for (int8_t channel : bindings.channelForInput)
        EXPECT_EQ(channel, -1);

    bindings.Bind(5, -1); // only the channel is used
    EXPECT_EQ(bindings.inputMask, 0u);
    EXPECT_EQ(bindings.channelMask, 1u << 5);
    for (int8_t channel : bindings.channelForInput)
        EXPECT_EQ(channel, -1);

    // Channel 2 feeds input 13, so the two masks get different bits and the table is indexed by
    // input, not by channel.
    bindings.Bind(2, 13);
    EXPECT_EQ(bindings.inputMask, 1u << 13);
    EXPECT_EQ(bindings.channelMask, (1u << 5) | (1u << 2));
    EXPECT_EQ(bindings.channelForInput[13], 2);

    // Numbers outside the masks change nothing.
    const std::vector<uint8_t> before = BytesOf(bindings);
    // The channel is out of range in both calls, so the valid input 1 is not recorded either.
    bindings.Bind(40, 1);
    bindings.Bind(-2, 1);
    EXPECT_EQ(BytesOf(bindings), before);
    // Here the channel is valid and the input is not: channel bit 1 is set and the input side
    // stays as it was, as with input -1 above.
    bindings.Bind(1, 28);
    EXPECT_EQ(bindings.inputMask, 1u << 13);
    EXPECT_EQ(bindings.channelMask, (1u << 5) | (1u << 2) | (1u << 1));
}

TEST(GfxDeviceRecords, PrimitiveCounts)
{
    // Incomplete primitives are dropped, and a quad counts as two triangles: 6 indices hold one
    // whole quad, giving 2, not 3. A strip of 7 gives 7 - 2 = 5. Topologies outside the known set
    // give 0.
    const struct
    {
        int32_t indices;
        int32_t topology;
        int32_t primitives;
    } cases[] = {
        {9, kPrimitiveTriangles, 3},
        {7, kPrimitiveTriangleStrip, 5},
        {6, kPrimitiveQuads, 2},
        {8, kPrimitiveQuads, 4},
        {5, kPrimitiveLines, 2},
        {4, kPrimitiveLineStrip, 3},
        {5, kPrimitivePoints, 5},
        {7, 6, 0},
        {7, -1, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(GetPrimitiveCount(c.indices, static_cast<GfxPrimitiveType>(c.topology)), c.primitives)
            << c.indices << " indices, topology " << c.topology;
}

TEST(GfxDeviceRecords, DescriptionsDifferingInAReservedByteAreDifferentStates)
{
    FakeThreadableDevice device;
    BlendStateDesc plain;
    BlendStateDesc dirty;
    dirty.reserved0[1] = 1;
    EXPECT_FALSE(BytewiseEqual(plain, dirty));
    EXPECT_TRUE(BytewiseEqual(plain, BlendStateDesc()));

    DeviceBlendState* first = device.CreateBlendState(plain);
    EXPECT_EQ(device.CreateBlendState(BlendStateDesc()), first);
    EXPECT_NE(device.CreateBlendState(dirty), first);
    // Three calls but two creations: the equal description was answered with the existing object.
    EXPECT_EQ(device.Count("CreateBlendState"), 2);
    // A handle reads its description back.
    EXPECT_TRUE(BytewiseEqual(first->sourceState, plain));
}
