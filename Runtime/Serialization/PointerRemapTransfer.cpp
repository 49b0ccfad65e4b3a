#include "Runtime/Serialization/PointerRemapTransfer.h"

#include "Runtime/Objects/BaseObject.h"

PointerRemapTransfer::PointerRemapTransfer(uint32_t flags, bool writeBack)
    : TransferBase(flags), m_MetaFlagStack(kMemSerialization), m_WriteBack(writeBack)
{
    m_MetaFlagStack.push_back(0);
}

void PointerRemapTransfer::PushMetaFlag(uint32_t metaFlags)
{
    m_MetaFlags = metaFlags | m_MetaFlagStack.back();
    m_MetaFlagStack.push_back(m_MetaFlags);
}

void PointerRemapTransfer::PopMetaFlag()
{
    if (m_MetaFlagStack.size() > 1)
        m_MetaFlagStack.pop_back();
    m_MetaFlags = m_MetaFlagStack.back();
}

void PointerRemapTransfer::TransferPPtr(InstanceID& id)
{
    if (m_Functor == nullptr)
        return;
    const InstanceID result = m_Functor->GenerateInstanceID(id, m_MetaFlags);
    if (m_WriteBack)
        id = result;
}

InstanceID IDCollectorFunctor::GenerateInstanceID(InstanceID id, uint32_t metaFlags)
{
    if ((metaFlags & kMetaStrongReference) == 0)
        return id;
    Object* object = Object::IDToPointer(id);
    if (object == nullptr || !m_IDs.insert(id).second)
        return id;
    m_Pending.push_back(object);
    if (m_Visiting)
        return id;

    // The outermost call visits everything found, nested calls only queue.
    m_Visiting = true;
    while (!m_Pending.empty())
    {
        Object* next = m_Pending.back();
        m_Pending.pop_back();
        PointerRemapTransfer transfer(0, false);
        transfer.SetGenerateIDFunctor(this);
        next->TransferRemapPointers(transfer);
    }
    m_Visiting = false;
    return id;
}

void CollectReferencedObjects(Object& object, std::set<InstanceID>& ids)
{
    IDCollectorFunctor collector(ids);
    collector.GenerateInstanceID(object.GetInstanceID(), kMetaStrongReference);
}
