// The GL device's compute side: compute buffers and their counters, compute
// constant buffers, compute programs and dispatches, random-write targets
// and draws without vertex input. Every shader read and write goes through
// the device's write stamps so that memory barriers are issued only when a
// write has not been ordered yet.

#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/GfxDevice/GfxDeviceCompute.h"
#include "Runtime/GfxDevice/opengles/BlitProgramGLES.h"
#include "Runtime/GfxDevice/opengles/GfxDeviceGLES.h"
#include "Runtime/GfxDevice/opengles/GpuProgramGLSL.h"
#include "Runtime/GfxDevice/opengles/TextureEntriesGLES.h"
#include "Runtime/Shaders/GraphicsCaps.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstring>
#include <string>

namespace
{
constexpr int32_t kUsageUniform = 8;
constexpr int32_t kUsageCompute = 9;
constexpr int32_t kUsageAtomicCounters = 10;
// Each counter slot is one 32-bit value, so slot n lies at byte n * 4 of the shared buffer.
constexpr int32_t kAtomicBufferSize = kAtomicCounterSlotCount * 4;
constexpr int32_t kComputeStage = 5;

// A compute program handle points at one of these.
struct ComputeProgramCellGLES
{
    // GL's name for the linked program. The cell is allocated by CreateComputeProgram and freed by
    // DestroyComputeProgram.
    uint32_t name;
};

// Dereferences the handle without a check, so callers test it for null first.
uint32_t ProgramName(ComputeProgramHandle program)
{
    return reinterpret_cast<ComputeProgramCellGLES*>(program)->name;
}

bool HasCompute()
{
    return GetGraphicsCaps().hasComputeShaders;
}

DataBufferPoolGLES& Pool()
{
    return DataBufferPoolGLES::Get();
}

// GL takes buffer sizes as 32-bit values.
bool FitsGLSize(uint64_t size)
{
    return size <= static_cast<uint64_t>(INT32_MAX);
}

// A buffer's slot record may be stale: another buffer can have taken the slot since.
bool HoldsAtomicSlot(const ComputeStateGLES& state, const ComputeBufferGLES& buffer, ComputeBufferID id)
{
    // The sign test has to come first: an evicted buffer carries -1, which must not index the slot
    // table.
    return buffer.atomicSlot >= 0 && state.atomicSlots[buffer.atomicSlot] == id;
}

void LogComputeWarning(const char* message)
{
    LogMessage(message, 0, __FILE__, __LINE__, kLogModeWarningWithLocation);
}
} // namespace

// Makes the record for id, replacing any earlier one. Without compute support, for id 0 or for an
// oversized request no record is made, and the other methods then fail to find the id and return
// quietly.
void GfxDeviceGLES::CreateComputeBuffer(ComputeBufferID id, size_t count, size_t stride, uint32_t flags)
{
    if (!HasCompute() || id == 0)
        return;
    // The product can wrap even in 64 bits, and the division exposes that: a count of 2^61 with
    // stride 16 wraps to 0, and 0 / 16 is not 2^61, so it is refused. A zero stride skips the
    // division and gives size 0.
    const uint64_t size = static_cast<uint64_t>(count) * stride;
    if ((stride != 0 && size / stride != count) || !FitsGLSize(size))
    {
        LogMessage("CreateComputeBuffer: the buffer is too large", 0, __FILE__, __LINE__, kLogModeError);
        return;
    }
    // A second create under a live id would lose the first record's buffers.
    DestroyComputeBuffer(id);
    ComputeBufferGLES& buffer = m_Compute.buffers[id];
    buffer.data = Pool().GetBuffer(static_cast<int32_t>(size), kUsageCompute, true);
    buffer.flags = static_cast<int32_t>(flags);
    // The count lives in a 4-byte buffer of its own, apart from the data. A null counter is how
    // the other methods recognise a buffer that doesn't count.
    if ((flags & (kComputeBufferAppend | kComputeBufferCounter)) != 0)
        buffer.counter = Pool().GetBuffer(4, kUsageCompute, true);
}

// Drops the record and every reference to the id that the slot tables hold, so a later buffer
// created under the same id doesn't inherit a counter slot or a random-write slot. An unknown id
// is ignored, which lets CreateComputeBuffer call this unconditionally.
void GfxDeviceGLES::DestroyComputeBuffer(ComputeBufferID id)
{
    const auto found = m_Compute.buffers.find(id);
    if (found == m_Compute.buffers.end())
        return;
    ComputeBufferGLES& buffer = found->second;
    Pool().ReleaseBuffer(buffer.data);
    Pool().ReleaseBuffer(buffer.counter);
    // The slot is freed only while this buffer still owns it; otherwise the entry of the buffer
    // that took it over would be wiped.
    if (HoldsAtomicSlot(m_Compute, buffer, id))
        m_Compute.atomicSlots[buffer.atomicSlot] = 0;
    // The highest index is -1 when no target is set, so the loop then does nothing.
    for (int32_t slot = 0; slot <= m_RandomWriteHighest; ++slot)
        if (m_Compute.randomWriteBuffers[slot] == id)
            m_Compute.randomWriteBuffers[slot] = 0;
    // The erase comes last because buffer refers into the map entry.
    m_Compute.buffers.erase(found);
}

