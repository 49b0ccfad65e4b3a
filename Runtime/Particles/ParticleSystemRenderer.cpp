/*
 * Draws the particles of the ParticleSystem found on the same game object, either as billboards or
 * as copies of up to four meshes. On wake the mesh references are resolved into a packed list with
 * triangle lists made from strips. For a camera, PrepareFrame gathers the inputs,
 * PrepareGeometryConstants sorts the particles and derives the constants, and PlanMeshBatches lays
 * out mesh vertices in batches. FillRenderNode then copies m_DrawData into the node's record, and
 * the draw callbacks work from that record alone, without reading the renderer again. Because a
 * mesh plan can point into this object's triangle lists, those lists may change or go away only
 * after the pending fence has been waited on.
 */
#include "Runtime/Particles/ParticleSystemRenderer.h"

#include "Runtime/Camera/BatchRenderer.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/RenderNode.h"
#include "Runtime/Camera/RenderNodeQueue.h"
#include "Runtime/Core/Geometry/TriangleStrip.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Math/Quaternion.h"
#include "Runtime/Core/Strings/Format.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Meshes/SharedMeshData.h"
#include "Runtime/Meshes/VertexData.h"
#include "Runtime/Meshes/VertexFormat.h"
#include "Runtime/Objects/MessageIdentifier.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Particles/ParticleUpdateList.h"
#include "Runtime/Serialization/TransferFunctions.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <limits>

KAVEL_IMPLEMENT_CLASS(ParticleSystemRenderer)

namespace
{
Matrix4x4f IdentityMatrix()
{
    Matrix4x4f m;
    m.SetIdentity();
    return m;
}

ParticleRendererSettings DefaultParticleRendererSettings()
{
    // Value initialisation zeroes whatever is not set below, so the minimum size, both velocity
    // scales and the sorting fudge start at 0.
    ParticleRendererSettings s{};
    s.m_MaxParticleSize = 0.5f;
    s.m_LengthScale = 2.0f;
    s.m_NormalDirection = 1.0f;
    s.m_Pivot = Vector3f(0.0f, 0.0f, 0.0f);
    return s;
}

// Billboard ranges of up to this many nodes' chunks stay on the stack.
constexpr int32_t kStackParticleRanges = 64;

VertexDeclaration* ParticleDeclaration(const ShaderChannelBindings& channels)
{
    VertexFormat* format = GetParticleVertexFormat().GetVertexFormat();
    return format != nullptr ? format->GetVertexDeclaration(channels.channelMask) : nullptr;
}

// The texture coordinate dimension of a mesh channel, 0 when it is absent or
// not stored as floats (the writers read floats only).
uint8_t MeshUvDimension(const SharedMeshData& data, int32_t channel)
{
    const ChannelInfo& info = data.m_VertexData.GetChannel(channel);
    if (!data.m_VertexData.HasChannel(channel) || info.format != kChannelFormatFloat32)
        return 0;
    // The clamp to 4 matches the most components a texture coordinate can have in the vertex
    // layout.
    return static_cast<uint8_t>(std::min<uint32_t>(info.dimension, 4));
}

// Asks for at least the given dimension, so a four-component normal passes a test for 3 while a
// three-component tangent fails a test for 4.
bool MeshHasFloatChannel(const SharedMeshData& data, int32_t channel, uint32_t dimension)
{
    const ChannelInfo& info = data.m_VertexData.GetChannel(channel);
    return data.m_VertexData.HasChannel(channel) && info.format == kChannelFormatFloat32 && info.dimension >= dimension;
}
} // namespace

ParticleSystemRenderer::ParticleSystemRenderer(MemLabelId label, ObjectCreationMode mode)
    : Renderer(kRendererParticleSystem, label, mode), m_Settings(DefaultParticleRendererSettings()),
      m_MeshTriangleIndices{dynamic_array<uint16_t>(label), dynamic_array<uint16_t>(label),
                            dynamic_array<uint16_t>(label), dynamic_array<uint16_t>(label)},
      m_WorldBounds(Vector3f(0, 0, 0), Vector3f(0, 0, 0))
{
    for (auto& node : m_MeshUserNodes)
        node.reset(new UserListNode(*this));
    // Clears the shadow casting, shadow receiving and reflection probe bits that the base
    // constructor may have set; the other flags keep their values.
    m_RendererData.flags &= ~(kShadowCastingMask | kReceiveShadowsFlag | kReflectionProbeUsageMask);
    // Renderable once a scene refresh finds the system it draws.
    SetRenderable(false);
    m_DrawData.simulationToWorld.SetIdentity();
    m_DrawData.worldToCamera.SetIdentity();
    m_DrawData.worldToClip.SetIdentity();
    // A zeroed plan has a meshCount of 0, which DrawNodes skips, so the draw data is harmless
    // before any geometry has been planned.
    std::memset(&m_DrawData.meshPlan, 0, sizeof(m_DrawData.meshPlan));
}

ParticleSystemRenderer::~ParticleSystemRenderer()
{
    // The triangle lists are members and die with this object, while a plan made by
    // PlanMeshBatches may still point into them.
    WaitForGeometryReaders();
}

void ParticleSystemRenderer::InitializeClass()
{
    // The handler is tied to Mesh as the data type, which is what lets OnMeshDeletedMessage read
    // the message data as a Mesh pointer.
    GameObject::RegisterMessageHandler(kClassID, kOnDidModifyMeshDelete, &OnMeshDeletedMessage, Mesh::kClassID);
}

void ParticleSystemRenderer::CleanupClass() {}

