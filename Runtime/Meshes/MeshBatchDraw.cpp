#include "Runtime/Camera/BatchRenderer.h"
#include "Runtime/Camera/ImmediateDraws.h"
#include "Runtime/Camera/PerObjectRenderState.h"
#include "Runtime/Camera/RenderNode.h"
#include "Runtime/Camera/RenderNodeQueue.h"
#include "Runtime/Core/Utilities/dynamic_array.h"
#include "Runtime/GfxDevice/DynamicBatching.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/MeshBatchRuns.h"
#include "Runtime/Meshes/MeshRenderer.h"
#include "Runtime/Meshes/MeshRenderingNodeData.h"
#include "Runtime/Meshes/SharedMeshData.h"
#include "Runtime/Meshes/SharedMeshRenderingData.h"
#include "Runtime/Meshes/VertexData.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"

#include <algorithm>

namespace
{
// Node flag bit 0: the node may join a batch.
constexpr uint32_t kMeshNodeMayBatch = 1;

// What a draw of one entry needs beyond what the run rules read.
struct ResolvedMeshEntry
{
    const RenderNode* node = nullptr;
    const SharedMeshData* mesh = nullptr;
    size_t subMesh = 0;
};

const ShaderChannelBindings& Bindings(const void* passChannels)
{
    return *static_cast<const ShaderChannelBindings*>(passChannels);
}

DynamicBatchMeshInfo DescribeMeshVertices(const VertexData& vertices)
{
    DynamicBatchMeshInfo info;
    info.vertexData = vertices.GetDataPtr();
    info.channels = vertices.GetChannels();
    for (int stream = 0; stream < kVertexStreamCount; ++stream)
    {
        info.streamOffsets[stream] = vertices.GetStream(stream).offset;
        info.streamStrides[stream] = vertices.GetStream(stream).stride;
    }
    info.channelMask = vertices.GetChannelMask();
    info.vertexCount = vertices.GetVertexCount();
    return info;
}

// Only the mesh's own CPU vertices can be transformed: a node that adds a
// second mesh's streams, or whose sub-mesh reaches past the vertices or
// indices kept on the CPU, is drawn by other means.
bool CanBatchSubMeshOnCPU(const MeshRenderingNodeData& data, size_t subMesh, uint32_t batchMask)
{
    const SharedMeshData& mesh = *data.meshData;
    const SubMesh& sub = mesh.m_SubMeshes[subMesh];
    const VertexData& vertices = mesh.m_VertexData;
    if (data.additionalMeshData != nullptr || mesh.GetSubMeshIndexData(subMesh) == nullptr ||
        mesh.GetSubMeshIndexCountInBuffer(subMesh) != sub.indexCount ||
        static_cast<uint64_t>(sub.firstVertex) + sub.vertexCount > vertices.GetVertexCount())
        return false;
    MeshBatchTraits traits;
    traits.keepsVertexCopy = vertices.GetDataPtr() != nullptr;
    traits.batchable = vertices.IsCPUTransformable() && HasBatchableChannelLayout(DescribeMeshVertices(vertices));
    return CanDynamicBatchMesh(traits, batchMask, sub.vertexCount);
}

// The part of a batch entry that depends only on the node's mesh records and
// sub-mesh: nodes showing the same mesh share it, so runs of them resolve
// their streams and batching traits once.
class MeshEntryResolver
{
public:
    MeshEntryResolver(uint32_t wantedChannels, uint32_t batchMask)
        : m_WantedChannels(wantedChannels), m_BatchMask(batchMask)
    {
    }

