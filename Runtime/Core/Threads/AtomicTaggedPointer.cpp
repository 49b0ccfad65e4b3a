/*
 * Every change replaces pointer and tag in one 128-bit operation, so Load never sees halves of two
 * updates. LoadPointer and LoadTag read one word each, and two such calls may answer from
 * different moments.
 */
#include "Runtime/Core/Threads/AtomicTaggedPointer.h"

#include "Runtime/Core/Threads/Atomic128.h"

using namespace atomic128;

void AtomicTaggedPointer::Clear()
{
    Store(nullptr, 0);
}

void AtomicTaggedPointer::Load(void*& pointer, uint64_t& tag) const
{
    const Word value = atomic128::Load(&m_Value, __ATOMIC_ACQUIRE);
    pointer = Pointer<void>(value);
    tag = Counter(value);
}

void* AtomicTaggedPointer::LoadPointer() const
{
    return reinterpret_cast<void*>(LoadWord(&m_Value, 0, __ATOMIC_ACQUIRE));
}

uint64_t AtomicTaggedPointer::LoadTag() const
{
    return LoadWord(&m_Value, 1, __ATOMIC_ACQUIRE);
}

void AtomicTaggedPointer::Store(void* pointer, uint64_t tag)
{
    atomic128::Store(&m_Value, Make(pointer, tag), __ATOMIC_SEQ_CST);
}

void* AtomicTaggedPointer::ExchangeForTag(uint64_t tag)
{
    return Pointer<void>(__atomic_exchange_n(&m_Value, Make(nullptr, tag), __ATOMIC_SEQ_CST));
}

bool AtomicTaggedPointer::SwapPointerIfTag(void* pointer, uint64_t expectedTag, void*& oldPointer)
{
    Word value = atomic128::Load(&m_Value, __ATOMIC_ACQUIRE);
    for (;;)
    {
        // Checked again after each failed exchange, which refreshes value; a pointer changed under
        // the same tag only costs another round.
        if (Counter(value) != expectedTag)
            return false;
        if (CompareExchange(&m_Value, value, Make(pointer, expectedTag), __ATOMIC_ACQ_REL, __ATOMIC_ACQUIRE))
        {
            // A successful exchange leaves value as it was, so it still holds the replaced pair.
            oldPointer = Pointer<void>(value);
            return true;
        }
    }
}

void* AtomicTaggedPointer::TakeIfEqual(void* expectedPointer, uint64_t expectedTag)
{
    Word expected = Make(expectedPointer, expectedTag);
    // One try is enough, since this exchange fails only on a real mismatch. A pair {p, 6} becomes
    // {null, 7}, so a second call with tag 6 gets null.
    if (CompareExchange(&m_Value, expected, Make(nullptr, expectedTag + 1), __ATOMIC_ACQUIRE, __ATOMIC_ACQUIRE))
        return expectedPointer;
    return nullptr;
}
