#pragma once

#include "Runtime/Core/Geometry/AABB.h"
#include "Runtime/Core/Math/Matrix4x4.h"
#include "Runtime/Core/Math/Vector3.h"
#include "Runtime/Objects/Behaviour.h"
#include "Runtime/Objects/PPtr.h"
#include "Runtime/Serialization/TransferMacros.h"
#include "Runtime/UI/CanvasRenderData.h"

#include <cstdint>
#include <map>
#include <set>
#include <vector>

class Camera;
class IntermediateUsers;
class Material;

namespace UI
{
class CanvasRenderer;

// How a canvas's tree reaches the screen. Only a root's mode matters.
enum RenderMode : int32_t
{
    kScreenSpaceOverlay = 0,
    kScreenSpaceCamera = 1,
    kWorldSpace = 2,
};

// The root of a tree of UI graphics: it chooses the render mode, keeps a
// screen-space root's rect transform fitted to the screen or its camera,
// orders itself among the other canvases and owns the render data the
// batcher reads. Main thread only.
class Canvas : public Behaviour
{
    KAVEL_DECLARE_OBJECT_CLASS(Canvas, Behaviour, 223)
    // Version 2, after the Behaviour part: mode, camera, plane distance, the
    // four flags, the bucket size, then the sorting layer, order and display.
    KAVEL_DECLARE_SERIALIZE(Canvas)

public:
    // Render data flags.
    enum : uint16_t
    {
        kRebuildBatches = 0x2,
        kRebuildOrder = 0x4,
        kRebuildAll = kRebuildBatches | kRebuildOrder,
    };

    Canvas(MemLabelId label, ObjectCreationMode mode);
    ~Canvas() override;

    void CleanupBeforeDestroy() override;
    void AwakeAfterLoad(int32_t awakeMode) override;
    void CheckConsistency() override;
    void ResetToDefaults() override;

    // Class callbacks: the message handlers, the batch-data release callback
    // and the canvas manager live from initialize to cleanup.
    static void InitializeClass();
    static void CleanupClass();

    // --- Properties ---------------------------------------------------------
    // The root's mode; a camera-mode root without a live camera counts as overlay.
    RenderMode GetRenderMode() const;
    RenderMode GetOwnRenderMode() const { return static_cast<RenderMode>(m_RenderMode); }
    bool IsRootCanvas() const { return m_ParentCanvas == nullptr; }
    // The root's camera, or null when it does not resolve.
    Camera* GetWorldCamera() const;
    float GetScaleFactor() const;
    void SetScaleFactor(float scale);
    float GetReferencePixelsPerUnit() const;
    void SetReferencePixelsPerUnit(float pixelsPerUnit);
    // Of the nearest canvas, itself first, that overrides it or has no parent.
    bool GetPixelPerfect() const;
    // The place in the manager's list; the list's length when absent.
    int32_t GetRenderOrder() const;
    bool GetOverrideSorting() const { return m_OverrideSorting; }
    void SetOverrideSorting(bool overrideSorting);
    // Of the sorting canvas, sign-extended.
    int32_t GetSortingOrder() const;
    void SetSortingOrder(int32_t order);
    int32_t GetSortingLayerID() const;
    void SetSortingLayerID(int32_t id);
    float GetPlaneDistance() const { return m_PlaneDistance; }
    int32_t GetTargetDisplay() const { return m_TargetDisplay; }
    bool GetReceivesEvents() const { return m_ReceivesEvents; }
    float GetSortingBucketNormalizedSize() const { return m_SortingBucketNormalizedSize; }
    int32_t GetSortingLayerValue() const { return m_SortingLayerValue; }

