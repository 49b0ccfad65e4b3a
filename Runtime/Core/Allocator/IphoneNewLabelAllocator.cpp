#include "Runtime/Core/Allocator/IphoneNewLabelAllocator.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

IphoneNewLabelAllocator::IphoneNewLabelAllocator() : BaseAllocator("IOS new_delete") {}

IphoneNewLabelAllocator::~IphoneNewLabelAllocator()
{
    std::free(m_Table);
}

size_t IphoneNewLabelAllocator::Slot(const void* ptr) const
{
    // Blocks are at least 16-byte aligned: drop the zero bits, then mix.
    uint64_t key = reinterpret_cast<uintptr_t>(ptr) >> 4;
    key *= 0x9E3779B97F4A7C15ull;
    return static_cast<size_t>(key >> 32) & (m_Capacity - 1);
}

bool IphoneNewLabelAllocator::Grow()
{
    const size_t capacity = m_Capacity == 0 ? 1024 : m_Capacity * 2;
    Entry* table = static_cast<Entry*>(std::calloc(capacity, sizeof(Entry)));
    if (table == nullptr)
        return false;
    Entry* old = m_Table;
    const size_t oldCapacity = m_Capacity;
    m_Table = table;
    m_Capacity = capacity;
    for (size_t i = 0; i < oldCapacity; ++i)
    {
        if (old[i].ptr == nullptr)
            continue;
        size_t s = Slot(old[i].ptr);
        while (m_Table[s].ptr != nullptr)
            s = (s + 1) & (m_Capacity - 1);
        m_Table[s] = old[i];
    }
    std::free(old);
    return true;
}

bool IphoneNewLabelAllocator::Insert(const void* ptr, size_t size)
{
    // Load factor at most one half keeps the probe runs short.
    if ((m_Count + 1) * 2 > m_Capacity && !Grow())
        return false;
    size_t s = Slot(ptr);
    while (m_Table[s].ptr != nullptr)
        s = (s + 1) & (m_Capacity - 1);
    m_Table[s] = {ptr, size};
    ++m_Count;
    return true;
}

bool IphoneNewLabelAllocator::Find(const void* ptr, size_t* size) const
{
    if (m_Capacity == 0 || ptr == nullptr)
        return false;
    for (size_t s = Slot(ptr);; s = (s + 1) & (m_Capacity - 1))
    {
        if (m_Table[s].ptr == nullptr)
            return false;
        if (m_Table[s].ptr == ptr)
        {
            if (size != nullptr)
                *size = m_Table[s].size;
            return true;
        }
    }
}

bool IphoneNewLabelAllocator::Erase(const void* ptr)
{
    if (m_Capacity == 0 || ptr == nullptr)
        return false;
    const size_t mask = m_Capacity - 1;
    size_t s = Slot(ptr);
    while (m_Table[s].ptr != ptr)
    {
        if (m_Table[s].ptr == nullptr)
            return false;
        s = (s + 1) & mask;
    }
    // Backward-shift deletion: pull later entries of the run into the hole
    // when their home slot does not lie between the hole and them.
    size_t hole = s;
    for (size_t next = (hole + 1) & mask; m_Table[next].ptr != nullptr; next = (next + 1) & mask)
    {
        const size_t home = Slot(m_Table[next].ptr);
        const bool homeInRange = hole <= next ? (home > hole && home <= next) : (home > hole || home <= next);
        if (!homeInRange)
        {
            m_Table[hole] = m_Table[next];
            hole = next;
        }
    }
    m_Table[hole] = {nullptr, 0};
    --m_Count;
    return true;
}

void* IphoneNewLabelAllocator::Allocate(size_t size, int alignment)
{
    void* ptr = nullptr;
    if (alignment > 8)
    {
        if (posix_memalign(&ptr, static_cast<size_t>(alignment), size) != 0)
            return nullptr;
    }
    else
    {
        ptr = std::malloc(size);
        if (ptr == nullptr)
            return nullptr;
    }
    Mutex::AutoLock lock(m_Mutex);
    if (!Insert(ptr, size))
    {
        std::free(ptr);
        return nullptr;
    }
    return ptr;
}

void* IphoneNewLabelAllocator::Reallocate(void* ptr, size_t size, int alignment)
{
    Mutex::AutoLock lock(m_Mutex);
    size_t oldSize = 0;
    if (!Find(ptr, &oldSize))
        return nullptr;
    if (size == 0)
    {
        // As realloc to 0 bytes: the block is freed.
        Erase(ptr);
        std::free(ptr);
        return nullptr;
    }
    void* result = nullptr;
    if (alignment > 8)
    {
        if (posix_memalign(&result, static_cast<size_t>(alignment), size) != 0)
            return nullptr;
        std::memcpy(result, ptr, oldSize < size ? oldSize : size);
        Erase(ptr);
        std::free(ptr);
    }
    else
    {
        // Out of the registry first: realloc may hand the address out again.
        // On failure the block is unchanged and goes back in (its slot was
        // just freed, so that cannot fail).
        const uintptr_t address = reinterpret_cast<uintptr_t>(ptr);
        Erase(ptr);
        result = std::realloc(ptr, size);
        if (result == nullptr)
        {
            Insert(reinterpret_cast<const void*>(address), oldSize);
            return nullptr;
        }
    }
    if (!Insert(result, size))
    {
        // Only when the registry cannot grow; an unregistered block could not
        // be freed safely later.
        std::free(result);
        return nullptr;
    }
    return result;
}

void IphoneNewLabelAllocator::Deallocate(void* ptr)
{
    if (ptr == nullptr)
        return;
    {
        Mutex::AutoLock lock(m_Mutex);
        Erase(ptr);
    }
    std::free(ptr);
}

bool IphoneNewLabelAllocator::Contains(const void* ptr) const
{
    Mutex::AutoLock lock(m_Mutex);
    return Find(ptr, nullptr);
}

size_t IphoneNewLabelAllocator::GetBlockSize(const void* ptr) const
{
    Mutex::AutoLock lock(m_Mutex);
    size_t size = 0;
    Find(ptr, &size);
    return size;
}
