/*
 * Runs geometry jobs through a recording batch device and checks which memory each job gets and
 * what the device does when a job is ended. A test allocates ids, fills in one record per job and
 * schedules a fill function, which receives its pointers through the record's output. Ending an id
 * waits for the work, then closes the writes to the mapped buffers or releases the shared dynamic
 * chunk, and the device logs either one for the test to inspect. Records and job data are locals
 * of the tests, so the jobs must finish before a test returns.
 */
#include "Runtime/Core/Tests/JobTestSupport.h"
#include "Runtime/GfxDevice/GeometryJobs.h"
#include "Runtime/GfxDevice/Tests/RecordingBatchDevice.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>

namespace
{
// Fills what was mapped for it with its own byte, so the device thread can
// tell whose writes it sees.
struct PatternJob
{
    // WritePattern casts that address straight back to PatternJob, which works only while this
    // member sits at offset zero.
    GeometryJobData data; // first: the device hands the job this address
    uint8_t pattern = 0;
};

void WritePattern(void* jobData)
{
    PatternJob& job = *static_cast<PatternJob*>(jobData);
    // A null pointer marks a part the job does not have, such as the vertices of a dynamic record
    // without a stride, and memset must not be given one.
    if (job.data.vertexData != nullptr)
        std::memset(job.data.vertexData, job.pattern, job.data.vertexSize);
    // The inverted byte keeps a job's index data apart from its vertex data: pattern 1 writes 0x01
    // to the vertices and 0xFE to the indices.
    if (job.data.indexData != nullptr)
        std::memset(job.data.indexData, job.pattern ^ 0xFF, job.data.indexSize);
}

class GeometryJobTest : public EngineJobSystemTest
{
protected:
    void SetUp() override
    {
        EngineJobSystemTest::SetUp();
        m_Device = std::make_unique<RecordingBatchDevice>();
    }
    void TearDown() override
    {
        // The reverse order of SetUp: the device goes while the base fixture it was created on top
        // of is still up.
        m_Device.reset();
        EngineJobSystemTest::TearDown();
    }
    // Ids must come from the device's own table, because that is where the device looks them up
    // when a job is ended.
    uint32_t NewJobId() { return m_Device->GetGeometryJobTable().GetJobIds().Allocate(); }

    std::unique_ptr<RecordingBatchDevice> m_Device;
};
} // namespace

TEST_F(GeometryJobTest, JobsFillMappedBuffersAndTheDeviceEndsTheWritesAfterThem)
{
    constexpr int kJobs = 24;
    VertexBuffer* vertices = m_Device->CreateVertexBuffer();
    IndexBuffer* indices = m_Device->CreateIndexBuffer();
    // One 64-byte slice per job, 24 * 64 = 1536 bytes, so that no two jobs write to the same
    // place.
    m_Device->UpdateBuffer(vertices, 0, 1, kJobs * 64, nullptr, 0);
    m_Device->UpdateBuffer(indices, 0, 1, kJobs * 8, nullptr, 0);
    PatternJob jobs[kJobs];
    GeometryJobInstruction records[kJobs];
    for (int i = 0; i < kJobs; ++i)
    {
        // Starting at 1 keeps every pattern nonzero, so memory that is still zero cannot pass for
        // the output of job 0.
        jobs[i].pattern = static_cast<uint8_t>(i + 1);
        records[i].jobId = NewJobId();
        records[i].output = &jobs[i].data;
        records[i].vertexBuffer = vertices;
        records[i].vertexOffset = static_cast<uint32_t>(i * 64);
        records[i].vertexSize = 64;
        // Only even jobs map an index slice, which makes 24 vertex and 12 index writes, 36 in all.
        // The offset and size below are filled in for odd jobs too, where no buffer goes with
        // them.
        records[i].indexBuffer = i % 2 == 0 ? indices : nullptr;
        records[i].indexOffset = static_cast<uint32_t>(i * 8);
        records[i].indexSize = 8;
    }
    m_Device->ScheduleGeometryJobs(&WritePattern, records, kJobs);
    for (int i = 0; i < kJobs; ++i)
        m_Device->EndGeometryJob(records[i].jobId);

    // One ended write per mapped buffer, each seeing all of its job's bytes.
    ASSERT_EQ(m_Device->endWrites.size(), static_cast<size_t>(kJobs + kJobs / 2));
    // Runs over the log in the order the jobs were ended, vertices before indices. Job 0 takes
    // entries 0 and 1, job 1 only entry 2, job 2 entries 3 and 4.
    size_t write = 0;
    for (int i = 0; i < kJobs; ++i)
    {
        const RecordingBatchDevice::BufferWrite& vertexWrite = m_Device->endWrites[write++];
        EXPECT_EQ(vertexWrite.buffer, vertices);
        EXPECT_EQ(vertexWrite.bytes, 64u);
        ASSERT_EQ(vertexWrite.data.size(), 64u);
        for (uint8_t byte : vertexWrite.data)
            ASSERT_EQ(byte, i + 1) << "job " << i;
        if (i % 2 != 0)
            continue;
        const RecordingBatchDevice::BufferWrite& indexWrite = m_Device->endWrites[write++];
        EXPECT_EQ(indexWrite.buffer, indices);
        EXPECT_EQ(indexWrite.data, std::vector<uint8_t>(8, static_cast<uint8_t>((i + 1) ^ 0xFF)));
    }
    m_Device->DeleteBuffer(vertices);
    m_Device->DeleteBuffer(indices);
}

