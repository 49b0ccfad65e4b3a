/*
 * Pins down how the engine's allocators lay out, count, move and give back memory. The default and
 * dynamic heap tests build allocators directly on a low-level allocator, while the stack,
 * thread-local and linear tests need the fixture, because their overflow goes to memory-manager
 * labels. Most checks read the bytes in front of a block through the small helpers here, or
 * compare exact statistics before and after a step. A common pattern is to fill a block, move it
 * or make a request fail, and then check that contents, ownership and counts are what they should
 * be. Tests that depend on the thread's first set-up run in a fresh process.
 */
#include "Runtime/Core/Allocator/DynamicHeapAllocator.h"
#include "Runtime/Core/Allocator/IphoneNewLabelAllocator.h"
#include "Runtime/Core/Allocator/KavelDefaultAllocatorImpl.h"
#include "Runtime/Core/Allocator/StackAllocator.h"
#include "Runtime/Core/Allocator/TLSAllocator.h"
#include "Runtime/Core/Allocator/ThreadsafeLinearAllocator.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "TestSupport/FreshProcess.h"
#include "Runtime/Core/Tests/LogCapture.h"
#include "Runtime/Core/Threads/ThreadId.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <random>
#include <set>
#include <sys/mman.h>
#include <thread>
#include <vector>

namespace
{
// 2^50 bytes, or 1125899906842624 as the log lines spell it: small enough to pass the size
// arithmetic, but too large to be served, so it reaches the out-of-memory paths.
constexpr size_t kImpossibleSize = size_t(1) << 50;

// The allocators that overflow into labels need the memory manager set up.
class AllocatorTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        SetMainThreadID(GetCurrentThreadID());
        GetMemoryManager().ThreadInitialize(0x100000);
    }
    void TearDown() override
    {
        // Frame maintenance comes before the clean-up, while the thread's allocators still exist.
        GetMemoryManager().FrameMaintenance(false);
        GetMemoryManager().ThreadCleanup();
    }
};

void Fill(void* ptr, size_t size, unsigned char value)
{
    std::memset(ptr, value, size);
}

bool Holds(const void* ptr, size_t size, unsigned char value)
{
    // An empty range holds any value. The header check relies on this: with a padding of 4 there
    // are no 0xAA bytes, only the length.
    const unsigned char* bytes = static_cast<const unsigned char*>(ptr);
    return std::all_of(bytes, bytes + size, [value](unsigned char b) { return b == value; });
}

uint64_t ReadU64(const void* at)
{
    // Copying the bytes avoids both an aliasing problem and any demand on the address's alignment.
    uint64_t value;
    std::memcpy(&value, at, sizeof(value));
    return value;
}

uint32_t ReadU32(const void* at)
{
    uint32_t value;
    std::memcpy(&value, at, sizeof(value));
    return value;
}

// Checks the system-block header in front of user: 0xAA padding, its u32
// length before the header, and the header itself. Answers the padding.
size_t ExpectSystemBlockHeader(const void* user, size_t size, size_t alignment)
{
    const unsigned char* bytes = static_cast<const unsigned char*>(user);
    // The 8 bytes before the user pointer hold the size shifted left by one, with the low bit set
    // when there is padding: 100 bytes with padding read as 201.
    const uint64_t header = ReadU64(bytes - 8);
    EXPECT_EQ(header >> 1, size);
    size_t padding = 0;
    if (header & 1)
    {
        // The length takes the last 4 bytes of the padding, so a padding is never shorter than 4,
        // and only the first padding - 4 bytes carry 0xAA.
        padding = ReadU32(bytes - 12);
        EXPECT_GE(padding, 4u);
        EXPECT_LT(padding, alignment);
        EXPECT_TRUE(Holds(bytes - 8 - padding, padding - 4, 0xAA));
    }
    // Steps back over header and padding to the start of the system block, then works the padding
    // out afresh. If raw is 16 past a multiple of 64, then raw + 8 is 24 past it, and alignment 64
    // needs 40 bytes: 24 + 40 = 64.
    const uintptr_t raw = reinterpret_cast<uintptr_t>(bytes - 8 - padding);
    EXPECT_EQ(padding, (alignment - 1) & (0 - (raw + 8)));
    return padding;
}
} // namespace

// --- KavelDefaultAllocator -------------------------------------------------

TEST(KavelDefaultAllocator, BlockHeaderPaddingAndStatistics)
{
    KavelDefaultAllocator<LowLevelAllocator> allocator("test");
    struct Case
    {
        size_t size;
        int alignment;
    };
    const Case cases[] = {{1, 16}, {100, 16}, {100, 32}, {7, 64}, {4000, 128}, {10, 256}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "size " << c.size << " align " << c.alignment);
        void* ptr = allocator.Allocate(c.size, c.alignment);
        ASSERT_NE(ptr, nullptr);
        EXPECT_EQ(reinterpret_cast<uintptr_t>(ptr) % c.alignment, 0u);
        const size_t padding = ExpectSystemBlockHeader(ptr, c.size, c.alignment);
        // Holds only where the system block itself starts on a multiple of 16, hence the test on
        // the raw address: the 8-byte header then leaves 8 bytes to the next multiple.
        if (c.alignment == 16 && (reinterpret_cast<uintptr_t>(ptr) - 8 - padding) % 16 == 0)
        {
            EXPECT_EQ(padding, 8u); // a 16-aligned system heap always needs 8 bytes
        }
        // With one block live at a time the statistics can be exact. For 100 bytes: used 100,
        // reserved 123 and overhead 2487. The map's nodes count as overhead but not as reserved,
        // and the 23 is the same whatever the alignment.
        EXPECT_EQ(allocator.GetBlockSize(ptr), c.size);
        EXPECT_TRUE(allocator.Contains(ptr));
        EXPECT_EQ(allocator.GetUsedBytes(), c.size);
        EXPECT_EQ(allocator.GetAllocationCount(), 1);
        // 23 bytes per block, plus the address map's four nodes.
        EXPECT_EQ(allocator.GetOverheadBytes(), 23u + 1032 + 1032 + 264 + 136);
        EXPECT_EQ(allocator.GetReservedBytes(), c.size + 23);
        allocator.Deallocate(ptr);
        EXPECT_EQ(allocator.GetUsedBytes(), 0u);
        EXPECT_EQ(allocator.GetOverheadBytes(), 0u);
        EXPECT_EQ(allocator.GetReservedBytes(), 0u);
        EXPECT_EQ(allocator.GetAllocationCount(), 0);
    }
    // The peak outlives the frees. Blocks were never live together, so it is the largest single
    // size, not a sum.
    EXPECT_EQ(allocator.GetPeakUsedBytes(), 4000u);
}

