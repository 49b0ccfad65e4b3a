#pragma once

#include "Runtime/Core/Math/Matrix4x4.h"
#include "Runtime/Objects/PPtr.h"

#include <cstdint>

class Material;
class RenderNodeQueue;
class SharedMaterialData;
struct PerThreadPageAllocator;

// The projection matrices a projector draws its material with.
struct ProjectorMatrices
{
    Matrix4x4f projection; // "kavel_Projector": local x, y into [0, 1]
    Matrix4x4f distance;   // "kavel_ProjectorDistance": local z over the far distance
    Matrix4x4f clip;       // "kavel_ProjectorClip": local z from near (0) to far (1)
    Matrix4x4f culling;    // the frustum of the renderers it reaches
};

// What a projector's node draws with, in the queue's page memory after the
// node's index list.
struct ProjectorRenderData
{
    SharedMaterialData* materialData; // one reference, given back by the cleanup
    ProjectorMatrices matrices;
    Material* material;
    int32_t subShaderIndex; // 0
    int32_t passCount;      // of the material's shader's first sub-shader
    uint32_t nodeCount;
    const uint32_t* nodeIndices; // the affected renderer nodes, in queue order
};

// What rendering reads of a projector; its owner keeps the fields current.
class Projector
{
public:
    // The world-to-local matrix of the projector's transform without scale.
    Matrix4x4f worldToLocalNoScale;
    int32_t layer = 0; // of its game object
    float nearClipPlane = 0.1f;
    float farClipPlane = 100.0f;
    float fieldOfView = 60.0f; // degrees
    float aspectRatio = 1.0f;
    bool orthographic = false;
    float orthographicSize = 10.0f;
    uint32_t ignoreLayers = 0;
    PPtr<Material> material;

    Projector() { worldToLocalNoScale.SetIdentity(); }

    Matrix4x4f GetProjectionMatrix() const;
    void ComputeMatrices(ProjectorMatrices& out) const;
    // The matrices, the material and its pass count.
    void ComputeMatrices(Material& material, ProjectorRenderData& out) const;

    // Adds the projector's node at nodeIndex when the camera's culling mask
    // holds the projector's layer and a renderer node before nodeIndex, on
    // a layer not ignored, meets its frustum; the node's data goes into the
    // pages. False, with nothing allocated, otherwise.
    bool AddToRenderQueue(int32_t layer, uint32_t nodeIndex, uint32_t cameraCullingMask, RenderNodeQueue& queue,
                          PerThreadPageAllocator& pages) const;
};

// The projector node's draw (the pass context as its render state) and its
// cleanup, which gives back the material reference.
void ProjectorRenderCallback(const RenderNodeQueue& queue, uint32_t nodeIndex, const void* passContext,
                             int32_t subMesh);
void ProjectorCleanupCallback(RenderNodeQueue& queue, uint32_t nodeIndex);

// Makes the render node building add the render manager's projectors, in key
// order, the key as the node's layer; null removes it.
void InstallProjectorNodeSource(bool install);
