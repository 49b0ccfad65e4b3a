#pragma once

#include "Runtime/Camera/LODParameters.h"
#include "Runtime/Camera/ObjectLightLists.h"
#include "Runtime/Camera/PerObjectPropertyCaches.h"
#include "Runtime/Camera/ReflectionProbesData.h"
#include "Runtime/Camera/RenderNodeQueue.h"
#include "Runtime/Camera/SceneNode.h"
#include "Runtime/Core/Geometry/Plane.h"
#include "Runtime/Core/Jobs/JobTypes.h"
#include "Runtime/Core/Math/Rect.h"
#include "Runtime/Core/Math/Vector4.h"
#include "Runtime/Core/Utilities/ThreadSharedObject.h"
#include "Runtime/Core/Utilities/dynamic_array.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"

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

// Called once per culling range with the range's survivors of the other
// tests (positions into nodes and bounds); compacts them and sets the count.
using CustomCullFunc = void (*)(const SceneNode* nodes, const AABB* bounds, IndexList& visible, void* userData);

struct SceneCullingParameters : CullingParameters
{
    SceneNodeArray renderers[kVisibleListCount] = {};
    bool cullLights = false;
    // Shadow casters are culled at all for this scene.
    bool castShadows = true;
    // Mixed lights leave lightmapped renderers out of their casters.
    bool excludeLightmappedShadowCasters = false;
    CustomCullFunc customCull = nullptr;
    void* customCullUserData = nullptr;
    // The scene's baked occlusion data; null here, where no scene has any.
    const void* occlusionData = nullptr;
    // The occlusion queries run as one job instead of six.
    bool singleOcclusionJob = false;
    // Per LOD group manager, the culling camera's active levels; null or a
    // missing entry keeps every LOD member.
    const dynamic_array<CameraLODResult>* lodResults = nullptr;
};

// The five visible lists of one culling pass.
struct SceneCullingVisibleSets
{
    IndexList lists[kVisibleListCount] = {};
};

struct LightData;

// How a texture is bound for lighting; all zero without a texture.
struct TextureBindingInfo
{
    TextureID textureID;
    TextureDimension dimension;
    float texelSizeX;
    float texelSizeY;
    float width;
    float height;
    Vector4f hdrDecode;
};

// The culling sphere of a spot or point light.
struct LightBoundingSphere
{
    Vector3f center;
    float radius;
};

enum LightBakeState : int32_t
{
    kLightBakeRealtime = 0, // no baked data
    kLightBakeMixed = 1,    // lightmapping mode 1
    kLightBakeBaked = 2,    // every other baked light, and area lights
};

// One light as one camera sees it. Plain data so that the arrays can move it
// bitwise; the reference on `light` is owned by the ActiveLights holding it.
struct ActiveLight
{
    LightData* light;
    int32_t shadowMapSlot; // -1 until the shadow code assigns one
    bool castsShadows;     // shadows wanted and possible for this camera
    bool isOnScreen;
    int32_t bakeState; // LightBakeState
    uint32_t cullingMask;
    bool intersectsNear;
    bool intersectsFar;
    AABB worldBounds;
    Rectf screenRects[2]; // viewport units, per eye; not clamped to [0, 1]
    bool stereo;          // both rects are meaningful
    uint8_t lightFlags;   // the light's per-light flag byte
    TextureBindingInfo cookie;
    int32_t renderMode;
    int32_t lightType;
    int32_t lightIndex; // in the gathered spot/point list; -1 for directional lights
    Vector3f worldPosition;
    float range; // the area size for area lights
    float luminance;
    bool isOffScreen;
    float fade;         // 1 for lights in view
    int32_t shadowType; // the light's, kept for the shadow-map slots
};

