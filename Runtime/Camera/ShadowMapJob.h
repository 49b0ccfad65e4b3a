#pragma once

// One shadowed light's shadow map through the frame: its size, format and
// cascade layout, its casters, and the job that computes its matrices.

#include "Runtime/Camera/RenderNodeQueue.h"
#include "Runtime/Camera/ShadowCulling.h"
#include "Runtime/Core/Geometry/AABB.h"
#include "Runtime/Core/Jobs/JobTypes.h"
#include "Runtime/Core/Math/Matrix4x4.h"
#include "Runtime/Core/Math/Vector4.h"
#include "Runtime/Core/Utilities/dynamic_array.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"

#include <cstdint>

class Camera;
class SharedMaterialData;
class Shader;
struct ActiveLight;
struct LightData;

constexpr int32_t kMaxShadowCascades = 4;
constexpr int32_t kCascadeViewRecordCount = 7;

struct CasterPartEntry
{
    int32_t subMeshIndex;
    int32_t subShaderIndex; // its shadow-caster pass draws the part
    Shader* shader;         // the replacement shader, or the material's
    SharedMaterialData* material;
};

struct CasterEntry
{
    const AABB* bounds; // inside the render node
    float lodFade;      // picks the cross-fade keyword
    int32_t nodeIndex;
    int32_t visibleCascades; // bit n: cascade or cube face n
    uint64_t firstPart;
    uint64_t endPart;
};

struct CascadeViewRecord
{
    bool enabled;
    Matrix4x4f lightMatrix; // light-to-world: right, up, forward at the light-space origin
    Matrix4x4f viewMatrix;
    Matrix4x4f projectionMatrix;
    Matrix4x4f viewProjection;
    Matrix4x4f shadowMatrix; // texture bias x projection x view
    Vector3f sphereCenter;
    float sphereRadius;
    float texelSizeX;
    float texelSizeY;
    float splitNear;
    float splitFar;
    float projectionNear;
    float projectionFar;
};

// What the job reads of the quality level, the graphics tier and the device.
struct ShadowMapSettings
{
    int32_t qualityShadows = 2;
    int32_t qualityShadowResolution = 1;
    int32_t shadowProjection = 1;
    int32_t shadowCascades = 1;
    float shadowDistance = 15.0f;
    float shadowNearPlaneOffset = 2.0f;
    float shadowCascade2Split = 1.0f / 3.0f;
    Vector3f shadowCascade4Split = Vector3f(1.0f / 15.0f, 0.2f, 7.0f / 15.0f);
    bool useCascadedShadowMaps = false;
    float videoMemoryMB = 512.0f;
    int64_t graphicsBytesInUse = 0; // both device counters, bytes
    int32_t maxTextureSize = 4096;
    int32_t maxCubemapSize = 1024;
    bool hasCubemapRenderTextures = true;
    bool hasNativeShadowMaps = true;
    bool openGLESLevels = false;
    bool renderTextureFormatSupported[32] = {};
};
// The current quality level, tier and device caps.
void GetShadowMapSettings(ShadowMapSettings& out);

// Everything about one light's shadow map. One per light and frame,
// temporary-job memory; the job writes it, the main thread reads it after
// jobFence.
class ShadowMapJobHeader : public GfxDeviceAsyncCommand::Arg
{
public:
    ShadowMapJobHeader(const LightData& light, const ShadowCasterCullContext& cullData);
    ~ShadowMapJobHeader() override;

