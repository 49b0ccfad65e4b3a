/*
 * Keeps two depth-ordered lists of camera ids, one for cameras with a target texture and one for
 * the rest, and culls and renders them one after another. Add and remove requests that arrive
 * during a walk go into two queues, which are applied once the walk has cleared its flag. The
 * lists hold ids that are resolved at the point of use, so a destroyed camera shows up as null.
 * InitializeRenderManager creates the one manager and connects it to cameras and render textures;
 * InstallRenderManagerSlots fills the player loop's slots and puts default render loops where none
 * is set.
 */
#include "Runtime/Camera/RenderManager.h"

#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/CameraRenderSetup.h"
#include "Runtime/Camera/CullResults.h"
#include "Runtime/Camera/DeferredRenderLoop.h"
#include "Runtime/Camera/DepthReplacementPass.h"
#include "Runtime/Camera/ForwardShaderRenderLoop.h"
#include "Runtime/Camera/Halo.h"
#include "Runtime/Camera/LegacyDeferredRenderLoop.h"
#include "Runtime/Camera/LensFlare.h"
#include "Runtime/Camera/MotionVectorRenderLoop.h"
#include "Runtime/Camera/Projector.h"
#include "Runtime/Camera/RenderLoop.h"
#include "Runtime/Camera/RendererScene.h"
#include "Runtime/Core/Callbacks/CallbackArray.h"
#include "Runtime/Core/Memory/MemoryMacros.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/Meshes/Renderer.h"
#include "Runtime/Objects/PPtr.h"
#include "Runtime/Player/PlayerLoopHooks.h"
#include "Runtime/Player/PlayerSubsystems.h"
#include "Runtime/Player/ScreenshotRenderer.h"
#include "Runtime/Shaders/ShaderPassContext.h"
#include "Runtime/Textures/Texture/GLTextureSettings.h"
#include "Runtime/Textures/Texture/RenderTexture.h"
#include "Runtime/Textures/Texture/Texture.h"

#include <algorithm>

namespace
{
RenderManager* g_RenderManager = nullptr;
// Separate from the manager's lifetime: CleanupRenderManager leaves these hooks as they are.
RenderModuleHooks g_RenderModuleHooks;

Camera* ResolveCamera(InstanceID id)
{
    return PPtr<Camera>(id).Dereference();
}

// Keeps the order of the remaining ids, which the depth order depends on: removing 5 from 5, 7, 5,
// 9 leaves 7, 9. An id that is not in the list changes nothing.
void RemoveAll(RenderManager::CameraList& list, InstanceID id)
{
    list.erase(std::remove(list.begin(), list.end(), id), list.end());
}

// The manager's frame renders set the target and viewport.
constexpr int32_t kManagerRenderFlags = kCameraSetupActivateTarget;

// A named function rather than a lambda, since registering and unregistering must pass the same
// address.
void ClearAllIntermediateRenderersCallback()
{
    if (g_RenderManager != nullptr)
        g_RenderManager->ClearAllIntermediateRenderers();
}

// On false both outputs are left untouched, so the caller may read them only after true.
bool CurrentCameraRect(Rectf& pixelRect, bool& appliesToBackBuffer)
{
    Camera* camera = g_RenderManager != nullptr ? g_RenderManager->GetCurrentCamera() : nullptr;
    if (camera == nullptr)
        return false;
    pixelRect = camera->GetPixelRect();
    appliesToBackBuffer = camera->GetCurrentTargetTexture() == nullptr;
    return true;
}

// The surface decides the route: with one, cameras of both lists are checked; with only a texture,
// just the off-screen ones are. With neither, nothing happens.
void DropCameraTargets(RenderTexture* texture, RenderSurfaceHandle surface)
{
    if (g_RenderManager == nullptr)
        return;
    if (surface != nullptr)
        g_RenderManager->OnRenderTextureReleased(surface, texture);
    else if (texture != nullptr)
        g_RenderManager->OnRenderTextureDestroyed(texture);
}

// What a super-size screenshot changes and renders: the on-screen cameras,
// every texture's mip bias and the anisotropy limits, and one frame of display 0.
class ManagerScreenshotRenderer : public ScreenshotRenderer
{
public:
    void GetCameraList(std::vector<int32_t>& cameras) override
    {
        // Cleared before the manager is tested, so without a manager the caller gets an empty list
        // and not its old contents.
        cameras.clear();
        if (g_RenderManager != nullptr)
            cameras.assign(g_RenderManager->GetOnscreenCameras().begin(), g_RenderManager->GetOnscreenCameras().end());
    }
    // The camera accessors below use the resolved pointer without a test, so a caller holding an
    // id for some time has to ask here first. TextureExists plays the same part for textures.
    bool CameraExists(int32_t camera) override { return ResolveCamera(camera) != nullptr; }
    bool IsOrthographic(int32_t camera) override { return ResolveCamera(camera)->GetOrthographic(); }
    Rectf GetPixelRect(int32_t camera) override { return ResolveCamera(camera)->GetPixelRect(); }
    Rectf GetNormalizedViewportRect(int32_t camera) override
    {
        return ResolveCamera(camera)->GetNormalizedViewportRect();
    }
    void SetNormalizedViewportRect(int32_t camera, const Rectf& rect) override
    {
        ResolveCamera(camera)->SetNormalizedViewportRect(rect);
    }
    Matrix4x4f GetProjectionMatrix(int32_t camera) override { return ResolveCamera(camera)->GetProjectionMatrix(); }
    void SetProjectionMatrix(int32_t camera, const Matrix4x4f& matrix) override
    {
        ResolveCamera(camera)->SetProjectionMatrix(matrix);
    }
    void ResetProjectionMatrix(int32_t camera) override { ResolveCamera(camera)->ResetProjectionMatrix(); }

