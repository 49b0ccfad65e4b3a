#pragma once

#include "Runtime/Camera/BaseRenderer.h"
#include "Runtime/Core/Utilities/dynamic_array.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/PPtr.h"
#include "Runtime/Serialization/TransferMacros.h"

#include <cstdint>
#include <string>

class LODGroup;
class Material;
class Renderer;
class ShaderPropertySheet;
class Transform;

// A renderer's link in one of the two pending-registration lists. A list is
// circular through a head whose owner is null; an unlinked node has both
// links null.
struct RendererListNode
{
    RendererListNode* prev = nullptr;
    RendererListNode* next = nullptr;
    Renderer* owner = nullptr;

    bool IsInList() const { return next != nullptr; }
};

// The mask bit of a component that handles "OnWillRenderObject".
constexpr uint32_t kWillRenderObjectMessageMask = 0x10;

// The component every drawable component derives from. It keeps its record
// in the renderer scene in step with the game object: additions wait in the
// pending lists until the next processing, removals happen at once. Main
// thread only; the property sheet is shared with render nodes in flight.
class Renderer : public Component, public BaseRenderer
{
    KAVEL_DECLARE_OBJECT_CLASS(Renderer, Component, 25)
    KAVEL_DECLARE_SERIALIZE(Renderer)

public:
    Renderer(uint32_t rendererType, MemLabelId label, ObjectCreationMode mode);
    ~Renderer() override;

    // Class callbacks: the message handlers, the hidden identity transform.
    static void InitializeClass();
    static void PostInitializeClass();
    static void CleanupClass();
    // Registers the material, shader-property and receive-shadows animation
    // bindings with the animation module, when there is one; cleanup frees them.
    static void InitializeAnimationBindings();
    static void CleanupAnimationBindings();

    void CleanupBeforeDestroy() override;
    void AwakeAfterLoad(int32_t awakeMode) override;
    void CheckConsistency() override;
    void ResetFromContext() override;
    void MessageMaskChanged(uint32_t mask) override;
    void Deactivate(int32_t operation) override;

    // --- BaseRenderer ----------------------------------------------------
    void OnBecameVisible() override;
    void OnBecameInvisible() override;
    int32_t GetLayer() const override;
    int32_t GetMaterialCount() const override { return static_cast<int32_t>(m_Materials.size()); }
    InstanceID GetMaterial(int32_t index) const override
    {
        return m_Materials[static_cast<size_t>(index)].GetInstanceID();
    }
    int32_t GetSubMeshIndex(int32_t index) const override;
    void UpdateWorldBounds() override;
    InstanceID GetRendererInstanceID() const override { return GetInstanceID(); }
    void SetSceneHandle(int32_t handle) override { m_SceneHandle = handle; }
    void SendWillRenderObject() override;

    // Derived classes fill the local AABB of the renderer data.
    virtual void UpdateLocalBounds() {}
    virtual void SetSubMeshIndex(int32_t index, int32_t subMesh);
    // Registers (and refreshes the record) or removes as the membership rule says.
    virtual void RefreshSceneRegistration();
    virtual void AddToScene();
    virtual void RemoveFromScene();

    // --- Scene membership -------------------------------------------------
    bool GetEnabled() const { return m_Enabled; }
    void SetEnabled(bool enabled);
    void SetRenderable(bool renderable);
    bool IsRenderable() const { return m_Renderable; }
    // Enabled, renderable and on a game object active in the hierarchy.
    bool ShouldBeInScene() const;
    void SetPendingRegistration(bool pending);
    bool IsPendingRegistration() const { return m_PendingNode.IsInList(); }
    int32_t GetSceneHandle() const { return m_SceneHandle; }
    bool IsInScene() const { return m_SceneHandle != -1; }
    // Registers the queued renderers, most recently queued first. Renderers
    // queued while it runs wait for the next call that takes the deferred ones.
    static void ProcessPendingRenderers(bool takeDeferred);
    void UpdateSceneRecord();
    void BoundsChanged();
    void TransformChanged();
    bool IsVisible() const { return (m_RendererData.flags & kVisibleFlag) != 0; }

    // --- Materials and sub-mesh remap -------------------------------------
    void SetMaterialCount(int32_t count);
    // The index must be below the material count.
    void SetMaterial(PPtr<Material> material, int32_t index);
    // The renderer's own copy of the material at index; beyond the list a
    // copy of the default material, growing the list.
    Material* GetMaterialInstance(int32_t index, bool quiet);
    // The scripting "sharedMaterial": material 0, or null for an empty list.
    Material* GetSharedMaterial() const;
    void SetSharedMaterial(PPtr<Material> material);
    const dynamic_array<PPtr<Material>>& GetMaterialArray() const { return m_Materials; }
    const dynamic_array<uint32_t>& GetSubsetIndices() const { return m_SubsetIndices; }
    void SyncSubsetIndices();
    void ClearSubsetIndices();
    bool IsPartOfStaticBatch() const { return !m_SubsetIndices.empty(); }
    void SetStaticBatchRoot(PPtr<Transform> root) { m_StaticBatchRoot = root; }

    // --- Property overrides -----------------------------------------------
    // A sheet held by no one else, made or copied as needed.
    ShaderPropertySheet& GetPropertyBlockForWriting();
    void ClearPropertyBlock();
    const ShaderPropertySheet* GetPropertyBlock() const { return m_RendererData.customProperties; }

    // --- Sorting ----------------------------------------------------------
    int32_t GetSortingLayerID() const { return m_SortingLayerID; }
    void SetSortingLayerID(int32_t id);
    std::string GetSortingLayerName() const;
    void SetSortingLayerName(const std::string& name);
    int16_t GetSortingOrder() const { return m_SortingOrder; }
    void SetSortingOrder(int16_t order);
    // The scripting setter: the value is cut to 16 bits.
    void SetSortingOrderFromScript(int32_t order) { SetSortingOrder(static_cast<int16_t>(order)); }
    int16_t GetSortingLayerValue() const { return m_SortingLayer; }
    uint32_t GetSortingKey() const { return m_RendererData.sortingKey; }

    // The transform that places the renderer: the static batch root (or the
    // identity transform) for a statically batched one, else its own.
    Transform* GetTransformForRendering() const;
    static Transform* GetIdentityTransform();

private:
    static void OnTransformChangedMessage(Object* receiver, int32_t messageID, MessageData& data);
    static void OnLayersChangedMessage(Object* receiver, int32_t messageID, MessageData& data);
    void UnlinkFromPendingLists();
    void UpdateSceneLODData();
    void UpdateSortingKey();
    bool IsGameObjectActive() const;

    bool m_Enabled;
    bool m_Renderable;
    int16_t m_SortingLayer;
    int16_t m_SortingOrder;
    int32_t m_SortingLayerID;
    int32_t m_SceneHandle;
    dynamic_array<PPtr<Material>> m_Materials;
    dynamic_array<uint32_t> m_SubsetIndices;
    PPtr<Transform> m_StaticBatchRoot;
    // No LOD group attaches renderers yet; kept for when one does.
    LODGroup* m_LODGroup;
    RendererListNode m_PendingNode;
};

// Hands render-node filling the material system's answers (or takes them back).
void InstallRendererMaterialSource(bool install);

// The sorting key of a layer value and order: both biased by 0x8000 so that
// one unsigned comparison orders by layer, then order, as signed numbers.
constexpr uint32_t ComputeSortingKey(int16_t layerValue, int16_t order)
{
    return ((static_cast<uint32_t>(static_cast<uint16_t>(layerValue)) << 16) ^ 0x80000000u) |
           static_cast<uint16_t>(order + 0x8000);
}