    const LightData* light;
    const MinMaxAABB* casterBounds;
    int32_t shadowProjection;
    int32_t width;
    int32_t height;
    bool isCube;
    int32_t resolutionShift;
    int32_t customResolution;
    float nearPlaneOffset;
    int32_t format;
    Matrix4x4f stableFitProjection;
    Matrix4x4f stableFitCameraToWorld;
    Vector3f casterBoundsMin;
    Vector3f casterBoundsMax;
    ShadowCasterCullContext cullData;
    Shader* replacementShader;
    dynamic_array<CasterEntry> casters;
    dynamic_array<CasterPartEntry> casterParts;
    int32_t lightType;
    float lightRange;
    int32_t shadowType;
    float bias;
    float normalBias;
    Vector3f lightPosition;
    Vector3f lightDirection;
    RenderNodeQueue renderNodes;
    int32_t renderNodeCount;
    Matrix4x4f worldToShadow[kMaxShadowCascades];
    JobFence jobFence;
    CascadeViewRecord cascades[kCascadeViewRecordCount];
    Vector4f splitSpheres[kMaxShadowCascades];
    float splitDistances[kMaxShadowCascades + 1];
    float splitFractions[kMaxShadowCascades + 1];
    int32_t columns;
    int32_t rows;
    int32_t tileWidth;
    int32_t tileHeight;
    int32_t cascadeCounter;
    int32_t cascadeCount;
    Matrix4x4f cubeFaceView[6];
    Matrix4x4f cubeFaceProjection[6];
    Vector3f cubeFaceDirection[6];
    Matrix4x4f spotView;
    Matrix4x4f spotProjection;
    bool useCascadedShadowMaps;
    int32_t qualityShadows;
    float qualityShadowDistance;
    // The light's shadow near plane, kept by the job.
    float lightShadowNearPlane;
    // The render loop's receiver box that casterBounds points at.
    MinMaxAABB receiverBounds;
};

// Frees a header made by LaunchShadowMapJob (or built with KavelNew in the
// temporary-job label): waits for its job, then drops the reference.
void ReleaseShadowMapJobHeader(ShadowMapJobHeader* header);

// The light's level, or the quality level's when the light says -1.
int32_t ChooseShadowMapResolution(const LightData& light, const ShadowMapSettings& settings);
// Cascade count and the split borders into the header.
void ComputeShadowCascadeSplits(int32_t lightType, bool orthographic, float nearClip, float shadowDistance,
                                const ShadowMapSettings& settings, ShadowMapJobHeader& header);
// The map's size before the budget (width, height); height halved with two cascades.
void ComputeShadowMapSize(int32_t lightType, int32_t customResolution, int32_t resolutionShift, float screenWidth,
                          float screenHeight, float viewportWidth, float viewportHeight, int32_t cascadeCount,
                          const ShadowMapSettings& settings, int32_t& width, int32_t& height);
// The render-texture format of the map, or -1 when the light casts no shadow here.
int32_t ChooseShadowMapFormat(int32_t lightType, const ShadowMapSettings& settings);
// Halves the size until the map fits 30 % of the free video memory.
void ApplyShadowMapMemoryBudget(int32_t format, bool isCube, const ShadowMapSettings& settings, int32_t& width,
                                int32_t& height);

// The per-renderer-type shadow-caster callbacks, each with that type's casters.
// The light is the callbacks' fourth argument (the camera's own call passes
// its world-to-camera matrix there).
void InvokeShadowCasterTypeCallbacks(const SceneCullingParameters& scene, const IndexList* casterLists, Camera& camera,
                                     const LightData& light);

// The light's on-screen size as fractions of the viewport, per eye.
struct ShadowLightScreenSize
{
    float width[2];
    float height[2];
};

// Starts the light's shadow-map job after its caster culling (record); null
// when the light casts no shadow this frame. Main thread.
ShadowMapJobHeader* LaunchShadowMapJob(CameraShadowCulling& context, ShadowLightCullRecord& record,
                                       const ShadowLightScreenSize& screenSize, const MinMaxAABB& casterBounds,
                                       const ShadowMapSettings& settings);
ShadowMapJobHeader* LaunchShadowMapJob(CameraShadowCulling& context, ShadowLightCullRecord& record,
                                       const ShadowLightScreenSize& screenSize, const MinMaxAABB& casterBounds);

// The job: caster lists, bounds and the light's matrices, into its header.
void RunShadowMapJob(ShadowMapJobHeader* header);
// The caster lists of RunShadowMapJob's first steps, for a header whose
// nodes are ready.
void BuildShadowCasterLists(ShadowMapJobHeader& header);
// The light's matrices from the casters' bounds.
void ComputeShadowMapMatrices(ShadowMapJobHeader& header);

// The point light's cube faces: rows of each face's rotation.
void GetCubeFaceRotation(int32_t face, Matrix4x4f& out);
