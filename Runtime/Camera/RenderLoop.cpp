/*
 * Draws one camera's culled scene, from filling the context to bringing the depth textures up to
 * date. DoRenderLoop turns the visible nodes into opaque and transparent lists, runs the loop of
 * the rendering path, then draws the skybox, motion vectors, after-opaque filters and transparent
 * objects. Most drawing goes through a shared function table, which SetRenderLoopFunctions must
 * fill first because empty slots are skipped. The context has to be in place before DoRenderLoop,
 * and ReleaseRenderLoopTemporaries gives it and the temporary textures back afterwards.
 */
#include "Runtime/Camera/RenderLoop.h"

#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/CameraRenderSetup.h"
#include "Runtime/Camera/CullResults.h"
#include "Runtime/Camera/GraphicsSettings.h"
#include "Runtime/Camera/PerObjectRenderState.h"
#include "Runtime/Camera/RenderLoopContext.h"
#include "Runtime/Camera/RenderNodeQueue.h"
#include "Runtime/Core/Memory/MemoryMacros.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Player/PlayerSettings.h"
#include "Runtime/Shaders/GraphicsCaps.h"
#include "Runtime/Shaders/RuntimeShader.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderPassContext.h"
#include "Runtime/Shaders/SharedMaterialData.h"
#include "Runtime/Textures/Texture/RenderTexture.h"
#include "Runtime/Textures/Texture/TemporaryRenderTexturePool.h"

#include <algorithm>
#include <cstddef>

