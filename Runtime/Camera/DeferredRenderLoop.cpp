/*
 * Draws a camera's opaque objects with deferred shading: a sorted copy of the render records fills
 * a four-target G-buffer, then reflections and lights go into a light buffer that ends up in the
 * camera target. DoDeferredShadingLoop drives the frame, and DeferredRenderLoop carries the state
 * its steps share. Sorting and splitting run as chained jobs while the main thread prepares
 * lighting and stencil data, so the split must be synced before its flags, leftovers or receiver
 * bounds are read. Records the deferred path cannot take go to the leftovers for forward drawing,
 * and without a complete G-buffer all of them do. Stencil bits written per object tell the later
 * passes about layers, baked lighting and shadow distance.
 */
#include "Runtime/Camera/DeferredRenderLoop.h"

#include "Runtime/Camera/DeferredLights.h"

#include "Runtime/Assets/BuildSettings.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/CameraRenderSetup.h"
#include "Runtime/Camera/ForwardDrawJob.h"
#include "Runtime/Camera/ForwardLighting.h"
#include "Runtime/Camera/GraphicsSettings.h"
#include "Runtime/Camera/ImageFilters.h"
#include "Runtime/Camera/LightCulling.h"
#include "Runtime/Camera/ParallelSort.h"
#include "Runtime/Camera/PerObjectRenderState.h"
#include "Runtime/Camera/RenderLoop.h"
#include "Runtime/Camera/RenderLoopContext.h"
#include "Runtime/Core/Jobs/JobSystem.h"
#include "Runtime/Core/Math/Color.h"
#include "Runtime/Core/Memory/MemoryMacros.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/Objects/QualitySettings.h"
#include "Runtime/Player/PlayerSettings.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/GraphicsCaps.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/RuntimeShader.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderTags.h"
#include "Runtime/Textures/Texture/BuiltinTextures.h"
#include "Runtime/Textures/Texture/RenderTexture.h"
#include "Runtime/Textures/Texture/TemporaryRenderTexturePool.h"
#include "Runtime/Textures/Texture/Texture2D.h"

#include <cmath>
#include <cstring>
#include <limits>