// Uploads from the start of the buffer. Storage that is in flight or too small is swapped for
// another pool buffer instead of being overwritten; otherwise the upload goes in place, behind a
// barrier against earlier shader writes.
void GfxDeviceGLES::SetComputeBufferData(ComputeBufferID id, const void* data, size_t size)
{
    const auto found = m_Compute.buffers.find(id);
    if (found == m_Compute.buffers.end() || !FitsGLSize(size))
        return;
    ComputeBufferGLES& buffer = found->second;
    const int32_t byteSize = static_cast<int32_t>(size);
    if (buffer.data->IsInFlight() || buffer.data->GetSize() < byteSize)
    {
        // A fresh buffer needs no ordering against earlier shader writes.
        Pool().ReleaseBuffer(buffer.data);
        buffer.data = Pool().GetBuffer(byteSize, kUsageCompute, false);
    }
    else
        m_Barriers.RequireBarrier(m_Api, buffer.writeStamp, kGLBarrierBufferUpdate);
    buffer.data->Upload(0, byteSize, data);
    // The upload counts as a write too, so the stamp is renewed whichever branch was taken.
    buffer.writeStamp = m_Barriers.GetWriteStamp();
    m_Barriers.AddPendingUse(buffer.writeStamp, kGLBarrierBufferUpdate);
}

// Reads back synchronously through a mapping. On any failure the destination is left as it was,
// and the caller isn't told.
void GfxDeviceGLES::GetComputeBufferData(ComputeBufferID id, void* destination, size_t size)
{
    const auto found = m_Compute.buffers.find(id);
    if (found == m_Compute.buffers.end() || destination == nullptr)
        return;
    ComputeBufferGLES& buffer = found->second;
    // Asking for more than the buffer holds would fail in GL; nothing is read then.
    if (size > static_cast<size_t>(buffer.data->GetSize()))
        return;
    // Shader writes have to be ordered before the mapping, or the copy could pick up old contents.
    m_Barriers.RequireBarrier(m_Api, buffer.writeStamp, kGLBarrierBufferUpdate);
    // The size check above makes this narrowing lossless, since the size is no greater than a
    // 32-bit buffer size.
    const int32_t byteSize = static_cast<int32_t>(size);
    const void* mapped = buffer.data->Map(0, byteSize, GL_MAP_READ_BIT);
    if (mapped == nullptr)
        return;
    std::memcpy(destination, mapped, size);
    buffer.data->Unmap();
}

// A count can exist in two places: the buffer's own counter and, while it is bound, a slot of the
// shared atomic buffer. Both are written, because BindComputeBuffer loads from the first when no
// slot is held, while shaders and CopyComputeBufferCount use the second when one is.
void GfxDeviceGLES::SetComputeBufferCounterValue(ComputeBufferID id, uint32_t value)
{
    const auto found = m_Compute.buffers.find(id);
    if (found == m_Compute.buffers.end() || found->second.counter == nullptr)
        return;
    ComputeBufferGLES& buffer = found->second;
    buffer.counter->Upload(0, 4, &value);
    if (HoldsAtomicSlot(m_Compute, buffer, id))
        m_Compute.atomicBuffer->Upload(buffer.atomicSlot * 4, 4, &value);
}

// Copies the current count on the GPU into four bytes of the destination, for example as a field
// of indirect arguments. Nothing is read back to the CPU.
void GfxDeviceGLES::CopyComputeBufferCount(ComputeBufferID source, ComputeBufferID destination,
                                           uint32_t destinationOffset)
{
    const auto from = m_Compute.buffers.find(source);
    const auto to = m_Compute.buffers.find(destination);
    if (from == m_Compute.buffers.end() || to == m_Compute.buffers.end() || m_Compute.atomicBuffer == nullptr)
        return;
    ComputeBufferGLES& counted = from->second;
    ComputeBufferGLES& target = to->second;
    // BindComputeBuffer records counterBinding, so a buffer whose counter has not been bound yet
    // copies nothing.
    if (counted.counterBinding < 0 || counted.counter == nullptr)
        return;
    // The sum is taken in 64 bits so that an offset near 2^32 can't wrap to a small one. A 16-byte
    // target accepts offset 12 (12 + 4 = 16) and refuses 13.
    if (static_cast<uint64_t>(destinationOffset) + 4 > static_cast<uint64_t>(target.data->GetSize()))
        return;
    // The count may have been changed by shader atomics and the target by shader writes, so both
    // are ordered before the copy reads one and writes the other.
    m_Barriers.RequireBarrier(m_Api, counted.counterWriteStamp, kGLBarrierBufferUpdate);
    m_Barriers.RequireBarrier(m_Api, counted.counterWriteStamp, kGLBarrierAtomicCounter);
    m_Barriers.RequireBarrier(m_Api, target.writeStamp, kGLBarrierBufferUpdate);
    const int32_t offset = static_cast<int32_t>(destinationOffset);
    // While the slot is held, the live count is there and the buffer's own counter may be behind;
    // after an eviction the count is back in the own counter.
    if (HoldsAtomicSlot(m_Compute, counted, source))
        target.data->CopyFrom(*m_Compute.atomicBuffer, counted.atomicSlot * 4, offset, 4);
    else
        target.data->CopyFrom(*counted.counter, 0, offset, 4);
}