TEST(KavelDefaultAllocator, ContainsOnlyItsOwnLiveBlocks)
{
    KavelDefaultAllocator<LowLevelAllocator> allocator("test");
    std::vector<char*> blocks;
    for (int i = 0; i < 200; ++i)
        blocks.push_back(static_cast<char*>(allocator.Allocate(16 + i * 8, 16)));
    void* foreign = std::malloc(64);
    int onStack = 0;
    // 200 live blocks of 16 to 1608 bytes: a look-up has to match the exact start of a block, not
    // merely fall near one.
    for (char* block : blocks)
    {
        EXPECT_TRUE(allocator.Contains(block));
        EXPECT_FALSE(allocator.Contains(block + 16)); // interior
    }
    EXPECT_FALSE(allocator.Contains(foreign));
    EXPECT_FALSE(allocator.Contains(&onStack));
    // Freeing every second block checks that taking one address out of the map leaves its
    // neighbours registered.
    for (size_t i = 0; i < blocks.size(); i += 2)
        allocator.Deallocate(blocks[i]);
    for (size_t i = 0; i < blocks.size(); ++i)
        EXPECT_EQ(allocator.Contains(blocks[i]), i % 2 == 1);
    for (size_t i = 1; i < blocks.size(); i += 2)
        allocator.Deallocate(blocks[i]);
    // Zero overhead shows that the map gave its nodes back too, not just the blocks.
    EXPECT_EQ(allocator.GetOverheadBytes(), 0u);
    std::free(foreign);
}

// A thread remembers the map leaves it looked up last; once blocks leave the
// map (and their leaves with them, to be reused for other stretches) a
// look-up through a remembered leaf must not answer for the old stretch.
TEST(KavelDefaultAllocator, ContainsStaysExactAfterItsMapLeavesAreReused)
{
    KavelDefaultAllocator<LowLevelAllocator> allocator("test");
    std::vector<char*> first;
    for (int i = 0; i < 300; ++i)
        first.push_back(static_cast<char*>(allocator.Allocate(3000 + i * 16, 16)));
    // These look-ups are more than a check: they make the thread remember leaves that the frees
    // below will empty.
    for (char* block : first)
        ASSERT_TRUE(allocator.Contains(block));
    for (char* block : first)
        allocator.Deallocate(block);
    // Spread over other stretches, so that emptied leaves are taken again.
    std::vector<char*> second;
    for (int i = 0; i < 300; ++i)
        second.push_back(static_cast<char*>(allocator.Allocate(100000 + i * 4096, 16)));
    // The system may hand an old address out again, so the expected answer for a block of the
    // first batch is whether the second batch now owns that address, not simply false.
    const std::set<char*> live(second.begin(), second.end());
    for (char* block : first)
        EXPECT_EQ(allocator.Contains(block), live.count(block) == 1);
    for (char* block : second)
        allocator.Deallocate(block);
    EXPECT_EQ(allocator.GetOverheadBytes(), 0u);
}

TEST(KavelDefaultAllocator, ReallocateMovesDataAcrossPaddingsAndFailsCleanly)
{
    KavelDefaultAllocator<LowLevelAllocator> allocator("test");
    struct Step
    {
        size_t size;
        int alignment;
    };
    // Each step changes the alignment and so, usually, the padding.
    const Step steps[] = {{100, 16}, {5000, 64}, {60, 256}, {200000, 32}, {24, 16}, {3000, 128}};
    // The first step reallocates a null pointer, which has to act as a plain allocation; `kept` is
    // 0, so no contents are compared.
    char* ptr = nullptr;
    size_t kept = 0;
    for (const Step& s : steps)
    {
        SCOPED_TRACE(testing::Message() << "to " << s.size << " align " << s.alignment);
        char* next = static_cast<char*>(allocator.Reallocate(ptr, s.size, s.alignment));
        ASSERT_NE(next, nullptr);
        EXPECT_EQ(reinterpret_cast<uintptr_t>(next) % s.alignment, 0u);
        ExpectSystemBlockHeader(next, s.size, s.alignment);
        // Only the smaller of the old and new sizes survives a move: from 5000 to 60 bytes, 60 are
        // compared. The values i * 7 differ between neighbouring bytes, so data left shifted by a
        // changed padding would be noticed.
        const size_t checked = std::min(kept, s.size);
        for (size_t i = 0; i < checked; ++i)
            ASSERT_EQ(static_cast<unsigned char>(next[i]), static_cast<unsigned char>(i * 7)) << i;
        for (size_t i = 0; i < s.size; ++i)
            next[i] = static_cast<char>(i * 7);
        // The block may also stay where it is, and its old address is then still live.
        if (next != ptr && ptr != nullptr)
        {
            EXPECT_FALSE(allocator.Contains(ptr));
        }
        EXPECT_TRUE(allocator.Contains(next));
        EXPECT_EQ(allocator.GetUsedBytes(), s.size);
        ptr = next;
        kept = s.size;
    }

    // A failed reallocation must leave the old block registered, with its size, statistics and
    // contents. The last step left 3000 bytes, so the last byte is 2999 * 7 cut to 8 bits, which
    // is 1.
    EXPECT_EQ(allocator.Reallocate(ptr, kImpossibleSize, 16), nullptr);
    EXPECT_TRUE(allocator.Contains(ptr));
    EXPECT_EQ(allocator.GetBlockSize(ptr), kept);
    EXPECT_EQ(allocator.GetUsedBytes(), kept);
    EXPECT_EQ(static_cast<unsigned char>(ptr[kept - 1]), static_cast<unsigned char>((kept - 1) * 7));
    allocator.Deallocate(ptr);
    EXPECT_EQ(allocator.GetAllocationCount(), 0);
}

TEST(KavelDefaultAllocator, FreedSmallBlocksComeBackAndEveryAllocatorKeepsExactStatistics)
{
    // More allocators than a thread keeps caches for: the later ones count in
    // their shared totals, and all of them answer the same.
    std::vector<std::unique_ptr<KavelDefaultAllocator<LowLevelAllocator>>> allocators;
    // All twelve stay alive together, so that they compete for the thread's caches instead of
    // following one another in the same one.
    for (int i = 0; i < 12; ++i)
        allocators.push_back(std::make_unique<KavelDefaultAllocator<LowLevelAllocator>>("many"));
    for (auto& allocator : allocators)
    {
        void* small = allocator->Allocate(40, 16);
        void* large = allocator->Allocate(1000, 16);
        EXPECT_EQ(allocator->GetUsedBytes(), 1040u);
        EXPECT_EQ(allocator->GetAllocationCount(), 2);
        // The freed 40 bytes must stop counting as live at once, even if the allocator holds on to
        // the memory.
        allocator->Deallocate(small);
        EXPECT_FALSE(allocator->Contains(small));
        // A block of the same size class may come back; it is live again.
        void* again = allocator->Allocate(33, 16);
        EXPECT_TRUE(allocator->Contains(again));
        EXPECT_EQ(allocator->GetBlockSize(again), 33u);
        // 1000 + 33: the size asked for now counts, not the 40 bytes the block may have had
        // before. The peak stays at 1040, since 1033 does not pass it.
        EXPECT_EQ(allocator->GetUsedBytes(), 1033u);
        EXPECT_EQ(allocator->GetPeakUsedBytes(), 1040u);
        allocator->Deallocate(again);
        allocator->Deallocate(large);
        EXPECT_EQ(allocator->GetUsedBytes(), 0u);
        EXPECT_EQ(allocator->GetAllocationCount(), 0);
        EXPECT_EQ(allocator->GetReservedBytes(), 0u);
        EXPECT_EQ(allocator->GetOverheadBytes(), 0u);
    }
}

