/*
 * Holds a camera's settings and derives from them its view and projection matrices, pixel
 * rectangle, aspect and the conversions between world, screen and viewport points. Setters store a
 * value and raise dirty flags, and the matrix getters rebuild on the next read. A matrix set by a
 * caller clears its implicit flag, and the getter then returns it untouched. The aspect follows
 * the pixel rectangle in the same way until it is set by hand. The camera reaches the manager's
 * lists through installed hooks, and an active camera registers again when its target changes.
 */
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/RenderManager.h"

#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/MessageIdentifier.h"
#include "Runtime/Objects/QualitySettings.h"
#include "Runtime/Objects/TimeManager.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Player/ScreenManager.h"
#include "Runtime/Serialization/TransferFunctions.h"
#include "Runtime/Shaders/GraphicsCaps.h"
#include "Runtime/Shaders/ShaderKeywords.h"
#include "Runtime/Textures/Texture/RenderTexture.h"

#include <algorithm>
#include <cmath>

KAVEL_IMPLEMENT_CLASS(Camera)

namespace
{
CameraManagerHooks g_CameraManagerHooks;

// The cast relies on InitializeClass registering this handler under Camera's own class ID.
void CameraOnTransformChanged(Object* receiver, int32_t, MessageData&)
{
    static_cast<Camera*>(receiver)->MarkTransformChanged();
}

// Row 3 of the matrix dotted with (p, 1): the w a point transforms to.
float CameraRowThreeDot(const Matrix4x4f& m, const Vector3f& p)
{
    return m.Get(3, 0) * p.x + m.Get(3, 1) * p.y + m.Get(3, 2) * p.z + m.Get(3, 3);
}

// value clamped to [low, high]; NaN gives low.
float CameraClampNaNToLow(float value, float low, float high)
{
    return value > low ? (value < high ? value : high) : low;
}

// The camera looks down its negative z axis.
Vector3f CameraViewDirection(const Matrix4x4f& cameraToWorld)
{
    return -cameraToWorld.GetAxisZ();
}
} // namespace

// A version 1 mask of 0x21 has bit 5 set and loads as 0xFFFF0021; a mask without that bit is kept
// as it is. The conversion is compiled only for transfer functions that convert.
template <class TransferFunction> void Camera::CullingMaskField::Transfer(TransferFunction& transfer)
{
    transfer.SetVersion(2);
    transfer.Transfer(bits, "m_Bits", kMetaLayerMaskBits | kMetaHideInEditor);
    // Layer 5 once stood for all the layers above 15 as well.
    if constexpr (TransferFunction::IsConverting())
        if (transfer.IsStoredVersion(1) && (bits & 0x20u) != 0)
            bits |= 0xFFFF0000u;
}

// The order of the calls and the name strings make up the stored layout, so moving or renaming one
// changes how existing data is read.
template <class TransferFunction> void Camera::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(2);
    transfer.Transfer(m_ClearFlags, "m_ClearFlags");
    transfer.Transfer(m_BackGroundColor, "m_BackGroundColor");
    transfer.Transfer(m_NormalizedViewPortRect, "m_NormalizedViewPortRect");
    transfer.Transfer(m_NearClip, "near clip plane");
    transfer.Transfer(m_FarClip, "far clip plane");
    transfer.Transfer(m_FieldOfView, "field of view", kMetaScriptField);
    transfer.Transfer(m_Orthographic, "orthographic");
    // Pads after the bool so that the float behind it starts aligned. The two bools further down
    // share one such call.
    transfer.Align();
    transfer.Transfer(m_OrthographicSize, "orthographic size");
    transfer.Transfer(m_Depth, "m_Depth");
    // The mask goes through a wrapper with its own version, so its old layout can be converted
    // apart from the camera's version.
    CullingMaskField mask{m_CullingMask};
    transfer.Transfer(mask, "m_CullingMask");
    m_CullingMask = mask.bits;
    transfer.Transfer(m_RenderingPath, "m_RenderingPath");
    transfer.Transfer(m_TargetTexture, "m_TargetTexture");
    transfer.Transfer(m_TargetDisplay, "m_TargetDisplay");
    int32_t eye = m_TargetEye;
    transfer.Transfer(eye, "m_TargetEye");
    m_TargetEye = eye;
    transfer.Transfer(m_HDR, "m_HDR");
    transfer.Transfer(m_OcclusionCulling, "m_OcclusionCulling");
    transfer.Align();
    transfer.Transfer(m_StereoConvergence, "m_StereoConvergence");
    transfer.Transfer(m_StereoSeparation, "m_StereoSeparation");
    transfer.Transfer(m_StereoMirrorMode, "m_StereoMirrorMode");
}

