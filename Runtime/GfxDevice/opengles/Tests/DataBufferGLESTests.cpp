/*
 * Checks how GL data buffers are pooled, trimmed and uploaded, by comparing the GL calls that a
 * recording table logs as strings. A buffer is taken from the pool or built on it, marked with
 * RecordUse, and released; it then waits as pending until enough frames have passed, and after
 * that sits in a free list for its usage. Frames move on only through AdvanceFrame, so the tests
 * drive time by hand. The last test runs a constant buffer set on the shared pool instance and has
 * to destroy that instance afterwards.
 */
#include <gtest/gtest.h>

#include "Runtime/Core/Tests/LogCapture.h"
#include "Runtime/GfxDevice/opengles/DataBufferGLES.h"
#include "Runtime/GfxDevice/opengles/Tests/GLRecorder.h"

using glrec::Call;
using Calls = std::vector<std::string>;

namespace
{
// Steps one frame at a time, so the pool does its per-frame work for each frame in between. A
// frame that has already been reached leaves the pool as it is.
void AdvanceTo(DataBufferPoolGLES& pool, uint32_t frame)
{
    while (pool.GetFrame() < frame)
        pool.AdvanceFrame();
}
} // namespace

TEST_F(RecordedGLTest, ABufferUsedInAFrameIsReusableFourFramesLater)
{
    DataBufferPoolGLES pool;
    DataBufferGLES* buffer = pool.GetBuffer(256, 1, false);
    buffer->RecordUse(); // frame 4
    pool.ReleaseBuffer(buffer);
    EXPECT_EQ(pool.GetPendingCount(), 1u);
    // Three frames after the use at frame 4 the buffer is still pending, so the request below gets
    // another one. At frame 8, four frames on, it moves to the free list and the same request
    // returns it.
    AdvanceTo(pool, 7);
    EXPECT_EQ(pool.GetPendingCount(), 1u);
    EXPECT_NE(pool.GetBuffer(256, 1, false), buffer);
    AdvanceTo(pool, 8);
    EXPECT_EQ(pool.GetPendingCount(), 0u);
    EXPECT_EQ(pool.GetBuffer(256, 1, false), buffer);
}

TEST_F(RecordedGLTest, FreeBuffersReuseUpToHalfAsMuchAgain)
{
    DataBufferPoolGLES pool;
    // Built directly to get exact sizes, and with different usages so that the two never compete
    // for one request. Neither is marked as used, so releasing makes them reusable at once.
    DataBufferGLES* small = new DataBufferGLES(pool, 1400, 4, false);
    DataBufferGLES* large = new DataBufferGLES(pool, 1500, 5, false);
    pool.ReleaseBuffer(small);
    pool.ReleaseBuffer(large);
    // A request for 1000 bytes accepts a free buffer below 1500. The 1400-byte one is taken; the
    // one of exactly 1500 is refused and a new 1000-byte buffer is made.
    EXPECT_EQ(pool.GetBuffer(1000, 4, false), small);
    DataBufferGLES* fresh = pool.GetBuffer(1000, 5, false);
    EXPECT_NE(fresh, large);
    EXPECT_EQ(fresh->GetSize(), 1000);
    pool.ReleaseBuffer(fresh);
    pool.ReleaseBuffer(small);
}

TEST_F(RecordedGLTest, IdleFreeBuffersAreTrimmedBySize)
{
    DataBufferPoolGLES pool;
    AdvanceTo(pool, 11);
    // The three buffers have usages 0, 1 and 2, so GetFreeCount can follow each one through its
    // own free list.
    DataBufferGLES* bigAt11 = pool.GetBuffer(300000, 0, false);
    DataBufferGLES* tinyAt11 = pool.GetBuffer(100, 1, false);
    bigAt11->RecordUse();
    tinyAt11->RecordUse();
    AdvanceTo(pool, 12);
    DataBufferGLES* bigAt12 = pool.GetBuffer(300000, 2, false);
    bigAt12->RecordUse();
    for (DataBufferGLES* b : {bigAt11, tinyAt11, bigAt12})
        pool.ReleaseBuffer(b);
    AdvanceTo(pool, 20); // idle 9 and 8 frames
    // Idle time counts from the last use, not from the release at frame 12. At frame 20 the big
    // buffer last used at 11 has been idle for 9 frames and is gone, while the one used at 12,
    // idle for 8, stays.
    EXPECT_EQ(pool.GetFreeCount(0), 0u);
    EXPECT_EQ(pool.GetFreeCount(2), 1u);
    AdvanceTo(pool, 60);
    // The 100-byte buffer is kept far longer: it is still there after 49 idle frames and gone
    // after 59.
    EXPECT_EQ(pool.GetFreeCount(1), 1u);
    AdvanceTo(pool, 70); // idle 59
    EXPECT_EQ(pool.GetFreeCount(1), 0u);
}

