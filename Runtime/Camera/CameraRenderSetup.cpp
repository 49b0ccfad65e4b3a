/*
 * Readies the graphics device for one camera's frame: it settles the rendering path and HDR use,
 * picks and binds the surface to draw into, and fills the matrices and built-in shader values,
 * with clearing and skybox drawing as separate steps. SetupRender drives most of this and leaves
 * its choice of target in m_CurrentTargetTexture. ApplyRenderTarget, GetRenderRectangle and,
 * through the latter, Clear read that field, so Clear belongs after SetupRender. Image filters,
 * billboards, camera events and the skybox are reached through the function pointers in
 * g_SetupHooks, and each pointer is tested for null before it is called.
 */
#include "Runtime/Camera/CameraRenderSetup.h"

#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/RenderLoop.h"
#include "Runtime/Camera/RenderNodeQueue.h"
#include "Runtime/Camera/ScreenSpace.h"
#include "Runtime/Core/Utilities/TimeTicks.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/Objects/QualitySettings.h"
#include "Runtime/Player/PlayerSettings.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/GraphicsCaps.h"
#include "Runtime/Shaders/ShaderKeywords.h"
#include "Runtime/Shaders/ShaderPassContext.h"
#include "Runtime/Textures/Image/TextureFormat.h"
#include "Runtime/Textures/Texture/ClearAndBlitQuads.h"
#include "Runtime/Textures/Texture/RenderTexture.h"

#include <cmath>

namespace
{
// One table shared by all cameras, replaced as a whole by SetCameraRenderSetupHooks.
CameraRenderSetupHooks g_SetupHooks;

// Indices into the device's built-in value tables.
constexpr int kVectorWorldSpaceCameraPos = 36;
constexpr int kVectorProjectionParams = 38;
constexpr int kVectorScreenParams = 39;
constexpr int kVectorZBufferParams = 40;
constexpr int kVectorOrthoParams = 41;
constexpr int kMatrixWorldToCamera = 4;
constexpr int kMatrixCameraToWorld = 5;
constexpr int kMatrixCameraProjection = 16;
constexpr int kMatrixCameraInvProjection = 17;
// The device statistics' first frame counter accumulates clear time.
constexpr int kClearTimeCounter = 0;

constexpr int32_t kPathForward = 1;
constexpr int32_t kPathDeferredLighting = 2;
constexpr int32_t kPathDeferredShading = 3;
constexpr int32_t kLinearColorSpace = 1;

// Unloaded quality settings count as 0, so callers then take their paths without multisampling.
int32_t QualityAntiAliasing()
{
    const QualitySettings* quality = GetQualitySettingsIfLoaded();
    return quality != nullptr ? quality->GetCurrent().antiAliasing : 0;
}

// A null handle gives false, so callers for which null stands for the back buffer must test for
// that themselves.
bool IsBackBufferSurface(RenderSurfaceHandle surface)
{
    return surface != nullptr && surface->backBuffer != 0;
}

// Looks at the bottom row, which produces clip-space w. An orthographic matrix has (0, 0, 0, 1)
// there and keeps w at 1, while a perspective one takes w from view depth.
bool IsOrthographicProjection(const Matrix4x4f& m)
{
    return m.Get(3, 0) == 0.0f && m.Get(3, 1) == 0.0f && m.Get(3, 2) == 0.0f && m.Get(3, 3) == 1.0f;
}

// 1 / value, with a zero value counting as 1.
float SafeReciprocal(float value)
{
    return 1.0f / (value == 0.0f ? 1.0f : value);
}

// The clear bits of a clear mode (0 for mode 4).
uint32_t GetClearBitsForMode(uint32_t mode, bool hasSkybox)
{
    switch (mode)
    {
    case Camera::kClearSkybox:
        // With a skybox to draw, colour is left alone because the sky will cover it, unless the
        // device prefers full clears. Without a skybox material, colour has to be cleared as well.
        return hasSkybox && !GetGraphicsCaps().prefersFullClears ? kGfxClearDepth | kGfxClearStencil : kGfxClearAll;
    case Camera::kClearNothing:
        return 0;
    case Camera::kClearDepthOnly:
        return kGfxClearDepth | kGfxClearStencil;
    default:
        return kGfxClearAll;
    }
}
} // namespace

