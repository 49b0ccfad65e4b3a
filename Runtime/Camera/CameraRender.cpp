/*
 * Takes a camera from culling to finished image. Cull and StandaloneCull fill a CullResults
 * through CustomCull, and Render draws from it only when it is marked as culled. Render makes the
 * depth textures, sets up the camera, runs the render loop through DoRender, then adds flares,
 * image filters and the GUI layer before cleanup. StandaloneRender wraps both steps in state
 * backup and frame handling, while StereoRender swaps in eye matrices and draws per eye. Other
 * subsystems are reached through optional hooks, and m_IsCulling and m_IsRendering mark a step in
 * progress on the camera.
 */
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/CameraRenderSetup.h"
#include "Runtime/Camera/CameraRenderStateBackup.h"
#include "Runtime/Camera/CameraShadowMapCache.h"
#include "Runtime/Camera/CullResults.h"
#include "Runtime/Camera/DepthReplacementPass.h"
#include "Runtime/Camera/RenderLoop.h"
#include "Runtime/Camera/RenderLoopContext.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Camera/RendererScene.h"
#include "Runtime/Camera/RenderingCommandBuffer.h"
#include "Runtime/Camera/ScreenSpace.h"
#include "Runtime/Core/Callbacks/GlobalCallbacks.h"
#include "Runtime/Core/Geometry/Plane.h"
#include "Runtime/Core/Jobs/JobSystem.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/GI/CullingGroup.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/Meshes/LODGroupManager.h"
#include "Runtime/Meshes/Renderer.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/MessageIdentifier.h"
#include "Runtime/Objects/TimeManager.h"
#include "Runtime/Player/PlayerLoopHooks.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderPassContext.h"
#include "Runtime/Shaders/ShaderTags.h"
#include "Runtime/Textures/Texture/RenderTexture.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace
{
// The camera event that closes every render.
constexpr int32_t kCameraEventAfterEverything = 20;
// The built-in render texture that names the camera's current target.
constexpr int32_t kBuiltinRenderTextureCurrentTarget = 2;

void SendCameraMessage(Camera& camera, const MessageIdentifier& message, int32_t scriptEvent)
{
    if (GameObject* gameObject = camera.GetGameObjectPtr())
        gameObject->SendMessage(message);
    if (GetRenderModuleHooks().fireCameraScriptEvent != nullptr)
        GetRenderModuleHooks().fireCameraScriptEvent(camera, scriptEvent);
}

// Every LOD group manager's selection for the camera, by manager index, for
// culling and for the renderers' fades.
void PrepareLODData(const Camera& camera, CullResults& results)
{
    dynamic_array<LODGroupManager*> managers(kMemTempAlloc);
    CollectLODGroupManagers(&camera, managers, false);
    const TimeManager* time = GetTimeManagerPtr();
    // Without a time manager the LOD step gets zero elapsed time.
    const float deltaTime = time != nullptr ? time->GetDeltaTime() : 0.0f;
    SceneCullingParameters& scene = results.sceneCullParameters;
    results.lodResults.clear();
    // Each entry starts at its default, and a null manager keeps that default, so result index i
    // still belongs to manager i.
    results.lodResults.resize_initialized(managers.size(), CameraLODResult{});
    for (size_t i = 0; i < managers.size(); ++i)
    {
        if (managers[i] == nullptr)
            continue;
        results.lodResults[i] = ComputeCameraLODs(*managers[i], scene.lodParameters, &camera, deltaTime);
        RemoveStaleCameraLODData(*managers[i]);
    }
    // Both pointers refer to a member of results itself, so they hold only while that object stays
    // alive at the same address.
    scene.lodResults = &results.lodResults;
    results.lodData = &results.lodResults;
}

void SetCurrentCameraID(InstanceID id)
{
    if (RenderManager* manager = GetRenderManagerPtr())
        manager->SetCurrentCameraID(id);
}

} // namespace

// The array must hold at least 32 entries, one per layer; there is no null or length check.
// CalculateCullingParameters reads a zero as "use the far plane" in planar mode.
void Camera::SetLayerCullDistances(const float* distances)
{
    std::copy(distances, distances + 32, m_LayerCullDistances);
}

