/*
 * Backs each vertex or index buffer of the Metal device with one Metal buffer, or with four in the
 * modes other than 0. UpdateBuffer allocates and fills the slots; BeginBufferWrite then moves to
 * the next slot on the first write of a frame and returns its memory, and EndBufferWrite closes
 * the write. Until UpdateBuffer has filled a slot there is no memory to write to. Vertex
 * declarations are made here too, for the shared cache.
 */
#include "Runtime/GfxDevice/metal/BuffersMetal.h"

#include "Platform/Metal/Metal.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Memory/MemoryMacros.h"
#include "Runtime/GfxDevice/metal/GfxDeviceMetal.h"

#include <cstring>

MetalBufferSlots::~MetalBufferSlots()
{
    for (Slot& slot : slots)
        MTLAssign<MTLBuffer>(&slot.buffer, nullptr);
}

// The storage sits in the concrete class, so the kind decides the cast. The buffer must therefore
// be one that this device's create methods made.
MetalBufferSlots& GetMetalBufferSlots(GfxBuffer& buffer)
{
    if (buffer.GetKind() == kGfxBufferIndex)
        return static_cast<BufferMetalImpl<IndexBuffer>&>(buffer).storage;
    return static_cast<BufferMetalImpl<VertexBuffer>&>(buffer).storage;
}

MTLBuffer* GetCurrentMetalBuffer(const GfxBuffer* buffer)
{
    // The const_cast only serves to reuse the accessor above; nothing is changed.
    return buffer != nullptr ? GetMetalBufferSlots(const_cast<GfxBuffer&>(*buffer)).Current() : nullptr;
}

VertexDeclaration* VertexDeclarationCacheMetal::CreateVertexDeclaration(const VertexChannelsDesc& key)
{
    // The cache handles the declaration through an opaque pointer. DestroyVertexDeclaration has to
    // cast back to this same type before deleting.
    return reinterpret_cast<VertexDeclaration*>(
        KavelNew<VertexDeclarationMetal>(kMemGfxDevice, VertexDeclarationMetal{key}));
}

void VertexDeclarationCacheMetal::DestroyVertexDeclaration(VertexDeclaration* declaration)
{
    KavelDelete(reinterpret_cast<VertexDeclarationMetal*>(declaration), kMemGfxDevice);
}

namespace
{
// Uploads land under the vertex-buffer and the index-buffer memory counters.
constexpr int kVertexUploadCounter = 0;
constexpr int kIndexUploadCounter = 1;

void CountUpload(GfxDeviceStats& stats, const GfxBuffer& buffer, size_t bytes)
{
    GfxDeviceStats::MemoryCounter& counter =
        stats.memory[buffer.GetKind() == kGfxBufferIndex ? kIndexUploadCounter : kVertexUploadCounter];
    ++counter.count;
    counter.bytes += static_cast<int64_t>(bytes);
}

// Copies into the slot's buffer when it has the size and may be kept;
// otherwise the slot gets a new buffer (holding data, or empty).
void FillMetalBufferSlot(MTLDevice* device, MetalBufferSlots::Slot& slot, bool recreate, const void* data, size_t size,
                         size_t& sizeOut)
{
    // Reuse needs exactly the same length. Without data a reused buffer keeps its old contents.
    if (slot.buffer != nullptr && MTLBuffer::length(slot.buffer) == size && !recreate)
    {
        if (data != nullptr)
            std::memcpy(MTLBuffer::contents(slot.buffer), data, size);
    }
    else
    {
        MTLBuffer* made = data != nullptr ? MTLDevice::newBufferWithBytes_length_options(device, data, size, 0)
                                          : MTLDevice::newBufferWithLength_options(device, size, 0);
        MTLObject::release(slot.buffer);
        slot.buffer = made;
    }
    // Taken from the Metal buffer itself, because this is the limit BeginBufferWrite checks
    // against.
    sizeOut = MTLBuffer::length(slot.buffer);
}
} // namespace

IndexBuffer* GfxDeviceMetal::CreateIndexBuffer()
{
    IndexBuffer* buffer = KavelNew<BufferMetalImpl<IndexBuffer>>(kMemGfxDevice);
    AddBuffer(*buffer);
    return buffer;
}

VertexBuffer* GfxDeviceMetal::CreateVertexBuffer()
{
    VertexBuffer* buffer = KavelNew<BufferMetalImpl<VertexBuffer>>(kMemGfxDevice);
    AddBuffer(*buffer);
    return buffer;
}

