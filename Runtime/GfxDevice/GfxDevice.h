#pragma once

// The one interface through which the engine talks to the GPU. The base
// class is not a null device: it owns the transform state and the built-in
// shader values derived from it, the frame statistics, texture and
// compute-buffer ids, the back-buffer surfaces, the buffer lists and the
// dynamic vertex buffer, which every implementation inherits. The virtual
// operations are declared in their slot order: the threaded client's
// command table follows it.

#include "Runtime/Core/Jobs/JobTypes.h"
#include "Runtime/Core/Math/Matrix4x4.h"
#include "Runtime/Core/Math/RectInt.h"
#include "Runtime/Core/Math/Vector4.h"
#include "Runtime/Core/Utilities/dynamic_array.h"
#include "Runtime/GfxDevice/GfxDeviceStats.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"

#include <cstddef>
#include <cstdint>

class GpuProgram;
class GpuProgramParameters;
struct GpuProgramCreateInfo;
class ShaderPropertySheet;
class GpuSkinPoseBuffer;
// One mesh skinned on the GPU: positions (normals, tangents) from the source
// stream, bone indices and weights from the skin stream, written to the destination.
struct GpuSkinningInfo
{
    VertexStreamBinding source;
    GfxBuffer* destination = nullptr;
    GpuSkinPoseBuffer* poseBuffer = nullptr;
    GfxBuffer* skinStream = nullptr;
    int32_t vertexCount = 0;
    int32_t bonesPerVertex = 0;
    uint32_t channelMask = 0; // 0x1 position, 0x2 normal, 0x80 tangent
    bool runNow = false;      // run every queued skinning job after this one
};
struct GeometryJobInstruction;
struct DynamicBatchMeshInfo;
struct DynamicBatchState;
class GeometryJobTable;
class ImmediateModeContext;
struct ComputeProgram;
struct ComputeProgramLayout;
struct ComputeConstantBufferInfo;
struct ComputeResources;
struct ComputeUniformInfo;
struct GfxPresentRecord; // 36 bytes, given meaning by the threaded client
namespace Shadeform
{
class SubProgram;
}

using ComputeProgramHandle = ComputeProgram*;
using GeometryJobFunc = void (*)(void* jobData);
using PluginRenderEventFunc = void (*)(int32_t eventId);
using GfxDeviceAsyncCommandFunc = void (*)(GfxDeviceAsyncCommand::ArgScratch* scratch,
                                           const GfxDeviceAsyncCommand::Arg* argument);

// Built-in shader values: one block the threaded client copies wholesale.
enum
{
    kBuiltinVectorCount = 123,
    kBuiltinMatrixCount = 19,
    kBuiltinTextureCount = 25,
};
enum BuiltinMatrix
{
    kBuiltinMatrixDeviceProjection = 0,
    kBuiltinMatrixView = 1,
    kBuiltinMatrixInverseView = 2,
    kBuiltinMatrixViewProjection = 3,
};
// x holds 1.0, or -1.0 while the projection is inverted.
constexpr int kBuiltinVectorProjectionSign = 38;

struct BuiltinTextureEntry
{
    TextureID textureID = 0;
    int32_t second = 0;
    int32_t dimension = 6;
    int32_t fourth = -1;
};

// 16-byte aligned: the matrix kernels move matrices in 16-byte pieces, and a
// piece that straddles two cache lines costs more.
struct alignas(16) BuiltinShaderValues
{
    Vector4f vectors[kBuiltinVectorCount];
    Matrix4x4f matrices[kBuiltinMatrixCount];
    BuiltinTextureEntry textures[kBuiltinTextureCount];
};

// Transform dirty bits.
enum TransformDirtyFlags : uint32_t
{
    kWorldChanged = 1,
    kViewChanged = 2,
    kProjectionChanged = 4,
};

// The negative-scale bit of an object's transform type.
constexpr uint32_t kTransformOddNegativeScale = 4;

// Bit 0 of the capability flags given to CalculateDeviceProjection: clip-space
// depth runs from -1 to 1.
constexpr int32_t kDeviceProjectionClipDepthMinusOneToOne = 1;

// Converts a bottom-left-origin rectangle into a top-left-origin one inside
// a target of the given height.
void FlipRectVertically(RectInt& rect, int32_t targetHeight);

