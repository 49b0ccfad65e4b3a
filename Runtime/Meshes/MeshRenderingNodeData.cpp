/*
 * Holds the references that keep mesh data alive for a render node and works out which index range
 * a sub-mesh draw uses. Fill takes the references and Release returns them, so the two must be
 * paired. For drawing, GetDrawStreamsAndRange fetches the vertex streams and then has the sub-mesh
 * index clamped and its range built.
 */
#include "Runtime/Meshes/MeshRenderingNodeData.h"

#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Meshes/SharedMeshData.h"
#include "Runtime/Meshes/SharedMeshRenderingData.h"
#include "Runtime/Meshes/VertexFormat.h"

#include <algorithm>

// Overwrites the pointers without releasing them, so it must run on a fresh or released object.
// Without additional streams that pair stays null, which Release accepts.
void MeshRenderingNodeData::Fill(const Mesh& mesh, const Mesh* additionalStreams, int32_t instanceID)
{
    meshData = mesh.AcquireSharedMeshData();
    renderingData = mesh.AcquireSharedMeshRenderingData();
    additionalMeshData = additionalStreams != nullptr ? additionalStreams->AcquireSharedMeshData() : nullptr;
    additionalRenderingData =
        additionalStreams != nullptr ? additionalStreams->AcquireSharedMeshRenderingData() : nullptr;
    rendererInstanceID = instanceID;
}

void MeshRenderingNodeData::Release()
{
    // Iterating over the addresses of the members lets the loop null the members themselves, so a
    // second Release does nothing.
    for (SharedMeshData** data : {&meshData, &additionalMeshData})
    {
        if (*data != nullptr)
            (*data)->ReleaseWithLabel(kMemVertexData);
        *data = nullptr;
    }
    for (SharedMeshRenderingData** data : {&renderingData, &additionalRenderingData})
    {
        if (*data != nullptr)
            (*data)->ReleaseWithLabel(kMemVertexData);
        *data = nullptr;
    }
}

// If the streams are found but the mesh has no sub-meshes, the result is false although out is
// already filled; callers must go by the return value.
bool GetDrawStreamsAndRange(const MeshRenderingNodeData& node, uint32_t wantedChannels, int32_t subMesh,
                            DrawStreams& out, DrawRange& range)
{
    if (!GetDrawStreams(node, wantedChannels, out))
        return false;
    return GetClampedSubMeshDrawRange(*node.meshData, subMesh, range);
}

// Returns false and leaves range alone when there are no sub-meshes. Otherwise an out-of-range
// index is clamped: with 3 sub-meshes, -1 draws 0 and 7 draws 2.
bool GetClampedSubMeshDrawRange(const SharedMeshData& data, int32_t subMesh, DrawRange& range)
{
    const size_t subMeshCount = data.m_SubMeshes.size();
    if (subMeshCount == 0)
        return false;
    const size_t index = std::min(static_cast<size_t>(std::max(subMesh, 0)), subMeshCount - 1);
    // With tessellation stages strips go as triangle lists; without them quads do.
    const GfxDevice& device = *GetGfxDevice();
    const bool convertStrips = device.IsShaderActive(kShaderHull) || device.IsShaderActive(kShaderDomain);
    range = GetSubMeshDrawRange(data, index, convertStrips);
    return true;
}

// Does not check subMesh, so the caller must pass a valid index.
DrawRange GetSubMeshDrawRange(const SharedMeshData& data, size_t subMesh, bool convertStrips)
{
    const SubMesh& sub = data.m_SubMeshes[subMesh];
    DrawRange range;
    range.topology = sub.topology;
    range.firstIndexByte = static_cast<int32_t>(sub.firstByte);
    range.indexCount = static_cast<int32_t>(sub.indexCount);
    range.firstVertex = static_cast<int32_t>(sub.firstVertex);
    range.vertexCount = static_cast<int32_t>(sub.vertexCount);
    // One topology is replaced per mode: strips when convertStrips is set, quads when it is not. A
    // quad sub-mesh with convertStrips false is returned as triangles with the triangulated byte
    // offset and count, while its vertex range stays the same.
    const bool useTriangleList = convertStrips ? sub.topology == kPrimitiveTriangleStrip
                                               : sub.topology == kPrimitiveQuads;
    if (useTriangleList)
    {
        range.topology = kPrimitiveTriangles;
        range.firstIndexByte = static_cast<int32_t>(sub.triangulatedFirstByte);
        range.indexCount = static_cast<int32_t>(sub.triangulatedIndexCount);
    }
    return range;
}
