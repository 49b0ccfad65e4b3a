/*
 * Draws one slice of the sorted records on a job. It walks the range in order, compares each
 * record's state key with the previous one, and either adds to the open batch or flushes it, sets
 * up lights, shadows and lightmaps, and applies the pass again. Additive records bypass the batch
 * and draw once per additional light. The runner remembers what it last sent, so skipping a value
 * is right only while that value goes through the same path. A flush has to come before any change
 * of pass state, because records still in the batch were added under the old one. A cursor over
 * the node queue weaves in nodes with their own draw callback as the records' queue rises.
 */
#include "Runtime/Camera/ForwardDrawJob.h"

#include "Runtime/Camera/BatchRenderer.h"
#include "Runtime/Camera/CullResults.h"
#include "Runtime/Camera/ForwardShaderRenderLoop.h"
#include "Runtime/Camera/LightCulling.h"
#include "Runtime/Camera/PerObjectPropertyCaches.h"
#include "Runtime/Camera/PerObjectRenderState.h"
#include "Runtime/Camera/RenderLoopContext.h"
#include "Runtime/Camera/RenderNodeQueue.h"
#include "Runtime/Camera/SHConstants.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Shaders/RuntimeShader.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderPassContext.h"
#include "Runtime/Shaders/ShaderTags.h"
#include "Runtime/Shaders/SharedMaterialData.h"

#include <cmath>
#include <cstring>

namespace
{
const SceneProbeSource g_NoSceneProbes;
// Null means that g_NoSceneProbes answers. The pointer is not owned here, so an installed source
// must outlive the jobs that read it.
const SceneProbeSource* g_SceneProbes = nullptr;

// Records ahead whose nodes, then whose material entries, are asked for.
constexpr uint32_t kPrefetchNode = 8;
// Smaller than the node distance because reading the materials pointer touches the node itself. At
// record 100 node 108 is requested and the materials of 104, whose node was requested four records
// earlier.
constexpr uint32_t kPrefetchMaterials = 4;

// Transform-type bit of a mirrored world matrix.
constexpr uint32_t kTransformOddNegativeScale = 1u << 2;

// A node that an extra-node provider added and that draws itself at its queue.
bool IsQueueCallbackNode(const RenderNode& node)
{
    // Callers rely on the null test, since DrawQueueCallbackNode calls through the pointer
    // unchecked.
    return node.nodeKind == 1 && node.drawCallback != nullptr;
}

void DrawQueueCallbackNode(const RenderNodeQueue& queue, uint32_t index, ShaderPassContext& passContext)
{
    // Such a node applies its own passes: it gets the pass context where a
    // renderer's node gets the applied pass's bindings, and no sub-mesh.
    queue.GetNode(index).drawCallback(queue, index, &passContext, -1);
}

bool FadesDiffer(float a, float b)
{
    // An absolute tolerance: 0.5 and 0.5000005 count as equal, 0.5 and 0.50001 do not.
    return std::fabs(a - b) > 1e-6f;
}

// The material's shader keeps this object out of batches.
bool BatchingDisabledFor(const SharedMaterialData& materialData, float lodFade)
{
    const Shadeform::RuntimeShader* runtime =
        materialData.shader != nullptr ? materialData.shader->GetRuntimeShader() : nullptr;
    // Without a runtime shader there is no batching mode to ask, so batching stays allowed.
    if (runtime == nullptr)
        return false;
    // The second mode depends on the object: a fade of 0.5 or -0.5 keeps it out of batches, a fade
    // of 0 lets it in.
    return runtime->m_BatchingMode == Shadeform::kShaderBatchingDisabled ||
           (runtime->m_BatchingMode == Shadeform::kShaderBatchingDisabledForLodFading && lodFade != 0.0f);
}

bool CastsShadows(const ActiveLight& light)
{
    return light.shadowType != kShadowTypeNone;
}

// Lives on the stack for one slice. The loop is only read here; progress that must outlast a
// method, such as the current queue and the node cursor, goes into the scratch.
class ForwardDrawJobRunner
{
public:
    ForwardDrawJobRunner(ForwardShaderRenderLoopScratch& scratch, const ForwardShaderRenderLoop& loop);
    void Run();

private:
    void PrefetchRecord(uint32_t index, bool materials) const;
    void ChangeQueue(int32_t queue);
    void DrawRecord(const ForwardPassRecord& record);
    ForwardStateKey MakeKey(const ForwardPassRecord& record, const RenderObject& object, const RenderNode& node) const;
    void SetPerObjectValues(int32_t lightMode, const ForwardLightBlock& block, const RenderNode& node);
    void DrawAdditionalLights(const ForwardStateKey& key, const ForwardPassRecord& record, const RenderObject& object);
    void SetupPassLights(int32_t lightMode, const ForwardStateKey& key);
    void DrawTrailingQueueCallbackNodes();

