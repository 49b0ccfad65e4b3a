/*
 * Loads the memory manager and several allocators from eight threads and checks that block
 * contents, ownership and counters survive. Blocks are filled with a byte pattern when allocated
 * and compared before they are freed, so memory given to two owners shows up as a mismatch.
 * Workers started through the shared helper set up and clean up their own thread's allocators, and
 * barriers fix the moments at which blocks are all live or change owner. Mismatches are counted in
 * atomics and judged after the join. Tests that depend on the main thread's first set-up run in a
 * fresh process.
 */
#include "Runtime/Core/Allocator/BaseAllocator.h"
#include "Runtime/Core/Allocator/IphoneNewLabelAllocator.h"
#include "Runtime/Core/Allocator/KavelDefaultAllocator.h"
#include "Runtime/Core/Allocator/ThreadsafeLinearAllocator.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "TestSupport/FreshProcess.h"
#include "Runtime/Core/Threads/ThreadId.h"

#include <gtest/gtest.h>

#include <atomic>
#include <barrier>
#include <cstdint>
#include <cstring>
#include <random>
#include <thread>
#include <vector>

namespace
{
// Also the size of the barriers the workers share: each worker must arrive the same number of
// times, or the others wait forever.
constexpr int kThreads = 8;

// Makes the thread that runs the test the main thread and gives it allocators for the length of
// the test. The 0x100000 bytes passed here are the figure the first test expects to find reserved
// at its end.
class MemoryThreadTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        SetMainThreadID(GetCurrentThreadID());
        GetMemoryManager().ThreadInitialize(0x100000);
    }
    void TearDown() override
    {
        GetMemoryManager().FrameMaintenance(true);
        GetMemoryManager().ThreadCleanup();
    }
};

struct Block
{
    unsigned char* ptr;
    size_t size;
    MemLabelId label;
    unsigned char pattern;
};

// Compares each byte, so a single foreign write anywhere in the block is found. The block must
// still be allocated when this is called.
bool Holds(const Block& b)
{
    for (size_t i = 0; i < b.size; ++i)
        if (b.ptr[i] != b.pattern)
            return false;
    return true;
}

// Runs body(t) for t in [0, kThreads) on threads of their own, each with its
// allocators set up around the body, and waits for all of them.
template <class Body> void MemoryThreadTestRunThreads(const Body& body)
{
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
    {
        // The index is captured by value because the loop goes on changing it. The body can be
        // captured by reference because the joins below keep it alive until the last thread is
        // done.
        threads.emplace_back(
            [&body, t]
            {
                GetMemoryManager().ThreadInitialize(0x10000);
                body(t);
                GetMemoryManager().ThreadCleanup();
            });
    }
    for (std::thread& thread : threads)
        thread.join();
}
} // namespace

