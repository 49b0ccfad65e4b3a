/*
 * Resolves a renderer's mesh references to cached pointers, follows changes to those meshes, and
 * turns renderers into render nodes. UpdateCachedMeshes is where the pointers and the user links
 * are brought in line with the references; mesh messages then mark the renderer dirty. Nodes are
 * filled one at a time by FillRenderNode or in runs by the two registered fillers, and both ways
 * end in FillRenderNodeMeshData. The threaded filler leaves renderers with pending uploads or
 * stale bounds to the main thread, which brings them up to date before filling.
 */
#include "Runtime/Meshes/MeshRenderer.h"

#include "Runtime/Camera/BatchRenderer.h"
#include "Runtime/Camera/ImmediateDraws.h"
#include "Runtime/Camera/PerObjectRenderState.h"
#include "Runtime/Camera/RenderNode.h"
#include "Runtime/Camera/RenderNodeQueue.h"
#include "Runtime/Core/Geometry/AABB.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Meshes/MeshRenderingNodeData.h"
#include "Runtime/Meshes/SharedMeshData.h"
#include "Runtime/Objects/MessageHandler.h"
#include "Runtime/Objects/MessageIdentifier.h"
#include "Runtime/Serialization/TransferFunctions.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"

#include <algorithm>
#include <new>

KAVEL_IMPLEMENT_CLASS(MeshRenderer)

MeshRenderer::MeshRenderer(MemLabelId label, ObjectCreationMode mode)
    : Renderer(kRendererMesh, label, mode), m_MeshUser(*this), m_AdditionalMeshUser(*this)
{
}

void MeshRenderer::InitializeClass()
{
    // Content and bounds changes share a handler, since both make the renderer's bounds stale.
    GameObject::RegisterMessageHandler(kClassID, kOnDidModifyMesh, &OnDidModifyMeshMessage, kMessageParamNone);
    GameObject::RegisterMessageHandler(kClassID, kOnDidModifyMeshBounds, &OnDidModifyMeshMessage, kMessageParamNone);
    GameObject::RegisterMessageHandler(kClassID, kOnDidModifyMeshDelete, &OnDidModifyMeshDeleteMessage, Mesh::kClassID);
    RegisterRenderNodeHooks(kRendererMesh, &AddMeshRenderNodes, &AddMeshRenderNodesThreaded, nullptr, nullptr);
}

void MeshRenderer::CleanupClass()
{
    RegisterRenderNodeHooks(kRendererMesh, nullptr, nullptr, nullptr, nullptr);
}

void MeshRenderer::OnDidModifyMeshMessage(Object* receiver, int32_t, MessageData&)
{
    auto* renderer = static_cast<MeshRenderer*>(receiver);
    // Besides requesting an update, this flag makes the threaded filler defer the renderer until
    // the main thread has refreshed it.
    renderer->GetRendererData().transformDirty = true;
    renderer->BoundsChanged();
}

void MeshRenderer::OnDidModifyMeshDeleteMessage(Object* receiver, int32_t, MessageData&)
{
    // The mesh empties its user list itself; the links are left to it.
    auto* renderer = static_cast<MeshRenderer*>(receiver);
    renderer->m_CachedMesh = nullptr;
    renderer->m_CachedAdditionalMesh = nullptr;
}

void MeshRenderer::CleanupBeforeDestroy()
{
    // The links are cut before the base cleanup, so that the meshes no longer list a renderer that
    // is going away.
    m_MeshUser.Clear();
    m_AdditionalMeshUser.Clear();
    Super::CleanupBeforeDestroy();
}

void MeshRenderer::AwakeAfterLoad(int32_t awakeMode)
{
    Super::AwakeAfterLoad(awakeMode);
    UpdateCachedMeshes();
}

void MeshRenderer::SetSharedMesh(InstanceID mesh)
{
    // Only the ID is kept. If it does not resolve, the cached pointer becomes null and the
    // renderer yields no nodes until a later update finds the mesh.
    m_MeshReference = mesh;
    UpdateCachedMeshes();
}

void MeshRenderer::SetAdditionalVertexStreams(PPtr<Mesh> mesh)
{
    m_AdditionalVertexStreams = mesh;
    UpdateCachedMeshes();
}

void MeshRenderer::UpdateCachedMeshes()
{
    Mesh* mesh = PPtr<Mesh>(m_MeshReference).Dereference();
    // The subset indices are dropped only when an earlier mesh is replaced. On the first resolve
    // after loading the cached pointer is still null, so stored static batch indices survive. The
    // test needs the old pointer and therefore precedes the assignment.
    if (mesh != m_CachedMesh)
    {
        // A renderer given a new mesh is no longer part of a static batch.
        if (m_CachedMesh != nullptr)
            ClearSubsetIndices();
        m_CachedMesh = mesh;
        m_RendererData.transformDirty = true;
        // Comes after the new pointer is in place, because UpdateLocalBounds reads m_CachedMesh.
        BoundsChanged();
        // The link leaves the old mesh's user list before it joins the new one; with a null mesh
        // it stays unlinked.
        m_MeshUser.Clear();
        if (mesh != nullptr)
            m_MeshUser.SetTarget(mesh->GetUsers());
    }
    // No bounds update is needed here, as UpdateLocalBounds does not look at the additional mesh.
    Mesh* additional = m_AdditionalVertexStreams.Dereference();
    if (additional != m_CachedAdditionalMesh)
    {
        m_CachedAdditionalMesh = additional;
        m_AdditionalMeshUser.Clear();
        if (additional != nullptr)
            m_AdditionalMeshUser.SetTarget(additional->GetUsers());
    }
}