KAVEL_IMPLEMENT_SERIALIZE(Camera)

void SetCameraManagerHooks(const CameraManagerHooks* hooks)
{
    // Null puts back a default struct with empty slots, which is why each call through a hook
    // tests its slot first.
    g_CameraManagerHooks = hooks != nullptr ? *hooks : CameraManagerHooks();
}

// The previous view-projection matrix has no dirty flag, so it reads as identity until
// UpdatePreviousViewProjectionMatrix first runs. The others get a defined value before their first
// rebuild.
Camera::Camera(MemLabelId label, ObjectCreationMode mode) : Behaviour(label, mode)
{
    for (Matrix4x4f* matrix : {&m_WorldToCameraMatrix, &m_ProjectionMatrix, &m_WorldToClipMatrix,
                               &m_NonObliqueProjectionMatrix, &m_CullingMatrix, &m_PreviousViewProjectionMatrix})
        matrix->SetIdentity();
}

void Camera::InitializeClass()
{
    GameObject::RegisterMessageHandler(kClassID, kOnTransformChanged, &CameraOnTransformChanged, kMessageParamInt);
    // Keywords the cameras switch exist from start-up on; set-up looks the
    // colour-space one up by name, since the keyword registry can be rebuilt.
    GetOrCreateShaderKeyword("SOFTPARTICLES_ON");
    GetOrCreateShaderKeyword("KAVEL_COLORSPACE_GAMMA");
}

// The culling mask, target texture and stereo values are left alone here. So are the implicit
// flags: a matrix or aspect set by a caller stays in force after a reset.
void Camera::ResetToDefaults()
{
    Super::ResetToDefaults();
    m_ClearFlags = kClearSkybox;
    m_BackGroundColor = ColorRGBA(49.0f / 255.0f, 77.0f / 255.0f, 121.0f / 255.0f, 0.0f);
    m_NormalizedViewPortRect = Rectf(0, 0, 1, 1);
    m_NearClip = 0.3f;
    m_FarClip = 1000.0f;
    m_FieldOfView = 60.0f;
    m_Orthographic = false;
    m_OrthographicSize = 5.0f;
    m_Depth = 0.0f;
    m_RenderingPath = -1;
    m_TargetDisplay = 0;
    m_TargetEye = 3;
    m_HDR = false;
    // The fields were written directly and not through the setters, so the flags have to be raised
    // by hand.
    m_DirtyWorldToCameraMatrix = m_DirtyProjectionMatrix = true;
    m_DirtyWorldToClipMatrix = m_DirtyNonObliqueProjectionMatrix = true;
}

void Camera::CheckConsistency()
{
    Super::CheckConsistency();
    m_RenderingPath = std::clamp(m_RenderingPath, -1, 3);
    // The near plane is fixed first because the far limit depends on it: a perspective camera with
    // both planes at 0 ends with 0.01 and 0.02. An orthographic camera may keep a zero or negative
    // near plane.
    if (!m_Orthographic && m_NearClip < 0.01f)
        m_NearClip = 0.01f;
    if (m_FarClip < m_NearClip + 0.01f)
        m_FarClip = m_NearClip + 0.01f;
}

void Camera::AwakeAfterLoad(int32_t awakeMode)
{
    Super::AwakeAfterLoad(awakeMode);
    // Created from code or loaded again: the place in the manager's lists
    // may have changed.
    if ((awakeMode & 1) == 0 && IsActiveAndEnabled())
    {
        UnregisterFromManager();
        RegisterWithManager();
    }
    // Instantiated or created from code: the behaviours already on the game
    // object found no camera to register their image effects with.
    if ((awakeMode & 4) != 0 && GetRenderModuleHooks().addScriptImageFilters != nullptr)
        GetRenderModuleHooks().addScriptImageFilters(*this);
    // Loading writes the fields without the setters, so cached matrices may belong to the old
    // values. The aspect follows from the viewport rectangle and target just read.
    m_DirtyWorldToCameraMatrix = m_DirtyProjectionMatrix = true;
    m_DirtyWorldToClipMatrix = m_DirtyNonObliqueProjectionMatrix = true;
    UpdateImplicitAspect();
}

