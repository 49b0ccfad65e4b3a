#pragma once

#include "Runtime/Core/Threads/AtomicNode.h"

// Lock-free first-in first-out list for many producers (they exchange the
// tail) and many consumers (they replace the head and a change counter as one
// 128-bit unit). It always holds one dummy node: a dequeue hands back the old
// dummy carrying the payload of the node that becomes the new dummy, and the
// consumer owns the node it gets. Nodes must stay valid memory while any
// thread may still be dequeuing.
class alignas(16) AtomicQueue
{
public:
    explicit AtomicQueue(AtomicNode* dummy);
    AtomicQueue(const AtomicQueue&) = delete;
    AtomicQueue& operator=(const AtomicQueue&) = delete;

    void Enqueue(AtomicNode* node);
    // Enqueues a chain already linked from first to last.
    void EnqueueAll(AtomicNode* first, AtomicNode* last);
    // Null when empty.
    AtomicNode* Dequeue();
    bool IsEmpty() const;

private:
    friend void DestroyAtomicQueue(AtomicQueue* queue);

    // Low word the head (dummy) node, high word the change counter.
    unsigned __int128 m_Head;
    AtomicNode* m_Tail;
};

// Allocated with its dummy node, both with label Thread. Destroy frees the
// remaining dummy and the queue; nodes still queued belong to their users.
AtomicQueue* CreateAtomicQueue();
void DestroyAtomicQueue(AtomicQueue* queue);
