/*
 * Checks that a StreamedResource passes through the binary stream and the type tree without losing
 * 64-bit values. Encode builds the expected bytes by hand, so the writer is compared with
 * something independent of the transfer code. The fixture sets up the thread, the memory manager
 * and the runtime statics around each test, and its helpers run a single transfer through
 * in-memory cache blocks. Converting reads also need the type tree of the stored layout, which
 * TreeOf builds from a value's own Transfer method.
 */
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Core/Misc/RuntimeStatic.h"
#include "Runtime/Core/Threads/ThreadId.h"
#include "Runtime/Files/StreamedResource.h"
#include "Runtime/Serialization/Cache/BlockMemoryCacheWriter.h"
#include "Runtime/Serialization/Cache/MemoryCacherReadBlocks.h"
#include "Runtime/Serialization/TransferFunctions.h"
#include "Runtime/Serialization/TypeTree.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace
{
using Bytes = std::vector<uint8_t>;

// An offset and a size that need all 64 bits.
StreamedResource Sample()
{
    StreamedResource resource;
    resource.m_Source = "sharedassets0.blob";
    // Cut to 32 bits, the offset would become 0x456789AB and the size 3, so a lost upper half
    // shows up in the comparisons.
    resource.m_Offset = 0x123456789ABull;
    resource.m_Size = 0x100000003ull;
    return resource;
}

// The stream form written by hand: length, characters, padding to 4, then the
// two 8-byte values, in either byte order.
Bytes Encode(const StreamedResource& resource, bool bigEndian)
{
    Bytes bytes;
    auto put = [&](uint64_t value, size_t width)
    {
        for (size_t i = 0; i < width; ++i)
        {
            // For the path length 18 in 4 bytes, the shifts run 0, 8, 16, 24 in little-endian
            // order and give 12 00 00 00 in hex; in big-endian order they run 24 down to 0 and
            // give 00 00 00 12.
            const size_t shift = 8 * (bigEndian ? width - 1 - i : i);
            bytes.push_back(static_cast<uint8_t>(value >> shift));
        }
    };
    put(resource.m_Source.size(), 4);
    bytes.insert(bytes.end(), resource.m_Source.begin(), resource.m_Source.end());
    // The sample path has 18 characters, so 4 + 18 = 22 bytes grow to 24 here and the whole record
    // takes 24 + 16 = 40.
    while (bytes.size() % 4 != 0)
        bytes.push_back(0);
    put(resource.m_Offset, 8);
    put(resource.m_Size, 8);
    return bytes;
}

class StreamedResourceTransfer : public ::testing::Test
{
protected:
    StreamedResourceTransfer()
    {
        // The thread is made known and its memory set up before the statics are initialised; the
        // destructor undoes the last two steps in reverse order.
        SetMainThreadID(GetCurrentThreadID());
        GetMemoryManager().ThreadInitialize(0x100000);
        RuntimeStaticRegistry::InitializeAll();
    }
    ~StreamedResourceTransfer() override
    {
        RuntimeStaticRegistry::CleanupAll();
        GetMemoryManager().ThreadCleanup();
    }

    template <class T> Bytes Write(T& value)
    {
        BlockMemoryCacheWriter cache(kMemTempAlloc);
        BinaryStreamWriter writer;
        CacheCursorWriter& cursor = writer.SetupWrite(0, -2);
        cursor.Begin(cache);
        writer.Transfer(value, "Base");
        cursor.End();
        Bytes bytes(cache.GetFileSize());
        // The block size has to be the writer's own, since it tells where one block stops and the
        // next starts.
        MemoryCacherReadBlocks blocks(cache.GetBlocks(), cache.GetFileSize(), BlockMemoryCacheWriter::kBlockSize);
        ReadFromCache(blocks, bytes.data(), 0, bytes.size());
        return bytes;
    }

    // Reads through the given reader kind; the bytes consumed.
    template <class Reader> size_t Read(Bytes& bytes, StreamedResource& resource, uint32_t flags)
    {
        // The block table has this one entry, so the input must fit in 4096 bytes, which the
        // 40-byte sample does.
        uint8_t* block = bytes.data();
        MemoryCacherReadBlocks blocks(&block, bytes.size(), 4096);
        Reader reader(flags, nullptr, kMemDefault);
        reader.GetCursor().Begin(blocks, 0, bytes.size());
        reader.Transfer(resource, "Base");
        return reader.GetCursor().End();
    }

    size_t ReadConverting(Bytes& bytes, const TypeTree& stored, StreamedResource& resource, uint32_t flags)
    {
        uint8_t* block = bytes.data();
        MemoryCacherReadBlocks blocks(&block, bytes.size(), 4096);
        ConvertingBinaryReader reader;
        CacheCursorReader& cursor = reader.SetupRead(stored.Root(), 0, bytes.size(), flags, kMemDefault);
        cursor.Begin(blocks, 0, bytes.size());
        ConversionFunction converter = nullptr;
        // The fields are read only when the stored root is accepted; otherwise the resource keeps
        // its values and EndTransfer is not called.
        if (reader.BeginTransfer("Base", "StreamedResource", &converter, true) > 0)
        {
            resource.Transfer(reader);
            reader.EndTransfer();
        }
        return cursor.End();
    }
};

// The same record with a 32-bit size and no path, as an older layout.
struct NarrowStreamedResource
{
    // Declared under the name StreamedResource so that the root of its type tree answers to the
    // type name ReadConverting asks for.
    KAVEL_DECLARE_TRANSFER_STRUCT(StreamedResource)
    uint64_t m_Offset = 0;
    uint32_t m_Size = 0;
};

template <class TransferFunction> void NarrowStreamedResource::Transfer(TransferFunction& transfer)
{
    TRANSFER(m_Offset);
    TRANSFER(m_Size);
}

template <class T> TypeTree TreeOf(T& value)
{
    TypeTree tree;
    TypeTreeBuilder builder(0, tree, &value, sizeof(T));
    builder.Transfer(value, "Base");
    return tree;
}
} // namespace

