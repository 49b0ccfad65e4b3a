/*
 * Tests the heap through its public functions, over plain buffers. The fixture's Build places a
 * heap in storage it owns, and TearDown destroys it. Fill and Holds write and verify byte
 * patterns, so blocks that overlap or lose data are noticed, while CheckIntegrity inspects the
 * heap's own structures. Several tests end by freeing everything and expecting Survey to count one
 * block, which holds only if nothing leaked and all neighbours merged.
 */
#include "Platform/Tlsf/Tlsf.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <random>
#include <vector>

namespace
{
struct WalkStats
{
    size_t blocks = 0;
    size_t freeBlocks = 0;
    size_t largestFree = 0;
};

WalkStats Survey(const tlsf::Heap* heap)
{
    WalkStats stats;
    // The visitor captures nothing and reaches stats through the user pointer. Walk stops before
    // the sentinel, so a heap with no allocations counts as one block.
    tlsf::Walk(
        heap,
        [](void*, size_t size, bool used, void* user)
        {
            auto* s = static_cast<WalkStats*>(user);
            ++s->blocks;
            if (!used)
            {
                ++s->freeBlocks;
                s->largestFree = std::max(s->largestFree, size);
            }
        },
        &stats);
    return stats;
}

// A heap over an owned, 16-byte aligned buffer.
class TlsfHeap : public ::testing::Test
{
protected:
    void Build(size_t bytes)
    {
        // The division rounds down, so the extra element keeps the buffer at least bytes long. The
        // heap's control data lies in this buffer too, so storage must outlive every use of heap.
        storage.reset(new std::max_align_t[bytes / sizeof(std::max_align_t) + 1]);
        heap = tlsf::CreateHeap(storage.get(), bytes);
        ASSERT_NE(heap, nullptr);
    }
    void TearDown() override
    {
        // Clears the magic inside storage, which still exists because members are destroyed after
        // TearDown.
        if (heap)
            tlsf::DestroyHeap(heap);
    }

    std::unique_ptr<std::max_align_t[]> storage;
    tlsf::Heap* heap = nullptr;
};

// Bytes step by 7 modulo 256: seed 250 gives 250, 1, 8. Two different seeds differ at every
// offset.
void Fill(void* p, size_t n, uint8_t seed)
{
    auto* b = static_cast<uint8_t*>(p);
    for (size_t i = 0; i < n; ++i)
        b[i] = static_cast<uint8_t>(seed + i * 7);
}

bool Holds(const void* p, size_t n, uint8_t seed)
{
    auto* b = static_cast<const uint8_t*>(p);
    for (size_t i = 0; i < n; ++i)
        if (b[i] != static_cast<uint8_t>(seed + i * 7))
            return false;
    return true;
}

TEST(TlsfCreate, RefusesSmallOrMisalignedBlocks)
{
    alignas(16) static unsigned char memory[tlsf::kMinimumHeapBytes + 16];
    EXPECT_EQ(tlsf::CreateHeap(memory, tlsf::kMinimumHeapBytes - 1), nullptr);
    EXPECT_EQ(tlsf::CreateHeap(nullptr, tlsf::kMinimumHeapBytes), nullptr);
    EXPECT_EQ(tlsf::CreateHeap(memory + 4, tlsf::kMinimumHeapBytes), nullptr);

    // The smallest accepted block, even 8 bytes off 16, serves allocations.
    for (size_t offset : {0, 8})
    {
        // At offset 8 the heap rounds its start up to 16 and loses 8 bytes, which the minimum size
        // has to cover.
        tlsf::Heap* heap = tlsf::CreateHeap(memory + offset, tlsf::kMinimumHeapBytes);
        ASSERT_NE(heap, nullptr) << offset;
        EXPECT_TRUE(tlsf::CheckIntegrity(heap));
        void* p = tlsf::Allocate(heap, 64);
        ASSERT_NE(p, nullptr);
        EXPECT_TRUE(tlsf::Contains(heap, p));
        EXPECT_GE(tlsf::BlockSize(p), 64u);
        tlsf::Free(heap, p);
        EXPECT_TRUE(tlsf::CheckIntegrity(heap));
        tlsf::DestroyHeap(heap);
    }
}

TEST_F(TlsfHeap, AlignedAllocationsHonourAlignment)
{
    Build(1 << 20);
    std::vector<void*> live;
    uint8_t seed = 1;
    for (size_t alignment : {16, 32, 64, 128, 256, 1024, 4096})
    {
        for (size_t size : {1, 24, 100, 600, 5000})
        {
            // Above 16, the gap before the aligned address becomes a free block and needs at least
            // 32 bytes. With alignment 64 and a payload 48 past a boundary, the gap of 16 is too
            // small, so the address moves on by 64 and the gap is 80.
            void* p = tlsf::AllocateAligned(heap, alignment, size);
            ASSERT_NE(p, nullptr) << alignment << " " << size;
            EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % alignment, 0u) << alignment << " " << size;
            ASSERT_GE(tlsf::BlockSize(p), size);
            // Fills the whole block, not just the request, so the rounding slack must belong to
            // this block alone too.
            Fill(p, tlsf::BlockSize(p), seed++);
            live.push_back(p);
            ASSERT_TRUE(tlsf::CheckIntegrity(heap));
        }
    }
    seed = 1;
    for (void* p : live)
        EXPECT_TRUE(Holds(p, tlsf::BlockSize(p), seed++));
    for (void* p : live)
        tlsf::Free(heap, p);
    EXPECT_TRUE(tlsf::CheckIntegrity(heap));
    EXPECT_EQ(Survey(heap).blocks, 1u);

