#include "Runtime/Core/Allocator/BaseAllocator.h"
#include "Runtime/Core/Geometry/VoxelHitCache.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Core/Threads/ThreadId.h"
#include "Runtime/Core/Tests/FloatLimits.h"

#include <gtest/gtest.h>

#include <cstring>
#include <limits>

namespace
{
constexpr float kSize = 0.5f;

VoxelHitData Hit(uint8_t fill)
{
    VoxelHitData h;
    std::memset(h.bytes, fill, sizeof(h.bytes));
    return h;
}

class VoxelTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        SetMainThreadID(GetCurrentThreadID());
        GetMemoryManager().ThreadInitialize(0x100000);
    }
    void TearDown() override { GetMemoryManager().ThreadCleanup(); }

    // The stored byte pattern at p, or -1 when nothing is found.
    int Lookup(const VoxelHitCache& cache, const Vector3f& p, const Vector3f& dir)
    {
        VoxelHitData hit = Hit(0);
        int32_t a = 0;
        int32_t b = 0;
        if (!cache.Find(p, dir, hit, a, b, kSize))
            return -1;
        EXPECT_EQ(a, hit.bytes[0] * 10);
        EXPECT_EQ(b, -hit.bytes[15]);
        return hit.bytes[0];
    }
    static bool Store(VoxelHitCache& cache, const Vector3f& p, const Vector3f& dir, uint8_t fill)
    {
        return cache.Store(p, dir, Hit(fill), fill * 10, -fill, kSize);
    }
};
} // namespace

TEST_F(VoxelTest, CellsAreFourTimesTallerThanWide)
{
    VoxelHitCache cache;
    const Vector3f down(0, -1, 0);
    ASSERT_TRUE(Store(cache, Vector3f(0.1f, 0, 0.1f), down, 7));
    struct Case
    {
        Vector3f p;
        int found;
    };
    const Case cases[] = {
        {{0.1f, 3.9f * kSize, 0.1f}, 7}, // the same row
        {{0.1f, 4.0f * kSize, 0.1f}, -1}, {{0.99f * kSize, 0, 0.49f}, 7},
        {{1.0f * kSize, 0, 0.1f}, -1},    {{-0.01f, 0, 0.1f}, -1}, // floor, not truncation: cell -1
        {{0.1f, -0.01f, 0.1f}, -1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Lookup(cache, c.p, down), c.found) << c.p.x << "," << c.p.y << "," << c.p.z;

    // The origin cell moving along +x is a key like any other.
    ASSERT_TRUE(Store(cache, Vector3f(0.1f, 0, 0.1f), Vector3f(1, 0, 0), 5));
    EXPECT_EQ(Lookup(cache, Vector3f(0.2f, 0.2f, 0.2f), Vector3f(1, 0, 0)), 5);
    EXPECT_EQ(Lookup(cache, Vector3f(0.2f, 0.2f, 0.2f), down), 7);
}

TEST_F(VoxelTest, DominantAxisAndSignSelectTheEntry)
{
    VoxelHitCache cache;
    const Vector3f p(1, 1, 1);
    const Vector3f dirs[6] = {{1, 0.5f, 0}, {-1, 0, 0.9f}, {0, 2, 1}, {0.1f, -2, 0}, {0, 0, 3}, {0.5f, 0.5f, -1}};
    for (int i = 0; i < 6; ++i)
        ASSERT_TRUE(Store(cache, p, dirs[i], static_cast<uint8_t>(i + 1)));
    EXPECT_EQ(cache.GetEntryCount(), 6u);
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(Lookup(cache, p, dirs[i]), i + 1) << i;

    // Same voxel, same dominant axis and sign: the one entry is shared and overwritten.
    EXPECT_EQ(Lookup(cache, Vector3f(1.2f, 1.9f, 1.2f), Vector3f(5, 1, -1)), 1);
    ASSERT_TRUE(Store(cache, Vector3f(1.2f, 1.9f, 1.2f), Vector3f(5, 1, -1), 9));
    EXPECT_EQ(cache.GetEntryCount(), 6u);
    EXPECT_EQ(Lookup(cache, p, dirs[0]), 9);

    // Ties go to x, then y; zero and NaN components count as not positive.
    EXPECT_EQ(Lookup(cache, p, Vector3f(1, 1, 1)), 9);          // x+
    EXPECT_EQ(Lookup(cache, p, Vector3f(0, 2, 2)), 3);          // y+
    EXPECT_EQ(Lookup(cache, p, Vector3f(0, 0, 0)), 2);          // x-
    EXPECT_EQ(Lookup(cache, p, Vector3f(kNaN, kNaN, kNaN)), 6); // z-
}

TEST_F(VoxelTest, UncachablePositionsAreRefused)
{
    VoxelHitCache cache;
    const Vector3f dir(0, 1, 0);
    const Vector3f bad[] = {{kNaN, 0, 0}, {0, kInf, 0}, {0, 0, -kInf}, {1e30f, 0, 0}, {0, -1e12f, 0}};
    for (const Vector3f& p : bad)
    {
        EXPECT_FALSE(Store(cache, p, dir, 1));
        EXPECT_EQ(Lookup(cache, p, dir), -1);
    }
    // A zero voxel size makes every position non-finite or NaN.
    VoxelHitData hit = Hit(1);
    int32_t a = 0;
    int32_t b = 0;
    EXPECT_FALSE(cache.Store(Vector3f(0, 0, 0), dir, hit, 1, 2, 0.0f));
    EXPECT_FALSE(cache.Find(Vector3f(1, 1, 1), dir, hit, a, b, 0.0f));
    EXPECT_EQ(cache.GetEntryCount(), 0u);

    // The largest cells that still fit 32 bits are fine.
    EXPECT_TRUE(Store(cache, Vector3f(-2147483648.0f * kSize, 0, 0), dir, 3));
    EXPECT_EQ(Lookup(cache, Vector3f(-2147483648.0f * kSize, 0, 0), dir), 3);
}

TEST_F(VoxelTest, TableGrowsAtHalfLoadAndKeepsEveryEntry)
{
    BaseAllocator* stl = GetMemoryManager().GetAllocator(kMemSTL);
    const int before = stl->GetAllocationCount();
    {
        VoxelHitCache cache;
        EXPECT_EQ(cache.GetBucketCount(), 32u);
        EXPECT_GT(stl->GetAllocationCount(), before);
        const Vector3f dir(0, 0, 1);
        for (int i = 0; i < 16; ++i)
            Store(cache, Vector3f(static_cast<float>(i), 0, 0), dir, static_cast<uint8_t>(i));
        EXPECT_EQ(cache.GetBucketCount(), 32u);
        Store(cache, Vector3f(16, 0, 0), dir, 16);
        EXPECT_EQ(cache.GetBucketCount(), 64u);

        for (int i = 17; i < 5000; ++i)
            Store(cache, Vector3f(static_cast<float>(i % 100), static_cast<float>(i / 100) * 2.0f, 0), dir,
                  static_cast<uint8_t>(i));
        EXPECT_EQ(cache.GetEntryCount(), 5000u);
        for (int i = 17; i < 5000; ++i)
            ASSERT_EQ(Lookup(cache, Vector3f(static_cast<float>(i % 100), static_cast<float>(i / 100) * 2.0f, 0), dir),
                      i & 0xFF);
    }
    EXPECT_EQ(stl->GetAllocationCount(), before);
}
