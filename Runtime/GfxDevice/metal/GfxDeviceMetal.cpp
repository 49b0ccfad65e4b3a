// The Metal device: creation, frames, render-target sets and render passes,
// viewport and scissor, clears and the cheap state setters.

#include "Runtime/GfxDevice/metal/GfxDeviceMetal.h"

#include "Platform/Metal/Metal.h"
#include "Platform/System/MetalFramework.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Memory/MemoryMacros.h"
#include "Runtime/Core/Platform/PlatformInfo.h"
#include "Runtime/GfxDevice/GenericDynamicVBO.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/metal/MetalCaps.h"
#include "Runtime/GfxDevice/metal/MetalPlatformServices.h"
#include "Runtime/GfxDevice/metal/RenderSurfaceMetal.h"
#include "Runtime/GfxDevice/metal/TexturesMetal.h"
#include "Runtime/Player/PlayerServices.h"
#include "Runtime/Shaders/GraphicsCaps.h"
#include "Runtime/Shaders/ShaderProgram.h"
#include "Runtime/Textures/Image/Image.h"
#include "Runtime/Textures/Texture/ClearAndBlitQuads.h"

#include <algorithm>
#include <atomic>
#include <cstring>

namespace
{
// What the back end keeps for the process: one Metal device at a time.
struct MetalProcessState
{
    std::atomic<int32_t> frameCounter{0};
    // Written by command-buffer completion handlers on the GPU's thread. No
    // frame has completed at first, frame 0 included.
    std::atomic<int32_t> completedFrame{-1};
    // True from the moment BeginMetalRenderPass has opened an encoder until that encoder is ended.
    // Code that ends the encoder directly must clear this too, or the next viewport or scissor
    // call would go to a null encoder.
    bool passOpen = false;
    RenderTargetSetup current;
    // In the target's own coordinates, already flipped for a back buffer. It is kept, like the
    // scissor, so that a new encoder can be given it.
    RectInt viewport{};
    RectInt scissor{};
    RenderSurfaceMetal backBufferColor{};
    RenderSurfaceMetal backBufferDepth{};
    MetalDescriptorClasses classes;

    ~MetalProcessState()
    {
        for (RenderSurfaceMetal* surface : {&backBufferColor, &backBufferDepth})
        {
            MTLObject::release(surface->texture);
            MTLObject::release(surface->secondTexture);
        }
    }
};

MetalProcessState& Process()
{
    static MetalProcessState state;
    return state;
}

// The bytes of a render-target set that say which targets it names.
constexpr size_t kTargetBytes = 88;
// The bytes the device keeps of a set: up to and with the depth discard flag.
constexpr size_t kSetupBytes = 110;
// The comparison and the copy of target sets work on raw bytes from the start of the struct, so
// the field order matters. Moving a field across one of these limits stops the build instead of
// silently changing which sets count as equal.
static_assert(offsetof(RenderTargetSetup, flags) == kTargetBytes);
static_assert(offsetof(RenderTargetSetup, depthDiscard) + 1 == kSetupBytes);

// Releases what an earlier device left in the record, then starts from a cleared one. The releases
// come first because the assignment overwrites the pointers, and their references would leak.
void ResetBackBufferRecord(RenderSurfaceMetal& surface, bool color)
{
    MTLObject::release(surface.texture);
    MTLObject::release(surface.secondTexture);
    surface = RenderSurfaceMetal{};
    surface.samples = 1;
    surface.dim = kTexDim2D;
    surface.colorSurface = color ? 1 : 0;
    surface.backBuffer = 1;
}

RectInt SurfaceRect(RenderSurfaceHandle surface, int32_t mipLevel)
{
    if (surface == nullptr)
        return {0, 0, 0, 0};
    return {0, 0, surface->width >> mipLevel, surface->height >> mipLevel};
}

MTLViewport ToMetalViewport(const RectInt& rect)
{
    return {double(rect.x), double(rect.y), double(rect.width), double(rect.height), 0.0, 1.0};
}

MTLScissorRect ToMetalScissor(const RectInt& rect)
{
    // Metal takes unsigned values here; -5 cast straight to size_t would turn into a huge number,
    // so it becomes 0.
    auto nonNegative = [](int32_t value) { return static_cast<size_t>(std::max(value, 0)); };
    return {nonNegative(rect.x), nonNegative(rect.y), nonNegative(rect.width), nonNegative(rect.height)};
}

// Gives one handle per distinct description, keyed by its bytes. Map nodes do not move when others
// are added, so the returned pointer stays good as long as the map keeps the entry. Equal bytes
// give the same pointer, and the state setters rely on that when they compare pointers instead of
// descriptions.
template <class Desc, class Handle>
Handle* FindOrInsert(std::map<std::array<uint8_t, sizeof(Desc)>, Handle>& cache, const Desc& desc)
{
    std::array<uint8_t, sizeof(Desc)> key;
    std::memcpy(key.data(), &desc, sizeof(Desc));
    auto found = cache.find(key);
    if (found == cache.end())
        found = cache.emplace(key, Handle{desc}).first;
    return &found->second;
}

// Stores a setting; the state that depends on it is dirty when it changed.
template <class T> void StoreSetting(T& field, T value, bool& dirty)
{
    dirty |= field != value;
    field = value;
}
} // namespace

const MetalDescriptorClasses& GetMetalDescriptorClasses()
{
    return Process().classes;
}

int32_t GetMetalFrameCounter()
{
    return Process().frameCounter.load();
}

// The frame number of the last completed command buffer that PresentFrameNoArgs committed, or -1
// before the first. A result of 7 means the GPU is through with the buffer that was committed when
// frame 7 was presented.
int32_t GetMetalCompletedFrame()
{
    return Process().completedFrame.load();
}

// ---- command state --------------------------------------------------------------------

// The framework hands command buffers and encoders out autoreleased; the
// state keeps its own references, so a local pool lets the rest go at once
// on whichever thread runs the device.

void MetalCommandState::Begin(MTLCommandQueue* queue)
{
    mtl::AutoreleasePool pool;
    MTLCommandBuffer* buffer = MTLCommandQueue::commandBuffer(queue);
    MTLAssign(&commandBuffer, buffer);
    // Enqueueing fixes this buffer's place in the queue's order now rather than at commit.
    MTLCommandBuffer::enqueue(commandBuffer);
}

