/*
 * Decides which of the camera's two screen-space textures, depth and depth-normals, a render
 * needs, then draws them into pooled render textures and binds them as shader properties.
 * UpdateDepthTextures merges the camera's own mode bits with what the rendering path and cascaded
 * shadows require, then calls the two render methods, depth first. Both keep one order: renew the
 * texture, make it active, clear it, set up the camera, run the before event, draw, publish, run
 * the after event. The camera holds the textures until ReleaseDepthTextures or the next renewal
 * gives them back.
 */
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/CullResults.h"
#include "Runtime/Camera/DepthReplacementPass.h"
#include "Runtime/Camera/ForwardLighting.h"
#include "Runtime/Camera/ForwardShaderRenderLoop.h"
#include "Runtime/Camera/GraphicsSettings.h"
#include "Runtime/Camera/RenderLoop.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Camera/RenderNodeQueue.h"
#include "Runtime/Camera/RenderingCommandBuffer.h"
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
#include "Runtime/Textures/Texture/GLTextureSettings.h"
#include "Runtime/Textures/Texture/RenderTexture.h"
#include "Runtime/Textures/Texture/TemporaryRenderTexturePool.h"

namespace
{
// Bit flags tested with masks, so a mode of 3 asks for both textures.
enum DepthTextureModeBits : int32_t
{
    kDepthTextureModeDepth = 1,
    kDepthTextureModeDepthNormals = 2,
};

// Event numbers for the camera's command buffer lists; each before/after pair brackets the scene
// pass of one texture.
enum DepthTextureEvent : int32_t
{
    kCameraEventBeforeDepthTexture = 0,
    kCameraEventAfterDepthTexture = 1,
    kCameraEventBeforeDepthNormalsTexture = 2,
    kCameraEventAfterDepthNormalsTexture = 3,
};

// Pool requests of the two textures: depth kind 2 (24-bit), linear.
constexpr int32_t kDepthKind16 = 1;
constexpr int32_t kDepthKind24 = 2;
constexpr int32_t kFormatARGB32 = 0;

// Looked up per render: the name registry may be rebuilt between renders.
struct DepthTextureNames
{
    DepthTextureNames(const char* textureName, const char* lastName)
    {
        texture.Init(textureName);
        last.Init(lastName);
    }
    FastPropertyName texture;
    FastPropertyName last;
};

void RunEvent(Camera& camera, int32_t event, ShaderPassContext& passContext, RenderNodeQueue& queue)
{
    // A null result means this camera has nothing to run. GetRenderEvents would create the lists
    // instead, so peeking avoids an allocation for each camera without command buffers.
    CommandBufferEventLists* lists = camera.PeekRenderEvents();
    if (lists == nullptr)
        return;
    lists->PrepareEvent(event, passContext, queue);
    lists->ExecuteEvent(event, passContext, queue);
}

// Gives the held texture back and takes a new one; null when the pool has none.
RenderTexture* RenewTexture(RenderTexture*& held, int32_t depthKind, int32_t format)
{
    TemporaryRenderTexturePool* pool = GetTemporaryRenderTexturePool();
    if (pool == nullptr)
        return nullptr;
    // Released before the new request, so the camera does not hold two textures of one kind at
    // once. On a first render held is still null here.
    pool->Release(held);
    // Overwritten even when the pool returns null, so the member cannot keep pointing at the
    // texture just given back.
    held = pool->Get(-1, -1, depthKind, format, 0, kRTReadWriteLinear, 0, 1);
    return held;
}

void PrepareTarget(RenderTexture& texture, const char* name)
{
    texture.SetName(name);
    // Blending neighbouring depths would invent a surface: 0.2 next to 0.8 would read as 0.5 along
    // an edge.
    texture.SetFilterMode(kTexFilterNearest);
    RenderTexture::SetActive(&texture, 0, -1);
}

void PublishTexture(ShaderPassContext& passContext, const DepthTextureNames& names, RenderTexture& texture)
{
    if (GfxDevice* device = GetGfxDevice())
        device->SetInvertWinding(false);
    // Both names get the same texture, and any earlier binding under either name is replaced.
    passContext.m_Properties.SetTexture(names.texture, &texture);
    passContext.m_Properties.SetTexture(names.last, &texture);
}
} // namespace

