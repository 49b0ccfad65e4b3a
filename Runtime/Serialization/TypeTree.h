#pragma once

#include "Runtime/Core/Memory/MemLabel.h"
#include "Runtime/Core/Strings/CommonStringBlock.h"
#include "Runtime/Core/Utilities/dynamic_array.h"
#include "Runtime/Serialization/TransferFlags.h"

#include <atomic>
#include <cstddef>
#include <cstdint>

class Object;

// One field of a serialized layout. The same 24 bytes in memory and in the
// blob form of serialized files.
struct TypeTreeNode
{
    int16_t m_Version;
    uint8_t m_Depth;
    uint8_t m_IsArray;
    // Name references: with bit 31 an offset into CommonStringBlock, else an
    // offset into the tree's local string buffer.
    uint32_t m_TypeStrOffset;
    uint32_t m_NameStrOffset;
    // -1 when the stored size varies.
    int32_t m_ByteSize;
    // Running number in transfer order; -1 when not counted.
    int32_t m_Index;
    uint32_t m_MetaFlag;

    static constexpr uint32_t kCommonStringBit = 0x80000000u;
    static constexpr uint32_t kNoByteOffset = 0xFFFFFFFFu;
    // Bit 31 of a byte offset: the offset lies in the managed script instance.
    static constexpr uint32_t kScriptInstanceOffsetBit = 0x80000000u;

    // Fixed size with no alignment inside or after: arrays of such elements
    // are addressed by multiplication.
    bool HasFixedSizeWithoutAlignment() const
    {
        return m_ByteSize >= 0 && (m_MetaFlag & (kMetaAlignAfter | kMetaChildAligns)) == 0;
    }
};
static_assert(sizeof(TypeTreeNode) == 24, "TypeTreeNode is part of the file format");

class TypeTree;

// Something a reader derived from one node of a tree (a read plan), kept with
// the tree so that it lives exactly as long as the layout it describes. Made
// by the reader, immutable once added, freed through `destroy`.
struct TypeTreeDerivedData
{
    TypeTreeDerivedData* next = nullptr;
    // Chosen by the deriving code; never reused for other content.
    uint64_t key = 0;
    uint32_t node = 0;
    void (*destroy)(TypeTreeDerivedData* data) = nullptr;
};

// The derived data of a tree: added lock-free by any reader, found by key and
// node, dropped whenever the tree changes. Copies of a tree start without.
class TypeTreeDerivedList
{
public:
    TypeTreeDerivedList() = default;
    TypeTreeDerivedList(const TypeTreeDerivedList&) {}
    TypeTreeDerivedList& operator=(const TypeTreeDerivedList&)
    {
        Clear();
        return *this;
    }
    ~TypeTreeDerivedList() { Clear(); }

    // The latest data added for key and node, or null; Next goes on to the
    // earlier ones.
    const TypeTreeDerivedData* Find(uint64_t key, uint32_t node) const
    {
        return FindFrom(m_Head.load(std::memory_order_acquire), key, node);
    }
    static const TypeTreeDerivedData* Next(const TypeTreeDerivedData* data)
    {
        return FindFrom(data->next, data->key, data->node);
    }
    // Takes ownership of data.
    void Add(TypeTreeDerivedData* data) const;
    void Clear()
    {
        if (m_Head.load(std::memory_order_relaxed) != nullptr)
            ClearSlow();
    }

private:
    static const TypeTreeDerivedData* FindFrom(const TypeTreeDerivedData* d, uint64_t key, uint32_t node)
    {
        for (; d != nullptr; d = d->next)
            if (d->key == key && d->node == node)
                return d;
        return nullptr;
    }
    void ClearSlow();

    mutable std::atomic<TypeTreeDerivedData*> m_Head{nullptr};
};

// A position in a tree: {tree, node index}. An iterator without a tree is
// empty and ends every walk.
class TypeTreeIterator
{
public:
    TypeTreeIterator() = default;
    TypeTreeIterator(const TypeTree* tree, uint32_t index) : m_Tree(tree), m_Index(index) {}

    bool IsNull() const { return m_Tree == nullptr; }
    explicit operator bool() const { return m_Tree != nullptr; }

    const TypeTree* GetTree() const { return m_Tree; }
    uint32_t GetIndex() const { return m_Index; }
    const TypeTreeNode& GetNode() const;
    const TypeTreeNode* operator->() const { return &GetNode(); }
    // Field and type names; never null.
    const char* Name() const;
    const char* Type() const;
    uint32_t GetByteOffset() const;

    // The first child (the next node when it is one level deeper), or empty.
    TypeTreeIterator Children() const;
    // The next sibling, or empty.
    TypeTreeIterator Next() const;
    // The nearest earlier node one level up, or empty for the root.
    TypeTreeIterator Parent() const;
    // The last sibling (this one when there is no later sibling).
    TypeTreeIterator Last() const;
    // The array element ("data", the second child) of an array node, or empty.
    TypeTreeIterator ArrayElement() const;

    bool operator==(const TypeTreeIterator& other) const
    {
        return m_Tree == other.m_Tree && (m_Tree == nullptr || m_Index == other.m_Index);
    }
    bool operator!=(const TypeTreeIterator& other) const { return !(*this == other); }

private:
    const TypeTree* m_Tree = nullptr;
    uint32_t m_Index = 0;
};

