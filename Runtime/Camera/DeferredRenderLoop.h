#pragma once

// The deferred shading loop: sorts the camera's opaque objects, splits off
// the ones without a deferred pass for the forward loop, draws the rest
// into four G-buffer targets with a per-pixel stencil code, and composes
// the light buffer into the camera target.

#include "Runtime/Camera/ForwardDrawJob.h"
#include "Runtime/Camera/PerObjectPropertyCaches.h"
#include "Runtime/Camera/RenderNodeQueue.h"
#include "Runtime/Camera/RenderObject.h"
#include "Runtime/Core/Jobs/JobTypes.h"
#include "Runtime/Core/Math/Vector3.h"
#include "Runtime/Core/Math/Vector4.h"
#include "Runtime/Core/Utilities/dynamic_array.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/Serialization/InstanceID.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/ShaderPassContext.h"

#include <cstdint>

class BatchRenderer;
class Camera;
class GfxDevice;
struct Matrix4x4f;
class Material;
class RenderLoopContext;
class RenderTexture;
class Texture;
struct CullResults;
struct DeferredLoopOutput;
struct GraphicsCaps;
struct LightmapSettingsData;
struct RenderNode;
struct SHConstantState;
struct SharedRendererScene;

// Bits of the per-pixel stencil code the deferred passes share.
enum DeferredStencilBits : uint32_t
{
    kDeferredStencilNonBackground = 0x80,
    kDeferredStencilNoBakedLighting = 0x40,
    kDeferredStencilBeyondShadowDistance = 0x20,
    kDeferredStencilVolumeMark = 0x10,
    kDeferredStencilLayerMask = 0x0F,
};

// Render-texture formats the deferred targets use.
enum DeferredTargetFormat : int32_t
{
    kDeferredFormatARGB32 = 0,
    kDeferredFormatARGBHalf = 2,
    kDeferredFormatARGB2101010 = 8,
};

// The node transform-type bit of a mirrored world matrix.
constexpr uint32_t kDeferredMirroredTransform = 1u << 2;

// Built-in render-texture slots of the textures the deferred loops make.
constexpr int32_t kBuiltinRenderTextureDepthNormalsSlot = 4;
constexpr int32_t kBuiltinRenderTextureDeferredDepthSlot = 5;
constexpr int32_t kBuiltinRenderTextureGBuffer0 = 10; // then 11-13
// The camera's depth texture mode bits.
constexpr int32_t kDeferredDepthMode = 1;
constexpr int32_t kDeferredDepthNormalsMode = 2;
// Hide flags of the process-wide materials the loops make.
constexpr int32_t kDeferredMaterialHideFlags = 61;

// Bits of DeferredRenderLoop::recordFlags.
enum DeferredRecordFlags : uint8_t
{
    kDeferredRecordInShadowDistance = 1,
    kDeferredRecordForward = 2, // handed to the leftovers; the G-buffer skips it
};

// Bits of DeferredRenderLoop::loopFlags.
enum DeferredLoopFlags : uint8_t
{
    kDeferredLoopReflections = 1,
    kDeferredLoopDynamicBatching = 2,
};

// Gives up to four light-excluded layers a stencil bit each.
struct LayerStencilBits
{
    uint32_t mask = 0;
    int32_t bits[32];
    int32_t count = 0;
};

// The lowest excluded layer gets bit 3, the next 2, then 1 and 0; further
// excluded layers are counted but get no bit.
void BuildLayerStencilBits(LayerStencilBits& table, uint32_t mask);
// The layers that at least one registered light leaves out (a culling mask
// of 0 counts as all layers); 0 without lights.
uint32_t GetLayersExcludedByLights();
// The stencil bits of the layers a light with this culling mask excludes.
uint32_t ComputeLightStencilMask(uint32_t cullingMask, const LayerStencilBits& table);

// The G-buffer code of one object, before the applied pass adds its own bits.
uint32_t ComputeGBufferStencilRef(const RenderNode& node, uint8_t recordFlags, const LayerStencilBits& table,
                                  const LightmapSnapshot& snapshot);