TEST(KavelDefaultAllocator, BlocksTakenAheadForAnEmptyBinCountOnlyOnceHandedOut)
{
    KavelDefaultAllocator<LowLevelAllocator> allocator("ahead");
    // The first request of a size class may bring in several blocks; only the one handed out may
    // show in the statistics.
    void* first = allocator.Allocate(40, 16);
    EXPECT_EQ(allocator.GetUsedBytes(), 40u);
    EXPECT_EQ(allocator.GetAllocationCount(), 1);
    // Past any number of blocks taken at once: each is live, distinct and exact.
    std::set<void*> blocks{first};
    size_t total = 40;
    for (size_t i = 1; i < 100; ++i)
    {
        // Sizes run from 33 to 48, so one size class is drawn on again and again with differing
        // exact sizes. With the first 40 bytes the total comes to 4033.
        const size_t size = 33 + i % 16;
        void* block = allocator.Allocate(size, 16);
        EXPECT_TRUE(allocator.Contains(block));
        EXPECT_EQ(allocator.GetBlockSize(block), size);
        blocks.insert(block);
        total += size;
    }
    // The set drops duplicates, so 100 entries prove that no address was handed out twice.
    EXPECT_EQ(blocks.size(), 100u);
    EXPECT_EQ(allocator.GetUsedBytes(), total);
    EXPECT_EQ(allocator.GetAllocationCount(), 100);
    for (void* block : blocks)
        allocator.Deallocate(block);
    EXPECT_EQ(allocator.GetUsedBytes(), 0u);
    EXPECT_EQ(allocator.GetAllocationCount(), 0);
    EXPECT_EQ(allocator.GetPeakUsedBytes(), total);
    // Blocks taken ahead but not in use must not show up as reserved or overhead either.
    EXPECT_EQ(allocator.GetReservedBytes(), 0u);
    EXPECT_EQ(allocator.GetOverheadBytes(), 0u);
}

namespace
{
// Hands out blocks in chosen 4 GiB windows of one large reservation, to put
// the default allocator's address map across many windows.
struct WindowedLowLevelAllocator
{
    // 4 GiB, so that each window has its own value in the upper 32 bits of an address.
    static constexpr size_t kWindow = size_t(1) << 32;
    static constexpr size_t kUsable = 1 << 20;
    static constexpr int kWindows = 8;

