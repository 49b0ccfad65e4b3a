/*
 * Builds a display's Metal textures, wraps them as the engine surfaces cameras draw into, and
 * takes a layer drawable through each frame. RecreateSurfaceMTL stores new parameters, rebuilds
 * the parts they affect and wraps last, since the wrappers point at the fresh textures. A frame
 * goes from BeginDisplayFrameMTL, which puts the drawable's texture behind an engine surface,
 * through PreparePresentMTL and PresentSurfaceMTL to EndDisplayFrameMTL; they share the drawable
 * and drawableTexture fields, where null means there is nothing to show. The functions at the end
 * serve both APIs and branch on the real device's renderer.
 */
#include "Classes/DisplaySurfaceMTL.h"

#include "Classes/KavelAppController.h"
#include "Classes/RenderPluginDelegate.h"
#include "Classes/TextureCache.h"
#include "Platform/Metal/Metal.h"
#include "Platform/System/MetalFramework.h"
#include "Platform/System/SystemLog.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/metal/DisplayBuffersMetal.h"
#include "Runtime/GfxDevice/metal/GfxDeviceMetal.h"
#include "Runtime/GfxDevice/metal/TexturesMetal.h"
#include "Runtime/GfxDevice/opengles/DisplayBuffersGLES.h"
#include "Runtime/GfxDevice/opengles/GfxDeviceGLES.h"
#include "Runtime/Objects/PPtr.h"
#include "Runtime/Platform/iOS/KavelEntryPoints.h"
#include "Runtime/Platform/iOS/ScreenManagerIPhone.h"

#include <vector>

namespace
{
// The texture descriptor class of the Metal framework, looked up once.
const MTLClass* TextureDescriptorClass()
{
    static const MTLClass* cls = nullptr;
    // Only a class that was found is kept; after a failed lookup the pointer is still null and the
    // next call tries again.
    if (cls == nullptr)
    {
        const sys::FrameworkBundle* bundle = KavelGetMetalBundle();
        cls = bundle != nullptr ? bundle->classNamed("MTLTextureDescriptor") : mtl::ClassNamed("MTLTextureDescriptor");
    }
    return cls;
}

// The layer and the off-screen target both take their format from here, so they agree on whether
// shader output is sRGB-encoded on write.
uint32_t ColorFormatOf(const KavelDisplaySurfaceMTL& surface)
{
    return surface.sRGB != 0 ? MTLPixelFormatBGRA8Unorm_sRGB : MTLPixelFormatBGRA8Unorm;
}

// A 2D texture of the target size, multisampled from 2 samples.
MTLTexture* MakeTargetTexture(const KavelDisplaySurfaceMTL& surface, uint32_t pixelFormat, int32_t samples)
{
    using D = MTLTextureDescriptor;
    D* descriptor = mtl::New<D>(TextureDescriptorClass());
    if (descriptor == nullptr)
        return nullptr;
    // With 4 samples this is a multisample texture with a sample count of 4. With 1 or 0 it is a
    // plain 2D texture and the descriptor keeps its default count of 1, so a surface's 0 never
    // reaches Metal.
    D::setTextureType(descriptor, samples >= 2 ? MTLTextureType2DMultisample : MTLTextureType2D);
    D::setWidth(descriptor, surface.targetWidth);
    D::setHeight(descriptor, surface.targetHeight);
    D::setDepth(descriptor, 1);
    D::setPixelFormat(descriptor, pixelFormat);
    D::setArrayLength(descriptor, 1);
    D::setMipmapLevelCount(descriptor, 1);
    if (samples >= 2)
        D::setSampleCount(descriptor, static_cast<size_t>(samples));
    // A "new" method hands its caller a reference, so the builders store the result directly
    // instead of going through MTLAssign.
    MTLTexture* texture = MTLDevice::newTextureWithDescriptor(surface.device, descriptor);
    MTLObject::release(descriptor);
    return texture;
}

MetalSurfaceDescription SystemDescription(const KavelDisplaySurfaceMTL& surface)
{
    MetalSurfaceDescription description;
    description.width = static_cast<int32_t>(surface.systemWidth);
    description.height = static_cast<int32_t>(surface.systemHeight);
    description.samples = 1;
    description.backBuffer = true;
    return description;
}

// Rendering at 960x540 on a 1920x1080 screen gives 960x540 here and 1920x1080 in
// SystemDescription. Without an off-screen target the two sizes are equal, which lets the
// drawable's texture be wrapped with this description too.
MetalSurfaceDescription RenderingDescription(const KavelDisplaySurfaceMTL& surface)
{
    MetalSurfaceDescription description;
    description.width = static_cast<int32_t>(surface.targetWidth);
    description.height = static_cast<int32_t>(surface.targetHeight);
    description.samples = surface.sampleCount;
    description.backBuffer = true;
    return description;
}

// Gives up the surface's reference and leaves the field null, which the tests on targetColorRT,
// targetAAColorRT and drawable depend on.
template <class T> void Drop(T*& object)
{
    MTLAssign<T>(&object, nullptr);
}
} // namespace

