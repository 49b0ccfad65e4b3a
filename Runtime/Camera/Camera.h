#pragma once

#include "Runtime/Core/Math/Color.h"
#include "Runtime/Core/Math/Matrix4x4.h"
#include "Runtime/Core/Math/Rect.h"
#include "Runtime/Core/Math/RectInt.h"
#include "Runtime/Core/Math/Vector3.h"
#include "Runtime/Objects/Behaviour.h"
#include "Runtime/Objects/PPtr.h"
#include "Runtime/Serialization/TransferMacros.h"

#include <cstdint>
#include <string>

class CameraShadowMapCache;
class CommandBufferEventLists;
class IntermediateRenderers;
class RenderTexture;
class ShaderPassContext;
class Material;
struct RenderSurface;

// What a camera renders with: world-to-camera, projection and its world position.
struct CameraMatrices
{
    Matrix4x4f worldToCamera;
    Matrix4x4f projection;
    Vector3f position;
};

// A ray from a start point along a unit direction.
struct CameraRay
{
    Vector3f origin;
    Vector3f direction;
};

struct CameraMatrices;
struct CullResults;
struct ImageFilter;
struct Plane;
struct SceneCullingParameters;
struct SharedRendererScene;
struct RenderLoop;
class Shader;
class ShaderPassContext;
class Texture;

// What a cull is asked to do (Camera::CustomCull).
struct CameraCullingParameters
{
    class Camera* camera = nullptr;
    Shader* replacementShader = nullptr;
    int32_t replacementTag = -1;
    int32_t cullFlags = 0;
    // Zero from every camera entry point; handed on to the scene culling.
    intptr_t reserved0 = 0;
    int32_t reserved1 = 0;
};

// What the camera asks of the render manager, which owns the camera lists.
// Unset slots do nothing.
struct CameraManagerHooks
{
    void (*addCamera)(class Camera& camera) = nullptr;
    void (*removeCamera)(class Camera& camera) = nullptr;
    class Camera* (*getCurrentCamera)() = nullptr;
    void (*setCurrentCamera)(class Camera* camera) = nullptr;
};
// Copies the hooks; null uninstalls them.
void SetCameraManagerHooks(const CameraManagerHooks* hooks);

// The component that turns a game object into a viewpoint. Derived values
// (matrices, aspect) are recomputed lazily behind dirty flags; a value a
// caller sets stays until it is reset.
class Camera : public Behaviour
{
    KAVEL_DECLARE_OBJECT_CLASS(Camera, Behaviour, 20)
    // The Behaviour part, then the settings (type version 2).
    KAVEL_DECLARE_SERIALIZE(Camera)

public:
    enum ClearMode : uint32_t
    {
        kClearSkybox = 1,
        kClearSolidColor = 2,
        kClearDepthOnly = 3,
        kClearNothing = 4,
    };

    Camera(MemLabelId label, ObjectCreationMode mode);

    void ResetToDefaults() override;
    // Clamps the rendering path and the clip planes after a read.
    void CheckConsistency() override;
    void AwakeAfterLoad(int32_t awakeMode) override;

    static void InitializeClass();

