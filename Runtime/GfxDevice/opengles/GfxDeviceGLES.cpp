#include "Runtime/GfxDevice/opengles/GfxDeviceGLES.h"

#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/GfxDevice/GenericDynamicVBO.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/opengles/DisplayBuffersGLES.h"
#include "Runtime/GfxDevice/opengles/GLContextRegistry.h"
#include "Runtime/GfxDevice/opengles/GLPlatformServices.h"
#include "Runtime/GfxDevice/opengles/GpuProgramGLSL.h"
#include "Runtime/GfxDevice/opengles/TextureEntriesGLES.h"
#include "Runtime/GfxDevice/opengles/TransformFeedbackSkinning.h"
#include "Runtime/Player/PlayerServices.h"
#include "Runtime/Shaders/GraphicsCaps.h"
#include "Runtime/Shaders/ShaderProgram.h"

#include <algorithm>

namespace
{
GfxDeviceGLES* g_Device = nullptr;

// GL capability indices of the state cache.
constexpr int32_t kCapScissor = 23;
constexpr int32_t kCapProgramPointSize = 26;
constexpr int32_t kMaxDrawStreams = 8;
// Stereo draw buffers; desktop names with no ES header definition.
constexpr uint32_t kGLBackLeft = 0x0402;
constexpr uint32_t kGLBackRight = 0x0403;

GfxDeviceRenderer RendererForLevel(int32_t level)
{
    if (level == kGLLevelES20)
        return kGfxRendererOpenGLES20;
    if (IsGLESLevel(level))
        return kGfxRendererOpenGLES3x;
    return kGfxRendererOpenGLCore;
}

bool HasNoPlatformObject(const RenderSurfaceGLES* surface)
{
    return surface != nullptr && (surface->flags & kSurfaceNoPlatformObject) != 0;
}
} // namespace

GfxDeviceGLES* GetGLESDevice()
{
    return g_Device;
}

GfxDeviceGLES::GfxDeviceGLES() : m_States(m_Api) {}

GfxDeviceGLES::~GfxDeviceGLES()
{
    // A device whose Init failed made no GL objects and has no context to return to.
    if (m_Contexts == nullptr)
        return;
    const GLPlatformServices& services = GetGLPlatformServices();
    if (services.makeMainGLContextCurrent != nullptr)
        services.makeMainGLContextCurrent();
    NotifyPluginsOfDeviceEvent(this, m_Renderer, kGfxDeviceEventShutdown);
    ReleaseImmediateAndDefaultBuffers();
    ReleaseComputeResources();
    m_ConstantBuffers.Clear();
    ReleaseSkinningPrograms(m_Api);
    ReleaseDynamicVBO();
    ReleaseDisplayBlitGLES();
    DataBufferPoolGLES::DestroyInstance();
    m_VertexDeclarations.Clear();
    if (GetGLCaps().hasSamplerObjects)
        for (uint32_t& sampler : m_Units.samplers)
            m_Api.DeleteSampler(sampler);
    m_Contexts.reset();
    if (services.releasePlatformBlitProgram != nullptr)
        services.releasePlatformBlitProgram();
    if (g_Device == this)
        g_Device = nullptr;
    if (GetCurrentGLApi() == &m_Api)
        SetCurrentGLApi(nullptr);
}

GfxDevice* CreateGfxDeviceGLES(GfxDeviceRenderer renderer)
{
    GLLevel level = kGLLevelNone;
    if (renderer == kGfxRendererOpenGLES20)
        level = kGLLevelES20;
    else if (renderer == kGfxRendererOpenGLCore)
        level = kGLLevelGL45;
    else if (renderer == kGfxRendererOpenGLES3x)
    {
        // The shell's API values 2-5 name levels 1-4.
        const GLPlatformServices& services = GetGLPlatformServices();
        const int32_t api = services.getSelectedRenderingAPI != nullptr ? services.getSelectedRenderingAPI() : 0;
        level = api >= 2 && api <= 5 ? GLLevel(api - 1) : kGLLevelES31AEP;
    }
    GfxDeviceGLES* device = KavelNew<GfxDeviceGLES>(kMemGfxDevice);
    if (!device->Init(level))
    {
        KavelDelete(device, kMemGfxDevice);
        return nullptr;
    }
    return device;
}

