/*
 * Keeps the state and default behaviour that graphics device implementations share. Matrix setters
 * write into the built-in shader values, while the world-view product is cached and multiplied
 * only when asked for. Dynamic batching, immediate mode and geometry jobs run through helper
 * objects made in the constructor, and batches and jobs draw their memory from one dynamic vertex
 * buffer created on first use. Buffers are linked into lists by kind that do not own them, and
 * render surfaces are plain records with platform hooks around them. Many other methods are
 * defaults that do nothing or return null or zero.
 */
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/AsyncUploadManager.h"

#include "Runtime/Core/Jobs/JobSystem.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Math/MatrixKernels.h"
#include "Runtime/Core/Memory/MemoryMacros.h"
#include "Runtime/Core/Utilities/TimeTicks.h"
#include "Runtime/GfxDevice/DynamicBatching.h"
#include "Runtime/GfxDevice/GeometryJobs.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GpuProgram.h"
#include "Runtime/GfxDevice/ImmediateMode.h"
#include "Runtime/Shaders/GraphicsCaps.h"

#include <algorithm>
#include <cstring>
#include <vector>

// Whole-number division drops incomplete primitives, and quads count as the two triangles they are
// drawn as: 10 quad indices give 10 / 4 * 2 = 4. Neighbours in a strip share indices, so 5 strip
// indices give 3 triangles.
int32_t GetPrimitiveCount(int32_t indexCount, GfxPrimitiveType topology)
{
    switch (topology)
    {
    case kPrimitiveTriangles:
        return indexCount / 3;
    case kPrimitiveTriangleStrip:
        return indexCount - 2;
    case kPrimitiveQuads:
        return indexCount / 4 * 2;
    case kPrimitiveLines:
        return indexCount / 2;
    case kPrimitiveLineStrip:
        return indexCount - 1;
    case kPrimitivePoints:
        return indexCount;
    }
    return 0;
}

// A command may have changed device state behind the cached values, so they are reset once it
// gives its scratch back. ExecuteAsync sets the device pointer; a scratch without one is left
// alone.
void GfxDeviceAsyncCommand::ArgScratch::ReleaseScratch()
{
    if (device != nullptr)
        device->InvalidateState();
}

// Mirrors both edges and cuts off what falls below row 0. In a target of 100, y 10 and height 20
// give the edges 70 and 90, so y 70 and height 20; y 90 gives -10 and 10, so y 0 and height 10.
void FlipRectVertically(RectInt& rect, int32_t targetHeight)
{
    const int32_t below = targetHeight - rect.y - rect.height;
    const int32_t above = targetHeight - rect.y;
    // Taking the smaller edge also handles a negative height: in a target of 100, y 30 and height
    // -20 give the edges 90 and 70, hence y 70 and height 20.
    const int32_t y = std::max(0, std::min(below, above));
    rect.height = std::max(0, std::max(below, above) - y);
    rect.y = y;
}

GfxDevice::GfxDevice()
{
    m_BuiltinValues = BuiltinShaderValues{}; // zeroes, and the texture entries' defaults
    for (int i = 8; i <= 15; ++i)
        m_BuiltinValues.vectors[i].x = 1.0f;
    m_BuiltinValues.vectors[kBuiltinVectorProjectionSign].x = 1.0f;
    m_WorldMatrix.SetIdentity();
    m_ProjectionMatrix.SetIdentity();
    m_WorldViewMatrix.SetIdentity();
    m_Stats.ClearFrame();
    m_SavedStats.ClearFrame();
    // Each entry points at the default indices from the start, so it can be read before anything
    // replaces it.
    for (const BuiltinMatrixParamIndices*& indices : m_BuiltinMatrixParamIndices)
        indices = &m_DefaultMatrixParamIndices[0];
    // The lists are circular with the head as a node, so an empty one must point at itself before
    // AddBuffer inserts into it or the destructor's loop walks it.
    for (GfxBufferListNode& head : m_BufferLists)
        head.MakeEmptyHead();
    // The context receives the device while it is still being built, so its constructor must not
    // count on the derived part of the device.
    m_ImmediateContext = KavelNew<ImmediateModeContext>(kMemGfxDevice, *this);
    m_GeometryJobs = KavelNew<GeometryJobTable>(kMemGfxDevice);
    m_DynamicBatch = KavelNew<DynamicBatchState>(kMemGfxDevice);
}

GfxDevice::~GfxDevice()
{
    // Geometry jobs end first, because a slot may still hold a chunk that has to go back to the
    // dynamic vertex buffer deleted next. In the other order EndSlot would make GetDynamicVBO
    // create a new one.
    EndAllGeometryJobs();
    ReleaseDynamicVBO();
    // Buffers still alive belong to their creators; they must not point here.
    for (GfxBufferListNode& head : m_BufferLists)
        while (head.next != &head)
            head.next->Unlink();
    // The device owns these two records and frees them as plain memory; DestroyRenderSurface would
    // refuse them because of their back-buffer mark.
    for (RenderSurfaceHandle surface : {m_BackBufferColor, m_BackBufferDepth})
        if (surface != nullptr)
            KAVEL_FREE(kMemGfxDevice, surface);
    // Fences still pending are waited for before the helper objects go, so the jobs behind them do
    // not outlive the device.
    for (JobFence& fence : m_PendingJobFences)
        SyncFence(fence);
    // The buffers of a context still here died with the implementation's lists.
    KavelDelete(m_ImmediateContext, kMemGfxDevice);
    KavelDelete(m_GeometryJobs, kMemGfxDevice);
    KavelDelete(m_DynamicBatch, kMemGfxDevice);
}

void GfxDevice::InvalidateState()
{
    m_UserBackfaceMode = false;
    // Unknown stands for no real cull mode, so the cached value no longer claims anything about
    // the device.
    m_ForceCullMode = kCullUnknown;
    if (m_ImmediateContext != nullptr)
        m_ImmediateContext->ResetCurrentVertex();
}

void GfxDevice::BeginPluginEvent()
{
    InvalidateState();
}

void GfxDevice::EndPluginEvent()
{
    InvalidateState();
}

