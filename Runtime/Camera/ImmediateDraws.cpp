/*
 * Draws geometry straight through the graphics device: meshes from their own buffers, meshes
 * copied into the dynamic vertex buffer, trail strips already lying in dynamic chunks, and
 * procedural draws that bind no vertex data. Queue callbacks fetch a render node by index, read
 * its custom data and apply its custom properties before issuing the draw. The mesh paths resolve
 * buffers for the pass's channel mask first and draw nothing when that fails. World matrix, shader
 * properties and statistics live on the shared device, so the order of state changes and draws
 * matters.
 */
#include "Runtime/Camera/ImmediateDraws.h"

#include "Runtime/Camera/BatchRenderer.h"
#include "Runtime/Camera/PerObjectRenderState.h"
#include "Runtime/Camera/RenderNode.h"
#include "Runtime/Camera/RenderNodeQueue.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Utilities/dynamic_array.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Meshes/MeshRenderingNodeData.h"
#include "Runtime/Meshes/SharedMeshData.h"
#include "Runtime/Meshes/SharedMeshRenderingData.h"
#include "Runtime/Meshes/VertexData.h"
#include "Runtime/Meshes/VertexFormat.h"
#include "Runtime/Shaders/GraphicsCaps.h"

#include <algorithm>
#include <cstring>
#include <iterator>

namespace
{
// Shared by the single and batched trail draws and handed out by GetTrailVertexFormat, so they all
// use one channel layout.
StaticVertexFormat g_TrailVertexFormat(kTrailVertexChannels);

// Device kinds whose text and GUI meshes go through the dynamic vertex buffer.
constexpr int32_t kDynamicMeshDeviceKinds[] = {0, 18};

// Where procedural draws count besides the ordinary draw counters.
constexpr int kProceduralCallCounter = 0;   // in furtherCounters
constexpr int kProceduralVertexCounter = 1; // in furtherCounters
constexpr int kVertexTotalCounter = 1;      // in frameCounters

// Ranges of up to this many trails stay on the stack.
constexpr uint32_t kStackTrailRanges = 99;

// Adds the same amounts to the ordinary and the procedural counters, and the vertices to the frame
// total as well. One call drawing 3 instances of 100 vertices adds 1 to both call counters and 300
// to the three vertex counters.
void AddProceduralStats(GfxDeviceStats& stats, int32_t calls, int32_t vertices)
{
    stats.draw.drawCalls += calls;
    stats.draw.furtherCounters[kProceduralCallCounter] += calls;
    stats.draw.vertices += vertices;
    stats.draw.furtherCounters[kProceduralVertexCounter] += vertices;
    stats.frameCounters[kVertexTotalCounter] += vertices;
}

void LogDrawError(const char* message)
{
    LogMessage(message, 0, __FILE__, __LINE__, kLogModeError);
}

// The queue callbacks receive the bindings as an untyped pointer. The cast is unchecked, so
// callers must pass a non-null ShaderChannelBindings.
const ShaderChannelBindings& Channels(const void* passChannels)
{
    return *static_cast<const ShaderChannelBindings*>(passChannels);
}

// The declaration depends on the channels the pass reads, so it is looked up per draw call rather
// than stored with the trail. The result is null when there is no vertex format.
VertexDeclaration* TrailDeclaration(const ShaderChannelBindings& channels)
{
    VertexFormat* format = g_TrailVertexFormat.GetVertexFormat();
    return format != nullptr ? format->GetVertexDeclaration(channels.channelMask) : nullptr;
}

DynamicVBODrawRange TrailRange(const TrailNodeData& data)
{
    return DynamicVBODrawRange{kTrailVertexStride, data.vertexOffset, data.vertexCount, 0, 0};
}

Matrix4x4f Identity()
{
    Matrix4x4f matrix;
    matrix.SetIdentity();
    return matrix;
}

// All three fields must agree: handles with equal ids but different frames or vertex pointers
// count as different chunks and cannot share a draw.
bool SameChunk(const DynamicVBOChunkHandle& a, const DynamicVBOChunkHandle& b)
{
    return a.id == b.id && a.frame == b.frame && a.vbPtr == b.vbPtr;
}
} // namespace

