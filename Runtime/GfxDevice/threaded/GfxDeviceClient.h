/*
 * Declares a device that keeps enough state in members to answer many getters itself, and passes
 * operations either to the real device or into a command stream. In the compute overrides
 * m_Serialize makes that choice: when it is true they take a Writer(), write a command id and then
 * its operands. m_CurrentStream and m_CurrentContext name the stream and the recording state in
 * use, and a display-list recording redirects the commands elsewhere for a while. StartWorker must
 * succeed before any work is given to the client, because it supplies the real device.
 */
#pragma once

// The device the engine talks to in the two client modes. Threaded, it
// records every call into the live command stream that the render thread
// replays; not threaded, it calls the real device itself. Either way it
// answers state questions on the main thread without waiting.

#include "Runtime/Core/Threads/ThreadId.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/threaded/GfxClientRecords.h"
#include "Runtime/GfxDevice/threaded/GfxDisplayList.h"

#include <cstdint>
#include <map>
#include <vector>

class GfxDeviceWorker;
class ThreadedVertexDeclarationCache;
class GfxCommandWriter;
class ThreadedStreamBuffer;
struct DisplayListPatchLists;
struct ThreadedConstantBufferCell;

// What a test may change about a client; the engine uses the defaults.
struct GfxDeviceClientOptions
{
    // 0x800000 is 8 * 1024 * 1024 = 8,388,608, a power of two.
    uint32_t ringSize = 0x800000;
    // Threaded clients only: false keeps the commands in the ring for the
    // test to replay.
    bool startRenderThread = true;
};

// Steps 3 to 6 of the factory: the client with its worker and real device;
// null when there is no real device. The creation slot of the engine.
GfxDevice* CreateThreadedGfxDeviceClient(GfxDeviceRenderer renderer, uint32_t flags);
// A separate overload, not a default argument on one function: default arguments are no part of a
// function's type, so the address of a three-parameter function would not fit a slot that passes
// the renderer and the flags alone.
GfxDevice* CreateThreadedGfxDeviceClient(GfxDeviceRenderer renderer, uint32_t flags,
                                         const GfxDeviceClientOptions& options);

// The client's per-stream recording state.
using GfxClientRecordingContext = DisplayListRecordingContext;

// A client comes into use in two steps: the constructor takes the mode and the options, then
// StartWorker brings the real device. The compute overrides that forward a call use m_RealDevice
// without testing it, so a client whose StartWorker returned false must not be given work.
class GfxDeviceClient : public GfxDevice
{
public:
    GfxDeviceClient(bool threaded, uint32_t flags, const GfxDeviceClientOptions& options = {});
    // The factories return a GfxDevice pointer. The override here compiles only because the base
    // destructor is virtual, so deleting through that pointer runs this destructor too.
    ~GfxDeviceClient() override;

    // Starts the worker and adopts its real device; false when there is none.
    bool StartWorker(GfxDeviceRenderer renderer, bool startThread);

    GfxDeviceWorker* GetWorker() const { return m_Worker; }
    // Null until StartWorker has adopted a device. A call made straight on this pointer does not
    // pass through the stream, so while serializing it can overtake commands that were recorded
    // earlier and are not replayed yet.
    GfxThreadableDevice* GetRealDevice() const { return m_RealDevice; }
    // Dereferences m_CurrentStream, which starts null, so the client must be set up first. The
    // reference names the stream in use at this moment; do not keep it across BeginRecording or
    // EndRecording, which change where commands go.
    ThreadedStreamBuffer& GetCurrentStream() const { return *m_CurrentStream; }
    bool IsThreaded() const { return m_Threaded; }
    // This, not IsThreaded, is what the compute overrides branch on. Code that must know whether a
    // call is recorded or runs at once should ask here.
    bool IsSerializing() const { return m_Serialize; }
    uint32_t GetCreationFlags() const { return m_Flags; }
    const GfxClientRecordingContext& GetRecordingContext() const { return *m_CurrentContext; }
    GfxClientRecordingContext& GetRecordingContext() { return *m_CurrentContext; }
    CPUFence GetLastCPUFenceForTest() const { return m_LastCPUFence; }
    // Replaces the value without comparing it with the old one, so a test can move the fence
    // backwards as well as forwards.
    void SetLastCPUFenceForTest(CPUFence fence) { m_LastCPUFence = fence; }