void ParticleSystemRenderer::OnMeshDeletedMessage(Object* receiver, int32_t, MessageData& data)
{
    static_cast<ParticleSystemRenderer*>(receiver)->OnMeshDeleted(data.GetPointer<Mesh>());
}

void ParticleSystemRenderer::WaitForGeometryReaders()
{
    // A fence value of 0 means that nothing is pending. Without a list or a device there is
    // nothing to wait on either, so the call simply returns.
    ParticleUpdateList* list = GetParticleUpdateList();
    if (list == nullptr || list->pendingGpuFence == 0)
        return;
    if (GfxDevice* device = GetGfxDevice())
        device->WaitOnCPUFence(list->pendingGpuFence);
}

void ParticleSystemRenderer::ResetToDefaults()
{
    Super::ResetToDefaults();
    // The meshes in use stay until the next wake resolves the references.
    const ParticleRendererSettings defaults = DefaultParticleRendererSettings();
    // Copies only the bytes in front of maxMeshExtent, so that field and those declared after it
    // keep their runtime values. This depends on the member order: a new setting declared behind
    // maxMeshExtent would not be reset here.
    std::memcpy(&m_Settings, &defaults, offsetof(ParticleRendererSettings, maxMeshExtent));
    for (PPtr<Mesh>& mesh : m_Meshes)
        mesh = PPtr<Mesh>();
}

void ParticleSystemRenderer::CheckConsistency()
{
    Super::CheckConsistency();
    // The negated comparison also catches NaN, for which every comparison is false; a plain test
    // for values below 0 would let it through.
    if (!(m_Settings.m_MinParticleSize > 0.0f))
        m_Settings.m_MinParticleSize = 0.0f;
    // Runs after the minimum has been repaired, so the maximum is raised to a valid value: a
    // minimum of 0.7 with a maximum of 0.5 gives 0.7 for both.
    if (m_Settings.m_MaxParticleSize < m_Settings.m_MinParticleSize)
        m_Settings.m_MaxParticleSize = m_Settings.m_MinParticleSize;
    // NaN becomes 0, like an out-of-range value becomes its bound.
    m_Settings.m_NormalDirection = m_Settings.m_NormalDirection >= 0.0f ? std::min(m_Settings.m_NormalDirection, 1.0f) : 0.0f;
}

template <class TransferFunction> void ParticleSystemRenderer::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    ParticleRendererSettings& s = m_Settings;
    transfer.Transfer(s.m_RenderMode, "m_RenderMode");
    transfer.Transfer(s.m_SortMode, "m_SortMode");
    transfer.Transfer(s.m_MinParticleSize, "m_MinParticleSize");
    transfer.Transfer(s.m_MaxParticleSize, "m_MaxParticleSize");
    transfer.Transfer(s.m_CameraVelocityScale, "m_CameraVelocityScale");
    transfer.Transfer(s.m_VelocityScale, "m_VelocityScale");
    transfer.Transfer(s.m_LengthScale, "m_LengthScale");
    transfer.Transfer(s.m_SortingFudge, "m_SortingFudge");
    transfer.Transfer(s.m_NormalDirection, "m_NormalDirection");
    transfer.Transfer(s.m_RenderAlignment, "m_RenderAlignment");
    transfer.Transfer(s.m_Pivot, "m_Pivot", kMetaValueTypeVector);
    // The first mesh is stored under a name without a number and the others count from 1. These
    // strings identify the fields in stored data, so renaming one would lose its saved value.
    transfer.Transfer(m_Meshes[0], "m_Mesh");
    transfer.Transfer(m_Meshes[1], "m_Mesh1");
    transfer.Transfer(m_Meshes[2], "m_Mesh2");
    transfer.Transfer(m_Meshes[3], "m_Mesh3");
}

KAVEL_IMPLEMENT_SERIALIZE(ParticleSystemRenderer)

void ParticleSystemRenderer::AwakeAfterLoad(int32_t awakeMode)
{
    Super::AwakeAfterLoad(awakeMode);
    // Runs on every wake, because loading or editing may have changed the references while
    // usedMeshes still holds the earlier result.
    UpdateMeshes();
}

void ParticleSystemRenderer::CleanupBeforeDestroy()
{
    // Leaves the user lists of the meshes first, so that no mesh can notify a renderer that is
    // already being taken down.
    for (auto& node : m_MeshUserNodes)
        node->Clear();
    Super::CleanupBeforeDestroy();
}

ParticleSystem* ParticleSystemRenderer::FindSystem() const
{
    GameObject* gameObject = GetGameObjectPtr();
    return gameObject != nullptr
               ? static_cast<ParticleSystem*>(gameObject->QueryComponentExactClassID(ParticleSystem::kClassID))
               : nullptr;
}

void ParticleSystemRenderer::OnBecameVisible()
{
    Super::OnBecameVisible();
    if (ParticleSystem* system = FindSystem())
        system->OnRendererBecameVisible();
}

void ParticleSystemRenderer::OnBecameInvisible()
{
    Super::OnBecameInvisible();
    if (ParticleSystem* system = FindSystem())
        system->OnRendererBecameInvisible();
}

// ---- Meshes ----