namespace
{
// Fallback source, so GetDeferredLightingSource can return a reference even when no source has
// been set.
const DeferredLightingSource g_NoDeferredLighting;
const DeferredLightingSource* g_DeferredLighting = nullptr;
InstanceID g_DeferredShadingMaterial = 0;

constexpr int32_t kCameraEventBeforeFinalPass = 8;
constexpr int32_t kCameraEventAfterFinalPass = 9;
// Lightmap indices at or above this mean "not lightmapped".
constexpr uint16_t kDeferredFirstNonLightmapIndex = 0xFFFE;
constexpr float kDeferredReceiverMargin = 0.01f;
constexpr int32_t kDeferredLinearColorSpace = 1;

// Packs both indices into one sort key, with the dynamic index in the high half. Index 2 with
// dynamic index 1 gives 0x10002, so records group by dynamic lightmap first and then by baked
// lightmap.
uint32_t DeferredLightmapIndexPair(const RenderNode& node)
{
    return static_cast<uint32_t>(node.lightmapIndex) | (static_cast<uint32_t>(node.dynamicLightmapIndex) << 16);
}

// Compares instead of subtracting, because a difference could overflow or, for unsigned keys, wrap
// around and give the wrong sign.
template <class T> int32_t DeferredCompareField(T a, T b)
{
    return a < b ? -1 : (b < a ? 1 : 0);
}

// A valid lightmap index settles it at once. Otherwise the node counts as baked only if it uses
// light probes, which depends on what the snapshot recorded for this frame.
bool HasBakedLighting(const RenderNode& node, const LightmapSnapshot& snapshot)
{
    return node.lightmapIndex < kDeferredFirstNonLightmapIndex ||
           UsesLightProbes(node, (snapshot.flags & kSnapshotHasLightProbes) != 0,
                           (snapshot.flags & kSnapshotSecondProbeCondition) != 0);
}

// Passed to the job by address and owns nothing, so it and both objects it points to must outlive
// the job.
struct SplitJobData
{
    DeferredRenderLoop* loop;
    const DeferredRenderLoopScratch* scratch;
};

void SplitDeferredObjectsJob(void* userData)
{
    const SplitJobData& data = *static_cast<const SplitJobData*>(userData);
    SplitDeferredObjects(*data.loop, *data.scratch);
}

bool MainLightIsMixed(const CullResults& cullResults)
{
    const ActiveLights& lights = cullResults.activeLights;
    // With hasMainLight set, the main light is entry 0 of the list. An empty list or a null entry
    // counts as not mixed.
    if (!lights.hasMainLight || lights.lights.size() == 0 || lights.lights[0].light == nullptr)
        return false;
    const LightData& main = *lights.lights[0].light;
    return main.type != kLightArea && main.lightmappingMode == 1;
}

// The G-buffer targets the pool could not give: the frame is drawn forward.
void HandAllRecordsToForward(DeferredRenderLoop& loop)
{
    // Assigning replaces what the split has already appended, so a record it had sent to forward
    // does not end up in the list twice.
    loop.leftovers->assign(loop.records.begin(), loop.records.end());
}

// Composes the light buffer into the camera target when the target did not serve as the light
// buffer itself. The previous wireframe state is put back at the end, while the winding stays
// non-inverted.
void RenderDeferredFinalPass(DeferredRenderLoop& loop, Material& material, RenderTexture* lightBuffer,
                             ShaderPassContext& passContext)
{
    Camera* camera = loop.context->m_Camera;
    GfxDevice* device = GetGfxDevice();
    RenderTexture* target = camera != nullptr ? camera->GetCurrentTargetTexture() : nullptr;
    bool wireframe = false;
    if (device != nullptr)
    {
        device->SetInvertWinding(false);
        wireframe = device->GetWireframe();
        // In wireframe mode the full-screen blit would draw only the edges of its geometry and
        // leave the image unfilled.
        device->SetWireframe(false);
    }
    RenderTexture::SetActive(target, 0, -1);
    passContext.m_Properties.SetFloat(DeferredPropertyName("_StencilNonBackground"), 0,
                                      float(kDeferredStencilNonBackground));
    // Clear acts on the active target, so this has to come after SetActive and before the blit.
    if (camera != nullptr)
        camera->Clear(true);
    const FastPropertyName lightBufferName = DeferredPropertyName("_LightBuffer");
    if (lightBuffer != nullptr)
        passContext.m_Properties.SetTexture(lightBufferName, lightBuffer);
    else
        passContext.m_Properties.SetTextureWithScaleOffset(lightBufferName, GetWhiteTexture(), Vector2f(1, 1),
                                                           Vector2f(0, 0));
    RunDeferredCameraEvent(camera, kCameraEventBeforeFinalPass, loop.nodeQueue);
    // Uses pass 1 of the material, which is why GetDeferredShadingMaterial asks for at least two
    // passes.
    ImageFilters::Blit(passContext, nullptr, target, &material, 1, false, -1, Vector2f(1, 1), Vector2f(0, 0));
    RunDeferredCameraEvent(camera, kCameraEventAfterFinalPass, loop.nodeQueue);
    if (device != nullptr)
        device->SetWireframe(wireframe);
}

void SetGBufferGlobals(ShaderPassContext& passContext, RenderTexture* const gbuffer[4])
{
    static const char* const kNames[4] = {"_CameraGBufferTexture0", "_CameraGBufferTexture1", "_CameraGBufferTexture2",
                                          "_CameraGBufferTexture3"};
    for (int32_t i = 0; i < 4; ++i)
        passContext.m_Properties.SetTexture(DeferredPropertyName(kNames[i]), gbuffer[i]);
}
} // namespace

// Does nothing without a camera or an installed hook, so callers need no checks of their own.
void RunDeferredCameraEvent(Camera* camera, int32_t event, RenderNodeQueue& queue)
{
    const CameraRenderSetupHooks& hooks = GetCameraRenderSetupHooks();
    if (camera != nullptr && hooks.runCameraEvent != nullptr)
        hooks.runCameraEvent(*camera, event, queue);
}

// Gives the first four layers in the mask a stencil bit each, from bit 3 down to bit 0. With
// layers 5 and 9 in the mask, layer 5 gets bit 3 and layer 9 gets bit 2. The other layers keep -1,
// which means no bit.
void BuildLayerStencilBits(LayerStencilBits& table, uint32_t mask)
{
    table.mask = mask;
    table.count = 0;
    for (int32_t& bit : table.bits)
        bit = -1;
    for (int32_t layer = 0; layer < 32; ++layer)
    {
        if ((mask & (1u << layer)) == 0)
            continue;
        if (table.count < 4)
            table.bits[layer] = 3 - table.count;
        // Counts layers beyond the fourth too, so a count above 4 shows that some layers in the
        // mask have no bit.
        ++table.count;
    }
}

