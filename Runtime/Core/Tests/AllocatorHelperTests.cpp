/*
 * Checks byte formatting, the page allocators and the batch allocator against exact counts, sizes,
 * addresses and log text. The fixture sets up the thread's memory-manager state before a test body
 * and takes it down afterwards. The page tests read the owning label's allocator beside the page
 * allocator's own count, so a page that is miscounted or not given back shows up. The batch test
 * runs its body in a fresh process, where its set-up is the first.
 */
#include "Runtime/Core/Allocator/BaseAllocator.h"
#include "Runtime/Core/Allocator/BatchAllocator.h"
#include "Runtime/Core/Allocator/PageAllocator.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Core/Strings/FormatBytes.h"
#include "TestSupport/FreshProcess.h"
#include "Runtime/Core/Tests/LogCapture.h"
#include "Runtime/Core/Threads/ThreadId.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>

namespace
{
class AllocatorHelperTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        SetMainThreadID(GetCurrentThreadID());
        GetMemoryManager().ThreadInitialize(0x100000);
    }
    void TearDown() override { GetMemoryManager().ThreadCleanup(); }
};
} // namespace

TEST(FormatBytes, UnitsChangeAtHalfOfTheNextUnit)
{
    // 511 stays in bytes, while 512, half of 1024, is already 0.5 KB. 524287 / 1024 is 511.999,
    // which rounds to 512.0 KB; one byte more is half a megabyte. Gigabytes get two decimals.
    const std::pair<int64_t, const char*> cases[] = {
        {-1, "Unknown"},          {0, "0 B"},
        {511, "511 B"},           {512, "0.5 KB"},
        {524287, "512.0 KB"},     {524288, "0.5 MB"},
        {0x10000000, "256.0 MB"}, {536870911, "512.0 MB"},
        {536870912, "0.50 GB"},   {int64_t(5) << 30, "5.00 GB"},
    };
    for (const auto& [bytes, text] : cases)
        EXPECT_EQ(FormatBytes(bytes), text) << bytes;
}

TEST_F(AllocatorHelperTest, PageAllocatorStopsAt8192PagesAndReleasesThemAll)
{
    BaseAllocator* owner = GetMemoryManager().GetAllocator(kMemProfiler);
    const int before = owner->GetAllocationCount();
    PageAllocator pages("RenderNodeQueue", kMemProfiler);
    for (int i = 0; i < PageAllocator::kMaxPages; ++i)
    {
        void* page = pages.AllocatePage(16);
        ASSERT_NE(page, nullptr) << i;
        ASSERT_EQ(reinterpret_cast<uintptr_t>(page) % 128, 0u);
    }
    // One label allocation per page, with nothing extra for bookkeeping; the refused request below
    // must leave this count alone.
    EXPECT_EQ(owner->GetAllocationCount(), before + 8192);

    LogCapture capture;
    EXPECT_EQ(pages.AllocatePage(16), nullptr);
    ASSERT_EQ(capture.lines().size(), 1u);
    // Searching backwards from position 0 is a prefix test. The 256.0 MB is 8192 times 32 KiB
    // although these pages have 16 bytes each: the limit counts pages, not bytes.
    EXPECT_EQ(capture.lines()[0].text.rfind(
                  "RenderNodeQueue Page Allocator out of memory. Maximum allowed memory: 256.0 MB", 0),
              0u);
    EXPECT_EQ(capture.lines()[0].kind, kConsoleError);
    EXPECT_EQ(pages.GetPageCount(), 8192);
    EXPECT_EQ(owner->GetAllocationCount(), before + 8192);

    pages.ReleaseAll();
    EXPECT_EQ(owner->GetAllocationCount(), before);
    EXPECT_EQ(pages.GetPageCount(), 0);
    EXPECT_NE(pages.AllocatePage(16), nullptr); // usable again; the destructor releases it
}

TEST_F(AllocatorHelperTest, PerThreadPageAllocatorStartsWithA32KiBPage)
{
    PageAllocator pages("Pages", kMemDefault);
    PerThreadPageAllocator buffer(pages);
    EXPECT_NE(buffer.buffer, nullptr);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(buffer.buffer) % 128, 0u);
    EXPECT_EQ(buffer.capacity, 0x8000);
    EXPECT_EQ(buffer.used, 0);
    EXPECT_EQ(GetMemoryManager().GetAllocator(kMemDefault)->GetBlockSize(buffer.buffer), 0x8000u);
    // A non-zero value, so that the reset to 0 by AcquireNewPage can be seen. The first page stays
    // with `pages`, hence a count of 2.
    buffer.used = 100;
    buffer.AcquireNewPage(4000);
    EXPECT_EQ(buffer.capacity, 4000);
    EXPECT_EQ(buffer.used, 0);
    EXPECT_EQ(pages.GetPageCount(), 2);
}

TEST_F(AllocatorHelperTest, BatchAllocatorLaysOutEachArrayAtItsOwnAlignment)
{
    // The main thread's allocators are set up once per process (a clean-up is final), so this runs where the test's
    // set-up is the first.
    ExpectInFreshProcess(
        [&]
        {
            struct Record
            {
                double* values;
                uint8_t* flags;
                int32_t count;
            };
            BatchAllocator batch;
            EXPECT_EQ(batch.GetLargestAlignment(), 4u);
            Record* record = nullptr;
            // -1 takes the address of a plain pointer, 0 an offset inside the first entry. The
            // record ends at 24, rounded up to 32 for alignment 16; 32 + 36 = 68 is already a
            // multiple of 4; 68 + 5 = 73.
            batch.Add(reinterpret_cast<void**>(&record), -1, sizeof(Record), 1, 8); // 24 bytes at 0
            batch.Add(offsetof(Record, values), 0, 12, 3, 16);                      // 36 bytes at 32
            batch.Add(offsetof(Record, flags), 0, 1, 5, 4);                         // 5 bytes at 68
            EXPECT_EQ(batch.GetLargestAlignment(), 16u);
            EXPECT_EQ(batch.GetTotalSize(), 73u);

            char* block = static_cast<char*>(batch.Commit(kMemBaseObject));
            ASSERT_NE(block, nullptr);
            EXPECT_EQ(reinterpret_cast<uintptr_t>(block) % 16, 0u);
            EXPECT_EQ(reinterpret_cast<char*>(record), block);
            EXPECT_EQ(reinterpret_cast<char*>(record->values), block + 32);
            EXPECT_EQ(reinterpret_cast<char*>(record->flags), block + 68);
            EXPECT_EQ(GetMemoryManager().GetAllocator(kMemBaseObject)->GetBlockSize(block), 73u);
            // The three arrays share one block, so a single free gives them all back.
            FreeWithLabel(block, kMemBaseObject);

            // An alignment of 1 does not lower the reported one below 4, the value of an empty
            // batch.
            BatchAllocator small;
            small.Add(reinterpret_cast<void**>(&record), -1, 3, 1, 1);
            EXPECT_EQ(small.GetLargestAlignment(), 4u);
        },
        [this] { TearDown(); });
}
