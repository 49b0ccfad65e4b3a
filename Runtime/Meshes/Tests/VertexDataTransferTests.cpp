/*
 * Checks that VertexData survives being written and read back, and how it interprets stored
 * layouts of other shapes. A stream writer produces the bytes, either from a real VertexData or
 * field by field from StoredForm, and ReadVertexData consumes them through the plain, swapped or
 * converting reader. Tests that loop over the readers expect the same result from each. Writer
 * flags must match the reader kind, or the fields arrive in the wrong byte order.
 */
#include "Runtime/Core/Tests/LogCapture.h"
#include "Runtime/Meshes/Tests/MeshesTestSupport.h"
#include "Runtime/Meshes/Tests/VertexDataReaders.h"
#include "Runtime/Meshes/VertexData.h"
#include "Runtime/Objects/Tests/TransferTestSupport.h"

#include <cstring>
#include <gtest/gtest.h>
#include <string>
#include <vector>

using namespace meshes_test;

namespace
{
const VertexDataReaderKind kReaders[] = {kVertexDataReadPlain, kVertexDataReadSwapped, kVertexDataReadConverting};

// Data for the swapped reader has to be written swapped; the other two kinds read what the writer
// produces without flags.
uint32_t WriterFlags(VertexDataReaderKind kind)
{
    return kind == kVertexDataReadSwapped ? kTransferSwapEndianness : 0u;
}

size_t Read(VertexData& data, const StoredBytes& stored, VertexDataReaderKind kind)
{
    MemoryCacherReadBlocks blocks = stored.Reader();
    return ReadVertexData(data, blocks, stored.Size(), kind);
}

// The stored form written field by field, for data the engine never writes.
struct StoredForm
{
    uint32_t channels = 0;
    uint32_t vertexCount = 0;
    std::vector<ChannelInfo> infos;
    std::vector<uint8_t> bytes;

    // Writes mask, vertex count, descriptor count, four single bytes per descriptor, then the byte
    // count and the raw bytes. Both counts come from the vectors, not from the mask or vertex
    // count, so a case can store any number of descriptors and bytes that disagree with its
    // layout.
    StoredBytes Store(uint32_t flags) const
    {
        return StoredBytes(
            [&](BinaryStreamWriter& writer)
            {
                uint32_t mask = channels, count = vertexCount;
                writer.Transfer(mask, "m_CurrentChannels");
                writer.Transfer(count, "m_VertexCount");
                int32_t size = static_cast<int32_t>(infos.size());
                writer.Transfer(size, "size");
                for (ChannelInfo info : infos)
                    for (uint8_t* field : {&info.stream, &info.offset, &info.format, &info.dimension})
                        writer.Transfer(*field, "field");
                int32_t byteCount = static_cast<int32_t>(bytes.size());
                writer.TransferTypeless(&byteCount, "m_DataSize");
                writer.TransferTypelessData(byteCount, bytes.data());
            },
            flags);
    }
};
} // namespace

TEST(VertexDataTransfer, TypeTreeListsTheStoredFields)
{
    const TypeTree tree = BuildVertexDataTree();
    std::vector<std::string> fields;
    for (TypeTreeIterator child = tree.Root().Children(); child; child = child.Next())
        fields.push_back(std::string(child.Type()) + " " + child.Name());
    EXPECT_EQ(fields, (std::vector<std::string>{"unsigned int m_CurrentChannels", "unsigned int m_VertexCount",
                                                "vector m_Channels", "TypelessData m_DataSize"}));
    // The Array node's first child is stepped over; the second describes one element.
    const TypeTreeIterator element = FindChild(FindChild(tree.Root(), "m_Channels"), "Array").Children().Next();
    EXPECT_STREQ(element.Type(), "ChannelInfo");
    EXPECT_STREQ(element.Children().Type(), "UInt8");
}