void ParticleSystemRenderer::UpdateMeshes()
{
    // The triangle copies are rebuilt: no job may still read them.
    WaitForGeometryReaders();
    // Starts from 0 because the loop only ever raises it with max; an extent left from a larger
    // mesh used before would otherwise remain.
    m_Settings.maxMeshExtent = 0.0f;
    int32_t n = 0;
    // Slots past the last accepted mesh have to be null, since PlanMeshBatches counts meshes up to
    // the first null slot.
    for (int32_t k = 0; k < kMaxParticleMeshes; ++k)
        m_Settings.usedMeshes[k] = nullptr;
    // Here k walks the references and n the accepted meshes, so gaps close up. With reference 0
    // empty and reference 1 valid, that mesh lands in slot 0, and its triangle list and user node
    // use slot 0 as well.
    for (int32_t k = 0; k < kMaxParticleMeshes; ++k)
    {
        Mesh* mesh = m_Meshes[k];
        // Only meshes with exactly one submesh are accepted, which is why the code here and in
        // PlanMeshBatches can always ask for submesh 0.
        if (mesh == nullptr || mesh->GetSubMeshCount() != 1)
            continue;
        m_Settings.usedMeshes[n] = mesh;
        const SharedMeshData& data = mesh->GetSharedMeshData();
        dynamic_array<uint16_t>& triangles = m_MeshTriangleIndices[n];
        // An empty list is meaningful: PlanMeshBatches then reads the indices straight from the
        // mesh data. Only strips get a copy here.
        triangles.clear();
        const SubMesh& subMesh = data.m_SubMeshes[0];
        if (subMesh.topology == kPrimitiveTriangleStrip)
        {
            const uint16_t* strip = data.GetSubMeshIndexData(0);
            const uint32_t count = data.GetSubMeshIndexCountInBuffer(0);
            if (strip != nullptr && count >= 3)
            {
                // The triangles are counted first so that the list has its exact size, three
                // indices for each, before StripToTriangles writes into the uninitialized memory.
                triangles.resize_uninitialized(size_t(CountStripTriangles(strip, count)) * 3);
                StripToTriangles(strip, count, triangles.data());
            }
        }
        // Skips the relinking when the node already sits in this mesh's user list, as it does on a
        // wake that changed nothing.
        if (m_MeshUserNodes[n]->GetTarget() != &mesh->GetUsers())
            m_MeshUserNodes[n]->SetTarget(mesh->GetUsers());
        // Takes the length of the extent vector, not its largest component: an extent of (3, 4, 0)
        // counts as 5. That radius around the box centre covers the box in any rotation.
        m_Settings.maxMeshExtent = std::max(m_Settings.maxMeshExtent, Magnitude(mesh->GetLocalAABB().m_Extent));
        ++n;
    }
    // Unused slots must leave the user lists of meshes they held before and drop their old
    // triangles.
    for (int32_t k = n; k < kMaxParticleMeshes; ++k)
    {
        m_MeshUserNodes[k]->Clear();
        m_MeshTriangleIndices[k].clear();
    }
}

void ParticleSystemRenderer::OnMeshDeleted(Mesh* mesh)
{
    // Goes through all slots without stopping at the first match, because the same mesh can be
    // referenced more than once.
    for (int32_t k = 0; k < kMaxParticleMeshes; ++k)
        if (m_Settings.usedMeshes[k] == mesh)
        {
            m_Settings.usedMeshes[k] = nullptr;
            m_MeshUserNodes[k]->Clear();
        }
}

// ---- Bounds and scene ----

void ParticleSystemRenderer::SetWorldBounds(const AABB& bounds)
{
    m_WorldBounds = bounds;
    // Has to follow the assignment, so that a refresh started by this call reads the new box.
    BoundsChanged();
}

AABB ParticleSystemRenderer::GetLocalBounds() const
{
    const GameObject* gameObject = GetGameObjectPtr();
    const Transform* transform = gameObject != nullptr ? gameObject->QueryTransform() : nullptr;
    if (transform == nullptr)
        return m_WorldBounds;
    // The result encloses the transformed corners, so under a rotation it can be larger than the
    // particles need. Without a transform the world box is returned unchanged, as if local and
    // world space were the same.
    AABB local;
    TransformAABBCorners(m_WorldBounds, transform->GetWorldToLocalMatrix(), local);
    return local;
}

void ParticleSystemRenderer::UpdateLocalBounds()
{
    m_RendererData.localAABB = GetLocalBounds();
}

void ParticleSystemRenderer::UpdateWorldBounds()
{
    // The matrix and local bounds as every renderer refreshes them; the world
    // bounds are the particles' own, not a transformed local box.
    Super::UpdateWorldBounds();
    // Must come after the base call, which would otherwise overwrite the particle bounds with its
    // own result.
    m_RendererData.worldAABB = m_WorldBounds;
}

void ParticleSystemRenderer::RefreshSceneRegistration()
{
    // Undoes the non-renderable state set by the constructor, and does so before the base class
    // handles registration, so that it already sees the new state. Without a system the state is
    // left as it is.
    if (FindSystem() != nullptr)
    {
        if (!IsRenderable())
            SetRenderable(true);
        TransformChanged();
    }
    Super::RefreshSceneRegistration();
}

// ---- Render nodes and drawing ----

