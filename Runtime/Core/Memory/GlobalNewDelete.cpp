// The C++ global operators new and delete, routed through the NewDelete label.
// Linked into every executable as an object file: a static library member
// would not be pulled in to replace the standard library's operators.
#include "Runtime/Core/Memory/MemoryFastPath.h"
#include "Runtime/Core/Memory/MemoryMacros.h"

#include <cstddef>
#include <new>

namespace
{
constexpr const char* kNewFile = "Overloaded New";
constexpr const char* kNewArrayFile = "Overloaded New[]";

int AlignmentOf(std::align_val_t alignment)
{
    const size_t value = static_cast<size_t>(alignment);
    return value > 16 ? static_cast<int>(value) : 16;
}

// The throwing forms: a zero-byte request takes 4 bytes, and failure throws
// after the out-of-memory report, since callers may rely on a non-null result.
void* NewOrThrow(size_t size, int alignment, const char* file)
{
    void* ptr = MallocWithLabel(size == 0 ? 4 : size, alignment, kMemNewDelete, kAllocateOptionNone, file, 0);
    if (ptr == nullptr)
        throw std::bad_alloc();
    return ptr;
}

void* NewOrNull(size_t size, int alignment, const char* file) noexcept
{
    return MallocWithLabel(size, alignment, kMemNewDelete, kAllocateOptionNone, file, 0);
}

// Every std container's small blocks: the calling thread's cache first.
__attribute__((always_inline)) inline void Delete(void* ptr) noexcept
{
    if (ptr == nullptr || MemoryFastPath::TryFree(ptr, kMemNewDelete))
        return;
    FreeWithLabel(ptr, kMemNewDelete);
}
} // namespace

void* operator new(size_t size)
{
    if (void* ptr = MemoryFastPath::TryAllocate(size, 16, kMemNewDelete))
        return ptr;
    return NewOrThrow(size, 16, kNewFile);
}

void* operator new[](size_t size)
{
    if (void* ptr = MemoryFastPath::TryAllocate(size, 16, kMemNewDelete))
        return ptr;
    return NewOrThrow(size, 16, kNewArrayFile);
}

void* operator new(size_t size, std::align_val_t alignment)
{
    return NewOrThrow(size, AlignmentOf(alignment), kNewFile);
}

void* operator new[](size_t size, std::align_val_t alignment)
{
    return NewOrThrow(size, AlignmentOf(alignment), kNewArrayFile);
}

void* operator new(size_t size, const std::nothrow_t&) noexcept
{
    return NewOrNull(size, 16, kNewFile);
}

void* operator new[](size_t size, const std::nothrow_t&) noexcept
{
    return NewOrNull(size, 16, kNewArrayFile);
}

void* operator new(size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept
{
    return NewOrNull(size, AlignmentOf(alignment), kNewFile);
}

void* operator new[](size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept
{
    return NewOrNull(size, AlignmentOf(alignment), kNewArrayFile);
}

void operator delete(void* ptr) noexcept
{
    Delete(ptr);
}

void operator delete[](void* ptr) noexcept
{
    Delete(ptr);
}

void operator delete(void* ptr, size_t) noexcept
{
    Delete(ptr);
}

void operator delete[](void* ptr, size_t) noexcept
{
    Delete(ptr);
}

void operator delete(void* ptr, std::align_val_t) noexcept
{
    Delete(ptr);
}

void operator delete[](void* ptr, std::align_val_t) noexcept
{
    Delete(ptr);
}

void operator delete(void* ptr, size_t, std::align_val_t) noexcept
{
    Delete(ptr);
}

void operator delete[](void* ptr, size_t, std::align_val_t) noexcept
{
    Delete(ptr);
}

void operator delete(void* ptr, const std::nothrow_t&) noexcept
{
    Delete(ptr);
}

void operator delete[](void* ptr, const std::nothrow_t&) noexcept
{
    Delete(ptr);
}

void operator delete(void* ptr, std::align_val_t, const std::nothrow_t&) noexcept
{
    Delete(ptr);
}

void operator delete[](void* ptr, std::align_val_t, const std::nothrow_t&) noexcept
{
    Delete(ptr);
}

// Under the sanitizers the system allocator must answer an impossible
// request with null, as glibc does: the heaps probe large requests and fall
// back. And the operators above hand out memory from pools that the engine's
// allocators reuse, so AddressSanitizer's poisoning of array cookies (which
// assumes its own allocator takes the block back) would flag the allocator's
// own bookkeeping writes in a freed block.
#if defined(KAVEL_SANITIZER_ASAN)
extern "C" const char* __asan_default_options()
{
    return "allocator_may_return_null=1:poison_array_cookie=0";
}
#endif
#if defined(KAVEL_SANITIZER_TSAN)
extern "C" const char* __tsan_default_options()
{
    return "allocator_may_return_null=1";
}
#endif
#if defined(KAVEL_TSAN_SHARED_RUNTIME)
// The shared ThreadSanitizer runtime must start before any library's
// initialisers run (they already call functions it intercepts).
extern "C" void __tsan_init();
__attribute__((section(".preinit_array"), used)) static void (*const g_tsanPreinit)() = __tsan_init;
#endif
