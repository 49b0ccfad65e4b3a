#pragma once

// Reads a VertexData as the root "Base" from a block reader through the
// plain, byte-swapped or converting reader (the converting one against the
// type's own tree). Shared by the tests and the fuzz target.

#include "Runtime/Meshes/VertexData.h"
#include "Runtime/Serialization/Cache/CacheReaderBase.h"
#include "Runtime/Serialization/TransferFunctions.h"
#include "Runtime/Serialization/TypeTree.h"
#include "Runtime/Serialization/TypeTreeBuilder.h"

#include <cstddef>

enum VertexDataReaderKind
{
    kVertexDataReadPlain,
    kVertexDataReadSwapped,
    kVertexDataReadConverting,
};

inline TypeTree BuildVertexDataTree()
{
    TypeTree tree;
    VertexData value;
    TypeTreeBuilder builder(0, tree, nullptr, 0);
    builder.Transfer(value, "Base");
    return tree;
}

// Returns the bytes consumed.
inline size_t ReadVertexData(VertexData& data, CacheReaderBase& blocks, size_t size, VertexDataReaderKind kind)
{
    if (kind == kVertexDataReadPlain)
    {
        BinaryStreamReader reader(0, nullptr, kMemDefault);
        reader.GetCursor().Begin(blocks, 0, size);
        reader.Transfer(data, "Base");
        return reader.GetCursor().End();
    }
    if (kind == kVertexDataReadSwapped)
    {
        BinaryStreamReaderSwapped reader(kTransferSwapEndianness, nullptr, kMemDefault);
        reader.GetCursor().Begin(blocks, 0, size);
        reader.Transfer(data, "Base");
        return reader.GetCursor().End();
    }
    const TypeTree tree = BuildVertexDataTree();
    ConvertingBinaryReader reader;
    CacheCursorReader& cursor = reader.SetupRead(tree.Root(), 0, size, 0, kMemDefault);
    cursor.Begin(blocks, 0, size);
    ConversionFunction converter = nullptr;
    if (reader.BeginTransfer("Base", "VertexData", &converter, true) > 0)
    {
        data.Transfer(reader);
        reader.EndTransfer();
    }
    return cursor.End();
}
