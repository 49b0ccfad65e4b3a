/*
 * Turns a renderer into a render node, the snapshot a camera render draws from, and later gives
 * back what the node holds. FillRenderNodeCommon runs the steps in a fixed order: bounds,
 * transform block, probes, materials, then cleared draw data; the probe step reads flags that the
 * transform step wrote. Materials and probes come through process-wide source pointers that fills
 * read without a lock, so install them while no fill runs. A node owns one reference on its
 * property sheet and one per material entry, which ReleaseRenderNode returns. Small helper classes
 * batch those count changes when many nodes share a record.
 */
#include "Runtime/Camera/RenderNode.h"

#include "Runtime/Camera/LightProbeProxyVolumeManager.h"
#include "Runtime/Camera/RenderNodeQueue.h"
#include "Runtime/Core/Allocator/PageAllocator.h"
#include "Runtime/Core/Callbacks/GlobalCallbacks.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"

#include <algorithm>

namespace
{
// Borrowed, not deleted here. While it is null, material slots are filled with null data and queue
// -1.
RenderNodeMaterialSource* g_RenderNodeMaterialSource = nullptr;
const RenderNodeProbeSource* g_RenderNodeProbeSource = nullptr;
CurrentCameraFunc g_RenderNodeCurrentCamera = nullptr;
// Stands in while no probe source is installed, so GetRenderNodeProbeSource can return a reference
// either way.
const RenderNodeProbeSource g_NoProbes;

constexpr int32_t kScratchPageSize = 0x8000;

// Main thread or job: the entry of one slot, or false (job threads only)
// when the material cannot be had without loading or building.
bool AcquireNodeMaterial(RenderNodeMaterialSource* source, InstanceID material, bool threaded,
                         RenderNodeMaterialCache* cache, RenderNodeMaterial& entry)
{
    // This value stays in place on failure, so a failed slot holds no reference that the caller
    // would have to give back.
    entry = {nullptr, -1};
    if (source == nullptr)
        return true;
    if (material != 0)
    {
        if (threaded)
        {
            if (cache != nullptr && cache->Find(*source, material, entry))
                return true;
            int32_t queue = -1;
            SharedMaterialData* data = nullptr;
            if (!source->AcquireIfReady(material, data, queue))
                return false;
            entry = {data, queue};
            // The cache takes a reference of its own here; the one from AcquireIfReady goes to the
            // node.
            if (cache != nullptr)
                cache->Store(*source, material, entry);
            return true;
        }
        int32_t queue = -1;
        if (SharedMaterialData* data = source->Acquire(material, queue))
        {
            entry = {data, queue};
            return true;
        }
    }
    // Reached for an empty slot on either kind of thread, and on the main thread also when the
    // material resolves to nothing. The queue stays -1.
    entry.sharedMaterialData = source->AcquireDefault();
    return true;
}

// Fills both per-slot arrays from the scratch and publishes them in the node only after the last
// slot has succeeded. On failure the node is left with a count of 0 and null arrays, so releasing
// it touches no materials. A renderer without materials succeeds with that same empty state.
bool FillNodeMaterials(const BaseRenderer& renderer, PerThreadPageAllocator& scratch, RenderNode& node, bool threaded,
                       RenderNodeMaterialCache* cache)
{
    const int32_t count = renderer.GetMaterialCount();
    node.materialCount = count;
    node.materials = nullptr;
    node.subMeshIndices = nullptr;
    if (count < 1)
        return true;
    // 16 bytes is the entry size asserted beside RenderNodeMaterial. Three slots take 48 bytes
    // here and 12 for the indices, which the scratch rounds up to 16.
    auto* materials = static_cast<RenderNodeMaterial*>(AllocateFromScratch(scratch, count * 16));
    auto* subMeshes = static_cast<int32_t*>(AllocateFromScratch(scratch, count * 4));
    if (materials == nullptr || subMeshes == nullptr)
    {
        // The page memory is exhausted (already logged).
        node.materialCount = 0;
        return false;
    }
    RenderNodeMaterialSource* source = g_RenderNodeMaterialSource;
    for (int32_t i = 0; i < count; ++i)
    {
        if (!AcquireNodeMaterial(source, renderer.GetMaterial(i), threaded, cache, materials[i]))
        {
            // Deferred references must be real before they are released. With slots M, M, M, X and
            // X not ready, an empty deferring cache leaves two references on M (node and cache)
            // and two deferred; committing makes four, the loop below releases three, and the
            // cache keeps its own.
            if (cache != nullptr)
                cache->CommitReferences();
            // Entry i holds nothing, so only the slots before it are undone. The source cannot be
            // null at this point, because without one no slot fails.
            for (int32_t j = 0; j < i; ++j)
                if (materials[j].sharedMaterialData != nullptr)
                    source->Release(materials[j].sharedMaterialData);
            node.materialCount = 0;
            return false;
        }
        subMeshes[i] = renderer.GetSubMeshIndex(i);
    }
    node.materials = materials;
    node.subMeshIndices = subMeshes;
    return true;
}
} // namespace

