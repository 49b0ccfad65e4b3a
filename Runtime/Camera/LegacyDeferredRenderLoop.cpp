/*
 * Draws opaque objects in stages: a base pass writes normals to a texture and fills the camera's
 * depth and stencil, lights go into a light buffer, and a final pass draws the objects again
 * reading that buffer. RunPrepassRenderLoop runs the stages in order. Objects without a pre-pass
 * sub-shader become leftovers for the forward loop, and the bounds of shadow receivers are passed
 * to the light list. DeferredRenderLoop carries what several stages share, such as held textures
 * and the shadow distance. Without a normals texture every object becomes a leftover and the later
 * stages are skipped.
 */
#include "Runtime/Camera/LegacyDeferredRenderLoop.h"

#include "Runtime/Camera/BaseRenderer.h"
#include "Runtime/Camera/BatchRenderer.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/DeferredLights.h"
#include "Runtime/Camera/DeferredRenderLoop.h"
#include "Runtime/Camera/ForwardDrawJob.h"
#include "Runtime/Camera/ForwardLighting.h"
#include "Runtime/Camera/GraphicsSettings.h"
#include "Runtime/Camera/ParallelSort.h"
#include "Runtime/Camera/PerObjectRenderState.h"
#include "Runtime/Camera/RenderLoop.h"
#include "Runtime/Camera/RenderLoopContext.h"
#include "Runtime/Camera/RenderNode.h"
#include "Runtime/Camera/RenderNodeQueue.h"
#include "Runtime/Camera/SHConstants.h"
#include "Runtime/Core/Jobs/JobSystem.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Math/Color.h"
#include "Runtime/Core/Memory/MemoryMacros.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/Objects/QualitySettings.h"
#include "Runtime/Shaders/GraphicsCaps.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/RuntimeShader.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderPassContext.h"
#include "Runtime/Shaders/ShaderTags.h"
#include "Runtime/Textures/Texture/BuiltinTextures.h"
#include "Runtime/Textures/Texture/ClearAndBlitQuads.h"
#include "Runtime/Textures/Texture/GLTextureSettings.h"
#include "Runtime/Textures/Texture/RenderTexture.h"
#include "Runtime/Textures/Texture/TemporaryRenderTexturePool.h"
#include "Runtime/Textures/Texture/Texture2D.h"

#include <cmath>
#include <limits>

bool PrepassObjectLess(const PrepassObjectOrder& order, const RenderObject& a, const RenderObject& b)
{
    // The deferred draw order up to the distance; the pre-pass adds the
    // node's secondary sort value, higher first.
    const DeferredRecordOrder shared = {order.queue, order.distanceBuckets};
    // Records that compare equal fail both tests, and then the secondary value decides. Of two
    // such objects with values 7 and 3 the one with 7 comes first; with 5 and 5 neither is less,
    // which keeps the order strict as a sort needs.
    if (CompareDeferredRecords(shared, a, b))
        return true;
    if (CompareDeferredRecords(shared, b, a))
        return false;
    return order.queue->GetNode(b.nodeIndex).secondarySortValue < order.queue->GetNode(a.nodeIndex).secondarySortValue;
}

// Blocks until the objects are in order. RunPrepassRenderLoop starts the same sort itself, so that
// it can do its setup while the jobs run.
void SortPrepassObjects(dynamic_array<RenderObject>& objects, const PrepassObjectOrder& order)
{
    JobFence sorted = ParallelSort(objects.data(), objects.size(), order, JobFence());
    SyncFence(sorted);
}

// The object's own choice wins; otherwise the shader's entry for the pre-pass path is used. The
// result -1, also given for a missing shader, is what sends an object to the leftovers.
int32_t GetPrepassSubShaderIndex(const RenderObject& object)
{
    if (object.subShaderIndex != -1)
        return object.subShaderIndex;
    const Shadeform::RuntimeShader* runtime = object.shader != nullptr ? object.shader->GetRuntimeShader() : nullptr;
    if (runtime == nullptr)
        return -1;
    return runtime->m_RenderPathSubShaders[kRenderPathPrepass];
}

bool PrepassWithinShadowDistance(const RenderObject& object, const RenderNode& node, const Matrix4x4f& worldToCamera,
                                 float shadowCullingDistance)
{
    const Vector3f& e = node.worldAABB.m_Extent;
    // Half the size of the world box along the view's depth axis. The absolute values make every
    // extent count outwards, whichever way the camera is turned.
    const float reach = std::fabs(worldToCamera.Get(2, 0)) * e.x + std::fabs(worldToCamera.Get(2, 1)) * e.y +
                        std::fabs(worldToCamera.Get(2, 2)) * e.z;
    // An object is outside only when its near side is beyond the distance. With a distance of 100
    // and a reach of 10, a depth of 105 is still within, since 95 is not above 100, while a depth
    // of 115 is outside.
    return !(object.cameraDepth > shadowCullingDistance && object.cameraDepth - reach > shadowCullingDistance);
}

