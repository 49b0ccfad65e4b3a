/*
 * Builds one-frame renderers that have no game object and turns them into render nodes, with a
 * canvas batch as the concrete kind. Create takes a block from a locked pool, initializes the
 * renderer and hands it to a camera's or the scene's list, which owns it and deletes it in Clear.
 * FillRenderNode later copies the draw data into scratch memory with references of its own, so a
 * node can still be drawn and cleaned up after its renderer is gone. A source object keeps an
 * intrusive list of its renderers and uses it to tell them when it is deleted or its bounds
 * change.
 */
#include "Runtime/Camera/IntermediateRenderer.h"

#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/IntermediateRenderers.h"
#include "Runtime/Camera/RenderNode.h"
#include "Runtime/Camera/RenderNodeQueue.h"
#include "Runtime/Camera/RendererScene.h"
#include "Runtime/Core/Memory/MemoryMacros.h"
#include "Runtime/Core/Misc/MemoryPool.h"
#include "Runtime/Core/Misc/RuntimeStatic.h"
#include "Runtime/Core/Threads/Mutex.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/Meshes/SharedGfxBuffer.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"

#include <cmath>
#include <cstring>
#include <new>

namespace
{
constexpr int32_t kPoolChunkSize = 64 * 1024;

// The pools of intermediate renderers: blocks are taken on the main thread
// but a pool may be shared with other callers, so each has its lock.
struct IntermediatePool
{
    Mutex mutex;
    MemoryPool* pool = nullptr;
};
IntermediatePool g_CanvasBatchPool;
// Nothing makes mesh intermediate renderers yet; the pool is kept ready.
IntermediatePool g_MeshPool;

// Running this again keeps a pool that already exists, because each one is made only while its
// pointer is null.
void CreatePools(void*)
{
    auto make = [](IntermediatePool& p, const char* name, int32_t blockSize)
    {
        Mutex::AutoLock lock(p.mutex);
        if (p.pool == nullptr)
            p.pool = KavelNew<MemoryPool>(kMemPoolAlloc, true, name, blockSize, kPoolChunkSize, kMemPoolAlloc, 16);
    };
    make(g_CanvasBatchPool, "CanvasBatchIntermediateRenderer",
         static_cast<int32_t>(sizeof(CanvasBatchIntermediateRenderer)));
    make(g_MeshPool, "MeshIntermediateRenderer", static_cast<int32_t>(sizeof(CanvasBatchIntermediateRenderer)));
}

void DestroyPools(void*)
{
    for (IntermediatePool* p : {&g_CanvasBatchPool, &g_MeshPool})
    {
        Mutex::AutoLock lock(p->mutex);
        KavelDelete(p->pool, kMemPoolAlloc);
        // Cleared under the lock, so a later operator new finds no pool and returns null, and
        // CreatePools can make a new one.
        p->pool = nullptr;
    }
}

// Before the renderer scene, so the scene's renderers go back to a live pool.
RuntimeStaticRegistration s_IntermediatePoolsRegistration(&CreatePools, &DestroyPools, -1);

// Uniform scale 1, non-uniform 2, odd negative 4; 0 without scale.
uint32_t ComputeTransformType(const Matrix4x4f& m, float epsilon)
{
    const float* d = m.m_Data;
    // The lengths of the three axis vectors are the scales along x, y and z. The translation
    // elements are not read.
    const float sx = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
    const float sy = std::sqrt(d[4] * d[4] + d[5] * d[5] + d[6] * d[6]);
    const float sz = std::sqrt(d[8] * d[8] + d[9] * d[9] + d[10] * d[10]);
    uint32_t type = 0;
    // Scales (2, 2, 2) give 1, (2, 2, 3) give 2 and (1, 1, 1) leave 0. The lengths carry no sign,
    // so mirroring has to be found separately.
    if (std::fabs(sx - sy) > epsilon || std::fabs(sx - sz) > epsilon)
        type = 2;
    else if (std::fabs(sx - 1.0f) > epsilon)
        type = 1;
    // The determinant is negative when an odd number of axes is mirrored. Scale (-1, 1, 1) has
    // lengths of 1 and a determinant of -1, so only the odd-negative bit is set; (-1, -1, 1) gives
    // +1 and counts as unmirrored.
    const float det =
        d[0] * (d[5] * d[10] - d[6] * d[9]) - d[4] * (d[1] * d[10] - d[2] * d[9]) + d[8] * (d[1] * d[6] - d[2] * d[5]);
    if (det < 0.0f)
        type |= kTransformOddNegativeScale;
    return type;
}

// Gives back one reference per property sheet but leaves the pointers in place, so it must run
// once for each set of references taken. The renderer and each of its nodes hold separate sets.
void ReleaseSubBatches(const CanvasSubBatch* subBatches, uint32_t count)
{
    for (uint32_t i = 0; i < count; ++i)
        if (subBatches[i].properties != nullptr)
            subBatches[i].properties->ReleaseWithLabel(kMemShader);
}

// Reads nothing but the node's copied data, never the renderer. The sub-mesh argument is ignored:
// one call draws all sub-batches in the order they were added.
void DrawCanvasBatchNode(const RenderNodeQueue& queue, uint32_t nodeIndex, const void* passChannels, int32_t)
{
    const auto& data = *static_cast<const CanvasBatchNodeData*>(queue.GetNode(nodeIndex).customData);
    const auto& channels = *static_cast<const ShaderChannelBindings*>(passChannels);
    GfxDevice& device = *GetGfxDevice();
    VertexStreamBinding stream;
    stream.buffer = data.vertexBuffer->GetBuffer();
    stream.stride = static_cast<uint32_t>(data.vertexStride);
    for (uint32_t i = 0; i < data.subBatchCount; ++i)
    {
        const CanvasSubBatch& sub = data.subBatches[i];
        if (sub.properties != nullptr)
            device.SetShaderPropertiesCopied(*sub.properties);
        device.DrawBuffers(data.indexBuffer->GetBuffer(), &stream, 1, &sub.range, 1, data.vertexDeclaration, channels);
    }
}

// Undoes the AddRef calls of FillRenderNode. The node data and the sub-batch array are scratch
// memory and are not freed here.
void ReleaseCanvasBatchNode(RenderNodeQueue& queue, uint32_t nodeIndex)
{
    auto& data = *static_cast<CanvasBatchNodeData*>(queue.GetNode(nodeIndex).customData);
    ReleaseSubBatches(data.subBatches, data.subBatchCount);
    data.vertexBuffer->Release();
    data.indexBuffer->Release();
}
} // namespace

