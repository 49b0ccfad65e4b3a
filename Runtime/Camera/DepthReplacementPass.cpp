/*
 * Draws a camera's nodes either with a replacement shader or as depth through their shadow-caster
 * passes. An entry function allocates a pass object, fills it with one record per drawable
 * material slot, taken from the whole node queue or from a list of objects, and hands it to
 * ExecutePass. That starts the sort, cuts the records into slices and gives the device one scratch
 * per slice, whose draw function walks its own range. The pass holds a reference on the owner of
 * the node queue, because the records keep only node indices and the slices look the nodes up
 * again while drawing. InstallDepthReplacementPasses makes the list variants reachable from the
 * render loop's function table.
 */
#include "Runtime/Camera/DepthReplacementPass.h"

#include "Runtime/Assets/BuildSettings.h"
#include "Runtime/Camera/BatchRenderer.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/ForwardLighting.h"
#include "Runtime/Camera/LightCulling.h"
#include "Runtime/Camera/PerObjectPropertyCaches.h"
#include "Runtime/Camera/PerObjectRenderState.h"
#include "Runtime/Camera/RenderLoop.h"
#include "Runtime/Camera/RenderLoopContext.h"
#include "Runtime/Camera/RenderNodeQueue.h"
#include "Runtime/Core/Jobs/JobSystem.h"
#include "Runtime/Core/Memory/MemoryMacros.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/Objects/QualitySettings.h"
#include "Runtime/Shaders/RuntimeShader.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderTags.h"
#include "Runtime/Shaders/SharedMaterialData.h"

#include <algorithm>