// Starts as an inside-out box, so that the first box added replaces it entirely and needs no
// special case.
PrepassReceiverBounds::PrepassReceiverBounds()
{
    const float inf = std::numeric_limits<float>::infinity();
    box = MinMaxAABB(Vector3f(inf, inf, inf), Vector3f(-inf, -inf, -inf));
}

void PrepassReceiverBounds::Add(const AABB& bounds)
{
    box.Encapsulate(bounds.GetMin());
    box.Encapsulate(bounds.GetMax());
}

bool PrepassReceiverBounds::IsEmpty() const
{
    // One inverted axis is enough to call the box empty. A flat box, with equal minimum and
    // maximum on an axis, is not empty.
    return box.m_Min.x > box.m_Max.x || box.m_Min.y > box.m_Max.y || box.m_Min.z > box.m_Max.z;
}

// Collects the objects without a pre-pass sub-shader, in their given order, and appends them to
// whatever leftovers already holds. The box is only grown, not reset, while forwardReceivers is
// set anew.
void SplitPrepassLeftovers(const RenderNodeQueue& queue, const dynamic_array<RenderObject>& objects,
                           const Matrix4x4f& worldToCamera, float shadowCullingDistance,
                           dynamic_array<RenderObject>& leftovers, PrepassReceiverBounds& bounds)
{
    // A guess that one object in sixteen is left over: 160 objects reserve room for 10 more. The
    // array can still grow beyond that.
    leftovers.reserve(leftovers.size() + objects.size() / 16);
    bounds.forwardReceivers = false;
    for (size_t i = 0; i < objects.size(); ++i)
    {
        const RenderObject& object = objects[i];
        if (GetPrepassSubShaderIndex(object) != -1)
            continue;
        const RenderNode& node = queue.GetNode(object.nodeIndex);
        if ((node.flags & kReceiveShadowsFlag) != 0 &&
            PrepassWithinShadowDistance(object, node, worldToCamera, shadowCullingDistance))
        {
            // A forward object that receives shadows needs them just as a deferred one does, so it
            // widens the same box. The flag tells the light stage that such receivers exist.
            bounds.Add(node.worldAABB);
            bounds.forwardReceivers = true;
        }
        leftovers.push_back(object);
    }
}

