/*
 * Turns compute calls into direct calls on the real device or into commands in the current stream,
 * as m_Serialize decides. Later commands refer to a program or constant buffer by its cell's
 * address, so they can be recorded before the real object exists. On the direct path the cells are
 * filled and freed here; on the recorded path that falls to the replaying thread, and this side
 * must not read real objects from them. Oversized input is refused before the first word is
 * written, which keeps partial commands out of the stream.
 */
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Memory/MemoryMacros.h"
#include "Runtime/Core/Strings/Format.h"
#include "Runtime/GfxDevice/GfxDeviceCompute.h"
#include "Runtime/GfxDevice/threaded/GfxCommandRecords.h"
#include "Runtime/GfxDevice/threaded/GfxCommandStream.h"
#include "Runtime/GfxDevice/threaded/GfxDeviceClient.h"
#include "Runtime/GfxDevice/threaded/GfxDeviceWorker.h"
#include "Runtime/GfxDevice/threaded/ThreadedResources.h"

#include <algorithm>
#include <cstring>
#include <vector>

// Compute programs, compute buffers and constant buffers of the threaded
// client. Programs and constant buffers are cells the client hands out at
// once; the thread that drives the real device fills in the real objects.

namespace
{
// Taken from the worker's own limit so that a recorded group cannot outgrow what the worker
// gathers. It also sizes the local arrays below.
constexpr int32_t kMaxRealBuffers = GfxDeviceWorker::kMaxGatheredEntries;

// The real device takes at most this many constant buffers in one call.
bool RefuseCount(int32_t count, const char* operation)
{
    // True means refused, and the caller must return. With a limit of 16, a count of 16 passes and
    // 17 is refused; zero and negative counts pass too.
    if (count <= kMaxRealBuffers)
        return false;
    LogMessage(FormatString("%s refused: %d constant buffers, at most %d are allowed", operation, count,
                            kMaxRealBuffers)
                   .c_str(),
               0, "", __LINE__, kLogModeError);
    return true;
}

// For the direct path only: when serializing, the replaying thread sets realProgram at a time this
// side does not know. The callers have ruled out a null handle first.
ComputeProgram* RealProgram(ComputeProgramHandle program)
{
    return GetComputeProgramCell(program)->realProgram;
}

// Writes a 64-bit length, then the bytes. The copy takes a 32-bit size, so callers must refuse
// more than UINT32_MAX first: a size of 0x100000001 would announce 4,294,967,297 bytes and copy
// one.
void WritePayloadBlock(GfxCommandWriter& writer, const void* data, size_t size)
{
    writer.WriteI64(int64_t(size));
    writer.WriteStream(data, uint32_t(size));
}
} // namespace

ThreadedConstantBufferCell* GfxDeviceClient::GetConstantBufferCell(ComputeBufferID id) const
{
    // Testing for 0 first matters, because id - 1 would wrap around. With three entries, id 3
    // reads entry 2 and id 4 gives null; a freed id gives null through its cleared entry.
    return id != 0 && id <= m_ConstantBufferCells.size() ? m_ConstantBufferCells[id - 1] : nullptr;
}

void GfxDeviceClient::SetComputeBufferData(ComputeBufferID id, const void* data, size_t size)
{
    if (!m_Serialize)
        return m_RealDevice->SetComputeBufferData(id, data, size);
    if (size > UINT32_MAX)
    {
        LogMessage("SetComputeBufferData: the data is too large", 0, "", __LINE__, kLogModeError);
        return;
    }
    MarkRecordingFailed();
    GfxCommandWriter writer = Writer();
    writer.WriteCommand(kGfxCmd_SetComputeBufferData);
    // Plain compute buffers have no cell: the caller's id goes through unchanged on both paths.
    writer.WriteI32(int32_t(id));
    WritePayloadBlock(writer, data, size);
}

void GfxDeviceClient::CreateComputeBuffer(ComputeBufferID id, size_t count, size_t stride, uint32_t flags)
{
    if (!m_Serialize)
        return m_RealDevice->CreateComputeBuffer(id, count, stride, flags);
    GfxCommandWriter writer = Writer();
    writer.WriteCommand(kGfxCmd_CreateComputeBuffer);
    writer.WriteI32(int32_t(id));
    writer.WriteI64(int64_t(count));
    writer.WriteI64(int64_t(stride));
    writer.WriteI32(int32_t(flags));
}

