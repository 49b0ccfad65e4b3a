#pragma once

// Copies a mesh payload into device buffers: one vertex buffer per used
// stream and one index buffer, with strip and quad sub-meshes given a
// triangle-list copy behind the mesh's own indices.

#include <cstdint>

class GfxDevice;
class SharedMeshData;
class SharedMeshRenderingData;

struct MeshUploadRequest
{
    bool vertices = false; // the vertex streams changed
    bool indices = false;  // the index buffer or the sub-meshes changed
    int32_t bufferMode = 0;
    int32_t bufferHint = 0;
    const char* name = ""; // labels the buffers
};

// Holds a reference to the payload until the device has consumed the data
// (the device's ReleaseSharedMeshData drops it), so the payload must have been
// allocated under kMemVertexData. The triangulated ranges of strip and quad
// sub-meshes are written back into the payload. An index buffer with an index
// at or beyond the vertex count is not uploaded (one error logged): the mesh
// draws nothing rather than handing the device out-of-range indices.
void UploadMeshBuffers(GfxDevice& device, SharedMeshData& payload, SharedMeshRenderingData& rendering,
                       const MeshUploadRequest& request);