BaseRenderer::BaseRenderer(uint32_t rendererType)
{
    RendererData& d = m_RendererData;
    d.worldMatrix.SetIdentity();
    d.previousWorldMatrix.SetIdentity();
    d.worldAABB = AABB::zero;
    d.localAABB = AABB::zero;
    d.transformType = 0;
    d.sortingKey = 0x80008000u;
    d.customProperties = nullptr;
    d.lightmapST = Vector4f(1, 1, 0, 0);
    d.dynamicLightmapST = Vector4f(1, 1, 0, 0);
    d.lightmapIndex = kLightmapIndexNotLightmapped;
    d.dynamicLightmapIndex = kLightmapIndexNotLightmapped;
    d.lightProbeHint = -1;
    // The type is masked before it joins the default flags in one word, so an oversized value
    // cannot spill into other bits.
    d.flags = (rendererType & kRendererTypeMask) | kDefaultRendererFlags;
    // Both start dirty, so the first bounds request computes the boxes instead of returning the
    // zero ones set above.
    d.transformDirty = true;
    d.boundsDirty = true;
    d.lightProbeVolumeOverride = 0;
    d.probeAnchor = 0;
}

BaseRenderer::~BaseRenderer() = default;

int32_t BaseRenderer::FillRenderNode(RenderNodeQueue& queue, const RenderNodeFillItem& item)
{
    return FillRenderNodeCommon(queue, item);
}

void BaseRenderer::RefreshBoundsIfDirty()
{
    // One UpdateWorldBounds call settles both flags. Code that reads the boxes straight from the
    // renderer data, as the probe step does, has to come through here first.
    if (m_RendererData.transformDirty || m_RendererData.boundsDirty)
    {
        UpdateWorldBounds();
        m_RendererData.transformDirty = false;
        m_RendererData.boundsDirty = false;
    }
}

const AABB& BaseRenderer::GetWorldAABB()
{
    RefreshBoundsIfDirty();
    return m_RendererData.worldAABB;
}

const AABB& BaseRenderer::GetLocalAABB()
{
    RefreshBoundsIfDirty();
    return m_RendererData.localAABB;
}

void BaseRenderer::InvokeRendererTypeCallbacks()
{
    Matrix4x4f worldToCamera;
    Camera* camera = g_RenderNodeCurrentCamera != nullptr ? g_RenderNodeCurrentCamera(worldToCamera) : nullptr;
    // The callbacks take a camera; without one nobody is rendering.
    if (camera == nullptr)
        return;
    const uint32_t type = GetRendererType();
    // The type indexes the callback table below, so a type past its end stops here.
    if (type >= kRendererTypeCallbackCount)
        return;
    BaseRenderer* self = this;
    GlobalCallbacks::Get().rendererTypeCallbacks[type].Invoke(&self, 1, *camera, &worldToCamera);
}

