// The geometry stage of the deferred shading loop: the G-buffer targets,
// their clear, and the draw job that writes every deferred record with its
// stencil code.

#include "Runtime/Assets/BuildSettings.h"
#include "Runtime/Camera/BatchRenderer.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/CameraRenderSetup.h"
#include "Runtime/Camera/DeferredRenderLoop.h"
#include "Runtime/Camera/ForwardDrawJob.h"
#include "Runtime/Camera/ForwardLighting.h"
#include "Runtime/Camera/PerObjectRenderState.h"
#include "Runtime/Camera/RenderLoop.h"
#include "Runtime/Camera/RenderLoopContext.h"
#include "Runtime/Camera/SHConstants.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Memory/MemoryMacros.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/Shaders/GraphicsCaps.h"
#include "Runtime/Shaders/RuntimeShader.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderTags.h"
#include "Runtime/Shaders/SharedMaterialData.h"
#include "Runtime/Textures/Texture/BuiltinTextures.h"
#include "Runtime/Textures/Texture/ClearAndBlitQuads.h"
#include "Runtime/Textures/Texture/GLTextureSettings.h"
#include "Runtime/Textures/Texture/RenderTexture.h"
#include "Runtime/Textures/Texture/TemporaryRenderTexturePool.h"

#include <cstring>

namespace
{
// Passed to RunDeferredCameraEvent just before the draw job is prepared and just after it is
// issued.
constexpr int32_t kCameraEventBeforeGBuffer = 4;
constexpr int32_t kCameraEventAfterGBuffer = 5;
// Stencil compare and operation numbers of the device states.
constexpr uint8_t kStencilCompareAlways = 8;
constexpr uint8_t kStencilOpKeep = 0;
constexpr uint8_t kStencilOpReplace = 2;

// Takes the created targets from the pool; all or none.
bool GetGBufferTargets(RenderTexture* gbuffer[4], int32_t created)
{
    TemporaryRenderTexturePool* pool = GetTemporaryRenderTexturePool();
    const GraphicsCaps& caps = GetGraphicsCaps();
    for (int32_t i = 0; i < created; ++i)
    {
        // Target 2 holds the normals and target 3 the light buffer. Both are read back as plain
        // linear values, so the default colour conversion is left to targets 0 and 1.
        const int32_t readWrite = i >= 2 ? kRTReadWriteLinear : kRTReadWriteDefault;
        gbuffer[i] = pool != nullptr ? pool->Get(-1, -1, 0, GetGBufferFormat(i, caps), 0, readWrite, 0, 1) : nullptr;
        bool ready = gbuffer[i] != nullptr;
        if (ready)
        {
            gbuffer[i]->SetName("Deferred GBuffer");
            gbuffer[i]->SetFilterMode(kTexFilterNearest);
            // Created here and not at first use, so that a failure shows up before any target is
            // bound and the whole set can still be given back.
            ready = gbuffer[i]->Create();
        }
        if (!ready)
        {
            // The loop includes index i itself, because Get may have succeeded where Create
            // failed. If target 2 fails, for example, targets 0, 1 and 2 are released and set to
            // null.
            for (int32_t j = 0; j <= i; ++j)
            {
                if (pool != nullptr && gbuffer[j] != nullptr)
                    pool->Release(gbuffer[j]);
                gbuffer[j] = nullptr;
            }
            LogMessageOnce("Deferred shading could not get its G-buffer render textures; the camera is drawn forward",
                           kLogModeWarningWithLocation);
            return false;
        }
    }
    return true;
}

// Binds the first count targets together with one depth surface, with the same load action for
// each colour. RenderGBuffer uses it once for the clear and, with HDR, a second time to add the
// camera target as the fourth colour.
void BindGBuffer(RenderTexture* const gbuffer[4], int32_t count, RenderSurfaceHandle depth, uint8_t colorLoad,
                 uint8_t depthLoad, uint32_t flags)
{
    RenderTargetSetup setup;
    RenderTexture* textures[4] = {};
    for (int32_t i = 0; i < count; ++i)
    {
        setup.color[i] = gbuffer[i]->GetColorSurface();
        setup.colorLoadAction[i] = colorLoad;
        textures[i] = gbuffer[i];
    }
    setup.colorCount = count;
    setup.depth = depth;
    setup.depthLoadAction = depthLoad;
    RenderTexture::SetActive(setup, textures, count, flags);
}

// Tells whether an object must be drawn on its own although its state equals the previous one. A
// shader without runtime data does not ask for that, so its objects may be batched.
bool GBufferBatchingDisabledFor(const Shader* shader, float lodFade)
{
    const Shadeform::RuntimeShader* runtime = shader != nullptr ? shader->GetRuntimeShader() : nullptr;
    if (runtime == nullptr)
        return false;
    // In the LOD fading mode a fade of 0.5 or -0.5 keeps the object out of a batch, while a fade
    // of 0 lets it in.
    return runtime->m_BatchingMode == Shadeform::kShaderBatchingDisabled ||
           (runtime->m_BatchingMode == Shadeform::kShaderBatchingDisabledForLodFading && lodFade != 0.0f);
}

} // namespace