// Binds the data to a storage binding and, if asked, the counter to a slot of the shared atomic
// buffer. Inputs come with stampUse and outputs with stampWrite. The storage part and the counter
// part are independent: an unusable storage binding doesn't stop the counter from being bound.
void GfxDeviceGLES::BindComputeBuffer(ComputeBufferID id, int32_t storageBinding, int32_t counterBinding,
                                      int32_t counterOffset, bool stampUse, bool stampWrite)
{
    const auto found = m_Compute.buffers.find(id);
    if (found == m_Compute.buffers.end())
        return;
    ComputeBufferGLES& buffer = found->second;
    if (storageBinding != kNoStorageBinding && storageBinding >= 0 && storageBinding < kGLMaxStorageBufferBindings)
        m_Api.BindStorageBuffer(storageBinding, buffer.data->GetName());
    if (stampUse)
        buffer.data->RecordUse();
    // This is queued before the stamp changes below, so the pending barrier concerns the earlier
    // write and not the one about to be made.
    m_Barriers.AddPendingUse(buffer.writeStamp, kGLBarrierShaderStorage);
    // An argument buffer can also be read by the command processor, which GL orders with a barrier
    // bit separate from the one for shader storage.
    if ((buffer.flags & kComputeBufferIndirectArguments) != 0)
        m_Barriers.AddPendingUse(buffer.writeStamp, kGLBarrierCommand);
    if (stampWrite)
    {
        // The coming draw or dispatch does the writing, so the stamp is set one past the current
        // value: later uses must be ordered against that write, not against those already made.
        buffer.writeStamp = m_Barriers.GetWriteStamp() + 1;
        buffer.data->RecordUpdate();
    }

    // Only buffers made with a counter have one to share, and only the
    // shared buffer's slots and GL's bindings can take it.
    if (counterBinding < 0 || counterOffset < 0 || buffer.counter == nullptr)
        return;
    // The offset is in bytes, so offset 8 means slot 2.
    const int32_t slot = counterOffset / 4;
    if (slot >= kAtomicCounterSlotCount || counterBinding >= kGLMaxAtomicCounterBindings)
        return;
    buffer.counterBinding = counterBinding;
    // Made on the first counter binding, so programs without counters don't pay for it.
    if (m_Compute.atomicBuffer == nullptr)
        m_Compute.atomicBuffer = Pool().GetBuffer(kAtomicBufferSize, kUsageAtomicCounters, true);
    DataBufferGLES& shared = *m_Compute.atomicBuffer;

    // A slot has one owner at a time. Example: A holds slot 0, B holds slot 2, and A is bound at
    // offset 8. B's count is copied to B's own counter and B's slot becomes -1; A's count moves
    // from byte 0 to byte 8; slot 0 is cleared and slot 2 is given to A.
    const ComputeBufferID owner = m_Compute.atomicSlots[slot];
    if (owner != 0 && owner != id)
    {
        // The slot's count goes home before another one takes its place.
        const auto previous = m_Compute.buffers.find(owner);
        if (previous != m_Compute.buffers.end())
        {
            ComputeBufferGLES& evicted = previous->second;
            // Shader increments must land before the copy, or the evicted buffer would go home
            // with an old count.
            m_Barriers.RequireBarrier(m_Api, evicted.counterWriteStamp, kGLBarrierAtomicCounter);
            evicted.counter->CopyFrom(shared, slot * 4, 0, 4);
            // Marks the count as being at home, so the next bind loads it from the buffer's own
            // counter.
            evicted.atomicSlot = -1;
        }
        m_Compute.atomicSlots[slot] = 0;
    }
    // Taken after the eviction but before the table and atomicSlot change, because both the copy
    // source and the clearing of the old slot depend on it.
    const bool ownsOldSlot = HoldsAtomicSlot(m_Compute, buffer, id);
    // The count must be brought in only if the slot isn't already this buffer's; reloading an
    // owned slot would overwrite the live count with the older one.
    if (owner != id)
    {
        m_Barriers.RequireBarrier(m_Api, buffer.counterWriteStamp, kGLBarrierAtomicCounter);
        // With another slot still held, the live count is there. The two slots differ here, since
        // the old one is marked with this id and the new one isn't, so the ranges copied within
        // the one buffer don't overlap.
        if (ownsOldSlot)
            shared.CopyFrom(shared, buffer.atomicSlot * 4, slot * 4, 4);
        else
            shared.CopyFrom(*buffer.counter, 0, slot * 4, 4);
    }
    else
        m_Barriers.AddPendingUse(buffer.counterWriteStamp, kGLBarrierAtomicCounter);
    buffer.counterWriteStamp = m_Barriers.GetWriteStamp();
    // The old slot is given up only after its count has been copied. A rebind to the same slot
    // skips this.
    if (ownsOldSlot && buffer.atomicSlot != slot)
        m_Compute.atomicSlots[buffer.atomicSlot] = 0;
    m_Compute.atomicSlots[slot] = id;
    buffer.atomicSlot = slot;
    // The whole shared buffer is bound, not just the slot; the shader reaches its counter by the
    // offset it declares.
    m_Api.BindAtomicCounterBuffer(counterBinding, shared.GetName());
}

