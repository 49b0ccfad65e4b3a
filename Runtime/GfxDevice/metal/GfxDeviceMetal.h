#pragma once

// The graphics device on Metal. It runs directly or behind the threaded
// client; either way one thread at a time calls it. Render passes stay open
// across draws and close only when the target set really changes, at
// present, or when the platform layer asks.

#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/metal/BuffersMetal.h"
#include "Runtime/GfxDevice/metal/ClearAndBlitMetal.h"
#include "Runtime/GfxDevice/metal/GpuProgramMetal.h"
#include "Runtime/GfxDevice/metal/PipelineMetal.h"

#include "Runtime/Textures/Image/Image.h"

#include <array>
#include <map>
#include <vector>

class MTLClass;
class MTLObject;
class MTLCommandBuffer;
class MTLCommandQueue;
class MTLDevice;
class MTLRenderCommandEncoder;
class MTLRenderPassDescriptor;
class MTLTexture;
class MTLBuffer;
class MTLDepthStencilState;
class MTLSamplerState;
class MTLRenderPipelineState;
struct RenderSurfaceMetal;

// The descriptor classes the device takes from the framework bundle.
struct MetalDescriptorClasses
{
    const MTLClass* depthStencilDescriptor = nullptr;
    const MTLClass* stencilDescriptor = nullptr;
    const MTLClass* renderPipelineDescriptor = nullptr;
    const MTLClass* renderPipelineColorAttachmentDescriptor = nullptr;
    const MTLClass* renderPassDescriptor = nullptr;
    const MTLClass* renderPassAttachmentDescriptor = nullptr;
    const MTLClass* renderPassColorAttachmentDescriptor = nullptr;
    const MTLClass* renderPassDepthAttachmentDescriptor = nullptr;
    const MTLClass* renderPassStencilAttachmentDescriptor = nullptr;
    const MTLClass* samplerDescriptor = nullptr;
    const MTLClass* vertexDescriptor = nullptr;
    const MTLClass* vertexAttributeDescriptor = nullptr;
    const MTLClass* vertexBufferLayoutDescriptor = nullptr;
    const MTLClass* textureDescriptor = nullptr;
};
// Looked up through the platform's bundle when a device is created.
const MetalDescriptorClasses& GetMetalDescriptorClasses();

// The current command buffer and encoders.
struct MetalCommandState
{
    MTLCommandBuffer* commandBuffer = nullptr;        // retained
    MTLCommandBuffer* lastCommitted = nullptr;        // retained until waited for
    MTLRenderCommandEncoder* renderEncoder = nullptr; // retained
    MTLObject* parallelEncoder = nullptr;             // never opened by this device
    bool parallel = false;

    void Begin(MTLCommandQueue* queue);
    // Commits (and with wait, waits for) the buffer and lets it go.
    void Commit(bool wait);
    // Waits for the last buffer committed without waiting, and lets it go.
    void WaitForCommitted();
    void OpenEncoder(const MTLRenderPassDescriptor* descriptor);
    void EndEncoder();
};

class GfxDeviceMetal final : public GfxThreadableDevice
{
public:
    explicit GfxDeviceMetal(MTLDevice* device);
    ~GfxDeviceMetal() override;