// The shader is stored as a PPtr and only resolved in CustomCull. A null tag is stored as an empty
// string, because assigning a null pointer to a string is not allowed.
void Camera::SetReplacementShader(Shader* shader, const char* tag)
{
    m_ReplacementShader = PPtr<Shader>(shader);
    m_ReplacementTag = tag != nullptr ? tag : "";
}

// GetRenderLoop creates the loop on demand, so loop can still be null here for a camera that never
// rendered.
Camera::RenderLoopHolder::~RenderLoopHolder()
{
    DeleteRenderLoop(loop);
}

Camera::RenderEventsHolder::~RenderEventsHolder()
{
    CommandBufferEventLists::Destroy(lists);
}

// Created together with the camera, unlike the loop, event lists and intermediate list, so the
// render code uses the cache without testing for it.
Camera::ShadowCacheHolder::ShadowCacheHolder() : cache(CameraShadowMapCache::Create()) {}

Camera::ShadowCacheHolder::~ShadowCacheHolder()
{
    CameraShadowMapCache::Clear(cache);
    CameraShadowMapCache::Destroy(cache);
}

Camera::IntermediateRenderersHolder::~IntermediateRenderersHolder()
{
    KavelDelete(list, kMemRenderer);
}

// Creates the list on first request. CustomCull and ClearIntermediateRenderers read the member
// directly instead, so they do not allocate one for a camera without intermediate renderers.
IntermediateRenderers& Camera::GetIntermediateRenderers()
{
    if (m_IntermediateRenderers.list == nullptr)
        m_IntermediateRenderers.list = KavelNew<IntermediateRenderers>(kMemRenderer);
    return *m_IntermediateRenderers.list;
}

CommandBufferEventLists& Camera::GetRenderEvents()
{
    if (m_RenderEvents.lists == nullptr)
        m_RenderEvents.lists = CommandBufferEventLists::Create(kCameraEventCount);
    return *m_RenderEvents.lists;
}

RenderLoop& Camera::GetRenderLoop()
{
    if (m_RenderLoop.loop == nullptr)
        m_RenderLoop.loop = CreateRenderLoop();
    return *m_RenderLoop.loop;
}

void Camera::AddImageFilter(const ImageFilter& filter)
{
    GetRenderLoop().GetImageFilters().AddImageFilter(filter);
}

// A filter is matched by component and render function alone, so the caller need not pass the
// identical filter object.
void Camera::RemoveImageFilter(const ImageFilter& filter)
{
    GetRenderLoop().GetImageFilters().RemoveImageFilter(filter.component, filter.renderFunc);
}

RenderTexture* Camera::GetBuiltinRenderTexture(int32_t index)
{
    // The current target belongs to the camera itself; any other index is looked up among the
    // loop's temporaries, which creates the loop if there is none yet.
    if (index == kBuiltinRenderTextureCurrentTarget)
        return m_CurrentTargetTexture;
    return GetRenderLoop().GetTemporary(index);
}

void Camera::ClearIntermediateRenderers(int32_t first)
{
    // A negative start counts as 0 for the list, while the hook below receives the value
    // unchanged.
    if (m_IntermediateRenderers.list != nullptr)
        m_IntermediateRenderers.list->Clear(static_cast<uint32_t>(std::max(first, 0)));
    if (GetRenderModuleHooks().clearCameraIntermediateRenderers != nullptr)
        GetRenderModuleHooks().clearCameraIntermediateRenderers(*this, first);
}

// ---- Culling ----

void Camera::Cull(CullResults& results, bool stereo)
{
    CameraCullingParameters parameters;
    parameters.camera = this;
    // The force flag is absent, so an inactive or disabled camera gets its pre-cull message and is
    // then left unculled.
    parameters.cullFlags =
        kCullFlagNeedsLighting | (GetOcclusionCulling() ? kCullFlagOcclusionCull : 0) | (stereo ? kCullFlagStereo : 0);
    CustomCull(parameters, results);
}