namespace
{
// Scratch pointers kept on the stack: below 2000 bytes.
constexpr int32_t kStackScratches = 2000 / sizeof(void*) - 1;
// Bits of the depth pass's state key above the pass index.
constexpr uint32_t kDepthKeyPassMask = 0x7FFFu;
// The flags start just above the 15 bits of the pass index, so a pass index and a flag cannot
// overlap. Caster pass 3 of a mirrored node with a fade of -0.5 gives 3 + 0x8000 + 0x10000 +
// 0x20000 = 0x38003.
constexpr uint32_t kDepthKeyMirrored = 1u << 15;
constexpr uint32_t kDepthKeyFading = 1u << 16;
// Set only together with kDepthKeyFading; a fade of 0 sets neither bit.
constexpr uint32_t kDepthKeyFadeNegative = 1u << 17;
// The sub-shader field of a record's sort key.
constexpr int32_t kSortKeySubShaderShift = 59;

// Applies just the third row of the matrix to the centre of the world bounds, which gives the
// view-space z without transforming the whole point. With a third row of (0, 0, 1, 5) and a centre
// at z = 2 the result is 7. The sign follows the matrix; no absolute value is taken.
float ViewDepth(const RenderNode& node, const Matrix4x4f& worldToCamera)
{
    const Vector3f& c = node.worldAABB.m_Center;
    return worldToCamera.Get(2, 0) * c.x + worldToCamera.Get(2, 1) * c.y + worldToCamera.Get(2, 2) * c.z +
           worldToCamera.Get(2, 3);
}

// Missing build settings count as batching enabled. Jobified rendering turns it off whatever the
// settings say.
bool AllowDynamicBatching(const ShaderPassContext& passContext)
{
    const BuildSettings* build = GetBuildSettingsPtr();
    return (build == nullptr || build->enableDynamicBatching) && !passContext.m_JobifiedRendering;
}

// The sub-shader of a slot as the replacement selection picks it, or -1.
// A list object drawn with the selection's shader brings the one the
// camera's cull chose with it.
int32_t ChooseSubShader(const SharedMaterialData& data, const ReplacementShaderTag& selection, int32_t chosen)
{
    // An index of 0 or more wins without a lookup; -1 asks for the selection by tag, where the
    // material's own tag overrides take part.
    if (chosen >= 0)
        return chosen;
    return GetReplacementSubShaderIndex(*data.shader, selection.shader, selection.tag, data.tagOverrides.data(),
                                        static_cast<int32_t>(data.tagOverrides.size()));
}

// The slot's material data when it can be drawn at all.
const SharedMaterialData* SlotMaterial(const RenderNode& node, int32_t slot)
{
    // List objects bring their own slot number, so it is checked against the node here before it
    // indexes the materials.
    if (node.materials == nullptr || slot < 0 || slot >= node.materialCount)
        return nullptr;
    const SharedMaterialData* data = node.materials[slot].sharedMaterialData;
    return data != nullptr && data->shader != nullptr && data->shader->GetRuntimeShader() != nullptr ? data : nullptr;
}

// Fills the fields both record kinds share for a drawable slot: false when
// the slot has no drawable material, is above the opaque queues where only
// opaque slots count, or its shader has no sub-shader for the selection.
bool FillRecord(const RenderNode& node, uint32_t nodeIndex, int32_t slot, const ReplacementShaderTag& selection,
                float depth, int32_t chosen, bool opaqueOnly, RenderPassRecord& record)
{
    const SharedMaterialData* data = SlotMaterial(node, slot);
    if (data == nullptr)
        return false;
    // A negative custom queue means the material sets none and the shader's queue counts. A custom
    // queue of 0 is a real value and replaces the shader's.
    const int32_t customQueue = node.materials[slot].customRenderQueue;
    const int32_t queue = customQueue >= 0 ? customQueue : data->shader->GetRuntimeShader()->m_Queue;
    if (opaqueOnly && queue > kLastOpaqueRenderQueue)
        return false;
    // The index belongs to the shader picked on the next line: the replacement when there is one,
    // else the material's own. It is therefore checked against that shader's sub-shader count,
    // which also covers an index brought along by a list object.
    const int32_t subShader = ChooseSubShader(*data, selection, chosen);
    Shader* shader = selection.shader != nullptr ? selection.shader : data->shader;
    const Shadeform::RuntimeShader* runtime = shader->GetRuntimeShader();
    if (subShader < 0 || runtime == nullptr || subShader >= runtime->GetSubShaderCount())
        return false;
    // The key is built while subShader is still at hand. DrawDepthPassSlice reads the sub-shader
    // back from the bits at 59 and above, so the layout of MakeRenderRecordSortKey and
    // kSortKeySubShaderShift have to change together.
    record.sortKey = MakeRenderRecordSortKey(slot, node.meshSortID, data->ownerInstanceID, depth,
                                             static_cast<uint32_t>(node.staticBatchID), subShader);
    record.nodeIndex = static_cast<int32_t>(nodeIndex);
    record.subShaderIndex = subShader;
    record.shader = shader;
    record.materialIndex = slot;
    record.lodFade = node.lodFade;
    return true;
}

// Passes false for opaqueOnly, so slots in the transparent queues are recorded too, unlike in
// AddDepthRecord.
void AddReplacementRecord(ReplacementPass& pass, uint32_t nodeIndex, int32_t slot, const ReplacementShaderTag& selection,
                          float depth, int32_t chosen)
{
    const RenderNode& node = pass.queue->GetNode(nodeIndex);
    ReplacementPassRecord record = MakeReplacementPassRecord();
    if (!FillRecord(node, nodeIndex, slot, selection, depth, chosen, false, record))
        return;
    record.sortingKey = node.sortingKey;
    record.secondarySort = node.secondarySortValue;
    pass.records.push_back(record);
}

// Leaves out slots above the opaque queues and shaders whose sub-shader has no shadow-caster pass,
// since that pass is what writes the depth.
void AddDepthRecord(DepthPass& pass, uint32_t nodeIndex, int32_t slot, const ReplacementShaderTag& selection,
                    float depth, int32_t chosen)
{
    const RenderNode& node = pass.queue->GetNode(nodeIndex);
    DepthPassRecord record{};
    if (!FillRecord(node, nodeIndex, slot, selection, depth, chosen, true, record))
        return;
    // Depth records keep the shadow-caster pass in place of the sub-shader.
    int32_t casterPass = 0;
    if (record.shader->GetShadowCasterPassFor(record.subShaderIndex, casterPass) == nullptr)
        return;
    // Has to come after FillRecord, which has already put the real sub-shader into the sort key.
    // From here on subShaderIndex is a pass index and must not be used to fetch a sub-shader.
    record.subShaderIndex = casterPass;
    pass.records.push_back(record);
}

// Every slot of every node with materials; depth passes leave out nodes
// whose shadow-casting mode is 3.
template <class Pass, class Add>
void AddAllNodes(Pass& pass, const ReplacementShaderTag& selection, bool skipShadowsOnly, Add add)
{
    const RenderNodeQueue& queue = *pass.queue;
    const uint32_t count = queue.GetNodeCount();
    // A starting size of one record per node; nodes with several material slots make the array
    // grow beyond it.
    pass.records.reserve(count);
    for (uint32_t i = 0; i < count; ++i)
    {
        const RenderNode& node = queue.GetNode(i);
        if (node.materialCount <= 0 || (skipShadowsOnly && GetShadowCastingMode(node.flags) == 3))
            continue;
        // Worked out once per node, so all its slots get the same depth.
        const float depth = ViewDepth(node, pass.worldToCamera);
        for (int32_t slot = 0; slot < node.materialCount; ++slot)
            add(pass, i, slot, selection, depth, -1);
    }
}

// Takes records from the given objects instead of the whole queue. The depth is the object's
// stored sortDistance, not a fresh ViewDepth.
template <class Pass, class Add>
void AddListObjects(Pass& pass, const dynamic_array<RenderObject>& objects, const ReplacementShaderTag& selection,
                    Add add)
{
    const RenderNodeQueue& queue = *pass.queue;
    pass.records.reserve(objects.size());
    for (const RenderObject& object : objects)
    {
        // The add functions fetch the node without checking the index, so an index past the end of
        // the queue has to be dropped here.
        if (object.nodeIndex >= queue.GetNodeCount() || queue.GetNode(object.nodeIndex).materialCount <= 0)
            continue;
        // A sub-shader index has a meaning only within its own shader. An object with sub-shader 2
        // of the selection's shader keeps 2; one that carries another shader passes -1 and is
        // looked up again.
        const bool chosen = selection.shader != nullptr && object.shader == selection.shader;
        add(pass, object.nodeIndex, object.materialIndex, selection, object.sortDistance,
            chosen ? object.subShaderIndex : -1);
    }
}

// Sorts, splits into slices and hands them to the device; drops the
// entry's reference on the pass.
template <class Pass>
void ExecutePass(Pass& pass, GfxDeviceAsyncCommandFunc draw, ShaderPassContext& passContext)
{
    JobFence none;
    // The sort may still be running when this returns. Up to the fence the code below uses the
    // number of records, which sorting leaves alone, but not their contents or order.
    pass.sortFence = ParallelSort(pass.records.data(), pass.records.size(), none);

    const int32_t recordCount = static_cast<int32_t>(pass.records.size());
    const int32_t sliceCount =
        GetDepthOrReplacementSliceCount(recordCount, passContext.m_JobifiedRendering, GetJobWorkerCount());
    // The slice count is at least 1, also for a pass without records, so this never divides by
    // zero; an empty pass sends one slice of zero records.
    const int32_t perSlice = recordCount / sliceCount;

    GfxDeviceAsyncCommand::ArgScratch* stackScratches[kStackScratches];
    dynamic_array<GfxDeviceAsyncCommand::ArgScratch*> heapScratches(kMemTempAlloc);
    GfxDeviceAsyncCommand::ArgScratch** scratches = stackScratches;
    // With 8-byte pointers the stack array holds 2000 / 8 - 1 = 249 entries, so the temporary heap
    // array is needed from 250 slices on.
    if (sliceCount > kStackScratches)
    {
        heapScratches.resize_uninitialized(static_cast<size_t>(sliceCount));
        scratches = heapScratches.data();
    }
    for (int32_t i = 0; i < sliceCount; ++i)
    {
        // Every slice gets its own copy of the pass context, because the draw functions change
        // keywords in it while they run.
        auto* scratch = KavelNew<DepthOrReplacementPassScratch>(kMemTempJobAlloc, passContext);
        scratch->firstRecord = i * perSlice;
        // The last slice also takes the remainder of the division. 1000 records in 3 slices give
        // 333 each, starting at 0, 333 and 666, and the last one draws 334.
        scratch->recordCount = i == sliceCount - 1 ? recordCount - scratch->firstRecord : perSlice;
        scratches[i] = scratch;
    }

    GfxDevice* device = GetGfxDevice();
    // The device gets the sort's fence along with the slices, which must not read the records
    // before it. Without a device nothing is drawn, but the sort still has to finish, as the pass
    // and its records are released below.
    if (device != nullptr)
        device->ExecuteAsync(sliceCount, draw, scratches, &pass, pass.sortFence);
    else
        SyncFence(pass.sortFence);
    pass.sortFence.Clear();
    // Gives up the references held since the scratches were made, under the same label they were
    // allocated with.
    for (int32_t i = 0; i < sliceCount; ++i)
        scratches[i]->ReleaseWithLabel(kMemTempJobAlloc);
    // The release goes through the device because slices handed to it may still use the pass. The
    // pass must not be touched after this in either branch.
    if (device != nullptr)
        device->ReleaseThreadSharedObject(&pass);
    else
        pass.ReleaseWithLabel(kMemTempJobAlloc);
}

ReplacementPass* MakeReplacementPass(const ThreadSharedObject& queueOwner, const RenderNodeQueue& queue,
                                     const Camera& camera, const ShaderPassContext& passContext)
{
    auto* pass = KavelNew<ReplacementPass>(kMemTempJobAlloc, queueOwner, queue, camera.GetWorldToCameraMatrix());
    pass->allowDynamicBatching = AllowDynamicBatching(passContext);
    return pass;
}

DepthPass* MakeDepthPass(const ThreadSharedObject& queueOwner, const RenderNodeQueue& queue, const Camera& camera,
                         uint32_t flags, const ShaderPassContext& passContext)
{
    auto* pass = KavelNew<DepthPass>(kMemTempJobAlloc, queueOwner, queue, camera.GetWorldToCameraMatrix());
    const QualitySettings* quality = GetQualitySettingsIfLoaded();
    // Without loaded quality settings the value comes from a default-constructed QualitySetting.
    pass->shadowProjection = quality != nullptr ? quality->GetCurrent().shadowProjection : QualitySetting().shadowProjection;
    // The flag can only switch batching off; it does not turn it on against the build settings or
    // jobified rendering.
    pass->allowDynamicBatching = AllowDynamicBatching(passContext) && (flags & kDepthPassNoDynamicBatching) == 0;
    return pass;
}

// The list objects of a camera with a replacement shader carry it.
ReplacementShaderTag ListSelection(const RenderLoopContext& context, const dynamic_array<RenderObject>& objects)
{
    // The shader of the first object stands for the whole list. Objects that carry a different one
    // are still drawn with it, since AddListObjects then looks their sub-shader up again. An empty
    // list, or a camera without a replacement shader, leaves the selection at its defaults.
    ReplacementShaderTag selection;
    if (context.m_HasReplacementShader && objects.size() != 0)
        selection.shader = objects[0].shader;
    return selection;
}
} // namespace