// Whether front faces are clockwise: exactly when the invert-winding flag
// equals the back-face flag.
inline bool IsFrontFaceClockwise(bool invertWinding, bool backfaceMode)
{
    return invertWinding == backfaceMode;
}

class GfxDevice
{
public:
    GfxDevice();
    GfxDevice(const GfxDevice&) = delete;
    GfxDevice& operator=(const GfxDevice&) = delete;

    // --- Object, state and matrices ---
    virtual ~GfxDevice();
    virtual void InvalidateState();
    virtual void BeginPluginEvent();
    virtual void EndPluginEvent();
    virtual int32_t GetDeviceLevel() const;
    virtual void SetGraphicsTier(int32_t tier);
    virtual void SetDeviceSetting(int32_t value);
    virtual void Clear(uint32_t clearFlags, const float color[4], float depth, int32_t stencil) = 0;
    virtual void SetInvertProjection(bool invert);
    virtual void BlendBarrier();
    virtual DeviceBlendState* CreateBlendState(const BlendStateDesc& state) = 0;
    virtual DeviceDepthState* CreateDepthState(const DepthStateDesc& state) = 0;
    virtual DeviceStencilState* CreateStencilState(const StencilStateDesc& state) = 0;
    virtual DeviceRasterState* CreateRasterState(const RasterStateDesc& state) = 0;
    virtual void SetBlendState(const DeviceBlendState* state) = 0;
    // Applied with the global depth biases and the forced cull mode on top.
    virtual void SetRasterState(const DeviceRasterState* state) = 0;
    virtual void SetDepthState(const DeviceDepthState* state) = 0;
    virtual void SetStencilState(const DeviceStencilState* state, int32_t stencilRef) = 0;
    virtual void SetStencilRefBits(int32_t bits);
    virtual void SetSRGBWrite(bool enabled) = 0;
    virtual bool GetSRGBWrite() = 0;
    virtual void SetBackfaceMode(bool backface) = 0;
    virtual void SetForceCullMode(int32_t cullMode) = 0;
    virtual void SetWireframe(bool wireframe) = 0;
    virtual bool GetWireframe() const = 0;
    virtual void SetWorldMatrixAndType(const Matrix4x4f& matrix, uint32_t transformType);
    virtual void SetWorldMatrix(const Matrix4x4f& matrix);
    virtual void SetViewMatrix(const Matrix4x4f& matrix);
    virtual void SetProjectionMatrix(const Matrix4x4f& matrix);
    virtual void UpdateViewProjectionMatrix();
    virtual const Matrix4x4f& GetWorldViewMatrix();
    virtual const Matrix4x4f& GetWorldMatrix() const;
    virtual const Matrix4x4f& GetViewMatrix() const;
    virtual const Matrix4x4f& GetProjectionMatrix() const;
    virtual const Matrix4x4f& GetDeviceProjectionMatrix() const;
    virtual void CalculateDeviceProjection(Matrix4x4f& matrix, int32_t capabilityFlags, bool invert);
    virtual void SetInvertWinding(bool invert) = 0;
    virtual void SetViewport(const RectInt& rect) = 0;
    virtual RectInt GetViewport() const = 0;
    virtual void SetScissorRect(const RectInt& rect) = 0;
    virtual void DisableScissor() = 0;
    virtual bool IsScissorEnabled() const = 0;
    virtual RectInt GetScissorRect() const = 0;
    virtual void SetTextures(ShaderType stage, int32_t count, const GfxTextureBinding* textures) = 0;
    virtual void SetTextureParams(TextureID texture, TextureDimension dimension, int32_t filterMode, int32_t wrapMode,
                                  int32_t anisoLevel, bool hasMipMaps, int32_t colorSpace, float mipBias,
                                  int32_t extraSamplerValue) = 0;
    virtual void SetShaderPropertiesCopied(const ShaderPropertySheet& properties) = 0;
    virtual void SetShaderPropertiesShared(const ShaderPropertySheet& properties);
    virtual GpuProgram* CreateGpuProgram(int32_t programType, const char* source, size_t sourceLength,
                                         GpuProgramParameters* parametersOut, GpuProgramCreateInfo* createInfoOut);
    virtual void SetShadersMainThread(GpuProgram* const programs[kShaderTypeCount],
                                      const GpuProgramParameters* const parameters[kShaderTypeCount],
                                      const ShaderPropertySheet* const* propertySheets) = 0;
    virtual bool IsShaderActive(ShaderType stage) const = 0;
    virtual void DestroySubProgram(Shadeform::SubProgram* subProgram) = 0;
    virtual void DestroyGpuProgram(GpuProgram* program);
    virtual void UpdateConstantBuffer(int32_t nameId, int32_t size, const void* data);
    virtual IndexBuffer* CreateIndexBuffer();
    virtual VertexBuffer* CreateVertexBuffer();
    virtual void UpdateBuffer(GfxBuffer* buffer, int32_t usageMode, int32_t dataKind, size_t size, const void* data,
                              uint32_t flags);
    virtual void* BeginBufferWrite(GfxBuffer* buffer, size_t offset, size_t size);
    virtual void EndBufferWrite(GfxBuffer* buffer, size_t bytesWritten);
    virtual void DeleteBuffer(GfxBuffer* buffer);
    virtual VertexDeclaration* GetVertexDeclaration(const VertexChannelsDesc& channels);

