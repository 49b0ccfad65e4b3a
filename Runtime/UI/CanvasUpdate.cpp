/*
 * Keeps a canvas's render elements in draw order and starts the building of its batches.
 * UpdateBatches drives a frame: it waits for the running build, lets RebuildOrder refill the
 * elements if the order flag is set, syncs dirty renderers, schedules a new build if the batch
 * flag is set, and then descends into the nested canvases. RebuildOrder walks the transforms,
 * leaving a placeholder element where a nested canvas belongs, and AssignDepths later reads the
 * resulting gaps in the element indices to number both canvases in one sequence.
 */
#include "Runtime/UI/CanvasUpdate.h"

#include "Runtime/Objects/Transform.h"
#include "Runtime/Player/PlayerSettings.h"
#include "Runtime/UI/Canvas.h"
#include "Runtime/UI/CanvasBatching.h"
#include "Runtime/UI/CanvasDrawing.h"
#include "Runtime/UI/CanvasRenderer.h"
#include "Runtime/UI/RectTransform.h"

#include <algorithm>
#include <set>
#include <vector>

namespace UI
{
namespace
{
// The nested canvas directly below `canvas` on the way up from `from`.
Canvas* NestedBelow(Canvas* from, const Canvas& canvas)
{
    // With canvases A > B > C, starting at C and asking for A gives B. A null start, or one that
    // isn't below the canvas, ends in null.
    for (Canvas* c = from; c != nullptr; c = c->GetParentCanvas())
        if (c->GetParentCanvas() == &canvas)
            return c;
    return nullptr;
}

void AddPlaceholder(Canvas& canvas, Canvas& nested)
{
    CanvasRenderElement element;
    element.nestedPlaceholder = true;
    Transform* transform = nested.GetGameObjectPtr() != nullptr ? nested.GetGameObjectPtr()->QueryTransform() : nullptr;
    Matrix4x4f localToWorld;
    localToWorld.SetIdentity();
    if (transform != nullptr)
        localToWorld = transform->GetLocalToWorldMatrix();
    // The nested canvas's local space is taken through world space into the root canvas's local
    // space, so the bounds computed below are in root coordinates.
    MultiplyAffineMatrices(canvas.GetRootWorldToLocalMatrix(), localToWorld, element.matrix);
    if (RectTransform* rect = AsRectTransform(transform))
    {
        const Rectf& r = rect->GetRect();
        element.localBounds = MinMaxAABB(Vector3f(r.x, r.y, 0), Vector3f(r.x + r.width, r.y + r.height, 0));
        TransformMinMaxAABB(element.localBounds, element.matrix, element.canvasBounds);
        const Vector3f& lo = element.canvasBounds.m_Min;
        const Vector3f& hi = element.canvasBounds.m_Max;
        // Negating one corner turns an overlap test into one componentwise comparison: two boxes
        // touch when rectA of one is nowhere above rectB of the other. Bounds (0, 0) to (10, 5)
        // give rectA (0, 0, -10, -5) and rectB (10, 5, 0, 0).
        element.rectA = Vector4f(lo.x, lo.y, -hi.x, -hi.y);
        element.rectB = Vector4f(hi.x, hi.y, -lo.x, -lo.y);
    }
    canvas.GetRenderData().elements.push_back(element);
}

// Depth-first, so a renderer's main slot precedes its children. Objects without a renderer are
// passed through, which is why a nested canvas is noticed only at the first renderer it owns.
void Walk(Transform& transform, Canvas& canvas, std::set<Canvas*>& placed, float& nestedCounter)
{
    GameObject* gameObject = transform.GetGameObjectPtr();
    auto* renderer =
        gameObject != nullptr
            ? static_cast<CanvasRenderer*>(gameObject->QueryComponentExactClassID(CanvasRenderer::kClassID))
            : nullptr;
    if (renderer != nullptr)
    {
        Canvas* owner = static_cast<Canvas*>(gameObject->FindAncestorComponentOfExactClass(Canvas::kClassID));
        if (owner != &canvas)
        {
            // A nested canvas draws at its first renderer; one that sorts on
            // its own (not in the nested list) draws elsewhere.
            Canvas* nested = NestedBelow(owner, canvas);
            const std::vector<Canvas*>& list = canvas.GetNestedCanvases();
            // The insert stands last so that only listed canvases are recorded; it fails for later
            // renderers of the same nested canvas, which therefore gets a single placeholder.
            if (nested != nullptr && std::find(list.begin(), list.end(), nested) != list.end() &&
                placed.insert(nested).second)
            {
                AddPlaceholder(canvas, *nested);
                nested->SetNestedOrderIndex(nestedCounter);
                nestedCounter += 1.0f;
            }
            // The subtree belongs to another canvas and is left to that canvas's own rebuild.
            return;
        }
        renderer->AttachToCanvas(&canvas, false);
    }
    for (int32_t i = 0; i < transform.GetChildrenCount(); ++i)
        Walk(transform.GetChild(i), canvas, placed, nestedCounter);
    // The pop slot follows the whole subtree: a renderer P with children A and B yields P, A, B,
    // P's pop.
    if (renderer != nullptr && renderer->GetHasPopInstruction())
        renderer->AttachToCanvas(&canvas, true);
}

bool NestedLess(const Canvas* a, const Canvas* b, bool overlay)
{
    if (!overlay && a->GetSortingLayerValue() != b->GetSortingLayerValue())
        return a->GetSortingLayerValue() < b->GetSortingLayerValue();
    if (a->GetSortingOrder() != b->GetSortingOrder())
        return a->GetSortingOrder() < b->GetSortingOrder();
    const float ia = a->GetNestedOrderIndex(), ib = b->GetNestedOrderIndex();
    // -1 marks a canvas the walk didn't place, and it sorts last. Testing `a` first makes two
    // unplaced ones compare equal, as a strict weak ordering requires.
    if (ia == -1.0f)
        return false;
    if (ib == -1.0f)
        return true;
    return ia < ib;
}

void AssignDepths(Canvas& canvas, int32_t& counter)
{
    CanvasRenderData& data = canvas.GetRenderData();
    const std::vector<Canvas*>& nested = canvas.GetNestedCanvases();
    size_t nextNested = 0;
    int32_t position = 0;
    for (CanvasRendererSlot* slot : data.slots)
    {
        if (slot == nullptr)
            continue;
        // An index beyond the expected position means placeholders lie between. With slots at
        // elements 0 and 2 and a nested canvas of three renderers, the depths are 0, then 1 to 3
        // for the nested ones, then 4.
        while (slot->elementIndex > position && nextNested < nested.size())
        {
            AssignDepths(*nested[nextNested++], counter);
            ++position;
        }
        slot->absoluteDepth = counter++;
        position = slot->elementIndex + 1;
    }
    // Nested canvases after the last slot, and those without a placeholder, are numbered at the
    // end.
    while (nextNested < nested.size())
        AssignDepths(*nested[nextNested++], counter);
}

void SyncDirtyRenderers(Canvas& canvas)
{
    CanvasManager* manager = GetCanvasManagerPtr();
    const std::set<CanvasRenderer*>* dirty = manager != nullptr ? manager->GetDirtyRenderers(&canvas) : nullptr;
    if (dirty == nullptr)
        return;
    // Copied because unmarking in the loop changes the set being read.
    const std::vector<CanvasRenderer*> renderers(dirty->begin(), dirty->end());
    for (CanvasRenderer* renderer : renderers)
    {
        renderer->SyncToCanvas();
        manager->UnmarkRendererDirty(&canvas, renderer);
    }
}
} // namespace

void RebuildOrder(Canvas& canvas)
{
    canvas.GetRenderData().DetachAll();
    // Reset before the walk, so that an index from an earlier rebuild can't pass for a current
    // one.
    for (Canvas* nested : canvas.GetNestedCanvases())
        nested->SetNestedOrderIndex(-1.0f);
    std::set<Canvas*> placed;
    float nestedCounter = 0.0f;
    if (GameObject* gameObject = canvas.GetGameObjectPtr())
        if (Transform* transform = gameObject->QueryTransform())
            Walk(*transform, canvas, placed, nestedCounter);
    const bool overlay = canvas.GetRenderMode() == kScreenSpaceOverlay;
    std::vector<Canvas*>& nested = canvas.GetNestedCanvasesInternal();
    std::stable_sort(nested.begin(), nested.end(),
                     [overlay](const Canvas* a, const Canvas* b) { return NestedLess(a, b, overlay); });
    int32_t counter = 0;
    // Depths run through the whole sorting tree, so a change here can shift numbers in other
    // canvases; counting restarts at 0 from the top.
    AssignDepths(*const_cast<Canvas*>(canvas.GetSortingCanvas()), counter);
    canvas.ClearRenderDataFlags(Canvas::kRebuildOrder);
    canvas.SetRenderDataFlags(Canvas::kRebuildBatches);
}

void UpdateBatches(Canvas& canvas)
{
    // The build jobs read the elements that the steps below rewrite, so they must have finished
    // first.
    WaitForBatchBuild(canvas);
    const float alpha = canvas.GetInheritedAlpha();
    if ((canvas.GetRenderDataFlags() & Canvas::kRebuildOrder) != 0)
        RebuildOrder(canvas);
    // Comes after the rebuild, since syncing writes into elements that the rebuild has just
    // created.
    SyncDirtyRenderers(canvas);
    if ((canvas.GetRenderDataFlags() & Canvas::kRebuildBatches) != 0)
    {
        CanvasBatchSettings settings;
        settings.screenSpace = canvas.GetRenderMode() != kWorldSpace;
        settings.normalizedBucketSize = canvas.GetRootCanvas()->GetSortingBucketNormalizedSize();
        settings.bucketSize = canvas.GetSortingBucketSize();
        ScheduleBatchBuild(canvas, alpha, settings);
        canvas.ClearRenderDataFlags(Canvas::kRebuildBatches);
        canvas.MarkCombinedBoundsDirtyUpward();
    }
    // The recursion runs over a copy, so changes to the list meanwhile can't invalidate the loop.
    const std::vector<Canvas*> nested = canvas.GetNestedCanvases();
    for (Canvas* child : nested)
        UpdateBatches(*child);
}
} // namespace UI
