/*
 * Draws one opaque or transparent forward pass: it copies the caller's objects, turns their
 * accepted shader passes into records, prepares shadows and hands ranges of sorted records to draw
 * jobs. RunForwardShaderRenderLoop drives the steps, and a ForwardShaderRenderLoop carries the
 * copies, light blocks, records and shadow entries between them. Sorting may still run while
 * shadows are prepared, so code in between must not depend on the order of the records; the draw
 * jobs wait for it through a fence. An object's light block must exist before its shadow receivers
 * are gathered.
 */
#include "Runtime/Camera/ForwardShaderRenderLoop.h"

#include "Runtime/Assets/BuildSettings.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/CameraRenderSetup.h"
#include "Runtime/Camera/ForwardDrawJob.h"
#include "Runtime/Camera/GraphicsSettings.h"
#include "Runtime/Camera/LightCulling.h"
#include "Runtime/Camera/ParallelSort.h"
#include "Runtime/Camera/PerObjectRenderState.h"
#include "Runtime/Camera/RenderLoop.h"
#include "Runtime/Camera/RenderLoopContext.h"
#include "Runtime/Core/Jobs/JobSystem.h"
#include "Runtime/Core/Memory/MemoryMacros.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/Objects/QualitySettings.h"
#include "Runtime/Shaders/GrabPass.h"
#include "Runtime/Shaders/GraphicsCaps.h"
#include "Runtime/Shaders/RuntimeShader.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Textures/Texture/TemporaryRenderTexturePool.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

