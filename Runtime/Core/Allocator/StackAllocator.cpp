/*
 * Serves allocations from one block by moving a top pointer, and chains them through the headers
 * so that frees can walk back down. The free position is not stored but worked out from the top
 * allocation's header, so the header must stay intact while its allocation is in the chain. What
 * does not fit goes to another allocator, with its bytes and their peak counted here. AdvanceFrame
 * uses that peak to replace the block with a larger one, but only when nothing is live.
 */
#include "Runtime/Core/Allocator/StackAllocator.h"

#include "Runtime/Core/Memory/MemoryManager.h"

#include <cstdlib>
#include <cstring>

namespace
{
// Must match the size of Header, since HeaderOf steps back by sizeof(Header) from the user
// pointer.
constexpr size_t kHeaderBytes = 16;
constexpr size_t kMaxStackAllocation = 0x7FFFFFFF; // the header keeps size << 1 in 32 bits
constexpr size_t kGrowthStep = 0x100000;

// Alignments are powers of two in practice; anything else takes the division.
char* AlignUp(char* p, size_t alignment)
{
    const uintptr_t v = reinterpret_cast<uintptr_t>(p);
    // For a power of two the mask gives the distance to the next multiple: address 0x1009 with
    // alignment 16 gives 7, so the result is 0x1010.
    if ((alignment & (alignment - 1)) == 0)
        return p + ((0 - v) & (alignment - 1));
    return p + ((alignment - v % alignment) % alignment);
}

size_t RoundUp(size_t value, size_t alignment)
{
    if ((alignment & (alignment - 1)) == 0)
        return (value + alignment - 1) & ~(alignment - 1);
    return (value + alignment - 1) / alignment * alignment;
}

// Rounds a positive alignment up to a multiple of 16: 8 becomes 16, 20 becomes 32, and 32 stays
// 32.
int OverflowAlignment(int alignment)
{
    return ((alignment - 1) | 15) + 1;
}
} // namespace

StackAllocator::StackAllocator(size_t blockSize, MemLabelId overflowLabel, const char* name)
    : BaseAllocator(name), m_Block(static_cast<char*>(std::malloc(blockSize))), m_BlockSize(blockSize),
      m_OverflowLabel(overflowLabel)
{
    if (m_Block == nullptr)
        m_BlockSize = 0; // everything overflows
    m_ReservedBytes.store(m_BlockSize, std::memory_order_relaxed);
}

StackAllocator::~StackAllocator()
{
    std::free(m_Block);
}

BaseAllocator* StackAllocator::OverflowAllocator() const
{
    return GetMemoryManager().GetAllocator(m_OverflowLabel);
}

// The shift drops the freed bit and leaves the size, so this is the first byte after the top
// allocation, or the block start when the chain is empty.
char* StackAllocator::FreePosition() const
{
    return m_Top != nullptr ? m_Top + (HeaderOf(m_Top)->sizeAndFreed >> 1) : m_Block;
}

void* StackAllocator::Allocate(size_t size, int alignment)
{
    const size_t align = static_cast<size_t>(alignment > 0 ? alignment : 1);
    if (m_Block != nullptr && size <= kMaxStackAllocation)
    {
        char* start = AlignUp(FreePosition(), align);
        // Rounding the header space up keeps the user pointer aligned too. With alignment 64 in a
        // block that starts on a multiple of 64, a free offset of 100 gives start 128 and user
        // 192, with the header itself at 176.
        const size_t header = RoundUp(kHeaderBytes, align);
        char* end = m_Block + m_BlockSize;
        // Aligning can carry start past end, so that is tested before the differences are cast to
        // unsigned. Subtracting the header instead of adding it to size keeps the sum from
        // wrapping.
        if (start < end && static_cast<size_t>(end - start) >= header &&
            static_cast<size_t>(end - start) - header >= size)
        {
            char* user = start + header;
            Header* h = HeaderOf(user);
            h->previousTop = m_Top;
            h->sizeAndFreed = static_cast<uint32_t>(size << 1);
            m_Top = user;
            Add(m_UsedBytes, size);
            Add(m_OverheadBytes, kHeaderBytes);
            AddCount(1);
            UpdatePeak();
            return user;
        }
    }

    BaseAllocator* overflow = OverflowAllocator();
    void* ptr = overflow->Allocate(size, OverflowAlignment(alignment));
    if (ptr == nullptr)
        return nullptr;
    // Counts what the overflow allocator reports rather than the requested size, because
    // TryDeallocate subtracts the same measure and the total has to return to zero.
    m_OverflowBytes += overflow->GetBlockSize(ptr);
    if (m_OverflowBytes > m_OverflowPeak)
        m_OverflowPeak = m_OverflowBytes;
    return ptr;
}

