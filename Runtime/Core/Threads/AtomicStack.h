#pragma once

#include "Runtime/Core/Threads/AtomicNode.h"

// Lock-free last-in first-out list for many producers and many consumers.
// The head and a change counter form one 128-bit unit replaced by one
// compare-and-swap; the counter makes a pop that raced with a pop and re-push
// of the same node fail instead of corrupting the list.
// Nodes handed to it must stay valid memory while any thread may still be
// popping: recycle them, free them only when no other thread uses the stack.
class alignas(16) AtomicStack
{
public:
    AtomicStack() = default;
    AtomicStack(const AtomicStack&) = delete;
    AtomicStack& operator=(const AtomicStack&) = delete;

    void Push(AtomicNode* node);
    // Pushes a chain already linked from first to last.
    void PushAll(AtomicNode* first, AtomicNode* last);
    // Null when empty.
    AtomicNode* Pop();
    // Takes the whole chain; null when empty.
    AtomicNode* PopAll();

private:
    // Low word the head node, high word the change counter.
    unsigned __int128 m_Top = 0;
};

static_assert(sizeof(AtomicStack) == 16, "one 128-bit unit");

// Allocated and freed with label Thread.
AtomicStack* CreateAtomicStack();
void DestroyAtomicStack(AtomicStack* stack);
