#pragma once

#include "Runtime/Camera/LODParameters.h"
#include "Runtime/Camera/RenderNodeQueue.h"
#include "Runtime/Camera/SceneNode.h"
#include "Runtime/Core/Geometry/Plane.h"
#include "Runtime/Core/Jobs/JobTypes.h"
#include "Runtime/Core/Utilities/ThreadSharedObject.h"
#include "Runtime/Core/Utilities/dynamic_array.h"

#include <cstdint>

constexpr int kMaxCullingPlanes = 10;
constexpr int kCullingLayerCount = 32;
// Culling planes in camera order; planar layer culling uses the far one.
constexpr int kFarCullingPlane = 5;

enum LayerCullMode : int32_t
{
    kLayerCullNone = 0,
    kLayerCullPlanar = 1,    // the layer's distance term on the far plane's normal
    kLayerCullSpherical = 2, // distance from the camera position; 0 means no limit
};

struct CullingParameters
{
    bool isOrthographic = false;
    LODParameters lodParameters = {};
    Plane cullingPlanes[kMaxCullingPlanes] = {};
    int32_t cullingPlaneCount = 0;
    uint32_t cullingMask = 0;
    float layerCullDistances[kCullingLayerCount] = {};
    int32_t layerCull = kLayerCullNone;
    // The planes four at a time for the SIMD tests; a last partial block
    // repeats the last plane.
    PlaneBlock4 optimizedPlanes[(kMaxCullingPlanes + 3) / 4] = {};
    int32_t optimizedPlaneCount = 0;
    Matrix4x4f worldToClipMatrix = {};
    Vector3f position = {};

    void Init(bool orthographic, const LODParameters& lod, uint32_t mask, const Plane* planes, int32_t planeCount);
    void SetPlanes(const Plane* planes, int32_t count);
};

// Drops a node that passed the other tests when it returns false.
using CustomCullFunc = bool (*)(void* userData, const SceneNode& node, const AABB& bounds);

struct SceneCullingParameters : CullingParameters
{
    SceneNodeArray renderers[kVisibleListCount] = {};
    bool cullLights = false;
    CustomCullFunc customCull = nullptr;
    void* customCullUserData = nullptr;
    // Per LOD group manager, the culling camera's active levels; null or a
    // missing entry keeps every LOD member.
    const dynamic_array<CameraLODResult>* lodResults = nullptr;
};

// The five visible lists of one culling pass.
struct SceneCullingVisibleSets
{
    IndexList lists[kVisibleListCount] = {};
};

// A light as light culling records it; its layout belongs to light culling.
struct ActiveLight
{
    bool isOnScreen;
    bool castsShadows;
    int32_t shadowType;
    int32_t shadowMapSlot;
};

struct ShadowCastingLight
{
    int32_t activeLightIndex;
    JobFence fence;
};

struct SharedRendererScene;
class Shader;

// What one camera's culling produces and its render consumes.
struct CullResults
{
    CullResults();
    ~CullResults();
    CullResults(const CullResults&) = delete;
    CullResults& operator=(const CullResults&) = delete;

    // Index memory for as many indices as each array has nodes (count 0).
    void AllocateVisibleLists(const SceneNodeArray* sceneNodeArrays);
    // Built on first request, cached afterwards.
    SharedRendererScene& GetOrCreateSharedRendererScene();

    JobFence cullingFence;
    JobFence sceneFence;
    SceneCullingVisibleSets visible;
    JobFence splitFence;
    dynamic_array<BaseRenderer*> willRenderRenderers;
    dynamic_array<BaseRenderer*> visibleRenderersByType[kRendererTypeCallbackCount];
    dynamic_array<ActiveLight> activeLights;
    dynamic_array<ShadowCastingLight> shadowCastingLights;
    SceneCullingParameters sceneCullParameters;
    // Points at lodResults once culling has selected the LOD levels.
    const void* lodData = nullptr;
    dynamic_array<CameraLODResult> lodResults;
    int32_t renderingPath = 0;
    // Replaces the renderers' shaders; the tag id picks its sub-shaders (-1 none).
    Shader* replacementShader = nullptr;
    int32_t replacementTag = -1;
    JobFence lightsFence;
    int32_t shadowCullingValue = -1;
    bool isCulled = false;
    SharedRendererScene* sharedRendererScene = nullptr;
};

// Index memory (TempJobAlloc) for five lists, sized by the arrays.
void AllocateIndexLists(const SceneNodeArray* sceneNodeArrays, IndexList* lists);
void FreeIndexLists(IndexList* lists);

// Gives each active light from first to last - 1 a shadow-map slot: the
// next shadow-casting light record for one on screen that casts shadows
// with a shadow type, else -1.
void AssignShadowCastingLights(dynamic_array<ActiveLight>& activeLights,
                               dynamic_array<ShadowCastingLight>& shadowCastingLights, int32_t first, int32_t last);

// The snapshot handed from culling to rendering.
struct SharedRendererScene : ThreadSharedObject
{
    SharedRendererScene();
    ~SharedRendererScene() override;

    RenderNodeQueue queue;
    dynamic_array<ActiveLight> lights;
    JobFence fence;
};
