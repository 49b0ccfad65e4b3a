#include "Runtime/Camera/LegacyDeferredRenderLoop.h"

#include "Runtime/Camera/BaseRenderer.h"
#include "Runtime/Camera/DeferredRenderLoop.h"
#include "Runtime/Camera/RenderNode.h"
#include "Runtime/Camera/RenderNodeQueue.h"
#include "Runtime/Shaders/RuntimeShader.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderTags.h"

#include <algorithm>
#include <cmath>
#include <limits>

bool PrepassObjectLess(const PrepassObjectOrder& order, const RenderObject& a, const RenderObject& b)
{
    // The deferred draw order up to the distance; the pre-pass adds the
    // node's secondary sort value, higher first.
    const DeferredRecordOrder shared = {order.queue, order.distanceBuckets};
    if (CompareDeferredRecords(shared, a, b))
        return true;
    if (CompareDeferredRecords(shared, b, a))
        return false;
    return order.queue->GetNode(b.nodeIndex).secondarySortValue <
           order.queue->GetNode(a.nodeIndex).secondarySortValue;
}

void SortPrepassObjects(dynamic_array<RenderObject>& objects, const PrepassObjectOrder& order)
{
    std::sort(objects.begin(), objects.end(),
              [&order](const RenderObject& a, const RenderObject& b) { return PrepassObjectLess(order, a, b); });
}

int32_t GetPrepassSubShaderIndex(const RenderObject& object)
{
    if (object.subShaderIndex != -1)
        return object.subShaderIndex;
    const Shadeform::RuntimeShader* runtime = object.shader != nullptr ? object.shader->GetRuntimeShader() : nullptr;
    if (runtime == nullptr)
        return -1;
    return runtime->m_RenderPathSubShaders[kRenderPathPrepass];
}

bool PrepassWithinShadowDistance(const RenderObject& object, const RenderNode& node, const Matrix4x4f& worldToCamera,
                                 float shadowCullingDistance)
{
    const Vector3f& e = node.worldAABB.m_Extent;
    const float reach = std::fabs(worldToCamera.Get(2, 0)) * e.x + std::fabs(worldToCamera.Get(2, 1)) * e.y +
                        std::fabs(worldToCamera.Get(2, 2)) * e.z;
    return !(object.cameraDepth > shadowCullingDistance && object.cameraDepth - reach > shadowCullingDistance);
}

PrepassReceiverBounds::PrepassReceiverBounds()
{
    const float inf = std::numeric_limits<float>::infinity();
    box = MinMaxAABB(Vector3f(inf, inf, inf), Vector3f(-inf, -inf, -inf));
}

void PrepassReceiverBounds::Add(const AABB& bounds)
{
    box.Encapsulate(bounds.GetMin());
    box.Encapsulate(bounds.GetMax());
}

bool PrepassReceiverBounds::IsEmpty() const
{
    return box.m_Min.x > box.m_Max.x || box.m_Min.y > box.m_Max.y || box.m_Min.z > box.m_Max.z;
}

void SplitPrepassLeftovers(const RenderNodeQueue& queue, const dynamic_array<RenderObject>& objects,
                           const Matrix4x4f& worldToCamera, float shadowCullingDistance,
                           dynamic_array<RenderObject>& leftovers, PrepassReceiverBounds& bounds)
{
    leftovers.reserve(leftovers.size() + objects.size() / 16);
    bounds.forwardReceivers = false;
    for (size_t i = 0; i < objects.size(); ++i)
    {
        const RenderObject& object = objects[i];
        if (GetPrepassSubShaderIndex(object) != -1)
            continue;
        const RenderNode& node = queue.GetNode(object.nodeIndex);
        if ((node.flags & kReceiveShadowsFlag) != 0 &&
            PrepassWithinShadowDistance(object, node, worldToCamera, shadowCullingDistance))
        {
            bounds.Add(node.worldAABB);
            bounds.forwardReceivers = true;
        }
        leftovers.push_back(object);
    }
}