int32_t ParticleSystemRenderer::FillRenderNode(RenderNodeQueue& queue, const RenderNodeFillItem& item)
{
    // An index of -1 means that no node was made, and callers get the same -1 when the record
    // cannot be allocated.
    const int32_t index = FillRenderNodeCommon(queue, item);
    if (index == -1)
        return -1;
    auto* record = static_cast<ParticleNodeData*>(
        AllocateFromScratch(*item.scratch, static_cast<int32_t>(sizeof(ParticleNodeData))));
    if (record == nullptr)
    {
        // The node already has a place in the queue at this point, so it is given back; otherwise
        // it would stay there without a record or draw callback.
        ReleaseRenderNode(queue, static_cast<uint32_t>(index));
        return -1;
    }
    // The camera the geometry was made for: the node draws what it holds.
    if (!m_DrawData.worldToCamera.InvertAffine(record->cameraToWorld))
        record->cameraToWorld.SetIdentity();
    // The node gets its own copy, so later changes to m_DrawData do not reach nodes already
    // queued. PlanMeshBatches and the other preparation therefore have to be finished before this
    // runs.
    std::memcpy(static_cast<void*>(&record->draw), &m_DrawData, sizeof(ParticleDrawData));
    record->renderMode = m_Settings.m_RenderMode;
    RenderNode& node = queue.GetNode(static_cast<uint32_t>(index));
    node.sortingFudge = m_Settings.m_SortingFudge;
    node.customData = record;
    node.drawCallback = &DrawNode;
    node.alternativeDrawCallback = nullptr;
    node.batchDrawCallback = &DrawNodes;
    // The record comes from scratch memory and is not freed node by node, so no cleanup is
    // registered.
    node.cleanupCallback = nullptr;
    node.drawFlags = 1;
    return index;
}

void ParticleSystemRenderer::DrawNode(const RenderNodeQueue& queue, uint32_t nodeIndex, const void* passChannels,
                                      int32_t)
{
    // Wraps the single node in a request of one, so that single and batched drawing share the same
    // path.
    BatchInstance instance{};
    instance.nodeIndex = nodeIndex;
    BatchDrawRequest request{};
    request.instances = &instance;
    request.count = 1;
    DrawNodes(queue, request, passChannels);
}

void ParticleSystemRenderer::DrawNodes(const RenderNodeQueue& queue, const BatchDrawRequest& request,
                                       const void* passChannels)
{
    if (request.count == 0)
        return;
    GfxDevice& device = *GetGfxDevice();
    DynamicVBO& vbo = device.GetDynamicVBO();
    const ShaderChannelBindings& channels = *static_cast<const ShaderChannelBindings*>(passChannels);

    // Mesh particles first, each node under its simulation matrix.
    for (uint32_t i = 0; i < request.count; ++i)
    {
        const RenderNode& node = queue.GetNode(request.instances[i].nodeIndex);
        const auto* data = static_cast<const ParticleNodeData*>(node.customData);
        if (data == nullptr || data->renderMode != kParticleMeshParticles || data->draw.particleCount <= 0)
            continue;
        const ParticleMeshPlan& plan = data->draw.meshPlan;
        // A plan has no vertex format when the format cache was missing or gave none, and then
        // there is no declaration to draw with.
        if (plan.meshCount == 0 || plan.vertexFormat == nullptr)
            continue;
        device.SetWorldMatrixAndType(data->draw.simulationToWorld, 0);
        if (node.customProperties != nullptr)
            device.SetShaderPropertiesShared(*node.customProperties);
        DynamicVBODrawRange ranges[kMaxParticleMeshBatches];
        int32_t rangeCount = 0;
        uint32_t vStart = 0, iStart = 0;
        // The plan stores running totals, so each batch is the difference to the previous end.
        // Vertex totals of 60000 and 90000 give ranges of 60000 and 30000 vertices, the second
        // starting at vertex 60000.
        for (int32_t k = 0; k < plan.batchCount && k < kMaxParticleMeshBatches; ++k)
        {
            const auto vEnd = static_cast<uint32_t>(plan.batchVertexCount[k]);
            const auto iEnd = static_cast<uint32_t>(plan.batchIndexCount[k]);
            // Batches without indices produce no range, yet the starts below still advance so that
            // the next batch keeps its right offsets. The factor 2 is the size of a 16-bit index.
            if (iEnd > iStart)
                ranges[rangeCount++] = {plan.vertexStride, data->draw.vertexByteOffset + vStart * plan.vertexStride,
                                        vEnd - vStart, data->draw.indexByteOffset + iStart * 2, iEnd - iStart};
            vStart = vEnd;
            iStart = iEnd;
        }
        if (rangeCount != 0)
            vbo.DrawChunk(data->draw.chunk, channels, static_cast<uint32_t>(plan.channelMask),
                          plan.vertexFormat->GetVertexDeclaration(channels.channelMask), ranges, rangeCount);
    }

    // Then every billboard node in one call: their vertices are in world space.
    DynamicVBODrawRange stackRanges[kStackParticleRanges];
    dynamic_array<DynamicVBODrawRange> heapRanges(kMemTempAlloc);
    DynamicVBODrawRange* ranges = stackRanges;
    int32_t capacity = kStackParticleRanges;
    int32_t rangeCount = 0;
    const ParticleNodeData* first = nullptr;
    bool matrixSet = false;
    for (uint32_t i = 0; i < request.count; ++i)
    {
        const RenderNode& node = queue.GetNode(request.instances[i].nodeIndex);
        const auto* data = static_cast<const ParticleNodeData*>(node.customData);
        if (data == nullptr || data->renderMode == kParticleMeshParticles || data->draw.particleCount <= 0)
            continue;
        if (!matrixSet)
        {
            // Set once and only when a billboard node turns up, because a mesh node drawn above
            // may have left its simulation matrix on the device.
            device.SetWorldMatrixAndType(IdentityMatrix(), 0);
            matrixSet = true;
        }
        if (first == nullptr)
            first = data;
        if (node.customProperties != nullptr)
            device.SetShaderPropertiesShared(*node.customProperties);
        uint32_t left = static_cast<uint32_t>(data->draw.particleCount);
        uint32_t vertexByte = data->draw.vertexByteOffset;
        while (left > 0)
        {
            // A node with more particles than one range may hold is split over several ranges.
            // Each particle takes 4 vertices and 6 indices, so 10 particles make 40 vertices and
            // 60 indices.
            const uint32_t n = std::min(left, kMaxParticlesPerChunk);
            // Doubles the space when it is full, 64 to 128 at first. The old ranges are copied
            // before the move releases the previous heap buffer, and the pointer is taken again
            // afterwards because the storage has changed.
            if (rangeCount == capacity)
            {
                capacity *= 2;
                dynamic_array<DynamicVBODrawRange> grown(kMemTempAlloc);
                grown.resize_uninitialized(size_t(capacity));
                std::copy(ranges, ranges + rangeCount, grown.data());
                heapRanges = std::move(grown);
                ranges = heapRanges.data();
            }
            ranges[rangeCount++] = {kParticleVertexStride, vertexByte, 4 * n, 0, 6 * n};
            vertexByte += n * 4 * kParticleVertexStride;
            left -= n;
        }
    }
    if (rangeCount != 0)
        vbo.DrawChunk(first->draw.chunk, channels, kParticleVertexChannels, ParticleDeclaration(channels), ranges,
                      rangeCount);
}

