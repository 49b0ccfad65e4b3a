#pragma once

#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/opengles/BuffersGLES.h"
#include "Runtime/GfxDevice/opengles/ComputeBuffersGLES.h"
#include "Runtime/GfxDevice/opengles/DataBufferGLES.h"
#include "Runtime/GfxDevice/opengles/FramebufferCacheGLES.h"
#include "Runtime/GfxDevice/opengles/GLApi.h"
#include "Runtime/GfxDevice/opengles/MemoryBarriersGLES.h"
#include "Runtime/GfxDevice/opengles/MipGenerationQueueGLES.h"
#include "Runtime/GfxDevice/opengles/RenderStatesGLES.h"
#include "Runtime/GfxDevice/opengles/VertexInputGLES.h"

#include <memory>

class GLContextRegistry;
struct GLTextureEntry;
class GlslGpuProgramGLES;

// The graphics device on OpenGL ES 2.0, ES 3.x and desktop core contexts.
// All GL work happens on the one thread that owns the device; ownership
// moves with AcquireThreadOwnership and ReleaseThreadOwnership, which make
// the main context current there or not current.
class GfxDeviceGLES : public GfxThreadableDevice, public FramebufferDeviceGLES, public DefaultVertexStreamsGLES
{
public:
    GfxDeviceGLES();
    // Tears down on the main context, in the reverse order of what Init built.
    ~GfxDeviceGLES() override;

    // Makes the main context of the level's ES version current, sets up the
    // GL layer on it and resets every state. False when no context can be made.
    bool Init(GLLevel level) override;

