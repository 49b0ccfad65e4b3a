/*
 * Turns the mesh records of a canvas into one vertex and one index buffer and draws its batches,
 * directly for overlay canvases or through intermediate renderers for cameras.
 * PrepareCanvasGeometry settles the previous job and sizes the buffers; ScheduleGeometryJob then
 * queues WriteGeometry, which fills them. Drawing and emitting both walk the batches with
 * VisitCanvasBatches, which first calls WaitForGeometry so that the buffers and property sheets
 * are complete. CanvasGeometry carries the state these steps share: the fence, the pending job,
 * the buffers with their sizes, and the sheets.
 */
#include "Runtime/UI/CanvasDrawing.h"

#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/IntermediateRenderer.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Core/Jobs/JobSystem.h"
#include "Runtime/Core/Math/RectInt.h"
#include "Runtime/Core/Memory/MemoryMacros.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/Meshes/Renderer.h"
#include "Runtime/Meshes/SharedGfxBuffer.h"
#include "Runtime/Meshes/VertexFormat.h"
#include "Runtime/Objects/PPtr.h"
#include "Runtime/Player/PlayerSettings.h"
#include "Runtime/Player/ScreenManager.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/GraphicsCaps.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/ShaderPassContext.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"
#include "Runtime/UI/Canvas.h"
#include "Runtime/UI/CanvasBatching.h"
#include "Runtime/UI/UIVertex.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

