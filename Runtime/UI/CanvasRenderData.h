#pragma once

#include "Runtime/Core/Geometry/AABB.h"
#include "Runtime/Core/Math/Color.h"
#include "Runtime/Core/Math/Matrix4x4.h"
#include "Runtime/Core/Math/Rect.h"
#include "Runtime/Core/Math/Vector4.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/Meshes/SharedMeshData.h"
#include "Runtime/Objects/ObjectTypes.h"

#include <cstdint>
#include <vector>

namespace UI
{
class Canvas;
class CanvasRenderData;
class CanvasRenderer;
struct CanvasBatchResult;
struct CanvasGeometry;

// A canvas renderer's link to its render element.
struct CanvasRendererSlot
{
    CanvasRenderer* owner = nullptr;
    CanvasRenderData* renderData = nullptr;
    int32_t elementIndex = -1;
    int32_t slotIndex = -1;
    int32_t absoluteDepth = -1;

    bool IsAttached() const { return renderData != nullptr; }
};

// What the batcher reads of one renderer slot (or of a nested canvas standing
// in its parent's order).
struct CanvasRenderElement
{
    static constexpr int kMaxSubMeshes = 8;

    CanvasRenderElement();

    InstanceID materials[kMaxSubMeshes] = {};
    SubMesh subMeshes[kMaxSubMeshes];
    int32_t drawCount = 0;
    TextureID textureID = 0;
    TextureID alphaTextureID = 0;
    float texelSize[4] = {};
    // One reference held by the element.
    SharedMeshData* meshData = nullptr;
    // Renderer local space to root-canvas local space.
    Matrix4x4f matrix;
    MinMaxAABB localBounds;
    MinMaxAABB canvasBounds;
    // (min x, min y, -max x, -max y) and (max x, max y, -min x, -min y) of the
    // canvas bounds, so an overlap test is two four-wide comparisons.
    Vector4f rectA;
    Vector4f rectB;
    ColorRGBA color = ColorRGBA(1, 1, 1, 1);
    float groupAlpha = 1.0f;
    Rectf clipRect = Rectf(0, 0, 0, 0);
    bool alphaOnly = false;
    bool clipping = false;
    bool nestedPlaceholder = false;
    bool flat = true;
    bool cull = false;

    void ReleaseMeshData();
};

// Min +infinity, max -infinity: holds nothing.
MinMaxAABB EmptyBounds();
bool IsEmptyBounds(const MinMaxAABB& bounds);

// A canvas's render elements, the slot table that links them to their
// renderers, and the canvas's geometry totals. Main thread only.
class CanvasRenderData
{
public:
    explicit CanvasRenderData(Canvas* canvas) : m_Canvas(canvas) {}
    ~CanvasRenderData();
    CanvasRenderData(const CanvasRenderData&) = delete;
    CanvasRenderData& operator=(const CanvasRenderData&) = delete;

    Canvas* GetCanvas() const { return m_Canvas; }
    // Unlinks every renderer slot and drops the elements, for a canvas that goes.
    void DetachAll();

    std::vector<CanvasRenderElement> elements;
    std::vector<CanvasRendererSlot*> slots;
    int32_t vertexCount = 0;
    int32_t indexCount = 0;
    // The last batch build, made on first use and owned here.
    CanvasBatchResult& GetBatchData();
    // After the build in flight, if any; null before the first build.
    const CanvasBatchResult* FindBatchData() const;
    // The jobs of the build in flight read the elements and write the batch
    // data: everything that changes either waits here first.
    void WaitForBatchBuild() const;
    // Its buffers and draw state on the device, made on first use.
    CanvasGeometry& GetGeometry();
    // Frees both (the device may be going away); they are made again on use.
    void FreeBatchData();

private:
    Canvas* m_Canvas;
    CanvasBatchResult* m_BatchData = nullptr;
    CanvasGeometry* m_Geometry = nullptr;
};
} // namespace UI