int32_t GfxDevice::GetDeviceLevel() const
{
    return 0;
}

void GfxDevice::SetGraphicsTier(int32_t tier)
{
    // The tier lives in the shared capabilities, not in this device. The relaxed store makes the
    // value itself atomic but orders no other writes, so a reader must not take a new tier as a
    // sign that other data is ready.
    GetGraphicsCaps().activeTier.store(tier, std::memory_order_relaxed);
}

void GfxDevice::SetDeviceSetting(int32_t value)
{
    m_DeviceSetting = value;
}

void GfxDevice::SetInvertProjection(bool invert)
{
    // Needed for more than speed: the code below negates in place, so running it twice for the
    // same value would undo the flip.
    if (invert == m_InvertProjection)
        return;
    m_InvertProjection = invert;
    m_BuiltinValues.vectors[kBuiltinVectorProjectionSign].x = invert ? -1.0f : 1.0f;
    Matrix4x4f& projection = m_BuiltinValues.matrices[kBuiltinMatrixDeviceProjection];
    projection.Get(1, 1) = -projection.Get(1, 1);
    projection.Get(1, 3) = -projection.Get(1, 3);
    // The stored product was built from the projection before its signs changed, so it is
    // multiplied again.
    UpdateViewProjectionMatrix();
}

void GfxDevice::BlendBarrier() {}

void GfxDevice::SetStencilRefBits(int32_t bits)
{
    m_StencilRefBits = bits;
}

// An odd number of negative scale axes mirrors a mesh and turns its front faces into back faces;
// reversing the winding keeps culling right. A scale of (-1, 1, 1) mirrors, (-1, -1, 1) does not.
void GfxDevice::SetWorldMatrixAndType(const Matrix4x4f& matrix, uint32_t transformType)
{
    SetWorldMatrix(matrix);
    SetInvertWinding((transformType & kTransformOddNegativeScale) != 0);
}

void GfxDevice::SetWorldMatrix(const Matrix4x4f& matrix)
{
    // Stored as wide as the multiply reads it back, so the load takes the store directly.
    CopyMatrix(&matrix, &m_WorldMatrix);
    // Only a mark is set; GetWorldViewMatrix multiplies later, so several changes before one
    // request cost one product.
    m_WorldMatrixDirty = true;
}

// Setting a view also resets the world matrix to identity, so a caller sets the view first and the
// world matrix after it. The inverse is taken as affine, which fits a view matrix whose last row
// is 0, 0, 0, 1.
void GfxDevice::SetViewMatrix(const Matrix4x4f& matrix)
{
    m_TransformDirtyFlags |= kViewChanged;
    m_WorldMatrixDirty = true;
    m_BuiltinValues.matrices[kBuiltinMatrixView] = matrix;
    matrix.InvertAffine(m_BuiltinValues.matrices[kBuiltinMatrixInverseView]);
    m_WorldMatrix.SetIdentity();
    UpdateViewProjectionMatrix();
}

// Two copies are kept: the matrix as given, for GetProjectionMatrix, and its device form among the
// built-in values. The view-projection product is not rebuilt here but in SetViewMatrix and
// SetInvertProjection, so the projection is set before the view.
void GfxDevice::SetProjectionMatrix(const Matrix4x4f& matrix)
{
    Matrix4x4f& deviceProjection = m_BuiltinValues.matrices[kBuiltinMatrixDeviceProjection];
    deviceProjection = matrix;
    m_ProjectionMatrix = matrix;
    const int32_t capabilityFlags =
        GetGraphicsCaps().clipDepthMinusOneToOne ? kDeviceProjectionClipDepthMinusOneToOne : 0;
    CalculateDeviceProjection(deviceProjection, capabilityFlags, m_InvertProjection);
    m_TransformDirtyFlags |= kProjectionChanged;
}

// The view matrix stands on the right, so it applies to a position first and the device projection
// second.
void GfxDevice::UpdateViewProjectionMatrix()
{
    Matrix4x4f* matrices = m_BuiltinValues.matrices;
    matrices[kBuiltinMatrixViewProjection] = matrices[kBuiltinMatrixDeviceProjection] * matrices[kBuiltinMatrixView];
}

const Matrix4x4f& GfxDevice::GetWorldViewMatrix()
{
    const bool viewChanged = (m_TransformDirtyFlags & kViewChanged) != 0;
    // Either a new world matrix or a new view makes the cached product stale. Only the view flag
    // is cleared below; the projection flag shares the same word and must survive.
    if (m_WorldMatrixDirty || viewChanged)
    {
        MultiplyMatrices4x4(&m_BuiltinValues.matrices[kBuiltinMatrixView], &m_WorldMatrix, &m_WorldViewMatrix);
        m_WorldMatrixDirty = false;
        // Written only when set, for the reason above.
        if (viewChanged)
            m_TransformDirtyFlags &= ~uint32_t(kViewChanged);
    }
    return m_WorldViewMatrix;
}

const Matrix4x4f& GfxDevice::GetWorldMatrix() const
{
    return m_WorldMatrix;
}

const Matrix4x4f& GfxDevice::GetViewMatrix() const
{
    return m_BuiltinValues.matrices[kBuiltinMatrixView];
}

const Matrix4x4f& GfxDevice::GetProjectionMatrix() const
{
    return m_ProjectionMatrix;
}

const Matrix4x4f& GfxDevice::GetDeviceProjectionMatrix() const
{
    return m_BuiltinValues.matrices[kBuiltinMatrixDeviceProjection];
}

// Turns a projection with clip depth from -w to w into the form the device expects, in place. The
// new depth row is half the old one plus half the w row: with w = 1, depth -1 becomes 0, 0 becomes
// 0.5 and 1 stays 1.
void GfxDevice::CalculateDeviceProjection(Matrix4x4f& matrix, int32_t capabilityFlags, bool invert)
{
    // A device that clips from -w to w returns here, so neither the flip nor the depth change
    // applies to its matrix.
    if ((capabilityFlags & kDeviceProjectionClipDepthMinusOneToOne) != 0)
        return;
    // Negating the whole y row turns the picture upside down and leaves x and depth alone.
    if (invert)
        for (int column = 0; column < 4; ++column)
            matrix.Get(1, column) = -matrix.Get(1, column);
    // Clip depth from [-w, w] to [0, w].
    for (int column = 0; column < 4; ++column)
        matrix.Get(2, column) = 0.5f * matrix.Get(2, column) + 0.5f * matrix.Get(3, column);
}