KavelDisplaySurfaceMTL::~KavelDisplaySurfaceMTL()
{
    // Textures and engine surfaces go first, while the device and layer they came from are still
    // held.
    DestroySurfaceMTL(*this);
    Drop(commandQueue);
    Drop(device);
    Drop(layer);
}

RenderSurface* AsEngineSurface(RenderSurfaceBase* surface)
{
    // Only the static type changes: null stays null and no reference is taken.
    return reinterpret_cast<RenderSurfaceHandle>(surface);
}

void InitRenderingMTL()
{
    if (KavelSelectedRenderingAPI() != kRenderingAPIMetal)
    {
        sys::ReportAssertionFailure("KavelSelectedRenderingAPI() == apiMetal");
        return;
    }
    // UpdateSurfaceParams stores a sample count only where this flag is set, so this has to run
    // before the first surface is created for multisampling to take effect.
    supportsMSAA = true;
}

void BuildSystemSurfaceMTL(KavelDisplaySurfaceMTL& surface)
{
    Drop(surface.drawableTexture);
    // Without a layer colorFormat stays as it was; on a new surface that is 0, so the next
    // RecreateSurfaceMTL still sees no system part.
    if (surface.layer == nullptr)
        return;
    // Presenting waits for no Core Animation commit, and the drawable can be
    // sampled and blitted into.
    CAMetalLayer::setPresentsWithTransaction(surface.layer, false);
    CAMetalLayer::setDrawsAsynchronously(surface.layer, true);
    CAMetalLayer::setBackgroundColor(surface.layer, MTLClearColor{0.0, 0.0, 0.0, 1.0});
    CAMetalLayer::setDevice(surface.layer, surface.device);
    CAMetalLayer::setPixelFormat(surface.layer, ColorFormatOf(surface));
    CAMetalLayer::setFramebufferOnly(surface.layer, false);
    // The layer's drawables follow the view's pixel size.
    if (surface.systemWidth != 0 && surface.systemHeight != 0)
        CAMetalLayer::setDrawableSize(surface.layer, surface.systemWidth, surface.systemHeight);
    // Also serves as the mark that the system part exists: RecreateSurfaceMTL tests it against 0
    // and DestroySurfaceMTL resets it.
    surface.colorFormat = ColorFormatOf(surface);
}

void ReleaseSystemSurfaceMTL(KavelDisplaySurfaceMTL& surface)
{
    Drop(surface.drawableTexture);
}

void BuildRenderingTargetMTL(KavelDisplaySurfaceMTL& surface)
{
    // Both textures are made only on a condition, so the old ones must go first. Going from 4
    // samples to 1 would otherwise leave the old targetAAColorRT, and WrapEngineBuffersMTL would
    // pick it.
    ReleaseRenderingTargetMTL(surface);
    uint32_t format = ColorFormatOf(surface);
    if (NeedsOffscreenTarget(surface))
    {
        if (void* cached = CreateCachedRenderTarget(surface))
            MTLAssign(&surface.targetColorRT, GetMetalTextureFromCVTextureCache(cached));
        // Without a cache, or when it yields no texture, a plain texture.
        if (surface.targetColorRT == nullptr)
            surface.targetColorRT = MakeTargetTexture(surface, format, 1);
        MTLObject::setLabel(surface.targetColorRT, "targetColorRT");
        // A multisampled image resolves into a texture of its own format.
        format = MTLTexture::pixelFormat(surface.targetColorRT);
    }
    // A count of 0 or 1 needs no extra texture. Without an off-screen target the format is still
    // the layer's, so the image can resolve straight into the drawable's texture.
    if (surface.sampleCount > 1)
    {
        surface.targetAAColorRT = MakeTargetTexture(surface, format, surface.sampleCount);
        MTLObject::setLabel(surface.targetAAColorRT, "targetAAColorRT");
    }
}