    static bool Reserve()
    {
        // Eight windows plus two spare: rounding the base up costs less than one window, so the
        // eight always fit. The 40 GiB are address space only, as nothing is accessible or
        // reserved in swap yet.
        const size_t span = (kWindows + 2) * kWindow;
        void* region = mmap(nullptr, span, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
        if (region == MAP_FAILED)
            return false;
        s_Region = static_cast<char*>(region);
        s_Span = span;
        // Rounds up to a multiple of 4 GiB, so a window's offset never carries into the upper half
        // of the address.
        s_Base = reinterpret_cast<char*>((reinterpret_cast<uintptr_t>(region) + kWindow - 1) & ~(kWindow - 1));
        // Opens only the first 1 MiB of each window; an access beyond that faults.
        for (int w = 0; w < kWindows; ++w)
            if (mprotect(s_Base + w * kWindow, kUsable, PROT_READ | PROT_WRITE) != 0)
                return false;
        return true;
    }
    static void Release() { munmap(s_Region, s_Span); }
    static bool Owns(const void* ptr)
    {
        // Tests the whole reservation, including the part in front of the aligned base.
        return static_cast<const char*>(ptr) >= s_Region && static_cast<const char*>(ptr) < s_Region + s_Span;
    }

    static void* Malloc(size_t size)
    {
        // A bump pointer per window, in steps of 16 so that blocks keep a system heap's alignment.
        // Space is not taken back and no limit is tested: what is asked of one window must stay
        // within kUsable in total.
        char* ptr = s_Base + s_Window * kWindow + s_Offset[s_Window];
        s_Offset[s_Window] += (size + 15) & ~size_t(15);
        return ptr;
    }
    // Moving a block is not supported here; the function exists so that the whole template
    // compiles.
    static void* Realloc(void*, size_t) { return nullptr; }
    static void Free(void* ptr)
    {
        // Blocks inside the reservation are simply dropped, since unmapping it takes them all.
        // Anything else came from Calloc and belongs to the C heap.
        if (!Owns(ptr))
            std::free(ptr); // a map node
    }
    static void* Calloc(size_t count, size_t size) { return std::calloc(count, size); }

    static inline char* s_Region = nullptr;
    static inline size_t s_Span = 0;
    static inline char* s_Base = nullptr;
    // The window the next Malloc draws from. A test sets it before each allocation.
    static inline int s_Window = 0;
    static inline size_t s_Offset[kWindows] = {};
};
} // namespace

// An explicit instantiation compiles every member of the template against this low-level
// allocator, including those the test below does not call.
template class KavelDefaultAllocator<WindowedLowLevelAllocator>;

TEST(KavelDefaultAllocator, AddressesInAnyNumberOfWindowsAreRegisteredAndFreed)
{
    ASSERT_TRUE(WindowedLowLevelAllocator::Reserve());
    {
        // The inner scope ends the allocator's life before Release unmaps the memory its blocks
        // lie in.
        KavelDefaultAllocator<WindowedLowLevelAllocator> allocator("windows");
        std::vector<void*> blocks;
        // The second round registers addresses in windows that the first one has emptied.
        for (int round = 0; round < 2; ++round)
        {
            for (int w = 0; w < WindowedLowLevelAllocator::kWindows; ++w)
            {
                WindowedLowLevelAllocator::s_Window = w;
                void* ptr = allocator.Allocate(64, 16);
                ASSERT_NE(ptr, nullptr);
                // Comparing the upper 32 bits confirms that the block really lies in window w,
                // without which the test would prove nothing about many windows.
                EXPECT_EQ(reinterpret_cast<uintptr_t>(ptr) >> 32,
                          reinterpret_cast<uintptr_t>(WindowedLowLevelAllocator::s_Base + w * (size_t(1) << 32)) >> 32);
                blocks.push_back(ptr);
            }
            // Looked up only after all eight are registered, so a window added later must not hide
            // an earlier one.
            for (void* ptr : blocks)
                EXPECT_TRUE(allocator.Contains(ptr));
            EXPECT_EQ(allocator.GetAllocationCount(), WindowedLowLevelAllocator::kWindows);
            // Free from the last window back: every block is found again.
            for (auto it = blocks.rbegin(); it != blocks.rend(); ++it)
            {
                EXPECT_TRUE(allocator.TryDeallocate(*it));
                EXPECT_FALSE(allocator.Contains(*it));
            }
            blocks.clear();
            EXPECT_EQ(allocator.GetAllocationCount(), 0);
            EXPECT_EQ(allocator.GetUsedBytes(), 0u);
        }
    }
    WindowedLowLevelAllocator::Release();
}

// --- DynamicHeapAllocator --------------------------------------------------

TEST(DynamicHeapAllocator, SmallRequestsUsePoolsThatGoBackWhenEmptyAndLargeOnesHaveHeaders)
{
    constexpr size_t kPool = 64 * 1024;
    DynamicHeapAllocator<LowLevelAllocator> heap(kPool, 0, true, "heap");

    // A request as large as a pool cannot come from one, so it gets its own system block with the
    // same header as the default allocator's. It counts as reserved with its plain size, without
    // header or padding.
    void* large = heap.Allocate(kPool, 16);
    ASSERT_NE(large, nullptr);
    EXPECT_EQ(heap.GetLargeAllocationCount(), 1);
    EXPECT_EQ(heap.GetPoolCount(), 0);
    ExpectSystemBlockHeader(large, kPool, 16);
    EXPECT_EQ(heap.GetBlockSize(large), kPool);
    EXPECT_EQ(heap.GetReservedBytes(), kPool);

    // Below a quarter of the pool size: pools, a new one when all are full.
    std::vector<void*> small;
    // 10000 is below a quarter of the pool, 16384. At most six such blocks fit in 65536 bytes, so
    // a second pool must appear by the seventh; the limit of 20 ends the loop if it never does.
    while (heap.GetPoolCount() < 2)
    {
        void* ptr = heap.Allocate(10000, 16);
        ASSERT_NE(ptr, nullptr);
        EXPECT_EQ(reinterpret_cast<uintptr_t>(ptr) % 16, 0u);
        EXPECT_GE(heap.GetBlockSize(ptr), 10000u);
        small.push_back(ptr);
        ASSERT_LT(small.size(), 20u);
    }
    EXPECT_EQ(heap.GetLargeAllocationCount(), 1);
    // The large block plus two pools, each counted whole however little of it is in use.
    EXPECT_EQ(heap.GetReservedBytes(), kPool + 2 * kPool);
    EXPECT_TRUE(heap.CheckIntegrity());

    // Freeing a pool's last allocation gives its memory back.
    void* last = small.back();
    small.pop_back();
    heap.Deallocate(last);
    EXPECT_EQ(heap.GetPoolCount(), 1);
    EXPECT_EQ(heap.GetReservedBytes(), kPool + kPool);
    for (void* ptr : small)
        EXPECT_TRUE(heap.TryDeallocate(ptr));
    EXPECT_EQ(heap.GetPoolCount(), 0);
    heap.Deallocate(large);
    EXPECT_EQ(heap.GetReservedBytes(), 0u);
    EXPECT_EQ(heap.GetUsedBytes(), 0u);
    EXPECT_EQ(heap.GetOverheadBytes(), 0u);
    EXPECT_EQ(heap.GetAllocationCount(), 0);
    int foreign = 0;
    // An address the heap does not own is reported by the return value, and nothing is freed.
    EXPECT_FALSE(heap.TryDeallocate(&foreign));

    // Between a quarter and the whole pool size with no pool to try: large.
    void* medium = heap.Allocate(kPool / 2, 16);
    EXPECT_EQ(heap.GetLargeAllocationCount(), 1);
    heap.Deallocate(medium);
}

// Small freed blocks rest in their pool for requests of their size; they
// count as freed, never keep a pool alive, and go back to TLSF before the
// heap would make a pool or a large block for a request.
TEST(DynamicHeapAllocator, FreedSmallBlocksRestInTheirPoolUntilTlsfNeedsThem)
{
    constexpr size_t kPool = 64 * 1024;
    DynamicHeapAllocator<LowLevelAllocator> heap(kPool, 0, true, "heap");
    // One small live block keeps the pool in place while all others are freed, so what follows can
    // only be about resting blocks.
    void* anchor = heap.Allocate(16, 16);
    ASSERT_NE(anchor, nullptr);
    // Measured rather than assumed, because a pool block may be larger than the request.
    const size_t anchorBytes = heap.GetUsedBytes();

    // One block of each size from 32 to 2000 bytes: 43 KiB of the pool.
    std::vector<void*> blocks;
    for (size_t size = 32; size <= 2000; size += 48)
        blocks.push_back(heap.Allocate(size, 16));
    ASSERT_EQ(heap.GetPoolCount(), 1);
    for (void* ptr : blocks)
        heap.Deallocate(ptr);
    // Resting blocks count as freed: only the anchor remains in the statistics.
    EXPECT_EQ(heap.GetAllocationCount(), 1);
    EXPECT_EQ(heap.GetUsedBytes(), anchorBytes);

    // The same sizes again: the same blocks, with exact statistics.
    size_t used = anchorBytes;
    size_t i = 0;
    for (size_t size = 32; size <= 2000; size += 48, ++i)
    {
        void* again = heap.Allocate(size, 16);
        // Each size has just one resting block here, so the very same address must come back.
        EXPECT_EQ(again, blocks[i]) << size;
        used += heap.GetBlockSize(again);
        // The usable size is the request rounded up to 16. The sizes tried, 32, 80, 128 and so on,
        // are multiples already, so nothing is added.
        EXPECT_EQ(heap.GetBlockSize(again), (size + 15) / 16 * 16);
    }
    EXPECT_EQ(heap.GetUsedBytes(), used);
    for (void* ptr : blocks)
        heap.Deallocate(ptr);

    // A different alignment is not served from them.
    void* aligned = heap.Allocate(32, 64);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(aligned) % 64, 0u);
    heap.Deallocate(aligned);

    // A request that fits only once the resting blocks are merged again is
    // still served by the same pool, from where they were.
    void* big = heap.Allocate(kPool / 4 - 16, 16);
    ASSERT_NE(big, nullptr);
    EXPECT_LE(big, *std::max_element(blocks.begin(), blocks.end()));
    EXPECT_EQ(heap.GetPoolCount(), 1);
    EXPECT_EQ(heap.GetLargeAllocationCount(), 0);
    EXPECT_TRUE(heap.CheckIntegrity());
    heap.Deallocate(big);

    // Resting blocks do not keep their pool: it goes with its last live block.
    for (size_t size = 32; size <= 2000; size += 48)
        heap.Deallocate(heap.Allocate(size, 16));
    // The loop above left blocks resting again. Freeing the anchor ends the pool's last live
    // allocation, and the pool must go with them still in it.
    heap.Deallocate(anchor);
    EXPECT_EQ(heap.GetPoolCount(), 0);
    EXPECT_EQ(heap.GetReservedBytes(), 0u);
    EXPECT_EQ(heap.GetUsedBytes(), 0u);
    EXPECT_EQ(heap.GetAllocationCount(), 0);
}