// ---- User lists ----

void IntermediateUserNode::Unlink()
{
    if (!IsLinked())
        return;
    prev->next = next;
    next->prev = prev;
    // Null links mark the node as unlinked, which makes a second Unlink a no-op.
    prev = next = nullptr;
}

IntermediateUsers::IntermediateUsers()
{
    // The root is a sentinel in a ring: an empty list points at itself, so linking and unlinking
    // need no null checks at the ends.
    m_Root.prev = m_Root.next = &m_Root;
}

void IntermediateUsers::PushFront(IntermediateUserNode& node)
{
    // A node can be in one list at a time, so it leaves its current one first.
    node.Unlink();
    node.prev = &m_Root;
    node.next = m_Root.next;
    // The old first node is reached through m_Root.next, so its back link must be set before the
    // root is pointed at the new node.
    m_Root.next->prev = &node;
    m_Root.next = &node;
}

void IntermediateUsers::UnlinkAll()
{
    // Each Unlink moves the root on to the next node, which ends the loop. The renderers
    // themselves are not deleted.
    while (!IsEmpty())
        m_Root.next->Unlink();
}

// Walks the list comparing addresses. IsLinked would not do, since it is also true for a node in
// another list.
bool IntermediateUsers::Contains(const IntermediateUserNode& node) const
{
    for (const IntermediateUserNode* n = m_Root.next; n != &m_Root; n = n->next)
        if (n == &node)
            return true;
    return false;
}

void NotifyIntermediateUsers(const IntermediateUsers& users, int32_t event)
{
    if (event == kIntermediateSourceDeleted)
        users.ForEach([](IntermediateRenderer& r) { r.OnAssetDeleted(); });
    else if (event == kIntermediateSourceBoundsChanged)
        users.ForEach([](IntermediateRenderer& r) { r.OnAssetBoundsChanged(); });
}

// ---- IntermediateRenderer ----

IntermediateRenderer::IntermediateRenderer()
    : BaseRenderer(kRendererIntermediate), m_Properties(KavelNew<ShaderPropertySheet>(kMemRenderer, kMemRenderer))
{
    m_UserNode.renderer = this;
}

IntermediateRenderer::~IntermediateRenderer()
{
    // Leaves the source's list before the memory goes, or the next notification would call a
    // deleted renderer.
    m_UserNode.Unlink();
    m_RendererData.flags &= ~kVisibleFlag;
    m_Properties->ReleaseWithLabel(kMemRenderer);
}