namespace
{
// StartDrawJobs hands this pointer to the device, and SetForwardDrawJobFunction puts the default
// back when given null, so it is never null.
ForwardDrawJobFunc g_ForwardDrawJob = &ForwardDrawJob;

// Light data reserved per object up front; larger blocks grow the buffer.
constexpr size_t kLightDataBytesPerObject = 168;
// Lightmap indices at or above this mean "not lightmapped".
constexpr uint16_t kFirstNonLightmapIndex = 0xFFFE;
// Camera events around the forward passes.
constexpr int32_t kCameraEventBeforeForwardOpaque = 10;
constexpr int32_t kCameraEventAfterForwardOpaque = 11;
constexpr int32_t kCameraEventBeforeForwardTransparent = 16;
constexpr int32_t kCameraEventAfterForwardTransparent = 17;
// Objects ahead whose nodes the per-object step asks the cache for.
constexpr size_t kPrefetchObjectNode = 8;
// Receiver bounds are grown by this before the casters are culled.
constexpr float kReceiverBoundsMargin = 0.01f;

// The dynamic index sits in the high half and therefore decides the order first: static index 3
// with dynamic index 1 gives 0x00010003.
uint32_t LightmapIndexPair(const RenderNode& node)
{
    return static_cast<uint32_t>(node.lightmapIndex) | (static_cast<uint32_t>(node.dynamicLightmapIndex) << 16);
}

// The top byte of a float holds its sign and the upper seven exponent bits, so one bucket spans a
// factor of four: 2.0 up to just below 8.0 gives 64, and 8.0 gives 65. For negative distances the
// bucket rises as the value falls, -1.0 giving 191 and -2.0 giving 192.
uint32_t DistanceBucket(float sortDistance)
{
    uint32_t bits;
    std::memcpy(&bits, &sortDistance, sizeof(bits));
    return bits >> 24;
}

int32_t ShaderID(const RenderObject& object)
{
    return object.shader != nullptr ? object.shader->GetInstanceID() : 0;
}

// -1, 0 or 1 as a is lower, equal or higher.
template <class T> int32_t CompareField(T a, T b)
{
    return a < b ? -1 : (b < a ? 1 : 0);
}

// The two records of a comparison with their objects and nodes.
struct ForwardRecordPair
{
    // NA and NB are looked up through A and B, so the members must stay declared in this order.
    // All of them are references into the loop's objects, records and node queue, none of which
    // may be resized while a sort is comparing.
    ForwardRecordPair(const ForwardRecordOrder& order, const ForwardPassRecord& first, const ForwardPassRecord& second)
        : a(first), b(second), A(order.objects[first.objectIndex]), B(order.objects[second.objectIndex]),
          NA(order.queue->GetNode(A.nodeIndex)), NB(order.queue->GetNode(B.nodeIndex))
    {
    }
    const ForwardPassRecord& a;
    const ForwardPassRecord& b;
    const RenderObject& A;
    const RenderObject& B;
    const RenderNode& NA;
    const RenderNode& NB;
};

// Sorting key, then queue: the first steps of both orders.
int32_t CompareLayerAndQueue(const ForwardRecordPair& p)
{
    const int32_t c = CompareField(p.NA.sortingKey, p.NB.sortingKey);
    return c != 0 ? c : CompareField(p.A.queue, p.B.queue);
}

// An object's first pass before the others.
int32_t CompareFirstPass(const ForwardRecordPair& p)
{
    // The operands are swapped because a set flag has to count as lower: if only a is a first
    // pass, this compares false with true and gives -1.
    return CompareField((p.b.passFlags & kForwardPassFirst) != 0, (p.a.passFlags & kForwardPassFirst) != 0);
}

// What keeps records batchable, in both orders: lightmaps, static batch
// (higher first), shader, material, pass.
int32_t CompareState(const ForwardRecordPair& p)
{
    int32_t c = CompareField(LightmapIndexPair(p.NA), LightmapIndexPair(p.NB));
    if (c == 0)
        c = CompareField(p.NB.staticBatchID, p.NA.staticBatchID);
    if (c == 0)
        c = CompareField(ShaderID(p.A), ShaderID(p.B));
    if (c == 0)
        c = CompareField(p.A.materialID, p.B.materialID);
    if (c == 0)
        c = CompareField(p.a.GetPassIndex(), p.b.GetPassIndex());
    return c;
}

// Everything the per-object step reads once per call.
struct ForwardObjectPreparation
{
    // The references point at the caller's locals and the loop, so this must not outlive the call
    // that fills it.
    RenderLoopContext& context;
    ForwardShaderRenderLoop& loop;
    const ForwardLightingSource& lighting;
    const RenderNodeQueue& queue;
    ShaderPassContext* sharedPassContext;
    bool vertexLitOnly;
    bool screenSpaceShadowsPossible;
    bool additionalShadowsAllowed;
    bool rgbmVertexLightmaps;
    bool softVegetation;
    float shadowDistance;
};

void AddShadowReceiver(const ForwardObjectPreparation& prep, const ActiveLight* light, const AABB& bounds)
{
    ForwardShaderRenderLoop& loop = prep.loop;
    // A light gets one entry however many objects it reaches, and a light that already has one
    // only widens its bounds. The distance test below is therefore made just when a light is first
    // met.
    for (ShadowedLight& entry : loop.additionalShadows)
        if (entry.light == light)
        {
            AddReceiverBounds(entry, bounds);
            return;
        }
    const int32_t type = light->lightType;
    if (type != kLightDirectional)
    {
        const Vector3f position = light->worldPosition;
        // View space looks down negative z, so the negated z is the distance in front of the
        // camera. With a shadow distance of 50, a light 70 ahead with range 15 is dropped because
        // its nearest reach is 55; with range 25 it reaches 45 and is kept.
        const float inFront = -prep.context.m_WorldToCameraMatrix.MultiplyPoint3(position).z;
        if (prep.shadowDistance < inFront - light->range)
            return;
    }
    ShadowedLight entry = MakeShadowedLight(light);
    AddReceiverBounds(entry, bounds);
    loop.additionalShadows.push_back(entry);
}

bool LightCastsShadows(const ActiveLight* light)
{
    return light != nullptr && light->shadowType != kShadowTypeNone;
}

void GatherShadowReceivers(const ForwardObjectPreparation& prep, const Shadeform::SubShader& subShader,
                           const ForwardLightBlock& block, const AABB& bounds)
{
    ForwardShaderRenderLoop& loop = prep.loop;
    const ActiveLight* main = block.mainLight;
    if (LightCastsShadows(main))
    {
        // The first object with a shadow-casting main light fixes the main shadow light for the
        // whole call. Later objects with a different main light put it among the additional
        // entries, and only if it is on screen; the first one is taken without that test.
        if (loop.mainShadow.light == nullptr)
            loop.mainShadow.light = main;
        if (main == loop.mainShadow.light)
            AddReceiverBounds(loop.mainShadow, bounds);
        else if (prep.additionalShadowsAllowed && main->isOnScreen)
            AddShadowReceiver(prep, main, bounds);
    }
    if (!prep.additionalShadowsAllowed || !subShader.m_ForwardAddHandlesShadows)
        return;
    const ActiveLight* const* lights = block.GetAdditionalLights();
    for (int32_t i = 0; i < block.additionalLightCount; ++i)
    {
        const ActiveLight* light = lights[i];
        // The main shadow light can be an additional light of another object. It is left out here
        // so that it does not get a second entry and a second map.
        if (LightCastsShadows(light) && light != loop.mainShadow.light && light->isOnScreen)
            AddShadowReceiver(prep, light, bounds);
    }
}

// The light block last appended to the loop's light data, in words.
struct LastLightBlock
{
    // Zero words mean that there is no earlier block to compare with.
    size_t start = 0;
    size_t words = 0;
};

// An object whose block came out the same, byte for byte, as the one just
// before it (every sprite of an unlit scene) takes that block instead: the
// light data then stays a few blocks long instead of one block per object,
// and the draw jobs read the same block again. Blocks are only read after
// they are built. Returns the object's block offset.
uint32_t ShareRepeatedLightBlock(ForwardLightData& data, size_t blockStart, uint32_t offset, LastLightBlock& last)
{
    const size_t words = data.size() - blockStart;
    // Only a single block appended at the end can be compared and dropped.
    if (words == 0 || offset != blockStart * sizeof(uint64_t))
    {
        last = LastLightBlock();
        return offset;
    }
    // The last block must end exactly where the new one starts. That still holds after a block is
    // dropped, because the buffer shrinks back to that same end, so a long run of equal objects
    // keeps sharing one block.
    if (last.words == words && last.start + last.words == blockStart &&
        std::memcmp(data.data() + last.start, data.data() + blockStart, words * sizeof(uint64_t)) == 0)
    {
        // For two objects without lights, the second block starts at word 18 and makes the size
        // 36; the size then goes back to 18 and the second object gets offset 0. References to the
        // dropped block are dead from here on.
        data.resize_uninitialized(blockStart);
        return static_cast<uint32_t>(last.start * sizeof(uint64_t));
    }
    last = {blockStart, words};
    return offset;
}

// Steps 1-6 of one object: sub-shader, light block, receivers, records.
void PrepareObject(const ForwardObjectPreparation& prep, int32_t objectIndex, dynamic_array<int32_t>& accepted,
                   LastLightBlock& lastBlock)
{
    ForwardShaderRenderLoop& loop = prep.loop;
    RenderObject& object = loop.objects[objectIndex];
    const RenderNode& node = prep.queue.GetNode(object.nodeIndex);
    ForwardLightSettings& settings = loop.lightSettings;

    const bool lightmapped = node.lightmapIndex < kFirstNonLightmapIndex;
    // Every flag is the object's own: a vertex-lit object must not inherit
    // the previous object's "no lights" choice.
    settings.flags = lightmapped ? uint8_t(kForwardLightsLightmapped) : uint8_t(0);
    // Minus one marks an object without a light block. It remains when one of the early returns
    // below is taken, and such an object adds no records either.
    loop.lightDataOffsets[objectIndex] = -1;

    const Shadeform::RuntimeShader* runtime = object.shader != nullptr ? object.shader->GetRuntimeShader() : nullptr;
    if (runtime == nullptr)
        return;
    int32_t subShaderIndex = object.subShaderIndex;
    // A sub-shader index already set on the object is used as it stands. Otherwise the forward
    // sub-shader is preferred, and the vertex-lit one is taken when the camera is vertex-lit or
    // the shader has no forward one.
    if (subShaderIndex == -1)
    {
        const int32_t forward = runtime->m_RenderPathSubShaders[kRenderPathForward];
        if (prep.vertexLitOnly || forward == -1)
        {
            subShaderIndex =
                runtime->m_RenderPathSubShaders[lightmapped ? kRenderPathVertexLitLightmaps : kRenderPathVertexLit];
            settings.flags |= kForwardLightsVertexLit;
        }
        else
            subShaderIndex = forward;
        // This writes to the loop's own copy, so the caller's object keeps its -1.
        object.subShaderIndex = static_cast<int16_t>(subShaderIndex);
    }
    // A shader without a sub-shader for the chosen path also ends here, since its -1 fails the
    // range test and the object is left out of the pass.
    if (subShaderIndex < 0 || subShaderIndex >= runtime->GetSubShaderCount())
        return;
    const Shadeform::SubShader& subShader = runtime->GetSubShader(subShaderIndex);
    const bool vertexLitMode = (settings.flags & kForwardLightsVertexLit) != 0;
    if (!vertexLitMode)
    {
        // These flags tell the block's builder what the passes can use, so they must be complete
        // before BuildForwardLightBlock reads the settings.
        if (!subShader.m_HasLightingPasses)
            settings.flags |= kForwardLightsNone;
        if (!subShader.m_HasForwardAdd)
            settings.flags |= kForwardLightsNoAdditionalPass;
    }

    uint32_t offset = 0;
    const size_t blockStart = loop.lightData.size();
    prep.lighting.BuildForwardLightBlock(loop.lightData, *loop.sharedScene, object.nodeIndex, settings, offset);
    offset = ShareRepeatedLightBlock(loop.lightData, blockStart, offset, lastBlock);
    loop.lightDataOffsets[objectIndex] = static_cast<int32_t>(offset);
    // The block is looked up only after sharing, because the one just appended may have been cut
    // off. The reference holds for the rest of this object, as nothing below appends light data.
    const ForwardLightBlock& block = GetForwardLightBlock(loop.lightData, offset);
    const bool hasAdditionalLights = block.additionalLightCount > 0;

    if (prep.screenSpaceShadowsPossible && (node.flags & kReceiveShadowsFlag) != 0 &&
        prep.lighting.IsInShadowCullingVolume(prep.context, node.worldAABB))
        GatherShadowReceivers(prep, subShader, block, node.worldAABB);

    // The accepted passes are collected first because even the first record has to say whether
    // others follow. With passes 0 and 2 accepted, the first record gets index 0, first and
    // multiple; the second gets index 2 and multiple only.
    accepted.clear();
    for (int32_t p = 0; p < subShader.GetPassCount(); ++p)
    {
        const Shadeform::Pass& pass = subShader.GetPass(p);
        if (IsForwardPassAccepted(prep.softVegetation, pass.m_PassFlags, pass.m_State.lightMode, lightmapped,
                                  prep.rgbmVertexLightmaps, vertexLitMode, hasAdditionalLights))
            accepted.push_back(p);
    }
    const uint32_t multiple = accepted.size() > 1 ? uint32_t(kForwardPassMultiple) : 0u;
    for (size_t k = 0; k < accepted.size(); ++k)
    {
        const Shadeform::Pass& pass = subShader.GetPass(accepted[k]);
        ForwardPassRecord record;
        record.pass = &pass;
        record.objectIndex = objectIndex;
        record.passFlags = (static_cast<uint32_t>(accepted[k]) & kForwardPassIndexMask) |
                           ((static_cast<uint32_t>(pass.m_State.lightMode) << kForwardPassLightModeShift) &
                            kForwardPassLightModeMask) |
                           (k == 0 ? uint32_t(kForwardPassFirst) : 0u) | multiple;
        loop.records.push_back(record);
        if (pass.m_Kind == Shadeform::kPassKindGrab && prep.context.m_Camera != nullptr &&
            prep.sharedPassContext != nullptr)
            PrepareGrabRecord(*loop.grabState, pass, *prep.context.m_Camera, prep.sharedPassContext->m_Properties);
    }
}

// Records are made in object order, which often is their draw order already
// (sprites at one depth and sorting key). The order is total, so records
// that pass this check are exactly what the sort would give; a NaN distance
// would make it partial, and such lists go to the sort.
bool RecordsInDrawOrder(const dynamic_array<ForwardPassRecord>& records, size_t first, const ForwardRecordOrder& order,
                        bool opaque)
{
    for (size_t i = first; i < records.size(); ++i)
    {
        if (std::isnan(order.objects[records[i].objectIndex].sortDistance))
            return false;
        // At i equal to first, this compares with the last record of the object before, so the
        // checks of successive objects together cover every neighbouring pair. Only the very first
        // record has nothing before it.
        if (i != 0 && (opaque ? OpaqueRecordLess(order, records[i], records[i - 1])
                              : TransparentRecordLess(order, records[i], records[i - 1])))
            return false;
    }
    return true;
}

// Cache lookup or caster culling; false when the light can get no shadow.
bool PrepareShadowedLight(const ForwardLightingSource& lighting, RenderLoopContext& context, CullResults& cullResults,
                          ShadowedLight& entry)
{
    // A cache hit leaves the receiver bounds as gathered. Only on a miss are they grown on both
    // sides, so 3 to 7 on an axis becomes 2.99 to 7.01, before the casters are culled against
    // them.
    if (lighting.FindCachedShadow(context.m_ShadowCache, entry))
        return true;
    const Vector3f margin(kReceiverBoundsMargin, kReceiverBoundsMargin, kReceiverBoundsMargin);
    entry.receiverMin = entry.receiverMin - margin;
    entry.receiverMax = entry.receiverMax + margin;
    return lighting.CullShadowCasters(cullResults, entry) && entry.casters != nullptr;
}

void RenderLightShadows(ForwardShaderRenderLoop& loop, ShadowedLight& entry, ShaderPassContext& passContext)
{
    const ForwardLightingSource& lighting = GetForwardLightingSource();
    RenderLoopContext& context = *loop.context;
    Camera* camera = context.m_Camera;
    GfxDevice* device = GetGfxDevice();
    const int32_t type = entry.light->lightType;
    const int32_t shadowType = entry.light->shadowType;
    const bool directional = type == kLightDirectional;
    const bool softAllowed = (loop.loopFlags & kForwardLoopSoftShadows) != 0;
    // Directional lights ask for the screen-space keyword here, while point lights get the cube
    // keyword and the other types the depth one. The soft keyword depends on a loop flag that
    // RenderShadowMaps sets beforehand.
    SelectShadowKeywords(passContext, type, shadowType, loop.shadowProjection, directional, softAllowed);
    if (device != nullptr)
        device->SetViewMatrix(context.m_WorldToCameraMatrix);

    const bool cached = entry.cachedShadow != nullptr;
    if (!cached)
    {
        const bool stereo = camera != nullptr && camera->GetStereoEnabled();
        Camera::SavedMatrices saved;
        // Rendering the map can change a stereo camera's matrices, so they are saved and put back
        // around the call.
        if (stereo)
            saved = camera->SaveMatrices();
        lighting.RenderShadowMap(context, entry, passContext);
        if (stereo)
            camera->RestoreMatrices(saved);
    }
    // A directional light's cascade values, cached or new, reach the shaders
    // before the screen-space mask samples the map.
    if (directional && entry.HasShadowMap())
        lighting.SetupShadowCascades(entry, loop.shadowProjection, passContext);

    // When this holds, the keywords stay set after the light; otherwise the else branch clears
    // them. The next light's selection replaces what is left, and RenderShadowMaps clears it after
    // the last one.
    if (directional && entry.HasShadowMap() && UsesCascadedShadowMaps())
    {
        RenderTexture* screenSpace = lighting.CollectScreenSpaceShadows(context, entry, loop.shadowProjection,
                                                                        passContext, loop.spotCookie, loop.attenuation);
        if (screenSpace != nullptr)
        {
            // From here on the entry's binding is the screen-space texture instead of the light's
            // own map, so this must come after SetupShadowCascades, which reads the map's size.
            entry.shadowMap = lighting.GetTextureBinding(screenSpace);
            loop.screenSpaceShadowTexture = screenSpace;
            if (camera != nullptr && camera->GetStereoEnabled())
            {
                // In stereo the entry takes charge of the texture, and ReleaseLoopShadows gives it
                // back to the pool.
                entry.screenSpaceShadowMap = screenSpace;
                entry.releaseScreenSpaceMap = true;
            }
        }
    }
    else
        ClearShadowKeywords(passContext);

    if (!cached && entry.HasShadowMap())
        lighting.StoreCachedShadow(context.m_ShadowCache, entry);
}

void RenderShadowMaps(ForwardShaderRenderLoop& loop, ShaderPassContext& passContext)
{
    const ForwardLightingSource& lighting = GetForwardLightingSource();
    ClearShadowKeywords(passContext);
    // The loop's flags are settled before the first light is drawn, because RenderLightShadows
    // reads the soft-shadow flag.
    if (lighting.SoftShadowsSupported())
        loop.loopFlags |= kForwardLoopSoftShadows;
    if (loop.mainShadow.light != nullptr || loop.additionalShadows.size() != 0)
        loop.loopFlags |= kForwardLoopDrawsShadows;
    Camera* camera = loop.context->m_Camera;
    if (camera != nullptr)
        lighting.SetupShadowFade(*camera, passContext, loop.shadowDistanceNear, loop.shadowDistanceFar);

    if (loop.mainShadow.light != nullptr)
        RenderLightShadows(loop, loop.mainShadow, passContext);
    // Nobody kept the result of preparing an additional light, so this test stands in for it: an
    // entry with neither a cached shadow nor casters has nothing to render and is passed over.
    for (ShadowedLight& entry : loop.additionalShadows)
        if (entry.cachedShadow != nullptr || entry.casters != nullptr)
            RenderLightShadows(loop, entry, passContext);

    if ((loop.loopFlags & kForwardLoopDrawsShadows) != 0)
    {
        // Shadow rendering can leave another render target active, so the camera's own target is
        // activated again before anything is cleared or drawn.
        if (camera != nullptr)
            camera->SetupRender(passContext, kCameraSetupActivateTarget);
        ClearShadowKeywords(passContext);
    }
}

void RunForwardCameraEvent(Camera* camera, int32_t event, RenderNodeQueue& queue)
{
    const CameraRenderSetupHooks& hooks = GetCameraRenderSetupHooks();
    if (camera != nullptr && hooks.runCameraEvent != nullptr)
        hooks.runCameraEvent(*camera, event, queue);
}

// The pointers refer to data in StartDrawJobs' stack frame, so that function has to wait for the
// job before it returns.
struct ExtraNodeCursorJob
{
    const ForwardShaderRenderLoop* loop;
    ForwardShaderRenderLoopScratch* const* scratches;
    int32_t count;
};

void AssignExtraNodeCursorsJob(void* userData)
{
    const ExtraNodeCursorJob& job = *static_cast<const ExtraNodeCursorJob*>(userData);
    AssignExtraNodeCursors(*job.loop, job.scratches, job.count);
}

// The first queue-callback node a call's jobs start from: nodes below the
// call's range at the start of the list were drawn by the call before, so
// they are passed over here and at the first queue change alike.
uint32_t FirstExtraNodeCursor(const RenderNodeQueue& queue, int32_t lowQueue, bool skipQueueCallbackNodes)
{
    uint32_t cursor = queue.GetJobNodeCount();
    if (skipQueueCallbackNodes)
        return cursor;
    const uint32_t end = queue.GetNodeCount();
    // The walk stops at the first node that is not below the range, so it relies on these nodes
    // being ordered by layer.
    while (cursor < end && queue.GetNode(cursor).layer < lowQueue)
        ++cursor;
    return cursor;
}

// Splits the records into draw jobs and hands them to the device.
void StartDrawJobs(ForwardShaderRenderLoop& loop, ShaderPassContext& passContext, bool opaque,
                   const JobFence& sortFence)
{
    RenderLoopContext& context = *loop.context;
    const RenderNodeQueue& queue = *context.m_RenderNodeQueue;
    const uint32_t recordCount = static_cast<uint32_t>(loop.records.size());
    const int32_t jobs = passContext.m_JobifiedRendering ? std::max(1, GetJobWorkerCount()) : 1;
    const uint32_t perJob = GetForwardRecordsPerJob(recordCount, jobs);
    // Rounding up gives the last job the remainder. With 1000 records and 251 per job there are
    // four jobs, starting at 0, 251, 502 and 753, and the last ends at 1000. Without records one
    // job is still made, with an empty range and its last-job flag set.
    const int32_t scratchCount = recordCount == 0 ? 1 : static_cast<int32_t>((recordCount + perJob - 1) / perJob);

    const int32_t lowQueue = opaque ? kForwardOpaqueLowQueue : kForwardTransparentLowQueue;
    const int32_t highQueue = opaque ? kForwardOpaqueHighQueue : kForwardTransparentHighQueue;
    const uint32_t firstCursor = FirstExtraNodeCursor(queue, lowQueue, context.m_SkipQueueCallbackNodes);

    dynamic_array<ForwardShaderRenderLoopScratch*> scratches(kMemTempJobAlloc);
    scratches.reserve(static_cast<size_t>(scratchCount));
    for (int32_t i = 0; i < scratchCount; ++i)
    {
        // Each job gets its own copy of the pass context, so it can change keywords and properties
        // without disturbing the others.
        auto* scratch = KavelNew<ForwardShaderRenderLoopScratch>(kMemTempJobAlloc, context, passContext);
        scratch->firstRecord = std::min(recordCount, static_cast<uint32_t>(i) * perJob);
        scratch->endRecord = std::min(recordCount, scratch->firstRecord + perJob);
        scratch->extraNodeCursor = firstCursor;
        scratch->currentQueue = lowQueue;
        scratch->lowQueue = lowQueue;
        scratch->highQueue = highQueue;
        scratch->lastJob = i == scratchCount - 1;
        scratches.push_back(scratch);
    }

    JobFence dependency = sortFence;
    ExtraNodeCursorJob cursorJob = {&loop, scratches.data(), scratchCount};
    const bool hasExtraNodes = queue.GetNodeCount() > queue.GetJobNodeCount();
    // Only jobs after the first need a start other than the common one, and only if there are
    // extra nodes to step over. The cursor job walks the records in draw order, so it waits for
    // the sort, and the draw jobs then wait for the cursor job.
    if (scratchCount > 1 && recordCount > 0 && hasExtraNodes)
    {
        JobFence cursorsDone;
        ScheduleJobDepends(cursorsDone, &AssignExtraNodeCursorsJob, &cursorJob, sortFence, kJobKickImmediate);
        dependency = cursorsDone;
    }

    // The cast reinterprets the stored pointers without adjusting them, so ArgScratch has to stay
    // at the very start of the scratch object. The assertion below checks only the pointer size.
    auto** argScratches = reinterpret_cast<GfxDeviceAsyncCommand::ArgScratch**>(scratches.data());
    static_assert(sizeof(ForwardShaderRenderLoopScratch*) == sizeof(GfxDeviceAsyncCommand::ArgScratch*), "");
    GfxDevice* device = GetGfxDevice();
    if (device != nullptr)
        device->ExecuteAsync(scratchCount, g_ForwardDrawJob, argScratches, &loop, dependency);
    // The cursor job reads the scratch array: it must be done before the
    // array goes, whatever the device did.
    SyncFence(dependency);
    // The sort must have finished with the records before the caller lets go of the loop, even
    // when there is no device to wait for it.
    JobFence sorted = sortFence;
    SyncFence(sorted);
    for (ForwardShaderRenderLoopScratch* scratch : scratches)
        scratch->ReleaseWithLabel(kMemTempJobAlloc);
}

void ReleaseLoopShadows(ForwardShaderRenderLoop& loop)
{
    const ForwardLightingSource& lighting = GetForwardLightingSource();
    TemporaryRenderTexturePool* pool = GetTemporaryRenderTexturePool();
    // The pointer and its flag are reset after the texture goes back, so running this again on the
    // same entry would not give the texture back twice.
    auto release = [&](ShadowedLight& entry)
    {
        if (entry.releaseScreenSpaceMap && entry.screenSpaceShadowMap != nullptr && pool != nullptr)
            pool->Release(entry.screenSpaceShadowMap);
        entry.screenSpaceShadowMap = nullptr;
        entry.releaseScreenSpaceMap = false;
        lighting.ReleaseShadowedLight(entry);
    };
    if (loop.releaseScreenSpaceShadowTexture && loop.screenSpaceShadowTexture != nullptr && pool != nullptr)
        pool->Release(loop.screenSpaceShadowTexture);
    loop.screenSpaceShadowTexture = nullptr;
    loop.releaseScreenSpaceShadowTexture = false;
    // The main entry always exists and counts as empty while its light is null; additional entries
    // are only made for a light, so they need no such test.
    if (loop.mainShadow.light != nullptr)
        release(loop.mainShadow);
    for (ShadowedLight& entry : loop.additionalShadows)
        release(entry);
}
} // namespace