// A camera's lights: directional lights (main light first), on-screen spot
// lights, on-screen point lights, off-screen spot lights, off-screen point
// lights. Holds one reference on every record's light.
struct ActiveLights
{
    ActiveLights();
    ~ActiveLights();
    ActiveLights(const ActiveLights&) = delete;
    ActiveLights& operator=(const ActiveLights&) = delete;

    // Releases the lights and zeroes the counts and flags.
    void Clear();
    // Replaces this with a copy of other, taking one more reference on each light.
    void CopyFrom(const ActiveLights& other);

    dynamic_array<ActiveLight> lights;
    bool hasMainLight = false;
    int32_t numDirLights = 0;
    int32_t numOnScreenSpotLights = 0;
    int32_t numOnScreenPointLights = 0;
    int32_t numOffScreenSpotLights = 0;
    int32_t numOffScreenPointLights = 0;
    bool anyLightCastsShadows = false; // a directional light with a shadow type
    // Spot and point lights in gathering order; lightIndex points here.
    dynamic_array<LightBoundingSphere> boundingSpheres;
};

struct ShadowCastingLight
{
    int32_t activeLightIndex;
    JobFence fence;
};

struct SharedRendererScene;
class Shader;
struct ShadowCasterCullContext;

// What CullResults holds of the shadow system's per-camera culling.
class CameraShadowCullingOwner
{
public:
    virtual ~CameraShadowCullingOwner() = default;
    virtual const ShadowCasterCullContext* GetCullData() const = 0;
};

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
    ActiveLights activeLights;
    dynamic_array<ShadowCastingLight> shadowCastingLights;
    SceneCullingParameters sceneCullParameters;
    // Points at lodResults once culling has selected the LOD levels.
    const void* lodData = nullptr;
    dynamic_array<CameraLODResult> lodResults;
    int32_t renderingPath = 0;
    // Replaces the renderers' shaders; the tag id picks its sub-shaders (-1 none).
    Shader* replacementShader = nullptr;
    int32_t replacementTag = -1;
    // Drawn by the camera's render in place of the render loop when set.
    void (*customRender)(class Camera& camera, struct RenderLoop& renderLoop, void* data) = nullptr;
    void* customRenderData = nullptr;
    JobFence lightsFence;
    int32_t shadowCullingValue = -1;
    bool isCulled = false;
    SharedRendererScene* sharedRendererScene = nullptr;
    // The shadow system's per-camera culling, owned here; null without shadows.
    CameraShadowCullingOwner* shadowCulling = nullptr;
};

// True on the main thread while a light's shadow casters go to the
// culling-output and renderer-type callbacks (the light is then the fourth
// argument): listeners that want only the camera's own call skip these.
bool IsInvokingShadowCasterCallbacks();

// Index memory (TempJobAlloc) for five lists, sized by the arrays.
void AllocateIndexLists(const SceneNodeArray* sceneNodeArrays, IndexList* lists);
void FreeIndexLists(IndexList* lists);

// Gives each active light from first to last - 1 a shadow-map slot: the
// next shadow-casting light record for one on screen that casts shadows
// here and whose light has a shadow type, else -1.
void AssignShadowCastingLights(dynamic_array<ActiveLight>& activeLights,
                               dynamic_array<ShadowCastingLight>& shadowCastingLights, int32_t first, int32_t last);

// The snapshot handed from culling to rendering.
struct SharedRendererScene : ThreadSharedObject
{
    SharedRendererScene();
    ~SharedRendererScene() override;

    RenderNodeQueue queue;
    ActiveLights lights;
    JobFence fence;
    // This frame's light-probe proxy volumes as the scene was built: the
    // draw jobs read them after the volume manager has moved on.
    dynamic_array<ProxyVolumeData> proxyVolumes;
    // The reflection probes as culling started; draw jobs blend from it.
    ReflectionProbesData reflectionProbes;
    // Each node's sorted lights, filled by jobs once the nodes exist; read
    // after objectLightsFence.
    ObjectLightLists objectLights;
    JobFence objectLightsFence;
};