// Binds a texture as a write-only image. An id without a GL entry leaves the unit's earlier
// binding in place.
void GfxDeviceGLES::BindComputeImage(TextureID texture, int32_t unit)
{
    if (texture == 0 || unit < 0)
        return;
    GLTextureEntry* entry = FindGLTextureEntry(texture);
    if (entry == nullptr)
        return;
    // As with buffers, the use is queued against the old stamp before the new write is stamped.
    m_Barriers.AddPendingUse(entry->writeStamp, kGLBarrierShaderImageAccess);
    entry->writeStamp = m_Barriers.GetWriteStamp() + 1;
    // Mip level 0 is bound with layering on, so a shader can write every layer or slice of an
    // array or 3D texture.
    m_Api.glBindImageTexture(static_cast<GLuint>(unit), entry->name, 0, GL_TRUE, 0, GL_WRITE_ONLY,
                             entry->internalFormat);
}

// Fills idsOut for each entry. One that can't be made gets id 0 and the rest are still created.
// These ids are kept in a map apart from the compute buffers, so the compute buffer methods don't
// find them.
void GfxDeviceGLES::CreateConstantBuffers(int32_t count, const uint32_t* sizes, ComputeBufferID* idsOut)
{
    for (int32_t i = 0; i < count; ++i)
    {
        if (!HasCompute() || !FitsGLSize(sizes[i]))
        {
            idsOut[i] = 0;
            continue;
        }
        const ComputeBufferID id = CreateComputeBufferID();
        m_Compute.constantBuffers[id] = Pool().GetBuffer(static_cast<int32_t>(sizes[i]), kUsageUniform, false);
        idsOut[i] = id;
    }
}

// Zeroes each id it destroys, so a second call with the same array skips those entries. Ids it
// doesn't know are left unchanged.
void GfxDeviceGLES::DestroyConstantBuffers(int32_t count, ComputeBufferID* ids)
{
    for (int32_t i = 0; i < count; ++i)
    {
        const auto found = m_Compute.constantBuffers.find(ids[i]);
        if (ids[i] == 0 || found == m_Compute.constantBuffers.end())
            continue;
        Pool().ReleaseBuffer(found->second);
        m_Compute.constantBuffers.erase(found);
        ids[i] = 0;
    }
}

// The arrays run in parallel: entry i of each describes the same buffer. Every buffer found with a
// usable bind point is bound, but only dirty ones are uploaded; a mask of 5 uploads entries 0 and
// 2.
void GfxDeviceGLES::UpdateComputeConstantBuffers(int32_t count, ComputeBufferID* constantBuffers, uint32_t dirtyMask,
                                                 uint64_t dataSize, const uint8_t* data, const uint32_t* sizes,
                                                 const uint32_t* offsets, const int32_t* bindPoints)
{
    for (int32_t i = 0; i < count; ++i)
    {
        if (bindPoints[i] < 0 || bindPoints[i] >= kGLMaxUniformBufferBindings)
            continue;
        const auto found = m_Compute.constantBuffers.find(constantBuffers[i]);
        if (found == m_Compute.constantBuffers.end())
            continue;
        // A reference to the map's own pointer, so that a replacement made below is stored in the
        // map and not just in a local.
        DataBufferGLES*& buffer = found->second;
        // The mask has 32 bits and a shift by 32 or more is undefined, so later entries are bound
        // without an upload.
        const bool dirty = i < 32 && ((dirtyMask >> i) & 1) != 0;
        // Data outside the given block is never read.
        if (dirty && static_cast<uint64_t>(offsets[i]) + sizes[i] <= dataSize && FitsGLSize(sizes[i]))
        {
            const int32_t size = static_cast<int32_t>(sizes[i]);
            // A buffer the GPU may still be reading is replaced, so earlier dispatches keep the
            // constants they were issued with.
            if (buffer->IsInFlight() || buffer->GetSize() < size)
            {
                Pool().ReleaseBuffer(buffer);
                buffer = Pool().GetBuffer(size, kUsageUniform, false);
            }
            buffer->Upload(0, size, data + offsets[i]);
        }
        // Binding follows the upload because the buffer, and with it the GL name, may just have
        // been replaced.
        m_Api.BindUniformBuffer(bindPoints[i], buffer->GetName());
    }
}