// Collects the layers that at least one light leaves out, by intersecting the culling masks and
// inverting the result. Only these layers need a stencil bit, since each light reaches the rest.
uint32_t GetLayersExcludedByLights()
{
    const LightManager* manager = GetLightManager();
    if (manager == nullptr || manager->First() == nullptr)
        return 0;
    uint32_t included = 0xFFFFFFFFu;
    for (const LightListNode* node = manager->First(); node != nullptr; node = manager->Next(*node))
    {
        const LightData* data = node->GetData();
        const uint32_t mask = data != nullptr ? data->cullingMask : 0xFFFFFFFFu;
        // A zero mask would empty the intersection and report all 32 layers as excluded, using up
        // the four stencil bits on layers no other light cares about. It is therefore treated like
        // a full mask.
        included &= mask == 0 ? 0xFFFFFFFFu : mask;
    }
    return ~included;
}

// Turns a light's excluded layers into the stencil bits that mark them. If layer 5 has bit 3 and
// layer 9 has bit 2, a light that leaves out only layer 9 gets 1 << 2, or 4. Layers without a bit
// add nothing.
uint32_t ComputeLightStencilMask(uint32_t cullingMask, const LayerStencilBits& table)
{
    if (cullingMask == 0xFFFFFFFFu)
        return 0;
    uint32_t result = 0;
    for (int32_t layer = 0; layer < 32; ++layer)
        if ((cullingMask & (1u << layer)) == 0 && table.bits[layer] >= 0)
            result |= 1u << table.bits[layer];
    return result;
}

// Builds the stencil value for one object in the G-buffer. The layer bit comes from the same table
// ComputeLightStencilMask reads, so the table must not change between drawing the objects and
// drawing the lights.
uint32_t ComputeGBufferStencilRef(const RenderNode& node, uint8_t recordFlags, const LayerStencilBits& table,
                                  const LightmapSnapshot& snapshot)
{
    uint32_t ref = kDeferredStencilNonBackground;
    if (!HasBakedLighting(node, snapshot))
        ref |= kDeferredStencilNoBakedLighting;
    if ((recordFlags & kDeferredRecordInShadowDistance) == 0)
        ref |= kDeferredStencilBeyondShadowDistance;
    // Masking with 31 keeps the index inside the 32-entry table whatever value the node holds.
    const int32_t bit = table.bits[static_cast<uint32_t>(node.layer) & 31u];
    if (bit >= 0)
        ref |= 1u << bit;
    return ref;
}

// Strict ordering for the parallel sort: it returns true only when a comes before b, so equal
// records give false both ways. Sorting key and queue come first, and the later fields mainly keep
// records with the same lightmaps, batch, material and mesh next to each other.
bool CompareDeferredRecords(const DeferredRecordOrder& order, const RenderObject& a, const RenderObject& b)
{
    const RenderNode& na = order.queue->GetNode(a.nodeIndex);
    const RenderNode& nb = order.queue->GetNode(b.nodeIndex);
    int32_t c = DeferredCompareField(na.sortingKey, nb.sortingKey);
    if (c == 0)
        c = DeferredCompareField(a.queue, b.queue);
    if (c == 0 && order.frontToBack)
    {
        uint32_t da, db;
        std::memcpy(&da, &a.sortDistance, sizeof da);
        std::memcpy(&db, &b.sortDistance, sizeof db);
        // Keeps only the sign and the top seven exponent bits, so each bucket covers a factor of
        // four: magnitudes from 2 up to just under 8 share one. The coarse step leaves room for
        // the batching keys below to group records at similar distances. For negative values, -1.0
        // gives 0xBF and -4.0 gives 0xC0, so -1.0 goes first.
        c = DeferredCompareField(da >> 24, db >> 24);
    }
    if (c == 0)
        c = DeferredCompareField(DeferredLightmapIndexPair(na), DeferredLightmapIndexPair(nb));
    if (c == 0)
        c = DeferredCompareField(nb.staticBatchID, na.staticBatchID);
    if (c == 0)
        c = DeferredCompareField(a.materialID, b.materialID);
    if (c == 0)
        c = DeferredCompareField(b.meshSubsetKey, a.meshSubsetKey);
    if (c == 0)
        c = DeferredCompareField(b.sortDistance, a.sortDistance);
    return c < 0;
}

// Targets 0 and 1 are ARGB32 on any device. Targets 2 and 3 use the 10-bit format where it is
// supported and fall back to ARGB32 otherwise.
int32_t GetGBufferFormat(int32_t target, const GraphicsCaps& caps)
{
    if (target >= 2 && caps.renderTextureFormatSupported[kDeferredFormatARGB2101010])
        return kDeferredFormatARGB2101010;
    return kDeferredFormatARGB32;
}