void Camera::UpdateDepthTextures(CullResults& results, SharedRendererScene& scene)
{
    ShaderPassContext* passContext = GetSharedPassContext();
    if (passContext == nullptr)
        return;
    const int32_t softParticlesKeyword = GetOrCreateShaderKeyword("SOFTPARTICLES_ON");
    // The pass context is shared, so the keyword is switched off first; otherwise the setting of
    // an earlier camera would carry over.
    passContext->m_Keywords.Disable(softParticlesKeyword);

    const QualitySettings* quality = GetQualitySettingsIfLoaded();
    const bool softParticles = !GetOrthographic() && quality != nullptr && quality->GetCurrent().softParticles;
    const int32_t path = GetRenderingPath();
    const bool deferred = IsDeferredRenderingPath(path);
    // A deferred camera may return early below without rendering a depth texture, so its keyword
    // has to be set here. Other paths get it only once a depth texture is certain to be requested.
    if (softParticles && deferred)
        passContext->m_Keywords.Enable(softParticlesKeyword);

    const GraphicsCaps& caps = GetGraphicsCaps();
    int32_t mode = GetDepthTextureMode();
    if (deferred && !caps.providesDeferredDepth)
        mode |= kDepthTextureModeDepth;
    // A replacement shader's parsed form is taken as never asking for the
    // screen-space shadow depth, so replacement renders force none.
    if (!deferred && results.replacementShader == nullptr && UsesCascadedShadowMaps() &&
        results.activeLights.anyLightCastsShadows && CanUseScreenSpaceShadows(GetForwardLightingSource(), this))
        mode |= kDepthTextureModeDepth;
    // Deferred never renders depth-normals here. With mode 2 and no depth provided by the device,
    // the mode becomes 3 above and 1 here, so only depth is drawn; with provided depth it ends at
    // 0 and the method returns.
    if (deferred)
    {
        if (caps.providesDeferredDepth)
            mode &= ~kDepthTextureModeDepth;
        mode &= ~kDepthTextureModeDepthNormals;
    }
    if ((mode & (kDepthTextureModeDepth | kDepthTextureModeDepthNormals)) == 0 ||
        !caps.renderTextureFormatSupported[kRTFormatDepth] || !IsValidToRender() || !caps.hasRenderTextures)
        return;

    // Soft particles do not request the depth texture themselves; outside deferred they stay off
    // unless something else set the depth bit.
    if ((mode & kDepthTextureModeDepth) != 0 && softParticles)
        passContext->m_Keywords.Enable(softParticlesKeyword);
    bool rendered = false;
    if ((mode & kDepthTextureModeDepth) != 0)
    {
        RenderDepthTexture(results, scene, *passContext);
        rendered = true;
    }
    if ((mode & kDepthTextureModeDepthNormals) != 0)
    {
        RenderDepthNormalsTexture(scene, *passContext);
        rendered = true;
    }
    // The texture passes leave their own target active. On these OpenGL renderers the camera's
    // current target is made active again at once; on others nothing here rebinds it.
    GfxDevice* device = GetGfxDevice();
    const int32_t renderer = device != nullptr ? device->GetRenderer() : kGfxRendererNull;
    if (rendered && (renderer == kGfxRendererOpenGLES20 || renderer == kGfxRendererOpenGLES3x ||
                     renderer == kGfxRendererOpenGLCore))
        RenderTexture::SetActive(GetCurrentTargetTexture(), 0, -1);
}

void Camera::RenderDepthTexture(CullResults& results, SharedRendererScene& scene, ShaderPassContext& passContext)
{
    RenderTexture* texture = RenewTexture(m_DepthTexture, kDepthKind24, kRTFormatDepth);
    if (texture == nullptr)
        return;
    PrepareTarget(*texture, "Camera DepthTexture");
    if (GfxDevice* device = GetGfxDevice())
    {
        // Depth 1 is the far end of the range, so pixels that no renderer covers read as farthest
        // away.
        const float white[4] = {1, 1, 1, 1};
        device->Clear(kGfxClearAll, white, 1.0f, 0);
    }
    SetupRender(passContext, GetCameraMatrices(), 0);

    RenderNodeQueue eventQueue(kMemTempJobAlloc);
    RunEvent(*this, kCameraEventBeforeDepthTexture, passContext, eventQueue);
    // Passes on the replacement chosen during culling, so the depth pass follows the same
    // selection as the main render.
    const ReplacementShaderTag selection = {results.replacementShader, results.replacementTag};
    RenderDepthPassAll(scene, scene.queue, *this, selection, 0, passContext);
    // Published before the after event, so command buffers attached there can already sample the
    // texture by name.
    PublishTexture(passContext, DepthTextureNames("_CameraDepthTexture", "_LastCameraDepthTexture"), *texture);
    RunEvent(*this, kCameraEventAfterDepthTexture, passContext, eventQueue);
}

// Takes no cull results, so a replacement shader set for the render has no influence here: the
// scene is drawn with the depth-normals shader, matched by the "RenderType" tag.
void Camera::RenderDepthNormalsTexture(SharedRendererScene& scene, ShaderPassContext& passContext)
{
    Shader* shader = GetDepthNormalsShader();
    if (shader == nullptr)
        return;
    const PlayerSettings* player = GetPlayerSettingsPtr();
    // Without loaded player settings the 24-bit kind is used.
    const int32_t depthKind = player != nullptr && player->uiUse16BitDepthBuffer ? kDepthKind16 : kDepthKind24;
    RenderTexture* texture = RenewTexture(m_DepthNormalsTexture, depthKind, kFormatARGB32);
    if (texture == nullptr)
        return;
    PrepareTarget(*texture, "Camera DepthNormalsTexture");
    ClearWithFallbackQuad(kGfxClearAll, ColorRGBA(0.5f, 0.5f, 1.0f, 1.0f), 1.0f, 0, nullptr);
    SetupRender(passContext, GetCameraMatrices(), 0);

    RenderNodeQueue eventQueue(kMemTempJobAlloc);
    RunEvent(*this, kCameraEventBeforeDepthNormalsTexture, passContext, eventQueue);
    RenderReplacementPassAll(scene, scene.queue, *this, shader, "RenderType", passContext);
    PublishTexture(passContext,
                   DepthTextureNames("_CameraDepthNormalsTexture", "_LastCameraDepthNormalsTexture"), *texture);
    RunEvent(*this, kCameraEventAfterDepthNormalsTexture, passContext, eventQueue);
}

void Camera::ReleaseDepthTextures()
{
    TemporaryRenderTexturePool* pool = GetTemporaryRenderTexturePool();
    // Both pointers are nulled even when no pool exists, so a later RenewTexture cannot release
    // the same texture a second time.
    for (RenderTexture** texture : {&m_DepthTexture, &m_DepthNormalsTexture})
    {
        if (pool != nullptr)
            pool->Release(*texture);
        *texture = nullptr;
    }
}