    // ---- Settings ----
    float GetNear() const { return m_NearClip; }
    float GetFar() const { return m_FarClip; }
    void SetNear(float value);
    void SetFar(float value);
    float GetOrthographicSize() const { return m_OrthographicSize; }
    void SetOrthographicSize(float value);
    bool GetOrthographic() const { return m_Orthographic; }
    void SetOrthographic(bool value);
    void SetFov(float degrees);
    float GetFov() const;
    float GetAspect() const;
    void SetAspect(float aspect);
    // Aspect = pixel width over height (1 for a zero height); implicit again.
    void ResetAspect();
    void UpdateImplicitAspect();
    const Rectf& GetNormalizedViewportRect() const { return m_NormalizedViewPortRect; }
    void SetNormalizedViewportRect(const Rectf& rect);
    uint32_t GetClearFlags() const { return m_ClearFlags; }
    void SetClearFlags(uint32_t flags) { m_ClearFlags = flags; }
    const ColorRGBA& GetBackgroundColor() const { return m_BackGroundColor; }
    void SetBackgroundColor(const ColorRGBA& color) { m_BackGroundColor = color; }
    float GetDepth() const { return m_Depth; }
    uint32_t GetCullingMask() const { return m_CullingMask; }
    void SetCullingMask(uint32_t mask) { m_CullingMask = mask; }
    // Layers whose objects receive pointer events through this camera; not
    // saved, every layer until set.
    uint32_t GetEventMask() const { return m_EventMask; }
    void SetEventMask(uint32_t mask) { m_EventMask = mask; }
    int32_t GetRenderingPathSetting() const { return m_RenderingPath; }
    void SetRenderingPathSetting(int32_t path) { m_RenderingPath = path; }
    int32_t GetTargetDisplay() const { return m_TargetDisplay; }
    int32_t GetTargetEye() const { return m_TargetEye; }
    bool GetHDRSetting() const { return m_HDR; }
    bool GetOcclusionCulling() const { return m_OcclusionCulling; }
    void SetOcclusionCulling(bool value) { m_OcclusionCulling = value; }
    float GetStereoConvergence() const { return m_StereoConvergence; }
    float GetStereoSeparation() const { return m_StereoSeparation; }
    bool GetStereoMirrorMode() const { return m_StereoMirrorMode; }
    int32_t GetDepthTextureMode() const { return m_DepthTextureMode; }
    // Motion vectors (4) need depth (1): added with a warning.
    void SetDepthTextureMode(int32_t mode);
    RenderTexture* GetTargetTexture() const;
    void SetTargetTexture(RenderTexture* texture);
    // Renders into the given surfaces; `texture` names the target texture
    // (null for none) and `owners` the textures owning the colour surfaces.
    void SetTargetBuffers(RenderTexture* texture, int32_t count, RenderSurface* const* colors, RenderSurface* depth,
                          RenderTexture* const* owners);
    RenderSurface* GetTargetColorBuffer(int32_t index) const { return m_TargetColorBuffers[index]; }
    RenderSurface* GetTargetDepthBuffer() const { return m_TargetDepthBuffer; }
    int32_t GetTargetColorBufferCount() const { return m_TargetColorBufferCount; }
    // A render texture is being destroyed: a camera rendering into it falls
    // back to the back buffer, with an error.
    void CheckReleasedTargetTexture(RenderTexture* texture);
    // A render texture releases one of its surfaces.
    void CheckReleasedRenderBuffers(RenderSurface* surface, RenderTexture* texture);
    // Camera speed from the transform's movement since the last call.
    void UpdateVelocity();
    const Vector3f& GetVelocity() const { return m_Velocity; }

    // ---- Matrices ----
    const Matrix4x4f& GetWorldToCameraMatrix() const;
    Matrix4x4f GetCameraToWorldMatrix() const;
    void SetWorldToCameraMatrix(const Matrix4x4f& matrix);
    const Matrix4x4f& GetProjectionMatrix() const;
    void SetProjectionMatrix(const Matrix4x4f& matrix);
    void ResetProjectionMatrix();
    const Matrix4x4f& GetWorldToClipMatrix() const;
    const Matrix4x4f& GetCullingMatrix() const;
    // The last non-oblique projection with its near plane moved to newNear
    // and its far plane at the camera's far.
    void GetNonObliqueProjectionWithNear(Matrix4x4f& out, float newNear) const;
    void CalculateProjectionMatrix(Matrix4x4f& out, float nearPlane, float farPlane, float fov, float aspect) const;
    bool IsImplicitProjectionMatrix() const { return m_ImplicitProjectionMatrix; }
    // The clip planes, read off an explicit projection where it has them.
    float GetProjectionNear() const;
    float GetProjectionFar() const;
    // Transform changes make the view matrices stale.
    void MarkTransformChanged() { m_DirtyWorldToCameraMatrix = m_DirtyWorldToClipMatrix = true; }