// Threads sharing a locked heap, with pools made and given back all the
// time: no block is handed out twice and the statistics come back to zero.
TEST(DynamicHeapAllocator, LockedHeapServesThreadsAtOnce)
{
    DynamicHeapAllocator<LowLevelAllocator> heap(64 * 1024, 0, true, "heap");
    constexpr int kThreads = 4;
    // Threads count their failures here and the main thread judges the sum once, after joining.
    std::atomic<int> damaged{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
    {
        threads.emplace_back([&heap, &damaged, t] {
            // A fixed seed per thread makes its choices repeatable, though not how the threads
            // interleave.
            std::mt19937 random(static_cast<uint32_t>(t) + 1);
            std::vector<std::pair<void*, size_t>> live;
            // Each thread has its own fill byte, 0x40 to 0x43, so a block shared by two threads
            // shows the other's mark.
            const unsigned char mark = static_cast<unsigned char>(0x40 + t);
            for (int i = 0; i < 3000; ++i)
            {
                // Allocates about two times in three until 24 blocks are live. Four threads with
                // up to 24 blocks of at most 4096 bytes reach 384 KiB, far beyond one 64 KiB pool,
                // so pools keep coming and going.
                if (live.size() < 24 && (live.empty() || random() % 3 != 0))
                {
                    const size_t size = 16 + random() % 4081;
                    void* ptr = heap.Allocate(size, 16);
                    if (ptr == nullptr)
                    {
                        ++damaged;
                        continue;
                    }
                    Fill(ptr, size, mark);
                    live.emplace_back(ptr, size);
                    continue;
                }
                const size_t at = random() % live.size();
                // Checked before the free: afterwards the memory may belong to another thread.
                if (!Holds(live[at].first, live[at].second, mark))
                    ++damaged;
                heap.Deallocate(live[at].first);
                // The last entry fills the gap, which is cheap and keeps the list dense; its order
                // does not matter.
                live[at] = live.back();
                live.pop_back();
            }
            // Frees what the random steps left over, without which the zero counts after the join
            // could not hold.
            for (const auto& [ptr, size] : live)
            {
                if (!Holds(ptr, size, mark))
                    ++damaged;
                heap.Deallocate(ptr);
            }
        });
    }
    // Joining comes first: the statistics are exact only once no thread is working on the heap.
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(damaged.load(), 0);
    EXPECT_EQ(heap.GetAllocationCount(), 0);
    EXPECT_EQ(heap.GetUsedBytes(), 0u);
    EXPECT_EQ(heap.GetPoolCount(), 0);
    EXPECT_TRUE(heap.CheckIntegrity());
}

TEST(DynamicHeapAllocator, PoolsTooSmallForTlsfAreRefused)
{
    struct Case
    {
        size_t poolSize;
        int pools;
    };
    // 100 bytes are below a quarter of each pool size, so a pool is tried every time. Where it is
    // refused, the request must still succeed as a large block, hence 1 - pools large ones.
    const Case cases[] = {{4096, 0}, {6000, 0}, {16384, 1}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.poolSize);
        DynamicHeapAllocator<LowLevelAllocator> heap(c.poolSize, 0, true, "heap");
        void* ptr = heap.Allocate(100, 16);
        ASSERT_NE(ptr, nullptr);
        EXPECT_EQ(heap.GetPoolCount(), c.pools);
        EXPECT_EQ(heap.GetLargeAllocationCount(), 1 - c.pools);
        heap.Deallocate(ptr);
    }
}

TEST(DynamicHeapAllocator, SizeClassOverflowIsAnError)
{
    DynamicHeapAllocator<LowLevelAllocator> heap(0x100000, 0, true, "heap");
    // Sizes so close to the top of size_t that rounding them up to a size class overflows. The
    // heap must notice this before it asks for memory.
    for (size_t size : {SIZE_MAX - 100, SIZE_MAX - 8, SIZE_MAX - (size_t(1) << 57)})
    {
        LogCapture capture;
        EXPECT_EQ(heap.Allocate(size, 16), nullptr);
        // A new capture per size, so one line here means one error for each request.
        ASSERT_EQ(capture.lines().size(), 1u) << size;
        EXPECT_EQ(capture.lines()[0].text.rfind("Size overflow in allocator.", 0), 0u);
        EXPECT_EQ(capture.lines()[0].kind, kConsoleError);
    }
}

TEST(DynamicHeapAllocator, ReallocateKeepsDataAndAFailedLargeRequestProbesThenGivesNull)
{
    DynamicHeapAllocator<LowLevelAllocator> heap(64 * 1024, 0, true, "heap");
    struct Step
    {
        size_t size;
        bool large;
    };
    // Pool, grown in the pool, moved to a large block, and back into a pool.
    const Step steps[] = {{100, false}, {8000, false}, {100000, true}, {300, false}};
    char* ptr = nullptr;
    size_t kept = 0;
    for (const Step& s : steps)
    {
        // 100 and 8000 bytes lie below the 16384-byte pool limit, 100000 exceeds the whole pool,
        // and 300 is small again.
        SCOPED_TRACE(s.size);
        char* next = static_cast<char*>(heap.Reallocate(ptr, s.size, 16));
        ASSERT_NE(next, nullptr);
        EXPECT_EQ(reinterpret_cast<uintptr_t>(next) % 16, 0u);
        for (size_t i = 0; i < std::min(kept, s.size); ++i)
            ASSERT_EQ(static_cast<unsigned char>(next[i]), static_cast<unsigned char>(i * 3)) << i;
        for (size_t i = 0; i < s.size; ++i)
            next[i] = static_cast<char>(i * 3);
        EXPECT_EQ(heap.GetLargeAllocationCount(), s.large ? 1 : 0);
        // One allocation after each step: a move must also have released the old block.
        EXPECT_EQ(heap.GetAllocationCount(), 1);
        ptr = next;
        kept = s.size;
    }

    LogCapture capture;
    // Four failed probes and one final line make five messages, all plain output and not errors,
    // unlike the size overflow.
    EXPECT_EQ(heap.Reallocate(ptr, kImpossibleSize, 16), nullptr);
    std::vector<std::string> expected;
    for (int probe = 1; probe <= 4; ++probe)
        expected.push_back("DynamicHeapAllocator allocation probe " + std::to_string(probe) +
                           " failed - Could not get memory for large allocation 1125899906842624.\n");
    expected.push_back(
        "DynamicHeapAllocator out of memory - Could not get memory for large allocation 1125899906842624!\n");
    ASSERT_EQ(capture.lines().size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i)
    {
        EXPECT_EQ(capture.lines()[i].text, expected[i]);
        EXPECT_EQ(capture.lines()[i].kind, kConsolePlain);
    }
    // After the failure the 300-byte block is still owned and intact. Reallocating it to 0 then
    // frees it and answers null, so a null result alone does not tell whether the old block is
    // still live.
    EXPECT_TRUE(heap.Contains(ptr));
    EXPECT_EQ(static_cast<unsigned char>(ptr[kept - 1]), static_cast<unsigned char>((kept - 1) * 3));
    EXPECT_EQ(heap.Reallocate(ptr, 0, 16), nullptr);
    EXPECT_EQ(heap.GetAllocationCount(), 0);
    EXPECT_EQ(heap.GetPoolCount(), 0);
}

// --- StackAllocator --------------------------------------------------------

