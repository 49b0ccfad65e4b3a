/*
 * Calls here take one of two routes, chosen by m_Serialize: straight to the real device, or into
 * the command stream for the render thread to replay in the same order. Job ids are checked and
 * freed on the client side at once, while the matching slot of the real table ends when its
 * command is replayed. Most arguments are copied into the stream by value, but job functions,
 * vertex declarations and mesh data travel as pointers.
 */
#include "Runtime/Core/Misc/HandleAllocator.h"
#include "Runtime/Files/ShaderWarmUpDevice.h"
#include "Runtime/GfxDevice/DynamicBatching.h"
#include "Runtime/GfxDevice/GeometryJobs.h"
#include "Runtime/GfxDevice/threaded/GfxCommandRecords.h"
#include "Runtime/GfxDevice/threaded/GfxCommandStream.h"
#include "Runtime/GfxDevice/threaded/GfxDeviceClient.h"
#include "Runtime/GfxDevice/threaded/ThreadedResources.h"

#include <cstring>

// Geometry jobs and dynamic batching through the threaded client. Job ids are
// the client's own; the real device's table is driven slot by slot with them,
// dynamic-VBO jobs included, which write straight into the real chunk.

namespace
{
// The layout is command, function pointer, count, then that many records aligned to 8, so a count
// of 0 leaves just the header. Publishing is left to the caller, because the dynamic-VBO form
// appends its topology and chunk first.
void WriteJobs(GfxCommandWriter& writer, GfxCommand command, GeometryJobFunc function,
               const GeometryJobInstruction* jobs, int32_t count)
{
    writer.WriteCommand(command);
    writer.WritePtr(reinterpret_cast<const void*>(function));
    writer.WriteI32(count);
    for (int32_t i = 0; i < count; ++i)
        writer.WriteRecord(&jobs[i], sizeof(GeometryJobInstruction), 8);
}
} // namespace

void GfxDeviceClient::ScheduleGeometryJobs(GeometryJobFunc function, const GeometryJobInstruction* jobs,
                                           int32_t count)
{
    // A negative count becomes 0 and the call still goes on, unlike the dynamic-VBO form, which
    // returns on an empty list.
    if (count < 0)
        count = 0;
    if (!m_Serialize)
        return ScheduleRealGeometryJobs(*m_RealDevice, function, jobs, count);
    GfxCommandWriter writer = Writer();
    WriteJobs(writer, kGfxCmd_ScheduleGeometryJobs, function, jobs, count);
    writer.Publish();
}

void GfxDeviceClient::ScheduleDynamicVBOGeometryJobs(GeometryJobFunc function, const GeometryJobInstruction* jobs,
                                                     int32_t count, GfxPrimitiveType topology,
                                                     DynamicVBOChunkHandle* chunkOut)
{
    // Nothing is scheduled for an empty list, and chunkOut keeps whatever the caller had in it.
    if (count <= 0)
        return;
    if (!m_Serialize)
        return m_RealDevice->GetGeometryJobTable().ScheduleDynamicVBO(*m_RealDevice, function, jobs, count, topology,
                                                                      chunkOut);
    // The render thread takes the real chunk under this stamp; the caller
    // draws it by the stamp and never sees its memory.
    DynamicVBOChunkHandle chunk = AllocateChunkHandle(GetDynamicVBO());
    if (chunkOut != nullptr)
        *chunkOut = chunk;
    GfxCommandWriter writer = Writer();
    WriteJobs(writer, kGfxCmd_ScheduleDynamicVBOGeometryJobs, function, jobs, count);
    // The replay has to read in this order: the jobs, the topology as an int32, then the chunk
    // aligned to 8.
    writer.WriteI32(int32_t(topology));
    writer.WriteRecord(&chunk, sizeof chunk, 8);
    writer.Publish();
}