bool CanUseScreenSpaceShadows(const ForwardLightingSource& lighting, const Camera* camera)
{
    if (camera == nullptr || !lighting.ShadowsSupported())
        return false;
    const Matrix4x4f& projection = camera->GetProjectionMatrix();
    // Both matrix elements must be exactly zero; there is no tolerance, so even a slight value in
    // either turns screen-space shadows off.
    return projection.Get(2, 0) == 0.0f && projection.Get(2, 1) == 0.0f;
}

bool UsesCascadedShadowMaps()
{
    const GraphicsSettings* settings = GetGraphicsSettingsPtr();
    return settings != nullptr && settings->GetTierSettings().useCascadedShadowMaps;
}

ShadowedLight MakeShadowedLight(const ActiveLight* light)
{
    ShadowedLight entry;
    // Zero bytes replace whatever the members' initializers set, so anything that must start as
    // something else has to be assigned below this line.
    std::memset(&entry, 0, sizeof(entry));
    entry.light = light;
    entry.worldToShadow.SetIdentity();
    const float inf = std::numeric_limits<float>::infinity();
    // The box starts inside out so that the first receiver defines it: a receiver from 3 to 7
    // gives min(inf, 3) = 3 and max(-inf, 7) = 7. Until then the bounds are not a usable box.
    entry.receiverMin = Vector3f(inf, inf, inf);
    entry.receiverMax = Vector3f(-inf, -inf, -inf);
    return entry;
}