void GfxDeviceMetal::DeleteBuffer(GfxBuffer* buffer)
{
    if (buffer == nullptr)
        return;
    // Taken off the device's books while the object still exists; the delete then goes through the
    // concrete type it was allocated as.
    RemoveBuffer(*buffer);
    if (buffer->GetKind() == kGfxBufferIndex)
        KavelDelete(static_cast<BufferMetalImpl<IndexBuffer>*>(buffer), kMemGfxDevice);
    else
        KavelDelete(static_cast<BufferMetalImpl<VertexBuffer>*>(buffer), kMemGfxDevice);
}

void GfxDeviceMetal::UpdateBuffer(GfxBuffer* buffer, int32_t usageMode, int32_t dataKind, size_t size, const void* data,
                                  uint32_t)
{
    if (buffer == nullptr)
        return;
    MetalBufferSlots& storage = GetMetalBufferSlots(*buffer);
    // Only dynamic modes keep storage of the same size.
    const bool recreate = usageMode != buffer->usageMode || (usageMode != 1 && usageMode != 2);
    storage.multiBuffered = usageMode != 0;
    const int slotCount = storage.multiBuffered ? 4 : 1;
    // Every slot gets the same data, so whichever becomes current next starts from the full
    // contents.
    for (int i = 0; i < slotCount; ++i)
        FillMetalBufferSlot(m_Device, storage.slots[i], recreate, data, size, buffer->size);
    // Going back to mode 0 frees the three extra slots. The current slot may have been one of
    // them, so it is reset to 0 below.
    if (usageMode == 0)
        for (int i = 1; i < 4; ++i)
            MTLAssign<MTLBuffer>(&storage.slots[i].buffer, nullptr);
    if (!storage.multiBuffered)
        storage.currentSlot = 0;
    buffer->usageMode = usageMode;
    buffer->secondMode = dataKind;
    // Counted once, however many slots were filled.
    if (data != nullptr)
        CountUpload(m_Stats, *buffer, size);
}

void* GfxDeviceMetal::BeginBufferWrite(GfxBuffer* buffer, size_t offset, size_t size)
{
    if (buffer == nullptr)
        return nullptr;
    // The write must stay inside the buffer: the pointer goes to the caller.
    if (offset > buffer->size || size > buffer->size - offset)
    {
        LogMessage("Illegal offset/size in BeginBufferWrite()", 0, "", __LINE__, kLogModeError);
        return nullptr;
    }
    MetalBufferSlots& storage = GetMetalBufferSlots(*buffer);
    const int32_t frame = GetMetalFrameCounter();
    // Slots rotate once per frame. A second write in the same frame stays in the slot and keeps
    // what the first one wrote.
    if (storage.multiBuffered && storage.rotationFrame != frame)
    {
        storage.rotationFrame = frame;
        storage.currentSlot = (storage.currentSlot + 1) % 4;
        MetalBufferSlots::Slot& slot = storage.slots[storage.currentSlot];
        // The GPU may still read the slot: it gets a fresh buffer instead of
        // being waited for.
        if (GetMetalCompletedFrame() < slot.frame)
        {
            MTLBuffer* fresh = MTLDevice::newBufferWithBytes_length_options(m_Device, MTLBuffer::contents(slot.buffer),
                                                                            MTLBuffer::length(slot.buffer), 0);
            MTLObject::release(slot.buffer);
            slot.buffer = fresh;
        }
        slot.frame = frame;
    }
    MetalBufferSlots::Slot& slot = storage.slots[storage.currentSlot];
    if (slot.buffer == nullptr)
        return nullptr;
    slot.mappedOffset = static_cast<int64_t>(offset);
    slot.mappedSize = static_cast<int64_t>(size);
    CountUpload(m_Stats, *buffer, buffer->size);
    return static_cast<uint8_t*>(MTLBuffer::contents(slot.buffer)) + offset;
}

void GfxDeviceMetal::EndBufferWrite(GfxBuffer* buffer, size_t)
{
    if (buffer == nullptr)
        return;
    // The slot is found through currentSlot, so a write has to end before a later frame's
    // BeginBufferWrite rotates the same buffer.
    MetalBufferSlots::Slot& slot = GetMetalBufferSlots(*buffer).slots[GetMetalBufferSlots(*buffer).currentSlot];
    // Marks that no write is open; 0 would be a valid offset.
    slot.mappedOffset = -1;
    slot.mappedSize = -1;
}

void GfxDeviceMetal::SetBufferName(GfxBuffer* buffer, const char* name)
{
    // The label goes on the Metal buffer that is current now, so the name is set after
    // UpdateBuffer has created the storage.
    if (buffer != nullptr && name != nullptr)
        MTLObject::setLabel(GetCurrentMetalBuffer(buffer), name);
}

VertexDeclaration* GfxDeviceMetal::GetVertexDeclaration(const VertexChannelsDesc& channels)
{
    return m_VertexDeclarations.GetVertexDeclaration(channels);
}