namespace
{
InstanceID g_LegacyDeferredMaterial = 0;

constexpr int32_t kPrepassEventBeforeBase = 4;
constexpr int32_t kPrepassEventAfterBase = 5;
constexpr int32_t kPrepassEventBeforeFinal = 8;
constexpr int32_t kPrepassEventAfterFinal = 9;
constexpr int32_t kFakeLightBufferSize = 16;
constexpr float kReceiverMargin = 0.01f;

// The pre-pass sub-shader of a drawable object and its state key; null when
// the object has none or its node no material for it.
const Shadeform::SubShader* PreparePrepassObject(const RenderObject& object, const RenderNode& node,
                                                 DeferredDrawState& state)
{
    const int32_t subShaderIndex = GetPrepassSubShaderIndex(object);
    const Shadeform::RuntimeShader* runtime = object.shader != nullptr ? object.shader->GetRuntimeShader() : nullptr;
    if (subShaderIndex == -1 || runtime == nullptr || subShaderIndex >= runtime->GetSubShaderCount() ||
        node.materials == nullptr || object.materialIndex >= node.materialCount)
        return nullptr;
    // The key is built from a copy carrying the resolved sub-shader index, because the object
    // itself may still hold -1 and is read-only here.
    RenderObject chosen = object;
    chosen.subShaderIndex = subShaderIndex;
    MakeRenderStateKey(state.key, node, chosen);
    if (state.key.materialData == nullptr)
        return nullptr;
    state.propertiesHash = node.propertiesHash;
    // Set only after every check has passed, so a state whose object was rejected stays invalid.
    state.valid = true;
    return &runtime->GetSubShader(subShaderIndex);
}

void ApplyPrepassShaderPass(BatchRenderer& batch, ShaderPassContext& passContext, const DeferredDrawState& current,
                            int32_t passIndex, const RenderNode& node)
{
    batch.ApplyShaderPass(passContext, *current.key.materialData, *current.key.shader,
                          const_cast<Shadeform::Pass&>(*current.pass), passIndex, node.drawFlags, false, nullptr);
}

// Null means that the pool is missing, gave nothing, or the texture could not be created; in the
// last case it goes back to the pool first. Callers have to handle null.
RenderTexture* GetPrepassTexture(int32_t width, int32_t height, int32_t depthFormat, int32_t format, const char* name)
{
    TemporaryRenderTexturePool* pool = GetTemporaryRenderTexturePool();
    RenderTexture* texture =
        pool != nullptr ? pool->Get(width, height, depthFormat, format, 0, kRTReadWriteLinear, 0, 1) : nullptr;
    if (texture == nullptr)
        return nullptr;
    texture->SetName(name);
    texture->SetFilterMode(kTexFilterNearest);
    if (!texture->Create())
    {
        pool->Release(texture);
        return nullptr;
    }
    return texture;
}

RenderSurfaceHandle CameraDepthSurface(GfxDevice& device, RenderTexture* cameraTarget)
{
    return cameraTarget != nullptr ? cameraTarget->GetDepthSurface() : device.GetBackBufferDepthSurface();
}

// Draws into the given colour texture against the camera's own depth surface, or the back buffer's
// when there is no target. This is how the normals and light buffers share one depth and stencil.
void BindWithCameraDepth(GfxDevice& device, RenderTexture* texture, RenderTexture* cameraTarget, uint32_t flags)
{
    RenderTargetSetup setup;
    setup.color[0] = texture->GetColorSurface();
    setup.colorCount = 1;
    setup.depth = CameraDepthSurface(device, cameraTarget);
    RenderTexture* textures[1] = {texture};
    RenderTexture::SetActive(setup, textures, 1, flags);
}

// The colour that stands for no light: black with HDR, white without. RenderPrepassFinal's
// substitute textures follow the same rule, and the two must be changed together.
ColorRGBA LightBufferClearColor(bool hdr)
{
    return hdr ? ColorRGBA(0, 0, 0, 0) : ColorRGBA(1, 1, 1, 1);
}

// What the two light stage callbacks get through their untyped user pointer. It lives on the stack
// of RenderPrepassLights and is valid while the light stage runs there.
struct PrepassLightStage
{
    DeferredRenderLoop* loop;
    DeferredLightStage* stage;
    RenderTexture* cameraTarget;
    Vector4f shadowFade;
};

RenderTexture* MakePrepassLightBuffer(void* user)
{
    const PrepassLightStage& data = *static_cast<const PrepassLightStage*>(user);
    GfxDevice& device = *GetGfxDevice();
    const int32_t format = data.stage->hdr ? device.GetDefaultHDRRTFormat() : 0;
    RenderTexture* buffer = GetPrepassTexture(-1, -1, 0, format, "Light Buffer");
    if (buffer == nullptr)
        return nullptr;
    // The flags leave out depth on purpose: the base pass's depth and stencil are still needed.
    // The old colours may go, since the clear that follows covers them.
    BindWithCameraDepth(device, buffer, data.cameraTarget, kRTActivateColorNotNeeded);
    ClearWithFallbackQuad(kGfxClearColor, LightBufferClearColor(data.stage->hdr), 1.0f, 0, nullptr);
    return buffer;
}

// Runs at the end of the light stage and makes sure, where it can, that the final pass has a light
// buffer to read, even when no light was drawn.
void FinishPrepassLights(void* user)
{
    const PrepassLightStage& data = *static_cast<const PrepassLightStage*>(user);
    DeferredLightStage& stage = *data.stage;
    GfxDevice& device = *GetGfxDevice();
    // Replaces the value set by RunPrepassRenderLoop: the first two components stay and the last
    // two become 1.
    SetDeferredBuiltinVector(device, "kavel_LightmapFade", Vector4f(data.shadowFade.x, data.shadowFade.y, 1, 1));
    if (stage.lightBuffer == nullptr)
    {
        // No light drew: a small buffer of "no light" stands in.
        stage.lightBuffer = GetPrepassTexture(kFakeLightBufferSize, kFakeLightBufferSize, 0, 0, "Fake Light Buffer");
        if (stage.lightBuffer != nullptr)
        {
            RenderTexture::SetActive(stage.lightBuffer);
            ClearWithFallbackQuad(kGfxClearColor, LightBufferClearColor(stage.hdr), 1.0f, 0, nullptr);
            device.MarkRestoreExpected(CameraDepthSurface(device, data.cameraTarget));
        }
    }
    if (stage.lightBuffer != nullptr)
        HoldLoopTexture(*data.loop, kBuiltinRenderTextureLightBufferSlot, stage.lightBuffer);
}
} // namespace

