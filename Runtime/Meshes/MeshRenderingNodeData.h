#pragma once

// What a mesh draw needs of its mesh: the CPU and GPU records a render node
// keeps alive while the Mesh object goes on changing, and the vertex streams,
// declaration and index range assembled from them for one shader.

#include <cstddef>
#include <cstdint>

class Mesh;
class SharedMeshData;
class SharedMeshRenderingData;
struct DrawRange;
struct DrawStreams;

struct MeshRenderingNodeData
{
    SharedMeshData* meshData = nullptr;
    SharedMeshData* additionalMeshData = nullptr; // of the additional-streams mesh, or null
    SharedMeshRenderingData* renderingData = nullptr;
    SharedMeshRenderingData* additionalRenderingData = nullptr;
    int32_t rendererInstanceID = 0;

    // Takes one reference to each record (atomic, so workers may fill nodes
    // while the mesh is not being edited).
    void Fill(const Mesh& mesh, const Mesh* additionalStreams, int32_t rendererInstanceID);
    // Gives the references back; absent ones are skipped.
    void Release();
};

// The streams of the mesh, then those of the additional-streams mesh, then
// the current device's default streams for wanted channels neither has,
// with the declaration for wantedChannels. False, with the output emptied,
// when the mesh has no uploaded vertices (none, or no channel) or the
// streams do not fit; true
// when there is an index buffer or a stream to draw.
bool GetDrawStreams(const MeshRenderingNodeData& node, uint32_t wantedChannels, DrawStreams& out);
// The same plus the index range of the sub-mesh (beyond the last: the last),
// in the triangle-list form where the current program cannot draw the
// sub-mesh's own topology. False when there is nothing to draw or no sub-mesh.
bool GetDrawStreamsAndRange(const MeshRenderingNodeData& node, uint32_t wantedChannels, int32_t subMesh,
                            DrawStreams& out, DrawRange& range);

// The range of the sub-mesh (beyond the last: the last) in the form the
// current program can draw; false for a mesh without sub-meshes.
bool GetClampedSubMeshDrawRange(const SharedMeshData& data, int32_t subMesh, DrawRange& range);

// The stream assembly behind GetDrawStreams and Mesh::GetMeshBuffers.
// Appending adds the streams to those already in out and leaves its index
// buffer, default streams and declaration alone.
bool AssembleMeshStreams(const SharedMeshData& mesh, const SharedMeshRenderingData& rendering,
                         const SharedMeshData* additionalMesh, const SharedMeshRenderingData* additionalRendering,
                         uint32_t wantedChannels, bool append, DrawStreams& out);

// The index range of a sub-mesh. Its triangle-list copy replaces a quad
// sub-mesh unless convertStrips, and a strip sub-mesh when convertStrips.
DrawRange GetSubMeshDrawRange(const SharedMeshData& data, size_t subMesh, bool convertStrips);
