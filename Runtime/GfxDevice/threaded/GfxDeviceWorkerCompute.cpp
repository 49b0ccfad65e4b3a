/*
 * Replays compute commands on the render thread: operands are read from the command stream in a
 * fixed order and passed to the real device. Programs and constant buffers are named on the stream
 * by cells, which the create commands fill with the real object and later commands look up; plain
 * compute buffers travel as ids. Commands on several constant buffers go through one fixed-size
 * gatherer that refuses counts beyond its arrays. Operands are consumed even when a command is
 * then skipped, because the next command starts right after them.
 */
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Memory/MemoryMacros.h"
#include "Runtime/Core/Strings/Format.h"
#include "Runtime/Core/Threads/ThreadedStreamBuffer.h"
#include "Runtime/GfxDevice/GfxDeviceCompute.h"
#include "Runtime/GfxDevice/threaded/GfxCommandRecords.h"
#include "Runtime/GfxDevice/threaded/GfxCommandStream.h"
#include "Runtime/GfxDevice/threaded/GfxDeviceWorker.h"
#include "Runtime/GfxDevice/threaded/ThreadedResources.h"

// The render thread's side of compute programs, compute buffers and constant
// buffers: the client's cells stand for the real objects made here.

namespace
{
// A null cell gives a null program, so callers that must not reach the device without a cell test
// the cell themselves.
ComputeProgram* RealProgramOf(void* cell)
{
    return cell != nullptr ? static_cast<ThreadedComputeProgramCell*>(cell)->realProgram : nullptr;
}

// Up to sixteen cells of a gathering command, with their three words each
// where the command has them. Every entry is consumed; false, with an error
// logged, when there are more than fit.
struct GatheredCells
{
    int32_t count = 0;
    ThreadedConstantBufferCell* cells[GfxDeviceWorker::kMaxGatheredEntries] = {};
    // Stored by column, since the device takes each word as its own array: the words of entry 2
    // are words[0][2], words[1][2] and words[2][2]. They stay zero when the command carries no
    // words.
    uint32_t words[3][GfxDeviceWorker::kMaxGatheredEntries] = {};

    bool Read(int32_t id, ThreadedStreamBuffer& stream, bool withWords)
    {
        stream.ReadValueType(count);
        return ReadEntries(id, stream, withWords);
    }
    // The entries of a count already read.
    bool ReadEntries(int32_t id, ThreadedStreamBuffer& stream, bool withWords)
    {
        for (int32_t i = 0; i < count; ++i)
        {
            void* cell = nullptr;
            uint32_t entry[3] = {};
            stream.ReadValueType(cell);
            for (int w = 0; w < (withWords ? 3 : 0); ++w)
                stream.ReadValueType(entry[w]);
            // Tested only after the entry has been read, so an oversized command still leaves the
            // stream at its end.
            if (i >= GfxDeviceWorker::kMaxGatheredEntries)
                continue;
            cells[i] = static_cast<ThreadedConstantBufferCell*>(cell);
            for (int w = 0; w < 3; ++w)
                words[w][i] = entry[w];
        }
        // A negative count reads no entries and is refused here too, so callers that go on may
        // index their arrays with count.
        if (count >= 0 && count <= GfxDeviceWorker::kMaxGatheredEntries)
            return true;
        // Gathered into fixed arrays, more entries would overrun them.
        LogMessage(FormatString("Gfx command %d refused: %d entries, at most %d are allowed", id, count,
                                GfxDeviceWorker::kMaxGatheredEntries)
                       .c_str(),
                   0, "", __LINE__, kLogModeError);
        return false;
    }
    // Call only after a successful read: count is not checked again here. A null cell gives buffer
    // id 0 and keeps its place, so the ids stay in step with the word columns.
    void RealBuffers(ComputeBufferID* real) const
    {
        for (int32_t i = 0; i < count; ++i)
            real[i] = cells[i] != nullptr ? cells[i]->realBuffer : 0;
    }
};
} // namespace

