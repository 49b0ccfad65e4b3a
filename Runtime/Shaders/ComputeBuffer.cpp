/*
 * Ties a device buffer to the lifetime of an object and keeps the live objects in a doubly linked
 * list threaded through them. The constructor links the object, takes an id from the real device
 * and has the current device create the buffer under it; the destructor undoes this. Data and
 * counter calls go to the device by handle and do nothing while the handle is 0, which is its
 * value when no real device existed at construction.
 */
#include "Runtime/Shaders/ComputeBuffer.h"

#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"

#include <algorithm>

namespace
{
// Head of the live list; constant-initialised, so usable from any static
// constructor on.
constinit ComputeBuffer* g_FirstLiveComputeBuffer = nullptr;
} // namespace

ComputeBuffer::ComputeBuffer(uint64_t count, uint64_t stride, uint32_t type)
    : m_Count(count), m_Stride(stride), m_Type(type)
{
    // Pushed at the front without allocating, so the new object becomes the head.
    m_Next = g_FirstLiveComputeBuffer;
    if (m_Next != nullptr)
        m_Next->m_Previous = this;
    g_FirstLiveComputeBuffer = this;

    // Ids come from the real device behind a threaded client.
    if (GfxDevice* real = GetUncheckedRealGfxDevice())
        m_Handle = real->CreateComputeBufferID();
    if (GfxDevice* device = GetUncheckedGfxDevice(); device != nullptr && m_Handle != 0)
        device->CreateComputeBuffer(m_Handle, static_cast<size_t>(count), static_cast<size_t>(stride), type);
}

ComputeBuffer::~ComputeBuffer()
{
    if (m_Handle != 0)
    {
        // The buffer is destroyed before its id is freed, since a freed id could be given to
        // another buffer.
        if (GfxDevice* device = GetUncheckedGfxDevice())
            device->DestroyComputeBuffer(m_Handle);
        if (GfxDevice* real = GetUncheckedRealGfxDevice())
            real->FreeComputeBufferID(m_Handle);
        m_Handle = 0;
    }
    // An object without a predecessor is the head, so the head moves on instead.
    if (m_Previous != nullptr)
        m_Previous->m_Next = m_Next;
    else
        g_FirstLiveComputeBuffer = m_Next;
    if (m_Next != nullptr)
        m_Next->m_Previous = m_Previous;
}

ComputeBuffer* ComputeBuffer::GetFirstLive()
{
    return g_FirstLiveComputeBuffer;
}

void ComputeBuffer::SetData(const void* data, size_t length)
{
    if (data == nullptr || length == 0 || m_Handle == 0 || m_Stride == 0)
        return;
    // Whole elements of what was given, up to the buffer's size (saturated
    // rather than wrapped for sizes no device can hold).
    const uint64_t capacity = m_Count > UINT64_MAX / m_Stride ? UINT64_MAX : m_Count * m_Stride;
    // Rounds down to whole elements: stride 16, count 10 and length 100 give min(160, 100) / 16 =
    // 6 elements, 96 bytes.
    const uint64_t bytes = m_Stride * (std::min<uint64_t>(capacity, length) / m_Stride);
    if (bytes == 0)
        return;
    if (GfxDevice* device = GetGfxDevice())
        device->SetComputeBufferData(m_Handle, data, static_cast<size_t>(bytes));
}

void ComputeBuffer::SetCounterValue(uint32_t value)
{
    if (m_Handle == 0 || !HasCounter())
        return;
    if (GfxDevice* device = GetGfxDevice())
        device->SetComputeBufferCounterValue(m_Handle, value);
}

void ComputeBuffer::CopyCount(const ComputeBuffer* source, const ComputeBuffer* destination, uint32_t destinationOffset)
{
    if (source == nullptr || destination == nullptr || source->m_Handle == 0 || destination->m_Handle == 0 ||
        !source->HasCounter())
        return;
    if (GfxDevice* device = GetGfxDevice())
        device->CopyComputeBufferCount(source->m_Handle, destination->m_Handle, destinationOffset);
}

void ComputeBuffer::SetAsRandomWriteTarget(int32_t index, bool preserveCounter)
{
    // Without a counter this call returns early, and the binding below still happens.
    if (!preserveCounter)
        SetCounterValue(0);
    if (GfxDevice* device = GetGfxDevice())
        device->SetRandomWriteTargetBuffer(index, m_Handle);
}