TEST_F(MemoryThreadTest, EightThreadsMixLabelsAllocationsFreesAndReallocs)
{
    // The main thread's allocators are set up once per process (a clean-up is final), so this runs where the test's
    // set-up is the first.
    ExpectInFreshProcess(
        [&]
        {
            const MemLabelId labels[] = {kMemDefault,    kMemTempAlloc, kMemTempJobAlloc, kMemNewDelete,
                                         kMemBaseObject, kMemTexture,   kMemProfiler,     kMemTempOverflow};
            const MemLabelId regular[] = {kMemDefault, kMemNewDelete, kMemBaseObject, kMemTexture, kMemProfiler};
            MemoryManager& manager = GetMemoryManager();
            std::vector<int> countsBefore;
            // Allocators may already hold allocations from start-up, so the end of the test
            // compares against these counts and not against zero.
            for (int i = 0; i < manager.GetAllocatorCount(); ++i)
                countsBefore.push_back(manager.GetAllocatorAt(i)->GetAllocationCount());

            std::atomic<int> corrupted{0};
            MemoryThreadTestRunThreads(
                [&](int t)
                {
                    // A fixed seed per thread repeats the same sequence of operations in each run;
                    // only the interleaving of the threads varies.
                    std::mt19937 random(1000 + t);
                    Block live[32];
                    int count = 0;
                    // Checks the contents while the block is still owned, frees it, then moves the
                    // last entry into the gap. With 5 live blocks, releasing index 1 copies entry
                    // 4 there and leaves 4. The order of the array is not kept.
                    auto release = [&](int index, MemLabelId as)
                    {
                        if (!Holds(live[index]))
                            corrupted.fetch_add(1);
                        FreeWithLabel(live[index].ptr, as);
                        live[index] = live[--count];
                    };
                    for (int step = 0; step < 3000; ++step)
                    {
                        const unsigned op = random() % 8;
                        // Values 0 to 3 allocate, 4 and 5 free, 6 and 7 reallocate. An empty array
                        // always allocates, which keeps the modulo by count below from dividing by
                        // zero; a full one turns 0 to 3 into frees.
                        if (count < 32 && (op < 4 || count == 0))
                        {
                            const MemLabelId label = labels[random() % 8];
                            const size_t size = 16 + random() % 4096;
                            auto* ptr = static_cast<unsigned char*>(
                                MallocWithLabel(size, 16 << (random() % 3), label, kAllocateOptionNone, "", __LINE__));
                            // Wraps to a byte: thread 2 at step 200 gives 62 + 200 = 262, stored
                            // as 6. Neighbouring threads differ by 31 at the same step.
                            const unsigned char pattern = static_cast<unsigned char>(t * 31 + step);
                            std::memset(ptr, pattern, size);
                            live[count++] = {ptr, size, label, pattern};
                        }
                        else if (op < 6)
                        {
                            const int index = static_cast<int>(random() % count);
                            // A regular block may go back under another regular label.
                            const MemLabelId as =
                                IsTempLabel(live[index].label) ? live[index].label : regular[random() % 5];
                            release(index, as);
                        }
                        else
                        {
                            Block& b = live[random() % count];
                            if (!Holds(b))
                                corrupted.fetch_add(1);
                            // The new size may be smaller or larger than the old one, so both
                            // shrinking and growing are covered.
                            const size_t size = 16 + random() % 8192;
                            b.ptr = static_cast<unsigned char*>(
                                ReallocWithLabel(b.ptr, size, 16, b.label, kAllocateOptionNone, "", __LINE__));
                            b.size = size;
                            // The pattern is written again over the whole new size, since the
                            // bytes gained by growing have no defined contents and would fail the
                            // next check.
                            std::memset(b.ptr, b.pattern, size);
                        }
                    }
                    // Everything is returned under its own label before the thread's frame
                    // maintenance and cleanup, so the counts can match afterwards.
                    while (count > 0)
                        release(count - 1, live[count - 1].label);
                    GetMemoryManager().ThreadFrameMaintenance();
                });

            EXPECT_EQ(corrupted.load(), 0);
            for (int i = 0; i < manager.GetAllocatorCount(); ++i)
            {
                BaseAllocator* allocator = manager.GetAllocatorAt(i);
                // The comparison is by allocator, so any label sharing one of these two is left
                // out as well. The temp allocator is checked through its reserved bytes below.
                if (allocator != manager.GetAllocator(kMemNewDelete) &&
                    allocator != manager.GetAllocator(kMemTempAlloc))
                {
                    EXPECT_EQ(allocator->GetAllocationCount(), countsBefore[i]) << allocator->GetName();
                }
            }
            EXPECT_EQ(manager.GetAllocator(kMemTempJobAlloc)->GetUsedBytes(), 0u);
            // Only the main thread's stack allocator is left.
            EXPECT_EQ(manager.GetAllocator(kMemTempAlloc)->GetReservedBytes(), 0x100000u);
        },
        [this] { TearDown(); });
}

