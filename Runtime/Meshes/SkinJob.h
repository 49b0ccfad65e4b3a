#pragma once

// CPU deformation of one mesh's stream-0 vertices: blend shapes first, then
// matrix-palette skinning with 1, 2 or 4 bones per vertex. A job touches only
// its own data, its source vertices and its destination.

#include "Runtime/Core/Jobs/JobTypes.h"

#include <cstdint>

struct BlendShapeData;
struct Matrix4x4f;
class ThreadSharedObject;

// One allocation (64-byte aligned, temporary-job memory): this header, then
// the bone matrices, then the blend-shape weights.
struct SkinJobData
{
    void* destination = nullptr;
    void* optionalDestination = nullptr; // replaces destination when set
    int32_t bonesPerVertex = 0;          // 1, 2 or 4
    // Per vertex: an int32 bone index (1 bone), BoneInfluence2 or BoneInfluence4.
    const void* boneInfluences = nullptr;
    int32_t boneCount = 0;
    int32_t blendShapeWeightCount = 0;
    const void* sourceVertices = nullptr;
    int32_t sourceStride = 0;
    int32_t destinationStride = 0;
    int32_t normalOffset = 0;
    int32_t tangentOffset = 0;
    bool hasNormals = false;
    bool hasTangents = false;
    int32_t vertexCount = 0;
    const BlendShapeData* blendShapes = nullptr;
    JobFence dependencyFence;
    bool deleteWhenDone = false;
    // Released with the vertex-data label when the job data is freed.
    const ThreadSharedObject* sharedData = nullptr;

    // Into the tail of the allocation; null when it holds none. Without bones
    // a single matrix here turns positions (3x3 part only).
    Matrix4x4f* boneMatrices = nullptr;
    float* blendShapeWeights = nullptr;
};

// Room for max(boneCount, matrixCount) matrices and the weights; the header
// zeroed but for the tail pointers and the delete-when-done flag.
SkinJobData* AllocateSkinJob(int32_t boneCount, int32_t blendShapeWeightCount, int32_t matrixCount);
// The job function: deforms into the optional destination when set, then
// frees the data when it is marked delete-when-done.
void RunSkinJob(void* jobData);
// Waits for the dependency, releases the held shared data, frees the job.
void FreeSkinJob(SkinJobData* job);

void DeformMesh(SkinJobData& job);
// Copies the source vertices into destination (source stride) and adds the
// weighted frames of every channel.
void ApplyBlendShapes(const SkinJobData& job, void* destination);
// Adds one frame's deltas at weight (at most 1) into destination (source stride).
void ApplyBlendShapeFrame(int32_t frame, const BlendShapeData& data, const SkinJobData& job, void* destination,
                          float weight);