TEST_F(AllocatorTest, StackAllocatorReleasesInLifoOrderThroughFreedBits)
{
    StackAllocator stack(4096, kMemDefault, "stack");
    // Three equal blocks, so that the middle one can be freed while another lies above it.
    char* a = static_cast<char*>(stack.Allocate(100, 16));
    char* b = static_cast<char*>(stack.Allocate(100, 16));
    char* c = static_cast<char*>(stack.Allocate(100, 16));
    ASSERT_TRUE(a && b && c);
    EXPECT_TRUE(a < b && b < c);
    // Header: previous top, then size << 1 with the freed bit.
    EXPECT_EQ(ReadU64(a - 16), 0u);
    // Each 16-byte header links to the block that was on top before, and 0 marks the bottom. 100
    // << 1 gives 200, and freeing adds the low bit: 201.
    EXPECT_EQ(ReadU64(b - 16), reinterpret_cast<uintptr_t>(a));
    EXPECT_EQ(ReadU32(b - 8), 200u);

    stack.Deallocate(b); // the middle: marked, the top stays
    EXPECT_EQ(ReadU32(b - 8), 201u);
    EXPECT_EQ(stack.GetAllocationCount(), 2);
    // The statistics drop at once, although the middle block's space cannot be used before the top
    // is gone.
    EXPECT_EQ(stack.GetUsedBytes(), 200u);
    char* d = static_cast<char*>(stack.Allocate(16, 16));
    // The freed middle is not reused while c lies above it: new blocks go only on top.
    EXPECT_GT(d, c);
    stack.Deallocate(d);
    stack.Deallocate(c); // the top: it and the freed middle come back
    char* e = static_cast<char*>(stack.Allocate(100, 16));
    // Popping c walks down over b, whose freed bit is set, and stops at a. The next block of the
    // same size and alignment therefore lands where b was.
    EXPECT_EQ(e, b);
    stack.Deallocate(e);
    stack.Deallocate(a);
    EXPECT_EQ(stack.GetAllocationCount(), 0);
    EXPECT_EQ(stack.GetUsedBytes(), 0u);
    EXPECT_EQ(stack.GetOverheadBytes(), 0u);
    // a, b and c together. With b freed, adding d made only 216 bytes.
    EXPECT_EQ(stack.GetPeakUsedBytes(), 300u);

    // With nothing live, an address inside the block is no allocation.
    EXPECT_FALSE(stack.Contains(a));
    EXPECT_FALSE(stack.Contains(b + 40));
    // As soon as something lives in the block, the answer depends on the address range alone: b +
    // 40 is no allocation, yet it counts as contained.
    void* live = stack.Allocate(16, 16);
    EXPECT_TRUE(stack.Contains(live));
    EXPECT_TRUE(stack.Contains(b + 40));
    stack.Deallocate(live);
}

TEST_F(AllocatorTest, StackAllocatorOverflowsToItsLabelAndGrowsBetweenFrames)
{
    // The main thread's allocators are set up once per process (a clean-up is final), so this runs where the test's
    // set-up is the first.
    ExpectInFreshProcess(
        [&]
        {
            struct Case
            {
                size_t blockSize;
                size_t overflow;
                size_t grown;
            };
            // Each grown size is the first step that holds the old block plus the overflow. 64 KiB
            // + 100 KiB = 164 KiB doubles past 128 to 256 KiB; 2 MiB + 2.5 MiB = 4.5 MiB goes up
            // to 5 MiB; 4096 + 4096 fits 8192 exactly.
            const Case cases[] = {
                {0x100000, 300 * 1024, 0x200000}, // doubling up to 1 MiB ...
                {64 * 1024, 100 * 1024, 256 * 1024},
                {0x200000, 0x280000, 0x500000}, // ... then 1 MiB steps
                {4096, 4096, 8192},
            };
            BaseAllocator* overflow = GetMemoryManager().GetAllocator(kMemTempOverflow);
            for (const Case& c : cases)
            {
                SCOPED_TRACE(c.blockSize);
                StackAllocator stack(c.blockSize, kMemTempOverflow, "stack");
                // The block is nearly full, so the next request overflows.
                void* inBlock = stack.Allocate(c.blockSize - 64, 16);
                ASSERT_TRUE(stack.Contains(inBlock));
                void* big = stack.Allocate(c.overflow, 16);
                ASSERT_NE(big, nullptr);
                // The label owns the memory, but the stack answers for it as well, so callers can
                // free it through the stack.
                EXPECT_TRUE(overflow->Contains(big));
                EXPECT_TRUE(stack.Contains(big));
                EXPECT_EQ(stack.GetOverflowBytes(), c.overflow);
                EXPECT_EQ(stack.GetBlockSize(big), c.overflow);
                // The overflow is gone before the frame ends, so the growth below must come from
                // the remembered peak, not from what is live.
                stack.Deallocate(big);
                EXPECT_EQ(stack.GetOverflowBytes(), 0u);
                EXPECT_FALSE(overflow->Contains(big));

                stack.AdvanceFrame(false); // something still lives in the block: no growth
                EXPECT_EQ(stack.GetReservedBytes(), c.blockSize);
                // Once the block is empty, the next frame change can replace it with a larger one,
                // since no pointer into it is left.
                stack.Deallocate(inBlock);
                stack.AdvanceFrame(false);
                EXPECT_EQ(stack.GetReservedBytes(), c.grown);
                stack.AdvanceFrame(false); // the overflow peak was spent
                EXPECT_EQ(stack.GetReservedBytes(), c.grown);
            }
        },
        [this] { TearDown(); });
}

TEST_F(AllocatorTest, StackAllocatorReallocatesTheTopInPlace)
{
    StackAllocator stack(4096, kMemTempOverflow, "stack");
    char* a = static_cast<char*>(stack.Allocate(64, 16));
    char* b = static_cast<char*>(stack.Allocate(64, 16));
    // Different fill bytes tell the two blocks apart after the moves.
    Fill(a, 64, 0xA1);
    Fill(b, 64, 0xB2);
    EXPECT_EQ(stack.Reallocate(b, 1000, 16), b); // the top grows in place
    // 64 + 1000: growing in place changes the size but not the number of blocks.
    EXPECT_EQ(stack.GetUsedBytes(), 1064u);
    EXPECT_EQ(stack.Reallocate(a, 32, 16), a);                      // shrinking in place
    char* moved = static_cast<char*>(stack.Reallocate(a, 200, 16)); // growing below the top moves
    // a has b above it, so its larger copy goes on top of b. Only the 32 bytes left after the
    // shrink are sure to be carried over.
    EXPECT_GT(moved, b);
    EXPECT_TRUE(Holds(moved, 32, 0xA1));
    char* spilled = static_cast<char*>(stack.Reallocate(b, 8000, 16)); // beyond the block
    EXPECT_TRUE(GetMemoryManager().GetAllocator(kMemTempOverflow)->Contains(spilled));
    // Of b's 1000 bytes just the first 64 were written, so only these can be compared after the
    // move to the overflow label.
    EXPECT_TRUE(Holds(spilled, 64, 0xB2));
    EXPECT_EQ(stack.GetOverflowBytes(), 8000u);
    EXPECT_EQ(stack.Reallocate(moved, kImpossibleSize, 16), nullptr);
    // The failed request has neither freed nor changed the old block, so it can still be freed
    // normally below.
    EXPECT_TRUE(Holds(moved, 32, 0xA1));
    stack.Deallocate(spilled);
    stack.Deallocate(moved);
    EXPECT_EQ(stack.GetAllocationCount(), 0);
}

