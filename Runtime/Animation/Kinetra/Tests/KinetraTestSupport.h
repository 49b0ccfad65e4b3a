#pragma once

// Stored layouts written by the data tools, turned into the engine's type
// trees, and one-call converting reads of clip and controller fields.

#include "Runtime/Animation/Kinetra/ClipConstant.h"
#include "Runtime/Animation/Kinetra/ControllerConstant.h"
#include "Runtime/Animation/Kinetra/Memory/ChainedAllocator.h"
#include "Runtime/Objects/Tests/StoredTreeSupport.h"
#include "Runtime/Serialization/ConvertingBinaryReader.h"
#include "Runtime/Serialization/TypeTree.h"
#include "Tools/AnimationData/AnimationData.h"

#include <string>
#include <vector>

namespace kinetra_test
{

using ::ToTypeTree;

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

// Reads stored data against its stored tree with read(reader), under the
// animation label. Returns whether the data was marked corrupted.
template <class Read> bool ReadAgainstStoredTree(const tools::BuiltObject& stored, uint32_t flags, Read read)
{
    return ::ReadAgainstStoredTree(stored, flags, read, kMemAnimation);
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