    // --- Object, state and matrices ---
    void InvalidateState() override;
    uint64_t GetRenderSetValue() const override { return 1; }
    // Both plugin-event brackets are empty in either mode: they record no command and do not reach
    // the real device.
    void BeginPluginEvent() override {}
    void EndPluginEvent() override {}
    int32_t GetDeviceLevel() const override;
    void SetDeviceSetting(int32_t value) override;
    // The 4 in color[4] is not enforced, since an array parameter is really a pointer. The caller
    // must supply four readable floats.
    void Clear(uint32_t clearFlags, const float color[4], float depth, int32_t stencil) override;
    void SetInvertProjection(bool invert) override;
    void BlendBarrier() override;
    DeviceBlendState* CreateBlendState(const BlendStateDesc& state) override;
    DeviceDepthState* CreateDepthState(const DepthStateDesc& state) override;
    DeviceStencilState* CreateStencilState(const StencilStateDesc& state) override;
    DeviceRasterState* CreateRasterState(const RasterStateDesc& state) override;
    void SetBlendState(const DeviceBlendState* state) override;
    void SetRasterState(const DeviceRasterState* state) override;
    void SetDepthState(const DeviceDepthState* state) override;
    void SetStencilState(const DeviceStencilState* state, int32_t stencilRef) override;
    void SetStencilRefBits(int32_t bits) override;
    void SetSRGBWrite(bool enabled) override;
    // Answers from the client's own copy, as GetWireframe and GetViewport do. Such a copy has to
    // change when the setter is called, not when its command is replayed; otherwise a getter
    // called right after the setter would still give the old value.
    bool GetSRGBWrite() override { return m_SRGBWrite; }
    void SetBackfaceMode(bool backface) override;
    void SetForceCullMode(int32_t cullMode) override;
    void SetWireframe(bool wireframe) override;
    bool GetWireframe() const override { return m_Wireframe; }
    void SetWorldMatrix(const Matrix4x4f& matrix) override;
    void SetViewMatrix(const Matrix4x4f& matrix) override;
    void SetProjectionMatrix(const Matrix4x4f& matrix) override;
    void UpdateViewProjectionMatrix() override;
    void SetInvertWinding(bool invert) override;
    void SetViewport(const RectInt& rect) override;
    RectInt GetViewport() const override { return m_Viewport; }
    void SetScissorRect(const RectInt& rect) override;
    void DisableScissor() override;
    // Compares with 1 and is not a plain truth test, because a truth test would count the starting
    // value -1 as enabled.
    bool IsScissorEnabled() const override { return m_ScissorState == 1; }
    RectInt GetScissorRect() const override { return m_ScissorRect; }
    void SetTextures(ShaderType stage, int32_t count, const GfxTextureBinding* textures) override;
    void SetTextureParams(TextureID texture, TextureDimension dimension, int32_t filterMode, int32_t wrapMode,
                          int32_t anisoLevel, bool hasMipMaps, int32_t colorSpace, float mipBias,
                          int32_t extraSamplerValue) override;
    void SetShaderPropertiesCopied(const ShaderPropertySheet& properties) override;
    void SetShaderPropertiesShared(const ShaderPropertySheet& properties) override;
    GpuProgram* CreateGpuProgram(int32_t programType, const char* source, size_t sourceLength,
                                 GpuProgramParameters* parametersOut, GpuProgramCreateInfo* createInfoOut) override;
    // The first two arrays are indexed by shader stage and need kShaderTypeCount entries. The
    // compiler checks neither length, because both parameters are really pointers. The third has
    // no stated length at all.
    void SetShadersMainThread(GpuProgram* const programs[kShaderTypeCount],
                              const GpuProgramParameters* const parameters[kShaderTypeCount],
                              const ShaderPropertySheet* const* propertySheets) override;
    bool IsShaderActive(ShaderType stage) const override;
    void DestroySubProgram(Shadeform::SubProgram* subProgram) override;
    void DestroyGpuProgram(GpuProgram* program) override;
    void UpdateConstantBuffer(int32_t nameId, int32_t size, const void* data) override;
    IndexBuffer* CreateIndexBuffer() override;
    VertexBuffer* CreateVertexBuffer() override;
    void UpdateBuffer(GfxBuffer* buffer, int32_t usageMode, int32_t dataKind, size_t size, const void* data,
                      uint32_t flags) override;
    void* BeginBufferWrite(GfxBuffer* buffer, size_t offset, size_t size) override;
    void EndBufferWrite(GfxBuffer* buffer, size_t bytesWritten) override;
    void DeleteBuffer(GfxBuffer* buffer) override;
    VertexDeclaration* GetVertexDeclaration(const VertexChannelsDesc& channels) override;