// Culls for an explicit render, so the force flag lets a disabled camera through. With a null
// replacement shader the parameters name none and CustomCull falls back to the camera's own.
void Camera::StandaloneCull(Shader* replacementShader, const char* replacementTag, CullResults& results)
{
    CameraCullingParameters parameters;
    parameters.camera = this;
    parameters.cullFlags = kCullFlagForceEvenIfCameraIsNotActive | kCullFlagNeedsLighting |
                           (GetOcclusionCulling() ? kCullFlagOcclusionCull : 0);
    if (replacementShader != nullptr)
    {
        parameters.replacementShader = replacementShader;
        parameters.replacementTag = GetReplacementTagID(replacementTag);
    }
    CustomCull(parameters, results);
}

// Fills results for one render. The early returns come before isCulled is set, so fresh results
// passed on to Render after one of them draw nothing.
void Camera::CustomCull(const CameraCullingParameters& parameters, CullResults& results)
{
    if (m_IsCulling)
    {
        LogMessage("Recursive culling with the same camera is not possible.", 0, __FILE__, __LINE__, kLogModeError,
                   GetInstanceID());
        return;
    }
    if (!IsValidToRender())
        return;

    SendCameraMessage(*this, kOnPreCull, kCameraScriptEventPreCull);
    // Active state is read after the pre-cull message, so a handler that enables or disables the
    // camera affects this very cull.
    GameObject* gameObject = GetGameObjectPtr();
    const bool active = gameObject != nullptr && gameObject->IsActiveInHierarchy() && GetEnabled();
    if (!active && (parameters.cullFlags & kCullFlagForceEvenIfCameraIsNotActive) == 0)
        return;

    // There is no return between here and the reset at the end. A new early exit must clear the
    // flag, or the camera could not be culled again.
    m_IsCulling = true;

    // No occlusion data exists on this platform, so the occlusion flag
    // finds nothing to use; terrain is absent as well.
    SceneCullingParameters& scene = results.sceneCullParameters;
    CalculateCullingParameters(scene);
    scene.cullLights = (parameters.cullFlags & kCullFlagNeedsLighting) != 0;
    results.renderingPath = GetRenderingPath();

    // Pending renderers and dirty bounds are brought up to date before the node arrays are
    // fetched, so culling does not work from old bounds.
    Renderer::ProcessPendingRenderers(false);
    RendererScene* rendererScene = GetRendererScene();
    if (rendererScene != nullptr)
    {
        rendererScene->UpdateDirtyBounds();
        rendererScene->GetSceneNodeArrays(scene.renderers);
    }
    // The camera's own renderers fill their slot after the scene arrays are fetched and before the
    // visible lists are allocated from those arrays.
    if (m_IntermediateRenderers.list != nullptr)
        scene.renderers[kVisibleCameraIntermediate] = m_IntermediateRenderers.list->GetSceneNodeArray();
    results.AllocateVisibleLists(scene.renderers);
    PrepareLODData(*this, results);

    // A replacement given with the call wins over the one stored on the camera.
    if (parameters.replacementShader != nullptr)
    {
        results.replacementShader = parameters.replacementShader;
        results.replacementTag = parameters.replacementTag;
    }
    else
    {
        results.replacementShader = m_ReplacementShader.Dereference();
        results.replacementTag = GetReplacementTagID(m_ReplacementTag.c_str());
    }

    if ((parameters.cullFlags & kCullFlagNeedsLighting) != 0 && GetRenderModuleHooks().prepareShadowCulling != nullptr)
        GetRenderModuleHooks().prepareShadowCulling(*this, results);

    CullScene(scene, *this, GetWorldToCameraMatrix(), results);
    if (CullingGroupRegistry* cullingGroups = GetCullingGroupRegistry())
        cullingGroups->CullAndNotify(scene, GetInstanceID(), scene.occlusionData);

    // Render refuses results without this mark.
    results.isCulled = true;
    m_IsCulling = false;
}