// The render encoder must have been ended before; Metal does not take a buffer with an open
// encoder. Clearing commandBuffer at the end is what lets RefreshCommandBuffer see that a new one
// is needed.
void MetalCommandState::Commit(bool wait)
{
    MTLCommandBuffer::commit(commandBuffer);
    if (wait)
        MTLCommandBuffer::waitUntilCompleted(commandBuffer);
    // Buffers complete in commit order: a waited-for one covers the earlier.
    MTLAssign<MTLCommandBuffer>(&lastCommitted, wait ? nullptr : commandBuffer);
    MTLAssign<MTLCommandBuffer>(&commandBuffer, nullptr);
}

void MetalCommandState::WaitForCommitted()
{
    if (lastCommitted == nullptr)
        return;
    MTLCommandBuffer::waitUntilCompleted(lastCommitted);
    MTLAssign<MTLCommandBuffer>(&lastCommitted, nullptr);
}

void MetalCommandState::OpenEncoder(const MTLRenderPassDescriptor* descriptor)
{
    mtl::AutoreleasePool pool;
    MTLAssign(&renderEncoder, MTLCommandBuffer::renderCommandEncoderWithDescriptor(commandBuffer, descriptor));
}

// The encoder is ended before its reference is dropped, since Metal raises an error when an
// encoder is freed while still open.
void MetalCommandState::EndEncoder()
{
    MTLRenderCommandEncoder::endEncoding(renderEncoder);
    MTLAssign<MTLRenderCommandEncoder>(&renderEncoder, nullptr);
}

// ---- creation -------------------------------------------------------------------------

GfxDeviceMetal* GetRealGfxDeviceMetal()
{
    // The renderer is checked before the cast, because a static_cast of another back end's device
    // would be undefined behaviour.
    GfxDevice* device = GetUncheckedRealGfxDevice();
    return device != nullptr && device->GetRenderer() == kGfxRendererMetal ? static_cast<GfxDeviceMetal*>(device)
                                                                           : nullptr;
}

// The descriptor classes are looked up by name in the framework bundle and kept for the process;
// without a bundle they are null. The main display is set up before the platform is asked for its
// Metal device, and the graphics caps are filled before the device object exists, so its
// constructor can already read them. Without a Metal device the result is null.
GfxDevice* CreateGfxDeviceMetal()
{
    const MetalPlatformServices& services = GetMetalPlatformServices();
    const sys::FrameworkBundle* bundle = services.getMetalBundle != nullptr ? services.getMetalBundle() : nullptr;
    auto lookUp = [bundle](const char* name) { return bundle != nullptr ? bundle->classNamed(name) : nullptr; };
    MetalDescriptorClasses& classes = Process().classes;
    classes.depthStencilDescriptor = lookUp("MTLDepthStencilDescriptor");
    classes.stencilDescriptor = lookUp("MTLStencilDescriptor");
    classes.renderPipelineDescriptor = lookUp("MTLRenderPipelineDescriptor");
    classes.renderPipelineColorAttachmentDescriptor = lookUp("MTLRenderPipelineColorAttachmentDescriptor");
    classes.renderPassDescriptor = lookUp("MTLRenderPassDescriptor");
    classes.renderPassAttachmentDescriptor = lookUp("MTLRenderPassAttachmentDescriptor");
    classes.renderPassColorAttachmentDescriptor = lookUp("MTLRenderPassColorAttachmentDescriptor");
    classes.renderPassDepthAttachmentDescriptor = lookUp("MTLRenderPassDepthAttachmentDescriptor");
    classes.renderPassStencilAttachmentDescriptor = lookUp("MTLRenderPassStencilAttachmentDescriptor");
    classes.samplerDescriptor = lookUp("MTLSamplerDescriptor");
    classes.vertexDescriptor = lookUp("MTLVertexDescriptor");
    classes.vertexAttributeDescriptor = lookUp("MTLVertexAttributeDescriptor");
    classes.vertexBufferLayoutDescriptor = lookUp("MTLVertexBufferLayoutDescriptor");
    classes.textureDescriptor = lookUp("MTLTextureDescriptor");

    if (services.initMainDisplayRendering != nullptr)
        services.initMainDisplayRendering();
    uint32_t width = 0, height = 0;
    if (services.getScreenPixelSize != nullptr)
        services.getScreenPixelSize(width, height);
    ConsolePrintf("Init: screen size %ux%u\n", width, height);
    MTLDevice* device = services.getMetalDevice != nullptr ? services.getMetalDevice() : nullptr;
    if (device == nullptr)
        return nullptr;
    FillMetalGraphicsCaps(GetGraphicsCaps(), device, GetPhysicalMemoryMB());
    return KavelNew<GfxDeviceMetal>(kMemGfxDevice, device);
}