    void GetTextureList(std::vector<int32_t>& textures) override
    {
        dynamic_array<Object*> found(kMemTempAlloc);
        Object::FindObjectsOfType(Texture::kClassID, found);
        textures.clear();
        // Ids are handed out instead of pointers, so a texture destroyed before its settings are
        // restored can be detected.
        for (Object* object : found)
            textures.push_back(object->GetInstanceID());
    }
    bool TextureExists(int32_t texture) override { return ResolveTexture(texture) != nullptr; }
    bool HasMipMap(int32_t texture) override { return ResolveTexture(texture)->HasMipMap(); }
    int32_t GetDimension(int32_t texture) override
    {
        return static_cast<int32_t>(ResolveTexture(texture)->GetDimension());
    }
    float GetMipMapBias(int32_t texture) override { return ResolveTexture(texture)->GetSettings().m_MipBias; }
    void SetMipMapBias(int32_t texture, float bias) override
    {
        // Writes the stored setting only; ApplySettings is a separate step.
        ResolveTexture(texture)->GetSettings().m_MipBias = bias;
    }
    void ApplySettings(int32_t texture) override { ResolveTexture(texture)->ApplySettings(); }

    void GetAnisoLimits(int32_t& minimum, int32_t& maximum) override { GetUserAnisoLimits(minimum, maximum); }
    void SetAnisoLimits(int32_t minimum, int32_t maximum) override { SetUserAnisoLimits(minimum, maximum); }