// The default does not share the sheet but passes it to the copying variant.
void GfxDevice::SetShaderPropertiesShared(const ShaderPropertySheet& properties)
{
    SetShaderPropertiesCopied(properties);
}

GpuProgram* GfxDevice::CreateGpuProgram(int32_t programType, const char* source, size_t sourceLength,
                                         GpuProgramParameters* parametersOut, GpuProgramCreateInfo* createInfoOut)
{
    return CreateGpuProgramForType(programType, source, sourceLength, parametersOut, createInfoOut);
}

void GfxDevice::DestroyGpuProgram(GpuProgram* program)
{
    delete program;
}

void GfxDevice::UpdateConstantBuffer(int32_t, int32_t, const void*) {}

IndexBuffer* GfxDevice::CreateIndexBuffer()
{
    return nullptr;
}

// CreateOrGrowDefaultVertexBuffer hands this null on to its caller.
VertexBuffer* GfxDevice::CreateVertexBuffer()
{
    return nullptr;
}

void GfxDevice::UpdateBuffer(GfxBuffer*, int32_t, int32_t, size_t, const void*, uint32_t) {}

// The default maps nothing; GeometryJobTable::Schedule then records no write, and the job's output
// record keeps its null pointers.
void* GfxDevice::BeginBufferWrite(GfxBuffer*, size_t, size_t)
{
    return nullptr;
}

void GfxDevice::EndBufferWrite(GfxBuffer*, size_t) {}

// The buffer is unlinked before it is freed, otherwise its list neighbours would keep pointers
// into freed memory. Null is accepted, which ReleaseImmediateAndDefaultBuffers relies on for
// default buffers that were never made.
void GfxDevice::DeleteBuffer(GfxBuffer* buffer)
{
    if (buffer == nullptr)
        return;
    RemoveBuffer(*buffer);
    KavelDelete(buffer, kMemGfxDevice);
}

VertexDeclaration* GfxDevice::GetVertexDeclaration(const VertexChannelsDesc&)
{
    return nullptr;
}

void GfxDevice::DrawBuffers(GfxBuffer*, const VertexStreamBinding*, int32_t, const DrawRange*, int32_t,
                            VertexDeclaration*, const ShaderChannelBindings&)
{
}

void GfxDevice::ScheduleGeometryJobs(GeometryJobFunc function, const GeometryJobInstruction* jobs, int32_t count)
{
    m_GeometryJobs->Schedule(*this, function, jobs, count);
}

void GfxDevice::ScheduleDynamicVBOGeometryJobs(GeometryJobFunc function, const GeometryJobInstruction* jobs,
                                               int32_t count, GfxPrimitiveType topology,
                                               DynamicVBOChunkHandle* chunkOut)
{
    m_GeometryJobs->ScheduleDynamicVBO(*this, function, jobs, count, topology, chunkOut);
}

void GfxDevice::EndGeometryJob(uint32_t jobId)
{
    m_GeometryJobs->EndJob(*this, jobId);
}

void GfxDevice::EndAllGeometryJobs()
{
    m_GeometryJobs->EndAll(*this);
}

void GfxDevice::WaitForPendingJobFences()
{
    for (JobFence& fence : m_PendingJobFences)
        SyncFence(fence);
    m_PendingJobFences = dynamic_array<JobFence>(kMemDynamicArray); // emptied and freed
}

// Opens one chunk for the whole batch; DynamicBatchMesh appends meshes to it and
// EndDynamicBatching draws it. Channels, stride, declaration and capacities are stored in the
// batch state, since the later calls do not receive them.
void GfxDevice::BeginDynamicBatching(const ShaderChannelBindings& channels, uint32_t channelMask, uint32_t stride,
                                     VertexDeclaration* declaration, size_t vertexCount, size_t indexCount,
                                     GfxPrimitiveType topology)
{
    DynamicBatchState& batch = *m_DynamicBatch;
    batch.startTicks = GetTimeTicks();
    batch.channels = channels;
    batch.channelMask = channelMask;
    batch.stride = stride;
    batch.declaration = declaration;
    // A batch is limited to kDynamicBatchMaxVertices whatever the caller announces; a mesh that
    // goes past the limit is turned away in DynamicBatchMesh.
    batch.vertexCapacity = static_cast<uint32_t>(std::min<size_t>(vertexCount, kDynamicBatchMaxVertices));
    // Each quad of 4 indices is written as two triangles with 6: 8 indices need room for 8 / 4 * 6
    // = 12. Dividing first drops an incomplete quad.
    const size_t indices = topology == kPrimitiveQuads ? indexCount / 4 * 6 : indexCount;
    batch.indexCapacity = static_cast<uint32_t>(std::min<size_t>(indices, UINT32_MAX));
    batch.topology = topology;
    batch.meshCount = batch.indexCount = batch.vertexCount = 0;
    batch.chunk = DynamicVBOChunkHandle();
    // The chunk holds quads already expanded to triangles.
    const GfxPrimitiveType chunkTopology = topology == kPrimitiveQuads ? kPrimitiveTriangles : topology;
    // The batch counts as open only when each requested part came back mapped; a part with
    // capacity zero may stay null. If this fails, the later mesh and end calls return at once.
    batch.open =
        GetDynamicVBO().GetChunk(stride, batch.vertexCapacity, batch.indexCapacity, chunkTopology, &batch.chunk) &&
        (batch.vertexCapacity == 0 || batch.chunk.vbPtr != nullptr) &&
        (batch.indexCapacity == 0 || batch.chunk.ibPtr != nullptr);
    batch.vertexWrite = static_cast<uint8_t*>(batch.chunk.vbPtr);
    batch.indexWrite = static_cast<uint16_t*>(batch.chunk.ibPtr);
}