Material* GetLegacyDeferredMaterial()
{
    return GetBuiltinShaderMaterial(kBuiltinShaderLegacyDeferredLighting, 2, g_LegacyDeferredMaterial);
}

// Returns the normals texture, or null when none could be made. On success the leftovers have been
// split off, bounds covers the receivers within the shadow distance, and the camera's depth and
// stencil hold the drawn objects.
RenderTexture* RenderPrepassBase(DeferredRenderLoop& loop, const dynamic_array<RenderObject>& objects,
                                 RenderTexture* cameraTarget, PrepassReceiverBounds& bounds)
{
    RenderLoopContext& context = *loop.context;
    Camera* camera = context.m_Camera;
    GfxDevice& device = *GetGfxDevice();
    ShaderPassContext& passContext = *GetSharedPassContext();
    const RenderNodeQueue& queue = *context.m_RenderNodeQueue;

    // 1.-2.
    device.SetInvertWinding(false);
    DeviceStencilState* stencilState = CreateGBufferStencilState(device);
    RenderTexture* normals = GetPrepassTexture(-1, -1, 0, 0, "Deferred NormalsSpec");
    if (normals == nullptr)
    {
        LogMessageOnce("Legacy deferred lighting could not get its normals render texture; the camera is drawn forward",
                       kLogModeWarningWithLocation);
        // All objects go to the forward loop, including those with pre-pass passes, because the
        // caller skips the remaining stages when it gets null.
        loop.leftovers->assign(objects.begin(), objects.end());
        return nullptr;
    }
    // A camera that clears nothing builds on the depth already there, so the depth is neither
    // dropped on binding nor cleared. The normals are cleared either way.
    const bool keepDepth = camera != nullptr && camera->GetClearFlags() == Camera::kClearNothing;
    BindWithCameraDepth(device, normals, cameraTarget,
                        keepDepth ? kRTActivateColorNotNeeded : kRTActivateColorNotNeeded | kRTActivateDepthNotNeeded);
    HoldLoopTexture(loop, kBuiltinRenderTextureNormalsSpecSlot, normals);
    ClearWithFallbackQuad(keepDepth ? uint32_t(kGfxClearColor) : uint32_t(kGfxClearAll), ColorRGBA(0, 0, 0, 0), 1.0f, 0,
                          nullptr);

    // 3.
    device.SetViewMatrix(context.m_WorldToCameraMatrix);
    RunDeferredCameraEvent(camera, kPrepassEventBeforeBase, loop.nodeQueue);

    // 4.-5d. Objects without pre-pass passes go to the forward loop.
    SplitPrepassLeftovers(queue, objects, context.m_WorldToCameraMatrix, loop.shadowDistance, *loop.leftovers, bounds);
    BatchRenderer batch(queue, false);
    LODFadeCache lodFadeCache;
    ReflectionProbeCache reflectionCache;
    lodFadeCache.Init(batch);
    reflectionCache.Init(batch);
    // The fallback probes are fetched once for the whole loop: the scene's defaults, or an empty
    // block without a shared scene.
    ReflectionProbeBlock defaults;
    if (loop.sharedScene != nullptr)
        GetSceneProbeSource().GetDefaultReflectionProbes(*loop.sharedScene, defaults);
    else
        GetLightingSceneSource().GetEmptyReflectionProbeBlock(defaults);

    DeferredDrawState previous;
    for (const RenderObject& object : objects)
    {
        const RenderNode& node = queue.GetNode(object.nodeIndex);
        DeferredDrawState current;
        const Shadeform::SubShader* subShader = PreparePrepassObject(object, node, current);
        if (subShader == nullptr)
            continue;
        // Worked out once per object because it decides two things: the mark in the stencil
        // reference, and whether the object widens the receiver box.
        const bool within =
            PrepassWithinShadowDistance(object, node, context.m_WorldToCameraMatrix, loop.shadowDistance);
        const bool receives = within && (node.flags & kReceiveShadowsFlag) != 0;
        lodFadeCache.Update(node.lodFade);
        // Starts again from the defaults for each object, so no probes are carried over from the
        // one before.
        ReflectionProbeBlock probes = defaults;
        if (loop.sharedScene != nullptr)
            GetReflectionProbeData(*loop.sharedScene, node, defaults, probes);
        reflectionCache.Update(probes);

        current.stencilRef = ComputeGBufferStencilRef(node, within ? kDeferredRecordInShadowDistance : 0,
                                                      loop.layerStencilBits, loop.lightmapSnapshot);
        for (int32_t p = 0; p < subShader->GetPassCount(); ++p)
        {
            // A sub-shader can hold passes for several stages; the others are skipped here. The
            // final stage walks the same list for its own light mode.
            const Shadeform::Pass& pass = subShader->GetPass(p);
            if (pass.m_State.lightMode != kShaderLightModePrepassBase)
                continue;
            current.pass = &pass;
            // Neighbouring draws with matching state share one application of the pass. Skipped
            // objects never reach previous, so they do not break up such a run.
            if (!current.Matches(previous))
            {
                current.Begin(batch, device, passContext);
                previous = current;
                ApplyPrepassShaderPass(batch, passContext, current, p, node);
                // Set by hand after the pass, since RunPrepassRenderLoop has switched off the
                // passes' own stencil state. The device's reserved reference bits are ORed into
                // the object's value.
                device.SetStencilState(stencilState,
                                       static_cast<int32_t>(current.stencilRef) | device.GetStencilRefBits());
            }
            // Inside the pass loop, so an object counts once it really draws a base pass. Adding
            // the same box for a second pass changes nothing.
            if (receives)
                bounds.Add(node.worldAABB);
            batch.Add({object.nodeIndex, object.subsetIndex});
        }
    }

    // 6.
    batch.Flush();
    RunDeferredCameraEvent(camera, kPrepassEventAfterBase, loop.nodeQueue);
    return normals;
}