// Returns 0 for a renderer outside a static batch or without a mesh. FillRenderNodeMeshData tests
// for that 0.
InstanceID MeshRenderer::GetStaticBatchMeshID() const
{
    return IsPartOfStaticBatch() && m_CachedMesh != nullptr ? m_CachedMesh->GetInstanceID() : 0;
}

// Takes the whole mesh's box for an ordinary renderer. In a static batch the mesh is shared with
// other renderers, so only the boxes of the sub-meshes used by this one's materials are joined.
// Without a mesh, sub-meshes or materials the result is a zero-sized box at the origin.
void MeshRenderer::UpdateLocalBounds()
{
    AABB& bounds = m_RendererData.localAABB;
    bounds = AABB(Vector3f(0, 0, 0), Vector3f(0, 0, 0));
    if (m_CachedMesh == nullptr)
        return;
    if (!IsPartOfStaticBatch())
    {
        bounds = m_CachedMesh->GetLocalAABB();
        return;
    }
    // The indices come from stored data: they are clamped to the sub-meshes
    // as the draws clamp them.
    const dynamic_array<SubMesh>& subMeshes = m_CachedMesh->GetSharedMeshData().m_SubMeshes;
    const int32_t materialCount = GetMaterialCount();
    // The empty check also protects the clamp below, where size() - 1 would wrap for an empty
    // table.
    if (subMeshes.empty() || materialCount == 0)
        return;
    const auto subMeshBounds = [&](int32_t slot) -> const AABB&
    {
        const int32_t index = GetSubMeshIndex(slot);
        // Negative indices are raised to 0 before the cast to an unsigned type. With 4 sub-meshes,
        // index -1 selects 0 and index 9 selects 3.
        const size_t clamped = std::min(static_cast<size_t>(std::max(index, 0)), subMeshes.size() - 1);
        return subMeshes[clamped].localAABB;
    };
    if (materialCount == 1)
    {
        bounds = subMeshBounds(0);
        return;
    }
    MinMaxAABB box(subMeshBounds(0).GetMin(), subMeshBounds(0).GetMax());
    for (int32_t i = 1; i < materialCount; ++i)
    {
        box.Encapsulate(subMeshBounds(i).GetMin());
        box.Encapsulate(subMeshBounds(i).GetMax());
    }
    const Vector3f lo = box.m_Min;
    const Vector3f hi = box.m_Max;
    // Converts corners to centre and half-size: corners (0,0,0) and (4,2,2) give centre (2,1,1)
    // and extents (2,1,1).
    bounds = AABB((lo + hi) * 0.5f, (hi - lo) * 0.5f);
}

// Needs a cached mesh, which both callers check beforehand. The node receives its own references
// to the mesh data, to be given back through its cleanup callback.
bool MeshRenderer::FillRenderNodeMeshData(PerThreadPageAllocator& scratch, RenderNode& node) const
{
    void* memory = AllocateFromScratch(scratch, static_cast<int32_t>(sizeof(MeshRenderingNodeData)));
    if (memory == nullptr)
        return false;
    // Scratch memory is raw, so the object is constructed in place before Fill writes to it.
    auto* data = new (memory) MeshRenderingNodeData();
    data->Fill(*m_CachedMesh, m_CachedAdditionalMesh, GetInstanceID());
    node.meshSortID = m_CachedMesh->GetMeshID();
    node.staticBatchID = GetStaticBatchMeshID();
    node.customData = data;
    node.drawFlags = node.staticBatchID == 0 ? 3u : 1u;
    node.drawCallback = &DrawMeshNode;
    node.alternativeDrawCallback = nullptr;
    node.batchDrawCallback = &DrawMeshNodeBatch;
    node.cleanupCallback = &CleanupMeshNode;
    return true;
}

// Adds a single node for this renderer and returns its index, or -1 when there is no mesh, the
// common part fails or scratch memory runs out.
int32_t MeshRenderer::FillRenderNode(RenderNodeQueue& queue, const RenderNodeFillItem& item)
{
    if (m_CachedMesh == nullptr)
        return -1;
    // The upload is done before the node takes its references to the rendering data.
    if (m_CachedMesh->IsDirty())
        m_CachedMesh->CreateMesh();
    const int32_t index = FillRenderNodeCommon(queue, item);
    if (index == -1)
        return -1;
    RenderNode& node = queue.GetNode(static_cast<uint32_t>(index));
    if (!FillRenderNodeMeshData(*item.scratch, node))
    {
        // The common part has already filled the node at this point, so it has to be released and
        // not merely abandoned.
        ReleaseRenderNode(queue, static_cast<uint32_t>(index));
        return -1;
    }
    return index;
}