TEST_F(StreamedResourceTransfer, StreamFormKeepsSixtyFourBitValuesThroughEachReader)
{
    StreamedResource written = Sample();
    Bytes little = Write(written);
    EXPECT_EQ(little, Encode(written, false));
    Bytes big = Encode(written, true);

    StreamedResource plain;
    EXPECT_EQ(Read<BinaryStreamReader>(little, plain, 0), little.size());
    EXPECT_EQ(plain, written);

    StreamedResource swapped;
    EXPECT_EQ(Read<BinaryStreamReaderSwapped>(big, swapped, kTransferSwapEndianness), big.size());
    EXPECT_EQ(swapped, written);

    TypeTree tree = TreeOf(written);
    StreamedResource converted;
    ReadConverting(big, tree, converted, kTransferSwapEndianness);
    EXPECT_EQ(converted, written);
}

TEST_F(StreamedResourceTransfer, TypeTreeNamesThreeHiddenFields)
{
    StreamedResource resource;
    TypeTree tree = TreeOf(resource);
    struct Expected
    {
        const char* type;
        const char* name;
        int32_t byteSize;
    };
    const Expected expected[] = {{"StreamedResource", "Base", -1}, {"string", "m_Source", -1}, {"Array", "Array", -1},
                                 {"int", "size", 4},                 {"char", "data", 1},         {"UInt64", "m_Offset", 8},
                                 {"UInt64", "m_Size", 8}};
    // Stops the test on a different node count, because the loop below indexes the expected table
    // by node.
    ASSERT_EQ(tree.GetNodeCount(), std::size(expected));
    for (uint32_t i = 0; i < tree.GetNodeCount(); ++i)
    {
        TypeTreeIterator node(&tree, i);
        SCOPED_TRACE(i);
        EXPECT_STREQ(node.Type(), expected[i].type);
        EXPECT_STREQ(node.Name(), expected[i].name);
        EXPECT_EQ(tree.GetNode(i).m_ByteSize, expected[i].byteSize);
        if (i > 0)
        {
            EXPECT_NE(tree.GetNode(i).m_MetaFlag & kMetaHideInEditor, 0u);
        }
    }
    // The stream aligns after the path's characters.
    EXPECT_NE(tree.GetNode(2).m_MetaFlag & kMetaAlignAfter, 0u);
}

TEST_F(StreamedResourceTransfer, ConvertingReadWidensAnOlderLayoutAndKeepsMissingFields)
{
    NarrowStreamedResource old;
    old.m_Offset = 0x500000000ull;
    // The top bit of the 32-bit value is set, so a sign-extending conversion would give
    // 0xFFFFFFFFFFFFFFF0 instead of the expected 0xFFFFFFF0.
    old.m_Size = 0xFFFFFFF0u;
    TypeTree stored = TreeOf(old);
    Bytes bytes = Write(old);

    StreamedResource resource;
    // The stored tree has no path, so this value must still be there after the read.
    resource.m_Source = "kept";
    ReadConverting(bytes, stored, resource, 0);
    EXPECT_EQ(resource.m_Source, "kept");
    EXPECT_EQ(resource.m_Offset, 0x500000000ull);
    EXPECT_EQ(resource.m_Size, 0xFFFFFFF0ull);
}
