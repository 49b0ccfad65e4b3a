#pragma once

// How the mesh batch drawer splits a run of mesh render nodes that share a
// shader pass: static-batched stretches drawn with one call, stretches of
// small meshes drawn as one dynamic batch, and nodes drawn alone. The rules
// read plain records, resolved from the nodes and their meshes by the
// caller, so they can be decided without the render nodes themselves.

#include "Runtime/GfxDevice/GfxDeviceTypes.h"

#include <cstddef>
#include <cstdint>
#include <vector>

// What the rules read of one entry of a run (a node and one of its sub-meshes).
struct MeshBatchEntry
{
    bool hasMesh = false;          // a mesh that can supply the run's channels as vertex streams
    uint32_t staticBatchIndex = 0; // 0: not static-batched
    GfxPrimitiveType topology = kPrimitiveTriangles;
    uint32_t vertexCount = 0;
    uint32_t indexCount = 0;
    const void* streamBuffers[4] = {}; // the buffers behind the mesh's vertex streams
    uint32_t streamStrides[4] = {};
    VertexChannelsDesc channels; // stream, offset, format and dimension per channel
    uint32_t meshChannelMask = 0;
    bool deformed = false;        // skinned or with blend shapes
    bool canDynamicBatch = false; // CanDynamicBatchMesh for the run's channel mask
    bool excludedFromBatching = false;
    bool materialDisablesBatching = false;
};

enum MeshBatchRunKind : int32_t
{
    kMeshBatchSkip = 0,    // no usable mesh: nothing is drawn
    kMeshBatchStatic = 1,  // one DrawBuffers over the static batch's shared buffers
    kMeshBatchDynamic = 2, // one dynamic batch
    kMeshBatchAlone = 3,   // the node's own draw callback
};

struct MeshBatchRun
{
    MeshBatchRunKind kind;
    size_t first;
    size_t end; // one past the last entry
};

// The channels a run's batches carry: the bindings' source channels with no
// hole among colour and the texture coordinates.
uint32_t GetMeshBatchChannelMask(const ShaderChannelBindings& channels);

// The end of the static-batched stretch starting at first: same static batch,
// topology, streams and channels, at most kStaticBatchMaxIndices indices.
size_t FindStaticBatchRunEnd(const MeshBatchEntry* entries, size_t count, size_t first, uint32_t channelMask);
// Whether a node that is not static-batched may start a dynamic batch.
bool CanStartDynamicBatch(const MeshBatchEntry& entry, bool runMayBatch);
// The end of the dynamic batch starting at first, within the batch limits.
size_t FindDynamicBatchRunEnd(const MeshBatchEntry* entries, size_t count, size_t first, uint32_t channelMask);

// The whole run, split into the stretches drawn together.
std::vector<MeshBatchRun> PlanMeshBatchRuns(const MeshBatchEntry* entries, size_t count, bool runMayBatch,
                                            uint32_t channelMask);

// The transform flags a node's transform type asks of the batch transform.
uint32_t GetBatchTransformFlags(uint32_t transformType);