// Binds everything a dispatch reads and writes. Most barriers are only queued here;
// DispatchComputeProgram or its indirect twin flushes them, so this has to run before the
// dispatch.
void GfxDeviceGLES::UpdateComputeResources(const ComputeResources& resources)
{
    for (const ComputeResources::Texture& texture : resources.textures)
    {
        if (texture.texture == 0 || texture.unit < 0 || texture.unit >= kGLMaxTextureUnits)
            continue;
        const GLTextureEntry* entry = FindGLTextureEntry(texture.texture);
        if (entry == nullptr)
            continue;
        m_Barriers.AddPendingUse(entry->writeStamp, kGLBarrierTextureFetch);
        SetUnitTexture(m_Api, m_Units, entry->name, texture.dimension, texture.unit, texture.samplerKind);
    }
    for (const ComputeResources::Buffer& input : resources.inputs)
        BindComputeBuffer(input.buffer, input.binding, input.counter.binding, input.counter.offset, true, false);
    for (const ComputeResources::Output& output : resources.outputs)
    {
        // One field serves two kinds of output: with the flag bit set, the remaining bits are an
        // image unit, so the flag combined with 3 means image unit 3. Without it, the value is a
        // storage binding.
        if ((output.binding & ComputeResources::kImageBindingBit) != 0)
            BindComputeImage(output.texture,
                             static_cast<int32_t>(output.binding & ~ComputeResources::kImageBindingBit));
        else
            BindComputeBuffer(output.buffer, static_cast<int32_t>(output.binding), output.counter.binding,
                              output.counter.offset, false, true);
    }
}

// Returns every buffer to the pool and forgets all ids. Handles to compute programs are not
// covered and need DestroyComputeProgram.
void GfxDeviceGLES::ReleaseComputeResources()
{
    for (auto& entry : m_Compute.buffers)
    {
        Pool().ReleaseBuffer(entry.second.data);
        Pool().ReleaseBuffer(entry.second.counter);
    }
    m_Compute.buffers.clear();
    for (auto& entry : m_Compute.constantBuffers)
        Pool().ReleaseBuffer(entry.second);
    m_Compute.constantBuffers.clear();
    Pool().ReleaseBuffer(m_Compute.atomicBuffer);
    // Null makes the next counter binding create a new shared buffer; the cleared slots match its
    // lack of owners.
    m_Compute.atomicBuffer = nullptr;
    std::fill(std::begin(m_Compute.atomicSlots), std::end(m_Compute.atomicSlots), 0u);
}

void GfxDeviceGLES::SetRandomWriteTargetTexture(int32_t index, TextureID texture)
{
    SetRandomWriteSlot(index, texture, 0);
}

void GfxDeviceGLES::SetRandomWriteTargetBuffer(int32_t index, ComputeBufferID buffer)
{
    SetRandomWriteSlot(index, 0, buffer);
}

void GfxDeviceGLES::SetRandomWriteSlot(int32_t index, TextureID texture, ComputeBufferID buffer)
{
    // A negative index would write before the slot table.
    if (index < 0 || index >= kRandomWriteSlotCount)
    {
        LogComputeWarning("Random write target index out of bounds");
        return;
    }
    // Both tables are written, with 0 in the one not used, so a slot holds a texture or a buffer
    // but not both. Passing 0 for either kind empties the slot.
    m_Compute.randomWriteTextures[index] = texture;
    m_Compute.randomWriteBuffers[index] = buffer;
    // Only ever raised here, so emptying the top slot leaves it as it is; loops up to it must
    // therefore expect empty slots.
    m_RandomWriteHighest = std::max(m_RandomWriteHighest, index);
}

void GfxDeviceGLES::ClearRandomWriteTargets()
{
    for (int32_t slot = 0; slot <= m_RandomWriteHighest; ++slot)
    {
        m_Compute.randomWriteTextures[slot] = 0;
        m_Compute.randomWriteBuffers[slot] = 0;
    }
    // With -1, the loops that run up to the highest slot do no work.
    m_RandomWriteHighest = -1;
}

