/*
 * Ties a device buffer's lifetime to a counted holder and gives a writer its own holder before a
 * refill.
 */
#include "Runtime/Meshes/SharedGfxBuffer.h"

#include "Runtime/Core/Memory/MemoryMacros.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"

SharedGfxBuffer::~SharedGfxBuffer()
{
    if (m_Buffer == nullptr)
        return;
    if (GfxDevice* device = GetGfxDevice())
        device->DeleteBuffer(m_Buffer);
}

SharedGfxBuffer* SharedGfxBuffer::Create(GfxBuffer* buffer)
{
    return KavelNew<SharedGfxBuffer>(kLabel, buffer);
}

SharedGfxBuffer* SharedGfxBuffer::MakeUnique(SharedGfxBuffer* shared)
{
    if (shared == nullptr || shared->GetRefCount() == 1)
        return shared;
    GfxDevice* device = GetGfxDevice();
    GfxBuffer* fresh = nullptr;
    if (device != nullptr)
    {
        // A holder without a buffer counts as the vertex kind.
        const bool index = shared->m_Buffer != nullptr && shared->m_Buffer->GetKind() == kGfxBufferIndex;
        fresh = index ? static_cast<GfxBuffer*>(device->CreateIndexBuffer())
                      : static_cast<GfxBuffer*>(device->CreateVertexBuffer());
    }
    // Must come after the kind is read: other holders may have let go since the count was tested,
    // making this the last release.
    shared->Release();
    return Create(fresh);
}
