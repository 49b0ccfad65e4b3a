#pragma once

#include "Runtime/Core/Utilities/dynamic_array.h"
#include "Runtime/Objects/Behaviour.h"

#include <cstdint>
#include <map>

class Camera;
struct Matrix4x4f;
class Projector;
class ShaderPassContext;
struct CullResults;
class RenderTexture;
struct RenderSurface;

// A stereoscopic display device. None exists on this platform, so the slot
// below stays empty outside tests.
class StereoRenderDevice
{
public:
    virtual ~StereoRenderDevice() = default;
    virtual void BeginStereoRendering(bool combinedCulling) = 0;
    // One view and projection that holds both eyes, for one cull.
    virtual void GetCombinedMatrices(Matrix4x4f& view, Matrix4x4f& projection) = 0;
    virtual void GetEyeMatrices(int32_t eye, Matrix4x4f& view, Matrix4x4f& projection) = 0;
    virtual void BeginEye(int32_t eye) = 0;
    virtual void EndEye(int32_t eye) = 0;
    virtual void EndStereoRendering() = 0;
};

// What the render manager and the camera's render ask of modules built
// elsewhere or absent from this build (scripts, particles, probes, depth
// textures, intermediate renderers, the render loops, halos, flares, image
// filters, the GUI layer, command buffers). Each is installed by its module;
// an empty slot means the module has nothing to do.
struct RenderModuleHooks
{
    // ---- Scripts ----
    // Runs "OnRenderObject" of a behaviour of the render-object list.
    void (*callOnRenderObject)(Behaviour& behaviour) = nullptr;
    // The script side's static camera events (kCameraScriptEvent*); set
    // while the scripting manager exists.
    void (*fireCameraScriptEvent)(Camera& camera, int32_t event) = nullptr;
    // Offers every enabled script behaviour of the camera's game object to
    // the camera's image filters.
    void (*addScriptImageFilters)(Camera& camera) = nullptr;

    // ---- Once per frame ----
    void (*particlesPreRender)() = nullptr;
    void (*updateLightProbeProxyVolumes)() = nullptr;
    void (*updateReflectionProbes)() = nullptr;
    // Empties the renderer scene's intermediate renderers, or shrinks a
    // camera's to `first` entries.
    void (*clearSceneIntermediateRenderers)() = nullptr;
    void (*clearCameraIntermediateRenderers)(Camera& camera, int32_t first) = nullptr;

    // ---- Steps of one camera render ----
    void (*prepareShadowCulling)(Camera& camera, CullResults& results) = nullptr;
    void (*updateDepthTextures)(Camera& camera, CullResults& results, int32_t renderFlags) = nullptr;
    void (*giPerCameraUpdate)(Camera& camera) = nullptr;
    void (*renderHalos)(Camera& camera, CullResults& results, ShaderPassContext& passContext,
                        const Matrix4x4f& worldToCamera) = nullptr;
    // Lens flares of a camera whose game object has an enabled flare layer.
    void (*renderFlares)(Camera& camera, const Matrix4x4f& worldToCamera) = nullptr;
    // The enabled GUI layer of the camera's game object.
    void (*renderGUILayer)(Camera& camera) = nullptr;
    // After a render: the command buffers of the visible lights (results
    // may be null) and of the camera; then, once the loop's temporaries are
    // back, the depth textures and the shadow cache.
    void (*releaseCommandBuffers)(Camera& camera, CullResults* results) = nullptr;
    void (*releaseDepthTexturesAndShadows)(Camera& camera) = nullptr;
    void (*shaderMaintenance)() = nullptr;
    void (*resetShadowCache)(Camera& camera) = nullptr;
    StereoRenderDevice* stereoDevice = nullptr;
};
// Copies the hooks; null empties every slot.
void SetRenderModuleHooks(const RenderModuleHooks* hooks);
const RenderModuleHooks& GetRenderModuleHooks();

enum CameraScriptEvent : int32_t
{
    kCameraScriptEventPreCull = 0,
    kCameraScriptEventPreRender = 1,
    kCameraScriptEventPostRender = 2,
};

// Keeps the registered cameras and renders them once per frame: off-screen
// cameras first, then each display's, both lists in depth order. Cameras
// are kept by instance id, so a destroyed one is simply skipped.
class RenderManager
{
public:
    using CameraList = dynamic_array<InstanceID>;

    RenderManager();
    ~RenderManager();
    RenderManager(const RenderManager&) = delete;
    RenderManager& operator=(const RenderManager&) = delete;

    // While a walk runs, changes are queued and applied when it ends.
    void AddCamera(Camera& camera);
    void RemoveCamera(Camera& camera);

    void RenderOffscreenCameras();
    void RenderCameras(int32_t displayIndex);

    // The camera being rendered, or the last one; loads it when needed.
    Camera* GetCurrentCamera() const;
    InstanceID GetCurrentCameraID() const { return m_CurrentCamera; }
    void SetCurrentCamera(Camera* camera);
    void SetCurrentCameraID(InstanceID id) { m_CurrentCamera = id; }

    // Work due before any camera renders this frame.
    static void PrepareForRendering();
    void InvokeOnRenderObject();

    void UpdatePreviousViewProjectionMatrices();
    bool HasCameraWithMotionVectors() const;
    void ClearCameraIntermediateRenderers();
    void ClearAllIntermediateRenderers();
    void OnScreenResized();
    void OnRenderTextureReleased(RenderSurface* surface, RenderTexture* texture);
    void OnRenderTextureDestroyed(RenderTexture* texture);

    const CameraList& GetOnscreenCameras() const { return m_OnscreenCameras; }
    const CameraList& GetOffscreenCameras() const { return m_OffscreenCameras; }
    bool IsInsideRendering() const { return m_InsideRendering; }

    // Behaviours with an "OnRenderObject" method; a behaviour leaves by
    // removing its node.
    void AddRenderObjectBehaviour(BehaviourListNode& node);
    BehaviourList& GetRenderObjectBehaviours() { return m_RenderObjectBehaviours; }

    // The projectors' extra render nodes; the lighting module fills the map.
    std::map<uint32_t, Projector*>& GetProjectors() { return m_Projectors; }

private:
    void AddCameraToList(InstanceID id, Camera& camera);
    void ApplyDeferredCameraChanges();

    InstanceID m_CurrentCamera = 0;
    CameraList m_OnscreenCameras;
    CameraList m_OffscreenCameras;
    CameraList m_CamerasToAdd;
    CameraList m_CamerasToRemove;
    bool m_InsideRendering = false;
    std::map<uint32_t, Projector*> m_Projectors;
    BehaviourList m_RenderObjectBehaviours;
};

// Valid between InitializeRenderManager and CleanupRenderManager.
RenderManager& GetRenderManager();
RenderManager* GetRenderManagerPtr();
// Makes the manager, installs it as the cameras' and render textures'
// manager and registers its clean-up with the device layer; the reverse.
void InitializeRenderManager();
void CleanupRenderManager();
// Fills the player loop's camera and renderer-scene slots and installs the
// screenshot renderer.
void InstallRenderManagerSlots();
