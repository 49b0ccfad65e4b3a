/*
 * Keeps each page it hands out in a fixed table, so that one call can free them all. An atomic
 * counter doubles as the next table index, which lets threads take pages without a lock. The
 * per-thread buffer gets its pages here and just forgets the old one when it moves on.
 */
#include "Runtime/Core/Allocator/PageAllocator.h"

#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Memory/MemoryMacros.h"
#include "Runtime/Core/Strings/FormatBytes.h"

#include <cstdio>

PageAllocator::PageAllocator(const char* name, MemLabelId label) : m_Label(label), m_Name(name), m_Pages() {}

PageAllocator::~PageAllocator()
{
    ReleaseAll();
}

void* PageAllocator::AllocatePage(size_t size)
{
    // The old count is this thread's own slot: two threads arriving at 5 get 5 and 6.
    const int index = m_PageCount.fetch_add(1, std::memory_order_relaxed);
    if (index >= kMaxPages)
    {
        // Undoes the claim, so the count settles back at the limit after refused calls.
        m_PageCount.fetch_sub(1, std::memory_order_relaxed);
        char message[256];
        std::snprintf(message, sizeof(message), "%s Page Allocator out of memory. Maximum allowed memory: %s", m_Name,
                      FormatBytes(kMaxMemory).c_str());
        LogMessage(message, 0, "", __LINE__, kLogModeScriptingError);
        return nullptr;
    }
    void* page = MallocWithLabel(size, kPageAlignment, m_Label, kAllocateOptionNone, "", __LINE__);
    m_Pages[index] = page;
    return page;
}

void PageAllocator::ReleaseAll()
{
    const int count = m_PageCount.load(std::memory_order_relaxed);
    // The second bound holds because refused calls can push the count past the table for a moment.
    for (int i = 0; i < count && i < kMaxPages; ++i)
    {
        FreeWithLabel(m_Pages[i], m_Label);
        m_Pages[i] = nullptr;
    }
    m_PageCount.store(0, std::memory_order_relaxed);
}

PerThreadPageAllocator::PerThreadPageAllocator(PageAllocator& allocator)
    : buffer(nullptr), used(0), capacity(0), pageAllocator(&allocator)
{
    AcquireNewPage(kFirstPageSize);
}

void PerThreadPageAllocator::AcquireNewPage(int size)
{
    buffer = static_cast<char*>(pageAllocator->AllocatePage(static_cast<size_t>(size)));
    used = 0;
    // Without a page there is no room to append into.
    capacity = buffer != nullptr ? size : 0;
}