ComputeProgramHandle GfxDeviceClient::CreateComputeProgram(const uint8_t* source, size_t length)
{
    // Checked before the cell is allocated, so a refusal has nothing to free. Unlike in
    // SetComputeBufferData, the limit holds on the direct path too.
    if (length > UINT32_MAX)
    {
        LogMessage("CreateComputeProgram: the program is too large", 0, "", __LINE__, kLogModeError);
        return nullptr;
    }
    ThreadedComputeProgramCell* cell = KavelNew<ThreadedComputeProgramCell>(kMemGfxThread);
    ComputeProgramHandle handle = reinterpret_cast<ComputeProgramHandle>(cell);
    if (!m_Serialize)
    {
        cell->realProgram = m_RealDevice->CreateComputeProgram(source, length);
        return handle;
    }
    MarkRecordingFailed();
    GfxCommandWriter writer = Writer();
    writer.WriteCommand(kGfxCmd_CreateComputeProgram);
    writer.WritePtr(cell);
    WritePayloadBlock(writer, source, length);
    return handle;
}

void GfxDeviceClient::DestroyComputeProgram(ComputeProgramHandle& program)
{
    if (program == nullptr)
        return;
    ThreadedComputeProgramCell* cell = GetComputeProgramCell(program);
    program = nullptr;
    if (!m_Serialize)
    {
        // The real program must go first, since its pointer is stored in the cell that the next
        // line frees.
        m_RealDevice->DestroyComputeProgram(cell->realProgram);
        KavelDelete(cell, kMemGfxThread);
        return;
    }
    // The render thread frees the cell once it has destroyed the program.
    GfxCommandWriter writer = Writer();
    writer.WriteCommand(kGfxCmd_DestroyComputeProgram);
    // From here on the cell belongs to the replaying thread and must not be touched on this side.
    writer.WritePtr(cell);
}

void GfxDeviceClient::ResolveComputeProgramResources(ComputeProgramHandle program, ComputeProgramLayout& layout,
                                                     ComputeConstantBufferInfo* constantBuffers,
                                                     ComputeResources* resources, uint32_t flags)
{
    if (program == nullptr)
        return;
    if (!m_Serialize)
        return m_RealDevice->ResolveComputeProgramResources(RealProgram(program), layout, constantBuffers, resources,
                                                            flags);
    // Holds bare pointers to the caller's objects, which is sound only because the call waits
    // below before returning. The flags shrink to one byte that says zero or not, so 0x100 becomes
    // 1 where a plain cast would give 0.
    const GfxComputeResolveRecord record{program, &layout, constantBuffers, resources, uint8_t(flags != 0), {}};
    GfxCommandWriter writer = Writer();
    writer.WriteCommand(kGfxCmd_ResolveComputeProgramResources);
    writer.WriteRecord(&record, sizeof record, 8);
    // The caller reads the layout as soon as this returns.
    PublishAndWait();
}