bool GfxDeviceGLES::Init(GLLevel level)
{
    const GLPlatformServices& services = GetGLPlatformServices();
    if (services.createMasterGLContext == nullptr || !services.createMasterGLContext(level == kGLLevelES20 ? 2 : 3))
        return false;
    g_Device = this;
    m_Renderer = RendererForLevel(level);
    GetGpuProgramCreationSlots().createGLSL = &CreateGlslGpuProgramGLES;

    m_Contexts = std::make_unique<GLContextRegistry>(*this);
    int32_t settled = level;
    InitGLApi(m_Api, m_Contexts.get(), settled);
    // Which GLSL program types load and run is decided by this level.
    SetGfxContextLevel(settled);
    SetActiveContext(reinterpret_cast<void*>(GLContextRegistry::kMainContext));

    m_Api.InsertDebugMessage("OPENGL LOG: GfxDeviceGLES::Init - CreateMasterGraphicsContext\n");
    const GraphicsCapsGL& gl = GetGLCaps();
    const uintptr_t handle = services.getCurrentGLContextHandle != nullptr ? services.getCurrentGLContextHandle() : 0;
    ConsolePrintf("OPENGL LOG: Creating OpenGL%s%d.%d graphics device ; Context level %s ; Context handle %d\n",
                  IsGLESLevel(level) ? " ES " : " ", gl.majorVersion, gl.minorVersion, GetGLLevelName(level),
                  static_cast<int32_t>(handle));

    m_RandomWriteHighest = -1;
    m_Barriers.Reset();
    InvalidateState();
    m_PreparesProgramParameters = true;
    m_GlobalDepthBias = 0.0f;
    m_GlobalSlopeDepthBias = 0.0f;
    NotifyPluginsOfDeviceEvent(this, m_Renderer, kGfxDeviceEventInitialize);
    return true;
}

void GfxDeviceGLES::ResetDeviceState()
{
    for (int32_t unit = 0; unit < kGLMaxTextureUnits; ++unit)
    {
        m_Units.names[unit] = kGLUnknownName;
        m_Units.samplerKinds[unit] = 4;
        m_Units.dimensions[unit] = 0;
    }
    m_Units.unitsUsed = 0;
    m_Units.activeUnit = -1;
    m_Api.ResetState(m_Contexts.get());
    m_ScissorEnabled = m_Api.IsEnabled(kCapScissor);
    m_States.Reset();
}

FramebufferCacheGLES& GfxDeviceGLES::GetFramebuffers()
{
    return m_Contexts->GetCurrent()->framebuffers;
}

const FramebufferCacheGLES& GfxDeviceGLES::GetFramebuffers() const
{
    return m_Contexts->GetCurrent()->framebuffers;
}

void GfxDeviceGLES::InvalidateState()
{
    GfxDevice::InvalidateState();
    m_MatrixDirtyBits = 7;
    ResetDeviceState();
    // The base forgot the back-face flag; GL's front face must follow.
    m_States.SetBackfaceMode(m_UserBackfaceMode);
    m_States.ApplyFrontFace();
    GetFramebuffers().Invalidate();
}

void GfxDeviceGLES::BeginPluginEvent()
{
    GetFramebuffers().PrepareRenderPass();
    // Errors the engine left must not be blamed on the plug-in.
    CheckGLError(m_Api, "OPENGL NATIVE PLUG-IN ERROR", __FILE__, __LINE__);
}

void GfxDeviceGLES::EndPluginEvent()
{
    CheckGLError(m_Api, "OPENGL NATIVE PLUG-IN ERROR", __FILE__, __LINE__);
    // The plug-in may have changed any GL state.
    InvalidateState();
}

int32_t GfxDeviceGLES::GetDeviceLevel() const
{
    return GetGLCaps().level;
}

void GfxDeviceGLES::BlendBarrier()
{
    const GraphicsCaps& caps = GetGraphicsCaps();
    if (caps.hasAdvancedBlendOps && !caps.hasCoherentAdvancedBlend && m_Api.glBlendBarrier != nullptr)
        m_Api.glBlendBarrier();
}

DeviceBlendState* GfxDeviceGLES::CreateBlendState(const BlendStateDesc& state)
{
    return const_cast<DeviceBlendStateGLES*>(m_States.CreateBlendState(state));
}

DeviceDepthState* GfxDeviceGLES::CreateDepthState(const DepthStateDesc& state)
{
    return const_cast<DeviceDepthStateGLES*>(m_States.CreateDepthState(state));
}

DeviceStencilState* GfxDeviceGLES::CreateStencilState(const StencilStateDesc& state)
{
    return const_cast<DeviceStencilStateGLES*>(m_States.CreateStencilState(state));
}