void SetRenderNodeCurrentCameraFunc(CurrentCameraFunc function)
{
    g_RenderNodeCurrentCamera = function;
}

void RenderNode::ClearProbeUsage(RenderNode& node)
{
    // Only the two usage fields are cleared; the other flag bits stay. The indices go back to -1,
    // the value the fill uses for none.
    node.flags &= ~(kReflectionProbeUsageMask | kLightProbeUsageMask);
    node.lightProbeProxyVolumeIndex = -1;
    node.reflectionProbeIndices[0] = -1;
}

void SetRenderNodeMaterialSource(RenderNodeMaterialSource* source)
{
    g_RenderNodeMaterialSource = source;
}
RenderNodeMaterialSource* GetRenderNodeMaterialSource()
{
    return g_RenderNodeMaterialSource;
}

bool RenderNodeProbeSource::ResolveProbeAnchor(InstanceID, Vector3f&, int16_t& anchorProbe) const
{
    anchorProbe = -1;
    return false;
}

int16_t RenderNodeProbeSource::FindProxyVolumeIndex(const BaseRenderer& renderer) const
{
    const LightProbeProxyVolumeManager* volumes = GetLightProbeProxyVolumeManagerPtr();
    return volumes != nullptr ? volumes->FindVolumeIndex(renderer) : -1;
}

int32_t RenderNodeProbeSource::FindProbeTetrahedron(const Vector3f&, int32_t, float weights[4]) const
{
    // The weights are written even without a result, because the probe step passes in node memory
    // that may be uninitialised.
    std::fill(weights, weights + 4, 0.0f);
    return -1;
}

void SetRenderNodeProbeSource(const RenderNodeProbeSource* source)
{
    g_RenderNodeProbeSource = source;
}
const RenderNodeProbeSource& GetRenderNodeProbeSource()
{
    return g_RenderNodeProbeSource != nullptr ? *g_RenderNodeProbeSource : g_NoProbes;
}

void* AllocateFromScratch(PerThreadPageAllocator& scratch, int32_t bytes)
{
    // Rounds up to a multiple of 8: 20 bytes become (20 + 7) & ~7 = 24, and 24 stays 24.
    const int32_t size = (bytes + 7) & ~7;
    if (scratch.buffer == nullptr || size > scratch.capacity - scratch.used)
    {
        // Asks for whichever is larger: a request of 40000 bytes asks for a page of 40000, one of
        // 100 bytes for a page of 32768.
        scratch.AcquireNewPage(std::max(size, kScratchPageSize));
        if (scratch.buffer == nullptr)
            return nullptr;
    }
    void* result = scratch.buffer + scratch.used;
    scratch.used += size;
    return result;
}

void FillRenderNodeTransformData(BaseRenderer& renderer, RenderNode& node, float lodFade,
                                 RenderNodeReferences* sheetReferences)
{
    const RendererData& d = renderer.GetRendererData();
    node.nodeKind = 0;
    node.meshSortID = 0;
    node.staticBatchID = 0;
    node.sortingFudge = 0.0f;
    node.secondarySortValue = 0;
    node.lightProbeProxyVolumeIndex = -1;
    node.reflectionProbeIndices[0] = -1;

    // Copies the whole block shared with the renderer, including the raw sheet pointer, for which
    // the reference is taken below.
    static_cast<RendererNodeData&>(node) = d;
    // The probe step later reads the light-probe usage from this copy and may change it here
    // without touching the renderer.
    node.flags &= kRendererFlagWordMask;

    if (node.customProperties != nullptr)
    {
        if (sheetReferences != nullptr)
            sheetReferences->Take(node.customProperties);
        else
            node.customProperties->AddRef();
        node.propertiesHash = node.customProperties->GetHash();
        node.propertiesLayoutHash = node.customProperties->GetLayoutHash();
    }
    else
    {
        // Written out because the node memory may still carry the values of an earlier node.
        node.propertiesHash = 0;
        node.propertiesLayoutHash = 0;
    }
    node.lodFade = lodFade;
    node.layer = renderer.GetLayer();
    node.rendererInstanceID =
        renderer.GetRendererType() <= kLastRendererComponentType ? renderer.GetRendererInstanceID() : 0;
    node.renderer = &renderer;
}