    void InvalidateState() override;
    void Clear(uint32_t clearFlags, const float color[4], float depth, int32_t stencil) override;
    void SetInvertProjection(bool invert) override;
    DeviceBlendState* CreateBlendState(const BlendStateDesc& state) override;
    DeviceDepthState* CreateDepthState(const DepthStateDesc& state) override;
    DeviceStencilState* CreateStencilState(const StencilStateDesc& state) override;
    DeviceRasterState* CreateRasterState(const RasterStateDesc& state) override;
    void SetBlendState(const DeviceBlendState* state) override { m_BlendState = state; }
    void SetRasterState(const DeviceRasterState* state) override;
    void SetDepthState(const DeviceDepthState* state) override;
    void SetStencilState(const DeviceStencilState* state, int32_t stencilRef) override;
    void SetSRGBWrite(bool enabled) override { m_SRGBWrite = enabled; }
    bool GetSRGBWrite() override { return m_SRGBWrite; }
    void SetBackfaceMode(bool backface) override;
    void SetForceCullMode(int32_t cullMode) override;
    void SetWireframe(bool wireframe) override;
    bool GetWireframe() const override { return m_Wireframe; }
    void SetInvertWinding(bool invert) override;
    void SetGlobalDepthBias(float bias, float slopeBias) override;
    void SetViewport(const RectInt& rect) override;
    RectInt GetViewport() const override { return m_GivenViewport; }
    void SetScissorRect(const RectInt& rect) override;
    void DisableScissor() override;
    bool IsScissorEnabled() const override { return false; }
    RectInt GetScissorRect() const override { return m_GivenScissor; }

    void SetRenderTargets(const RenderTargetSetup& setup) override;
    RenderSurfaceHandle GetActiveRenderColorSurface(int32_t index) const override;
    RenderSurfaceHandle GetActiveRenderDepthSurface() const override;
    int32_t GetActiveRenderTargetCount() const override;
    void DiscardContents(RenderSurfaceHandle& surface) override;
    void ResolveDepthIntoTexture(RenderSurfaceHandle, RenderSurfaceHandle) override {}
    void SetRenderSurfaceMode(RenderSurfaceHandle, int32_t, int32_t) override {}
    int32_t GetRenderSurfaceRecordSize(bool) const override { return 48; }
    bool CreateColorRenderSurfacePlatform(RenderSurfaceHandle surface, int32_t colorFormat) override;
    bool CreateDepthRenderSurfacePlatform(RenderSurfaceHandle surface, int32_t depthFormat) override;
    void DestroyRenderSurfacePlatform(RenderSurfaceHandle surface) override;
    void CopyRenderSurfaceDescription(RenderSurfaceHandle destination, RenderSurfaceHandle source) override;
    void ResolveColorSurface(RenderSurfaceHandle source, RenderSurfaceHandle destination) override;

    bool IsReadyToBeginFrame() override { return true; }
    void BeginFrame() override;
    void EndFrame() override { m_InsideFrame = false; }
    void PresentFrameNoArgs() override;
    bool IsValidState() override { return true; }
    // Waits for the GPU: a caller that goes on to free what the GPU's
    // completions touch (the player's cleanup) must not race them.
    void FinishRendering() override { m_Commands.WaitForCommitted(); }
    void ReloadResources() override {}
    uint64_t QueryZeroValue() override { return 0; }
    int32_t SetActiveDisplay(int32_t) override { return 0; }
    void* GetNativeDevice() override;

    bool Init(GLLevel) override { return false; }
    uint32_t GetCurrentFramebuffer() override { return 0; }
    void SetLineSmoothing(bool) override {}
    void OnDeviceCreated(bool) override {}
    uint64_t QueryExtraValue() const { return 0; }