    // A stereo device is installed and the camera targets an eye; a camera
    // with a target texture renders in stereo only from inside StereoRender.
    // The screen is never stereoscopic here.
    bool GetStereoEnabled() const;

    // Device projection times world-to-camera, kept for motion vectors.
    void UpdatePreviousViewProjectionMatrix();
    const Matrix4x4f& GetPreviousViewProjectionMatrix() const { return m_PreviousViewProjectionMatrix; }
    const Matrix4x4f& GetNonJitteredProjectionMatrix() const { return GetProjectionMatrix(); }

    struct SavedMatrices
    {
        Matrix4x4f worldToCamera, projection, nonObliqueProjection;
        bool implicitWorldToCamera, implicitProjection, implicitNonObliqueProjection;
    };
    SavedMatrices SaveMatrices() const;
    void RestoreMatrices(const SavedMatrices& saved);

    // Culling and the render sequence
    enum CullFlags : int32_t
    {
        kCullFlagForceEvenIfCameraIsNotActive = 1,
        kCullFlagOcclusionCull = 2,
        kCullFlagNeedsLighting = 4,
        kCullFlagStereo = 8,
    };
    // The render-flags word; its set-up bits (0x04, 0x08, 0x20, 0x80) are CameraSetupFlags.
    enum RenderFlags : int32_t
    {
        // Halos, flares, render objects, GUI layer and the last camera event
        // run even for a disabled camera.
        kRenderFlagExplicitRender = 0x01,
        kRenderFlagDontRestoreRenderState = 0x10,
        // No pre/post-render messages and no GUI layer (replacement renders).
        kRenderFlagNoCameraMessages = 0x40,
    };
    // Camera kind 4 skips the pre-render hooks of standalone renders.
    static constexpr int32_t kCameraKindGame = 1;
    static constexpr int32_t kCameraKindNoPreRenderHooks = 4;
    // Draws in place of the render loop: (camera, render loop, data).
    using CustomRenderFunc = void (*)(Camera& camera, RenderLoop& renderLoop, void* data);