    void RunPreRenderHooks() override { RunCanvasRenderHooks(); }
    void RenderCameras() override
    {
        // Renders on-screen cameras only; the off-screen list is not walked again for a
        // screenshot.
        if (g_RenderManager != nullptr)
            g_RenderManager->RenderCameras(0);
    }
    // The index picks the hook and is not passed on: 0 runs the display canvas hook, any other
    // value the GUI repaint hook, both with argument 0.
    void RunPostCameraHook(int32_t index) override
    {
        if (index == 0)
            RunDisplayCanvasHook(0);
        else
            RunGUIRepaintHook(0);
    }

private:
    static Texture* ResolveTexture(int32_t id) { return PPtr<Texture>(id).Dereference(); }
};

// Runs `function` on every camera of the list that resolves. The list is
// copied, since a camera may register or unregister from inside it.
template <class Function> void ForEachCamera(const RenderManager::CameraList& list, Function function)
{
    dynamic_array<InstanceID> ids(list);
    // Each id is resolved just before its call, so a camera destroyed by an earlier call is
    // skipped even though the copy still names it.
    for (InstanceID id : ids)
        if (Camera* camera = ResolveCamera(id))
            function(*camera);
}

// Cull and render one camera of the frame's walk into fresh results.
void CullAndRender(Camera& camera)
{
    CullResults results;
    if (!camera.GetEnabled())
        return;
    camera.Cull(results, false);
    // Asked a second time because the camera may have been disabled while it was culled; it is
    // then neither moved on nor rendered.
    if (!camera.GetEnabled())
        return;
    camera.UpdateVelocity();
    ShaderPassContext* passContext = GetSharedPassContext();
    if (passContext != nullptr)
        camera.Render(results, *passContext, nullptr, kManagerRenderFlags);
    // Reached even without a pass context, so the camera's intermediate renderers do not pile up
    // when rendering was impossible. The 0 keeps no entries.
    camera.ClearIntermediateRenderers(0);
}

// The scene's own intermediate renderers and those a render module keeps.
void ClearSceneIntermediateRenderers()
{
    // The two halves are independent: the module's hook runs even when there is no renderer scene.
    if (RendererScene* scene = GetRendererScene())
        scene->ClearIntermediateRenderers();
    if (g_RenderModuleHooks.clearSceneIntermediateRenderers != nullptr)
        g_RenderModuleHooks.clearSceneIntermediateRenderers();
}
} // namespace

void SetRenderModuleHooks(const RenderModuleHooks* hooks)
{
    // Replaces the whole table. To change one slot, start from a copy of the current hooks, as
    // InstallRenderManagerSlots does.
    g_RenderModuleHooks = hooks != nullptr ? *hooks : RenderModuleHooks();
}

const RenderModuleHooks& GetRenderModuleHooks()
{
    return g_RenderModuleHooks;
}

RenderManager::RenderManager()
    : m_OnscreenCameras(kMemRenderer), m_OffscreenCameras(kMemRenderer), m_CamerasToAdd(kMemRenderer),
      m_CamerasToRemove(kMemRenderer)
{
}

RenderManager::~RenderManager()
{
    // Behaviours still linked keep no pointer into a freed list.
    for (BehaviourList::Slot& slot : m_RenderObjectBehaviours.slots)
        if (slot.node != nullptr)
            slot.node->RemoveFromList();
}

// Adding a camera that is already listed moves it: its id is taken out everywhere and inserted
// again by its present target and depth.
void RenderManager::AddCamera(Camera& camera)
{
    const InstanceID id = camera.GetInstanceID();
    if (m_InsideRendering)
    {
        // The latest request wins, so an add cancels a removal queued earlier in the same walk. An
        // id queued twice does no harm, because applying it removes the first entry before
        // inserting the second.
        RemoveAll(m_CamerasToRemove, id);
        m_CamerasToAdd.push_back(id);
        return;
    }
    RemoveAll(m_CamerasToAdd, id);
    RemoveAll(m_CamerasToRemove, id);
    RemoveAll(m_OnscreenCameras, id);
    RemoveAll(m_OffscreenCameras, id);
    AddCameraToList(id, camera);
}