template <class TransferFunction> void MeshRenderer::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_AdditionalVertexStreams, "m_AdditionalVertexStreams", kMetaHideInEditor);
}

KAVEL_IMPLEMENT_SERIALIZE(MeshRenderer)
KAVEL_INSTANTIATE_TRANSFER(MeshRenderer)

// --- Node fillers -----------------------------------------------------------------

namespace
{
// Requires a cached mesh; the filler skips renderers without one before asking.
bool HasPendingUploads(const MeshRenderer& renderer)
{
    const Mesh* additional = renderer.GetCachedAdditionalMesh();
    return renderer.GetCachedMesh()->IsDirty() || (additional != nullptr && additional->IsDirty());
}

// A job hands a renderer it cannot fill to the main thread. The main
// thread drops it: it runs over the deferred list, which must not grow
// while it does, and only missing scratch memory fails there.
void DeferFromJob(RenderNodeJobContext& context, bool threaded)
{
    if (threaded)
        DeferRenderNodeToMainThread(context);
}

// The shared walk of both fillers; threaded leaves uploads and bounds to the
// main thread and never loads materials.
void AddMeshRenderNodesImpl(RenderNodeJobContext& context, bool threaded)
{
    const RenderNodeBuildInfo& info = GetRenderNodeBuildInfo(context);
    RenderNodeQueue& queue = *info.queue;
    RenderNodeMaterialCache materials;
    // The body runs once before the condition is tested, so the caller must supply a valid mesh
    // renderer at the starting position. The walk ends at the range's end or at the first renderer
    // of another type, leaving position there for whoever continues.
    do
    {
        const SceneNode& sceneNode = context.GetSceneNode();
        // The downcast holds because the hook is registered for kRendererMesh and the loop
        // condition checks the type of each following entry.
        auto& renderer = *static_cast<MeshRenderer*>(static_cast<Renderer*>(sceneNode.renderer));
        const RendererData& data = renderer.GetRendererData();
        const bool skip =
            ((info.options & kRenderNodeShadowCastersOnly) != 0 && GetShadowCastingMode(data.flags) == 0) ||
            renderer.GetCachedMesh() == nullptr;
        if (skip)
        {
            // In a do-while loop, continue jumps to the condition, so position must advance first
            // or the same renderer would be visited forever.
            ++context.position;
            continue;
        }
        // Uploading and refreshing bounds both modify shared objects, which a job must not do.
        if (threaded && (HasPendingUploads(renderer) || data.transformDirty || data.boundsDirty))
        {
            DeferRenderNodeToMainThread(context);
            ++context.position;
            continue;
        }
        if (!threaded)
        {
            for (Mesh* mesh : {renderer.GetCachedMesh(), renderer.GetCachedAdditionalMesh()})
                if (mesh != nullptr && mesh->IsDirty())
                    mesh->CreateMesh();
            // Refreshed before the transform data is filled, so the node does not take stale
            // values.
            renderer.RefreshBoundsIfDirty();
        }
        // The write index advances only for a completed node, while position advances for each
        // renderer. If the second of three renderers fails, the third reuses its slot and the
        // finished nodes stay adjacent.
        RenderNode& node = queue.GetNode(context.writeIndex);
        FillRenderNodeTransformData(renderer, node, ComputeLODFade(info.lodData, sceneNode));
        if ((info.options & kRenderNodeTypeHookOption) != 0)
            FillRenderNodeProbeData(renderer, GetRenderNodeProbeSource(), node);
        // The job version works with a material cache that lives for this one walk.
        const bool filled = threaded ? FillRenderNodeMaterialsThreaded(renderer, context.scratch, node, &materials)
                                     : FillRenderNodeMaterials(renderer, context.scratch, node);
        if (!filled)
        {
            // The slot is reused: the property sheet is all the node took.
            if (node.customProperties != nullptr)
                node.customProperties->ReleaseWithLabel(node.customProperties->GetMemoryLabel());
            // The next renderer may use this slot, and a pointer left behind would lead to a
            // second release of the sheet.
            node.customProperties = nullptr;
            DeferFromJob(context, threaded);
        }
        else if (renderer.FillRenderNodeMeshData(context.scratch, node))
        {
            ++context.writeIndex;
        }
        else
        {
            // No custom data was written: only the sheet and materials go back.
            ClearRenderNodeDrawData(node);
            ReleaseRenderNode(queue, context.writeIndex);
            DeferFromJob(context, threaded);
        }
        ++context.position;
    } while (context.position < context.end && context.GetRenderer()->GetRendererType() == kRendererMesh);
}
} // namespace

void AddMeshRenderNodes(RenderNodeJobContext& context)
{
    AddMeshRenderNodesImpl(context, false);
}

void AddMeshRenderNodesThreaded(RenderNodeJobContext& context)
{
    AddMeshRenderNodesImpl(context, true);
}