void AddReceiverBounds(ShadowedLight& entry, const AABB& bounds)
{
    const Vector3f low = bounds.m_Center - bounds.m_Extent;
    const Vector3f high = bounds.m_Center + bounds.m_Extent;
    for (int axis = 0; axis < 3; ++axis)
    {
        entry.receiverMin[axis] = std::min(entry.receiverMin[axis], low[axis]);
        entry.receiverMax[axis] = std::max(entry.receiverMax[axis], high[axis]);
    }
}

ForwardShaderRenderLoop::ForwardShaderRenderLoop(RenderLoopContext& loopContext, SharedRendererScene* scene)
    : context(&loopContext), lightmapData(nullptr), mainShadowLight(nullptr), spotCookie(), attenuation(),
      nodeQueue(kMemTempJobAlloc), objects(kMemTempJobAlloc), lightDataOffsets(kMemTempJobAlloc),
      lightData(kMemTempJobAlloc), records(kMemTempJobAlloc), mainShadow(MakeShadowedLight(nullptr)),
      screenSpaceShadowTexture(nullptr), releaseScreenSpaceShadowTexture(false), additionalShadows(kMemTempJobAlloc),
      shadowDistanceNear(0.0f), shadowDistanceFar(0.0f), shadowProjection(0),
      grabState(KavelNew<GrabMap>(kMemTempJobAlloc, kMemTempJobAlloc)), lightSettings(), loopFlags(0),
      sharedScene(scene)
{
    // The loop holds its own references to the context and the scene, which the destructor gives
    // back. This lets it outlive the call that made it.
    loopContext.AddRef();
    if (scene != nullptr)
        scene->AddRef();
}