TEST_F(MemoryThreadTest, TempJobAllocSurvivesExhaustionAndRevivesItsBlocks)
{
    // Needs a fresh process: see above.
    ExpectInFreshProcess(
        [&]
        {
            // The cast is unchecked and relies on this label being served by the linear allocator.
            auto* linear = static_cast<ThreadsafeLinearAllocator*>(GetMemoryManager().GetAllocator(kMemTempJobAlloc));
            // Each round 8 threads hold 40 blocks of 64 KiB at once: 20 MiB, more than
            // the 64 blocks of 256 KiB can hold, so part of it overflows.
            constexpr int kRounds = 4;
            constexpr int kHeld = 40;
            constexpr size_t kSize = 64 * 1024;
            // Used twice a round: once when all blocks are held and once when all are freed.
            std::barrier sync(kThreads);
            std::atomic<int> overflowed{0};
            std::atomic<int> corrupted{0};
            MemoryThreadTestRunThreads(
                [&](int t)
                {
                    for (int round = 0; round < kRounds; ++round)
                    {
                        unsigned char* held[kHeld];
                        // Rounds stay below 16, so each pair of thread and round has its own
                        // value; the largest is 7 * 16 + 3 = 115.
                        const unsigned char pattern = static_cast<unsigned char>(t * 16 + round);
                        for (unsigned char*& ptr : held)
                        {
                            ptr = static_cast<unsigned char*>(
                                MallocWithLabel(kSize, 16, kMemTempJobAlloc, kAllocateOptionNone, "", __LINE__));
                            uint64_t tag;
                            // The 8 bytes in front of the block carry its tag, and bit 0x100 marks
                            // a block that overflowed. It is read while the block is live, as the
                            // free gives up that memory.
                            std::memcpy(&tag, ptr - 8, sizeof(tag));
                            if (tag & 0x100)
                                overflowed.fetch_add(1, std::memory_order_relaxed);
                            std::memset(ptr, pattern, kSize);
                        }
                        sync.arrive_and_wait(); // everything is live at once here
                        for (unsigned char* ptr : held)
                        {
                            // Looks at the first and last byte of each 4 KiB step, 32 bytes out of
                            // 65536. The last index is 61440 + 4095 = 65535, still inside the
                            // block.
                            for (size_t i = 0; i < kSize; i += 4096)
                                if (ptr[i] != pattern || ptr[i + 4095] != pattern)
                                {
                                    corrupted.fetch_add(1, std::memory_order_relaxed);
                                    // Leaves the scan only, so a damaged block is counted once and
                                    // still freed.
                                    break;
                                }
                            FreeWithLabel(ptr, kMemTempJobAlloc);
                        }
                        // No thread starts the next round before all have freed, so each round
                        // begins with drained blocks.
                        sync.arrive_and_wait();
                    }
                });

            EXPECT_EQ(corrupted.load(), 0);
            // Proves the load really went past the blocks. By size alone they hold 256 of the 320
            // allocations in a round, so at least 64 must overflow.
            EXPECT_GT(overflowed.load(), 0);
            // The total after four rounds is still 64, so later rounds reused the blocks of the
            // first.
            EXPECT_EQ(linear->GetBlocksCreated(), 64);
            EXPECT_EQ(linear->GetOverflowCount(), 0);
            EXPECT_EQ(linear->GetUsedBytes(), 0u);
            // Drained blocks serve again.
            void* ptr = MallocWithLabel(kSize, 16, kMemTempJobAlloc, kAllocateOptionNone, "", __LINE__);
            uint64_t tag;
            std::memcpy(&tag, static_cast<char*>(ptr) - 8, sizeof(tag));
            EXPECT_EQ(tag & 0x100, 0u);
            EXPECT_GE(linear->GetCurrentBlock(), 0);
            FreeWithLabel(ptr, kMemTempJobAlloc);
        },
        [this] { TearDown(); });
}