// Expects the id to be in neither list, which AddCamera ensures. The new id goes before the first
// camera of greater depth: with depths -1, 0, 0, 5, a camera of depth 0 lands at index 3, just
// before the 5. Ids that no longer resolve are passed over in the search.
void RenderManager::AddCameraToList(InstanceID id, Camera& camera)
{
    // The list is chosen by the target texture at this moment; a later change of target or depth
    // takes effect here only through another AddCamera.
    CameraList& list = camera.GetTargetTexture() != nullptr ? m_OffscreenCameras : m_OnscreenCameras;
    const float depth = camera.GetDepth();
    // Equal depths keep the order of adding.
    InstanceID* position = std::find_if(list.begin(), list.end(),
                                        [depth](InstanceID other)
                                        {
                                            const Camera* camera = ResolveCamera(other);
                                            return camera != nullptr && camera->GetDepth() > depth;
                                        });
    list.insert(position, &id, &id + 1);
}

void RenderManager::RemoveCamera(Camera& camera)
{
    const InstanceID id = camera.GetInstanceID();
    RemoveAll(m_CamerasToAdd, id);
    RemoveAll(m_CamerasToRemove, id);
    // The lists must not shrink under the indexed loops of a walk, or the next camera would be
    // skipped. The id therefore stays listed until the walk ends.
    if (m_InsideRendering)
        m_CamerasToRemove.push_back(id);
    else
    {
        RemoveAll(m_OnscreenCameras, id);
        RemoveAll(m_OffscreenCameras, id);
    }
    // The current camera must not keep naming one that is leaving, so the first on-screen id takes
    // over, or 0 when that list is empty.
    if (m_CurrentCamera == id)
        m_CurrentCamera = m_OnscreenCameras.empty() ? 0 : m_OnscreenCameras[0];
}

// Call only after m_InsideRendering is false; otherwise AddCamera would queue every camera again
// instead of listing it. An id is never in both queues, since each request takes it out of the
// other one.
void RenderManager::ApplyDeferredCameraChanges()
{
    for (InstanceID id : m_CamerasToRemove)
    {
        RemoveAll(m_OnscreenCameras, id);
        RemoveAll(m_OffscreenCameras, id);
    }
    m_CamerasToRemove.clear();
    // Taken out first: the walk is over a list that adding cannot touch.
    CameraList toAdd(std::move(m_CamerasToAdd));
    // Gives the moved-from member a fresh list with its memory label, ready for the next walk.
    m_CamerasToAdd = CameraList(kMemRenderer);
    // A camera destroyed after it was queued does not resolve and is dropped here.
    for (InstanceID id : toAdd)
        if (Camera* camera = ResolveCamera(id))
            AddCamera(*camera);
}

void RenderManager::RenderOffscreenCameras()
{
    // From here on AddCamera and RemoveCamera only queue their requests.
    m_InsideRendering = true;
    // Indexing: cameras that register during the walk are queued, so the list does not change.
    for (size_t i = 0; i < m_OffscreenCameras.size(); ++i)
    {
        const InstanceID id = m_OffscreenCameras[i];
        Camera* camera = ResolveCamera(id);
        if (camera == nullptr)
        {
            // No camera is current while a dead id is passed over, so the previous one is not
            // reported in its place.
            m_CurrentCamera = 0;
            continue;
        }
        m_CurrentCamera = id;
        CullAndRender(*camera);
    }
    // Runs once, after the last off-screen camera and even when there was none. The flag is still
    // set, so cameras registered by the probe update are queued too.
    if (g_RenderModuleHooks.updateReflectionProbes != nullptr)
        g_RenderModuleHooks.updateReflectionProbes();
    // Cleared before the queues are applied, as ApplyDeferredCameraChanges needs.
    m_InsideRendering = false;
    ApplyDeferredCameraChanges();
}