DeviceRasterState* GfxDeviceGLES::CreateRasterState(const RasterStateDesc& state)
{
    return const_cast<DeviceRasterStateGLES*>(m_States.CreateRasterState(state));
}

bool GfxDeviceGLES::PendingColorHasNoPlatformObject()
{
    const RenderTargetSetupGLES& setup = GetFramebuffers().GetPendingSetup();
    return setup.colorCount > 0 && HasNoPlatformObject(setup.color[0]);
}

bool GfxDeviceGLES::PendingDepthHasNoPlatformObject()
{
    return HasNoPlatformObject(GetFramebuffers().GetPendingSetup().depth);
}

void GfxDeviceGLES::SetBlendState(const DeviceBlendState* state)
{
    m_States.SetBlendState(static_cast<const DeviceBlendStateGLES*>(state), PendingColorHasNoPlatformObject());
}

void GfxDeviceGLES::SetDepthState(const DeviceDepthState* state)
{
    m_States.SetDepthState(static_cast<const DeviceDepthStateGLES*>(state), PendingDepthHasNoPlatformObject());
}

void GfxDeviceGLES::SetStencilState(const DeviceStencilState* state, int32_t stencilRef)
{
    m_States.SetStencilState(static_cast<const DeviceStencilStateGLES*>(state), stencilRef);
}

void GfxDeviceGLES::SetRasterState(const DeviceRasterState* state)
{
    m_States.SetRasterState(static_cast<const DeviceRasterStateGLES*>(state), m_GlobalDepthBias, m_GlobalSlopeDepthBias,
                            m_ForceCullMode);
}

void GfxDeviceGLES::SetBackfaceMode(bool backface)
{
    m_UserBackfaceMode = backface;
    m_States.SetBackfaceMode(backface);
}

void GfxDeviceGLES::SetInvertWinding(bool invert)
{
    m_States.SetInvertWinding(invert);
}

void GfxDeviceGLES::SetForceCullMode(int32_t cullMode)
{
    if (cullMode == m_ForceCullMode)
        return;
    m_ForceCullMode = cullMode;
    if (m_States.GetRequestedRasterState() != nullptr)
        SetRasterState(m_States.GetRequestedRasterState());
}

void GfxDeviceGLES::SetGlobalDepthBias(float bias, float slopeBias)
{
    GfxDevice::SetGlobalDepthBias(bias, slopeBias);
}

void GfxDeviceGLES::SetWorldMatrix(const Matrix4x4f& matrix)
{
    GfxDevice::SetWorldMatrix(matrix);
    m_MatrixDirtyBits |= 1;
}

void GfxDeviceGLES::SetViewMatrix(const Matrix4x4f& matrix)
{
    GfxDevice::SetViewMatrix(matrix);
    m_MatrixDirtyBits |= 3;
}

void GfxDeviceGLES::SetProjectionMatrix(const Matrix4x4f& matrix)
{
    GfxDevice::SetProjectionMatrix(matrix);
    m_MatrixDirtyBits |= 4;
}

void GfxDeviceGLES::SetViewport(const RectInt& rect)
{
    m_Viewport = rect;
    GetFramebuffers().SetViewport(rect.x, rect.y, rect.width, rect.height);
}

void GfxDeviceGLES::SetScissorRect(const RectInt& rect)
{
    if (!m_ScissorEnabled)
    {
        m_Api.Enable(kCapScissor);
        m_ScissorEnabled = true;
    }
    m_Scissor = rect;
    GetFramebuffers().SetScissor(rect.x, rect.y, rect.width, rect.height);
}

void GfxDeviceGLES::DisableScissor()
{
    if (m_ScissorEnabled)
    {
        m_Api.Disable(kCapScissor);
        m_ScissorEnabled = false;
    }
}

void GfxDeviceGLES::SetTextures(ShaderType, int32_t count, const GfxTextureBinding* textures)
{
    BindGLTextures(m_Api, m_Units, m_Barriers, count, textures);
}

void GfxDeviceGLES::SetTextureParams(TextureID texture, TextureDimension dimension, int32_t filterMode,
                                     int32_t wrapMode, int32_t anisoLevel, bool hasMipMaps, int32_t colorSpace,
                                     float mipBias, int32_t extraSamplerValue)
{
    SetGLTextureParams(m_Api, m_Units, texture, dimension, filterMode, wrapMode, anisoLevel, hasMipMaps, colorSpace,
                       mipBias, extraSamplerValue);
}

void GfxDeviceGLES::DestroySubProgram(Shadeform::SubProgram* subProgram)
{
    delete subProgram;
}

