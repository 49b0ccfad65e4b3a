/*
 * Draws a projector's material over the renderers its frustum reaches, as one extra node in the
 * render queue. The installed node source calls AddToRenderQueue, which tests the earlier nodes
 * and stores matrices, node indices and a material reference in the queue's page memory.
 * ProjectorRenderCallback later redraws those nodes with the projector's material, and
 * ProjectorCleanupCallback gives the reference back. The stored indices are queue positions, so
 * nodes must keep their places between adding and drawing.
 */
#include "Runtime/Camera/Projector.h"

#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/PerObjectRenderState.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Camera/RenderNode.h"
#include "Runtime/Camera/RenderNodeQueue.h"
#include "Runtime/Camera/ScreenSpace.h"
#include "Runtime/Core/Geometry/Intersection.h"
#include "Runtime/Core/Geometry/Plane.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/RuntimeShader.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderPassContext.h"
#include "Runtime/Shaders/SharedMaterialData.h"

#include <cstring>
#include <iterator>
#include <map>

namespace
{
// Built-in matrix numbers of the three projector matrices (fixed tables).
struct ProjectorMatrixSlots
{
    int32_t projection = -1, distance = -1, clip = -1;
    ProjectorMatrixSlots()
    {
        GetBuiltinMatrixIndex("kavel_Projector", projection);
        GetBuiltinMatrixIndex("kavel_ProjectorDistance", distance);
        GetBuiltinMatrixIndex("kavel_ProjectorClip", clip);
    }
};

const ProjectorMatrixSlots& ProjectorSlots()
{
    // Built on first use and then shared, so the name lookups run once, not per draw.
    static const ProjectorMatrixSlots slots;
    return slots;
}

// A slot without data, shader or runtime shader doesn't count as ignoring, so the projector still
// draws on it.
bool ProjectorIgnoredBy(const RenderNodeMaterial& slot)
{
    const SharedMaterialData* data = slot.sharedMaterialData;
    const Shader* shader = data != nullptr ? data->shader : nullptr;
    const Shadeform::RuntimeShader* runtime = shader != nullptr ? shader->GetRuntimeShader() : nullptr;
    return runtime != nullptr && runtime->m_IgnoreProjector;
}

// The render manager's projectors as extra render nodes, in key order.
class ProjectorNodeSource : public RenderNodeExtraSource
{
public:
    int32_t GetExtraNodeSourceCount() const override
    {
        RenderManager* manager = GetRenderManagerPtr();
        return manager != nullptr ? static_cast<int32_t>(manager->GetProjectors().size()) : 0;
    }
    int32_t AddExtraNode(int32_t source, RenderNodeQueue& queue, uint32_t nodeIndex,
                         PerThreadPageAllocator& scratch) override
    {
        RenderManager* manager = GetRenderManagerPtr();
        // The list is read again here rather than kept from the count call, so the index is
        // checked against its present size.
        if (manager == nullptr || source < 0 || source >= static_cast<int32_t>(manager->GetProjectors().size()))
            return 0;
        const auto entry = std::next(manager->GetProjectors().begin(), source);
        const Camera* camera = manager->GetCurrentCamera();
        if (entry->second == nullptr || camera == nullptr)
            return 0;
        // The map key becomes the node's layer; the projector's own layer is used only against the
        // culling mask.
        return entry->second->AddToRenderQueue(static_cast<int32_t>(entry->first), nodeIndex, camera->GetCullingMask(),
                                               queue, scratch)
                   ? 1
                   : 0;
    }
};
ProjectorNodeSource g_ProjectorNodeSource;
} // namespace

Matrix4x4f Projector::GetProjectionMatrix() const
{
    Matrix4x4f m;
    // orthographicSize is half the height: size 10 with aspect 1.5 spans x from -15 to 15 and y
    // from -10 to 10.
    if (orthographic)
        m.SetOrtho(-orthographicSize * aspectRatio, orthographicSize * aspectRatio, -orthographicSize,
                   orthographicSize, nearClipPlane, farClipPlane);
    else
        m.SetPerspective(fieldOfView, aspectRatio, nearClipPlane, farClipPlane);
    return m;
}