int32_t GetReplacementTagID(const char* tagName)
{
    // A null or empty name gives -1, the same result as a missing registry.
    if (tagName == nullptr || tagName[0] == '\0')
        return -1;
    ShaderTagRegistry* registry = GetShaderTagRegistry();
    return registry != nullptr ? registry->GetID(tagName) : -1;
}

DepthOrReplacementPassBase::DepthOrReplacementPassBase(const ThreadSharedObject& owner, const RenderNodeQueue& nodes,
                                                       const Matrix4x4f& matrix)
    : queueOwner(&owner), queue(&nodes), worldToCamera(matrix)
{
    // The queue is held as a plain pointer, so this reference on its owner is what keeps the nodes
    // there until the pass is destroyed.
    owner.AddRef();
}

DepthOrReplacementPassBase::~DepthOrReplacementPassBase()
{
    queueOwner->ReleaseWithLabel(kMemTempJobAlloc);
}

DepthOrReplacementPassScratch::DepthOrReplacementPassScratch(const ShaderPassContext& sharedPassContext)
{
    passContext.CopyFrom(sharedPassContext);
}

int32_t GetDepthOrReplacementSliceCount(int32_t recordCount, bool graphicsJobs, int32_t workerCount)
{
    // Without graphics jobs the cap is 1, so there is one slice however many records there are.
    // With 4 workers, records for exactly two full slices give 2 + 1 = 3 slices, and records for
    // ten give 11, cut to 4.
    const int32_t workers = graphicsJobs ? workerCount : 1;
    // Graphics jobs without worker threads would give none: one slice keeps
    // every record drawn.
    return std::max(1, std::min(workers, recordCount / kDepthOrReplacementRecordsPerSlice + 1));
}

