/*
 * Each operation guesses the {head, counter} pair, works out its successor and swaps it in,
 * starting over from the pair that a failed swap hands back. Every successful change raises the
 * counter by one. The release in a push pairs with the acquire in a pop, so the popper sees what
 * was written to the node before it was pushed.
 */
#include "Runtime/Core/Threads/AtomicStack.h"

#include "Runtime/Core/Threads/Atomic128.h"

using namespace atomic128;

void AtomicStack::Push(AtomicNode* node)
{
    PushAll(node, node);
}

void AtomicStack::PushAll(AtomicNode* first, AtomicNode* last)
{
    Word top = LoadGuess(&m_Top);
    for (;;)
    {
        // Set anew on each try, because a failed exchange has put a newer pair in top.
        last->Link(Pointer<AtomicNode>(top));
        if (CompareExchange(&m_Top, top, Make(first, Counter(top) + 1), __ATOMIC_RELEASE, __ATOMIC_RELAXED))
            return;
    }
}

AtomicNode* AtomicStack::Pop()
{
    Word top = LoadGuess(&m_Top);
    for (;;)
    {
        AtomicNode* head = Pointer<AtomicNode>(top);
        if (head == nullptr)
            return nullptr;
        // May read a node another thread has just popped and is relinking;
        // the counter then makes the exchange fail and the value is dropped.
        AtomicNode* next = head->Next();
        if (CompareExchange(&m_Top, top, Make(next, Counter(top) + 1), __ATOMIC_ACQUIRE, __ATOMIC_ACQUIRE))
            return head;
    }
}

AtomicNode* AtomicStack::PopAll()
{
    Word top = LoadGuess(&m_Top);
    for (;;)
    {
        AtomicNode* head = Pointer<AtomicNode>(top);
        if (head == nullptr)
            return nullptr;
        // Unlike Pop, this reads no link: the chain leaves whole, still linked from the head down.
        if (CompareExchange(&m_Top, top, Make(nullptr, Counter(top) + 1), __ATOMIC_ACQUIRE, __ATOMIC_ACQUIRE))
            return head;
    }
}