    // Writes the node's entry and what its draw needs in place.
    void Resolve(const RenderNode& node, uint32_t subsetIndex, MeshBatchEntry& entry, ResolvedMeshEntry& resolved)
    {
        resolved.node = &node;
        resolved.mesh = nullptr;
        resolved.subMesh = 0;
        const auto* data = static_cast<const MeshRenderingNodeData*>(node.customData);
        if (data == nullptr || data->meshData == nullptr || data->meshData->m_SubMeshes.empty())
        {
            entry = MeshBatchEntry();
            return;
        }
        const SharedMeshData& mesh = *data->meshData;
        const size_t subMesh = std::min<size_t>(subsetIndex, mesh.m_SubMeshes.size() - 1);
        if (!Matches(*data, subMesh) && !Refresh(*data, subMesh))
        {
            entry = MeshBatchEntry();
            return;
        }
        resolved.mesh = &mesh;
        resolved.subMesh = subMesh;
        entry = m_Entry;
        entry.staticBatchIndex = static_cast<uint32_t>(node.staticBatchID);
        entry.excludedFromBatching = (node.drawFlags & kMeshNodeMayBatch) == 0;
    }

private:
    bool Matches(const MeshRenderingNodeData& data, size_t subMesh) const
    {
        return m_Valid && data.meshData == m_Records[0] && data.renderingData == m_Records[1] &&
               data.additionalMeshData == m_Records[2] && data.additionalRenderingData == m_Records[3] &&
               subMesh == m_SubMesh;
    }

    // Resolves the mesh-dependent part for these records; false when they
    // cannot supply the wanted channels (nothing is kept then).
    bool Refresh(const MeshRenderingNodeData& data, size_t subMesh)
    {
        m_Valid = false;
        DrawStreams streams;
        if (!GetDrawStreams(data, m_WantedChannels, streams))
            return false;
        const SharedMeshData& mesh = *data.meshData;
        const SubMesh& sub = mesh.m_SubMeshes[subMesh];
        m_Entry = MeshBatchEntry();
        m_Entry.hasMesh = true;
        m_Entry.topology = static_cast<GfxPrimitiveType>(sub.topology);
        m_Entry.vertexCount = sub.vertexCount;
        m_Entry.indexCount = sub.indexCount;
        for (int32_t stream = 0; stream < streams.streamCount; ++stream)
        {
            m_Entry.streamBuffers[stream] = streams.streams[stream].buffer;
            m_Entry.streamStrides[stream] = streams.streams[stream].stride;
        }
        m_Entry.channels = mesh.m_VertexData.GetChannels();
        m_Entry.meshChannelMask = mesh.m_VertexData.GetChannelMask();
        m_Entry.deformed = !mesh.m_Skin.empty();
        m_Entry.canDynamicBatch = CanBatchSubMeshOnCPU(data, subMesh, m_BatchMask);
        m_Records[0] = data.meshData;
        m_Records[1] = data.renderingData;
        m_Records[2] = data.additionalMeshData;
        m_Records[3] = data.additionalRenderingData;
        m_SubMesh = subMesh;
        m_Valid = true;
        return true;
    }

