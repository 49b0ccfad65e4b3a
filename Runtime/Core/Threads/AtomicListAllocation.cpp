// Creation and destruction of the lock-free lists live apart from their
// operations, so that code using lists it embeds itself does not depend on
// the memory manager.
#include "Runtime/Core/Memory/MemoryMacros.h"
#include "Runtime/Core/Threads/Atomic128.h"
#include "Runtime/Core/Threads/AtomicQueue.h"
#include "Runtime/Core/Threads/AtomicStack.h"

using namespace atomic128;

AtomicStack* CreateAtomicStack()
{
    return KavelNew<AtomicStack>(kMemThread);
}

void DestroyAtomicStack(AtomicStack* stack)
{
    KavelDelete(stack, kMemThread);
}

AtomicQueue* CreateAtomicQueue()
{
    AtomicNode* dummy = static_cast<AtomicNode*>(
        MallocWithLabel(sizeof(AtomicNode), 16, kMemThread, kAllocateOptionNone, "", __LINE__));
    if (dummy == nullptr)
        return nullptr;
    return KavelNew<AtomicQueue>(kMemThread, dummy);
}

void DestroyAtomicQueue(AtomicQueue* queue)
{
    if (queue == nullptr)
        return;
    FreeWithLabel(Pointer<AtomicNode>(Load(&queue->m_Head, __ATOMIC_ACQUIRE)), kMemThread);
    KavelDelete(queue, kMemThread);
}