void ReleaseRenderingTargetMTL(KavelDisplaySurfaceMTL& surface)
{
    Drop(surface.targetColorRT);
    Drop(surface.targetAAColorRT);
    // The cache goes last, after the reference to the texture that may be backed by its pixel
    // buffer.
    ReleaseCachedRenderTarget(surface);
}

void BuildDepthBufferMTL(KavelDisplaySurfaceMTL& surface)
{
    ReleaseDepthBufferMTL(surface);
    // Metal always has depth and stencil, whatever the player settings say.
    surface.depthTexture = MakeTargetTexture(surface, MTLPixelFormatDepth32Float, surface.sampleCount);
    // Depth and stencil use the colour image's sample count because Metal requires the attachments
    // of a render pass to match.
    surface.stencilTexture = MakeTargetTexture(surface, MTLPixelFormatStencil8, surface.sampleCount);
}

void ReleaseDepthBufferMTL(KavelDisplaySurfaceMTL& surface)
{
    Drop(surface.depthTexture);
    Drop(surface.stencilTexture);
}

void WrapEngineBuffersMTL(KavelDisplaySurfaceMTL& surface)
{
    const MetalSurfaceDescription system = SystemDescription(surface);
    const MetalSurfaceDescription rendering = RenderingDescription(surface);
    // SurfaceSlot returns a reference, so assigning to it updates the surface's field. The colour
    // buffer is the multisampled texture if there is one, else the off-screen one, else a surface
    // without storage until a frame supplies a drawable. A multisampled texture without an
    // off-screen target has no resolve texture until then either.
    RenderSurfaceHandle& color = SurfaceSlot(surface.engineColorBuffer);
    if (surface.targetAAColorRT != nullptr)
        color = WrapColorBufferMTL(color, surface.targetAAColorRT, surface.targetColorRT, rendering);
    else if (surface.targetColorRT != nullptr)
        color = WrapColorBufferMTL(color, surface.targetColorRT, nullptr, rendering);
    else
        color = CreateStoragelessRenderSurfaceMTL(color, true, system);
    RenderSurfaceHandle& depth = SurfaceSlot(surface.engineDepthBuffer);
    depth = WrapDepthBufferMTL(depth, surface.depthTexture, surface.stencilTexture, rendering);
    RenderSurfaceHandle& systemColor = SurfaceSlot(surface.systemColorBuffer);
    // The system colour surface gets a texture in BeginDisplayFrameMTL, and only when rendering is
    // off-screen.
    systemColor = CreateStoragelessRenderSurfaceMTL(systemColor, true, system);
    RenderSurfaceHandle& systemDepth = SurfaceSlot(surface.systemDepthBuffer);
    systemDepth = CreateStoragelessRenderSurfaceMTL(systemDepth, false, system);
}

void ReleaseEngineBuffersMTL(KavelDisplaySurfaceMTL& surface)
{
    for (RenderSurfaceBase** slot : {&surface.engineColorBuffer, &surface.engineDepthBuffer, &surface.systemColorBuffer,
                                     &surface.systemDepthBuffer})
        DestroyDisplayBufferMTL(SurfaceSlot(*slot));
}