RenderTexture* RenderPrepassLights(DeferredRenderLoop& loop, DeferredLightList& list, RenderTexture* cameraTarget,
                                   TextureID depthTexture, RenderTexture* normals, const Vector4f& shadowFade, bool hdr,
                                   bool forwardReceivers)
{
    // 1.-2. Without the legacy material there is no light stage at all.
    DeferredLightStage stage;
    stage.material = GetLegacyDeferredMaterial();
    if (stage.material == nullptr)
        return nullptr;
    LoadLightVolumeMeshes();

    // 3.
    ShaderPassContext& passContext = *GetSharedPassContext();
    // A bare texture ID carries no size, so the size and texel size of the normals texture are
    // given with it. An empty ID leaves both depth properties as they were.
    if (DeviceSamplesDepthTextures() && depthTexture != TextureID())
        for (const char* name : {"_CameraDepthTexture", "_LastCameraDepthTexture"})
            passContext.m_Properties.SetTextureByIDAndSize(DeferredPropertyName(name), depthTexture,
                                                           normals->GetGpuWidth(), normals->GetGpuHeight(),
                                                           normals->GetTexelSizeX(), normals->GetTexelSizeY());
    for (const char* name : {"_CameraNormalsTexture", "_LastCameraNormalsTexture"})
        passContext.m_Properties.SetTexture(DeferredPropertyName(name), normals);

    // 4.-8. The shared light stage, into a buffer of its own made on the
    // first light; the passes carry their blending.
    stage.pass = hdr ? 1 : 0;
    // These two lines and the callbacks below fill in the shared stage. Pass 1 is the HDR variant
    // and pass 0 the other, and the same hdr flag picks the clear colour of the buffer, so they
    // have to agree.
    stage.setBlendFactors = false;
    stage.hdr = hdr;
    // The struct and the stage point at each other: the callbacks reach the stage through data,
    // and the stage hands data back to them.
    PrepassLightStage data = {&loop, &stage, cameraTarget, shadowFade};
    stage.makeLightBuffer = &MakePrepassLightBuffer;
    stage.finish = &FinishPrepassLights;
    stage.user = &data;
    RenderDeferredLightStage(loop, list, cameraTarget, stage, shadowFade, forwardReceivers);
    return stage.lightBuffer;
}