ForwardShaderRenderLoop::~ForwardShaderRenderLoop()
{
    // The data goes back to whichever source is installed now, so the source must not be exchanged
    // while a loop still holds lightmap data.
    if (lightmapData != nullptr)
        GetForwardLightingSource().ReleaseLightmapData(lightmapData);
    KavelDelete(grabState, kMemTempJobAlloc);
    if (sharedScene != nullptr)
        sharedScene->ReleaseWithLabel(kMemTempJobAlloc);
    context->ReleaseWithLabel(kMemTempJobAlloc);
}

const ShadowedLight* ForwardShaderRenderLoop::FindShadowedLight(const ActiveLight* light) const
{
    // Without this test a null light would match the main entry whenever that entry is empty.
    if (light == nullptr)
        return nullptr;
    if (mainShadow.light == light)
        return &mainShadow;
    for (const ShadowedLight& entry : additionalShadows)
        if (entry.light == light)
            return &entry;
    return nullptr;
}

ForwardShaderRenderLoopScratch::ForwardShaderRenderLoopScratch(RenderLoopContext& loopContext,
                                                               const ShaderPassContext& sharedPassContext)
    : passContext(kMemTempJobAlloc), context(&loopContext)
{
    // The copy is taken when the scratch is built, so later changes to the shared pass context do
    // not reach the job.
    passContext.CopyFrom(sharedPassContext);
    loopContext.AddRef();
}