void BeginDisplayFrameMTL(KavelDisplaySurfaceMTL& surface)
{
    // The drawable comes autoreleased; the surface holds it for the frame.
    mtl::AutoreleasePool pool;
    // A layer has only a few drawables and nextDrawable can wait for a free one, so the previous
    // one is given back before asking.
    Drop(surface.drawable);
    Drop(surface.drawableTexture);
    MTLAssign(&surface.drawable, CAMetalLayer::nextDrawable(surface.layer));
    // nextDrawable can return null, for example after a timeout. Both fields are then null, so the
    // blit and the present are skipped for this frame.
    if (surface.drawable == nullptr)
        return;
    MTLAssign(&surface.drawableTexture, CAMetalDrawable::texture(surface.drawable));
    if (surface.drawableTexture == nullptr)
    {
        // Cameras aimed at this display's buffers are taken off them, as there is no texture to
        // show their image.
        DetachCamerasFromDisplayBuffers(surface.engineColorBuffer, surface.engineDepthBuffer);
        return;
    }
    // Off-screen, cameras keep drawing into targetColorRT and only the blit destination changes
    // with the drawable.
    if (surface.targetColorRT != nullptr)
    {
        RenderSurfaceHandle& systemColor = SurfaceSlot(surface.systemColorBuffer);
        systemColor = WrapColorBufferMTL(systemColor, surface.drawableTexture, nullptr, SystemDescription(surface));
        return;
    }
    // Drawn directly, the engine colour surface must be wrapped again every frame, because each
    // drawable brings its own texture. With multisampling the drawable's texture is the resolve
    // destination instead.
    RenderSurfaceHandle& color = SurfaceSlot(surface.engineColorBuffer);
    if (surface.targetAAColorRT != nullptr)
        color =
            WrapColorBufferMTL(color, surface.targetAAColorRT, surface.drawableTexture, RenderingDescription(surface));
    else
        color = WrapColorBufferMTL(color, surface.drawableTexture, nullptr, RenderingDescription(surface));
}

void PreparePresentMTL(KavelDisplaySurfaceMTL& surface)
{
    if (surface.targetColorRT != nullptr && surface.drawableTexture != nullptr)
        BlitToSystemBuffers(surface.engineColorBuffer, surface.systemColorBuffer, surface.systemDepthBuffer);
    // The delegate is called after the blit, and also when there was none.
    RenderPluginDelegate* delegate = GetAppRenderDelegate();
    if (delegate != nullptr && delegate->RespondsTo(kOnFrameResolved))
        delegate->onFrameResolved();
}

void PresentSurfaceMTL(KavelDisplaySurfaceMTL& surface)
{
    if (surface.drawable == nullptr)
        return;
    GfxDeviceMetal* device = GetRealGfxDeviceMetal();
    if (device == nullptr)
        return;
    // The present is recorded on the current command buffer, so it must happen before that buffer
    // is committed and after the blit of PreparePresentMTL.
    MTLCommandBuffer::presentDrawable(device->MetalCurrentCommandBuffer(), surface.drawable);
}

void EndDisplayFrameMTL(KavelDisplaySurfaceMTL& surface)
{
    // Returns the drawable to the layer; a PresentSurfaceMTL before the next frame begins then
    // does nothing.
    Drop(surface.drawableTexture);
    Drop(surface.drawable);
}

SurfaceRebuild RecreateSurfaceMTL(KavelDisplaySurfaceMTL& surface, const RenderingSurfaceParams& params,
                                  uint32_t systemWidth, uint32_t systemHeight)
{
    // Held until the function returns, so every rebuild below runs with the graphics device owned
    // by this thread.
    DeviceOwnershipScope owner;
    const SurfaceRebuild rebuild =
        UpdateSurfaceParams(surface, params, systemWidth, systemHeight, surface.colorFormat != 0);
    if (rebuild.systemPart)
        BuildSystemSurfaceMTL(surface);
    if (rebuild.renderingTarget)
        BuildRenderingTargetMTL(surface);
    if (rebuild.depthBuffer)
        BuildDepthBufferMTL(surface);
    if (rebuild.engineBuffers)
        WrapEngineBuffersMTL(surface);
    return rebuild;
}

void DestroySurfaceMTL(KavelDisplaySurfaceMTL& surface)
{
    DeviceOwnershipScope owner;
    // The frame's drawable and the engine surfaces go before the textures they refer to. The
    // destructor calls this again after an explicit destroy, and then finds the fields already
    // cleared.
    EndDisplayFrameMTL(surface);
    ReleaseEngineBuffersMTL(surface);
    ReleaseSystemSurfaceMTL(surface);
    ReleaseRenderingTargetMTL(surface);
    ReleaseDepthBufferMTL(surface);
    surface.colorFormat = 0;
}