    // --- Drawing, render surfaces and textures ---
    virtual void DrawBuffers(GfxBuffer* indexBuffer, const VertexStreamBinding* streams, int32_t streamCount,
                             const DrawRange* ranges, int32_t rangeCount, VertexDeclaration* declaration,
                             const ShaderChannelBindings& channels);
    virtual void ScheduleGeometryJobs(GeometryJobFunc function, const GeometryJobInstruction* jobs, int32_t count);
    virtual void ScheduleDynamicVBOGeometryJobs(GeometryJobFunc function, const GeometryJobInstruction* jobs,
                                                int32_t count, GfxPrimitiveType topology,
                                                DynamicVBOChunkHandle* chunkOut);
    virtual void EndGeometryJob(uint32_t jobId);
    virtual void EndAllGeometryJobs();
    virtual void WaitForPendingJobFences();
    virtual void BeginDynamicBatching(const ShaderChannelBindings& channels, uint32_t channelMask, uint32_t stride,
                                      VertexDeclaration* declaration, size_t vertexCount, size_t indexCount,
                                      GfxPrimitiveType topology);
    virtual void DynamicBatchMesh(const Matrix4x4f& matrix, const DynamicBatchMeshInfo& mesh, uint32_t firstVertex,
                                  uint32_t vertexCount, const void* indices, uint32_t indexCount,
                                  uint32_t transformFlags);
    virtual void EndDynamicBatching(uint32_t transformType);
    virtual void AddSetPassCall();
    virtual void ReleaseSharedMeshData(const ThreadSharedObject* data);
    virtual void ReleaseSharedTextureData(const ThreadSharedObject* data);
    virtual void ReleaseRenderLoopContext(GfxDeviceAsyncCommand::Arg* context);
    virtual GpuSkinPoseBuffer* CreateGpuSkinPoseBuffer();
    virtual void DeleteGpuSkinPoseBuffer(GpuSkinPoseBuffer* poseBuffer);
    virtual void UpdateSkinPoseBuffer(GpuSkinPoseBuffer* poseBuffer, const Matrix4x4f* bones, int32_t boneCount);
    virtual void SkinOnGpu(const GpuSkinningInfo& skinning);
    // Ignored when equal to the current setup, unless kRenderTargetForceSet.
    virtual void SetRenderTargets(const RenderTargetSetup& setup) = 0;
    // Never null: a surface without a platform object carries kSurfaceNoPlatformObject.
    virtual RenderSurfaceHandle CreateRenderColorSurface(TextureID texture, int32_t width, int32_t height,
                                                         int32_t depth, int32_t samples, TextureDimension dimension,
                                                         int32_t colorFormat, uint32_t flags);
    virtual RenderSurfaceHandle CreateRenderDepthSurface(TextureID texture, int32_t width, int32_t height,
                                                         int32_t samples, TextureDimension dimension,
                                                         int32_t depthFormat, uint32_t flags);
    virtual void DestroyRenderSurface(RenderSurfaceHandle& surface);
    virtual void ResolveColorSurface(RenderSurfaceHandle source, RenderSurfaceHandle destination) = 0;
    virtual void ResolveDepthIntoTexture(RenderSurfaceHandle color, RenderSurfaceHandle depth);
    virtual void DiscardContents(RenderSurfaceHandle& surface) = 0;
    virtual void ResetActiveTargetsContentState();
    virtual void ResetSurfaceContentState(RenderSurfaceHandle surface);
    virtual RenderSurfaceHandle GetActiveRenderColorSurface(int32_t index) const = 0;
    virtual RenderSurfaceHandle GetActiveRenderDepthSurface() const = 0;
    virtual int32_t GetActiveRenderTargetCount() const = 0;
    virtual int32_t GetCurrentTargetWidth() const;
    virtual int32_t GetCurrentTargetHeight() const;
    virtual RenderSurfaceHandle GetBackBufferColorSurface();
    virtual RenderSurfaceHandle GetBackBufferDepthSurface();
    virtual void SetBackBufferColorDepthSurface(RenderSurfaceHandle color, RenderSurfaceHandle depth);
    virtual int32_t GetRenderSurfaceRecordSize(bool colorSurface) const = 0;
    virtual RenderSurfaceHandle AllocRenderSurface(bool colorSurface);
    virtual void DeallocRenderSurface(RenderSurfaceHandle surface);
    virtual bool CreateColorRenderSurfacePlatform(RenderSurfaceHandle surface, int32_t colorFormat) = 0;
    virtual bool CreateDepthRenderSurfacePlatform(RenderSurfaceHandle surface, int32_t depthFormat) = 0;
    virtual void DestroyRenderSurfacePlatform(RenderSurfaceHandle surface) = 0;
    virtual void CopyRenderSurfaceDescription(RenderSurfaceHandle destination, RenderSurfaceHandle source);
    virtual void AliasRenderSurfacePlatform(RenderSurfaceHandle surface, TextureID sourceTexture);
    virtual bool IsRenderTargetConfigValid(int32_t width, int32_t height, int32_t colorFormat, int32_t depthFormat);
    virtual void SetRenderSurfaceMode(RenderSurfaceHandle surface, int32_t mode, int32_t face);
    virtual TextureID CreateTextureID();
    virtual void FreeTextureID(TextureID texture);
    virtual void RegisterNativeTexture(TextureID texture, intptr_t nativeTexture, TextureDimension dimension);
    virtual void UnregisterNativeTexture(TextureID texture);
    virtual void UploadTexture2D(TextureID texture, TextureDimension dimension, const uint8_t* data, size_t dataSize,
                                 int32_t width, int32_t height, int32_t format, int32_t mipCount, uint32_t uploadFlags,
                                 int32_t uploadMode, int32_t colorSpace) = 0;
    virtual void UploadTextureSubData2D(TextureID texture, const uint8_t* data, size_t dataSize, int32_t mipLevel,
                                        int32_t x, int32_t y, int32_t width, int32_t height, int32_t format,
                                        int32_t colorSpace) = 0;
    virtual void UploadTextureCube(TextureID texture, const uint8_t* data, size_t dataSize, size_t faceDataSize,
                                   int32_t size, int32_t format, int32_t mipCount, uint32_t uploadFlags,
                                   int32_t colorSpace) = 0;
    virtual void UploadTexture3D(TextureID texture, const uint8_t* data, size_t dataSize, int32_t width, int32_t height,
                                 int32_t depth, int32_t format, int32_t mipCount, uint32_t uploadFlags) = 0;
    virtual void DeleteTexture(TextureID texture) = 0;
    virtual void UploadTexture2DArray(TextureID texture, const uint8_t* data, size_t elementSize, int32_t width,
                                      int32_t height, int32_t elementCount, int32_t format, int32_t mipCount,
                                      uint32_t uploadFlags, int32_t colorSpace);
    virtual void CopyTexture(TextureID source, TextureID destination);
    virtual void CopyTextureElement(TextureID source, int32_t sourceElement, int32_t sourceMip, int32_t sourceFourth,
                                    TextureID destination, int32_t destinationElement, int32_t destinationMip,
                                    int32_t destinationEighth);
    virtual void CopyTextureRegion(TextureID source, int32_t sourceElement, int32_t sourceMip, int32_t sourceFourth,
                                   int32_t sourceX, int32_t sourceY, int32_t width, int32_t height,
                                   TextureID destination, int32_t destinationElement, int32_t destinationMip,
                                   int32_t destinationTwelfth, int32_t destinationX, int32_t destinationY);
    struct SparseTileSize
    {
        int32_t width;
        int32_t height;
    };
    virtual SparseTileSize CreateSparseTexture(TextureID texture, int32_t width, int32_t height, int32_t format,
                                               int32_t mipCount, int32_t colorSpace);
    virtual void UploadSparseTextureTile(TextureID texture, int32_t tileX, int32_t tileY, int32_t mip,
                                         const uint8_t* data, size_t dataSize, int32_t rowPitch);

