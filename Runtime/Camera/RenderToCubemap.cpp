/*
 * Draws a camera's view once for each selected cube face into one square temporary target, then
 * copies every result into the caller's texture. A Cubemap is filled by reading pixels back, a
 * cube render texture by a blit. Each refusal returns before any camera field is changed, so the
 * early exits have at most an opened frame to close. Past that point the camera's target,
 * projection and rendering path are overridden for the whole loop and put back after it, followed
 * by the device state.
 */
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/CameraRenderSetup.h"
#include "Runtime/Camera/CameraRenderStateBackup.h"
#include "Runtime/Camera/CullResults.h"
#include "Runtime/Camera/ImageFilters.h"
#include "Runtime/Camera/RenderLoop.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Math/Vector2.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/Shaders/GraphicsCaps.h"
#include "Runtime/Shaders/ShaderPassContext.h"
#include "Runtime/Textures/Image/TextureFormat.h"
#include "Runtime/Textures/Texture/Cubemap.h"
#include "Runtime/Textures/Texture/RenderTexture.h"
#include "Runtime/Textures/Texture/TemporaryRenderTexturePool.h"

namespace
{
constexpr int32_t kFaceCount = 6;
constexpr int32_t kTemporaryDepth = 2;
constexpr int32_t kColorSpaceSRGB = 1;

// The camera axes (rows of world-to-camera) looking out of each face.
const Vector3f kFaceAxes[kFaceCount][3] = {
    {{0, 0, -1}, {0, -1, 0}, {-1, 0, 0}}, {{0, 0, 1}, {0, -1, 0}, {1, 0, 0}},  {{1, 0, 0}, {0, 0, 1}, {0, -1, 0}},
    {{1, 0, 0}, {0, 0, -1}, {0, 1, 0}},   {{1, 0, 0}, {0, -1, 0}, {0, 0, -1}}, {{-1, 0, 0}, {0, -1, 0}, {0, 0, 1}},
};

// The rows are the camera's axes in world space, so the product first moves the camera position to
// the origin and then projects onto each axis. For face 0, a point one unit along +X from the
// position becomes (1, 0, 0) and then (0, 0, -1), which is straight ahead because the camera looks
// down its negative z.
Matrix4x4f FaceWorldToCamera(int32_t face, const Vector3f& position)
{
    Matrix4x4f rotation;
    rotation.SetIdentity();
    for (int32_t row = 0; row < 3; ++row)
    {
        rotation.Get(row, 0) = kFaceAxes[face][row].x;
        rotation.Get(row, 1) = kFaceAxes[face][row].y;
        rotation.Get(row, 2) = kFaceAxes[face][row].z;
    }
    Matrix4x4f translation;
    translation.SetTranslate(-position);
    return rotation * translation;
}
} // namespace

