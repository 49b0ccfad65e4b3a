/*
 * Turns the calls of a transfer function into nodes of a TypeTree. BeginTransfer opens a node
 * under the current one, EndTransfer closes it and folds its size and alignment mark into the
 * parent, so the calls must be strictly paired. Sizes and flags that belong to a node must be set
 * while it is open, whereas Align acts on the child closed last.
 */
#include "Runtime/Serialization/TypeTreeBuilder.h"

TypeTreeBuilder::TypeTreeBuilder(uint32_t flags, TypeTree& tree, void* objectBase, size_t objectSize)
    : TransferBase(flags), m_Tree(&tree), m_OpenNodes(kMemTypeTree),
      m_ObjectBase(static_cast<const uint8_t*>(objectBase)), m_ObjectSize(objectSize)
{
}

void TypeTreeBuilder::SetScriptingObject(void* address, size_t size)
{
    m_ScriptBase = static_cast<const uint8_t*>(address);
    m_ScriptSize = size;
}

void TypeTreeBuilder::BeginTransfer(const char* name, const char* typeName, const void* data, uint32_t metaFlags)
{
    uint32_t node;
    if (m_Current >= 0)
    {
        const uint32_t parent = static_cast<uint32_t>(m_Current);
        node = m_Tree->AddChild(parent);
        // Children inherit the parent's flags, except kMetaChildAligns: that bit records what
        // earlier children did and would wrongly mark this one.
        m_Tree->GetNode(node).m_MetaFlag = (m_Tree->GetNode(parent).m_MetaFlag | metaFlags) & ~kMetaChildAligns;
        m_OpenNodes.push_back(parent);
    }
    else
    {
        node = 0;
        m_Tree->GetNode(node).m_MetaFlag = metaFlags;
    }

    m_Tree->SetTypeName(node, typeName);
    m_Tree->SetFieldName(node, name);
    TypeTreeNode& n = m_Tree->GetNode(node);
    // Starts the sum that EndTransfer adds to. The -1 of a new node would stay -1 whatever its
    // children are.
    n.m_ByteSize = 0;
    // An omitted node uses up no number, so the next indexed node continues the sequence without a
    // gap.
    if ((n.m_MetaFlag & kMetaUnindexed) != 0 && (m_Flags & kTransferOmitFlaggedIndices) != 0)
        n.m_Index = -1;
    else
        n.m_Index = m_NextIndex++;

    if (data != nullptr)
    {
        const uint8_t* address = static_cast<const uint8_t*>(data);
        // Temporaries, such as array elements, lie in neither range and keep kNoByteOffset.
        if (m_ObjectBase != nullptr && address >= m_ObjectBase && address < m_ObjectBase + m_ObjectSize)
            m_Tree->SetByteOffset(node, static_cast<uint32_t>(address - m_ObjectBase));
        else if (m_ScriptBase != nullptr && address >= m_ScriptBase && address < m_ScriptBase + m_ScriptSize)
            m_Tree->SetByteOffset(node, static_cast<uint32_t>(address - m_ScriptBase) |
                                            TypeTreeNode::kScriptInstanceOffsetBit);
    }

    m_Current = node;
    // Until a child closes here, Align has nothing to mark.
    m_LastChild = -1;
}

void TypeTreeBuilder::EndTransfer()
{
    if (m_Current < 0)
        return;
    const uint32_t child = static_cast<uint32_t>(m_Current);
    m_LastChild = m_Current;
    if (m_OpenNodes.empty())
    {
        m_Current = -1;
        return;
    }
    const uint32_t parent = m_OpenNodes.back();
    m_OpenNodes.pop_back();
    m_Current = parent;

    const TypeTreeNode& c = m_Tree->GetNode(child);
    TypeTreeNode& p = m_Tree->GetNode(parent);
    // Children of 4 and 8 bytes give 12; a single -1 makes this node and its ancestors -1.
    p.m_ByteSize = (p.m_ByteSize == -1 || c.m_ByteSize == -1) ? -1 : p.m_ByteSize + c.m_ByteSize;
    // Carried upward level by level, so HasFixedSizeWithoutAlignment is false for every enclosing
    // node.
    if ((c.m_MetaFlag & kMetaChildAligns) != 0)
        p.m_MetaFlag |= kMetaChildAligns;
}

void TypeTreeBuilder::BeginArrayTransfer(const char* name, const char* typeName, int32_t& count, uint32_t metaFlags)
{
    BeginTransfer(name, typeName, nullptr, metaFlags);
    m_Tree->GetNode(static_cast<uint32_t>(m_Current)).m_IsArray = 1;
    // The count has to be the first child, because ArrayElement takes the second as the element.
    Transfer(count, CommonString::size);
}

void TypeTreeBuilder::EndArrayTransfer()
{
    // Must come before EndTransfer, which passes the size on. A 4-byte count and a 1-byte element
    // have summed to 5 here, but the real length varies.
    SetCurrentByteSize(-1);
    EndTransfer();
}

void TypeTreeBuilder::Align()
{
    if (m_Current < 0 || m_LastChild < 0)
        return;
    m_Tree->GetNode(static_cast<uint32_t>(m_LastChild)).m_MetaFlag |= kMetaAlignAfter;
    m_Tree->GetNode(static_cast<uint32_t>(m_Current)).m_MetaFlag |= kMetaChildAligns;
}

void TypeTreeBuilder::SetVersion(int32_t version)
{
    if (m_Current >= 0)
        m_Tree->GetNode(static_cast<uint32_t>(m_Current)).m_Version = static_cast<int16_t>(version);
}

void TypeTreeBuilder::AddMetaFlagsToCurrentNode(uint32_t metaFlags)
{
    if (m_Current >= 0)
        m_Tree->GetNode(static_cast<uint32_t>(m_Current)).m_MetaFlag |= metaFlags;
}

void TypeTreeBuilder::SetCurrentByteSize(int32_t size)
{
    if (m_Current >= 0)
        m_Tree->GetNode(static_cast<uint32_t>(m_Current)).m_ByteSize = size;
}

void TypeTreeBuilder::TransferTypelessData(const char* name, uint32_t metaFlags)
{
    int32_t count = 0;
    BeginArrayTransfer(name, CommonString::TypelessData, count, metaFlags);
    uint8_t element = 0;
    Transfer(element, CommonString::data);
    EndArrayTransfer();
    // The array is closed by now, so the mark lands on the array node and not on its element.
    Align();
}

void TypeTreeBuilder::TransferPPtr(InstanceID&)
{
    int32_t fileID = 0;
    int64_t pathID = 0;
    // The locals only supply types and sizes: 4 and 8 bytes, so the enclosing node grows by 12.
    Transfer(fileID, "m_FileID", kMetaHideInEditor);
    Transfer(pathID, "m_PathID", kMetaHideInEditor);
}
