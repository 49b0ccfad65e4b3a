#pragma once

// Stored layouts written by the data tools, turned into the engine's type
// trees, and reads of stored data against them. Test code only; header-only
// so that other suites can use it.

#include "Runtime/Serialization/Cache/MemoryCacherReadBlocks.h"
#include "Runtime/Serialization/ConvertingBinaryReader.h"
#include "Runtime/Serialization/TypeTree.h"
#include "Tools/SerializedFile/FieldWriter.h"
#include "Tools/SerializedFile/TypeNode.h"

#include <cstdint>
#include <vector>

inline void AddStoredNodes(TypeTree& tree, uint32_t index, const tools::TypeNode& node)
{
    TypeTreeNode& n = tree.GetNode(index);
    n.m_ByteSize = node.byteSize;
    n.m_Index = node.index;
    n.m_MetaFlag = node.metaFlags;
    n.m_Version = node.version;
    n.m_IsArray = node.isArray ? 1 : 0;
    tree.SetTypeName(index, node.type.c_str());
    tree.SetFieldName(index, node.name.c_str());
    for (const tools::TypeNode& child : node.children)
        AddStoredNodes(tree, tree.AddChild(index), child);
}

// The engine's form of a tools tree.
inline void ToTypeTree(const tools::TypeNode& root, TypeTree& tree)
{
    tree.Reset();
    AddStoredNodes(tree, 0, root);
}

// Reads stored data against its stored tree with read(reader). Returns
// whether the data was marked corrupted.
template <class Read>
bool ReadAgainstStoredTree(const tools::BuiltObject& stored, uint32_t flags, Read read, MemLabelId label = kMemDefault)
{
    TypeTree tree;
    ToTypeTree(stored.tree, tree);
    std::vector<uint8_t> bytes = stored.data;
    bytes.resize(bytes.size() + 1); // a block of at least one byte
    uint8_t* block = bytes.data();
    MemoryCacherReadBlocks memory(&block, stored.data.size(), bytes.size());
    ConvertingBinaryReader reader;
    CacheCursorReader& cursor = reader.SetupRead(tree.Root(), 0, stored.data.size(), flags, label);
    cursor.Begin(memory, 0, stored.data.size());
    read(reader);
    const bool failed = cursor.HasFailed();
    cursor.End();
    return failed;
}