void GfxDeviceClient::CreateConstantBuffers(int32_t count, const uint32_t* sizes, ComputeBufferID* idsOut)
{
    // A negative count becomes an empty vector; converted directly to size_t, -1 would ask for an
    // enormous one.
    std::vector<ThreadedConstantBufferCell*> cells(size_t(count > 0 ? count : 0));
    for (int32_t i = 0; i < count; ++i)
    {
        ThreadedConstantBufferCell* cell = KavelNew<ThreadedConstantBufferCell>(kMemGfxThread);
        cell->size = sizes[i];
        cells[i] = cell;
        ComputeBufferID id;
        if (!m_FreeConstantBufferIds.empty())
        {
            id = m_FreeConstantBufferIds.back();
            m_FreeConstantBufferIds.pop_back();
            m_ConstantBufferCells[id - 1] = cell;
        }
        else
        {
            m_ConstantBufferCells.push_back(cell);
            // Read after the push, so the first cell sits in entry 0 and gets id 1.
            id = ComputeBufferID(m_ConstantBufferCells.size());
        }
        idsOut[i] = id;
    }
    if (!m_Serialize)
    {
        // At most sixteen at once, as the real device takes them.
        for (int32_t first = 0; first < count; first += kMaxRealBuffers)
        {
            // For a count of 40 the groups are 16, 16 and 8.
            const int32_t n = std::min(count - first, kMaxRealBuffers);
            uint32_t groupSizes[kMaxRealBuffers] = {};
            ComputeBufferID real[kMaxRealBuffers] = {};
            for (int32_t i = 0; i < n; ++i)
                groupSizes[i] = cells[first + i]->size;
            m_RealDevice->CreateConstantBuffers(n, groupSizes, real);
            for (int32_t i = 0; i < n; ++i)
                cells[first + i]->realBuffer = real[i];
        }
        return;
    }
    // Sixteen cells a command, as the render thread gathers them.
    size_t first = 0;
    // The body runs once even without cells, so a count of zero still records one command with
    // zero entries, while the direct path makes no call.
    do
    {
        const size_t n = std::min(cells.size() - first, size_t(kMaxRealBuffers));
        GfxCommandWriter writer = Writer();
        writer.WriteCommand(kGfxCmd_CreateConstantBuffers);
        writer.WriteI32(int32_t(n));
        // The pointer is enough, because the requested size was stored in the cell above.
        for (size_t i = 0; i < n; ++i)
            writer.WritePtr(cells[first + i]);
        first += n;
    } while (first < cells.size());
}

void GfxDeviceClient::DestroyConstantBuffers(int32_t count, ComputeBufferID* ids)
{
    if (RefuseCount(count, "DestroyConstantBuffers"))
        return;
    std::vector<ThreadedConstantBufferCell*> cells;
    for (int32_t i = 0; i < count; ++i)
    {
        ThreadedConstantBufferCell* cell = GetConstantBufferCell(ids[i]);
        if (cell == nullptr)
            continue;
        // Clearing the entry at once also handles duplicates: for ids 3 and 3, the second lookup
        // finds null and is skipped, so the cell is freed once. The id may be reused before the
        // command is replayed, since the stream names the cell and not the id.
        m_ConstantBufferCells[ids[i] - 1] = nullptr;
        m_FreeConstantBufferIds.push_back(ids[i]);
        cells.push_back(cell);
        ids[i] = 0;
    }
    if (!m_Serialize)
    {
        ComputeBufferID real[kMaxRealBuffers] = {};
        // The comma operator reads realBuffer before the cell is deleted. The array cannot
        // overflow, because larger counts were refused above.
        for (size_t i = 0; i < cells.size(); ++i)
            real[i] = cells[i]->realBuffer, KavelDelete(cells[i], kMemGfxThread);
        m_RealDevice->DestroyConstantBuffers(int32_t(cells.size()), real);
        return;
    }
    // The render thread frees the cells.
    GfxCommandWriter writer = Writer();
    writer.WriteCommand(kGfxCmd_DestroyConstantBuffers);
    writer.WriteI32(int32_t(cells.size()));
    for (ThreadedConstantBufferCell* cell : cells)
        writer.WritePtr(cell);
}

void GfxDeviceClient::UpdateComputeConstantBuffers(int32_t count, ComputeBufferID* constantBuffers,
                                                   uint32_t dirtyMask, uint64_t dataSize, const uint8_t* data,
                                                   const uint32_t* sizes, const uint32_t* offsets,
                                                   const int32_t* bindPoints)
{
    if (count <= 0 || RefuseCount(count, "UpdateComputeConstantBuffers"))
        return;
    if (!m_Serialize)
    {
        ComputeBufferID real[kMaxRealBuffers] = {};
        for (int32_t i = 0; i < count; ++i)
        {
            const ThreadedConstantBufferCell* cell = GetConstantBufferCell(constantBuffers[i]);
            // An unknown id becomes 0 and is not dropped, so later buffers stay in line with their
            // sizes, offsets and bind points.
            real[i] = cell != nullptr ? cell->realBuffer : 0;
        }
        return m_RealDevice->UpdateComputeConstantBuffers(count, real, dirtyMask, dataSize, data, sizes, offsets,
                                                          bindPoints);
    }
    if (dataSize > UINT32_MAX)
    {
        LogMessage("UpdateComputeConstantBuffers: the data is too large", 0, "", __LINE__, kLogModeError);
        return;
    }
    GfxCommandWriter writer = Writer();
    writer.WriteCommand(kGfxCmd_UpdateComputeConstantBuffers);
    writer.WriteI32(count);
    writer.WriteI32(int32_t(dirtyMask));
    for (int32_t i = 0; i < count; ++i)
    {
        writer.WritePtr(GetConstantBufferCell(constantBuffers[i]));
        writer.WriteI32(int32_t(sizes[i]));
        writer.WriteI32(int32_t(offsets[i]));
        writer.WriteI32(bindPoints[i]);
    }
    WritePayloadBlock(writer, data, size_t(dataSize));
}