namespace
{
RenderLoopFunctions g_RenderLoopFunctions;

// Camera set-up after drawing into the depth textures: target and viewport
// again, after the transparent objects on the final image-effect target.
constexpr uint32_t kLeftoverDepthSetupFlags = kCameraSetupActivateTarget;
constexpr uint32_t kTransparentDepthSetupFlags = kCameraSetupActivateTarget | kCameraSetupUseImageFilterTarget;

// The camera events around the two image-filter chains.
constexpr int32_t kCameraEventBeforeImageEffectsOpaque = 12;
constexpr int32_t kCameraEventAfterImageEffectsOpaque = 13;
constexpr int32_t kCameraEventBeforeImageEffects = 18;
constexpr int32_t kCameraEventAfterImageEffects = 19;

// The device's wireframe setting is put back on every way out of a render,
// a loop that throws included.
class WireframeRestore
{
public:
    explicit WireframeRestore(GfxDevice* device)
        : m_Device(device), m_Wireframe(device != nullptr && device->GetWireframe())
    {
    }
    ~WireframeRestore()
    {
        if (m_Device != nullptr)
            m_Device->SetWireframe(m_Wireframe);
    }
    // A copy would put the setting back a second time, at the end of its own scope.
    WireframeRestore(const WireframeRestore&) = delete;
    WireframeRestore& operator=(const WireframeRestore&) = delete;

private:
    GfxDevice* m_Device;
    bool m_Wireframe;
};

// A camera without a game object or transform counts as standing at the origin.
Vector3f GetCameraWorldPosition(const Camera& camera)
{
    GameObject* gameObject = camera.GetGameObjectPtr();
    Transform* transform = gameObject != nullptr ? gameObject->QueryTransform() : nullptr;
    return transform != nullptr ? transform->GetPosition() : Vector3f(0, 0, 0);
}

// Must run before BuildRenderObjectLists, which takes the view matrix, camera position and sort
// mode from the context.
void SetCameraFrameData(RenderLoopContext& context, bool skipQueueCallbackNodes, bool hasReplacementShader)
{
    const Camera& camera = *context.m_Camera;
    context.m_WorldToCameraMatrix = camera.GetWorldToCameraMatrix();
    context.m_RenderRectangle = camera.GetRenderRectangle();
    context.m_CameraPosition = GetCameraWorldPosition(camera);
    // Parallel projection has no single eye point, so objects are ordered by depth along the view
    // axis instead of by distance to the camera.
    context.m_SortByViewDepth = camera.GetOrthographic();
    context.m_SkipQueueCallbackNodes = skipQueueCallbackNodes;
    context.m_HasReplacementShader = hasReplacementShader;
}

// Nodes ahead whose fields, then whose slot entries, the list build asks
// for: consecutive nodes span several lines each and their entries lie in
// the fill threads' scratch pages.
constexpr uint32_t kPrefetchListNode = 16;
// Shorter than the node distance because the slot pointers are read from the node itself. Node 20
// has its fields requested while node 4 is handled and its slot arrays while node 12 is, by which
// time the fields should have arrived.
constexpr uint32_t kPrefetchListSlots = 8;

// What a material's slots draw with apart from their custom queues: the
// replacement sub-shader matched by tag, and the queue of that sub-shader or
// of the material's shader. Slots mostly share materials, so the build keeps
// the last material's choice.
struct MaterialShaderChoice
{
    // Null matches no slot that reaches the comparison, so the first material is always worked
    // out.
    const SharedMaterialData* data = nullptr;
    bool drawable = false; // false: the material's slots add nothing
    // Stays -1 when there is no replacement shader, and the objects then carry -1 as their
    // sub-shader index.
    int32_t subShader = -1;
    int32_t queue = 0;
};

MaterialShaderChoice ChooseMaterialShader(const SharedMaterialData& data, const CullResults& cullResults)
{
    MaterialShaderChoice choice;
    // Set before the early returns so that a material that cannot be drawn is remembered too, and
    // its next slots skip the search.
    choice.data = &data;
    if (data.shader == nullptr)
        return choice;
    const Shader* replacement = cullResults.replacementShader;
    if (replacement != nullptr)
    {
        choice.subShader =
            GetReplacementSubShaderIndex(*data.shader, replacement, cullResults.replacementTag,
                                         data.tagOverrides.data(), static_cast<int32_t>(data.tagOverrides.size()));
        // Under a replacement shader, a material without a matching sub-shader is left out of both
        // lists.
        if (choice.subShader < 0)
            return choice;
    }
    const Shadeform::RuntimeShader* runtime = (replacement != nullptr ? replacement : data.shader)->GetRuntimeShader();
    if (runtime == nullptr)
        return choice;
    choice.drawable = true;
    // The sub-shader index counts within the replacement shader, so the queue has to be read from
    // that shader and not from the material's own.
    choice.queue = replacement != nullptr ? runtime->GetSubShaderQueue(choice.subShader) : runtime->m_Queue;
    return choice;
}

// A list that is full makes room at once for one object per node still to
// come, instead of doubling from one record each frame.
void AppendRenderObject(dynamic_array<RenderObject>& list, const RenderObject& object, uint32_t nodesLeft)
{
    // A full list of 100 with 500 nodes left grows to 600, and with 20 left to 200. An empty list
    // gets one place per node left, where doubling alone would stay at 0.
    if (list.size() == list.capacity())
        list.reserve(std::max<size_t>(2 * list.size(), list.size() + nodesLeft));
    list.push_back(object);
}

// Adds one object for each drawable material slot of the visible nodes. The lists stay in node
// order with their sort keys filled in. Objects refer to nodes and slots by index, so they are
// only meaningful together with the same node queue.
void BuildRenderObjectLists(RenderLoopContext& context, const CullResults& cullResults)
{
    context.m_OpaqueObjects.clear();
    context.m_TransparentObjects.clear();
    const RenderNodeQueue& queue = *context.m_RenderNodeQueue;
    Shader* const replacement = const_cast<Shader*>(cullResults.replacementShader);
    const Matrix4x4f& worldToCamera = context.m_WorldToCameraMatrix;
    // Only the third row of the view matrix is needed for view-space depth, which saves a full
    // transform per node.
    const Vector3f viewRow(worldToCamera.Get(2, 0), worldToCamera.Get(2, 1), worldToCamera.Get(2, 2));
    const float viewOffset = worldToCamera.Get(2, 3);
    const bool sortByViewDepth = context.m_SortByViewDepth;
    const Vector3f cameraPosition = context.m_CameraPosition;
    MaterialShaderChoice choice;

    // The extra nodes appended after the visible ones are drawn by the loops
    // themselves.
    const uint32_t visibleCount = queue.GetJobNodeCount();
    for (uint32_t nodeIndex = 0; nodeIndex < visibleCount; ++nodeIndex)
    {
        // Written out here: the compiler drops a call to a helper holding
        // only prefetches, taking it for one without effect.
        if (nodeIndex + kPrefetchListNode < visibleCount)
        {
            const RenderNode& ahead = queue.GetNode(nodeIndex + kPrefetchListNode);
            // The requested bytes run from worldAABB to the end of subMeshIndices, so this depends
            // on the field order in RenderNode. A field the loop reads from outside that span
            // would not be fetched ahead.
            const char* first = reinterpret_cast<const char*>(&ahead.worldAABB);
            const char* end = reinterpret_cast<const char*>(&ahead.subMeshIndices + 1);
            PrefetchBytes(first, static_cast<size_t>(end - first));
        }
        if (nodeIndex + kPrefetchListSlots < visibleCount)
        {
            const RenderNode& ahead = queue.GetNode(nodeIndex + kPrefetchListSlots);
            if (ahead.materialCount > 0)
            {
                __builtin_prefetch(ahead.materials);
                __builtin_prefetch(ahead.subMeshIndices);
            }
        }
        const RenderNode& node = queue.GetNode(nodeIndex);
        if (GetShadowCastingMode(node.flags) == 3)
            continue;

        const Vector3f& center = node.worldAABB.m_Center;
        const float viewZ = Dot(viewRow, center) + viewOffset;
        // Both keys grow towards the camera. The view looks along negative z, so a centre 10 units
        // straight ahead has viewZ -10 and gets -10 in the depth mode or -100 as negated squared
        // distance. Squaring keeps the order and avoids a root.
        float sortDistance = sortByViewDepth ? viewZ : -SqrMagnitude(center - cameraPosition);
        // A positive fudge makes the node count as farther away: -100 with a fudge of 3 becomes
        // -103.
        sortDistance -= node.sortingFudge;

        for (int32_t slot = 0; slot < node.materialCount; ++slot)
        {
            const RenderNodeMaterial& material = node.materials[slot];
            const SharedMaterialData* data = material.sharedMaterialData;
            if (data == nullptr)
                continue;
            // Comparing pointers is enough, because the cull results, the only other input of the
            // choice, do not change during the build.
            if (data != choice.data)
                choice = ChooseMaterialShader(*data, cullResults);
            if (!choice.drawable)
                continue;
            // Only a negative value means that the material has no queue of its own; 0 is a valid
            // custom queue.
            const int32_t renderQueue = material.customRenderQueue >= 0 ? material.customRenderQueue : choice.queue;

            RenderObject object;
            object.shader = replacement != nullptr ? replacement : data->shader;
            object.materialID = data->ownerInstanceID;
            object.nodeIndex = nodeIndex;
            // The casts narrow to 16 bits, so queues must fit a signed and subset and slot numbers
            // an unsigned 16-bit value.
            object.queue = static_cast<int16_t>(renderQueue);
            object.subsetIndex = static_cast<uint16_t>(node.subMeshIndices[slot]);
            object.subShaderIndex = static_cast<int16_t>(choice.subShader);
            object.materialIndex = static_cast<uint16_t>(slot);
            object.sortDistance = sortDistance;
            object.cameraDepth = -viewZ;
            // The mesh number sits above the 16 subset bits, so equal mesh and subset give equal
            // keys: mesh 3 with subset 2 gives 3 * 65536 + 2 = 196610.
            object.meshSubsetKey = (node.meshSortID << 16) | object.subsetIndex;
            // The split uses the final queue, so a custom queue can move a slot from one list to
            // the other.
            AppendRenderObject(renderQueue <= kLastOpaqueRenderQueue ? context.m_OpaqueObjects
                                                                     : context.m_TransparentObjects,
                               object, visibleCount - nodeIndex);
        }
    }
}

// The depth surface the camera renders with now.
RenderSurfaceHandle GetCameraDepthSurface(const Camera& camera)
{
    // The current target comes first because RenderImageFilterStep may have moved the camera onto
    // a filter texture; the back buffer is the last resort.
    if (RenderTexture* current = camera.GetCurrentTargetTexture())
        return current->GetDepthSurface();
    if (camera.GetTargetDepthBuffer() != nullptr)
        return camera.GetTargetDepthBuffer();
    return GetGfxDevice()->GetBackBufferDepthSurface();
}

// Pairs the texture's colour with the depth the camera has been drawing to, so a pass into it can
// be tested against the scene already there.
void BindColorWithCameraDepth(RenderTexture& texture, const Camera& camera)
{
    RenderTargetSetup setup;
    setup.color[0] = texture.GetColorSurface();
    setup.colorCount = 1;
    setup.depth = GetCameraDepthSurface(camera);
    RenderTexture* owners[1] = {&texture};
    RenderTexture::SetActive(setup, owners, 1, 0);
}

void SetupCameraRender(Camera& camera, uint32_t setupFlags)
{
    if (ShaderPassContext* passContext = GetSharedPassContext())
        camera.SetupRender(*passContext, setupFlags);
}

// Brings the depth textures a deferred loop made up to date with objects it
// did not draw itself.
void AddObjectsToDepthTextures(RenderLoopContext& context, const DeferredLoopOutput& output,
                               const dynamic_array<RenderObject>& objects, bool skipDepth, uint32_t setupFlags)
{
    // The forward path leaves the output untouched, so its depthTarget is null and the call after
    // the transparent objects ends here. Without a depth target the depth-normals texture is not
    // updated either.
    if (output.depthTarget == nullptr || objects.size() == 0)
        return;
    Camera& camera = *context.m_Camera;
    const int32_t depthTextureMode = camera.GetDepthTextureMode();

    // Bit 1 of the mode asks for the depth texture and bit 2 for depth with normals, so mode 3
    // updates both. The leftovers call passes skipDepth and can reach only the second part.
    if (!skipDepth && GetGraphicsCaps().renderTextureFormatSupported[kRTFormatDepth] && (depthTextureMode & 1) != 0)
    {
        // A target with its own depth surface is bound whole; otherwise the camera's depth surface
        // is borrowed for the pass.
        if (output.resolvedDepth)
            RenderTexture::SetActive(output.depthTarget);
        else
            BindColorWithCameraDepth(*output.depthTarget, camera);
        if (g_RenderLoopFunctions.renderDepthPassFromList != nullptr)
            g_RenderLoopFunctions.renderDepthPassFromList(context, objects);
        // Binding the texture replaced the camera's target, so it is set up again before anything
        // else draws. Each part does this for itself because either can run alone.
        SetupCameraRender(camera, setupFlags);
    }

    if (output.depthNormals != nullptr && (depthTextureMode & 2) != 0)
    {
        Shader* shader = GetDepthNormalsShader();
        // Leaves before the target is changed, so there is nothing to set up again.
        if (shader == nullptr)
            return;
        BindColorWithCameraDepth(*output.depthNormals, camera);
        if (g_RenderLoopFunctions.renderDepthNormalsFromList != nullptr)
            g_RenderLoopFunctions.renderDepthNormalsFromList(context, objects, *shader);
        SetupCameraRender(camera, setupFlags);
    }
}

void RunForwardLoop(RenderLoopContext& context, dynamic_array<RenderObject>& objects, CullResults& cullResults,
                    bool opaque, bool leftovers, bool clearCamera)
{
    if (g_RenderLoopFunctions.runForwardShaderRenderLoop != nullptr)
        g_RenderLoopFunctions.runForwardShaderRenderLoop(context, objects, cullResults, opaque, leftovers, clearCamera);
}

// Fog is off while the objects of the deferred-shading path are drawn.
class FogOffScope
{
public:
    // The missing-function case is folded into m_Active, so the destructor needs no check of its
    // own and restores only what was switched.
    explicit FogOffScope(bool active) : m_Active(active && g_RenderLoopFunctions.exchangeFogEnabled != nullptr)
    {
        // Keeping the returned setting means fog that was already off stays off afterwards.
        if (m_Active)
            m_Previous = g_RenderLoopFunctions.exchangeFogEnabled(false);
    }
    ~FogOffScope()
    {
        if (m_Active)
            g_RenderLoopFunctions.exchangeFogEnabled(m_Previous);
    }
    FogOffScope(const FogOffScope&) = delete;
    FogOffScope& operator=(const FogOffScope&) = delete;

private:
    bool m_Active;
    bool m_Previous = false;
};

void RenderLeftovers(RenderLoopContext& context, int32_t renderingPath, DeferredLoopOutput& output,
                     CullResults& cullResults)
{
    if (output.leftovers.size() == 0)
        return;
    {
        // The inner block ends the fog scope before the depth textures are drawn.
        FogOffScope fogOff(renderingPath == kRenderingPathDeferredShading);
        // Passes false for clearCamera, since a clear would wipe what the deferred loop has just
        // drawn.
        RunForwardLoop(context, output.leftovers, cullResults, true, true, false);
    }
    AddObjectsToDepthTextures(context, output, output.leftovers, true, kLeftoverDepthSetupFlags);
}
} // namespace