TEST(VertexDataTransfer, RoundTripsThroughEveryReader)
{
    VertexData source;
    const uint32_t streams[4] = {kV | kN, kC | kT0, 0, 0};
    source.Resize(3, kV | kN | kC | kT0, 0, streams, kDefaultChannelFormats);
    // Multiples of 7 taken modulo 256 do not repeat within 256 bytes, so the 116 bytes all differ
    // and a misplaced one is noticed.
    for (uint32_t i = 0; i < source.GetDataSize(); ++i)
        source.GetDataPtr()[i] = static_cast<uint8_t>(i * 7);
    for (VertexDataReaderKind kind : kReaders)
    {
        SCOPED_TRACE(kind);
        const StoredBytes stored([&](BinaryStreamWriter& writer) { writer.Transfer(source, "Base"); },
                                 WriterFlags(kind));
        VertexData read;
        read.Resize(1, kTan, 0, kSingleStreamChannelMasks, kDefaultChannelFormats); // replaced by the read
        EXPECT_EQ(Read(read, stored, kind), stored.Size());
        EXPECT_EQ(std::memcmp(&read.GetChannels(), &source.GetChannels(), sizeof(VertexChannelsDesc)), 0);
        EXPECT_EQ(read.GetChannelMask(), source.GetChannelMask());
        EXPECT_EQ(read.GetVertexCount(), 3u);
        // Stream offsets are not among the stored fields, so reading works them out again: 3 * 24
        // = 72 rounds up to 80, and 80 + 3 * 12 = 116.
        EXPECT_EQ(read.GetStream(1).offset, 80u);
        ASSERT_EQ(read.GetDataSize(), 116u);
        EXPECT_EQ(std::memcmp(read.GetDataPtr(), source.GetDataPtr(), 116), 0);
    }
    // No buffer: a byte count of 0, which reads back as no data.
    VertexData empty;
    const StoredBytes stored([&](BinaryStreamWriter& writer) { writer.Transfer(empty, "Base"); });
    VertexData read;
    Read(read, stored, kVertexDataReadPlain);
    EXPECT_EQ(read.GetDataPtr(), nullptr);
    EXPECT_EQ(read.GetChannelMask(), 0u);
}

