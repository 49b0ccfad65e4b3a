#pragma once

#include "Runtime/Core/Allocator/BaseAllocator.h"
#include "Runtime/Core/Threads/Mutex.h"

#include <atomic>
#include <cstdint>

// Lock-free bump allocation for job temporaries, shared by all threads. Blocks
// are reused once every allocation in them is freed; what does not fit goes to
// the TempOverflow label. The mutex only serializes taking a new block and
// reviving a drained one.
class ThreadsafeLinearAllocator : public BaseAllocator
{
public:
    ThreadsafeLinearAllocator(int blockSize, int maxBlockCount, const char* name);
    ~ThreadsafeLinearAllocator() override;

    void* Allocate(size_t size, int alignment) override;
    void* Reallocate(void* ptr, size_t size, int alignment) override;
    void Deallocate(void* ptr) override;
    bool TryDeallocate(void* ptr) override
    {
        Deallocate(ptr);
        return true;
    }
    bool Contains(const void* ptr) const override;
    size_t GetBlockSize(const void* ptr) const override;
    size_t GetUsedBytes() const override;
    size_t GetReservedBytes() const override;
    void AdvanceFrame(bool checkLeaks) override;

    static constexpr uint32_t kLiveMarker = 0xD06F00D;
    static constexpr uint32_t kFreedMarker = 0xDCDCDCD;

    int GetBlocksCreated() const { return m_BlocksCreated.load(std::memory_order_acquire); }
    int GetCurrentBlock() const { return m_CurrentBlock.load(std::memory_order_acquire); }
    int GetOverflowCount() const { return m_OverflowCount.load(std::memory_order_relaxed); }
    int GetCurrentFrame() const { return m_CurrentFrame.load(std::memory_order_relaxed); }

private:
    // Used offset in the low 32 bits, live allocations in the high 32 bits:
    // one atomic add reserves a span and counts it.
    struct Block
    {
        std::atomic<char*> memory{nullptr};
        std::atomic<uint64_t> state{0};
    };
    static uint32_t UsedOf(uint64_t state) { return static_cast<uint32_t>(state); }
    static uint32_t LiveOf(uint64_t state) { return static_cast<uint32_t>(state >> 32); }
    static constexpr uint64_t kOneLive = uint64_t(1) << 32;

    bool AcquireBlock(); // under m_Mutex
    bool ResetIfDrained(int index);
    void* AllocateOverflow(size_t need, size_t size, int alignment);
    void* Finish(char* spanStart, size_t size, int alignment, int blockIndex, bool overflow);
    bool RecordOverflowBlock(void* ptr);
    void ForgetOverflowBlock(void* ptr);

    Block* m_Blocks;
    std::atomic<int> m_CurrentBlock{-1};
    std::atomic<int> m_BlocksCreated{0};
    std::atomic<int> m_OverflowCount{0};
    int m_BlockSize;
    int m_MaxBlockCount;
    Mutex m_Mutex;
    // The live overflow blocks. Their spans start before the block, so the
    // TempOverflow allocator cannot tell them by the block's address.
    void** m_OverflowBlocks = nullptr;
    int m_OverflowBlockCount = 0;
    int m_OverflowBlockCapacity = 0;
    mutable Mutex m_OverflowMutex;
    std::atomic<int> m_CurrentFrame{0};
    // Live allocations per frame, written by every allocation and free. One
    // shared counter would bounce its line between all job threads on every
    // call; each thread counts in a shard of its own line instead (a block
    // freed on another thread is taken off there), and a frame's count is the
    // sum over the shards.
    static constexpr int kFrameShardCount = 16;
    struct alignas(64) FrameShard
    {
        std::atomic<int> live[3] = {};
    };
    std::atomic<int>& FrameLiveCount(int frame);
    FrameShard m_FrameShards[kFrameShardCount];
};
