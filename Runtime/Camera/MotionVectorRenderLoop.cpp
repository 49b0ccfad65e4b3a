/*
 * Fills a two-channel half-float texture with motion vectors for a camera that asks for them, and
 * binds it for later passes. RenderMotionVectors checks support, takes a temporary texture, draws
 * a full-screen quad for the camera's own motion and then draws moving objects over it. For those
 * it copies the opaque objects into a shared loop object, collects a record for each one to draw,
 * sorts the records and splits them into job ranges. The jobs share the loop for reading, and each
 * sets properties in its own scratch. Loop and scratches hold references to the render loop
 * context.
 */
#include "Runtime/Camera/MotionVectorRenderLoop.h"

#include "Runtime/Camera/BatchRenderer.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/DeferredLights.h"
#include "Runtime/Camera/DeferredRenderLoop.h"
#include "Runtime/Camera/ForwardDrawJob.h"
#include "Runtime/Camera/GraphicsSettings.h"
#include "Runtime/Camera/ParallelSort.h"
#include "Runtime/Camera/PerObjectPropertyCaches.h"
#include "Runtime/Camera/RenderLoop.h"
#include "Runtime/Camera/RenderLoopContext.h"
#include "Runtime/Camera/RenderNodeQueue.h"
#include "Runtime/Core/Jobs/JobSystem.h"
#include "Runtime/Core/Memory/MemoryMacros.h"
#include "Runtime/Files/ShaderWarmUpDevice.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceAdapters.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/Shaders/GraphicsCaps.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/RuntimeShader.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderTags.h"
#include "Runtime/Shaders/SharedMaterialData.h"
#include "Runtime/Textures/Texture/RenderTexture.h"
#include "Runtime/Textures/Texture/TemporaryRenderTexturePool.h"

#include <algorithm>
#include <cstring>

