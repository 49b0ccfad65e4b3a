/*
 * Checks how vertex formats are shared per channel layout and how each one builds and caches
 * device declarations. A declaration starts from the channels wanted, takes them from the geometry
 * or a second format, and fills gaps from lower texcoords or default streams. The fixture installs
 * a recording device and a fixed set of default channels in global state, and puts the caps back
 * afterwards. The last test uses the runtime's own cache instead.
 */
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GpuProgram.h"
#include "Runtime/GfxDevice/GpuProgramParameters.h"
#include "Runtime/GfxDevice/Tests/RecordingGfxDevice.h"
#include "Runtime/Meshes/Tests/MeshesTestSupport.h"
#include "Runtime/Meshes/VertexFormat.h"
#include "Runtime/Objects/Tests/ObjectTestSupport.h"
#include "Runtime/Shaders/GraphicsCaps.h"

#include <gtest/gtest.h>
#include <initializer_list>
#include <string>

using namespace meshes_test;

namespace
{
using Channel = VertexChannelsDesc::Channel;
constexpr uint32_t kDefaultStreamChannels = kN | kC | kTan; // what both back ends set

// Channels that are not listed keep dimension 0, which means absent.
VertexChannelsDesc Layout(std::initializer_list<std::pair<int, Channel>> channels)
{
    VertexChannelsDesc desc;
    for (const auto& [index, channel] : channels)
        desc.channels[index] = channel;
    return desc;
}

// Writes each present channel as index:stream/offset/format, an x, the dimension and a space. For
// example 3:0/12/0x2 is channel 3 in stream 0 at byte 12, format 0, two components; the x is a
// separator, not a hex prefix.
std::string Describe(const VertexChannelsDesc& desc)
{
    std::string text;
    for (int i = 0; i < kVertexChannelCount; ++i)
    {
        const Channel& c = desc.channels[i];
        if (c.dimension != 0)
            text += std::to_string(i) + ":" + std::to_string(c.stream) + "/" + std::to_string(c.offset) + "/" +
                    std::to_string(c.format) + "x" + std::to_string(c.dimension) + " ";
    }
    return text;
}

class VertexFormatTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        GetGraphicsCaps().autoVertexChannels = kDefaultStreamChannels;
        SetGfxDevice(&m_Device);
    }
    void TearDown() override
    {
        SetGfxDevice(nullptr);
        GetGraphicsCaps().autoVertexChannels = m_SavedDefaultStreamChannels;
    }

    // The declaration the device gives for exactly these channels.
    VertexDeclaration* DeclarationOf(const VertexChannelsDesc& channels)
    {
        return m_Device.GetVertexDeclaration(channels);
    }

    // Initialised when the fixture is constructed, before SetUp overwrites the global, so TearDown
    // can restore the earlier value.
    const uint32_t m_SavedDefaultStreamChannels = GetGraphicsCaps().autoVertexChannels;
    // Declared before the cache and so destroyed after it, because the cached formats refer to
    // declarations this device gave out.
    RecordingGfxDevice m_Device;
    VertexFormatCache m_Cache;
};

// Position and uv in stream 0.
const VertexChannelsDesc kPositionUV = Layout({{0, {0, 0, 0, 3}}, {3, {0, 12, 0, 2}}});
} // namespace

TEST_F(VertexFormatTest, FormatsAreSharedPerLayoutWithIdsFromOne)
{
    VertexFormat* first = m_Cache.GetVertexFormat(kPositionUV);
    VertexChannelsDesc moved = kPositionUV;
    moved.channels[3].offset = 16;
    // A different offset alone is enough to make a second format.
    VertexFormat* second = m_Cache.GetVertexFormat(moved);
    EXPECT_EQ(first->GetId(), 1u);
    EXPECT_EQ(second->GetId(), 2u);
    EXPECT_EQ(m_Cache.GetVertexFormat(kPositionUV), first);
    EXPECT_EQ(m_Cache.GetFormatCount(), 2u);
    EXPECT_EQ(first->GetAvailableChannels(), kV | kT0);
    EXPECT_EQ(first->GetStreamCount(), 1u);
}