void Camera::CalculateCullingParameters(SceneCullingParameters& parameters) const
{
    const Matrix4x4f& cullingMatrix = GetCullingMatrix();
    Plane planes[6];
    float baseDistance = 0.0f;
    // baseDistance is the offset that turns a distance from the camera into a plane distance; the
    // planar layer distances below build on it.
    CalculateCullingPlanes(cullingMatrix, GetFar(), planes, baseDistance);

    LODParameters lod;
    lod.isOrthographic = GetOrthographic();
    lod.cameraPosition = GetTransformPosition();
    lod.fieldOfView = GetFov();
    lod.orthoSize = GetOrthographicSize();
    lod.cameraPixelHeight = static_cast<int32_t>(GetPixelRect().height);
    parameters.Init(lod.isOrthographic, lod, GetCullingMask(), planes, 6);
    parameters.worldToClipMatrix = cullingMatrix;
    parameters.position = lod.cameraPosition;

    // Spherical distances are measured from the camera position, so they are copied as they are,
    // zeros included.
    if (m_LayerCullSpherical)
    {
        std::copy(m_LayerCullDistances, m_LayerCullDistances + kCullingLayerCount, parameters.layerCullDistances);
        parameters.layerCull = kLayerCullSpherical;
    }
    else
    {
        // With baseDistance -10 and a far plane of 100, a layer distance of 50 gives 40, while 0
        // falls back to the far plane and gives 90, the same as the far culling plane.
        for (int32_t i = 0; i < kCullingLayerCount; ++i)
            parameters.layerCullDistances[i] =
                baseDistance + (m_LayerCullDistances[i] != 0.0f ? m_LayerCullDistances[i] : GetFar());
        parameters.layerCull = kLayerCullPlanar;
    }
}

void Camera::CalculateCullingPlanes(const Matrix4x4f& cullingMatrix, float farPlane, Plane* planes,
                                    float& baseDistance) const
{
    FrustumPlane extracted[6];
    ExtractProjectionPlanes(cullingMatrix, extracted);
    for (int32_t i = 0; i < 6; ++i)
        planes[i] = Plane(extracted[i].x, extracted[i].y, extracted[i].z, extracted[i].w);

    // With an explicitly set view matrix the extracted planes are kept, and the base is worked
    // back from the far one: distance 90 with a far plane of 100 gives -10.
    if (!m_ImplicitWorldToCameraMatrix)
    {
        baseDistance = planes[5].distance - farPlane;
        return;
    }
    const Matrix4x4f cameraToWorld = GetCameraToWorldMatrix();
    const Vector3f position = cameraToWorld.GetPosition();
    Vector3f axis = cameraToWorld.GetAxisZ();
    const float length = Magnitude(axis);
    // A collapsed axis, as from zero scale, becomes a zero vector instead of being divided by a
    // length near zero.
    axis = length > 1e-5f ? axis / length : Vector3f(0, 0, 0);
    const float along = Dot(position, axis);
    // Only near and far are rebuilt, from the camera's settings; the four side planes stay as
    // extracted. With the camera at 10 along the axis and a far plane of 100, the far distance is
    // -10 + 100 = 90 and the base is -10.
    planes[4] = Plane(-axis, along - GetNear());
    planes[5] = Plane(axis, -along + farPlane);
    baseDistance = -along;
}

// ---- Rendering ----

