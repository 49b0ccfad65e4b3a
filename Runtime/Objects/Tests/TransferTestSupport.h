#pragma once

// Write and read helpers for the serialized forms of the object-model
// classes: bytes written by the engine's writer stay in its memory blocks,
// where the plain, swapped and converting readers read them. Test code only.

#include "Runtime/Objects/BaseObject.h"
#include "Runtime/Objects/Tests/WrittenBytes.h"
#include "Runtime/Serialization/TypeTree.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class StoredBytes
{
public:
    // write is called with the writer, set up with the flags.
    template <class WriteFunction>
    explicit StoredBytes(WriteFunction write, uint32_t flags = 0)
        : m_Cache(std::make_unique<BlockMemoryCacheWriter>(kMemTempAlloc))
    {
        BinaryStreamWriter writer;
        CacheCursorWriter& cursor = writer.SetupWrite(flags, -2);
        cursor.Begin(*m_Cache);
        write(writer);
        cursor.End();
    }

    size_t Size() const { return m_Cache->GetFileSize(); }
    MemoryCacherReadBlocks Reader() const
    {
        return MemoryCacherReadBlocks(m_Cache->GetBlocks(), m_Cache->GetFileSize(), BlockMemoryCacheWriter::kBlockSize);
    }
    ::Bytes Bytes() const { return CollectWrittenBytes(*m_Cache); }

private:
    std::unique_ptr<BlockMemoryCacheWriter> m_Cache;
};

inline StoredBytes StoreObject(Object& object, uint32_t flags = 0)
{
    return StoredBytes([&](BinaryStreamWriter& writer) { object.TransferWrite(writer); }, flags);
}

// The plain reader, or the swapped one when flags has kTransferSwapEndianness.
// Returns the bytes consumed.
inline size_t ReadObject(Object& object, const StoredBytes& stored, uint32_t flags = 0)
{
    MemoryCacherReadBlocks blocks = stored.Reader();
    if ((flags & kTransferSwapEndianness) != 0)
    {
        BinaryStreamReaderSwapped reader(flags, nullptr, object.GetMemoryLabel());
        reader.GetCursor().Begin(blocks, 0, stored.Size());
        object.TransferReadSwapped(reader);
        return reader.GetCursor().End();
    }
    BinaryStreamReader reader(flags, nullptr, object.GetMemoryLabel());
    reader.GetCursor().Begin(blocks, 0, stored.Size());
    object.TransferRead(reader);
    return reader.GetCursor().End();
}

inline void ReadObjectConverting(Object& object, const TypeTree& storedTree, const StoredBytes& stored,
                                 uint32_t flags = 0)
{
    MemoryCacherReadBlocks blocks = stored.Reader();
    ConvertingBinaryReader reader;
    CacheCursorReader& cursor = reader.SetupRead(storedTree.Root(), 0, stored.Size(), flags, object.GetMemoryLabel());
    cursor.Begin(blocks, 0, stored.Size());
    object.TransferReadConverting(reader);
    cursor.End();
}

inline std::unique_ptr<TypeTree> BuildObjectTree(Object& object)
{
    auto tree = std::make_unique<TypeTree>();
    TypeTreeBuilder builder(0, *tree, nullptr, 0);
    object.TransferBuildTypeTree(builder);
    return tree;
}

// Writes source and reads it into copy by one of the three ways stored data
// is read: 0 plain, 1 byte-swapped, 2 converting against source's own tree.
inline void CopyThroughReader(Object& source, Object& copy, int way)
{
    const uint32_t flags = way == 1 ? static_cast<uint32_t>(kTransferSwapEndianness) : 0u;
    const StoredBytes stored = StoreObject(source, flags);
    if (way == 2)
        ReadObjectConverting(copy, *BuildObjectTree(source), stored);
    else
        EXPECT_EQ(ReadObject(copy, stored, flags), stored.Size());
}

// The child of node named name, or an empty iterator.
inline TypeTreeIterator FindChild(TypeTreeIterator node, const char* name)
{
    for (TypeTreeIterator child = node.Children(); child; child = child.Next())
        if (std::string(child.Name()) == name)
            return child;
    return TypeTreeIterator();
}

// Expects the node's children to be exactly these (name, type) pairs in order.
inline void ExpectChildFields(TypeTreeIterator node, const std::vector<std::pair<const char*, const char*>>& fields)
{
    size_t i = 0;
    for (TypeTreeIterator child = node.Children(); child; child = child.Next(), ++i)
    {
        ASSERT_LT(i, fields.size());
        EXPECT_STREQ(child.Name(), fields[i].first);
        EXPECT_STREQ(child.Type(), fields[i].second);
    }
    EXPECT_EQ(i, fields.size());
}