    void InvalidateState() override;
    void BeginPluginEvent() override;
    void EndPluginEvent() override;
    int32_t GetDeviceLevel() const override;
    void Clear(uint32_t clearFlags, const float color[4], float depth, int32_t stencil) override;
    void SetInvertProjection(bool) override {}
    void BlendBarrier() override;
    DeviceBlendState* CreateBlendState(const BlendStateDesc& state) override;
    DeviceDepthState* CreateDepthState(const DepthStateDesc& state) override;
    DeviceStencilState* CreateStencilState(const StencilStateDesc& state) override;
    DeviceRasterState* CreateRasterState(const RasterStateDesc& state) override;
    void SetBlendState(const DeviceBlendState* state) override;
    void SetRasterState(const DeviceRasterState* state) override;
    void SetDepthState(const DeviceDepthState* state) override;
    void SetStencilState(const DeviceStencilState* state, int32_t stencilRef) override;
    // Only remembered: this device never switches framebuffer sRGB conversion.
    void SetSRGBWrite(bool enabled) override { m_SRGBWrite = enabled; }
    bool GetSRGBWrite() override { return false; }
    void SetBackfaceMode(bool backface) override;
    void SetForceCullMode(int32_t cullMode) override;
    void SetWireframe(bool) override {}
    bool GetWireframe() const override { return false; }
    void SetWorldMatrix(const Matrix4x4f& matrix) override;
    void SetViewMatrix(const Matrix4x4f& matrix) override;
    void SetProjectionMatrix(const Matrix4x4f& matrix) override;
    void SetInvertWinding(bool invert) override;
    void SetViewport(const RectInt& rect) override;
    RectInt GetViewport() const override { return m_Viewport; }
    void SetScissorRect(const RectInt& rect) override;
    void DisableScissor() override;
    bool IsScissorEnabled() const override { return m_ScissorEnabled; }
    RectInt GetScissorRect() const override { return m_Scissor; }
    void SetTextures(ShaderType stage, int32_t count, const GfxTextureBinding* textures) override;
    void SetTextureParams(TextureID texture, TextureDimension dimension, int32_t filterMode, int32_t wrapMode,
                          int32_t anisoLevel, bool hasMipMaps, int32_t colorSpace, float mipBias,
                          int32_t extraSamplerValue) override;
    void DestroySubProgram(Shadeform::SubProgram* subProgram) override;
    void UpdateConstantBuffer(int32_t nameId, int32_t size, const void* data) override;
    IndexBuffer* CreateIndexBuffer() override;
    VertexBuffer* CreateVertexBuffer() override;
    void UpdateBuffer(GfxBuffer* buffer, int32_t usageMode, int32_t dataKind, size_t size, const void* data,
                      uint32_t flags) override;
    void* BeginBufferWrite(GfxBuffer* buffer, size_t offset, size_t size) override;
    void EndBufferWrite(GfxBuffer* buffer, size_t bytesWritten) override;
    void DeleteBuffer(GfxBuffer* buffer) override;
    VertexDeclaration* GetVertexDeclaration(const VertexChannelsDesc& channels) override;
    // Null when the GPU cannot skin through transform feedback.
    GpuSkinPoseBuffer* CreateGpuSkinPoseBuffer() override;
    void DeleteGpuSkinPoseBuffer(GpuSkinPoseBuffer* poseBuffer) override;
    void UpdateSkinPoseBuffer(GpuSkinPoseBuffer* poseBuffer, const Matrix4x4f* bones, int32_t boneCount) override;
    // Queues the skinning; a failed program build leaves the destination as it was.
    void SkinOnGpu(const GpuSkinningInfo& skinning) override;
    void DrawBuffers(GfxBuffer* indexBuffer, const VertexStreamBinding* streams, int32_t streamCount,
                     const DrawRange* ranges, int32_t rangeCount, VertexDeclaration* declaration,
                     const ShaderChannelBindings& channels) override;
    void SetRenderTargets(const RenderTargetSetup& setup) override;
    RenderSurfaceHandle GetActiveRenderColorSurface(int32_t index) const override;
    RenderSurfaceHandle GetActiveRenderDepthSurface() const override;
    int32_t GetActiveRenderTargetCount() const override;
    void DestroyRenderSurfacePlatform(RenderSurfaceHandle surface) override;
    void SetBackBufferColorDepthSurface(RenderSurfaceHandle color, RenderSurfaceHandle depth) override;
    void DiscardContents(RenderSurfaceHandle& surface) override;
    bool CaptureScreenshot(int32_t x, int32_t y, int32_t width, int32_t height, uint8_t* rgba32) override;
    void DeleteTexture(TextureID texture) override;
    void RegisterNativeTexture(TextureID texture, intptr_t nativeTexture, TextureDimension dimension) override;
    void UnregisterNativeTexture(TextureID texture) override;
    void* GetNativeTexture(TextureID texture) override;
    void SetTextureName(TextureID texture, const char* name) override;
    void SetRenderSurfaceName(RenderSurfaceHandle surface, const char* name) override;
    void SetBufferName(GfxBuffer* buffer, const char* name) override;
    void CopyTexture(TextureID source, TextureID destination) override;
    void CopyTextureElement(TextureID source, int32_t sourceElement, int32_t sourceMip, int32_t sourceFourth,
                            TextureID destination, int32_t destinationElement, int32_t destinationMip,
                            int32_t destinationEighth) override;
    void CopyTextureRegion(TextureID source, int32_t sourceElement, int32_t sourceMip, int32_t sourceFourth,
                           int32_t sourceX, int32_t sourceY, int32_t width, int32_t height, TextureID destination,
                           int32_t destinationElement, int32_t destinationMip, int32_t destinationTwelfth,
                           int32_t destinationX, int32_t destinationY) override;
    int32_t GetRenderSurfaceRecordSize(bool) const override { return 56; }
    void SetRenderSurfaceMode(RenderSurfaceHandle, int32_t, int32_t) override {}
    bool IsReadyToBeginFrame() override { return true; }
    void BeginFrame() override;
    void EndFrame() override;
    void PresentFrameNoArgs() override;
    bool IsValidState() override { return true; }
    bool HandleInvalidState() override;
    void FlushRendering() override;
    void FinishRendering() override;
    void AcquireThreadOwnership() override;
    void ReleaseThreadOwnership() override;
    void BeforeDrawCall() override;
    void SetActiveContext(void* context) override;
    void SetGlobalDepthBias(float bias, float slopeBias) override;
    void ReloadResources() override {}
    // One buffer per chunk, sized exactly.
    DynamicVBO* CreateDynamicVBO() override;
    int32_t GetDefaultRenderTextureFormat() override;
    int32_t GetDefaultHDRRenderTextureFormat() override;
    uint64_t QueryZeroValue() override { return 0; }
    int32_t SetActiveDisplay(int32_t) override { return 0; }
    void SetStereoTarget(int32_t eye) override;