    // --- Drawing, render surfaces and textures ---
    void DrawBuffers(GfxBuffer* indexBuffer, const VertexStreamBinding* streams, int32_t streamCount,
                     const DrawRange* ranges, int32_t rangeCount, VertexDeclaration* declaration,
                     const ShaderChannelBindings& channels) override;
    void AddSetPassCall() override;
    void ReleaseSharedMeshData(const ThreadSharedObject* data) override;
    void ReleaseSharedTextureData(const ThreadSharedObject* data) override;
    void ReleaseRenderLoopContext(GfxDeviceAsyncCommand::Arg* context) override;
    GpuSkinPoseBuffer* CreateGpuSkinPoseBuffer() override;
    void DeleteGpuSkinPoseBuffer(GpuSkinPoseBuffer* poseBuffer) override;
    void UpdateSkinPoseBuffer(GpuSkinPoseBuffer* poseBuffer, const Matrix4x4f* bones, int32_t boneCount) override;
    void SkinOnGpu(const GpuSkinningInfo& skinning) override;
    void SetRenderTargets(const RenderTargetSetup& setup) override;
    void ResolveColorSurface(RenderSurfaceHandle source, RenderSurfaceHandle destination) override;
    void ResolveDepthIntoTexture(RenderSurfaceHandle color, RenderSurfaceHandle depth) override;
    // Takes the handle by reference, unlike DeallocRenderSurface, so the call is able to change
    // the caller's variable. Read the handle again afterwards and do not rely on an earlier copy.
    void DiscardContents(RenderSurfaceHandle& surface) override;
    void ResetActiveTargetsContentState() override;
    void ResetSurfaceContentState(RenderSurfaceHandle surface) override;
    RenderSurfaceHandle GetActiveRenderColorSurface(int32_t index) const override;
    RenderSurfaceHandle GetActiveRenderDepthSurface() const override { return m_ActiveDepth; }
    int32_t GetActiveRenderTargetCount() const override { return m_ActiveCount; }
    int32_t GetCurrentTargetWidth() const override;
    int32_t GetCurrentTargetHeight() const override;
    void SetBackBufferColorDepthSurface(RenderSurfaceHandle color, RenderSurfaceHandle depth) override;
    // The bool is ignored, so one size serves whichever kind the caller asks about. It is the size
    // of the client's own record, not of the real device's.
    int32_t GetRenderSurfaceRecordSize(bool) const override { return kGfxClientSurfaceRecordSize; }
    RenderSurfaceHandle AllocRenderSurface(bool colorSurface) override;
    void DeallocRenderSurface(RenderSurfaceHandle surface) override;
    bool CreateColorRenderSurfacePlatform(RenderSurfaceHandle surface, int32_t colorFormat) override;
    bool CreateDepthRenderSurfacePlatform(RenderSurfaceHandle surface, int32_t depthFormat) override;
    void DestroyRenderSurfacePlatform(RenderSurfaceHandle surface) override;
    void CopyRenderSurfaceDescription(RenderSurfaceHandle destination, RenderSurfaceHandle source) override;
    void AliasRenderSurfacePlatform(RenderSurfaceHandle surface, TextureID sourceTexture) override;
    bool IsRenderTargetConfigValid(int32_t width, int32_t height, int32_t colorFormat, int32_t depthFormat) override;
    void SetRenderSurfaceMode(RenderSurfaceHandle surface, int32_t mode, int32_t face) override;
    void RegisterNativeTexture(TextureID texture, intptr_t nativeTexture, TextureDimension dimension) override;
    void UnregisterNativeTexture(TextureID texture) override;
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
    void CopyTexture(TextureID source, TextureID destination) override;
    void CopyTextureElement(TextureID source, int32_t sourceElement, int32_t sourceMip, int32_t sourceFourth,
                            TextureID destination, int32_t destinationElement, int32_t destinationMip,
                            int32_t destinationEighth) override;
    void CopyTextureRegion(TextureID source, int32_t sourceElement, int32_t sourceMip, int32_t sourceFourth,
                           int32_t sourceX, int32_t sourceY, int32_t width, int32_t height, TextureID destination,
                           int32_t destinationElement, int32_t destinationMip, int32_t destinationTwelfth,
                           int32_t destinationX, int32_t destinationY) override;
    void UploadSparseTextureTile(TextureID texture, int32_t tileX, int32_t tileY, int32_t mip, const uint8_t* data,
                                 size_t dataSize, int32_t rowPitch) override;
    SparseTileSize CreateSparseTexture(TextureID texture, int32_t width, int32_t height, int32_t format,
                                       int32_t mipCount, int32_t colorSpace) override;

