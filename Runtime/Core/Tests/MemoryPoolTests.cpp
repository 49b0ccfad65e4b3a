/*
 * Exercises a pool that hands out fixed-size blocks cut from larger chunks: how the requested
 * sizes are normalised, the order in which blocks are served and reused, how failures are
 * reported, and cleanup through a registry. Chunks are taken on demand, so the chunk count shows
 * when memory was really requested. Tests that check a message create the LogCapture before the
 * call that logs it.
 */
#include "Runtime/Core/Misc/MemoryPool.h"
#include "Runtime/Core/Misc/RuntimeStatic.h"
#include "Runtime/Core/Tests/LogCapture.h"

#include <cstdint>
#include <gtest/gtest.h>
#include <set>
#include <sys/resource.h>
#include <vector>

TEST(MemoryPool, SizesAreRaisedAndRounded)
{
    struct Case
    {
        int32_t blockSize;
        int32_t chunkSize;
        int32_t expectedBlock;
        int32_t expectedChunk;
    };
    // Blocks are raised to at least 8 bytes and chunks rounded up to a multiple of 4096, so 5000
    // gives 8192. The last row cannot be rounded up without overflowing int32_t and gives the
    // largest multiple that fits.
    const Case cases[] = {
        {4, 5000, 8, 8192},
        {0, 1, 8, 4096},
        {24, 4096, 24, 4096},
        {328, 4097, 328, 8192},
        {8, 0x7FFFFFFF, 8, 0x7FFFF000},
    };
    for (const Case& c : cases)
    {
        MemoryPool pool(false, "test", c.blockSize, c.chunkSize, kMemPoolAlloc);
        EXPECT_EQ(pool.GetBlockSize(), c.expectedBlock) << c.blockSize;
        EXPECT_EQ(pool.GetChunkSize(), c.expectedChunk) << c.chunkSize;
        // Integer division: 8192 / 328 is 24 blocks, and the remaining 320 bytes of the chunk hold
        // none.
        EXPECT_EQ(pool.GetBlocksPerChunk(), c.expectedChunk / c.expectedBlock);
        EXPECT_EQ(pool.GetChunkCount(), 0u); // nothing allocated before the first request
    }
}

TEST(MemoryPool, HandsOutDistinctBlocksAndReusesFreedOnesFirst)
{
    MemoryPool pool(false, "test", 24, 4096, kMemPoolAlloc, 16);
    const int perChunk = pool.GetBlocksPerChunk();
    std::vector<char*> blocks;
    // A 4096-byte chunk holds 170 blocks of 24 bytes, so the 171st request forces the second
    // chunk.
    for (int i = 0; i < perChunk + 1; ++i)
    {
        char* block = static_cast<char*>(pool.Allocate());
        ASSERT_NE(block, nullptr);
        blocks.push_back(block);
    }
    EXPECT_EQ(pool.GetChunkCount(), 2u);
    // First chunk in address order, starting at the chunk's aligned base.
    EXPECT_EQ(reinterpret_cast<uintptr_t>(blocks[0]) % 16, 0u);
    for (int i = 1; i < perChunk; ++i)
        EXPECT_EQ(blocks[i], blocks[i - 1] + 24);
    EXPECT_EQ(std::set<char*>(blocks.begin(), blocks.end()).size(), blocks.size());

    pool.Deallocate(blocks[3]);
    pool.Deallocate(blocks[7]);
    pool.Deallocate(nullptr);
    // Freed blocks come back last in, first out, and the null free in between leaves that order
    // alone.
    EXPECT_EQ(pool.Allocate(24), blocks[7]);
    EXPECT_EQ(pool.Allocate(1), blocks[3]);
    EXPECT_EQ(pool.GetChunkCount(), 2u);
}

TEST(MemoryPool, OversizedRequestIsLoggedAndRefused)
{
    LogCapture capture;
    MemoryPool pool(false, "test", 4, 4096, kMemPoolAlloc);
    // The block size of 4 was raised to 8, so 8 still fits and 9 is the first size refused.
    EXPECT_NE(pool.Allocate(8), nullptr);
    EXPECT_EQ(pool.Allocate(9), nullptr);
    EXPECT_TRUE(capture.Contains("requested larger amount than block size! requested: 9, blocksize: 8", kConsoleError));

    // A pool that may not grow answers null once its chunks are used up.
    MemoryPool fixed(false, "fixed", 4096, 4096, kMemPoolAlloc);
    // Set while the pool has no chunk yet, so even the first request finds nothing to serve.
    fixed.SetMayGrow(false);
    EXPECT_EQ(fixed.Allocate(), nullptr);
}

TEST(MemoryPool, ChunkThatCannotBeHadIsLogged)
{
#if defined(KAVEL_SANITIZER_ASAN) || defined(KAVEL_SANITIZER_TSAN)
    GTEST_SKIP() << "the sanitizers reserve address space that an address-space limit would break";
#else
    // Limit the address space so that a 1 GiB chunk fails.
    rlimit original;
    ASSERT_EQ(getrlimit(RLIMIT_AS, &original), 0);
    rlimit limited = original;
    // Only the soft limit is lowered, to 512 MiB; the hard limit stays, which lets the old value
    // be restored.
    limited.rlim_cur = 512ull << 20;
    if (original.rlim_cur != RLIM_INFINITY && original.rlim_cur < limited.rlim_cur)
        GTEST_SKIP() << "address space already limited";
    ASSERT_EQ(setrlimit(RLIMIT_AS, &limited), 0);

    LogCapture capture;
    MemoryPool pool(false, "huge", 1 << 20, 1 << 30, kMemPoolAlloc);
    void* block = pool.Allocate();
    // The limit covers the whole process, so it is lifted before the checks, which may allocate
    // themselves.
    setrlimit(RLIMIT_AS, &original);

    EXPECT_EQ(block, nullptr);
    EXPECT_EQ(pool.GetChunkCount(), 0u);
    EXPECT_TRUE(capture.Contains("out of memory!", kConsoleError));
#endif
}

TEST(MemoryPool, RegisteredPoolsAreDestroyedAtCleanup)
{
    RuntimeStaticRegistry::InitializeAll();
    for (int i = 0; i < 3; ++i)
    {
        MemoryPool* pool = KavelNew<MemoryPool>(kMemPoolAlloc, false, "registered", 32, 4096, kMemPoolAlloc, 16);
        ASSERT_NE(pool->Allocate(), nullptr);
        // From here the pool belongs to the registry and must not be deleted by the test. Its
        // block is still allocated when CleanupAll runs.
        RegisterMemoryPool(pool);
    }
    // The sanitizer builds check that the pools, their chunks and the registry are freed once.
    RuntimeStaticRegistry::CleanupAll();
}