// Expects refreshed bounds and a node whose flags the transform step has already written. The
// found tetrahedron is stored back in the renderer, so two threads must not fill from the same
// renderer at once.
void FillRenderNodeProbeData(BaseRenderer& renderer, const RenderNodeProbeSource& probes, RenderNode& node)
{
    RendererData& d = renderer.GetRendererData();
    Vector3f anchorPosition;
    int16_t anchorProbe = -1;
    // An anchor that does not resolve counts as none, and anchorPosition is then not read.
    const bool hasAnchor = d.probeAnchor != 0 && probes.ResolveProbeAnchor(d.probeAnchor, anchorPosition, anchorProbe);

    node.probeLookupBounds = d.worldAABB;
    node.reflectionProbeIndices[0] = -1;
    node.reflectionProbeIndices[1] = -1;
    if (hasAnchor)
    {
        // A probe on the anchor is named directly and the lookup box stays on the renderer.
        // Otherwise the box moves to the anchor and keeps the renderer's extent.
        if (anchorProbe >= 0)
            node.reflectionProbeIndices[0] = anchorProbe;
        else
            node.probeLookupBounds.m_Center = anchorPosition;
    }

    uint32_t usage = GetLightProbeUsage(node.flags);
    if (usage == kLightProbeUsageProxyVolume)
    {
        node.lightProbeProxyVolumeIndex = probes.FindProxyVolumeIndex(renderer);
        if (node.lightProbeProxyVolumeIndex == -1)
        {
            // Without a volume the node falls back to blended probes. Its flags are rewritten so
            // that they agree with the sampling filled in below.
            usage = kLightProbeUsageBlendProbes;
            node.flags = (node.flags & ~kLightProbeUsageMask) | (usage << kLightProbeUsageShift);
        }
    }
    // Other usages leave lightProbeSampling unwritten, so readers have to check the usage bits
    // first.
    if (usage != kLightProbeUsageBlendProbes && usage != kLightProbeUsageProxyVolume)
        return;
    LightProbeSampling& sampling = node.lightProbeSampling;
    if (node.flags & kSingleLightProbeFlag)
    {
        // The hint is taken as the probe itself: no search runs, the weights are zero and the hint
        // stays as it was.
        std::fill(sampling.weights, sampling.weights + 4, 0.0f);
        sampling.index = d.lightProbeHint;
        return;
    }
    const Vector3f position = hasAnchor ? anchorPosition : d.worldAABB.m_Center;
    sampling.index = probes.FindProbeTetrahedron(position, d.lightProbeHint, sampling.weights);
    // The next fill passes this back as the starting point of its search; it becomes -1 when
    // nothing was found.
    d.lightProbeHint = sampling.index;
}

bool FillRenderNodeMaterials(const BaseRenderer& renderer, PerThreadPageAllocator& scratch, RenderNode& node)
{
    return FillNodeMaterials(renderer, scratch, node, false, nullptr);
}

bool FillRenderNodeMaterialsThreaded(const BaseRenderer& renderer, PerThreadPageAllocator& scratch, RenderNode& node,
                                     RenderNodeMaterialCache* cache)
{
    return FillNodeMaterials(renderer, scratch, node, true, cache);
}