    Canvas* GetRootCanvas();
    const Canvas* GetRootCanvas() const;
    // The nearest canvas, itself first, with override sorting or without parent.
    const Canvas* GetSortingCanvas() const;
    Canvas* GetParentCanvas() const { return m_ParentCanvas; }
    const std::vector<Canvas*>& GetNestedCanvases() const { return m_NestedCanvases; }
    float GetNestedOrderIndex() const { return m_NestedOrderIndex; }
    void SetNestedOrderIndex(float index) { m_NestedOrderIndex = index; }

    // Stored as loading stores them, for code that builds canvases.
    void SetRenderModeInternal(int32_t mode) { m_RenderMode = mode; }
    void SetCameraInternal(Camera* camera);
    void SetPlaneDistanceInternal(float distance) { m_PlaneDistance = distance; }
    void SetTargetDisplayInternal(int8_t display) { m_TargetDisplay = display; }
    void SetScaleFactorInternal(float scale) { m_ScaleFactor = scale; }
    void SetSortingBucketNormalizedSizeInternal(float size) { m_SortingBucketNormalizedSize = size; }
    void SetPixelPerfectInternal(bool pixelPerfect, bool overridePixelPerfect)
    {
        m_PixelPerfect = pixelPerfect;
        m_OverridePixelPerfect = overridePixelPerfect;
    }

    // --- Layout and order -----------------------------------------------------
    // Fits a screen-space root's rect transform to the screen or its camera.
    void UpdateCanvasRectTransform(bool alignToCamera);
    // Places a camera-mode root in front of its camera and announces the move.
    void AlignToCamera();
    // Finds the nearest active, enabled canvas above and moves between lists.
    void UpdateParentCanvas();
    // The product of the group alphas up to the parent canvas, times its
    // inherited alpha unless a group ignores its parents.
    float GetInheritedAlpha() const;
    // The cell size of the batcher's overlap sort.
    int32_t GetSortingBucketSize() const;

    CanvasRenderData& GetRenderData() { return m_RenderData; }
    const CanvasRenderData& GetRenderData() const { return m_RenderData; }
    uint16_t GetRenderDataFlags() const { return m_RenderDataFlags; }
    void SetRenderDataFlags(uint16_t flags) { m_RenderDataFlags = static_cast<uint16_t>(m_RenderDataFlags | flags); }
    void ClearRenderDataFlags() { m_RenderDataFlags = 0; }
    void ClearRenderDataFlags(uint16_t flags) { m_RenderDataFlags = static_cast<uint16_t>(m_RenderDataFlags & ~flags); }
    // For the order rebuild, which sorts them.
    std::vector<Canvas*>& GetNestedCanvasesInternal() { return m_NestedCanvases; }
    const Matrix4x4f& GetRootWorldToLocalMatrix() const { return m_RootWorldToLocal; }
    bool IsCombinedBoundsDirty() const { return m_CombinedBoundsDirty; }
    void SetCombinedBoundsClean() { m_CombinedBoundsDirty = false; }
    MinMaxAABB GetCombinedBounds() const { return MinMaxAABB(m_CombinedBoundsMin, m_CombinedBoundsMax); }
    // Stores the union and marks it clean.
    void SetCombinedBounds(const MinMaxAABB& bounds);
    // This canvas's and every parent's, after a batch build.
    void MarkCombinedBoundsDirtyUpward() { MarkChainBoundsDirty(this); }
    // The intermediate renderers made from this canvas's batches.
    IntermediateUsers& GetIntermediateUsers();
    bool IsBeingDestroyedInternal() const;
    // The built batches go (there are none to free yet) and everything is rebuilt.
    void ReleaseBatchData();

    // Created on first request, then shared; hide flags 61.
    static Material* GetDefaultCanvasMaterial();
    static Material* GetETC1SupportedCanvasMaterial();

protected:
    void RegisterWithManager() override;
    void UnregisterFromManager() override;

private:
    friend class CanvasManager;

