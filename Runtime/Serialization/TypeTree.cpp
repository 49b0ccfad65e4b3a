/*
 * Stores a serialized layout as a flat list of nodes and walks it. No node holds links: parent,
 * child and sibling are worked out from the order of the nodes and their depths, so nodes have to
 * be appended depth-first. Names are references, either into the shared common block or into the
 * tree's own buffer, and are resolved with bounds checks because stored trees may be damaged.
 * Changes to the tree drop the data that readers derived from it, since that data is found by node
 * index.
 */
#include "Runtime/Serialization/TypeTree.h"

#include "Runtime/Core/Strings/CommonStringBlock.h"
#include "Runtime/Core/Strings/ConstantString.h"

#include <cstring>

namespace
{
// Size and index -1 mean "not described yet". Name offset 0 without the common bit is the start of
// the local buffer: it reads as empty only while that buffer is empty, and later as the first
// string stored there, so both names have to be set.
TypeTreeNode MakeNode(uint8_t depth)
{
    TypeTreeNode node;
    node.m_Version = 1;
    node.m_Depth = depth;
    node.m_IsArray = 0;
    node.m_TypeStrOffset = 0;
    node.m_NameStrOffset = 0;
    node.m_ByteSize = -1;
    node.m_Index = -1;
    node.m_MetaFlag = 0;
    return node;
}

// Points into the common block, so two failed lookups compare equal by pointer in
// TypeTreeNamesEqual.
const char* const kEmptyName = CommonStringBlock + kCommonStringEmptyOffset;
} // namespace

TypeTree::TypeTree(MemLabelId label) : m_Nodes(label), m_StringBuffer(label), m_ByteOffsets(label)
{
    // The root exists from the start; TypeTreeBuilder fills node 0 and adds only its descendants.
    m_Nodes.push_back(MakeNode(0));
}

void TypeTreeDerivedList::Add(TypeTreeDerivedData* data) const
{
    TypeTreeDerivedData* head = m_Head.load(std::memory_order_relaxed);
    // A failed exchange reloads head, so next must be set again on each try. The release order
    // pairs with the acquire load in Find: a reader that sees the new entry also sees its finished
    // contents.
    do
        data->next = head;
    while (!m_Head.compare_exchange_weak(head, data, std::memory_order_release, std::memory_order_relaxed));
}

void TypeTreeDerivedList::ClearSlow()
{
    // Detaches the whole chain before freeing it. Pointers obtained from Find die here, so no
    // reader may still be using them when the tree changes.
    TypeTreeDerivedData* d = m_Head.exchange(nullptr, std::memory_order_acquire);
    while (d != nullptr)
    {
        // Read before destroy, which may free d.
        TypeTreeDerivedData* next = d->next;
        d->destroy(d);
        d = next;
    }
}

void TypeTree::Reset()
{
    m_Derived.Clear();
    m_Nodes.clear();
    m_Nodes.push_back(MakeNode(0));
    m_StringBuffer.clear();
    m_ByteOffsets.clear();
}

uint32_t TypeTree::AddChild(uint32_t parent)
{
    m_Derived.Clear();
    // Copied out before push_back, which may move the nodes. Depth has 8 bits, so the parent must
    // be less than 255 deep.
    const uint8_t depth = static_cast<uint8_t>(m_Nodes[parent].m_Depth + 1);
    // The parent is implied by position. With depths 0, 1, 1, a child added to node 1 becomes node
    // 3 at depth 2, and Parent() then finds node 2. Finish one subtree before starting the next.
    m_Nodes.push_back(MakeNode(depth));
    return static_cast<uint32_t>(m_Nodes.size() - 1);
}

uint32_t TypeTree::InternString(const char* text)
{
    if (text == nullptr)
        text = "";
    // The common block is tried first because TypeTreeNamesEqual takes two different pointers into
    // the block as different names.
    if (const char* common = FindCommonString(text))
        return static_cast<uint32_t>(common - CommonStringBlock) | TypeTreeNode::kCommonStringBit;

    const size_t length = std::strlen(text);
    const char* const begin = m_StringBuffer.data();
    const size_t size = m_StringBuffer.size();
    size_t offset = 0;
    // Steps from string to string. In a buffer holding "foo" and "ab", each with its NUL, the
    // entries start at 0 and 4, so "ab" gives 4.
    while (offset < size)
    {
        const char* entry = begin + offset;
        const void* nul = std::memchr(entry, '\0', size - offset);
        const size_t entryLength = nul != nullptr ? static_cast<const char*>(nul) - entry : size - offset;
        if (entryLength == length && std::memcmp(entry, text, length) == 0 && nul != nullptr)
            return static_cast<uint32_t>(offset);
        offset += entryLength + 1;
    }

    // A buffer that does not end in NUL (a damaged stored tree) gets one
    // first, so the new entry starts a string of its own.
    if (size != 0 && m_StringBuffer[size - 1] != '\0')
        m_StringBuffer.push_back('\0');
    // Taken after the possible extra NUL, so it is the offset of the text itself.
    const uint32_t result = static_cast<uint32_t>(m_StringBuffer.size());
    m_StringBuffer.insert(m_StringBuffer.end(), text, text + length + 1);
    return result;
}

