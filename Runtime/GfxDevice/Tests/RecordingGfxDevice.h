/*
 * Overrides of the device interface turn their arguments into text and append it to calls, mostly
 * without doing any graphics work. Where later calls depend on real objects, as with states,
 * buffers and surfaces, the override also forwards to the base class. Objects are registered in
 * vectors when they are created or first seen, and the name helpers at the end search those
 * vectors to replace addresses with stable numbers. Two runs making the same calls in the same
 * order therefore give the same text, although their pointers differ.
 */
#pragma once

// A real device that writes each call it receives as one line with its
// arguments normalised, so that the calls reaching it directly and through
// the threaded client can be compared: state handles as creation ordinals,
// data as content hashes, surfaces as "bb" (its back buffer) or "other".

#include "Runtime/Core/Threads/Mutex.h"
#include "Runtime/GfxDevice/DynamicBatching.h"
#include "Runtime/GfxDevice/GfxDeviceCompute.h"
#include "Runtime/GfxDevice/GpuProgram.h"
#include "Runtime/GfxDevice/GpuProgramParameters.h"
#include "Runtime/GfxDevice/Tests/FakeThreadableDevice.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"

#include <atomic>
#include <cstring>
#include <string>
#include <vector>

class RecordingGfxDevice : public FakeThreadableDevice
{
public:
    explicit RecordingGfxDevice(GfxDeviceRenderer renderer = kGfxRendererOpenGLES3x) : FakeThreadableDevice(renderer)
    {
        m_PreparesProgramParameters = true;
        // Back buffers of its own, so that targets falling back to them show.
        for (bool color : {true, false})
        {
            RenderSurfaceHandle& surface = color ? m_BackBufferColor : m_BackBufferDepth;
            // The qualified call skips the override below, so the back buffers neither appear in
            // calls nor take a surface number.
            surface = GfxDevice::AllocRenderSurface(color);
            surface->backBuffer = 1;
        }
    }

    std::vector<std::string> calls;
    // Atomic so that it can be read while another thread requests programs. It also counts
    // requests whose line is left out.
    std::atomic<int> programRequests{0};
    // Also records ownership hand-overs, which differ between the modes.
    bool recordOwnership = false;

    // Gives the size and a reduced hash, such as "64#" followed by a number below 1000003. A null
    // pointer adds no bytes but its size is still printed, so callers choose whether a missing
    // block shows its size. Different contents can in rare cases share a number.
    static std::string Hash(const void* bytes, size_t size)
    {
        uint64_t hash = 1469598103934665603ull;
        const uint8_t* at = static_cast<const uint8_t*>(bytes);
        for (size_t i = 0; i < size && at != nullptr; ++i)
            hash = (hash ^ at[i]) * 1099511628211ull;
        return std::to_string(size) + "#" + std::to_string(hash % 1000003);
    }