// The table is copied, so the caller's struct need not outlive the call. Null puts back a
// default-constructed table.
void SetCameraRenderSetupHooks(const CameraRenderSetupHooks* hooks)
{
    g_SetupHooks = hooks != nullptr ? *hooks : CameraRenderSetupHooks();
}

const CameraRenderSetupHooks& GetCameraRenderSetupHooks()
{
    return g_SetupHooks;
}

// Turns the requested path into one that can be used now. A deferred path drops to forward when
// the device, the target support or the projection rules it out; a path that is not deferred is
// returned without these checks.
int32_t Camera::GetRenderingPath() const
{
    int32_t path = m_RenderingPath;
    // The value -1 defers to the player settings, or to forward when there are none.
    if (path == -1)
    {
        const PlayerSettings* player = GetPlayerSettingsPtr();
        path = player != nullptr ? player->GetMobileRenderingPath() : kPathForward;
    }
    if (!IsDeferredRenderingPath(path))
        return path;
    const GraphicsCaps& caps = GetGraphicsCaps();
    if ((path == kPathDeferredLighting && !caps.hasDeferredLighting) ||
        (path == kPathDeferredShading && !caps.hasDeferredShading))
        return kPathForward;
    if (m_Orthographic || !caps.hasRenderTextures)
        return kPathForward;
    const Matrix4x4f& projection = GetProjectionMatrix();
    // Row 2 produces clip-space z. A nonzero x or y term there makes depth vary across the screen,
    // as an oblique near plane does, and such a camera is drawn forward.
    if (projection.Get(2, 0) != 0.0f || projection.Get(2, 1) != 0.0f)
        return kPathForward;
    return path;
}

bool Camera::GetUsingHDR() const
{
    if (!m_HDR)
        return false;
    GfxDevice* device = GetGfxDevice();
    if (device == nullptr)
        return false;
    const int32_t format = device->GetDefaultHDRRTFormat();
    const GraphicsCaps& caps = GetGraphicsCaps();
    // The range test must come first, because the format is used as an index into the support
    // table.
    if (format < 0 || format >= kRTFormatCount || !caps.renderTextureFormatSupported[format])
        return false;
    const int32_t path = GetRenderingPath();
    // Outside the deferred paths, HDR requires quality anti-aliasing of 0; the deferred paths
    // ignore that setting. With a setting of 4, forward gives false and deferred lighting gives
    // true, while deferred shading also needs its own capability.
    return (IsDeferredRenderingPath(path) || QualityAntiAliasing() == 0) &&
           (path != kPathDeferredShading || caps.hdrDeferredShading);
}

bool Camera::NeedsIntermediateTarget() const
{
    if (IsDeferredRenderingPath(GetRenderingPath()))
        return true;
    // From two samples up, on a device with multisampled render textures, the after-opaque hook is
    // not consulted and gives no reason for an intermediate.
    if (GetGraphicsCaps().hasMultisampledRenderTextures && QualityAntiAliasing() >= 2)
        return false;
    return g_SetupHooks.hasAfterOpaqueFilters != nullptr && g_SetupHooks.hasAfterOpaqueFilters(*this);
}

// The sample count comes from the camera's target texture, not the quality settings. No target, no
// multisample support or a deferred path gives 1, a single sample.
int32_t Camera::GetIntermediateAntiAliasing() const
{
    RenderTexture* target = GetTargetTexture();
    if (target != nullptr && GetGraphicsCaps().hasMultisampledRenderTextures &&
        !IsDeferredRenderingPath(GetRenderingPath()))
        return target->GetAntiAliasing();
    return 1;
}