    // --- Frames, threads, statistics, compute and asynchronous work ---
    bool IsReadyToBeginFrame() override;
    void BeginFrame() override;
    void EndFrame() override;
    // Forwards a null record, so PresentFrame has to accept null as the case without arguments.
    void PresentFrameNoArgs() override { PresentFrame(nullptr); }
    void PresentFrame(const GfxPresentRecord* present) override;
    void AdvanceDynamicVBOFrame(uint32_t frame) override;
    bool IsValidState() override;
    bool HandleInvalidState() override;
    void DirectNotify() override;
    void FlushRendering() override;
    void FinishRendering() override;
    CPUFence InsertCPUFence() override;
    CPUFence GetNextCPUFence() override;
    void WaitOnCPUFence(CPUFence fence) override;
    void AcquireThreadOwnership() override;
    void ReleaseThreadOwnership() override;
    void ImmediateVertex(float x, float y, float z) override;
    void ImmediateNormal(float x, float y, float z) override;
    void ImmediateColor(float r, float g, float b, float a) override;
    void ImmediateTexCoordAll(float x, float y, float z) override;
    void ImmediateTexCoord(int32_t unit, float x, float y, float z) override;
    void ImmediateBegin(GfxPrimitiveType type, const ShaderChannelBindings* channels) override;
    void ImmediateEnd() override;
    bool CaptureScreenshot(int32_t x, int32_t y, int32_t width, int32_t height, uint8_t* rgba32) override;
    bool ReadbackImage(ImageReference& image, int32_t x, int32_t y, int32_t width, int32_t height, int32_t destX,
                       int32_t destY) override;
    void GrabIntoRenderTexture(RenderSurfaceHandle color, RenderSurfaceHandle depth, int32_t x, int32_t y,
                               int32_t width, int32_t height) override;
    void BeforeDrawCall() override;
    void SetActiveContext(void* context) override;
    void ResetFrameStats() override;
    void BeginFrameStats() override;
    void EndFrameStats() override;
    void SaveStats() override;
    void RestoreStats() override;
    void SynchronizeStats() override;
    void SetGlobalDepthBias(float bias, float slopeBias) override;
    void SetTextureName(TextureID texture, const char* name) override;
    void SetGpuProgramName(GpuProgram* program, const char* name) override;
    void SetBufferName(GfxBuffer* buffer, const char* name) override;
    void SetRenderSurfaceName(RenderSurfaceHandle surface, const char* name) override;
    RenderSurfaceHandle GetRealRenderSurface(RenderSurfaceHandle surface) override { return GetRealSurfaceOf(surface); }
    void ReloadResources() override {}
    void SubmitPendingCommands() override;
    int32_t GetDefaultRenderTextureFormat() override;
    int32_t GetDefaultHDRRenderTextureFormat() override;
    void* GetNativeDevice() override;
    void* GetNativeTexture(TextureID texture) override;
    void IssuePluginEvent(int32_t eventId) override;
    void IssuePluginEventAndData(PluginRenderEventFunc callback, int32_t eventId) override;
    void GetComputeBufferData(ComputeBufferID id, void* destination, size_t size) override;
    void SetComputeBufferCounterValue(ComputeBufferID id, uint32_t value) override;
    void CopyComputeBufferCount(ComputeBufferID source, ComputeBufferID destination,
                                uint32_t destinationOffset) override;
    void SetRandomWriteTargetTexture(int32_t index, TextureID texture) override;
    void SetRandomWriteTargetBuffer(int32_t index, ComputeBufferID buffer) override;
    void ClearRandomWriteTargets() override;
    bool HasRandomWriteTargets() const override;
    void DestroyComputeBuffer(ComputeBufferID id) override;
    void SetComputeBufferData(ComputeBufferID id, const void* data, size_t size) override;
    void CreateComputeBuffer(ComputeBufferID id, size_t count, size_t stride, uint32_t flags) override;
    // Returns the address of a new cell as the handle, in recorded mode before the real program
    // exists. A null handle means the program was longer than UINT32_MAX bytes. A non-null one
    // proves that the cell exists, not that the real device accepted the program.
    ComputeProgramHandle CreateComputeProgram(const uint8_t* source, size_t length) override;
    // Sets the caller's handle to null, which makes a second call with the same variable harmless.
    // Other copies of the handle are not cleared and must not be used again.
    void DestroyComputeProgram(ComputeProgramHandle& program) override;
    // When serializing, this is the one compute call in its source file that blocks until the
    // worker replies. It sends pointers to the caller's own objects, which must therefore stay
    // alive and untouched for the length of the call.
    void ResolveComputeProgramResources(ComputeProgramHandle program, ComputeProgramLayout& layout,
                                        ComputeConstantBufferInfo* constantBuffers, ComputeResources* resources,
                                        uint32_t flags) override;
    // Writes count ids to idsOut, none of them 0, which stands for no buffer. There is no upper
    // limit on count here, since larger requests are split into groups, whereas the destroy and
    // update calls refuse a count above the limit.
    void CreateConstantBuffers(int32_t count, const uint32_t* sizes, ComputeBufferID* idsOut) override;
    // Sets the ids it released to 0 in the caller's array. Ids without a cell, 0 among them, are
    // skipped and left as they are; a count above the limit changes nothing.
    void DestroyConstantBuffers(int32_t count, ComputeBufferID* ids) override;
    // The ids, sizes, offsets and bind points are parallel arrays of count entries: entry i of
    // each describes the same buffer. An id without a cell keeps its place, as 0 for the real
    // device or as a null cell in the stream.
    void UpdateComputeConstantBuffers(int32_t count, ComputeBufferID* constantBuffers, uint32_t dirtyMask,
                                      uint64_t dataSize, const uint8_t* data, const uint32_t* sizes,
                                      const uint32_t* offsets, const int32_t* bindPoints) override;
    // Keeps the cell and the caller's handle, so the program must still go to
    // DestroyComputeProgram later.
    void ReleaseComputeProgramData(ComputeProgramHandle program) override;
    void UpdateComputeResources(const ComputeResources& resources) override;
    // A null program makes this and the indirect form return without a call or a command.
    void DispatchComputeProgram(ComputeProgramHandle program, uint32_t groupsX, uint32_t groupsY,
                                uint32_t groupsZ) override;
    void DispatchComputeProgramIndirect(ComputeProgramHandle program, ComputeBufferID arguments,
                                        uint32_t argumentsOffset) override;
    void ScheduleGeometryJobs(GeometryJobFunc function, const GeometryJobInstruction* jobs, int32_t count) override;
    void ScheduleDynamicVBOGeometryJobs(GeometryJobFunc function, const GeometryJobInstruction* jobs, int32_t count,
                                        GfxPrimitiveType topology, DynamicVBOChunkHandle* chunkOut) override;
    void EndGeometryJob(uint32_t jobId) override;
    void EndAllGeometryJobs() override;
    void BeginDynamicBatching(const ShaderChannelBindings& channels, uint32_t channelMask, uint32_t stride,
                              VertexDeclaration* declaration, size_t vertexCount, size_t indexCount,
                              GfxPrimitiveType topology) override;
    void DynamicBatchMesh(const Matrix4x4f& matrix, const DynamicBatchMeshInfo& mesh, uint32_t firstVertex,
                          uint32_t vertexCount, const void* indices, uint32_t indexCount,
                          uint32_t transformFlags) override;
    void EndDynamicBatching(uint32_t transformType) override;
    // The cell behind a constant-buffer id this client handed out; null for others.
    ThreadedConstantBufferCell* GetConstantBufferCell(ComputeBufferID id) const;
    void DrawNullGeometry(GfxPrimitiveType topology, int32_t vertexCount, int32_t instanceCount) override;
    void DrawNullGeometryIndirect(GfxPrimitiveType topology, ComputeBufferID arguments,
                                  uint32_t argumentsOffset) override;
    void SetStereoTarget(int32_t eye) override;
    void SetStereoRenderingMode(int32_t mode) override;
    void SendVRDeviceCommand(uint32_t first, uint32_t second) override;
    bool QueryEnabledFlag() override;
    uint64_t GetFrameStamp() override { return m_FrameStamp; }
    int32_t SetActiveDisplay(int32_t display) override;
    void AsyncResourceUpload(int32_t timeSliceMs, int32_t bufferSizeMB) override;
    void SyncAsyncResourceUpload(int32_t unused, const AsyncUploadFence& fence, int32_t bufferSizeMB) override;
    void CopyStateFrom(const GfxDevice& other) override;
    DynamicVBO* CreateDynamicVBO() override;