    void InvalidateState() override { Add("InvalidateState"); }
    void SetDeviceSetting(int32_t value) override { Add("SetDeviceSetting", value); }
    void Clear(uint32_t flags, const float* color, float depth, int32_t stencil) override
    {
        // The colour is hashed as four floats, 16 bytes; the depth is printed with six decimals,
        // so smaller differences do not show.
        Add("Clear " + std::to_string(flags) + " " + Hash(color, 16) + " " + std::to_string(depth) + " " +
            std::to_string(stencil));
    }
    void SetInvertProjection(bool invert) override { Add("SetInvertProjection", invert); }
    void BlendBarrier() override { Add("BlendBarrier"); }
    DeviceBlendState* CreateBlendState(const BlendStateDesc& desc) override
    {
        // Creating a state adds no line of its own. The state only gets its number here, which the
        // Set calls then print; this holds for all four kinds, and they share one numbering.
        return Created(FakeThreadableDevice::CreateBlendState(desc));
    }
    DeviceDepthState* CreateDepthState(const DepthStateDesc& desc) override
    {
        return Created(FakeThreadableDevice::CreateDepthState(desc));
    }
    DeviceStencilState* CreateStencilState(const StencilStateDesc& desc) override
    {
        return Created(FakeThreadableDevice::CreateStencilState(desc));
    }
    DeviceRasterState* CreateRasterState(const RasterStateDesc& desc) override
    {
        return Created(FakeThreadableDevice::CreateRasterState(desc));
    }
    void SetBlendState(const DeviceBlendState* state) override { Add("SetBlendState " + Ordinal(state)); }
    void SetDepthState(const DeviceDepthState* state) override { Add("SetDepthState " + Ordinal(state)); }
    void SetRasterState(const DeviceRasterState* state) override { Add("SetRasterState " + Ordinal(state)); }
    void SetStencilState(const DeviceStencilState* state, int32_t ref) override
    {
        Add("SetStencilState " + Ordinal(state) + " " + std::to_string(ref));
    }
    void SetSRGBWrite(bool on) override { Add("SetSRGBWrite", on); }
    void SetBackfaceMode(bool on) override { Add("SetBackfaceMode", on); }
    void SetForceCullMode(int32_t mode) override { Add("SetForceCullMode", mode); }
    void SetWireframe(bool on) override { Add("SetWireframe", on); }
    // A matrix is 16 floats, hence 64 bytes; the three matrix setters compare contents and not the
    // address passed.
    void SetWorldMatrix(const Matrix4x4f& m) override { Add("SetWorldMatrix " + Hash(&m, 64)); }
    void SetViewMatrix(const Matrix4x4f& m) override { Add("SetViewMatrix " + Hash(&m, 64)); }
    void SetProjectionMatrix(const Matrix4x4f& m) override { Add("SetProjectionMatrix " + Hash(&m, 64)); }
    void UpdateViewProjectionMatrix() override { Add("UpdateViewProjectionMatrix"); }
    void SetInvertWinding(bool on) override { Add("SetInvertWinding", on); }
    void SetViewport(const RectInt& rect) override { Add("SetViewport " + Hash(&rect, sizeof rect)); }
    void SetScissorRect(const RectInt& rect) override { Add("SetScissorRect " + Hash(&rect, sizeof rect)); }
    void DisableScissor() override { Add("DisableScissor"); }
    void SetTextures(ShaderType stage, int32_t count, const GfxTextureBinding* textures) override
    {
        // Hashes the binding array as raw bytes, so any field that differs changes the line,
        // including ones that are not printed by themselves.
        Add("SetTextures " + std::to_string(stage) + " " + Hash(textures, size_t(count) * sizeof(GfxTextureBinding)));
    }
    void SetTextureParams(TextureID texture, TextureDimension dimension, int32_t filter, int32_t wrap, int32_t aniso,
                          bool mips, int32_t colorSpace, float bias, int32_t extra) override
    {
        Add("SetTextureParams " + std::to_string(texture) + " " + std::to_string(dimension) + " " +
            std::to_string(filter) + " " + std::to_string(wrap) + " " + std::to_string(aniso) + " " +
            std::to_string(mips) + " " + std::to_string(colorSpace) + " " + std::to_string(bias) + " " +
            std::to_string(extra));
    }
    void SetShaderPropertiesCopied(const ShaderPropertySheet& sheet) override
    {
        // The sheet is flattened into one block first, so the hash covers its contents wherever
        // the sheet itself lives.
        std::vector<char> flat(sheet.GetFlattenedSize());
        sheet.Flatten(flat.data());
        Add("SetShaderPropertiesCopied " + Hash(flat.data(), flat.size()));
    }
    GpuProgram* CreateGpuProgram(int32_t type, const char* source, size_t length, GpuProgramParameters*,
                                 GpuProgramCreateInfo*) override
    {
        ++programRequests;
        // With ownership recording on, the request shows only in programRequests and not in calls.
        if (!recordOwnership)
            Add("CreateGpuProgram " + std::to_string(type) + " " + Hash(source, length));
        // Callers get no program from this device and must cope with null.
        return nullptr;
    }
    // Programs by type; each block as far as its layout prepares.
    void SetShadersThreadable(GpuProgram* const* programs, const GpuProgramParameters* const* parameters,
                              const uint8_t* const* blocks) override
    {
        std::string text = "SetShaders";
        // Each stage adds one entry, " -" for no program, so a program that moves to another stage
        // changes the line.
        for (int i = 0; i < kShaderTypeCount; ++i)
        {
            text += programs[i] != nullptr ? " p" + std::to_string(programs[i]->GetProgramType()) : " -";
            // Both pointers are needed, as the size to hash comes from the parameters. Bytes
            // beyond the prepared size are left out, so leftovers there cause no difference.
            if (blocks[i] != nullptr && parameters[i] != nullptr)
                text += ":" + Hash(blocks[i], size_t(parameters[i]->GetPreparedSize()));
        }
        Add(text);
    }
    // Only whether the pointer is null is logged, because addresses differ between runs; nothing
    // is destroyed here.
    void DestroySubProgram(Shadeform::SubProgram* p) override { Add("DestroySubProgram " + Pointer(p)); }
    void DestroyGpuProgram(GpuProgram* p) override { Add("DestroyGpuProgram " + Pointer(p)); }
    void UpdateConstantBuffer(int32_t nameId, int32_t size, const void* data) override
    {
        // Missing data is hashed with size 0, whatever size was passed.
        Add("UpdateConstantBuffer " + std::to_string(nameId) + " " + Hash(data, data != nullptr ? size_t(size) : 0));
    }
    // Buffers are named by creation order, declarations by first use.
    IndexBuffer* CreateIndexBuffer() override { return Made(FakeThreadableDevice::CreateIndexBuffer()); }
    VertexBuffer* CreateVertexBuffer() override { return Made(FakeThreadableDevice::CreateVertexBuffer()); }
    void UpdateBuffer(GfxBuffer* buffer, int32_t usage, int32_t kind, size_t size, const void* data,
                      uint32_t flags) override
    {
        FakeThreadableDevice::UpdateBuffer(buffer, usage, kind, size, data, flags);
        // Sizes the storage to the new buffer and zeroes it, discarding the old contents.
        // BeginBufferWrite relies on this, and pointers from an earlier write become invalid.
        Storage(buffer).assign(size, 0);
        if (data != nullptr)
            std::memcpy(Storage(buffer).data(), data, size);
        // Logs a null data pointer together with the requested size, so an allocation without
        // contents still shows how large it is.
        Add("UpdateBuffer " + BufferName(buffer) + " " + Ints({usage, kind, int(flags)}) + Hash(data, size));
    }
    void* BeginBufferWrite(GfxBuffer* buffer, size_t offset, size_t size) override
    {
        Add("BeginBufferWrite " + BufferName(buffer) + " " + Ints({int(offset), int(size)}));
        // A single offset is kept, so a write must be ended before the next one begins, even on
        // another buffer.
        m_WriteOffset = offset;
        // The buffer must have been sized by UpdateBuffer first, with offset and size inside it.
        return Storage(buffer).data() + offset;
    }
    void EndBufferWrite(GfxBuffer* buffer, size_t written) override
    {
        // The contents are hashed only now, when the caller has filled them: a write of 32 bytes
        // at offset 64 hashes bytes 64 to 95.
        Add("EndBufferWrite " + BufferName(buffer) + " " + Hash(Storage(buffer).data() + m_WriteOffset, written));
    }
    void DeleteBuffer(GfxBuffer* buffer) override
    {
        // Logged before the base deletes the buffer. Its entry stays in m_Buffers, so the numbers
        // of the other buffers do not shift.
        Add("DeleteBuffer " + BufferName(buffer));
        FakeThreadableDevice::DeleteBuffer(buffer);
    }
    VertexDeclaration* GetVertexDeclaration(const VertexChannelsDesc& channels) override
    {
        // Equal layouts get the same declaration, found by comparing bytes. The result is index
        // plus one dressed as a pointer: the first layout gives 1, the second 2, and none is
        // mistaken for null. It must never be dereferenced.
        for (size_t i = 0; i < m_Declarations.size(); ++i)
            if (BytewiseEqual(m_Declarations[i], channels))
                return reinterpret_cast<VertexDeclaration*>(i + 1);
        m_Declarations.push_back(channels);
        return reinterpret_cast<VertexDeclaration*>(m_Declarations.size());
    }
    void DrawBuffers(GfxBuffer* indexBuffer, const VertexStreamBinding* streams, int32_t streamCount,
                     const DrawRange* ranges, int32_t rangeCount, VertexDeclaration* declaration,
                     const ShaderChannelBindings& channels) override
    {
        // The pointer value is printed as the number GetVertexDeclaration gave it, so a draw
        // without a declaration reads decl0.
        std::string text = "DrawBuffers " + BufferName(indexBuffer) + " decl" +
                           std::to_string(reinterpret_cast<uintptr_t>(declaration)) + " " +
                           Hash(&channels, sizeof channels);
        // Each stream becomes its buffer and stride, for example " buffer2/32", in binding order.
        for (int32_t i = 0; i < streamCount; ++i)
            text += " " + BufferName(streams[i].buffer) + "/" + std::to_string(streams[i].stride);
        Add(text + " " + Hash(ranges, size_t(rangeCount) * sizeof(DrawRange)));
    }
    // Batches are logged as asked for; the batching itself is the base's.
    void BeginDynamicBatching(const ShaderChannelBindings& channels, uint32_t channelMask, uint32_t stride,
                              VertexDeclaration* declaration, size_t vertexCount, size_t indexCount,
                              GfxPrimitiveType topology) override
    {
        Add("BeginDynamicBatching " + Hash(&channels, sizeof channels) + " decl" +
            std::to_string(reinterpret_cast<uintptr_t>(declaration)) + " " +
            Ints({int(channelMask), int(stride), int(vertexCount), int(indexCount), int(topology)}));
    }
    void DynamicBatchMesh(const Matrix4x4f& matrix, const DynamicBatchMeshInfo& mesh, uint32_t firstVertex,
                          uint32_t vertexCount, const void* indices, uint32_t indexCount,
                          uint32_t transformFlags) override
    {
        // Hashes the vertex bytes using the stride of the first stream, so 24 vertices of 32 bytes
        // give 768. Indices are 16 bits wide, so 36 of them give 72 bytes.
        Add("DynamicBatchMesh " + Hash(matrix.GetPtr(), 64) + " " + Hash(&mesh.channels, sizeof mesh.channels) + " " +
            Hash(mesh.vertexData, size_t(mesh.vertexCount) * mesh.streamStrides[0]) + " " +
            Hash(indices, size_t(indexCount) * 2) + " " + Ints({int(firstVertex), int(vertexCount), int(transformFlags)}));
    }
    void EndDynamicBatching(uint32_t transformType) override { Add("EndDynamicBatching", int(transformType)); }
    GpuSkinPoseBuffer* CreateGpuSkinPoseBuffer() override
    {
        Add("CreateGpuSkinPoseBuffer");
        // Returns a made-up handle, 1 for the first and 2 for the second, that must not be
        // dereferenced. With gpuSkinning off the call is still logged, but the result is null and
        // the counter stands still.
        return gpuSkinning ? reinterpret_cast<GpuSkinPoseBuffer*>(uintptr_t(++m_PoseBuffers)) : nullptr;
    }
    void DeleteGpuSkinPoseBuffer(GpuSkinPoseBuffer* buffer) override
    {
        Add("DeleteGpuSkinPoseBuffer " + std::to_string(reinterpret_cast<uintptr_t>(buffer)));
    }
    void UpdateSkinPoseBuffer(GpuSkinPoseBuffer* buffer, const Matrix4x4f* bones, int32_t count) override
    {
        // Each bone is one 64-byte matrix, so two bones are hashed as 128 bytes.
        Add("UpdateSkinPoseBuffer " + std::to_string(reinterpret_cast<uintptr_t>(buffer)) + " " +
            Hash(bones, size_t(count) * 64));
    }
    void SkinOnGpu(const GpuSkinningInfo& info) override
    {
        Add("SkinOnGpu " + BufferName(info.source.buffer) + "/" + std::to_string(info.source.stride) + " " +
            BufferName(info.destination) + " " + std::to_string(reinterpret_cast<uintptr_t>(info.poseBuffer)) + " " +
            BufferName(info.skinStream) + " " +
            Ints({info.vertexCount, info.bonesPerVertex, int(info.channelMask), int(info.runNow)}));
    }
    void SetBufferName(GfxBuffer* buffer, const char* name) override
    {
        // The name is appended as a C string and must not be null; the same goes for the other
        // calls that set a name.
        Add("SetBufferName " + BufferName(buffer) + " " + name);
    }
    bool gpuSkinning = true;
    size_t DeclarationCount() const { return m_Declarations.size(); }