// Products apply right to left, so a world point first enters local space through W. Z then flips
// the local z axis for the projection, while distance and clip use the unflipped z.
void Projector::ComputeMatrices(ProjectorMatrices& out) const
{
    const Matrix4x4f& W = worldToLocalNoScale;
    const Matrix4x4f P = GetProjectionMatrix();
    Matrix4x4f Z;
    Z.SetScale(Vector3f(1.0f, 1.0f, -1.0f));
    // The identity with (0, 0, 1, 0) as its first row: the first output is local z.
    Matrix4x4f X;
    X.SetIdentity();
    X.Get(0, 0) = 0.0f;
    X.Get(0, 2) = 1.0f;

    // Halving x and y before P and adding 0.5 after it maps [-1, 1] to [0, 1]: an edge at -1
    // becomes -0.5, then 0. The translation is scaled by w, so the result also holds after a
    // perspective divide.
    Matrix4x4f toUnit, halfScale;
    toUnit.SetTranslate(Vector3f(0.5f, 0.5f, 0.0f));
    halfScale.SetScale(Vector3f(0.5f, 0.5f, 1.0f));
    out.projection = toUnit * P * Z * halfScale * W;

    // Both planes feed divisors: far must not be 0 and must differ from near. With far 100, a
    // local z of 25 gives a distance of 0.25.
    const float f = farClipPlane;
    const float n = nearClipPlane;
    Matrix4x4f overFar;
    overFar.SetScale(Vector3f(1.0f / f, 1.0f / f, 1.0f / f));
    out.distance = X * overFar * W;

    const float depth = 1.0f / (f - n);
    Matrix4x4f overDepth, fromNear;
    overDepth.SetScale(Vector3f(depth, depth, depth));
    fromNear.SetTranslate(Vector3f(-n, -n, -n));
    // Near is subtracted before scaling. With near 0.1 and far 100, z 50.05 gives 49.95 / 99.9 =
    // 0.5.
    out.clip = X * overDepth * fromNear * W;

    // Stays without the shift to [0, 1], because the frustum planes are extracted from it.
    out.culling = P * Z * W;
}

void Projector::ComputeMatrices(Material& mat, ProjectorRenderData& out) const
{
    ComputeMatrices(out.matrices);
    out.material = &mat;
    out.subShaderIndex = 0;
    const Shader* shader = mat.GetShader();
    const Shadeform::RuntimeShader* runtime = shader != nullptr ? shader->GetRuntimeShader() : nullptr;
    // Without a usable sub-shader the count is 0, and the draw callback then runs no pass.
    out.passCount =
        runtime != nullptr && runtime->GetSubShaderCount() > 0 ? runtime->GetSubShader(0).GetPassCount() : 0;
}

bool Projector::AddToRenderQueue(int32_t nodeLayer, uint32_t nodeIndex, uint32_t cameraCullingMask,
                                 RenderNodeQueue& queue, PerThreadPageAllocator& pages) const
{
    Material* mat = material;
    if (mat == nullptr || (cameraCullingMask & (1u << (layer & 31))) == 0)
        return false;
    ProjectorRenderData data{};
    ComputeMatrices(*mat, data);
    FrustumPlane extracted[6];
    ExtractProjectionPlanes(data.matrices.culling, extracted);
    Plane planes[6];
    for (int i = 0; i < 6; ++i)
        planes[i] = Plane(extracted[i].x, extracted[i].y, extracted[i].z, extracted[i].w);

    // The renderers' nodes come first; other projectors' nodes may follow.
    dynamic_array<uint32_t> affected(kMemTempAlloc);
    const uint32_t end = std::min<uint32_t>(nodeIndex, static_cast<uint32_t>(queue.GetNodeArray().size()));
    for (uint32_t i = 0; i < end; ++i)
    {
        const RenderNode& node = queue.GetNode(i);
        // Only nodes of kind 0 receive the projection, so projectors never draw on each other's
        // nodes.
        if (node.nodeKind != 0 || (ignoreLayers & (1u << (node.layer & 31))) != 0)
            continue;
        if (IntersectAABBFrustumFull(node.worldAABB, planes))
            affected.push_back(i);
    }
    if (affected.empty())
        return false;

    // Rounds the list up to a multiple of 8 bytes: 3 indices take 12 bytes and reserve 16.
    const int32_t listBytes = static_cast<int32_t>((affected.size() * sizeof(uint32_t) + 7) & ~size_t(7));
    auto* indices = static_cast<uint32_t*>(AllocateFromScratch(pages, listBytes));
    auto* stored = indices != nullptr ? static_cast<ProjectorRenderData*>(AllocateFromScratch(
                                            pages, static_cast<int32_t>(sizeof(ProjectorRenderData))))
                                      : nullptr;
    if (stored == nullptr)
        return false; // the page memory is exhausted (already logged)
    std::memcpy(indices, affected.data(), affected.size() * sizeof(uint32_t));
    // The reference is taken only after both allocations have succeeded, so the failure return
    // above has nothing to release.
    data.materialData = mat->AcquireSharedMaterialData();
    data.nodeCount = static_cast<uint32_t>(affected.size());
    data.nodeIndices = indices;
    *stored = data;

    // The node at nodeIndex must already exist in the queue. Zeroing it clears old contents, so
    // the fields not set below, such as materialCount, read as 0.
    RenderNode& node = queue.GetNode(nodeIndex);
    std::memset(static_cast<void*>(&node), 0, sizeof(node));
    node.nodeKind = 1;
    node.flags = kRendererMesh; // renderer type 1
    node.layer = nodeLayer;
    node.drawCallback = &ProjectorRenderCallback;
    node.cleanupCallback = &ProjectorCleanupCallback;
    node.customData = stored;
    return true;
}