// What the draw order compares: the nodes the records point at.
struct DeferredRecordOrder
{
    const RenderNodeQueue* queue;
    bool frontToBack; // false on GPUs with hidden-surface removal
};
// True when record a is drawn before record b.
bool CompareDeferredRecords(const DeferredRecordOrder& order, const RenderObject& a, const RenderObject& b);

// Render-texture format of G-buffer target 0-3 (targets 2 and 3 prefer 10-bit).
int32_t GetGBufferFormat(int32_t target, const GraphicsCaps& caps);

// One deferred loop call; the device releases it after the render thread
// has replayed the commands that use it. Temporary-job label.
class DeferredRenderLoop : public GfxDeviceAsyncCommand::Arg
{
public:
    // Takes a reference on the context.
    explicit DeferredRenderLoop(RenderLoopContext& context);
    ~DeferredRenderLoop() override;
    DeferredRenderLoop(const DeferredRenderLoop&) = delete;
    DeferredRenderLoop& operator=(const DeferredRenderLoop&) = delete;

    // Grows the receiver bounds by a node's world bounds.
    void AddReceiverBounds(const AABB& bounds);
    bool ReceiverBoundsGrown() const;

    RenderLoopContext* context;
    const LightmapSettingsData* lightmapData = nullptr; // one reference held
    dynamic_array<RenderObject> records;
    dynamic_array<uint8_t> recordFlags;
    Vector3f receiverMin;
    Vector3f receiverMax;
    uint8_t forwardReceiversPresent = 0;
    dynamic_array<RenderObject>* leftovers = nullptr;
    RenderNodeQueue nodeQueue; // handed to the camera-event command buffers
    LayerStencilBits layerStencilBits;
    Vector4f lightmapDecode;
    Vector4f dynamicLightmapDecode;
    LightmapSnapshot lightmapSnapshot;
    uint8_t loopFlags = 0;
    float shadowDistance = 0.0f;
    // The camera render's probe data; one reference held.
    SharedRendererScene* sharedScene = nullptr;
    // Textures made here that no render-loop slot holds, given back at the end.
    dynamic_array<RenderTexture*> unheldTextures;
};

// The state of one job over a range of the sorted records.
class DeferredRenderLoopScratch : public GfxDeviceAsyncCommand::ArgScratch
{
public:
    // Takes a reference on the context and copies the pass context.
    DeferredRenderLoopScratch(RenderLoopContext& context, const ShaderPassContext& sharedPassContext);
    ~DeferredRenderLoopScratch() override;
    DeferredRenderLoopScratch(const DeferredRenderLoopScratch&) = delete;
    DeferredRenderLoopScratch& operator=(const DeferredRenderLoopScratch&) = delete;

    // Gives back the context once the job has run.
    void ReleaseScratch() override;

    ShaderPassContext passContext;
    RenderLoopContext* renderLoopContext;
    DeviceStencilState* gbufferStencilState = nullptr;
    uint8_t mainLightMixed = 0;
    int32_t firstRecord = 0;
    int32_t endRecord = 0;
};

// The deferred sub-shader of a record: its chosen one, else the shader's
// one for the deferred path; -1 for none.
int32_t GetDeferredSubShaderIndex(const RenderObject& record);

// Decides per record whether the G-buffer or the forward loop draws it and
// gathers the shadow receivers' bounds. Runs as the split job.
void SplitDeferredObjects(DeferredRenderLoop& loop, const DeferredRenderLoopScratch& scratch);

// The stencil state of the geometry passes: writes the reference into every
// bit but the volume mark, on both faces.
DeviceStencilState* CreateGBufferStencilState(GfxDevice& device);
// Sends the node's probe lighting, or the scene's ambient probe.
void UpdateObjectSH(SHConstantState& state, const LightmapSnapshot& snapshot, const RenderNode& node, bool usesProbes);