    void OnDeviceCreated(bool) override {}
    uint32_t GetCurrentFramebuffer() override;
    void SetLineSmoothing(bool enabled) override;

    // Render surfaces: storage, aliases, resolves, grab and readback.
    bool CreateColorRenderSurfacePlatform(RenderSurfaceHandle surface, int32_t colorFormat) override;
    bool CreateDepthRenderSurfacePlatform(RenderSurfaceHandle surface, int32_t depthFormat) override;
    void AliasRenderSurfacePlatform(RenderSurfaceHandle surface, TextureID sourceTexture) override;
    void ResolveColorSurface(RenderSurfaceHandle source, RenderSurfaceHandle destination) override;
    void ResolveDepthIntoTexture(RenderSurfaceHandle color, RenderSurfaceHandle depth) override;
    void GrabIntoRenderTexture(RenderSurfaceHandle color, RenderSurfaceHandle depth, int32_t x, int32_t y,
                               int32_t width, int32_t height) override;
    bool ReadbackImage(ImageReference& image, int32_t x, int32_t y, int32_t width, int32_t height, int32_t destX,
                       int32_t destY) override;
    // The format a surface renders in: the back buffer's for back-buffer surfaces.
    GLFormat GetSurfaceGLFormat(const RenderSurfaceGLES& surface) const;
    // Texture uploads, format fallback and sparse textures.
    void UploadTexture2D(TextureID texture, TextureDimension dimension, const uint8_t* data, size_t dataSize,
                         int32_t width, int32_t height, int32_t format, int32_t mipCount, uint32_t uploadFlags,
                         int32_t uploadMode, int32_t colorSpace) override;
    void UploadTextureSubData2D(TextureID texture, const uint8_t* data, size_t dataSize, int32_t mipLevel, int32_t x,
                                int32_t y, int32_t width, int32_t height, int32_t format, int32_t colorSpace) override;
    void UploadTextureCube(TextureID texture, const uint8_t* data, size_t dataSize, size_t faceDataSize, int32_t size,
                           int32_t format, int32_t mipCount, uint32_t uploadFlags, int32_t colorSpace) override;
    void UploadTexture3D(TextureID texture, const uint8_t* data, size_t dataSize, int32_t width, int32_t height,
                         int32_t depth, int32_t format, int32_t mipCount, uint32_t uploadFlags) override;
    void UploadTexture2DArray(TextureID texture, const uint8_t* data, size_t elementSize, int32_t width, int32_t height,
                              int32_t elementCount, int32_t format, int32_t mipCount, uint32_t uploadFlags,
                              int32_t colorSpace) override;
    SparseTileSize CreateSparseTexture(TextureID texture, int32_t width, int32_t height, int32_t format,
                                       int32_t mipCount, int32_t colorSpace) override;
    void UploadSparseTextureTile(TextureID texture, int32_t tileX, int32_t tileY, int32_t mip, const uint8_t* data,
                                 size_t dataSize, int32_t rowPitch) override;
    // The entry an upload writes, with a GL name; null for reserved ids.
    GLTextureEntry* PrepareUploadEntry(TextureID texture, int32_t dimension);

    // FramebufferDeviceGLES
    uint32_t GetTextureName(TextureID texture) override;
    void ClearBound(uint32_t flags, const float color[4], float depth, int32_t stencil) override;
    void QueueMipGeneration(RenderSurfaceGLES* surface) override { m_MipQueue.Add(surface); }
    void GenerateQueuedMips() override;
    void ForgetSurface(RenderSurfaceGLES* surface) override { m_MipQueue.Forget(surface); }
    void DestroySurfaceObjects(RenderSurfaceGLES* surface) override;

