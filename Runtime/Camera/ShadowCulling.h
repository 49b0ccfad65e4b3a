#pragma once

// The camera's shadow cull data and the culling of each shadowed light's
// casters: the renderers that can throw a shadow into the part of the view
// that shadows cover.

#include "Runtime/Camera/CullResults.h"
#include "Runtime/Core/Geometry/AABB.h"
#include "Runtime/Core/Geometry/Plane.h"
#include "Runtime/Core/Jobs/JobTypes.h"
#include "Runtime/Core/Math/Matrix4x4.h"
#include "Runtime/Core/Math/Vector3.h"
#include "Runtime/Core/Math/Vector4.h"

#include <cstdint>

class Camera;
class Shader;
struct LightData;

// Quality level shadow projections.
constexpr int32_t kShadowProjectionCloseFit = 0;

// Planes in camera order.
enum ShadowFrustumPlane : int32_t
{
    kShadowPlaneLeft = 0,
    kShadowPlaneRight = 1,
    kShadowPlaneBottom = 2,
    kShadowPlaneTop = 3,
    kShadowPlaneNear = 4,
    kShadowPlaneFar = 5,
};

// What the shadow code reads of a camera, taken in one place so that the
// pure steps run on plain values.
struct ShadowCameraValues
{
    Matrix4x4f cameraToWorld;
    Matrix4x4f worldToCamera;
    Matrix4x4f worldToClip;
    Matrix4x4f projection;
    Matrix4x4f cullingMatrix;
    Matrix4x4f stereoWorldToClip[2];
    uint32_t cullingMask;
    Vector3f position;
    bool isStereo;
    bool isOrthographic;
    float orthographicSize;
    float viewportWidth;
    float viewportHeight;
    int32_t viewportPixelHeight;
    float nearClip;
    float farClip;
    float fieldOfView;
    float aspect;
    float shadowDistance;
    int32_t shadowProjection; // the quality level's
    float layerCullDistances[kCullingLayerCount];
    bool sphericalLayerCulling;
};
void GetShadowCameraValues(const Camera& camera, ShadowCameraValues& out);

// The camera's shadow cull data, copied by value into each shadow-map job.
struct ShadowCasterCullContext
{
    Matrix4x4f cameraToWorld;
    Matrix4x4f shadowClipToWorld;
    // The camera's world-to-clip, or a standard projection over the same
    // clip planes when the camera's projection is not one.
    Matrix4x4f shadowWorldToClip;
    Matrix4x4f worldToClip;
    Matrix4x4f stereoMatrices[2];
    Matrix4x4f shadowProjection;
    Matrix4x4f cullingMatrix;
    uint32_t cullingMask;
    Vector3f position;
    Vector3f viewDirection; // unit length, zero when degenerate
    float viewportWidth;
    float viewportHeight;
    bool isStereo;
    bool isOrthographic;
    float orthographicSize;
    int32_t viewportPixelHeight;
    // dot(viewDirection, position): the plane through the camera along the view.
    float viewPlaneDistance;
    Plane frustumPlanes[6];
    float shadowFarDistance;
    // Sides from shadowWorldToClip; near at nearClip, far at the shadow distance.
    Plane shadowFrustumPlanes[6];
    Vector3f cullSphereCenter;
    float cullSphereRadius;
    float cullSphereRadiusSq;
    bool hasCullSphere; // stable fit only
    float shadowDistance;
    float projectionNear;
    float projectionFar;
    float nearClip;
    float farClip;
    float fieldOfView;
    float aspect;
    float shadowDistanceFraction;
    float layerCullDistances[kCullingLayerCount];
    bool sphericalLayerCulling;
    Shader* replacementShader;
    int32_t replacementTag;
    const SceneCullingParameters* scene;
};

// Near and far implied by a perspective or orthographic projection.
void GetProjectionNearFar(const Matrix4x4f& projection, bool orthographic, float& nearPlane, float& farPlane);

// Side planes of worldToClip, the near plane nearClip in front of the camera
// and the far plane shadowDistance in front of it (all facing inwards); the
// view plane's distance term.
void ComputeCameraShadowPlanes(const Matrix4x4f& worldToClip, const Vector3f& position, const Vector3f& viewDirection,
                               float nearClip, float shadowDistance, Plane outPlanes[6], float& outViewPlaneDistance);

void PrepareShadowCasterCullContext(const ShadowCameraValues& camera, Shader* replacementShader, int32_t replacementTag,
                                    const SceneCullingParameters* scene, ShadowCasterCullContext& out);
