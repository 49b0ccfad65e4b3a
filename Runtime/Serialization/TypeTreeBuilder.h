#pragma once

#include "Runtime/Serialization/SerializeTraits.h"
#include "Runtime/Serialization/StreamingInfo.h"
#include "Runtime/Serialization/TransferBase.h"
#include "Runtime/Serialization/TypeTree.h"

// Describes a layout: every field a transfer function names becomes a node
// of the target tree, with its size, flags, running index and, for fields
// inside the described object, its byte offset.
class TypeTreeBuilder : public TransferBase
{
public:
    static constexpr bool IsBuildingTypeTree() { return true; }

    // objectBase and objectSize: the described object's memory (the registered
    // class size), so that field addresses become byte offsets.
    TypeTreeBuilder(uint32_t flags, TypeTree& tree, void* objectBase, size_t objectSize);
    TypeTreeBuilder(const TypeTreeBuilder&) = delete;
    TypeTreeBuilder& operator=(const TypeTreeBuilder&) = delete;

    // The managed script instance's memory: offsets into it carry bit 31.
    void SetScriptingObject(void* address, size_t size);

    void BeginTransfer(const char* name, const char* typeName, const void* data, uint32_t metaFlags);
    void EndTransfer();
    void BeginArrayTransfer(const char* name, const char* typeName, int32_t& count, uint32_t metaFlags);
    void EndArrayTransfer();
    // Marks alignment after the last child of the current node.
    void Align();
    void SetVersion(int32_t version);

    // An array (name, "TypelessData") of "UInt8", aligned after.
    void TransferTypelessData(const char* name, uint32_t metaFlags);
    void TransferStreamingInfo(const char* name, StreamingInfo& data) { Transfer(data, name); }

    // The node being built; empty before the first field and after the root closed.
    TypeTreeIterator GetCurrentNode() const
    {
        return m_Current >= 0 ? TypeTreeIterator(m_Tree, static_cast<uint32_t>(m_Current)) : TypeTreeIterator();
    }
    // Adds flags to the node being built (value types mark their own node).
    void AddMetaFlagsToCurrentNode(uint32_t metaFlags);
    void SetCurrentByteSize(int32_t size);

    template <class T> void Transfer(T& data, const char* name, uint32_t metaFlags = kNoMetaFlags)
    {
        BeginTransfer(name, SerializeTraits<T>::GetTypeString(), &data, metaFlags);
        SerializeTraits<T>::Transfer(data, *this);
        EndTransfer();
    }

    template <class T> void TransferBasicData(T&) { SetCurrentByteSize(static_cast<int32_t>(sizeof(T))); }

    template <class C> void TransferSTLStyleArray(C&, uint32_t metaFlags)
    {
        // The element is described from a temporary: it has no place in the object.
        int32_t count = 0;
        BeginArrayTransfer(CommonString::Array, CommonString::Array, count, metaFlags);
        typename ContainerTraits<C>::Element element{};
        Transfer(element, CommonString::data);
        EndArrayTransfer();
    }

    void TransferPPtr(InstanceID& id);
    void TransferTypeless(int32_t* byteCount, const char* name, uint32_t metaFlags = kNoMetaFlags)
    {
        (void)byteCount;
        TransferTypelessData(name, metaFlags);
    }
    void TransferTypelessData(int32_t, const void*) {}

private:
    TypeTree* m_Tree;
    // Index of the current node, -1 for none; the open nodes above it.
    int64_t m_Current = -1;
    dynamic_array<uint32_t> m_OpenNodes;
    // The child closed last under the current node, -1 when none yet.
    int64_t m_LastChild = -1;
    const uint8_t* m_ObjectBase;
    size_t m_ObjectSize;
    const uint8_t* m_ScriptBase = nullptr;
    size_t m_ScriptSize = 0;
    int32_t m_NextIndex = 0;
};
