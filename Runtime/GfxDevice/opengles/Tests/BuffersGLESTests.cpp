// The GL device's index and vertex buffers and vertex declarations over a
// recording GL: which writes map and how, which are staged, and when the GL
// buffer behind an engine buffer is exchanged.

#include "Runtime/Core/Tests/LogCapture.h"
#include "Runtime/GfxDevice/opengles/BuffersGLES.h"
#include "Runtime/GfxDevice/opengles/DataBufferGLES.h"
#include "Runtime/GfxDevice/opengles/Tests/GLRecorder.h"

#include <cstring>
#include <string>
#include <vector>

using glrec::Call;
using Calls = std::vector<std::string>;

namespace
{
// Stands in for mapped GL memory: the fake glMapBufferRange returns this base plus the offset,
// which stays inside for the 256-byte buffers used here.
uint8_t g_BuffersMappedBytes[512];

// Fixture that starts and ends each test with the buffer pool destroyed, so that a figure such as
// the pending count in the exchange test comes from that test alone.
class BuffersGLESTest : public RecordedGLTest
{
protected:
    void SetUp() override
    {
        RecordedGLTest::SetUp();
        // Buffers this process's GL tests left in the pool belong to another context.
        DataBufferPoolGLES::DestroyInstance();
        api.glMapBufferRange = [](GLenum target, GLintptr offset, GLsizeiptr size, GLbitfield access) -> void*
        {
            glrec::S().calls.push_back(Call("glMapBufferRange", target, offset, size, access));
            return g_BuffersMappedBytes + offset;
        };
        ResetAndClear();
    }
    void TearDown() override
    {
        DataBufferPoolGLES::DestroyInstance();
        RecordedGLTest::TearDown();
    }

    // Source data for the Update calls; 256 bytes is the largest size the tests upload from it.
    const uint8_t m_Zeros[256] = {};
};
} // namespace