void IntermediateRenderer::Initialize(const Matrix4x4f& matrix, const AABB& localAABB, InstanceID material,
                                      int32_t layer, uint32_t castShadows, bool receiveShadows)
{
    m_Material = material;
    // Keeps the layer usable as a bit index for GetLayerMask: 31 stays 31, while 32 and -1 become
    // 0.
    m_Layer = layer >= 0 && layer < 32 ? layer : 0;

    RendererData& d = m_RendererData;
    // The old bits are cleared first because the new ones are ORed in; a repeated initialization
    // would otherwise keep earlier shadow settings. The mask on castShadows stops large values
    // from reaching neighbouring flags.
    d.flags &= ~(kShadowCastingMask | kReceiveShadowsFlag | kHasLastPositionDataFlag | kMotionVectorsFlag);
    d.flags |= (castShadows << kShadowCastingShift) & kShadowCastingMask;
    if (receiveShadows)
        d.flags |= kReceiveShadowsFlag;

    d.worldMatrix = matrix;
    d.transformType = ComputeTransformType(matrix, 1e-5f);
    d.localAABB = localAABB;
    // UpdateWorldBounds does nothing for these renderers, so this is where the world box follows
    // the matrix. A new matrix needs another Initialize.
    TransformAABB(localAABB, matrix, d.worldAABB);

    OnBecameVisible();
    d.transformDirty = false;
    d.boundsDirty = false;
}

// ---- CanvasBatchIntermediateRenderer ----

CanvasBatchIntermediateRenderer::CanvasBatchIntermediateRenderer() : m_SubBatches(kMemDynamicArray) {}

CanvasBatchIntermediateRenderer::~CanvasBatchIntermediateRenderer()
{
    ReleaseResources();
}

void* CanvasBatchIntermediateRenderer::operator new(size_t size)
{
    Mutex::AutoLock lock(g_CanvasBatchPool.mutex);
    // No pool outside the runtime's lifetime: no block.
    return g_CanvasBatchPool.pool != nullptr ? g_CanvasBatchPool.pool->Allocate(size) : nullptr;
}

// Deleting through a BaseRenderer pointer, as Clear does, ends up here because the destructor is
// virtual.
void CanvasBatchIntermediateRenderer::operator delete(void* block)
{
    if (block == nullptr)
        return;
    Mutex::AutoLock lock(g_CanvasBatchPool.mutex);
    g_CanvasBatchPool.pool->Deallocate(block);
}

// The list owns the renderer once it is added. The returned pointer is for adding sub-batches and
// must not be used after that list is cleared.
CanvasBatchIntermediateRenderer*
CanvasBatchIntermediateRenderer::Create(IntermediateUsers* canvas, SharedGfxBuffer* vertexBuffer,
                                        VertexDeclaration* vertexDeclaration, int32_t vertexStride,
                                        SharedGfxBuffer* indexBuffer, const Matrix4x4f& matrix, uint16_t batchSequence,
                                        const AABB& localAABB, InstanceID material, int32_t layer, uint32_t castShadows,
                                        bool receiveShadows, Camera* camera)
{
    RendererScene* scene = GetRendererScene();
    if (camera == nullptr && scene == nullptr)
        return nullptr;
    // The block is taken by hand and tested before construction, since the pool may give none and
    // a constructor must not run on null.
    void* block = operator new(sizeof(CanvasBatchIntermediateRenderer));
    if (block == nullptr)
        return nullptr;
    auto* renderer = ::new (block) CanvasBatchIntermediateRenderer();
    // Must come before Add, which copies the layer and the world bounds into the list.
    renderer->Initialize(canvas, vertexBuffer, vertexDeclaration, vertexStride, indexBuffer, matrix, batchSequence,
                         localAABB, material, layer, castShadows, receiveShadows);
    IntermediateRenderers& list =
        camera != nullptr ? camera->GetIntermediateRenderers() : scene->GetIntermediateRenderers();
    list.Add(*renderer);
    return renderer;
}

void CanvasBatchIntermediateRenderer::Initialize(IntermediateUsers* canvas, SharedGfxBuffer* vertexBuffer,
                                                 VertexDeclaration* vertexDeclaration, int32_t vertexStride,
                                                 SharedGfxBuffer* indexBuffer, const Matrix4x4f& matrix,
                                                 uint16_t batchSequence, const AABB& localAABB, InstanceID material,
                                                 int32_t layer, uint32_t castShadows, bool receiveShadows)
{
    // A renderer already in this canvas's list keeps its place when it is initialized again.
    if (canvas != nullptr && !canvas->Contains(m_UserNode))
        canvas->PushFront(m_UserNode);
    m_BatchSequence = batchSequence;
    m_VertexStride = vertexStride;
    m_VertexDeclaration = vertexDeclaration;
    // A second initialization must not keep the first buffers' references.
    if (m_VertexBuffer != nullptr)
        m_VertexBuffer->Release();
    if (m_IndexBuffer != nullptr)
        m_IndexBuffer->Release();
    m_VertexBuffer = vertexBuffer;
    m_IndexBuffer = indexBuffer;
    if (m_VertexBuffer != nullptr)
        m_VertexBuffer->AddRef();
    if (m_IndexBuffer != nullptr)
        m_IndexBuffer->AddRef();
    IntermediateRenderer::Initialize(matrix, localAABB, material, layer, castShadows, receiveShadows);
}