Shader* GetDepthNormalsShader()
{
    const GraphicsSettings* settings = GetGraphicsSettingsPtr();
    if (settings == nullptr)
        return nullptr;
    const BuiltinShaderSettings& builtin = settings->GetBuiltinShaderSettings(kBuiltinShaderDepthNormals);
    if (builtin.m_Mode == 0)
        return nullptr;
    Object* object = builtin.m_Shader.Dereference();
    // The reference yields a plain Object, so its class is checked before the static cast; another
    // kind of object gives null.
    return object != nullptr && object->IsDerivedFrom(Shader::kClassID) ? static_cast<Shader*>(object) : nullptr;
}

void RenderLoop::SetTemporary(int32_t slot, RenderTexture* texture)
{
    if (slot >= 0 && slot < kRenderLoopTemporaryCount)
        temporaries[slot] = texture;
}

RenderTexture* RenderLoop::GetTemporary(int32_t slot) const
{
    // Tested before the stored slots, so a texture put into slot 1 is never what a read returns,
    // though the release below still hands it back.
    if (slot == kRenderLoopActiveTargetSlot)
        return RenderTexture::GetActive();
    return slot >= 0 && slot < kRenderLoopTemporaryCount ? temporaries[slot] : nullptr;
}

RenderLoop* CreateRenderLoop()
{
    return new RenderLoop();
}