    uint32_t AlignToCameraBits();
    void RefreshRootMatrix();
    void CacheSortingLayerValue();
    void LeavePlace(Canvas* parent);
    void EnterPlace(Canvas* parent);
    void MarkChainBoundsDirty(Canvas* from);
    void SendToSubtree(const MessageIdentifier& message);
    static void OnTransformChanged(Object* receiver, int32_t messageID, MessageData& data);
    static void OnCanvasHierarchyChanged(Object* receiver, int32_t messageID, MessageData& data);

    int32_t m_RenderMode;
    PPtr<Camera> m_Camera;
    Matrix4x4f m_RootWorldToLocal;
    uint16_t m_RenderDataFlags;
    Canvas* m_ParentCanvas;
    float m_NestedOrderIndex;
    float m_ScaleFactor;
    float m_ReferencePixelsPerUnit;
    bool m_PixelPerfect;
    bool m_OverridePixelPerfect;
    bool m_ReceivesEvents;
    float m_PlaneDistance;
    int32_t m_SortingLayerID;
    int16_t m_SortingOrder;
    int8_t m_TargetDisplay;
    bool m_OverrideSorting;
    Vector3f m_CombinedBoundsMin;
    Vector3f m_CombinedBoundsMax;
    bool m_CombinedBoundsDirty;
    float m_SortingBucketNormalizedSize;
    int16_t m_SortingLayerValue;
    bool m_BeingDestroyed;
    std::vector<Canvas*> m_NestedCanvases;
    IntermediateUsers* m_IntermediateUsers = nullptr; // made on first use
    CanvasRenderData m_RenderData;
};

// The canvases that render on their own and the per-frame hooks through
// which the player loop drives them. One exists while the Canvas class is
// initialized.
class CanvasManager
{
public:
    // Installs the player-loop hooks and the per-camera callback.
    CanvasManager();
    // Takes both off again.
    ~CanvasManager();
    CanvasManager(const CanvasManager&) = delete;
    CanvasManager& operator=(const CanvasManager&) = delete;

    // A canvas of effective mode overlay goes before the first listed canvas
    // whose sorting canvas orders after it; any other is appended.
    void AddCanvas(Canvas* canvas);
    // Leaves the list and drops its dirty set.
    void RemoveCanvas(Canvas* canvas);
    void SortCanvases();
    // Only while the canvas's game object is active.
    void MarkRendererDirty(Canvas* canvas, CanvasRenderer* renderer);
    void UnmarkRendererDirty(Canvas* canvas, CanvasRenderer* renderer);
    const std::set<CanvasRenderer*>* GetDirtyRenderers(Canvas* canvas) const;
    // The order flag on every listed canvas and, recursively, its nested ones.
    void MarkAllOrdersDirty();
    int32_t GetRenderOrder(const Canvas* canvas) const;
    const std::vector<Canvas*>& GetCanvases() const { return m_Canvases; }

    // The per-frame steps: fitting every listed canvas, following cameras,
    // and the will-render step (scripts, then every canvas's batch update).
    void UpdateCanvasRectTransforms(bool alignToCamera);
    void AlignCanvasesToCameras();
    void WillRenderCanvases();

private:
    friend class Canvas;
    // Leaves the list only: the canvas moves to a parent's nested list.
    void RemoveFromList(Canvas* canvas);

    std::vector<Canvas*> m_Canvases;
    std::map<Canvas*, std::set<CanvasRenderer*>> m_DirtyRenderers;
};

// Null outside the Canvas class's initialize and cleanup.
CanvasManager* GetCanvasManagerPtr();

// The batcher's update of one canvas in the will-render step and its hand
// over of canvases to a camera rendered on its own; empty until the batcher
// sets them.
using CanvasBatchUpdateFunction = void (*)(Canvas& canvas);
using CanvasCameraEmitFunction = void (*)(Camera& camera);
void SetCanvasBatchUpdateFunction(CanvasBatchUpdateFunction function);
void SetCanvasCameraEmitFunction(CanvasCameraEmitFunction function);
} // namespace UI