StaticVertexFormat& GetTrailVertexFormat()
{
    return g_TrailVertexFormat;
}

// The caller supplies buffers already fetched for the same channel mask, which lets several
// submeshes reuse one fetch. A submesh without a valid range, or with no indices, is skipped
// silently.
void DrawMeshSubMesh(const DrawStreams& buffers, const Mesh& mesh, const ShaderChannelBindings& channels,
                     int32_t subMesh)
{
    DrawRange range;
    if (!GetClampedSubMeshDrawRange(mesh.GetSharedMeshData(), subMesh, range) || range.indexCount == 0)
        return;
    GetGfxDevice()->DrawBuffers(buffers.indexBuffer, buffers.streams, buffers.streamCount, &range, 1,
                                buffers.declaration, channels);
}

void DrawMeshNow(const ShaderChannelBindings& channels, Mesh& mesh, int32_t subMesh)
{
    MeshBuffers buffers;
    // Both the fetch and an index buffer are required, because the submesh draw is always indexed.
    if (mesh.GetMeshBuffers(buffers, channels.channelMask) && buffers.indexBuffer != nullptr)
        DrawMeshSubMesh(buffers, mesh, channels, subMesh);
}

// Draws under a temporary world matrix. A submesh of -1 means every submesh; any other value draws
// just that one.
void DrawMeshNowWithMatrix(const ShaderChannelBindings& channels, Mesh& mesh, const Matrix4x4f& matrix, int32_t subMesh,
                           uint32_t transformType)
{
    GfxDevice& device = *GetGfxDevice();
    // Copied by value before SetupObjectMatrix overwrites the device's matrix; a reference could
    // follow the change and make the restore below pointless.
    const Matrix4x4f saved = device.GetWorldMatrix();
    SetupObjectMatrix(matrix, transformType);
    if (subMesh == -1)
    {
        // Fetched once for the whole loop, not once per submesh as repeated DrawMeshNow calls
        // would do.
        MeshBuffers buffers;
        if (mesh.GetMeshBuffers(buffers, channels.channelMask) && buffers.indexBuffer != nullptr)
        {
            const int32_t count = static_cast<int32_t>(mesh.GetSubMeshCount());
            for (int32_t i = 0; i < count; ++i)
                DrawMeshSubMesh(buffers, mesh, channels, i);
        }
    }
    else
    {
        DrawMeshNow(channels, mesh, subMesh);
    }
    device.SetWorldMatrix(saved);
}