void ProjectorRenderCallback(const RenderNodeQueue& queue, uint32_t nodeIndex, const void* passContext, int32_t)
{
    const auto& data = *static_cast<const ProjectorRenderData*>(queue.GetNode(nodeIndex).customData);
    auto& context = *const_cast<ShaderPassContext*>(static_cast<const ShaderPassContext*>(passContext));
    GfxDevice& device = *GetGfxDevice();
    // Drawing the affected nodes replaces the world matrix, so both matrices are put back at the
    // end for the nodes that follow.
    const Matrix4x4f savedView = device.GetViewMatrix();
    const Matrix4x4f savedWorld = device.GetWorldMatrix();
    const ProjectorMatrixSlots& slots = ProjectorSlots();
    for (uint32_t i = 0; i < data.nodeCount; ++i)
    {
        const uint32_t index = data.nodeIndices[i];
        const RenderNode& node = queue.GetNode(index);
        BuiltinShaderValues& builtins = device.GetBuiltinValues();
        // Multiplying by the node's world matrix lets the shader go straight from object space to
        // projector space; it must be redone for each node.
        builtins.matrices[slots.projection] = data.matrices.projection * node.worldMatrix;
        builtins.matrices[slots.distance] = data.matrices.distance * node.worldMatrix;
        builtins.matrices[slots.clip] = data.matrices.clip * node.worldMatrix;
        SetupObjectMatrix(node.worldMatrix, node.transformType);
        for (int32_t pass = 0; pass < data.passCount; ++pass)
        {
            // The material's keywords join the context's for this pass.
            const ShaderChannelBindings* channels = data.material->SetPass(pass, context, data.subShaderIndex);
            if (channels == nullptr || node.drawCallback == nullptr)
                continue;
            // The slot's own material is read only for its ignore flag; the pass set above does
            // the drawing. The node's callback receives the channel bindings as its third
            // argument, where the projector's callback receives the pass context.
            for (int32_t slot = 0; slot < node.materialCount; ++slot)
                if (!ProjectorIgnoredBy(node.materials[slot]))
                    node.drawCallback(queue, index, channels, node.subMeshIndices[slot]);
        }
    }
    device.SetViewMatrix(savedView);
    device.SetWorldMatrix(savedWorld);
}

void ProjectorCleanupCallback(RenderNodeQueue& queue, uint32_t nodeIndex)
{
    auto* data = static_cast<ProjectorRenderData*>(queue.GetNode(nodeIndex).customData);
    if (data == nullptr || data->materialData == nullptr)
        return;
    data->materialData->ReleaseWithLabel(kMemMaterial);
    // Clearing the pointer makes a second cleanup of the same node do nothing. The record itself
    // stays in the page memory.
    data->materialData = nullptr;
}

void InstallProjectorNodeSource(bool install)
{
    // The source has static storage, so the pointer handed over stays valid while installed.
    // Passing false sets null whichever source was there.
    SetRenderNodeExtraSource(install ? &g_ProjectorNodeSource : nullptr);
}
