#include "Runtime/GfxDevice/metal/PluginInterfaceMetal.h"

#include "Platform/Metal/Metal.h"
#include "Runtime/Core/Misc/RuntimeStatic.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/metal/GfxDeviceMetal.h"
#include "Runtime/GfxDevice/metal/MetalPlatformServices.h"

namespace
{
// Plug-ins do not own what they are given.
template <class T> T* RetainedAutoreleased(T* object)
{
    if (object == nullptr)
        return nullptr;
    MTLObject::retain(object);
    return MTLAutorelease(object);
}

sys::FrameworkBundle* PluginMetalBundle()
{
    const MetalPlatformServices& services = GetMetalPlatformServices();
    return services.getMetalBundle != nullptr ? services.getMetalBundle() : nullptr;
}

MTLDevice* PluginMetalDevice()
{
    GfxDeviceMetal* device = GetRealGfxDeviceMetal();
    return RetainedAutoreleased(device != nullptr ? device->GetMetalDevice() : nullptr);
}

MTLCommandBuffer* PluginCommandBuffer()
{
    GfxDeviceMetal* device = GetRealGfxDeviceMetal();
    return RetainedAutoreleased(device != nullptr ? device->MetalCurrentCommandBuffer() : nullptr);
}

MTLRenderCommandEncoder* PluginCommandEncoder()
{
    GfxDeviceMetal* device = GetRealGfxDeviceMetal();
    return RetainedAutoreleased(device != nullptr ? device->MetalCurrentRenderEncoder() : nullptr);
}

void PluginEndEncoding()
{
    if (GfxDeviceMetal* device = GetRealGfxDeviceMetal())
        device->EndMetalRenderPass();
}

RenderSurfaceMetal* PluginRealSurface(RenderSurfaceHandle surface)
{
    GfxDevice* device = GetUncheckedGfxDevice();
    return device != nullptr ? AsMetalSurface(device->GetRealRenderSurface(surface)) : nullptr;
}

MTLTexture* PluginSurfaceTexture(RenderSurfaceMetal* surface)
{
    return surface != nullptr ? RetainedAutoreleased(surface->texture) : nullptr;
}

MTLTexture* PluginResolveTexture(RenderSurfaceMetal* surface)
{
    return surface != nullptr && surface->colorSurface ? RetainedAutoreleased(surface->secondTexture) : nullptr;
}

MTLTexture* PluginStencilTexture(RenderSurfaceMetal* surface)
{
    return surface != nullptr && !surface->colorSurface ? RetainedAutoreleased(surface->secondTexture) : nullptr;
}

MetalPluginInterface g_MetalPluginInterface;

void RegisterAtStartUp(void*)
{
    mtl::AutoreleasePool pool;
    RegisterMetalPluginInterface();
}

// After the registry's map (order 0).
RuntimeStaticRegistration g_MetalPluginInterfaceRegistration(&RegisterAtStartUp, nullptr, 1);
} // namespace

void RegisterMetalPluginInterface()
{
    g_MetalPluginInterface = {&PluginMetalBundle,    &PluginMetalDevice,  &PluginCommandBuffer,
                              &PluginCommandEncoder, &PluginEndEncoding,  &PluginRealSurface,
                              &PluginSurfaceTexture, &PluginResolveTexture, &PluginStencilTexture};
    GetPluginInterfaceRegistry()->RegisterInterface(kMetalPluginInterfaceGUID, &g_MetalPluginInterface);
}