TEST_F(VertexFormatTest, DeclarationsFillGapsFromLowerTexCoordsAndDefaultStreams)
{
    struct Case
    {
        const char* name;
        VertexChannelsDesc geometry;
        uint32_t wanted;
        const char* expected;
    };
    const VertexChannelsDesc positionOnly = Layout({{0, {0, 0, 0, 3}}});
    const VertexChannelsDesc twoStreams = Layout({{0, {0, 0, 0, 3}}, {2, {1, 0, 2, 4}}, {3, {1, 4, 0, 2}}});
    // A missing texcoord reuses a lower one; with no lower one it is left out. Missing normal,
    // colour and tangent come from default streams numbered after all of the geometry's, wanted or
    // not: twoStreams uses 0 and 1, so its normal lands in stream 2 even though nothing from
    // stream 1 is wanted. Normal and tangent share one stream at bytes 0 and 4, while colour gets
    // its own.
    const Case cases[] = {
        {"texcoord1 reuses texcoord", kPositionUV, kV | kT0 | kT1, "0:0/0/0x3 3:0/12/0x2 4:0/12/0x2 "},
        {"colour from a default stream after the geometry's", twoStreams, kV | kN, "0:0/0/0x3 1:2/0/2x4 "},
        {"missing colour", kPositionUV, kV | kC | kT0, "0:0/0/0x3 2:1/0/2x4 3:0/12/0x2 "},
        {"normal and tangent share one stream", positionOnly, kV | kN | kTan, "0:0/0/0x3 1:1/0/2x4 7:1/4/2x4 "},
        {"colour adds a second", positionOnly, kV | kN | kC | kTan, "0:0/0/0x3 1:1/0/2x4 2:2/0/2x4 7:1/4/2x4 "},
        {"texcoord2 without texcoords stays absent", positionOnly, kV | kT2, "0:0/0/0x3 "},
        {"unwanted present channel left out", kPositionUV, kV, "0:0/0/0x3 "},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        VertexFormat* format = m_Cache.GetVertexFormat(c.geometry);
        EXPECT_EQ(Describe(format->BuildDeclarationChannels(c.wanted, nullptr)), c.expected);
        EXPECT_EQ(format->GetVertexDeclaration(c.wanted),
                  DeclarationOf(format->BuildDeclarationChannels(c.wanted, nullptr)));
    }
}

TEST_F(VertexFormatTest, SecondFormatStreamsFollowAndReplaceChannels)
{
    VertexFormat* mesh = m_Cache.GetVertexFormat(kPositionUV);
    VertexFormat* extra = m_Cache.GetVertexFormat(Layout({{2, {0, 0, 2, 4}}, {3, {0, 4, 0, 2}}}));
    // The mesh has one stream, so the second format's stream 0 becomes 1 and the default normal
    // follows in 2. The second format's texcoord wins over the mesh's own.
    EXPECT_EQ(Describe(mesh->BuildDeclarationChannels(kV | kC | kT0 | kN, extra)),
              "0:0/0/0x3 1:2/0/2x4 2:1/0/2x4 3:1/4/0x2 ");

    // With and without the second format: two cache entries.
    VertexDeclaration* alone = mesh->GetVertexDeclaration(kV | kC | kT0);
    VertexDeclaration* both = mesh->GetVertexDeclaration(kV | kC | kT0, extra);
    EXPECT_NE(alone, both);
    EXPECT_EQ(mesh->GetCachedDeclarationCount(), 2u);
    EXPECT_EQ(mesh->GetVertexDeclaration(kV | kC | kT0, extra), both);
    // Wanted channels nothing can feed do not make another entry.
    EXPECT_EQ(mesh->GetVertexDeclaration(kV | kC | kT0 | (1u << 9)), alone);
    EXPECT_EQ(mesh->GetCachedDeclarationCount(), 2u);
}

TEST_F(VertexFormatTest, NullDeclarationIsCachedToo)
{
    VertexFormat* format = m_Cache.GetVertexFormat(kPositionUV);
    SetGfxDevice(nullptr);
    EXPECT_EQ(format->GetVertexDeclaration(kV), nullptr);
    SetGfxDevice(&m_Device);
    // The null obtained without a device was stored as the entry for this mask, so setting a
    // device later does not cause a new lookup.
    EXPECT_EQ(format->GetVertexDeclaration(kV), nullptr);
    EXPECT_EQ(format->GetCachedDeclarationCount(), 1u);
}

TEST(VertexFormatCacheTest, StaticFormatsResolveToDefaultLayoutsInStreamZero)
{
    // Resolving takes no argument, so this object has to exist before that call to be found;
    // static storage keeps it alive beyond the test.
    static StaticVertexFormat s_PositionColorUV(kV | kC | kT0);
    RuntimeForTest runtime;
    ASSERT_NE(GetVertexFormatCache(), nullptr);
    ResolveStaticVertexFormats();
    VertexFormat* format = s_PositionColorUV.GetVertexFormat();
    ASSERT_NE(format, nullptr);
    EXPECT_EQ(Describe(format->GetChannels()), "0:0/0/0x3 2:0/12/2x4 3:0/16/0x2 ");
    EXPECT_EQ(GetVertexFormatCache()->GetVertexFormat(format->GetChannels()), format);
    // The foundation's queries answer for the same format.
    ASSERT_NE(GetVertexFormatQueries(), nullptr);
    EXPECT_EQ(GetVertexFormatQueries()->getAvailableChannels(*format), kV | kC | kT0);
    // The queries pointer is global and would otherwise stay set for later tests.
    SetVertexFormatQueries(nullptr);
}