// Only repeats of the latest record are deferred. For A, A, B, A the first A counts at once, the
// second is deferred and added when B arrives, and the last A counts at once again.
void RenderNodeReferences::Take(const ThreadSharedObject* object)
{
    if (object == nullptr)
        return;
    if (object == m_Object)
    {
        ++m_Deferred;
        return;
    }
    Commit();
    object->AddRef();
    m_Object = object;
}

void RenderNodeReferences::Commit()
{
    if (m_Deferred == 0)
        return;
    // m_Object is set whenever something is deferred, since Take defers only repeats of it.
    m_Object->AddRef(static_cast<int32_t>(m_Deferred));
    m_Deferred = 0;
}

RenderNodeMaterialCache::~RenderNodeMaterialCache()
{
    // The nodes' deferred references go in first. If the cache dropped its own before that, the
    // data could be destroyed while nodes still point at it.
    CommitReferences();
    if (m_Source != nullptr && m_Entry.sharedMaterialData != nullptr)
        m_Source->Release(m_Entry.sharedMaterialData);
}

bool RenderNodeMaterialCache::Find(RenderNodeMaterialSource& source, InstanceID material, RenderNodeMaterial& entry)
{
    // A source installed since the entry was stored does not know its data.
    if (m_Source != &source || m_Material != material || m_Entry.sharedMaterialData == nullptr)
        return false;
    if (m_DeferReferences)
        ++m_DeferredReferences;
    else
        source.Retain(m_Entry.sharedMaterialData);
    entry = m_Entry;
    return true;
}

void RenderNodeMaterialCache::CommitReferences()
{
    // The references are taken back to back, while the count stays in this
    // thread's cache.
    for (; m_DeferredReferences != 0; --m_DeferredReferences)
        m_Source->Retain(m_Entry.sharedMaterialData);
}

void RenderNodeMaterialCache::Store(RenderNodeMaterialSource& source, InstanceID material,
                                    const RenderNodeMaterial& entry)
{
    // An empty result is not remembered, so the previous entry stays cached.
    if (entry.sharedMaterialData == nullptr)
        return;
    // Retaining first matters when the new entry has the same data as the old one: the release
    // below then cannot drop its last reference.
    source.Retain(entry.sharedMaterialData);
    // The deferred count belongs to the old entry, so it has to be settled before m_Entry is
    // replaced.
    CommitReferences();
    if (m_Source != nullptr && m_Entry.sharedMaterialData != nullptr)
        m_Source->Release(m_Entry.sharedMaterialData);
    m_Source = &source;
    m_Material = material;
    m_Entry = entry;
}

int32_t FillRenderNodeCommon(RenderNodeQueue& queue, const RenderNodeFillItem& item)
{
    BaseRenderer& renderer = *item.renderer;
    renderer.RefreshBoundsIfDirty();
    RenderNode& node = queue.GetNode(item.nodeIndex);
    FillRenderNodeTransformData(renderer, node, item.lodFade);
    FillRenderNodeProbeData(renderer, GetRenderNodeProbeSource(), node);
    if (!FillRenderNodeMaterials(renderer, *item.scratch, node))
    {
        // Out of page memory: the renderer gets no node and the slot is reused.
        if (node.customProperties != nullptr)
            node.customProperties->ReleaseWithLabel(node.customProperties->GetMemoryLabel());
        // The material step has already undone its own references, so the sheet's was the only one
        // left to return.
        return -1;
    }
    ClearRenderNodeDrawData(node);
    return static_cast<int32_t>(item.nodeIndex);
}

// Growing the node array leaves its memory uninitialised, and ReleaseRenderNode calls any
// cleanupCallback that is not null, so a node must not skip this step unless its filler sets these
// fields itself.
void ClearRenderNodeDrawData(RenderNode& node)
{
    node.customData = nullptr;
    node.drawCallback = nullptr;
    node.alternativeDrawCallback = nullptr;
    node.batchDrawCallback = nullptr;
    node.cleanupCallback = nullptr;
    node.drawFlags = 0;
}

