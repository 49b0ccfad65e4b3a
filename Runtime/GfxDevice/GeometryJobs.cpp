/*
 * Hands mapped buffer memory to jobs and closes the writes once the jobs are done. Schedule maps a
 * range per job, while ScheduleDynamicVBO lays its jobs out in one shared chunk; both leave what
 * must be ended later in a slot found by job id. EndJob, EndSlot and EndAll wait on the slot's
 * fence, end the buffer writes or release the chunk, and clear the slot. Until then the mapped
 * memory and the output records belong to the running jobs.
 */
#include "Runtime/GfxDevice/GeometryJobs.h"

#include "Runtime/Core/Jobs/JobBatchDispatcher.h"
#include "Runtime/Core/Jobs/JobSystem.h"
#include "Runtime/GfxDevice/GfxDevice.h"

namespace
{
constexpr size_t kInitialSlotReserve = 128;
constexpr int32_t kJobBatchGroupSize = 64;

// Rounds by division, so the alignment need not be a power of two, but it must not be zero: 50
// aligned to 24 gives 73 / 24 * 24 = 72.
uint32_t AlignUp(uint32_t value, uint32_t alignment)
{
    return (value + alignment - 1) / alignment * alignment;
}
} // namespace

uint32_t CommonVertexStride(uint32_t a, uint32_t b)
{
    if (a == 0 || b == 0)
        return a != 0 ? a : b;
    uint32_t x = a, y = b;
    while (y != 0)
    {
        const uint32_t rest = x % y;
        x = y;
        y = rest;
    }
    // Dividing first keeps the intermediate value small. For 12 and 32 the loop leaves x = 4, and
    // 12 / 4 * 32 gives 96.
    return a / x * b;
}

GeometryJobTable::GeometryJobTable()
{
    m_Slots.reserve(kInitialSlotReserve);
}

// Growing the table may move it, so a returned reference holds only until a later call with a
// higher index.
GeometryJobSlot& GeometryJobTable::SlotFor(uint32_t jobId)
{
    const uint32_t index = jobId & HandleAllocator::kIndexMask;
    if (index >= m_Slots.size())
        m_Slots.resize_initialized(index + 1, GeometryJobSlot());
    return m_Slots[index];
}

void GeometryJobTable::Schedule(GfxDevice& device, GeometryJobFunc function, const GeometryJobInstruction* jobs,
                                int32_t count)
{
    m_Slots.reserve(kInitialSlotReserve);
    JobBatchDispatcher batch(0, kJobBatchGroupSize);
    for (int32_t i = 0; i < count; ++i)
    {
        const GeometryJobInstruction& job = jobs[i];
        GeometryJobSlot& slot = SlotFor(job.jobId);
        GeometryJobData* output = job.output;
        if (output != nullptr)
            *output = GeometryJobData();
        // What cannot be mapped reaches the job as a null pointer.
        const auto map = [&](GfxBuffer* buffer, uint32_t offset, uint32_t size, GfxBuffer*& slotBuffer,
                             uint32_t& slotBytes, void*& data, uint32_t& dataSize)
        {
            void* mapped = buffer != nullptr ? device.BeginBufferWrite(buffer, offset, size) : nullptr;
            // The slot learns of a buffer only after its write has begun, so EndSlot does not end
            // a write that was never opened.
            if (mapped == nullptr)
                return;
            slotBuffer = buffer;
            slotBytes = size;
            data = mapped;
            dataSize = size;
        };
        // Without an output record the pointers and sizes land here, yet the slot still records
        // the writes that must be ended.
        GeometryJobData unused;
        GeometryJobData& target = output != nullptr ? *output : unused;
        map(job.vertexBuffer, job.vertexOffset, job.vertexSize, slot.vertexBuffer, slot.vertexBytes, target.vertexData,
            target.vertexSize);
        map(job.indexBuffer, job.indexOffset, job.indexSize, slot.indexBuffer, slot.indexBytes, target.indexData,
            target.indexSize);
        batch.ScheduleJobDepends(slot.fence, function, output, job.dependency);
    }
    batch.KickJobs();
}