// ---- Geometry preparation ----

ParticleRendererSettings ParticleSystemRenderer::GetSettingsCopy() const
{
    return m_Settings;
}

void ParticleSystemRenderer::PrepareFrame(ParticleSystem& system, const Camera& camera, const Matrix4x4f& view,
                                          ParticleStorage& storage, ParticleGeometrySettings& settings,
                                          float farWidth) const
{
    // Mesh particles turn about an axis of their own, so the storage gains that array here, on
    // first use, before anything reads it.
    if (m_Settings.m_RenderMode == kParticleMeshParticles && !storage.hasAxisOfRotation)
        storage.AddAxisOfRotation();

    Matrix4x4f emitter;
    Vector3f shapeScale, emitterScale;
    system.ComputeEmitterMatrix(emitter, shapeScale, emitterScale);
    if (system.GetSettings().moveWithTransform)
        settings.simulationToWorld = emitter;
    else
        settings.simulationToWorld.SetIdentity();
    const Matrix4x4f viewFromSimulation = view * settings.simulationToWorld;
    // Row 2 alone gives the view depth of a simulation space position: the dot product with the
    // first three entries plus the fourth.
    for (int c = 0; c < 4; ++c)
        settings.depthRow[c] = viewFromSimulation.Get(2, c);

    const float far = camera.GetFar();
    float minSlope = 0.0f, maxSlope = 0.0f, minOffset = 0.0f, maxOffset = 0.0f;
    // The size limits are linear in view depth, slope times depth plus offset. An orthographic
    // view has the same width at every depth, so only offsets are set. In perspective the slope is
    // negative because depths in front of the camera are: with farWidth 2000, far 1000 and a
    // maximum of 0.5 the slope is -1, which allows a size of 10 at depth -10.
    if (camera.GetOrthographic())
    {
        minOffset = m_Settings.m_MinParticleSize * farWidth;
        maxOffset = m_Settings.m_MaxParticleSize * farWidth;
    }
    else
    {
        minSlope = m_Settings.m_MinParticleSize * (-farWidth / far);
        maxSlope = m_Settings.m_MaxParticleSize * (-farWidth / far);
    }
    // Replaces infinities and NaN, which arise for instance when far is 0, with finite numbers
    // before they spread into the particle sizes.
    const auto minimum = [](float v) { return std::isfinite(v) ? v : 3.4028235e38f; };
    const auto maximum = [](float v) { return std::isfinite(v) ? v : 1.1754944e-38f; };
    settings.minSizeSlope = minimum(minSlope);
    settings.minSizeOffset = minimum(minOffset);
    settings.maxSizeSlope = maximum(maxSlope);
    settings.maxSizeOffset = maximum(maxOffset);

    settings.viewMatrix = view;
    // Stays identity when the system has no game object or transform.
    settings.systemRotation.SetIdentity();
    if (const GameObject* gameObject = system.GetGameObjectPtr())
        if (const Transform* transform = gameObject->QueryTransform())
            QuaternionToMatrix(transform->GetRotation(), settings.systemRotation);
    settings.cameraVelocity = camera.GetVelocity();
    settings.emitterScale = system.GetState().emitterScale;

    int32_t tilesX = 1, tilesY = 1;
    system.GetTextureSheetTiles(tilesX, tilesY);
    // Counts of 16384 or more do not fit the 14-bit fields: the largest that does.
    const auto pack = [](int32_t count) { return static_cast<uint32_t>(std::clamp(count, 1, 16383)); };
    // The horizontal count sits in bits 0 to 13 and the vertical one in bits 14 to 27, so 4 by 2
    // tiles give 4 + 32768 = 32772. The top four bits remain free for the channel mask that
    // PrepareGeometryConstants adds. The lower bound of 1 also keeps its tile size divisions away
    // from zero.
    settings.sheetLayout = pack(tilesX) | (pack(tilesY) << 14);
    settings.localSimulation = false;
}