void Camera::RegisterWithManager()
{
    if (g_CameraManagerHooks.addCamera != nullptr)
        g_CameraManagerHooks.addCamera(*this);
    UpdateImplicitAspect();
    // Restarting from the current position keeps a jump made while the camera was unregistered out
    // of the next velocity.
    m_LastPosition = GetTransformPosition();
    m_Velocity = Vector3f(0, 0, 0);
}

void Camera::UnregisterFromManager()
{
    if (g_CameraManagerHooks.removeCamera != nullptr)
        g_CameraManagerHooks.removeCamera(*this);
}

// A camera without a game object or transform counts as standing at the origin.
Vector3f Camera::GetTransformPosition() const
{
    Transform* transform = GetGameObjectPtr() != nullptr ? GetGameObjectPtr()->QueryTransform() : nullptr;
    return transform != nullptr ? transform->GetPosition() : Vector3f(0, 0, 0);
}

// ---- Settings ----

void Camera::MarkProjectionDirty()
{
    // World-to-clip contains the projection, so it goes stale together with it. An explicit
    // projection ignores its own flag and stays in use.
    m_DirtyProjectionMatrix = m_DirtyWorldToClipMatrix = m_DirtyNonObliqueProjectionMatrix = true;
}

void Camera::SetNear(float value)
{
    // Stored unclamped: the limits are applied in CheckConsistency, and IsValidToRender rejects
    // planes that cannot be used.
    m_NearClip = value;
    MarkProjectionDirty();
}

void Camera::SetFar(float value)
{
    m_FarClip = value;
    MarkProjectionDirty();
}

void Camera::SetOrthographicSize(float value)
{
    m_OrthographicSize = value;
    MarkProjectionDirty();
}

void Camera::SetOrthographic(bool value)
{
    m_Orthographic = value;
    MarkProjectionDirty();
}

void Camera::SetFov(float degrees)
{
    m_FieldOfView = degrees;
    MarkProjectionDirty();
}

float Camera::GetFov() const
{
    // A stereo device would supply the field of view; none exists here.
    return m_FieldOfView;
}

float Camera::GetAspect() const
{
    return m_Aspect;
}

void Camera::SetAspect(float aspect)
{
    m_Aspect = aspect;
    MarkProjectionDirty();
    // From here on changes of target or viewport leave the aspect alone, until ResetAspect makes
    // it implicit again.
    m_ImplicitAspect = false;
}

void Camera::ResetAspect()
{
    // This is the clipped pixel rectangle, not the whole target: the left half of a 1920 x 1080
    // screen gives 960 / 1080, about 0.889.
    const Rectf rect = GetPixelRect();
    m_Aspect = rect.height != 0.0f ? rect.width / rect.height : 1.0f;
    MarkProjectionDirty();
    m_ImplicitAspect = true;
}

void Camera::UpdateImplicitAspect()
{
    if (m_ImplicitAspect)
        ResetAspect();
}

void Camera::SetNormalizedViewportRect(const Rectf& rect)
{
    m_NormalizedViewPortRect = rect;
    UpdateImplicitAspect();
}

void Camera::SetDepthTextureMode(int32_t mode)
{
    // A mode of 4 is stored as 5, while 5 passes without a warning.
    if ((mode & 4) != 0 && (mode & 1) == 0)
    {
        LogMessage("Motion vectors require depth texture. Adding this flag to depthTexureMode", 0, __FILE__, __LINE__,
                   kLogModeWarningWithLocation, GetInstanceID());
        mode |= 1;
    }
    m_DepthTextureMode = mode;
}

void Camera::CheckReleasedTargetTexture(RenderTexture* texture)
{
    if (texture == nullptr || texture->GetInstanceID() != m_TargetTexture.GetInstanceID())
        return;
    // Going through the setter also updates the aspect and moves an active camera to the manager's
    // other list.
    SetTargetTexture(nullptr);
    LogMessage("Releasing render texture that is set as Camera.targetTexture!", 0, __FILE__, __LINE__, kLogModeError,
               GetInstanceID());
}