    EXPECT_EQ(tlsf::AllocateAligned(heap, 48, 16), nullptr);
    EXPECT_EQ(tlsf::AllocateAligned(heap, 0, 16), nullptr);
}

TEST_F(TlsfHeap, ExhaustionFailsCleanlyAndFreeAllCoalesces)
{
    Build(64 * 1024);
    const WalkStats fresh = Survey(heap);
    ASSERT_EQ(fresh.blocks, 1u);
    const size_t whole = fresh.largestFree;

    EXPECT_EQ(tlsf::Allocate(heap, whole + 1), nullptr);
    // Huge sizes must be refused before rounding: SIZE_MAX and SIZE_MAX - 8 would both wrap to 0
    // when rounded up to 16.
    EXPECT_EQ(tlsf::Allocate(heap, SIZE_MAX), nullptr);
    EXPECT_EQ(tlsf::AllocateAligned(heap, 64, SIZE_MAX - 8), nullptr);

    // Mixed sizes until one fails, then the smallest until nothing fits.
    std::vector<void*> live;
    const size_t sizes[] = {16, 200, 40, 1000, 72};
    // Nothing is freed while live fills, so each block is cut from the front of the one free block
    // and live stays in address order. The alternating frees below rely on that.
    for (size_t i = 0; void* p = tlsf::Allocate(heap, sizes[i % 5]); ++i)
        live.push_back(p);
    while (void* p = tlsf::Allocate(heap, 1))
        live.push_back(p);
    EXPECT_EQ(tlsf::AllocateAligned(heap, 64, 1), nullptr);
    EXPECT_TRUE(tlsf::CheckIntegrity(heap));

    // Free every other block first, so that the rest must merge on both sides.
    for (size_t i = 0; i < live.size(); i += 2)
        tlsf::Free(heap, live[i]);
    EXPECT_TRUE(tlsf::CheckIntegrity(heap));
    for (size_t i = 1; i < live.size(); i += 2)
        tlsf::Free(heap, live[i]);
    ASSERT_TRUE(tlsf::CheckIntegrity(heap));

    const WalkStats after = Survey(heap);
    EXPECT_EQ(after.blocks, 1u);
    EXPECT_EQ(after.largestFree, whole);
    // The search rounds up to the next class start, which can lie above the only block: 59216
    // belongs to the class from 58368, but the search begins at 59392. The block is then found
    // through the fallback to its own class.
    void* all = tlsf::Allocate(heap, whole);
    ASSERT_NE(all, nullptr);
    EXPECT_EQ(tlsf::BlockSize(all), whole);
    tlsf::Free(heap, all);
}

