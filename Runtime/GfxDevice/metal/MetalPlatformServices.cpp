/*
 * Connects the Metal device to a single display through a table of function pointers. Installing
 * the binding takes a device and fills the table; the first call to initialise rendering then
 * builds the layer, the command queue and the depth textures. Each frame borrows a drawable as the
 * colour surface's texture and presents it on the device's current command buffer, after which the
 * layer's handler copies its pixels to the presented frames. All steps share one static display,
 * whose references are dropped together on release or reinstallation.
 */
#include "Runtime/GfxDevice/metal/MetalPlatformServices.h"

#include "Platform/Metal/Metal.h"
#include "Platform/System/Device.h"
#include "Platform/System/MetalFramework.h"
#include "Platform/System/PresentedFrames.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/metal/GfxDeviceMetal.h"
#include "Runtime/GfxDevice/metal/RenderSurfaceMetal.h"

#include <memory>
#include <vector>

void ShowMetalDrawableInPresentedFrames(MTLTexture* texture)
{
    const size_t width = MTLTexture::width(texture);
    const size_t height = MTLTexture::height(texture);
    const uint8_t* storage = MTLTexture::StorageOf(texture, 0, 0);
    // A texture without storage is neither shown nor counted as a present.
    if (storage == nullptr)
        return;
    // When the pixels are not wanted the present is still counted, but the copy and the swap of
    // every pixel are saved.
    if (!sys::PresentedFramePixelsWanted())
    {
        sys::CountUnreadPresent();
        return;
    }
    // The swap works on a copy, so the drawable's own texture stays BGRA. Rows are taken as
    // tightly packed: a 4 by 2 texture is 32 bytes, 16 to a row.
    std::vector<uint8_t> pixels(storage, storage + width * height * 4);
    for (size_t i = 0; i < pixels.size(); i += 4)
        std::swap(pixels[i], pixels[i + 2]);
    sys::PresentFrame(static_cast<int>(width), static_cast<int>(height), pixels.data(), width * 4);
}

MetalPlatformServices& GetMetalPlatformServices()
{
    static MetalPlatformServices services;
    return services;
}

namespace
{
// One display on the stand-in's layer.
struct DefaultMetalDisplay
{
    DefaultMetalBindingOptions options;
    std::unique_ptr<sys::FrameworkBundle> bundle;
    MTLDevice* device = nullptr;         // retained
    CAMetalLayer* layer = nullptr;       // retained
    MTLCommandQueue* queue = nullptr;    // retained
    CAMetalDrawable* drawable = nullptr; // retained for the frame
    RenderSurfaceMetal color{};
    RenderSurfaceMetal depth{};