// Draws the same objects a second time, now into the camera's target, with lightmaps, light probes
// and the light buffer as input. The list must be the one the base pass used, so that the depths
// already written match.
void RenderPrepassFinal(DeferredRenderLoop& loop, const dynamic_array<RenderObject>& objects,
                        RenderTexture* cameraTarget, RenderTexture* lightBuffer, bool hdr)
{
    RenderLoopContext& context = *loop.context;
    Camera* camera = context.m_Camera;
    GfxDevice& device = *GetGfxDevice();
    ShaderPassContext& passContext = *GetSharedPassContext();
    const RenderNodeQueue& queue = *context.m_RenderNodeQueue;

    // 1.-2. The base pass's depth and stencil stay.
    device.SetInvertWinding(false);
    RenderTexture::SetActive(cameraTarget);
    if (camera != nullptr)
        camera->Clear(true);
    const FastPropertyName lightBufferName = DeferredPropertyName("_LightBuffer");
    // With no buffer a plain texture for no light takes its place, black with HDR and white
    // without, so the shaders do not read a texture left from elsewhere.
    if (lightBuffer != nullptr)
        passContext.m_Properties.SetTexture(lightBufferName, lightBuffer);
    else
        passContext.m_Properties.SetTextureWithScaleOffset(lightBufferName, hdr ? GetBlackTexture() : GetWhiteTexture(),
                                                           Vector2f(1, 1), Vector2f(0, 0));

    // 3.-4.
    RunDeferredCameraEvent(camera, kPrepassEventBeforeFinal, loop.nodeQueue);
    const ForwardLightingSource& lighting = GetForwardLightingSource();
    // Acquired once and kept in the loop object, so data that is already there is used again.
    if (loop.lightmapData == nullptr)
        loop.lightmapData = lighting.AcquireLightmapData();
    lighting.GetLightmapDecodeValues(loop.lightmapDecode, loop.dynamicLightmapDecode);
    SetLightmapDecodeValues(loop.lightmapDecode, loop.dynamicLightmapDecode, passContext);
    BatchRenderer batch(queue, false);
    SHConstantState sh;
    LightmapScaleOffsetCache lightmapCache;
    ProxyVolumeCache proxyCache;
    LODFadeCache lodFadeCache;
    sh.Init(batch, &loop);
    lightmapCache.Init(batch);
    proxyCache.Init(batch);
    lodFadeCache.Init(batch);
    const LightmapSnapshot& snapshot = loop.lightmapSnapshot;
    const bool probesInScene = (snapshot.flags & kSnapshotHasLightProbes) != 0;
    const bool secondProbeCondition = (snapshot.flags & kSnapshotSecondProbeCondition) != 0;
    dynamic_array<ProxyVolumeData> noProxyVolumes(kMemTempAlloc);
    // An empty settings object for scenes without lightmaps, so the draw loop can pass a reference
    // without testing for null each time.
    static const LightmapSettingsData kNoLightmaps = {};
    const LightmapSettingsData& lightmaps = loop.lightmapData != nullptr ? *loop.lightmapData : kNoLightmaps;

    // 5.
    DeferredDrawState previous;
    for (const RenderObject& object : objects)
    {
        const RenderNode& node = queue.GetNode(object.nodeIndex);
        DeferredDrawState current;
        const Shadeform::SubShader* subShader = PreparePrepassObject(object, node, current);
        if (subShader == nullptr)
            continue;
        lightmapCache.Update(node);
        lodFadeCache.Update(node.lodFade);
        UpdateObjectSH(sh, snapshot, node, UsesLightProbes(node, probesInScene, secondProbeCondition));
        // Proxy volumes matter only when the scene has light probes. A scene without a volume list
        // gets the empty array, so the cache is updated in both cases.
        if (probesInScene && loop.sharedScene != nullptr)
        {
            const dynamic_array<ProxyVolumeData>* volumes = GetSceneProbeSource().GetProxyVolumes(*loop.sharedScene);
            proxyCache.Update(volumes != nullptr ? *volumes : noProxyVolumes, node.lightProbeProxyVolumeIndex);
        }
        for (int32_t p = 0; p < subShader->GetPassCount(); ++p)
        {
            const Shadeform::Pass& pass = subShader->GetPass(p);
            if (pass.m_State.lightMode != kShaderLightModePrepassFinal)
                continue;
            current.pass = &pass;
            if (!current.Matches(previous))
            {
                current.Begin(batch, device, passContext);
                previous = current;
                // The lightmaps have to be in place before the pass is applied on the next line,
                // because that is when the shader's properties are taken up.
                ApplyLightmapState(lightmaps, current.key.GetLightmapIndices(), passContext, batch.GetBuiltinValues());
                ApplyPrepassShaderPass(batch, passContext, current, p, node);
            }
            batch.Add({object.nodeIndex, object.subsetIndex});
        }
    }

    // 6.
    batch.Flush();
    RunDeferredCameraEvent(camera, kPrepassEventAfterFinal, loop.nodeQueue);
}

