/*
 * Implements the common part of renderers: scene membership, materials with their sub-mesh remap,
 * property overrides, sorting and stored form. Joining the scene is deferred: a renderer links its
 * own node into a pending list, and ProcessPendingRenderers later takes it out and brings its
 * registration up to date. Leaving through SetRenderable or Deactivate takes effect at once.
 * Transform and remap changes only mark data dirty, and UpdateWorldBounds then rebuilds the world
 * matrix and box from it. While in the scene, a renderer's layer, bounds and message interest are
 * mirrored in its scene node.
 */
#include "Runtime/Meshes/Renderer.h"

#include "Runtime/Camera/RendererScene.h"
#include "Runtime/Camera/SceneNode.h"
#include "Runtime/Core/Geometry/AABB.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Memory/MemoryMacros.h"
#include "Runtime/Objects/MessageHandler.h"
#include "Runtime/Objects/MessageIdentifier.h"
#include "Runtime/Objects/TagManager.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Serialization/StoredAsVector.h"
#include "Runtime/Serialization/TransferFunctions.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"

#include <algorithm>
#include <new>

KAVEL_IMPLEMENT_ABSTRACT_CLASS(Renderer)

namespace
{
// Both heads start as their own empty state.
RendererListNode g_RendererPendingList{&g_RendererPendingList, &g_RendererPendingList, nullptr};
RendererListNode g_RendererDeferredList{&g_RendererDeferredList, &g_RendererDeferredList, nullptr};
Transform* g_RendererIdentityTransform = nullptr;

constexpr uint32_t kRendererLightmapMetaFlags = 0x800001;

// Works for either list, since only the neighbours are changed, and does nothing for a node in no
// list. The links are cleared so that the node can be linked again.
void UnlinkRendererNode(RendererListNode& node)
{
    if (!node.IsInList())
        return;
    node.prev->next = node.next;
    node.next->prev = node.prev;
    node.prev = nullptr;
    node.next = nullptr;
}

// The node must not be in a list, or its old neighbours would go on pointing at it; callers test
// that first. Linking behind the head puts the newest node in front.
void LinkRendererNodeAfter(RendererListNode& node, RendererListNode& where)
{
    node.prev = &where;
    node.next = where.next;
    where.next->prev = &node;
    where.next = &node;
}

bool IsRendererListEmpty(const RendererListNode& head)
{
    return head.next == &head;
}

// Moves every node of from, in order, behind the last node of to.
void AppendRendererList(RendererListNode& to, RendererListNode& from)
{
    // The head of an empty list is its own first and last node, so splicing it would join the head
    // itself into the other list. Otherwise A B followed by C D becomes A B C D.
    if (IsRendererListEmpty(from))
        return;
    RendererListNode* first = from.next;
    RendererListNode* last = from.prev;
    first->prev = to.prev;
    to.prev->next = first;
    last->next = &to;
    to.prev = last;
    from.next = &from;
    from.prev = &from;
}

// Replaces one field and keeps the other bits. Value bits beyond the field are dropped: with shift
// 4 and mask 0xF0, the value 0x13 is stored as 3.
uint32_t PackRendererFlagBits(uint32_t flags, uint32_t value, uint32_t shift, uint32_t mask)
{
    return (flags & ~mask) | ((value << shift) & mask);
}
} // namespace

Renderer::Renderer(uint32_t rendererType, MemLabelId label, ObjectCreationMode mode)
    : Component(label, mode), BaseRenderer(rendererType), m_Enabled(true), m_Renderable(true), m_SortingLayer(0),
      m_SortingOrder(0), m_SortingLayerID(0), m_SceneHandle(-1), m_Materials(label), m_SubsetIndices(label),
      m_LODGroup(nullptr)
{
    // The list walk sees only nodes, and this pointer leads it back to the renderer.
    m_PendingNode.owner = this;
    // Both marks start set, so the first UpdateWorldBounds fetches the matrix and computes the
    // local box.
    m_RendererData.transformDirty = true;
    m_RendererData.boundsDirty = true;
    UpdateSortingKey();
}

