/*
 * Lets standard-style containers draw their memory from the labelled entry points: allocate calls
 * MallocWithLabel and deallocate returns the block under the same label. The allocator holds no
 * state, so copies and rebound versions are interchangeable.
 */
#pragma once

#include "Runtime/Core/Memory/MemoryMacros.h"

#include <cstddef>
#include <limits>
#include <new>

// A standard allocator whose blocks carry the STL label, 16-byte aligned:
// for containers of the hash-map library, which take an allocator type.
template <class T> class STLLabelAllocator
{
public:
    using value_type = T;
    using size_type = size_t;
    using difference_type = ptrdiff_t;
    using pointer = T*;
    using const_pointer = const T*;
    using reference = T&;
    using const_reference = const T&;
    template <class U> struct rebind
    {
        using other = STLLabelAllocator<U>;
    };

    STLLabelAllocator() = default;
    template <class U> STLLabelAllocator(const STLLabelAllocator<U>&) {}

    T* allocate(size_t count)
    {
        // Keeps count * sizeof(T) from wrapping. For an 8-byte T and a 64-bit size_t the limit is
        // 2^61 - 1 elements.
        if (count > max_size())
            throw std::bad_alloc();
        void* p = MallocWithLabel(count * sizeof(T), 16, kMemSTL, kAllocateOptionNone, "", __LINE__);
        if (p == nullptr)
            throw std::bad_alloc();
        return static_cast<T*>(p);
    }
    void deallocate(T* p, size_t) { FreeWithLabel(p, kMemSTL); }
    size_t max_size() const { return std::numeric_limits<size_t>::max() / sizeof(T); }
    // Equality lets a container free or take over blocks that another instance allocated.
    template <class U> bool operator==(const STLLabelAllocator<U>&) const { return true; }
    template <class U> bool operator!=(const STLLabelAllocator<U>&) const { return false; }
};
