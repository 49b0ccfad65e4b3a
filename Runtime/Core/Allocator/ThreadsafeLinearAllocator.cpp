/*
 * Lets many threads bump-allocate from a shared current block, where one atomic word per block
 * holds both the bytes used and the number of live allocations. Space is not reused piece by
 * piece: a block starts over from zero once its live count has dropped to zero. The mutex is taken
 * only to change blocks, and requests that are too large or find no block go to a labelled heap
 * and are listed, so Contains can find them. A tag before each allocation tells Deallocate where
 * it came from, so any thread may free it.
 */
#include "Runtime/Core/Allocator/ThreadsafeLinearAllocator.h"

#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Memory/MemoryMacros.h"

#include <cstdlib>
#include <cstring>
#include <new>

namespace
{
// Tag word of the 16-byte header before each block:
// bits 0-7 block index, bit 8 overflow, 9-31 distance from the span start,
// 32-59 marker, 60-63 frame.
struct Header
{
    // The requested bytes, without header or padding.
    uint64_t size;
    uint64_t tag;
};

Header* HeaderOf(const void* ptr)
{
    return reinterpret_cast<Header*>(const_cast<char*>(static_cast<const char*>(ptr)) - sizeof(Header));
}

uint64_t MakeTag(int blockIndex, bool overflow, size_t distance, uint32_t marker, int frame)
{
    // Each field is masked so it cannot spill into its neighbour. Block 3, no overflow and
    // distance 16 give 0x2003 in the low half, and frame 2 puts a 2 in the top four bits.
    return (static_cast<uint64_t>(blockIndex) & 0xFF) | (overflow ? 0x100u : 0u) |
           ((static_cast<uint64_t>(distance) & 0x7FFFFF) << 9) | (static_cast<uint64_t>(marker & 0xFFFFFFF) << 32) |
           (static_cast<uint64_t>(frame & 0xF) << 60);
}

uint32_t MarkerOf(uint64_t tag)
{
    return static_cast<uint32_t>(tag >> 32) & 0xFFFFFFF;
}

// Threads take the frame-count shards in turn, on their first call.
std::atomic<unsigned> g_NextFrameShard{0};
thread_local int t_FrameShard = -1;
} // namespace

std::atomic<int>& ThreadsafeLinearAllocator::FrameLiveCount(int frame)
{
    int shard = t_FrameShard;
    if (shard < 0) [[unlikely]]
        t_FrameShard = shard =
            static_cast<int>(g_NextFrameShard.fetch_add(1, std::memory_order_relaxed) % kFrameShardCount);
    // An allocation may be counted in one thread's shard and freed in another's, so a single shard
    // can go below zero; only the sum over the shards is a count.
    return m_FrameShards[shard].live[frame];
}

ThreadsafeLinearAllocator::ThreadsafeLinearAllocator(int blockSize, int maxBlockCount, const char* name)
    : BaseAllocator(name), m_BlockSize(blockSize), m_MaxBlockCount(maxBlockCount)
{
    // The block index lives in 8 bits of the tag.
    if (m_MaxBlockCount > 256)
        m_MaxBlockCount = 256;
    m_Blocks = static_cast<Block*>(std::malloc(sizeof(Block) * static_cast<size_t>(m_MaxBlockCount)));
    if (m_Blocks == nullptr)
        m_MaxBlockCount = 0; // everything overflows
    // The array comes from malloc, so each Block must be constructed before its atomics are used.
    for (int i = 0; i < m_MaxBlockCount; ++i)
        new (&m_Blocks[i]) Block();
    Mutex::AutoLock lock(m_Mutex);
    AcquireBlock();
}

ThreadsafeLinearAllocator::~ThreadsafeLinearAllocator()
{
    Mutex::AutoLock lock(m_Mutex);
    const int created = m_BlocksCreated.load(std::memory_order_acquire);
    // Only indexes below the created count have memory.
    for (int i = 0; i < created; ++i)
        std::free(m_Blocks[i].memory.load(std::memory_order_relaxed));
    std::free(m_Blocks);
    std::free(m_OverflowBlocks);
}

