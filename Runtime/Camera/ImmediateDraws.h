#pragma once

// Drawing geometry on the device right away, after a shader pass has been
// applied: meshes and sub-meshes, mesh and trail render nodes, and draws
// without geometry.

#include "Runtime/Core/Math/Matrix4x4.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"

#include <cstdint>

class Mesh;
class RenderNodeQueue;
struct BatchDrawRequest;
struct DrawStreams;

// The custom data of a trail render node: where its strip lies in the
// dynamic vertex buffer, and the camera key it was built for.
struct TrailNodeData
{
    DynamicVBOChunkHandle chunk;
    uint64_t chunkValue;
    uint32_t vertexOffset; // first vertex of the strip in the chunk
    Matrix4x4f worldToCamera;
    Matrix4x4f worldToClip;
    uint32_t cullingMask;
    uint32_t vertexCount; // 2 x point count + 2
};

// Position, colour and first texture coordinate: 24 bytes per vertex.
constexpr uint32_t kTrailVertexChannels = 13;
constexpr uint32_t kTrailVertexStride = 24;
StaticVertexFormat& GetTrailVertexFormat();

// One sub-mesh (beyond the last: the last) of the buffers; nothing when its
// range is empty or the mesh has no sub-meshes.
void DrawMeshSubMesh(const DrawStreams& buffers, const Mesh& mesh, const ShaderChannelBindings& channels,
                     int32_t subMesh);
void DrawMeshNow(const ShaderChannelBindings& channels, Mesh& mesh, int32_t subMesh);
// Under the object matrix; sub-mesh -1 draws every sub-mesh in order. The
// device's world matrix is as it was afterwards.
void DrawMeshNowWithMatrix(const ShaderChannelBindings& channels, Mesh& mesh, const Matrix4x4f& matrix, int32_t subMesh,
                           uint32_t transformType);
// Through the dynamic vertex buffer in the format's layout where the device
// kind needs it, else sub-mesh 0 from the mesh's own buffers.
void DrawMeshDynamic(const ShaderChannelBindings& channels, Mesh& mesh, StaticVertexFormat& format);

// Render node callbacks: passChannels is the applied pass's ShaderChannelBindings.
void DrawMeshNode(const RenderNodeQueue& queue, uint32_t nodeIndex, const void* passChannels, int32_t subMesh);
void CleanupMeshNode(RenderNodeQueue& queue, uint32_t nodeIndex);
void DrawTrailNode(const RenderNodeQueue& queue, uint32_t nodeIndex, const void* passChannels, int32_t subMesh);
void DrawTrailNodeBatch(const RenderNodeQueue& queue, const BatchDrawRequest& request, const void* passChannels);

// Draws without geometry; capability faults and a missing buffer log an
// error and draw nothing.
void DrawProcedural(GfxPrimitiveType topology, int32_t vertexCount, int32_t instanceCount);
void DrawProceduralIndirect(GfxPrimitiveType topology, ComputeBufferID buffer, uint32_t argumentOffset);
