/*
 * Checks how dynamic_array picks its capacity, when it copies memory it was only lent, and what
 * erase leaves behind. The fixture sets up the memory manager around each test. The first two
 * tests compare Owner()'s allocation count before and after an inner scope, so a block left behind
 * by an array in that scope shows up. Only the growth test runs its body in a fresh process.
 */
#include "Runtime/Core/Allocator/BaseAllocator.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "TestSupport/FreshProcess.h"
#include "Runtime/Core/Threads/ThreadId.h"
#include "Runtime/Core/Utilities/dynamic_array.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
class DynamicArrayTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        SetMainThreadID(GetCurrentThreadID());
        GetMemoryManager().ThreadInitialize(0x100000);
    }
    void TearDown() override { GetMemoryManager().ThreadCleanup(); }
    // Looked up on each call rather than stored, because the manager answers with its fallback
    // allocator before set-up and after clean-up.
    static BaseAllocator* Owner() { return GetMemoryManager().GetAllocator(kMemBaseObject); }
};
} // namespace

TEST_F(DynamicArrayTest, GrowsByDoublingUnderItsLabel)
{
    // The main thread's allocators are set up once per process (a clean-up is final), so this runs where the test's
    // set-up is the first.
    ExpectInFreshProcess(
        [&]
        {
            const int before = Owner()->GetAllocationCount();
            {
                dynamic_array<int> array(kMemBaseObject);
                std::vector<size_t> capacities;
                for (int i = 0; i < 9; ++i)
                {
                    array.push_back(i);
                    capacities.push_back(array.capacity());
                }
                // An append that finds the array full doubles the capacity: the 3rd element turns
                // 2 into 4, the 4th fits, the 5th turns 4 into 8.
                EXPECT_EQ(capacities, (std::vector<size_t>{1, 2, 4, 4, 8, 8, 8, 8, 16}));
                EXPECT_TRUE(Owner()->Contains(array.data()));
                EXPECT_EQ(Owner()->GetAllocationCount(), before + 1);
                for (int i = 0; i < 9; ++i)
                    EXPECT_EQ(array[i], i);

                // A range takes the larger of what it needs and twice the capacity.
                const int more[20] = {};
                array.insert(array.end(), more, more + 3); // 12 fits in 16
                EXPECT_EQ(array.capacity(), 16u);
                array.insert(array.begin(), more, more + 20); // needs 32, twice is 32
                EXPECT_EQ(array.capacity(), 32u);
                // The twelve source elements sit at 20 to 31, where the old values 0 to 8 and
                // three zeros ended up. They lie in the block being replaced, so they must be read
                // before it is released.
                array.insert(array.begin() + 1, array.begin() + 20, array.begin() + 32); // needs 44: twice wins
                EXPECT_EQ(array.capacity(), 64u);
                EXPECT_EQ(array.size(), 44u);
                EXPECT_EQ(array[2], 1); // the range came from the array itself
                EXPECT_EQ(array[9], 8);
                // Index 21 was index 9 before twelve elements went in at 1, so it is one of the
                // twenty zeros.
                EXPECT_EQ(array[21], 0);
                array.resize_uninitialized(65, true);
                EXPECT_EQ(array.capacity(), 128u);
                // Without the second argument the capacity is just the size asked for: 200, where
                // doubling 128 would give 256.
                array.resize_uninitialized(200);
                EXPECT_EQ(array.capacity(), 200u);
            }
            EXPECT_EQ(Owner()->GetAllocationCount(), before);
        },
        [this] { TearDown(); });
}

TEST_F(DynamicArrayTest, MemoryItDoesNotOwnIsCopiedNeverFreed)
{
    const int before = Owner()->GetAllocationCount();
    int external[4] = {1, 2, 3, 4};
    {
        dynamic_array<int> attached(kMemBaseObject);
        attached.assign_external(external, external + 4);
        EXPECT_FALSE(attached.owns_data());
        EXPECT_EQ(attached.capacity(), 4u);

        // A copy gets its own memory.
        dynamic_array<int> copy(attached);
        EXPECT_TRUE(copy.owns_data());
        EXPECT_NE(copy.data(), external);
        EXPECT_TRUE(Owner()->Contains(copy.data()));
        EXPECT_EQ(copy[3], 4);

        // Growing copies out into a fresh owned block; the source is untouched.
        attached.push_back(5);
        EXPECT_TRUE(attached.owns_data());
        EXPECT_EQ(attached.capacity(), 8u);
        EXPECT_NE(attached.data(), external);
        EXPECT_EQ(attached[0], 1);
        EXPECT_EQ(attached[4], 5);
        external[0] = 10;
        EXPECT_EQ(attached[0], 1);

        dynamic_array<int> reserved(kMemBaseObject);
        reserved.assign_external(external, external + 4);
        // reserve takes the exact number, 6, where push_back above doubled 4 to 8.
        reserved.reserve(6);
        EXPECT_TRUE(reserved.owns_data());
        EXPECT_EQ(reserved.capacity(), 6u);
        EXPECT_EQ(reserved[0], 10);

        // Goes out of scope while still attached, so its destructor must leave external alone.
        dynamic_array<int> dropped(kMemBaseObject);
        dropped.assign_external(external, external + 4);
    }
    EXPECT_EQ(external[3], 4);
    EXPECT_EQ(Owner()->GetAllocationCount(), before);
}

TEST_F(DynamicArrayTest, EraseKeepsOrderAndTakesEmptyRanges)
{
    dynamic_array<int> empty(kMemDefault);
    EXPECT_EQ(empty.erase(empty.begin(), empty.end()), empty.end());
    EXPECT_TRUE(empty.empty());

    dynamic_array<int> values(kMemDefault);
    for (int i = 0; i < 6; ++i)
        values.push_back(i);
    // 0 1 2 3 4 5 becomes 0 3 4 5, then 0 3 4; the empty range at the end removes nothing.
    values.erase(values.begin() + 1, values.begin() + 3);
    values.erase(values.end() - 1);
    values.erase(values.end(), values.end());
    EXPECT_EQ(std::vector<int>(values.begin(), values.end()), (std::vector<int>{0, 3, 4}));
}