    // Redirects the commands into a growable stream until EndRecording; false
    // while a recording runs already.
    virtual bool BeginRecording();
    // Ends the recording and plays the new list once with the properties.
    // True with the list in out; false and null when the recording held an
    // operation a list cannot replay.
    virtual bool EndRecording(GfxDisplayList** out, const ShaderPropertySheet* properties);
    // A called display list's shader stages become the current ones.
    void RestoreShaderStageFlags(const bool active[kShaderTypeCount]);

private:
    // The compute overrides take a new writer for each command and write the id first, then the
    // operands in a fixed order that the replaying side must read back in the same way. The method
    // can be const because recording changes the stream behind m_CurrentStream and not the client
    // itself.
    GfxCommandWriter Writer() const;
    // The draw without a render thread, out of line so that the recorded
    // draw keeps its values in registers that need no saving.
    [[gnu::noinline]] void DrawBuffersDirect(GfxBuffer* indexBuffer, const VertexStreamBinding* streams,
                                             int32_t streamCount, const DrawRange* ranges, int32_t rangeCount,
                                             VertexDeclaration* declaration, const ShaderChannelBindings& channels);
    // Writes a command without payload and publishes as its table says.
    void WriteSimple(int32_t id, bool publish);
    // Publishes, then waits for the worker's reply.
    void PublishAndWait();
    // Does not stop or remove anything: the command that follows is still written, and the flag is
    // there for EndRecording, which then gives no list. Callers need not ask whether a recording
    // is running, since the flag goes to whichever context is current.
    void MarkRecordingFailed() { m_CurrentContext->failed = true; }
    // Fits all four state maps below. State is deduced from the map alone, and Desc from both the
    // map and desc, which must agree. The header holds just the declaration, so a source file that
    // instantiates it needs the body in view.
    template <class Desc, class State>
    State* FindOrCreateState(std::map<Desc, GfxClientStateRecord<Desc, State>, BytewiseLess<Desc>>& map,
                             const Desc& desc, int32_t command);
    void PointBackBuffersAtRealDevice();
    // Content states change only while frame statistics are collected.
    void MarkActiveTargets(int32_t state, bool color, bool depth);
    // A platform surface of the real record, made from the client's description.
    bool CreatePlatformSurface(RenderSurfaceHandle surface, int32_t format, bool color);
    // A client buffer of the kind, its real buffer made or asked for.
    GfxBuffer* CreateBuffer(GfxBufferKind kind);
    void ResetMatrixState();