    // --- Frames, threads, statistics, compute and asynchronous work ---
    virtual bool IsReadyToBeginFrame() = 0;
    virtual void BeginFrame() = 0;
    virtual void EndFrame() = 0;
    virtual void PresentFrameNoArgs() = 0;
    virtual void PresentFrame(const GfxPresentRecord* present);
    virtual void AdvanceDynamicVBOFrame(uint32_t frame);
    virtual bool IsValidState() = 0;
    virtual bool HandleInvalidState();
    virtual void DirectNotify();
    virtual void FlushRendering();
    virtual void FinishRendering() = 0;
    virtual CPUFence InsertCPUFence();
    virtual CPUFence GetNextCPUFence();
    virtual void WaitOnCPUFence(CPUFence fence);
    virtual void AcquireThreadOwnership();
    virtual void ReleaseThreadOwnership();
    virtual void ImmediateShape(int32_t shape, const float* parameters);
    virtual void ImmediateVertex(float x, float y, float z);
    virtual void ImmediateNormal(float x, float y, float z);
    virtual void ImmediateColor(float r, float g, float b, float a);
    virtual void ImmediateTexCoordAll(float x, float y, float z);
    virtual void ImmediateTexCoord(int32_t unit, float x, float y, float z);
    virtual void ImmediateBegin(GfxPrimitiveType type, const ShaderChannelBindings* channels);
    virtual void ImmediateEnd();
    virtual bool CaptureScreenshot(int32_t x, int32_t y, int32_t width, int32_t height, uint8_t* rgba32) = 0;
    virtual bool ReadbackImage(ImageReference& image, int32_t x, int32_t y, int32_t width, int32_t height,
                               int32_t destX, int32_t destY) = 0;
    virtual void GrabIntoRenderTexture(RenderSurfaceHandle color, RenderSurfaceHandle depth, int32_t x, int32_t y,
                                       int32_t width, int32_t height) = 0;
    virtual void BeforeDrawCall() = 0;
    virtual void ReservedHook();
    virtual void SetActiveContext(void* context);
    virtual void ResetFrameStats();
    virtual void BeginFrameStats();
    virtual void EndFrameStats();
    virtual void SaveStats();
    virtual void RestoreStats();
    virtual void SynchronizeStats();
    virtual void SetGlobalDepthBias(float bias, float slopeBias);
    virtual void SetTextureName(TextureID texture, const char* name);
    virtual void SetRenderSurfaceName(RenderSurfaceHandle surface, const char* name);
    virtual void SetBufferName(GfxBuffer* buffer, const char* name);
    virtual void SetGpuProgramName(GpuProgram* program, const char* name);
    virtual void ReloadResources() = 0;
    virtual void SubmitPendingCommands();
    virtual int32_t GetDefaultRenderTextureFormat();
    virtual int32_t GetDefaultHDRRenderTextureFormat();
    virtual void* GetNativeDevice();
    virtual void* GetNativeTexture(TextureID texture);
    virtual RenderSurfaceHandle GetRealRenderSurface(RenderSurfaceHandle surface);
    virtual void IssuePluginEvent(int32_t eventId);
    virtual void IssuePluginEventAndData(PluginRenderEventFunc callback, int32_t eventId);
    virtual ComputeBufferID CreateComputeBufferID();
    virtual void FreeComputeBufferID(ComputeBufferID id);
    virtual void SetComputeBufferData(ComputeBufferID id, const void* data, size_t size);
    virtual void GetComputeBufferData(ComputeBufferID id, void* destination, size_t size);
    virtual void SetComputeBufferCounterValue(ComputeBufferID id, uint32_t value);
    virtual void CopyComputeBufferCount(ComputeBufferID source, ComputeBufferID destination,
                                        uint32_t destinationOffset);
    virtual void SetRandomWriteTargetTexture(int32_t index, TextureID texture);
    virtual void SetRandomWriteTargetBuffer(int32_t index, ComputeBufferID buffer);
    virtual void ClearRandomWriteTargets();
    virtual bool HasRandomWriteTargets() const;
    virtual ComputeProgramHandle CreateComputeProgram(const uint8_t* source, size_t length);
    virtual void DestroyComputeProgram(ComputeProgramHandle& program);
    virtual void ResolveComputeProgramResources(ComputeProgramHandle program, ComputeProgramLayout& layout,
                                                ComputeConstantBufferInfo* constantBuffers, ComputeResources* resources,
                                                uint32_t flags);
    virtual void CreateConstantBuffers(int32_t count, const uint32_t* sizes, ComputeBufferID* idsOut);
    virtual void DestroyConstantBuffers(int32_t count, ComputeBufferID* ids);
    virtual void CreateComputeBuffer(ComputeBufferID id, size_t count, size_t stride, uint32_t flags);
    virtual void DestroyComputeBuffer(ComputeBufferID id);
    virtual void SetComputeUniform(ComputeProgramHandle program, const ComputeUniformInfo& uniform, size_t byteSize,
                                   const void* data);
    virtual void UpdateComputeConstantBuffers(int32_t count, ComputeBufferID* constantBuffers, uint32_t dirtyMask,
                                              uint64_t dataSize, const uint8_t* data, const uint32_t* sizes,
                                              const uint32_t* offsets, const int32_t* bindPoints);
    virtual void UpdateComputeResources(const ComputeResources& resources);
    virtual void ReleaseComputeProgramData(ComputeProgramHandle program);
    virtual void DispatchComputeProgram(ComputeProgramHandle program, uint32_t groupsX, uint32_t groupsY,
                                        uint32_t groupsZ);
    virtual void DispatchComputeProgramIndirect(ComputeProgramHandle program, ComputeBufferID arguments,
                                                uint32_t argumentsOffset);
    virtual void DrawNullGeometry(GfxPrimitiveType topology, int32_t vertexCount, int32_t instanceCount);
    virtual void DrawNullGeometryIndirect(GfxPrimitiveType topology, ComputeBufferID arguments,
                                          uint32_t argumentsOffset);
    virtual void SetStereoTarget(int32_t eye);
    virtual void SetStereoRenderingMode(int32_t mode);
    virtual void SendVRDeviceCommand(uint32_t first, uint32_t second);
    virtual bool QueryEnabledFlag();
    virtual uint64_t GetFrameStamp();
    virtual uint64_t QueryZeroValue();
    virtual int32_t SetActiveDisplay(int32_t display);
    virtual void AsyncResourceUpload(int32_t timeSliceMs, int32_t bufferSizeMB);
    using AsyncUploadFence = ::AsyncUploadFence;
    virtual void SyncAsyncResourceUpload(int32_t unused, const AsyncUploadFence& fence, int32_t bufferSizeMB);
    virtual bool NeedsPendingJobFenceWait();
    virtual void CopyStateFrom(const GfxDevice& other);
    virtual void ExecuteAsync(int32_t count, GfxDeviceAsyncCommandFunc function,
                              GfxDeviceAsyncCommand::ArgScratch** scratches, const GfxDeviceAsyncCommand::Arg* argument,
                              const JobFence& dependency);
    virtual DynamicVBO* CreateDynamicVBO() = 0;

