/*
 * Stands in for a graphics back end by overriding device operations with bookkeeping. Operations
 * that tests look for pass a name to Note, which feeds the ordered log and the per-name counts
 * together, while viewport, scissor, wireframe and the plain getters only touch fields. State
 * objects are cached by description, so creating one is noted only when a new object is made. The
 * dynamic buffer serves chunks from ordinary vectors and records the ids and frames it sees.
 */
#pragma once

// A real device for tests that draws nothing: it keeps the state a back end
// would keep, counts every call of its own operations by name and logs them
// in order, so that tests of the base class and of the code above the device
// can see what reached it.

#include "Runtime/Core/Memory/MemoryMacros.h"
#include "Runtime/GfxDevice/GfxDevice.h"

#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

class FakeVertexBuffer : public VertexBuffer
{
public:
    std::vector<uint8_t> data;
};

class FakeIndexBuffer : public IndexBuffer
{
public:
    std::vector<uint8_t> data;
};

// Serves every chunk from the same two vectors, so the pointers of one chunk last only until the
// next GetChunk. A test can compare grantedIds with drawnIds to see whether the chunks handed out
// were the ones drawn.
class FakeDynamicVBO : public DynamicVBO
{
public:
    bool GetChunk(uint32_t stride, uint32_t maxVertices, uint32_t maxIndices, int32_t,
                  DynamicVBOChunkHandle* handle) override
    {
        // assign both resizes and zeroes, and may move the storage. A stride of 16 with 4 vertices
        // gives 64 zero bytes.
        vertices.assign(static_cast<size_t>(stride) * maxVertices, 0);
        indices.assign(maxIndices, 0);
        handle->vbPtr = vertices.data();
        // data() of an empty vector need not be null, so a chunk without indices is given a null
        // pointer explicitly.
        handle->ibPtr = maxIndices != 0 ? indices.data() : nullptr;
        // A stamp the caller brings is kept, as the engine's buffer does.
        if (handle->id == -1)
            handle->id = 1;
        // Recorded once the stamp is settled: 1 for a handle that came with -1, otherwise the id
        // the caller brought.
        grantedIds.push_back(handle->id);
        return true;
    }
    void ReleaseChunk(DynamicVBOChunkHandle&, uint32_t, uint32_t) override {}
    void DrawChunk(const DynamicVBOChunkHandle& handle, const ShaderChannelBindings&, uint32_t, VertexDeclaration*,
                   const DynamicVBODrawRange*, int32_t) override
    {
        ++draws;
        drawnIds.push_back(handle.id);
    }
    void NewFrame(uint16_t frame) override { frames.push_back(frame); }

    std::vector<uint8_t> vertices;
    std::vector<uint16_t> indices;
    int draws = 0;
    std::vector<int32_t> grantedIds, drawnIds;
    std::vector<uint16_t> frames;
};

class FakeThreadableDevice : public GfxThreadableDevice
{
public:
    // The field is inherited, so it is assigned in the body; an initializer list can name only the
    // class's own members and its bases.
    explicit FakeThreadableDevice(GfxDeviceRenderer renderer = kGfxRendererOpenGLES3x) { m_Renderer = renderer; }
    // The release has to run in this body: any virtual call it makes still reaches the overrides
    // and live members of this class, whereas in a base destructor it would not.
    ~FakeThreadableDevice() override { ReleaseImmediateAndDefaultBuffers(); }

    // Calls of the fake's own operations, in order, and their counts.
    std::vector<std::string> log;
    std::map<std::string, int> calls;
    // Looks the name up with find because operator[] would add an entry and could not be used in a
    // const method. A name that was never noted counts as 0.
    int Count(const std::string& name) const
    {
        const auto found = calls.find(name);
        return found != calls.end() ? found->second : 0;
    }
    // Both records are emptied together so that each count keeps matching the entries in the log.
    // The kept state and bufferUploads are left as they are.
    void ClearLog()
    {
        log.clear();
        calls.clear();
    }

    // What a test sets.
    bool validState = true;
    bool recovers = true; // what HandleInvalidState answers
    // One switch answers for the colour and the depth call alike, so a test cannot make just one
    // of them fail.
    bool platformSurfacesSucceed = true;
    int32_t surfaceRecordSize = 48;