DeferredRenderLoop::DeferredRenderLoop(RenderLoopContext& loopContext)
    : context(&loopContext), records(kMemTempJobAlloc), recordFlags(kMemTempJobAlloc), nodeQueue(kMemTempJobAlloc),
      lightmapDecode(0, 0, 0, 0), dynamicLightmapDecode(0, 0, 0, 0), lightmapSnapshot(),
      unheldTextures(kMemTempJobAlloc)
{
    // The box starts inside out, so the first bounds added replace both corners through min and
    // max. ReceiverBoundsGrown relies on these exact infinities to recognise a box nothing was
    // added to.
    const float inf = std::numeric_limits<float>::infinity();
    receiverMin = Vector3f(inf, inf, inf);
    receiverMax = Vector3f(-inf, -inf, -inf);
    BuildLayerStencilBits(layerStencilBits, 0);
    // Paired with the release in the destructor, so the context lives at least as long as the
    // loop, even when the device releases the loop later.
    loopContext.AddRef();
}

DeferredRenderLoop::~DeferredRenderLoop()
{
    if (lightmapData != nullptr)
        GetForwardLightingSource().ReleaseLightmapData(lightmapData);
    if (sharedScene != nullptr)
        sharedScene->ReleaseWithLabel(kMemTempJobAlloc);
    context->ReleaseWithLabel(kMemTempJobAlloc);
}

// Widens the box axis by axis. Center 5 with extent 2 gives 3 to 7, and adding center 0 with
// extent 1 then gives -1 to 7.
void DeferredRenderLoop::AddReceiverBounds(const AABB& bounds)
{
    const Vector3f low = bounds.m_Center - bounds.m_Extent;
    const Vector3f high = bounds.m_Center + bounds.m_Extent;
    for (int axis = 0; axis < 3; ++axis)
    {
        receiverMin[axis] = std::min(receiverMin[axis], low[axis]);
        receiverMax[axis] = std::max(receiverMax[axis], high[axis]);
    }
}

bool DeferredRenderLoop::ReceiverBoundsGrown() const
{
    const float inf = std::numeric_limits<float>::infinity();
    for (int axis = 0; axis < 3; ++axis)
        if (receiverMin[axis] != inf || receiverMax[axis] != -inf)
            return true;
    return false;
}

DeferredRenderLoopScratch::DeferredRenderLoopScratch(RenderLoopContext& loopContext,
                                                     const ShaderPassContext& sharedPassContext)
    : passContext(kMemTempJobAlloc), renderLoopContext(&loopContext)
{
    passContext.CopyFrom(sharedPassContext);
    loopContext.AddRef();
}

// The reference may already have been dropped by ReleaseScratch, hence the null test.
DeferredRenderLoopScratch::~DeferredRenderLoopScratch()
{
    if (renderLoopContext != nullptr)
        renderLoopContext->ReleaseWithLabel(kMemTempJobAlloc);
}

void DeferredRenderLoopScratch::ReleaseScratch()
{
    if (renderLoopContext != nullptr)
    {
        renderLoopContext->ReleaseWithLabel(kMemTempJobAlloc);
        // Cleared so the destructor does not release the same reference a second time.
        renderLoopContext = nullptr;
    }
    ArgScratch::ReleaseScratch();
}

FastPropertyName DeferredPropertyName(const char* name)
{
    FastPropertyName property;
    property.Init(name);
    return property;
}

// Writes straight into the device's table of built-in values. A name the lookup does not know
// leaves the table untouched.
void SetDeferredBuiltinVector(GfxDevice& device, const char* name, const Vector4f& value)
{
    int32_t index = -1;
    if (GetBuiltinVectorIndex(name, index))
        device.GetBuiltinValues().vectors[index] = value;
}

void SetDeferredBuiltinMatrix(GfxDevice& device, const char* name, const Matrix4x4f& value)
{
    int32_t index = -1;
    if (GetBuiltinMatrixIndex(name, index))
        device.GetBuiltinValues().matrices[index] = value;
}

void SetDeferredBuiltinTexture(GfxDevice& device, const char* name, TextureID texture, int32_t dimension)
{
    int32_t index = -1;
    if (!GetBuiltinTextureIndex(name, index))
        return;
    BuiltinTextureEntry& entry = device.GetBuiltinValues().textures[index];
    entry.textureID = texture;
    entry.dimension = dimension;
}