// For a display other than 0 no camera is rendered, but the queued camera changes are still
// applied at the end.
void RenderManager::RenderCameras(int32_t displayIndex)
{
    m_InsideRendering = true;
    RendererScene* scene = GetRendererScene();
    // Only display 0 is ever active on this platform.
    const bool displayActive = displayIndex == 0;
    for (size_t i = 0; i < m_OnscreenCameras.size(); ++i)
    {
        const InstanceID id = m_OnscreenCameras[i];
        Camera* camera = ResolveCamera(id);
        if (camera == nullptr || camera->GetTargetDisplay() != displayIndex || !displayActive)
            continue;
        // Done before each camera and not once per walk, so static changes made during one
        // camera's render are taken in before the next is culled.
        if (scene != nullptr)
            scene->RebuildStaticSceneIfNeeded();
        // Left set after the walk, which is why GetCurrentCamera can report the last camera
        // rendered.
        m_CurrentCamera = id;
        // A disabled stereo camera takes the other branch, where CullAndRender returns at once.
        if (camera->GetEnabled() && camera->GetStereoEnabled())
            camera->StereoRender(kManagerRenderFlags);
        else
            CullAndRender(*camera);
        // Removals wait until the camera is finished: the cull results local to CullAndRender are
        // gone by now, so nothing in them can refer to a removed entry.
        if (scene != nullptr)
            scene->ApplyPendingRemovals();
    }
    m_InsideRendering = false;
    ApplyDeferredCameraChanges();
}

// Can be null although an id is set, since the id may outlive its camera.
Camera* RenderManager::GetCurrentCamera() const
{
    return ResolveCamera(m_CurrentCamera);
}

void RenderManager::SetCurrentCamera(Camera* camera)
{
    m_CurrentCamera = camera != nullptr ? camera->GetInstanceID() : 0;
}

void RenderManager::PrepareForRendering()
{
    if (g_RenderModuleHooks.particlesPreRender != nullptr)
        g_RenderModuleHooks.particlesPreRender();
    if (g_RenderModuleHooks.updateLightProbeProxyVolumes != nullptr)
        g_RenderModuleHooks.updateLightProbeProxyVolumes();
    // Comes after both hooks, so renderer updates they leave pending are handled before the first
    // camera of the frame.
    Renderer::ProcessPendingRenderers(true);
}

void RenderManager::AddRenderObjectBehaviour(BehaviourListNode& node)
{
    // A node can be linked only once; adding it again moves it to the end.
    node.RemoveFromList();
    m_RenderObjectBehaviours.Append(node, BehaviourDirectUpdate());
}

void RenderManager::InvokeOnRenderObject()
{
    // The walk is over a list of its own, so behaviours that the calls add
    // or remove do not disturb it; removal empties the slot here.
    BehaviourList walking;
    walking.MoveInBefore(m_RenderObjectBehaviours, 0);
    for (size_t i = 0; i < walking.slots.size(); ++i)
    {
        // A copy, because removing the node below empties the slot in the walked list while its
        // call and owner are still needed.
        const BehaviourList::Slot slot = walking.slots[i];
        // Emptied by an earlier call in this walk that removed the behaviour.
        if (slot.owner == nullptr)
            continue;
        // Linked back into the manager's list before the call, so a behaviour that removes itself
        // inside the call stays removed. Behaviours added by a call go to that list as well and
        // are first called in the next walk.
        slot.node->RemoveFromList();
        m_RenderObjectBehaviours.Append(*slot.node, slot.call);
        if (g_RenderModuleHooks.callOnRenderObject != nullptr)
            g_RenderModuleHooks.callOnRenderObject(*slot.owner);
    }
    m_RenderObjectBehaviours.CompactIfSparse();
}

void RenderManager::UpdatePreviousViewProjectionMatrices()
{
    ForEachCamera(m_OnscreenCameras, [](Camera& camera) { camera.UpdatePreviousViewProjectionMatrix(); });
    ForEachCamera(m_OffscreenCameras, [](Camera& camera) { camera.UpdatePreviousViewProjectionMatrix(); });
}

// The depth texture mode is a set of bits: a mode of 5 contains the 4 and counts, a mode of 3 does
// not. Disabled cameras are ignored.
bool RenderManager::HasCameraWithMotionVectors() const
{
    constexpr int32_t kMotionVectors = 4;
    for (const CameraList* list : {&m_OnscreenCameras, &m_OffscreenCameras})
        for (InstanceID id : *list)
        {
            const Camera* camera = ResolveCamera(id);
            if (camera != nullptr && camera->GetEnabled() && (camera->GetDepthTextureMode() & kMotionVectors) != 0)
                return true;
        }
    return false;
}

