#pragma once

// Bytes written through the transfer writer, copied out of its memory
// blocks, and values read back as the root. Test code only; header-only so
// that other suites can use it.

#include "Runtime/Objects/BaseObject.h"
#include "Runtime/Serialization/Cache/BlockMemoryCacheWriter.h"
#include "Runtime/Serialization/Cache/MemoryCacherReadBlocks.h"
#include "Runtime/Serialization/TransferFunctions.h"
#include "Runtime/Serialization/TypeTree.h"

#include <cstdint>
#include <vector>

using Bytes = std::vector<uint8_t>;

// Blocks written by a BlockMemoryCacheWriter, copied out.
inline Bytes CollectWrittenBytes(BlockMemoryCacheWriter& writer)
{
    Bytes bytes(writer.GetFileSize());
    MemoryCacherReadBlocks reader(writer.GetBlocks(), writer.GetFileSize(), BlockMemoryCacheWriter::kBlockSize);
    ReadFromCache(reader, bytes.data(), 0, bytes.size());
    return bytes;
}

// The bytes write(writer) writes, with the writer set up with flags.
template <class Write> Bytes WriteBytes(uint32_t flags, Write write)
{
    BlockMemoryCacheWriter cache(kMemTempAlloc);
    BinaryStreamWriter writer;
    CacheCursorWriter& cursor = writer.SetupWrite(flags, -2);
    cursor.Begin(cache);
    write(writer);
    cursor.End();
    return CollectWrittenBytes(cache);
}

// An object's bytes through its write slot.
inline Bytes WriteObject(Object& object, uint32_t flags = 0)
{
    return WriteBytes(flags, [&](BinaryStreamWriter& writer) { object.TransferWrite(writer); });
}

// A value's bytes as the root "Base" through the writer.
template <class T> Bytes WriteValue(T& value, uint32_t flags = 0)
{
    return WriteBytes(flags, [&](BinaryStreamWriter& writer) { writer.Transfer(value, "Base"); });
}

// The tree of a value, built as the root "Base".
template <class T> TypeTree BuildValueTree(T& value, uint32_t flags = 0)
{
    TypeTree tree;
    TypeTreeBuilder builder(flags, tree, &value, sizeof(T));
    builder.Transfer(value, "Base");
    return tree;
}

// A value read as the root "Base" from memory through the plain reader, or
// the swapped one under kTransferSwapEndianness; the bytes consumed.
template <class T> size_t ReadRootFrom(CacheReaderBase& memory, size_t size, T& value, uint32_t flags = 0)
{
    if ((flags & kTransferSwapEndianness) != 0)
    {
        BinaryStreamReaderSwapped reader(flags);
        reader.GetCursor().Begin(memory, 0, size);
        reader.Transfer(value, "Base");
        return reader.GetCursor().End();
    }
    BinaryStreamReader reader(flags);
    reader.GetCursor().Begin(memory, 0, size);
    reader.Transfer(value, "Base");
    return reader.GetCursor().End();
}