    // DefaultVertexStreamsGLES
    VertexStreamGLES GetDefaultStream(int32_t index, int32_t vertexCount) override;

    GLApi& GetApi() { return m_Api; }
    // The current context's framebuffer cache.
    FramebufferCacheGLES& GetFramebuffers();
    const FramebufferCacheGLES& GetFramebuffers() const;
    GLContextRegistry* GetContexts() const { return m_Contexts.get(); }
    MemoryBarriersGLES& GetBarriers() { return m_Barriers; }
    GLUnitTextureState& GetUnitTextures() { return m_Units; }
    RenderStatesGLES& GetRenderStates() { return m_States; }
    uint32_t& GetMatrixDirtyBits() { return m_MatrixDirtyBits; }

    // Compute (GfxDeviceGLESCompute.cpp); does nothing on levels without compute shaders.
    void SetComputeBufferData(ComputeBufferID id, const void* data, size_t size) override;
    void GetComputeBufferData(ComputeBufferID id, void* destination, size_t size) override;
    void SetComputeBufferCounterValue(ComputeBufferID id, uint32_t value) override;
    void CopyComputeBufferCount(ComputeBufferID source, ComputeBufferID destination,
                                uint32_t destinationOffset) override;
    void SetRandomWriteTargetTexture(int32_t index, TextureID texture) override;
    void SetRandomWriteTargetBuffer(int32_t index, ComputeBufferID buffer) override;
    void ClearRandomWriteTargets() override;
    bool HasRandomWriteTargets() const override { return m_RandomWriteHighest != -1; }
    ComputeProgramHandle CreateComputeProgram(const uint8_t* source, size_t length) override;
    void DestroyComputeProgram(ComputeProgramHandle& program) override;
    void ResolveComputeProgramResources(ComputeProgramHandle program, ComputeProgramLayout& layout,
                                        ComputeConstantBufferInfo* constantBuffers, ComputeResources* resources,
                                        uint32_t flags) override;
    void CreateConstantBuffers(int32_t count, const uint32_t* sizes, ComputeBufferID* idsOut) override;
    void DestroyConstantBuffers(int32_t count, ComputeBufferID* ids) override;
    void CreateComputeBuffer(ComputeBufferID id, size_t count, size_t stride, uint32_t flags) override;
    void DestroyComputeBuffer(ComputeBufferID id) override;
    void SetComputeUniform(ComputeProgramHandle program, const ComputeUniformInfo& uniform, size_t byteSize,
                           const void* data) override;
    void UpdateComputeConstantBuffers(int32_t count, ComputeBufferID* constantBuffers, uint32_t dirtyMask,
                                      uint64_t dataSize, const uint8_t* data, const uint32_t* sizes,
                                      const uint32_t* offsets, const int32_t* bindPoints) override;
    void UpdateComputeResources(const ComputeResources& resources) override;
    void DispatchComputeProgram(ComputeProgramHandle program, uint32_t groupsX, uint32_t groupsY,
                                uint32_t groupsZ) override;
    void DispatchComputeProgramIndirect(ComputeProgramHandle program, ComputeBufferID arguments,
                                        uint32_t argumentsOffset) override;
    void DrawNullGeometry(GfxPrimitiveType topology, int32_t vertexCount, int32_t instanceCount) override;
    void DrawNullGeometryIndirect(GfxPrimitiveType topology, ComputeBufferID arguments,
                                  uint32_t argumentsOffset) override;
    // Binds a compute buffer's storage (unless the binding is kNoStorageBinding) and,
    // with a counter, moves its count into the shared atomic-counter buffer.
    void BindComputeBuffer(ComputeBufferID id, int32_t storageBinding, int32_t counterBinding, int32_t counterOffset,
                           bool stampUse, bool stampWrite);
    // Binds a texture for shader writes on an image unit.
    void BindComputeImage(TextureID texture, int32_t unit);
    const ComputeStateGLES& GetComputeState() const { return m_Compute; }
    static constexpr int32_t kNoStorageBinding = 0x7FFFFFFF;

protected:
    // The device side of a state reset: texture units unknown, then GL's
    // own reset and the states that match it.
    void ResetDeviceState();
    // Clears with states that let the clear through, and leaves them so.
    void ClearWithStates(uint32_t flags, const float color[4], float depth, int32_t stencil);
    bool PendingColorHasNoPlatformObject();
    bool PendingDepthHasNoPlatformObject();