// Binds each target at its own index, which serves as the image unit for a texture and the storage
// binding for a buffer. All are bound as written, so later reads get ordered against the draw.
void GfxDeviceGLES::BindRandomWriteTargets()
{
    // Only slots the current program declares a buffer for get one bound.
    const int32_t bufferParams =
        m_CurrentParameters != nullptr ? static_cast<int32_t>(m_CurrentParameters->GetBufferParams().size()) : 0;
    for (int32_t slot = 0; slot <= m_RandomWriteHighest; ++slot)
    {
        if (m_Compute.randomWriteTextures[slot] != 0)
            BindComputeImage(m_Compute.randomWriteTextures[slot], slot);
        else if (m_Compute.randomWriteBuffers[slot] != 0 && slot < bufferParams)
        {
            // An append buffer written by a pixel shader counts through the
            // counter its program declares for the storage block at this
            // slot; without it every append would go to an unbound counter.
            int32_t counterBinding = -1, counterOffset = -1;
            // The current parameters can't be null here, since a slot below bufferParams needs a
            // non-empty list. If no parameter matches the slot, both values stay -1 and
            // BindComputeBuffer leaves the counter alone.
            for (const GpuProgramBufferParam& param : m_CurrentParameters->GetBufferParams())
                if (param.binding == slot)
                {
                    counterBinding = param.counterBinding;
                    counterOffset = param.counterOffset;
                    break;
                }
            BindComputeBuffer(m_Compute.randomWriteBuffers[slot], slot, counterBinding, counterOffset, false, true);
        }
    }
}

// No vertex data is set up here, so the vertex shader has to build its output from the vertex and
// instance numbers.
void GfxDeviceGLES::DrawNullGeometry(GfxPrimitiveType topology, int32_t vertexCount, int32_t instanceCount)
{
    BeforeDrawCall();
    m_Api.DrawArrays(topology, 0, vertexCount, instanceCount);
}

void GfxDeviceGLES::DrawNullGeometryIndirect(GfxPrimitiveType topology, ComputeBufferID arguments,
                                             uint32_t argumentsOffset)
{
    const auto found = m_Compute.buffers.find(arguments);
    if (found == m_Compute.buffers.end())
        return;
    // The arguments are read as commands: a shader's write to them must be ordered first.
    m_Barriers.RequireBarrier(m_Api, found->second.writeStamp, kGLBarrierCommand);
    // Set ahead of BeforeDrawCall, just as the dispatch methods set theirs ahead of the flush.
    m_Barriers.SetFlushMask(kGLIndirectDrawBarrierMask);
    BeforeDrawCall();
    m_Api.BindDrawIndirectBuffer(found->second.data->GetName());
    found->second.data->RecordUse();
    m_Api.DrawIndirect(topology, argumentsOffset);
}

ComputeProgramHandle GfxDeviceGLES::CreateComputeProgram(const uint8_t* source, size_t length)
{
    if (!HasCompute() || source == nullptr)
        return nullptr;
    // The source comes with a length and needn't end in a zero; the copy supplies the terminator
    // that c_str promises.
    const std::string text(reinterpret_cast<const char*>(source), length);
    uint32_t shader = m_Api.CreateShader(kComputeStage, text.c_str());
    if (!m_Api.CheckShader(shader))
        return nullptr;
    uint32_t program = m_Api.CreateComputeProgram(shader);
    // The program keeps what it needs; the shader object would otherwise never be freed.
    m_Api.DeleteShader(shader);
    if (!m_Api.CheckProgram(program))
    {
        LogMessage("ERROR: Unable to link compute shader!", 0, __FILE__, __LINE__, kLogModeError);
        m_Api.DeleteProgram(program);
        return nullptr;
    }
    // The caller owns the cell and must hand it back to DestroyComputeProgram.
    return reinterpret_cast<ComputeProgramHandle>(new ComputeProgramCellGLES{program});
}

// Takes the handle by reference to null it, so a repeated call does nothing. Other copies of the
// handle still point at the freed cell and must not be used.
void GfxDeviceGLES::DestroyComputeProgram(ComputeProgramHandle& program)
{
    if (program == nullptr)
        return;
    ComputeProgramCellGLES* cell = reinterpret_cast<ComputeProgramCellGLES*>(program);
    m_Api.DeleteProgram(cell->name);
    delete cell;
    program = nullptr;
}