void GfxDeviceGLES::UpdateConstantBuffer(int32_t nameId, int32_t size, const void* data)
{
    m_ConstantBuffers.Add(static_cast<uint32_t>(nameId), size, data);
}

IndexBuffer* GfxDeviceGLES::CreateIndexBuffer()
{
    IndexBuffer* buffer = new IndexBufferGLES();
    AddBuffer(*buffer);
    return buffer;
}

VertexBuffer* GfxDeviceGLES::CreateVertexBuffer()
{
    VertexBuffer* buffer = new VertexBufferGLES();
    AddBuffer(*buffer);
    return buffer;
}

void GfxDeviceGLES::UpdateBuffer(GfxBuffer* buffer, int32_t usageMode, int32_t dataKind, size_t size, const void* data,
                                 uint32_t)
{
    if (buffer->GetKind() == kGfxBufferIndex)
        static_cast<IndexBufferGLES*>(buffer)->Update(usageMode, dataKind, size, data);
    else
        static_cast<VertexBufferGLES*>(buffer)->Update(usageMode, dataKind, size, data);
}

void* GfxDeviceGLES::BeginBufferWrite(GfxBuffer* buffer, size_t offset, size_t size)
{
    if (buffer->GetKind() == kGfxBufferIndex)
        return static_cast<IndexBufferGLES*>(buffer)->BeginWrite(offset, size);
    return static_cast<VertexBufferGLES*>(buffer)->BeginWrite(offset, size);
}

void GfxDeviceGLES::EndBufferWrite(GfxBuffer* buffer, size_t bytesWritten)
{
    if (buffer->GetKind() == kGfxBufferIndex)
        static_cast<IndexBufferGLES*>(buffer)->EndWrite(bytesWritten);
    else
        static_cast<VertexBufferGLES*>(buffer)->EndWrite(bytesWritten);
}

void GfxDeviceGLES::DeleteBuffer(GfxBuffer* buffer)
{
    if (buffer == nullptr)
        return;
    RemoveBuffer(*buffer);
    if (buffer->GetKind() == kGfxBufferIndex)
        delete static_cast<IndexBufferGLES*>(buffer);
    else
        delete static_cast<VertexBufferGLES*>(buffer);
}

DynamicVBO* GfxDeviceGLES::CreateDynamicVBO()
{
    return new GenericDynamicVBO(*this, GenericDynamicVBO::kBufferPerChunk, 0, 0);
}

VertexDeclaration* GfxDeviceGLES::GetVertexDeclaration(const VertexChannelsDesc& channels)
{
    return m_VertexDeclarations.GetVertexDeclaration(channels);
}

GpuSkinPoseBuffer* GfxDeviceGLES::CreateGpuSkinPoseBuffer()
{
    if (!GetGraphicsCaps().hasTransformFeedback)
        return nullptr;
    return ToGpuSkinPoseBuffer(new TransformFeedbackSkinPoseBuffer());
}

void GfxDeviceGLES::DeleteGpuSkinPoseBuffer(GpuSkinPoseBuffer* poseBuffer)
{
    delete ToGLES(poseBuffer);
}

void GfxDeviceGLES::UpdateSkinPoseBuffer(GpuSkinPoseBuffer* poseBuffer, const Matrix4x4f* bones, int32_t boneCount)
{
    if (poseBuffer != nullptr)
        ToGLES(poseBuffer)->Update(bones, boneCount);
}

void GfxDeviceGLES::SkinOnGpu(const GpuSkinningInfo& skinning)
{
    QueueSkinningJob(m_Api, m_MatrixDirtyBits, skinning);
    if (skinning.runNow)
        RunSkinningJobs(m_Api, m_MatrixDirtyBits, *this);
}

VertexStreamGLES GfxDeviceGLES::GetDefaultStream(int32_t index, int32_t vertexCount)
{
    uint32_t stride = 0;
    VertexBuffer* buffer = GetDefaultVertexBuffer(index, vertexCount, &stride);
    return VertexStreamGLES{GetGLBufferName(buffer), stride};
}

void GfxDeviceGLES::BeforeDrawCall()
{
    GetFramebuffers().PrepareRenderPass();
    if ((GetTransformDirtyFlags() & (kWorldChanged | kViewChanged)) != 0)
        GetWorldViewMatrix();
    UploadBuiltinMatrices();
    m_ConstantBuffers.UploadAndBind();
    if (GetGraphicsCaps().hasComputeShaders)
    {
        BindRandomWriteTargets();
        m_Barriers.FlushPending(m_Api);
    }
}