// The first job's slot carries the fence and the chunk for the whole group, so ending
// jobs[0].jobId is what releases it; the other ids get no slot here.
void GeometryJobTable::ScheduleDynamicVBO(GfxDevice& device, GeometryJobFunc function,
                                          const GeometryJobInstruction* jobs, int32_t count, GfxPrimitiveType topology,
                                          DynamicVBOChunkHandle* chunkOut)
{
    if (count <= 0)
        return;
    m_Slots.reserve(kInitialSlotReserve);
    // Records without a stride have no vertices and stay out of the common one.
    uint32_t stride = 0;
    for (int32_t i = 0; i < count; ++i)
        stride = CommonVertexStride(stride, jobs[i].vertexStride);

    dynamic_array<uint32_t> vertexOffsets(kMemTempAlloc);
    vertexOffsets.resize_initialized(static_cast<size_t>(count), 0);
    uint32_t vertexBytes = 0, totalIndices = 0;
    for (int32_t i = 0; i < count; ++i)
    {
        if (jobs[i].vertexStride == 0 || jobs[i].vertexCount == 0)
            continue;
        // Each block starts on a multiple of the common stride, hence on a whole vertex of its own
        // stride. Two 16-byte vertices end at 32; with a common stride of 48, a 24-byte job then
        // starts at 48, its vertex 2.
        vertexBytes = AlignUp(vertexBytes, stride);
        vertexOffsets[i] = vertexBytes;
        vertexBytes += jobs[i].vertexStride * jobs[i].vertexCount;
    }
    for (int32_t i = 0; i < count; ++i)
        totalIndices += jobs[i].indexCount;
    // The chunk is requested in vertices of the common stride, rounded up: 120 bytes at stride 48
    // become 3.
    const uint32_t totalVertices = stride != 0 ? AlignUp(vertexBytes, stride) / stride : 0;

    // A stamp the caller's record already carries is kept: the threaded
    // client hands its stamp out before the render thread takes the chunk.
    DynamicVBOChunkHandle chunk;
    if (chunkOut != nullptr)
        chunk.id = chunkOut->id, chunk.frame = chunkOut->frame;
    // A group without vertices and indices asks for no chunk. After a refusal the jobs still run,
    // with null pointers in their output records.
    if ((totalVertices != 0 || totalIndices != 0) &&
        !device.GetDynamicVBO().GetChunk(stride, totalVertices, totalIndices, topology, &chunk))
        chunk.vbPtr = chunk.ibPtr = nullptr;
    if (chunkOut != nullptr)
        *chunkOut = chunk;

    dynamic_array<JobDescription> descriptions(kMemTempAlloc);
    descriptions.reserve(static_cast<size_t>(count));
    uint32_t indexStart = 0;
    for (int32_t i = 0; i < count; ++i)
    {
        const GeometryJobInstruction& job = jobs[i];
        GeometryJobData* output = job.output;
        if (output != nullptr)
        {
            *output = GeometryJobData();
            if (chunk.vbPtr != nullptr && job.vertexStride != 0 && job.vertexCount != 0)
            {
                output->vertexData = static_cast<uint8_t*>(chunk.vbPtr) + vertexOffsets[i];
                output->vertexSize = job.vertexStride * job.vertexCount;
            }
            if (chunk.ibPtr != nullptr && job.indexCount != 0)
            {
                output->indexData = static_cast<uint16_t*>(chunk.ibPtr) + indexStart;
                output->indexSize = job.indexCount * static_cast<uint32_t>(sizeof(uint16_t));
            }
        }
        indexStart += job.indexCount;
        descriptions.push_back(JobDescription{function, output});
    }

    // The jobs go out as one group with one dependency; a job that names
    // another must still not start before it is done.
    for (int32_t i = 1; i < count; ++i)
    {
        const JobFence& dependency = jobs[i].dependency;
        if (!dependency.IsClear() &&
            (dependency.group != jobs[0].dependency.group || dependency.version != jobs[0].dependency.version))
            SyncFenceNoClear(dependency);
    }
    GeometryJobSlot& slot = SlotFor(jobs[0].jobId);
    slot.dynamicVBOVertexCount = totalVertices;
    slot.dynamicVBOIndexCount = totalIndices;
    slot.chunk = chunk;
    ScheduleDifferentJobsDepends(slot.fence, descriptions.data(), count, jobs[0].dependency, kJobKickImmediate);
}

void GeometryJobTable::EndJob(GfxDevice& device, uint32_t jobId)
{
    if (!m_JobIds.IsValid(jobId))
        return;
    m_JobIds.Free(jobId);
    EndSlot(device, jobId & HandleAllocator::kIndexMask);
}

void GeometryJobTable::EndSlot(GfxDevice& device, uint32_t index)
{
    // A valid id may lie past the table, because ScheduleDynamicVBO makes a slot for its first job
    // only.
    if (index >= m_Slots.size())
        return;
    GeometryJobSlot& slot = m_Slots[index];
    if (slot.vertexBuffer != nullptr || slot.indexBuffer != nullptr)
    {
        // The jobs write straight into the mapped memory, so the write may end only after the
        // fence.
        SyncFence(slot.fence);
        if (slot.vertexBuffer != nullptr)
            device.EndBufferWrite(slot.vertexBuffer, slot.vertexBytes);
        if (slot.indexBuffer != nullptr)
            device.EndBufferWrite(slot.indexBuffer, slot.indexBytes);
    }
    // The totals reserved at scheduling are passed on as the written counts; the jobs do not
    // report how much they filled.
    if (slot.dynamicVBOVertexCount != 0 || slot.dynamicVBOIndexCount != 0)
    {
        SyncFence(slot.fence);
        // A chunk that was never granted has nothing to release.
        if (slot.chunk.id != -1 && (slot.chunk.vbPtr != nullptr || slot.chunk.ibPtr != nullptr))
            device.GetDynamicVBO().ReleaseChunk(slot.chunk, slot.dynamicVBOVertexCount, slot.dynamicVBOIndexCount);
    }
    // A job whose writes had nothing mapped may still run; it must be done
    // before its slot is reused.
    SyncFence(slot.fence);
    // Cleared so that a second end, for example EndAll after EndJob, finds no writes to finish.
    slot = GeometryJobSlot();
}

void GeometryJobTable::EndAll(GfxDevice& device)
{
    for (uint32_t index = 0; index < m_Slots.size(); ++index)
        EndSlot(device, index);
    m_JobIds.FreeAll();
}