    void Cull(CullResults& results, bool stereo = false);
    // A cull of an explicit render: even when disabled, with the replacement
    // shader when one is given.
    void StandaloneCull(Shader* replacementShader, const char* replacementTag, CullResults& results);
    void CustomCull(const CameraCullingParameters& parameters, CullResults& results);
    // Renders the faces of faceMask (bit i: face i, +X -X +Y -Y +Z -Z) from the
    // camera's position into a readable Cubemap (read back) or a cube render
    // texture (blitted); every camera setting it changes is put back.
    bool RenderToCubemap(Texture* texture, int32_t faceMask, CustomRenderFunc function = nullptr,
                         void* data = nullptr);
    void Render(CullResults& results, ShaderPassContext& passContext, const CameraMatrices* matrices,
                int32_t renderFlags);
    // Culls and renders now, outside the render manager's walk.
    void StandaloneRender(int32_t renderFlags, Shader* replacementShader, const char* replacementTag);
    // Renders each eye the target eye and mirror mode choose through the
    // stereo device; without one it does nothing.
    void StereoRender(int32_t renderFlags);
    // Both stereo matrices are always implicit here.
    bool UsesCombinedStereoCulling() const { return (GetStereoEnabled() && m_TargetEye == 3) || m_StereoMirrorMode; }
    void SetTargetEye(int32_t eye) { m_TargetEye = eye; }
    void SetStereoMirrorMode(bool mirror) { m_StereoMirrorMode = mirror; }
    void DoRender(CullResults& results, SharedRendererScene& scene, int32_t renderFlags,
                  CustomRenderFunc function = nullptr, void* data = nullptr);
    void CalculateCullingParameters(SceneCullingParameters& parameters) const;
    // The six planes (left, right, bottom, top, near, far) and the base the
    // planar layer distances are measured from.
    void CalculateCullingPlanes(const Matrix4x4f& cullingMatrix, float farPlane, Plane* planes,
                                float& baseDistance) const;
    void RenderFlaresAndRenderObjects(CullResults& results, ShaderPassContext& passContext);
    void RenderGUILayer();
    // After a render, or (results null) before the camera goes.
    void CleanupAfterRendering(CullResults* results);
    void CleanupBeforeDestroy() override;
    void ClearIntermediateRenderers(int32_t first);
    // Made on the first render, freed with the camera.
    RenderLoop& GetRenderLoop();
    CameraShadowMapCache* GetShadowMapCache() const { return m_ShadowCache.cache; }
    CommandBufferEventLists& GetRenderEvents();
    // Null until a buffer was attached.
    CommandBufferEventLists* PeekRenderEvents() const { return m_RenderEvents.lists; }
    // The renderers given to this camera alone for its next render.
    IntermediateRenderers& GetIntermediateRenderers();
    IntermediateRenderers* PeekIntermediateRenderers() const { return m_IntermediateRenderers.list; }
    // ---- Image filters ----
    // Kept by the render loop's filter chains.
    void AddImageFilter(const ImageFilter& filter);
    void RemoveImageFilter(const ImageFilter& filter);
    // Index 2 is where the camera renders now; 1 the active render texture;
    // the others the render loop's temporaries.
    RenderTexture* GetBuiltinRenderTexture(int32_t index);
    // ---- End of image filters ----
    // ---- Depth textures ----
    // Before a render: decides which of the depth and depth-normals textures
    // the render needs, renders them and publishes them as global textures.
    void UpdateDepthTextures(CullResults& results, SharedRendererScene& scene);
    void RenderDepthTexture(CullResults& results, SharedRendererScene& scene, ShaderPassContext& passContext);
    void RenderDepthNormalsTexture(SharedRendererScene& scene, ShaderPassContext& passContext);
    // Both textures back to the temporary pool.
    void ReleaseDepthTextures();
    RenderTexture* GetDepthTexture() const { return m_DepthTexture; }
    RenderTexture* GetDepthNormalsTexture() const { return m_DepthNormalsTexture; }
    // Stores only: a registered camera keeps its place in the render order
    // until it registers again.
    void SetDepth(float depth) { m_Depth = depth; }
    bool IsRendering() const { return m_IsRendering; }
    bool IsCulling() const { return m_IsCulling; }
    int32_t GetCameraKind() const { return m_CameraKind; }
    void SetCameraKind(int32_t kind) { m_CameraKind = kind; }
    // 32 per-layer far distances; 0 uses the far plane.
    const float* GetLayerCullDistances() const { return m_LayerCullDistances; }
    void SetLayerCullDistances(const float* distances);
    bool GetLayerCullSpherical() const { return m_LayerCullSpherical; }
    void SetLayerCullSpherical(bool spherical) { m_LayerCullSpherical = spherical; }
    // Used by every cull of this camera; an empty tag picks no sub-shaders.
    void SetReplacementShader(Shader* shader, const char* tag);
    void ResetReplacementShader() { SetReplacementShader(nullptr, ""); }

private:
    RenderTexture* m_DepthTexture = nullptr;
    RenderTexture* m_DepthNormalsTexture = nullptr;
    PPtr<Shader> m_ReplacementShader;
    std::string m_ReplacementTag;
    float m_LayerCullDistances[32] = {};
    bool m_LayerCullSpherical = false;
    bool m_IsRendering = false;
    bool m_IsCulling = false;
    bool m_IsRenderingStereo = false;
    int32_t m_CameraKind = kCameraKindGame;
    struct RenderLoopHolder
    {
        RenderLoopHolder() = default;
        RenderLoopHolder(const RenderLoopHolder&) = delete;
        RenderLoopHolder& operator=(const RenderLoopHolder&) = delete;
        ~RenderLoopHolder();
        RenderLoop* loop = nullptr;
    } m_RenderLoop;
    // The command buffers of the camera's 23 events, made on first use.
    struct RenderEventsHolder
    {
        RenderEventsHolder() = default;
        RenderEventsHolder(const RenderEventsHolder&) = delete;
        RenderEventsHolder& operator=(const RenderEventsHolder&) = delete;
        ~RenderEventsHolder();
        CommandBufferEventLists* lists = nullptr;
    } m_RenderEvents;
    // The shadow maps of the current render, by light; made with the camera.
    struct ShadowCacheHolder
    {
        ShadowCacheHolder();
        ShadowCacheHolder(const ShadowCacheHolder&) = delete;
        ShadowCacheHolder& operator=(const ShadowCacheHolder&) = delete;
        ~ShadowCacheHolder();
        CameraShadowMapCache* cache;
    } m_ShadowCache;
    // Made on first use.
    struct IntermediateRenderersHolder
    {
        IntermediateRenderersHolder() = default;
        IntermediateRenderersHolder(const IntermediateRenderersHolder&) = delete;
        IntermediateRenderersHolder& operator=(const IntermediateRenderersHolder&) = delete;
        ~IntermediateRenderersHolder();
        IntermediateRenderers* list = nullptr;
    } m_IntermediateRenderers;
    // End of culling and the render sequence

public:
    // ---- Viewport and conversions ----
    Rectf GetPixelRect() const;
    RectInt GetPixelRectInt() const { return RoundToRectInt(GetPixelRect()); }
    bool IsValidToRender() const;
    // Screen (pixels, distance in front) from world; false when the point
    // lies in the camera's plane, the result then being zero.
    Vector3f WorldToScreenPoint(const Vector3f& point, bool* ok = nullptr) const;
    Vector3f ScreenToWorldPoint(const Vector3f& point, bool* ok = nullptr) const;
    Vector3f WorldToViewportPoint(const Vector3f& point) const;
    Vector3f ScreenToViewportPoint(const Vector3f& point) const;
    Vector3f ViewportToWorldPoint(const Vector3f& point) const;
    Vector3f ViewportToCameraPoint(const Vector3f& point) const;
    CameraRay ScreenPointToRay(float x, float y) const;
    float GetFarPlaneWorldWidth() const;
    // (min(far, the quality level's shadow distance), far).
    void GetShadowDistances(float& nearDistance, float& farDistance) const;