void GfxDevice::DynamicBatchMesh(const Matrix4x4f& matrix, const DynamicBatchMeshInfo& mesh, uint32_t firstVertex,
                                 uint32_t vertexCount, const void* indices, uint32_t indexCount,
                                 uint32_t transformFlags)
{
    DynamicBatchState& batch = *m_DynamicBatch;
    if (!batch.open)
        return;
    const bool strip = batch.topology == kPrimitiveTriangleStrip;
    const bool quads = batch.topology == kPrimitiveQuads;
    // Counted in 64 bits, so that the sums in the test below cannot wrap round and slip under the
    // capacity.
    uint64_t neededIndices = quads ? indexCount / 4 * 6 : indexCount;
    // Strips are joined into one: two more indices link a mesh to what came before, and one more
    // evens out an odd count. Five indices after an earlier mesh need 5 + 2 + 1 = 8.
    if (strip)
        neededIndices += (batch.vertexCount > 0 ? 2 : 0) + (indexCount & 1u);
    // Writing past the chunk would corrupt the buffer behind it.
    if (static_cast<uint64_t>(batch.vertexCount) + vertexCount > batch.vertexCapacity ||
        batch.indexCount + neededIndices > batch.indexCapacity || (indexCount != 0 && indices == nullptr) ||
        GetBatchVertexStride(mesh, batch.channelMask) != batch.stride)
    {
        LogMessage("DynamicBatchMesh: the mesh does not fit the open batch; it is left out", 0, "", __LINE__,
                   kLogModeError);
        return;
    }
    // The write positions move only at the end of this method, so whatever a failed transform has
    // written is overwritten by the next mesh.
    if (TransformBatchVertices(batch.vertexWrite, matrix, mesh, firstVertex, vertexCount, batch.channelMask,
                               transformFlags) != vertexCount)
    {
        LogMessage("DynamicBatchMesh: the mesh's vertices cannot be transformed; it is left out", 0, "", __LINE__,
                   kLogModeError);
        return;
    }
    const void* source = indices;
    uint32_t sourceCount = indexCount;
    dynamic_array<uint16_t> expanded(kMemTempAlloc);
    if (quads)
    {
        // Quads are expanded into temporary memory first, so that CopyBatchIndices is given an
        // ordinary triangle list that still uses the mesh's own vertex numbers.
        expanded.resize_initialized(indexCount / 4 * 6, 0);
        sourceCount = ExpandQuadIndices(expanded.data(), static_cast<const uint16_t*>(indices), indexCount);
        source = expanded.data();
    }
    // Indices must be moved from the mesh's numbering to the batch's. With first vertex 100 and 40
    // vertices already in the batch, mesh index 103 has to become 103 - 100 + 40 = 43. This is why
    // the vertex count is raised only afterwards.
    const uint32_t written =
        CopyBatchIndices(batch.indexWrite, source, 0, sourceCount, firstVertex, batch.vertexCount, strip);
    batch.vertexWrite += static_cast<size_t>(vertexCount) * batch.stride;
    // Advances by what was really written, which the capacity test above only bounded from the
    // mesh's index count.
    batch.indexWrite += written;
    batch.vertexCount += vertexCount;
    batch.indexCount += written;
    ++batch.meshCount;
}

void GfxDevice::EndDynamicBatching(uint32_t transformType)
{
    DynamicBatchState& batch = *m_DynamicBatch;
    if (!batch.open)
        return;
    DynamicVBO& vbo = GetDynamicVBO();
    // The chunk is released with the real counts before the draw, because the draw must not read
    // buffers that are still being written.
    vbo.ReleaseChunk(batch.chunk, batch.vertexCount, batch.indexCount);
    Matrix4x4f identity;
    identity.SetIdentity();
    // The vertices were already transformed by each mesh's own matrix, so any world matrix but
    // identity would move them a second time. The transform type still matters, as it picks the
    // winding.
    SetWorldMatrixAndType(identity, transformType);
    vbo.DrawChunk(batch.chunk, batch.channels, batch.channelMask, batch.declaration, nullptr, 0);
    batch.open = false;
    GfxDeviceStats::DrawCounters& stats = m_Stats.draw;
    // Measured from BeginDynamicBatching, so it includes whatever the caller did between the mesh
    // calls.
    stats.dynamicBatchingTime += static_cast<int64_t>(GetTimeTicks() - batch.startTicks);
    ++stats.dynamicBatches;
    stats.dynamicBatchedDrawCalls += static_cast<int32_t>(batch.meshCount);
    stats.dynamicBatchedTriangles += GetBatchPrimitiveCount(batch.indexCount, batch.topology);
    stats.dynamicBatchedVertices += static_cast<int32_t>(batch.vertexCount);
}

bool GfxDevice::IsDynamicBatchOpen() const
{
    return m_DynamicBatch->open;
}

void GfxDevice::AddSetPassCall()
{
    ++m_Stats.draw.setPassCalls;
}

void GfxDevice::ReleaseSharedMeshData(const ThreadSharedObject* data)
{
    if (data != nullptr)
        data->ReleaseWithLabel(kMemVertexData);
}

void GfxDevice::ReleaseSharedTextureData(const ThreadSharedObject* data)
{
    if (data != nullptr)
        data->ReleaseWithLabel(kMemTexture);
}

void GfxDevice::ReleaseRenderLoopContext(GfxDeviceAsyncCommand::Arg* context)
{
    if (context != nullptr)
        context->ReleaseWithLabel(kMemTempJobAlloc);
}

GpuSkinPoseBuffer* GfxDevice::CreateGpuSkinPoseBuffer()
{
    return nullptr;
}

void GfxDevice::DeleteGpuSkinPoseBuffer(GpuSkinPoseBuffer*) {}

void GfxDevice::UpdateSkinPoseBuffer(GpuSkinPoseBuffer*, const Matrix4x4f*, int32_t) {}

void GfxDevice::SkinOnGpu(const GpuSkinningInfo&) {}

