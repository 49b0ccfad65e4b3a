#pragma once

#include "Runtime/Core/Memory/MemLabel.h"

#include <atomic>
#include <cstddef>
#include <cstdint>

// Hands out up to 8192 labelled pages (128-byte aligned) and frees them all at
// once. Taking pages may happen on any thread; ReleaseAll must not run while
// pages are being taken.
class PageAllocator
{
public:
    static constexpr int kMaxPages = 8192;
    static constexpr int kPageAlignment = 128;
    static constexpr int64_t kMaxMemory = 0x10000000; // what the limit means for a 32 KiB page

    PageAllocator(const char* name, MemLabelId label);
    ~PageAllocator();
    PageAllocator(const PageAllocator&) = delete;
    PageAllocator& operator=(const PageAllocator&) = delete;

    // Null (with an error) past the page limit.
    void* AllocatePage(size_t size);
    void ReleaseAll();

    int GetPageCount() const { return m_PageCount.load(std::memory_order_relaxed); }

private:
    MemLabelId m_Label;
    const char* m_Name;
    void* m_Pages[kMaxPages];
    std::atomic<int> m_PageCount{0};
};

// An append buffer over pages of a PageAllocator, for one thread. Pages are
// never given back one by one: the page allocator's owner releases them all.
struct PerThreadPageAllocator
{
    static constexpr int kFirstPageSize = 0x8000;

    explicit PerThreadPageAllocator(PageAllocator& pageAllocator);
    // Takes a new page of the given size; the used length starts over.
    void AcquireNewPage(int size);

    char* buffer;
    int used;
    int capacity;
    PageAllocator* pageAllocator;
};