    // ---- Render set-up and clearing ----
    // The path the camera really renders with: -1 takes the player's, and a
    // deferred path falls back to forward (1) where it cannot run.
    int32_t GetRenderingPath() const;
    // High dynamic range as it will be rendered (the requested one, where the device and path allow).
    bool GetUsingHDR() const;
    bool NeedsIntermediateTarget() const;
    int32_t GetIntermediateAntiAliasing() const;
    bool UsesBackBufferForImageEffects(bool needsIntermediate) const;
    // Chooses the target, sets it active (flag 0x04) with the viewport, loads
    // the matrices into the device and publishes the built-in camera values.
    void SetupRender(ShaderPassContext& passContext, const CameraMatrices& matrices, uint32_t renderFlags);
    void SetupRender(ShaderPassContext& passContext, uint32_t renderFlags);
    CameraMatrices GetCameraMatrices() const;
    // Makes the current target active; true when it is the back buffer.
    bool ApplyRenderTarget();
    // The whole texture when drawing into an intermediate one, else the pixel rectangle.
    Rectf GetRenderRectangle() const;
    void SetCameraShaderProps(ShaderPassContext& passContext, const CameraMatrices& matrices);
    // Clears the render rectangle as the clear mode says; colorOnly keeps
    // depth and stencil.
    void Clear(bool colorOnly = false);
    Material* GetSkyboxMaterial() const;
    void RenderSkybox();
    RenderTexture* GetCurrentTargetTexture() const { return m_CurrentTargetTexture; }
    void SetCurrentTargetTexture(RenderTexture* texture) { m_CurrentTargetTexture = texture; }

private:
    bool m_UsingHDR = false;
    RenderTexture* m_CurrentTargetTexture = nullptr;
    // ---- End of render set-up and clearing ----

protected:
    void RegisterWithManager() override;
    void UnregisterFromManager() override;

private:
    void MarkProjectionDirty();
    Vector3f GetTransformPosition() const;
    bool UnProject(const Vector3f& screen, Vector3f& out) const;