    // What the device keeps.
    bool invertWinding = false;
    bool wireframe = false;
    bool srgbWrite = false;
    RectInt viewport{0, 0, 0, 0};
    RectInt scissor{0, 0, 0, 0};
    bool scissorEnabled = false;
    RenderTargetSetup activeTargets;
    // Points to the buffer most recently returned by CreateDynamicVBO and is null before that.
    // This class never deletes it, so it may be used only while the buffer's owner keeps it alive.
    FakeDynamicVBO* dynamicVBO = nullptr;
    // Holds one entry per UpdateBuffer call, copied at the time of the call, so later changes to
    // the caller's memory do not show here.
    std::vector<std::vector<uint8_t>> bufferUploads;

    // Combines two flags kept in different places: the winding in this class and the user's
    // backface mode in a base class.
    bool FrontFaceClockwise() const { return IsFrontFaceClockwise(invertWinding, m_UserBackfaceMode); }
    // Sets the same flag as BeginFrame and EndFrame, but leaves no entry in the log.
    void SetInsideFrameForTest(bool inside) { m_InsideFrame = inside; }
    void SetCubemapFaceForTest(int32_t face, int32_t slice) { m_CubemapFace = face, m_DepthSlice = slice; }

    // The call is noted before the base class runs, so whatever the base calls in turn appears in
    // the log after its cause. The plugin event overrides keep the same order.
    void InvalidateState() override
    {
        Note("InvalidateState");
        GfxDevice::InvalidateState();
    }
    void BeginPluginEvent() override
    {
        Note("BeginPluginEvent");
        GfxDevice::BeginPluginEvent();
    }
    void EndPluginEvent() override
    {
        Note("EndPluginEvent");
        GfxDevice::EndPluginEvent();
    }
    void Clear(uint32_t, const float*, float, int32_t) override { Note("Clear"); }
    DeviceBlendState* CreateBlendState(const BlendStateDesc& state) override
    {
        return FindOrCreate(m_BlendStates, state, "CreateBlendState");
    }
    DeviceDepthState* CreateDepthState(const DepthStateDesc& state) override
    {
        return FindOrCreate(m_DepthStates, state, "CreateDepthState");
    }
    DeviceStencilState* CreateStencilState(const StencilStateDesc& state) override
    {
        return FindOrCreate(m_StencilStates, state, "CreateStencilState");
    }
    DeviceRasterState* CreateRasterState(const RasterStateDesc& state) override
    {
        return FindOrCreate(m_RasterStates, state, "CreateRasterState");
    }
    void SetBlendState(const DeviceBlendState*) override { Note("SetBlendState"); }
    void SetRasterState(const DeviceRasterState*) override { Note("SetRasterState"); }
    void SetDepthState(const DeviceDepthState*) override { Note("SetDepthState"); }
    void SetStencilState(const DeviceStencilState*, int32_t) override { Note("SetStencilState"); }
    void SetSRGBWrite(bool enabled) override
    {
        Note("SetSRGBWrite");
        srgbWrite = enabled;
    }
    bool GetSRGBWrite() override { return srgbWrite; }
    void SetBackfaceMode(bool backface) override
    {
        Note("SetBackfaceMode");
        // Stored in the inherited field, which is where FrontFaceClockwise reads it.
        m_UserBackfaceMode = backface;
    }
    void SetForceCullMode(int32_t cullMode) override
    {
        Note("SetForceCullMode");
        m_ForceCullMode = cullMode;
    }
    void SetWireframe(bool enabled) override { wireframe = enabled; }
    bool GetWireframe() const override { return wireframe; }
    void SetInvertWinding(bool invert) override
    {
        Note("SetInvertWinding");
        invertWinding = invert;
    }
    void SetViewport(const RectInt& rect) override { viewport = rect; }
    RectInt GetViewport() const override { return viewport; }
    // Setting a rectangle also switches the scissor on. DisableScissor clears the flag alone, so
    // GetScissorRect still gives the last rectangle afterwards.
    void SetScissorRect(const RectInt& rect) override
    {
        scissor = rect;
        scissorEnabled = true;
    }
    void DisableScissor() override { scissorEnabled = false; }
    bool IsScissorEnabled() const override { return scissorEnabled; }
    RectInt GetScissorRect() const override { return scissor; }
    void SetTextures(ShaderType, int32_t, const GfxTextureBinding*) override { Note("SetTextures"); }
    void SetTextureParams(TextureID, TextureDimension, int32_t, int32_t, int32_t, bool, int32_t, float,
                          int32_t) override
    {
        Note("SetTextureParams");
    }
    void SetShaderPropertiesCopied(const ShaderPropertySheet&) override { Note("SetShaderPropertiesCopied"); }
    bool IsShaderActive(ShaderType) const override { return false; }
    void DestroySubProgram(Shadeform::SubProgram*) override { Note("DestroySubProgram"); }
    IndexBuffer* CreateIndexBuffer() override
    {
        Note("CreateIndexBuffer");
        IndexBuffer* buffer = KavelNew<FakeIndexBuffer>(kMemGfxDevice);
        // This class keeps no pointer to the buffer, so AddBuffer has to be told of it before it
        // is handed out.
        AddBuffer(*buffer);
        return buffer;
    }
    VertexBuffer* CreateVertexBuffer() override
    {
        Note("CreateVertexBuffer");
        VertexBuffer* buffer = KavelNew<FakeVertexBuffer>(kMemGfxDevice);
        AddBuffer(*buffer);
        return buffer;
    }
    void UpdateBuffer(GfxBuffer* buffer, int32_t usageMode, int32_t dataKind, size_t size, const void* data,
                      uint32_t) override
    {
        Note("UpdateBuffer");
        // The buffer object takes over only the modes and the size; the bytes go to bufferUploads,
        // and a test has to look for them there.
        buffer->usageMode = usageMode;
        buffer->secondMode = dataKind;
        buffer->size = size;
        const uint8_t* bytes = static_cast<const uint8_t*>(data);
        // With null data the range is empty whatever size says, so nothing is read through the
        // null pointer. An empty entry is still added, which keeps the entries in step with the
        // calls.
        bufferUploads.emplace_back(bytes, bytes + (data != nullptr ? size : 0));
    }
    void SetRenderTargets(const RenderTargetSetup& setup) override
    {
        Note("SetRenderTargets");
        activeTargets = setup;
    }
    void ResolveColorSurface(RenderSurfaceHandle, RenderSurfaceHandle) override { Note("ResolveColorSurface"); }
    void DiscardContents(RenderSurfaceHandle& surface) override
    {
        // Nothing is logged here: a test sees the discard through the surface's loadAction. A null
        // handle is passed over.
        if (surface != nullptr)
            surface->loadAction = kSurfaceLoadDontCare;
    }
    RenderSurfaceHandle GetActiveRenderColorSurface(int32_t index) const override
    {
        // An index outside the array gives null. One inside the array but at or past colorCount
        // gives whatever the last setup held in that place.
        return index >= 0 && index < RenderTargetSetup::kMaxColorSurfaces ? activeTargets.color[index] : nullptr;
    }
    RenderSurfaceHandle GetActiveRenderDepthSurface() const override { return activeTargets.depth; }
    int32_t GetActiveRenderTargetCount() const override { return activeTargets.colorCount; }
    int32_t GetRenderSurfaceRecordSize(bool) const override { return surfaceRecordSize; }
    bool CreateColorRenderSurfacePlatform(RenderSurfaceHandle, int32_t) override
    {
        // Noted before the answer is chosen, so an attempt that is made to fail is counted too.
        Note("CreateColorRenderSurfacePlatform");
        return platformSurfacesSucceed;
    }
    bool CreateDepthRenderSurfacePlatform(RenderSurfaceHandle, int32_t) override
    {
        Note("CreateDepthRenderSurfacePlatform");
        return platformSurfacesSucceed;
    }
    void DestroyRenderSurfacePlatform(RenderSurfaceHandle) override { Note("DestroyRenderSurfacePlatform"); }
    void AliasRenderSurfacePlatform(RenderSurfaceHandle, TextureID source) override
    {
        // The texture id is part of the name, so source 7 is counted under
        // "AliasRenderSurfacePlatform 7" and the bare name stays at 0.
        Note("AliasRenderSurfacePlatform " + std::to_string(source));
    }
    void UploadTexture2D(TextureID, TextureDimension, const uint8_t*, size_t, int32_t, int32_t, int32_t, int32_t,
                         uint32_t, int32_t, int32_t) override
    {
        Note("UploadTexture2D");
    }
    void UploadTextureSubData2D(TextureID, const uint8_t*, size_t, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t,
                                int32_t) override
    {
        Note("UploadTextureSubData2D");
    }
    void UploadTextureCube(TextureID, const uint8_t*, size_t, size_t, int32_t, int32_t, int32_t, uint32_t,
                           int32_t) override
    {
        Note("UploadTextureCube");
    }
    void UploadTexture3D(TextureID, const uint8_t*, size_t, int32_t, int32_t, int32_t, int32_t, int32_t,
                         uint32_t) override
    {
        Note("UploadTexture3D");
    }
    void DeleteTexture(TextureID) override { Note("DeleteTexture"); }
    bool IsReadyToBeginFrame() override { return true; }
    void BeginFrame() override
    {
        Note("BeginFrame");
        m_InsideFrame = true;
    }
    void EndFrame() override
    {
        Note("EndFrame");
        m_InsideFrame = false;
    }
    void PresentFrameNoArgs() override { Note("PresentFrameNoArgs"); }
    bool IsValidState() override
    {
        // Even this query is noted, so a test can check how often the state was asked for and at
        // which point in the order.
        Note("IsValidState");
        return validState;
    }
    bool HandleInvalidState() override
    {
        Note("HandleInvalidState");
        return recovers;
    }
    void FinishRendering() override { Note("FinishRendering"); }
    bool CaptureScreenshot(int32_t, int32_t, int32_t, int32_t, uint8_t*) override
    {
        Note("CaptureScreenshot");
        // Reports failure and leaves the caller's pixel memory untouched.
        return false;
    }
    bool ReadbackImage(ImageReference&, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t) override
    {
        Note("ReadbackImage");
        return false;
    }
    void GrabIntoRenderTexture(RenderSurfaceHandle, RenderSurfaceHandle, int32_t, int32_t, int32_t, int32_t) override
    {
        Note("GrabIntoRenderTexture");
    }
    void BeforeDrawCall() override { Note("BeforeDrawCall"); }
    void ReloadResources() override { Note("ReloadResources"); }
    DynamicVBO* CreateDynamicVBO() override
    {
        Note("CreateDynamicVBO");
        dynamicVBO = new FakeDynamicVBO();
        return dynamicVBO;
    }

