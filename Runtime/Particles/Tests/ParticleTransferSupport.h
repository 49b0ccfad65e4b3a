#pragma once

// One-call reads of a value as the root "Base" through each transfer kind,
// over one memory block (writes and trees are in WrittenBytes.h). Test code
// only.

#include "Runtime/Objects/Tests/WrittenBytes.h"
#include "Runtime/Serialization/TransferFunctions.h"
#include "Runtime/Serialization/TypeTree.h"

#include <cstdint>
#include <vector>

// The bytes as one memory block.
class SingleBlock
{
public:
    explicit SingleBlock(const Bytes& bytes)
        : m_Bytes(bytes), m_Block(m_Bytes.data()), m_Reader(&m_Block, m_Bytes.size(), m_Bytes.size() + 1)
    {
    }
    CacheReaderBase& Reader() { return m_Reader; }

private:
    Bytes m_Bytes;
    uint8_t* m_Block;
    MemoryCacherReadBlocks m_Reader;
};

// Through the plain reader, or the swapped one under kTransferSwapEndianness;
// the bytes consumed.
template <class T> size_t ReadRoot(T& value, const Bytes& bytes, uint32_t flags = 0)
{
    SingleBlock memory(bytes);
    return ReadRootFrom(memory.Reader(), bytes.size(), value, flags);
}

// Through the converting reader against a stored tree; false when the stored
// root could not be opened.
template <class T> bool ReadRootConverting(T& value, const TypeTree& stored, const Bytes& bytes, uint32_t flags = 0)
{
    SingleBlock memory(bytes);
    ConvertingBinaryReader reader;
    CacheCursorReader& cursor = reader.SetupRead(stored.Root(), 0, bytes.size(), flags, kMemDefault);
    cursor.Begin(memory.Reader(), 0, bytes.size());
    ConversionFunction converter = nullptr;
    const bool opened = reader.BeginTransfer("Base", SerializeTraits<T>::GetTypeString(), &converter, true) != 0;
    if (opened)
    {
        SerializeTraits<T>::Transfer(value, reader);
        reader.EndTransfer();
    }
    cursor.End();
    return opened;
}

// Data written in another layout and read back as the current one: the old
// layout's bytes and tree, read through the converting reader.
template <class Old, class T> void ReadFromOldLayout(Old& old, T& value)
{
    const Bytes bytes = WriteValue(old);
    const TypeTree tree = BuildValueTree(old);
    ReadRootConverting(value, tree, bytes);
}