    // Serialized.
    uint32_t m_ClearFlags = kClearSkybox;
    ColorRGBA m_BackGroundColor = ColorRGBA(0, 0, 0, 0);
    Rectf m_NormalizedViewPortRect = Rectf(0, 0, 0, 0);
    float m_NearClip = 0.3f;
    float m_FarClip = 1000.0f;
    float m_FieldOfView = 60.0f;
    bool m_Orthographic = false;
    float m_OrthographicSize = 5.0f;
    float m_Depth = 0.0f;
    // Stored as a layer mask; older files gain the upper layers.
    struct CullingMaskField
    {
        static const char* GetTypeString() { return "BitField"; }
        template <class TransferFunction> void Transfer(TransferFunction& transfer);
        uint32_t bits;
    };
    uint32_t m_CullingMask = 0xFFFFFFFFu;
    uint32_t m_EventMask = 0xFFFFFFFFu;
    int32_t m_RenderingPath = -1;
    PPtr<RenderTexture> m_TargetTexture;
    int32_t m_TargetDisplay = 0;
    int32_t m_TargetEye = 3;
    bool m_HDR = false;
    bool m_OcclusionCulling = true;
    float m_StereoConvergence = 10.0f;
    float m_StereoSeparation = 0.022f;
    bool m_StereoMirrorMode = false;

    // Derived; mutable because the getters recompute them.
    mutable Matrix4x4f m_WorldToCameraMatrix;
    mutable Matrix4x4f m_ProjectionMatrix;
    mutable Matrix4x4f m_WorldToClipMatrix;
    mutable Matrix4x4f m_NonObliqueProjectionMatrix;
    mutable Matrix4x4f m_CullingMatrix;
    Matrix4x4f m_PreviousViewProjectionMatrix;
    static constexpr int32_t kMaxTargetBuffers = 8;
    RenderSurface* m_TargetColorBuffers[kMaxTargetBuffers] = {};
    RenderTexture* m_TargetBufferTextures[kMaxTargetBuffers] = {};
    int32_t m_TargetColorBufferCount = 1;
    RenderSurface* m_TargetDepthBuffer = nullptr;
    Vector3f m_Velocity = Vector3f(0, 0, 0);
    Vector3f m_LastPosition = Vector3f(0, 0, 0);
    float m_Aspect = 1.0f;
    int32_t m_DepthTextureMode = 0;
    mutable bool m_DirtyWorldToCameraMatrix = true;
    mutable bool m_DirtyProjectionMatrix = true;
    mutable bool m_DirtyWorldToClipMatrix = true;
    mutable bool m_DirtyNonObliqueProjectionMatrix = true;
    bool m_ImplicitWorldToCameraMatrix = true;
    bool m_ImplicitProjectionMatrix = true;
    bool m_ImplicitNonObliqueProjectionMatrix = true;
    bool m_ImplicitAspect = true;
};

// The integer rectangle's projection of a world point (screen x, y in
// pixels, z the distance in front of the camera); false and zero when the
// clip w is (nearly) zero.
bool CameraProject(const Vector3f& point, const Matrix4x4f& cameraToWorld, const Matrix4x4f& worldToClip,
                   const RectInt& viewport, Vector3f& out);
// The inverse: a screen point at a distance in front of the camera.
bool CameraUnProject(const Vector3f& screen, const Matrix4x4f& cameraToWorld, const Matrix4x4f& clipToWorld,
                     const RectInt& viewport, Vector3f& out);
