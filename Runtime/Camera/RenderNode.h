#pragma once

#include "Runtime/Camera/BaseRenderer.h"
#include "Runtime/Core/Math/Vector3.h"
#include "Runtime/Core/Memory/MemLabel.h"
#include "Runtime/Core/Utilities/Prefetch.h"

#include <cstddef>
#include <cstdint>

struct BatchDrawRequest;
class ThreadSharedObject;

struct LightProbeSampling
{
    float weights[4];
    // The tetrahedron, or with the single-probe flag the probe.
    int32_t index;
};

struct RenderNodeMaterial
{
    SharedMaterialData* sharedMaterialData; // one reference held
    int32_t customRenderQueue;              // -1 when the slot has no material
};
static_assert(sizeof(RenderNodeMaterial) == 16, "material entries are 16 bytes");

using RenderNodeDrawCallback = void (*)(const RenderNodeQueue& queue, uint32_t nodeIndex, const void* passChannels,
                                        int32_t subMesh);
using RenderNodeBatchDrawCallback = void (*)(const RenderNodeQueue& queue, const BatchDrawRequest& request,
                                             const void* passChannels);
using RenderNodeCleanupCallback = void (*)(RenderNodeQueue& queue, uint32_t nodeIndex);

// A self-contained snapshot of one visible renderer for one camera render.
// The renderer's block comes first; the node holds one reference on its
// custom property sheet.
struct RenderNode : RendererNodeData
{
    uint32_t nodeKind; // 0 a renderer's node, 1 an extra node
    int32_t layer;
    int32_t materialCount;
    uint32_t meshSortID;
    InstanceID staticBatchID;
    float lodFade;
    float sortingFudge;
    uint32_t propertiesHash;
    uint32_t propertiesLayoutHash;
    int16_t lightProbeProxyVolumeIndex;
    uint16_t secondarySortValue;
    int16_t reflectionProbeIndices[2];
    AABB probeLookupBounds;
    LightProbeSampling lightProbeSampling;
    RenderNodeMaterial* materials;
    int32_t* subMeshIndices;
    void* customData;
    RenderNodeDrawCallback drawCallback;
    RenderNodeDrawCallback alternativeDrawCallback;
    RenderNodeBatchDrawCallback batchDrawCallback;
    RenderNodeCleanupCallback cleanupCallback;
    uint32_t drawFlags;
    InstanceID rendererInstanceID;
    BaseRenderer* renderer;

    // Node kinds that take no probe lighting call this after the common fill.
    static void ClearProbeUsage(RenderNode& node);
};

// How node fills reach materials. The material system installs its answers;
// without them every slot draws with no shared data and queue -1.
class RenderNodeMaterialSource
{
public:
    virtual ~RenderNodeMaterialSource() = default;
    // Main thread: resolves the reference, loading when needed, and returns
    // its shared data with one reference (built or rebuilt first); null when
    // no material resolves.
    virtual SharedMaterialData* Acquire(InstanceID material, int32_t& customRenderQueue) = 0;
    // Job threads: loaded materials only, shared data only when built and
    // clean. False when the material is not loaded or its data not ready.
    virtual bool AcquireIfReady(InstanceID material, SharedMaterialData*& data, int32_t& customRenderQueue) = 0;
    // The default material's shared data with one reference, for empty slots.
    virtual SharedMaterialData* AcquireDefault() = 0;
    // One more reference to data this source handed out; any thread.
    virtual void Retain(SharedMaterialData* data) = 0;
    // Gives one reference back (Material label).
    virtual void Release(SharedMaterialData* data) = 0;
    // Gives count references back at once; the base gives them one by one.
    virtual void ReleaseMany(SharedMaterialData* data, uint32_t count);
};

// Job threads: the last material a walk over renderers resolved, holding a
// reference of its own. Renderers that share a material then resolve it once
// per walk instead of taking the object-map lock each.
//
// With deferred references, the references of found entries are added
// together when the cache stores another entry, commits or ends: parallel
// walks over renderers of one material then do not contend for its count
// node by node. The cache's own reference keeps the data alive meanwhile;
// whoever releases node references before then commits first.
class RenderNodeMaterialCache
{
public:
    explicit RenderNodeMaterialCache(bool deferReferences = false) : m_DeferReferences(deferReferences) {}
    ~RenderNodeMaterialCache();
    RenderNodeMaterialCache(const RenderNodeMaterialCache&) = delete;
    RenderNodeMaterialCache& operator=(const RenderNodeMaterialCache&) = delete;

    // The entry for the material when it is the cached one (with one more
    // reference for the caller); false otherwise.
    bool Find(RenderNodeMaterialSource& source, InstanceID material, RenderNodeMaterial& entry);
    // Remembers a resolved entry, giving up the previous one.
    void Store(RenderNodeMaterialSource& source, InstanceID material, const RenderNodeMaterial& entry);
    // Adds the deferred references now.
    void CommitReferences();

private:
    RenderNodeMaterialSource* m_Source = nullptr;
    InstanceID m_Material = 0;
    RenderNodeMaterial m_Entry{nullptr, -1};
    uint32_t m_DeferredReferences = 0;
    bool m_DeferReferences;
};
// The references on one shared record (a property sheet, sprite geometry)
// that a walk over renderers hands to its nodes. Renderers often share the
// record: the first reference is taken at once and keeps it alive, the
// others are added together when the walk moves to another record, commits
// or ends, so that parallel walks do not contend for its count node by node.
// Whoever releases node references before then commits first.
class RenderNodeReferences
{
public:
    RenderNodeReferences() = default;
    ~RenderNodeReferences() { Commit(); }
    RenderNodeReferences(const RenderNodeReferences&) = delete;
    RenderNodeReferences& operator=(const RenderNodeReferences&) = delete;