namespace
{
// Eight threads allocate, hand blocks to their neighbour (who frees them from
// its own cache), and free, while each asks Contains about blocks it holds and
// about foreign memory: the map is read without the lock while other threads
// add and unlink its nodes.
template <class Allocator> void ChurnAcrossThreads(Allocator& allocator)
{
    constexpr int kRounds = 300;
    constexpr int kPerRound = 48;
    // One inbox per thread, without a lock: the previous thread fills it before the first barrier
    // of a round, and its owner reads it between the two barriers.
    std::vector<std::vector<Block>> handed(kThreads);
    std::barrier sync(kThreads);
    std::atomic<int> wrong{0};
    MemoryThreadTestRunThreads(
        [&](int t)
        {
            std::mt19937 random(static_cast<unsigned>(t) + 11);
            std::vector<Block> mine;
            // Comes straight from malloc, so the allocator under test must deny owning it.
            void* foreign = std::malloc(48);
            for (int round = 0; round < kRounds; ++round)
            {
                for (int i = 0; i < kPerRound; ++i)
                {
                    // Sizes run from 1 to 256, and every eighth block may reach 2000. Zero is
                    // never requested.
                    const size_t size = 1 + random() % (i % 8 == 0 ? 2000 : 256);
                    const unsigned char pattern = static_cast<unsigned char>(random());
                    unsigned char* ptr = static_cast<unsigned char*>(allocator.Allocate(size, 16));
                    std::memset(ptr, pattern, size);
                    mine.push_back({ptr, size, kMemDefault, pattern});
                }
                for (const Block& b : mine)
                    if (!allocator.Contains(b.ptr) || !Holds(b))
                        wrong.fetch_add(1);
                if (allocator.Contains(foreign))
                    wrong.fetch_add(1);
                // Half goes to the next thread, half is freed here.
                std::vector<Block>& out = handed[static_cast<size_t>((t + 1) % kThreads)];
                // The first 24 of 48 blocks change owner here, and thread 7 hands to thread 0. The
                // assignment replaces last round's entries, which the receiver has already freed.
                out.assign(mine.begin(), mine.begin() + kPerRound / 2);
                for (size_t i = kPerRound / 2; i < mine.size(); ++i)
                    allocator.Deallocate(mine[i].ptr);
                // These blocks are now freed or belong to the neighbour; keeping them listed would
                // check and free them again next round.
                mine.clear();
                sync.arrive_and_wait();
                for (const Block& b : handed[static_cast<size_t>(t)])
                {
                    if (!Holds(b))
                        wrong.fetch_add(1);
                    // The freeing thread did not allocate this block, yet the allocator must
                    // recognise and take it.
                    EXPECT_TRUE(allocator.TryDeallocate(b.ptr));
                }
                // Without this wait a fast thread could refill its neighbour's inbox while the
                // neighbour is still walking through it.
                sync.arrive_and_wait();
            }
            std::free(foreign);
            // Threads that end hand their cached blocks back as well.
            if (t % 2 == 0)
                allocator.DetachThread();
        });
    EXPECT_EQ(wrong.load(), 0);
}
} // namespace

TEST_F(MemoryThreadTest, DefaultAllocatorCachesAndStatisticsAcrossEightThreads)
{
    KavelDefaultAllocator<LowLevelAllocator> allocator("stress");
    ChurnAcrossThreads(allocator);
    EXPECT_EQ(allocator.GetUsedBytes(), 0u);
    EXPECT_EQ(allocator.GetAllocationCount(), 0);
    EXPECT_EQ(allocator.GetReservedBytes(), 0u);
    // Every thread has ended: no cached block keeps a map node.
    EXPECT_EQ(allocator.GetOverheadBytes(), 0u);
    // The peak outlives the frees, which shows that the zeros above come from returned memory and
    // not from missing statistics.
    EXPECT_GT(allocator.GetPeakUsedBytes(), 0u);
}

TEST_F(MemoryThreadTest, AllocatorDestroyedWhileThreadsStillKeepTheirCachesFreesThemOnce)
{
    // The two barriers order the steps: the block is in the worker's cache before the delete, and
    // the worker goes on only once the delete has finished.
    std::barrier ready(2);
    std::barrier destroyed(2);
    auto* allocator = new KavelDefaultAllocator<LowLevelAllocator>("short-lived");
    std::thread worker(
        [&]
        {
            void* block = allocator->Allocate(64, 16);
            allocator->Deallocate(block); // now in this thread's cache
            ready.arrive_and_wait();
            destroyed.arrive_and_wait();
            // A new allocator, quite possibly at the same address, is not
            // served from the old one's cache.
            KavelDefaultAllocator<LowLevelAllocator> next("next");
            void* fresh = next.Allocate(64, 16);
            EXPECT_TRUE(next.Contains(fresh));
            next.Deallocate(fresh);
            EXPECT_EQ(next.GetOverheadBytes(), 0u);
        });
    ready.arrive_and_wait();
    delete allocator;
    destroyed.arrive_and_wait();
    // The worker ends after the old allocator is gone, so its thread-end cleanup must not hand
    // that allocator's cached block back a second time.
    worker.join();
}

TEST_F(MemoryThreadTest, NewDeleteRegistryAcrossEightThreads)
{
    // Runs the same exchange against the second allocator type; only contents, ownership answers
    // and frees are checked, not its counters.
    IphoneNewLabelAllocator allocator;
    ChurnAcrossThreads(allocator);
}