void CanvasBatchIntermediateRenderer::AddSubBatch(const DrawRange& range, ShaderPropertySheet* properties)
{
    if (properties != nullptr)
        properties->AddRef();
    m_SubBatches.push_back({range, properties});
}

// Leaves an empty array and null buffers, so the destructor can run it again after OnAssetDeleted
// without releasing anything twice.
void CanvasBatchIntermediateRenderer::ReleaseResources()
{
    ReleaseSubBatches(m_SubBatches.data(), GetSubBatchCount());
    m_SubBatches = dynamic_array<CanvasSubBatch>(kMemDynamicArray);
    if (m_VertexBuffer != nullptr)
        m_VertexBuffer->Release();
    if (m_IndexBuffer != nullptr)
        m_IndexBuffer->Release();
    m_VertexBuffer = nullptr;
    m_IndexBuffer = nullptr;
}

// The user node stays linked here, because the notification is still walking the list. Nodes
// filled earlier keep their own references and can still draw.
void CanvasBatchIntermediateRenderer::OnAssetDeleted()
{
    ReleaseResources();
}

int32_t CanvasBatchIntermediateRenderer::FillRenderNode(RenderNodeQueue& queue, const RenderNodeFillItem& item)
{
    // Without buffers there is nothing to draw either.
    if (m_SubBatches.empty() || m_VertexBuffer == nullptr || m_IndexBuffer == nullptr)
        return -1;
    const int32_t index = IntermediateRenderer::FillRenderNode(queue, item);
    if (index == -1)
        return -1;
    RenderNode& node = queue.GetNode(static_cast<uint32_t>(index));
    const uint32_t count = GetSubBatchCount();
    auto* data = static_cast<CanvasBatchNodeData*>(
        AllocateFromScratch(*item.scratch, static_cast<int32_t>(sizeof(CanvasBatchNodeData))));
    auto* subBatches = static_cast<CanvasSubBatch*>(
        AllocateFromScratch(*item.scratch, static_cast<int32_t>(sizeof(CanvasSubBatch) * count)));
    // This test comes before the first AddRef, so the failing path has no references to give back.
    if (data == nullptr || subBatches == nullptr)
    {
        // Out of page memory (logged): the node goes back unused.
        ReleaseRenderNode(queue, static_cast<uint32_t>(index));
        return -1;
    }
    std::memcpy(subBatches, m_SubBatches.data(), sizeof(CanvasSubBatch) * count);
    // The memcpy copied bare pointers; each copy needs its own reference, which
    // ReleaseCanvasBatchNode gives back.
    for (uint32_t i = 0; i < count; ++i)
        if (subBatches[i].properties != nullptr)
            subBatches[i].properties->AddRef();
    m_VertexBuffer->AddRef();
    m_IndexBuffer->AddRef();
    *data = {m_VertexBuffer, m_IndexBuffer, m_VertexStride, m_VertexDeclaration, count, subBatches};
    node.customData = data;
    // Separates batches that otherwise sort alike. The deferred pre-pass, for one, draws the
    // higher value first.
    node.secondarySortValue = m_BatchSequence;
    node.drawCallback = &DrawCanvasBatchNode;
    node.cleanupCallback = &ReleaseCanvasBatchNode;
    return index;
}

// ---- IntermediateRenderers ----

IntermediateRenderers::IntermediateRenderers() : m_Nodes(kMemRenderer), m_Bounds(kMemRenderer) {}

IntermediateRenderers::~IntermediateRenderers()
{
    Clear(0);
}

void IntermediateRenderers::Add(BaseRenderer& renderer)
{
    // The bounds are copied just below and not read again from the renderer, so they have to be
    // current now. Both arrays grow together: entry i of each describes the same renderer.
    renderer.RefreshBoundsIfDirty();
    m_Nodes.push_back({&renderer, renderer.GetLayer(), -1, 0, 0, 0, 0, 0, 0});
    m_Bounds.push_back(renderer.GetRendererData().worldAABB);
}

void IntermediateRenderers::Clear(uint32_t keep)
{
    // Also keeps the resize below from growing the arrays with uninitialized entries.
    if (keep >= GetCount())
        return;
    // With five renderers and keep 2, those at 2, 3 and 4 are deleted and the first two keep their
    // indices.
    for (size_t i = keep; i < m_Nodes.size(); ++i)
        delete m_Nodes[i].renderer;
    m_Nodes.resize_uninitialized(keep);
    m_Bounds.resize_uninitialized(keep);
}