// An empty list does not return early, unlike in the depth variant: one slice without records is
// still sent, and it sets the view matrix.
void RenderReplacementPassFromList(const dynamic_array<RenderObject>& objects, const ThreadSharedObject& queueOwner,
                                   const RenderNodeQueue& queue, const Camera& camera, Shader* replacement,
                                   const char* tagName, ShaderPassContext& passContext)
{
    ReplacementPass* pass = MakeReplacementPass(queueOwner, queue, camera, passContext);
    const ReplacementShaderTag selection = {replacement, GetReplacementTagID(tagName)};
    AddListObjects(*pass, objects, selection, &AddReplacementRecord);
    ExecutePass(*pass, &DrawReplacementPassSlice, passContext);
}

void RenderReplacementPassAll(const ThreadSharedObject& queueOwner, const RenderNodeQueue& queue, const Camera& camera,
                              Shader* replacement, const char* tagName, ShaderPassContext& passContext)
{
    ReplacementPass* pass = MakeReplacementPass(queueOwner, queue, camera, passContext);
    const ReplacementShaderTag selection = {replacement, GetReplacementTagID(tagName)};
    // Passing false keeps nodes with shadow-casting mode 3 in the replacement pass; the depth pass
    // below passes true and leaves them out.
    AddAllNodes(*pass, selection, false, &AddReplacementRecord);
    ExecutePass(*pass, &DrawReplacementPassSlice, passContext);
}