// Bit n of faceMask selects face n: a mask of 5 draws faces 0 and 2, and bits above 5 are ignored.
// Faces left out of the mask are neither drawn nor copied. False means that nothing was drawn.
bool Camera::RenderToCubemap(Texture* texture, int32_t faceMask, CustomRenderFunc function, void* data)
{
    GfxDevice* device = GetGfxDevice();
    Cubemap* cubemap = texture != nullptr && texture->IsDerivedFrom(Cubemap::kClassID) ? static_cast<Cubemap*>(texture)
                                                                                       : nullptr;
    RenderTexture* cubeTarget = texture != nullptr && texture->IsDerivedFrom(RenderTexture::kClassID)
                                    ? static_cast<RenderTexture*>(texture)
                                    : nullptr;
    // This default serves the Cubemap case; a render texture replaces it with its own colour
    // format below. The device is only tested for null after the texture checks, hence the guard
    // here.
    int32_t format = device != nullptr ? device->GetDefaultRTFormat() : 0;
    if (cubemap != nullptr)
    {
        if (!cubemap->IsReadable())
        {
            LogMessage("Unable to render to cubemap, make sure it's marked as'Readable'", 0, __FILE__, __LINE__,
                       kLogModeError);
            return false;
        }
        const int32_t textureFormat = cubemap->GetTextureFormat();
        if (textureFormat != kTexFormatARGB32 && textureFormat != kTexFormatRGB24)
        {
            LogMessage("Unsupported cubemap format - needs to be ARGB32 or RGB24", 0, __FILE__, __LINE__,
                       kLogModeError, GetInstanceID());
            return false;
        }
    }
    else if (cubeTarget != nullptr)
    {
        if (cubeTarget->GetDimension() != kTexDimCUBE)
        {
            LogMessage("Render texture must be a cubemap", 0, __FILE__, __LINE__, kLogModeError, GetInstanceID());
            return false;
        }
        format = cubeTarget->GetColorFormat();
    }
    else
    {
        LogMessage("A valid Cubemap texture or render texture must be provided", 0, __FILE__, __LINE__,
                   kLogModeError, GetInstanceID());
        return false;
    }
    const GraphicsCaps& caps = GetGraphicsCaps();
    if (device == nullptr || !caps.hasRenderTextures || !caps.hasCubemapRenderTextures)
        return false;

    // The caller may already be inside a frame. The flag records who opened it, and each return
    // below has to close the frame exactly when this call began it.
    const bool beganFrame = !device->IsInsideFrame();
    if (beganFrame)
    {
        device->BeginFrame();
        if (!device->IsValidState())
        {
            device->EndFrame();
            return false;
        }
    }
    RenderManager::PrepareForRendering();

    const int32_t size = texture->GetDataWidth();
    TemporaryRenderTexturePool* pool = GetTemporaryRenderTexturePool();
    // The samples follow the cube target so that the blit source matches it, while a Cubemap gets
    // a single sample. Without a pool the pointer stays null and takes the failure path below.
    RenderTexture* temporary =
        pool != nullptr ? pool->Get(size, size, kTemporaryDepth, format, 0, kRTReadWriteDefault, pool->GetDefaultVRUsage(),
                                    cubeTarget != nullptr ? cubeTarget->GetAntiAliasing() : 1)
                        : nullptr;
    if (temporary == nullptr)
    {
        LogMessage("Error while rendering to cubemap - failed to get temporary render texture", 0, __FILE__, __LINE__,
                   kLogModeError, GetInstanceID());
        if (beganFrame)
            device->EndFrame();
        return false;
    }

    ShaderPassContext* passContext = GetSharedPassContext();
    CameraRenderStateBackup backup;
    backup.Save(*device, passContext);
    if (RenderManager* manager = GetRenderManagerPtr())
        manager->SetCurrentCameraID(GetInstanceID());

    // These members are written directly below, so their values are kept here and the projection
    // has to be marked dirty by hand, both now and after they are put back.
    RenderTexture* const savedTarget = GetTargetTexture();
    const float savedFieldOfView = m_FieldOfView;
    const float savedAspect = m_Aspect;
    const bool savedImplicitAspect = m_ImplicitAspect;
    const int32_t savedRenderingPath = m_RenderingPath;
    SetTargetTexture(temporary);
    // A 90 degree field of view with an aspect of 1 reaches exactly 45 degrees to each side, so
    // the six faces meet at their edges without gaps or overlap.
    m_FieldOfView = 90.0f;
    m_Aspect = 1.0f;
    m_ImplicitAspect = false;
    MarkProjectionDirty();
    // The faces are drawn forward: the deferred paths need targets of their own.
    if (IsDeferredRenderingPath(GetRenderingPath()))
        m_RenderingPath = kRenderingPathForward;
    device->SetBackfaceMode(true);

    const Vector3f position = GetTransformPosition();
    for (int32_t face = 0; face < kFaceCount; ++face)
    {
        if ((faceMask & (1 << face)) == 0)
            continue;
        // Bound again for each face, since the previous face may have ended with a blit into the
        // cube target. ReadPixels below names no source, so it depends on what is active.
        RenderTexture::SetActive(temporary, 0, -1);
        SetWorldToCameraMatrix(FaceWorldToCamera(face, position));

        // Fresh results for each face: every direction sees a different set of renderers. The
        // custom render function travels to the render loop inside them.
        CullResults results;
        results.customRender = function;
        results.customRenderData = data;
        StandaloneCull(nullptr, "", results);
        UpdateVelocity();
        if (passContext != nullptr)
            Render(results, *passContext, nullptr, kRenderFlagExplicitRender | int32_t(kCameraSetupActivateTarget));
        ClearIntermediateRenderers(0);

        if (cubemap != nullptr)
            cubemap->ReadPixels(face, 0, 0, size, size, 0, 0, device->GetInvertProjection(), false);
        else if (passContext != nullptr)
            ImageFilters::Blit(*passContext, temporary, cubeTarget, GetBlitCopyMaterial(), -1, true, face,
                               Vector2f(1.0f, 1.0f), Vector2f(0.0f, 0.0f));
    }

    m_RenderingPath = savedRenderingPath;
    // Drops the matrix of the last face: the camera goes back to an implicit matrix, and the dirty
    // flag forces it to be worked out again.
    m_ImplicitWorldToCameraMatrix = true;
    m_DirtyWorldToCameraMatrix = true;
    m_FieldOfView = savedFieldOfView;
    m_Aspect = savedAspect;
    m_ImplicitAspect = savedImplicitAspect;
    SetTargetTexture(savedTarget);
    MarkProjectionDirty();

    backup.Restore(*device, passContext);
    device->SetBackfaceMode(false);
    // Released only after the camera's target and the device state have been put back, so neither
    // is left pointing at a texture that the pool may hand out again.
    pool->Release(temporary);

    if (cubemap != nullptr)
    {
        // Done once after the loop, so that the faces are applied together instead of once per
        // face.
        cubemap->SetStoredColorSpace(kColorSpaceSRGB);
        cubemap->Apply(true, false);
    }
    if (beganFrame)
        device->EndFrame();
    return true;
}