    // Texture, program, draw and readback slots (their own Parts).
    void SetTextures(ShaderType stage, int32_t count, const GfxTextureBinding* textures) override;
    void SetTextureParams(TextureID texture, TextureDimension dimension, int32_t filterMode, int32_t wrapMode,
                          int32_t anisoLevel, bool hasMipMaps, int32_t colorSpace, float mipBias,
                          int32_t extraSamplerValue) override;
    void SetShaderPropertiesCopied(const ShaderPropertySheet& properties) override;
    void SetShadersThreadable(GpuProgram* const programs[kShaderTypeCount],
                              const GpuProgramParameters* const parameters[kShaderTypeCount],
                              const uint8_t* const parameterBuffers[kShaderTypeCount]) override;
    bool IsShaderActive(ShaderType stage) const override;
    void DestroySubProgram(Shadeform::SubProgram* subProgram) override;
    void DestroyGpuProgram(GpuProgram* program) override;
    void SetGpuProgramName(GpuProgram* program, const char* name) override;
    void UploadTexture2D(TextureID texture, TextureDimension dimension, const uint8_t* data, size_t dataSize,
                         int32_t width, int32_t height, int32_t format, int32_t mipCount, uint32_t uploadFlags,
                         int32_t uploadMode, int32_t colorSpace) override;
    void UploadTextureSubData2D(TextureID texture, const uint8_t* data, size_t dataSize, int32_t mipLevel, int32_t x,
                                int32_t y, int32_t width, int32_t height, int32_t format, int32_t colorSpace) override;
    void UploadTextureCube(TextureID texture, const uint8_t* data, size_t dataSize, size_t faceDataSize, int32_t size,
                           int32_t format, int32_t mipCount, uint32_t uploadFlags, int32_t colorSpace) override;
    void UploadTexture3D(TextureID texture, const uint8_t* data, size_t dataSize, int32_t width, int32_t height,
                         int32_t depth, int32_t format, int32_t mipCount, uint32_t uploadFlags) override;
    void DeleteTexture(TextureID texture) override;
    void UploadTexture2DArray(TextureID texture, const uint8_t* data, size_t elementSize, int32_t width, int32_t height,
                              int32_t elementCount, int32_t format, int32_t mipCount, uint32_t uploadFlags,
                              int32_t colorSpace) override;
    void RegisterNativeTexture(TextureID texture, intptr_t nativeTexture, TextureDimension dimension) override;
    void UnregisterNativeTexture(TextureID texture) override;
    void* GetNativeTexture(TextureID texture) override;
    void SetTextureName(TextureID texture, const char* name) override;
    void SetRenderSurfaceName(RenderSurfaceHandle surface, const char* name) override;
    // The sampler of an entry's key, shared by every texture with that key.
    MTLSamplerState* GetMetalSampler(const uint8_t key[8]);
    bool CaptureScreenshot(int32_t x, int32_t y, int32_t width, int32_t height, uint8_t* rgba32) override;
    bool ReadbackImage(ImageReference& image, int32_t x, int32_t y, int32_t width, int32_t height, int32_t destX,
                       int32_t destY) override;
    void GrabIntoRenderTexture(RenderSurfaceHandle color, RenderSurfaceHandle depth, int32_t x, int32_t y,
                               int32_t width, int32_t height) override;
    void BeforeDrawCall() override;
    void DrawBuffers(GfxBuffer* indexBuffer, const VertexStreamBinding* streams, int32_t streamCount,
                     const DrawRange* ranges, int32_t rangeCount, VertexDeclaration* declaration,
                     const ShaderChannelBindings& channels) override;
    // Built on first use; a pipeline that failed stays null.
    MTLRenderPipelineState* GetMetalPipelineState(const MetalPipelineKey& key);
    MTLDepthStencilState* GetMetalDepthStencilState(const MetalDepthStencilKey& key);
    // Drops the cached pipelines built with a program that goes away.
    void ForgetPipelinesOf(const GpuProgram* program);

    // Buffers and vertex declarations.
    IndexBuffer* CreateIndexBuffer() override;
    VertexBuffer* CreateVertexBuffer() override;
    void UpdateBuffer(GfxBuffer* buffer, int32_t usageMode, int32_t dataKind, size_t size, const void* data,
                      uint32_t flags) override;
    // Null, with an error, for a range beyond the buffer.
    void* BeginBufferWrite(GfxBuffer* buffer, size_t offset, size_t size) override;
    void EndBufferWrite(GfxBuffer* buffer, size_t bytesWritten) override;
    void DeleteBuffer(GfxBuffer* buffer) override;
    void SetBufferName(GfxBuffer* buffer, const char* name) override;
    VertexDeclaration* GetVertexDeclaration(const VertexChannelsDesc& channels) override;
    // Packed buffers of 4 MiB of vertices and 64 KiB of indices.
    DynamicVBO* CreateDynamicVBO() override;

