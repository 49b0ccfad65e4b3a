#pragma once

#include "Runtime/Core/Allocator/BaseAllocator.h"
#include "Runtime/Core/Memory/MemLabel.h"

// A per-thread bump allocator with LIFO release. Each allocation has a 16-byte
// header {previous top, size << 1 | freed} right before it; what does not fit
// in the block goes to the overflow label's allocator, and the block grows
// between frames to cover what overflowed. Not locked: one owner thread.
class StackAllocator : public BaseAllocator
{
public:
    StackAllocator(size_t blockSize, MemLabelId overflowLabel, const char* name);
    ~StackAllocator() override;

    void* Allocate(size_t size, int alignment) override;
    void* Reallocate(void* ptr, size_t size, int alignment) override;
    void Deallocate(void* ptr) override { TryDeallocate(ptr); }
    bool TryDeallocate(void* ptr) override;
    bool Contains(const void* ptr) const override;
    size_t GetBlockSize(const void* ptr) const override;
    void AdvanceFrame(bool checkLeaks) override;

    MemLabelId GetOverflowLabel() const { return m_OverflowLabel; }
    size_t GetOverflowBytes() const { return m_OverflowBytes; }

private:
    struct Header
    {
        char* previousTop;
        uint32_t sizeAndFreed;
        uint32_t unused;
    };
    static Header* HeaderOf(const void* ptr)
    {
        return reinterpret_cast<Header*>(const_cast<char*>(static_cast<const char*>(ptr)) - sizeof(Header));
    }
    bool InBlock(const void* ptr) const
    {
        const char* p = static_cast<const char*>(ptr);
        return m_Block != nullptr && p >= m_Block && p < m_Block + m_BlockSize;
    }
    char* FreePosition() const;
    BaseAllocator* OverflowAllocator() const;
    void Release(void* ptr);

    char* m_Block;
    size_t m_BlockSize;
    MemLabelId m_OverflowLabel;
    char* m_Top = nullptr;
    size_t m_OverflowBytes = 0;
    size_t m_OverflowPeak = 0;
};