    // This field, m_Threaded and m_Serialize have no initialiser here, so the constructor must set
    // all three before anything reads them.
    uint32_t m_Flags;
    GfxDeviceWorker* m_Worker = nullptr;
    GfxThreadableDevice* m_RealDevice = nullptr;
    bool m_Threaded;
    // Kept apart from m_Threaded because the two answer different questions: whether the client
    // was created threaded, and whether calls are written to a stream at present.
    bool m_Serialize;
    int32_t m_RecordingDepth = 0;
    ThreadedStreamBuffer* m_CurrentStream = nullptr;
    GfxClientRecordingContext m_Contexts[2];
    // Points into this very object. A memberwise copy of the client would still point at the
    // contexts of the source, so clients must be handled by pointer or reference and not copied.
    GfxClientRecordingContext* m_CurrentContext = &m_Contexts[0];
    ThreadedVertexDeclarationCache* m_DeclarationCache = nullptr;
    // Constant buffers by the id handed out, less one: the interface names
    // them by 32-bit ids, the stream by their cells. Freed ids are reused.
    std::vector<ThreadedConstantBufferCell*> m_ConstantBufferCells;
    // Used as a stack, so the id freed last is handed out first. With ids 1, 2 and 3 in use,
    // destroying 2 sets entry 1 of m_ConstantBufferCells to null and pushes 2 here; the next
    // create pops 2 and fills entry 1 again. An id must be in this list at most once, or two
    // buffers would share it.
    std::vector<ComputeBufferID> m_FreeConstantBufferIds;
    // The real streams of a forwarded draw, kept to spare an allocation per draw.
    std::vector<VertexStreamBinding> m_RealStreams;

