/*
 * Prepares one light's shadow map: a launch step picks its size and format, and a job then works
 * out which objects cast into it and with which matrices. LaunchShadowMapJob waits for the light's
 * culling, hands the caster lists to callbacks, and fills a ShadowMapJobHeader that carries the
 * state from then on. Render node extraction runs while size, format and memory budget are
 * decided, and the job is scheduled once that extraction has finished. RunShadowMapJob copies the
 * light's values into the header, then builds the caster lists, then the matrices, in that order
 * because the directional path fits its boxes to the caster bounds. The header belongs to whoever
 * launched it and goes back through ReleaseShadowMapJobHeader, which waits for the job first.
 */
#include "Runtime/Camera/ShadowMapJob.h"

#include "Runtime/Camera/BaseRenderer.h"
#include "Runtime/Camera/ForwardShaderRenderLoop.h"
#include "Runtime/Camera/GraphicsSettings.h"
#include "Runtime/Camera/LightCulling.h"
#include "Runtime/Camera/PerObjectRenderState.h"
#include "Runtime/Camera/RenderNode.h"
#include "Runtime/Core/Callbacks/GlobalCallbacks.h"
#include "Runtime/Core/Geometry/Frustum.h"
#include "Runtime/Core/Geometry/Intersection.h"
#include "Runtime/Core/Jobs/JobSystem.h"
#include "Runtime/Core/Memory/MemoryMacros.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Objects/QualitySettings.h"
#include "Runtime/Shaders/GraphicsCaps.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/SharedMaterialData.h"
#include "Runtime/Textures/Texture/RenderTexture.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

namespace
{
constexpr float kInfinity = std::numeric_limits<float>::infinity();

// Doubles from 1 until the value is reached: 3840 gives 4096, an exact power gives itself, and
// zero or a negative value gives 1. Stopping at 2^30 keeps the result inside int32_t.
int32_t NextPowerOfTwo(int64_t value)
{
    int64_t p = 1;
    while (p < value && p < (int64_t(1) << 30))
        p <<= 1;
    return static_cast<int32_t>(p);
}

// A box is empty if it still holds the infinite start values or is inverted on some axis. A box
// with min equal to max is a point and counts as filled.
bool IsEmptyBox(const Vector3f& min, const Vector3f& max)
{
    return (min.x == kInfinity && min.y == kInfinity && min.z == kInfinity) ||
           (max.x == -kInfinity && max.y == -kInfinity && max.z == -kInfinity) || min.x > max.x || min.y > max.y ||
           min.z > max.z;
}

// Works from the inverted infinite start box too: the first box added replaces both corners, so
// callers need no first-element case.
void Encapsulate(Vector3f& min, Vector3f& max, const Vector3f& boxMin, const Vector3f& boxMax)
{
    for (int i = 0; i < 3; ++i)
    {
        min[i] = std::min(min[i], boxMin[i]);
        max[i] = std::max(max[i], boxMax[i]);
    }
}

// Texture space from clip space: x, y and z from [-1, 1] to [0, 1].
Matrix4x4f TextureBiasMatrix()
{
    Matrix4x4f bias;
    bias.SetIdentity();
    for (int i = 0; i < 3; ++i)
    {
        bias.Get(i, i) = 0.5f;
        bias.Get(i, 3) = 0.5f;
    }
    return bias;
}

// Shrinks the [0, 1] square to one atlas tile and moves it into place; depth is untouched. In a 2
// by 2 atlas, column 1 and row 0 map x to [0.5, 1] and y to [0, 0.5].
Matrix4x4f TileMatrix(int32_t column, int32_t row, int32_t columns, int32_t rows)
{
    Matrix4x4f tile;
    tile.SetIdentity();
    tile.Get(0, 0) = 1.0f / static_cast<float>(columns);
    tile.Get(1, 1) = 1.0f / static_cast<float>(rows);
    tile.Get(0, 3) = static_cast<float>(column) / static_cast<float>(columns);
    tile.Get(1, 3) = static_cast<float>(row) / static_cast<float>(rows);
    return tile;
}

// The light's own near plane holds unless it is below a floor of one percent of the range, itself
// limited to 0.1. Range 5 gives a floor of 0.05; range 10 and above gives 0.1. For a positive
// range this keeps a perspective projection from getting a zero near plane.
float ShadowNearPlane(float lightNearPlane, float range)
{
    return std::max(lightNearPlane, std::min(0.1f, 0.01f * range));
}

// The fallback covers vectors too short to divide by, such as an axis of a light scaled to zero.
Vector3f SafeNormalize(const Vector3f& v, const Vector3f& fallback)
{
    const float length = Magnitude(v);
    return length > 1e-6f ? v / length : fallback;
}

// Rows of the cube faces' rotations, in face order +X, -X, +Y, -Y, +Z, -Z.
constexpr float kCubeFaceRows[6][3][3] = {
    {{0, 0, -1}, {0, -1, 0}, {-1, 0, 0}}, {{0, 0, 1}, {0, -1, 0}, {1, 0, 0}},  {{1, 0, 0}, {0, 0, 1}, {0, -1, 0}},
    {{1, 0, 0}, {0, 0, -1}, {0, 1, 0}},   {{1, 0, 0}, {0, -1, 0}, {0, 0, -1}}, {{-1, 0, 0}, {0, -1, 0}, {0, 0, 1}},
};
} // namespace

void GetShadowMapSettings(ShadowMapSettings& out)
{
    // Resetting first leaves the defaults in place for the quality fields when no quality settings
    // are loaded.
    out = ShadowMapSettings();
    if (const QualitySettings* quality = GetQualitySettingsIfLoaded())
    {
        const QualitySetting& q = quality->GetCurrent();
        out.qualityShadows = q.shadows;
        out.qualityShadowResolution = q.shadowResolution;
        out.shadowProjection = q.shadowProjection;
        out.shadowCascades = q.shadowCascades;
        out.shadowDistance = q.shadowDistance;
        out.shadowNearPlaneOffset = q.shadowNearPlaneOffset;
        out.shadowCascade2Split = q.shadowCascade2Split;
        out.shadowCascade4Split = q.shadowCascade4Split;
    }
    out.useCascadedShadowMaps = UsesCascadedShadowMaps();
    const GraphicsCaps& caps = GetGraphicsCaps();
    out.videoMemoryMB = caps.videoMemoryMB;
    out.graphicsBytesInUse = 0;
    if (const GfxDevice* device = GetGfxDevice())
        out.graphicsBytesInUse = device->GetRenderTextureBytes();
    out.maxTextureSize = caps.maxTextureSize;
    out.maxCubemapSize = caps.maxCubemapSize;
    out.hasCubemapRenderTextures = caps.hasCubemapRenderTextures;
    out.hasNativeShadowMaps = caps.hasShadowMaps;
    out.openGLESLevels = caps.isOpenGLES2Level;
    // Bounded by the enum's count and by 32, whichever is lower.
    for (int32_t i = 0; i < kRTFormatCount && i < 32; ++i)
        out.renderTextureFormatSupported[i] = caps.renderTextureFormatSupported[i];
}