// The stencil test passes everywhere and the reference is written where the depth test passes too.
// Hidden surfaces keep the old value, so after the stage each pixel carries the code of the
// surface that is visible there. The light passes test that code.
DeviceStencilState* CreateGBufferStencilState(GfxDevice& device)
{
    StencilStateDesc desc;
    desc.readMask = 0xFF;
    // The volume mark bit belongs to the light volumes, which set and erase it while lighting, so
    // the geometry stage must not write it.
    desc.writeMask = 0xFF & ~kDeferredStencilVolumeMark;
    desc.SetFrontFace(kStencilCompareAlways, kStencilOpReplace, kStencilOpKeep, kStencilOpKeep);
    desc.stencilFuncBack = kStencilCompareAlways;
    desc.stencilPassOpBack = kStencilOpReplace;
    desc.stencilFailOpBack = kStencilOpKeep;
    desc.depthFailOpBack = kStencilOpKeep;
    return device.CreateStencilState(desc);
}

// Picks one of three sources: the ambient probe for objects without light probes, a single probe
// by index when the node is flagged for that, and otherwise a blend from the node's probe
// sampling.
void UpdateObjectSH(SHConstantState& state, const LightmapSnapshot& snapshot, const RenderNode& node, bool usesProbes)
{
    SphericalHarmonicsL2 sh;
    if (!usesProbes)
        sh = snapshot.ambientProbe;
    else if ((node.flags & kSingleLightProbeFlag) != 0)
        GetProbeSH(snapshot, node.lightProbeSampling.index, sh);
    else
        InterpolateProbeSH(snapshot, node.lightProbeSampling, sh);
    state.Upload(sh);
}

// Two draws may share a batch if all of this agrees. Both sides must be valid, so the default
// state at the start of the job matches nothing and the first draw sets its state in full. The
// key's own pass and lightBlock are left out: MakeRenderStateKey sets them to null, and the pass
// is compared through the outer field.
bool DeferredDrawState::Matches(const DeferredDrawState& other) const
{
    return valid && other.valid && key.materialData == other.key.materialData && key.shader == other.key.shader &&
           key.stateBits == other.key.stateBits && key.lightmapIndices == other.key.lightmapIndices &&
           pass == other.pass && stencilRef == other.stencilRef && propertiesHash == other.propertiesHash;
}

// The flush has to come first: objects still waiting in the batch belong to the old state and must
// be drawn before the keywords and the transform sign change.
void DeferredDrawState::Begin(BatchRenderer& batch, GfxDevice& device, ShaderPassContext& passContext) const
{
    batch.Flush();
    const uint32_t bits = key.stateBits;
    const bool fading = (bits & ForwardStateKey::kLODFading) != 0;
    const bool negative = (bits & ForwardStateKey::kLODFadeNegative) != 0;
    // A node fade of 0.3 sets just the fading bit and gives 1, a fade of -0.3 sets both bits and
    // gives -1, and a fade of 0 gives 0.
    SetLODFadeKeywords(passContext, !fading ? 0 : (negative ? -1 : 1));
    SetWorldTransformSign(device, (bits & ForwardStateKey::kMirrored) != 0);
}

