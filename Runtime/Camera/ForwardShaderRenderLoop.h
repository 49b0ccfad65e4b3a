#pragma once

// The forward render loop: draws a list of render objects with the forward
// passes of their shaders. One call chooses sub-shaders, builds per-object
// light data, makes one pass record per accepted pass, prepares shadow maps,
// sorts the records and hands them in ranges to draw jobs that the device
// runs as asynchronous commands.

#include "Runtime/Camera/ForwardLighting.h"
#include "Runtime/Camera/PerObjectPropertyCaches.h"
#include "Runtime/Camera/RenderNodeQueue.h"
#include "Runtime/Camera/RenderObject.h"
#include "Runtime/Core/Jobs/JobTypes.h"
#include "Runtime/Core/Math/Matrix4x4.h"
#include "Runtime/Core/Utilities/dynamic_array.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/Shaders/ShaderPassContext.h"

#include <cstdint>

class Camera;
class GrabMap;
class RenderLoopContext;
class RenderTexture;
class ThreadSharedObject;
struct LightmapSettingsData;
namespace Shadeform
{
class Pass;
}

// Bits of ForwardPassRecord::passFlags.
enum ForwardPassFlags : uint32_t
{
    kForwardPassIndexMask = 0xFFu,
    kForwardPassLightModeShift = 8,
    kForwardPassLightModeMask = 0xFF00u,
    kForwardPassFirst = 1u << 24,    // the first accepted pass of its object
    kForwardPassMultiple = 1u << 25, // the object has more than one accepted pass
};

// One pass of one object: the sort unit.
struct ForwardPassRecord
{
    const Shadeform::Pass* pass;
    int32_t objectIndex; // into the loop's copy of the objects
    uint32_t passFlags;

    int32_t GetPassIndex() const { return static_cast<int32_t>(passFlags & kForwardPassIndexMask); }
    int32_t GetLightMode() const
    {
        return static_cast<int32_t>((passFlags & kForwardPassLightModeMask) >> kForwardPassLightModeShift);
    }
};
static_assert(sizeof(ForwardPassRecord) == 16, "pass records are 16-byte sort units");

// Bits of ForwardLightSettings::flags.
enum ForwardLightSettingsFlags : uint8_t
{
    kForwardLightsLightmapped = 1,
    kForwardLightsVertexLit = 2,
    kForwardLightsNoAdditionalPass = 4, // the sub-shader has no "FORWARDADD" pass
    kForwardLightsNone = 8,             // the sub-shader takes no lights
};

// The fixed input of every object's light data.
struct ForwardLightSettings
{
    uint8_t flags;
    int32_t pixelLightCount; // the quality level's
    LightmapSnapshot lightmaps;
};

// A light that has, or may get, a shadow map this call.
struct ShadowedLight
{
    const ActiveLight* light;
    TextureBindingInfo shadowMap;
    // A screen-space shadow texture kept for release at the end (stereo only).
    RenderTexture* screenSpaceShadowMap;
    Matrix4x4f worldToShadow;
    Vector3f receiverMin;
    Vector3f receiverMax;
    const void* cachedShadow;    // the camera's shadow-map cache entry, or null
    ThreadSharedObject* casters; // the culled shadow casters, or null
    bool releaseScreenSpaceMap;
    // The pooled shadow map rendered for this entry, given back on release
    // unless the camera's cache took it.
    RenderTexture* shadowMapTexture;

    bool HasShadowMap() const { return shadowMap.textureID != 0; }
};

// An entry for the light with empty receiver bounds and nothing else.
ShadowedLight MakeShadowedLight(const ActiveLight* light);
// Grows the entry's receiver bounds by world bounds.
void AddReceiverBounds(ShadowedLight& entry, const AABB& bounds);

// Bits of ForwardShaderRenderLoop::loopFlags.
enum ForwardLoopFlags : uint8_t
{
    kForwardLoopDrawsShadows = 1,
    kForwardLoopDynamicBatching = 2,
    kForwardLoopSoftShadows = 8,
};

// Queue ranges of the two calls.
constexpr int32_t kForwardOpaqueLowQueue = 0;
constexpr int32_t kForwardOpaqueHighQueue = kLastOpaqueRenderQueue + 1;
constexpr int32_t kForwardTransparentLowQueue = kLastOpaqueRenderQueue + 1;
constexpr int32_t kForwardTransparentHighQueue = 5000;
// A draw job takes at least this many records.
constexpr uint32_t kForwardMinRecordsPerJob = 128;

// One loop call: what its draw jobs read. Reference-counted, temporary-job
// label; the device releases it after the jobs have run.
class ForwardShaderRenderLoop : public GfxDeviceAsyncCommand::Arg
{
public:
    // Takes a reference on the context and on the scene.
    ForwardShaderRenderLoop(RenderLoopContext& context, SharedRendererScene* scene);
    ~ForwardShaderRenderLoop() override;
    ForwardShaderRenderLoop(const ForwardShaderRenderLoop&) = delete;
    ForwardShaderRenderLoop& operator=(const ForwardShaderRenderLoop&) = delete;