    std::unique_ptr<GLContextRegistry> m_Contexts;
    GLApi m_Api;
    ConstantBufferSetGLES m_ConstantBuffers;
    RenderStatesGLES m_States;
    VertexDeclarationCacheGLES m_VertexDeclarations;
    MipGenerationQueueGLES m_MipQueue;

    uint32_t m_MatrixDirtyBits = 7;
    GLUnitTextureState m_Units;
    MemoryBarriersGLES m_Barriers;
    RectInt m_Viewport{0, 0, 0, 0};
    RectInt m_Scissor{0, 0, 0, 0};
    bool m_ScissorEnabled = false;
    bool m_SRGBWrite = false;
    int32_t m_RandomWriteHighest = -1;
    ComputeStateGLES m_Compute;
    // A slot holds a texture or a buffer; the other kind is cleared.
    void SetRandomWriteSlot(int32_t index, TextureID texture, ComputeBufferID buffer);
    // Binds the random-write slots before a draw.
    void BindRandomWriteTargets();
    // Returns every compute buffer to the pool; the device is going.
    void ReleaseComputeResources();

    // GLSL programs
public:
    void SetShadersThreadable(GpuProgram* const programs[kShaderTypeCount],
                              const GpuProgramParameters* const parameters[kShaderTypeCount],
                              const uint8_t* const parameterBuffers[kShaderTypeCount]) override;
    void SetShaderPropertiesCopied(const ShaderPropertySheet& properties) override;
    bool IsShaderActive(ShaderType stage) const override;
    void DestroyGpuProgram(GpuProgram* program) override;
    ConstantBufferSetGLES& GetConstantBuffers() { return m_ConstantBuffers; }
    GlslGpuProgramGLES* GetCurrentProgram() const { return m_CurrentProgram; }

protected:
    // Sends the per-object matrices the current program uses and that changed.
    void UploadBuiltinMatrices();
    void ClearCurrentProgram();
    GlslGpuProgramGLES* m_CurrentProgram = nullptr;
    const GpuProgramParameters* m_CurrentParameters = nullptr;
    dynamic_array<uint8_t> m_OverrideValues{kMemDynamicArray};
};

// The process's GL device while one is initialised; null otherwise.
GfxDeviceGLES* GetGLESDevice();

// The OpenGL ES device for renderer 8 (ES 2.0), 11 (ES 3, at the level of the
// shell's API) or 17 (desktop core); null when its context cannot be made.
GfxDevice* CreateGfxDeviceGLES(GfxDeviceRenderer renderer);

// The upload layer (GfxDeviceGLESUploads.cpp).
// The format a texture is stored in when the GPU cannot sample its own.
TextureFormat GetGLUploadFormat(TextureFormat format);
// Uploads every level of every face or slice; a level that would read past
// dataSize stops the upload with one error. Returns the bytes uploaded.
size_t UploadGLTexture(GfxDeviceGLES& device, GLTextureEntry& entry, TextureFormat format, const uint8_t* data,
                       size_t dataSize, size_t faceBytes, int32_t width, int32_t height, int32_t depth,
                       int32_t mipCount, bool sRGB);
void UploadGLTextureSubImage(GfxDeviceGLES& device, uint32_t name, TextureFormat format, const uint8_t* data,
                             size_t dataSize, int32_t level, int32_t x, int32_t y, int32_t width, int32_t height,
                             bool sRGB);
// Forgets a texture's sparse record; called when its id is deleted.
void RemoveGLSparseTexture(TextureID texture);