void GfxDeviceClient::ReleaseComputeProgramData(ComputeProgramHandle program)
{
    if (program == nullptr)
        return;
    if (!m_Serialize)
        return m_RealDevice->ReleaseComputeProgramData(RealProgram(program));
    GfxCommandWriter writer = Writer();
    writer.WriteCommand(kGfxCmd_ReleaseComputeProgramData);
    writer.WritePtr(program);
}

void GfxDeviceClient::UpdateComputeResources(const ComputeResources& resources)
{
    if (!m_Serialize)
        return m_RealDevice->UpdateComputeResources(resources);
    // Four counted groups: textures, their sampler kinds, input buffers and
    // outputs. The uniforms stay with the caller; binding does not use them.
    GfxCommandWriter writer = Writer();
    writer.WriteCommand(kGfxCmd_UpdateComputeResources);
    // Each group starts with its count, which tells the reader where the next one begins. Two
    // textures give 2, six words, then 2 again and two sampler kinds.
    writer.WriteI32(int32_t(resources.textures.size()));
    for (const ComputeResources::Texture& texture : resources.textures)
    {
        writer.WriteI32(int32_t(texture.texture));
        writer.WriteI32(texture.dimension);
        writer.WriteI32(texture.unit);
    }
    writer.WriteI32(int32_t(resources.textures.size()));
    for (const ComputeResources::Texture& texture : resources.textures)
        writer.WriteI32(texture.samplerKind);
    writer.WriteI32(int32_t(resources.inputs.size()));
    for (const ComputeResources::Buffer& input : resources.inputs)
    {
        writer.WriteI32(int32_t(input.buffer));
        writer.WriteI32(input.binding);
        writer.WriteRecord(&input.counter, sizeof input.counter, 4);
    }
    writer.WriteI32(int32_t(resources.outputs.size()));
    for (const ComputeResources::Output& output : resources.outputs)
    {
        writer.WriteI32(int32_t(output.buffer));
        writer.WriteI32(int32_t(output.texture));
        writer.WriteI32(int32_t(output.binding));
        writer.WriteI32(0); // spare word of the entry
        writer.WriteRecord(&output.counter, sizeof output.counter, 4);
    }
}

void GfxDeviceClient::DispatchComputeProgram(ComputeProgramHandle program, uint32_t groupsX, uint32_t groupsY,
                                             uint32_t groupsZ)
{
    if (program == nullptr)
        return;
    if (!m_Serialize)
        return m_RealDevice->DispatchComputeProgram(RealProgram(program), groupsX, groupsY, groupsZ);
    GfxCommandWriter writer = Writer();
    writer.WriteCommand(kGfxCmd_DispatchComputeProgram);
    // The handle is the cell's address, so no lookup is needed here; the real program is found at
    // replay.
    writer.WritePtr(program);
    writer.WriteI32(int32_t(groupsX));
    writer.WriteI32(int32_t(groupsY));
    writer.WriteI32(int32_t(groupsZ));
}

void GfxDeviceClient::DispatchComputeProgramIndirect(ComputeProgramHandle program, ComputeBufferID arguments,
                                                     uint32_t argumentsOffset)
{
    if (program == nullptr)
        return;
    if (!m_Serialize)
        return m_RealDevice->DispatchComputeProgramIndirect(RealProgram(program), arguments, argumentsOffset);
    GfxCommandWriter writer = Writer();
    writer.WriteCommand(kGfxCmd_DispatchComputeProgramIndirect);
    writer.WritePtr(program);
    writer.WriteI32(int32_t(arguments));
    writer.WriteI32(int32_t(argumentsOffset));
}
