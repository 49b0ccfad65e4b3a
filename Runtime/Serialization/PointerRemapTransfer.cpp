/*
 * Hands the functor each visited reference together with the meta flags gathered from the
 * enclosing fields.
 */
#include "Runtime/Serialization/PointerRemapTransfer.h"

PointerRemapTransfer::PointerRemapTransfer(uint32_t flags, bool writeBack)
    : TransferBase(flags), m_MetaFlagStack(kMemSerialization), m_WriteBack(writeBack)
{
    // This bottom entry keeps back() valid outside every field, so PopMetaFlag never removes it.
    m_MetaFlagStack.push_back(0);
}

void PointerRemapTransfer::PushMetaFlag(uint32_t metaFlags)
{
    // Pushing 0x40 inside 0x1 gives 0x41.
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