RenderSurfaceHandle GfxDevice::CreateRenderColorSurface(TextureID texture, int32_t width, int32_t height, int32_t depth,
                                                        int32_t samples, TextureDimension dimension,
                                                        int32_t colorFormat, uint32_t flags)
{
    RenderSurfaceHandle surface = AllocRenderSurface(true);
    surface->textureID = texture;
    surface->width = width;
    surface->height = height;
    surface->depth = depth;
    surface->samples = samples;
    surface->flags = flags;
    surface->dim = dimension;
    surface->backBuffer = 0;
    // A record is returned even when the platform object could not be made; the added flag is how
    // a caller can tell. It is set after the caller's flags are stored, which would otherwise
    // overwrite it.
    if (!CreateColorRenderSurfacePlatform(surface, colorFormat))
        surface->flags |= kSurfaceNoPlatformObject;
    return surface;
}

RenderSurfaceHandle GfxDevice::CreateRenderDepthSurface(TextureID texture, int32_t width, int32_t height,
                                                        int32_t samples, TextureDimension dimension,
                                                        int32_t depthFormat, uint32_t flags)
{
    RenderSurfaceHandle surface = AllocRenderSurface(false);
    surface->textureID = texture;
    surface->width = width;
    surface->height = height;
    // There is no depth parameter here, so the record describes a single slice.
    surface->depth = 1;
    surface->samples = samples;
    surface->flags = flags;
    surface->dim = dimension;
    surface->backBuffer = 0;
    if (!CreateDepthRenderSurfacePlatform(surface, depthFormat))
        surface->flags |= kSurfaceNoPlatformObject;
    return surface;
}

void GfxDevice::DestroyRenderSurface(RenderSurfaceHandle& surface)
{
    // Back-buffer records belong to the device, so they are neither freed nor is the caller's
    // handle cleared.
    if (surface == nullptr || surface->backBuffer != 0)
        return;
    // Jobs of the engine's device may still write into the surface.
    if (GfxDevice* device = GetGfxDevice())
        device->WaitForPendingJobFences();
    // The platform part goes first, since it still needs the record that is freed next. Clearing
    // the handle covers the caller's variable only; other copies of it are left dangling.
    DestroyRenderSurfacePlatform(surface);
    DeallocRenderSurface(surface);
    surface = nullptr;
}

void GfxDevice::ResolveDepthIntoTexture(RenderSurfaceHandle, RenderSurfaceHandle) {}

void GfxDevice::ResetActiveTargetsContentState() {}

void GfxDevice::ResetSurfaceContentState(RenderSurfaceHandle) {}

int32_t GfxDevice::GetCurrentTargetWidth() const
{
    // Colour surface 0 stands for the whole target; without one the size is reported as 0.
    const RenderSurfaceHandle surface = GetActiveRenderColorSurface(0);
    return surface != nullptr ? surface->width : 0;
}

int32_t GfxDevice::GetCurrentTargetHeight() const
{
    const RenderSurfaceHandle surface = GetActiveRenderColorSurface(0);
    return surface != nullptr ? surface->height : 0;
}

RenderSurfaceHandle GfxDevice::GetBackBufferColorSurface()
{
    return m_BackBufferColor;
}

RenderSurfaceHandle GfxDevice::GetBackBufferDepthSurface()
{
    return m_BackBufferDepth;
}

// The device keeps records of its own and refills the same ones on later calls, so a handle from
// GetBackBufferColorSurface stays valid when the source changes. A null source leaves its record
// as it was.
void GfxDevice::SetBackBufferColorDepthSurface(RenderSurfaceHandle color, RenderSurfaceHandle depth)
{
    const struct
    {
        // A reference, so that a record allocated in the loop ends up in the device's member and
        // not in this temporary table.
        RenderSurfaceHandle& record;
        RenderSurfaceHandle source;
        bool colorSurface;
    } targets[] = {{m_BackBufferColor, color, true}, {m_BackBufferDepth, depth, false}};
    for (const auto& target : targets)
    {
        if (target.source == nullptr)
            continue;
        if (target.record == nullptr)
            target.record = AllocRenderSurface(target.colorSurface);
        CopyRenderSurfaceDescription(target.record, target.source);
        // Set after the copy, which brings over the source's own mark. DestroyRenderSurface
        // depends on it to leave these records alone.
        target.record->backBuffer = 1;
    }
}

RenderSurfaceHandle GfxDevice::AllocRenderSurface(bool colorSurface)
{
    // The record size depends on the kind of surface and may exceed the common part; taking the
    // maximum guarantees room for the common fields set below.
    const size_t size = std::max(static_cast<size_t>(GetRenderSurfaceRecordSize(colorSurface)), sizeof(RenderSurface));
    void* memory = KAVEL_MALLOC_ALIGNED(kMemGfxDevice, size, 16);
    // No constructor runs on this memory, so zero is the starting value of every field, including
    // those past the common part. Only the sample count and the kind are set to something else.
    std::memset(memory, 0, size);
    RenderSurfaceHandle surface = static_cast<RenderSurfaceHandle>(memory);
    surface->samples = 1;
    surface->colorSurface = colorSurface ? 1 : 0;
    return surface;
}

void GfxDevice::DeallocRenderSurface(RenderSurfaceHandle surface)
{
    KAVEL_FREE(kMemGfxDevice, surface);
}

void GfxDevice::CopyRenderSurfaceDescription(RenderSurfaceHandle destination, RenderSurfaceHandle source)
{
    if (destination == nullptr || source == nullptr || destination == source)
        return;
    // The size follows the source's kind, so the destination must have been allocated for the same
    // kind. The test above also rules out copying a record onto itself, since memcpy does not
    // allow overlap.
    std::memcpy(destination, source, static_cast<size_t>(GetRenderSurfaceRecordSize(source->colorSurface != 0)));
}

void GfxDevice::AliasRenderSurfacePlatform(RenderSurfaceHandle, TextureID) {}

bool GfxDevice::IsRenderTargetConfigValid(int32_t width, int32_t height, int32_t, int32_t)
{
    // Only an upper limit per side is tested: with a maximum of 4096, a width of 4096 passes and
    // 4097 fails. The last two arguments play no part.
    const int32_t maxSize = GetGraphicsCaps().maxRenderTextureSize;
    return width <= maxSize && height <= maxSize;
}

void GfxDevice::SetRenderSurfaceMode(RenderSurfaceHandle, int32_t, int32_t) {}