    // One reference on the record for a node; null is ignored.
    void Take(const ThreadSharedObject* object);
    // Adds the deferred references now.
    void Commit();

private:
    const ThreadSharedObject* m_Object = nullptr;
    uint32_t m_Deferred = 0;
};

// Gives count references of a record back: all but the last in one atomic
// step, which cannot reach zero while the last is still held, then the last
// as a plain release, which destroys the record when it is the final one.
void ReleaseReferences(const ThreadSharedObject* object, uint32_t count, MemLabelId label);

// The releases of one walk over nodes (the queue's cleanup). Nodes of one
// kind mostly hold the same few records (a sprite's geometry, a shared sheet,
// a material): their releases add up per record and are given back together
// when the slot is wanted for another record or the walk commits, instead of
// one atomic step per node. Until then the records stay alive.
class RenderNodeReleases
{
public:
    RenderNodeReleases() = default;
    ~RenderNodeReleases() { Commit(); }
    RenderNodeReleases(const RenderNodeReleases&) = delete;
    RenderNodeReleases& operator=(const RenderNodeReleases&) = delete;

    // One reference of a record; null is ignored.
    void Release(const ThreadSharedObject* object, MemLabelId label);
    // One reference of material data the source handed out; null is ignored.
    void ReleaseMaterial(RenderNodeMaterialSource& source, SharedMaterialData* data);
    // Gives every collected reference back now.
    void Commit();

private:
    struct Pending
    {
        const void* record = nullptr;
        RenderNodeMaterialSource* source = nullptr; // set for material data
        MemLabelId label = 0;
        uint32_t count = 0;
    };
    void Add(const void* record, RenderNodeMaterialSource* source, MemLabelId label);
    static void GiveBack(Pending& pending);

    static constexpr int32_t kSlotCount = 4;
    Pending m_Slots[kSlotCount];
    int32_t m_NextSlot = 0;
};

void SetRenderNodeMaterialSource(RenderNodeMaterialSource* source);
RenderNodeMaterialSource* GetRenderNodeMaterialSource();

// The probe and proxy-volume answers of the lighting system. The base
// answers "no probes, no lightmaps" and finds proxy volumes in the
// process-wide volume manager.
class RenderNodeProbeSource
{
public:
    virtual ~RenderNodeProbeSource() = default;
    // A probe anchor among loaded objects only: false when it is not loaded
    // (it then counts as no anchor). With a reflection probe on the anchor
    // that the probe system accepts, anchorProbe names it, else -1.
    virtual bool ResolveProbeAnchor(InstanceID anchor, Vector3f& position, int16_t& anchorProbe) const;
    // The renderer's proxy volume index in this frame, or -1 (also when
    // proxy volumes are unsupported).
    virtual int16_t FindProxyVolumeIndex(const BaseRenderer& renderer) const;
    // The tetrahedron for a position and its weights, searching from hint;
    // -1 without probes.
    virtual int32_t FindProbeTetrahedron(const Vector3f& position, int32_t hint, float weights[4]) const;
};
// The installed source, or the base one.
void SetRenderNodeProbeSource(const RenderNodeProbeSource* source);
const RenderNodeProbeSource& GetRenderNodeProbeSource();

// The steps of the common fill. Each reads the renderer and writes only the
// node; the probe step also writes the renderer's light-probe hint.
int32_t FillRenderNodeCommon(RenderNodeQueue& queue, const RenderNodeFillItem& item);
// The sheet reference comes from sheetReferences when given.
void FillRenderNodeTransformData(BaseRenderer& renderer, RenderNode& node, float lodFade,
                                 RenderNodeReferences* sheetReferences = nullptr);
void FillRenderNodeProbeData(BaseRenderer& renderer, const RenderNodeProbeSource& probes, RenderNode& node);
// Both fail, taking no reference, when the scratch has no page memory left.
bool FillRenderNodeMaterials(const BaseRenderer& renderer, PerThreadPageAllocator& scratch, RenderNode& node);
// Also fails, with every reference it took given back, instead of loading.
// A walk over many renderers passes one cache to all of its fills.
bool FillRenderNodeMaterialsThreaded(const BaseRenderer& renderer, PerThreadPageAllocator& scratch, RenderNode& node,
                                     RenderNodeMaterialCache* cache = nullptr);

// The last step of the common fill: no custom data, callbacks or draw flags.
void ClearRenderNodeDrawData(RenderNode& node);

// Bytes from a per-thread scratch: rounded up to 8, a new page of at least
// 32 KiB when the current one lacks room; null when no page can be had.
void* AllocateFromScratch(PerThreadPageAllocator& scratch, int32_t bytes);

// Releases what one node holds: its custom data (cleanup callback), its
// property sheet and its material references.
void ReleaseRenderNode(RenderNodeQueue& queue, uint32_t nodeIndex);
