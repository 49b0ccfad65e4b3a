/*
 * Holds the one installed persistent manager and forwards reference conversions to it, answering
 * with id 0 or an empty reference when none is installed.
 */
#include "Runtime/Serialization/PersistentManagerInterface.h"

namespace
{
IPersistentManager* g_PersistentManager = nullptr;
}

void SetPersistentManagerInterface(IPersistentManager* manager)
{
    g_PersistentManager = manager;
}

IPersistentManager* GetPersistentManagerInterface()
{
    return g_PersistentManager;
}

InstanceID SerializedReferenceToInstanceID(const SerializedReference& reference)
{
    // Only the local id marks an empty reference: {3, 0} gives 0 without asking the manager.
    if (reference.pathID == 0 || g_PersistentManager == nullptr)
        return 0;
    return g_PersistentManager->SerializedReferenceToInstanceID(reference);
}

SerializedReference InstanceIDToSerializedReference(InstanceID id)
{
    if (id == 0 || g_PersistentManager == nullptr)
        return SerializedReference{};
    return g_PersistentManager->InstanceIDToSerializedReference(id);
}