TextureID GfxDevice::CreateTextureID()
{
    return AllocateTextureID();
}

void GfxDevice::FreeTextureID(TextureID) {}

void GfxDevice::RegisterNativeTexture(TextureID texture, intptr_t nativeTexture, TextureDimension)
{
    // The map's reserved keys cannot hold a texture.
    if (texture == kTextureIdMapEmptyKey || texture == kTextureIdMapDeletedKey)
        return;
    // Makes sure there is a map before it is written to; registering a texture again replaces its
    // native value.
    CreateTextureIdMap();
    (*GetTextureIdMap())[texture] = nativeTexture;
}

void GfxDevice::UnregisterNativeTexture(TextureID texture)
{
    TextureIdMap* map = GetTextureIdMap();
    // The map may not exist before the first registration. The reserved keys are turned away here
    // too, because they mark the map's own empty and deleted places.
    if (map == nullptr || texture == kTextureIdMapEmptyKey || texture == kTextureIdMapDeletedKey)
        return;
    map->erase(texture);
}

void GfxDevice::UploadTexture2DArray(TextureID, const uint8_t*, size_t, int32_t, int32_t, int32_t, int32_t, int32_t,
                                     uint32_t, int32_t)
{
}

void GfxDevice::CopyTexture(TextureID, TextureID) {}

void GfxDevice::CopyTextureElement(TextureID, int32_t, int32_t, int32_t, TextureID, int32_t, int32_t, int32_t) {}

void GfxDevice::CopyTextureRegion(TextureID, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t, TextureID,
                                  int32_t, int32_t, int32_t, int32_t, int32_t)
{
}

GfxDevice::SparseTileSize GfxDevice::CreateSparseTexture(TextureID, int32_t, int32_t, int32_t, int32_t, int32_t)
{
    return {1, 1};
}

void GfxDevice::UploadSparseTextureTile(TextureID, int32_t, int32_t, int32_t, const uint8_t*, size_t, int32_t) {}

void GfxDevice::PresentFrame(const GfxPresentRecord*)
{
    // The record is dropped; the frame is presented without it.
    PresentFrameNoArgs();
}

void GfxDevice::AdvanceDynamicVBOFrame(uint32_t frame)
{
    // The counter is cut to its low 16 bits and therefore wraps: frame 65537 reaches NewFrame as
    // 1. Code that compares frame stamps has to allow for that.
    GetDynamicVBO().NewFrame(static_cast<uint16_t>(frame));
}

bool GfxDevice::HandleInvalidState()
{
    return true;
}

void GfxDevice::DirectNotify() {}

void GfxDevice::FlushRendering() {}

CPUFence GfxDevice::InsertCPUFence()
{
    return 0;
}

CPUFence GfxDevice::GetNextCPUFence()
{
    return 0;
}

void GfxDevice::WaitOnCPUFence(CPUFence) {}

void GfxDevice::AcquireThreadOwnership() {}

void GfxDevice::ReleaseThreadOwnership() {}

// ImmediateShape draws through the calls below; it lives with the context.
void GfxDevice::ImmediateVertex(float x, float y, float z)
{
    // The context is gone after ReleaseImmediateAndDefaultBuffers; from then on this and the other
    // immediate calls do nothing.
    if (m_ImmediateContext != nullptr)
        m_ImmediateContext->Vertex(x, y, z);
}

void GfxDevice::ImmediateNormal(float x, float y, float z)
{
    if (m_ImmediateContext != nullptr)
        m_ImmediateContext->Normal(x, y, z);
}

void GfxDevice::ImmediateColor(float r, float g, float b, float a)
{
    if (m_ImmediateContext != nullptr)
        m_ImmediateContext->Color(r, g, b, a);
}

void GfxDevice::ImmediateTexCoordAll(float x, float y, float z)
{
    if (m_ImmediateContext != nullptr)
        m_ImmediateContext->TexCoordAll(x, y, z);
}

void GfxDevice::ImmediateTexCoord(int32_t unit, float x, float y, float z)
{
    if (m_ImmediateContext != nullptr)
        m_ImmediateContext->TexCoord(unit, x, y, z);
}

void GfxDevice::ImmediateBegin(GfxPrimitiveType type, const ShaderChannelBindings* channels)
{
    if (m_ImmediateContext != nullptr)
        m_ImmediateContext->Begin(type, channels);
}

void GfxDevice::ImmediateEnd()
{
    if (m_ImmediateContext != nullptr)
        m_ImmediateContext->End();
}

void GfxDevice::ReservedHook() {}

void GfxDevice::SetActiveContext(void*) {}

void GfxDevice::ResetFrameStats()
{
    m_Stats.ClearFrame();
}

void GfxDevice::BeginFrameStats()
{
    m_Stats.BeginFrameTiming();
}

void GfxDevice::EndFrameStats()
{
    m_Stats.EndFrameTiming();
}

void GfxDevice::SaveStats()
{
    // There is a single saved set, so a second SaveStats overwrites the first and save and restore
    // pairs cannot be nested.
    GfxDeviceStats::CopyDrawStats(m_SavedStats, m_Stats);
    GfxDeviceStats::CopyTiming(m_SavedStats, m_Stats);
}

void GfxDevice::RestoreStats()
{
    // Copies the same two groups back; whatever they leave out keeps its current value.
    GfxDeviceStats::CopyDrawStats(m_Stats, m_SavedStats);
    GfxDeviceStats::CopyTiming(m_Stats, m_SavedStats);
}

void GfxDevice::SynchronizeStats() {}

void GfxDevice::SetGlobalDepthBias(float bias, float slopeBias)
{
    m_GlobalDepthBias = bias;
    m_GlobalSlopeDepthBias = slopeBias;
}

void GfxDevice::SetTextureName(TextureID, const char*) {}

void GfxDevice::SetRenderSurfaceName(RenderSurfaceHandle, const char*) {}

void GfxDevice::SetBufferName(GfxBuffer*, const char*) {}

void GfxDevice::SetGpuProgramName(GpuProgram*, const char*) {}

void GfxDevice::SubmitPendingCommands() {}

int32_t GfxDevice::GetDefaultRenderTextureFormat()
{
    return 0;
}