// Unlike ClearAllIntermediateRenderers, this leaves the scene's own intermediate renderers in
// place and only brings its dirty bounds up to date.
void RenderManager::ClearCameraIntermediateRenderers()
{
    if (RendererScene* scene = GetRendererScene())
        scene->UpdateDirtyBounds();
    ForEachCamera(m_OffscreenCameras, [](Camera& camera) { camera.ClearIntermediateRenderers(0); });
    ForEachCamera(m_OnscreenCameras, [](Camera& camera) { camera.ClearIntermediateRenderers(0); });
}

void RenderManager::ClearAllIntermediateRenderers()
{
    ClearSceneIntermediateRenderers();
    ForEachCamera(m_OffscreenCameras, [](Camera& camera) { camera.ClearIntermediateRenderers(0); });
    ForEachCamera(m_OnscreenCameras, [](Camera& camera) { camera.ClearIntermediateRenderers(0); });
}

void RenderManager::OnScreenResized()
{
    // Off-screen cameras are left out, as they draw to a texture whose size does not follow the
    // screen.
    ForEachCamera(m_OnscreenCameras, [](Camera& camera) { camera.UpdateImplicitAspect(); });
}

void RenderManager::OnRenderTextureReleased(RenderSurface* surface, RenderTexture* texture)
{
    ForEachCamera(m_OffscreenCameras, [&](Camera& camera) { camera.CheckReleasedRenderBuffers(surface, texture); });
    ForEachCamera(m_OnscreenCameras, [&](Camera& camera) { camera.CheckReleasedRenderBuffers(surface, texture); });
}

// Only cameras with a target texture are in the off-screen list, so the on-screen ones need no
// check.
void RenderManager::OnRenderTextureDestroyed(RenderTexture* texture)
{
    ForEachCamera(m_OffscreenCameras, [&](Camera& camera) { camera.CheckReleasedTargetTexture(texture); });
}

RenderManager& GetRenderManager()
{
    return *g_RenderManager;
}

RenderManager* GetRenderManagerPtr()
{
    return g_RenderManager;
}

void InitializeRenderManager()
{
    // A second call does nothing, so the callback and the hooks are not registered twice.
    if (g_RenderManager != nullptr)
        return;
    g_RenderManager = KavelNew<RenderManager>(kMemNewDelete);
    CreateHaloManager();
    InstallProjectorNodeSource(true);
    GetGfxDeviceCleanupCallbacks().Register(&ClearAllIntermediateRenderersCallback);

    // The manager has to exist before these go in, because the lambdas use g_RenderManager without
    // testing it. They capture nothing, which lets them convert to plain function pointers.
    CameraManagerHooks cameras;
    cameras.addCamera = [](Camera& camera) { g_RenderManager->AddCamera(camera); };
    cameras.removeCamera = [](Camera& camera) { g_RenderManager->RemoveCamera(camera); };
    cameras.getCurrentCamera = [] { return g_RenderManager->GetCurrentCamera(); };
    cameras.setCurrentCamera = [](Camera* camera) { g_RenderManager->SetCurrentCamera(camera); };
    SetCameraManagerHooks(&cameras);

    RenderTextureCameraHooks textures;
    textures.getCurrentCameraRect = &CurrentCameraRect;
    textures.dropCameraTargets = &DropCameraTargets;
    SetRenderTextureCameraHooks(&textures);
}