void Camera::Render(CullResults& results, ShaderPassContext& passContext, const CameraMatrices* matrices,
                    int32_t renderFlags)
{
    // Results from a cull that returned early end here without any message or callback.
    if (!IsValidToRender() || !results.isCulled)
        return;
    if (m_IsRendering)
    {
        LogMessage("Attempting to render from a camera that is currently rendering. Create a copy of the camera "
                   "(Camera.CopyFrom) if you wish to do this.",
                   0, __FILE__, __LINE__, kLogModeWarningWithLocation, GetInstanceID());
        return;
    }
    // Nothing draws without a device (batch mode without one).
    if (GetGfxDevice() == nullptr)
        return;
    GfxDevice& device = *GetGfxDevice();
    if (!device.IsInsideFrame())
        device.BeginFrame();

    const RenderModuleHooks& hooks = GetRenderModuleHooks();
    // Stays set until the main drawing is over, with no return in between. Callbacks run from here
    // on, and a nested Render on the same camera is turned away by the check above.
    m_IsRendering = true;
    SetCurrentCameraID(GetInstanceID());
    GlobalCallbacks::Get().beforeCameraRender.Invoke(*this);
    const bool messages = (renderFlags & kRenderFlagNoCameraMessages) == 0;
    if (messages)
        SendCameraMessage(*this, kOnPreRender, kCameraScriptEventPreRender);

    SharedRendererScene& scene = results.GetOrCreateSharedRendererScene();
    // StereoRender passes the matrices of the current eye; other callers can pass null for the
    // camera's own.
    const CameraMatrices cameraMatrices = matrices != nullptr ? *matrices : GetCameraMatrices();
    // Runs before the main setup because the camera's depth passes activate their own targets and
    // call SetupRender themselves, which the next call then replaces.
    if (hooks.updateDepthTextures != nullptr)
        hooks.updateDepthTextures(*this, results, renderFlags);
    SetupRender(passContext, cameraMatrices, static_cast<uint32_t>(renderFlags) | kCameraSetupPrepareImageFilters);
    DoRender(results, scene, renderFlags, results.customRender, results.customRenderData);

    // An explicit render counts as enabled, so a disabled camera drawn on request still gets
    // flares, filters and GUI.
    const bool runsExtras = (renderFlags & kRenderFlagExplicitRender) != 0 || GetEnabled();
    if (runsExtras)
    {
        // A replacement render skips halos, flares and render-object callbacks but keeps its image
        // filters.
        if (results.replacementShader == nullptr)
            RenderFlaresAndRenderObjects(results, passContext);
        RenderImageFilterStep(GetRenderLoop(), GetTargetTexture(), false);
    }

    // The GUI layer and the closing camera event run after the rendering flag is cleared, with the
    // camera's own target texture as the current target.
    SetCurrentTargetTexture(GetTargetTexture());
    m_IsRendering = false;

    if (runsExtras)
    {
        if (messages)
            RenderGUILayer();
        if (GetCameraRenderSetupHooks().runCameraEvent != nullptr)
        {
            RenderNodeQueue queue(kMemTempJobAlloc);
            GetCameraRenderSetupHooks().runCameraEvent(*this, kCameraEventAfterEverything, queue);
        }
    }

    // Culling work tied to these results has to finish before cleanup releases resources.
    SyncFence(results.cullingFence);
    CleanupAfterRendering(&results);
}

void Camera::DoRender(CullResults& results, SharedRendererScene& scene, int32_t renderFlags, CustomRenderFunc function,
                      void* data)
{
    if (!IsValidToRender())
        return;
    const RenderModuleHooks& hooks = GetRenderModuleHooks();
    // The loop record takes the context; the cleanup after rendering gives it back.
    RenderLoop& renderLoop = GetRenderLoop();
    // A context left from an earlier render is released before a new one is attached to the same
    // loop.
    if (renderLoop.context != nullptr)
        ReleaseRenderLoopTemporaries(renderLoop);
    CreateRenderLoopContext(this, scene, scene.queue, &renderLoop);
    // A custom function replaces the built-in loop entirely. Without user data it receives a
    // pointer to the shared scene, so it must know which of the two it was given.
    if (function != nullptr)
        function(*this, renderLoop, data != nullptr ? data : &scene);
    else
        DoRenderLoop(renderLoop, results.renderingPath, results, m_ShadowCache.cache, false);

    if ((renderFlags & kRenderFlagNoCameraMessages) == 0)
        SendCameraMessage(*this, kOnPostRender, kCameraScriptEventPostRender);
    if (((renderFlags & kRenderFlagExplicitRender) != 0 || GetEnabled()) && hooks.giPerCameraUpdate != nullptr)
        hooks.giPerCameraUpdate(*this);
    if (GfxDevice* device = GetGfxDevice())
        device->SetInvertWinding(false);
    if (hooks.shaderMaintenance != nullptr)
        hooks.shaderMaintenance();
}