// On the listed device kinds, copies the entire mesh into a dynamic chunk and draws it from there.
// Other kinds draw submesh 0 from the mesh's own buffers, and the format argument goes unused.
void DrawMeshDynamic(const ShaderChannelBindings& channels, Mesh& mesh, StaticVertexFormat& format)
{
    GfxDevice& device = *GetGfxDevice();
    const int32_t* const kindsEnd = std::end(kDynamicMeshDeviceKinds);
    if (std::find(std::begin(kDynamicMeshDeviceKinds), kindsEnd, int32_t(device.GetRenderer())) == kindsEnd)
    {
        DrawMeshNow(channels, mesh, 0);
        return;
    }

    const SharedMeshData& data = mesh.GetSharedMeshData();
    const uint32_t formatChannels = format.GetChannelMask();
    ChannelInfo layout[kVertexChannelCount] = {};
    // The stride follows from the format's channels, not the mesh's, so chunk vertices have the
    // layout the declaration expects even when the mesh stores fewer channels.
    const uint32_t stride = CalculateVertexChannels(formatChannels, kDefaultChannelFormats, layout);
    const uint32_t vertexCount = data.GetVertexCount();
    const uint32_t indexCount = static_cast<uint32_t>(data.GetIndexCount());
    // One topology serves the whole chunk, taken from the first submesh; a mesh with no submeshes
    // counts as triangles.
    const int32_t topology = data.m_SubMeshes.empty() ? kPrimitiveTriangles : data.m_SubMeshes[0].topology;

    DynamicVBO& vbo = device.GetDynamicVBO();
    DynamicVBOChunkHandle chunk;
    if (!vbo.GetChunk(stride, vertexCount, indexCount, topology, &chunk))
        return;
    // Channels the mesh lacks read as zero rather than as the chunk's old bytes.
    if (vertexCount != 0)
        std::memset(chunk.vbPtr, 0, static_cast<size_t>(stride) * vertexCount);
    // The destination is a single interleaved stream, while the mesh may spread its channels over
    // several, hence the separate source and destination layouts.
    VertexStreamLayout streams[kVertexStreamCount] = {};
    streams[0].channelMask = formatChannels;
    streams[0].stride = static_cast<uint8_t>(stride);
    const VertexData& vertices = data.m_VertexData;
    uint32_t sourceStreamMasks[kVertexStreamCount];
    vertices.GetStreamChannelMasks(sourceStreamMasks);
    VertexStreamLayout sourceStreams[kVertexStreamCount];
    for (int i = 0; i < kVertexStreamCount; ++i)
        sourceStreams[i] = vertices.GetStream(i);
    // The mask is the intersection of both sides: channels the format lacks have no place in the
    // chunk, and those the mesh lacks keep the zeros written above.
    CopyVertexChannels(vertexCount, formatChannels & vertices.GetChannelMask(), sourceStreams,
                       vertices.GetChannels().channels, vertices.GetDataPtr(), streams, layout,
                       static_cast<uint8_t*>(chunk.vbPtr));
    if (indexCount != 0)
        std::memcpy(chunk.ibPtr, data.GetIndices(), indexCount * sizeof(uint16_t));
    // Writing ends here, so the vertex and index copies must come before it. The handle is still
    // used afterwards to name the chunk to draw.
    vbo.ReleaseChunk(chunk, vertexCount, indexCount);

    VertexFormat* vertexFormat = format.GetVertexFormat();
    VertexDeclaration* declaration =
        vertexFormat != nullptr ? vertexFormat->GetVertexDeclaration(channels.channelMask) : nullptr;
    vbo.DrawChunk(chunk, channels, formatChannels, declaration, nullptr, 0);
}

// Streams and range are resolved before the device is touched, so a node that cannot be drawn
// leaves the shader properties unchanged.
void DrawMeshNode(const RenderNodeQueue& queue, uint32_t nodeIndex, const void* passChannels, int32_t subMesh)
{
    const RenderNode& node = queue.GetNode(nodeIndex);
    const auto& data = *static_cast<const MeshRenderingNodeData*>(node.customData);
    DrawStreams streams;
    DrawRange range;
    if (!GetDrawStreamsAndRange(data, Channels(passChannels).channelMask, subMesh, streams, range))
        return;
    GfxDevice& device = *GetGfxDevice();
    if (node.customProperties != nullptr)
        device.SetShaderPropertiesShared(*node.customProperties);
    device.DrawBuffers(streams.indexBuffer, streams.streams, streams.streamCount, &range, 1, streams.declaration,
                       Channels(passChannels));
}

// Calls Release on the node's mesh data, so it belongs after the node's last draw.
void CleanupMeshNode(RenderNodeQueue& queue, uint32_t nodeIndex)
{
    static_cast<MeshRenderingNodeData*>(queue.GetNode(nodeIndex).customData)->Release();
}

void DrawTrailNode(const RenderNodeQueue& queue, uint32_t nodeIndex, const void* passChannels, int32_t)
{
    const RenderNode& node = queue.GetNode(nodeIndex);
    const auto* data = static_cast<const TrailNodeData*>(node.customData);
    // A strip needs at least three vertices to form a triangle.
    if (data == nullptr || data->vertexCount <= 2)
        return;
    GfxDevice& device = *GetGfxDevice();
    // With an identity world matrix the strip's positions are used as stored in the chunk, with no
    // object transform.
    device.SetWorldMatrixAndType(Identity(), 0);
    if (node.customProperties != nullptr)
        device.SetShaderPropertiesShared(*node.customProperties);
    const ShaderChannelBindings& channels = Channels(passChannels);
    const DynamicVBODrawRange range = TrailRange(*data);
    device.GetDynamicVBO().DrawChunk(data->chunk, channels, kTrailVertexChannels, TrailDeclaration(channels), &range,
                                     1);
}