// When this is true, SetupRender asks no hook for a texture and leaves m_CurrentTargetTexture
// null, so ApplyRenderTarget binds the camera's own buffers.
bool Camera::UsesBackBufferForImageEffects(bool needsIntermediate) const
{
    if (needsIntermediate || GetTargetTexture() != nullptr)
        return false;
    // A null first colour buffer passes this test because ApplyRenderTarget puts the back buffer's
    // surface in its place.
    if (m_TargetColorBuffers[0] != nullptr && !IsBackBufferSurface(m_TargetColorBuffers[0]))
        return false;
    if (GetGraphicsCaps().hasMultisampledRenderTextures && QualityAntiAliasing() >= 2)
        return true;
    // The modes left over do not clear colour, so they build on what the back buffer already
    // holds.
    return m_ClearFlags != kClearSkybox && m_ClearFlags != kClearSolidColor;
}

CameraMatrices Camera::GetCameraMatrices() const
{
    CameraMatrices matrices;
    matrices.worldToCamera = GetWorldToCameraMatrix();
    matrices.projection = GetProjectionMatrix();
    matrices.position = GetCameraToWorldMatrix().GetPosition();
    return matrices;
}

void Camera::SetupRender(ShaderPassContext& passContext, uint32_t renderFlags)
{
    SetupRender(passContext, GetCameraMatrices(), renderFlags);
}

// The matrices may differ from the camera's own, but the near and far planes, pixel rectangle and
// orthographic size are still read from the camera. Without a device, the keywords and the target
// choice are still updated before the return.
void Camera::SetupRender(ShaderPassContext& passContext, const CameraMatrices& matrices, uint32_t renderFlags)
{
    m_UsingHDR = GetUsingHDR();
    // Both keywords are either enabled or disabled on every call, so no state left in the pass
    // context by an earlier camera carries over.
    const int32_t hdrKeyword = GetOrCreateShaderKeyword("KAVEL_HDR_ON");
    if (m_UsingHDR)
        passContext.m_Keywords.Enable(hdrKeyword);
    else
        passContext.m_Keywords.Disable(hdrKeyword);
    const int32_t gammaKeyword = GetOrCreateShaderKeyword("KAVEL_COLORSPACE_GAMMA");
    if (GetActiveColorSpace() == kLinearColorSpace)
        passContext.m_Keywords.Disable(gammaKeyword);
    else
        passContext.m_Keywords.Enable(gammaKeyword);

    const bool needsIntermediate = NeedsIntermediateTarget();
    const int32_t antiAliasing = GetIntermediateAntiAliasing();
    // Preparation runs before the hooks below are asked for a filter target.
    if ((renderFlags & kCameraSetupPrepareImageFilters) != 0 && g_SetupHooks.prepareImageFilters != nullptr)
        g_SetupHooks.prepareImageFilters(*this, needsIntermediate, m_UsingHDR, antiAliasing);

    m_CurrentTargetTexture = nullptr;
    if (!UsesBackBufferForImageEffects(needsIntermediate))
    {
        RenderTexture* target = GetTargetTexture();
        if ((renderFlags & kCameraSetupUseImageFilterTarget) != 0)
        {
            if (g_SetupHooks.getImageFilterTarget != nullptr)
                m_CurrentTargetTexture = g_SetupHooks.getImageFilterTarget(*this);
        }
        else
        {
            if (g_SetupHooks.getFirstImageFilterTarget != nullptr)
                m_CurrentTargetTexture = g_SetupHooks.getFirstImageFilterTarget(*this);
            // Nothing clears the intermediate: it starts with the target's image.
            if (m_CurrentTargetTexture != nullptr && target != nullptr &&
                (renderFlags & kCameraSetupKeepIntermediateContents) == 0 &&
                (m_ClearFlags == kClearDepthOnly || m_ClearFlags == kClearNothing) && g_SetupHooks.blit != nullptr)
                g_SetupHooks.blit(target, m_CurrentTargetTexture);
        }
        // A missing hook or a null result falls back to the camera's target texture. That may be
        // null too, which means the camera's own buffers.
        if (m_CurrentTargetTexture == nullptr)
            m_CurrentTargetTexture = target;
    }

    GfxDevice* device = GetGfxDevice();
    if (device == nullptr)
        return;
    if ((renderFlags & kCameraSetupActivateTarget) != 0)
    {
        if (m_CurrentTargetTexture != nullptr)
        {
            if (GetGraphicsCaps().hasRenderTextures)
                m_CurrentTargetTexture->Create();
            // A texture that could not be created is dropped here, so ApplyRenderTarget falls back
            // to the camera's buffers instead of binding it.
            if (!GetGraphicsCaps().hasRenderTextures || !m_CurrentTargetTexture->IsCreated())
                m_CurrentTargetTexture = nullptr;
        }
        // Binding comes before the viewport because ApplyRenderTarget can change
        // m_CurrentTargetTexture, which GetRenderRectangle reads.
        const bool backBuffer = ApplyRenderTarget();
        device->SetViewport(RoundToRectInt(backBuffer ? GetPixelRect() : GetRenderRectangle()));
    }

    device->SetProjectionMatrix(matrices.projection);
    device->SetViewMatrix(matrices.worldToCamera);
    SetCameraShaderProps(passContext, matrices);

    if (g_SetupHooks.setBillboardValues != nullptr)
    {
        const QualitySettings* quality = GetQualitySettingsIfLoaded();
        const bool faceCameraPosition = quality != nullptr && quality->GetCurrent().billboardsFaceCameraPosition;
        g_SetupHooks.setBillboardValues(passContext, *device, faceCameraPosition, matrices, *this);
    }
}