void ReleaseRenderNode(RenderNodeQueue& queue, uint32_t nodeIndex)
{
    RenderNode& node = queue.GetNode(nodeIndex);
    RenderNodeReleases* releases = queue.GetCleanupReleases();
    // Runs first, while the sheet and the material entries are still held, so the callback can use
    // them.
    if (node.cleanupCallback != nullptr)
        node.cleanupCallback(queue, nodeIndex);
    if (ShaderPropertySheet* sheet = node.customProperties)
    {
        if (releases != nullptr)
            releases->Release(sheet, sheet->GetMemoryLabel());
        else
            sheet->ReleaseWithLabel(sheet->GetMemoryLabel());
    }
    // With this pointer null and the count set to 0 below, the same references cannot be given
    // back twice.
    node.customProperties = nullptr;
    if (RenderNodeMaterialSource* source = g_RenderNodeMaterialSource)
        for (int32_t i = 0; i < node.materialCount; ++i)
            if (SharedMaterialData* data = node.materials[i].sharedMaterialData)
            {
                if (releases != nullptr)
                    releases->ReleaseMaterial(*source, data);
                else
                    source->Release(data);
            }
    node.materialCount = 0;
}

void RenderNodeMaterialSource::ReleaseMany(SharedMaterialData* data, uint32_t count)
{
    for (uint32_t i = 0; i < count; ++i)
        Release(data);
}

void ReleaseReferences(const ThreadSharedObject* object, uint32_t count, MemLabelId label)
{
    if (object == nullptr || count == 0)
        return;
    // A count of 5 becomes one step of -4 here and the plain release below.
    if (count > 1)
        object->AddRef(-static_cast<int32_t>(count - 1));
    object->ReleaseWithLabel(label);
}

void RenderNodeReleases::Release(const ThreadSharedObject* object, MemLabelId label)
{
    if (object != nullptr)
        Add(object, nullptr, label);
}

void RenderNodeReleases::ReleaseMaterial(RenderNodeMaterialSource& source, SharedMaterialData* data)
{
    // Material data goes back through its source, which takes no label, so a constant 0 is enough
    // to let equal entries match.
    if (data != nullptr)
        Add(data, &source, 0);
}

void RenderNodeReleases::Add(const void* record, RenderNodeMaterialSource* source, MemLabelId label)
{
    Pending* slot = nullptr; // the first free one
    // The scan runs through every slot before a free one is used, so a record's releases gather in
    // one entry. Source and label are compared too, because the give-back depends on both.
    for (Pending& pending : m_Slots)
    {
        if (pending.count == 0)
        {
            if (slot == nullptr)
                slot = &pending;
        }
        else if (pending.record == record && pending.source == source && pending.label == label)
        {
            ++pending.count;
            return;
        }
    }
    if (slot == nullptr)
    {
        // All slots taken: the oldest taken one goes back first.
        slot = &m_Slots[m_NextSlot];
        // Slots are replaced in turn. With A, B, C and D held, E pushes out A and moves the index
        // to 1, so F pushes out B.
        m_NextSlot = (m_NextSlot + 1) % kSlotCount;
        GiveBack(*slot);
    }
    *slot = {record, source, label, 1};
}

void RenderNodeReleases::GiveBack(Pending& pending)
{
    if (pending.count == 0)
        return;
    // A source marks material data. The cast removes the const that the shared void pointer added.
    if (pending.source != nullptr)
        pending.source->ReleaseMany(static_cast<SharedMaterialData*>(const_cast<void*>(pending.record)),
                                    pending.count);
    else
        ReleaseReferences(static_cast<const ThreadSharedObject*>(pending.record), pending.count, pending.label);
    // The zero count marks the slot as free again.
    pending = Pending();
}

void RenderNodeReleases::Commit()
{
    for (Pending& pending : m_Slots)
        GiveBack(pending);
    m_NextSlot = 0;
}