// The stream holds four lists, each behind its own count: textures, sampler kinds, inputs and
// outputs. The device gets them in one call once everything is read.
void GfxDeviceWorker::ReplayUpdateComputeResources(ThreadedStreamBuffer& stream)
{
    // Entries are copied out one by one: the ring may wrap between two.
    ComputeResources resources;
    int32_t count = 0;
    stream.ReadValueType(count);
    for (int32_t i = 0; i < count; ++i)
    {
        ComputeResources::Texture texture{};
        stream.ReadValueType(texture.texture);
        stream.ReadValueType(texture.dimension);
        stream.ReadValueType(texture.unit);
        resources.textures.push_back(texture);
    }
    stream.ReadValueType(count);
    for (int32_t i = 0; i < count; ++i)
    {
        int32_t sampler = 0;
        stream.ReadValueType(sampler);
        // Sampler kinds pair with textures by position. With 3 textures and 5 samplers, the last
        // two are read to keep the stream in step and then dropped.
        if (size_t(i) < resources.textures.size())
            resources.textures[size_t(i)].samplerKind = sampler;
    }
    stream.ReadValueType(count);
    for (int32_t i = 0; i < count; ++i)
    {
        ComputeResources::Buffer input{};
        stream.ReadValueType(input.buffer);
        stream.ReadValueType(input.binding);
        stream.ReadValueType(input.counter.binding);
        stream.ReadValueType(input.counter.offset);
        resources.inputs.push_back(input);
    }
    stream.ReadValueType(count);
    for (int32_t i = 0; i < count; ++i)
    {
        ComputeResources::Output output{};
        int32_t spare = 0;
        stream.ReadValueType(output.buffer);
        stream.ReadValueType(output.texture);
        stream.ReadValueType(output.binding);
        // Read only to step over the word; its value is not passed on.
        stream.ReadValueType(spare);
        stream.ReadValueType(output.counter.binding);
        stream.ReadValueType(output.counter.offset);
        resources.outputs.push_back(output);
    }
    m_Device->UpdateComputeResources(resources);
}

// Reads a 64-bit size and then that many bytes. The result is valid only until the next call, so
// use it before reading another block. The size stays 0 if nothing could be read for it.
const uint8_t* GfxDeviceWorker::ReadStreamedBlock(ThreadedStreamBuffer& stream, int64_t& size)
{
    size = 0;
    stream.ReadValueType(size);
    // Kept until the next block replaces it.
    GfxCommandReader reader(stream, m_Depth > 0, m_Scratch);
    return static_cast<const uint8_t*>(reader.ReadStream(uint32_t(size)));
}

