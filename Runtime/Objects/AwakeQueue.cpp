#include "Runtime/Objects/AwakeQueue.h"

#include "Runtime/Objects/BaseObject.h"

namespace
{
// Main thread only, like the activation that uses it.
AwakeQueueRunner g_AwakeQueueRunner = nullptr;
} // namespace

void SetAwakeQueueRunner(AwakeQueueRunner runner)
{
    g_AwakeQueueRunner = runner;
}

void AwakeInInsertionOrder(const AwakeQueueEntry* entries, size_t count, int32_t awakeMode)
{
    for (size_t i = 0; i < count; ++i)
        if (Object* object = Object::IDToPointer(entries[i].instanceID))
            object->AwakeAfterLoad(awakeMode);
}

void AwakeQueue::Add(Object& object)
{
    m_Entries.push_back(AwakeQueueEntry{object.GetInstanceID(), object.GetClassIDFromFlags()});
}

void AwakeQueue::AwakeAll(int32_t awakeMode) const
{
    if (m_Entries.empty())
        return;
    const AwakeQueueRunner runner = g_AwakeQueueRunner != nullptr ? g_AwakeQueueRunner : &AwakeInInsertionOrder;
    runner(m_Entries.begin(), m_Entries.size(), awakeMode);
}
