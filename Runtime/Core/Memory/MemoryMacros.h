#pragma once

#include "Runtime/Core/Memory/MemLabel.h"

#include <cstddef>
#include <cstdint>
#include <new>
#include <utility>

// Allocation option bit 0: the request may fail; null comes back without the
// out-of-memory report.
enum AllocateOptions : uint32_t
{
    kAllocateOptionNone = 0,
    kAllocateOptionReturnNullIfOutOfMemory = 1,
};

// The labelled entry points. Sizes are unsigned 64-bit, alignments signed
// 32-bit; every block is at least 16-byte aligned. Callers pass an empty file
// text and their own line.
void* MallocWithLabel(size_t size, int alignment, MemLabelId label, uint32_t options, const char* file, int line);
void* CallocWithLabel(size_t count, size_t size, int alignment, MemLabelId label, uint32_t options, const char* file,
                      int line);
void* ReallocWithLabel(void* ptr, size_t size, int alignment, MemLabelId label, uint32_t options, const char* file,
                       int line);
void FreeWithLabel(void* ptr, MemLabelId label);
void* NewWithLabel(size_t size, MemLabelId label, int alignment, const char* file, int line);
void DeleteWithLabel(void* ptr, MemLabelId label) noexcept;

#define KAVEL_MALLOC(label, size) MallocWithLabel((size), 16, (label), kAllocateOptionNone, "", __LINE__)
#define KAVEL_MALLOC_ALIGNED(label, size, align)                                                                       \
    MallocWithLabel((size), (align), (label), kAllocateOptionNone, "", __LINE__)
#define KAVEL_FREE(label, ptr) FreeWithLabel((ptr), (label))

// The engine's construct-with-label idiom.
template <class T, class... Args> T* KavelNew(MemLabelId label, Args&&... args)
{
    void* p = NewWithLabel(sizeof(T), label, alignof(T) > 16 ? static_cast<int>(alignof(T)) : 16, "", __LINE__);
    // Out of memory was reported already; there is nothing to construct in.
    if (p == nullptr)
        return nullptr;
    try
    {
        return new (p) T(std::forward<Args>(args)...);
    }
    catch (...)
    {
        DeleteWithLabel(p, label);
        throw;
    }
}

template <class T> void KavelDelete(T* object, MemLabelId label)
{
    if (object == nullptr)
        return;
    object->~T();
    FreeWithLabel(object, label);
}