void GfxDeviceGLES::DrawBuffers(GfxBuffer* indexBuffer, const VertexStreamBinding* streams, int32_t streamCount,
                                const DrawRange* ranges, int32_t rangeCount, VertexDeclaration* declaration,
                                const ShaderChannelBindings& channels)
{
    if (declaration == nullptr)
        return;
    const VertexChannelsDesc& layout = ToGLES(declaration)->channels;
    VertexStreamGLES glStreams[kMaxDrawStreams] = {};
    streamCount = std::min<int32_t>(streamCount, kMaxDrawStreams);
    for (int32_t i = 0; i < streamCount; ++i)
        glStreams[i] = VertexStreamGLES{GetGLBufferName(streams[i].buffer), streams[i].stride};

    int32_t vertexWindow = 0;
    for (int32_t i = 0; i < rangeCount; ++i)
        vertexWindow = std::max(vertexWindow, ranges[i].vertexCount);
    // With base-vertex draws the offset goes to the draw and the input is set up once.
    const bool setUpOnce = GetGLCaps().hasDrawBaseVertex;
    if (setUpOnce)
        SetupVertexInputs(m_Api, channels, layout, glStreams, 0, streamCount, vertexWindow, *this);

    BeforeDrawCall();

    const uint32_t indexName = GetGLBufferName(indexBuffer);
    int32_t lastBaseVertex = -1;
    bool inputSetUp = false;
    GfxDeviceStats::DrawCounters& stats = m_Stats.draw;
    for (int32_t i = 0; i < rangeCount; ++i)
    {
        const DrawRange& range = ranges[i];
        if (!setUpOnce && (!inputSetUp || range.baseVertex != lastBaseVertex))
        {
            SetupVertexInputs(m_Api, channels, layout, glStreams, static_cast<uint32_t>(range.baseVertex), streamCount,
                              vertexWindow, *this);
            lastBaseVertex = range.baseVertex;
            inputSetUp = true;
        }
        // GL refuses such a draw without saying why; the draw still goes to GL.
        if (m_CurrentProgram != nullptr && m_CurrentProgram->HasStage(kShaderGeometry) &&
            range.topology != m_CurrentProgram->GetGeometryInputTopology())
            LogMessageOnce("The given primitive topology does not match with the topology expected by the geometry "
                           "shader",
                           kLogModeError);
        // ES takes the point size from the program always and refuses the
        // capability itself (GL_INVALID_ENUM); only a desktop context needs it.
        const bool points =
            range.topology == kPrimitivePoints && GetGLCaps().enableProgramPointSize && !GetGLCaps().isGLES;
        if (points)
            m_Api.Enable(kCapProgramPointSize);
        if (indexBuffer != nullptr)
        {
            m_Api.BindElementArrayBuffer(indexName);
            m_Api.DrawElements(range.topology, static_cast<uint64_t>(range.firstIndexByte), range.indexCount,
                               setUpOnce ? range.baseVertex : 0, range.instanceCount);
        }
        else
            m_Api.DrawArrays(range.topology, range.firstVertex, range.vertexCount, range.instanceCount);
        if (points)
            m_Api.Disable(kCapProgramPointSize);

        const int32_t instances = std::max(range.instanceCount, 1);
        const int32_t primitives = GetPrimitiveCount(indexBuffer != nullptr ? range.indexCount : range.vertexCount,
                                                     static_cast<GfxPrimitiveType>(range.topology));
        if (i == 0)
            ++stats.drawCalls;
        stats.triangles += primitives * instances;
        stats.vertices += range.vertexCount * instances;
    }

    if (indexBuffer != nullptr)
        static_cast<IndexBufferGLES*>(indexBuffer)->RecordUse();
    m_ConstantBuffers.RecordUse();
    for (int32_t i = 0; i < streamCount; ++i)
        if (streams[i].buffer != nullptr)
            static_cast<VertexBufferGLES*>(streams[i].buffer)->RecordUse();
}

void GfxDeviceGLES::Clear(uint32_t clearFlags, const float color[4], float depth, int32_t stencil)
{
    GetFramebuffers().Clear(clearFlags, color, depth, stencil);
}

void GfxDeviceGLES::ClearBound(uint32_t flags, const float color[4], float depth, int32_t stencil)
{
    ClearWithStates(flags, color, depth, stencil);
}

