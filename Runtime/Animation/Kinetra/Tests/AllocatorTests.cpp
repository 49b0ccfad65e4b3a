/*
 * Checks a block-chaining allocator and the labelled allocator beneath it. The chain takes its
 * blocks from a source passed to its constructor, so the tests hand it one that logs live blocks
 * and can be told to fail, then compare the chain's head, tail and current position with what was
 * requested. The source is declared before the chain in each test: locals die in reverse order,
 * and the chain's destructor still returns blocks to it.
 */
#include "Runtime/Animation/Kinetra/Memory/ChainedAllocator.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Core/Allocator/BaseAllocator.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

using kinetra::memory::Allocator;
using kinetra::memory::ChainedAllocator;
using kinetra::memory::KinetraAllocator;

namespace
{
// Blocks from the Animation label, with a switch that makes the next requests
// fail and a log of what was given and taken back.
class BlockSource : public Allocator
{
public:
    void* Allocate(size_t size, size_t alignment) override
    {
        if (failing)
            return nullptr;
        void* p = m_Labelled.Allocate(size, alignment);
        live.push_back(p);
        sizes.push_back(size);
        return p;
    }
    void Deallocate(void* block) override
    {
        for (size_t i = 0; i < live.size(); ++i)
            if (live[i] == block)
            {
                // With the entry gone, a second return of the same block finds no match and
                // reaches the failure below instead of the label.
                live.erase(live.begin() + static_cast<long>(i));
                m_Labelled.Deallocate(block);
                return;
            }
        ADD_FAILURE() << "a block the source never gave came back";
    }

    // While set, Allocate returns null before it touches the label or either log.
    bool failing = false;
    std::vector<void*> live;
    // Grows with each successful request and is not trimmed on Deallocate, so its indices stop
    // matching those of live once a block has come back.
    std::vector<size_t> sizes;

private:
    KinetraAllocator m_Labelled{kMemAnimation};
};

size_t CountBlocks(const ChainedAllocator& a)
{
    size_t n = 0;
    for (const ChainedAllocator::Block* b = a.GetHead(); b != nullptr; b = b->next)
        ++n;
    return n;
}

// Takes the address modulo the alignment, which therefore must not be 0.
bool IsAligned(const void* p, size_t alignment)
{
    return reinterpret_cast<uintptr_t>(p) % alignment == 0;
}
} // namespace

TEST(KinetraAllocator, NullDeallocateDoesNothingAndBlocksOutliveTheAllocator)
{
    void* block = nullptr;
    {
        KinetraAllocator allocator(kMemAnimation);
        allocator.Deallocate(nullptr);
        block = allocator.Allocate(64, 16);
        ASSERT_NE(block, nullptr);
        EXPECT_TRUE(IsAligned(block, 16));
        std::memset(block, 0xAB, 64);
    }
    // Still allocated and ours: the allocator kept no record to free.
    BaseAllocator* owner = GetMemoryManager().GetAllocatorContainingPtr(block);
    ASSERT_NE(owner, nullptr);
    EXPECT_GE(owner->GetBlockSize(block), 64u);
    EXPECT_EQ(static_cast<uint8_t*>(block)[63], 0xAB);
    // A different allocator object with the same label frees the block, which works because the
    // instances hold no record of their own.
    KinetraAllocator(kMemAnimation).Deallocate(block);
}

TEST(ChainedAllocator, GrowsByBlocksAsTheRequestsNeed)
{
    BlockSource source;
    ChainedAllocator a(4096, &source);
    void* first = a.Allocate(10, 4);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(CountBlocks(a), 1u);
    EXPECT_EQ(a.GetHead()->capacity, 4096u);
    EXPECT_EQ(first, a.GetHead()->data);
    EXPECT_TRUE(IsAligned(a.GetHead()->data, 16));

    void* big = a.Allocate(5000, 16);
    ASSERT_EQ(CountBlocks(a), 2u);
    // 5000 bytes plus 15 of alignment slack exceed the default of 4096, so the block is made
    // exactly 5015 long. Its data is already 16-aligned, so the result starts at the first byte.
    EXPECT_EQ(a.GetTail()->capacity, 5015u);
    EXPECT_EQ(big, a.GetTail()->data);
    EXPECT_EQ(a.GetHead()->next, a.GetTail());
}