namespace
{
// Two-channel half float.
constexpr int32_t kMotionVectorTextureFormat = 13;
constexpr int32_t kMotionVectorTextureSlot = 15;
// The camera passes are picked by number, 1 or 2, so the sub-shader needs at least three.
constexpr int32_t kMotionVectorMinimumPasses = 3;
constexpr int32_t kMinimumRecordsPerJob = 128;
constexpr float kMotionVectorDepthBias = -0.001f;
// The camera pass that reads the target's depth, and the one for a
// texture with a depth of its own.
constexpr int32_t kCameraMotionPass = 1;
constexpr int32_t kCameraMotionOwnDepthPass = 2;
// Per element: closer than this the object has not moved.
constexpr float kStillTolerance = 1e-5f;
InstanceID g_MotionVectorMaterial = 0;

// The shader of the built-in setting when it resolves and runs here.
Shader* GetMotionVectorShader()
{
    const GraphicsSettings* settings = GetGraphicsSettingsPtr();
    if (settings == nullptr)
        return nullptr;
    const BuiltinShaderSettings& setting = settings->GetBuiltinShaderSettings(kBuiltinShaderMotionVectors);
    // Mode 0 ends the search before the shader reference is followed. The class check further down
    // is needed because the reference yields a plain Object and static_cast verifies nothing.
    if (setting.m_Mode == 0)
        return nullptr;
    Object* object = setting.m_Shader.Dereference();
    if (object == nullptr || !object->IsDerivedFrom(Shader::kClassID))
        return nullptr;
    Shader* shader = static_cast<Shader*>(object);
    return shader->IsSupported() ? shader : nullptr;
}

const Shadeform::SubShader* GetMotionActiveSubShader(const Shader* shader)
{
    const Shadeform::RuntimeShader* runtime = shader != nullptr ? shader->GetRuntimeShader() : nullptr;
    if (runtime == nullptr)
        return nullptr;
    const int32_t active = shader->GetActiveSubShaderIndex();
    if (active < 0 || active >= runtime->GetSubShaderCount())
        return nullptr;
    return &runtime->GetSubShader(active);
}

// The first "MOTIONVECTORS" pass of the shader's active sub-shader; -1 for none.
int32_t FindMotionVectorPass(const Shader* shader, Shadeform::Pass*& pass)
{
    pass = nullptr;
    const Shadeform::SubShader* subShader = GetMotionActiveSubShader(shader);
    if (subShader == nullptr)
        return -1;
    for (int32_t i = 0; i < subShader->GetPassCount(); ++i)
    {
        Shadeform::Pass& candidate = subShader->GetPass(i);
        // The first match ends the search. The pointer and the index agree on return: pass is null
        // exactly when the index is -1, so testing either one is enough.
        if (candidate.m_State.lightMode == kShaderLightModeMotionVectors)
        {
            pass = &candidate;
            return i;
        }
    }
    return -1;
}

uint32_t MotionFloatBits(float value)
{
    uint32_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

template <class T> int32_t CompareMotionField(T a, T b)
{
    return a < b ? -1 : (b < a ? 1 : 0);
}

// Fills the records of the objects the object step draws, in list order.
void CollectMotionVectorRecords(MotionVectorRenderLoop& loop, Shadeform::Pass* builtinPass, int32_t builtinPassIndex,
                                Shader* builtinShader, const Matrix4x4f& previousVP, const Matrix4x4f& nonJitteredVP)
{
    const RenderNodeQueue& queue = *loop.context->m_RenderNodeQueue;
    loop.records.reserve(loop.objects.size());
    for (size_t i = 0; i < loop.objects.size(); ++i)
    {
        const RenderObject& object = loop.objects[i];
        const RenderNode& node = queue.GetNode(object.nodeIndex);
        if ((node.flags & kMotionVectorsFlag) == 0)
            continue;
        Shadeform::Pass* ownPass = nullptr;
        const int32_t ownPassIndex = FindMotionVectorPass(object.shader, ownPass);
        // An object is left out only when all three hold: no last-position data, no motion pass of
        // its own and an unchanged matrix. Its pixels then keep what the camera pass wrote. With
        // last-position data it is drawn even at rest, since the matrix alone doesn't tell whether
        // vertices moved.
        if ((node.flags & kHasLastPositionDataFlag) == 0 && ownPass == nullptr &&
            CompareApproximately(node.worldMatrix, node.previousWorldMatrix, kStillTolerance))
            continue;

        MotionVectorRecord record;
        record.materialData = loop.materialData;
        record.shader = builtinShader;
        record.pass = builtinPass;
        record.passIndex = builtinPassIndex;
        // An own pass replaces material data, shader, pass and index together, since they have to
        // belong to the same shader.
        if (ownPass != nullptr)
        {
            // An object without a material in its slot has nothing to draw its own pass with.
            if (node.materials == nullptr || object.materialIndex >= node.materialCount ||
                node.materials[object.materialIndex].sharedMaterialData == nullptr)
                continue;
            record.materialData = node.materials[object.materialIndex].sharedMaterialData;
            record.shader = object.shader;
            record.pass = ownPass;
            record.passIndex = ownPassIndex;
        }
        // An index into loop.objects, which stays right when the sort moves the records around.
        record.objectIndex = static_cast<int32_t>(i);
        record.previousViewProjection = previousVP;
        record.previousObjectMatrix = node.previousWorldMatrix;
        record.nonJitteredViewProjection = nonJitteredVP;
        loop.records.push_back(record);
    }
}

void StartMotionVectorJobs(MotionVectorRenderLoop& loop, ShaderPassContext& sharedPassContext, GfxDevice& device,
                           JobFence& sortFence)
{
    const int32_t count = static_cast<int32_t>(loop.records.size());
    int32_t perJob = 0;
    const int32_t jobs = GetMotionVectorJobRanges(count, GetJobWorkerCount(), perJob);
    dynamic_array<GfxDeviceAsyncCommand::ArgScratch*> scratches(kMemTempJobAlloc);
    scratches.reserve(static_cast<size_t>(jobs));
    for (int32_t i = 0; i < jobs; ++i)
    {
        auto* scratch = KavelNew<MotionVectorRenderLoopScratch>(kMemTempJobAlloc, *loop.context, sharedPassContext);
        // With 300 records and 128 per job the ranges are 0 to 128, 128 to 256 and 256 to 300,
        // ends excluded; the clamps cut the last one short.
        scratch->firstRecord = std::min(count, i * perJob);
        scratch->endRecord = std::min(count, scratch->firstRecord + perJob);
        scratches.push_back(scratch);
    }
    // The jobs find their records by sorted position, so the sort's fence is passed along with
    // them.
    device.ExecuteAsync(jobs, &RenderMotionVectorsJob, scratches.data(), &loop, sortFence);
    SyncFence(sortFence);
    for (GfxDeviceAsyncCommand::ArgScratch* scratch : scratches)
        scratch->ReleaseWithLabel(kMemTempJobAlloc);
}
} // namespace

bool MotionVectorRecordLess(const MotionVectorRecordOrder& order, const MotionVectorRecord& a,
                            const MotionVectorRecord& b)
{
    const RenderObject& oa = order.objects[a.objectIndex];
    const RenderObject& ob = order.objects[b.objectIndex];
    const RenderNode& na = order.queue->GetNode(oa.nodeIndex);
    const RenderNode& nb = order.queue->GetNode(ob.nodeIndex);
    int32_t c = CompareMotionField(na.sortingKey, nb.sortingKey);
    if (c == 0)
        c = CompareMotionField(oa.queue, ob.queue);
    // The shift leaves the sign and the top seven exponent bits, a coarse distance bucket: 2 and
    // 7.9 both give 0x40, while 8 gives 0x41. Inside a bucket the mesh key is compared before the
    // exact distance, so equal meshes end up side by side.
    if (c == 0)
        c = CompareMotionField(MotionFloatBits(oa.sortDistance) >> 24, MotionFloatBits(ob.sortDistance) >> 24);
    if (c == 0)
        c = CompareMotionField(ob.meshSubsetKey, oa.meshSubsetKey);
    if (c == 0)
        c = CompareMotionField(ob.sortDistance, oa.sortDistance);
    if (c == 0)
        c = CompareMotionField(nb.secondarySortValue, na.secondarySortValue);
    // An object yields at most one record, so this last key leaves no ties and the order doesn't
    // depend on how the sort splits its work.
    if (c == 0)
        c = CompareMotionField(a.objectIndex, b.objectIndex);
    return c < 0;
}

// Takes over the reference the caller acquired on data without adding one, and the destructor
// gives it back. The context, in contrast, gets a new reference here.
MotionVectorRenderLoop::MotionVectorRenderLoop(RenderLoopContext& loopContext, SharedMaterialData* data)
    : context(&loopContext), objects(kMemTempJobAlloc), records(kMemTempJobAlloc), materialData(data)
{
    loopContext.AddRef();
}

MotionVectorRenderLoop::~MotionVectorRenderLoop()
{
    if (materialData != nullptr)
        materialData->ReleaseWithLabel(kMemMaterial);
    context->ReleaseWithLabel(kMemTempJobAlloc);
}

MotionVectorRenderLoopScratch::MotionVectorRenderLoopScratch(RenderLoopContext& loopContext,
                                                             const ShaderPassContext& sharedPassContext)
    : passContext(kMemTempJobAlloc), renderLoopContext(&loopContext)
{
    // Jobs set properties on their own copy, so those running at the same time don't overwrite
    // each other's values.
    passContext.CopyFrom(sharedPassContext);
    loopContext.AddRef();
}

MotionVectorRenderLoopScratch::~MotionVectorRenderLoopScratch()
{
    if (renderLoopContext != nullptr)
        renderLoopContext->ReleaseWithLabel(kMemTempJobAlloc);
}

void MotionVectorRenderLoopScratch::ReleaseScratch()
{
    if (renderLoopContext != nullptr)
    {
        renderLoopContext->ReleaseWithLabel(kMemTempJobAlloc);
        // Cleared so that the destructor doesn't release the same reference a second time.
        renderLoopContext = nullptr;
    }
    ArgScratch::ReleaseScratch();
}

bool IsMotionVectorsSupported()
{
    return GetMotionVectorShader() != nullptr &&
           GetGraphicsCaps().renderTextureFormatSupported[kMotionVectorTextureFormat];
}

bool CameraWantsMotionVectors(int32_t depthTextureMode)
{
    constexpr int32_t kDepthAndMotion = 1 | 4;
    // Both bits have to be set: modes 5 and 7 pass, 4 alone doesn't.
    return (depthTextureMode & kDepthAndMotion) == kDepthAndMotion;
}

int32_t GetMotionVectorJobRanges(int32_t count, int32_t workers, int32_t& perJob)
{
    const int32_t jobs = std::max(1, workers);
    // The + 1 keeps jobs times perJob above count, so no record is left over. 1000 records on 4
    // workers give 251 per job. 300 on 8 workers would give 38, so the floor of 128 applies and 3
    // jobs are enough. No records still give one job, with an empty range.
    perJob = std::max(kMinimumRecordsPerJob, count / jobs + 1);
    const int32_t used = (count + perJob - 1) / perJob;
    return std::max(1, std::min(jobs, used));
}

void RenderMotionVectors(RenderLoopContext& context)
{
    // 1.
    Camera* camera = context.m_Camera;
    if (camera == nullptr || !CameraWantsMotionVectors(camera->GetDepthTextureMode()) || !IsMotionVectorsSupported())
        return;
    GfxDevice* device = GetGfxDevice();
    ShaderPassContext* sharedPassContext = GetSharedPassContext();
    if (device == nullptr || sharedPassContext == nullptr)
        return;

    // 2.
    Shader* shader = GetMotionVectorShader();
    const Shadeform::SubShader* subShader = GetMotionActiveSubShader(shader);
    if (subShader == nullptr || subShader->GetPassCount() < kMotionVectorMinimumPasses)
        return;
    Material* material =
        GetBuiltinShaderMaterial(kBuiltinShaderMotionVectors, kMotionVectorMinimumPasses, g_MotionVectorMaterial);
    if (material == nullptr)
        return;

    // 4. Checked before anything takes a reference.
    Shadeform::Pass* motionPass = nullptr;
    const int32_t motionPassIndex = FindMotionVectorPass(shader, motionPass);
    if (motionPass == nullptr)
        return;

    // 3.
    const Matrix4x4f previousVP = camera->GetPreviousViewProjectionMatrix();
    Matrix4x4f deviceProjection = camera->GetNonJitteredProjectionMatrix();
    const int32_t clipFlags = GetGraphicsCaps().clipDepthMinusOneToOne ? kDeviceProjectionClipDepthMinusOneToOne : 0;
    // Converts the projection in place, so it has to come before the product with the view matrix.
    device->CalculateDeviceProjection(deviceProjection, clipFlags, true);
    const Matrix4x4f nonJitteredVP = deviceProjection * camera->GetWorldToCameraMatrix();

    // 5.
    RenderTexture* cameraTarget = camera->GetCurrentTargetTexture();
    int32_t width = 0;
    int32_t height = 0;
    bool ownDepth = true;
    // Depth and colour surfaces bound together have to match in size and sample count. The
    // target's depth is therefore shared only when it isn't multisampled, and the texture then
    // takes the target's size. In the other case it gets its own depth and the size of the
    // camera's pixel rect.
    if (cameraTarget != nullptr && cameraTarget->GetAntiAliasing() < 2)
    {
        width = cameraTarget->GetWidth();
        height = cameraTarget->GetHeight();
        ownDepth = false;
    }
    else
    {
        const RectInt rect = camera->GetPixelRectInt();
        width = rect.width;
        height = rect.height;
    }

    // 6.
    TemporaryRenderTexturePool* pool = GetTemporaryRenderTexturePool();
    RenderTexture* motion = pool != nullptr ? pool->Get(width, height, ownDepth ? kRTDepth24Stencil : kRTDepthNone,
                                                        kMotionVectorTextureFormat, 0, kRTReadWriteDefault, 0, 1)
                                            : nullptr;
    if (motion != nullptr && context.m_RenderLoop == nullptr)
    {
        // Nothing would give it back at the end of the render.
        pool->Release(motion);
        motion = nullptr;
    }
    if (motion == nullptr)
    {
        // Binding no texture would activate the camera's own target: the
        // passes would draw over the picture.
        sharedPassContext->m_Properties.SetTexture(DeferredPropertyName("_CameraMotionVectorsTexture"), nullptr);
        return;
    }
    motion->Create();
    // From here on the render loop is responsible for giving the texture back, so this function
    // must not release it.
    context.m_RenderLoop->SetTemporary(kMotionVectorTextureSlot, motion);

    // 7.
    RenderTargetSetup setup;
    setup.color[0] = motion->GetColorSurface();
    setup.colorCount = 1;
    setup.depth =
        ownDepth ? motion->GetDepthSurface()
                 : (cameraTarget != nullptr ? cameraTarget->GetDepthSurface() : device->GetBackBufferDepthSurface());
    RenderTexture* textures[1] = {motion};
    RenderTexture::SetActive(setup, textures, 1, 0);

    // 8.
    material->SetMatrix(DeferredPropertyName("_PreviousVP"), previousVP);
    // Both matrices have to be on the material before SetPass applies it for the quad. The object
    // jobs set the same two names again for each draw.
    material->SetMatrix(DeferredPropertyName("_NonJitteredVP"), nonJitteredVP);

    // 9. Camera motion.
    {
        ShaderWarmUpDeviceAdapter adapter(*device);
        // Lives only for this block, so its scope covers the ortho matrix and the quad but not the
        // object jobs.
        DeviceMatricesState saved(adapter);
        LoadFullScreenOrthoMatrix(false, adapter, 0.0f, camera->GetProjectionFar());
        const ShaderChannelBindings* channels =
            material->SetPass(ownDepth ? kCameraMotionOwnDepthPass : kCameraMotionPass, *sharedPassContext,
                              shader->GetActiveSubShaderIndex());
        DrawLightQuad(*device, *camera, channels, Rectf(0, 0, 1, 1), camera->GetProjectionNear());
    }

    // 10. Object motion.
    auto* loop = KavelNew<MotionVectorRenderLoop>(kMemTempJobAlloc, context, material->AcquireSharedMaterialData());
    const dynamic_array<RenderObject>& opaque = context.m_OpaqueObjects;
    loop->objects.resize_uninitialized(opaque.size());
    // An empty array may have no storage, and memcpy doesn't accept a null pointer even for 0
    // bytes. The byte copy also needs RenderObject to stay trivially copyable.
    if (opaque.size() != 0)
        std::memcpy(loop->objects.data(), opaque.data(), opaque.size() * sizeof(RenderObject));
    CollectMotionVectorRecords(*loop, motionPass, motionPassIndex, shader, previousVP, nonJitteredVP);
    // Holds a raw pointer into loop->objects, so that array must not be resized before the sort
    // has finished.
    const MotionVectorRecordOrder order = {context.m_RenderNodeQueue, loop->objects.data()};
    JobFence none;
    JobFence sortFence = ParallelSort(loop->records.data(), loop->records.size(), order, none);
    StartMotionVectorJobs(*loop, *sharedPassContext, *device, sortFence);
    // The jobs were given this loop's address, so it is released through the device and not
    // deleted here. Don't touch it after this line.
    device->ReleaseThreadSharedObject(loop);

    // 11.
    RenderTexture::SetActive(cameraTarget);
    // Bound only after the target has been switched back, as a texture can't be sampled while it
    // is being drawn into.
    sharedPassContext->m_Properties.SetTexture(DeferredPropertyName("_CameraMotionVectorsTexture"), motion);
}

void RenderMotionVectorsJob(GfxDeviceAsyncCommand::ArgScratch* argScratch, const GfxDeviceAsyncCommand::Arg* argLoop)
{
    // The casts fit what StartMotionVectorJobs passes: a scratch for this job and the one shared
    // loop, const because other jobs may read it at the same time.
    auto& scratch = static_cast<MotionVectorRenderLoopScratch&>(*argScratch);
    const auto& loop = static_cast<const MotionVectorRenderLoop&>(*argLoop);
    const RenderNodeQueue& queue = *loop.context->m_RenderNodeQueue;
    ShaderPassContext& passContext = scratch.passContext;
    GfxDevice& device = *scratch.device;
    ShaderPropertySheet& properties = passContext.m_Properties;
    const FastPropertyName hasLastPosition = DeferredPropertyName("_HasLastPositionData");
    const FastPropertyName depthBias = DeferredPropertyName("_MotionVectorDepthBias");
    const FastPropertyName nonJitteredName = DeferredPropertyName("_NonJitteredVP");
    const FastPropertyName previousVPName = DeferredPropertyName("_PreviousVP");
    const FastPropertyName previousMName = DeferredPropertyName("_PreviousM");

    BatchRenderer batch(queue, false);
    for (int32_t i = scratch.firstRecord; i < scratch.endRecord; ++i)
    {
        const MotionVectorRecord& record = loop.records[static_cast<size_t>(i)];
        const RenderObject& object = loop.objects[static_cast<size_t>(record.objectIndex)];
        const RenderNode& node = queue.GetNode(object.nodeIndex);

        // Draws still held by the batch have to go out under the old state, before the fade and
        // the transform sign change for this record.
        batch.Flush();
        ForwardStateKey key;
        MakeRenderStateKey(key, node, object);
        const uint32_t bits = key.stateBits;
        // Only the fade's direction is passed on, not its amount: 0 without LOD fading, else 1 or
        // -1 by the sign bit.
        const float fade = (bits & ForwardStateKey::kLODFading) == 0
                               ? 0.0f
                               : ((bits & ForwardStateKey::kLODFadeNegative) != 0 ? -1.0f : 1.0f);
        SetLODFadeDirect(device, passContext, fade);
        // A mirrored transform reverses the triangle winding, so the sign has to be set before the
        // draw.
        SetWorldTransformSign(device, (bits & ForwardStateKey::kMirrored) != 0);

        const bool lastPosition = (node.flags & kHasLastPositionDataFlag) != 0;
        // Written for both outcomes because the property sheet carries over between records:
        // leaving out the 0 would keep an earlier record's 1.
        properties.SetFloat(hasLastPosition, 0, lastPosition ? 1.0f : 0.0f);
        properties.SetFloat(depthBias, 0, kMotionVectorDepthBias);
        properties.SetMatrix(nonJitteredName, record.nonJitteredViewProjection, 0);
        properties.SetMatrix(previousVPName, record.previousViewProjection, 0);
        properties.SetMatrix(previousMName, record.previousObjectMatrix, 0);
        batch.RenderSingleWithPass(passContext, *record.materialData, *record.shader, *record.pass, record.passIndex,
                                   nullptr, object.nodeIndex, object.subsetIndex, lastPosition);
    }
    // The loop flushes at the start of each turn, so the last record's draw may still be pending
    // here.
    batch.Flush();
}