    ForwardShaderRenderLoopScratch& m_Scratch;
    const ForwardShaderRenderLoop& m_Loop;
    const RenderNodeQueue& m_Queue;
    ShaderPassContext& m_PassContext;
    GfxDevice& m_Device;
    const ForwardLightingSource& m_Lighting;
    BatchRenderer m_Batch;
    LightmapScaleOffsetCache m_LightmapCache;
    LODFadeCache m_LODFadeCache;
    ReflectionProbeCache m_ReflectionCache;
    ProxyVolumeCache m_ProxyCache;
    SHConstantState m_SH;
    ReflectionProbeBlock m_DefaultProbes;
    dynamic_array<ProxyVolumeData> m_NoProxyVolumes{kMemTempJobAlloc};
    ForwardShadowState m_Shadows;
    ForwardStateKey m_PreviousKey; // no light block: differs from every key
    // Makes the record after an additive one apply its pass again, because the additive draws put
    // their own passes and shadow state in place.
    bool m_PreviousWasAdditive = false;
    // What the last sent values are known to be, so that records which
    // would send the same again skip building them.
    bool m_SHSentZero = true;          // Init sends zero coefficients
    // Starts false because the defaults may come from the scene and then differ from the empty
    // block, so the first node that takes them must still send them.
    bool m_ProbesSentDefaults = false; // Init sends the empty block
    // The scissor as the job found it, put back after each non-directional additional light and at
    // the end of the slice.
    bool m_SavedScissorEnabled;
    RectInt m_SavedScissor;
};

// Members initialize in declaration order, so m_Queue and m_Device must stay declared above the
// batch and the saved scissor, whose initializers read them.
ForwardDrawJobRunner::ForwardDrawJobRunner(ForwardShaderRenderLoopScratch& scratch, const ForwardShaderRenderLoop& loop)
    : m_Scratch(scratch), m_Loop(loop), m_Queue(*scratch.context->m_RenderNodeQueue),
      m_PassContext(scratch.passContext), m_Device(*scratch.device), m_Lighting(GetForwardLightingSource()),
      m_Batch(m_Queue, (loop.loopFlags & kForwardLoopDynamicBatching) != 0), m_Shadows{&scratch.passContext, &loop,
                                                                                       false},
      m_SavedScissorEnabled(m_Device.IsScissorEnabled()), m_SavedScissor(m_Device.GetScissorRect())
{
    m_LightmapCache.Init(m_Batch);
    m_LODFadeCache.Init(m_Batch);
    m_ReflectionCache.Init(m_Batch);
    m_ProxyCache.Init(m_Batch);
    m_SH.Init(m_Batch, &scratch);
    // A loop without a scene has no probe data: every object takes the empty block.
    if (loop.sharedScene != nullptr)
        GetSceneProbeSource().GetDefaultReflectionProbes(*loop.sharedScene, m_DefaultProbes);
    else
        GetLightingSceneSource().GetEmptyReflectionProbeBlock(m_DefaultProbes);
}

// The nodes of records ahead and, once a node is in, its material entries:
// consecutive records' nodes are far apart and their entries elsewhere still.
// Inlined: on its own, the compiler finds that it only reads memory and drops
// the call, prefetches and all.
__attribute__((always_inline)) inline void ForwardDrawJobRunner::PrefetchRecord(uint32_t index, bool materials) const
{
    // Near the end of the slice the look-ahead passes its last record, and the index may then lie
    // beyond the record array.
    if (index >= m_Scratch.endRecord)
        return;
    const RenderNode& node = m_Queue.GetNode(m_Loop.objects[m_Loop.records[index].objectIndex].nodeIndex);
    if (!materials)
        PrefetchBytes(&node, sizeof(RenderNode));
    else if (node.materials != nullptr)
        __builtin_prefetch(node.materials);
}

void ForwardDrawJobRunner::Run()
{
    for (uint32_t i = m_Scratch.firstRecord; i < m_Scratch.endRecord; ++i)
    {
        PrefetchRecord(i + kPrefetchNode, false);
        PrefetchRecord(i + kPrefetchMaterials, true);
        DrawRecord(m_Loop.records[i]);
    }
    // The last batch is still open after the loop. It must go out before the shadow keywords are
    // cleared, or it would be drawn after its own shadow state is gone.
    m_Batch.Flush();
    ClearLightShadows(m_Shadows);
    RestoreLightScissor(m_SavedScissorEnabled, m_SavedScissor, m_Device);
    // Only the last slice draws the remaining callback nodes; otherwise several slices would each
    // draw the same tail.
    if (m_Scratch.lastJob && !m_Scratch.context->m_SkipQueueCallbackNodes)
        DrawTrailingQueueCallbackNodes();
}

// Called before the first record of a higher queue is drawn, so callback nodes at that same queue
// come before its records.
void ForwardDrawJobRunner::ChangeQueue(int32_t queue)
{
    // Records of the lower queue have to reach the device before the callbacks draw.
    m_Batch.Flush();
    m_Scratch.currentQueue = queue;
    if (m_Scratch.context->m_SkipQueueCallbackNodes)
        return;
    const uint32_t count = m_Queue.GetNodeCount();
    // A reference, so the position survives in the scratch and no node is visited twice. The walk
    // stops at the first node above the queue; whatever lies behind it waits for a later call.
    uint32_t& cursor = m_Scratch.extraNodeCursor;
    for (; cursor < count && m_Queue.GetNode(cursor).layer <= queue; ++cursor)
    {
        // Nodes below the call's range are the opaque call's, which drew them.
        const RenderNode& node = m_Queue.GetNode(cursor);
        // With a low queue of 2501, moving to queue 3000 passes over a callback node at 2450,
        // draws those at 2600 and 3000, and stops at 3001.
        if (node.layer >= m_Scratch.lowQueue && IsQueueCallbackNode(node))
            DrawQueueCallbackNode(m_Queue, cursor, m_PassContext);
    }
}

// Gathers what decides whether the applied pass can be kept. The key holds pointers into the loop
// and the node's materials, so it is valid only while those live.
ForwardStateKey ForwardDrawJobRunner::MakeKey(const ForwardPassRecord& record, const RenderObject& object,
                                              const RenderNode& node) const
{
    ForwardStateKey key;
    key.materialData = node.materials[object.materialIndex].sharedMaterialData;
    key.shader = object.shader;
    key.pass = record.pass;
    // The culling volume is asked last, only when the loop draws shadows and the node receives
    // them.
    const bool receivesShadows = (m_Loop.loopFlags & kForwardLoopDrawsShadows) != 0 &&
                                 (node.flags & kReceiveShadowsFlag) != 0 &&
                                 m_Lighting.IsInShadowCullingVolume(*m_Scratch.context, node.worldAABB);
    // A fade of -0.25 sets both fade bits, 0.25 only the first, and 0 neither. The amount itself
    // is not in the key; it goes through the LOD fade cache for each record.
    key.stateBits = (static_cast<uint32_t>(object.subShaderIndex) & ForwardStateKey::kSubShaderMask) |
                    ((node.transformType & kTransformOddNegativeScale) != 0 ? ForwardStateKey::kMirrored : 0u) |
                    (node.lodFade != 0.0f ? ForwardStateKey::kLODFading : 0u) |
                    (node.lodFade < 0.0f ? ForwardStateKey::kLODFadeNegative : 0u) |
                    (receivesShadows ? ForwardStateKey::kReceivesShadows : 0u);
    // Static index 3 and dynamic index 1 give 0x00010003, which GetLightmapIndices splits again.
    // The static index must fit in 16 bits or it would spill into the dynamic one.
    key.lightmapIndices =
        static_cast<uint32_t>(node.lightmapIndex) | (static_cast<uint32_t>(node.dynamicLightmapIndex) << 16);
    key.lightBlock = &m_Loop.GetLightBlock(record.objectIndex);
    return key;
}

void ForwardDrawJobRunner::DrawRecord(const ForwardPassRecord& record)
{
    const RenderObject& object = m_Loop.objects[record.objectIndex];
    const RenderNode& node = m_Queue.GetNode(object.nodeIndex);
    // Only a rise counts: a record at or below the current queue draws without moving the node
    // cursor.
    if (object.queue > m_Scratch.currentQueue)
        ChangeQueue(object.queue);

    const ForwardStateKey key = MakeKey(record, object, node);
    const int32_t lightMode = record.GetLightMode();
    const bool additive = lightMode == kShaderLightModeForwardAdd;
    // Additive records count as changed even with an equal key, since each of their lights needs
    // its own setup. The properties hash is compared with the open batch because it is not part of
    // the key.
    const bool stateChanged = m_PreviousWasAdditive || additive || ForwardStateKeysDiffer(key, m_PreviousKey) ||
                              node.propertiesHash != m_Batch.GetBatchKey();
    if (stateChanged)
    {
        // Comes before the keywords and the transform sign change, which belong to the new record
        // and not to those in the batch.
        m_Batch.Flush();
        m_PreviousKey = key;
        const bool fading = (key.stateBits & ForwardStateKey::kLODFading) != 0;
        const bool negative = (key.stateBits & ForwardStateKey::kLODFadeNegative) != 0;
        SetLODFadeKeywords(m_PassContext, !fading ? 0 : (negative ? -1 : 1));
        SetWorldTransformSign(m_Device, (key.stateBits & ForwardStateKey::kMirrored) != 0);
        m_PreviousWasAdditive = additive;
    }
    else if (BatchingDisabledFor(*key.materialData, node.lodFade))
    {
        // The applied pass still fits, so only the batch ends here: three equal records of such a
        // shader make three batches under one applied pass.
        m_Batch.Flush();
        m_PreviousWasAdditive = false;
    }

    // Runs for unchanged state too, because harmonics, probes and the fade amount can differ
    // between records whose keys match.
    SetPerObjectValues(lightMode, *key.lightBlock, node);
    if (additive)
    {
        // Returns before Add, so an additive record leaves nothing in the batch for a later flush.
        DrawAdditionalLights(key, record, object);
        return;
    }
    if (stateChanged)
    {
        // Lights, shadow keywords and lightmap state go into the pass context first, because
        // ApplyShaderPass works from that same context.
        SetupPassLights(lightMode, key);
        static const LightmapSettingsData kNoLightmaps = {};
        ApplyLightmapState(m_Loop.lightmapData != nullptr ? *m_Loop.lightmapData : kNoLightmaps,
                           key.GetLightmapIndices(), m_PassContext, m_Batch.GetBuiltinValues());
        m_Batch.ApplyShaderPass(m_PassContext, *key.materialData, *key.shader, const_cast<Shadeform::Pass&>(*key.pass),
                                record.GetPassIndex(), node.drawFlags, (record.passFlags & kForwardPassMultiple) != 0,
                                m_Loop.grabState);
    }
    m_Batch.Add({object.nodeIndex, object.subsetIndex});
}

void ForwardDrawJobRunner::SetPerObjectValues(int32_t lightMode, const ForwardLightBlock& block, const RenderNode& node)
{
    m_LightmapCache.Update(node);
    m_LODFadeCache.Update(node.lodFade);

    SphericalHarmonicsL2 sh;
    // Only base passes carry harmonics; the other modes get zeros, sent once. For the modes base,
    // add, add, base the uploads are the block, zeros, nothing, the block.
    if (lightMode == kShaderLightModeForwardBase)
    {
        std::memcpy(sh.sh, block.sh, sizeof sh.sh);
        m_SH.Upload(sh);
        m_SHSentZero = false;
    }
    else if (!m_SHSentZero)
    {
        sh.SetZero();
        m_SH.Upload(sh);
        m_SHSentZero = true;
    }

    const SharedRendererScene* scene = m_Loop.sharedScene;
    if ((m_Loop.lightSettings.lightmaps.flags & kSnapshotHasLightProbes) != 0 && scene != nullptr)
    {
        const dynamic_array<ProxyVolumeData>* volumes = GetSceneProbeSource().GetProxyVolumes(*scene);
        // A source without volumes is replaced by an empty array, so the cache can take a
        // reference in either case.
        m_ProxyCache.Update(volumes != nullptr ? *volumes : m_NoProxyVolumes, node.lightProbeProxyVolumeIndex);
    }

    // Without reflection-probe usage the node takes the defaults.
    if (scene == nullptr || GetReflectionProbeUsage(node.flags) == 0)
    {
        // Consecutive nodes on the defaults send them once; a blended block in between makes them
        // go out again.
        if (!m_ProbesSentDefaults)
            m_ReflectionCache.Update(m_DefaultProbes);
        m_ProbesSentDefaults = true;
        // Leaves the method early, so a per-object value added below this point would not reach
        // nodes on the defaults.
        return;
    }
    // Starts as a copy of the defaults, so a source that fills only part of the block leaves valid
    // entries in the rest.
    ReflectionProbeBlock probes = m_DefaultProbes;
    GetReflectionProbeData(*scene, node, m_DefaultProbes, probes);
    m_ReflectionCache.Update(probes);
    m_ProbesSentDefaults = false;
}

// Each light gets its own setup, scissor, shadow state and draw, in that order. A block without
// additional lights draws nothing.
void ForwardDrawJobRunner::DrawAdditionalLights(const ForwardStateKey& key, const ForwardPassRecord& record,
                                                const RenderObject& object)
{
    const ForwardLightBlock& block = *key.lightBlock;
    const bool receivesShadows = (key.stateBits & ForwardStateKey::kReceivesShadows) != 0;
    const int32_t count = block.additionalLightCount;
    for (int32_t i = 0; i < count; ++i)
    {
        const ActiveLight& light = *block.GetAdditionalLights()[i];
        // Only the last light fades: three lights are drawn with 1, 1 and the block's fade.
        const float fade = i == count - 1 ? block.lastAdditionalLightFade : 1.0f;
        m_Lighting.SetupForwardAddLight(fade, light, m_PassContext, m_Batch.GetBuiltinValues(), m_Loop.spotCookie,
                                        m_Loop.attenuation);
        const bool directional = light.lightType == kLightDirectional;
        if (!directional)
            m_Lighting.SetLightScissor(light, 0, m_Scratch.context->m_RenderRectangle, m_Device);

        // Stays null when the object receives no shadows or the light casts none, which saves the
        // lookup.
        const ShadowedLight* entry =
            receivesShadows && CastsShadows(light) ? m_Loop.FindShadowedLight(&light) : nullptr;
        // The other branch is needed as well: without it a light without a shadow map would be
        // drawn with the previous light's shadow keywords.
        if (entry != nullptr && entry->HasShadowMap())
            ApplyLightShadows(m_Shadows, light, *entry, directional);
        else
            ClearLightShadows(m_Shadows);

        m_Batch.RenderSingleWithPass(m_PassContext, *key.materialData, *key.shader,
                                     const_cast<Shadeform::Pass&>(*key.pass), record.GetPassIndex(), m_Loop.grabState,
                                     object.nodeIndex, object.subsetIndex, false);
        // Must mirror the condition that set the scissor, or a following directional light would
        // be clipped to this light's rectangle.
        if (!directional)
            RestoreLightScissor(m_SavedScissorEnabled, m_SavedScissor, m_Device);
    }
}

// Runs only after a state change, with the batch already flushed. What it reads from the key and
// block therefore has to be covered by ForwardStateKeysDiffer, or records with different lights
// would share one setup.
void ForwardDrawJobRunner::SetupPassLights(int32_t lightMode, const ForwardStateKey& key)
{
    const ForwardLightBlock& block = *key.lightBlock;
    switch (lightMode)
    {
    case kShaderLightModeVertex:
    case kShaderLightModeVertexLM:
    case kShaderLightModeVertexLMRGBM:
    {
        // Replaces the world matrix an earlier draw may have left, so no object's transform is in
        // effect while the vertex lights are set up.
        Matrix4x4f identity;
        m_Device.SetWorldMatrix(identity.SetIdentity());
        m_Lighting.SetupVertexLights(block.vertexLightCount, block.GetVertexLights(), m_PassContext,
                                     m_Batch.GetBuiltinValues());
        break;
    }
    case kShaderLightModeForwardBase:
    {
        m_Lighting.SetupForwardBaseLights(block, m_PassContext, m_Batch.GetBuiltinValues(), m_Loop.spotCookie,
                                          m_Loop.attenuation);
        const bool receivesShadows = (key.stateBits & ForwardStateKey::kReceivesShadows) != 0;
        const ActiveLight* main = block.mainLight;
        // The null test keeps a block without a main light from matching a loop without a main
        // shadow light, which would dereference null below.
        if (receivesShadows && m_Loop.mainShadowLight != nullptr && main == m_Loop.mainShadowLight)
        {
            ApplyLightShadows(m_Shadows, *main, m_Loop.mainShadow, true);
            break;
        }
        const ShadowedLight* entry = nullptr;
        // Any other main light is looked up among the additional shadows. The search does not stop
        // at a hit, so the last matching entry with a shadow map is used.
        if (receivesShadows && main != nullptr && CastsShadows(*main))
            for (const ShadowedLight& candidate : m_Loop.additionalShadows)
                if (candidate.light == main && candidate.HasShadowMap())
                    entry = &candidate;
        if (entry != nullptr)
            ApplyLightShadows(m_Shadows, *main, *entry, main->lightType == kLightDirectional);
        else
            ClearLightShadows(m_Shadows);
        break;
    }
    case kShaderLightModeAlways:
        // A count of zero gives these passes an empty light list in place of an earlier pass's
        // lights.
        m_Lighting.SetupVertexLights(0, nullptr, m_PassContext, m_Batch.GetBuiltinValues());
        break;
    default:
        break;
    }
}

void ForwardDrawJobRunner::DrawTrailingQueueCallbackNodes()
{
    const uint32_t count = m_Queue.GetNodeCount();
    uint32_t cursor = m_Scratch.extraNodeCursor;
    // The cursor can still stand below the range, for example when no record has moved it.
    while (cursor < count && m_Queue.GetNode(cursor).layer < m_Scratch.lowQueue)
        ++cursor;
    // The upper bound is exclusive and the lower one inclusive: with a high queue of 2501 a node
    // at 2500 is drawn here and one at 2501 is left.
    for (; cursor < count && m_Queue.GetNode(cursor).layer < m_Scratch.highQueue; ++cursor)
        if (IsQueueCallbackNode(m_Queue.GetNode(cursor)))
            DrawQueueCallbackNode(m_Queue, cursor, m_PassContext);
    m_Scratch.extraNodeCursor = cursor;
}
} // namespace