void Camera::RenderFlaresAndRenderObjects(CullResults& results, ShaderPassContext& passContext)
{
    const RenderModuleHooks& hooks = GetRenderModuleHooks();
    if (hooks.renderHalos != nullptr)
        hooks.renderHalos(*this, results, passContext, GetWorldToCameraMatrix());
    if (hooks.renderFlares != nullptr)
        hooks.renderFlares(*this, GetWorldToCameraMatrix());
    if (RenderManager* manager = GetRenderManagerPtr())
        manager->InvokeOnRenderObject();
}

void Camera::RenderGUILayer()
{
    if (GetRenderModuleHooks().renderGUILayer != nullptr)
        GetRenderModuleHooks().renderGUILayer(*this);
}

// results is null when called from CleanupBeforeDestroy, so the command buffer hook has to accept
// null.
void Camera::CleanupAfterRendering(CullResults* results)
{
    const RenderModuleHooks& hooks = GetRenderModuleHooks();
    if (hooks.releaseCommandBuffers != nullptr)
        hooks.releaseCommandBuffers(*this, results);
    // Tests the member directly, since GetRenderLoop would create a loop just to clean it up.
    if (m_RenderLoop.loop != nullptr)
        ReleaseRenderLoopTemporaries(*m_RenderLoop.loop);
    if (hooks.releaseDepthTexturesAndShadows != nullptr)
        hooks.releaseDepthTexturesAndShadows(*this);
    // A stereo render keeps its shadow maps for the second eye and clears
    // them once both are done.
    if (!m_IsRenderingStereo)
        CameraShadowMapCache::Clear(m_ShadowCache.cache);
}

// The base class cleanup comes last because the steps before it still use the camera's members.
void Camera::CleanupBeforeDestroy()
{
    if (m_RenderEvents.lists != nullptr)
        m_RenderEvents.lists->Clear();
    CleanupAfterRendering(nullptr);
    dynamic_array<LODGroupManager*> managers(kMemTempAlloc);
    CollectLODGroupManagers(this, managers, false);
    // LOD managers keep data per camera, which would otherwise remain for a camera that no longer
    // exists.
    for (LODGroupManager* manager : managers)
        if (manager != nullptr)
            RemoveCameraLODData(*manager, this);
    Super::CleanupBeforeDestroy();
}

void Camera::StandaloneRender(int32_t renderFlags, Shader* replacementShader, const char* replacementTag)
{
    RenderManager::PrepareForRendering();
    if (m_CameraKind != kCameraKindNoPreRenderHooks)
    {
        RunCameraCanvasHooks();
        GlobalCallbacks::Get().beforeStandaloneCameraRender.Invoke(*this);
    }

    if (GetGfxDevice() == nullptr)
        return;
    GfxDevice& device = *GetGfxDevice();
    ShaderPassContext* passContext = GetSharedPassContext();
    // State is saved and restored unless the caller opts out through the flag.
    const bool restores = (renderFlags & kRenderFlagDontRestoreRenderState) == 0;
    CameraRenderStateBackup backup;
    if (restores)
        backup.Save(device, passContext);

    SetCurrentCameraID(GetInstanceID());
    // Has to come before culling, so that the cull and the render work from the same aspect.
    if (m_ImplicitAspect)
        ResetAspect();

    CullResults results;
    StandaloneCull(replacementShader, replacementTag, results);

    // Remembers whether this call opened the frame. Inside a frame someone else began, EndFrame is
    // left to that caller.
    bool beganFrame = false;
    if (!device.IsInsideFrame())
    {
        device.BeginFrame();
        beganFrame = true;
        if (!device.IsValidState())
        {
            device.EndFrame();
            return;
        }
    }

    UpdateVelocity();
    // The explicit flag makes the extras run on a disabled camera. A replacement shader passed in
    // also suppresses the pre-render and post-render messages and the GUI layer, but the pre-cull
    // message has already gone out.
    if (passContext != nullptr)
        Render(results, *passContext, nullptr,
               renderFlags | kRenderFlagExplicitRender |
                   (replacementShader != nullptr ? kRenderFlagNoCameraMessages : 0));
    // Intermediate renderers serve one render only; left in place they would be drawn again next
    // time.
    ClearIntermediateRenderers(0);
    if (restores)
        backup.Restore(device, passContext);
    if (beganFrame)
        device.EndFrame();
}