void RenderDepthPassAll(const ThreadSharedObject& queueOwner, const RenderNodeQueue& queue, const Camera& camera,
                        const ReplacementShaderTag& selection, uint32_t flags, ShaderPassContext& passContext)
{
    // Returns before the pass is allocated, so there is no reference to give back on this path.
    if (queue.GetNodeCount() == 0)
        return;
    DepthPass* pass = MakeDepthPass(queueOwner, queue, camera, flags, passContext);
    AddAllNodes(*pass, selection, true, &AddDepthRecord);
    ExecutePass(*pass, &DrawDepthPassSlice, passContext);
}

void RenderDepthPassFromList(const dynamic_array<RenderObject>& objects, const ThreadSharedObject& queueOwner,
                             const RenderNodeQueue& queue, const Camera& camera, const ReplacementShaderTag& selection,
                             uint32_t flags, ShaderPassContext& passContext)
{
    if (objects.size() == 0)
        return;
    DepthPass* pass = MakeDepthPass(queueOwner, queue, camera, flags, passContext);
    AddListObjects(*pass, objects, selection, &AddDepthRecord);
    ExecutePass(*pass, &DrawDepthPassSlice, passContext);
}

void DrawReplacementPassSlice(GfxDeviceAsyncCommand::ArgScratch* argScratch, const GfxDeviceAsyncCommand::Arg* argPass)
{
    auto& scratch = static_cast<DepthOrReplacementPassScratch&>(*argScratch);
    const auto& pass = static_cast<const ReplacementPass&>(*argPass);
    const RenderNodeQueue& queue = *pass.queue;
    GfxDevice& device = *scratch.device;
    BatchRenderer batch(queue, pass.allowDynamicBatching);
    // Set by every slice, since each draws through the device of its own scratch and cannot count
    // on another slice having set it.
    device.SetViewMatrix(pass.worldToCamera);
    const int32_t end = scratch.firstRecord + scratch.recordCount;
    for (int32_t i = scratch.firstRecord; i < end; ++i)
    {
        const ReplacementPassRecord& record = pass.records[static_cast<size_t>(i)];
        const RenderNode& node = queue.GetNode(static_cast<uint32_t>(record.nodeIndex));
        // Fade and transform sign are set anew for each record, with no comparison to the previous
        // one as in the depth pass.
        SetLODFadeDirect(device, scratch.passContext, record.lodFade);
        // An odd number of negative scale axes reverses the triangle winding; without the sign,
        // culling would remove the wrong faces.
        SetWorldTransformSign(device, (node.transformType & ::kTransformOddNegativeScale) != 0);
        const Shadeform::SubShader& subShader = record.shader->GetRuntimeShader()->GetSubShader(record.subShaderIndex);
        const SharedMaterialData& material = *node.materials[record.materialIndex].sharedMaterialData;
        const uint32_t subMesh = static_cast<uint32_t>(node.subMeshIndices[record.materialIndex]);
        // All passes of the sub-shader are drawn in order for one record before the next record
        // starts.
        for (int32_t p = 0; p < subShader.GetPassCount(); ++p)
            batch.RenderSingleWithPass(scratch.passContext, material, *record.shader, subShader.GetPass(p), p, nullptr,
                                       static_cast<uint32_t>(record.nodeIndex), subMesh, false);
    }
}