// Takes its own reference to the Metal device and resets the pass flag, targets and back-buffer
// records, which an earlier device may have left filled. Plugins are told last, when the device's
// fields and the program creation slot are set.
GfxDeviceMetal::GfxDeviceMetal(MTLDevice* device) : m_Device(device), m_DefaultAttributes(nullptr)
{
    MTLObject::retain(m_Device);
    for (auto& units : m_BoundTextures)
        std::fill(std::begin(units), std::end(units), kNoMetalTexture);
    MetalProcessState& process = Process();
    process.passOpen = false;
    process.current = RenderTargetSetup();
    ResetBackBufferRecord(process.backBufferColor, true);
    ResetBackBufferRecord(process.backBufferDepth, false);
    m_BackBufferColor = &process.backBufferColor;
    m_BackBufferDepth = &process.backBufferDepth;
    m_Ring.Advance(m_Device);
    InvalidateState();
    ResetFrameStats();

    m_Renderer = kGfxRendererMetal;
    m_PreparesProgramParameters = true;
    m_GlobalDepthBias = 0.0f;
    m_GlobalSlopeDepthBias = 0.0f;
    m_DeviceSetting = -1;
    m_ThirdDeviceValue = 2;

    const float ones[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    m_DefaultAttributes = MTLDevice::newBufferWithBytes_length_options(m_Device, ones, sizeof(ones), 0);
    GetGpuProgramCreationSlots().createMetal = &CreateGpuProgramMetal;
    NotifyPluginsOfDeviceEvent(m_Device, kGfxRendererMetal, kGfxDeviceEventInitialize);
}

// Plugins hear of the shutdown while the Metal device is still held. An open encoder is ended
// before the command buffer goes, and the reference to the Metal device is given up last, after
// the buffers made through it.
GfxDeviceMetal::~GfxDeviceMetal()
{
    NotifyPluginsOfDeviceEvent(m_Device, kGfxRendererMetal, kGfxDeviceEventShutdown);
    ReleaseMetalClearResources(m_ClearResources);
    if (Process().passOpen)
        m_Commands.EndEncoder();
    Process().passOpen = false;
    MTLAssign<MTLCommandBuffer>(&m_Commands.commandBuffer, nullptr);
    MTLAssign<MTLCommandBuffer>(&m_Commands.lastCommitted, nullptr);
    // The back-buffer records have static storage; the base must not free them.
    m_BackBufferColor = nullptr;
    m_BackBufferDepth = nullptr;
    // Buffers made through this device go while its buffer slots still run.
    ReleaseImmediateAndDefaultBuffers();
    ReleaseDynamicVBO();
    m_VertexDeclarations.Clear();
    MTLObject::release(m_DefaultAttributes);
    MTLObject::release(m_Device);
}

void* GfxDeviceMetal::GetNativeDevice()
{
    return m_Device;
}

// ---- state ----------------------------------------------------------------------------

void GfxDeviceMetal::InvalidateState()
{
    // What was set on an encoder counts as unknown afterwards, so the next draw has to apply it
    // again. This override leaves the stored raster, depth and stencil pointers alone and sets
    // only the stencil reference to -1, so a later SetStencilState with a reference such as 0
    // counts as a change.
    GfxDevice::InvalidateState();
    m_NewEncoder = true;
    m_RasterDirty = true;
    m_DepthStencilDirty = true;
    m_TexturesDirty = true;
    m_StencilRef = -1;
}

void GfxDeviceMetal::SetInvertProjection(bool invert)
{
    if (invert == m_InvertProjection)
        return;
    GfxDevice::SetInvertProjection(invert);
    m_TransformDirtyFlags |= kProjectionChanged;
    m_RasterDirty = true;
    m_DepthStencilDirty = true;
}

DeviceBlendState* GfxDeviceMetal::CreateBlendState(const BlendStateDesc& state)
{
    return FindOrInsert(m_BlendStates, state);
}

DeviceDepthState* GfxDeviceMetal::CreateDepthState(const DepthStateDesc& state)
{
    return FindOrInsert(m_DepthStates, state);
}

DeviceStencilState* GfxDeviceMetal::CreateStencilState(const StencilStateDesc& state)
{
    return FindOrInsert(m_StencilStates, state);
}

DeviceRasterState* GfxDeviceMetal::CreateRasterState(const RasterStateDesc& state)
{
    return FindOrInsert(m_RasterStates, state);
}

void GfxDeviceMetal::SetRasterState(const DeviceRasterState* state)
{
    StoreSetting(m_RasterState, state, m_RasterDirty);
}

void GfxDeviceMetal::SetDepthState(const DeviceDepthState* state)
{
    StoreSetting(m_DepthState, state, m_DepthStencilDirty);
}

void GfxDeviceMetal::SetStencilState(const DeviceStencilState* state, int32_t stencilRef)
{
    StoreSetting(m_StencilState, state, m_DepthStencilDirty);
    StoreSetting(m_StencilRef, stencilRef, m_DepthStencilDirty);
}

void GfxDeviceMetal::SetBackfaceMode(bool backface)
{
    StoreSetting(m_UserBackfaceMode, backface, m_RasterDirty);
}

void GfxDeviceMetal::SetForceCullMode(int32_t cullMode)
{
    StoreSetting(m_ForceCullMode, cullMode, m_RasterDirty);
}

void GfxDeviceMetal::SetWireframe(bool wireframe)
{
    StoreSetting(m_Wireframe, wireframe, m_RasterDirty);
}

void GfxDeviceMetal::SetInvertWinding(bool invert)
{
    StoreSetting(m_InvertWinding, invert, m_RasterDirty);
}

void GfxDeviceMetal::SetGlobalDepthBias(float bias, float slopeBias)
{
    m_GlobalDepthBias = bias;
    m_GlobalSlopeDepthBias = slopeBias;
    m_RasterDirty = true;
}

// ---- viewport and scissor ---------------------------------------------------------------

namespace
{
// Rectangles on a back-buffer target are given bottom-up.
RectInt FlippedForTarget(RectInt rect, RenderSurfaceHandle color0)
{
    if (color0 != nullptr && color0->backBuffer != 0)
        FlipRectVertically(rect, color0->height);
    return rect;
}
} // namespace

// Keeps the rectangle twice: as the caller gave it and as the target needs it. The flip looks at
// the current colour target, so the targets have to be set first; setting them also replaces the
// applied viewport with the whole surface. Without an open pass the value waits in the process
// record until BeginMetalRenderPass hands it to the encoder. The scissor works the same way.
void GfxDeviceMetal::SetViewport(const RectInt& rect)
{
    m_GivenViewport = rect;
    MetalProcessState& process = Process();
    process.viewport = FlippedForTarget(rect, GetActiveRenderColorSurface(0));
    if (process.passOpen)
        MTLRenderCommandEncoder::setViewport(m_Commands.renderEncoder, ToMetalViewport(process.viewport));
}

void GfxDeviceMetal::SetScissorRect(const RectInt& rect)
{
    m_GivenScissor = rect;
    MetalProcessState& process = Process();
    process.scissor = FlippedForTarget(rect, GetActiveRenderColorSurface(0));
    if (process.passOpen)
        MTLRenderCommandEncoder::setScissorRect(m_Commands.renderEncoder, ToMetalScissor(process.scissor));
}

void GfxDeviceMetal::DisableScissor()
{
    MetalProcessState& process = Process();
    process.scissor = SurfaceRect(GetActiveRenderColorSurface(0), 0);
    if (process.passOpen)
        MTLRenderCommandEncoder::setScissorRect(m_Commands.renderEncoder, ToMetalScissor(process.scissor));
}

RectInt GfxDeviceMetal::GetAppliedViewport() const
{
    return Process().viewport;
}

RectInt GfxDeviceMetal::GetAppliedScissor() const
{
    return Process().scissor;
}

// ---- render targets and passes ------------------------------------------------------------

const RenderTargetSetup& GfxDeviceMetal::GetCurrentRenderTargets() const
{
    return Process().current;
}

bool GfxDeviceMetal::IsRenderPassOpen() const
{
    return Process().passOpen;
}

RenderSurfaceHandle GfxDeviceMetal::GetActiveRenderColorSurface(int32_t index) const
{
    if (index < 0 || index >= RenderTargetSetup::kMaxColorSurfaces)
        return nullptr;
    return Process().current.color[index];
}

RenderSurfaceHandle GfxDeviceMetal::GetActiveRenderDepthSurface() const
{
    return Process().current.depth;
}

int32_t GfxDeviceMetal::GetActiveRenderTargetCount() const
{
    return Process().current.colorCount;
}

void GfxDeviceMetal::DiscardContents(RenderSurfaceHandle& surface)
{
    if (surface != nullptr)
        surface->loadAction = 2;
}

void GfxDeviceMetal::SetRenderTargets(const RenderTargetSetup& setup)
{
    // Only the targets count: the load actions and flags of an equal set are
    // not looked at, so the open pass keeps running.
    if (std::memcmp(&setup, &Process().current, kTargetBytes) == 0)
        return;
    // Reached only for a different set of targets. They need a new encoder, and an encoder starts
    // without any state, so the cached state is invalidated as well.
    ++m_Stats.draw.renderTargetChanges;
    InvalidateState();
    ApplyRenderTargets(setup);
}

// Skips the comparison, the statistics and the invalidation of SetRenderTargets, so it ends an
// open pass even for equal targets.
void GfxDeviceMetal::SetMetalRenderTargetsNow(const RenderTargetSetup& setup)
{
    ApplyRenderTargets(setup);
}

void GfxDeviceMetal::ApplyRenderTargets(const RenderTargetSetup& setup)
{
    // This has to come first: ending the pass reads the old colour target to build its mipmaps and
    // then puts the back buffer into process.current. After the copy it would work on the wrong
    // surface and overwrite the new targets.
    EndMetalRenderPass();
    MetalProcessState& process = Process();
    std::memcpy(static_cast<void*>(&process.current), &setup, kSetupBytes);
    // The viewport covers the bound mip level: level 1 of a 512 by 512 target gives 256 by 256. A
    // caller that wants another area must set it after the targets.
    process.viewport = SurfaceRect(setup.color[0], setup.mipLevel);
    process.scissor = process.viewport;
}

// Builds a pass descriptor from process.current and opens an encoder with it. The clear flags
// decide first whether an attachment is cleared, and the set's load actions decide the rest. The
// command buffer must exist, and no other encoder may be open on it. The colour, depth and stencil
// values matter only for attachments that end up with the clear action.
void GfxDeviceMetal::BeginMetalRenderPass(uint32_t clearFlags, const float color[4], float depth, int32_t stencil)
{
    MetalProcessState& process = Process();
    const MetalDescriptorClasses& classes = process.classes;
    const RenderTargetSetup& set = process.current;
    const RenderSurfaceHandle color0 = set.color[0];
    size_t slice;
    // Array and volume targets are addressed by the set's depth slice, the others by its cube
    // face. An unset index of -1 becomes 0, so a plain 2D target gets slice 0, and a face above 5
    // becomes 5.
    if (color0 != nullptr && (color0->dim == kTexDim2DArray || color0->dim == kTexDim3D))
        slice = static_cast<size_t>(std::max(set.depthSlice, 0));
    else
        slice = static_cast<size_t>(std::clamp(set.cubemapFace, 0, 5));

    MTLRenderPassDescriptor* pass = mtl::New<MTLRenderPassDescriptor>(classes.renderPassDescriptor);
    for (int32_t i = 0; i < std::min(set.colorCount, int32_t(RenderTargetSetup::kMaxColorSurfaces)); ++i)
    {
        const RenderSurfaceMetal* surface = AsMetalSurface(set.color[i]);
        // A target without a texture is left out of the pass, but the others keep their index, so
        // shader outputs still match their targets.
        if (surface == nullptr || surface->texture == nullptr)
            continue;
        using A = MTLRenderPassColorAttachmentDescriptor;
        A* attachment = mtl::New<A>(classes.renderPassColorAttachmentDescriptor);
        A::setTexture(attachment, surface->texture);
        A::setSlice(attachment, slice);
        A::setClearColor(attachment, {color[0], color[1], color[2], color[3]});
        A::setLevel(attachment, static_cast<size_t>(std::max(set.mipLevel, 0)));
        // The clear flag wins over the load action. Without it, 2 gives don't-care and other
        // values, 1 included, keep the old contents.
        if ((clearFlags & kGfxClearColor) != 0)
            A::setLoadAction(attachment, MTLLoadActionClear);
        else
            A::setLoadAction(attachment, set.colorLoadAction[i] == 2 ? MTLLoadActionDontCare : MTLLoadActionLoad);
        // A multisampled target is stored by resolving it into the second texture; the discard
        // flag is consulted only for single-sampled targets.
        if (surface->samples >= 2)
        {
            A::setStoreAction(attachment, MTLStoreActionMultisampleResolve);
            A::setResolveTexture(attachment, surface->secondTexture);
        }
        else
            A::setStoreAction(attachment, set.colorDiscard[i] == 1 ? MTLStoreActionDontCare : MTLStoreActionStore);
        MTLRenderPassDescriptor::colorAttachments_setObject_atIndex(pass, attachment, static_cast<size_t>(i));
        MTLObject::release(attachment);
    }

    const RenderSurfaceMetal* depthSurface = AsMetalSurface(set.depth);
    // Shared by depth and stencil, which use the same slice, load action and discard flag but have
    // a clear bit each. Unlike colour, a load action of 1 clears even without a clear flag.
    // Multisampled contents are not stored, since no resolve texture is set for them.
    auto depthLike = [&](auto* attachment, MTLTexture* texture, uint32_t clearBit)
    {
        using A = std::remove_pointer_t<decltype(attachment)>;
        A::setTexture(attachment, texture);
        A::setSlice(attachment, slice);
        if ((clearFlags & clearBit) != 0 || set.depthLoadAction == 1)
            A::setLoadAction(attachment, MTLLoadActionClear);
        else
            A::setLoadAction(attachment, set.depthLoadAction == 2 ? MTLLoadActionDontCare : MTLLoadActionLoad);
        A::setStoreAction(attachment, set.depthDiscard == 1 || depthSurface->samples >= 2 ? MTLStoreActionDontCare
                                                                                          : MTLStoreActionStore);
    };
    if (depthSurface != nullptr && depthSurface->texture != nullptr)
    {
        using A = MTLRenderPassDepthAttachmentDescriptor;
        A* attachment = mtl::New<A>(classes.renderPassDepthAttachmentDescriptor);
        depthLike(attachment, depthSurface->texture, kGfxClearDepth);
        A::setClearDepth(attachment, depth);
        MTLRenderPassDescriptor::setDepthAttachment(pass, attachment);
        MTLObject::release(attachment);
    }
    // For a depth surface the second texture holds the stencil, not a resolved image as it does
    // for colour, so it becomes an attachment of its own.
    if (depthSurface != nullptr && depthSurface->secondTexture != nullptr)
    {
        using A = MTLRenderPassStencilAttachmentDescriptor;
        A* attachment = mtl::New<A>(classes.renderPassStencilAttachmentDescriptor);
        depthLike(attachment, depthSurface->secondTexture, kGfxClearStencil);
        A::setClearStencil(attachment, static_cast<uint32_t>(stencil));
        MTLRenderPassDescriptor::setStencilAttachment(pass, attachment);
        MTLObject::release(attachment);
    }

    m_Commands.OpenEncoder(pass);
    MTLObject::release(pass);
    process.passOpen = true;
    // A fresh encoder knows none of the pipeline, buffers or textures set before, so the next draw
    // must set them again. The viewport and scissor are sent at once, because their setters skip
    // the encoder while no pass is open.
    m_NewEncoder = true;
    MTLRenderCommandEncoder::setViewport(m_Commands.renderEncoder, ToMetalViewport(process.viewport));
    MTLRenderCommandEncoder::setScissorRect(m_Commands.renderEncoder, ToMetalScissor(process.scissor));
}

// Opens a pass without clear flags. The values still count in one case: a set with depth load
// action 1 clears anyway, and then depth starts at 1 and stencil at 0.
void GfxDeviceMetal::EnsureMetalRenderPass()
{
    if (Process().passOpen)
        return;
    const float black[4] = {0, 0, 0, 0};
    BeginMetalRenderPass(0, black, 1.0f, 0);
}

// Without an open pass this returns at once and the targets in process.current stay. After a pass
// has really been ended, colour target 0 and depth are the back buffer, and code that wants the
// old surfaces must set them again.
void GfxDeviceMetal::EndMetalRenderPass()
{
    MetalProcessState& process = Process();
    if (!process.passOpen)
        return;
    m_Commands.EndEncoder();
    const RenderSurfaceMetal* color0 = AsMetalSurface(process.current.color[0]);
    const uint32_t autoMips = kMetalSurfaceMipmapped | kMetalSurfaceAutoMips;
    // Both flags are needed; a surface with just one of them is left alone. The blit encoder can
    // open here because the render encoder has already been ended.
    if (color0 != nullptr && color0->texture != nullptr && (color0->flags & autoMips) == autoMips)
    {
        mtl::AutoreleasePool pool;
        MTLBlitCommandEncoder* blit = MTLCommandBuffer::blitCommandEncoder(m_Commands.commandBuffer);
        MTLBlitCommandEncoder::generateMipmapsForTexture(blit, color0->texture);
        MTLBlitCommandEncoder::endEncoding(blit);
    }
    process.current.color[0] = m_BackBufferColor;
    process.current.depth = m_BackBufferDepth;
    process.current.mipLevel = 0;
    process.viewport = SurfaceRect(m_BackBufferColor, 0);
    process.scissor = process.viewport;
    process.passOpen = false;
}

void GfxDeviceMetal::Clear(uint32_t clearFlags, const float color[4], float depth, int32_t stencil)
{
    // Inside an open pass the clear is drawn; otherwise the pass that opens
    // clears by its load actions.
    if (Process().passOpen)
    {
        if (CreateMetalClearResources(m_ClearResources, *this))
            DrawMetalClearQuad(m_ClearResources, *this, clearFlags, color);
        return;
    }
    // The pass opens now rather than at the first draw, so a clear with no draw after it still
    // reaches the targets.
    BeginMetalRenderPass(clearFlags, color, depth, stencil);
}

// Pairs with RestoreMetalStates. The program and parameter slots are emptied, so the code in
// between starts without programs, while the other states stay set. The braces fill the struct by
// position, so the list must follow the member order of SavedStates.
GfxDeviceMetal::SavedStates GfxDeviceMetal::SaveMetalStates()
{
    SavedStates saved{m_BlendState, m_RasterState, m_DepthState, m_StencilState, m_StencilRef, {}, {}};
    for (int stage = 0; stage < kShaderTypeCount; ++stage)
    {
        saved.programs[stage] = m_Programs[stage];
        saved.parameters[stage] = m_Parameters[stage];
        m_Programs[stage] = nullptr;
        m_Parameters[stage] = nullptr;
    }
    return saved;
}

void GfxDeviceMetal::RestoreMetalStates(const SavedStates& saved)
{
    // Programs and parameter blocks come back, but no parameter values are supplied with them.
    // Depth, stencil and raster states go through the ordinary setters, so one that is still the
    // same does not raise its dirty flag.
    const uint8_t* noValues[kShaderTypeCount] = {};
    SetShadersThreadable(saved.programs, saved.parameters, noValues);
    SetBlendState(saved.blend);
    SetDepthState(saved.depth);
    SetStencilState(saved.stencil, saved.stencilRef);
    SetRasterState(saved.raster);
}

// ---- frames -------------------------------------------------------------------------------

void GfxDeviceMetal::RefreshCommandBuffer()
{
    const MetalPlatformServices& services = GetMetalPlatformServices();
    MTLCommandQueue* queue =
        services.getMainDisplayCommandQueue != nullptr ? services.getMainDisplayCommandQueue() : nullptr;
    if (m_Commands.commandBuffer == nullptr)
        m_Commands.Begin(queue);
}

void GfxDeviceMetal::BeginFrame()
{
    const MetalPlatformServices& services = GetMetalPlatformServices();
    const int32_t frame = Process().frameCounter.load();
    // Several BeginFrame calls can share one frame number. Only the first of them starts the
    // platform's frame and copies in the display's surfaces; the later ones just make sure of a
    // command buffer.
    if (m_LastFrameSeen != frame)
    {
        if (services.startFrameRendering != nullptr)
            services.startFrameRendering();
        const RenderSurfaceHandle color =
            services.getMainDisplayColorSurface != nullptr ? services.getMainDisplayColorSurface() : nullptr;
        const RenderSurfaceHandle depth =
            services.getMainDisplayDepthSurface != nullptr ? services.getMainDisplayDepthSurface() : nullptr;
        if (color != nullptr)
            CopyRenderSurfaceDescription(m_BackBufferColor, GetRealRenderSurface(color));
        if (depth != nullptr)
            CopyRenderSurfaceDescription(m_BackBufferDepth, GetRealRenderSurface(depth));
        // The copy takes the back-buffer mark from the source as well, so it is set again here;
        // the viewport flip depends on it.
        m_BackBufferColor->backBuffer = 1;
        m_BackBufferDepth->backBuffer = 1;
        m_LastFrameSeen = frame;
    }
    m_InsideFrame = true;
    RefreshCommandBuffer();
}

// Ends the pass, lets the platform finish its frame, commits the command buffer without waiting
// and starts the next frame. The end-frame hook runs before the commit, so what it adds to the
// open command buffer still goes out with this frame.
void GfxDeviceMetal::PresentFrameNoArgs()
{
    EndMetalRenderPass();
    const MetalPlatformServices& services = GetMetalPlatformServices();
    if (services.reportFramePresent != nullptr)
    {
        const GfxDevice* device = GetUncheckedGfxDevice();
        services.reportFramePresent(device != nullptr ? device->GetFrameStats() : m_Stats);
    }
    InvalidateState();
    if (services.endFrameRendering != nullptr)
        services.endFrameRendering();
    if (m_Commands.commandBuffer != nullptr)
    {
        // The number is read before StartNewMetalFrame raises the counter and is captured by
        // value: the handler runs later on another thread, when the counter may have moved on.
        // Metal takes completion handlers only before the commit.
        const int32_t frame = Process().frameCounter.load();
        MTLCommandBuffer::addCompletedHandler(m_Commands.commandBuffer,
                                              [frame](MTLCommandBuffer*) { Process().completedFrame.store(frame); });
        m_Commands.Commit(false);
    }
    StartNewMetalFrame(services.getMainDisplayColorSurface != nullptr ? services.getMainDisplayColorSurface() : nullptr,
                       services.getMainDisplayDepthSurface != nullptr ? services.getMainDisplayDepthSurface()
                                                                      : nullptr);
}

void GfxDeviceMetal::StartNewMetalFrame(RenderSurfaceHandle color, RenderSurfaceHandle depth)
{
    Process().frameCounter.fetch_add(1);
    RefreshMetalFrameState(color, depth);
    m_Ring.Advance(m_Device);
}

void GfxDeviceMetal::RefreshMetalFrameState(RenderSurfaceHandle color, RenderSurfaceHandle depth)
{
    // Setting targets may end a pass and record mipmap work, so a command buffer is made sure of
    // first; one that is already open is kept.
    RefreshCommandBuffer();
    SetBackBufferColorDepthSurface(GetRealRenderSurface(color), GetRealRenderSurface(depth));
    m_BackBufferColor->loadAction = 1;
    m_BackBufferDepth->loadAction = 1;
    RenderSurfaceHandle colors[1] = {m_BackBufferColor};
    SetRenderTargetsFromSurfaces(*this, 1, colors, m_BackBufferDepth, 0, -1, 0, 0);
}

// ---- render surfaces ------------------------------------------------------------------------

namespace
{
// Render-texture format -> pixel format, linear and sRGB.
constexpr uint32_t kRenderTextureFormats[][2] = {
    {80, 81}, {0, 0},     {115, 115}, {0, 0},     {40, 40},   {42, 42}, {41, 41}, {70, 71},
    {90, 90}, {92, 92},   {0, 0},     {125, 125}, {105, 105}, {65, 65}, {55, 55}, {25, 25},
    {10, 11}, {123, 123}, {103, 103}, {53, 53},   {80, 81},   {0, 0},   {92, 92},
};

// A surface's texture as its description asks; null when it cannot be made.
MTLTexture* MakeSurfaceTexture(MTLDevice* device, const RenderSurfaceMetal& surface, uint32_t pixelFormat,
                               MTLTextureDescriptor** descriptorOut)
{
    using D = MTLTextureDescriptor;
    D* d = mtl::New<D>(GetMetalDescriptorClasses().textureDescriptor);
    D::setArrayLength(d, 1);
    D::setDepth(d, 1);
    switch (surface.dim)
    {
    case kTexDim3D:
        D::setTextureType(d, MTLTextureType3D);
        D::setDepth(d, static_cast<size_t>(std::max(surface.depth, 1)));
        break;
    case kTexDimCUBE:
        D::setTextureType(d, MTLTextureTypeCube);
        break;
    case kTexDim2DArray:
        D::setTextureType(d, MTLTextureType2DArray);
        D::setArrayLength(d, static_cast<size_t>(std::max(surface.depth, 1)));
        break;
    default:
        D::setTextureType(d, surface.samples >= 2 ? MTLTextureType2DMultisample : MTLTextureType2D);
        break;
    }
    D::setWidth(d, static_cast<size_t>(std::max(surface.width, 1)));
    D::setHeight(d, static_cast<size_t>(std::max(surface.height, 1)));
    D::setPixelFormat(d, pixelFormat);
    size_t levels = 1;
    // Counts one more level for each halving of the largest side: 256 gives 9 levels, and 100
    // gives 7 (100, 50, 25, 12, 6, 3, 1). Depth counts only for a volume, since for an array it is
    // the number of layers.
    if ((surface.flags & kMetalSurfaceMipmapped) != 0)
        for (int32_t size = std::max({surface.width, surface.height, surface.dim == kTexDim3D ? surface.depth : 1});
             size > 1; size >>= 1)
            ++levels;
    D::setMipmapLevelCount(d, levels);
    D::setSampleCount(d, static_cast<size_t>(std::clamp(surface.samples, 1, 4)));
    MTLTexture* texture = MTLDevice::newTextureWithDescriptor(device, d);
    *descriptorOut = d;
    return texture;
}
// The new texture (taken over) replaces the surface's; it is registered under
// the surface's texture id. The second texture is let go.
void AdoptSurfaceTexture(RenderSurfaceMetal& surface, MTLTexture* texture)
{
    // The surface takes over the caller's reference, so there is no retain. Callers create the
    // second texture after this call, because the previous one is dropped here.
    MTLObject::release(surface.texture);
    surface.texture = texture;
    MTLAssign<MTLTexture>(&surface.secondTexture, nullptr);
    if (texture != nullptr && surface.textureID != 0)
        RegisterMetalTexture(surface.textureID, texture, false);
}
} // namespace

bool GfxDeviceMetal::CreateColorRenderSurfacePlatform(RenderSurfaceHandle handle, int32_t colorFormat)
{
    RenderSurfaceMetal& surface = *AsMetalSurface(handle);
    if ((surface.flags & kMetalSurfaceNoStorage) != 0)
        return true;
    const bool srgb = (surface.flags & kMetalSurfaceSRGB) != 0;
    // The format picks the row and sRGB the column: format 0 gives 80 in linear and 81 in sRGB,
    // while format 2 gives 115 either way. A format outside the table gives 0.
    const uint32_t pixelFormat = colorFormat >= 0 && colorFormat < int32_t(std::size(kRenderTextureFormats))
                                     ? kRenderTextureFormats[colorFormat][srgb]
                                     : 0;
    MTLTextureDescriptor* descriptor = nullptr;
    MTLTexture* texture = MakeSurfaceTexture(m_Device, surface, pixelFormat, &descriptor);
    AdoptSurfaceTexture(surface, texture);
    if (surface.samples >= 2)
    {
        // The resolve texture has the same description but one sample and a plain 2D type. Render
        // passes write it when they end, and readbacks prefer it to the multisampled texture.
        MTLTextureDescriptor* single = MTLTextureDescriptor::copy(descriptor);
        MTLTextureDescriptor::setSampleCount(single, 1);
        MTLTextureDescriptor::setTextureType(single, MTLTextureType2D);
        surface.secondTexture = MTLDevice::newTextureWithDescriptor(m_Device, single);
        MTLObject::release(single);
    }
    MTLObject::release(descriptor);
    return true;
}

bool GfxDeviceMetal::CreateDepthRenderSurfacePlatform(RenderSurfaceHandle handle, int32_t depthFormat)
{
    RenderSurfaceMetal& surface = *AsMetalSurface(handle);
    if ((surface.flags & kMetalSurfaceNoStorage) != 0)
        return true;
    MTLTextureDescriptor* descriptor = nullptr;
    MTLTexture* texture = MakeSurfaceTexture(m_Device, surface,
                                             depthFormat != 0 ? uint32_t(MTLPixelFormatDepth32Float) : 0u, &descriptor);
    AdoptSurfaceTexture(surface, texture);
    // Depth format 2 adds a separate stencil texture with the same size and sample count, since
    // Metal needs the attachments of a pass to agree in sample count. Other formats leave the
    // second texture null, and the pass then gets no stencil attachment.
    if (depthFormat == 2)
    {
        MTLTextureDescriptor* stencil = MTLTextureDescriptor::copy(descriptor);
        MTLTextureDescriptor::setPixelFormat(stencil, MTLPixelFormatStencil8);
        surface.secondTexture = MTLDevice::newTextureWithDescriptor(m_Device, stencil);
        MTLObject::release(stencil);
    }
    MTLObject::release(descriptor);
    return true;
}

void GfxDeviceMetal::DestroyRenderSurfacePlatform(RenderSurfaceHandle handle)
{
    RenderSurfaceMetal& surface = *AsMetalSurface(handle);
    if (surface.textureID != 0)
        DeleteTexture(surface.textureID);
    MTLAssign<MTLTexture>(&surface.texture, nullptr);
    MTLAssign<MTLTexture>(&surface.secondTexture, nullptr);
}

void GfxDeviceMetal::CopyRenderSurfaceDescription(RenderSurfaceHandle destination, RenderSurfaceHandle source)
{
    if (destination == nullptr || source == nullptr || destination == source)
        return;
    // Behind the threaded client the main thread reads the back buffer's
    // size from these records (GetCurrentTargetWidth) while the render thread
    // copies the display's surfaces in at each frame start: the size is
    // written atomically, the other fields field by field around it.
    RenderSurface& to = *destination;
    const RenderSurface& from = *source;
    to.textureID = from.textureID;
    std::atomic_ref<int32_t>(to.width).store(from.width, std::memory_order_relaxed);
    std::atomic_ref<int32_t>(to.height).store(from.height, std::memory_order_relaxed);
    to.depth = from.depth;
    to.samples = from.samples;
    to.flags = from.flags;
    to.dim = from.dim;
    to.loadAction = from.loadAction;
    to.discardAfterUse = from.discardAfterUse;
    to.colorSurface = from.colorSurface;
    to.backBuffer = from.backBuffer;
    static_assert(sizeof(RenderSurface) == 32, "every field of the record is copied above");
    // The destination takes references of its own, so its textures stay alive when the source
    // record lets go of them.
    MTLAssign(&AsMetalSurface(destination)->texture, AsMetalSurface(source)->texture);
    MTLAssign(&AsMetalSurface(destination)->secondTexture, AsMetalSurface(source)->secondTexture);
}

void GfxDeviceMetal::ResolveColorSurface(RenderSurfaceHandle source, RenderSurfaceHandle destination)
{
    if (source == nullptr || destination == nullptr)
        return;
    RenderSurfaceMetal& target = *AsMetalSurface(destination);
    // No pixels are copied here. The render pass has already resolved into the source's second
    // texture, and the destination comes to share that texture. Its id is registered again so that
    // lookups find the new one.
    MTLAssign(&target.texture, AsMetalSurface(source)->secondTexture);
    if (target.textureID != 0)
        RegisterMetalTexture(target.textureID, target.texture, false);
}

// ---- readback -------------------------------------------------------------------------------

namespace
{
int32_t ReadbackFormatOf(uint32_t pixelFormat)
{
    switch (pixelFormat)
    {
    case MTLPixelFormatRGBA8Unorm:
    case MTLPixelFormatRGBA8Unorm_sRGB:
        return 4;
    case MTLPixelFormatRGBA16Float:
        return 17;
    case MTLPixelFormatRGBA32Float:
        return 20;
    default:
        return 14;
    }
}
} // namespace

// Makes the next pass on these targets load what is already there. It is called before a pass is
// broken off in the middle; otherwise a don't-care or clear action in the set would apply a second
// time and lose the earlier drawing. It covers colour target 0 and depth.
void GfxDeviceMetal::KeepTargetContents()
{
    RenderTargetSetup& set = Process().current;
    if (set.color[0] != nullptr)
        set.color[0]->loadAction = 0;
    if (set.depth != nullptr)
        set.depth->loadAction = 0;
    set.colorLoadAction[0] = 0;
    set.depthLoadAction = 0;
}

bool GfxDeviceMetal::ReadMetalPixels(RenderSurfaceHandle handle, int32_t x, int32_t y, int32_t width, int32_t height,
                                     MetalReadPixels& out)
{
    KeepTargetContents();
    // The encoder is ended directly rather than through EndMetalRenderPass, which would put the
    // back buffer in place of the current targets. Drawing can then go on with the same targets in
    // a new pass.
    if (Process().passOpen)
        m_Commands.EndEncoder();
    Process().passOpen = false;
    // The pixels are read on the CPU, so the GPU has to be done with what was recorded so far.
    // This blocks until then, even when the rectangle turns out to be invalid further down.
    m_Commands.Commit(true);
    RefreshCommandBuffer();
    const RenderSurfaceMetal* surface = AsMetalSurface(handle);
    // The second texture is the resolved image for colour but the stencil for depth, hence the
    // test of colorSurface.
    MTLTexture* source = surface == nullptr                                                ? nullptr
                         : surface->secondTexture != nullptr && surface->colorSurface != 0 ? surface->secondTexture
                                                                                           : surface->texture;
    // A rectangle outside the surface reads nothing.
    if (source == nullptr || width <= 0 || height <= 0 || x < 0 || y < 0 || x + width > surface->width ||
        y + height > surface->height)
        return false;
    out.format = ReadbackFormatOf(MTLTexture::pixelFormat(source));
    out.rowBytes = width * GetBytesFromTextureFormat(static_cast<TextureFormat>(out.format));
    out.pixels.assign(size_t(out.rowBytes) * size_t(height), 0);
    // The caller counts y from the bottom and Metal from the top: in a surface 600 high, y 0 with
    // height 100 starts at row 500. Rows arrive top first, which is why the screenshot and
    // readback code flips the image.
    MTLTexture::getBytes_bytesPerRow_fromRegion_mipmapLevel(
        source, out.pixels.data(), size_t(out.rowBytes),
        MTLRegion{{size_t(x), size_t(surface->height - y - height), 0}, {size_t(width), size_t(height), 1}}, 0);
    // The image is built on the bytes in out.pixels, so it is usable only as long as out keeps
    // that vector unchanged.
    out.image = ImageReference(width, height, out.rowBytes, static_cast<TextureFormat>(out.format), out.pixels.data());
    return true;
}

bool GfxDeviceMetal::CaptureScreenshot(int32_t x, int32_t y, int32_t width, int32_t height, uint8_t* rgba32)
{
    if (const auto bindScreen = GetMetalPlatformServices().setMainDisplayTargets)
        bindScreen();
    EndMetalRenderPass();
    MetalReadPixels read;
    // A null destination is tested first, so it costs no commit and no wait.
    const bool done = rgba32 != nullptr && ReadMetalPixels(m_BackBufferColor, x, y, width, height, read);
    if (done)
    {
        // Wraps the caller's memory, which must hold width times height times 4 bytes with no gap
        // between rows: 64 by 32 needs 8192. BlitImage then writes the pixels there.
        ImageReference destination(width, height, width * 4, static_cast<TextureFormat>(4), rgba32);
        read.image.FlipImageY();
        destination.BlitImage(read.image);
    }
    return done;
}

bool GfxDeviceMetal::ReadbackImage(ImageReference& image, int32_t x, int32_t y, int32_t width, int32_t height,
                                   int32_t destX, int32_t destY)
{
    MetalReadPixels read;
    const bool done = ReadMetalPixels(Process().current.color[0], x, y, width, height, read);
    if (done)
    {
        read.image.FlipImageY();
        image.BlitImageAt(destX, destY, read.image);
    }
    // The read ended the encoder, so the state set on it is gone, whether or not any pixels were
    // read.
    InvalidateState();
    return done;
}

// Copies part of the current colour target into the given surface's texture in the middle of a
// pass; without an open pass nothing happens. With equal pixel formats the GPU copies within the
// current command buffer. Otherwise the pixels go through the CPU, which costs a commit and a
// wait. The targets stay set, so the pass opened by the next draw loads them and goes on.
void GfxDeviceMetal::GrabIntoRenderTexture(RenderSurfaceHandle color, RenderSurfaceHandle, int32_t x, int32_t y,
                                           int32_t width, int32_t height)
{
    MetalProcessState& process = Process();
    if (!process.passOpen || m_Commands.renderEncoder == nullptr || color == nullptr)
        return;
    const RenderSurfaceMetal* current = AsMetalSurface(process.current.color[0]);
    MTLTexture* source = current == nullptr                                                ? nullptr
                         : current->secondTexture != nullptr && current->colorSurface != 0 ? current->secondTexture
                                                                                           : current->texture;
    MTLTexture* destination = AsMetalSurface(color)->texture;
    KeepTargetContents();
    if (source != nullptr && MTLTexture::pixelFormat(source) == MTLTexture::pixelFormat(destination))
    {
        m_Commands.EndEncoder();
        mtl::AutoreleasePool pool;
        MTLBlitCommandEncoder* blit = MTLCommandBuffer::blitCommandEncoder(m_Commands.commandBuffer);
        MTLBlitCommandEncoder::
            copyFromTexture_sourceSlice_sourceLevel_sourceOrigin_sourceSize_toTexture_destinationSlice_destinationLevel_destinationOrigin(
                blit, source, 0, 0, {size_t(std::max(x, 0)), size_t(std::max(y, 0)), 0},
                {size_t(std::max(width, 0)), size_t(std::max(height, 0)), 1}, destination, 0, 0, {0, 0, 0});
        MTLBlitCommandEncoder::endEncoding(blit);
    }
    else
    {
        MetalReadPixels read;
        if (ReadMetalPixels(process.current.color[0], x, y, width, height, read))
        {
            // The image is local; replaceRegion copies its bytes into the texture before it goes
            // away.
            Image converted(width, height, static_cast<TextureFormat>(17));
            converted.BlitImage(read.image);
            MTLTexture::replaceRegion_mipmapLevel_slice_withBytes_bytesPerRow_bytesPerImage(
                destination, MTLRegion{{0, 0, 0}, {size_t(width), size_t(height), 1}}, 0, 0, converted.GetImageData(),
                size_t(converted.GetRowBytes()), 0);
        }
    }
    process.passOpen = false;
    InvalidateState();
}

DynamicVBO* GfxDeviceMetal::CreateDynamicVBO()
{
    return KavelNew<GenericDynamicVBO>(kMemGfxDevice, *this, GenericDynamicVBO::kPackedBuffers, 0x400000u, 0x10000u);
}