void Camera::CheckReleasedRenderBuffers(RenderSurface* surface, RenderTexture* texture)
{
    // The null test is needed because unused colour slots hold null and would match a null
    // surface.
    const bool surfaceMatches =
        surface != nullptr &&
        (surface == m_TargetDepthBuffer || std::find(m_TargetColorBuffers, m_TargetColorBuffers + kMaxTargetBuffers,
                                                     surface) != m_TargetColorBuffers + kMaxTargetBuffers);
    const bool textureMatches = texture != nullptr && texture->GetInstanceID() == m_TargetTexture.GetInstanceID();
    if (!surfaceMatches && !textureMatches)
        return;
    // All slots are dropped even if one surface matched, since these are raw pointers that would
    // dangle after the release. The count returns to 1, the least SetTargetBuffers allows.
    std::fill(m_TargetColorBuffers, m_TargetColorBuffers + kMaxTargetBuffers, nullptr);
    std::fill(m_TargetBufferTextures, m_TargetBufferTextures + kMaxTargetBuffers, nullptr);
    m_TargetColorBufferCount = 1;
    m_TargetDepthBuffer = nullptr;
    if (surfaceMatches && m_TargetTexture.IsNull())
        LogMessage("Releasing render texture whose render buffer is set as Camera's target buffer with "
                   "Camera.SetTargetBuffers!",
                   0, __FILE__, __LINE__, kLogModeError, GetInstanceID());
}

void Camera::UpdateVelocity()
{
    const Vector3f position = GetTransformPosition();
    const float deltaTime = GetTimeManager().GetDeltaTime();
    // Below a delta time of 1e-5 the plain displacement is used, which avoids a huge factor.
    // Otherwise a move of 0.5 with an inverse delta of 50 gives a speed of 25.
    const float inverse = deltaTime < 1e-5f ? 1.0f : GetTimeManager().GetInvDeltaTime();
    m_Velocity = (position - m_LastPosition) * inverse;
    // Must come after the velocity, which needs the old position.
    m_LastPosition = position;
}

RenderTexture* Camera::GetTargetTexture() const
{
    return m_TargetTexture;
}

void Camera::SetTargetTexture(RenderTexture* texture)
{
    RenderSurface* color = nullptr;
    RenderSurface* depth = nullptr;
    if (texture != nullptr)
    {
        color = texture->GetColorSurface();
        depth = texture->GetDepthSurface();
    }
    else if (GfxDevice* device = GetGfxDevice())
    {
        // Without a texture the back buffer's surfaces are used. With no device either, both stay
        // null and GetPixelRect falls back to the screen size.
        color = device->GetBackBufferColorSurface();
        depth = device->GetBackBufferDepthSurface();
    }
    SetTargetBuffers(texture, 1, &color, depth, &texture);
}

void Camera::SetTargetBuffers(RenderTexture* texture, int32_t count, RenderSurface* const* colors, RenderSurface* depth,
                              RenderTexture* const* owners)
{
    // A count of 0 becomes 1, so colors must point to at least one entry; more than 8 are cut to
    // 8.
    count = std::clamp(count, 1, kMaxTargetBuffers);
    const InstanceID textureID = texture != nullptr ? texture->GetInstanceID() : 0;
    if (textureID == m_TargetTexture.GetInstanceID())
    {
        // With no texture before or after, the IDs are equal and only the surfaces tell whether
        // anything changes. An unchanged target returns early and so avoids a needless new
        // registration.
        const bool same = count == m_TargetColorBufferCount && depth == m_TargetDepthBuffer &&
                          std::equal(colors, colors + count, m_TargetColorBuffers);
        if (same || texture != nullptr)
            return;
    }

    // Read before the camera unregisters, so that the step at the end knows whether it was current
    // on entry.
    Camera* current =
        g_CameraManagerHooks.getCurrentCamera != nullptr ? g_CameraManagerHooks.getCurrentCamera() : nullptr;
    const bool wasOnScreen = m_TargetTexture.IsNull() && m_TargetBufferTextures[0] == nullptr;

    m_TargetTexture = PPtr<RenderTexture>(texture);
    // Slots past the count are cleared, so that CheckReleasedRenderBuffers cannot match a surface
    // of an earlier target.
    for (int32_t i = 0; i < kMaxTargetBuffers; ++i)
    {
        m_TargetColorBuffers[i] = i < count ? colors[i] : nullptr;
        m_TargetBufferTextures[i] = i < count && owners != nullptr ? owners[i] : nullptr;
    }
    m_TargetColorBufferCount = count;
    m_TargetDepthBuffer = depth;

    // Registration does this as well, but an inactive camera skips that and still needs its aspect
    // to follow the new target.
    UpdateImplicitAspect();

    if (IsActiveAndEnabled())
    {
        // Moves between the on-screen and the off-screen lists.
        UnregisterFromManager();
        RegisterWithManager();
        const bool onScreen = m_TargetTexture.IsNull() && m_TargetBufferTextures[0] == nullptr;
        // Registering again must not cost the current camera its place, but this holds only for a
        // move from one off-screen target to another.
        if (current == this && !wasOnScreen && !onScreen && g_CameraManagerHooks.setCurrentCamera != nullptr)
            g_CameraManagerHooks.setCurrentCamera(this);
    }
}