TEST_F(TlsfHeap, FreeIgnoresNullForeignAndRepeatedPointers)
{
    Build(16 * 1024);
    int outside = 0;
    tlsf::Free(heap, nullptr);
    tlsf::Free(heap, &outside);
    EXPECT_FALSE(tlsf::Contains(heap, &outside));
    void* a = tlsf::Allocate(heap, 32);
    void* b = tlsf::Allocate(heap, 32);
    tlsf::Free(heap, a);
    // a's header still carries the free bit, so the second call returns before touching the lists.
    tlsf::Free(heap, a);
    EXPECT_TRUE(tlsf::CheckIntegrity(heap));
    tlsf::Free(heap, b);
    EXPECT_EQ(Survey(heap).blocks, 1u);
}

TEST_F(TlsfHeap, ReallocateGrowsInPlaceShrinksAndMoves)
{
    Build(64 * 1024);
    void* a = tlsf::Allocate(heap, 100);
    void* b = tlsf::Allocate(heap, 400);
    void* c = tlsf::Allocate(heap, 100);
    void* fence = tlsf::Allocate(heap, 16);
    Fill(a, 100, 3);

    // b's space becomes free, so a grows into it without moving.
    tlsf::Free(heap, b);
    // The payloads are 112 and 400, so merging gives 112 + 16 + 400 = 528. The request rounds to
    // 464, and the remaining 64 bytes become a free block with 48 of payload.
    void* grown = tlsf::Reallocate(heap, a, 450);
    EXPECT_EQ(grown, a);
    EXPECT_GE(tlsf::BlockSize(grown), 450u);
    EXPECT_TRUE(Holds(grown, 100, 3));
    EXPECT_TRUE(tlsf::CheckIntegrity(heap));

    // Shrinking stays put and gives the tail back.
    Fill(grown, 450, 5);
    // 50 rounds to 64; the tail cut off merges with the free block behind it.
    void* shrunk = tlsf::Reallocate(heap, grown, 50);
    EXPECT_EQ(shrunk, a);
    EXPECT_TRUE(Holds(shrunk, 50, 5));
    EXPECT_TRUE(tlsf::CheckIntegrity(heap));

    // The fence behind c blocks growth in place: the block moves with its contents.
    Fill(c, 100, 9);
    void* moved = tlsf::Reallocate(heap, c, 4000);
    ASSERT_NE(moved, nullptr);
    EXPECT_NE(moved, c);
    EXPECT_TRUE(Holds(moved, 100, 9));
    EXPECT_TRUE(tlsf::CheckIntegrity(heap));

    // A request the heap cannot meet leaves the old block as it was.
    Fill(moved, 4000, 11);
    // The new block is allocated before the old one is copied or freed, so a failure changes
    // nothing.
    EXPECT_EQ(tlsf::Reallocate(heap, moved, 1 << 20), nullptr);
    EXPECT_TRUE(Holds(moved, 4000, 11));
    EXPECT_TRUE(tlsf::CheckIntegrity(heap));

    // Null allocates; size 0 frees.
    void* fresh = tlsf::Reallocate(heap, nullptr, 64);
    ASSERT_NE(fresh, nullptr);
    EXPECT_EQ(tlsf::Reallocate(heap, fresh, 0), nullptr);
    EXPECT_EQ(tlsf::Reallocate(heap, moved, 0), nullptr);
    EXPECT_EQ(tlsf::Reallocate(heap, shrunk, 0), nullptr);
    tlsf::Free(heap, fence);
    EXPECT_TRUE(tlsf::CheckIntegrity(heap));
    EXPECT_EQ(Survey(heap).blocks, 1u);
}

