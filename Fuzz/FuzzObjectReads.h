#pragma once

// One object read from a fuzz input by each of the three readers stored
// files reach it through: native, byte-swapped, and converting against a
// type tree.

#include "Fuzz/FuzzBlocks.h"
#include "Runtime/Serialization/Cache/BlockMemoryCacheWriter.h"
#include "Runtime/Serialization/TransferFunctions.h"
#include "Runtime/Serialization/TypeTree.h"
#include "Runtime/Serialization/TypeTreeBuilder.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

// Calls use(object) after each read. The converting reader reads against
// `tree`, or against the object's own tree (built with `flags`) when null.
template <class ObjectType, class Use>
void ReadObjectEveryWay(ObjectType& object, FuzzBlocks& blocks, size_t size, uint32_t flags, Use use,
                        const TypeTree* tree = nullptr, uint32_t convertingFlags = 0)
{
    {
        BinaryStreamReader reader(flags, nullptr, object.GetMemoryLabel());
        reader.GetCursor().Begin(blocks.Reader(), 0, size);
        object.TransferRead(reader);
        reader.GetCursor().End();
        use(object);
    }
    {
        BinaryStreamReaderSwapped reader(flags | kTransferSwapEndianness, nullptr, object.GetMemoryLabel());
        reader.GetCursor().Begin(blocks.Reader(), 0, size);
        object.TransferReadSwapped(reader);
        reader.GetCursor().End();
        use(object);
    }
    {
        TypeTree ownTree;
        if (tree == nullptr)
        {
            TypeTreeBuilder builder(flags, ownTree, nullptr, 0);
            object.TransferBuildTypeTree(builder);
            tree = &ownTree;
        }
        ConvertingBinaryReader reader;
        CacheCursorReader& cursor =
            reader.SetupRead(tree->Root(), 0, size, flags | convertingFlags, object.GetMemoryLabel());
        cursor.Begin(blocks.Reader(), 0, size);
        object.TransferReadConverting(reader);
        cursor.End();
        use(object);
    }
}

// The object's bytes as its plain writer writes them with the flags (what a
// target writes back, and a corpus maker's seed).
template <class ObjectType> std::vector<uint8_t> WriteObjectBytes(ObjectType& object, uint32_t flags = 0)
{
    BlockMemoryCacheWriter cache(kMemTempAlloc);
    BinaryStreamWriter writer;
    CacheCursorWriter& cursor = writer.SetupWrite(flags, -2);
    cursor.Begin(cache);
    object.TransferWrite(writer);
    cursor.End();
    std::vector<uint8_t> bytes;
    size_t left = cache.GetFileSize();
    for (size_t block = 0; left > 0; ++block)
    {
        const size_t length = std::min(left, cache.GetCacheSize());
        bytes.insert(bytes.end(), cache.GetBlocks()[block], cache.GetBlocks()[block] + length);
        left -= length;
    }
    return bytes;
}
