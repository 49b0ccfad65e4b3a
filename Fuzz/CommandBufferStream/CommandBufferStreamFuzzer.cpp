// Feeds arbitrary bytes to a command buffer as its stream: the first byte is
// the node count, the second the property flag, the rest the commands. The
// buffer is prepared and executed twice and run for its properties, on a
// recording device with a pool. Counts, sizes and ids that do not fit must
// stop the buffer with an error, never read or write outside the stream, the
// commands' arrays or the node queue.

#include "Fuzz/FuzzManagerClasses.h"
#include "Runtime/Camera/RenderNodeQueue.h"
#include "Runtime/Camera/RenderingCommandBuffer.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/Tests/RecordingGfxDevice.h"
#include "Runtime/Shaders/ShaderPassContext.h"
#include "Runtime/Textures/Texture/RenderTexture.h"
#include "Runtime/Textures/Texture/TemporaryRenderTexturePool.h"
#include "Runtime/Textures/Texture/Texture.h"

#include <cstring>

namespace
{
bool StartCommandBufferFuzzRuntime()
{
    StartManagerClassesFuzzRuntime({});
    RegisterClassCallbacks(Texture::kClassID, &Texture::RegisterClass, nullptr, nullptr, nullptr);
    RegisterClassCallbacks(RenderTexture::kClassID, &RenderTexture::RegisterClass, nullptr, nullptr, nullptr);
    Object::RegisterAllClasses();
    RenderTexture::InitializeClass();
    CreateSharedPassContext();
    return true;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool started = StartCommandBufferFuzzRuntime();
    (void)started;
    if (size < 2)
        return 0;
    RecordingGfxDevice device;
    SetGfxDevice(&device);
    CreateTemporaryRenderTexturePool();
    auto* buffer = new RenderingCommandBuffer("fuzz");
    buffer->SetNodeCount(data[0]);
    buffer->SetHasPropertyCommands((data[1] & 1) != 0);
    buffer->GetStream().resize_uninitialized(size - 2);
    if (size > 2)
        std::memcpy(buffer->GetStream().data(), data + 2, size - 2);
    ShaderPassContext& passContext = *GetSharedPassContext();
    for (int round = 0; round < 2; ++round)
    {
        RenderNodeQueue queue(kMemTempJobAlloc);
        buffer->Prepare(passContext, queue);
        buffer->Execute(passContext, queue);
        buffer->ExecuteProperties(passContext);
        queue.Cleanup();
        buffer->ReleaseAfterRender();
    }
    ThreadSharedObject::ReleaseAndDelete(buffer);
    passContext.m_Properties.Clear(false);
    DestroyTemporaryRenderTexturePool();
    SetGfxDevice(nullptr);
    return 0;
}