void ParticleSystemRenderer::PrepareGeometryConstants(ParticleGeometryJobData& job)
{
    ParticleGeometrySettings& s = job.settings;
    const ParticleRendererSettings& r = job.rendererSettings;
    ParticleStorage& storage = *job.parts.storage;
    const Matrix4x4f& V = s.viewMatrix;
    s.viewFromSimulation = V * s.simulationToWorld;
    if (!V.InvertGeneral(s.cameraToWorld))
        s.cameraToWorld.SetIdentity();
    // Turns the velocity from world to view space in place, so this method may run only once on
    // the settings PrepareFrame filled; a second run would rotate it again.
    s.cameraVelocity = V.MultiplyVector3(s.cameraVelocity);

    // Sorting comes before the render modules are evaluated. It reorders only the arrays of the
    // storage, so values already written to renderArrays would end up with the wrong particles.
    if (r.m_SortMode != kParticleSortUnsorted && !job.sorted)
    {
        Matrix4x4f simulationFromView;
        if (!s.viewFromSimulation.InvertGeneral(simulationFromView))
            simulationFromView.SetIdentity();
        SortParticles(storage, r.m_SortMode, s.viewFromSimulation, simulationFromView);
    }
    EvaluateParticleRenderModules(job.parts, storage, job.renderArrays);

    const uint32_t tilesX = s.sheetLayout & 0x3FFF;
    const uint32_t tilesY = (s.sheetLayout >> 14) & 0x3FFF;
    // For 4 by 2 tiles this gives 8 frames, each 0.25 wide and 0.5 high in texture space.
    s.frameCount = float(tilesX * tilesY);
    s.tileWidth = 1.0f / float(tilesX);
    s.tileHeight = 1.0f / float(tilesY);

    // These defaults span the world's horizontal plane. Vertical billboards instead keep world y
    // as their up axis and take a horizontal right axis from the view matrix.
    Vector3f a(-1.0f, 0.0f, 0.0f), b(0.0f, 0.0f, 1.0f);
    if (r.m_RenderMode == kParticleVerticalBillboard)
    {
        a = Vector3f(V.Get(2, 2), 0.0f, -V.Get(0, 2));
        const float length = Magnitude(a);
        // A vector too short to give a direction becomes zero, which avoids dividing by a length
        // near 0.
        a = length > 1e-5f ? a / length : Vector3f(0.0f, 0.0f, 0.0f);
        b = Vector3f(0.0f, 1.0f, 0.0f);
    }
    s.axisRight = V.MultiplyVector3(a);
    s.axisUp = V.MultiplyVector3(b);

    // Maps the 0 to 1 setting to an angle of 0 to 90 degrees. At 1 the sine is 1 and the cosine
    // about 0, so the normal is all base and no bend; at 0 it is the other way round. The range is
    // ensured by CheckConsistency.
    const float theta = r.m_NormalDirection * 1.5707964f;
    Vector3f m(0.0f, 0.0f, 1.0f);
    if (r.m_RenderMode == kParticleHorizontalBillboard || r.m_RenderMode == kParticleVerticalBillboard)
    {
        const Vector3f cross = Cross(s.axisRight, s.axisUp);
        const float length = Magnitude(cross);
        m = length > 1e-5f ? V.MultiplyVector3(cross / length) : Vector3f(0.0f, 0.0f, 0.0f);
    }
    s.normalBase = s.cameraToWorld.MultiplyVector3(m * std::sin(theta));
    s.normalBend = std::cos(theta) * (r.m_RenderMode == kParticleFacingBillboard ? 0.70710677f : 1.0f);

    const UVModule* uv = job.parts.uvModule;
    // Writes bits 28 to 31 and keeps the tile counts below them. Unlike the modules tested further
    // down, the UV module may be null, which counts as disabled.
    if (uv != nullptr && uv->enabled)
        s.sheetLayout = (s.sheetLayout & 0x0FFFFFFFu) | ((uint32_t(uv->uvChannelMask) & 0xFu) << 28);
    else
        s.sheetLayout &= 0x0FFFFFFFu;

    // One rotation for all: the start rotation is constant, no module turns
    // the particles and they all hold the same value.
    const InitialModule& initial = *job.parts.initialModule;
    // The settings are checked first because they are cheap; the arrays are scanned only if these
    // allow a shared rotation. The X and Y curves matter only with 3D rotation enabled.
    bool uniform = !initial.enabled ||
                   (initial.startRotation.minMaxState == kMinMaxCurveConstant &&
                    (!initial.rotation3D || (initial.startRotationX.minMaxState == kMinMaxCurveConstant &&
                                             initial.startRotationY.minMaxState == kMinMaxCurveConstant)));
    uniform = uniform && !job.parts.rotationModule->enabled && !job.parts.rotationBySpeedModule->enabled;
    const size_t count = storage.GetParticleCount();
    // The scan is still needed with constant settings, since particles may carry rotations they
    // got earlier. With fewer than two particles there is nothing to compare.
    if (uniform && count >= 2)
    {
        const auto same = [count](const dynamic_array<float>& values)
        {
            for (size_t i = 1; i < count; ++i)
                if (values[i] != values[0])
                    return false;
            return true;
        };
        // The X and Y arrays are read only when the storage has 3D rotation. A NaN differs from
        // itself, so it makes the rotation count as not uniform.
        uniform = same(storage.rotationZ) && (!storage.has3DRotation || (same(storage.rotationX) &&
                                                                            same(storage.rotationY)));
    }
    s.uniformRotation = uniform;
}