namespace UI
{
namespace
{
constexpr int kCanvasScreenParamsVector = 39; // "_ScreenParams" among the built-in vectors
constexpr int32_t kCanvasBufferModeDynamic = 1;

// Constructing one looks up seven names, which is why MakeSubBatchSheets takes a single copy
// before its loop instead of calling UINames for each sheet.
struct UIPropertyNames
{
    FastPropertyName mainTex, alphaTex, texelSize, sampleAdd, useClipRect, clipRect, zTestMode;
    UIPropertyNames()
    {
        mainTex.Init("_MainTex");
        alphaTex.Init("_AlphaTex");
        texelSize.Init("_MainTex_TexelSize");
        sampleAdd.Init("_TextureSampleAdd");
        useClipRect.Init("_UseClipRect");
        clipRect.Init("_ClipRect");
        zTestMode.Init("kavel_GUIZTestMode");
    }
};

// Looked up on each use: the name registry may be rebuilt with the runtime.
UIPropertyNames UINames()
{
    return UIPropertyNames();
}

// The mode is stored in the shared pass context and stays there until the next call. Each entry
// point that draws or emits canvases therefore sets it first: always pass for overlays,
// less-or-equal for canvases that share depth with a scene. Without a shared context nothing is
// set.
void SetGUIZTestMode(float mode)
{
    if (ShaderPassContext* context = GetSharedPassContext())
        context->m_Properties.SetFloat(UINames().zTestMode, 0, mode);
}

VertexDeclaration* MakeUIVertexDeclaration(GfxDevice& device)
{
    ChannelInfo channels[kVertexChannelCount] = {};
    CalculateVertexChannels(kUIVertexChannelMask, kDefaultChannelFormats, channels);
    VertexChannelsDesc desc;
    std::copy(channels, channels + kVertexChannelCount, desc.channels);
    // Asks the format cache for the declaration when there is one, and goes to the device with the
    // same channel description otherwise.
    if (VertexFormatCache* cache = GetVertexFormatCache())
        return cache->GetVertexFormat(desc)->GetVertexDeclaration(kUIVertexChannelMask);
    return device.GetVertexDeclaration(desc);
}

// A buffer of this canvas alone, of at least `bytes`.
void EnsureCanvasBuffer(GfxDevice& device, SharedGfxBuffer*& buffer, uint32_t& capacity, uint32_t bytes, bool index)
{
    // More than one reference means somebody else still holds the buffer, for example for a draw
    // that has not finished. Writing into it would change that holder's geometry, so this canvas
    // moves to a buffer of its own.
    if (buffer != nullptr && buffer->GetRefCount() > 1)
    {
        buffer = SharedGfxBuffer::MakeUnique(buffer);
        // The replacement's size is not known here, so a capacity of 0 makes the check below size
        // it for any non-zero request.
        capacity = 0;
    }
    if (buffer == nullptr)
    {
        buffer = SharedGfxBuffer::Create(index ? static_cast<GfxBuffer*>(device.CreateIndexBuffer())
                                               : static_cast<GfxBuffer*>(device.CreateVertexBuffer()));
        capacity = 0;
    }
    // The buffer only grows. With a capacity of 4000 bytes, a request for 3000 changes nothing and
    // one for 5000 resizes it to 5000. The null data pointer sets the size alone; the contents
    // come later from the geometry job.
    if (capacity < bytes && buffer->GetBuffer() != nullptr)
    {
        device.UpdateBuffer(buffer->GetBuffer(), kCanvasBufferModeDynamic, index ? 1 : 0, bytes, nullptr, 0);
        capacity = bytes;
    }
}

float SRGBToLinear(float x)
{
    return GammaToLinearSpace(x);
}

// Clamps first, then adds 0.5 so that the cast rounds to nearest: 0.5 gives 127.5 + 0.5 = 128, and
// 1.0 gives 255.5, which truncates to 255 and does not overflow the byte.
uint8_t ToColorByte(float v)
{
    return static_cast<uint8_t>(std::clamp(v, 0.0f, 1.0f) * 255.0f + 0.5f);
}

// One record's vertices and indices. A record whose ranges lie outside its
// mesh data (a mesh edited by a script) writes collapsed geometry, so the
// sub-batch still draws every index it counts and nothing outside it.
void WriteCanvasRecord(const CanvasDrawRecord& record, bool linear, uint32_t firstVertex, UIVertex* vertices,
                       uint16_t* indices)
{
    // Where the record's vertices start within its sub-batch.
    const uint32_t start = firstVertex - record.subBatchFirstVertex;
    const SharedMeshData& mesh = *record.meshData;
    const VertexData& data = mesh.m_VertexData;
    // Indices are 16 bits wide, so a byte offset of 12 is index 6. An odd offset is rejected by
    // the range check below.
    const uint32_t indexBase = record.firstIndexByte / 2;
    // The sums are made in 64 bits because a large first value plus a count could wrap in 32 bits
    // and appear to be in range.
    const bool inRange = static_cast<uint64_t>(record.firstVertex) + record.vertexCount <= data.GetVertexCount() &&
                         record.firstIndexByte % 2 == 0 &&
                         static_cast<uint64_t>(indexBase) + record.indexCount <= mesh.GetIndexCount();
    if (!inRange)
    {
        std::memset(vertices, 0, sizeof(UIVertex) * record.vertexCount);
        // Each index names the same vertex, so the triangles have no area. The counts stay as
        // planned, which keeps the offsets of the records that follow correct.
        std::fill(indices, indices + record.indexCount, static_cast<uint16_t>(start));
        return;
    }
    // A missing channel reads its default through a stride of 0, so the
    // vertex loop has no per-channel branches.
    static const Vector3f kNoPosition(0, 0, 0);
    static const Vector3f kNoNormal(0, 0, -1);
    // White is the neutral default: a mesh without colours ends up with exactly the record's tint.
    static const uint8_t kNoColor[4] = {255, 255, 255, 255};
    static const Vector2f kNoUV(0, 0);
    static const Vector4f kNoTangent(1, 0, 0, -1);
    auto channel = [&](int32_t c, uint8_t format, uint8_t minDimension, const void* fallback) -> StridedPointer
    {
        const ChannelInfo& info = data.GetChannel(c);
        // A channel is used only in the expected format and with enough components; more are fine.
        // Four-component float texture coordinates pass the minimum of 2 and their first two
        // values are read, while colours stored as floats fall back to white.
        if (data.HasChannel(c) && info.format == format && info.dimension >= minDimension)
        {
            // The pointer already starts at the record's first vertex, so the loop below counts
            // from 0.
            const StridedPointer p = data.GetChannelPointer(c, record.firstVertex);
            if (p.data != nullptr)
                return p;
        }
        StridedPointer none;
        none.data = static_cast<uint8_t*>(const_cast<void*>(fallback));
        none.stride = 0;
        return none;
    };
    const StridedPointer position = channel(kVertexChannelPosition, kChannelFormatFloat32, 3, &kNoPosition);
    const StridedPointer normal = channel(kVertexChannelNormal, kChannelFormatFloat32, 3, &kNoNormal);
    const StridedPointer color = channel(kVertexChannelColor, kChannelFormatUNorm8, 4, kNoColor);
    const StridedPointer uv0 = channel(kVertexChannelTexCoord0, kChannelFormatFloat32, 2, &kNoUV);
    const StridedPointer uv1 = channel(kVertexChannelTexCoord0 + 1, kChannelFormatFloat32, 2, &kNoUV);
    const StridedPointer tangent = channel(kVertexChannelTangent, kChannelFormatFloat32, 4, &kNoTangent);

    const Matrix4x4f& m = record.matrix;
    // Normals and tangents are rescaled by the length of the matrix's X axis alone, which cancels
    // a uniform scale: an axis of length 2 gives s = 0.5. A nearly zero axis uses 1 to avoid
    // dividing by zero.
    const float columnLength = Magnitude(m.GetAxisX());
    const float s = columnLength > 1e-6f ? 1.0f / columnLength : 1.0f;
    const ColorRGBA& tint = record.color;
    // Folding the division by 255 into the tint does it once per record. A byte of 128 with a tint
    // of 0.5 gives about 0.251, which ToColorByte turns into 64.
    const float scaledTint[4] = {tint.r / 255.0f, tint.g / 255.0f, tint.b / 255.0f, tint.a / 255.0f};
    for (uint32_t v = 0; v < record.vertexCount; ++v)
    {
        UIVertex& out = vertices[v];
        out.position = m.MultiplyPoint3(*reinterpret_cast<const Vector3f*>(position.data + v * position.stride));
        out.normal = m.MultiplyVector3(*reinterpret_cast<const Vector3f*>(normal.data + v * normal.stride)) * s;
        const Vector4f t = *reinterpret_cast<const Vector4f*>(tangent.data + v * tangent.stride);
        const Vector3f tangentXYZ = m.MultiplyVector3(Vector3f(t.x, t.y, t.z)) * s;
        // Only the direction is transformed; w holds the handedness sign and is copied as it is.
        out.tangent = Vector4f(tangentXYZ.x, tangentXYZ.y, tangentXYZ.z, t.w);
        out.uv0 = *reinterpret_cast<const Vector2f*>(uv0.data + v * uv0.stride);
        out.uv1 = *reinterpret_cast<const Vector2f*>(uv1.data + v * uv1.stride);
        const uint8_t* bytes = color.data + v * color.stride;
        // In linear mode the three colour channels are converted before the tint multiplies them.
        // Alpha is coverage, not a colour, so it takes the same path in both modes.
        if (linear)
            out.color = ColorRGBA32(ToColorByte(SRGBToLinear(bytes[0] / 255.0f) * tint.r),
                                    ToColorByte(SRGBToLinear(bytes[1] / 255.0f) * tint.g),
                                    ToColorByte(SRGBToLinear(bytes[2] / 255.0f) * tint.b),
                                    ToColorByte(bytes[3] * scaledTint[3]));
        else
            out.color = ColorRGBA32(ToColorByte(bytes[0] * scaledTint[0]), ToColorByte(bytes[1] * scaledTint[1]),
                                    ToColorByte(bytes[2] * scaledTint[2]), ToColorByte(bytes[3] * scaledTint[3]));
    }
    const uint16_t* source = mesh.GetIndices() + indexBase;
    for (uint32_t i = 0; i < record.indexCount; ++i)
    {
        // Relative to the start of the sub-batch; an index outside the
        // record's own vertices (a script's mesh) is held to its first.
        const int64_t rebased = static_cast<int64_t>(source[i]) - record.firstVertex;
        const bool inside = rebased >= 0 && rebased < record.vertexCount;
        // With firstVertex 100 and start 20, mesh index 105 becomes 5 and is written as 25, while
        // index 99 becomes -1 and is written as 20. The draw adds the sub-batch's first vertex as
        // base vertex, so 16 bits suffice as long as a sub-batch stays within 65536 vertices.
        indices[i] = static_cast<uint16_t>(start + (inside ? rebased : 0));
    }
}

// Finds a sheet that only the pool still references, so one held by an earlier renderer is left
// untouched. nextFree moves forward only, which keeps a sheet from being given out twice in one
// pass. With three sheets and the second still in use, the calls return the first, the third, then
// a new one.
ShaderPropertySheet* TakePooledSheet(CanvasGeometry& geometry, size_t& nextFree)
{
    while (nextFree < geometry.pool.size())
    {
        ShaderPropertySheet* sheet = geometry.pool[nextFree++];
        if (sheet->GetRefCount() == 1)
        {
            sheet->Clear(true);
            return sheet;
        }
    }
    // The pool keeps the creation reference, and FreeCanvasGeometry releases it; geometry.sheets
    // merely borrows the pointer.
    auto* sheet = KavelNew<ShaderPropertySheet>(kMemShader, kMemShader);
    geometry.pool.push_back(sheet);
    nextFree = geometry.pool.size();
    return sheet;
}

void MakeSubBatchSheets(CanvasGeometry& geometry, const CanvasBatchResult* batches)
{
    // Set before the null check, so a canvas without batches counts as done and is not tried again
    // until PrepareCanvasGeometry resets the flag.
    geometry.sheetsMade = true;
    geometry.sheets.clear();
    if (batches == nullptr)
        return;
    const UIPropertyNames names = UINames();
    size_t nextFree = 0;
    // One sheet is added per sub-batch in the same order. The draw and emit code relies on this
    // when it uses a single index for both lists.
    for (const CanvasSubBatch& sub : batches->subBatches)
    {
        ShaderPropertySheet* sheet = TakePooledSheet(geometry, nextFree);
        const CanvasSubBatchProperties& p = sub.properties;
        sheet->ReserveProperties(6);
        sheet->SetTextureByID(names.mainTex, p.mainTexture, kTexDim2D);
        sheet->SetVector(names.texelSize, Vector4f(p.texelSize[0], p.texelSize[1], p.texelSize[2], p.texelSize[3]),
                         0);
        sheet->SetTextureByID(names.alphaTex, p.alphaTexture, kTexDim2D);
        sheet->SetVector(names.sampleAdd,
                         Vector4f(p.textureSampleAdd[0], p.textureSampleAdd[1], p.textureSampleAdd[2],
                                  p.textureSampleAdd[3]),
                         0);
        sheet->SetFloat(names.useClipRect, 0, p.useClipRect);
        sheet->SetVector(names.clipRect, Vector4f(p.clipRect[0], p.clipRect[1], p.clipRect[2], p.clipRect[3]), 0);
        // Hashed after the last property is set, so the hash describes the finished sheet.
        sheet->ComputeHash();
        geometry.sheets.push_back(sheet);
    }
}

void EndGeometryJob(CanvasGeometry& geometry)
{
    if (!geometry.jobPending)
        return;
    // Cleared before the device is asked, so repeated calls end a job once at most, and a missing
    // device does not leave it pending for ever.
    geometry.jobPending = false;
    if (GfxDevice* device = GetGfxDevice())
        device->EndGeometryJob(geometry.jobId);
}

// Walks a canvas's batches in order, drawing or emitting each and going
// into its nested canvases at their markers (those left over at the end).
template <class Visit> void VisitCanvasBatches(Canvas& canvas, Visit& visit)
{
    // Has to come before the batch data is read: it waits for the fence and the buffer job and
    // builds the sheets that the visitor uses. The recursion repeats this for each nested canvas.
    WaitForGeometry(canvas);
    const CanvasBatchResult* batches = canvas.GetRenderData().FindBatchData();
    const std::vector<Canvas*> nested = canvas.GetNestedCanvases();
    size_t nextNested = 0;
    if (batches != nullptr)
        for (const CanvasBatch& batch : batches->batches)
        {
            if (batch.nested)
            {
                // Markers take nested canvases in list order, and a marker with no canvas left is
                // passed over. With one marker and two nested canvases, the first is visited at
                // the marker and the second after the last batch.
                if (nextNested < nested.size())
                    VisitCanvasBatches(*nested[nextNested++], visit);
                continue;
            }
            visit(canvas, batch);
        }
    while (nextNested < nested.size())
        VisitCanvasBatches(*nested[nextNested++], visit);
}

void DrawCanvasBatch(Canvas& canvas, const CanvasBatch& batch)
{
    CanvasGeometry& geometry = canvas.GetRenderData().GetGeometry();
    // The batch refers to its material through a PPtr, which gives null once the material is gone;
    // the batch is then skipped.
    Material* material = PPtr<Material>(batch.material);
    GfxDevice* device = GetGfxDevice();
    ShaderPassContext* context = GetSharedPassContext();
    if (material == nullptr || device == nullptr || context == nullptr || geometry.vertexBuffer == nullptr ||
        geometry.indexBuffer == nullptr || geometry.vertexBuffer->GetBuffer() == nullptr ||
        geometry.indexBuffer->GetBuffer() == nullptr)
        return;
    const CanvasBatchResult& batches = *canvas.GetRenderData().FindBatchData();
    VertexStreamBinding stream;
    stream.buffer = geometry.vertexBuffer->GetBuffer();
    stream.stride = kUIVertexStride;
    // Passes are the outer loop, so the material is set up once per pass and not once per
    // sub-batch. As a result, all sub-batches draw their first pass before any draws its second.
    for (int32_t pass = 0; pass < material->GetPassCount(); ++pass)
    {
        const ShaderChannelBindings* channels = material->SetPass(pass, *context, 0);
        if (channels == nullptr)
            continue;
        for (int32_t i = 0; i < batch.subBatchCount; ++i)
        {
            const size_t index = static_cast<size_t>(batch.firstSubBatch + i);
            const CanvasSubBatch& sub = batches.subBatches[index];
            if (index < geometry.sheets.size())
                device->SetShaderPropertiesCopied(*geometry.sheets[index]);
            DrawRange range;
            // Sub-batches count in indices and the device takes bytes, so first index 300 becomes
            // 600. The base vertex undoes the rebasing done in WriteCanvasRecord, where indices
            // were made relative to the sub-batch.
            range.firstIndexByte = static_cast<int32_t>(sub.firstIndex * 2);
            range.indexCount = static_cast<int32_t>(sub.indexCount);
            range.baseVertex = static_cast<int32_t>(sub.firstVertex);
            range.vertexCount = static_cast<int32_t>(sub.vertexCount);
            device->DrawBuffers(geometry.indexBuffer->GetBuffer(), &stream, 1, &range, 1, geometry.declaration,
                                *channels);
        }
    }
}

// The canvas supplies world-to-local, so it is inverted here. A matrix with no inverse, such as
// one scaled to zero, gives the identity.
Matrix4x4f RootLocalToWorld(const Canvas& canvas)
{
    Matrix4x4f worldToLocal = canvas.GetRootWorldToLocalMatrix();
    Matrix4x4f localToWorld;
    if (!worldToLocal.InvertAffine(localToWorld))
        localToWorld.SetIdentity();
    return localToWorld;
}

void DrawOverlayCanvas(Canvas& canvas, const Matrix4x4f& projection)
{
    GfxDevice& device = *GetGfxDevice();
    const bool linear = GetActiveColorSpace() == 1;
    // Turned on for linear colour space only and turned off again after the last batch, so later
    // drawing is not affected.
    if (linear)
        device.SetSRGBWrite(true);
    Matrix4x4f identity;
    identity.SetIdentity();
    auto draw = [&](Canvas& owner, const CanvasBatch& batch)
    {
        // The owner's root transform is folded into the projection, with view and world left as
        // identity. It is set for each batch because the walk may have moved on to a nested
        // canvas.
        device.SetProjectionMatrix(projection * RootLocalToWorld(owner));
        device.SetViewMatrix(identity);
        device.SetWorldMatrix(identity);
        DrawCanvasBatch(owner, batch);
    };
    VisitCanvasBatches(canvas, draw);
    if (linear)
        device.SetSRGBWrite(false);
}

// Hands every batch of the canvas (and of its nested ones) to the camera.
void EmitCanvasForCamera(Canvas& canvas, Camera& camera, uint16_t& sortIndex)
{
    auto emit = [&](Canvas& owner, const CanvasBatch& batch)
    {
        // Counted before the early returns, so a skipped batch still uses up a number and the rest
        // keep their order. The caller's counter runs on across canvases; the first batch gets 1.
        ++sortIndex;
        const Canvas& sorting = *owner.GetSortingCanvas();
        // Bounds come from the sorting canvas and not from the single batch, so its batches share
        // one centre and one size. The const_cast is needed because GetCombinedBounds stores its
        // result in the canvas.
        const MinMaxAABB bounds = GetCombinedBounds(const_cast<Canvas&>(sorting));
        if (IsEmptyBounds(bounds))
            return;
        CanvasGeometry& geometry = owner.GetRenderData().GetGeometry();
        if (geometry.vertexBuffer == nullptr || geometry.indexBuffer == nullptr)
            return;
        const Vector3f center = (bounds.m_Min + bounds.m_Max) * 0.5f;
        const Vector3f extents = (bounds.m_Max - bounds.m_Min) * 0.5f;
        const GameObject* gameObject = owner.GetGameObjectPtr();
        CanvasBatchIntermediateRenderer* renderer = CanvasBatchIntermediateRenderer::Create(
            &owner.GetIntermediateUsers(), geometry.vertexBuffer, geometry.declaration,
            static_cast<int32_t>(kUIVertexStride), geometry.indexBuffer, RootLocalToWorld(owner), sortIndex,
            AABB(center, extents), batch.material, gameObject != nullptr ? gameObject->GetLayer() : 0, 0, false,
            &camera);
        if (renderer == nullptr)
            return;
        renderer->GetRendererData().sortingKey = CanvasSortingKey(sorting);
        const CanvasBatchResult& batches = *owner.GetRenderData().FindBatchData();
        for (int32_t i = 0; i < batch.subBatchCount; ++i)
        {
            const size_t index = static_cast<size_t>(batch.firstSubBatch + i);
            const CanvasSubBatch& sub = batches.subBatches[index];
            DrawRange range;
            range.firstIndexByte = static_cast<int32_t>(sub.firstIndex * 2);
            range.indexCount = static_cast<int32_t>(sub.indexCount);
            range.baseVertex = static_cast<int32_t>(sub.firstVertex);
            range.vertexCount = static_cast<int32_t>(sub.vertexCount);
            // The index is checked against the sheet list, and a sub-batch without a sheet is
            // added with null.
            renderer->AddSubBatch(range, index < geometry.sheets.size() ? geometry.sheets[index] : nullptr);
        }
    };
    VisitCanvasBatches(canvas, emit);
}

bool CameraTakesCanvases(const Camera& camera)
{
    return camera.IsActiveAndEnabled();
}

template <class Function> void ForEachListedCamera(Function function)
{
    RenderManager* manager = GetRenderManagerPtr();
    if (manager == nullptr)
        return;
    for (const RenderManager::CameraList* list : {&manager->GetOffscreenCameras(), &manager->GetOnscreenCameras()})
    {
        // Works on a copy of the IDs and resolves each one just before use, so the walk stays
        // valid if the callback changes the manager's lists or destroys a camera.
        const dynamic_array<InstanceID> ids(*list);
        for (InstanceID id : ids)
            if (Camera* camera = PPtr<Camera>(id))
                function(*camera);
    }
}

std::vector<Canvas*> ListedCanvases()
{
    CanvasManager* manager = GetCanvasManagerPtr();
    return manager != nullptr ? manager->GetCanvases() : std::vector<Canvas*>();
}
} // namespace

void EnsureBuffers(CanvasGeometry& geometry, uint32_t vertexCount, uint32_t indexCount)
{
    GfxDevice* device = GetGfxDevice();
    if (device == nullptr)
        return;
    // Built on first use and then kept, since the vertex layout is the same for each canvas.
    if (geometry.declaration == nullptr)
        geometry.declaration = MakeUIVertexDeclaration(*device);
    EnsureCanvasBuffer(*device, geometry.vertexBuffer, geometry.vertexBytes, vertexCount * kUIVertexStride, false);
    EnsureCanvasBuffer(*device, geometry.indexBuffer, geometry.indexBytes, indexCount * 2, true);
}

// Only valid records hold a reference to their mesh data. The pointer is cleared after the
// release, so a second call on the same records does nothing.
void ReleaseDrawRecords(std::vector<CanvasDrawRecord>& draws)
{
    for (CanvasDrawRecord& draw : draws)
        if (draw.valid && draw.meshData != nullptr)
        {
            draw.meshData->ReleaseWithLabel(kMemVertexData);
            draw.meshData = nullptr;
        }
}

// Runs as the device's geometry callback and owns the job data: whichever way the writing ends,
// the mesh references are released and the job is deleted. Null output pointers skip the writing
// but not this clean-up.
void WriteGeometry(void* jobData)
{
    auto* job = static_cast<CanvasGeometryJobData*>(jobData);
    const GeometryJobData& out = job->output;
    auto* vertices = static_cast<UIVertex*>(out.vertexData);
    auto* indices = static_cast<uint16_t*>(out.indexData);
    if (vertices != nullptr && indices != nullptr)
    {
        const uint32_t vertexRoom = out.vertexSize / kUIVertexStride;
        const uint32_t indexRoom = out.indexSize / 2;
        uint32_t v = 0, i = 0;
        for (const CanvasDrawRecord& record : job->draws)
        {
            if (!record.valid || record.meshData == nullptr)
                continue;
            // Stops at the first record that does not fit instead of trying smaller ones after it.
            // Records are packed back to back, so leaving one out would shift those that follow
            // away from their sub-batch offsets.
            if (v + record.vertexCount > vertexRoom || i + record.indexCount > indexRoom)
                break;
            WriteCanvasRecord(record, job->linearVertexColors, v, vertices + v, indices + i);
            v += record.vertexCount;
            i += record.indexCount;
        }
    }
    ReleaseDrawRecords(job->draws);
    delete job;
}

void PrepareCanvasGeometry(CanvasGeometry& geometry, uint32_t vertexCount, uint32_t indexCount)
{
    // The order matters: the old job may still be reading its records and writing to the buffers,
    // so it has to finish before EnsureBuffers resizes or replaces them. The sheets go too,
    // because they describe the old batches; the pool keeps them for reuse.
    SyncFence(geometry.fence);
    EndGeometryJob(geometry);
    geometry.sheets.clear();
    geometry.sheetsMade = false;
    EnsureBuffers(geometry, vertexCount, indexCount);
}

// Takes ownership of job in both outcomes. On success WriteGeometry deletes it later; on failure
// it is cleaned up here and false is returned, so the caller must not touch it afterwards.
bool ScheduleGeometryJob(CanvasGeometry& geometry, CanvasGeometryJobData* job, uint32_t vertexCount,
                         uint32_t indexCount)
{
    GfxDevice* device = GetGfxDevice();
    if (device == nullptr || geometry.vertexBuffer == nullptr || geometry.indexBuffer == nullptr ||
        geometry.vertexBuffer->GetBuffer() == nullptr || geometry.indexBuffer->GetBuffer() == nullptr)
    {
        // The fence is the job's dependency, so work behind it may still be filling the records;
        // they can be released only after the wait.
        SyncFence(geometry.fence);
        ReleaseDrawRecords(job->draws);
        delete job;
        return false;
    }
    geometry.jobId = device->GetGeometryJobTable().GetJobIds().Allocate();
    geometry.jobPending = true;
    GeometryJobInstruction instruction;
    instruction.jobId = geometry.jobId;
    // The output block lives inside the job, which therefore has to stay allocated until the
    // callback has run.
    instruction.output = &job->output;
    instruction.dependency = geometry.fence;
    instruction.vertexBuffer = geometry.vertexBuffer->GetBuffer();
    // Capped at the size the buffer really has, so the job is never given more room than exists.
    instruction.vertexSize = std::min(vertexCount * kUIVertexStride, geometry.vertexBytes);
    instruction.indexBuffer = geometry.indexBuffer->GetBuffer();
    instruction.indexSize = std::min(indexCount * 2, geometry.indexBytes);
    device->ScheduleGeometryJobs(&WriteGeometry, &instruction, 1);
    return true;
}

// Can be called repeatedly: once the job has ended and the sheets are made, later calls find
// nothing left to do. The fence comes first because the batch data used for the sheets is read
// after it.
void WaitForGeometry(Canvas& canvas)
{
    CanvasRenderData& data = canvas.GetRenderData();
    CanvasGeometry& geometry = data.GetGeometry();
    SyncFence(geometry.fence);
    EndGeometryJob(geometry);
    if (!geometry.sheetsMade)
        MakeSubBatchSheets(geometry, data.FindBatchData());
}

void FreeCanvasGeometry(CanvasGeometry& geometry)
{
    SyncFence(geometry.fence);
    EndGeometryJob(geometry);
    // These pointers are borrowed from the pool, so the list is simply emptied; the references are
    // released once each through the pool below.
    geometry.sheets.clear();
    geometry.sheetsMade = false;
    for (ShaderPropertySheet* sheet : geometry.pool)
        sheet->ReleaseWithLabel(kMemShader);
    geometry.pool.clear();
    for (SharedGfxBuffer** buffer : {&geometry.vertexBuffer, &geometry.indexBuffer})
        if (*buffer != nullptr)
        {
            (*buffer)->Release();
            *buffer = nullptr;
        }
    // Sizes go back to 0 together with the buffers, so a later EnsureBuffers starts from scratch.
    geometry.vertexBytes = geometry.indexBytes = 0;
}

MinMaxAABB GetCombinedBounds(Canvas& canvas)
{
    // The result is cached per canvas, so the recursion into nested canvases runs only while the
    // canvas is marked dirty.
    if (!canvas.IsCombinedBoundsDirty())
        return canvas.GetCombinedBounds();
    MinMaxAABB bounds = EmptyBounds();
    if (const CanvasBatchResult* batches = canvas.GetRenderData().FindBatchData())
        if (!IsEmptyBounds(batches->bounds))
            bounds = batches->bounds;
    for (Canvas* nested : canvas.GetNestedCanvases())
    {
        const MinMaxAABB inner = GetCombinedBounds(*nested);
        // An empty box has no corners worth adding. Otherwise both corners are merged: 0 to 10
        // joined with a nested 5 to 20 gives 0 to 20.
        if (IsEmptyBounds(inner))
            continue;
        bounds.Encapsulate(inner.m_Min);
        bounds.Encapsulate(inner.m_Max);
    }
    canvas.SetCombinedBounds(bounds);
    return bounds;
}

// Layer value and order are each narrowed to 16 bits, the width at which they are passed to
// ComputeSortingKey.
uint32_t CanvasSortingKey(const Canvas& sortingCanvas)
{
    return ComputeSortingKey(static_cast<int16_t>(sortingCanvas.GetSortingLayerValue()),
                             static_cast<int16_t>(sortingCanvas.GetSortingOrder()));
}

void DrawOverlayCanvases(int32_t display)
{
    GfxDevice* device = GetGfxDevice();
    ScreenManager* screen = GetScreenManagerPtr();
    if (device == nullptr || screen == nullptr)
        return;
    const float width = static_cast<float>(screen->GetWidth());
    const float height = static_cast<float>(screen->GetHeight());
    device->SetViewport(RoundToRectInt(Rectf(0, 0, width, height)));
    // For a 1920 by 1080 screen this stores 1920, 1080, about 1.00052 and about 1.00093, so a
    // shader gets the size of a pixel by subtracting 1 from the last two.
    device->GetBuiltinValues().vectors[kCanvasScreenParamsVector] =
        Vector4f(width, height, 1.0f + 1.0f / width, 1.0f + 1.0f / height);
    SetGUIZTestMode(kGUIZTestAlways);
    Matrix4x4f projection;
    // One unit equals one pixel, with the origin at the lower left corner and depth running from
    // -1000 to 1000.
    projection.SetOrtho(0, width, 0, height, -1000, 1000);
    for (Canvas* canvas : ListedCanvases())
        if (canvas->GetRootCanvas()->GetTargetDisplay() == display && canvas->GetRenderMode() == kScreenSpaceOverlay)
            DrawOverlayCanvas(*canvas, projection);
}

void EmitWorldCanvases()
{
    SetGUIZTestMode(kGUIZTestLessEqual);
    // One counter serves all canvases and cameras of this call. A canvas with three batches seen
    // by two cameras uses 1 to 3 for the first camera and 4 to 6 for the second.
    uint16_t sortIndex = 0;
    const std::vector<Canvas*> canvases = ListedCanvases();
    for (Canvas* canvas : canvases)
        if (canvas->GetRenderMode() == kWorldSpace)
            ForEachListedCamera(
                [&](Camera& camera)
                {
                    if (CameraTakesCanvases(camera))
                        EmitCanvasForCamera(*canvas, camera, sortIndex);
                });
}

void EmitCameraCanvases()
{
    SetGUIZTestMode(kGUIZTestLessEqual);
    uint16_t sortIndex = 0;
    for (Canvas* canvas : ListedCanvases())
        if (canvas->GetRenderMode() == kScreenSpaceCamera)
            if (Camera* camera = canvas->GetWorldCamera(); camera != nullptr && CameraTakesCanvases(*camera))
                EmitCanvasForCamera(*canvas, *camera, sortIndex);
}

// Serves one given camera. Unlike the two functions above, it does not ask whether the camera is
// active, so the caller decides that. World canvases are taken without a further test, camera-mode
// ones only if they belong to this camera.
void EmitCanvasesForCamera(Camera& camera)
{
    SetGUIZTestMode(kGUIZTestLessEqual);
    uint16_t sortIndex = 0;
    for (Canvas* canvas : ListedCanvases())
    {
        const RenderMode mode = canvas->GetRenderMode();
        if (mode == kWorldSpace || (mode == kScreenSpaceCamera && canvas->GetWorldCamera() == &camera))
            EmitCanvasForCamera(*canvas, camera, sortIndex);
    }
}
} // namespace UI
