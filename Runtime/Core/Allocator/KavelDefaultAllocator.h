#pragma once

#include "Runtime/Core/Allocator/BaseAllocator.h"
#include "Runtime/Core/Allocator/LowLevelAllocator.h"
#include "Runtime/Core/Threads/Mutex.h"

#include <cstdint>

// The general-purpose allocator over the system heap. Every block carries the
// size header of AllocationHeader.h, and every user address is recorded in an
// address map (one bit per 16-byte granule) so that Contains answers exactly
// which blocks are this allocator's own.
template <class LLAlloc> class KavelDefaultAllocator : public BaseAllocator
{
public:
    explicit KavelDefaultAllocator(const char* name);
    ~KavelDefaultAllocator() override;

    void* Allocate(size_t size, int alignment) override;
    void* Reallocate(void* ptr, size_t size, int alignment) override;
    void Deallocate(void* ptr) override;
    bool Contains(const void* ptr) const override;
    size_t GetBlockSize(const void* ptr) const override;

    // Overhead charged per allocation besides the address map's nodes.
    static constexpr size_t kAllocationOverhead = 23;

private:
    struct WideNode;
    struct NarrowNode;
    struct LeafNode;
    struct MapIndex;
    static MapIndex IndexOf(const void* ptr);

    struct Window
    {
        uint32_t upper;
        void* root;
    };

    bool RegisterAddress(const void* ptr);
    void UnregisterAddress(const void* ptr);
    bool IsRegistered(const void* ptr) const;
    Window* FindWindow(uint32_t upper) const;
    Window* FindOrAddWindow(uint32_t upper);
    void* NewNode(size_t bytes);
    void FreeNode(void* node, size_t bytes);
    void FreeTree(void* root);

    // 4 GiB windows of the address space, each with its own table. Window 0 is
    // for addresses below 4 GiB; the table grows without limit, since 64-bit
    // heaps (and sanitizer heaps above all) spread over many windows.
    static constexpr int kInlineWindows = 5;
    Window m_InlineWindows[kInlineWindows] = {};
    Window* m_Windows = m_InlineWindows;
    int m_WindowCount = kInlineWindows;
    mutable Mutex m_Mutex;
};

extern template class KavelDefaultAllocator<LowLevelAllocator>;