// Sets a uniform from raw 4-byte elements, checking the amount against the reflected shape first.
// Too many are cut off with a warning; too few are refused, since GL would read past the end of
// data.
void GfxDeviceGLES::SetComputeUniform(ComputeProgramHandle program, const ComputeUniformInfo& uniform, size_t byteSize,
                                      const void* data)
{
    if (program == nullptr || data == nullptr)
        return;
    // A 4x4 matrix array of length 2 expects 4 * 4 * 2 = 32 elements, or 128 bytes. The first
    // factor is widened so that the product is computed in 64 bits.
    const int64_t expected = int64_t(uniform.columns) * uniform.rows * uniform.arraySize;
    const int64_t given = static_cast<int64_t>(byteSize / 4);
    char message[256];
    if (given > expected)
    {
        std::snprintf(message, sizeof(message),
                      "ComputeShader: Trying to set uniform with %i elements whereas only %i were expected. The "
                      "excess data is being discarded.",
                      static_cast<int>(given), static_cast<int>(expected));
        LogComputeWarning(message);
    }
    else if (given < expected)
    {
        std::snprintf(message, sizeof(message),
                      "ComputeShader: Trying to set uniform with %i elements whereas %i were expected. Could not set "
                      "uniform.",
                      static_cast<int>(given), static_cast<int>(expected));
        LogMessage(message, 0, __FILE__, __LINE__, kLogModeError);
        return;
    }
    // The glProgramUniform calls name their program, so the one the device has current isn't
    // disturbed.
    const GLuint name = ProgramName(program);
    const GLint location = uniform.location;
    // The count comes from the uniform and not from byteSize, which is what discards the excess.
    const GLsizei count = uniform.arraySize;
    const int32_t columns = uniform.columns;
    if (uniform.baseType == kGpuParamFloat)
    {
        const float* values = static_cast<const float*>(data);
        // Rows and columns are packed into one key. One row gives 0 to 3, the vector calls. Three
        // rows and four columns give 2 * 4 + 3 = 11, the 3x4 call. Keys 4, 8 and 12, several rows
        // of one column, have no case and set nothing.
        switch ((uniform.rows - 1) * 4 + (columns - 1))
        {
        case 0:
            m_Api.glProgramUniform1fv(name, location, count, values);
            break;
        case 1:
            m_Api.glProgramUniform2fv(name, location, count, values);
            break;
        case 2:
            m_Api.glProgramUniform3fv(name, location, count, values);
            break;
        case 3:
            m_Api.glProgramUniform4fv(name, location, count, values);
            break;
        case 5:
            m_Api.glProgramUniformMatrix2fv(name, location, count, GL_FALSE, values);
            break;
        case 6:
            m_Api.glProgramUniformMatrix2x3fv(name, location, count, GL_FALSE, values);
            break;
        case 7:
            m_Api.glProgramUniformMatrix2x4fv(name, location, count, GL_FALSE, values);
            break;
        case 9:
            m_Api.glProgramUniformMatrix3x2fv(name, location, count, GL_FALSE, values);
            break;
        case 10:
            m_Api.glProgramUniformMatrix3fv(name, location, count, GL_FALSE, values);
            break;
        case 11:
            m_Api.glProgramUniformMatrix3x4fv(name, location, count, GL_FALSE, values);
            break;
        case 13:
            m_Api.glProgramUniformMatrix4x2fv(name, location, count, GL_FALSE, values);
            break;
        case 14:
            m_Api.glProgramUniformMatrix4x3fv(name, location, count, GL_FALSE, values);
            break;
        case 15:
            m_Api.glProgramUniformMatrix4fv(name, location, count, GL_FALSE, values);
            break;
        default:
            break;
        }
    }
    else if (uniform.baseType == kGpuParamInt)
    {
        const GLint* values = static_cast<const GLint*>(data);
        // GL has no integer matrix uniforms, so the column count alone picks the call, here and in
        // the unsigned branch.
        switch (columns)
        {
        case 1:
            m_Api.glProgramUniform1iv(name, location, count, values);
            break;
        case 2:
            m_Api.glProgramUniform2iv(name, location, count, values);
            break;
        case 3:
            m_Api.glProgramUniform3iv(name, location, count, values);
            break;
        case 4:
            m_Api.glProgramUniform4iv(name, location, count, values);
            break;
        default:
            break;
        }
    }
    else
    {
        // Any base type other than float and int ends up here and is passed as unsigned.
        const GLuint* values = static_cast<const GLuint*>(data);
        switch (columns)
        {
        case 1:
            m_Api.glProgramUniform1uiv(name, location, count, values);
            break;
        case 2:
            m_Api.glProgramUniform2uiv(name, location, count, values);
            break;
        case 3:
            m_Api.glProgramUniform3uiv(name, location, count, values);
            break;
        case 4:
            m_Api.glProgramUniform4uiv(name, location, count, values);
            break;
        default:
            break;
        }
    }
}

// The resources must already be bound. Flushing just before the dispatch orders the uses they
// queued against earlier writes.
void GfxDeviceGLES::DispatchComputeProgram(ComputeProgramHandle program, uint32_t groupsX, uint32_t groupsY,
                                           uint32_t groupsZ)
{
    if (program == nullptr)
        return;
    SetDeviceProgram(m_Api, m_MatrixDirtyBits, ProgramName(program), false, 0);
    m_Barriers.SetFlushMask(kGLDispatchBarrierMask);
    m_Barriers.FlushPending(m_Api);
    m_Api.glDispatchCompute(groupsX, groupsY, groupsZ);
}