// When the node has materials, record.materialIndex must lie below its material count, as it is
// not checked here. RenderGBufferJob tests it before the call. A node without materials yields
// null material data, which the job skips.
void MakeRenderStateKey(ForwardStateKey& key, const RenderNode& node, const RenderObject& record)
{
    key.materialData = node.materials != nullptr ? node.materials[record.materialIndex].sharedMaterialData : nullptr;
    key.shader = record.shader;
    key.pass = nullptr;
    // The key records whether the object fades and in which direction, not by how much. Objects
    // with fades of 0.2 and 0.7 therefore get the same bits, and the amount travels through the
    // LOD fade cache.
    key.stateBits = (static_cast<uint32_t>(record.subShaderIndex) & ForwardStateKey::kSubShaderMask) |
                    ((node.transformType & kDeferredMirroredTransform) != 0 ? ForwardStateKey::kMirrored : 0u) |
                    (node.lodFade != 0.0f ? ForwardStateKey::kLODFading : 0u) |
                    (node.lodFade < 0.0f ? ForwardStateKey::kLODFadeNegative : 0u);
    // The two indices share one 32-bit value, the dynamic one in the upper half: lightmap 3 with
    // dynamic lightmap 1 gives 3 + 65536 = 65539.
    key.lightmapIndices =
        static_cast<uint32_t>(node.lightmapIndex) | (static_cast<uint32_t>(node.dynamicLightmapIndex) << 16);
    key.lightBlock = nullptr;
}

// On return count is 4 if the stage was issued and 0 if it was not, for want of a device, a pass
// context or the targets. On success splitFence has been handed to the job and comes back empty.
void RenderGBuffer(DeferredRenderLoop& loop, RenderTexture* cameraTarget, RenderTexture* gbuffer[4], bool hdr,
                   JobFence& splitFence, DeferredRenderLoopScratch& splitScratch, int32_t& count)
{
    RenderLoopContext& context = *loop.context;
    Camera* camera = context.m_Camera;
    GfxDevice* device = GetGfxDevice();
    ShaderPassContext* sharedPassContext = GetSharedPassContext();
    count = 0;
    if (device == nullptr || sharedPassContext == nullptr)
        return;

    // 1.-2.
    device->SetInvertWinding(false);
    DeviceStencilState* stencilState = CreateGBufferStencilState(*device);
    // With HDR the camera target itself serves as target 3 and collects the light, so three
    // textures come from the pool. Without it a fourth is taken for the light buffer.
    const int32_t created = hdr ? 3 : 4;
    if (!GetGBufferTargets(gbuffer, created))
        return;
    if (hdr)
        gbuffer[3] = cameraTarget;
    // The loop holds just the targets taken from the pool. The camera target in slot 3 is not
    // among them.
    for (int32_t i = 0; i < created; ++i)
        HoldLoopTexture(loop, kBuiltinRenderTextureGBuffer0 + i, gbuffer[i]);
    count = 4;

    // 3. The HDR target keeps the camera's colour clear.
    uint32_t flags = 0;
    if (hdr)
    {
        // The camera target is bound and cleared alone, because the G-buffer clear below fills its
        // targets with zero and would wipe out the camera's background.
        RenderTexture::SetActive(cameraTarget, 0, -1, 0, kRTActivateKeepViewport);
        if (camera != nullptr)
            camera->Clear(true);
        flags |= kRTActivateKeepViewport;
    }

    // 4.-6.
    const bool keepDepth = camera != nullptr && camera->GetClearFlags() == Camera::kClearNothing;
    const uint32_t clearFlags = keepDepth ? uint32_t(kGfxClearColor) : uint32_t(kGfxClearAll);
    const uint8_t depthLoad = keepDepth ? kSurfaceLoadKeep : kSurfaceLoadDontCare;
    RenderSurfaceHandle depth =
        cameraTarget != nullptr ? cameraTarget->GetDepthSurface() : device->GetBackBufferDepthSurface();
    // Binds the created targets without the HDR camera target, so that the clear to zero can't
    // reach it. The bind of all four targets follows after the clear and keeps the contents, as
    // the cleared values and the background must survive it.
    BindGBuffer(gbuffer, created, depth, kSurfaceLoadDontCare, depthLoad, flags);
    ClearWithFallbackQuad(clearFlags, ColorRGBA(0, 0, 0, 0), 1.0f, 0, nullptr);
    if (hdr)
        BindGBuffer(gbuffer, 4, depth, kSurfaceLoadKeep, kSurfaceLoadKeep, flags);

    // 7.-8.
    device->SetViewMatrix(context.m_WorldToCameraMatrix);
    RunDeferredCameraEvent(camera, kCameraEventBeforeGBuffer, loop.nodeQueue);

    // 9.
    const ForwardLightingSource& lighting = GetForwardLightingSource();
    // Acquired once and kept in the loop, where the job reads it later.
    if (loop.lightmapData == nullptr)
        loop.lightmapData = lighting.AcquireLightmapData();
    lighting.GetLightmapDecodeValues(loop.lightmapDecode, loop.dynamicLightmapDecode);
    const BuildSettings* build = GetBuildSettingsPtr();
    // Missing build settings count as batching enabled. The other branch clears the bit, because
    // the loop's flags may still carry it.
    if (build == nullptr || build->enableDynamicBatching)
        loop.loopFlags |= kDeferredLoopDynamicBatching;
    else
        loop.loopFlags &= static_cast<uint8_t>(~kDeferredLoopDynamicBatching);

    // 10.-11. The draw waits for the split that marks the forward records.
    auto* scratch = KavelNew<DeferredRenderLoopScratch>(kMemTempJobAlloc, context, *sharedPassContext);
    scratch->gbufferStencilState = stencilState;
    scratch->firstRecord = 0;
    // The record count is fixed here, before the split has necessarily finished. The split's
    // result reaches the job through the record flags.
    scratch->endRecord = static_cast<int32_t>(loop.records.size());
    scratch->mainLightMixed = splitScratch.mainLightMixed;
    GfxDeviceAsyncCommand::ArgScratch* scratches[1] = {scratch};
    // The job gets the loop by pointer and reads its records, flags and lightmap data in place, so
    // these must stay alive and unmoved until it has finished.
    device->ExecuteAsync(1, &RenderGBufferJob, scratches, &loop, splitFence);
    // The job now waits on the fence, so the caller's copy is emptied and is not waited for or
    // handed on a second time.
    splitFence = JobFence();

    // 12.
    RunDeferredCameraEvent(camera, kCameraEventAfterGBuffer, loop.nodeQueue);
    device->ReleaseThreadSharedObject(scratch);
}