TEST_F(GeometryJobTest, EndingAJobIdTwiceOrAfterEndAllDoesNothing)
{
    VertexBuffer* vertices = m_Device->CreateVertexBuffer();
    m_Device->UpdateBuffer(vertices, 0, 1, 48, nullptr, 0);
    PatternJob jobs[3];
    GeometryJobInstruction records[3];
    for (int i = 0; i < 3; ++i)
    {
        records[i].jobId = NewJobId();
        records[i].output = &jobs[i].data;
        records[i].vertexBuffer = vertices;
        records[i].vertexOffset = static_cast<uint32_t>(16 * i);
        records[i].vertexSize = 16;
    }
    m_Device->ScheduleGeometryJobs(&WritePattern, records, 3);
    m_Device->EndGeometryJob(records[0].jobId);
    m_Device->EndGeometryJob(records[0].jobId);
    EXPECT_EQ(m_Device->endWrites.size(), 1u);
    // A stale id must not end the job that reuses its slot.
    const uint32_t reused = NewJobId();
    // Equal index bits show that the slot really was handed out again, so only the bits outside
    // the mask can tell the old id from the new one.
    EXPECT_EQ(reused & HandleAllocator::kIndexMask, records[0].jobId & HandleAllocator::kIndexMask);
    m_Device->EndGeometryJob(records[0].jobId);
    EXPECT_EQ(m_Device->endWrites.size(), 1u);

    // Two scheduled jobs are still open, so the log grows from 1 to 3. The reused id was never
    // scheduled and adds no write, but it is invalidated with the others.
    m_Device->EndAllGeometryJobs();
    EXPECT_EQ(m_Device->endWrites.size(), 3u);
    for (uint32_t id : {records[1].jobId, records[2].jobId, reused})
    {
        EXPECT_FALSE(m_Device->GetGeometryJobTable().GetJobIds().IsValid(id));
        m_Device->EndGeometryJob(id);
    }
    EXPECT_EQ(m_Device->endWrites.size(), 3u);
    m_Device->DeleteBuffer(vertices);
}