// The caster bounds start inverted at infinity so that the first Encapsulate sets them, and
// IsEmptyBox reports them empty if no caster is added.
ShadowMapJobHeader::ShadowMapJobHeader(const LightData& lightData, const ShadowCasterCullContext& cull)
    : light(&lightData), casterBounds(nullptr), shadowProjection(0), width(0), height(0), isCube(false),
      resolutionShift(0), customResolution(0), nearPlaneOffset(0.0f), format(kRTFormatShadowmap),
      casterBoundsMin(kInfinity, kInfinity, kInfinity), casterBoundsMax(-kInfinity, -kInfinity, -kInfinity),
      cullData(cull), replacementShader(cull.replacementShader), casters(kMemTempJobAlloc),
      casterParts(kMemTempJobAlloc), lightType(lightData.type), lightRange(0.0f), shadowType(0), bias(0.0f),
      normalBias(0.0f), lightPosition(0.0f, 0.0f, 0.0f), lightDirection(0.0f, 0.0f, 1.0f), renderNodes(kMemTempJobAlloc)
{
    // The header keeps a raw pointer to the light that the job reads later, so it holds a
    // reference until the destructor gives it back.
    lightData.AddRef();
    stableFitProjection.SetIdentity();
    stableFitCameraToWorld.SetIdentity();
    // Everything after the nodes up to the cascade count starts zeroed.
    renderNodeCount = 0;
    std::memset(worldToShadow, 0, sizeof(worldToShadow));
    std::memset(cascades, 0, sizeof(cascades));
    std::memset(splitSpheres, 0, sizeof(splitSpheres));
    std::memset(splitDistances, 0, sizeof(splitDistances));
    std::memset(splitFractions, 0, sizeof(splitFractions));
    columns = rows = tileWidth = tileHeight = cascadeCounter = cascadeCount = 0;
    std::memset(cubeFaceView, 0, sizeof(cubeFaceView));
    std::memset(cubeFaceProjection, 0, sizeof(cubeFaceProjection));
    std::memset(cubeFaceDirection, 0, sizeof(cubeFaceDirection));
    std::memset(&spotView, 0, sizeof(spotView));
    std::memset(&spotProjection, 0, sizeof(spotProjection));
    useCascadedShadowMaps = false;
    qualityShadows = 0;
    qualityShadowDistance = 0.0f;
    lightShadowNearPlane = lightData.shadowNearPlane;
}

ShadowMapJobHeader::~ShadowMapJobHeader()
{
    // Lights are made with the renderer label: released under it.
    light->ReleaseWithLabel(kMemRenderer);
}

// Waiting on the fence comes first because a running job still writes into the header. Accepts
// null, and also serves the launch's early exits, where the job has not been scheduled.
void ReleaseShadowMapJobHeader(ShadowMapJobHeader* header)
{
    if (header == nullptr)
        return;
    SyncFence(header->jobFence);
    header->ReleaseWithLabel(kMemTempJobAlloc);
}

// A light value of -1 means that the light follows the quality setting.
int32_t ChooseShadowMapResolution(const LightData& light, const ShadowMapSettings& settings)
{
    return light.shadowResolution == -1 ? settings.qualityShadowResolution : light.shadowResolution;
}

// Fills the split tables so that cascade i runs from entry i to entry i + 1. Both tables are
// written up to index kMaxShadowCascades, so they need one entry more than there are cascades.
void ComputeShadowCascadeSplits(int32_t lightType, bool orthographic, float nearClip, float shadowDistance,
                                const ShadowMapSettings& settings, ShadowMapJobHeader& header)
{
    int32_t count = 1;
    // Other light types and orthographic cameras keep one cascade. A setting of 3 rounds down to
    // 2, since the atlas has layouts for 1, 2 and 4 only.
    if (lightType == kLightDirectional && !orthographic && settings.useCascadedShadowMaps)
        count = settings.shadowCascades >= 4 ? 4 : (settings.shadowCascades >= 2 ? 2 : 1);
    header.cascadeCount = count;
    header.splitDistances[0] = nearClip;
    header.splitDistances[count] = shadowDistance;
    header.splitFractions[0] = 0.0f;
    header.splitFractions[count] = 1.0f;
    if (count == 2)
        header.splitFractions[1] = settings.shadowCascade2Split;
    else if (count == 4)
        for (int i = 0; i < 3; ++i)
            header.splitFractions[i + 1] = settings.shadowCascade4Split[i];
    // Fractions are measured from the near clip, not from the camera: near 1, distance 101 and
    // fraction 0.25 put the split at 1 + 100 * 0.25 = 26.
    for (int32_t i = 1; i < count; ++i)
        header.splitDistances[i] = nearClip + (shadowDistance - nearClip) * header.splitFractions[i];
    // Entries past the last cascade grow by one percent each, so for positive distances the table
    // keeps rising instead of holding zeros.
    for (int32_t i = count + 1; i <= kMaxShadowCascades; ++i)
    {
        header.splitDistances[i] = header.splitDistances[i - 1] * 1.01f;
        header.splitFractions[i] = header.splitFractions[i - 1] * 1.01f;
    }
}