// A camera drawing into a target texture counts as non-stereo, except while m_IsRenderingStereo is
// set.
bool Camera::GetStereoEnabled() const
{
    if (GetRenderModuleHooks().stereoDevice == nullptr || m_TargetEye == 0)
        return false;
    return GetTargetTexture() == nullptr || m_IsRenderingStereo;
}

void Camera::StereoRender(int32_t renderFlags)
{
    m_IsRenderingStereo = true;
    const SavedMatrices savedMatrices = SaveMatrices();
    const Rectf savedViewport = m_NormalizedViewPortRect;
    const RenderModuleHooks& hooks = GetRenderModuleHooks();
    StereoRenderDevice* stereo = hooks.stereoDevice;
    ShaderPassContext* passContext = GetSharedPassContext();
    // Nothing on the camera has been changed yet apart from the flag, so clearing it is the only
    // undo needed.
    if (stereo == nullptr || passContext == nullptr)
    {
        m_IsRenderingStereo = false;
        return;
    }

    // Mirror mode shows eye 0 only; otherwise the target-eye bits choose.
    const int32_t firstEye = m_StereoMirrorMode || (m_TargetEye & 1) != 0 ? 0 : 1;
    const int32_t lastEye = !m_StereoMirrorMode && (m_TargetEye & 2) != 0 ? 1 : 0;
    const bool combined = UsesCombinedStereoCulling();
    stereo->BeginStereoRendering(combined);

    CullResults results[2];
    Matrix4x4f view, projection;
    // One cull with the combined matrices serves both eyes through results[0].
    if (combined)
    {
        stereo->GetCombinedMatrices(view, projection);
        SetWorldToCameraMatrix(view);
        SetProjectionMatrix(projection);
        Cull(results[0], true);
    }
    else
    {
        // With the flag off, the cleanup in Render clears the shadow maps after each eye, which
        // fits separate culls. In combined mode it stays on and the maps survive for the second
        // eye.
        m_IsRenderingStereo = false;
        for (int32_t eye = firstEye; eye <= lastEye; ++eye)
        {
            stereo->GetEyeMatrices(eye, view, projection);
            SetWorldToCameraMatrix(view);
            SetProjectionMatrix(projection);
            Cull(results[eye], false);
        }
    }
    // Called once ahead of the eye loop, so velocity is not updated a second time for the second
    // eye.
    UpdateVelocity();
    for (int32_t eye = firstEye; eye <= lastEye; ++eye)
    {
        stereo->BeginEye(eye);
        // Set again because culling left the combined matrices, or those of the last eye culled,
        // on the camera.
        stereo->GetEyeMatrices(eye, view, projection);
        SetWorldToCameraMatrix(view);
        SetProjectionMatrix(projection);
        const CameraMatrices matrices = GetCameraMatrices();
        Render(results[combined ? 0 : eye], *passContext, &matrices, renderFlags);
        stereo->EndEye(eye);
    }

    // Cleared only after the last eye, since each eye draws the same intermediate renderers.
    ClearIntermediateRenderers(0);
    SetTargetTexture(nullptr);
    stereo->EndStereoRendering();
    SetCurrentTargetTexture(GetTargetTexture());
    ApplyRenderTarget();
    if (hooks.resetShadowCache != nullptr)
        hooks.resetShadowCache(*this);
    // Covers the combined mode, where the cleanup in Render kept the maps.
    CameraShadowMapCache::Clear(m_ShadowCache.cache);

    // Without this the viewport and matrices used for the last eye would stay on the camera and
    // shape its next cull.
    SetNormalizedViewportRect(savedViewport);
    RestoreMatrices(savedMatrices);
    m_IsRenderingStereo = false;
}