// Walks the record range in order, skips what the stage can't draw, updates the per-object values
// and adds each deferred pass to the batch. State is applied again just where it differs from the
// draw before, so the order of the records decides how well they batch.
void RenderGBufferJob(GfxDeviceAsyncCommand::ArgScratch* argScratch, const GfxDeviceAsyncCommand::Arg* argLoop)
{
    auto& scratch = static_cast<DeferredRenderLoopScratch&>(*argScratch);
    const auto& loop = static_cast<const DeferredRenderLoop&>(*argLoop);
    const RenderNodeQueue& queue = *loop.context->m_RenderNodeQueue;
    ShaderPassContext& passContext = scratch.passContext;
    GfxDevice& device = *scratch.device;
    const LightmapSnapshot& snapshot = loop.lightmapSnapshot;

    // 1.-2.
    SetLightmapDecodeValues(loop.lightmapDecode, loop.dynamicLightmapDecode, passContext);
    BatchRenderer batch(queue, (loop.loopFlags & kDeferredLoopDynamicBatching) != 0);
    LightmapScaleOffsetCache lightmapCache;
    LODFadeCache lodFadeCache;
    ReflectionProbeCache reflectionCache;
    ProxyVolumeCache proxyCache;
    SHConstantState sh;
    lightmapCache.Init(batch);
    lodFadeCache.Init(batch);
    reflectionCache.Init(batch);
    proxyCache.Init(batch);
    sh.Init(batch, &scratch);
    dynamic_array<ProxyVolumeData> noProxyVolumes(kMemTempJobAlloc);
    const bool probesInScene = (snapshot.flags & kSnapshotHasLightProbes) != 0;
    const bool secondProbeCondition = (snapshot.flags & kSnapshotSecondProbeCondition) != 0;

    // 3. With deferred reflections the probes come from the reflection pass.
    const bool deferredReflections = (loop.loopFlags & kDeferredLoopReflections) != 0;
    // The defaults come from the scene if there is one, otherwise from an empty block. They also
    // serve as the starting value for each object's own probes.
    ReflectionProbeBlock defaults;
    if (loop.sharedScene != nullptr)
        GetSceneProbeSource().GetDefaultReflectionProbes(*loop.sharedScene, defaults);
    else
        GetLightingSceneSource().GetEmptyReflectionProbeBlock(defaults);
    // The black probes are sent once for the whole job, and the per-object probe update in the
    // loop is then skipped. Without this, reflections would be added here and again by the
    // reflection pass.
    if (deferredReflections)
    {
        ReflectionProbeBlock black = defaults;
        for (ReflectionProbeEntry& probe : black.probes)
        {
            probe.texture = GetBlackCubeTextureID();
            probe.hdrDecode = Vector4f(0, 0, 0, 0);
        }
        reflectionCache.Send(black);
    }

    // Static, so that the reference below stays valid when the loop has no lightmap data.
    static const LightmapSettingsData kNoLightmaps = {};
    const LightmapSettingsData& lightmaps = loop.lightmapData != nullptr ? *loop.lightmapData : kNoLightmaps;
    DeferredDrawState previous;

    // 4.
    for (int32_t i = scratch.firstRecord; i < scratch.endRecord; ++i)
    {
        const RenderObject& record = loop.records[static_cast<size_t>(i)];
        const int32_t subShaderIndex = GetDeferredSubShaderIndex(record);
        // The forward flag is the reason for waiting on the split: read too early, a record could
        // be drawn both here and by the forward loop.
        if (subShaderIndex == -1 || (loop.recordFlags[static_cast<size_t>(i)] & kDeferredRecordForward) != 0)
            continue;
        const Shadeform::RuntimeShader* runtime =
            record.shader != nullptr ? record.shader->GetRuntimeShader() : nullptr;
        if (runtime == nullptr || subShaderIndex >= runtime->GetSubShaderCount())
            continue;
        const RenderNode& node = queue.GetNode(record.nodeIndex);
        if (node.materials == nullptr || record.materialIndex >= node.materialCount)
            continue;

        // b. Per-object values.
        DeferredDrawState current;
        MakeRenderStateKey(current.key, node, record);
        // The material data is dereferenced when the pass is applied, so a record without it has
        // to be dropped here.
        if (current.key.materialData == nullptr)
            continue;
        lightmapCache.Update(node);
        lodFadeCache.Update(node.lodFade);
        UpdateObjectSH(sh, snapshot, node, UsesLightProbes(node, probesInScene, secondProbeCondition));
        if (probesInScene && loop.sharedScene != nullptr)
        {
            const dynamic_array<ProxyVolumeData>* volumes = GetSceneProbeSource().GetProxyVolumes(*loop.sharedScene);
            proxyCache.Update(volumes != nullptr ? *volumes : noProxyVolumes, node.lightProbeProxyVolumeIndex);
        }
        if (!deferredReflections)
        {
            // Starts from the defaults, so an object drawn without a shared scene still has a
            // complete block.
            ReflectionProbeBlock probes = defaults;
            if (loop.sharedScene != nullptr)
                GetReflectionProbeData(*loop.sharedScene, node, defaults, probes);
            reflectionCache.Update(probes);
        }

        // c. Every "DEFERRED" pass, in order.
        const Shadeform::SubShader& subShader = runtime->GetSubShader(subShaderIndex);
        current.stencilRef =
            ComputeGBufferStencilRef(node, loop.recordFlags[static_cast<size_t>(i)], loop.layerStencilBits, snapshot);
        current.propertiesHash = node.propertiesHash;
        current.valid = true;
        // A shader with two deferred passes changes the state at each of them. The next object's
        // first pass then follows a second pass and does not match, so such objects are not merged
        // with each other.
        for (int32_t p = 0; p < subShader.GetPassCount(); ++p)
        {
            const Shadeform::Pass& pass = subShader.GetPass(p);
            if (pass.m_State.lightMode != kShaderLightModeDeferred)
                continue;
            current.pass = &pass;
            if (!current.Matches(previous))
            {
                current.Begin(batch, device, passContext);
                ApplyLightmapState(lightmaps, current.key.GetLightmapIndices(), passContext, batch.GetBuiltinValues());
                batch.ApplyShaderPass(passContext, *current.key.materialData, *current.key.shader,
                                      const_cast<Shadeform::Pass&>(pass), p, node.drawFlags, false, nullptr);
                // The reference joins the object's code with the bits the device already requires,
                // so those are not lost.
                device.SetStencilState(scratch.gbufferStencilState,
                                       static_cast<int32_t>(current.stencilRef) | device.GetStencilRefBits());
                previous = current;
            }
            else if (GBufferBatchingDisabledFor(current.key.shader, node.lodFade))
                batch.Flush();
            batch.Add({record.nodeIndex, record.subsetIndex});
        }
    }
    // 5.
    batch.Flush();
}