TEST_F(RecordedGLTest, AWholeUploadBeforeAllocationIsOneBufferData)
{
    ResetAndClear();
    DataBufferPoolGLES pool;
    DataBufferGLES buffer(pool, 64, 8, false);
    const uint8_t data[64] = {};
    buffer.Upload(0, 64, data);
    // The data goes straight into glBufferData, with no separate allocation followed by
    // glBufferSubData.
    EXPECT_EQ(calls(), (Calls{Call("glBindBuffer", GL_ARRAY_BUFFER, buffer.GetName()),
                              Call("glBufferData", GL_ARRAY_BUFFER, 64, "ptr", GL_DYNAMIC_DRAW)}));
    calls().clear();
    buffer.Upload(16, 8, data);
    // The storage now exists, so a partial upload writes just its range, and no bind is logged
    // because the buffer is still bound.
    EXPECT_EQ(calls(), Calls{Call("glBufferSubData", GL_ARRAY_BUFFER, 16, 8, "ptr")});
}

TEST_F(RecordedGLTest, InvalidUsageIsReportedAndServedAsDynamic)
{
    DataBufferPoolGLES pool;
    LogCapture log;
    DataBufferGLES buffer(pool, 64, 12, false);
    EXPECT_TRUE(log.Contains("ERROR: Invalid DataBufferGLES usage: 12"));
    // The constructor reports the bad usage and still leaves a buffer that can be used.
    EXPECT_EQ(buffer.GetUsageHint(), static_cast<uint32_t>(GL_DYNAMIC_DRAW));
}

TEST_F(RecordedGLTest, UniformBlocksUploadOnlyWhatChanged)
{
    ResetAndClear();
    {
        ConstantBufferSetGLES set;
        const float a[4] = {1, 2, 3, 4}, b[4] = {5, 6, 7, 8};
        set.Add(1, 16, a);
        set.Add(2, 16, b);
        const int32_t first = set.Find(1, 0, 16), second = set.Find(2, 3, 16);
        // Block 1 was added with 16 bytes; the lookup that asks for 32 gives -1 and not the
        // smaller block.
        EXPECT_EQ(set.Find(1, -1, 32), -1);
        set.UploadAndBind();
        EXPECT_EQ(glrec::Calls("glBufferData").size(), 2u);
        EXPECT_EQ(glrec::Calls("glBindBufferBase").size(), 2u);

        calls().clear();
        // Writing the bytes the block already holds does not make it dirty, so this block causes
        // no upload below.
        set.Update(first, 0, a, 16);
        const float changed = 9;
        // Four changed bytes at offset 4 make the block dirty as a whole: the upload that follows
        // covers all 16 bytes from offset 0.
        set.Update(second, 4, &changed, 4);
        set.UploadAndBind();
        EXPECT_EQ(glrec::Calls("glBuffer"), Calls{Call("glBufferSubData", GL_ARRAY_BUFFER, 0, 16, "ptr")});
        EXPECT_TRUE(glrec::Calls("glBindBufferBase").empty()); // bindings are cached

        // A dirty block whose buffer may still be read gets a fresh buffer.
        set.RecordUse();
        const uint32_t before = set.GetEntry(second).buffer->GetName();
        const float again = 10;
        set.Update(second, 4, &again, 4);
        set.UploadAndBind();
        EXPECT_NE(set.GetEntry(second).buffer->GetName(), before);
        // The replaced buffer went back to the shared pool, where it waits as pending because it
        // was used in the current frame.
        EXPECT_EQ(DataBufferPoolGLES::Get().GetPendingCount(), 1u);
    }
    // The set takes its buffers from the shared pool, so the inner scope ends the set before the
    // pool is destroyed.
    DataBufferPoolGLES::DestroyInstance();
}