TEST_F(GeometryJobTest, DynamicVBOJobsShareOneChunkAtTheCommonStride)
{
    // Strides 12 and 16 meet at 48; the record without a stride has no vertices.
    const struct
    {
        uint32_t stride, vertices, indices;
    } shapes[] = {{12, 4, 6}, {0, 5, 3}, {16, 3, 0}};
    PatternJob jobs[3];
    GeometryJobInstruction records[3];
    for (int i = 0; i < 3; ++i)
    {
        jobs[i].pattern = static_cast<uint8_t>(0x10 * (i + 1));
        records[i].jobId = NewJobId();
        records[i].output = &jobs[i].data;
        records[i].vertexStride = shapes[i].stride;
        records[i].vertexCount = shapes[i].vertices;
        records[i].indexCount = shapes[i].indices;
    }
    DynamicVBOChunkHandle chunk;
    m_Device->ScheduleDynamicVBOGeometryJobs(&WritePattern, records, 3, kPrimitiveTriangles, &chunk);
    const CpuDynamicVBO& vbo = *m_Device->cpuVBO;
    ASSERT_EQ(vbo.requests.size(), 1u);
    // The first record needs 4 * 12 = 48 bytes and the third 3 * 16 = 48, so 96 bytes make 2
    // vertices of the common stride. The five vertices of the record without a stride count for
    // nothing, while its 3 indices still join the 6 of the first.
    EXPECT_EQ(vbo.requests[0].stride, 48u);
    EXPECT_EQ(vbo.requests[0].maxVertices, 2u); // 48 + 48 bytes
    EXPECT_EQ(vbo.requests[0].maxIndices, 9u);
    EXPECT_EQ(chunk.vbPtr, vbo.vertices.data());
    const uint8_t* base = static_cast<const uint8_t*>(chunk.vbPtr);
    // Records are laid out one after another: the third starts behind the first's 48 bytes, and
    // the second's indices start 6 entries behind the first's. A record with nothing to write gets
    // null, not an empty range.
    const void* expectedVertices[] = {base, nullptr, base + 48};
    const void* expectedIndices[] = {chunk.ibPtr, static_cast<const uint16_t*>(chunk.ibPtr) + 6, nullptr};
    for (int i = 0; i < 3; ++i)
    {
        EXPECT_EQ(jobs[i].data.vertexData, expectedVertices[i]) << i;
        EXPECT_EQ(jobs[i].data.indexData, expectedIndices[i]) << i;
    }

    // Ending the first record's id waits for the jobs and releases the chunk.
    m_Device->EndGeometryJob(records[0].jobId);
    ASSERT_EQ(vbo.releases.size(), 1u);
    EXPECT_EQ(vbo.releases[0].vertices, 2u);
    EXPECT_EQ(vbo.releases[0].indices, 9u);
    EXPECT_EQ(vbo.vertices[0], 0x10);
    EXPECT_EQ(vbo.vertices[48], 0x30);
    // The chunk belongs to the whole batch and is already released, so ending the two remaining
    // ids must not release it again.
    m_Device->EndAllGeometryJobs();
    EXPECT_EQ(vbo.releases.size(), 1u);
}

TEST_F(GeometryJobTest, EveryDynamicVBOJobWaitsForItsOwnDependency)
{
    struct CheckJob
    {
        GeometryJobData data;
        const std::atomic<bool>* ready = nullptr;
        bool sawReady = false;
    };
    std::atomic<bool> ready{false};
    JobFence dependency;
    ScheduleJob(
        dependency, [](void* flag) { static_cast<std::atomic<bool>*>(flag)->store(true); }, &ready, kJobKickImmediate);
    CheckJob jobs[2];
    GeometryJobInstruction records[2];
    for (int i = 0; i < 2; ++i)
    {
        jobs[i].ready = &ready;
        records[i].jobId = NewJobId();
        records[i].output = &jobs[i].data;
        records[i].vertexStride = 16;
        records[i].vertexCount = 1;
    }
    // Only the second job is sure to run after the flag is set, so the first job's sawReady is
    // left unchecked.
    records[1].dependency = dependency; // the first record names none
    DynamicVBOChunkHandle chunk;
    m_Device->ScheduleDynamicVBOGeometryJobs(
        [](void* data)
        {
            CheckJob& job = *static_cast<CheckJob*>(data);
            job.sawReady = job.ready->load();
        },
        records, 2, kPrimitiveTriangles, &chunk);
    // Ending the first id waits for the whole batch, so the second job's result can be read
    // although its own id is still open.
    m_Device->EndGeometryJob(records[0].jobId);
    EXPECT_TRUE(jobs[1].sawReady);
    // The job behind this fence writes to a local flag, so it must be done before the locals go
    // away.
    SyncFence(dependency);
}

TEST(GeometryJobStride, CommonStrideIsTheLeastCommonMultiple)
{
    // Zero means no stride and leaves the other value as it is. 12 and 16 share a factor of 4 and
    // give 48, not 192, while 7 and 5 share none and give 35.
    const uint32_t cases[][3] = {{12, 16, 48}, {0, 16, 16}, {16, 0, 16}, {0, 0, 0}, {24, 24, 24}, {7, 5, 35}};
    for (const auto& c : cases)
        EXPECT_EQ(CommonVertexStride(c[0], c[1]), c[2]) << c[0] << " " << c[1];
}