void DetachCamerasFromDisplayBuffers(RenderSurfaceBase* color, RenderSurfaceBase* depth)
{
    const int32_t api = KavelSelectedRenderingAPI();
    // Under OpenGL ES, rendering is finished before any camera loses its buffers.
    if (api == kRenderingAPIOpenGLES2 || api == kRenderingAPIOpenGLES3)
        KavelFinishRendering();
    RenderManager* manager = GetRenderManagerPtr();
    if (manager == nullptr || (color == nullptr && depth == nullptr))
        return;
    RenderSurface* colorSurface = AsEngineSurface(color);
    RenderSurface* depthSurface = AsEngineSurface(depth);
    // Collected first: a camera that changes its targets moves in the lists.
    std::vector<Camera*> detached;
    for (const RenderManager::CameraList* list : {&manager->GetOnscreenCameras(), &manager->GetOffscreenCameras()})
        for (InstanceID id : *list)
        {
            Camera* camera = PPtr<Camera>(id).Dereference();
            // A null argument is left out of the comparison; otherwise a camera whose own target
            // is null would match it. Either buffer matching is enough.
            if (camera != nullptr && ((colorSurface != nullptr && camera->GetTargetColorBuffer(0) == colorSurface) ||
                                      (depthSurface != nullptr && camera->GetTargetDepthBuffer() == depthSurface)))
                detached.push_back(camera);
        }
    // One colour target, itself null, together with a null depth buffer clears the camera's
    // targets.
    RenderSurface* none[1] = {nullptr};
    for (Camera* camera : detached)
        camera->SetTargetBuffers(nullptr, 1, none, nullptr, nullptr);
}

namespace
{
// No device counts as not Metal, so the two dispatchers below then take the OpenGL ES branch.
bool RealDeviceIsMetal()
{
    const GfxDevice* device = GetUncheckedRealGfxDevice();
    return device != nullptr && device->GetRenderer() == kGfxRendererMetal;
}
} // namespace

void SetRenderTargetsToBuffers(RenderSurfaceBase* color, RenderSurfaceBase* depth)
{
    if (RealDeviceIsMetal())
        SetRenderTargetsToBuffersMTL(AsEngineSurface(color), AsEngineSurface(depth));
    else
        SetRenderTargetsToBuffersGLES(AsEngineSurface(color), AsEngineSurface(depth));
}

void BlitToSystemBuffers(RenderSurfaceBase* source, RenderSurfaceBase* systemColor, RenderSurfaceBase* systemDepth)
{
    if (RealDeviceIsMetal())
        BlitToSystemBuffersMTL(AsEngineSurface(source), AsEngineSurface(systemColor), AsEngineSurface(systemDepth));
    else
        BlitToSystemBuffersGLES(AsEngineSurface(source), AsEngineSurface(systemColor), AsEngineSurface(systemDepth));
}

void KavelSetBackBuffers(RenderSurfaceBase* color, RenderSurfaceBase* depth)
{
    GfxDevice* device = GetUncheckedRealGfxDevice();
    const bool metal = RealDeviceIsMetal();
    // A device that is neither Metal nor the current OpenGL ES one is left alone. The null checks
    // also guard the reads of the colour surface's size below.
    if (device == nullptr || color == nullptr || depth == nullptr ||
        (!metal && device != static_cast<GfxDevice*>(GetGLESDevice())))
        return;
    DeviceOwnershipScope owner;
    device->SetBackBufferColorDepthSurface(AsEngineSurface(color), AsEngineSurface(depth));
    // The screen size follows the colour buffer, not the panel: a 1280x720 buffer on a 1920x1080
    // display makes the screen 1280x720.
    SetScreenSize(AsEngineSurface(color)->width, AsEngineSurface(color)->height);
    SetRenderTargetsToBuffers(color, depth);
    if (metal)
        RefreshMetalBackBuffers(AsEngineSurface(color), AsEngineSurface(depth));
}