// Draws the base passes again into a depth texture of their own and returns it, or null when none
// could be made. Leftover objects without a pre-pass sub-shader are not in it. It leaves its
// texture as the active target, so the next stage has to bind its own.
RenderTexture* RenderBasePassDepth(DeferredRenderLoop& loop, const dynamic_array<RenderObject>& objects,
                                   ShaderPassContext& passContext)
{
    RenderLoopContext& context = *loop.context;
    GfxDevice& device = *GetGfxDevice();
    const RenderNodeQueue& queue = *context.m_RenderNodeQueue;

    // 1.-2.
    RenderTexture* texture = GetPrepassTexture(-1, -1, kRTDepth24Stencil, kRTFormatDepth, "Deferred BasePassDepth");
    if (texture == nullptr)
        return nullptr;
    RenderTexture::SetActive(texture);
    // Handed to the loop before anything is drawn, so the loop object keeps track of it from here
    // on.
    HoldLoopTexture(loop, kBuiltinRenderTextureBasePassDepthSlot, texture);
    ClearWithFallbackQuad(kGfxClearAll, ColorRGBA(0, 0, 0, 0), 1.0f, 0, &passContext.m_Properties);
    device.SetViewMatrix(context.m_WorldToCameraMatrix);

    // 3. The shader's own pre-pass sub-shader, whatever the object chose.
    BatchRenderer batch(queue, false);
    LODFadeCache lodFadeCache;
    lodFadeCache.Init(batch);
    for (const RenderObject& object : objects)
    {
        const Shadeform::RuntimeShader* runtime =
            object.shader != nullptr ? object.shader->GetRuntimeShader() : nullptr;
        const int32_t subShaderIndex = runtime != nullptr ? runtime->m_RenderPathSubShaders[kRenderPathPrepass] : -1;
        // The negative test comes first for a reason: a missing runtime shader gives -1, and the
        // second test would otherwise follow a null pointer.
        if (subShaderIndex < 0 || subShaderIndex >= runtime->GetSubShaderCount())
            continue;
        const RenderNode& node = queue.GetNode(object.nodeIndex);
        // PreparePrepassObject is not used here, so the material checks it makes are repeated.
        if (node.materials == nullptr || object.materialIndex >= node.materialCount ||
            node.materials[object.materialIndex].sharedMaterialData == nullptr)
            continue;
        lodFadeCache.Update(node.lodFade);
        // Each object is drawn singly with no state key, so the winding for mirrored transforms
        // has to be set by hand before its passes.
        SetWorldTransformSign(device, (node.transformType & kDeferredMirroredTransform) != 0);
        const Shadeform::SubShader& subShader = runtime->GetSubShader(subShaderIndex);
        for (int32_t p = 0; p < subShader.GetPassCount(); ++p)
        {
            const Shadeform::Pass& pass = subShader.GetPass(p);
            if (pass.m_State.lightMode != kShaderLightModePrepassBase)
                continue;
            batch.RenderSingleWithPass(passContext, *node.materials[object.materialIndex].sharedMaterialData,
                                       *object.shader, const_cast<Shadeform::Pass&>(pass), p, nullptr, object.nodeIndex,
                                       object.subsetIndex, false);
        }
    }

    // 4.
    return texture;
}

