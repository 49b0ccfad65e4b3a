/*
 * Owns a canvas's render elements, its slot table and two heap objects made on demand, the batch
 * result and the device geometry. The geometry carries the fence of the build in flight, so
 * waiting for the jobs goes through it, and teardown has to wait before it frees either object.
 */
#include "Runtime/UI/CanvasRenderData.h"

#include "Runtime/UI/CanvasBatching.h"
#include "Runtime/UI/CanvasDrawing.h"

#include "Runtime/Core/Jobs/JobSystem.h"

#include <limits>

namespace UI
{
CanvasRenderElement::CanvasRenderElement()
    : localBounds(EmptyBounds()), canvasBounds(EmptyBounds()), rectA(0, 0, 0, 0), rectB(0, 0, 0, 0)
{
    matrix.SetIdentity();
}

void CanvasRenderElement::ReleaseMeshData()
{
    if (meshData != nullptr)
        meshData->ReleaseWithLabel(kMemVertexData);
    meshData = nullptr;
}

MinMaxAABB EmptyBounds()
{
    const float inf = std::numeric_limits<float>::infinity();
    return MinMaxAABB(Vector3f(inf, inf, inf), Vector3f(-inf, -inf, -inf));
}

bool IsEmptyBounds(const MinMaxAABB& bounds)
{
    // Negated so that a NaN on an axis counts as empty too; a point, with min equal to max, does
    // not.
    return !(bounds.m_Min.x <= bounds.m_Max.x && bounds.m_Min.y <= bounds.m_Max.y && bounds.m_Min.z <= bounds.m_Max.z);
}

CanvasRenderData::~CanvasRenderData()
{
    // Comes first because it waits on the fence, which lives in the geometry freed next.
    DetachAll();
    FreeBatchData();
}

const CanvasBatchResult* CanvasRenderData::FindBatchData() const
{
    WaitForBatchBuild();
    return m_BatchData;
}

void CanvasRenderData::WaitForBatchBuild() const
{
    if (m_Geometry != nullptr)
        SyncFence(m_Geometry->fence);
}

CanvasGeometry& CanvasRenderData::GetGeometry()
{
    if (m_Geometry == nullptr)
        m_Geometry = new CanvasGeometry();
    return *m_Geometry;
}

void CanvasRenderData::FreeBatchData()
{
    if (m_Geometry != nullptr)
        FreeCanvasGeometry(*m_Geometry);
    delete m_Geometry;
    m_Geometry = nullptr;
    delete m_BatchData;
    m_BatchData = nullptr;
}

CanvasBatchResult& CanvasRenderData::GetBatchData()
{
    if (m_BatchData == nullptr)
        m_BatchData = new CanvasBatchResult();
    return *m_BatchData;
}

void CanvasRenderData::DetachAll()
{
    WaitForBatchBuild();
    for (CanvasRendererSlot* slot : slots)
        if (slot != nullptr)
            *slot = CanvasRendererSlot();
    slots.clear();
    // Elements have no destructor that drops their mesh reference, so it is released by hand
    // before the clear.
    for (CanvasRenderElement& element : elements)
        element.ReleaseMeshData();
    elements.clear();
    vertexCount = 0;
    indexCount = 0;
}
} // namespace UI