// A texture goes to the render loop's slot if there is a render loop. Otherwise it is collected
// here until ReleaseUnheldLoopTextures returns it to the pool.
void HoldLoopTexture(DeferredRenderLoop& loop, int32_t slot, RenderTexture* texture)
{
    if (loop.context->m_RenderLoop != nullptr)
        loop.context->m_RenderLoop->SetTemporary(slot, texture);
    else
        loop.unheldTextures.push_back(texture);
}

void ReleaseUnheldLoopTextures(DeferredRenderLoop& loop)
{
    if (TemporaryRenderTexturePool* pool = GetTemporaryRenderTexturePool())
        for (RenderTexture* texture : loop.unheldTextures)
            pool->Release(texture);
    // Emptying the list keeps a second call from releasing the same textures again.
    loop.unheldTextures.clear();
}

// An index already chosen for the record wins. Otherwise the shader's own deferred subshader is
// used, and -1 means the object has no deferred pass to draw with.
int32_t GetDeferredSubShaderIndex(const RenderObject& record)
{
    if (record.subShaderIndex != -1)
        return record.subShaderIndex;
    const Shadeform::RuntimeShader* runtime = record.shader != nullptr ? record.shader->GetRuntimeShader() : nullptr;
    if (runtime == nullptr)
        return -1;
    return runtime->m_RenderPathSubShaders[kRenderPathDeferred];
}

// Decides for each sorted record whether it is drawn deferred or forward, and gathers the bounds
// of shadow receivers on the way. Flags are stored by record index, so the sort must be finished
// first and the records must not move afterwards. Leftovers are appended in sorted order.
void SplitDeferredObjects(DeferredRenderLoop& loop, const DeferredRenderLoopScratch& scratch)
{
    dynamic_array<RenderObject>& leftovers = *loop.leftovers;
    const size_t count = loop.records.size();
    leftovers.reserve(leftovers.size() + count);
    loop.forwardReceiversPresent = 0;
    loop.recordFlags.resize_initialized(count, 0);
    const RenderNodeQueue& queue = *loop.context->m_RenderNodeQueue;
    const Matrix4x4f& worldToCamera = loop.context->m_WorldToCameraMatrix;
    const float shadowDistance = loop.shadowDistance;

    for (size_t i = 0; i < count; ++i)
    {
        const RenderObject& record = loop.records[i];
        const RenderNode& node = queue.GetNode(record.nodeIndex);
        const int32_t subShader = GetDeferredSubShaderIndex(record);
        const bool receives = (node.flags & kReceiveShadowsFlag) != 0;

        const Vector3f& e = node.worldAABB.m_Extent;
        // Half the length of the world box along the camera's depth axis, found by weighting the
        // extents with the absolute values of the view matrix's third row. If the camera looks
        // straight along world z, this is just e.z.
        const float reach = std::fabs(worldToCamera.Get(2, 0)) * e.x + std::fabs(worldToCamera.Get(2, 1)) * e.y +
                            std::fabs(worldToCamera.Get(2, 2)) * e.z;
        // An object is beyond only when its nearest point is too. At shadow distance 100 and depth
        // 105, a reach of 10 puts the near side at 95 and the object stays inside, while a reach
        // of 3 puts it at 102 and beyond.
        const bool beyond = record.cameraDepth > shadowDistance && record.cameraDepth - reach > shadowDistance;
        bool grew = false;
        if (!beyond)
        {
            loop.recordFlags[i] |= kDeferredRecordInShadowDistance;
            if (receives)
            {
                // Both deferred and forward receivers widen the box, because it is used to pick
                // lights and shadow casters for the whole frame.
                loop.AddReceiverBounds(node.worldAABB);
                grew = true;
            }
        }

        if (subShader == -1)
        {
            if (grew)
                loop.forwardReceiversPresent = 1;
            leftovers.push_back(record);
            continue;
        }
        // Under a mixed main light, objects with baked lighting are drawn forward even though
        // their shader has a deferred subshader.
        if (scratch.mainLightMixed != 0 && HasBakedLighting(node, loop.lightmapSnapshot))
        {
            leftovers.push_back(record);
            // GetDeferredSubShaderIndex still reports a valid subshader for this record, so the
            // flag is the only mark that it belongs to forward. Records with index -1 need no
            // flag.
            loop.recordFlags[i] |= kDeferredRecordForward;
            if (grew)
                loop.forwardReceiversPresent = 1;
        }
    }
}