bool ThreadsafeLinearAllocator::RecordOverflowBlock(void* ptr)
{
    Mutex::AutoLock lock(m_OverflowMutex);
    if (m_OverflowBlockCount == m_OverflowBlockCapacity)
    {
        // The list grows 64, 128, 256 and so on. If realloc fails, the old list stays valid and in
        // place, and the caller has to give up the new block.
        const int capacity = m_OverflowBlockCapacity == 0 ? 64 : m_OverflowBlockCapacity * 2;
        void** blocks = static_cast<void**>(std::realloc(m_OverflowBlocks, sizeof(void*) * capacity));
        if (blocks == nullptr)
            return false;
        m_OverflowBlocks = blocks;
        m_OverflowBlockCapacity = capacity;
    }
    m_OverflowBlocks[m_OverflowBlockCount++] = ptr;
    return true;
}

void ThreadsafeLinearAllocator::ForgetOverflowBlock(void* ptr)
{
    Mutex::AutoLock lock(m_OverflowMutex);
    // Searches from the newest entry, then fills the gap with the last one, so the list keeps no
    // order.
    for (int i = m_OverflowBlockCount - 1; i >= 0; --i)
    {
        if (m_OverflowBlocks[i] == ptr)
        {
            m_OverflowBlocks[i] = m_OverflowBlocks[--m_OverflowBlockCount];
            return;
        }
    }
}

bool ThreadsafeLinearAllocator::ResetIfDrained(int index)
{
    // Only a block with nothing live is reset; a late allocator that already
    // counted itself in keeps it from being reset under its feet.
    uint64_t state = m_Blocks[index].state.load(std::memory_order_acquire);
    // Used and live bytes go to zero in one exchange. When another thread changed the word first,
    // the failed exchange reloads state and the live count is tested again; an allocator that got
    // in that way ends the loop with false.
    while (LiveOf(state) == 0)
        if (m_Blocks[index].state.compare_exchange_weak(state, 0, std::memory_order_acq_rel))
            return true;
    return false;
}

bool ThreadsafeLinearAllocator::AcquireBlock()
{
    // The caller must hold m_Mutex, since two threads running this together could create the same
    // index.
    const int current = m_CurrentBlock.load(std::memory_order_acquire);
    const int created = m_BlocksCreated.load(std::memory_order_acquire);
    for (int i = 0; i < created; ++i)
    {
        // Reuse of a drained block comes before taking more memory from the heap.
        if (i != current && ResetIfDrained(i))
        {
            m_CurrentBlock.store(i, std::memory_order_release);
            return true;
        }
    }
    if (created >= m_MaxBlockCount)
        return false;
    char* memory = static_cast<char*>(std::malloc(static_cast<size_t>(m_BlockSize)));
    if (memory == nullptr)
        return false;
    m_Blocks[created].memory.store(memory, std::memory_order_relaxed);
    m_Blocks[created].state.store(0, std::memory_order_relaxed);
    // Published after the memory pointer and state are set, so that a reader that sees the new
    // count also sees a valid block.
    m_BlocksCreated.store(created + 1, std::memory_order_release);
    m_CurrentBlock.store(created, std::memory_order_release);
    return true;
}

void* ThreadsafeLinearAllocator::Finish(char* spanStart, size_t size, int alignment, int blockIndex, bool overflow)
{
    const uintptr_t align = static_cast<uintptr_t>(alignment);
    // Leaves room for the header, then rounds up. A span at 0x1004 with alignment 16 gives first
    // 0x1014 and user 0x1020; the header sits at 0x1010 and the stored distance is 28.
    const uintptr_t first = reinterpret_cast<uintptr_t>(spanStart) + sizeof(Header);
    char* user = reinterpret_cast<char*>((first + align - 1) / align * align);
    // Read once, so the frame in the tag and the counter raised below agree even if the frame
    // advances meanwhile.
    const int frame = m_CurrentFrame.load(std::memory_order_relaxed);
    Header* header = HeaderOf(user);
    header->size = size;
    header->tag = MakeTag(blockIndex, overflow, static_cast<size_t>(user - spanStart), kLiveMarker, frame);
    FrameLiveCount(frame).fetch_add(1, std::memory_order_relaxed);
    return user;
}