LightmapIndices ForwardStateKey::GetLightmapIndices() const
{
    return {static_cast<uint16_t>(lightmapIndices & 0xFFFFu), static_cast<uint16_t>(lightmapIndices >> 16)};
}

bool ForwardStateKeysDiffer(const ForwardStateKey& a, const ForwardStateKey& b)
{
    // A null block counts as different even between two default keys. This makes the first record
    // of every slice apply its pass, as the runner's previous key starts without one.
    if (a.materialData != b.materialData || a.shader != b.shader || a.pass != b.pass || a.stateBits != b.stateBits ||
        a.lightmapIndices != b.lightmapIndices || a.lightBlock == nullptr || b.lightBlock == nullptr)
        return true;
    // Objects with the same lights often share one block.
    if (a.lightBlock == b.lightBlock)
        return false;
    const ForwardLightBlock& x = *a.lightBlock;
    const ForwardLightBlock& y = *b.lightBlock;
    if (x.mainLight != y.mainLight || x.additionalLightCount != y.additionalLightCount ||
        x.vertexLightCount != y.vertexLightCount)
        return true;
    // The counts are equal by now, so one index is valid for both blocks. Lights compare by
    // address and position: the same lights in another order count as different.
    const int32_t lights = x.additionalLightCount + x.vertexLightCount;
    for (int32_t i = 0; i < lights; ++i)
        if (x.GetLights()[i] != y.GetLights()[i])
            return true;
    // Harmonics can be left out of the comparison because SetPerObjectValues uploads them for each
    // base record.
    return FadesDiffer(x.lastAdditionalLightFade, y.lastAdditionalLightFade) ||
           FadesDiffer(x.lastVertexLightFade, y.lastVertexLightFade);
}