// ---- Matrices ----

const Matrix4x4f& Camera::GetWorldToCameraMatrix() const
{
    // The transform looks along +z and the view space along -z, hence the flip: for an unmoved
    // camera the point (0, 0, 5) becomes (0, 0, -5). The object's scale is left out so that it
    // cannot stretch the view.
    if (m_DirtyWorldToCameraMatrix && m_ImplicitWorldToCameraMatrix)
    {
        Matrix4x4f worldToLocal;
        worldToLocal.SetIdentity();
        if (Transform* transform = GetGameObjectPtr() != nullptr ? GetGameObjectPtr()->QueryTransform() : nullptr)
            worldToLocal = transform->GetWorldToLocalMatrixNoScale();
        Matrix4x4f flip;
        flip.SetScale(Vector3f(1, 1, -1));
        m_WorldToCameraMatrix = flip * worldToLocal;
        m_DirtyWorldToCameraMatrix = false;
    }
    return m_WorldToCameraMatrix;
}

Matrix4x4f Camera::GetCameraToWorldMatrix() const
{
    Matrix4x4f out;
    GetWorldToCameraMatrix().InvertGeneral(out);
    return out;
}

void Camera::SetWorldToCameraMatrix(const Matrix4x4f& matrix)
{
    m_WorldToCameraMatrix = matrix;
    m_ImplicitWorldToCameraMatrix = false;
    // The view getter no longer rebuilds, but the product with the projection still holds the old
    // view.
    m_DirtyWorldToClipMatrix = true;
}

void Camera::CalculateProjectionMatrix(Matrix4x4f& out, float nearPlane, float farPlane, float fov, float aspect) const
{
    if (m_Orthographic)
    {
        // The size is half the visible height: size 5 with a camera aspect of 2 spans -10 to 10
        // across and -5 to 5 up. The field of view plays no part.
        const float size = m_OrthographicSize;
        out.SetOrtho(-size * m_Aspect, size * m_Aspect, -size, size, nearPlane, farPlane);
    }
    else
        out.SetPerspective(fov, aspect, nearPlane, farPlane);
}

const Matrix4x4f& Camera::GetProjectionMatrix() const
{
    if (m_DirtyProjectionMatrix && m_ImplicitProjectionMatrix)
    {
        CalculateProjectionMatrix(m_ProjectionMatrix, m_NearClip, m_FarClip, GetFov(), GetAspect());
        m_DirtyProjectionMatrix = false;
    }
    return m_ProjectionMatrix;
}

void Camera::SetProjectionMatrix(const Matrix4x4f& matrix)
{
    m_ProjectionMatrix = matrix;
    m_ImplicitProjectionMatrix = false;
    m_DirtyWorldToClipMatrix = true;
    // Zeros here mean the depth row does not lean on x or y, so the matrix is kept as the last
    // non-oblique one. An oblique matrix leaves the earlier one in place for
    // GetNonObliqueProjectionWithNear.
    if (matrix.Get(2, 0) == 0.0f && matrix.Get(2, 1) == 0.0f)
    {
        m_NonObliqueProjectionMatrix = matrix;
        m_ImplicitNonObliqueProjectionMatrix = false;
    }
}

void Camera::ResetProjectionMatrix()
{
    // Both flags go back together, or the non-oblique matrix would stay at the caller's last
    // value.
    m_ImplicitProjectionMatrix = m_ImplicitNonObliqueProjectionMatrix = true;
    MarkProjectionDirty();
}

const Matrix4x4f& Camera::GetWorldToClipMatrix() const
{
    // The getters called below do not raise this flag, so whatever changes the view or projection
    // has to raise it too.
    if (m_DirtyWorldToClipMatrix)
    {
        m_WorldToClipMatrix = GetProjectionMatrix() * GetWorldToCameraMatrix();
        m_DirtyWorldToClipMatrix = false;
    }
    return m_WorldToClipMatrix;
}

const Matrix4x4f& Camera::GetCullingMatrix() const
{
    m_CullingMatrix = GetWorldToClipMatrix();
    return m_CullingMatrix;
}