void ParticleSystemRenderer::SortParticles(ParticleStorage& storage, uint16_t sortMode,
                                           const Matrix4x4f& viewFromSimulation, const Matrix4x4f& simulationFromView)
{
    const size_t n = storage.GetParticleCount();
    // Fewer than two particles or an unknown sort mode leave the order untouched.
    if (n < 2 || (sortMode != kParticleSortFarthestFirst && sortMode != kParticleSortOldestDrawnLast &&
                  sortMode != kParticleSortYoungestDrawnLast))
        return;
    // {key bits, index} in one word: a descending sort of the words orders
    // by the key's unsigned bit pattern.
    dynamic_array<uint64_t> records(kMemTempAlloc);
    records.resize_uninitialized(n);
    const auto bits = [](float value)
    {
        uint32_t b;
        std::memcpy(&b, &value, sizeof(b));
        return b;
    };
    if (sortMode == kParticleSortFarthestFirst)
    {
        Vector3f d(viewFromSimulation.Get(2, 0), viewFromSimulation.Get(2, 1), viewFromSimulation.Get(2, 2));
        const float length = Magnitude(d);
        // Normalising removes the scale of the simulation matrix, so the depths below are
        // distances along the view axis in simulation units.
        d = length > 0.0f ? d / length : Vector3f(0.0f, 0.0f, 0.0f);
        const float cameraDepth = Dot(simulationFromView.GetPosition(), d);
        const float* px = storage.positionX.data();
        const float* py = storage.positionY.data();
        const float* pz = storage.positionZ.data();
        for (size_t i = 0; i < n; ++i)
        {
            // The upper bound keeps every key negative. Among negative floats a larger magnitude
            // has larger unsigned bits: -10 is 0xC1200000 and -2 is 0xC0000000, so the descending
            // sort puts -10, the farther one, first. Particles level with or behind the camera all
            // share the bound as their key.
            const float depth = std::min(px[i] * d.x + py[i] * d.y + pz[i] * d.z - cameraDepth, -1.1920929e-07f);
            records[i] = (uint64_t(bits(depth)) << 32) | uint32_t(i);
        }
    }
    else
    {
        const bool oldestLast = sortMode == kParticleSortOldestDrawnLast;
        const float* age = storage.age.data();
        for (size_t i = 0; i < n; ++i)
            records[i] = (uint64_t(bits(oldestLast ? 100.0f - age[i] : age[i])) << 32) | uint32_t(i);
    }
    // No two words are equal because the index is part of them, so the result is fully determined;
    // on equal keys the higher index goes first.
    std::sort(records.begin(), records.end(), [](uint64_t a, uint64_t b) { return a > b; });

    // destination[p]: where particle p goes. Walking its cycles gives the
    // swaps, which every array then applies in the same order.
    dynamic_array<uint32_t> destination(kMemTempAlloc);
    destination.resize_uninitialized(n);
    // The conversion to 32 bits drops the key and leaves the particle index.
    for (size_t i = 0; i < n; ++i)
        destination[uint32_t(records[i])] = uint32_t(i);
    dynamic_array<uint32_t> swaps(kMemTempAlloc);
    // Each swap puts at least one particle in its final place, so fewer than n swaps are needed
    // and this space of two entries per swap is enough.
    swaps.reserve(2 * n);
    for (uint32_t i = 0; i < n; ++i)
        while (destination[i] != i)
        {
            const uint32_t j = destination[i];
            swaps.push_back(i);
            swaps.push_back(j);
            std::swap(destination[i], destination[j]);
        }
    if (swaps.empty())
        return;
    const uint32_t* pairs = swaps.data();
    const size_t pairCount = swaps.size() / 2;
    // Every array must go through the same swaps in the same order, or the properties of one
    // particle would be scattered over several. The generic lambda serves arrays of different
    // element types.
    storage.ForEachKeptArray(
        [pairs, pairCount](auto& array)
        {
            auto* values = array.data();
            for (size_t k = 0; k < pairCount; ++k)
                std::swap(values[pairs[2 * k]], values[pairs[2 * k + 1]]);
        });
    // The trigger flags are reached through bit accessors, not as a plain array, so they are
    // swapped separately.
    if (storage.triggerBitsEnabled)
        for (size_t k = 0; k < pairCount; ++k)
        {
            const bool a = storage.GetTriggerBit(pairs[2 * k]);
            storage.SetTriggerBit(pairs[2 * k], storage.GetTriggerBit(pairs[2 * k + 1]));
            storage.SetTriggerBit(pairs[2 * k + 1], a);
        }
}