// Returns a material for a built-in shader and reuses the one remembered in slot if it still
// exists. It gives null if the settings, the shader or a material on that shader is not available,
// and slot changes only on success.
Material* GetBuiltinShaderMaterial(int32_t type, int32_t minimumPasses, InstanceID& slot)
{
    const GraphicsSettings* settings = GetGraphicsSettingsPtr();
    if (settings == nullptr)
        return nullptr;
    const BuiltinShaderSettings& shaderSettings = settings->GetBuiltinShaderSettings(type);
    Object* shader = shaderSettings.m_Shader.Dereference();
    if (shader == nullptr || !shader->IsDerivedFrom(Shader::kClassID))
        return nullptr;
    // Held by id: a material destroyed meanwhile is made again.
    Object* held = slot != 0 ? Object::IDToPointer(slot) : nullptr;
    // The id is checked for its type as well, so an object of another class is never cast to a
    // material.
    Material* material =
        held != nullptr && held->IsDerivedFrom(Material::kClassID) ? static_cast<Material*>(held) : nullptr;
    shaderSettings.CreateMaterialIfNeeded(material, minimumPasses, kDeferredMaterialHideFlags);
    // A shader with too few passes leaves an older material on its old shader.
    if (material == nullptr || material->GetShader() != shader)
        return nullptr;
    slot = material->GetInstanceID();
    return material;
}

Material* GetDeferredShadingMaterial()
{
    return GetBuiltinShaderMaterial(kBuiltinShaderDeferredShading, 2, g_DeferredShadingMaterial);
}

Vector4f DeferredLightingSource::SetupShadowFade(const Camera&, ShaderPassContext&) const
{
    return Vector4f(0, 0, 0, 0);
}

// Writes the ambient color to the device but only returns the fade, because the caller needs it in
// two forms at different points of the frame. Without a camera the fade is all zeros.
Vector4f SetupDeferredFadeAndAmbient(const Camera* camera, ShaderPassContext& passContext)
{
    const DeferredLightingSource& lighting = GetDeferredLightingSource();
    const Vector4f fade = camera != nullptr ? lighting.SetupShadowFade(*camera, passContext) : Vector4f(0, 0, 0, 0);
    Vector4f ambient = lighting.GetAmbientColor();
    if (GetActiveColorSpace() == kDeferredLinearColorSpace)
    {
        // Only the three color channels are converted; w passes through unchanged.
        ambient.x = GammaToLinearSpace(ambient.x);
        ambient.y = GammaToLinearSpace(ambient.y);
        ambient.z = GammaToLinearSpace(ambient.z);
    }
    if (GfxDevice* device = GetGfxDevice())
        SetDeferredBuiltinVector(*device, "kavel_Ambient", ambient);
    return fade;
}

// Forward objects are missing from the G-buffer's depth, so their depth is drawn separately when
// the camera asks for a depth texture or a directional main light casts shadows. Neither matters
// on a device that cannot sample depth textures.
bool DeferredLoopWantsForwardDepth(const Camera* camera, const CullResults& cullResults)
{
    const ActiveLights& active = cullResults.activeLights;
    const bool mainLightShadowed =
        active.hasMainLight && active.lights.size() != 0 && active.lights[0].light != nullptr &&
        active.lights[0].light->type == kLightDirectional && active.lights[0].light->shadowType != 0;
    return DeviceSamplesDepthTextures() && camera != nullptr &&
           ((camera->GetDepthTextureMode() & kDeferredDepthMode) != 0 || mainLightShadowed);
}

// Stores the pointer without taking ownership, so the source must stay alive while it is set.
// Passing null brings back the default source.
void SetDeferredLightingSource(const DeferredLightingSource* source)
{
    g_DeferredLighting = source;
}

const DeferredLightingSource& GetDeferredLightingSource()
{
    return g_DeferredLighting != nullptr ? *g_DeferredLighting : g_NoDeferredLighting;
}