    // --- Helpers over the slots and the base state ---

    // Links a new buffer into the list of its kind (unlinking it first when
    // it is in a list); every CreateIndexBuffer and CreateVertexBuffer calls it.
    void AddBuffer(GfxBuffer& buffer);
    // Every DeleteBuffer calls it before the buffer is destroyed.
    void RemoveBuffer(GfxBuffer& buffer);
    // The list of live buffers of a kind; walk it from head.next until back at the head.
    const GfxBufferListNode& GetBufferList(GfxBufferKind kind) const { return m_BufferLists[kind]; }

    // Created through CreateDynamicVBO on first use.
    DynamicVBO& GetDynamicVBO();
    void ReleaseDynamicVBO();
    // Deletes the default vertex buffers; the real devices' and the client's destructors call it.
    void ReleaseImmediateAndDefaultBuffers();

    // Default vertex buffers of 8-byte vertices for inputs a mesh lacks: 0
    // white-ish (FF FF FF FF 00 00 00 00), 1 for normals and tangents (00 00
    // FF 00 FF 00 00 00). Holds at least minVertices, grown to powers of two.
    // Inline, as draws ask per mesh: only a missing or short buffer costs a call.
    VertexBuffer* GetDefaultVertexBuffer(int32_t index, int32_t minVertices, uint32_t* strideOut = nullptr)
    {
        if (strideOut != nullptr)
            *strideOut = kDefaultVertexStride;
        if (index >= 0 && index <= 1 && m_DefaultVertexBuffers[index] != nullptr &&
            (minVertices > 1 ? minVertices : 1) <= m_DefaultVertexBufferCapacity[index])
            return m_DefaultVertexBuffers[index];
        return CreateOrGrowDefaultVertexBuffer(index, minVertices);
    }
    static constexpr uint32_t kDefaultVertexStride = 8;