ForwardShaderRenderLoopScratch::~ForwardShaderRenderLoopScratch()
{
    if (context != nullptr)
        context->ReleaseWithLabel(kMemTempJobAlloc);
}

void ForwardShaderRenderLoopScratch::ReleaseScratch()
{
    if (context != nullptr)
    {
        context->ReleaseWithLabel(kMemTempJobAlloc);
        // Clearing the pointer keeps the destructor from giving the same reference back a second
        // time.
        context = nullptr;
    }
    ArgScratch::ReleaseScratch();
}

bool IsForwardPassAccepted(bool softVegetation, uint32_t passRequirements, int32_t lightMode, bool lightmapped,
                           bool rgbmVertexLightmaps, bool vertexLitMode, bool hasAdditionalLights)
{
    if (!IsPassAllowedByQuality(passRequirements, softVegetation))
        return false;
    // Among the three vertex modes exactly one fits an object: Vertex without a lightmap,
    // VertexLMRGBM with a lightmap where RGBM is usable, and VertexLM with a lightmap otherwise. A
    // shader can thus carry all three without being drawn three times.
    if (vertexLitMode)
    {
        switch (lightMode)
        {
        case kShaderLightModeAlways:
            return true;
        case kShaderLightModeVertex:
            return !lightmapped;
        case kShaderLightModeVertexLM:
            return lightmapped && !rgbmVertexLightmaps;
        case kShaderLightModeVertexLMRGBM:
            return lightmapped && rgbmVertexLightmaps;
        default:
            return false;
        }
    }
    switch (lightMode)
    {
    case kShaderLightModeAlways:
    case kShaderLightModeForwardBase:
        return true;
    case kShaderLightModeForwardAdd:
        // An add pass draws one additional light at a time, so without such lights it gets no
        // record.
        return hasAdditionalLights;
    default:
        return false;
    }
}