void ParticleSystemRenderer::PlanMeshBatches(const ParticleStorage& storage, ParticleMeshPlan& plan)
{
    // Overwrites the plan without releasing anything, so it must not hold acquired mesh data when
    // it is passed in.
    std::memset(&plan, 0, sizeof(plan));
    int32_t meshCount = 0;
    // Stops at the first empty slot or mesh without vertices; meshes after it do not take part.
    while (meshCount < kMaxParticleMeshes && m_Settings.usedMeshes[meshCount] != nullptr &&
           m_Settings.usedMeshes[meshCount]->GetSharedMeshData().GetVertexCount() != 0)
        ++meshCount;
    plan.meshCount = uint16_t(meshCount);
    // With no mesh the plan keeps one batch with zero counts, and DrawNodes skips it by its
    // meshCount.
    plan.batchCount = 1;
    if (meshCount == 0)
        return;

    uint8_t dimensions[4] = {0, 0, 0, 0};
    int32_t highestSet = -1;
    int32_t vertexCounts[kMaxParticleMeshes] = {};
    int64_t vertexSum = 0;
    for (int32_t j = 0; j < meshCount; ++j)
    {
        Mesh& mesh = *m_Settings.usedMeshes[j];
        ParticleMeshSource& source = plan.meshes[j];
        // The plan keeps this pointer for the job, so the data has to stay held until the job has
        // finished with the vertices and indices.
        SharedMeshData* data = mesh.AcquireSharedMeshData();
        source.data = data;
        const dynamic_array<uint16_t>& triangles = m_MeshTriangleIndices[j];
        if (!triangles.empty())
        {
            source.indices = triangles.data();
            source.indexCount = int32_t(triangles.size());
        }
        else
        {
            // The job reads the indices of the data it holds.
            source.indices = data->GetSubMeshIndexData(0);
            source.indexCount = source.indices != nullptr ? int32_t(data->GetSubMeshIndexCountInBuffer(0)) : 0;
        }
        for (int32_t set = 0; set < 4; ++set)
        {
            source.uvDimensions[set] = MeshUvDimension(*data, kVertexChannelTexCoord0 + set);
            if (source.uvDimensions[set] != 0)
            {
                highestSet = std::max(highestSet, set);
                // All meshes share one vertex layout, so each set takes the largest dimension
                // found in any of them.
                dimensions[set] = std::max(dimensions[set], source.uvDimensions[set]);
            }
        }
        vertexCounts[j] = int32_t(data->GetVertexCount());
        vertexSum += vertexCounts[j];
        plan.maxMeshVertexCount = std::max(plan.maxMeshVertexCount, vertexCounts[j]);
    }
    // Counts up to the highest set in use, including gaps. If only set 1 exists, with 3
    // components, there are two sets, and set 0 gets the minimum of 2 components.
    plan.uvSetCount = uint16_t(highestSet + 1);

    // Batches stay below 65535 vertices; at most eight.
    const size_t n = storage.GetParticleCount();
    // v and i are running totals over all batches, while batchStart is the value of v at which the
    // current batch began.
    int32_t v = 0, i = 0, batchStart = 0, batch = 0;
    bool overflow = false;
    for (size_t p = 0; p < n; ++p)
    {
        // Whatever writes the vertices has to choose meshes from the same seed and mesh count, or
        // the totals would not match. With meshes of different sizes the batch ends also depend on
        // the particle order, so sorting must be done before this.
        const int32_t mesh = ChooseParticleMesh(storage.randomSeed[p], meshCount);
        const int32_t m = vertexCounts[mesh];
        // Closes the batch before a particle that would bring it to 65535 vertices or more. With a
        // mesh of 1000 vertices, 65 particles make 65000 and the 66th opens a new batch, so the
        // first one ends at particle 65.
        if (v + m >= batchStart + 65535)
        {
            plan.batchEndParticle[batch] = int32_t(p);
            plan.batchVertexCount[batch] = v;
            plan.batchIndexCount[batch] = i;
            ++batch;
            batchStart = v;
            if (batch == kMaxParticleMeshBatches)
            {
                // Eight batches are full and particles remain: everything from this particle on is
                // left out, and the last batch is already closed.
                overflow = true;
                break;
            }
        }
        v += m;
        i += plan.meshes[mesh].indexCount;
    }
    if (overflow)
    {
        // Estimates the demand from the average vertex count of the meshes, multiplying before
        // dividing to keep precision. The floor of 524281 is one more than the limit of 524280, so
        // the message never reports a number that does not exceed it.
        const int64_t asked = std::max<int64_t>(int64_t(n) * vertexSum / meshCount, 524281);
        LogMessage(FormatString("Mesh particle system has too many vertices - some particles will be ignored (%d "
                                "exceeds limit of %d)",
                                int(asked), 8 * 65535)
                       .c_str(),
                   0, __FILE__, __LINE__, kLogModeError, GetInstanceID());
        plan.batchCount = uint16_t(kMaxParticleMeshBatches);
    }
    else
    {
        // Closes the last, still open batch. Without overflow the batch index is at most 7, so the
        // entry exists, and with no particles it just holds zeros.
        plan.batchEndParticle[batch] = int32_t(n);
        plan.batchVertexCount[batch] = v;
        plan.batchIndexCount[batch] = i;
        plan.batchCount = uint16_t(batch + 1);
    }

    // Only the first mesh decides whether the shared layout has normals and tangents. Tangents are
    // used only together with normals: 130 is 128 + 2, the two channel bits combined, and 2 is the
    // normal alone.
    const SharedMeshData& first = *plan.meshes[0].data;
    if (MeshHasFloatChannel(first, kVertexChannelTangent, 4) && MeshHasFloatChannel(first, kVertexChannelNormal, 3))
        plan.normalTangentMask = 130;
    else if (MeshHasFloatChannel(first, kVertexChannelNormal, 3))
        plan.normalTangentMask = 2;
    else
        plan.normalTangentMask = 0;
    uint32_t mask = (1u << kVertexChannelPosition) | (1u << kVertexChannelColor) | plan.normalTangentMask;
    ChannelFormat formats[kVertexChannelCount];
    // Works on a local copy, because the dimensions changed below apply to this plan only and must
    // not alter the shared defaults.
    std::copy(kDefaultChannelFormats, kDefaultChannelFormats + kVertexChannelCount, formats);
    for (int32_t set = 0; set < plan.uvSetCount; ++set)
    {
        mask |= 1u << (kVertexChannelTexCoord0 + set);
        plan.uvLayoutDimensions[set] = std::max<uint8_t>(dimensions[set], 2);
        formats[kVertexChannelTexCoord0 + set].dimension = plan.uvLayoutDimensions[set];
    }
    plan.channelMask = int32_t(mask);
    VertexChannelsDesc layout = {};
    // Fills the channel layout and yields the stride in one step, so the format lookup that
    // follows has to come after it.
    plan.vertexStride = uint16_t(CalculateVertexChannels(mask, formats, layout.channels));
    plan.vertexFormat = GetVertexFormatCache() != nullptr ? GetVertexFormatCache()->GetVertexFormat(layout) : nullptr;
    plan.vertexDeclaration = plan.vertexFormat != nullptr ? plan.vertexFormat->GetVertexDeclaration(mask) : nullptr;
}