// The values the geometry passes compare between consecutive draws; a pass
// is applied again only when one of them differs.
struct DeferredDrawState
{
    ForwardStateKey key;
    const Shadeform::Pass* pass = nullptr;
    uint32_t stencilRef = 0;
    uint32_t propertiesHash = 0;
    bool valid = false;

    bool Matches(const DeferredDrawState& other) const;
    // Flushes, then sets the LOD-fade keywords and the world-transform sign.
    void Begin(BatchRenderer& batch, GfxDevice& device, ShaderPassContext& passContext) const;
};

// The G-buffer's state key of a record (no light block).
void MakeRenderStateKey(ForwardStateKey& key, const RenderNode& node, const RenderObject& record);

// Fills the G-buffer targets (count 4; in HDR target 3 is the camera
// target) and draws the G-buffer records after the split fence.
void RenderGBuffer(DeferredRenderLoop& loop, RenderTexture* cameraTarget, RenderTexture* gbuffer[4], bool hdr,
                   JobFence& splitFence, DeferredRenderLoopScratch& splitScratch, int32_t& count);
// The device's job for the G-buffer scratch: draws its range.
void RenderGBufferJob(GfxDeviceAsyncCommand::ArgScratch* scratch, const GfxDeviceAsyncCommand::Arg* loop);

// Runs the camera's command buffers of one camera event (none without a camera).
void RunDeferredCameraEvent(Camera* camera, int32_t event, RenderNodeQueue& queue);

// A shader property name, looked up per use: the name registry may be
// rebuilt between renders.
FastPropertyName DeferredPropertyName(const char* name);

// Built-in shader values ("kavel_WorldToLight", "kavel_Ambient" and the
// other names of the fixed built-in tables) are read from the device's
// built-in store, never from a property sheet: the deferred passes set them
// there. Names outside the tables are ignored.
void SetDeferredBuiltinVector(GfxDevice& device, const char* name, const Vector4f& value);
void SetDeferredBuiltinMatrix(GfxDevice& device, const char* name, const Matrix4x4f& value);
void SetDeferredBuiltinTexture(GfxDevice& device, const char* name, TextureID texture, int32_t dimension);

// Registers a texture made for this camera render in the render loop's
// built-in slot, or keeps it for the loop to give back without a render loop.
void HoldLoopTexture(DeferredRenderLoop& loop, int32_t slot, RenderTexture* texture);
// Gives the textures no render-loop slot took back to the pool.
void ReleaseUnheldLoopTextures(DeferredRenderLoop& loop);

// The depth textures of the deferred loops. The device can sample depth
// textures: the depth render-texture format is supported.
bool DeviceSamplesDepthTextures();
// Writes the depth of the forward objects (all of them when the camera asks
// for depth, else the shadow receivers with a shadow caster) into the
// camera's depth, G-buffer 0 standing in as the colour target.
void RenderForwardObjectsDepth(RenderLoopContext& context, RenderTexture* cameraTarget,
                               const dynamic_array<RenderObject>* leftovers, RenderTexture* gbuffer0);
// The forward objects' depth goes in ahead of the lighting: the device
// samples depth textures, and the camera asks for depth or the main light
// is a directional light with shadows.
bool DeferredLoopWantsForwardDepth(const Camera* camera, const CullResults& cullResults);
// "Deferred Depth" resolved from the depth buffer, on GLES 3 and GL core
// only; the outputs stay as they are elsewhere or without a texture.
void ResolveDeferredDepth(GfxDevice& device, DeferredRenderLoop& loop, int32_t depthFormat, RenderTexture*& depthTarget,
                          TextureID& depthTextureID, bool& resolved);
// The camera's depth-normals texture from the combine shader; null without
// the shader or a texture.
RenderTexture* CombineDepthNormals(DeferredRenderLoop& loop);

// The loop the dispatcher runs for rendering path 3.
void DoDeferredShadingLoop(RenderLoopContext& context, dynamic_array<RenderObject>& opaque, CullResults& cullResults,
                           DeferredLoopOutput& output);