void GfxDeviceGLES::DispatchComputeProgramIndirect(ComputeProgramHandle program, ComputeBufferID arguments,
                                                   uint32_t argumentsOffset)
{
    const auto found = m_Compute.buffers.find(arguments);
    if (program == nullptr || found == m_Compute.buffers.end())
        return;
    SetDeviceProgram(m_Api, m_MatrixDirtyBits, ProgramName(program), false, 0);
    // The arguments are read as commands: a shader's write to them must be ordered first.
    m_Barriers.RequireBarrier(m_Api, found->second.writeStamp, kGLBarrierCommand);
    m_Barriers.SetFlushMask(kGLDispatchBarrierMask);
    m_Barriers.FlushPending(m_Api);
    m_Api.BindDispatchIndirectBuffer(found->second.data->GetName());
    found->second.data->RecordUse();
    // With a buffer bound for indirect dispatch, GL takes this as a byte offset into it and reads
    // the three group counts there.
    m_Api.glDispatchComputeIndirect(static_cast<GLintptr>(argumentsOffset));
}

// Reads a linked program's interface into the caller's structures. With flags 0, the layout's
// texture, buffer and image lists are replaced; otherwise the existing lists stay and only their
// units and bindings are refreshed. The optional outputs are added to, not cleared, so several
// programs can be gathered into one set.
void GfxDeviceGLES::ResolveComputeProgramResources(ComputeProgramHandle program, ComputeProgramLayout& layout,
                                                   ComputeConstantBufferInfo* constantBuffers,
                                                   ComputeResources* resources, uint32_t flags)
{
    if (program == nullptr)
        return;
    const uint32_t name = ProgramName(program);
    SetDeviceProgram(m_Api, m_MatrixDirtyBits, name, false, 0);
    const bool keep = flags != 0;
    // Collected apart from the caller's layout, so that the kept lists can still be compared with
    // it by name at the end.
    ComputeProgramLayout found;
    GpuProgramParameters reflected;
    ReflectGLSLProgram(m_Api, name, reflected, nullptr, &found);
    GLint groupSize[3] = {0, 0, 0};
    m_Api.glGetProgramiv(name, GL_COMPUTE_WORK_GROUP_SIZE, groupSize);
    std::copy(groupSize, groupSize + 3, layout.threadGroupSize);

    const auto toUniform = [](const GpuProgramValueParam& param)
    {
        // An array size below 1 is raised to 1; with 0, SetComputeUniform would expect no elements
        // and pass GL a count of 0.
        return ComputeUniformInfo{param.name.index, param.location, param.baseType,
                                  param.rows,       param.columns,  std::max(param.arraySize, 1)};
    };
    if (resources != nullptr)
        for (const GpuProgramValueParam& param : reflected.GetValueParams())
            resources->uniforms.push_back(toUniform(param));
    for (const GpuProgramConstantBuffer& buffer : reflected.GetConstantBuffers())
    {
        const int32_t id = buffer.name.index;
        // Matched by name id, so a buffer shared by several programs is listed once, with the size
        // and uniforms of the first one that reported it.
        if (constantBuffers != nullptr &&
            std::none_of(constantBuffers->buffers.begin(), constantBuffers->buffers.end(),
                         [id](const ComputeConstantBufferInfo::Buffer& known) { return known.nameId == id; }))
        {
            ComputeConstantBufferInfo::Buffer& added = constantBuffers->buffers.emplace_back();
            added.nameId = id;
            added.size = buffer.size;
            for (const GpuProgramValueParam& param : buffer.params)
                added.uniforms.push_back(toUniform(param));
        }
        // Runs whatever the flags are: a name already in the layout keeps its bind index, and only
        // new names are appended.
        if (std::none_of(layout.constantBuffers.begin(), layout.constantBuffers.end(),
                         [id](const ComputeProgramLayout::ConstantBuffer& known) { return known.nameId == id; }))
            layout.constantBuffers.push_back({id, buffer.bindIndex});
    }

    // Textures and buffers are converted from the reflected parameters; images need no such step
    // because reflection was handed found directly.
    for (const GpuProgramTextureParam& texture : reflected.GetTextureParams())
        found.textures.push_back({texture.name.index, texture.textureUnit, texture.samplerSlot});
    for (const GpuProgramBufferParam& buffer : reflected.GetBufferParams())
        found.buffers.push_back({buffer.name.index, buffer.binding});
    if (!keep)
    {
        layout.textures = found.textures;
        layout.buffers = found.buffers;
        layout.images = found.images;
        return;
    }
    // Kept lists keep their order; entries the program names take its units and bindings.
    for (ComputeProgramLayout::Texture& texture : layout.textures)
        for (const ComputeProgramLayout::Texture& reflectedTexture : found.textures)
            if (reflectedTexture.nameId == texture.nameId)
                texture.unit = reflectedTexture.unit;
    for (ComputeProgramLayout::Buffer& buffer : layout.buffers)
        for (const ComputeProgramLayout::Buffer& reflectedBuffer : found.buffers)
            if (reflectedBuffer.nameId == buffer.nameId)
                buffer.binding = reflectedBuffer.binding;
    for (ComputeProgramLayout::Image& image : layout.images)
        for (const ComputeProgramLayout::Image& reflectedImage : found.images)
            if (reflectedImage.nameId == image.nameId)
                image.unit = reflectedImage.unit;
}