void GfxDeviceGLES::ClearWithStates(uint32_t flags, const float color[4], float depth, int32_t stencil)
{
    const uint32_t mask =
        m_States.AllowClear(flags, PendingColorHasNoPlatformObject(), PendingDepthHasNoPlatformObject());
    m_Api.Clear(mask, color, false, stencil, depth);
}

void GfxDeviceGLES::GenerateQueuedMips()
{
    m_MipQueue.Process(m_Api, *this);
}

uint32_t GfxDeviceGLES::GetTextureName(TextureID texture)
{
    const GLTextureEntry* entry = FindGLTextureEntry(texture);
    return entry != nullptr ? entry->name : 0;
}

void GfxDeviceGLES::BeginFrame()
{
    m_InsideFrame = true;
    // The display's don't-care loads go on the default target's records,
    // which the frame's first pass on the display consumes. The back-buffer
    // records handed to callers are copies of them: marked too, they would
    // keep the don't-care past that pass and drop what the frame drew there
    // at the first switch back from a texture.
    GetFramebuffers().SetRenderTargetsByIndex(0, true);
}

void GfxDeviceGLES::EndFrame()
{
    GetFramebuffers().DiscardDefaultDepth();
    DataBufferPoolGLES::Get().AdvanceFrame();
    m_InsideFrame = false;
}

void GfxDeviceGLES::PresentFrameNoArgs()
{
    const GLPlatformServices& services = GetGLPlatformServices();
    if (services.presentGLFrame != nullptr)
        services.presentGLFrame();
}

bool GfxDeviceGLES::HandleInvalidState()
{
    // A context on this platform is never lost, so nothing is rebuilt.
    InvalidateState();
    return true;
}

void GfxDeviceGLES::FlushRendering()
{
    m_Api.Submit(0);
}

void GfxDeviceGLES::FinishRendering()
{
    m_Api.Submit(1);
}

void GfxDeviceGLES::AcquireThreadOwnership()
{
    const GLPlatformServices& services = GetGLPlatformServices();
    if (services.makeMainGLContextCurrent != nullptr)
        services.makeMainGLContextCurrent();
}

void GfxDeviceGLES::ReleaseThreadOwnership()
{
    m_Api.Submit(0);
    const GLPlatformServices& services = GetGLPlatformServices();
    if (services.clearCurrentGLContext != nullptr)
        services.clearCurrentGLContext();
}

void GfxDeviceGLES::SetActiveContext(void* context)
{
    GLContextData& data = m_Contexts->MakeCurrent(m_Api, reinterpret_cast<uintptr_t>(context));
    const GLPlatformServices& services = GetGLPlatformServices();
    // Without a window the display is a framebuffer object the platform made.
    if (data.framebuffers.GetDefaultFramebuffer() == 0 && services.getDisplayFramebuffer != nullptr)
        data.framebuffers.SetDefaultFramebuffer(services.getDisplayFramebuffer());
    ResetDeviceState();
    GenerateQueuedMips();
    data.framebuffers.OnContextCurrent();
    // The back buffer is this context's default framebuffer: a target set to
    // the back-buffer surfaces must resolve to it, not to a framebuffer
    // without attachments, and cameras on it take the display's size.
    const RenderTargetSetupGLES& display = data.framebuffers.GetDefaultSetup();
    RenderSurfaceGLES color = *display.color[0], depth = *display.depth;
    if (services.getDisplaySize != nullptr)
        services.getDisplaySize(color.width, color.height);
    depth.width = color.width;
    depth.height = color.height;
    GfxDevice::SetBackBufferColorDepthSurface(&color, &depth);
}

uint32_t GfxDeviceGLES::GetCurrentFramebuffer()
{
    // The cache keeps no framebuffer for this query; the bound one is its own business.
    return 0;
}

void GfxDeviceGLES::SetLineSmoothing(bool)
{
    // The capability record has no line-smoothing flag on any GL level this device runs.
}

int32_t GfxDeviceGLES::GetDefaultRenderTextureFormat()
{
    return GetGLCaps().backBufferRenderTextureFormat;
}

int32_t GfxDeviceGLES::GetDefaultHDRRenderTextureFormat()
{
    constexpr int32_t kHalfFormat = 2;
    return GetGraphicsCaps().renderTextureFormatSupported[kHalfFormat] ? kHalfFormat : GetDefaultRenderTextureFormat();
}

void GfxDeviceGLES::SetStereoTarget(int32_t eye)
{
    const uint32_t buffer = eye == 1 ? kGLBackRight : kGLBackLeft;
    m_Api.DrawBuffers(1, &buffer);
}