    // A std::map does not move its entries when others are added, so a pointer to a record stays
    // valid until that entry is erased. A container that relocates its elements, such as a vector,
    // would break state pointers that lead into the records. The same holds for the three maps
    // below.
    std::map<BlendStateDesc, GfxClientStateRecord<BlendStateDesc, DeviceBlendState>, BytewiseLess<BlendStateDesc>>
        m_BlendStates;
    std::map<DepthStateDesc, GfxClientStateRecord<DepthStateDesc, DeviceDepthState>, BytewiseLess<DepthStateDesc>>
        m_DepthStates;
    std::map<StencilStateDesc, GfxClientStateRecord<StencilStateDesc, DeviceStencilState>,
             BytewiseLess<StencilStateDesc>>
        m_StencilStates;
    std::map<RasterStateDesc, GfxClientStateRecord<RasterStateDesc, DeviceRasterState>, BytewiseLess<RasterStateDesc>>
        m_RasterStates;

    RectInt m_Viewport{0, 0, 0, 0};
    RectInt m_ScissorRect{0, 0, 0, 0};
    // Starts at -1, a value apart from both 0 and 1, so a scissor state that was not set yet can
    // be told from off. IsScissorEnabled gives false for -1 and for 0.
    int32_t m_ScissorState = -1;
    // All entries start null. Valid indexes run from 0 to kMaxColorSurfaces - 1.
    RenderSurfaceHandle m_ActiveColor[RenderTargetSetup::kMaxColorSurfaces] = {};
    RenderSurfaceHandle m_ActiveDepth = nullptr;
    // Starts at 1 while the color and depth handles above start null, so a count of 1 does not by
    // itself prove that a surface is set.
    int32_t m_ActiveCount = 1;
    bool m_RandomWriteTargets = false;
    int32_t m_OwnershipCount = 0;
    CPUFence m_LastCPUFence = 0;
    uint64_t m_FrameStamp = 0;
    int32_t m_PresentNumber = 0;
    bool m_PresentPending = false;
    bool m_Wireframe = false;
    bool m_SRGBWrite = false;
    bool m_InMatrixSetter = false;
    // The thread that creates the client is the live stream's one writer.
    ThreadId m_WriterThread;
    double m_WriterWaitAtFrameStart = 0.0;
};