// Takes a power of two from the light's extent in pixels, lowers it by the quality shift, then
// applies a floor and the caps. A spot light covering half of a 1920 by 1080 view has 960 pixels
// on its longer side: doubled to 1920, rounded to 2048, and 1024 after a shift of 1.
void ComputeShadowMapSize(int32_t lightType, int32_t customResolution, int32_t resolutionShift, float screenWidth,
                          float screenHeight, float viewportWidth, float viewportHeight, int32_t cascadeCount,
                          const ShadowMapSettings& settings, int32_t& width, int32_t& height)
{
    const bool bigMemory = settings.videoMemoryMB >= 480.0f;
    // Shifting by a negative or too large amount is undefined in C++, hence the clamp.
    const int32_t shift = std::clamp(resolutionShift, 0, 30);
    int64_t base = 0;
    int32_t cap = 0;
    int32_t deviceMax = 0;
    int32_t floor = 0;
    const float onScreen = std::max(screenWidth * viewportWidth, screenHeight * viewportHeight);
    switch (lightType)
    {
    case kLightSpot:
        base = NextPowerOfTwo(static_cast<int64_t>(2.0f * std::max(onScreen, 0.0f))) >> shift;
        cap = bigMemory ? 2048 : 1024;
        deviceMax = settings.maxTextureSize;
        floor = 16;
        break;
    case kLightDirectional:
        // A directional light reaches the whole view, so its size follows the viewport and ignores
        // the on-screen extent. Width 1920 gives 7296, rounded to 8192; with no shift the cap then
        // brings it to 4096 or 2048.
        base = NextPowerOfTwo(static_cast<int64_t>(
                   3.8f * static_cast<float>(static_cast<int64_t>(std::max(viewportWidth, viewportHeight))))) >>
               shift;
        cap = bigMemory ? 4096 : 2048;
        deviceMax = settings.maxTextureSize;
        floor = 32;
        break;
    case kLightPoint:
        base = NextPowerOfTwo(static_cast<int64_t>(std::max(onScreen, 0.0f))) >> shift;
        cap = bigMemory ? 1024 : 512;
        deviceMax = settings.maxCubemapSize;
        floor = 16;
        break;
    default:
        // Other light types get a fixed size and skip the custom resolution and the caps below.
        width = height = 128;
        return;
    }
    // A custom resolution replaces the computed base and so bypasses the quality shift, but the
    // floor and caps still apply: 1000 becomes 1024.
    if (customResolution > 0)
        base = NextPowerOfTwo(customResolution);
    int32_t size;
    if (base < floor)
        size = floor;
    else
        size = static_cast<int32_t>(std::min<int64_t>({base, cap, deviceMax}));
    width = size;
    // Two cascades lie side by side, so half the height keeps their tiles square: 2048 by 1024
    // holds two tiles of 1024 by 1024.
    height = cascadeCount == 2 ? size / 2 : size;
}

// Returns -1 when the device offers no usable format, on which the launch gives up. Non-point
// lights have a fallback in the depth format and do not return -1.
int32_t ChooseShadowMapFormat(int32_t lightType, const ShadowMapSettings& settings)
{
    if (lightType != kLightPoint)
        return settings.hasNativeShadowMaps ? kRTFormatShadowmap : kRTFormatDepth;
    if (!settings.hasCubemapRenderTextures)
        return -1;
    if (settings.openGLESLevels)
        return settings.renderTextureFormatSupported[0] ? 0 : -1;
    // Order is preference: the first supported format wins.
    for (int32_t format : {14, 12, 15})
        if (settings.renderTextureFormatSupported[format])
            return format;
    return -1;
}

// Halves both sides until the estimated size drops below 30 percent of the video memory not yet
// taken by render textures. With 1024 MB in total and 100 MB in use, that is 0.3 * 946176 KB, or
// 283852 KB.
void ApplyShadowMapMemoryBudget(int32_t format, bool isCube, const ShadowMapSettings& settings, int32_t& width,
                                int32_t& height)
{
    // In 64 bits: the counters are bytes.
    const int64_t totalKB = static_cast<int64_t>(settings.videoMemoryMB * 1024.0f);
    const int64_t budgetKB =
        static_cast<int64_t>(0.3 * static_cast<double>(totalKB - settings.graphicsBytesInUse / 1024));
    const TextureDimension dimension = isCube ? kTexDimCUBE : kTexDim2D;
    while (EstimateRenderTextureMemory(width, height, 1, format, 1, dimension, false, 1) / 1024 >= budgetKB)
    {
        const int32_t startWidth = width;
        const int32_t startHeight = height;
        width /= 2;
        height /= 2;
        // Tests the sizes from before the halving, so the last pass may leave a side of 4 or less.
        // If the budget is zero or negative the loop ends here, and the launch then rejects the
        // map for being under 5.
        if (startHeight < 10 || startWidth <= 9)
            break;
    }
}

// Gathers the casters of one renderer type from the visible lists and passes them in a single
// call, so a callback gets one array per light rather than one per list. Types without subscribers
// skip the scan, and types without casters skip the call.
void InvokeShadowCasterTypeCallbacks(const SceneCullingParameters& scene, const IndexList* casterLists, Camera& camera,
                                     const LightData& light)
{
    GlobalCallbacks& callbacks = GlobalCallbacks::Get();
    dynamic_array<BaseRenderer*> renderers(kMemTempAlloc);
    for (int32_t type = 0; type < kRendererTypeCallbackCount; ++type)
    {
        if (callbacks.rendererTypeCallbacks[type].IsEmpty())
            continue;
        renderers.clear();
        for (int32_t list = 0; list < kVisibleListCount; ++list)
        {
            const SceneNodeArray& array = scene.renderers[list];
            for (uint32_t i = 0; i < casterLists[list].count; ++i)
            {
                // The caster lists hold indices into the scene array of the same list number, so
                // both must be walked with the same list index.
                BaseRenderer* renderer = array.nodes[casterLists[list].indices[i]].renderer;
                // The type sits in the low six bits, so the mask is needed before comparing.
                if (renderer != nullptr && (renderer->GetRendererType() & 63u) == static_cast<uint32_t>(type))
                    renderers.push_back(renderer);
            }
        }
        if (!renderers.empty())
            callbacks.rendererTypeCallbacks[type].Invoke(renderers.data(), static_cast<int32_t>(renderers.size()),
                                                         camera, &light);
    }
}

namespace
{
// Set on the main thread while a light's caster lists go to the callbacks.
bool g_InvokingShadowCasterCallbacks = false;

// Adapts the typed job function to the untyped pointer that ScheduleJob passes on.
void RunShadowMapJobFunc(void* userData)
{
    RunShadowMapJob(static_cast<ShadowMapJobHeader*>(userData));
}
} // namespace