    // Objects made from the device go before the device, and the bundle goes last. The null layer
    // lets InitMainDisplayRendering build everything again.
    void Release()
    {
        MTLAssign<CAMetalDrawable>(&drawable, nullptr);
        for (RenderSurfaceMetal* surface : {&color, &depth})
        {
            MTLAssign<MTLTexture>(&surface->texture, nullptr);
            MTLAssign<MTLTexture>(&surface->secondTexture, nullptr);
        }
        MTLAssign<CAMetalLayer>(&layer, nullptr);
        MTLAssign<MTLCommandQueue>(&queue, nullptr);
        MTLAssign<MTLDevice>(&device, nullptr);
        bundle.reset();
    }
};

DefaultMetalDisplay& Display()
{
    static DefaultMetalDisplay display;
    return display;
}

// Both options must be positive to count: 800 by 0 takes the width and the height from the main
// screen. Adding 0.5 rounds to the nearest pixel, so 333 points at scale 1.5 give 499.5 and become
// 500.
void DisplaySize(uint32_t& width, uint32_t& height)
{
    const DefaultMetalBindingOptions& options = Display().options;
    if (options.width > 0 && options.height > 0)
    {
        width = static_cast<uint32_t>(options.width);
        height = static_cast<uint32_t>(options.height);
        return;
    }
    const sys::Screen& screen = sys::MainScreen();
    width = static_cast<uint32_t>(screen.width * screen.scale + 0.5);
    height = static_cast<uint32_t>(screen.height * screen.scale + 0.5);
}

// The caller owns the returned texture; the descriptor is needed just for the call.
MTLTexture* MakeTexture(MTLDevice* device, uint32_t format, uint32_t width, uint32_t height)
{
    auto* descriptor = mtl::New<MTLTextureDescriptor>(mtl::ClassNamed("MTLTextureDescriptor"));
    MTLTextureDescriptor::setPixelFormat(descriptor, format);
    MTLTextureDescriptor::setWidth(descriptor, width);
    MTLTextureDescriptor::setHeight(descriptor, height);
    MTLTexture* texture = MTLDevice::newTextureWithDescriptor(device, descriptor);
    MTLObject::release(descriptor);
    return texture;
}

void InitMainDisplayRendering()
{
    DefaultMetalDisplay& display = Display();
    // An existing layer means the work is done, so repeated calls change nothing. Without a device
    // there is nothing to build on.
    if (display.layer != nullptr || display.device == nullptr)
        return;
    uint32_t width = 0, height = 0;
    DisplaySize(width, height);
    display.layer = new CAMetalLayer();
    CAMetalLayer::setDevice(display.layer, display.device);
    CAMetalLayer::setPixelFormat(display.layer, MTLPixelFormatBGRA8Unorm);
    // Drawables that are framebuffer-only can serve as render targets but not be read or copied
    // from.
    CAMetalLayer::setFramebufferOnly(display.layer, false);
    CAMetalLayer::setDrawableSize(display.layer, width, height);
    // A drawable is copied when its command buffer is committed, so the
    // frame's pixels are final then.
    CAMetalLayer::SetPresentHandler(display.layer, &ShowMetalDrawableInPresentedFrames);
    display.queue = MTLDevice::newCommandQueue(display.device);

    // Both surfaces carry the drawable's size and one sample. The colour surface has no texture
    // yet: StartFrameRendering lends it one for each frame.
    for (RenderSurfaceMetal* surface : {&display.color, &display.depth})
    {
        *surface = RenderSurfaceMetal{};
        surface->width = static_cast<int32_t>(width);
        surface->height = static_cast<int32_t>(height);
        surface->depth = 1;
        surface->samples = 1;
        surface->dim = kTexDim2D;
        surface->backBuffer = 1;
    }
    display.color.colorSurface = 1;
    // Depth and stencil are separate textures here, with stencil as the second one, which is where
    // the pipeline code looks for the stencil format.
    display.depth.texture = MakeTexture(display.device, MTLPixelFormatDepth32Float, width, height);
    display.depth.secondTexture = MakeTexture(display.device, MTLPixelFormatStencil8, width, height);
}

void StartFrameRendering()
{
    DefaultMetalDisplay& display = Display();
    if (display.layer == nullptr)
        return;
    // The drawable comes autoreleased; it must be free again once presented.
    mtl::AutoreleasePool pool;
    MTLAssign<CAMetalDrawable>(&display.drawable, CAMetalLayer::nextDrawable(display.layer));
    MTLAssign(&display.color.texture, CAMetalDrawable::texture(display.drawable));
}

// Has to run before the frame's command buffer is committed, since Metal takes a present request
// only up to then. The references are dropped even when nothing could be presented, so the
// drawable can go back to the layer's limited pool.
void EndFrameRendering()
{
    DefaultMetalDisplay& display = Display();
    GfxDeviceMetal* device = GetRealGfxDeviceMetal();
    if (display.drawable != nullptr && device != nullptr)
        MTLCommandBuffer::presentDrawable(device->MetalCurrentCommandBuffer(), display.drawable);
    MTLAssign<CAMetalDrawable>(&display.drawable, nullptr);
    MTLAssign<MTLTexture>(&display.color.texture, nullptr);
}
} // namespace

void InstallDefaultMetalPlatformBinding(const DefaultMetalBindingOptions& options)
{
    DefaultMetalDisplay& display = Display();
    // Installing again starts from an empty display, so no layer or texture of the former device
    // is left in use.
    display.Release();
    display.options = options;
    display.bundle = sys::FrameworkBundle::Load(sys::kMetalFrameworkPath);
    MTLDevice* device = options.device;
    // The created device already carries a reference for its caller, while a device from the
    // options is retained. Either way the display owns one reference, which Release gives back.
    if (device == nullptr)
        device = static_cast<MTLDevice*>(MTLCreateSystemDefaultDevice());
    else
        MTLObject::retain(device);
    display.device = device;

    MetalPlatformServices& services = GetMetalPlatformServices();
    // The lambdas capture nothing, so they convert to plain function pointers. They look the
    // display up at each call, so the queue reads as null until InitMainDisplayRendering has made
    // it.
    services.getMetalBundle = [] { return Display().bundle.get(); };
    services.getMetalDevice = [] { return Display().device; };
    services.initMainDisplayRendering = &InitMainDisplayRendering;
    services.getScreenPixelSize = &DisplaySize;
    services.getMainDisplayCommandQueue = [] { return Display().queue; };
    services.getMainDisplayColorSurface = [] { return static_cast<RenderSurfaceHandle>(&Display().color); };
    services.getMainDisplayDepthSurface = [] { return static_cast<RenderSurfaceHandle>(&Display().depth); };
    services.startFrameRendering = &StartFrameRendering;
    services.endFrameRendering = &EndFrameRendering;
    services.reportFramePresent = options.reportFramePresent;
    services.isSystemVersionAtLeast81 = [] { return true; };
    GetGfxDeviceCreationSlots().createMetalDevice = &CreateGfxDeviceMetal;
}

// The whole table is reset, including slots that the installation did not fill, and the creation
// slot is emptied so that no device is made through this binding.
void ReleaseDefaultMetalPlatformBinding()
{
    Display().Release();
    GetMetalPlatformServices() = MetalPlatformServices();
    GetGfxDeviceCreationSlots().createMetalDevice = nullptr;
}