bool OpaqueRecordLess(const ForwardRecordOrder& order, const ForwardPassRecord& a, const ForwardPassRecord& b)
{
    const ForwardRecordPair p(order, a, b);
    int32_t c = CompareLayerAndQueue(p);
    if (c == 0)
        c = CompareFirstPass(p);
    // Coarse buckets come ahead of the state, so records within one bucket can still batch; exact
    // distances here would break up most batches. The exact distance only decides later, between
    // records of equal state and mesh subset, with the higher value first.
    if (c == 0 && order.distanceBuckets)
        c = CompareField(DistanceBucket(p.A.sortDistance), DistanceBucket(p.B.sortDistance));
    if (c == 0)
        c = CompareState(p);
    if (c == 0)
        c = CompareField(p.B.meshSubsetKey, p.A.meshSubsetKey);
    if (c == 0)
        c = CompareField(p.B.sortDistance, p.A.sortDistance);
    if (c == 0)
        c = CompareField(p.NB.secondarySortValue, p.NA.secondarySortValue);
    // The object index breaks the last ties, and two passes of one object already differ in pass
    // index. Two different records therefore never compare as equal, which RecordsInDrawOrder
    // needs in order to stand in for the sort.
    if (c == 0)
        c = CompareField(a.objectIndex, b.objectIndex);
    return c < 0;
}

bool TransparentRecordLess(const ForwardRecordOrder& order, const ForwardPassRecord& a, const ForwardPassRecord& b)
{
    const ForwardRecordPair p(order, a, b);
    int32_t c = CompareLayerAndQueue(p);
    // Blending depends on draw order, so the distance comes before every state field and the lower
    // value draws first. State only groups records that also agree in secondary value, material
    // index and first-pass flag.
    if (c == 0)
        c = CompareField(p.A.sortDistance, p.B.sortDistance);
    if (c == 0)
        c = CompareField(p.NA.secondarySortValue, p.NB.secondarySortValue);
    if (c == 0)
        c = CompareField(p.A.materialIndex, p.B.materialIndex);
    if (c == 0)
        c = CompareFirstPass(p);
    if (c == 0)
        c = CompareState(p);
    if (c == 0)
        c = CompareField(a.objectIndex, b.objectIndex);
    return c < 0;
}

uint32_t GetForwardRecordsPerJob(uint32_t recordCount, int32_t jobCount)
{
    const uint32_t jobs = static_cast<uint32_t>(std::max(1, jobCount));
    // Adding one keeps the result above zero and the number of jobs within the limit: 1000 records
    // for 4 jobs give 251 each, unless the minimum is larger. Small lists end up with fewer jobs.
    return std::max(kForwardMinRecordsPerJob, recordCount / jobs + 1);
}

void AssignExtraNodeCursors(const ForwardShaderRenderLoop& loop, ForwardShaderRenderLoopScratch* const* scratches,
                            int32_t scratchCount)
{
    if (scratchCount <= 0)
        return;
    const RenderLoopContext& context = *loop.context;
    const RenderNodeQueue& queue = *context.m_RenderNodeQueue;
    const uint32_t nodeCount = queue.GetNodeCount();
    uint32_t cursor = scratches[0]->extraNodeCursor;
    int32_t currentQueue = scratches[0]->lowQueue;
    int32_t next = 0;
    const uint32_t recordCount = static_cast<uint32_t>(loop.records.size());
    for (uint32_t r = 0; r < recordCount; ++r)
    {
        // A job gets the state from before its own first record and handles that record's queue
        // change itself. With a low queue of 0 and record queues 10, 10, 20, 20, a job starting at
        // record 2 gets queue 10 and one starting at record 3 gets 20.
        while (next < scratchCount && scratches[next]->firstRecord == r)
        {
            scratches[next]->extraNodeCursor = cursor;
            scratches[next]->currentQueue = currentQueue;
            ++next;
        }
        const int32_t objectQueue = loop.objects[loop.records[r].objectIndex].queue;
        // Records are ordered by sorting key before queue, so the queue can fall again along the
        // list. The cursor then stays where it is, because nodes already passed must not be drawn
        // twice.
        if (objectQueue <= currentQueue)
            continue;
        currentQueue = objectQueue;
        if (context.m_SkipQueueCallbackNodes)
            continue;
        while (cursor < nodeCount && queue.GetNode(cursor).layer <= currentQueue)
            ++cursor;
    }
}

void SetForwardDrawJobFunction(ForwardDrawJobFunc function)
{
    g_ForwardDrawJob = function != nullptr ? function : &ForwardDrawJob;
}

ForwardDrawJobFunc GetForwardDrawJobFunction()
{
    return g_ForwardDrawJob;
}