void CleanupRenderManager()
{
    if (g_RenderManager == nullptr)
        return;
    // Hooks come out before the manager goes, so no camera or render texture can call into it
    // while it is being destroyed.
    SetRenderTextureCameraHooks(nullptr);
    SetCameraManagerHooks(nullptr);
    InstallProjectorNodeSource(false);
    GetGfxDeviceCleanupCallbacks().Unregister(&ClearAllIntermediateRenderersCallback);
    DestroyHaloManager();
    CleanupFlareManager();
    KavelDelete(g_RenderManager, kMemNewDelete);
    // Lets the null tests elsewhere see that the manager is gone, and allows
    // InitializeRenderManager to build a new one.
    g_RenderManager = nullptr;
}

// The slots look up the manager and the scene when they run, so they may be installed before
// either exists and stay harmless after both are gone.
void InstallRenderManagerSlots()
{
    PlayerSubsystems& subsystems = GetPlayerSubsystems();
    subsystems.earlyCameraUpdate = []
    {
        RenderManager* manager = GetRenderManagerPtr();
        RendererScene* scene = GetRendererScene();
        // Previous-frame matrices serve motion vectors only, so the work is skipped when no
        // enabled camera asks for them.
        if (manager == nullptr || !manager->HasCameraWithMotionVectors())
            return;
        if (scene != nullptr)
            scene->StorePreviousMatrices();
        manager->UpdatePreviousViewProjectionMatrices();
    };
    subsystems.advanceRendererSceneFlags = []
    {
        if (RendererScene* scene = GetRendererScene())
            scene->EndFrameVisibility();
    };
    // A static member, so its address fits a plain function slot and no manager is needed to run
    // it.
    subsystems.updateRenderers = &RenderManager::PrepareForRendering;
    subsystems.renderOffscreenCameras = []
    {
        if (g_RenderManager != nullptr)
            g_RenderManager->RenderOffscreenCameras();
    };
    subsystems.renderCameras = [](int32_t display)
    {
        if (g_RenderManager != nullptr)
            g_RenderManager->RenderCameras(display);
    };
    subsystems.finishRendererSceneFrame = [] { ClearSceneIntermediateRenderers(); };
    subsystems.dropRendererScenePendingWork = []
    {
        if (RendererScene* scene = GetRendererScene())
            scene->ApplyPendingRemovals();
    };
    // Static because its address is handed over below and must stay valid after this function
    // returns.
    static ManagerScreenshotRenderer s_Screenshots;
    SetScreenshotRenderer(&s_Screenshots);
    // The forward loop, unless a loop was installed before.
    RenderLoopFunctions loops = GetRenderLoopFunctions();
    // Each loop is filled only when its slot is empty, so one installed earlier survives this
    // call.
    if (loops.runForwardShaderRenderLoop == nullptr)
        loops.runForwardShaderRenderLoop = &RunForwardShaderRenderLoop;
    if (loops.doDeferredShadingLoop == nullptr)
        loops.doDeferredShadingLoop = &DoDeferredShadingLoop;
    if (loops.runPrepassRenderLoop == nullptr)
        loops.runPrepassRenderLoop = &RunPrepassRenderLoop;
    if (loops.renderMotionVectors == nullptr)
        loops.renderMotionVectors = &RenderMotionVectors;
    // The full table goes back, including the slots that were already set.
    SetRenderLoopFunctions(&loops);
    InstallDepthReplacementPasses();
    InstallHaloAndFlareHooks();
    // Read after the depth, halo and flare installers have run, so any hooks they set are part of
    // this copy and are not lost when it is written back.
    RenderModuleHooks hooks = GetRenderModuleHooks();
    // This default ignores the render flags and works on the renderer scene shared through the
    // cull results, which is created on first request.
    if (hooks.updateDepthTextures == nullptr)
        hooks.updateDepthTextures = [](Camera& camera, CullResults& results, int32_t)
        { camera.UpdateDepthTextures(results, results.GetOrCreateSharedRendererScene()); };
    if (hooks.releaseDepthTexturesAndShadows == nullptr)
        hooks.releaseDepthTexturesAndShadows = [](Camera& camera) { camera.ReleaseDepthTextures(); };
    SetRenderModuleHooks(&hooks);
}