void RunPrepassRenderLoop(RenderLoopContext& context, dynamic_array<RenderObject>& opaque, CullResults& cullResults,
                          DeferredLoopOutput& output)
{
    // Reset before the first return, so a caller never sees results of an earlier camera when
    // there is no device.
    output.depthTarget = nullptr;
    output.depthNormals = nullptr;
    output.resolvedDepth = false;
    GfxDevice* devicePointer = GetGfxDevice();
    ShaderPassContext* sharedPassContext = GetSharedPassContext();
    if (devicePointer == nullptr || sharedPassContext == nullptr)
        return;
    GfxDevice& device = *devicePointer;
    ShaderPassContext& passContext = *sharedPassContext;
    Camera* camera = context.m_Camera;
    const GraphicsCaps& caps = GetGraphicsCaps();

    // 1.-2.
    auto* loop = KavelNew<DeferredRenderLoop>(kMemTempJobAlloc, context);
    loop->leftovers = &output.leftovers;
    loop->sharedScene = &cullResults.GetOrCreateSharedRendererScene();
    loop->sharedScene->AddRef();
    TakeLightmapSnapshot(loop->lightmapSnapshot);
    // Distance buckets are left out on GPUs with hidden surface removal. They reject covered
    // fragments themselves, so front-to-back order gains little there and the sort can favour
    // fewer state changes.
    const PrepassObjectOrder order = {context.m_RenderNodeQueue, !caps.hasHiddenSurfaceRemoval};
    // Runs as jobs while the setup below goes on. The opaque array must not be read or changed
    // until the fence is waited for.
    JobFence sorted = ParallelSort(opaque.data(), opaque.size(), order, JobFence());
    // Without a camera or quality settings the distance stays 0, and then only objects whose box
    // reaches to the camera plane or behind it count as within it.
    float shadowNear = 0.0f;
    float shadowFar = 0.0f;
    if (camera != nullptr && GetQualitySettingsIfLoaded() != nullptr)
        camera->GetShadowDistances(shadowNear, shadowFar);
    loop->shadowDistance = shadowFar;

    // 3.-4.
    const Vector4f fade = SetupDeferredFadeAndAmbient(camera, passContext);
    SetDeferredBuiltinVector(device, "kavel_LightmapFade", fade);

    // 5. From here the loop sets every stencil state itself.
    RenderTexture* cameraTarget = camera != nullptr ? camera->GetCurrentTargetTexture() : nullptr;
    // The base pass takes the depth surface of this target, so the target has to exist before
    // then.
    if (cameraTarget != nullptr)
        cameraTarget->Create();
    BuildLayerStencilBits(loop->layerStencilBits, GetLayersExcludedByLights());
    // Holds through the base and light stages, and must be switched on again on every path, which
    // is why the reset further down stands outside the test for normals.
    passContext.m_ApplyStencilState = false;
    const bool hdr = camera != nullptr && camera->GetUsingHDR();
    // The last moment to wait: the base pass walks the sorted array next.
    SyncFence(sorted);

    // 6.
    PrepassReceiverBounds bounds;
    RenderTexture* normals = RenderPrepassBase(*loop, opaque, cameraTarget, bounds);
    output.depthTarget = normals;
    DeferredLightList lights(kMemTempAlloc);
    RenderTexture* lightBuffer = nullptr;
    if (normals != nullptr)
    {
        // 7.
        if (!bounds.IsEmpty())
        {
            const Vector3f margin(kReceiverMargin, kReceiverMargin, kReceiverMargin);
            bounds.box.m_Min = bounds.box.m_Min - margin;
            bounds.box.m_Max = bounds.box.m_Max + margin;
        }
        BuildDeferredLightList(lights, cullResults, context.m_ShadowCache, bounds.box.m_Min, bounds.box.m_Max);

        // 8. The depth as a texture.
        TextureID depthTexture = cameraTarget != nullptr && cameraTarget->IsSecondaryTextureIDUsed()
                                     ? cameraTarget->GetSecondaryTextureID()
                                     : TextureID();
        // ES 2.0 cannot read the depth buffer back: the base pass draws its
        // depth again into a texture of its own.
        const bool es2 = device.GetRenderer() == kGfxRendererOpenGLES20;
        if (es2)
        {
            // Without this texture the code carries on with the depth ID chosen above, and
            // depthTarget remains the normals texture.
            if (RenderTexture* baseDepth = RenderBasePassDepth(*loop, opaque, passContext))
            {
                depthTexture = baseDepth->GetTextureID();
                output.depthTarget = baseDepth;
                output.resolvedDepth = true;
            }
        }
        // Leftovers are missing from the base pass, so their depth is added when the camera wants
        // it. This comes before the resolve below, so that the resolved depth can include them.
        if (DeferredLoopWantsForwardDepth(camera, cullResults))
            RenderForwardObjectsDepth(context, cameraTarget, &output.leftovers, normals);
        if (!es2)
        {
            const int32_t depthFormat = cameraTarget != nullptr ? cameraTarget->GetDepthFormat() : kRTDepth24Stencil;
            ResolveDeferredDepth(device, *loop, depthFormat, output.depthTarget, depthTexture, output.resolvedDepth);
        }

        // 9.
        lightBuffer =
            RenderPrepassLights(*loop, lights, cameraTarget, depthTexture, normals, fade, hdr, bounds.forwardReceivers);
    }

    // 10.-11. Passes apply their own stencil state again.
    passContext.m_ApplyStencilState = true;
    if (normals != nullptr)
    {
        // Runs even when the light stage gave no buffer, because the objects have so far written
        // only normals and depth and still need their colour.
        RenderPrepassFinal(*loop, opaque, cameraTarget, lightBuffer, hdr);

        // 12.-13.
        if (lightBuffer != nullptr)
        {
            device.MarkRestoreExpected(lightBuffer->GetColorSurface());
            device.MarkRestoreExpected(lightBuffer->GetDepthSurface());
        }
        if (camera != nullptr && (camera->GetDepthTextureMode() & kDeferredDepthNormalsMode) != 0)
        {
            output.depthNormals = CombineDepthNormals(*loop);
            // Combining draws into another texture, so the camera's target is made active again
            // for whatever is drawn next.
            RenderTexture::SetActive(cameraTarget);
        }
    }

    // 14.
    device.SetViewMatrix(context.m_WorldToCameraMatrix);
    device.SetInvertWinding(false);
    // The clean-up runs in this order because the calls before the last still need the loop. An
    // empty light list, as on the path without normals, goes through the same release.
    ReleaseDeferredLightList(lights);
    ReleaseUnheldLoopTextures(*loop);
    device.ReleaseThreadSharedObject(loop);
}