TEST(ChainedAllocator, ReserveAppendsOneBlockOfTheSize)
{
    BlockSource source;
    ChainedAllocator a(4096, &source);
    a.Reserve(0);
    EXPECT_EQ(a.GetHead(), nullptr);
    EXPECT_TRUE(source.live.empty());

    a.Reserve(100);
    ASSERT_EQ(CountBlocks(a), 1u);
    EXPECT_EQ(a.GetHead()->capacity, 100u);
    EXPECT_EQ(a.GetCurrent(), a.GetHead()->data);
    // 200 bytes plus 3 of slack do not fit the reserved 100. The new block gets the default 4096,
    // since 203 is below it.
    void* p = a.Allocate(200, 4);
    ASSERT_EQ(CountBlocks(a), 2u);
    EXPECT_EQ(a.GetTail()->capacity, 4096u);
    EXPECT_EQ(p, a.GetTail()->data);

    // A reserve moves on even when the current block has room.
    a.Reserve(64);
    EXPECT_EQ(CountBlocks(a), 3u);
    // The check counts the alignment slack: 61 bytes at 4 fill the 64.
    EXPECT_EQ(a.Allocate(61, 4), a.GetTail()->data);
    EXPECT_EQ(CountBlocks(a), 3u);
}

TEST(ChainedAllocator, ResultsAreAlignedAsAsked)
{
    BlockSource source;
    ChainedAllocator a(4096, &source);
    // 32 and 64 go beyond the 16 that block data is tested for, so the allocator has to pad inside
    // the block. Seven alignments against sizes from 1 to 300 give each alignment many different
    // starting offsets.
    const size_t alignments[] = {1, 2, 4, 8, 16, 32, 64};
    for (int round = 0; round < 200; ++round)
    {
        const size_t alignment = alignments[round % 7];
        const size_t size = 1 + (round * 37) % 300;
        uint8_t* p = static_cast<uint8_t*>(a.Allocate(size, alignment));
        ASSERT_NE(p, nullptr);
        EXPECT_TRUE(IsAligned(p, alignment)) << alignment;
        // Every byte lies inside the tail block.
        EXPECT_GE(p, a.GetTail()->data);
        EXPECT_LE(p + size, a.GetTail()->data + a.GetTail()->capacity);
        std::memset(p, round, size);
    }
}

TEST(ChainedAllocator, AFailingSystemAllocationLeavesTheChainAsItWas)
{
    BlockSource source;
    ChainedAllocator a(4096, &source);
    source.failing = true;
    EXPECT_EQ(a.Allocate(10, 4), nullptr);
    EXPECT_EQ(a.GetHead(), nullptr);
    a.Reserve(100);
    EXPECT_EQ(a.GetHead(), nullptr);

    source.failing = false;
    ASSERT_NE(a.Allocate(10, 4), nullptr);
    const uint8_t* current = a.GetCurrent();
    source.failing = true;
    EXPECT_EQ(a.Allocate(5000, 16), nullptr);
    // A reserve asks the source even though the 4096 block has room, so this one fails too and
    // must leave the current position alone.
    a.Reserve(32);
    EXPECT_EQ(CountBlocks(a), 1u);
    EXPECT_EQ(a.GetCurrent(), current);
    EXPECT_EQ(a.GetHead()->next, nullptr);
    // A request that fits still comes from the block.
    EXPECT_NE(a.Allocate(16, 4), nullptr);
}

TEST(ChainedAllocator, DestructionFreesEveryBlock)
{
    BlockSource source;
    {
        ChainedAllocator a(256, &source);
        a.Reserve(40);
        // With 7 bytes of slack, two requests of 100 fit a block of 256 and none fits the reserved
        // 40, so 20 requests need ten blocks more. If Deallocate gave space back, one would do and
        // the count below would not pass 3.
        for (int i = 0; i < 20; ++i)
            a.Deallocate(a.Allocate(100, 8));
        EXPECT_GT(source.live.size(), 3u);
    }
    EXPECT_TRUE(source.live.empty());

    // The default source is the labelled allocation with label Animation.
    ChainedAllocator plain;
    void* p = plain.Allocate(10, 4);
    ASSERT_NE(p, nullptr);
    EXPECT_NE(GetMemoryManager().GetAllocatorContainingPtr(plain.GetHead()), nullptr);
}
