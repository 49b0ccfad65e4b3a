/*
 * Checks HandleAllocator, whose handles carry a generation in the top 8 bits and a slot index in
 * the lower 24. Index 0 is reserved, so 0 can mean failure. Freeing a slot advances its
 * generation, which invalidates old handles, and freed slots are reused last in, first out before
 * a new index is opened. The expected numbers depend on the exact order of Allocate and Free
 * calls.
 */
#include "Runtime/Core/Misc/HandleAllocator.h"
#include "Runtime/Core/Tests/LogCapture.h"

#include <gtest/gtest.h>

TEST(HandleAllocator, HandsOutVersionedIndicesAndReusesLastFreedFirst)
{
    HandleAllocator handles(kMemUtility);
    const uint32_t first = handles.Allocate();
    const uint32_t second = handles.Allocate();
    EXPECT_EQ(first, 0x01000001u);
    EXPECT_EQ(second, 0x01000002u);
    EXPECT_TRUE(handles.IsValid(first));
    EXPECT_FALSE(handles.IsValid(0));
    EXPECT_FALSE(handles.IsValid(0x00FFFFFFu));
    // Index 3 has not been handed out yet, so even a plausible generation does not make it valid.
    EXPECT_FALSE(handles.IsValid(0x01000003u));

    handles.Free(first);
    EXPECT_FALSE(handles.IsValid(first));
    const uint32_t again = handles.Allocate();
    // Slot 1 returns with generation 2, which is how the old handle can be told from the new one.
    EXPECT_EQ(again, 0x02000001u);
    EXPECT_FALSE(handles.IsValid(first));

    const uint32_t third = handles.Allocate();
    EXPECT_EQ(third, 0x01000003u);
    handles.Free(second);
    handles.Free(third);
    EXPECT_EQ(handles.Allocate(), 0x02000003u); // last freed, first reused
    EXPECT_EQ(handles.Allocate(), 0x02000002u);
    EXPECT_EQ(handles.Allocate(), 0x01000004u);
}

TEST(HandleAllocator, GenerationWrapsFrom255ToZero)
{
    HandleAllocator handles(kMemUtility);
    uint32_t handle = handles.Allocate();
    // Allocation starts at generation 1, so 254 rounds of free and allocate reach 255.
    for (int i = 1; i < 255; ++i)
    {
        handles.Free(handle);
        handle = handles.Allocate();
    }
    EXPECT_EQ(handle, 0xFF000001u);
    handles.Free(handle);
    handle = handles.Allocate();
    EXPECT_EQ(handle, 0x00000001u);
    EXPECT_TRUE(handles.IsValid(handle));
    // Generation 0 is freed through the bare-index rule.
    handles.Free(handle);
    EXPECT_EQ(handles.Allocate(), 0x01000001u);
}

TEST(HandleAllocator, StaleOrRepeatedFreesAreRefused)
{
    LogCapture capture;
    HandleAllocator handles(kMemUtility);
    const uint32_t a = handles.Allocate();
    const uint32_t b = handles.Allocate();
    handles.Free(a);
    const uint32_t a2 = handles.Allocate(); // same slot, next generation

    // In order: an outdated generation, the reserved index, an index out of range, and an index
    // never handed out, with a generation and without. Each must log one message and leave the
    // free list untouched.
    const uint32_t refused[] = {a, 0, 0x00FFFFFFu, 0x01000077u, 0x00000077u};
    for (uint32_t handle : refused)
        handles.Free(handle);
    EXPECT_EQ(capture.Count("not in use"), 5);
    EXPECT_TRUE(handles.IsValid(a2));
    EXPECT_TRUE(handles.IsValid(b));

    handles.Free(b);
    handles.Free(b); // repeated
    EXPECT_EQ(capture.Count("not in use"), 6);
    // The free list stayed sound: two allocations get two different slots.
    const uint32_t x = handles.Allocate();
    const uint32_t y = handles.Allocate();
    // The mask strips the generation. If the repeated free had listed the slot twice, both
    // allocations would return the same index.
    EXPECT_NE(x & 0xFFFFFF, y & 0xFFFFFF);
    EXPECT_TRUE(handles.IsValid(a2));
}

TEST(HandleAllocator, BareIndicesAndFreeAll)
{
    HandleAllocator handles(kMemUtility);
    // AllocateIndex returns the index without its generation, though the slot still has one:
    // freeing index 3 below advances it from 1 to 2.
    const uint32_t i1 = handles.AllocateIndex();
    const uint32_t h2 = handles.Allocate();
    const uint32_t i3 = handles.AllocateIndex();
    EXPECT_EQ(i1, 1u);
    EXPECT_EQ(i3, 3u);
    handles.Free(i3); // a bare index of a slot in use is a legitimate free
    EXPECT_EQ(handles.Allocate(), 0x02000003u);

    // The slots and their generations survive FreeAll, so handles issued earlier stay invalid
    // instead of matching new ones.
    handles.FreeAll();
    EXPECT_FALSE(handles.IsValid(h2));
    // Freed from index 1 upwards, so the highest index comes back first; generations went on.
    EXPECT_EQ(handles.Allocate(), 0x03000003u);
    EXPECT_EQ(handles.Allocate(), 0x02000002u);
    EXPECT_EQ(handles.Allocate(), 0x02000001u);
    EXPECT_EQ(handles.Allocate(), 0x01000004u);
}

TEST(HandleAllocator, RefusesWhenTheIndexSpaceIsUsedUp)
{
#if defined(KAVEL_SANITIZER_TSAN)
    GTEST_SKIP() << "16 million single-threaded allocations teach the thread sanitizer nothing";
#endif
    LogCapture capture;
    HandleAllocator handles(kMemUtility);
    uint32_t last = 0;
    // Uses up each index from 1 to kMaxIndex without freeing, so no slot is left for the next
    // call.
    for (uint32_t i = 1; i <= HandleAllocator::kMaxIndex; ++i)
        last = handles.Allocate();
    EXPECT_EQ(last, 0x01000000u | HandleAllocator::kMaxIndex);
    // One more would wrap the index back to the reserved slot 0.
    EXPECT_EQ(handles.Allocate(), 0u);
    EXPECT_TRUE(capture.Contains("all 24-bit handle indices are in use", kConsoleError));
    // Exhaustion is not permanent: one freed slot makes Allocate succeed again, with the next
    // generation.
    handles.Free(last);
    EXPECT_EQ(handles.Allocate(), 0x02000000u | HandleAllocator::kMaxIndex);
}