void DrawTrailNodeBatch(const RenderNodeQueue& queue, const BatchDrawRequest& request, const void* passChannels)
{
    if (request.count == 0)
        return;
    GfxDevice& device = *GetGfxDevice();
    device.SetWorldMatrix(Identity());

    DynamicVBODrawRange stackRanges[kStackTrailRanges];
    dynamic_array<DynamicVBODrawRange> heapRanges(kMemTempAlloc);
    DynamicVBODrawRange* ranges = stackRanges;
    // Up to 99 ranges fit on the stack; a request for 100 switches to the temporary heap array,
    // which frees itself on return.
    if (request.count > kStackTrailRanges)
    {
        heapRanges.resize_uninitialized(request.count);
        ranges = heapRanges.data();
    }

    const ShaderChannelBindings& channels = Channels(passChannels);
    VertexDeclaration* declaration = TrailDeclaration(channels);
    // Trails of one camera share a chunk, but a strip kept from an earlier
    // camera may lie in an older one: each run of a chunk draws from its own.
    uint32_t runStart = 0;
    const TrailNodeData* runData = nullptr;
    // Runs one step past the end, where data is null, to flush the last run. With chunks A, A, B,
    // step 2 draws ranges 0 and 1 from A, and step 3 draws range 2 from B.
    for (uint32_t i = 0; i <= request.count; ++i)
    {
        const TrailNodeData* data =
            i < request.count
                ? static_cast<const TrailNodeData*>(queue.GetNode(request.instances[i].nodeIndex).customData)
                : nullptr;
        // A run also ends at a node without data. Its slot in ranges is never written, so no draw
        // may span it.
        if (runData != nullptr && (data == nullptr || !SameChunk(data->chunk, runData->chunk)))
        {
            device.GetDynamicVBO().DrawChunk(runData->chunk, channels, kTrailVertexChannels, declaration,
                                             ranges + runStart, static_cast<int32_t>(i - runStart));
            // Cleared so that the same iteration can open a new run at this node.
            runData = nullptr;
        }
        if (data == nullptr)
            continue;
        if (runData == nullptr)
        {
            runData = data;
            runStart = i;
        }
        // Reached after any earlier run has been drawn, so these properties cannot affect that
        // draw.
        const RenderNode& node = queue.GetNode(request.instances[i].nodeIndex);
        if (node.customProperties != nullptr)
            device.SetShaderPropertiesShared(*node.customProperties);
        // Stored at the node's own index, which keeps a run's ranges contiguous from runStart.
        ranges[i] = TrailRange(*data);
    }
}

void DrawProcedural(GfxPrimitiveType topology, int32_t vertexCount, int32_t instanceCount)
{
    // A single instance needs no instancing support, so only counts above one are refused.
    if (instanceCount > 1 && !GetGraphicsCaps().hasInstancing)
    {
        LogDrawError("Can't do instanced Graphics.DrawProcedural");
        return;
    }
    GfxDevice& device = *GetGfxDevice();
    device.DrawNullGeometry(topology, vertexCount, instanceCount);
    AddProceduralStats(device.GetFrameStats(), 1, instanceCount * vertexCount);
}

void DrawProceduralIndirect(GfxPrimitiveType topology, ComputeBufferID buffer, uint32_t argumentOffset)
{
    // Both capabilities are checked before the buffer, so an unsupported device logs that error
    // even when the buffer is also invalid.
    const GraphicsCaps& caps = GetGraphicsCaps();
    // Indirect arguments come from compute buffers: the parameter-buffer
    // extension (desktop only) is another feature.
    if (!caps.hasInstancing || !caps.hasComputeShaders)
    {
        LogDrawError("Can't do indirect Graphics.DrawProcedural");
        return;
    }
    if (buffer == 0)
    {
        LogDrawError("Graphics.DrawProcedural with invalid buffer");
        return;
    }
    GfxDevice& device = *GetGfxDevice();
    device.DrawNullGeometryIndirect(topology, buffer, argumentOffset);
    // The real vertex and instance counts sit in the argument buffer and are not read here, so the
    // draw is counted as one vertex.
    AddProceduralStats(device.GetFrameStats(), 1, 1);
}