int32_t GfxDevice::GetDefaultHDRRenderTextureFormat()
{
    return 2;
}

void* GfxDevice::GetNativeDevice()
{
    return nullptr;
}

void* GfxDevice::GetNativeTexture(TextureID)
{
    return nullptr;
}

RenderSurfaceHandle GfxDevice::GetRealRenderSurface(RenderSurfaceHandle surface)
{
    return surface;
}

void GfxDevice::IssuePluginEvent(int32_t eventId)
{
    InvokePluginRenderEvents(eventId);
}

void GfxDevice::IssuePluginEventAndData(PluginRenderEventFunc callback, int32_t eventId)
{
    if (callback == nullptr)
        return;
    // The callback may issue graphics calls of its own, so the cached state is dropped before it
    // runs and again afterwards, when it may no longer match the device.
    BeginPluginEvent();
    callback(eventId);
    EndPluginEvent();
}

ComputeBufferID GfxDevice::CreateComputeBufferID()
{
    return AllocateComputeBufferID();
}

void GfxDevice::FreeComputeBufferID(ComputeBufferID) {}

void GfxDevice::SetComputeBufferData(ComputeBufferID, const void*, size_t) {}

void GfxDevice::GetComputeBufferData(ComputeBufferID, void*, size_t) {}

void GfxDevice::SetComputeBufferCounterValue(ComputeBufferID, uint32_t) {}

void GfxDevice::CopyComputeBufferCount(ComputeBufferID, ComputeBufferID, uint32_t) {}

void GfxDevice::SetRandomWriteTargetTexture(int32_t, TextureID) {}

void GfxDevice::SetRandomWriteTargetBuffer(int32_t, ComputeBufferID) {}

void GfxDevice::ClearRandomWriteTargets() {}

bool GfxDevice::HasRandomWriteTargets() const
{
    return false;
}

ComputeProgramHandle GfxDevice::CreateComputeProgram(const uint8_t*, size_t)
{
    return nullptr;
}

void GfxDevice::DestroyComputeProgram(ComputeProgramHandle&) {}

void GfxDevice::ResolveComputeProgramResources(ComputeProgramHandle, ComputeProgramLayout&, ComputeConstantBufferInfo*,
                                               ComputeResources*, uint32_t)
{
}

void GfxDevice::CreateConstantBuffers(int32_t, const uint32_t*, ComputeBufferID*) {}

void GfxDevice::DestroyConstantBuffers(int32_t, ComputeBufferID*) {}

void GfxDevice::CreateComputeBuffer(ComputeBufferID, size_t, size_t, uint32_t) {}

void GfxDevice::DestroyComputeBuffer(ComputeBufferID) {}

void GfxDevice::SetComputeUniform(ComputeProgramHandle, const ComputeUniformInfo&, size_t, const void*) {}

void GfxDevice::UpdateComputeConstantBuffers(int32_t, ComputeBufferID*, uint32_t, uint64_t, const uint8_t*,
                                             const uint32_t*, const uint32_t*, const int32_t*)
{
}

void GfxDevice::UpdateComputeResources(const ComputeResources&) {}

void GfxDevice::ReleaseComputeProgramData(ComputeProgramHandle) {}

void GfxDevice::DispatchComputeProgram(ComputeProgramHandle, uint32_t, uint32_t, uint32_t) {}

void GfxDevice::DispatchComputeProgramIndirect(ComputeProgramHandle, ComputeBufferID, uint32_t) {}

void GfxDevice::DrawNullGeometry(GfxPrimitiveType, int32_t, int32_t) {}

void GfxDevice::DrawNullGeometryIndirect(GfxPrimitiveType, ComputeBufferID, uint32_t) {}

void GfxDevice::SetStereoTarget(int32_t) {}

void GfxDevice::SetStereoRenderingMode(int32_t) {}

void GfxDevice::SendVRDeviceCommand(uint32_t, uint32_t)
{
    // No VR device module registers in this system.
}

bool GfxDevice::QueryEnabledFlag()
{
    return true;
}

uint64_t GfxDevice::GetFrameStamp()
{
    return 0;
}

uint64_t GfxDevice::QueryZeroValue()
{
    return 0;
}

int32_t GfxDevice::SetActiveDisplay(int32_t)
{
    return 0;
}

// The asynchronous upload manager drives these.
void GfxDevice::AsyncResourceUpload(int32_t timeSliceMs, int32_t bufferSizeMB)
{
    if (AsyncUploadManager* manager = GetAsyncUploadManager())
        manager->Process(*this, timeSliceMs, bufferSizeMB);
}

void GfxDevice::SyncAsyncResourceUpload(int32_t, const AsyncUploadFence& fence, int32_t bufferSizeMB)
{
    AsyncUploadManager* manager = GetAsyncUploadManager();
    if (manager == nullptr)
        return;
    // Blocks until the fence is done, without a time limit. Each round processes uploads with a
    // time slice of 2 and then waits for the read in progress, so the loop does not spin while
    // data is still on its way. The first argument is not used.
    while (!AsyncUploadManager::IsUploadDone(fence))
    {
        manager->Process(*this, 2, bufferSizeMB);
        manager->WaitForCurrentRead();
    }
}

bool GfxDevice::NeedsPendingJobFenceWait()
{
    return false;
}

// Copies state values only; buffers, the dynamic vertex buffer, statistics and pending fences stay
// with their own devices.
void GfxDevice::CopyStateFrom(const GfxDevice& other)
{
    m_WorldMatrix = other.m_WorldMatrix;
    m_ProjectionMatrix = other.m_ProjectionMatrix;
    m_WorldViewMatrix = other.m_WorldViewMatrix;
    // The dirty marks travel with the cached world-view matrix, because a product that was stale
    // in the other device must count as stale here too.
    m_TransformDirtyFlags = other.m_TransformDirtyFlags;
    m_WorldMatrixDirty = other.m_WorldMatrixDirty;
    m_BuiltinValues = other.m_BuiltinValues;
    m_InsideFrame = other.m_InsideFrame;
    m_CubemapFace = other.m_CubemapFace;
    m_DepthSlice = other.m_DepthSlice;
    m_ThirdTargetValue = other.m_ThirdTargetValue;
    m_StereoRenderingMode = other.m_StereoRenderingMode;
    m_InvertProjection = other.m_InvertProjection;
    m_UserBackfaceMode = other.m_UserBackfaceMode;
    m_ForceCullMode = other.m_ForceCullMode;
    m_GlobalDepthBias = other.m_GlobalDepthBias;
    m_GlobalSlopeDepthBias = other.m_GlobalSlopeDepthBias;
}