void* ThreadsafeLinearAllocator::AllocateOverflow(size_t need, size_t size, int alignment)
{
    // Raised before the block is listed and lowered after it is unlisted, so Contains may skip the
    // list when this is zero.
    m_OverflowCount.fetch_add(1, std::memory_order_relaxed);
    // May fail quietly: the caller's own label reports the failure once.
    char* span = static_cast<char*>(
        MallocWithLabel(need, 16, kMemTempOverflow, kAllocateOptionReturnNullIfOutOfMemory, "", __LINE__));
    if (span == nullptr)
    {
        m_OverflowCount.fetch_sub(1, std::memory_order_relaxed);
        return nullptr;
    }
    // The block index 0 has no meaning here, because Deallocate looks at the overflow bit first.
    void* ptr = Finish(span, size, alignment, 0, true);
    if (!RecordOverflowBlock(ptr))
    {
        // The frame comes from the tag, as the current one may have moved on since Finish. It must
        // be read before the span is freed.
        FrameLiveCount(static_cast<int>(HeaderOf(ptr)->tag >> 60)).fetch_sub(1, std::memory_order_relaxed);
        FreeWithLabel(span, kMemTempOverflow);
        m_OverflowCount.fetch_sub(1, std::memory_order_relaxed);
        return nullptr;
    }
    return ptr;
}

void* ThreadsafeLinearAllocator::Allocate(size_t size, int alignment)
{
    if (alignment < 1)
        alignment = 1;
    // The worst case is the 16-byte header plus alignment - 1 bytes of padding, which makes
    // alignment + 15. Near the top of size_t the sum wraps: a size of 2^64 - 4 with alignment 16
    // gives 27, which the next test catches.
    const size_t need = size + static_cast<size_t>(alignment) + 15;
    if (need < size)
        return nullptr;
    if (need >= static_cast<size_t>(m_BlockSize))
        return AllocateOverflow(need, size, alignment);

    for (;;)
    {
        const int index = m_CurrentBlock.load(std::memory_order_acquire);
        if (index < 0)
            return AllocateOverflow(need, size, alignment);
        Block& block = m_Blocks[index];
        // One atomic step claims the bytes and counts the allocation as live. The old used value
        // is the start of this thread's span, so no two threads get the same bytes, and the live
        // count keeps the block from being reset meanwhile.
        const uint64_t before = block.state.fetch_add(kOneLive | need, std::memory_order_acq_rel);
        const uint64_t end = static_cast<uint64_t>(UsedOf(before)) + need;
        // On a miss the claimed bytes stay counted: in a 1000-byte block, used 900 and need 200
        // leave used at 1100. Later attempts then fail too, until the block is reset.
        if (end <= static_cast<uint64_t>(m_BlockSize))
            return Finish(block.memory.load(std::memory_order_relaxed) + UsedOf(before), size, alignment, index, false);

        // The block is full: step back out and move on to another one.
        block.state.fetch_sub(kOneLive, std::memory_order_acq_rel);
        Mutex::AutoLock lock(m_Mutex);
        // Another thread may have changed the block while this one waited for the mutex; then the
        // loop just tries the new one.
        if (m_CurrentBlock.load(std::memory_order_acquire) == index && !AcquireBlock())
        {
            int expected = index;
            // With -1 as current, later calls go straight to the overflow heap without the mutex,
            // until Deallocate puts a drained block back.
            m_CurrentBlock.compare_exchange_strong(expected, -1, std::memory_order_acq_rel);
        }
    }
}

void ThreadsafeLinearAllocator::Deallocate(void* ptr)
{
    if (ptr == nullptr)
        return;
    Header* header = HeaderOf(ptr);
    const uint64_t tag = header->tag;
    // Catches a second free as well, as long as the header has not been overwritten, because the
    // first free replaces the marker.
    if (MarkerOf(tag) != kLiveMarker)
    {
        LogMessage("Invalid memory pointer was detected in ThreadsafeLinearAllocator::Deallocate!", 0, "", __LINE__,
                   kLogModeError);
        return;
    }
    // The header must be written before the live count drops: after that the block may be reset
    // and these bytes handed to another thread. From here on the local copy of the tag is used.
    header->tag = (tag & ~(uint64_t(0xFFFFFFF) << 32)) | (uint64_t(kFreedMarker) << 32);
    FrameLiveCount(static_cast<int>(tag >> 60)).fetch_sub(1, std::memory_order_relaxed);

    const size_t distance = static_cast<size_t>(tag >> 9) & 0x7FFFFF;
    if ((tag & 0x100) != 0)
    {
        // Unlisted before the free, since the heap could otherwise hand the same address out again
        // while the old entry still stands.
        ForgetOverflowBlock(ptr);
        FreeWithLabel(static_cast<char*>(ptr) - distance, kMemTempOverflow);
        m_OverflowCount.fetch_sub(1, std::memory_order_relaxed);
        return;
    }

    const int index = static_cast<int>(tag & 0xFF);
    // The old value tells whether this was the last live allocation: 1 before means 0 now.
    const uint64_t before = m_Blocks[index].state.fetch_sub(kOneLive, std::memory_order_acq_rel);
    if (LiveOf(before) == 1 && m_CurrentBlock.load(std::memory_order_acquire) < 0)
    {
        // Every block was full and this one just drained: it becomes current.
        Mutex::AutoLock lock(m_Mutex);
        // Tested again under the mutex, because another thread may have set a current block or
        // allocated from this one in between.
        if (m_CurrentBlock.load(std::memory_order_acquire) < 0 && ResetIfDrained(index))
            m_CurrentBlock.store(index, std::memory_order_release);
    }
}