// --- TLSAllocator ----------------------------------------------------------

TEST_F(AllocatorTest, TlsAllocatorSumsItsThreadsAndAllowsOneInstance)
{
    // Needs a fresh process: see above.
    ExpectInFreshProcess(
        [&]
        {
            // The cast relies on the temporary label being served by this very type; nothing
            // checks it at run time.
            auto* tls = static_cast<TLSAllocator<StackAllocator>*>(GetMemoryManager().GetAllocator(kMemTempAlloc));
            const size_t mainReserved = tls->GetReservedBytes();
            EXPECT_EQ(mainReserved, 0x100000u);

            // A handshake: the worker sets 1 once its block is live, and the main thread sets 2
            // after reading the sums. Without it the worker could clean up before they are read.
            std::atomic<int> stage{0};
            std::thread worker(
                [&]
                {
                    // The worker gets its own, smaller stack of 64 KiB, so its share of the
                    // reserved total differs from the main thread's 1 MiB.
                    GetMemoryManager().ThreadInitialize(0x10000);
                    void* ptr = MallocWithLabel(1000, 16, kMemTempAlloc, kAllocateOptionNone, "", 1);
                    stage.store(1);
                    while (stage.load() != 2)
                        std::this_thread::yield();
                    FreeWithLabel(ptr, kMemTempAlloc);
                    GetMemoryManager().ThreadCleanup();
                });
            while (stage.load() != 1)
                std::this_thread::yield();
            // 0x100000 + 0x10000 = 0x110000. The main thread has nothing live, so the 1000 used
            // bytes and the 16 bytes of header are the worker's.
            EXPECT_EQ(tls->GetReservedBytes(), mainReserved + 0x10000);
            EXPECT_EQ(tls->GetUsedBytes(), 1000u);
            EXPECT_EQ(tls->GetOverheadBytes(), 16u);
            stage.store(2);
            worker.join();
            // Read after the join, when the worker's clean-up has surely taken its stack out of
            // the sum.
            EXPECT_EQ(tls->GetReservedBytes(), mainReserved);

            LogCapture capture;
            {
                // The scope ends the second instance before the lines are counted, so one line
                // covers its construction and its destruction.
                TLSAllocator<StackAllocator> second("second");
            }
            ASSERT_EQ(capture.lines().size(), 1u);
            EXPECT_EQ(capture.lines()[0].text.rfind(
                          "Only one instance of the TLS allocator is allowed because of TLS implementation", 0),
                      0u);
            EXPECT_EQ(capture.lines()[0].kind, kConsoleError);
        },
        [this] { TearDown(); });
}

// --- ThreadsafeLinearAllocator ---------------------------------------------

namespace
{
uint64_t TagOf(const void* ptr)
{
    // The tag lies directly before the block: block index in the low 8 bits, the overflow flag in
    // bit 8, a 28-bit marker from bit 32, and the frame in the top 4 bits.
    return ReadU64(static_cast<const char*>(ptr) - 8);
}
uint32_t MarkerOf(const void* ptr)
{
    // The shift brings the marker down with the frame still above it; the mask cuts the frame off.
    return static_cast<uint32_t>(TagOf(ptr) >> 32) & 0xFFFFFFF;
}
bool IsOverflow(const void* ptr)
{
    return (TagOf(ptr) & 0x100) != 0;
}
} // namespace

TEST_F(AllocatorTest, LinearAllocatorSendsWhatDoesNotFitToTempOverflow)
{
    ThreadsafeLinearAllocator linear(4096, 4, "linear");
    struct Case
    {
        size_t size;
        int alignment;
        bool overflow;
    };
    // need = size + alignment + 15, and it must stay below the block size.
    const Case cases[] = {{4096 - 16 - 15, 16, true}, {4096 - 16 - 16, 16, false},
                          {4096 - 64 - 15, 64, true}, {4096 - 64 - 16, 64, false},
                          {100, 16, false},           {100000, 32, true}};
    // With alignment 16, 4065 bytes need 4065 + 16 + 15 = 4096, which is not below the block size,
    // so they overflow. 4064 bytes need 4095 and stay. The pair for alignment 64 tests the same
    // edge.
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.size << " align " << c.alignment);
        void* ptr = linear.Allocate(c.size, c.alignment);
        ASSERT_NE(ptr, nullptr);
        EXPECT_EQ(reinterpret_cast<uintptr_t>(ptr) % c.alignment, 0u);
        EXPECT_EQ(IsOverflow(ptr), c.overflow);
        EXPECT_EQ(linear.GetOverflowCount(), c.overflow ? 1 : 0);
        // The size stands 16 bytes before the block, in front of the tag, and in overflow blocks
        // as well.
        EXPECT_EQ(ReadU64(static_cast<char*>(ptr) - 16), c.size);
        EXPECT_EQ(linear.GetBlockSize(ptr), c.size);
        EXPECT_TRUE(linear.Contains(ptr));
        Fill(ptr, c.size, 0x77);
        linear.Deallocate(ptr);
        EXPECT_EQ(linear.GetOverflowCount(), 0);
    }
}

TEST_F(AllocatorTest, LinearAllocatorTagsBlocksAndRejectsASecondFree)
{
    ThreadsafeLinearAllocator linear(4096, 4, "linear");
    void* ptrs[3];
    for (int frame = 0; frame < 3; ++frame)
    {
        // One block per frame, all three from block 0, so their tags differ in the frame number.
        ptrs[frame] = linear.Allocate(32, 16);
        const uint64_t tag = TagOf(ptrs[frame]);
        EXPECT_EQ(MarkerOf(ptrs[frame]), ThreadsafeLinearAllocator::kLiveMarker);
        EXPECT_EQ(static_cast<int>(tag >> 60), frame);
        EXPECT_EQ(tag & 0xFF, 0u); // block 0
        linear.AdvanceFrame(false);
    }
    EXPECT_EQ(linear.GetCurrentFrame(), 0); // frames rotate through three

    {
        LogCapture capture;
        // The three blocks are still live after the frames have come round, so this advance
        // reports the leak, in one line for all of them.
        linear.AdvanceFrame(true);
        EXPECT_EQ(capture.Count("There are remaining Allocations on the JobTempAlloc. This is a leak, and will impact "
                                "performance"),
                  1);
    }
    for (void* ptr : ptrs)
    {
        linear.Deallocate(ptr);
        // The freed block's header stays readable, and its marker is what tells a second free from
        // a first.
        EXPECT_EQ(MarkerOf(ptr), ThreadsafeLinearAllocator::kFreedMarker);
    }
    LogCapture capture;
    linear.AdvanceFrame(true);
    // Nothing was logged with every block freed, so the single line counted below belongs to the
    // second free.
    EXPECT_TRUE(capture.lines().empty());
    linear.Deallocate(ptrs[1]);
    ASSERT_EQ(capture.lines().size(), 1u);
    EXPECT_EQ(capture.lines()[0].text.rfind(
                  "Invalid memory pointer was detected in ThreadsafeLinearAllocator::Deallocate!", 0),
              0u);
    EXPECT_EQ(capture.lines()[0].kind, kConsoleError);
}

