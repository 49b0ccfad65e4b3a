#pragma once

// A short-lived array of count elements: on the stack while N of them fit,
// else in temporary memory. Per-frame job lists keep off the heap this way.

#include "Runtime/Core/Utilities/dynamic_array.h"

#include <cstddef>

template <class T, size_t N> class ScratchArray
{
public:
    explicit ScratchArray(size_t count) : m_Heap(kMemTempAlloc)
    {
        static_assert(N * sizeof(T) <= 2000, "keep stack scratch under 2000 bytes");
        if (count <= N)
            m_Data = m_Stack;
        else
        {
            m_Heap.resize_uninitialized(count);
            m_Data = m_Heap.data();
        }
    }
    ScratchArray(const ScratchArray&) = delete;
    ScratchArray& operator=(const ScratchArray&) = delete;

    T* data() { return m_Data; }
    T& operator[](size_t i) { return m_Data[i]; }

private:
    T m_Stack[N];
    dynamic_array<T> m_Heap;
    T* m_Data;
};