void* ThreadsafeLinearAllocator::Reallocate(void* ptr, size_t size, int alignment)
{
    if (ptr == nullptr)
        return Allocate(size, alignment);
    const size_t oldSize = HeaderOf(ptr)->size;
    // The recorded size is not lowered, so GetBlockSize still gives the old, larger size after a
    // shrink in place.
    if (oldSize >= size && alignment > 0 && reinterpret_cast<uintptr_t>(ptr) % static_cast<uintptr_t>(alignment) == 0)
        return ptr;
    void* result = Allocate(size, alignment);
    // The old allocation stays live when no new one can be had.
    if (result == nullptr)
        return nullptr;
    std::memcpy(result, ptr, oldSize < size ? oldSize : size);
    Deallocate(ptr);
    return result;
}

bool ThreadsafeLinearAllocator::Contains(const void* ptr) const
{
    const char* p = static_cast<const char*>(ptr);
    const int created = m_BlocksCreated.load(std::memory_order_acquire);
    for (int i = 0; i < created; ++i)
    {
        const char* memory = m_Blocks[i].memory.load(std::memory_order_relaxed);
        // Any address inside a block counts, whether or not it is allocated, while an overflow
        // block is matched only by its exact user pointer.
        if (p >= memory && p < memory + m_BlockSize)
            return true;
    }
    if (m_OverflowCount.load(std::memory_order_acquire) == 0)
        return false;
    Mutex::AutoLock lock(m_OverflowMutex);
    for (int i = 0; i < m_OverflowBlockCount; ++i)
        if (m_OverflowBlocks[i] == ptr)
            return true;
    return false;
}

size_t ThreadsafeLinearAllocator::GetBlockSize(const void* ptr) const
{
    return static_cast<size_t>(HeaderOf(ptr)->size);
}

size_t ThreadsafeLinearAllocator::GetUsedBytes() const
{
    size_t used = 0;
    const int created = m_BlocksCreated.load(std::memory_order_acquire);
    for (int i = 0; i < created; ++i)
    {
        const uint64_t state = m_Blocks[i].state.load(std::memory_order_relaxed);
        // A drained block counts as empty even before its reset. Used can exceed the block size
        // after failed claims, hence the cap; it includes headers and padding.
        if (LiveOf(state) != 0)
            used += UsedOf(state) < static_cast<uint32_t>(m_BlockSize) ? UsedOf(state) : m_BlockSize;
    }
    return used;
}

size_t ThreadsafeLinearAllocator::GetReservedBytes() const
{
    return static_cast<size_t>(m_BlocksCreated.load(std::memory_order_acquire)) * static_cast<size_t>(m_BlockSize);
}

void ThreadsafeLinearAllocator::AdvanceFrame(bool checkLeaks)
{
    const int frame = m_CurrentFrame.load(std::memory_order_relaxed);
    // With frame 0 current, slot 2 is cleared and slot 1 becomes current; the advance before this
    // one had cleared slot 1.
    for (FrameShard& shard : m_FrameShards)
        shard.live[(frame + 2) % 3].store(0, std::memory_order_relaxed);
    m_CurrentFrame.store((frame + 1) % 3, std::memory_order_relaxed);
    if (!checkLeaks)
        return;
    const int created = m_BlocksCreated.load(std::memory_order_acquire);
    for (int i = 0; i < created; ++i)
    {
        // Looks at the live count of the block, not at frames, so an allocation made just before
        // the call is reported too. One message covers all blocks.
        if (LiveOf(m_Blocks[i].state.load(std::memory_order_acquire)) != 0)
        {
            LogMessage(
                "There are remaining Allocations on the JobTempAlloc. This is a leak, and will impact performance", 0,
                "", __LINE__, kLogModeError);
            return;
        }
    }
}