// Runs the whole deferred frame on the calling thread, with the sort and split on jobs. The
// caller's opaque array is only read; results come back through output, whose depth fields are
// reset first so an early return leaves no old pointers behind.
void DoDeferredShadingLoop(RenderLoopContext& context, dynamic_array<RenderObject>& opaque, CullResults& cullResults,
                           DeferredLoopOutput& output)
{
    // 1. Outputs and the material.
    output.depthTarget = nullptr;
    output.depthNormals = nullptr;
    output.resolvedDepth = false;
    Material* material = GetDeferredShadingMaterial();
    ShaderPassContext* sharedPassContext = GetSharedPassContext();
    if (material == nullptr || sharedPassContext == nullptr)
        return;
    ShaderPassContext& passContext = *sharedPassContext;
    GfxDevice* device = GetGfxDevice();
    Camera* camera = context.m_Camera;
    const GraphicsCaps& caps = GetGraphicsCaps();

    // 2.-3. The loop and its copy of the records.
    auto* loop = KavelNew<DeferredRenderLoop>(kMemTempJobAlloc, context);
    const BuildSettings* build = GetBuildSettingsPtr();
    // Batching is on by default and turned off only by build settings that exist and say so.
    if (build == nullptr || build->enableDynamicBatching)
        loop->loopFlags |= kDeferredLoopDynamicBatching;
    loop->records.resize_uninitialized(opaque.size());
    // The size test avoids calling memcpy with null pointers, which is undefined even for zero
    // bytes.
    if (opaque.size() != 0)
        std::memcpy(loop->records.data(), opaque.data(), opaque.size() * sizeof(RenderObject));
    loop->leftovers = &output.leftovers;
    loop->sharedScene = &cullResults.GetOrCreateSharedRendererScene();
    loop->sharedScene->AddRef();

    // 4.-5. Sort on jobs while the main thread prepares the frame.
    const DeferredRecordOrder order = {context.m_RenderNodeQueue, !caps.hasHiddenSurfaceRemoval};
    JobFence none;
    JobFence sortFence = ParallelSort(loop->records.data(), loop->records.size(), order, none);

    // 6.-7. Snapshot, then the split after the sort.
    TakeLightmapSnapshot(loop->lightmapSnapshot);
    float shadowNear = 0.0f;
    float shadowFar = 0.0f;
    if (camera != nullptr && GetQualitySettingsIfLoaded() != nullptr)
        camera->GetShadowDistances(shadowNear, shadowFar);
    // Without a camera or quality settings the distance stays 0, and objects lying entirely in
    // front of the camera then count as beyond it.
    loop->shadowDistance = shadowFar;
    auto* splitScratch = KavelNew<DeferredRenderLoopScratch>(kMemTempJobAlloc, context, passContext);
    splitScratch->mainLightMixed = MainLightIsMixed(cullResults) ? 1 : 0;
    splitScratch->endRecord = static_cast<int32_t>(loop->records.size());
    // Lives on this stack frame while the job holds its address, so the function must not return
    // before splitDone is synced.
    SplitJobData splitData = {loop, splitScratch};
    JobFence splitFence;
    ScheduleJobDepends(splitFence, &SplitDeferredObjectsJob, &splitData, sortFence, kJobKickImmediate);
    sortFence = JobFence();
    JobFence splitDone = splitFence;

    // 8.-9. Shadow fade and ambient.
    const Vector4f fade = SetupDeferredFadeAndAmbient(camera, passContext);

    // 10.-11.
    RenderTexture* cameraTarget = camera != nullptr ? camera->GetCurrentTargetTexture() : nullptr;
    if (cameraTarget != nullptr)
        cameraTarget->Create();
    // The running split does not read this table, so it can be filled in parallel, but it has to
    // be ready before the G-buffer pass writes stencil values.
    BuildLayerStencilBits(loop->layerStencilBits, GetLayersExcludedByLights());

    // 12.
    if (DeferredReflectionsEnabled())
        loop->loopFlags |= kDeferredLoopReflections;

    // 13. From here the loop sets every stencil state itself.
    passContext.m_ApplyStencilState = false;
    if (device != nullptr)
        SetDeferredBuiltinVector(*device, "kavel_LightmapFade", Vector4f(fade.x, fade.y, 1, 1));

    // 14.-15. The G-buffer, then the split's results.
    // The HDR light buffer is the camera's target texture; without one the
    // light buffer is a G-buffer target of its own.
    const bool hdr = camera != nullptr && cameraTarget != nullptr && camera->GetUsingHDR();
    RenderTexture* gbuffer[4] = {};
    int32_t gbufferCount = 0;
    DeferredLightList lights(kMemTempAlloc);
    RenderGBuffer(*loop, cameraTarget, gbuffer, hdr, splitFence, *splitScratch, gbufferCount);
    // After this line the leftovers, record flags, receiver bounds and forwardReceiversPresent are
    // final and may be read on this thread.
    SyncFence(splitDone);

    // Four targets mean the G-buffer is complete; with fewer, nothing below can read it and the
    // records go to forward.
    if (gbufferCount == 4)
    {
        output.depthTarget = gbuffer[0];

        // 16. Receivers found: a small margin for the caster culling.
        if (loop->ReceiverBoundsGrown())
        {
            const Vector3f margin(kDeferredReceiverMargin, kDeferredReceiverMargin, kDeferredReceiverMargin);
            loop->receiverMin = loop->receiverMin - margin;
            loop->receiverMax = loop->receiverMax + margin;
        }

        // 17. The lights to draw.
        BuildDeferredLightList(lights, cullResults, context.m_ShadowCache, loop->receiverMin, loop->receiverMax);

        // 18. The forward objects' depth, for the depth texture and the
        // screen-space shadows of the main light.
        const bool samplesDepth = DeviceSamplesDepthTextures();
        if (DeferredLoopWantsForwardDepth(camera, cullResults))
        {
            // Comes before the depth is resolved, so the depth texture also contains the forward
            // objects.
            RenderForwardObjectsDepth(context, cameraTarget, &output.leftovers, gbuffer[0]);
            if (hdr)
                RenderTexture::SetActive(cameraTarget, 0, -1);
        }

        // 19.-20. The depth as a texture.
        RenderTexture* depthTexture = cameraTarget;
        TextureID depthTextureID = cameraTarget != nullptr && cameraTarget->IsSecondaryTextureIDUsed()
                                       ? cameraTarget->GetSecondaryTextureID()
                                       : TextureID();
        if (device != nullptr)
        {
            const int32_t depthFormat = cameraTarget != nullptr ? cameraTarget->GetDepthFormat() : kRTDepth24Stencil;
            ResolveDeferredDepth(*device, *loop, depthFormat, output.depthTarget, depthTextureID, output.resolvedDepth);
            // Size and texel size must describe the texture the id belongs to, which after a
            // resolve is the depth target and no longer the camera target.
            if (output.resolvedDepth)
                depthTexture = output.depthTarget;
        }
        if (samplesDepth && depthTexture != nullptr && depthTextureID != TextureID())
            for (const char* name : {"_CameraDepthTexture", "_LastCameraDepthTexture"})
                passContext.m_Properties.SetTextureByIDAndSize(
                    DeferredPropertyName(name), depthTextureID, depthTexture->GetGpuWidth(),
                    depthTexture->GetGpuHeight(), depthTexture->GetTexelSizeX(), depthTexture->GetTexelSizeY());

        // 21.
        SetGBufferGlobals(passContext, gbuffer);

        // 22. Reflections go into the light buffer before the lights.
        if ((loop->loopFlags & kDeferredLoopReflections) != 0)
        {
            RenderTexture* reflections = nullptr;
            RenderDeferredReflections(*loop, cameraTarget, hdr, reflections);
            CombineDeferredReflections(*loop, reflections, gbuffer[3], hdr);
        }

        // 23.
        if (device != nullptr)
            SetDeferredBuiltinVector(*device, "kavel_LightmapFade", fade);
        RenderDeferredLighting(*loop, lights, cameraTarget, gbuffer, fade, loop->forwardReceiversPresent != 0);
    }
    else
        HandAllRecordsToForward(*loop);

    // 24. Passes apply their own stencil state again.
    passContext.m_ApplyStencilState = true;

    // 25. The final pass composes the light buffer into the camera target.
    if (gbufferCount == 4)
    {
        if (hdr)
        {
            // The lights were drawn straight into the camera target, so there is nothing to
            // compose. The events still run, in the same order, for whatever is attached to them.
            RunDeferredCameraEvent(camera, kCameraEventBeforeFinalPass, loop->nodeQueue);
            RunDeferredCameraEvent(camera, kCameraEventAfterFinalPass, loop->nodeQueue);
        }
        else
            RenderDeferredFinalPass(*loop, *material, gbuffer[3], passContext);
    }

    // 26.
    if (gbufferCount == 4 && camera != nullptr && (camera->GetDepthTextureMode() & kDeferredDepthNormalsMode) != 0)
        output.depthNormals = CombineDepthNormals(*loop);

    // 27.-28.
    RenderTexture::SetActive(cameraTarget, 0, -1);
    if (device != nullptr)
    {
        // Puts back the camera's view, normal winding and a positive transform sign for whatever
        // is drawn next, whichever state the passes above left.
        device->SetViewMatrix(context.m_WorldToCameraMatrix);
        device->SetInvertWinding(false);
        SetWorldTransformSign(*device, false);
    }

    ReleaseDeferredLightList(lights);
    // Has to follow the last pass, since the final pass and the depth-normals step may still read
    // these textures.
    ReleaseUnheldLoopTextures(*loop);

    // 29. Released after the render thread has replayed what uses them.
    if (device != nullptr)
    {
        device->ReleaseThreadSharedObject(splitScratch);
        device->ReleaseThreadSharedObject(loop);
    }
    else
    {
        splitScratch->ReleaseWithLabel(kMemTempJobAlloc);
        loop->ReleaseWithLabel(kMemTempJobAlloc);
    }
}
