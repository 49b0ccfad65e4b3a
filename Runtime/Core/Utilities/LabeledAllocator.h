/*
 * Serves std containers from MallocWithLabel and returns the blocks through FreeWithLabel under
 * the same label, which is carried over when a container rebinds the allocator to its node type.
 */
#pragma once

#include "Runtime/Core/Memory/MemoryMacros.h"

#include <cstddef>
#include <new>

// A standard-library allocator that carries a memory label, so that std
// containers allocate and free through the labelled entry points.
template <class T> class LabeledAllocator
{
public:
    using value_type = T;

    explicit LabeledAllocator(MemLabelId label) noexcept : m_Label(label) {}
    template <class U> LabeledAllocator(const LabeledAllocator<U>& other) noexcept : m_Label(other.GetLabel()) {}

    T* allocate(size_t count)
    {
        // Keeps count * sizeof(T) from wrapping into a small block that the container would
        // overrun.
        if (count > static_cast<size_t>(-1) / sizeof(T))
            throw std::bad_alloc();
        // At least 16; a type with alignment 32 gets 32.
        const int alignment = alignof(T) > 16 ? static_cast<int>(alignof(T)) : 16;
        void* p = MallocWithLabel(count * sizeof(T), alignment, m_Label, kAllocateOptionNone, "", __LINE__);
        if (p == nullptr)
            throw std::bad_alloc();
        return static_cast<T*>(p);
    }
    void deallocate(T* p, size_t) noexcept { FreeWithLabel(p, m_Label); }

    MemLabelId GetLabel() const noexcept { return m_Label; }

    // Equal labels let either allocator free the other's blocks.
    template <class U> bool operator==(const LabeledAllocator<U>& other) const noexcept
    {
        return m_Label == other.GetLabel();
    }

private:
    MemLabelId m_Label;
};