// A serialized layout: nodes in depth-first pre-order (structure by depth
// alone), a local string buffer for names outside the common block, and the
// byte offset of each node's field in the object it was built from.
class TypeTree
{
public:
    explicit TypeTree(MemLabelId label = kMemTypeTree);

    // Back to a fresh tree: one root node, empty strings and offsets.
    void Reset();

    MemLabelId GetMemoryLabel() const { return m_Nodes.get_memory_label(); }

    // An empty iterator when the tree has no node (a file may state none).
    TypeTreeIterator Root() const { return m_Nodes.empty() ? TypeTreeIterator() : TypeTreeIterator(this, 0); }
    size_t GetNodeCount() const { return m_Nodes.size(); }
    TypeTreeNode& GetNode(uint32_t index)
    {
        m_Derived.Clear();
        return m_Nodes[index];
    }
    const TypeTreeNode& GetNode(uint32_t index) const { return m_Nodes[index]; }

    // Appends a node as the last child of parent: {depth + 1, version 1, size
    // -1, index -1, flags 0, names 0}. Children are added depth-first in order.
    // Returns the new node's index.
    uint32_t AddChild(uint32_t parent);

    void SetTypeName(uint32_t node, const char* text)
    {
        m_Derived.Clear();
        m_Nodes[node].m_TypeStrOffset = InternString(text);
    }
    void SetFieldName(uint32_t node, const char* text)
    {
        m_Derived.Clear();
        m_Nodes[node].m_NameStrOffset = InternString(text);
    }
    // A common name becomes its block offset with bit 31; any other text is
    // stored once in the local buffer.
    uint32_t InternString(const char* text);
    // The text of a name reference. A reference outside the block or the
    // buffer (a damaged stored tree) gives the empty string.
    const char* GetString(uint32_t reference) const
    {
        // Readers ask for a name per field: the common cases stay inline.
        const uint32_t offset = reference & ~TypeTreeNode::kCommonStringBit;
        if ((reference & TypeTreeNode::kCommonStringBit) != 0)
        {
            if (offset < kCommonStringBlockSize)
                return CommonStringBlock + offset;
        }
        else if (offset < m_StringBuffer.size() && m_StringBuffer[m_StringBuffer.size() - 1] == '\0')
            return m_StringBuffer.data() + offset;
        return GetStringChecked(reference);
    }

    void SetByteOffset(uint32_t node, uint32_t value);
    uint32_t GetByteOffset(uint32_t node) const
    {
        return node < m_ByteOffsets.size() ? m_ByteOffsets[node] : TypeTreeNode::kNoByteOffset;
    }

    // The storage itself, for the readers of stored trees.
    dynamic_array<TypeTreeNode>& Nodes()
    {
        m_Derived.Clear();
        return m_Nodes;
    }
    const dynamic_array<TypeTreeNode>& Nodes() const { return m_Nodes; }
    dynamic_array<char>& StringBuffer()
    {
        m_Derived.Clear();
        return m_StringBuffer;
    }
    const dynamic_array<char>& StringBuffer() const { return m_StringBuffer; }
    const dynamic_array<uint32_t>& ByteOffsets() const { return m_ByteOffsets; }

    // What readers derived from this layout; a change of the tree drops it.
    const TypeTreeDerivedList& Derived() const { return m_Derived; }

private:
    const char* GetStringChecked(uint32_t reference) const;

    dynamic_array<TypeTreeNode> m_Nodes;
    dynamic_array<char> m_StringBuffer;
    dynamic_array<uint32_t> m_ByteOffsets;
    TypeTreeDerivedList m_Derived;
};

inline const TypeTreeNode& TypeTreeIterator::GetNode() const
{
    return m_Tree->GetNode(m_Index);
}
inline const char* TypeTreeIterator::Name() const
{
    return m_Tree != nullptr ? m_Tree->GetString(GetNode().m_NameStrOffset) : "";
}
inline const char* TypeTreeIterator::Type() const
{
    return m_Tree != nullptr ? m_Tree->GetString(GetNode().m_TypeStrOffset) : "";
}
inline TypeTreeIterator TypeTreeIterator::Children() const
{
    if (m_Tree == nullptr)
        return TypeTreeIterator();
    const uint32_t next = m_Index + 1;
    if (next >= m_Tree->GetNodeCount() || m_Tree->GetNode(next).m_Depth != GetNode().m_Depth + 1)
        return TypeTreeIterator();
    return TypeTreeIterator(m_Tree, next);
}
inline uint32_t TypeTreeIterator::GetByteOffset() const
{
    return m_Tree != nullptr ? m_Tree->GetByteOffset(m_Index) : TypeTreeNode::kNoByteOffset;
}

// Name equality of type trees: two common-block pointers are equal when they
// are the same pointer; otherwise the texts are compared. Inline: readers
// compare a name per field, and field names are short.
inline bool TypeTreeNamesEqual(const char* a, const char* b)
{
    if (a == b)
        return true;
    if (*a != *b || (IsInCommonStringBlock(a) && IsInCommonStringBlock(b)))
        return false;
    for (; *a == *b; ++a, ++b)
        if (*a == '\0')
            return true;
    return false;
}

// Sizes, versions, field and type names and kMetaAlignAfter agree, node by
// node and child by child. Array marks, indices and other flags are ignored.
bool IsSameTypeTree(const TypeTree& a, const TypeTree& b);
bool IsSameTypeTree(TypeTreeIterator a, TypeTreeIterator b);