    // --- For the platform layer and the Metal plug-in interface ---
    // Opens a pass on the current target set; the flags clear by load action.
    void BeginMetalRenderPass(uint32_t clearFlags, const float color[4], float depth, int32_t stencil);
    void EnsureMetalRenderPass();
    void EndMetalRenderPass();
    // After the platform layer (re)made the display's surfaces, and at present.
    void StartNewMetalFrame(RenderSurfaceHandle color, RenderSurfaceHandle depth);
    // After the display's buffers changed within a frame: a command buffer is
    // open and the pair is the back buffer and the current targets.
    void RefreshMetalFrameState(RenderSurfaceHandle color, RenderSurfaceHandle depth);
    // Installs the set without comparing it with the current one.
    void SetMetalRenderTargetsNow(const RenderTargetSetup& setup);
    MTLCommandBuffer* MetalCurrentCommandBuffer() const { return m_Commands.commandBuffer; }
    MTLRenderCommandEncoder* MetalCurrentRenderEncoder() const { return m_Commands.renderEncoder; }
    bool IsRenderPassOpen() const;
    MTLDevice* GetMetalDevice() const { return m_Device; }
    MTLBuffer* GetDefaultAttributeBuffer() const { return m_DefaultAttributes; }
    const RenderTargetSetup& GetCurrentRenderTargets() const;
    RectInt GetAppliedViewport() const;
    RectInt GetAppliedScissor() const;
    const MetalConstantBufferRing& GetConstantRing() const { return m_Ring; }
    // Ends the open render encoder without closing the pass.
    void EndMetalRenderEncoder() { m_Commands.EndEncoder(); }
    // The state handles and programs a built-in draw puts back afterwards.
    struct SavedStates
    {
        const DeviceBlendState* blend;
        const DeviceRasterState* raster;
        const DeviceDepthState* depth;
        const DeviceStencilState* stencil;
        int32_t stencilRef;
        GpuProgram* programs[kShaderTypeCount];
        const GpuProgramParameters* parameters[kShaderTypeCount];
    };
    // Saving also clears the current programs and parameters.
    SavedStates SaveMetalStates();
    void RestoreMetalStates(const SavedStates& saved);
    const MetalClearResources& GetClearResources() const { return m_ClearResources; }
    // What ReadMetalPixels read: the pixels and an image view of them.
    struct MetalReadPixels
    {
        std::vector<uint8_t> pixels;
        int32_t format = 0;
        int32_t rowBytes = 0;
        ImageReference image;
    };
    // Reads a rectangle (origin bottom-left) of a surface after the GPU
    // finished: the pass ends, the command buffer is committed and waited
    // for and a new one begun; the targets keep their contents for the next
    // pass. False for a rectangle outside the surface.
    bool ReadMetalPixels(RenderSurfaceHandle surface, int32_t x, int32_t y, int32_t width, int32_t height,
                         MetalReadPixels& out);

private:
    void RefreshCommandBuffer();
    // Writes a stage's value stream into the current constant block; with
    // the program's plan, by the plan while the stream follows it.
    void WriteMetalProgramValues(int32_t stage, const GpuProgramParameters& parameters, const uint8_t* values,
                                 MetalValuePlan* plan = nullptr);
    void ApplyRenderTargets(const RenderTargetSetup& setup);
    enum MetalUploadKind
    {
        kMetalUpload2D = 2,
        kMetalUpload3D = 3,
        kMetalUploadCube = 4,
        kMetalUpload2DArray = 5,
    };
    struct MetalUpload
    {
        MetalUploadKind kind;
        TextureID id;
        int32_t format;
        const uint8_t* data;
        size_t dataSize;
        size_t sliceBytes;
        int32_t width, height, depth; // depth: the layer count of an array
        int32_t mipCount;
        int32_t colorSpace;
    };
    void UploadMetalTexture(const MetalUpload& upload);
    // False when the id has no texture.
    bool BindMetalTexture(int32_t stage, int32_t textureIndex, int32_t samplerIndex, TextureID id);
    void RebindMetalTextures();
    // The current targets load what they hold at their next use.
    void KeepTargetContents();