// The process-wide material of a built-in shader of the graphics settings,
// kept by id in slot and made on first use; null while the settings name no
// shader or the shader has fewer passes.
Material* GetBuiltinShaderMaterial(int32_t type, int32_t minimumPasses, InstanceID& slot);
// The process-wide deferred shading material (built-in shader 0, at least
// two passes), made on first use; null when the settings give none.
Material* GetDeferredShadingMaterial();

// How a reflection probe's texture is chosen.
enum ReflectionProbeMode : int32_t
{
    kReflectionProbeBaked = 0,
    kReflectionProbeRealtime = 1,
    kReflectionProbeCustom = 2,
};

// One enabled reflection probe as the reflection pass draws it.
struct DeferredReflectionProbe
{
    uint16_t importance = 1;
    Vector3f boxCenter;  // world position plus the box offset
    Vector3f boxExtents; // half the absolute box size
    float blendDistance = 0.0f;
    bool boxProjection = false;
    TextureID texture = 0;
    Vector4f hdrDecode;
    Vector3f position;
};

// True when probe a is drawn before b: lower importance first, then the
// larger box, so that smaller boxes blend on top.
bool CompareReflectionProbes(const DeferredReflectionProbe& a, const DeferredReflectionProbe& b);
// ARGBHalf for HDR where supported, else 10-bit where supported, else ARGB32.
int32_t GetReflectionsBufferFormat(bool hdr, const GraphicsCaps& caps);
// The texture of a probe's mode; an unknown mode is logged and gives none.
TextureID ChooseReflectionProbeTexture(int32_t mode, TextureID baked, TextureID realtime, TextureID custom);
// The deferred reflections material (built-in shader 1, one pass at least).
Material* GetDeferredReflectionsMaterial();
// The settings switch reflections on and name a usable shader.
bool DeferredReflectionsEnabled();
// Draws the reflections buffer; null when the pool gives none (warned).
void RenderDeferredReflections(DeferredRenderLoop& loop, RenderTexture* cameraTarget, bool hdr,
                               RenderTexture*& reflections);
// Adds the buffer into the light buffer: multiplied in LDR, added in HDR;
// nothing when the reflections shader has a single pass.
void CombineDeferredReflections(DeferredRenderLoop& loop, RenderTexture* reflections, RenderTexture* lightBuffer,
                                bool hdr);

// What the deferred loop reads of the lighting system besides the forward
// source's lightmap data. The base has no shadows, a black ambient, no
// default reflection and no probes.
class DeferredLightingSource
{
public:
    virtual ~DeferredLightingSource() = default;
    // Sets "kavel_ShadowFadeCenterAndType" and returns the fade parameters
    // for a shadow strength of 1.
    virtual Vector4f SetupShadowFade(const Camera& camera, ShaderPassContext& passContext) const;
    // The render settings' ambient colour, as stored (gamma).
    virtual Vector4f GetAmbientColor() const { return Vector4f(0, 0, 0, 0); }
    // The scene's default reflection cube and its decode values; 0 for none.
    virtual TextureID GetDefaultReflection(Vector4f& /*hdrDecode*/) const { return TextureID(); }
    // The render settings' spot cookie, used by lights without a cookie.
    virtual Texture* GetSpotCookie() const { return nullptr; }
    // The reflection probe manager's enabled probes.
    virtual void GetReflectionProbes(dynamic_array<DeferredReflectionProbe>& /*out*/) const {}
};
// Sets "kavel_ShadowFadeCenterAndType" and "kavel_Ambient" (linear in linear
// colour space); returns the shadow fade values.
Vector4f SetupDeferredFadeAndAmbient(const Camera* camera, ShaderPassContext& passContext);
// The installed source, or the base one.
void SetDeferredLightingSource(const DeferredLightingSource* source);
const DeferredLightingSource& GetDeferredLightingSource();