void RunForwardShaderRenderLoop(RenderLoopContext& context, dynamic_array<RenderObject>& objects,
                                CullResults& cullResults, bool opaque, bool leftovers, bool clearCamera)
{
    const ForwardLightingSource& lighting = GetForwardLightingSource();
    ShaderPassContext* passContext = GetSharedPassContext();
    GfxDevice* device = GetGfxDevice();
    Camera* camera = context.m_Camera;

    // 1. Set-up; the ambient colours may have changed since the last pass.
    lighting.SetupAmbientShaderValues();
    const QualitySettings* quality = GetQualitySettingsIfLoaded();
    const QualitySetting defaults;
    // Without loaded quality settings the level falls back to a default-constructed one, which has
    // to live as long as this reference.
    const QualitySetting& level = quality != nullptr ? quality->GetCurrent() : defaults;
    const GraphicsCaps& caps = GetGraphicsCaps();
    const bool vertexLitOnly = cullResults.renderingPath == kRenderingPathVertexLit;

    SharedRendererScene& scene = cullResults.GetOrCreateSharedRendererScene();
    auto* loop = KavelNew<ForwardShaderRenderLoop>(kMemTempJobAlloc, context, &scene);
    loop->lightmapData = lighting.AcquireLightmapData();
    // The loop works on copies, so the caller's list stays unchanged by the sub-shader choice. The
    // byte copy requires RenderObject to be trivially copyable.
    loop->objects.resize_uninitialized(objects.size());
    if (objects.size() != 0)
        std::memcpy(loop->objects.data(), objects.data(), objects.size() * sizeof(RenderObject));
    loop->lightDataOffsets.resize_uninitialized(objects.size());
    // At 168 bytes this reserves 21 words per object, enough for a block with three lights; 100
    // objects reserve 2100 words.
    loop->lightData.reserve(objects.size() * kLightDataBytesPerObject / sizeof(uint64_t));
    loop->lightSettings.pixelLightCount = vertexLitOnly ? 0 : level.pixelLightCount;
    TakeLightmapSnapshot(loop->lightSettings.lightmaps);
    loop->shadowProjection = level.shadowProjection;

    // Only opaque passes of a camera that is not vertex-lit gather shadow receivers, so other
    // passes end up without shadow entries and skip the shadow work.
    ForwardObjectPreparation prep{context,
                                  *loop,
                                  lighting,
                                  *context.m_RenderNodeQueue,
                                  passContext,
                                  vertexLitOnly,
                                  opaque && !vertexLitOnly && CanUseScreenSpaceShadows(lighting, camera),
                                  !vertexLitOnly,
                                  caps.maxTextureUnits >= 3 && caps.hasRGBMVertexLightmaps,
                                  level.softVegetation,
                                  vertexLitOnly ? 0.0f : level.shadowDistance};
    // The scene's pending work has to finish before light blocks are built from its lights.
    SyncFence(scene.fence);

    // 2. Per object. Each object's records are checked against the draw
    // order while its node is at hand.
    const ForwardRecordOrder order = {loop->objects.data(), context.m_RenderNodeQueue,
                                      opaque && !caps.hasHiddenSurfaceRemoval};
    // Once a record is out of order this stays false, and the remaining objects skip the check.
    bool inDrawOrder = true;
    dynamic_array<int32_t> accepted(kMemTempAlloc);
    LastLightBlock lastBlock;
    // Most objects draw one pass: the records need not grow from empty every call.
    loop->records.reserve(loop->objects.size());
    for (size_t i = 0; i < loop->objects.size(); ++i)
    {
        // The objects' nodes are far apart: each is asked for ahead.
        if (i + kPrefetchObjectNode < loop->objects.size())
            PrefetchBytes(&prep.queue.GetNode(loop->objects[i + kPrefetchObjectNode].nodeIndex), sizeof(RenderNode));
        const size_t firstRecord = loop->records.size();
        PrepareObject(prep, static_cast<int32_t>(i), accepted, lastBlock);
        inDrawOrder = inDrawOrder && RecordsInDrawOrder(loop->records, firstRecord, order, opaque);
    }

    // 4. Sorting runs while the shadows are prepared.
    JobFence none;
    // A list already in draw order leaves the fence empty, so the work depending on it need not
    // wait.
    JobFence sortFence =
        inDrawOrder ? none : ParallelSort(loop->records.data(), loop->records.size(), order, opaque, none);

    // 3. Shadow preparation.
    if (loop->mainShadow.light != nullptr && !PrepareShadowedLight(lighting, context, cullResults, loop->mainShadow))
    {
        // A main light that can get no shadow is released and its entry made empty again, so the
        // later steps see a null light and treat the call as having no main shadow.
        lighting.ReleaseShadowedLight(loop->mainShadow);
        loop->mainShadow = MakeShadowedLight(nullptr);
    }
    for (ShadowedLight& entry : loop->additionalShadows)
        PrepareShadowedLight(lighting, context, cullResults, entry);

    // 5. Drawing.
    ShaderPassContext fallbackPassContext(kMemTempAlloc);
    ShaderPassContext& shared = passContext != nullptr ? *passContext : fallbackPassContext;
    // Shadow maps are drawn before the camera's clear and its first event, because both need the
    // camera's target, which shadow rendering may have replaced.
    RenderShadowMaps(*loop, shared);
    Vector4f staticDecode, dynamicDecode;
    lighting.GetLightmapDecodeValues(staticDecode, dynamicDecode);
    SetLightmapDecodeValues(staticDecode, dynamicDecode, shared);
    // The view matrix is set again here since rendering a shadow map can leave the light's own
    // view on the device.
    if (device != nullptr)
        device->SetViewMatrix(context.m_WorldToCameraMatrix);
    if (clearCamera && camera != nullptr)
        camera->Clear();
    RunForwardCameraEvent(camera, opaque ? kCameraEventBeforeForwardOpaque : kCameraEventBeforeForwardTransparent,
                          loop->nodeQueue);

    const BuildSettings* build = GetBuildSettingsPtr();
    // Missing build settings count as batching enabled. Leftover passes and jobified rendering
    // turn it off in either case.
    if ((build == nullptr || build->enableDynamicBatching) && !leftovers && !shared.m_JobifiedRendering)
        loop->loopFlags |= kForwardLoopDynamicBatching;
    // This is read only after shadow preparation, which may have emptied the main entry.
    loop->mainShadowLight = loop->mainShadow.light;
    loop->spotCookie = lighting.GetSpotCookieBinding();
    loop->attenuation = lighting.GetAttenuationBinding();

    StartDrawJobs(*loop, shared, opaque, sortFence);

    if (device != nullptr)
        device->SetViewMatrix(context.m_WorldToCameraMatrix);
    RunForwardCameraEvent(camera, opaque ? kCameraEventAfterForwardOpaque : kCameraEventAfterForwardTransparent,
                          loop->nodeQueue);

    // 8. Release.
    ReleaseLoopShadows(*loop);
    // The device was given the loop's address for its draw jobs, so the last step of releasing it
    // goes through the device. Without one nothing else holds the loop, and it is released
    // directly.
    if (device != nullptr)
        device->ReleaseThreadSharedObject(loop);
    else
        loop->ReleaseWithLabel(kMemTempJobAlloc);
}
