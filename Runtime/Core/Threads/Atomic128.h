#pragma once

// The 128-bit {pointer, counter} unit under the lock-free lists. It goes
// through the __atomic builtins (cmpxchg16b through libatomic with -mcx16) so
// that ThreadSanitizer sees every access. The low word is the pointer.

#include <cstdint>

namespace atomic128
{
using Word = unsigned __int128;

inline Word Make(const void* pointer, uint64_t counter)
{
    return (static_cast<Word>(counter) << 64) | static_cast<Word>(reinterpret_cast<uintptr_t>(pointer));
}

template <class T> inline T* Pointer(Word w)
{
    return reinterpret_cast<T*>(static_cast<uintptr_t>(static_cast<uint64_t>(w)));
}

inline uint64_t Counter(Word w)
{
    return static_cast<uint64_t>(w >> 64);
}

inline Word Load(const Word* unit, int order)
{
    return __atomic_load_n(unit, order);
}

// One word of the unit: word 0 the pointer, word 1 the counter or tag.
inline uint64_t LoadWord(const Word* unit, int index, int order)
{
    using AliasWord = uint64_t __attribute__((may_alias));
    return __atomic_load_n(reinterpret_cast<const AliasWord*>(unit) + index, order);
}

// The two words read one at a time: far cheaper than a 128-bit load, which
// costs a locked compare-and-swap. Only a starting guess for a compare-and-swap
// loop: a value torn between two updates never matches (the counter never
// repeats), so the exchange fails and hands back the true value. The pointer
// word alone is a true value of its moment, so an empty list seen there was empty.
inline Word LoadGuess(const Word* unit)
{
    const uint64_t counter = LoadWord(unit, 1, __ATOMIC_RELAXED);
    const uint64_t pointer = LoadWord(unit, 0, __ATOMIC_ACQUIRE);
    return (static_cast<Word>(counter) << 64) | pointer;
}

inline void Store(Word* unit, Word value, int order)
{
    __atomic_store_n(unit, value, order);
}

// On failure `expected` receives the current value, so a retry needs no new load.
inline bool CompareExchange(Word* unit, Word& expected, Word desired, int success, int failure)
{
    return __atomic_compare_exchange_n(unit, &expected, desired, false, success, failure);
}
} // namespace atomic128