void DeleteRenderLoop(RenderLoop* renderLoop)
{
    if (renderLoop == nullptr)
        return;
    // The destructor does not return pooled textures or release the context, so this has to come
    // before the delete.
    ReleaseRenderLoopTemporaries(*renderLoop);
    delete renderLoop;
}

void ReleaseRenderLoopTemporaries(RenderLoop& renderLoop)
{
    TemporaryRenderTexturePool* pool = GetTemporaryRenderTexturePool();
    // Iterates by reference so that each slot is cleared as it is handed back. A second call then
    // finds nothing to release, which lets DeleteRenderLoop follow a normal release.
    for (RenderTexture*& texture : renderLoop.temporaries)
    {
        if (texture != nullptr && pool != nullptr)
            pool->Release(texture);
        texture = nullptr;
    }
    if (renderLoop.context != nullptr)
    {
        renderLoop.context->ReleaseWithLabel(kMemTempJobAlloc);
        // With the pointer null, a later RenderImageFilterStep returns at once.
        renderLoop.context = nullptr;
    }
}

void DoRenderLoop(RenderLoop& renderLoop, int32_t renderingPath, CullResults& cullResults,
                  CameraShadowMapCache* shadowCache, bool skipQueueCallbackNodes)
{
    RenderLoopContext& context = *renderLoop.context;
    Camera& camera = *context.m_Camera;
    context.m_CullingParameters = cullResults.sceneCullParameters;
    context.m_ShadowCullingValue = cullResults.shadowCullingValue;
    context.m_ShadowCache = shadowCache;
    context.m_ShadowCullData =
        cullResults.shadowCulling != nullptr ? cullResults.shadowCulling->GetCullData() : nullptr;

    GfxDevice* device = GetGfxDevice();
    WireframeRestore wireframe(device);

    SetCameraFrameData(context, skipQueueCallbackNodes, cullResults.replacementShader != nullptr);
    // Forgets the slots without giving them back to the pool, so textures of an earlier render
    // must have been released before this call.
    for (RenderTexture*& texture : renderLoop.temporaries)
        texture = nullptr;

    // Needs the frame data set above, and has to finish before the loops below take the two lists.
    BuildRenderObjectLists(context, cullResults);

    if (device != nullptr)
        device->SetSRGBWrite(GetActiveColorSpace() == 1);

    // The deferred loops hand back what they cannot draw; the forward path
    // makes no depth textures here (the camera made them before the loop).
    DeferredLoopOutput output(renderingPath == kRenderingPathDeferredShading ? kMemTempJobAlloc : kMemTempAlloc);
    // The output is declared outside the switch because the deferred depth textures are needed
    // again after the transparent objects.
    switch (renderingPath)
    {
    case kRenderingPathDeferredShading:
        if (g_RenderLoopFunctions.doDeferredShadingLoop != nullptr)
            g_RenderLoopFunctions.doDeferredShadingLoop(context, context.m_OpaqueObjects, cullResults, output);
        RenderLeftovers(context, renderingPath, output, cullResults);
        break;
    case kRenderingPathLegacyDeferred:
        if (g_RenderLoopFunctions.runPrepassRenderLoop != nullptr)
            g_RenderLoopFunctions.runPrepassRenderLoop(context, context.m_OpaqueObjects, cullResults, output);
        RenderLeftovers(context, renderingPath, output, cullResults);
        break;
    // Vertex-lit and forward share this loop. It is the first to draw, so it is the one asked to
    // clear the camera target.
    default:
        RunForwardLoop(context, context.m_OpaqueObjects, cullResults, true, false, true);
        break;
    }

    // Comes after the opaque objects, whose depth can reject hidden sky pixels, and before the
    // transparent ones, which blend over it.
    camera.RenderSkybox();
    if (g_RenderLoopFunctions.renderMotionVectors != nullptr)
        g_RenderLoopFunctions.renderMotionVectors(context);
    // Has to precede the transparent objects: it may switch the camera to a filter texture, which
    // they then draw into. That is why their depth set-up flags include the image-filter target.
    RenderImageFilterStep(renderLoop, camera.GetTargetTexture(), true);
    RunForwardLoop(context, context.m_TransparentObjects, cullResults, false, false, false);
    AddObjectsToDepthTextures(context, output, context.m_TransparentObjects, false, kTransparentDepthSetupFlags);
}