bool IsInvokingShadowCasterCallbacks()
{
    return g_InvokingShadowCasterCallbacks;
}

// Returns null when there is nothing to render or no way to render it; each such exit after the
// header exists releases it here. A returned header has its job scheduled, and its results may be
// read only after jobFence has been waited on.
ShadowMapJobHeader* LaunchShadowMapJob(CameraShadowCulling& context, ShadowLightCullRecord& record,
                                       const ShadowLightScreenSize& screenSize, const MinMaxAABB& casterBounds,
                                       const ShadowMapSettings& settings)
{
    // Leaves before the wait below, so on this path record.fence has not been synced.
    if (IsEmptyBox(casterBounds.m_Min, casterBounds.m_Max))
        return nullptr;
    // The caster lists read from here on are results of the culling work behind this fence.
    SyncFence(record.fence);
    const ShadowCasterCullContext& cull = context.cullData;
    const SceneCullingParameters& scene = record.parameters;

    if (context.results != nullptr)
    {
        g_InvokingShadowCasterCallbacks = true;
        // The callbacks run before ScheduleRenderNodeJobs because it takes the same lists; the
        // flag around them lets other code detect this window.
        GlobalCallbacks::Get().cullingOutputReady.Invoke(*context.results, record.casters);
        if (context.camera != nullptr)
            InvokeShadowCasterTypeCallbacks(scene, record.casters.lists, *context.camera, *record.light);
        g_InvokingShadowCasterCallbacks = false;
    }

    // KavelNew aligns to 16 bytes at least.
    auto* header = KavelNew<ShadowMapJobHeader>(kMemTempJobAlloc, *record.light, cull);
    header->receiverBounds = casterBounds;
    // Points at the header's own copy, so the caller's box may go away while the job runs. The
    // header must stay at its address for the same reason.
    header->casterBounds = &header->receiverBounds;
    const LightData& light = *record.light;
    ComputeShadowCascadeSplits(light.type, cull.isOrthographic, cull.nearClip, cull.shadowDistance, settings, *header);
    header->shadowProjection = settings.shadowProjection;
    // In other projection modes both matrices stay identity, and the job does not read them.
    if (settings.shadowProjection == kShadowProjectionStableFit)
    {
        header->stableFitProjection = cull.shadowProjection;
        header->stableFitCameraToWorld = cull.cameraToWorld;
    }
    // The fourth component holds a squared radius. Minus infinity makes a sphere that contains no
    // point, which is what slots without an enabled cascade keep.
    for (int32_t i = 0; i < kMaxShadowCascades; ++i)
        header->splitSpheres[i] = Vector4f(0.0f, 0.0f, 0.0f, -kInfinity);
    header->useCascadedShadowMaps = settings.useCascadedShadowMaps;
    header->qualityShadows = settings.qualityShadows;
    header->qualityShadowDistance = settings.shadowDistance;
    header->nearPlaneOffset = settings.shadowNearPlaneOffset;

    // The extraction writes into header->renderNodes while the code below goes on. After this
    // succeeds, every exit has to call FinishRenderNodeJobs before the header is released.
    RenderNodeBuild* build = ScheduleRenderNodeJobs(header->renderNodes, scene.renderers, record.casters.lists,
                                                    scene.lodResults, kRenderNodeTypeHookOption);
    if (build == nullptr)
    {
        ReleaseShadowMapJobHeader(header);
        return nullptr;
    }

    const int32_t level = std::clamp(ChooseShadowMapResolution(light, settings), 0, 3);
    // Level 3 is full size and each level below halves it: level 2 shifts by 1, level 0 by 3, an
    // eighth.
    header->resolutionShift = 3 - level;
    header->customResolution = light.shadowCustomResolution;
    const int eyes = cull.isStereo ? 2 : 1;
    float w = screenSize.width[0];
    float h = screenSize.height[0];
    // One map serves both eyes, so the larger extent of the two is taken on each axis.
    for (int e = 1; e < eyes; ++e)
    {
        w = std::max(w, screenSize.width[e]);
        h = std::max(h, screenSize.height[e]);
    }
    ComputeShadowMapSize(light.type, header->customResolution, header->resolutionShift, w, h, cull.viewportWidth,
                         cull.viewportHeight, header->cascadeCount, settings, header->width, header->height);
    const int32_t format = ChooseShadowMapFormat(light.type, settings);
    header->isCube = light.type == kLightPoint;
    if (format < 0)
    {
        // Finishing must come before the release, or the extraction would write into freed memory.
        FinishRenderNodeJobs(build);
        ReleaseShadowMapJobHeader(header);
        return nullptr;
    }
    header->format = format;
    ApplyShadowMapMemoryBudget(format, header->isCube, settings, header->width, header->height);
    FinishRenderNodeJobs(build);
    // The count is valid only now that the extraction is done.
    header->renderNodeCount = static_cast<int32_t>(header->renderNodes.GetNodeCount());
    if (header->width < 5 || header->height < 5 || header->renderNodeCount == 0)
    {
        ReleaseShadowMapJobHeader(header);
        return nullptr;
    }
    // From here the job writes to the header, so the launching side must leave it alone until
    // jobFence is synced.
    ScheduleJob(header->jobFence, &RunShadowMapJobFunc, header, kJobKickImmediate);
    return header;
}

ShadowMapJobHeader* LaunchShadowMapJob(CameraShadowCulling& context, ShadowLightCullRecord& record,
                                       const ShadowLightScreenSize& screenSize, const MinMaxAABB& casterBounds)
{
    // Settings are read once here on the calling thread; the job sees just the values copied into
    // the header.
    ShadowMapSettings settings;
    GetShadowMapSettings(settings);
    return LaunchShadowMapJob(context, record, screenSize, casterBounds, settings);
}

