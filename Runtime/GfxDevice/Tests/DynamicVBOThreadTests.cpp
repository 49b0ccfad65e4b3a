/*
 * Checks how chunk ids are handed out across threads. A buffer constructed on another thread gets
 * a chunk table of its own, recognised by the top bit of the handle's frame, while threads
 * allocating from a main-thread buffer share one counter. Both tests join their threads before
 * reading what those threads produced.
 */
#include "Runtime/GfxDevice/GenericDynamicVBO.h"
#include "Runtime/GfxDevice/Tests/ChunkRecordingDevice.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <thread>
#include <vector>

TEST(DynamicVBOThreadTest, ABufferMadeOffTheMainThreadUsesItsOwnTableAndCounter)
{
    ChunkRecordingDevice device;
    std::unique_ptr<GenericDynamicVBO> vbo;
    std::thread([&] { vbo.reset(new GenericDynamicVBO(device, GenericDynamicVBO::kPackedBuffers, 0, 0)); }).join();
    ASSERT_TRUE(vbo->IsCreatedOffMainThread());
    vbo->NewFrame(uint16_t(DynamicVBO::NextFrame()));
    DynamicVBOChunkHandle handle;
    ASSERT_TRUE(vbo->GetChunk(4, 2, 0, kPrimitiveTriangles, &handle));
    // The stamp is the top bit alone and carries no frame number.
    EXPECT_EQ(uint32_t(handle.frame), 0x80000000u);
    EXPECT_EQ(handle.id, 0);
    EXPECT_EQ(GenericDynamicVBO::GetChunkTableSize(handle), 1u);
    vbo->ReleaseChunk(handle, 2, 0);
    // Such handles stay valid until the buffer's next frame restarts the ids.
    EXPECT_TRUE(IsChunkHandleValid(*vbo, handle));
    vbo->NewFrame(uint16_t(DynamicVBO::NextFrame()));
    EXPECT_EQ(GenericDynamicVBO::GetChunkTableSize(handle), 0u);
    EXPECT_EQ(AllocateChunkHandle(*vbo).id, 0);
}

TEST(DynamicVBOThreadTest, JobThreadsTakeUniqueMainThreadChunkIds)
{
    ChunkRecordingDevice device;
    GenericDynamicVBO vbo(device, GenericDynamicVBO::kPackedBuffers, 0, 0);
    vbo.NewFrame(uint16_t(DynamicVBO::NextFrame()));
    constexpr int kThreads = 4, kPerThread = 500;
    std::vector<std::vector<int32_t>> ids(kThreads);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back(
            [&vbo, &ids, t]
            {
                // Each thread appends to its own inner vector, and the outer one is sized before
                // any thread starts, so collecting the ids needs no lock.
                for (int i = 0; i < kPerThread; ++i)
                    ids[size_t(t)].push_back(AllocateChunkHandle(vbo).id);
            });
    for (std::thread& thread : threads)
        thread.join();
    std::vector<int32_t> all;
    for (const std::vector<int32_t>& some : ids)
        all.insert(all.end(), some.begin(), some.end());
    std::sort(all.begin(), all.end());
    // The 4 * 500 sorted ids must read 0 to 1999; a duplicate or a gap fails here.
    for (int32_t i = 0; i < kThreads * kPerThread; ++i)
        ASSERT_EQ(all[size_t(i)], i);
}