    struct PipelineCache
    {
        std::map<MetalPipelineKey, MTLRenderPipelineState*> pipelines;       // retained, may be null
        std::map<MetalDepthStencilKey, MTLDepthStencilState*> depthStencils; // retained
        PipelineCache() = default;
        PipelineCache(const PipelineCache&) = delete;
        PipelineCache& operator=(const PipelineCache&) = delete;
        ~PipelineCache();
    };
    struct BoundVertexBuffer
    {
        const MTLBuffer* buffer = nullptr;
        size_t offset = 0;
    };

    MTLDevice* m_Device;            // retained
    MTLBuffer* m_DefaultAttributes; // four floats 1.0
    MetalCommandState m_Commands;
    // Equal descriptions share one handle: the address of the stored copy.
    std::map<std::array<uint8_t, sizeof(BlendStateDesc)>, DeviceBlendState> m_BlendStates;
    std::map<std::array<uint8_t, sizeof(DepthStateDesc)>, DeviceDepthState> m_DepthStates;
    std::map<std::array<uint8_t, sizeof(StencilStateDesc)>, DeviceStencilState> m_StencilStates;
    std::map<std::array<uint8_t, sizeof(RasterStateDesc)>, DeviceRasterState> m_RasterStates;
    const DeviceBlendState* m_BlendState = nullptr;
    const DeviceRasterState* m_RasterState = nullptr;
    const DeviceDepthState* m_DepthState = nullptr;
    const DeviceStencilState* m_StencilState = nullptr;
    int32_t m_StencilRef = -1;
    bool m_RasterDirty = true;
    bool m_DepthStencilDirty = true;
    bool m_TexturesDirty = true;
    RectInt m_GivenViewport{};
    RectInt m_GivenScissor{};
    int32_t m_LastFrameSeen = -1;
    bool m_InvertWinding = false;
    bool m_Wireframe = false;
    bool m_SRGBWrite = false;
    VertexDeclarationCacheMetal m_VertexDeclarations;
    MetalConstantBufferRing m_Ring;
    dynamic_array<uint8_t> m_OverrideValues{kMemGfxDevice};
    GpuProgram* m_Programs[kShaderTypeCount] = {};
    const GpuProgramParameters* m_Parameters[kShaderTypeCount] = {};
    PipelineCache m_Pipelines;
    // The last pipeline set on the current encoder and its vertex buffers
    // (indices 1-4); a new encoder forgets them.
    const MTLRenderPipelineState* m_LastPipeline = nullptr;
    BoundVertexBuffer m_BoundVertexBuffers[4];
    bool m_NewEncoder = true;
    struct SamplerCache
    {
        std::map<std::array<uint8_t, 8>, MTLSamplerState*> states; // retained
        SamplerCache() = default;
        SamplerCache(const SamplerCache&) = delete;
        SamplerCache& operator=(const SamplerCache&) = delete;
        ~SamplerCache();
    };
    static constexpr int32_t kMetalTextureUnits = 32;
    static constexpr TextureID kNoMetalTexture = static_cast<TextureID>(-1);
    SamplerCache m_Samplers;
    MetalClearResources m_ClearResources;
    // The id bound per stage and unit; bound again on a new encoder.
    TextureID m_BoundTextures[kShaderTypeCount][kMetalTextureUnits];
};

// The device factory for renderer 16: null when the platform has no Metal device.
GfxDevice* CreateGfxDeviceMetal();
// The real device (behind any threaded client) when it is the Metal device, else null.
GfxDeviceMetal* GetRealGfxDeviceMetal();

// The frame counter (incremented once per presented frame) and the number of
// the last frame whose command buffer completed.
int32_t GetMetalFrameCounter();
int32_t GetMetalCompletedFrame();