    // Surface aliasing: a new record of the source's kind and description,
    // under a new texture id, sharing the source's platform texture.
    RenderSurfaceHandle AliasRenderSurface(RenderSurfaceHandle source, TextureID newTexture);

    // The geometry-job table; schedulers allocate job ids from its id set.
    GeometryJobTable& GetGeometryJobTable() { return *m_GeometryJobs; }
    bool IsDynamicBatchOpen() const;

    // Job fences the device waits for at WaitForPendingJobFences.
    void AddPendingJobFence(const JobFence& fence);
    size_t GetPendingJobFenceCount() const { return m_PendingJobFences.size(); }

    int32_t GetDefaultRTFormat() { return GetDefaultRenderTextureFormat(); }
    int32_t GetDefaultHDRRTFormat() { return GetDefaultHDRRenderTextureFormat(); }
    // Folded into the reflection probes' render-set keys; the threaded client has its own.
    virtual uint64_t GetRenderSetValue() const { return 0; }
    bool IsRenderTargetSizeSupported(int32_t width, int32_t height, int32_t colorFormat, int32_t depthFormat)
    {
        return IsRenderTargetConfigValid(width, height, colorFormat, depthFormat);
    }
    // A hint that the surface will be drawn over without clearing; no device uses it.
    void MarkRestoreExpected(RenderSurfaceHandle) {}
    void InvalidateRenderTargetLoadState() { ResetActiveTargetsContentState(); }
    void ReleaseThreadSharedObject(GfxDeviceAsyncCommand::Arg* object) { ReleaseRenderLoopContext(object); }
    // The stencil reference of the pass applied last while the pass context's
    // stencil flag was clear.
    void SetPassStencilRef(int32_t value) { m_PassStencilRef = value; }
    int32_t GetPassStencilRef() const { return m_PassStencilRef; }