// Binds either the single texture in m_CurrentTargetTexture or the camera's set of target buffers,
// and returns whether the first colour surface is the back buffer. A missing device also returns
// true.
bool Camera::ApplyRenderTarget()
{
    GfxDevice* device = GetGfxDevice();
    if (device == nullptr)
        return true;
    RenderTargetSetup setup;
    for (int32_t i = 0; i < kMaxTargetBuffers; ++i)
        setup.color[i] = m_TargetColorBuffers[i];
    if (setup.color[0] == nullptr)
        setup.color[0] = device->GetBackBufferColorSurface();
    setup.depth = m_TargetDepthBuffer != nullptr ? m_TargetDepthBuffer : device->GetBackBufferDepthSurface();

    // Runs parallel to setup.color: entry i is the texture that goes with colour surface i, and
    // may be null.
    RenderTexture* owners[kMaxTargetBuffers] = {};
    int32_t ownerCount = 1;
    if (m_CurrentTargetTexture != nullptr)
    {
        // A texture target uses one colour surface, so the camera's additional buffers are removed
        // from the setup.
        for (int32_t i = 1; i < kMaxTargetBuffers; ++i)
            setup.color[i] = nullptr;
        setup.color[0] = m_CurrentTargetTexture->GetColorSurface();
        setup.depth = m_CurrentTargetTexture->GetDepthSurface();
        setup.colorCount = 1;
        owners[0] = m_CurrentTargetTexture;
    }
    else
    {
        setup.colorCount = m_TargetColorBufferCount;
        // Records the first buffer's texture as current, possibly null. GetRenderRectangle
        // recognises it and keeps the camera's pixel rectangle.
        m_CurrentTargetTexture = m_TargetBufferTextures[0];
        for (int32_t i = 0; i < kMaxTargetBuffers; ++i)
            owners[i] = m_TargetBufferTextures[i];
        ownerCount = m_TargetColorBufferCount;
    }
    // Done only after the surfaces are settled, so the actions belong to what is really bound.
    // Empty slots are skipped.
    for (int32_t i = 0; i < setup.colorCount; ++i)
        if (setup.color[i] != nullptr)
            TakeSurfaceActions(setup.color[i], setup.colorLoadAction[i], setup.colorDiscard[i]);
    if (setup.depth != nullptr)
        TakeSurfaceActions(setup.depth, setup.depthLoadAction, setup.depthDiscard);
    setup.mipLevel = 0;
    setup.cubemapFace = -1;
    setup.depthSlice = 0;
    const bool backBuffer = IsBackBufferSurface(setup.color[0]);
    RenderTexture::SetActive(setup, owners, ownerCount, 0);
    return backBuffer;
}