void Camera::GetNonObliqueProjectionWithNear(Matrix4x4f& out, float newNear) const
{
    if (m_ImplicitNonObliqueProjectionMatrix && m_DirtyNonObliqueProjectionMatrix)
    {
        CalculateProjectionMatrix(m_NonObliqueProjectionMatrix, m_NearClip, m_FarClip, GetFov(), GetAspect());
        m_DirtyNonObliqueProjectionMatrix = false;
    }
    // The near plane is moved in the copy, so the cached matrix keeps the camera's own range.
    out = m_NonObliqueProjectionMatrix;
    out.AdjustDepthRange(m_NearClip, newNear, m_FarClip);
}

namespace
{
// The distance of the plane (row 3 + sign x row 2) of a projection.
float CameraPlaneDistance(const Matrix4x4f& m, float sign)
{
    // With row 2 = (0, 0, -0.2, -1.2) and row 3 = (0, 0, 0, 1), sign +1 gives -0.2 / 0.2 = -1 and
    // sign -1 gives 2.2 / 0.2 = 11. GetProjectionNear negates the first, so the planes are 1 and
    // 11.
    const Vector3f normal(m.Get(3, 0) + sign * m.Get(2, 0), m.Get(3, 1) + sign * m.Get(2, 1),
                          m.Get(3, 2) + sign * m.Get(2, 2));
    return (m.Get(3, 3) + sign * m.Get(2, 3)) / Magnitude(normal);
}

// An off-centre perspective has entries in column 2 and counts as skewed too; the near and far
// getters then return the stored planes.
bool CameraProjectionIsSkewed(const Matrix4x4f& m)
{
    for (int row = 0; row < 3; ++row)
        for (int column = 0; column < 3; ++column)
            if (row != column && m.Get(row, column) != 0.0f)
                return true;
    return false;
}
} // namespace

float Camera::GetProjectionNear() const
{
    if (m_ImplicitProjectionMatrix || CameraProjectionIsSkewed(m_ProjectionMatrix))
        return m_NearClip;
    return -CameraPlaneDistance(m_ProjectionMatrix, 1.0f);
}

float Camera::GetProjectionFar() const
{
    if (m_ImplicitProjectionMatrix || CameraProjectionIsSkewed(m_ProjectionMatrix))
        return m_FarClip;
    return CameraPlaneDistance(m_ProjectionMatrix, -1.0f);
}

void Camera::UpdatePreviousViewProjectionMatrix()
{
    // A copy, because the device adapts it to its own conventions and the cached projection must
    // stay as it is. Without a device the plain projection is used.
    Matrix4x4f deviceProjection = GetProjectionMatrix();
    if (GfxDevice* device = GetGfxDevice())
    {
        const int32_t flags = GetGraphicsCaps().clipDepthMinusOneToOne ? kDeviceProjectionClipDepthMinusOneToOne : 0;
        device->CalculateDeviceProjection(deviceProjection, flags, true);
    }
    m_PreviousViewProjectionMatrix = deviceProjection * GetWorldToCameraMatrix();
}

Camera::SavedMatrices Camera::SaveMatrices() const
{
    return {m_WorldToCameraMatrix,         m_ProjectionMatrix,         m_NonObliqueProjectionMatrix,
            m_ImplicitWorldToCameraMatrix, m_ImplicitProjectionMatrix, m_ImplicitNonObliqueProjectionMatrix};
}

void Camera::RestoreMatrices(const SavedMatrices& saved)
{
    m_WorldToCameraMatrix = saved.worldToCamera;
    m_ProjectionMatrix = saved.projection;
    m_NonObliqueProjectionMatrix = saved.nonObliqueProjection;
    m_ImplicitWorldToCameraMatrix = saved.implicitWorldToCamera;
    m_ImplicitProjectionMatrix = saved.implicitProjection;
    m_ImplicitNonObliqueProjectionMatrix = saved.implicitNonObliqueProjection;
    // With the flags raised, implicit matrices are rebuilt from the present transform and
    // settings, while explicit ones return exactly as saved. World-to-clip is not saved because it
    // follows from the two.
    m_DirtyWorldToCameraMatrix = true;
    MarkProjectionDirty();
}

// ---- Viewport and conversions ----