    // Bytes of the render textures that hold surfaces, and the grabs of the
    // current target into a render texture; main thread only.
    void AddRenderTextureBytes(int64_t bytes) { m_RenderTextureBytes += bytes; }
    int64_t GetRenderTextureBytes() const { return m_RenderTextureBytes; }
    void CountGrab() { ++m_GrabCount; }
    int32_t GetGrabCount() const { return m_GrabCount; }

    bool IsInsideFrame() const { return m_InsideFrame; }
    bool IsRecording() const { return m_IsRecording; }
    bool PreparesProgramParameters() const { return m_PreparesProgramParameters; }
    GfxDeviceRenderer GetRenderer() const { return m_Renderer; }
    int32_t GetDeviceSetting() const { return m_DeviceSetting; }
    int32_t GetThirdDeviceValue() const { return m_ThirdDeviceValue; }
    int32_t GetStencilRefBits() const { return m_StencilRefBits; }
    bool GetInvertProjection() const { return m_InvertProjection; }
    bool GetBackfaceMode() const { return m_UserBackfaceMode; }
    int32_t GetForceCullMode() const { return m_ForceCullMode; }
    float GetGlobalDepthBias() const { return m_GlobalDepthBias; }
    float GetGlobalSlopeDepthBias() const { return m_GlobalSlopeDepthBias; }
    uint32_t GetTransformDirtyFlags() const
    {
        return m_TransformDirtyFlags | (m_WorldMatrixDirty ? uint32_t(kWorldChanged) : 0u);
    }
    int32_t GetCubemapFace() const { return m_CubemapFace; }
    int32_t GetDepthSlice() const { return m_DepthSlice; }
    int32_t GetStereoRenderingModeValue() const { return m_StereoRenderingMode; }
    const BuiltinShaderValues& GetBuiltinValues() const { return m_BuiltinValues; }
    BuiltinShaderValues& GetBuiltinValues() { return m_BuiltinValues; }
    const BuiltinMatrixParamIndices* GetBuiltinMatrixParamIndices(ShaderType stage) const
    {
        return m_BuiltinMatrixParamIndices[stage];
    }
    GfxDeviceStats& GetFrameStats() { return m_Stats; }
    const GfxDeviceStats& GetFrameStats() const { return m_Stats; }
    const GfxDeviceStats& GetSavedStats() const { return m_SavedStats; }

protected:
    BuiltinShaderValues m_BuiltinValues;