void PrepareShadowCasterCullContext(const Camera& camera, Shader* replacementShader, int32_t replacementTag,
                                    const SceneCullingParameters* scene, ShadowCasterCullContext& out);

// 0.4 for orthographic cameras, else 0.4 x (1 - fov / 180) within [0, 0.4].
float ComputeCasterCullSphereOffset(bool isOrthographic, float fieldOfView);
// The stable-fit cull sphere; false for close fit. inOutRadius is kept then.
bool ComputeCasterCullSphere(const ShadowCameraValues& camera, Vector3f& outCenter, float& inOutRadius);
bool ComputeCasterCullSphere(const Camera& camera, Vector3f& outCenter, float& inOutRadius);

// "_LightShadowData": (1 - strength, far / range, and the fade over the last
// fifth of the range as scale and offset).
void ComputeShadowFadeValues(float farClip, Vector4f& out, float shadowStrength, float fadeRange, float fadeDistance);
void ComputeShadowFadeValues(const Camera& camera, Vector4f& out, float shadowStrength, float fadeRange,
                             float fadeDistance);
// "kavel_ShadowFadeCenterAndType": the sphere's centre with type 1, or the
// camera's with type 0; distance and fade distance out. Returns the latter.
float ComputeShadowFadeCenterAndType(const ShadowCameraValues& camera, Vector4f& outCenterAndType, float& outDistance,
                                     float& outFadeDistance);
float ComputeShadowFadeCenterAndType(const Camera& camera, Vector4f& outCenterAndType, float& outDistance,
                                     float& outFadeDistance);

// Whether a box can receive shadows.
bool IsWithinShadowDistance(const ShadowCasterCullContext& cullData, const AABB& bounds);

constexpr int32_t kMaxCasterCullPlanes = 10;
// The planes that hold every point whose shadow can fall into the camera's
// shadow frustum. skipMask: bit i leaves camera plane i out (it still makes
// silhouettes when it is the second plane of a pair). Returns the count.
int32_t ComputeCasterCullPlanes(bool isOrthographic, const Plane cameraPlanes[6], const Matrix4x4f& clipToWorld,
                                const Vector3f& cameraPosition, int32_t lightType, const Vector3f& lightVector,
                                Plane* outPlanes, uint32_t skipMask, float nearFraction, float farFraction);

// One shadowed light's caster culling: its settings, its caster lists and
// the fence of its jobs.
struct ShadowLightCullRecord
{
    const LightData* light = nullptr;
    int32_t activeLightIndex = -1;
    JobFence fence;
    SceneCullingParameters parameters;
    Vector3f lightVector = {};
    bool excludeLightmapped = false;
    SceneCullingVisibleSets casters;
    // Range bookkeeping of the jobs.
    struct Range
    {
        int32_t list;
        uint32_t start;
        uint32_t count;
        uint32_t written;
    };
    Range ranges[kVisibleListCount * 16] = {};
    int32_t rangeCount = 0;
    const ShadowCasterCullContext* cullData = nullptr;
    Matrix4x4f spotFrustum = {};
};

// At least this many renderers per caster culling job.
constexpr uint64_t kMinShadowCastersPerJob = 4096;

// Per camera: the cull data and one record per shadowed light.
struct CameraShadowCulling : CameraShadowCullingOwner
{
    CameraShadowCulling();
    ~CameraShadowCulling() override;
    const ShadowCasterCullContext* GetCullData() const override { return &cullData; }
    CameraShadowCulling(const CameraShadowCulling&) = delete;
    CameraShadowCulling& operator=(const CameraShadowCulling&) = delete;

    // Waits for the jobs and frees the lists.
    void Clear();
    ShadowLightCullRecord& AddRecord(const LightData& light, int32_t activeLightIndex);

    ShadowCasterCullContext cullData;
    dynamic_array<ShadowLightCullRecord*> records;
    // What the caster callbacks are called with; none are called without results.
    Camera* camera = nullptr;
    CullResults* results = nullptr;
};

// The caster test of one renderer for a light record.
bool PassesShadowCasterTest(const ShadowLightCullRecord& record, const SceneNode& node, const AABB& bounds);

// Schedules the culling of the first count records (directional lights).
void SelectDirectionalShadowCasters(int32_t count, const SceneCullingParameters& scene, CameraShadowCulling& context);
// Schedules the culling of records first .. end - 1 (spot and point lights).
void SelectLocalLightShadowCasters(int32_t first, int32_t end, CameraShadowCulling& context);