// Makes one caster entry per node that has at least one drawable part, and grows the caster
// bounds. The parts of a node are contiguous in casterParts, as the half-open range firstPart to
// endPart: with 10 parts stored, a node of three materials of which one lacks a caster pass gets
// 10 to 12.
void BuildShadowCasterLists(ShadowMapJobHeader& header)
{
    const bool directional = header.lightType == kLightDirectional;
    const ShadowCasterCullContext& cull = header.cullData;
    Vector3f outsideMin(kInfinity, kInfinity, kInfinity);
    Vector3f outsideMax(-kInfinity, -kInfinity, -kInfinity);
    for (int32_t j = 0; j < header.renderNodeCount; ++j)
    {
        // Caster entries keep a pointer to this node's bounds, so renderNodes must not be changed
        // or freed while the casters are in use.
        const RenderNode& node = header.renderNodes.GetNode(static_cast<uint32_t>(j));
        // The test is made for directional lights alone. For other lights it stays false, so their
        // boxes gather in the outside bounds and reach the header through the fallback at the end.
        const bool inFrustum = directional && IntersectAABBFrustumFull(node.worldAABB, cull.shadowFrustumPlanes);
        const uint64_t firstPart = header.casterParts.size();
        for (int32_t k = 0; k < node.materialCount; ++k)
        {
            SharedMaterialData* material = node.materials[k].sharedMaterialData;
            if (material == nullptr || material->shader == nullptr)
                continue;
            Shader& shader = *material->shader;
            int32_t subShader;
            Shader* drawShader = &shader;
            // With a replacement shader, the material's own shader and tag overrides serve just to
            // choose the subshader; the pass lookup and the stored part use the replacement.
            if (header.replacementShader != nullptr)
            {
                subShader = GetReplacementSubShaderIndex(shader, header.replacementShader, cull.replacementTag,
                                                         material->tagOverrides.data(),
                                                         static_cast<int32_t>(material->tagOverrides.size()));
                drawShader = header.replacementShader;
            }
            else
                subShader = shader.GetActiveSubShaderIndex();
            // A negative index means that no subshader fits, so the material casts no shadow.
            if (subShader < 0)
                continue;
            int32_t passIndex = -1;
            if (drawShader->GetShadowCasterPassFor(subShader, passIndex) == nullptr)
                continue;
            // Without a submesh table, material k draws submesh k.
            const int32_t subMesh = node.subMeshIndices != nullptr ? node.subMeshIndices[k] : k;
            header.casterParts.push_back(CasterPartEntry{subMesh, subShader, drawShader, material});
        }
        const uint64_t endPart = header.casterParts.size();
        // Nodes without a drawable part must not widen the bounds, as that would stretch the
        // shadow box and waste its texels.
        if (endPart == firstPart)
            continue;
        header.casters.push_back(CasterEntry{&node.worldAABB, node.lodFade, j, 1, firstPart, endPart});
        const Vector3f min = node.worldAABB.GetMin();
        const Vector3f max = node.worldAABB.GetMax();
        if (inFrustum)
            Encapsulate(header.casterBoundsMin, header.casterBoundsMax, min, max);
        else
            Encapsulate(outsideMin, outsideMax, min, max);
    }
    // Casters that fail the frustum test count only when none passes it, which keeps the box tight
    // in the usual case and still non-empty in the other.
    if (IsEmptyBox(header.casterBoundsMin, header.casterBoundsMax))
    {
        header.casterBoundsMin = outsideMin;
        header.casterBoundsMax = outsideMax;
    }
}

// Fills the upper 3 by 3 part; the rest stays identity. The face must be 0 to 5, as it indexes the
// table directly.
void GetCubeFaceRotation(int32_t face, Matrix4x4f& out)
{
    out.SetIdentity();
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            out.Get(r, c) = kCubeFaceRows[face][r][c];
}

