/*
 * Replays geometry job and dynamic batching commands on the render thread. Both schedule commands
 * gather their job records into the shared m_Jobs array before handing them on, while the end
 * commands go to the device's geometry job table. Batching commands carry fixed records that are
 * unpacked into device calls. A batch is begun, fed with meshes and then ended by separate
 * commands, so their stream order matters.
 */
#include "Runtime/Core/Math/Matrix4x4.h"
#include "Runtime/Core/Threads/ThreadedStreamBuffer.h"
#include "Runtime/GfxDevice/GeometryJobs.h"
#include "Runtime/GfxDevice/threaded/GfxCommandRecords.h"
#include "Runtime/GfxDevice/threaded/GfxCommandStream.h"
#include "Runtime/GfxDevice/threaded/GfxDeviceWorker.h"
#include "Runtime/GfxDevice/threaded/ThreadedResources.h"

#include <cstring>

// The render thread's side of geometry jobs and dynamic batching.

GfxDeviceWorker::JobFunction GfxDeviceWorker::ReadJobs(ThreadedStreamBuffer& stream)
{
    // Stream order is function, count, then the records aligned to 8. A negative count is treated
    // as 0. The records land in m_Jobs, so a caller must use them before the next ReadJobs.
    GeometryJobFunc function = nullptr;
    int32_t count = 0;
    stream.ReadValueType(function);
    stream.ReadValueType(count);
    // Copied out: the ring may wrap between two records.
    ReadItems(stream, m_Jobs, count > 0 ? count : 0, 8);
    return function;
}

// Returns false only for an id outside this group, with the stream untouched; a record that could
// not be read still counts as handled.
bool GfxDeviceWorker::ReplayJobCommand(int32_t id, ThreadedStreamBuffer& stream)
{
    GfxThreadableDevice& device = *m_Device;
    switch (id)
    {
    case kGfxCmd_ScheduleGeometryJobs:
    {
        const GeometryJobFunc function = ReadJobs(stream);
        ScheduleRealGeometryJobs(device, function, m_Jobs.data(), int32_t(m_Jobs.size()));
        return true;
    }
    case kGfxCmd_ScheduleDynamicVBOGeometryJobs:
    {
        const GeometryJobFunc function = ReadJobs(stream);
        int32_t topology = 0;
        // Topology and chunk follow the job records, so ReadJobs has to run first.
        stream.ReadValueType(topology);
        DynamicVBOChunkHandle chunk;
        if (const void* at = stream.GetReadPointer(sizeof chunk, 8))
            std::memcpy(&chunk, at, sizeof chunk);
        // The chunk is passed by the address of a local, which ends with this case.
        device.GetGeometryJobTable().ScheduleDynamicVBO(device, function, m_Jobs.data(), int32_t(m_Jobs.size()),
                                                        GfxPrimitiveType(topology), &chunk);
        return true;
    }
    case kGfxCmd_EndGeometryJob:
    {
        int32_t index = 0;
        stream.ReadValueType(index);
        device.GetGeometryJobTable().EndSlot(device, uint32_t(index));
        return true;
    }
    case kGfxCmd_EndAllGeometryJobs:
        device.GetGeometryJobTable().EndAll(device);
        return true;
    case kGfxCmd_BeginDynamicBatching:
    {
        GfxDynamicBatchRecord r{};
        const void* at = stream.GetReadPointer(sizeof r, 8);
        if (at == nullptr)
            return true;
        std::memcpy(&r, at, sizeof r);
        // The record names a client declaration; it is resolved to one for this device before the
        // batch begins.
        device.BeginDynamicBatching(r.channels, r.channelMask, r.stride, ResolveVertexDeclaration(r.declaration, device),
                                    size_t(r.vertexCount), size_t(r.indexCount), GfxPrimitiveType(r.topology));
        return true;
    }
    case kGfxCmd_DynamicBatchMesh:
    {
        // Used in place: nothing is read before the call returns.
        const GfxDynamicBatchMeshRecord* r =
            static_cast<const GfxDynamicBatchMeshRecord*>(stream.GetReadPointer(sizeof(GfxDynamicBatchMeshRecord), 8));
        if (r == nullptr)
            return true;
        Matrix4x4f matrix;
        // Only the matrix is copied, into the type the device expects; the other fields are read
        // straight from the stream's memory.
        std::memcpy(matrix.GetPtr(), r->matrix, sizeof r->matrix);
        device.DynamicBatchMesh(matrix, r->mesh, r->firstVertex, r->vertexCount, r->indices, r->indexCount,
                                r->transformFlags);
        return true;
    }
    case kGfxCmd_EndDynamicBatching:
    {
        int32_t transformType = 0;
        stream.ReadValueType(transformType);
        device.EndDynamicBatching(uint32_t(transformType));
        return true;
    }
    default:
        return false;
    }
}
