// Test-only stand-in for the labelled entry points, over the C heap, until the
// real memory manager is linked into this suite.
#include "Runtime/Core/Memory/MemoryManager.h"

#include <cstdlib>
#include <cstring>
#include <malloc.h>

namespace
{
// Zero or a negative alignment becomes 16, and other values go up to the next multiple of 16: 8
// gives (7 | 15) + 1 = 16, and 32 gives (31 | 15) + 1 = 32.
size_t RoundAlignment(int alignment)
{
    return ((static_cast<size_t>(alignment > 0 ? alignment : 16) - 1) | 15) + 1;
}
}

void* MallocWithLabel(size_t size, int alignment, MemLabelId, uint32_t, const char*, int)
{
    void* p = nullptr;
    // A request for zero bytes takes one byte, so that success still yields a pointer of its own
    // that can be freed.
    if (posix_memalign(&p, RoundAlignment(alignment), size ? size : 1) != 0)
        return nullptr;
    return p;
}

void* CallocWithLabel(size_t count, size_t size, int alignment, MemLabelId label, uint32_t options, const char* file,
                      int line)
{
    // The division tests for overflow before count * size is formed. A size of zero skips it, as
    // it would divide by zero.
    if (size != 0 && count > SIZE_MAX / size)
        return nullptr;
    void* p = MallocWithLabel(count * size, alignment, label, options, file, line);
    if (p)
        std::memset(p, 0, count * size);
    return p;
}

void* ReallocWithLabel(void* ptr, size_t size, int alignment, MemLabelId label, uint32_t options, const char* file,
                       int line)
{
    if (ptr == nullptr)
        return MallocWithLabel(size, alignment, label, options, file, line);
    if (size == 0)
    {
        std::free(ptr);
        return nullptr;
    }
    void* p = MallocWithLabel(size, alignment, label, options, file, line);
    // On failure the old block is left untouched and still belongs to the caller.
    if (p == nullptr)
        return nullptr;
    // The usable size can exceed what was asked for, so the copy takes the smaller of the two
    // sizes and stays inside both blocks.
    const size_t old = malloc_usable_size(ptr);
    std::memcpy(p, ptr, old < size ? old : size);
    std::free(ptr);
    return p;
}

void FreeWithLabel(void* ptr, MemLabelId)
{
    std::free(ptr);
}

void* NewWithLabel(size_t size, MemLabelId label, int alignment, const char* file, int line)
{
    return MallocWithLabel(size, alignment, label, 0, file, line);
}

void DeleteWithLabel(void* ptr, MemLabelId) noexcept
{
    std::free(ptr);
}

void MemoryManager::ThreadInitialize(size_t)
{
}

void MemoryManager::ThreadCleanup()
{
}

MemoryManager& GetMemoryManager()
{
    static MemoryManager manager;
    return manager;
}