    const ForwardLightBlock& GetLightBlock(int32_t objectIndex) const
    {
        return GetForwardLightBlock(lightData, static_cast<uint32_t>(lightDataOffsets[objectIndex]));
    }
    // The entry of mainShadow or additionalShadows for the light, or null.
    const ShadowedLight* FindShadowedLight(const ActiveLight* light) const;

    RenderLoopContext* context;
    const LightmapSettingsData* lightmapData; // one reference held
    const ActiveLight* mainShadowLight;       // null without a main shadow map this call
    TextureBindingInfo spotCookie;
    TextureBindingInfo attenuation;
    RenderNodeQueue nodeQueue; // handed to the camera-event command buffers
    dynamic_array<RenderObject> objects;
    dynamic_array<int32_t> lightDataOffsets;
    ForwardLightData lightData;
    dynamic_array<ForwardPassRecord> records;
    ShadowedLight mainShadow;
    RenderTexture* screenSpaceShadowTexture;
    bool releaseScreenSpaceShadowTexture;
    dynamic_array<ShadowedLight> additionalShadows;
    float shadowDistanceNear;
    float shadowDistanceFar;
    int32_t shadowProjection;
    GrabMap* grabState;
    ForwardLightSettings lightSettings;
    uint8_t loopFlags;
    // The culling output the objects' nodes and lights live in.
    SharedRendererScene* sharedScene;
};

// One draw job's record range and state. Temporary-job label.
class ForwardShaderRenderLoopScratch : public GfxDeviceAsyncCommand::ArgScratch
{
public:
    // Takes a reference on the context and copies the pass context.
    ForwardShaderRenderLoopScratch(RenderLoopContext& context, const ShaderPassContext& sharedPassContext);
    ~ForwardShaderRenderLoopScratch() override;
    ForwardShaderRenderLoopScratch(const ForwardShaderRenderLoopScratch&) = delete;
    ForwardShaderRenderLoopScratch& operator=(const ForwardShaderRenderLoopScratch&) = delete;

    // Gives back the context once the job has run.
    void ReleaseScratch() override;

    ShaderPassContext passContext;
    RenderLoopContext* context;
    uint32_t firstRecord = 0;
    uint32_t endRecord = 0;
    uint32_t extraNodeCursor = 0; // the next queue-callback node
    int32_t currentQueue = 0;     // queue-callback nodes are drawn up to this queue
    int32_t lowQueue = 0;
    int32_t highQueue = 0;
    bool lastJob = false;
};

// Draws the list. opaque selects the opaque call (sort and queue range),
// leftovers marks the objects a deferred path could not draw, clearCamera
// clears the camera target first. Main thread.
void RunForwardShaderRenderLoop(RenderLoopContext& context, dynamic_array<RenderObject>& objects,
                                CullResults& cullResults, bool opaque, bool leftovers, bool clearCamera);

// Directional shadows are possible and the camera's projection is not oblique.
bool CanUseScreenSpaceShadows(const ForwardLightingSource& lighting, const Camera* camera);
// The active tier's cascaded-shadow switch.
bool UsesCascadedShadowMaps();

bool IsForwardPassAccepted(bool softVegetation, uint32_t passRequirements, int32_t lightMode, bool lightmapped,
                           bool rgbmVertexLightmaps, bool vertexLitMode, bool hasAdditionalLights);

// What the two record orders compare: the loop's objects and the nodes they
// point at.
struct ForwardRecordOrder
{
    const RenderObject* objects;
    const RenderNodeQueue* queue;
    bool distanceBuckets; // opaque order only
};
// True when record a is drawn before record b.
bool OpaqueRecordLess(const ForwardRecordOrder& order, const ForwardPassRecord& a, const ForwardPassRecord& b);
bool TransparentRecordLess(const ForwardRecordOrder& order, const ForwardPassRecord& a, const ForwardPassRecord& b);

// Records per draw job: max(128, n / jobs + 1).
uint32_t GetForwardRecordsPerJob(uint32_t recordCount, int32_t jobCount);

// Gives each scratch the queue-callback cursor and queue at its first record,
// walking the sorted records as the draw jobs do.
void AssignExtraNodeCursors(const ForwardShaderRenderLoop& loop, ForwardShaderRenderLoopScratch* const* scratches,
                            int32_t scratchCount);

// The draw job the loop hands to the device (scratch, loop): ForwardDrawJob
// unless another is set; null sets ForwardDrawJob back.
using ForwardDrawJobFunc = void (*)(GfxDeviceAsyncCommand::ArgScratch* scratch, const GfxDeviceAsyncCommand::Arg* loop);
void SetForwardDrawJobFunction(ForwardDrawJobFunc function);
ForwardDrawJobFunc GetForwardDrawJobFunction();