    // A line each: the world matrix is written for every draw and read back at
    // once. Where these lay across lines depended on where the device was
    // placed, which moved the cost of a draw's matrices from run to run.
    alignas(64) Matrix4x4f m_WorldMatrix;
    alignas(64) Matrix4x4f m_ProjectionMatrix; // as the caller set it
    alignas(64) Matrix4x4f m_WorldViewMatrix;
    // The transform dirty bits but the world bit, which has a byte of its own:
    // a world matrix set for every draw then marks it with a plain store, so
    // that one draw's flag update does not wait on the last one's (a
    // read-modify-write of the word would chain them).
    uint32_t m_TransformDirtyFlags = 0;
    bool m_WorldMatrixDirty = false;

    GfxDeviceStats m_Stats;
    GfxDeviceStats m_SavedStats;

    bool m_InsideFrame = false;
    bool m_IsRecording = false;
    bool m_PreparesProgramParameters = false;
    int32_t m_CubemapFace = -1;
    int32_t m_DepthSlice = 0;
    int32_t m_ThirdTargetValue = 0;
    int32_t m_StereoRenderingMode = 0;

    const BuiltinMatrixParamIndices* m_BuiltinMatrixParamIndices[kShaderTypeCount];
    BuiltinMatrixParamIndices m_DefaultMatrixParamIndices[kShaderTypeCount];

    float m_GlobalDepthBias = 0.0f;
    float m_GlobalSlopeDepthBias = 0.0f;
    int32_t m_StencilRefBits = 0;
    bool m_InvertProjection = false;
    bool m_UserBackfaceMode = false;
    int32_t m_ForceCullMode = kCullUnknown;
    GfxDeviceRenderer m_Renderer = kGfxRendererNull;
    int32_t m_DeviceSetting = 0;
    int32_t m_ThirdDeviceValue = 0;

    RenderSurfaceHandle m_BackBufferColor = nullptr;
    RenderSurfaceHandle m_BackBufferDepth = nullptr;

private:
    GfxBufferListNode m_BufferLists[2]; // heads, by GfxBufferKind
    DynamicVBO* m_DynamicVBO = nullptr;
    VertexBuffer* CreateOrGrowDefaultVertexBuffer(int32_t index, int32_t minVertices);
    VertexBuffer* m_DefaultVertexBuffers[2] = {};
    int32_t m_DefaultVertexBufferCapacity[2] = {};
    dynamic_array<JobFence> m_PendingJobFences{kMemDynamicArray};
    int32_t m_PassStencilRef = 0;
    int64_t m_RenderTextureBytes = 0;
    int32_t m_GrabCount = 0;
    ImmediateModeContext* m_ImmediateContext = nullptr; // null once released
    GeometryJobTable* m_GeometryJobs = nullptr;
    DynamicBatchState* m_DynamicBatch = nullptr;
};

// The base of the devices that may run on the render thread: the OpenGL ES
// and Metal devices. Programs are bound only through SetShadersThreadable.
class GfxThreadableDevice : public GfxDevice
{
public:
    // Logs that the threadable path must be used and binds nothing.
    void SetShadersMainThread(GpuProgram* const programs[kShaderTypeCount],
                              const GpuProgramParameters* const parameters[kShaderTypeCount],
                              const ShaderPropertySheet* const* propertySheets) override;

    // Called once by the threaded client, while it owns the device, right
    // after the render thread started.
    virtual void OnDeviceCreated(bool callingFromRenderThread) = 0;
    virtual void SetShadersThreadable(GpuProgram* const programs[kShaderTypeCount],
                                      const GpuProgramParameters* const parameters[kShaderTypeCount],
                                      const uint8_t* const parameterBuffers[kShaderTypeCount]) = 0;
    virtual bool Init(GLLevel level) = 0;
    virtual uint32_t GetCurrentFramebuffer() = 0;
    virtual void SetLineSmoothing(bool enabled) = 0;
};