// Draws its range in sorted order and collects neighbouring records in the batch as long as they
// need the same state. A change flushes what has been collected, applies the caster pass again and
// starts a new batch.
void DrawDepthPassSlice(GfxDeviceAsyncCommand::ArgScratch* argScratch, const GfxDeviceAsyncCommand::Arg* argPass)
{
    auto& scratch = static_cast<DepthOrReplacementPassScratch&>(*argScratch);
    const auto& pass = static_cast<const DepthPass&>(*argPass);
    const RenderNodeQueue& queue = *pass.queue;
    GfxDevice& device = *scratch.device;
    ShaderPassContext& passContext = scratch.passContext;
    BatchRenderer batch(queue, pass.allowDynamicBatching);
    LODFadeCache fadeCache;
    fadeCache.Init(batch);
    device.SetViewMatrix(pass.worldToCamera);
    // The shadow-caster passes write plain camera depth here, so a bias left in the built-in
    // values by a shadow map must not offset it.
    device.GetBuiltinValues().vectors[kBuiltinVectorLightShadowBias] = Vector4f(0, 0, 0, 0);
    // A hard directional caster: "SHADOWS_DEPTH", never soft, split spheres with stable fit.
    SelectShadowKeywords(passContext, kLightDirectional, 1, pass.shadowProjection, false, false);

    // Records are made only for slots with material data, so the first one always differs from
    // this null and applies its pass.
    const SharedMaterialData* lastMaterial = nullptr;
    const Shader* lastShader = nullptr;
    const Shadeform::Pass* lastPass = nullptr;
    uint32_t lastBits = 0;
    const int32_t end = scratch.firstRecord + scratch.recordCount;
    for (int32_t i = scratch.firstRecord; i < end; ++i)
    {
        const DepthPassRecord& record = pass.records[static_cast<size_t>(i)];
        const RenderNode& node = queue.GetNode(static_cast<uint32_t>(record.nodeIndex));
        const SharedMaterialData* material = node.materials[record.materialIndex].sharedMaterialData;
        // The record keeps the caster's index; its sub-shader is in the sort key.
        const int32_t subShader = static_cast<int32_t>(record.sortKey >> kSortKeySubShaderShift);
        // Filled by the lookup below and handed to ApplyShaderPass. The lookup is repeated because
        // the record stores the index of the caster but not a pointer to it.
        int32_t passIndex = 0;
        const Shadeform::Pass* caster = record.shader->GetShadowCasterPassFor(subShader, passIndex);
        if (caster == nullptr)
            continue;
        // The mask keeps a pass index from reaching into the flag bits above it.
        uint32_t bits = static_cast<uint32_t>(record.subShaderIndex) & kDepthKeyPassMask;
        if ((node.transformType & ::kTransformOddNegativeScale) != 0)
            bits |= kDepthKeyMirrored;
        if (record.lodFade != 0.0f)
            bits |= kDepthKeyFading | (record.lodFade < 0.0f ? kDepthKeyFadeNegative : 0u);

        // The state bits tell whether there is a fade and its sign, not its amount: fades of 0.3
        // and 0.6 give equal bits. The amount therefore goes through the cache, which was tied to
        // this batch by Init, before the record is added.
        fadeCache.Update(record.lodFade);
        // The sort brings records with equal keys together, but the state is compared in full
        // here, as the mirror flag, the fade and the node's property hash are not among the values
        // the key is made from.
        if (material != lastMaterial || record.shader != lastShader || caster != lastPass || bits != lastBits ||
            node.propertiesHash != batch.GetBatchKey())
        {
            // Has to come before any state changes: the collected nodes belong to the previous
            // pass, keywords and transform sign, and would otherwise be drawn with the new ones.
            batch.Flush();
            lastMaterial = material;
            lastShader = record.shader;
            lastPass = caster;
            lastBits = bits;
            // Gives 0 for no fade, -1 for a negative and 1 for a positive one, so -0.5 becomes -1
            // and 0.25 becomes 1.
            const int32_t fadeState =
                (bits & kDepthKeyFading) == 0 ? 0 : ((bits & kDepthKeyFadeNegative) != 0 ? -1 : 1);
            SetLODFadeKeywords(passContext, fadeState);
            SetWorldTransformSign(device, (bits & kDepthKeyMirrored) != 0);
            batch.ApplyShaderPass(passContext, *material, *record.shader, const_cast<Shadeform::Pass&>(*caster),
                                  passIndex, node.drawFlags, false, nullptr);
        }
        // Added after the state is in place, so the node joins the batch it matches.
        batch.Add({static_cast<uint32_t>(record.nodeIndex),
                   static_cast<uint32_t>(node.subMeshIndices[record.materialIndex])});
    }
    // The loop flushes only on a change of state, so the last batch is still waiting here and
    // would be lost without this.
    batch.Flush();
}