Rectf Camera::GetPixelRect() const
{
    float width = 0, height = 0;
    // The size comes from the target texture, then the first colour surface, then the screen.
    if (RenderTexture* texture = m_TargetTexture)
    {
        width = static_cast<float>(texture->GetWidth());
        height = static_cast<float>(texture->GetHeight());
    }
    else if (m_TargetColorBuffers[0] != nullptr)
    {
        width = static_cast<float>(m_TargetColorBuffers[0]->width);
        height = static_cast<float>(m_TargetColorBuffers[0]->height);
    }
    // Only the main display exists here, so another target display never
    // supplies a size.
    else if (ScreenManager* screen = GetScreenManagerPtr())
    {
        width = static_cast<float>(screen->GetWidth());
        height = static_cast<float>(screen->GetHeight());
    }
    // Written so that a NaN from a damaged file gives an empty rectangle.
    const Rectf& v = m_NormalizedViewPortRect;
    // The edges are clamped, not the size: x = -0.25 and width 0.5 on 800 pixels give edges -200
    // and 200, so the result starts at 0 and is 200 wide.
    const float xMin = CameraClampNaNToLow(v.x * width, 0.0f, width);
    const float yMin = CameraClampNaNToLow(v.y * height, 0.0f, height);
    const float xMax = CameraClampNaNToLow((v.x + v.width) * width, 0.0f, width);
    const float yMax = CameraClampNaNToLow((v.y + v.height) * height, 0.0f, height);
    return Rectf(xMin, yMin, xMax > xMin ? xMax - xMin : 0.0f, yMax > yMin ? yMax - yMin : 0.0f);
}

bool Camera::IsValidToRender() const
{
    // Each test is written to fail for NaN.
    const Rectf& v = m_NormalizedViewPortRect;
    if (!(v.width > 1e-5f && v.height > 1e-5f))
        return false;
    // The rectangle must overlap the target; one starting at exactly 1 only touches the edge and
    // fails.
    if (!(v.x < 1.0f && v.x + v.width > 0.0f && v.y < 1.0f && v.y + v.height > 0.0f))
        return false;
    if (!(m_FarClip > m_NearClip))
        return false;
    // Orthographic cameras have no rule for the sign of the near plane, and a negative size
    // passes.
    if (m_Orthographic)
        return std::fabs(m_OrthographicSize) >= 1e-6f;
    return m_NearClip > 0.0f && std::fabs(m_FieldOfView) >= 1e-6f;
}

bool CameraProject(const Vector3f& p, const Matrix4x4f& cameraToWorld, const Matrix4x4f& worldToClip,
                   const RectInt& viewport, Vector3f& out)
{
    const float w = CameraRowThreeDot(worldToClip, p);
    // Only a w near zero fails, as it cannot be divided by. A point behind the camera still
    // returns true, with a negative z, so callers that care must test z.
    if (std::fabs(w) <= 1e-7f)
    {
        out = Vector3f(0, 0, 0);
        return false;
    }
    const Vector3f clip = worldToClip.MultiplyPoint3(p);
    // Clip x / w runs from -1 to 1 over the viewport: 0.5 in an 800 pixel viewport starting at 0
    // gives 600.
    out.x = viewport.x + (clip.x / w + 1.0f) * viewport.width * 0.5f;
    out.y = viewport.y + (clip.y / w + 1.0f) * viewport.height * 0.5f;
    out.z = -Dot(p - cameraToWorld.GetPosition(), cameraToWorld.GetAxisZ());
    return true;
}

bool CameraUnProject(const Vector3f& screen, const Matrix4x4f& cameraToWorld, const Matrix4x4f& clipToWorld,
                     const RectInt& viewport, Vector3f& out)
{
    out = Vector3f(0, 0, 0);
    const float ndcX = (screen.x - viewport.x) * 2.0f / viewport.width - 1.0f;
    const float ndcY = (screen.y - viewport.y) * 2.0f / viewport.height - 1.0f;
    // The depth of 0.95 just picks some point q on the pixel's line; the wanted distance is
    // applied afterwards.
    const Vector3f clip(ndcX, ndcY, 0.95f);
    const float w = CameraRowThreeDot(clipToWorld, clip);
    if (std::fabs(w) <= 1e-7f)
        return false;
    const Vector3f q = clipToWorld.MultiplyPoint3(clip) / w;
    const Vector3f position = cameraToWorld.GetPosition();
    const Vector3f dir = q - position;
    const float d = -Dot(dir, cameraToWorld.GetAxisZ());
    // d is q's distance along the view direction, and the perspective case divides by it.
    if (std::fabs(d) < 1e-6f)
        return false;
    // A last row of (0, 0, 0, 1) means the inverse has no perspective divide, so the lines of
    // sight are parallel.
    const bool perspective = clipToWorld.Get(3, 0) != 0.0f || clipToWorld.Get(3, 1) != 0.0f ||
                             clipToWorld.Get(3, 2) != 0.0f || clipToWorld.Get(3, 3) != 1.0f;
    // With q at distance 20 and a wanted distance of 5, perspective scales the offset from the
    // camera by 0.25, while the parallel case moves q by -15 along the view direction.
    if (perspective)
        out = position + dir * (screen.z / d);
    else
        out = q + CameraViewDirection(cameraToWorld) * (screen.z - d);
    return true;
}