TEST_F(BuffersGLESTest, MappedWritesByUsageMode)
{
    struct Case
    {
        int32_t mode;
        size_t offset;
        bool mapped;
        uint32_t access;
        bool freshBuffer; // the write took another GL buffer
    };
    // The two nonzero access values differ only by 8 (58 - 50), which the dynamic row has and the
    // stream rows lack. freshBuffer is false in each row, so a write here must keep its GL buffer.
    const Case cases[] = {
        {1, 64, true, 58, false},   // dynamic: invalidating, unsynchronized, flushed by hand
        {2, 0, true, 50, false},    // stream from the start
        {2, 64, true, 50, false},   // stream further on keeps its buffer
        {0, 0, false, 0, false},    // static and copy buffers are not mapped
        {3, 0, false, 0, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE("mode " + std::to_string(c.mode) + " at " + std::to_string(c.offset));
        GetGLCaps().hasMapBufferRange = true;
        VertexBufferGLES buffer;
        buffer.Update(c.mode, 0, 256, m_Zeros);
        const DataBufferGLES* before = buffer.GetDataBuffer();
        calls().clear();
        void* at = buffer.BeginWrite(c.offset, 0);
        EXPECT_EQ(at != nullptr, c.mapped);
        const Calls maps = glrec::Calls("glMapBufferRange");
        // With mapping available, modes 0 and 3 get null from BeginWrite, so there is no write to
        // end.
        if (!c.mapped)
        {
            EXPECT_TRUE(maps.empty());
            continue;
        }
        EXPECT_EQ(at, g_BuffersMappedBytes + c.offset);
        // A size of 0 reserves up to the end: offset 64 in 256 bytes maps 192.
        EXPECT_EQ(maps, (Calls{Call("glMapBufferRange", GL_ARRAY_BUFFER, c.offset, 256 - c.offset, c.access)}));
        EXPECT_EQ(buffer.GetDataBuffer() != before, c.freshBuffer);
        calls().clear();
        // GL counts a flush offset from the start of the mapped range, so 16 written bytes flush
        // as (0, 16) even when the mapping began at 64.
        buffer.EndWrite(16);
        EXPECT_EQ(glrec::Calls("glFlushMappedBufferRange"),
                  Calls{Call("glFlushMappedBufferRange", GL_ARRAY_BUFFER, 0, 16)});
        EXPECT_EQ(glrec::Calls("glUnmapBuffer").size(), 1u);
        EXPECT_TRUE(glrec::Calls("glBufferSubData").empty());
    }
}

TEST_F(BuffersGLESTest, StagedWritesUploadWhatWasWrittenAtTheirOffset)
{
    struct Case
    {
        int32_t mode;
        size_t offset, size, written;
        size_t uploaded;   // bytes that reach GL
        bool keepsStaging; // static buffers drop their copy
    };
    // The written count is capped by the reserved size, so 1000 into 32 bytes uploads 32, and a
    // count of 0 makes no upload call at all.
    const Case cases[] = {
        {0, 64, 0, 192, 192, false}, // size 0 runs to the end
        {1, 64, 0, 192, 192, true},
        {1, 16, 32, 1000, 32, true}, // no more than was reserved
        {1, 16, 32, 0, 0, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE("mode " + std::to_string(c.mode) + " written " + std::to_string(c.written));
        // Without glMapBufferRange a write goes to a staging copy that EndWrite uploads.
        GetGLCaps().hasMapBufferRange = false;
        VertexBufferGLES buffer;
        buffer.Update(c.mode, 0, 256, m_Zeros);
        calls().clear();
        uint8_t* at = static_cast<uint8_t*>(buffer.BeginWrite(c.offset, c.size));
        ASSERT_NE(at, nullptr);
        std::memset(at, 7, c.size != 0 ? c.size : 256 - c.offset);
        buffer.EndWrite(c.written);
        // The data argument is matched as the text ptr, so offset and size are checked but not the
        // bytes.
        const Calls expected = c.uploaded == 0 ? Calls{}
                                               : Calls{Call("glBufferSubData", GL_ARRAY_BUFFER, c.offset,
                                                            c.uploaded, "ptr")};
        EXPECT_EQ(glrec::Calls("glBufferSubData"), expected);
        EXPECT_TRUE(glrec::Calls("glMapBufferRange").empty());
        EXPECT_EQ(buffer.HasStagingCopy(), c.keepsStaging);
    }
}

TEST_F(BuffersGLESTest, WritesOutsideTheBufferAreRefused)
{
    struct Case
    {
        size_t offset, size;
    };
    // Each pair breaks the 256-byte limit in its own way: 257 starts past the end, 200 + 100
    // reaches 300, 0 + 257 is one too long, and 1 + SIZE_MAX wraps round to 0, which a check on
    // the plain sum would let through.
    const Case cases[] = {{257, 0}, {200, 100}, {0, 257}, {1, SIZE_MAX}};
    for (bool mapping : {true, false})
        for (const Case& c : cases)
        {
            SCOPED_TRACE(std::to_string(c.offset) + "+" + std::to_string(c.size) + (mapping ? " mapped" : ""));
            GetGLCaps().hasMapBufferRange = mapping;
            LogCapture log;
            IndexBufferGLES buffer;
            buffer.Update(1, 0, 256, m_Zeros);
            // Cleared after Update, so the last check sees only what the refused write and its
            // EndWrite send.
            calls().clear();
            EXPECT_EQ(buffer.BeginWrite(c.offset, c.size), nullptr);
            EXPECT_TRUE(log.Contains("Illegal offset/size in BeginBufferWrite()"));
            buffer.EndWrite(64); // nothing was reserved: nothing is written
            EXPECT_TRUE(calls().empty());
        }
}

TEST_F(BuffersGLESTest, UsageModesMapToPoolUsagesAndAChangeTakesAFreshBuffer)
{
    struct Case
    {
        bool index;
        int32_t mode;
        int32_t usage;
    };
    // Index and vertex buffers use separate pool usages. Unknown modes such as 7 and -1 fall back
    // to the usage of mode 1, as does mode 3 for an index buffer, while a vertex buffer has its
    // own usage 3.
    const Case cases[] = {
        {true, 0, 4},  {true, 1, 5},  {true, 2, 6},  {true, 3, 5},  {true, 7, 5},  {true, -1, 5},
        {false, 0, 0}, {false, 1, 1}, {false, 2, 2}, {false, 3, 3}, {false, 7, 1}, {false, -1, 1},
    };
    IndexBufferGLES index;
    VertexBufferGLES vertex;
    EXPECT_EQ(index.GetUsage(), 4);
    EXPECT_EQ(vertex.GetUsage(), 0);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.index ? "index" : "vertex") + " mode " + std::to_string(c.mode));
        IndexBufferGLES indexBuffer;
        VertexBufferGLES vertexBuffer;
        // Generic, because the two buffer classes are passed as themselves. It starts from mode 0,
        // so only the rows with mode 0 repeat the mode and keep the GL buffer.
        const auto run = [&](auto& buffer)
        {
            buffer.Update(0, 0, 64, m_Zeros);
            const uint32_t before = buffer.GetGLName();
            buffer.Update(c.mode, 0, 64, m_Zeros);
            EXPECT_EQ(buffer.GetUsage(), c.usage);
            EXPECT_EQ(buffer.GetDataBuffer()->GetUsage(), c.usage);
            // The same mode again keeps the GL buffer; another one takes a fresh one.
            EXPECT_EQ(buffer.GetGLName() != before, c.mode != 0);
        };
        if (c.index)
            run(indexBuffer);
        else
            run(vertexBuffer);
    }
}

