#include "Runtime/Core/Threads/AtomicQueue.h"

#include "Runtime/Core/Threads/Atomic128.h"

using namespace atomic128;

AtomicQueue::AtomicQueue(AtomicNode* dummy) : m_Head(Make(dummy, 0)), m_Tail(dummy)
{
    dummy->Link(nullptr);
}

void AtomicQueue::Enqueue(AtomicNode* node)
{
    EnqueueAll(node, node);
}

void AtomicQueue::EnqueueAll(AtomicNode* first, AtomicNode* last)
{
    last->Link(nullptr);
    AtomicNode* previous = __atomic_exchange_n(&m_Tail, last, __ATOMIC_SEQ_CST);
    // Until this store the chain is invisible to consumers: the previous tail
    // cannot be dequeued while its link is null.
    __atomic_store_n(&previous->_next, first, __ATOMIC_SEQ_CST);
}

AtomicNode* AtomicQueue::Dequeue()
{
    Word head = LoadGuess(&m_Head);
    for (;;)
    {
        AtomicNode* dummy = Pointer<AtomicNode>(head);
        // Acquire pairs with the producer's link store and so publishes the payload.
        AtomicNode* next = __atomic_load_n(&dummy->_next, __ATOMIC_ACQUIRE);
        if (next == nullptr)
            return nullptr;
        // Copied before the exchange: once next is the dummy, another consumer may
        // dequeue it and overwrite its payload. A stale copy is dropped when the
        // exchange fails on the counter.
        void* payload[3];
        for (int i = 0; i < 3; ++i)
            payload[i] = __atomic_load_n(&next->data[i], __ATOMIC_RELAXED);
        if (CompareExchange(&m_Head, head, Make(next, Counter(head) + 1), __ATOMIC_ACQ_REL, __ATOMIC_ACQUIRE))
        {
            // Racing consumers may still read this node's payload as a stale "next".
            for (int i = 0; i < 3; ++i)
                __atomic_store_n(&dummy->data[i], payload[i], __ATOMIC_RELAXED);
            return dummy;
        }
    }
}

bool AtomicQueue::IsEmpty() const
{
    const AtomicNode* dummy = reinterpret_cast<const AtomicNode*>(LoadWord(&m_Head, 0, __ATOMIC_ACQUIRE));
    return dummy->Next() == nullptr;
}