void GfxDeviceClient::EndGeometryJob(uint32_t jobId)
{
    // Checked before anything is freed, so an id the allocator does not accept changes nothing on
    // either side.
    HandleAllocator& ids = GetGeometryJobTable().GetJobIds();
    if (!ids.IsValid(jobId))
        return;
    // The real table is driven by slot, so the bits outside kIndexMask are dropped; they matter
    // just for the check above.
    const uint32_t index = jobId & HandleAllocator::kIndexMask;
    // The id can be freed before the real slot has ended, because a later schedule that reuses the
    // slot is written behind this end command.
    ids.Free(jobId);
    if (!m_Serialize)
        return m_RealDevice->GetGeometryJobTable().EndSlot(*m_RealDevice, index);
    GfxCommandWriter writer = Writer();
    writer.WriteCommand(kGfxCmd_EndGeometryJob);
    writer.WriteI32(int32_t(index));
}

void GfxDeviceClient::EndAllGeometryJobs()
{
    GetGeometryJobTable().GetJobIds().FreeAll();
    if (!m_Serialize)
        return m_RealDevice->GetGeometryJobTable().EndAll(*m_RealDevice);
    GfxCommandWriter writer = Writer();
    writer.WriteCommand(kGfxCmd_EndAllGeometryJobs);
    writer.Publish();
}

void GfxDeviceClient::BeginDynamicBatching(const ShaderChannelBindings& channels, uint32_t channelMask,
                                           uint32_t stride, VertexDeclaration* declaration, size_t vertexCount,
                                           size_t indexCount, GfxPrimitiveType topology)
{
    if (!m_Serialize)
        return m_RealDevice->BeginDynamicBatching(channels, channelMask, stride,
                                                  ResolveVertexDeclaration(declaration, *m_RealDevice), vertexCount,
                                                  indexCount, topology);
    GfxDynamicBatchRecord record{};
    record.channels = channels;
    record.channelMask = channelMask;
    record.stride = stride;
    // The client's declaration goes in unresolved. The direct route above resolves it on the spot,
    // so here that step is left to the replay.
    record.declaration = declaration;
    record.vertexCount = int64_t(vertexCount);
    record.indexCount = int64_t(indexCount);
    record.topology = int32_t(topology);
    GfxCommandWriter writer = Writer();
    writer.WriteCommand(kGfxCmd_BeginDynamicBatching);
    writer.WriteRecord(&record, sizeof record, 8);
}

void GfxDeviceClient::DynamicBatchMesh(const Matrix4x4f& matrix, const DynamicBatchMeshInfo& mesh,
                                       uint32_t firstVertex, uint32_t vertexCount, const void* indices,
                                       uint32_t indexCount, uint32_t transformFlags)
{
    if (!m_Serialize)
        return m_RealDevice->DynamicBatchMesh(matrix, mesh, firstVertex, vertexCount, indices, indexCount,
                                              transformFlags);
    // Vertex and index data go by pointer: the caller keeps the mesh data
    // alive until its release travels through the stream.
    GfxDynamicBatchMeshRecord record;
    // Copied by value, since the caller's matrix is only a reference and may change before the
    // replay.
    std::memcpy(record.matrix, matrix.GetPtr(), sizeof record.matrix);
    record.mesh = mesh;
    record.firstVertex = firstVertex;
    record.vertexCount = vertexCount;
    record.indices = indices;
    record.indexCount = indexCount;
    record.transformFlags = transformFlags;
    GfxCommandWriter writer = Writer();
    writer.WriteCommand(kGfxCmd_DynamicBatchMesh);
    writer.WriteRecord(&record, sizeof record, 8);
    writer.Publish();
}

void GfxDeviceClient::EndDynamicBatching(uint32_t transformType)
{
    if (!m_Serialize)
        return m_RealDevice->EndDynamicBatching(transformType);
    GfxCommandWriter writer = Writer();
    writer.WriteCommand(kGfxCmd_EndDynamicBatching);
    writer.WriteI32(int32_t(transformType));
    writer.Publish();
}