// Fills just the entries that are still null, so functions installed earlier stay and a second
// call changes nothing.
void InstallDepthReplacementPasses()
{
    RenderLoopFunctions loops = GetRenderLoopFunctions();
    if (loops.renderDepthPassFromList == nullptr)
        loops.renderDepthPassFromList = [](RenderLoopContext& context, const dynamic_array<RenderObject>& objects)
        {
            // Without a shared pass context the call draws nothing.
            if (ShaderPassContext* passContext = GetSharedPassContext())
                RenderDepthPassFromList(objects, *context.m_RenderNodeQueueOwner, *context.m_RenderNodeQueue,
                                        *context.m_Camera, ListSelection(context, objects), 0, *passContext);
        };
    if (loops.renderDepthNormalsFromList == nullptr)
        loops.renderDepthNormalsFromList =
            [](RenderLoopContext& context, const dynamic_array<RenderObject>& objects, Shader& depthNormalsShader)
        {
            // The tag makes each material's "RenderType" value choose the sub-shader within the
            // depth-normals shader.
            if (ShaderPassContext* passContext = GetSharedPassContext())
                RenderReplacementPassFromList(objects, *context.m_RenderNodeQueueOwner, *context.m_RenderNodeQueue,
                                              *context.m_Camera, &depthNormalsShader, "RenderType", *passContext);
        };
    // Writes back the whole table read at the start, so the entries not handled here keep their
    // values.
    SetRenderLoopFunctions(&loops);
}