void ApplyLightShadows(ForwardShadowState& state, const ActiveLight& light, const ShadowedLight& shadowedLight,
                       bool directional)
{
    const ForwardShaderRenderLoop& loop = *state.loop;
    GetForwardLightingSource().SetShadowProperties(shadowedLight, loop.shadowDistanceNear, loop.shadowDistanceFar,
                                                   *state.passContext);
    SelectShadowKeywords(*state.passContext, light.lightType, light.shadowType, loop.shadowProjection, directional,
                         (loop.loopFlags & kForwardLoopSoftShadows) != 0);
    // Without this mark ClearLightShadows would return early and leave the keywords in the context
    // for later passes.
    state.shadowKeywordsSet = true;
}

void ClearLightShadows(ForwardShadowState& state)
{
    if (!state.shadowKeywordsSet)
        return;
    ClearShadowKeywords(*state.passContext);
    state.shadowKeywordsSet = false;
}

void SceneProbeSource::GetDefaultReflectionProbes(const SharedRendererScene&, ReflectionProbeBlock& out) const
{
    GetLightingSceneSource().GetEmptyReflectionProbeBlock(out);
}

void SceneProbeSource::BlendReflectionProbes(const SharedRendererScene&, const RenderNode&,
                                             const ReflectionProbeBlock& defaults, ReflectionProbeBlock& out) const
{
    // The node is ignored, so with the base source a node that uses probes gets the same block as
    // one that does not.
    out = defaults;
}

