/*
 * Fills a TypeTree from the bytes of a metadata block, either by copying a flat blob or by walking
 * a recursive node layout, as the format version decides. Both paths read through one
 * MetadataCursor, whose end position goes back to the caller. A read that fails makes the whole
 * parse return false.
 */
#include "Runtime/Files/SerializedFile/SerializedFileTypeTree.h"

#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Files/SerializedFile/MetadataCursor.h"
#include "Runtime/Files/SerializedFile/SerializedFileFormat.h"
#include "Runtime/Serialization/TypeTree.h"

#include <cstring>

namespace
{
constexpr const char* kHeaderInvalidMessage = "Fatal error while reading file. Header is invalid!";

// The blob is two counts, then the node array, then the string buffer. Nodes are copied as raw
// memory, so the layout of TypeTreeNode must stay equal to the stored one.
bool ReadTypeTreeBlob(TypeTree& tree, MetadataCursor& in)
{
    uint32_t nodeCount = 0;
    uint32_t stringBufferSize = 0;
    if (!in.Read(nodeCount) || !in.Read(stringBufferSize))
        return false;
    // In 64 bits: a large count must not wrap into a size that seems to fit.
    const uint64_t needed = static_cast<uint64_t>(nodeCount) * sizeof(TypeTreeNode) + stringBufferSize;
    // Checked before the arrays are resized, so a damaged count cannot ask for a huge allocation.
    if (needed > in.BytesLeft())
        return in.Fail();

    dynamic_array<TypeTreeNode>& nodes = tree.Nodes();
    nodes.resize_uninitialized(nodeCount);
    if (!in.ReadBytes(nodes.data(), static_cast<size_t>(nodeCount) * sizeof(TypeTreeNode)))
        return false;
    // ReadBytes copied the nodes in file order, so their multi-byte fields are reversed here; a
    // new one has to join this list.
    if (in.Swap())
    {
        for (TypeTreeNode& n : nodes)
        {
            n.m_Version = MetadataCursor::Reverse(n.m_Version);
            n.m_TypeStrOffset = MetadataCursor::Reverse(n.m_TypeStrOffset);
            n.m_NameStrOffset = MetadataCursor::Reverse(n.m_NameStrOffset);
            n.m_ByteSize = MetadataCursor::Reverse(n.m_ByteSize);
            n.m_Index = MetadataCursor::Reverse(n.m_Index);
            n.m_MetaFlag = MetadataCursor::Reverse(n.m_MetaFlag);
        }
    }
    dynamic_array<char>& strings = tree.StringBuffer();
    strings.resize_uninitialized(stringBufferSize);
    return in.ReadBytes(strings.data(), stringBufferSize);
}

const char* StoredTypeName(const char* type)
{
    // Old files name the 32-bit integers by their sized names.
    if (std::strcmp(type, "SInt32") == 0)
        return "int";
    if (std::strcmp(type, "UInt32") == 0)
        return "unsigned int";
    return type;
}

// Reads a node's own fields and its child count, then each child in full before the next one
// (depth first).
bool ReadStoredNode(TypeTree& tree, uint32_t node, MetadataCursor& in, uint32_t version, int depth)
{
    const char* type = nullptr;
    const char* name = nullptr;
    size_t length = 0;
    if (!in.ReadString(type, length) || !in.ReadString(name, length))
        return false;
    int32_t byteSize = 0;
    int32_t index = -1;
    int32_t isArray = 0;
    int32_t nodeVersion = 0;
    uint32_t metaFlags = 0;
    if (!in.Read(byteSize))
        return false;
    if (version == kFileVersionNodeTreeHasSkippedWord && !in.Skip(4))
        return false;
    // This version stores neither index nor meta flags, so they keep their defaults of -1 and 0.
    if (version == kFileVersionNodeTreeShort)
    {
        if (!in.Read(isArray) || !in.Read(nodeVersion))
            return false;
    }
    else if (!in.Read(index) || !in.Read(isArray) || !in.Read(nodeVersion) || !in.Read(metaFlags))
    {
        return false;
    }
    uint32_t childCount = 0;
    if (!in.Read(childCount))
        return false;

    // The node's fields are set before children are added. Nodes live in a dynamic_array that may
    // move when it grows, so n must not be used after AddChild; the recursion passes indices
    // instead.
    TypeTreeNode& n = tree.GetNode(node);
    n.m_ByteSize = byteSize;
    n.m_Index = index;
    n.m_IsArray = static_cast<uint8_t>(isArray);
    n.m_Version = static_cast<int16_t>(nodeVersion);
    n.m_MetaFlag = metaFlags;
    tree.SetTypeName(node, StoredTypeName(type));
    tree.SetFieldName(node, name);

    if (childCount == 0)
        return true;
    // The root has depth 0. A node at depth 49 may exist but not have children, since 49 + 1
    // reaches the limit of 50; 5000 children pass and 5001 do not. This also bounds the recursion.
    if (childCount > kMaxStoredTreeChildren || depth + 1 >= kMaxStoredTreeDepth)
    {
        LogMessage(kHeaderInvalidMessage, 0, "", 0, kLogModeError);
        return in.Fail();
    }
    for (uint32_t i = 0; i < childCount; ++i)
    {
        const uint32_t child = tree.AddChild(node);
        if (!ReadStoredNode(tree, child, in, version, depth + 1))
            return false;
    }
    return true;
}
} // namespace

bool ReadTypeTree(TypeTree& tree, const uint8_t*& cursor, const uint8_t* end, uint32_t version, bool swap)
{
    MetadataCursor in(cursor, end, swap);
    tree.Reset();
    // The node form starts at node 0 without adding it, so it relies on Reset leaving a root.
    const bool ok =
        SerializedFileUsesTreeBlob(version) ? ReadTypeTreeBlob(tree, in) : ReadStoredNode(tree, 0, in, version, 0);
    // Written back on failure too, so callers must go by the result, not by the cursor.
    cursor = in.Position();
    return ok;
}