Vector3f Camera::WorldToScreenPoint(const Vector3f& point, bool* ok) const
{
    Vector3f out;
    const bool projected =
        CameraProject(point, GetCameraToWorldMatrix(), GetWorldToClipMatrix(), GetPixelRectInt(), out);
    if (ok != nullptr)
        *ok = projected;
    return out;
}

bool Camera::UnProject(const Vector3f& screen, Vector3f& out) const
{
    Matrix4x4f clipToWorld;
    GetWorldToClipMatrix().InvertGeneral(clipToWorld);
    return CameraUnProject(screen, GetCameraToWorldMatrix(), clipToWorld, GetPixelRectInt(), out);
}

Vector3f Camera::ScreenToWorldPoint(const Vector3f& point, bool* ok) const
{
    Vector3f out;
    const bool unprojected = UnProject(point, out);
    if (ok != nullptr)
        *ok = unprojected;
    return out;
}

Vector3f Camera::WorldToViewportPoint(const Vector3f& point) const
{
    const Vector3f s = WorldToScreenPoint(point);
    const Rectf r = GetPixelRect();
    // z stays a distance in world units and is not scaled to the viewport.
    return Vector3f((s.x - r.x) / r.width, (s.y - r.y) / r.height, s.z);
}

Vector3f Camera::ScreenToViewportPoint(const Vector3f& point) const
{
    const Rectf r = GetPixelRect();
    return Vector3f((point.x - r.x) / r.width, (point.y - r.y) / r.height, point.z);
}

Vector3f Camera::ViewportToWorldPoint(const Vector3f& point) const
{
    const Rectf r = GetPixelRect();
    return ScreenToWorldPoint(Vector3f(r.x + point.x * r.width, r.y + point.y * r.height, point.z));
}

Vector3f Camera::ViewportToCameraPoint(const Vector3f& point) const
{
    Matrix4x4f inverse;
    GetProjectionMatrix().InvertGeneral(inverse);
    const Vector3f ndc(2.0f * point.x - 1.0f, 2.0f * point.y - 1.0f, 2.0f * (point.z - m_NearClip) / m_FarClip - 1.0f);
    const float w = CameraRowThreeDot(inverse, ndc);
    // Only x and y are unprojected; the given z is returned unchanged, here and below.
    if (std::fabs(w) <= 1e-7f)
        return Vector3f(0, 0, point.z);
    const Vector3f v = inverse.MultiplyPoint3(ndc);
    return Vector3f(v.x / w, v.y / w, point.z);
}

CameraRay Camera::ScreenPointToRay(float x, float y) const
{
    const Matrix4x4f cameraToWorld = GetCameraToWorldMatrix();
    // Used when a point cannot be unprojected: the camera's position with the world's z axis, not
    // the view direction.
    const CameraRay fallback = {cameraToWorld.GetPosition(), Vector3f(0, 0, 1)};
    Vector3f p0;
    // The ray starts on the near plane, not at the camera.
    if (!UnProject(Vector3f(x, y, m_NearClip), p0))
        return fallback;
    if (m_Orthographic)
        return {p0, Normalize(CameraViewDirection(cameraToWorld))};
    // A second point 1000 units deeper gives the direction. The gap does not affect the length,
    // since the difference is normalized.
    Vector3f p1;
    if (!UnProject(Vector3f(x, y, m_NearClip + 1000.0f), p1))
        return fallback;
    return {p0, Normalize(p1 - p0)};
}

float Camera::GetFarPlaneWorldWidth() const
{
    // Measures between the two corners of the rectangle's lower edge, both taken at the far
    // distance.
    const Rectf r = GetPixelRect();
    const Vector3f a = ScreenToWorldPoint(Vector3f(r.x, r.y, m_FarClip));
    const Vector3f b = ScreenToWorldPoint(Vector3f(r.x + r.width, r.y, m_FarClip));
    return Magnitude(b - a);
}

void Camera::GetShadowDistances(float& nearDistance, float& farDistance) const
{
    // A far plane of 1000 and a shadow distance of 150 give 150 and 1000; a far plane of 100 gives
    // 100 for both.
    nearDistance = std::min(m_FarClip, GetQualitySettings().GetShadowDistance());
    farDistance = m_FarClip;
}