const char* TypeTree::GetStringChecked(uint32_t reference) const
{
    const uint32_t offset = reference & ~TypeTreeNode::kCommonStringBit;
    if ((reference & TypeTreeNode::kCommonStringBit) != 0)
        return offset < kCommonStringBlockSize ? CommonStringBlock + offset : kEmptyName;

    const size_t size = m_StringBuffer.size();
    // Also catches an empty buffer, so size - 1 below cannot wrap.
    if (offset >= size)
        return kEmptyName;
    const char* text = m_StringBuffer.data() + offset;
    // Stored buffers come from files: a text must end inside the buffer.
    if (m_StringBuffer[size - 1] != '\0' && std::memchr(text, '\0', size - offset) == nullptr)
        return kEmptyName;
    return text;
}

void TypeTree::SetByteOffset(uint32_t node, uint32_t value)
{
    m_Derived.Clear();
    // Grows only as far as needed. Setting node 3 first leaves nodes 0 to 2 at kNoByteOffset, the
    // same answer GetByteOffset gives past the end.
    if (node >= m_ByteOffsets.size())
        m_ByteOffsets.resize_initialized(node + 1, TypeTreeNode::kNoByteOffset);
    m_ByteOffsets[node] = value;
}

// --- Iterator ---------------------------------------------------------------

TypeTreeIterator TypeTreeIterator::Next() const
{
    if (m_Tree == nullptr)
        return TypeTreeIterator();
    const uint8_t depth = GetNode().m_Depth;
    const size_t count = m_Tree->GetNodeCount();
    // Deeper nodes are descendants and are skipped. For depths 0, 1, 2, 2, 1, node 1 leads to node
    // 4, while node 3 meets depth 1 and has no next sibling.
    for (size_t i = m_Index + 1; i < count; ++i)
    {
        const uint8_t d = m_Tree->GetNode(static_cast<uint32_t>(i)).m_Depth;
        if (d <= depth)
            return d == depth ? TypeTreeIterator(m_Tree, static_cast<uint32_t>(i)) : TypeTreeIterator();
    }
    return TypeTreeIterator();
}

TypeTreeIterator TypeTreeIterator::Parent() const
{
    if (m_Tree == nullptr)
        return TypeTreeIterator();
    const uint8_t depth = GetNode().m_Depth;
    if (depth == 0)
        return TypeTreeIterator();
    for (uint32_t i = m_Index; i-- > 0;)
    {
        const uint8_t d = m_Tree->GetNode(i).m_Depth;
        if (d == depth - 1)
            return TypeTreeIterator(m_Tree, i);
        // Reached when depths skip a level, as in 0, 2: the node has no direct parent.
        if (d < depth - 1)
            break;
    }
    return TypeTreeIterator();
}

TypeTreeIterator TypeTreeIterator::Last() const
{
    TypeTreeIterator last = *this;
    for (TypeTreeIterator i = Next(); !i.IsNull(); i = i.Next())
        last = i;
    return last;
}

TypeTreeIterator TypeTreeIterator::ArrayElement() const
{
    // The first child of an array node is its count, so the element is the one after it.
    TypeTreeIterator first = Children();
    return first.IsNull() ? first : first.Next();
}

// --- Comparison ---------------------------------------------------------------

bool IsSameTypeTree(TypeTreeIterator a, TypeTreeIterator b)
{
    if (a.IsNull() || b.IsNull())
        return a.IsNull() && b.IsNull();
    const TypeTreeNode& na = a.GetNode();
    const TypeTreeNode& nb = b.GetNode();
    if (na.m_ByteSize != nb.m_ByteSize || na.m_Version != nb.m_Version ||
        ((na.m_MetaFlag ^ nb.m_MetaFlag) & kMetaAlignAfter) != 0)
        return false;
    if (!TypeTreeNamesEqual(a.Name(), b.Name()) || !TypeTreeNamesEqual(a.Type(), b.Type()))
        return false;
    TypeTreeIterator ca = a.Children();
    TypeTreeIterator cb = b.Children();
    while (!ca.IsNull() && !cb.IsNull())
    {
        if (!IsSameTypeTree(ca, cb))
            return false;
        ca = ca.Next();
        cb = cb.Next();
    }
    // The loop ends with the shorter list; both must be used up for the trees to match.
    return ca.IsNull() && cb.IsNull();
}

bool IsSameTypeTree(const TypeTree& a, const TypeTree& b)
{
    return IsSameTypeTree(a.Root(), b.Root());
}
