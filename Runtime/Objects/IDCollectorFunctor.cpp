/*
 * Walks the graph of strong references from a starting object, using the pointer-remapping pass as
 * a visitor: references it reports come back to GenerateInstanceID, which returns the id
 * unchanged.
 */
#include "Runtime/Objects/IDCollectorFunctor.h"

#include "Runtime/Objects/BaseObject.h"

InstanceID IDCollectorFunctor::GenerateInstanceID(InstanceID id, uint32_t metaFlags)
{
    if ((metaFlags & kMetaStrongReference) == 0)
        return id;
    Object* object = Object::IDToPointer(id);
    // The insertion doubles as the visited check, so cycles end; an id already in the caller's set
    // is not followed.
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