TEST_F(TlsfHeap, RandomSoakKeepsContentsAndInvariants)
{
    Build(512 * 1024);
    struct Live
    {
        void* p;
        size_t size;
        uint8_t seed;
    };
    std::vector<Live> live;
    // A fixed seed repeats the same sequence, so a reported step can be reproduced.
    std::mt19937 rng(12345);
    auto pickSize = [&]
    {
        // Mostly small, sometimes large, as a pool heap sees them.
        return rng() % 8 == 0 ? 1 + rng() % 20000 : 1 + rng() % 300;
    };
    uint8_t nextSeed = 0;
    for (int step = 0; step < 20000; ++step)
    {
        // 0 to 4 allocates, 5 to 7 frees, 8 and 9 reallocate. Allocations outnumber frees, so the
        // heap fills up and null results are tolerated.
        const unsigned op = rng() % 10;
        if (op < 5 || live.empty())
        {
            const size_t size = pickSize();
            const size_t alignment = size_t(16) << (rng() % 4);
            void* p = rng() % 3 == 0 ? tlsf::AllocateAligned(heap, alignment, size) : tlsf::Allocate(heap, size);
            if (p)
            {
                ASSERT_TRUE(tlsf::Contains(heap, p));
                ASSERT_GE(tlsf::BlockSize(p), size);
                Fill(p, size, nextSeed);
                live.push_back({p, size, nextSeed++});
            }
        }
        else
        {
            const size_t i = rng() % live.size();
            Live& l = live[i];
            ASSERT_TRUE(Holds(l.p, l.size, l.seed)) << step;
            if (op < 8)
            {
                tlsf::Free(heap, l.p);
                // The last entry fills the hole; the order of live does not matter.
                l = live.back();
                live.pop_back();
            }
            else
            {
                const size_t size = pickSize();
                // pickSize never returns 0, so null here means failure and not a free.
                void* p = tlsf::Reallocate(heap, l.p, size);
                // On failure the old block must be untouched; on success the
                // common prefix must have survived a move.
                ASSERT_TRUE(p ? Holds(p, std::min(size, l.size), l.seed) : Holds(l.p, l.size, l.seed)) << step;
                if (p)
                {
                    l = {p, size, nextSeed++};
                    Fill(p, size, l.seed);
                }
            }
        }
        if (step % 500 == 0)
        {
            ASSERT_TRUE(tlsf::CheckIntegrity(heap)) << step;
        }
    }
    for (const Live& l : live)
    {
        ASSERT_TRUE(Holds(l.p, l.size, l.seed));
        tlsf::Free(heap, l.p);
    }
    EXPECT_TRUE(tlsf::CheckIntegrity(heap));
    EXPECT_EQ(Survey(heap).blocks, 1u);
}

TEST_F(TlsfHeap, IntegrityCheckCatchesCorruption)
{
    Build(16 * 1024);
    void* a = tlsf::Allocate(heap, 64);
    void* b = tlsf::Allocate(heap, 64);
    tlsf::Free(heap, a);
    ASSERT_TRUE(tlsf::CheckIntegrity(heap));
    // Overrun from the block in front of b clobbers b's size word.
    static_cast<uint64_t*>(b)[-1] ^= 0x100;
    // The flipped bit turns b's size from 64 into 320, so the chain walk steps 256 bytes too far
    // and finds no header linking back to b. Flipping it again restores the word exactly.
    EXPECT_FALSE(tlsf::CheckIntegrity(heap));
    static_cast<uint64_t*>(b)[-1] ^= 0x100;
    EXPECT_TRUE(tlsf::CheckIntegrity(heap));
    tlsf::DestroyHeap(heap);
    EXPECT_FALSE(tlsf::CheckIntegrity(heap));
    // Keeps TearDown from destroying the heap again.
    heap = nullptr;
}
} // namespace