Renderer::~Renderer()
{
    // Gives back the renderer's reference to its property sheet. The list node was dealt with
    // earlier, in CleanupBeforeDestroy.
    ClearPropertyBlock();
}

// --- Class callbacks ------------------------------------------------------------

void Renderer::InitializeClass()
{
    GameObject::RegisterMessageHandler(kClassID, kOnTransformChanged, &OnTransformChangedMessage, kMessageParamInt);
    GameObject::RegisterMessageHandler(kClassID, kOnLayersChanged, &OnLayersChangedMessage, kMessageParamNone);
    InitializeAnimationBindings();
    InstallRendererMaterialSource(true);
}

// Produces a game object with a Transform left at its defaults. GetTransformForRendering falls
// back on it for a renderer with a remap but no batch root.
void Renderer::PostInitializeClass()
{
    GameObject* gameObject =
        static_cast<GameObject*>(Object::Produce(GameObject::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
    gameObject->ResetToDefaults();
    gameObject->AwakeAfterLoad(4);
    Transform* transform =
        static_cast<Transform*>(Object::Produce(Transform::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
    transform->ResetToDefaults();
    transform->AwakeAfterLoad(4);
    gameObject->AddComponentInternal(transform);
    gameObject->SetHideFlags(61);
    g_RendererIdentityTransform = transform;
}

void Renderer::CleanupClass()
{
    InstallRendererMaterialSource(false);
    CleanupAnimationBindings();
    // Only the pointer is forgotten; the objects are not destroyed here.
    g_RendererIdentityTransform = nullptr;
}

Transform* Renderer::GetIdentityTransform()
{
    return g_RendererIdentityTransform;
}

void Renderer::OnTransformChangedMessage(Object* receiver, int32_t, MessageData&)
{
    static_cast<Renderer*>(receiver)->TransformChanged();
}

void Renderer::OnLayersChangedMessage(Object* receiver, int32_t, MessageData&)
{
    Renderer& renderer = *static_cast<Renderer*>(receiver);
    // The scene node holds its own copy of the layer. A renderer outside the scene needs no
    // update, because UpdateSceneRecord copies the layer when it joins.
    if (renderer.IsInScene())
        if (RendererScene* scene = GetRendererScene())
            scene->GetSceneNode(renderer.m_SceneHandle).layer = renderer.GetLayer();
}

// --- Object and component operations ---------------------------------------------

void Renderer::CleanupBeforeDestroy()
{
    // The node is a member of the renderer, so it must leave its list before the memory goes, or
    // the list would keep a dangling link.
    UnlinkFromPendingLists();
    Super::CleanupBeforeDestroy();
}

void Renderer::AwakeAfterLoad(int32_t awakeMode)
{
    Super::AwakeAfterLoad(awakeMode);
    // Passing the current value is not a no-op: it compares scene membership with the enabled and
    // active states again.
    if ((awakeMode & 1) == 0)
        SetRenderable(m_Renderable);
    // Only the layer ID is transferred, so the layer value has to be looked up from it again.
    if ((awakeMode & (1 | 4 | 8)) != 0)
        m_SortingLayer = static_cast<int16_t>(
            GetTagManager().GetSortingLayerValueFromUniqueID(static_cast<uint32_t>(m_SortingLayerID)));
    // An active renderer is queued even if it is in the scene already; the next pass then
    // refreshes its scene record.
    SetPendingRegistration(IsGameObjectActive());
    // Comes after the layer lookup, because the key is computed from the layer value.
    UpdateSortingKey();
}

void Renderer::CheckConsistency()
{
    Super::CheckConsistency();
    // The materials and the remap are stored separately, so their lengths may differ after
    // reading.
    SyncSubsetIndices();
}

void Renderer::ResetFromContext()
{
    SetMaterialCount(1);
}

void Renderer::MessageMaskChanged(uint32_t mask)
{
    // Nothing is lost by returning: the interest is read from the game object again when the
    // renderer joins the scene.
    if (!IsInScene())
        return;
    if (RendererScene* scene = GetRendererScene())
        scene->GetSceneNode(m_SceneHandle).wantsWillRenderObject = (mask & kWillRenderObjectMessageMask) != 0 ? 1 : 0;
}

void Renderer::Deactivate(int32_t operation)
{
    Super::Deactivate(operation);
    // A renderer can be in the scene and queued at the same time, so both steps are needed.
    RemoveFromScene();
    UnlinkFromPendingLists();
}

// --- Transfer ----------------------------------------------------------------------

template <class TransferFunction> void Renderer::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    RendererData& data = m_RendererData;
    // Values packed in the flag word travel as separate bytes. They start with the current
    // settings, which is what gets written; after reading they are packed back at the end.
    uint8_t castShadows = static_cast<uint8_t>(GetShadowCastingMode(data.flags));
    uint8_t receiveShadows = (data.flags & kReceiveShadowsFlag) != 0 ? 1 : 0;
    uint8_t motionVectors = (data.flags & kMotionVectorsFlag) != 0 ? 1 : 0;
    uint8_t lightProbeUsage = static_cast<uint8_t>(::GetLightProbeUsage(data.flags));
    uint8_t reflectionProbeUsage = static_cast<uint8_t>(::GetReflectionProbeUsage(data.flags));
    transfer.Transfer(m_Enabled, "m_Enabled", kMetaHideInEditor);
    transfer.Transfer(castShadows, "m_CastShadows");
    transfer.Transfer(receiveShadows, "m_ReceiveShadows", kMetaBoolScriptField);
    transfer.Transfer(motionVectors, "m_MotionVectors", kMetaBoolScriptField);
    transfer.Transfer(lightProbeUsage, "m_LightProbeUsage");
    transfer.Transfer(reflectionProbeUsage, "m_ReflectionProbeUsage");
    transfer.Align();
    transfer.Transfer(data.lightmapIndex, "m_LightmapIndex", kRendererLightmapMetaFlags);
    transfer.Transfer(data.dynamicLightmapIndex, "m_LightmapIndexDynamic", kRendererLightmapMetaFlags);
    transfer.Transfer(data.lightmapST, "m_LightmapTilingOffset", kRendererLightmapMetaFlags | kMetaValueTypeVector);
    transfer.Transfer(data.dynamicLightmapST, "m_LightmapTilingOffsetDynamic",
                      kRendererLightmapMetaFlags | kMetaValueTypeVector);
    StoredAsVector<dynamic_array<PPtr<Material>>> materials{m_Materials};
    StoredAsVector<dynamic_array<uint32_t>> subsetIndices{m_SubsetIndices};
    transfer.Transfer(materials, "m_Materials");
    transfer.Transfer(subsetIndices, "m_SubsetIndices", kMetaHideInEditor);
    transfer.Transfer(m_StaticBatchRoot, "m_StaticBatchRoot", kMetaHideInEditor);
    // The renderer keeps bare instance IDs, while the stored form is an object reference. The IDs
    // are copied back in both directions, which changes nothing when writing.
    PPtr<Transform> probeAnchor(data.probeAnchor);
    PPtr<GameObject> volumeOverride(data.lightProbeVolumeOverride);
    transfer.Transfer(probeAnchor, "m_ProbeAnchor");
    transfer.Transfer(volumeOverride, "m_LightProbeVolumeOverride");
    data.probeAnchor = probeAnchor.GetInstanceID();
    data.lightProbeVolumeOverride = volumeOverride.GetInstanceID();
    transfer.Align();
    transfer.Transfer(m_SortingLayerID, "m_SortingLayerID", kMetaHideInEditor);
    transfer.Transfer(m_SortingOrder, "m_SortingOrder", kMetaHideInEditor);
    transfer.Align();
    if constexpr (TransferFunction::IsReading())
    {
        // Only the bits each value has in the flag word are kept.
        uint32_t flags = data.flags;
        flags = PackRendererFlagBits(flags, castShadows, kShadowCastingShift, kShadowCastingMask);
        flags = PackRendererFlagBits(flags, receiveShadows, 8, kReceiveShadowsFlag);
        flags = PackRendererFlagBits(flags, motionVectors, 10, kMotionVectorsFlag);
        flags = PackRendererFlagBits(flags, lightProbeUsage, kLightProbeUsageShift, kLightProbeUsageMask);
        flags =
            PackRendererFlagBits(flags, reflectionProbeUsage, kReflectionProbeUsageShift, kReflectionProbeUsageMask);
        // Bits outside the five fields keep their runtime state across a read.
        data.flags = flags;
    }
}

KAVEL_IMPLEMENT_SERIALIZE(Renderer)
KAVEL_INSTANTIATE_TRANSFER(Renderer)

// --- Scene membership ----------------------------------------------------------------

bool Renderer::IsGameObjectActive() const
{
    // A renderer without a game object counts as inactive.
    const GameObject* gameObject = GetGameObjectPtr();
    return gameObject != nullptr && gameObject->IsActiveInHierarchy();
}

bool Renderer::ShouldBeInScene() const
{
    return m_Enabled && m_Renderable && IsGameObjectActive();
}

void Renderer::SetEnabled(bool enabled)
{
    m_Enabled = enabled;
    // Runs the membership check again with the new enabled state.
    SetRenderable(m_Renderable);
}

void Renderer::SetRenderable(bool renderable)
{
    m_Renderable = renderable;
    const bool should = ShouldBeInScene();
    // Membership already fits. A renderer disabled while still queued also returns here and keeps
    // its node; the pending pass then finds that it should not join.
    if (should == IsInScene())
        return;
    if (!should)
    {
        RemoveFromScene();
        UnlinkFromPendingLists();
        Object::InvokeEventCallbacks(*this, 1);
        return;
    }
    if (!m_PendingNode.IsInList())
        LinkRendererNodeAfter(m_PendingNode, g_RendererPendingList);
}

void Renderer::SetPendingRegistration(bool pending)
{
    // A node in the deferred list counts as pending too, and stays where it is.
    if (pending == m_PendingNode.IsInList())
        return;
    if (pending)
        LinkRendererNodeAfter(m_PendingNode, g_RendererPendingList);
    else
        UnlinkRendererNode(m_PendingNode);
}

void Renderer::UnlinkFromPendingLists()
{
    UnlinkRendererNode(m_PendingNode);
}

void Renderer::ProcessPendingRenderers(bool takeDeferred)
{
    // Deferred nodes go behind those already pending, so they are handled last.
    if (takeDeferred)
        AppendRendererList(g_RendererPendingList, g_RendererDeferredList);
    // New nodes go in front of the first one, so the walk never meets them.
    RendererListNode* node = g_RendererPendingList.next;
    while (node != &g_RendererPendingList)
    {
        // Read before the unlink, which clears the node's links.
        RendererListNode* next = node->next;
        // Taken out before the refresh, so that the refresh may queue the same renderer again.
        UnlinkRendererNode(*node);
        node->owner->RefreshSceneRegistration();
        node = next;
    }
    // What remains was queued during the walk. If refreshing A in the list A B queues C, then B is
    // handled next and C waits here for a call with takeDeferred set.
    AppendRendererList(g_RendererDeferredList, g_RendererPendingList);
}

void Renderer::RefreshSceneRegistration()
{
    if (ShouldBeInScene())
    {
        AddToScene();
        // Also runs for a renderer that was in the scene before, which is how queueing it again
        // updates its record.
        UpdateSceneRecord();
    }
    else
        RemoveFromScene();
}

void Renderer::AddToScene()
{
    // A second registration would overwrite the handle, and the first entry could no longer be
    // removed.
    if (IsInScene())
        return;
    if (RendererScene* scene = GetRendererScene())
        m_SceneHandle = scene->AddRenderer(*this);
}

void Renderer::RemoveFromScene()
{
    if (!IsInScene())
        return;
    // Sampled before the scene entry goes. The notification follows only after the handle is
    // reset, so its receivers find the renderer already out of the scene.
    const bool wasVisible = IsVisible();
    if (RendererScene* scene = GetRendererScene())
        scene->RemoveRenderer(m_SceneHandle);
    m_SceneHandle = -1;
    if (wasVisible)
        OnBecameInvisible();
}

void Renderer::UpdateSceneRecord()
{
    RendererScene* scene = GetRendererScene();
    if (!IsInScene() || scene == nullptr)
        return;
    scene->SetBounds(m_SceneHandle, GetWorldAABB());
    SceneNode& node = scene->GetSceneNode(m_SceneHandle);
    // The bounds were stored just above, so the mark is cleared only after them.
    node.boundsDirty = 0;
    const GameObject* gameObject = GetGameObjectPtr();
    const uint32_t mask = gameObject != nullptr ? gameObject->GetSupportedMessages() : 0;
    node.wantsWillRenderObject = (mask & kWillRenderObjectMessageMask) != 0 ? 1 : 0;
    node.layer = GetLayer();
    UpdateSceneLODData();
}

// Needs an existing scene and a valid handle, both of which UpdateSceneRecord has checked.
void Renderer::UpdateSceneLODData()
{
    // No LOD group lists renderers yet: group index and mask stay 0.
    SceneNode& node = GetRendererScene()->GetSceneNode(m_SceneHandle);
    node.lodSystemIndex = 0;
    node.lodGroup = 0;
    node.lodMask = 0;
}

void Renderer::BoundsChanged()
{
    // The renderer's own mark makes UpdateWorldBounds rebuild the local box; the scene's mark
    // covers its stored copy.
    m_RendererData.boundsDirty = true;
    if (IsInScene())
        if (RendererScene* scene = GetRendererScene())
            scene->SetBoundsDirty(m_SceneHandle);
}

void Renderer::TransformChanged()
{
    m_RendererData.transformDirty = true;
    // The world box depends on the matrix, so a moved renderer needs new bounds as well.
    BoundsChanged();
}

// --- Visibility, layer and bounds ------------------------------------------------------

void Renderer::OnBecameVisible()
{
    // The flag changes before anyone is told, so callbacks see the new state.
    m_RendererData.flags |= kVisibleFlag;
    Object::InvokeEventCallbacks(*this, 0);
    if (GameObject* gameObject = GetGameObjectPtr())
        gameObject->SendMessage(kOnBecameVisible);
}

void Renderer::OnBecameInvisible()
{
    m_RendererData.flags &= ~kVisibleFlag;
    // The reverse of OnBecameVisible: the game object hears first, then the event callbacks.
    if (GameObject* gameObject = GetGameObjectPtr())
        gameObject->SendMessage(kOnBecameInvisible);
    Object::InvokeEventCallbacks(*this, 1);
}

void Renderer::SendWillRenderObject()
{
    if (GameObject* gameObject = GetGameObjectPtr())
        gameObject->SendMessage(kOnWillRenderObject);
}

int32_t Renderer::GetLayer() const
{
    const GameObject* gameObject = GetGameObjectPtr();
    return gameObject != nullptr ? static_cast<int32_t>(gameObject->GetLayer()) : 0;
}

Transform* Renderer::GetTransformForRendering() const
{
    // A non-empty remap means the geometry is placed by the batch root and not by the renderer's
    // own transform.
    if (!m_SubsetIndices.empty())
    {
        Transform* root = m_StaticBatchRoot.Dereference();
        return root != nullptr ? root : g_RendererIdentityTransform;
    }
    const GameObject* gameObject = GetGameObjectPtr();
    return gameObject != nullptr ? gameObject->QueryTransform() : nullptr;
}

void Renderer::UpdateWorldBounds()
{
    RendererData& data = m_RendererData;
    // The matrix comes first, since the world box is the local box carried through it. When only
    // the bounds changed, the matrix from before is used again.
    if (data.transformDirty)
    {
        if (const Transform* transform = GetTransformForRendering())
            data.worldMatrix = transform->GetLocalToWorldMatrix();
        else
            data.worldMatrix.SetIdentity();
        // Transforms keep no type of their own yet; 0 is the plain one.
        data.transformType = 0;
    }
    if (data.boundsDirty)
        UpdateLocalBounds();
    TransformAABB(data.localAABB, data.worldMatrix, data.worldAABB);
}

// --- Materials and sub-mesh remap ------------------------------------------------------

int32_t Renderer::GetSubMeshIndex(int32_t index) const
{
    // Read data keeps its stored remap length until the load-time check
    // brings it in step with the materials; past its end there is no entry.
    if (index < 0 || static_cast<size_t>(index) >= m_SubsetIndices.size())
        return index;
    // With the remap {4, 7}, index 1 gives 7, while index 2 has no entry and gives 2.
    return static_cast<int32_t>(m_SubsetIndices[static_cast<size_t>(index)]);
}

void Renderer::SetMaterialCount(int32_t count)
{
    const size_t size = static_cast<size_t>(std::max(count, 0));
    if (m_Materials.size() == size)
        return;
    // New slots hold empty references. The remap is adjusted afterwards, because it takes its
    // length from this array.
    m_Materials.resize_initialized(size, PPtr<Material>());
    SyncSubsetIndices();
    BoundsChanged();
}

void Renderer::SetMaterial(PPtr<Material> material, int32_t index)
{
    // The index must lie within the current material count. SetSharedMaterial makes sure of that
    // by growing the list first.
    m_Materials[static_cast<size_t>(index)] = material;
}

Material* Renderer::GetMaterialInstance(int32_t index, bool quiet)
{
    const int32_t count = GetMaterialCount();
    Material* instance;
    if (index < count)
    {
        Material* material = m_Materials[static_cast<size_t>(index)].Dereference();
        instance = Material::GetInstantiatedMaterial(material, *this, quiet);
        // Getting the same material back means the slot needs no change.
        if (instance == material)
            return instance;
    }
    else
        instance = Material::GetInstantiatedMaterial(nullptr, *this, quiet);
    // Grows the list when the index lies beyond it: with 2 materials, index 4 gives 5 slots, and
    // slots 2 and 3 stay empty.
    SetMaterialCount(std::max(count, index + 1));
    m_Materials[static_cast<size_t>(index)] = PPtr<Material>(instance);
    return instance;
}

Material* Renderer::GetSharedMaterial() const
{
    return m_Materials.empty() ? nullptr : m_Materials[0].Dereference();
}

void Renderer::SetSharedMaterial(PPtr<Material> material)
{
    // Only grows: an empty list gets one slot, while three materials stay three.
    SetMaterialCount(std::max(GetMaterialCount(), 1));
    SetMaterial(material, 0);
}

void Renderer::SyncSubsetIndices()
{
    // An empty remap stands for the identity and stays empty whatever the material count.
    if (m_SubsetIndices.empty() || m_SubsetIndices.size() == m_Materials.size())
        return;
    const size_t oldSize = m_SubsetIndices.size();
    m_SubsetIndices.resize_uninitialized(m_Materials.size());
    // Added entries map to themselves: {5, 6} becomes {5, 6, 2, 3} for 4 materials and is cut to
    // {5} for one.
    for (size_t i = oldSize; i < m_SubsetIndices.size(); ++i)
        m_SubsetIndices[i] = static_cast<uint32_t>(i);
    BoundsChanged();
}

void Renderer::ClearSubsetIndices()
{
    // Without entries, GetSubMeshIndex returns its argument unchanged.
    m_SubsetIndices = dynamic_array<uint32_t>(GetMemoryLabel());
    BoundsChanged();
}

void Renderer::SetSubMeshIndex(int32_t index, int32_t subMesh)
{
    // The first write creates an identity remap, so the other slots keep their sub-meshes. With 3
    // materials, setting index 1 to 5 gives {0, 5, 2}.
    if (m_SubsetIndices.empty())
    {
        m_SubsetIndices.resize_uninitialized(m_Materials.size());
        for (size_t i = 0; i < m_SubsetIndices.size(); ++i)
            m_SubsetIndices[i] = static_cast<uint32_t>(i);
    }
    if (index >= 0 && static_cast<size_t>(index) < m_SubsetIndices.size())
        m_SubsetIndices[static_cast<size_t>(index)] = static_cast<uint32_t>(subMesh);
    BoundsChanged();
}

// --- Property overrides ------------------------------------------------------------------

ShaderPropertySheet& Renderer::GetPropertyBlockForWriting()
{
    ShaderPropertySheet* held = m_RendererData.customProperties;
    // With a single reference the sheet belongs to this renderer alone and can be edited in place.
    // Otherwise another holder, such as a render node, still needs the old values, so a copy is
    // made.
    if (held != nullptr && held->GetRefCount() == 1)
        return *held;
    void* memory =
        NewWithLabel(sizeof(ShaderPropertySheet), kMemShader, alignof(ShaderPropertySheet), __FILE__, __LINE__);
    // Render nodes release a sheet with its own label, so the arrays share it.
    ShaderPropertySheet* sheet = held != nullptr ? new (memory) ShaderPropertySheet(*held, kMemShader)
                                                 : new (memory) ShaderPropertySheet(kMemShader);
    // Released only now, because the copy above reads from it.
    if (held != nullptr)
        held->ReleaseWithLabel(kMemShader);
    m_RendererData.customProperties = sheet;
    return *sheet;
}

void Renderer::ClearPropertyBlock()
{
    // Drops just this renderer's reference; a sheet held elsewhere lives on.
    if (ShaderPropertySheet* held = m_RendererData.customProperties)
        held->ReleaseWithLabel(kMemShader);
    m_RendererData.customProperties = nullptr;
}

// --- Sorting -----------------------------------------------------------------------------

void Renderer::UpdateSortingKey()
{
    // Has to run after each change to the layer value or the order, as the key is not derived on
    // demand here.
    m_RendererData.sortingKey = ComputeSortingKey(m_SortingLayer, m_SortingOrder);
}

void Renderer::SetSortingLayerID(int32_t id)
{
    if (id == m_SortingLayerID)
        return;
    const TagManager& tags = GetTagManager();
    // ID 0 is accepted without asking the tag manager. A rejected ID leaves the layer and the key
    // as they were.
    if (id != 0 && !tags.IsSortingLayerUniqueIDValid(static_cast<uint32_t>(id)))
    {
        LogMessage("Invalid layer id. Please use the unique id of the layer (which is not the same as its index in "
                   "the list).",
                   0, __FILE__, __LINE__, kLogModeError, GetInstanceID());
        return;
    }
    m_SortingLayerID = id;
    m_SortingLayer = static_cast<int16_t>(tags.GetSortingLayerValueFromUniqueID(static_cast<uint32_t>(id)));
    UpdateSortingKey();
}

std::string Renderer::GetSortingLayerName() const
{
    return GetTagManager().GetSortingLayerNameFromUniqueID(static_cast<uint32_t>(m_SortingLayerID));
}

void Renderer::SetSortingLayerName(const std::string& name)
{
    // Going through the ID applies the same validity check and key update.
    SetSortingLayerID(static_cast<int32_t>(GetTagManager().GetSortingLayerUniqueIDFromName(name)));
}

void Renderer::SetSortingOrder(int16_t order)
{
    if (order == m_SortingOrder)
        return;
    m_SortingOrder = order;
    UpdateSortingKey();
}