void StackAllocator::Release(void* ptr)
{
    Header* h = HeaderOf(ptr);
    Sub(m_UsedBytes, h->sizeAndFreed >> 1);
    Sub(m_OverheadBytes, kHeaderBytes);
    AddCount(-1);
    h->sizeAndFreed |= 1;
    if (ptr != m_Top)
        return; // its space comes back once everything above it is freed
    // Pops the freed run at the top. With A, B and C allocated in that order, freeing B only marks
    // it; freeing C then pops both and leaves A on top.
    while (m_Top != nullptr && (HeaderOf(m_Top)->sizeAndFreed & 1) != 0)
        m_Top = HeaderOf(m_Top)->previousTop;
}

bool StackAllocator::TryDeallocate(void* ptr)
{
    if (ptr == nullptr)
        return true;
    if (InBlock(ptr))
    {
        Release(ptr);
        return true;
    }
    BaseAllocator* overflow = OverflowAllocator();
    // The size has to be read while the allocation still exists.
    m_OverflowBytes -= overflow->GetBlockSize(ptr);
    overflow->Deallocate(ptr);
    return true;
}

void* StackAllocator::Reallocate(void* ptr, size_t size, int alignment)
{
    if (ptr == nullptr)
        return Allocate(size, alignment);
    const size_t align = static_cast<size_t>(alignment > 0 ? alignment : 1);

    if (!InBlock(ptr))
    {
        BaseAllocator* overflow = OverflowAllocator();
        // Read before the call, since ptr may no longer be valid after it.
        const size_t oldBytes = overflow->GetBlockSize(ptr);
        void* result = overflow->Reallocate(ptr, size, OverflowAlignment(alignment));
        if (result == nullptr)
            return nullptr;
        m_OverflowBytes = m_OverflowBytes - oldBytes + overflow->GetBlockSize(result);
        if (m_OverflowBytes > m_OverflowPeak)
            m_OverflowPeak = m_OverflowBytes;
        return result;
    }

    Header* h = HeaderOf(ptr);
    const size_t oldSize = h->sizeAndFreed >> 1;
    // Room is measured from the aligned end of the top allocation, whichever allocation ptr is.
    const size_t freeOffset = static_cast<size_t>(AlignUp(FreePosition(), align) - m_Block);
    const size_t freeSpace = m_BlockSize > freeOffset ? m_BlockSize - freeOffset : 0;
    const bool aligned = AlignUp(static_cast<char*>(ptr), align) == ptr;
    // Any allocation may shrink in place, but only the top one may grow, as nothing lies above it.
    // In a 1024-byte block, a 100-byte top at offset 512 ends at 612; with alignment 16 that
    // becomes 624, leaving 400 free, so sizes up to 499 stay in place.
    if ((size <= oldSize || ptr == m_Top) && aligned && size <= kMaxStackAllocation && freeSpace + oldSize > size)
    {
        h->sizeAndFreed = static_cast<uint32_t>(size << 1);
        Sub(m_UsedBytes, oldSize);
        Add(m_UsedBytes, size);
        UpdatePeak();
        return ptr;
    }

    void* result = Allocate(size, alignment);
    // On failure the old allocation is untouched and still belongs to the caller.
    if (result == nullptr)
        return nullptr;
    std::memcpy(result, ptr, oldSize < size ? oldSize : size);
    // Released only after the copy, because releasing may hand its space back to the block.
    Release(ptr);
    return result;
}

bool StackAllocator::Contains(const void* ptr) const
{
    if (ptr == nullptr)
        return false;
    if (ptr == m_Top || (m_Top != nullptr && InBlock(ptr)))
        return true;
    // Nothing is live in the block: an address inside it is no allocation.
    if (InBlock(ptr))
        return false;
    return OverflowAllocator()->Contains(ptr);
}

size_t StackAllocator::GetBlockSize(const void* ptr) const
{
    if (InBlock(ptr))
        return HeaderOf(ptr)->sizeAndFreed >> 1;
    return OverflowAllocator()->GetBlockSize(ptr);
}

void StackAllocator::AdvanceFrame(bool)
{
    // Replacing the block would leave live pointers dangling, so both the chain and the overflow
    // must be empty. Without any overflow since the last growth the size is kept.
    if (m_Top != nullptr || m_OverflowBytes != 0 || m_OverflowPeak == 0)
        return;
    // Grow to cover this frame's overflow: double up to 1 MiB, then 1 MiB steps.
    const size_t wanted = m_OverflowPeak + m_BlockSize;
    size_t newSize = 1;
    // A wanted size of 300 KiB ends at 512 KiB, and 3.5 MiB goes through 1, 2 and 3 to 4 MiB.
    while (newSize < wanted)
        newSize = newSize <= kGrowthStep ? newSize * 2 : newSize + kGrowthStep;
    char* block = static_cast<char*>(std::malloc(newSize));
    if (block == nullptr)
        return; // keep the old block; the next frame tries again
    // Nothing is live here, so the old contents need no copy.
    std::free(m_Block);
    m_Block = block;
    m_BlockSize = newSize;
    m_ReservedBytes.store(newSize, std::memory_order_relaxed);
    m_OverflowBytes = 0;
    m_OverflowPeak = 0;
}