// Runs the commands one after another on the calling thread, so they have finished on return. A
// null scratch skips its command, and a null function leaves just the wait for the dependency.
void GfxDevice::ExecuteAsync(int32_t count, GfxDeviceAsyncCommandFunc function,
                             GfxDeviceAsyncCommand::ArgScratch** scratches, const GfxDeviceAsyncCommand::Arg* argument,
                             const JobFence& dependency)
{
    if (!dependency.IsClear())
    {
        // Waiting on a copy leaves the caller's fence as it was.
        JobFence wait = dependency;
        SyncFence(wait);
    }
    for (int32_t i = 0; i < count && function != nullptr; ++i)
    {
        GfxDeviceAsyncCommand::ArgScratch* scratch = scratches[i];
        if (scratch == nullptr)
            continue;
        // Set before the call, because ReleaseScratch finds the device to invalidate through the
        // scratch.
        scratch->device = this;
        function(scratch, argument);
        scratch->ReleaseScratch();
    }
}

void GfxDevice::AddBuffer(GfxBuffer& buffer)
{
    // A buffer sits in one list at a time. Unlinking first turns a repeated add into a move;
    // otherwise the old neighbours would still point at it.
    buffer.Unlink();
    buffer.InsertAfter(m_BufferLists[buffer.GetKind()]);
}

void GfxDevice::RemoveBuffer(GfxBuffer& buffer)
{
    buffer.Unlink();
}

DynamicVBO& GfxDevice::GetDynamicVBO()
{
    // This also makes a new buffer after ReleaseDynamicVBO, so nothing that gets here may run once
    // the release is meant to be final. CreateDynamicVBO must return an object, as the result is
    // dereferenced.
    if (m_DynamicVBO == nullptr)
        m_DynamicVBO = CreateDynamicVBO();
    return *m_DynamicVBO;
}

void GfxDevice::ReleaseDynamicVBO()
{
    delete m_DynamicVBO;
    m_DynamicVBO = nullptr;
}

void GfxDevice::ReleaseImmediateAndDefaultBuffers()
{
    if (m_ImmediateContext != nullptr)
    {
        // The context gives up its buffers while both it and the device still exist; only then is
        // it deleted.
        m_ImmediateContext->ReleaseBuffers();
        KavelDelete(m_ImmediateContext, kMemGfxDevice);
        // InvalidateState and the immediate calls test this pointer, so without the null they
        // would use a deleted context.
        m_ImmediateContext = nullptr;
    }
    for (int i = 0; i < 2; ++i)
    {
        DeleteBuffer(m_DefaultVertexBuffers[i]);
        // Without this, CreateOrGrowDefaultVertexBuffer would hand out the deleted buffer.
        m_DefaultVertexBuffers[i] = nullptr;
        m_DefaultVertexBufferCapacity[i] = 0;
    }
}

VertexBuffer* GfxDevice::CreateOrGrowDefaultVertexBuffer(int32_t index, int32_t minVertices)
{
    if (index < 0 || index > 1)
        return nullptr;
    VertexBuffer*& buffer = m_DefaultVertexBuffers[index];
    if (buffer == nullptr)
    {
        buffer = CreateVertexBuffer();
        m_DefaultVertexBufferCapacity[index] = 0;
        if (buffer == nullptr)
            return nullptr;
    }
    // At least one vertex is always provided, so even a request for zero returns a filled buffer.
    const int32_t wanted = std::max(minVertices, 1);
    if (wanted > m_DefaultVertexBufferCapacity[index])
    {
        // Sizes double from 1: a request for 100 vertices makes 128, and later requests up to 128
        // reuse the buffer as it is. On growth the whole contents are built and uploaded again,
        // not just the added part.
        int32_t count = 1;
        while (count < wanted)
            count *= 2;
        // White colours for buffer 0; +z normals and +x tangents for buffer 1.
        static const uint8_t kVertex[2][kDefaultVertexStride] = {{0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0},
                                                                 {0, 0, 0xFF, 0, 0xFF, 0, 0, 0}};
        std::vector<uint8_t> data(static_cast<size_t>(count) * kDefaultVertexStride);
        for (size_t offset = 0; offset < data.size(); offset += kDefaultVertexStride)
            std::memcpy(&data[offset], kVertex[index], kDefaultVertexStride);
        UpdateBuffer(buffer, 0, 1, data.size(), data.data(), 0);
        m_DefaultVertexBufferCapacity[index] = count;
    }
    return buffer;
}

RenderSurfaceHandle GfxDevice::AliasRenderSurface(RenderSurfaceHandle source, TextureID newTexture)
{
    if (source == nullptr)
        return nullptr;
    RenderSurfaceHandle surface = AllocRenderSurface(source->colorSurface != 0);
    CopyRenderSurfaceDescription(surface, source);
    surface->textureID = newTexture;
    // The hook can see both textures: the new ID is already in the record, and the source's comes
    // as the argument.
    AliasRenderSurfacePlatform(surface, source->textureID);
    return surface;
}

void GfxDevice::AddPendingJobFence(const JobFence& fence)
{
    // A clear fence stands for no job, so there would be nothing to wait for.
    if (!fence.IsClear())
        m_PendingJobFences.push_back(fence);
}

// Only reports an error; the programs, parameters and property sheets are ignored and no shader is
// set.
void GfxThreadableDevice::SetShadersMainThread(GpuProgram* const*, const GpuProgramParameters* const*,
                                               const ShaderPropertySheet* const*)
{
    LogMessage("Don't call SetShadersMainThread on threadable device! Use GraphicsHelper instead", 0, "", __LINE__,
               kLogModeError);
}
