#pragma once

// Geometry jobs: jobs of the job system write vertex and index data straight
// into mapped device buffers or a dynamic-VBO chunk; the device ends the
// writes on its own thread once each job's fence is done.

#include "Runtime/Core/Jobs/JobTypes.h"
#include "Runtime/Core/Misc/HandleAllocator.h"
#include "Runtime/Core/Utilities/dynamic_array.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"

#include <cstdint>

using GeometryJobFunc = void (*)(void* jobData);

// What a job writes into: the device fills it before the job runs, and the
// job function receives it as its data. A null pointer: nothing was mapped.
struct GeometryJobData
{
    void* vertexData = nullptr;
    void* indexData = nullptr;
    uint32_t vertexSize = 0; // bytes
    uint32_t indexSize = 0;  // bytes
};

// One job as the scheduling caller describes it (80 bytes; the command
// stream copies it whole). Buffer jobs name buffers, offsets and sizes;
// dynamic-VBO jobs a vertex stride and vertex and index counts.
struct GeometryJobInstruction
{
    uint32_t jobId = 0; // a handle of the device's job-id allocator
    uint32_t reserved0 = 0;
    GeometryJobData* output = nullptr;
    JobFence dependency;
    GfxBuffer* vertexBuffer = nullptr;
    uint32_t vertexOffset = 0;
    uint32_t vertexSize = 0;
    GfxBuffer* indexBuffer = nullptr;
    uint32_t indexOffset = 0;
    uint32_t indexSize = 0;
    uint32_t vertexStride = 0;
    uint32_t vertexCount = 0;
    uint32_t indexCount = 0;
    uint32_t reserved1 = 0;
};
static_assert(sizeof(GeometryJobInstruction) == 80);

// A busy entry of the table, from scheduling until its job id is ended.
struct GeometryJobSlot
{
    GfxBuffer* indexBuffer = nullptr;
    GfxBuffer* vertexBuffer = nullptr;
    uint32_t indexBytes = 0;
    uint32_t vertexBytes = 0;
    JobFence fence;
    uint32_t dynamicVBOVertexCount = 0;
    uint32_t dynamicVBOIndexCount = 0;
    DynamicVBOChunkHandle chunk; // the chunk mapped for the jobs, id -1 when none
};

// The device's geometry-job table and job ids. The scheduling caller
// allocates ids from GetJobIds; the low 24 bits of an id index the table.
class GeometryJobTable
{
public:
    GeometryJobTable();
    GeometryJobTable(const GeometryJobTable&) = delete;
    GeometryJobTable& operator=(const GeometryJobTable&) = delete;

    HandleAllocator& GetJobIds() { return m_JobIds; }
    size_t GetSlotCount() const { return m_Slots.size(); }
    const GeometryJobSlot& GetSlot(size_t index) const { return m_Slots[index]; }

    void Schedule(GfxDevice& device, GeometryJobFunc function, const GeometryJobInstruction* jobs, int32_t count);
    void ScheduleDynamicVBO(GfxDevice& device, GeometryJobFunc function, const GeometryJobInstruction* jobs,
                            int32_t count, GfxPrimitiveType topology, DynamicVBOChunkHandle* chunkOut);
    // Nothing unless the id is valid; frees it, then ends its slot.
    void EndJob(GfxDevice& device, uint32_t jobId);
    // Waits for the slot's job and ends its writes; the slot is cleared.
    void EndSlot(GfxDevice& device, uint32_t index);
    // Every slot in index order, then every id.
    void EndAll(GfxDevice& device);

private:
    GeometryJobSlot& SlotFor(uint32_t jobId);

    dynamic_array<GeometryJobSlot> m_Slots{kMemGfxDevice};
    HandleAllocator m_JobIds{kMemDynamicArray};
};

// The least common multiple of two vertex strides (Euclid); 0 stays out.
uint32_t CommonVertexStride(uint32_t a, uint32_t b);