const dynamic_array<ProxyVolumeData>* SceneProbeSource::GetProxyVolumes(const SharedRendererScene& scene) const
{
    // Points into the scene itself, so the result is valid only as long as the scene.
    return &scene.proxyVolumes;
}

void SetSceneProbeSource(const SceneProbeSource* source)
{
    // Null brings the base source back.
    g_SceneProbes = source;
}

const SceneProbeSource& GetSceneProbeSource()
{
    return g_SceneProbes != nullptr ? *g_SceneProbes : g_NoSceneProbes;
}

void GetReflectionProbeData(const SharedRendererScene& scene, const RenderNode& node,
                            const ReflectionProbeBlock& defaults, ReflectionProbeBlock& out)
{
    // The output is handed to the source only for nodes that use probes, so an override need not
    // test the usage itself.
    if (GetReflectionProbeUsage(node.flags) != 0)
        GetSceneProbeSource().BlendReflectionProbes(scene, node, defaults, out);
    else
        out = defaults;
}

void ForwardDrawJob(GfxDeviceAsyncCommand::ArgScratch* scratch, const GfxDeviceAsyncCommand::Arg* loop)
{
    // The casts are unchecked, so the device must pass back exactly these two types. A new runner
    // per slice means no remembered state crosses slices: each one starts by applying its own
    // pass.
    ForwardDrawJobRunner runner(static_cast<ForwardShaderRenderLoopScratch&>(*scratch),
                                static_cast<const ForwardShaderRenderLoop&>(*loop));
    runner.Run();
}
