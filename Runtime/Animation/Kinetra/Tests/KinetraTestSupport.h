#pragma once

// Stored layouts written by the data tools, turned into the engine's type
// trees, and one-call converting reads of clip and controller fields.

#include "Runtime/Animation/Kinetra/ClipConstant.h"
#include "Runtime/Animation/Kinetra/ControllerConstant.h"
#include "Runtime/Animation/Kinetra/Memory/ChainedAllocator.h"
#include "Runtime/Serialization/Cache/MemoryCacherReadBlocks.h"
#include "Runtime/Serialization/ConvertingBinaryReader.h"
#include "Runtime/Serialization/TypeTree.h"
#include "Tools/AnimationData/AnimationData.h"

#include <string>
#include <vector>

namespace kinetra_test
{

inline void AddNodes(TypeTree& tree, uint32_t index, const tools::TypeNode& node)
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
        AddNodes(tree, tree.AddChild(index), child);
}

// The engine's form of a tools tree.
inline void ToTypeTree(const tools::TypeNode& root, TypeTree& tree)
{
    tree.Reset();
    AddNodes(tree, 0, root);
}

// One line per node: depth, type, name, size, flags, version, array mark.
inline std::string DescribeTree(TypeTreeIterator node, int depth = 0)
{
    std::string out;
    for (; !node.IsNull(); node = node.Next())
    {
        const TypeTreeNode& n = node.GetNode();
        out += std::string(static_cast<size_t>(depth) * 2, ' ') + node.Type() + " " + node.Name() +
               " size=" + std::to_string(n.m_ByteSize) + " flags=" + std::to_string(n.m_MetaFlag) +
               " version=" + std::to_string(n.m_Version) + (n.m_IsArray ? " array" : "") + "\n";
        out += DescribeTree(node.Children(), depth + 1);
    }
    return out;
}

// Reads stored data against its stored tree with read(reader). Returns
// whether the data was marked corrupted.
template <class Read> bool ReadAgainstStoredTree(const tools::BuiltObject& stored, uint32_t flags, Read read)
{
    TypeTree tree;
    ToTypeTree(stored.tree, tree);
    std::vector<uint8_t> bytes = stored.data;
    bytes.resize(bytes.size() + 1); // a block of at least one byte
    uint8_t* block = bytes.data();
    MemoryCacherReadBlocks memory(&block, stored.data.size(), bytes.size());
    ConvertingBinaryReader reader;
    CacheCursorReader& cursor = reader.SetupRead(tree.Root(), 0, stored.data.size(), flags, kMemAnimation);
    cursor.Begin(memory, 0, stored.data.size());
    read(reader);
    const bool failed = cursor.HasFailed();
    cursor.End();
    return failed;
}

// As above, with read(reader) run inside the root "Base" field.
template <class Read>
bool ReadStored(const tools::BuiltObject& stored, const char* className, Read read, uint32_t flags = 0)
{
    return ReadAgainstStoredTree(stored, flags, [&](ConvertingBinaryReader& reader) {
        ConversionFunction converter = nullptr;
        if (reader.BeginTransfer("Base", className, &converter, true) != ConvertingBinaryReader::kNotFound)
        {
            read(reader);
            reader.EndTransfer();
        }
    });
}

// A clip object holding only the constant's two fields.
inline tools::BuiltObject StoredClip(const tools::animation::ClipConstantData& clip, uint32_t muscleClipSize = 0,
                                     bool bigEndian = false)
{
    tools::FieldWriter w(74, "AnimationClip", 6, bigEndian);
    tools::animation::WriteMuscleClip(w, clip, muscleClipSize);
    return w.Finish();
}

struct ReadClip
{
    uint32_t size = 0;
    kinetra::ClipMuscleConstant* constant = nullptr;
    bool corrupted = false;
};

inline void ReadClipInto(const tools::BuiltObject& stored, kinetra::memory::ChainedAllocator& allocator, ReadClip& out,
                         uint32_t flags = 0)
{
    out.corrupted = ReadStored(
        stored, "AnimationClip",
        [&](ConvertingBinaryReader& reader) { kinetra::ReadMuscleClip(reader, out.size, out.constant, allocator); },
        flags);
}

// Reads a whole stored controller object; whether it was marked corrupted.
inline bool ReadController(const tools::BuiltObject& stored, kinetra::AnimatorControllerFields& fields,
                           std::string* name = nullptr, uint32_t flags = 0)
{
    std::string own;
    return ReadAgainstStoredTree(stored, flags, [&](ConvertingBinaryReader& reader) {
        kinetra::ReadAnimatorControllerConverting(reader, name != nullptr ? *name : own, fields);
    });
}

} // namespace kinetra_test