TEST_F(AllocatorTest, LinearAllocatorOverflowsWithAllBlocksLiveAndRevivesADrainedOne)
{
    ThreadsafeLinearAllocator linear(4096, 64, "linear");
    // Two of these fit in a block.
    std::vector<void*> live;
    for (int i = 0; i < 128; ++i)
    {
        // Each needs 2000 + 16 + 15 = 2031 bytes: two make 4062, below 4096, and a third would not
        // fit. So 128 requests fill all 64 blocks exactly.
        live.push_back(linear.Allocate(2000, 16));
        EXPECT_FALSE(IsOverflow(live.back())) << i;
    }
    EXPECT_EQ(linear.GetBlocksCreated(), 64);
    void* extra = linear.Allocate(2000, 16);
    EXPECT_TRUE(IsOverflow(extra));
    // -1 says that no block can take requests. The overflow allocation is not part of the reserved
    // size, which stays at 64 * 4096 = 262144.
    EXPECT_EQ(linear.GetCurrentBlock(), -1);
    EXPECT_EQ(linear.GetReservedBytes(), 64u * 4096);

    // Block 10 drains: it becomes current again.
    const uint64_t block = TagOf(live[20]) & 0xFF;
    ASSERT_EQ(TagOf(live[21]) & 0xFF, block);
    // One of the block's two allocations is still live after this, so the block must not be reused
    // yet.
    linear.Deallocate(live[20]);
    EXPECT_EQ(linear.GetCurrentBlock(), -1);
    linear.Deallocate(live[21]);
    EXPECT_EQ(linear.GetCurrentBlock(), static_cast<int>(block));
    void* revived = linear.Allocate(2000, 16);
    EXPECT_FALSE(IsOverflow(revived));
    EXPECT_EQ(TagOf(revived) & 0xFF, block);
    // The drained block starts over from its beginning, where live[20] had been placed first.
    EXPECT_EQ(revived, live[20]);

    linear.Deallocate(revived);
    linear.Deallocate(extra);
    // Entries 20 and 21 were freed above, and 20 shares its address with `revived`; freeing them
    // again would be a second free.
    for (size_t i = 0; i < live.size(); ++i)
        if (i != 20 && i != 21)
            linear.Deallocate(live[i]);
    EXPECT_EQ(linear.GetUsedBytes(), 0u);
    EXPECT_EQ(linear.GetOverflowCount(), 0);
}

TEST_F(AllocatorTest, LinearAllocatorReallocatesOnlyWhenItMust)
{
    ThreadsafeLinearAllocator linear(4096, 4, "linear");
    char* ptr = static_cast<char*>(linear.Allocate(100, 16));
    Fill(ptr, 100, 0x42);
    // Shrinking keeps the block where it is, but growing copies to a new one, although the
    // 4096-byte block has plenty of room left.
    EXPECT_EQ(linear.Reallocate(ptr, 60, 16), ptr);
    char* grown = static_cast<char*>(linear.Reallocate(ptr, 500, 16));
    EXPECT_NE(grown, ptr);
    // All 100 bytes are expected, not just 60: the shrink must not cut down what a later copy
    // carries over.
    EXPECT_TRUE(Holds(grown, 100, 0x42));
    EXPECT_EQ(MarkerOf(ptr), ThreadsafeLinearAllocator::kFreedMarker);
    EXPECT_EQ(linear.Reallocate(grown, kImpossibleSize, 16), nullptr);
    // Failure must not mark the old block freed, since the caller still owns it and frees it
    // below.
    EXPECT_EQ(MarkerOf(grown), ThreadsafeLinearAllocator::kLiveMarker);
    EXPECT_TRUE(Holds(grown, 100, 0x42));
    linear.Deallocate(grown);
}

// --- IphoneNewLabelAllocator -----------------------------------------------

TEST(IphoneNewLabelAllocator, ContainsAnswersFromItsRegistryOfBlocks)
{
    IphoneNewLabelAllocator allocator;
    std::vector<char*> blocks;
    std::mt19937 random(7);
    for (int i = 0; i < 5000; ++i)
    {
        const size_t size = 1 + random() % 300;
        // Even entries get alignment 64 and odd ones 16, so the registry sees blocks with
        // different paddings.
        char* ptr = static_cast<char*>(allocator.Allocate(size, i % 2 ? 16 : 64));
        ASSERT_NE(ptr, nullptr);
        EXPECT_EQ(allocator.GetBlockSize(ptr), size);
        blocks.push_back(ptr);
    }
    void* foreign = std::malloc(32);
    int onStack = 0;
    EXPECT_FALSE(allocator.Contains(foreign));
    EXPECT_FALSE(allocator.Contains(&onStack));
    // The registry knows starts only; an address 16 bytes past one is not a block.
    EXPECT_FALSE(allocator.Contains(blocks[0] + 16));

    // Shuffling makes the frees follow an order unrelated to the allocations, so the registry
    // loses entries all over.
    std::shuffle(blocks.begin(), blocks.end(), random);
    const size_t half = blocks.size() / 2;
    for (size_t i = 0; i < half; ++i)
        allocator.Deallocate(blocks[i]);
    for (size_t i = 0; i < blocks.size(); i += 7)
        EXPECT_EQ(allocator.Contains(blocks[i]), i >= half) << i;

    // Moves the first block that is still live, at index 2500. The last loop therefore starts one
    // further on, as this entry is no longer valid.
    char* moved = static_cast<char*>(allocator.Reallocate(blocks[half], 100000, 16));
    ASSERT_NE(moved, nullptr);
    EXPECT_TRUE(allocator.Contains(moved));
    EXPECT_EQ(allocator.GetBlockSize(moved), 100000u);
    EXPECT_EQ(allocator.Reallocate(moved, kImpossibleSize, 16), nullptr);
    EXPECT_TRUE(allocator.Contains(moved));
    // A pointer from elsewhere is refused and left alone, so it can still be given to std::free at
    // the end. Size 0 on an owned block also answers null, but there it has freed the block.
    EXPECT_EQ(allocator.Reallocate(foreign, 64, 16), nullptr);
    EXPECT_EQ(allocator.Reallocate(moved, 0, 16), nullptr);
    EXPECT_FALSE(allocator.Contains(moved));
    for (size_t i = half + 1; i < blocks.size(); ++i)
        EXPECT_TRUE(allocator.TryDeallocate(blocks[i]));
    EXPECT_FALSE(allocator.TryDeallocate(foreign));
    std::free(foreign);
}