    void SetRenderTargets(const RenderTargetSetup& setup) override
    {
        // The base applies the targets as well, so its own record of them stays up to date.
        FakeThreadableDevice::SetRenderTargets(setup);
        std::string text = "SetRenderTargets " + std::to_string(setup.colorCount);
        // Colour targets are printed in slot order and depth follows, so swapping two targets
        // changes the line.
        for (int i = 0; i < setup.colorCount; ++i)
            text += " " + SurfaceName(setup.color[i]);
        text += " " + SurfaceName(setup.depth);
        Add(text + " " + std::to_string(setup.cubemapFace) + " " + std::to_string(setup.flags));
    }
    // Surfaces are named by allocation order; the description travels with them.
    RenderSurfaceHandle AllocRenderSurface(bool color) override
    {
        RenderSurfaceHandle surface = FakeThreadableDevice::AllocRenderSurface(color);
        // Has to come before the line is built, or SurfaceName would not find the surface and
        // would print "other".
        m_Surfaces.push_back(surface);
        Add("AllocRenderSurface " + SurfaceName(surface) + " " + std::to_string(color));
        return surface;
    }
    void DeallocRenderSurface(RenderSurfaceHandle surface) override
    {
        // The entry in m_Surfaces is kept, so the surfaces allocated later keep counting upwards.
        Add("DeallocRenderSurface " + SurfaceName(surface));
        FakeThreadableDevice::DeallocRenderSurface(surface);
    }
    bool CreateColorRenderSurfacePlatform(RenderSurfaceHandle surface, int32_t format) override
    {
        // The attempt is logged before the result is returned, so a test that makes creation fail
        // still sees it. Described reads the surface, which must not be null.
        Add("CreateColorRenderSurfacePlatform " + Described(surface) + std::to_string(format));
        return platformSurfacesSucceed;
    }
    bool CreateDepthRenderSurfacePlatform(RenderSurfaceHandle surface, int32_t format) override
    {
        Add("CreateDepthRenderSurfacePlatform " + Described(surface) + std::to_string(format));
        return platformSurfacesSucceed;
    }
    void AliasRenderSurfacePlatform(RenderSurfaceHandle surface, TextureID source) override
    {
        Add("AliasRenderSurfacePlatform " + Described(surface) + std::to_string(source));
    }
    void DestroyRenderSurfacePlatform(RenderSurfaceHandle surface) override
    {
        Add("DestroyRenderSurfacePlatform " + SurfaceName(surface));
    }
    void DiscardContents(RenderSurfaceHandle& surface) override { Add("DiscardContents " + SurfaceName(surface)); }
    void CopyRenderSurfaceDescription(RenderSurfaceHandle destination, RenderSurfaceHandle source) override
    {
        Add("CopyRenderSurfaceDescription " + SurfaceName(destination) + " " + SurfaceName(source));
        // Carried out by the base after logging, so that later lines built by Described show the
        // copied values.
        FakeThreadableDevice::CopyRenderSurfaceDescription(destination, source);
    }
    void ResolveColorSurface(RenderSurfaceHandle source, RenderSurfaceHandle destination) override
    {
        Add("ResolveColorSurface " + SurfaceName(source) + " " + SurfaceName(destination));
    }
    void ResolveDepthIntoTexture(RenderSurfaceHandle color, RenderSurfaceHandle depth) override
    {
        Add("ResolveDepthIntoTexture " + SurfaceName(color) + " " + SurfaceName(depth));
    }
    void SetRenderSurfaceMode(RenderSurfaceHandle surface, int32_t mode, int32_t face) override
    {
        Add("SetRenderSurfaceMode " + SurfaceName(surface) + " " + Ints({mode, face}));
    }
    void GrabIntoRenderTexture(RenderSurfaceHandle color, RenderSurfaceHandle depth, int32_t x, int32_t y,
                               int32_t width, int32_t height) override
    {
        Add("GrabIntoRenderTexture " + SurfaceName(color) + " " + SurfaceName(depth) + " " +
            Ints({x, y, width, height}));
    }
    void SetRenderSurfaceName(RenderSurfaceHandle surface, const char* name) override
    {
        Add("SetRenderSurfaceName " + SurfaceName(surface) + " " + name);
    }
    // Logged under the name of the copying variant, so handing over a shared sheet or a copy gives
    // the same line.
    void SetShaderPropertiesShared(const ShaderPropertySheet& sheet) override { SetShaderPropertiesCopied(sheet); }
    void AddSetPassCall() override { Add("AddSetPassCall"); }
    void ReleaseSharedMeshData(const ThreadSharedObject* data) override
    {
        // The pointer is turned into text before the base gives the data up; the two releases
        // below keep the same order.
        Add("ReleaseSharedMeshData " + Pointer(data));
        FakeThreadableDevice::ReleaseSharedMeshData(data);
    }
    void ReleaseSharedTextureData(const ThreadSharedObject* data) override
    {
        Add("ReleaseSharedTextureData " + Pointer(data));
        FakeThreadableDevice::ReleaseSharedTextureData(data);
    }
    void ReleaseRenderLoopContext(GfxDeviceAsyncCommand::Arg* context) override
    {
        Add("ReleaseRenderLoopContext " + Pointer(context));
        FakeThreadableDevice::ReleaseRenderLoopContext(context);
    }
    void CopyTextureElement(TextureID a, int32_t b, int32_t c, int32_t d, TextureID e, int32_t f, int32_t g,
                            int32_t h) override
    {
        Add("CopyTextureElement " + Ints({int(a), b, c, d, int(e), f, g, h}));
    }
    void CopyTextureRegion(TextureID a, int32_t b, int32_t c, int32_t d, int32_t e, int32_t f, int32_t g, int32_t h,
                           TextureID i, int32_t j, int32_t k, int32_t l, int32_t m, int32_t n) override
    {
        Add("CopyTextureRegion " + Ints({int(a), b, c, d, e, f, g, h, int(i), j, k, l, m, n}));
    }
    void UploadSparseTextureTile(TextureID texture, int32_t x, int32_t y, int32_t mip, const uint8_t* data, size_t size,
                                 int32_t pitch) override
    {
        // Null data is hashed as zero bytes, but the pitch and position are still printed.
        Add("UploadSparseTextureTile " + Ints({int(texture), x, y, mip, pitch}) + Hash(data, data ? size : 0));
    }
    void DrawNullGeometryIndirect(GfxPrimitiveType topology, ComputeBufferID arguments, uint32_t offset) override
    {
        Add("DrawNullGeometryIndirect " + Ints({int(topology), int(arguments), int(offset)}));
    }
    void SendVRDeviceCommand(uint32_t first, uint32_t second) override
    {
        Add("SendVRDeviceCommand " + Ints({int(first), int(second)}));
    }
    void ImmediateVertex(float x, float y, float z) override { Add("ImmediateVertex " + Floats({x, y, z})); }
    void ImmediateNormal(float x, float y, float z) override { Add("ImmediateNormal " + Floats({x, y, z})); }
    void ImmediateColor(float r, float g, float b, float a) override { Add("ImmediateColor " + Floats({r, g, b, a})); }
    void ImmediateTexCoordAll(float x, float y, float z) override { Add("ImmediateTexCoordAll " + Floats({x, y, z})); }
    void ImmediateTexCoord(int32_t unit, float x, float y, float z) override
    {
        Add("ImmediateTexCoord " + std::to_string(unit) + " " + Floats({x, y, z}));
    }
    void ImmediateBegin(GfxPrimitiveType type, const ShaderChannelBindings* channels) override
    {
        // The channels are optional: a null pointer is logged as an empty block, distinct from a
        // binding set with default contents.
        Add("ImmediateBegin " + std::to_string(type) + " " + Hash(channels, channels ? sizeof *channels : 0));
    }
    void ImmediateEnd() override { Add("ImmediateEnd"); }
    std::string SurfaceName(RenderSurfaceHandle surface)
    {
        // Null is answered first, so that it can never match a back buffer that is itself null.
        if (surface == nullptr)
            return "null";
        // Colour and depth back buffers share one name, so a line does not tell them apart.
        if (surface == GetBackBufferColorSurface() || surface == GetBackBufferDepthSurface())
            return "bb";
        for (size_t i = 0; i < m_Surfaces.size(); ++i)
            if (m_Surfaces[i] == surface)
                return "surface" + std::to_string(i);
        // Reached by surfaces that AllocRenderSurface did not hand out, since only that call fills
        // m_Surfaces.
        return "other";
    }
    void UploadTexture2D(TextureID texture, TextureDimension dimension, const uint8_t* data, size_t size, int32_t width,
                         int32_t height, int32_t format, int32_t mips, uint32_t flags, int32_t mode,
                         int32_t colorSpace) override
    {
        Add("UploadTexture2D " +
            Ints({int(texture), dimension, width, height, format, mips, int(flags), mode, colorSpace}) +
            Hash(data, size));
    }
    void UploadTextureSubData2D(TextureID texture, const uint8_t* data, size_t size, int32_t mip, int32_t x, int32_t y,
                                int32_t width, int32_t height, int32_t format, int32_t colorSpace) override
    {
        Add("UploadTextureSubData2D " + Ints({int(texture), mip, x, y, width, height, format, colorSpace}) +
            Hash(data, size));
    }
    void UploadTextureCube(TextureID texture, const uint8_t* data, size_t size, size_t faceSize, int32_t edge,
                           int32_t format, int32_t mips, uint32_t flags, int32_t colorSpace) override
    {
        // The hash covers size bytes as passed and does not multiply by the faces; the face size
        // is printed separately.
        Add("UploadTextureCube " + Ints({int(texture), int(faceSize), edge, format, mips, int(flags), colorSpace}) +
            Hash(data, size));
    }
    void UploadTexture3D(TextureID texture, const uint8_t* data, size_t size, int32_t width, int32_t height,
                         int32_t depth, int32_t format, int32_t mips, uint32_t flags) override
    {
        Add("UploadTexture3D " + Ints({int(texture), width, height, depth, format, mips, int(flags)}) +
            Hash(data, size));
    }
    void UploadTexture2DArray(TextureID texture, const uint8_t* data, size_t elementSize, int32_t width, int32_t height,
                              int32_t count, int32_t format, int32_t mips, uint32_t flags, int32_t colorSpace) override
    {
        // Here the size is given per element, so 4 elements of 256 bytes are hashed as 1024.
        Add("UploadTexture2DArray " + Ints({int(texture), width, height, count, format, mips, int(flags), colorSpace}) +
            Hash(data, elementSize * size_t(count)));
    }
    void DeleteTexture(TextureID texture) override { Add("DeleteTexture", int(texture)); }
    void CopyTexture(TextureID a, TextureID b) override { Add("CopyTexture " + Ints({int(a), int(b)})); }
    void RegisterNativeTexture(TextureID texture, intptr_t native, TextureDimension dimension) override
    {
        Add("RegisterNativeTexture " + Ints({int(texture), int(native), dimension}));
    }
    void UnregisterNativeTexture(TextureID texture) override { Add("UnregisterNativeTexture", int(texture)); }
    SparseTileSize CreateSparseTexture(TextureID texture, int32_t width, int32_t height, int32_t format, int32_t mips,
                                       int32_t colorSpace) override
    {
        Add("CreateSparseTexture " + Ints({int(texture), width, height, format, mips, colorSpace}));
        // The tile size follows from the texture, so a caller that gets the answer through another
        // path can be checked: 256 by 128 returns 64 by 32.
        return {width / 4, height / 4};
    }
    void BeginFrame() override
    {
        Add("BeginFrame");
        // This override does not call the base, so it keeps the frame flag itself; EndFrame clears
        // it.
        m_InsideFrame = true;
    }
    void EndFrame() override
    {
        Add("EndFrame");
        m_InsideFrame = false;
    }
    void PresentFrameNoArgs() override { Add("PresentFrameNoArgs"); }
    void AdvanceDynamicVBOFrame(uint32_t frame) override { Add("AdvanceDynamicVBOFrame", int(frame)); }
    void FlushRendering() override { Add("FlushRendering"); }
    void FinishRendering() override { Add("FinishRendering"); }
    void AcquireThreadOwnership() override
    {
        // Skipped by default because the hand-overs depend on the threading mode and would make
        // equal runs look different.
        if (recordOwnership)
            Add("AcquireThreadOwnership");
    }
    void ReleaseThreadOwnership() override
    {
        if (recordOwnership)
            Add("ReleaseThreadOwnership");
    }
    bool CaptureScreenshot(int32_t x, int32_t y, int32_t width, int32_t height, uint8_t* pixels) override
    {
        Add("CaptureScreenshot " + Ints({x, y, width, height}));
        // Writes one known byte, enough to show that the result reached the caller's memory. The
        // buffer must hold at least one byte, and the rest is left as it was.
        pixels[0] = 0x5A;
        return true;
    }
    bool ReadbackImage(ImageReference&, int32_t x, int32_t y, int32_t width, int32_t height, int32_t destX,
                       int32_t destY) override
    {
        Add("ReadbackImage " + Ints({x, y, width, height, destX, destY}));
        // Lets a test choose the answer: a positive width succeeds, while zero or less fails.
        return width > 0;
    }
    void SetActiveContext(void* context) override { Add("SetActiveContext " + Pointer(context)); }
    void ResetFrameStats() override { Add("ResetFrameStats"); }
    void BeginFrameStats() override { Add("BeginFrameStats"); }
    void EndFrameStats() override { Add("EndFrameStats"); }
    void SaveStats() override { Add("SaveStats"); }
    void RestoreStats() override { Add("RestoreStats"); }
    void SetGlobalDepthBias(float bias, float slope) override
    {
        Add("SetGlobalDepthBias " + std::to_string(bias) + " " + std::to_string(slope));
    }
    void SetTextureName(TextureID texture, const char* name) override
    {
        Add("SetTextureName " + std::to_string(texture) + " " + name);
    }
    void SetGpuProgramName(GpuProgram* program, const char* name) override
    {
        Add("SetGpuProgramName " + Pointer(program) + " " + name);
    }
    void IssuePluginEvent(int32_t id) override { Add("IssuePluginEvent", id); }
    void IssuePluginEventAndData(PluginRenderEventFunc callback, int32_t id) override
    {
        // The callback is not invoked; the line tells only whether one was given, and its id.
        Add("IssuePluginEventAndData " + Pointer(reinterpret_cast<void*>(callback)) + " " + std::to_string(id));
    }
    void GetComputeBufferData(ComputeBufferID id, void* destination, size_t size) override
    {
        Add("GetComputeBufferData " + Ints({int(id), int(size)}));
        // Fills the whole destination, so a caller can check that all of its bytes came back.
        std::memset(destination, 0x3C, size);
    }
    void SetComputeBufferCounterValue(ComputeBufferID id, uint32_t value) override
    {
        Add("SetComputeBufferCounterValue " + Ints({int(id), int(value)}));
    }
    void CopyComputeBufferCount(ComputeBufferID a, ComputeBufferID b, uint32_t offset) override
    {
        Add("CopyComputeBufferCount " + Ints({int(a), int(b), int(offset)}));
    }
    void SetRandomWriteTargetTexture(int32_t index, TextureID texture) override
    {
        Add("SetRandomWriteTargetTexture " + Ints({index, int(texture)}));
    }
    void SetRandomWriteTargetBuffer(int32_t index, ComputeBufferID buffer) override
    {
        Add("SetRandomWriteTargetBuffer " + Ints({index, int(buffer)}));
    }
    void ClearRandomWriteTargets() override { Add("ClearRandomWriteTargets"); }
    void DestroyComputeBuffer(ComputeBufferID id) override { Add("DestroyComputeBuffer", int(id)); }
    void SetComputeBufferData(ComputeBufferID id, const void* data, size_t size) override
    {
        // Hashes the contents during the call, so the caller may reuse or free its memory
        // afterwards.
        Add("SetComputeBufferData " + std::to_string(id) + " " + Hash(data, size));
    }
    void CreateComputeBuffer(ComputeBufferID id, size_t count, size_t stride, uint32_t flags) override
    {
        Add("CreateComputeBuffer " + Ints({int(id), int(count), int(stride), int(flags)}));
    }
    // Programs are never dereferenced: each is a distinct address named by
    // its creation order.
    ComputeProgramHandle CreateComputeProgram(const uint8_t* source, size_t length) override
    {
        Add("CreateComputeProgram " + Hash(source, length));
        // The slots are reused after eight programs: the ninth gets the address of the first and
        // is logged as program0 again.
        return reinterpret_cast<ComputeProgramHandle>(&m_ComputePrograms[m_ComputeProgramCount++ % 8]);
    }
    void DestroyComputeProgram(ComputeProgramHandle& program) override
    {
        // The name is taken before the handle is cleared, since afterwards it would read "null".
        // Clearing acts on the caller's variable, as the handle is passed by reference.
        Add("DestroyComputeProgram " + ProgramName(program));
        program = nullptr;
    }
    void ResolveComputeProgramResources(ComputeProgramHandle program, ComputeProgramLayout&,
                                        ComputeConstantBufferInfo* constantBuffers, ComputeResources* resources,
                                        uint32_t flags) override
    {
        // The layout is left untouched, and only the presence of the two output pointers is
        // logged.
        Add("ResolveComputeProgramResources " + ProgramName(program) + " " + Pointer(constantBuffers) + " " +
            Pointer(resources) + " " + std::to_string(flags));
    }
    void CreateConstantBuffers(int32_t count, const uint32_t* sizes, ComputeBufferID* idsOut) override
    {
        std::string text = "CreateConstantBuffers";
        for (int32_t i = 0; i < count; ++i)
            idsOut[i] = m_NextConstantBuffer++, text += " " + std::to_string(idsOut[i]) + ":" + std::to_string(sizes[i]);
        Add(text);
    }
    void DestroyConstantBuffers(int32_t count, ComputeBufferID* ids) override
    {
        std::string text = "DestroyConstantBuffers";
        // Prints each id before zeroing it in the caller's array.
        for (int32_t i = 0; i < count; ++i)
            text += " " + std::to_string(ids[i]), ids[i] = 0;
        Add(text);
    }
    void UpdateComputeConstantBuffers(int32_t count, ComputeBufferID* buffers, uint32_t dirtyMask, uint64_t dataSize,
                                      const uint8_t* data, const uint32_t* sizes, const uint32_t* offsets,
                                      const int32_t* bindPoints) override
    {
        std::string text = "UpdateComputeConstantBuffers " + std::to_string(dirtyMask);
        // Each buffer contributes its id, size, offset and bind point, while the data they share
        // is hashed once as a whole at the end.
        for (int32_t i = 0; i < count; ++i)
            text += " " + Ints({int(buffers[i]), int(sizes[i]), int(offsets[i]), bindPoints[i]});
        Add(text + Hash(data, size_t(dataSize)));
    }
    void UpdateComputeResources(const ComputeResources& resources) override
    {
        // The letters t, i and o mark textures, inputs and outputs, so an entry that moves from
        // one list to another changes the line even if its numbers stay the same.
        std::string text = "UpdateComputeResources";
        for (const ComputeResources::Texture& t : resources.textures)
            text += " t" + Ints({int(t.texture), t.dimension, t.unit, t.samplerKind});
        for (const ComputeResources::Buffer& b : resources.inputs)
            text += " i" + Ints({int(b.buffer), b.binding, b.counter.binding, b.counter.offset});
        for (const ComputeResources::Output& o : resources.outputs)
            text += " o" + Ints({int(o.buffer), int(o.texture), int(o.binding), o.counter.binding, o.counter.offset});
        Add(text);
    }
    void ReleaseComputeProgramData(ComputeProgramHandle program) override
    {
        Add("ReleaseComputeProgramData " + ProgramName(program));
    }
    void DispatchComputeProgram(ComputeProgramHandle program, uint32_t x, uint32_t y, uint32_t z) override
    {
        Add("DispatchComputeProgram " + ProgramName(program) + " " + Ints({int(x), int(y), int(z)}));
    }
    void DispatchComputeProgramIndirect(ComputeProgramHandle program, ComputeBufferID arguments,
                                        uint32_t offset) override
    {
        Add("DispatchComputeProgramIndirect " + ProgramName(program) + " " + Ints({int(arguments), int(offset)}));
    }
    void DrawNullGeometry(GfxPrimitiveType topology, int32_t vertices, int32_t instances) override
    {
        Add("DrawNullGeometry " + Ints({int(topology), vertices, instances}));
    }
    void SetStereoTarget(int32_t eye) override { Add("SetStereoTarget", eye); }
    void SetStereoRenderingMode(int32_t mode) override { Add("SetStereoRenderingMode", mode); }
    int32_t SetActiveDisplay(int32_t display) override
    {
        Add("SetActiveDisplay", display);
        // Echoes the request, so a caller can check that the return value came from this call.
        return display;
    }
    void AsyncResourceUpload(int32_t slice, int32_t size) override
    {
        Add("AsyncResourceUpload " + Ints({slice, size}));
    }
    void SyncAsyncResourceUpload(int32_t unused, const AsyncUploadFence& fence, int32_t size) override
    {
        // Only the completion value of the fence is logged, and nothing is waited for.
        Add("SyncAsyncResourceUpload " + Ints({unused, int(fence.completion), size}));
    }

private:
    // The vector has no lock, so calls must arrive from one thread at a time, and it should be
    // read only once that thread is done.
    void Add(const std::string& line) { calls.push_back(line); }
    // Booleans passed as the value convert to 0 or 1.
    void Add(const char* name, int value) { calls.push_back(std::string(name) + " " + std::to_string(value)); }
    // Leaves a space after each number, the last included: {3, 7} gives "3 7 ". That is why
    // callers can append a hash directly. Braces do not allow narrowing, so unsigned and 64-bit
    // arguments need the explicit int casts.
    static std::string Ints(std::initializer_list<int> values)
    {
        std::string text;
        for (int value : values)
            text += std::to_string(value) + " ";
        return text;
    }
    // Same trailing space as Ints; values have six decimals, so 0.5 becomes "0.500000 ".
    static std::string Floats(std::initializer_list<float> values)
    {
        std::string text;
        for (float value : values)
            text += std::to_string(value) + " ";
        return text;
    }
    static std::string Pointer(const void* p) { return p != nullptr ? "ptr" : "null"; }
    template <class State> State* Created(State* state)
    {
        // A state returned again for an equal description keeps its first number. Null reads as
        // "null" and not "unknown", so it is never added to the list.
        if (Ordinal(state) == "unknown")
            m_States.push_back(state);
        return state;
    }
    std::string Ordinal(const void* state) const
    {
        // The position in the list is the number, so entries must not be removed or reordered.
        for (size_t i = 0; i < m_States.size(); ++i)
            if (m_States[i] == state)
                return "state" + std::to_string(i);
        return state != nullptr ? "unknown" : "null";
    }
    template <class Buffer> Buffer* Made(Buffer* buffer)
    {
        // Both vectors grow together, so that a buffer and its storage share one index; Storage
        // depends on it.
        m_Buffers.push_back(buffer);
        m_Storage.emplace_back();
        return buffer;
    }
    std::string BufferName(const GfxBuffer* buffer) const
    {
        for (size_t i = 0; i < m_Buffers.size(); ++i)
            if (m_Buffers[i] == buffer)
                return "buffer" + std::to_string(i);
        return buffer != nullptr ? "unknown" : "null";
    }
    // The reference holds only until another buffer is made, because m_Storage may then move its
    // elements. The bytes themselves stay where they are.
    std::vector<uint8_t>& Storage(const GfxBuffer* buffer)
    {
        for (size_t i = 0; i < m_Buffers.size(); ++i)
            if (m_Buffers[i] == buffer)
                return m_Storage[i];
        // Buffers that were not made by this device all share this one vector.
        static std::vector<uint8_t> none;
        return none;
    }
    // Reads the fields through the handle, so unlike SurfaceName it does not accept null.
    std::string Described(RenderSurfaceHandle surface)
    {
        return SurfaceName(surface) + " " +
               Ints({int(surface->textureID), surface->width, surface->height, surface->samples, surface->dim,
                     surface->colorSurface});
    }
    std::string ProgramName(ComputeProgramHandle program) const
    {
        // Recognises a program by its address lying inside m_ComputePrograms and divides by the
        // slot size of 8 bytes: an offset of 16 gives program2. Other handles are logged only as
        // null or not null.
        const char* at = reinterpret_cast<const char*>(program);
        const char* first = reinterpret_cast<const char*>(m_ComputePrograms);
        return at >= first && at < first + sizeof m_ComputePrograms ? "program" + std::to_string((at - first) / 8)
                                                                    : Pointer(program);
    }
    std::vector<RenderSurfaceHandle> m_Surfaces;
    std::vector<const void*> m_States;
    // Only the addresses are used, as handles; the contents are never written.
    uint64_t m_ComputePrograms[8] = {};
    int32_t m_ComputeProgramCount = 0;
    ComputeBufferID m_NextConstantBuffer = 100;
    std::vector<const GfxBuffer*> m_Buffers;
    std::vector<std::vector<uint8_t>> m_Storage;
    std::vector<VertexChannelsDesc> m_Declarations;
    // Start of the write in progress, set by BeginBufferWrite and read by EndBufferWrite.
    size_t m_WriteOffset = 0;
    int m_PoseBuffers = 0;
};