TEST_F(BuffersGLESTest, AGLBufferStillInFlightIsExchangedNotWaitedOn)
{
    GetGLCaps().hasMapBufferRange = true;
    GetGLCaps().hasFenceSync = true;
    VertexBufferGLES buffer;
    buffer.Update(1, 0, 128, m_Zeros);
    const uint32_t first = buffer.GetGLName();
    // Unused since the last frame completed: written in place.
    ASSERT_NE(buffer.BeginWrite(0, 64), nullptr);
    buffer.EndWrite(64);
    EXPECT_EQ(buffer.GetGLName(), first);

    // The recorded use belongs to a frame that has not completed, so the next write takes another
    // GL buffer and the old one waits in the pool as its single pending entry.
    buffer.RecordUse(); // drawn in this frame
    calls().clear();
    ASSERT_NE(buffer.BeginWrite(0, 64), nullptr);
    buffer.EndWrite(64);
    EXPECT_NE(buffer.GetGLName(), first);
    EXPECT_EQ(DataBufferPoolGLES::Get().GetPendingCount(), 1u);
    EXPECT_TRUE(glrec::Calls("glClientWaitSync").empty());
    EXPECT_TRUE(glrec::Calls("glFinish").empty());
}

TEST_F(BuffersGLESTest, EqualChannelDescriptionsShareOneDeclaration)
{
    VertexDeclarationCacheGLES cache;
    VertexChannelsDesc a;
    a.channels[0] = {0, 0, 0, 3};
    a.channels[2] = {1, 0, 2, 4};
    // A copy at another address, so sharing must come from equal contents.
    VertexChannelsDesc sameAsA = a;
    VertexChannelsDesc b = a;
    b.channels[2].stream = 0;
    VertexDeclaration* first = cache.GetVertexDeclaration(a);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(cache.GetVertexDeclaration(sameAsA), first);
    VertexDeclaration* other = cache.GetVertexDeclaration(b);
    EXPECT_NE(other, first);
    EXPECT_EQ(std::memcmp(&ToGLES(first)->channels, &a, sizeof(a)), 0);
    EXPECT_EQ(std::memcmp(&ToGLES(other)->channels, &b, sizeof(b)), 0);
}