// Returns true when the id belongs to this group, even if the command was refused or had a null
// cell, so true does not mean that the device was called.
bool GfxDeviceWorker::ReplayComputeCommand(int32_t id, ThreadedStreamBuffer& stream)
{
    GfxDevice& device = *m_Device;
    int32_t words[3] = {};
    void* cell = nullptr;
    int64_t size = 0;
    switch (id)
    {
    case kGfxCmd_SetComputeBufferData:
    {
        stream.ReadValueType(words[0]);
        const uint8_t* data = ReadStreamedBlock(stream, size);
        device.SetComputeBufferData(ComputeBufferID(words[0]), data, size_t(size));
        return true;
    }
    case kGfxCmd_CreateComputeProgram:
    {
        stream.ReadValueType(cell);
        const uint8_t* source = ReadStreamedBlock(stream, size);
        // The source block has already been read at this point, so a null cell skips the creation
        // without upsetting the stream.
        if (cell != nullptr)
            static_cast<ThreadedComputeProgramCell*>(cell)->realProgram =
                device.CreateComputeProgram(source, size_t(size));
        return true;
    }
    case kGfxCmd_DestroyComputeProgram:
    {
        stream.ReadValueType(cell);
        if (cell == nullptr)
            return true;
        ThreadedComputeProgramCell* program = static_cast<ThreadedComputeProgramCell*>(cell);
        // The real program is destroyed first, while the cell that points to it still exists. The
        // cell itself is deleted here, so no later command may name it.
        device.DestroyComputeProgram(program->realProgram);
        KavelDelete(program, kMemGfxThread);
        return true;
    }
    case kGfxCmd_ResolveComputeProgramResources:
    {
        GfxComputeResolveRecord r{};
        const void* at = stream.GetReadPointer(sizeof r, 8);
        // Copied to a local because the record is used after ReadReleaseData. If no record could
        // be read, r stays zeroed and its null layout skips the resolve.
        if (at != nullptr)
            std::memcpy(&r, at, sizeof r);
        stream.ReadReleaseData();
        if (r.layout != nullptr)
            device.ResolveComputeProgramResources(RealProgramOf(r.program), *r.layout, r.constantBuffers,
                                                  r.resources, r.flags);
        // Sent after the resolve has returned, and also when there was no layout to resolve.
        Reply();
        return true;
    }
    case kGfxCmd_CreateConstantBuffers:
    {
        GatheredCells gathered;
        if (!gathered.Read(id, stream, false))
            return true;
        uint32_t sizes[kMaxGatheredEntries] = {};
        ComputeBufferID real[kMaxGatheredEntries] = {};
        // A null cell asks for size 0 instead of being left out, which keeps sizes, real and cells
        // on the same index.
        for (int32_t i = 0; i < gathered.count; ++i)
            sizes[i] = gathered.cells[i] != nullptr ? gathered.cells[i]->size : 0;
        device.CreateConstantBuffers(gathered.count, sizes, real);
        // From here on, later commands find the real buffer through the cell.
        for (int32_t i = 0; i < gathered.count; ++i)
            if (gathered.cells[i] != nullptr)
                gathered.cells[i]->realBuffer = real[i];
        return true;
    }
    case kGfxCmd_DestroyConstantBuffers:
    {
        GatheredCells gathered;
        if (!gathered.Read(id, stream, false))
            return true;
        ComputeBufferID real[kMaxGatheredEntries] = {};
        // The ids must be taken out before the loop below deletes the cells that hold them.
        gathered.RealBuffers(real);
        for (int32_t i = 0; i < gathered.count; ++i)
            if (gathered.cells[i] != nullptr)
                KavelDelete(gathered.cells[i], kMemGfxThread);
        device.DestroyConstantBuffers(gathered.count, real);
        return true;
    }
    case kGfxCmd_UpdateComputeConstantBuffers:
    {
        // The count comes before the dirty mask: read both, then the entries.
        int32_t count = 0;
        uint32_t dirtyMask = 0;
        // Both words are fetched as one 8-byte read, count at offset 0 and mask at offset 4. If it
        // fails, both stay 0 and no entries follow.
        const void* at = stream.GetReadPointer(8, 4);
        if (at != nullptr)
            std::memcpy(&count, at, 4), std::memcpy(&dirtyMask, static_cast<const char*>(at) + 4, 4);
        GatheredCells gathered;
        gathered.count = count;
        const bool fits = gathered.ReadEntries(id, stream, true);
        // The data block follows the entries and has to be consumed before a refused command
        // returns, or the next command would be read from the middle of it.
        const uint8_t* data = ReadStreamedBlock(stream, size);
        if (!fits)
            return true;
        ComputeBufferID real[kMaxGatheredEntries] = {};
        gathered.RealBuffers(real);
        // The three word columns go over as separate arrays; the last is the same 32-bit values
        // viewed as signed.
        device.UpdateComputeConstantBuffers(count, real, dirtyMask, uint64_t(size), data, gathered.words[0],
                                            gathered.words[1], reinterpret_cast<const int32_t*>(gathered.words[2]));
        return true;
    }
    case kGfxCmd_CreateComputeBuffer:
    {
        // Count and stride are 64 bits wide on the stream, between two 32-bit words, so the reads
        // must keep these types and this order.
        int64_t count = 0, stride = 0;
        stream.ReadValueType(words[0]);
        stream.ReadValueType(count);
        stream.ReadValueType(stride);
        stream.ReadValueType(words[1]);
        device.CreateComputeBuffer(ComputeBufferID(words[0]), size_t(count), size_t(stride), uint32_t(words[1]));
        return true;
    }
    case kGfxCmd_ReleaseComputeProgramData:
        stream.ReadValueType(cell);
        if (cell != nullptr)
            device.ReleaseComputeProgramData(RealProgramOf(cell));
        return true;
    case kGfxCmd_UpdateComputeResources:
        ReplayUpdateComputeResources(stream);
        return true;
    case kGfxCmd_DispatchComputeProgram:
        stream.ReadValueType(cell);
        // All three words are read before the cell is tested, so a null cell skips the dispatch
        // but not its operands.
        for (int32_t& word : words)
            stream.ReadValueType(word);
        if (cell != nullptr)
            device.DispatchComputeProgram(RealProgramOf(cell), uint32_t(words[0]), uint32_t(words[1]),
                                          uint32_t(words[2]));
        return true;
    case kGfxCmd_DispatchComputeProgramIndirect:
        stream.ReadValueType(cell);
        stream.ReadValueType(words[0]);
        stream.ReadValueType(words[1]);
        if (cell != nullptr)
            device.DispatchComputeProgramIndirect(RealProgramOf(cell), ComputeBufferID(words[0]), uint32_t(words[1]));
        return true;
    // Nothing has been read for an unknown id, so the stream is still at the command's operands.
    default:
        return false;
    }
}