    uint32_t m_WantedChannels;
    uint32_t m_BatchMask;
    bool m_Valid = false;
    // The records the entry was resolved from (compared only, not held).
    const void* m_Records[4] = {};
    size_t m_SubMesh = 0;
    MeshBatchEntry m_Entry;
};

void DrawStaticStretch(const ResolvedMeshEntry* entries, size_t count, const ShaderChannelBindings& bindings)
{
    dynamic_array<DrawRange> ranges(kMemTempAlloc);
    ranges.resize_uninitialized(count);
    for (size_t i = 0; i < count; ++i)
        GetClampedSubMeshDrawRange(*entries[i].mesh, static_cast<int32_t>(entries[i].subMesh), ranges[i]);
    // The stretch shares the first node's streams (the run rules checked it).
    DrawStreams streams;
    GetDrawStreams(*static_cast<const MeshRenderingNodeData*>(entries[0].node->customData), bindings.channelMask,
                   streams);
    // The combined mesh is in world space already: the first node's matrix
    // serves all of them.
    SetupObjectMatrix(entries[0].node->worldMatrix, 0);
    GetGfxDevice()->DrawBuffers(streams.indexBuffer, streams.streams, streams.streamCount, ranges.data(),
                                static_cast<int32_t>(count), streams.declaration, bindings);
}

void DrawDynamicBatch(const ResolvedMeshEntry* entries, const MeshBatchEntry* rules, size_t count,
                      const ShaderChannelBindings& bindings, uint32_t batchMask)
{
    const GfxPrimitiveType topology = rules[0].topology;
    const bool strip = topology == kPrimitiveTriangleStrip;
    uint64_t vertices = 0;
    uint64_t indices = strip ? 1 + kStripJoinIndices * (count - 1) : 0;
    for (size_t i = 0; i < count; ++i)
    {
        vertices += rules[i].vertexCount;
        indices += rules[i].indexCount;
    }
    // Every mesh of the run has the first one's formats under the mask.
    const VertexData& head = entries[0].mesh->m_VertexData;
    ChannelFormat formats[kVertexChannelCount];
    head.GetChannelFormats(formats);
    VertexChannelsDesc layout{};
    const uint32_t stride = CalculateVertexChannelsMerged(head.GetChannelMask() & batchMask, formats, batchMask,
                                                          kDefaultChannelFormats, layout.channels);
    GfxDevice& device = *GetGfxDevice();
    device.BeginDynamicBatching(bindings, batchMask, stride, device.GetVertexDeclaration(layout), vertices, indices,
                                topology);
    // Runs of nodes showing one mesh share its description.
    const SharedMeshData* described = nullptr;
    DynamicBatchMeshInfo info;
    for (size_t i = 0; i < count; ++i)
    {
        const SharedMeshData& mesh = *entries[i].mesh;
        if (&mesh != described)
        {
            info = DescribeMeshVertices(mesh.m_VertexData);
            described = &mesh;
        }
        const SubMesh& sub = mesh.m_SubMeshes[entries[i].subMesh];
        device.DynamicBatchMesh(entries[i].node->worldMatrix, info, sub.firstVertex, sub.vertexCount,
                                mesh.GetSubMeshIndexData(entries[i].subMesh), sub.indexCount,
                                GetBatchTransformFlags(entries[i].node->transformType));
        // The recorded commands read the mesh's CPU data: it lives until the
        // device has run them.
        mesh.AddRef();
        device.ReleaseSharedMeshData(&mesh);
    }
    device.EndDynamicBatching(0);
}
} // namespace

void DrawMeshNodeBatch(const RenderNodeQueue& queue, const BatchDrawRequest& request, const void* passChannels)
{
    if (request.count == 0)
        return;
    const ShaderChannelBindings& bindings = Bindings(passChannels);
    const RenderNode& first = queue.GetNode(request.instances[0].nodeIndex);
    if (first.customProperties != nullptr)
        GetGfxDevice()->SetShaderPropertiesShared(*first.customProperties);

    const uint32_t batchMask = GetMeshBatchChannelMask(bindings);
    dynamic_array<MeshBatchEntry> rules(kMemTempAlloc);
    dynamic_array<ResolvedMeshEntry> entries(kMemTempAlloc);
    // Every element is written below.
    rules.resize_uninitialized(request.count);
    entries.resize_uninitialized(request.count);
    MeshEntryResolver resolver(bindings.channelMask, batchMask);
    for (uint32_t i = 0; i < request.count; ++i)
    {
        const BatchInstance& instance = request.instances[i];
        resolver.Resolve(queue.GetNode(instance.nodeIndex), instance.subsetIndex, rules[i], entries[i]);
    }

    for (const MeshBatchRun& run :
         PlanMeshBatchRuns(rules.data(), rules.size(), request.allowDynamicBatching, batchMask))
    {
        switch (run.kind)
        {
        case kMeshBatchSkip:
            break;
        case kMeshBatchStatic:
            DrawStaticStretch(&entries[run.first], run.end - run.first, bindings);
            break;
        case kMeshBatchDynamic:
            DrawDynamicBatch(&entries[run.first], &rules[run.first], run.end - run.first, bindings, batchMask);
            break;
        case kMeshBatchAlone:
            for (size_t i = run.first; i < run.end; ++i)
            {
                const BatchInstance& instance = request.instances[i];
                const RenderNode& node = queue.GetNode(instance.nodeIndex);
                SetupObjectMatrix(node.worldMatrix, node.transformType);
                node.drawCallback(queue, instance.nodeIndex, passChannels,
                                  static_cast<int32_t>(instance.subsetIndex));
            }
            break;
        }
    }
}