TEST(VertexDataTransfer, StoredLayoutsAreInterpretedByDescriptorCount)
{
    constexpr ChannelInfo kNone = {0, 0, 0, 0};
    const char* kUnknown = "Unknown shader channel count";
    struct Case
    {
        const char* name;
        StoredForm stored;
        uint32_t mask;
        uint32_t stride; // of stream 0
        // Bytes held after the read. Descriptors that cannot be interpreted cost the mask and
        // strides but not the bytes; too few bytes for the layout cost everything.
        uint32_t dataSize;
        const char* error;
    };
    // With six descriptors index 5 is the tangent, which becomes index 7, and the stride is 12 + 4
    // + 16 = 32. With none the mask alone decides: bits 0 and 5 give position and tangent, 28
    // bytes, and bit 8 is dropped. Two channels of 32 floats make a stride of 256, one more than 8
    // bits hold. The huge count times stride 16 is 2^33, which is 0 in 32 bits, so the size check
    // must use a wider type to refuse it.
    const Case cases[] = {
        {"six descriptors",
         {kV | kC | 0x20,
          2,
          {{0, 0, 0, 3}, kNone, {0, 12, 2, 1}, kNone, kNone, {0, 16, 0, 4}},
          std::vector<uint8_t>(64)},
         kV | kC | kTan,
         32,
         64,
         nullptr},
        {"no descriptors", {0x21 | 0x100, 1, {}, std::vector<uint8_t>(28)}, kV | kTan, 28, 28, nullptr},
        {"eight descriptors, larger byte count kept",
         {kV, 3, {{0, 0, 0, 3}, kNone, kNone, kNone, kNone, kNone, kNone, kNone}, std::vector<uint8_t>(40)},
         kV,
         12,
         40,
         nullptr},
        {"unknown count", {kV, 2, {{0, 0, 0, 3}, kNone, kNone}, std::vector<uint8_t>(8)}, 0, 0, 8, kUnknown},
        {"stream above 3",
         {kV, 1, {{4, 0, 0, 3}, kNone, kNone, kNone, kNone, kNone, kNone, kNone}, std::vector<uint8_t>(12)},
         0,
         0,
         12,
         kUnknown},
        {"stride beyond 8 bits",
         {kV, 1, {{0, 0, 0, 32}, {0, 0, 0, 32}, kNone, kNone, kNone, kNone, kNone, kNone}, std::vector<uint8_t>(256)},
         0,
         0,
         256,
         kUnknown},
        {"unknown format",
         {kV, 1, {{0, 0, 9, 3}, kNone, kNone, kNone, kNone, kNone, kNone, kNone}, std::vector<uint8_t>(12)},
         0,
         0,
         12,
         kUnknown},
        {"bytes short of the layout",
         {kV, 3, {{0, 0, 0, 3}, kNone, kNone, kNone, kNone, kNone, kNone, kNone}, std::vector<uint8_t>(20)},
         0,
         0,
         0,
         "Vertex data size 20 is smaller than its layout (36)"},
        {"huge vertex count",
         {kV, 0x20000000, {{0, 0, 0, 4}, kNone, kNone, kNone, kNone, kNone, kNone, kNone}, std::vector<uint8_t>(16)},
         0,
         0,
         0,
         "is smaller than its layout"},
    };
    for (const Case& c : cases)
        for (VertexDataReaderKind kind : kReaders)
        {
            SCOPED_TRACE(std::string(c.name) + " reader " + std::to_string(kind));
            LogCapture log;
            const StoredBytes stored = c.stored.Store(WriterFlags(kind));
            VertexData read;
            const size_t consumed = Read(read, stored, kind);
            // The converting reader finds fields by the tree and need not step over skipped bytes.
            if (kind != kVertexDataReadConverting)
                EXPECT_EQ(consumed, stored.Size());
            EXPECT_EQ(read.GetChannelMask(), c.mask);
            EXPECT_EQ(read.GetStream(0).stride, c.stride);
            EXPECT_EQ(read.GetDataSize(), c.dataSize);
            EXPECT_EQ(read.GetDataPtr() != nullptr, c.dataSize > 0);
            // When the bytes are dropped the vertex count goes too, so no vertices are claimed for
            // a null buffer.
            if (c.dataSize == 0)
                EXPECT_EQ(read.GetVertexCount(), 0u);
            // Cases without an error search for Unknown, so an unexpected layout complaint fails
            // them; the others want their message exactly once.
            EXPECT_EQ(log.Count(c.error != nullptr ? c.error : "Unknown"), c.error != nullptr ? 1 : 0);
        }
}

TEST(VertexDataTransfer, SixDescriptorColourWidensAndTangentMoves)
{
    StoredForm form{kV | kC | 0x20, 1, {{0, 0, 0, 3}, {}, {0, 12, 2, 1}, {}, {}, {0, 16, 0, 4}}, {}};
    // One vertex of 12 + 4 + 16 = 32 bytes; fewer would be refused as short and leave no channels
    // to check.
    form.bytes.resize(32);
    const StoredBytes stored = form.Store(0);
    VertexData read;
    Read(read, stored, kVertexDataReadPlain);
    const ChannelInfo color = read.GetChannel(kVertexChannelColor);
    const ChannelInfo tangent = read.GetChannel(kVertexChannelTangent);
    EXPECT_EQ(color.dimension, 4);
    EXPECT_EQ(tangent.offset, 16);
    EXPECT_EQ(tangent.dimension, 4);
    // Index 5 is a texcoord in the current numbering, so the moved tangent must not stay behind
    // there.
    EXPECT_EQ(read.GetChannel(5).dimension, 0);
}