// A current texture that is neither the camera's target nor its first buffer texture is an
// intermediate, and is filled from its origin: one of 960 by 540 gives (0, 0, 960, 540). Otherwise
// the camera's pixel rectangle applies.
Rectf Camera::GetRenderRectangle() const
{
    RenderTexture* current = m_CurrentTargetTexture;
    if (current != nullptr && current != GetTargetTexture() && current != m_TargetBufferTextures[0])
        return Rectf(0, 0, static_cast<float>(current->GetWidth()), static_cast<float>(current->GetHeight()));
    return GetPixelRect();
}

void Camera::SetCameraShaderProps(ShaderPassContext& passContext, const CameraMatrices& matrices)
{
    GfxDevice* device = GetGfxDevice();
    if (device == nullptr)
        return;
    SetBuiltinTimeAndColorSpaceValues(-1.0f);
    BuiltinShaderValues& values = device->GetBuiltinValues();

    values.vectors[kVectorWorldSpaceCameraPos] =
        Vector4f(matrices.position.x, matrices.position.y, matrices.position.z, 0.0f);

    Matrix4x4f flipZ;
    // Multiplying on the left negates the view-space z row: a point the supplied matrix puts at z
    // = -10 is at z = 10 in the stored one. The inverse is taken after the flip so that the two
    // stored matrices match.
    flipZ.SetScale(Vector3f(1, 1, -1));
    const Matrix4x4f worldToCamera = flipZ * matrices.worldToCamera;
    Matrix4x4f cameraToWorld;
    worldToCamera.InvertAffine(cameraToWorld);
    values.matrices[kMatrixWorldToCamera] = worldToCamera;
    values.matrices[kMatrixCameraToWorld] = cameraToWorld;

    Matrix4x4f rotation = worldToCamera;
    // Clears the translation in a copy, leaving only the rotation part for the reflection matrix;
    // the stored worldToCamera is untouched.
    rotation.Get(0, 3) = rotation.Get(1, 3) = rotation.Get(2, 3) = 0.0f;
    Matrix4x4f flipY;
    flipY.SetScale(Vector3f(1, -1, 1));
    FastPropertyName reflection;
    reflection.Init("_Reflection");
    passContext.m_Properties.SetMatrix(reflection, rotation * flipY, 0);

    SetClippingPlaneShaderProps(*device);

    const float nearPlane = GetProjectionNear();
    const float farPlane = GetProjectionFar();
    // x carries the sign of the device's projection flip. With near 0.5 and far 100 the rest is
    // 0.5, 100 and 0.01.
    values.vectors[kVectorProjectionParams] =
        Vector4f(device->GetInvertProjection() ? -1.0f : 1.0f, nearPlane, farPlane, SafeReciprocal(farPlane));

    const Rectf pixels = GetPixelRect();
    // z and w hold one plus the size of a pixel: a width of 1920 gives about 1.00052, and
    // subtracting 1 gives back 1/1920.
    values.vectors[kVectorScreenParams] =
        Vector4f(pixels.width, pixels.height, 1.0f + 1.0f / pixels.width, 1.0f + 1.0f / pixels.height);

    // Differences of nearly equal values: worked out in double precision.
    const double farOverNear = static_cast<double>(farPlane) * SafeReciprocal(nearPlane);
    const double inverseFar = SafeReciprocal(farPlane);
    // With near 0.5 and far 100 this is (-199, 200, -1.99, 2). For a depth d running from 0 at
    // near to 1 at far, 1 / (x * d + y) goes from 0.005 to 1, which is view depth as a fraction of
    // far; z and w give view depth itself.
    values.vectors[kVectorZBufferParams] =
        Vector4f(static_cast<float>(1.0 - farOverNear), static_cast<float>(farOverNear),
                 static_cast<float>((1.0 - farOverNear) * inverseFar), static_cast<float>(farOverNear * inverseFar));

    // Size 5 with aspect 1.6 gives x = 8 and y = 5. The last value tests the supplied matrix
    // rather than m_Orthographic, so it stays true to a custom projection.
    values.vectors[kVectorOrthoParams] = Vector4f(m_OrthographicSize * m_Aspect, m_OrthographicSize, 0.0f,
                                                  IsOrthographicProjection(matrices.projection) ? 1.0f : 0.0f);

    Matrix4x4f inverseProjection;
    // A perspective matrix has a bottom row that an affine inverse cannot handle, so the general
    // one is needed.
    matrices.projection.InvertGeneral(inverseProjection);
    values.matrices[kMatrixCameraProjection] = matrices.projection;
    values.matrices[kMatrixCameraInvProjection] = inverseProjection;
}