namespace
{
void ComputePointLightFaces(ShadowMapJobHeader& header)
{
    const float range = header.lightRange;
    const float nearPlane = ShadowNearPlane(header.lightShadowNearPlane, range);
    Matrix4x4f translate;
    translate.SetTranslate(-header.lightPosition);
    for (int32_t f = 0; f < 6; ++f)
    {
        Matrix4x4f rotation;
        GetCubeFaceRotation(f, rotation);
        header.cubeFaceView[f] = rotation * translate;
        // The view looks down its negative Z axis, so the face direction is the negated third row:
        // face 0 has (-1, 0, 0) there and looks along +X.
        header.cubeFaceDirection[f] = -Vector3f(kCubeFaceRows[f][2][0], kCubeFaceRows[f][2][1], kCubeFaceRows[f][2][2]);
        // Ninety degrees at aspect 1 makes the six faces meet without gaps. The far plane lies one
        // percent beyond the range, and at least at twice the near plane so that the depth span
        // cannot collapse.
        header.cubeFaceProjection[f].SetPerspective(90.0f, 1.0f, nearPlane, std::max(1.01f * range, nearPlane * 2.0f));
    }
}

void ComputeSpotLightMatrices(ShadowMapJobHeader& header)
{
    const LightData& light = *header.light;
    Matrix4x4f worldToLocal;
    // A light whose matrix cannot be inverted, for example with zero scale, falls back to
    // identity.
    if (!light.worldMatrix.InvertGeneral(worldToLocal))
        worldToLocal.SetIdentity();
    Matrix4x4f flip;
    // The light shines along its +Z axis while the view looks down -Z, hence the mirrored Z.
    flip.SetScale(Vector3f(1.0f, 1.0f, -1.0f));
    header.spotView = flip * worldToLocal;
    const float range = header.lightRange;
    const float nearPlane = ShadowNearPlane(header.lightShadowNearPlane, range);
    // The spot angle is the full cone in degrees, so half of it goes into the tangent: 60 degrees
    // gives tan 30 = 0.577 and a cotangent of 1.732. The limit below avoids dividing by zero for a
    // closed cone.
    const float tangent = std::tan(0.5f * light.spotAngle * 3.14159265358979f / 180.0f);
    const float cotangent = tangent > 1e-6f ? 1.0f / tangent : 1e6f;
    header.spotProjection.SetPerspectiveCotan(cotangent, nearPlane, std::max(range, nearPlane * 2.0f));
    header.worldToShadow[0] = TextureBiasMatrix() * header.spotProjection * header.spotView;
}

// Fraction of the shadow distance where the stable-fit frustum corner
// touches the camera's cull sphere.
float StableFitRangeFactor(const ShadowMapJobHeader& header)
{
    if (header.shadowProjection != kShadowProjectionStableFit)
        return 1.0f;
    const ShadowCasterCullContext& cull = header.cullData;
    Matrix4x4f inverse;
    if (!header.stableFitProjection.InvertGeneral(inverse))
        return 1.0f;
    // This is the homogeneous w of the clip corner (1, 1, 1) under the inverse projection. The
    // negated comparison below also rejects a NaN.
    const float w = inverse.Get(3, 0) + inverse.Get(3, 1) + inverse.Get(3, 2) + inverse.Get(3, 3);
    if (!(std::fabs(w) > 1e-7f) || !(cull.projectionFar > 0.0f))
        return 1.0f;
    const Vector3f corner = inverse.MultiplyPoint3(Vector3f(1.0f, 1.0f, 1.0f)) / w;
    // MultiplyPoint3 adds the translation column; the homogeneous w is divided above.
    const float r = Magnitude(corner) / cull.projectionFar;
    if (!(r > 0.0f))
        return 1.0f;
    const float j = ComputeCasterCullSphereOffset(cull.isOrthographic, cull.fieldOfView);
    // Solves for the fraction t at which the corner ray leaves a sphere centred at j on the view
    // axis with radius 1 - j: r²t² - 2jt + j² = (1 - j)². With j = 0 and r = 1.25 the result is
    // 1.25 / 1.5625 = 0.8.
    const float root = j * j + r * r * ((1.0f - j) * (1.0f - j) - j * j);
    return (j + std::sqrt(std::max(root, 0.0f))) / (r * r);
}

// Gives each caster a bit mask of the cascades it may cast into. Bits start set and are cleared by
// a failed test, so a disabled cascade, which is skipped, keeps its bit set.
void ComputeCascadeMasks(ShadowMapJobHeader& header, const Vector3f& right, const Vector3f& up)
{
    const int32_t count = header.cascadeCount;
    const bool stable = header.shadowProjection == kShadowProjectionStableFit;
    // A single cascade without stable fit has nothing to tell apart, so the entries keep the mask
    // they were built with.
    if (count == 1 && !stable)
        return;
    // One bit per cascade: four cascades give 15.
    const int32_t all = (1 << count) - 1;
    for (CasterEntry& caster : header.casters)
        caster.visibleCascades = all;
    const ShadowCasterCullContext& cull = header.cullData;
    for (int32_t s = 0; s < count; ++s)
    {
        const CascadeViewRecord& cascade = header.cascades[s];
        if (!cascade.enabled)
            continue;
        Plane planes[kMaxCasterCullPlanes];
        int32_t planeCount = 0;
        if (count > 1)
        {
            Plane camera[6];
            std::copy_n(cull.shadowFrustumPlanes, 6, camera);
            // Moves the near and far planes of a local copy to this cascade's split. The two
            // planes face opposite ways, so their distances carry opposite signs.
            camera[kShadowPlaneNear].distance = -(cull.viewPlaneDistance + cascade.splitNear);
            camera[kShadowPlaneFar].distance = cull.viewPlaneDistance + cascade.splitFar;
            // The low four bits are set for every cascade. The first also skips the near plane and
            // the last the far plane, as no neighbouring cascade lies beyond them.
            uint32_t skip = 0x0Fu;
            if (s == 0)
                skip |= 1u << kShadowPlaneNear;
            if (s == count - 1)
                skip |= 1u << kShadowPlaneFar;
            // A zero or negative plane distance would make the division meaningless, so the
            // fraction becomes 1.
            const float nearFraction = cull.projectionNear > 0.0f ? cascade.splitNear / cull.projectionNear : 1.0f;
            const float farFraction = cull.projectionFar > 0.0f ? cascade.splitFar / cull.projectionFar : 1.0f;
            planeCount = ComputeCasterCullPlanes(cull.isOrthographic, camera, cull.shadowClipToWorld, cull.position,
                                                 kLightDirectional, header.lightDirection, planes, skip, nearFraction,
                                                 farFraction);
        }
        const float sphereX = Dot(cascade.sphereCenter, right);
        const float sphereY = Dot(cascade.sphereCenter, up);
        for (CasterEntry& caster : header.casters)
        {
            bool visible = true;
            // Compares positions across the light direction only, because a caster at any depth
            // along it can still shadow the sphere. A caster with extent (1, 2, 2) has radius 3;
            // with a cascade sphere of radius 10 it stays up to 13 units away.
            if (stable)
            {
                const float dx = Dot(caster.bounds->m_Center, right) - sphereX;
                const float dy = Dot(caster.bounds->m_Center, up) - sphereY;
                const float reach = Magnitude(caster.bounds->m_Extent) + cascade.sphereRadius;
                visible = dx * dx + dy * dy <= reach * reach;
            }
            if (visible && planeCount > 0)
                visible = IntersectAABBPlaneBounds(*caster.bounds, planes, planeCount);
            if (!visible)
                caster.visibleCascades &= ~(1 << s);
        }
    }
}

// Fits one orthographic box per cascade, then computes the caster masks, then places the matrices
// in the atlas. The masks and the atlas need the finished cascade records, so those passes come
// after the loop.
void ComputeDirectionalCascades(ShadowMapJobHeader& header)
{
    const LightData& light = *header.light;
    const ShadowCasterCullContext& cull = header.cullData;
    const int32_t count = std::max(header.cascadeCount, 1);
    // Four cascades form a 2 by 2 atlas, two lie side by side, one fills the map.
    header.columns = count == 4 ? 2 : (count == 2 ? 2 : 1);
    header.rows = count == 4 ? 2 : 1;
    header.tileWidth = header.width / header.columns;
    header.tileHeight = header.height / header.rows;
    const float tileWidth = static_cast<float>(std::max(header.tileWidth, 1));
    const float tileHeight = static_cast<float>(std::max(header.tileHeight, 1));
    const bool stable = header.shadowProjection == kShadowProjectionStableFit;

    const Vector3f forward = SafeNormalize(light.worldMatrix.GetAxisZ(), Vector3f(0, 0, 1));
    Vector3f right = light.worldMatrix.GetAxisX();
    // Removes the part of the X axis that lies along forward, so scale or skew in the light's
    // matrix cannot bend the basis. Up then has unit length without normalizing.
    right = SafeNormalize(right - forward * Dot(right, forward), Vector3f(1, 0, 0));
    const Vector3f up = Cross(forward, right);

    const bool noCasters = IsEmptyBox(header.casterBoundsMin, header.casterBoundsMax);
    // The box given at launch is preferred; the caster bounds stand in when it is missing or
    // empty.
    MinMaxAABB receivers(header.casterBoundsMin, header.casterBoundsMax);
    if (header.casterBounds != nullptr && !IsEmptyBox(header.casterBounds->m_Min, header.casterBounds->m_Max))
        receivers = *header.casterBounds;

    Vector3f frustumCorners[8];
    Matrix4x4f stableInverse;
    // Stable fit takes the corners in camera space, since its sphere centre is moved to world
    // space later; the other mode takes world-space corners straight away.
    if (stable)
    {
        if (!header.stableFitProjection.InvertGeneral(stableInverse))
            stableInverse.SetIdentity();
        GetFrustumCorners(stableInverse, frustumCorners);
    }
    else
        GetFrustumCorners(cull.shadowClipToWorld, frustumCorners);

    const float nearPlane = cull.projectionNear;
    const float farPlane = cull.projectionFar;
    // The share of the near-to-far span that shadows cover. Near 1, far 1001 and a shadow distance
    // of 101 with factor 1 give 0.1. A result of zero leaves the cascades disabled below.
    const float range = farPlane > nearPlane
                            ? (cull.shadowDistance * StableFitRangeFactor(header) - nearPlane) / (farPlane - nearPlane)
                            : 0.0f;
    const Matrix4x4f bias = TextureBiasMatrix();
    dynamic_array<Vector3f> hull(kMemTempJobAlloc);

    int32_t s = 0;
    for (int32_t row = 0; row < header.rows; ++row)
        for (int32_t column = 0; column < header.columns; ++column, ++s)
        {
            CascadeViewRecord& cascade = header.cascades[s];
            // Zeroing also clears enabled, so each continue below leaves the cascade disabled.
            std::memset(&cascade, 0, sizeof(cascade));
            cascade.lightMatrix.SetIdentity();
            cascade.sphereRadius = -1e9f;
            header.cascadeCounter = s;
            if (noCasters)
            {
                // Keeps the projection well formed although this cascade is not enabled.
                cascade.projectionMatrix.SetOrtho(-1.0f, 1.0f, -1.0f, 1.0f, 0.1f, 10.0f);
                continue;
            }
            // Written as a negation so that a NaN range is rejected too.
            if (!(range > 1e-5f))
                continue;
            // Continuing the example, range 0.1 and a fraction of 0.25 place the split at 1 + 1000
            // * 0.1 * 0.25 = 26.
            cascade.splitNear = nearPlane + (farPlane - nearPlane) * range * header.splitFractions[s];
            cascade.splitFar = nearPlane + (farPlane - nearPlane) * range * header.splitFractions[s + 1];
            Vector3f slice[8];
            GetFrustumSlice(frustumCorners, slice, range * header.splitFractions[s],
                            range * header.splitFractions[s + 1]);
            if (!stable)
            {
                hull.clear();
                CalculateFrustumBoxHull(slice, forward, receivers, hull);
                // No hull points means that this slice has nothing to receive a shadow, so the
                // cascade stays disabled.
                if (hull.empty())
                    continue;
            }

            const Vector3f casterCenter = (header.casterBoundsMin + header.casterBoundsMax) * 0.5f;
            const float casterRadius = Magnitude(header.casterBoundsMax - header.casterBoundsMin) * 0.5f;
            // A temporary origin 1.2 radii behind the casters' centre, which puts their whole box
            // in front of it. It serves as reference for the extents below; the final position
            // replaces it after snapping.
            const Vector3f origin = casterCenter - forward * (casterRadius * 1.2f);
            cascade.lightMatrix.SetPositionAndBasis(origin, right, up, forward);

            // Depth covers casters and receivers together rather than the slice alone, so that
            // casters outside the slice can still throw shadows into it.
            MinMaxAABB all(header.casterBoundsMin, header.casterBoundsMax);
            all.Encapsulate(receivers.m_Min);
            all.Encapsulate(receivers.m_Max);
            Vector3f corners[8];
            GetMinMaxAABBCorners(all, corners);
            float depthMin = kInfinity;
            float depthMax = -kInfinity;
            for (const Vector3f& c : corners)
            {
                const float d = Dot(c - origin, forward);
                depthMin = std::min(depthMin, d);
                depthMax = std::max(depthMax, d);
            }
            const float depthCenter = 0.5f * (depthMin + depthMax);
            // The minimum keeps a flat scene from giving a projection with zero depth.
            const float halfDepth = std::max(0.5f * (depthMax - depthMin), 1e-4f);

            float xMin, xMax, yMin, yMax;
            if (stable)
            {
                Vector3f center;
                float radius;
                // The sphere depends on the slice's shape and not on where the camera points, so
                // the box keeps its size while the camera turns.
                CalculateSliceBoundingSphere(slice, center, radius);
                // The centre is in camera space with the view along Z, so |z| + radius is the
                // depth the sphere reaches. ComputeCascadeMasks uses this wider split, held to the
                // shadow distance.
                cascade.splitFar = std::min(cull.shadowDistance, std::fabs(center.z) + radius);
                const Vector3f world = header.stableFitCameraToWorld.MultiplyPoint3(center);
                cascade.sphereCenter = world;
                cascade.sphereRadius = radius;
                const float lx = Dot(world - origin, right);
                const float ly = Dot(world - origin, up);
                xMin = lx - radius;
                xMax = lx + radius;
                yMin = ly - radius;
                yMax = ly + radius;
            }
            else
            {
                xMin = yMin = kInfinity;
                xMax = yMax = -kInfinity;
                // A tight box round the hull gives finer texels than the sphere, but its size
                // changes with the view.
                for (const Vector3f& p : hull)
                {
                    const float lx = Dot(p - origin, right);
                    const float ly = Dot(p - origin, up);
                    xMin = std::min(xMin, lx);
                    xMax = std::max(xMax, lx);
                    yMin = std::min(yMin, ly);
                    yMax = std::max(yMax, ly);
                }
            }
            float w = std::max(xMax - xMin, 1e-4f);
            float h = std::max(yMax - yMin, 1e-4f);
            // Adds ten texels' worth of margin, about five per side, to keep neighbouring tiles
            // apart: width 100 on a 1000 texel tile becomes 101. A single cascade has no neighbour
            // and gets none.
            if (count > 1)
            {
                w += 10.0f * w / tileWidth;
                h += 10.0f * h / tileHeight;
            }
            // Taken after the margin is added, because the snapping must use the final texel size.
            cascade.texelSizeX = w / tileWidth;
            cascade.texelSizeY = h / tileHeight;

            // Snap the box centre to whole texels so that a moving camera
            // does not make the shadow edges crawl.
            const Vector3f centerLocal(0.5f * (xMin + xMax), 0.5f * (yMin + yMax), depthCenter);
            // Doubles, because far from the world origin a float remainder would be too coarse to
            // snap by.
            const double px = double(origin.x) + double(right.x) * centerLocal.x + double(up.x) * centerLocal.y +
                              double(forward.x) * centerLocal.z;
            const double py = double(origin.y) + double(right.y) * centerLocal.x + double(up.y) * centerLocal.y +
                              double(forward.y) * centerLocal.z;
            const double pz = double(origin.z) + double(right.z) * centerLocal.x + double(up.z) * centerLocal.y +
                              double(forward.z) * centerLocal.z;
            const double alongRight = px * right.x + py * right.y + pz * right.z;
            const double alongUp = px * up.x + py * up.y + pz * up.z;
            // Measures the offset from a texel grid fixed at the world origin: position 10.3 with
            // texel 0.5 leaves 0.3, so the centre moves to 10.0. The remainder keeps its sign, so
            // -10.3 moves to -10.0.
            const double snapRight = std::fmod(alongRight, double(cascade.texelSizeX));
            const double snapUp = std::fmod(alongUp, double(cascade.texelSizeY));
            // Stepping back 1.1 half depths puts the contents between 0.1 and 2.1 half depths in
            // front of the light. With a half depth of 10 they span 1 to 21, inside the near and
            // far planes of 1 and 22.
            const double back = double(halfDepth) * 1.1;
            const Vector3f snapped(float(px - right.x * snapRight - up.x * snapUp - forward.x * back),
                                   float(py - right.y * snapRight - up.y * snapUp - forward.y * back),
                                   float(pz - right.z * snapRight - up.z * snapUp - forward.z * back));
            cascade.lightMatrix.SetPositionAndBasis(snapped, right, up, forward);

            // The offset moves the near plane towards the light, and may push it below zero, which
            // an orthographic projection permits. A negative offset is ignored.
            cascade.projectionNear = 0.1f * halfDepth - std::max(header.nearPlaneOffset, 0.0f);
            cascade.projectionFar = 2.2f * halfDepth;
            cascade.projectionMatrix.SetOrtho(-0.5f * w, 0.5f * w, -0.5f * h, 0.5f * h, cascade.projectionNear,
                                              cascade.projectionFar);
            // Negates the forward axis because the view looks down -Z; lightMatrix itself keeps
            // pointing along the light.
            Matrix4x4f flipped = cascade.lightMatrix;
            flipped.Get(0, 2) = -flipped.Get(0, 2);
            flipped.Get(1, 2) = -flipped.Get(1, 2);
            flipped.Get(2, 2) = -flipped.Get(2, 2);
            if (!flipped.InvertAffine(cascade.viewMatrix))
                cascade.viewMatrix.SetIdentity();
            cascade.viewProjection = cascade.projectionMatrix * cascade.viewMatrix;
            // Covers the full [0, 1] square. The tile is applied later and only to worldToShadow,
            // so this matrix stays independent of the atlas.
            cascade.shadowMatrix = bias * cascade.viewProjection;
            cascade.enabled = true;
            header.worldToShadow[s] = cascade.shadowMatrix;
            header.splitSpheres[s] = Vector4f(cascade.sphereCenter.x, cascade.sphereCenter.y, cascade.sphereCenter.z,
                                              cascade.sphereRadius * cascade.sphereRadius);
        }
    header.cascadeCounter = s;

    ComputeCascadeMasks(header, right, up);

    // The atlas: each enabled cascade's matrix into its tile; slots no
    // cascade wrote copy the lowest enabled one.
    int32_t lowest = -1;
    bool written[kMaxShadowCascades] = {};
    s = 0;
    for (int32_t row = 0; row < header.rows; ++row)
        for (int32_t column = 0; column < header.columns; ++column, ++s)
        {
            if (header.cascades[s].enabled)
            {
                header.worldToShadow[s] =
                    TileMatrix(column, row, header.columns, header.rows) * header.cascades[s].shadowMatrix;
                written[s] = true;
                if (lowest < 0)
                    lowest = s;
            }
            else
                std::memset(&header.worldToShadow[s], 0, sizeof(Matrix4x4f));
        }
    // With two enabled cascades, slots 2 and 3 copy slot 0. If no cascade is enabled the source is
    // the last slot, which is zero, so every slot ends up zero.
    const int32_t source = lowest < 0 ? kMaxShadowCascades - 1 : lowest;
    for (int32_t i = 0; i < kMaxShadowCascades; ++i)
        if (!written[i] && i != source)
            header.worldToShadow[i] = header.worldToShadow[source];
}
} // namespace