void RenderImageFilterStep(RenderLoop& renderLoop, RenderTexture* finalTarget, bool afterOpaque)
{
    if (renderLoop.context == nullptr)
        return;
    Camera& camera = *renderLoop.context->m_Camera;
    const CameraRenderSetupHooks& hooks = GetCameraRenderSetupHooks();
    // The same queue is passed to the events before and after the chain, so it lives for the whole
    // step.
    RenderNodeQueue queue(kMemTempJobAlloc);
    if (hooks.runCameraEvent != nullptr)
        hooks.runCameraEvent(
            camera, afterOpaque ? kCameraEventBeforeImageEffectsOpaque : kCameraEventBeforeImageEffects, queue);

    ImageFilters& filters = renderLoop.GetImageFilters();
    const bool forceIntoRT = camera.NeedsIntermediateTarget();
    // A scene drawn straight into the back buffer is copied into the
    // chain's source first.
    const bool grabbed = filters.HasFilters() && camera.UsesBackBufferForImageEffects(forceIntoRT);
    if (grabbed)
    {
        RenderTexture* source = nullptr;
        // The final chain copies into its own source, the after-opaque chain into its first
        // target. With no after-opaque filters source stays null and nothing is copied.
        if (!afterOpaque)
            source = filters.GetFinalChainSource(forceIntoRT, true);
        else if (!filters.GetAfterOpaqueFilters().empty())
            source = filters.GetFirstTargetTexture();
        if (source != nullptr)
        {
            const RectInt rect = RoundToRectInt(camera.GetPixelRect());
            // The copy is limited to the smaller size on each axis: a camera rectangle 1280 wide
            // and a texture 1024 wide copy 1024 columns.
            source->GrabPixels(rect.x, rect.y, std::min(source->GetDataWidth(), rect.width),
                               std::min(source->GetDataHeight(), rect.height));
            source->SetTexelHeightSign(false);
        }
    }

    ShaderPassContext* passContext = GetSharedPassContext();
    if (g_RenderLoopFunctions.renderImageFilters != nullptr && passContext != nullptr)
        g_RenderLoopFunctions.renderImageFilters(filters, *passContext, finalTarget, forceIntoRT, afterOpaque, grabbed,
                                                 camera.GetUsingHDR());

    // The camera goes on rendering into the filters' texture; without one
    // (no filter textures were made) it keeps its own target.
    if (afterOpaque && !grabbed)
        if (RenderTexture* next = filters.GetFinalChainSource(forceIntoRT, false))
            camera.SetCurrentTargetTexture(next);

    // Runs after the target switch, so handlers of the closing event see the camera with its new
    // current target.
    if (hooks.runCameraEvent != nullptr)
        hooks.runCameraEvent(camera, afterOpaque ? kCameraEventAfterImageEffectsOpaque : kCameraEventAfterImageEffects,
                             queue);
}

void SetRenderLoopFunctions(const RenderLoopFunctions* functions)
{
    // Replaces the whole table, so slots left null in the new one become empty. Code that wants to
    // change one function should start from a copy of GetRenderLoopFunctions.
    g_RenderLoopFunctions = functions != nullptr ? *functions : RenderLoopFunctions();
}

const RenderLoopFunctions& GetRenderLoopFunctions()
{
    return g_RenderLoopFunctions;
}