void Camera::Clear(bool colorOnly)
{
    Material* skybox = GetSkyboxMaterial();
    uint32_t mode = m_ClearFlags;
    ColorRGBA color(0, 0, 0, 0);
    // Colour stays at transparent black when a skybox will be drawn, which matters only if the
    // device prefers full clears. Without a skybox material, skybox mode clears to the background
    // colour.
    if (skybox == nullptr || mode != kClearSkybox)
    {
        color = m_BackGroundColor;
        if (GetActiveColorSpace() == kLinearColorSpace)
        {
            // Only red, green and blue are gamma encoded; alpha is already linear and is passed on
            // as it is.
            color.r = GammaToLinearSpace(color.r);
            color.g = GammaToLinearSpace(color.g);
            color.b = GammaToLinearSpace(color.b);
        }
    }
    ClearRenderTarget(mode, color, skybox != nullptr, colorOnly, GetRenderRectangle());
}

void ClearRenderTarget(uint32_t mode, const ColorRGBA& color, bool hasSkybox, bool colorOnly, const Rectf& rect)
{
    if (mode == Camera::kClearNothing)
        return;
    GfxDevice* device = GetGfxDevice();
    if (device == nullptr)
        return;
    uint32_t bits = GetClearBitsForMode(mode, hasSkybox);
    // In depth-only mode this leaves no bits set, yet the calls below still run.
    if (colorOnly)
        bits &= ~(kGfxClearDepth | kGfxClearStencil);
    // The scissor confines the clear to the camera's rectangle. It is switched off afterwards, not
    // put back to an earlier state.
    device->SetScissorRect(RoundToRectInt(rect));
    const ShaderPassContext* passContext = GetSharedPassContext();
    const uint64_t start = GetTimeTicks();
    ClearWithFallbackQuad(bits, color, 1.0f, 0, passContext != nullptr ? &passContext->m_Properties : nullptr);
    device->GetFrameStats().frameCounters[kClearTimeCounter] += static_cast<int64_t>(GetTimeTicks() - start);
    device->DisableScissor();
}

Material* Camera::GetSkyboxMaterial() const
{
    // No skybox component class exists: the scene's skybox serves every camera.
    return g_SetupHooks.getSceneSkyboxMaterial != nullptr ? g_SetupHooks.getSceneSkyboxMaterial() : nullptr;
}

// Uses the same mode and material tests as Clear, so colour that Clear left for the sky is covered
// here.
void Camera::RenderSkybox()
{
    if (m_ClearFlags != kClearSkybox)
        return;
    Material* skybox = GetSkyboxMaterial();
    if (skybox == nullptr)
        return;
    // One queue serves the events on both sides of the draw. They run even when no drawSkybox hook
    // is set.
    RenderNodeQueue queue(kMemTempJobAlloc);
    if (g_SetupHooks.runCameraEvent != nullptr)
        g_SetupHooks.runCameraEvent(*this, kCameraEventBeforeSkybox, queue);
    if (g_SetupHooks.drawSkybox != nullptr)
        g_SetupHooks.drawSkybox(*this, *skybox);
    if (g_SetupHooks.runCameraEvent != nullptr)
        g_SetupHooks.runCameraEvent(*this, kCameraEventAfterSkybox, queue);
}