// Reads the light values and caster bounds stored in the header, so both must be filled in before
// the call. Types other than point and directional take the spot path.
void ComputeShadowMapMatrices(ShadowMapJobHeader& header)
{
    switch (header.lightType)
    {
    case kLightPoint:
        ComputePointLightFaces(header);
        break;
    case kLightDirectional:
        ComputeDirectionalCascades(header);
        break;
    default:
        ComputeSpotLightMatrices(header);
        break;
    }
}

// The job body. It refreshes the light's values first, since the caster and matrix steps read them
// from the header and not from the light alone.
void RunShadowMapJob(ShadowMapJobHeader* header)
{
    const LightData& light = *header->light;
    header->lightPosition = light.worldMatrix.GetPosition();
    header->lightDirection = SafeNormalize(light.worldMatrix.GetAxisZ(), Vector3f(0.0f, 0.0f, 1.0f));
    // Area lights use their size as range.
    header->lightRange = light.type == kLightArea ? light.areaSize : light.range;
    header->shadowType = light.shadowType;
    header->bias = light.shadowBias;
    header->normalBias = light.shadowNormalBias;
    header->lightType = light.type;
    header->lightShadowNearPlane = light.shadowNearPlane;
    BuildShadowCasterLists(*header);
    // Without casters the matrices keep their initial values, so whoever reads the result has to
    // check the caster list first.
    if (header->casters.empty())
        return;
    ComputeShadowMapMatrices(*header);
}