    void OnDeviceCreated(bool) override { Note("OnDeviceCreated"); }
    void SetShadersThreadable(GpuProgram* const*, const GpuProgramParameters* const*, const uint8_t* const*) override
    {
        Note("SetShadersThreadable");
    }
    bool Init(GLLevel) override { return true; }
    uint32_t GetCurrentFramebuffer() override { return 0; }
    void SetLineSmoothing(bool) override {}

private:
    void Note(const std::string& name)
    {
        log.push_back(name);
        // operator[] starts a new name at 0, so its first call makes the count 1.
        ++calls[name];
    }

    // Descriptions that BytewiseLess does not order before one another share a single object. The
    // name is noted only on a miss: two requests for the same description leave one entry in the
    // log and return the same pointer.
    template <class Desc, class State>
    State* FindOrCreate(std::map<Desc, std::unique_ptr<State>, BytewiseLess<Desc>>& states, const Desc& desc,
                        const char* name)
    {
        // For a new description operator[] inserts a null pointer, and the reference lets the code
        // below fill that very slot without a second lookup.
        std::unique_ptr<State>& state = states[desc];
        if (state == nullptr)
        {
            Note(name);
            state = std::make_unique<State>();
            state->sourceState = desc;
        }
        return state.get();
    }

    // The maps own the state objects and no entry is ever removed, so a pointer returned by a
    // Create call stays valid until the device is destroyed.
    std::map<BlendStateDesc, std::unique_ptr<DeviceBlendState>, BytewiseLess<BlendStateDesc>> m_BlendStates;
    std::map<DepthStateDesc, std::unique_ptr<DeviceDepthState>, BytewiseLess<DepthStateDesc>> m_DepthStates;
    std::map<StencilStateDesc, std::unique_ptr<DeviceStencilState>, BytewiseLess<StencilStateDesc>> m_StencilStates;
    std::map<RasterStateDesc, std::unique_ptr<DeviceRasterState>, BytewiseLess<RasterStateDesc>> m_RasterStates;
};
