// The depth passes of the deferred loops: the forward objects' depth ahead
// of the lighting, the resolved "Deferred Depth" texture, and the
// depth-normals texture combined from the depth and the G-buffer normals.

#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/DeferredRenderLoop.h"
#include "Runtime/Camera/ImageFilters.h"
#include "Runtime/Camera/RenderLoop.h"
#include "Runtime/Camera/RenderLoopContext.h"
#include "Runtime/Camera/RenderNode.h"
#include "Runtime/Core/Memory/MemoryMacros.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/GraphicsCaps.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/ScriptMapper.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderPassContext.h"
#include "Runtime/Textures/Image/TextureFormat.h"
#include "Runtime/Textures/Texture/ClearAndBlitQuads.h"
#include "Runtime/Textures/Texture/GLTextureSettings.h"
#include "Runtime/Textures/Texture/RenderTexture.h"
#include "Runtime/Textures/Texture/TemporaryRenderTexturePool.h"

namespace
{
// Stored as an instance ID and resolved at each use, so a material destroyed in the meantime is
// not reached through a stale pointer. Zero means that none is held.
InstanceID g_CombineDepthNormalsMaterial = 0;

bool ShaderHasShadowCaster(const Shader* shader)
{
    return shader != nullptr && shader->GetShadowCasterPass() != nullptr;
}

// Resolves the held ID first and builds a new material when the ID is zero, finds no object or
// finds one of another class. If the mapper or the shader is missing, it returns null and leaves
// the ID as it is, so the next call tries again.
Material* GetCombineDepthNormalsMaterial()
{
    Object* held = g_CombineDepthNormalsMaterial != 0 ? Object::IDToPointer(g_CombineDepthNormalsMaterial) : nullptr;
    if (held != nullptr && held->IsDerivedFrom(Material::kClassID))
        return static_cast<Material*>(held);
    ScriptMapper* mapper = GetScriptMapper();
    Shader* shader = mapper != nullptr ? mapper->FindShader("Hidden/Internal-CombineDepthNormals") : nullptr;
    if (shader == nullptr)
        return nullptr;
    Material* material = Material::CreateMaterial(shader, kDeferredMaterialHideFlags);
    g_CombineDepthNormalsMaterial = material != nullptr ? material->GetInstanceID() : 0;
    return material;
}
} // namespace

bool DeviceSamplesDepthTextures()
{
    return GetGraphicsCaps().renderTextureFormatSupported[kRTFormatDepth];
}

// The leftovers are narrowed to the objects whose depth is needed, then drawn with gbuffer0 as the
// colour target and the camera target's depth surface. The early returns all come before the
// targets change, so a call without work leaves the active target alone.
void RenderForwardObjectsDepth(RenderLoopContext& context, RenderTexture* cameraTarget,
                               const dynamic_array<RenderObject>* leftovers, RenderTexture* gbuffer0)
{
    if (leftovers == nullptr || leftovers->size() == 0 || gbuffer0 == nullptr)
        return;
    const RenderLoopFunctions& functions = GetRenderLoopFunctions();
    if (functions.renderDepthPassFromList == nullptr)
        return;
    Camera* camera = context.m_Camera;
    // A matching depth mode bit on the camera asks for the depth of every leftover. Without a
    // camera the per-object test below decides.
    const bool all = camera != nullptr && (camera->GetDepthTextureMode() & kDeferredDepthMode) != 0;
    dynamic_array<RenderObject> chosen(kMemTempAlloc);
    for (const RenderObject& object : *leftovers)
    {
        const RenderNode& node = context.m_RenderNodeQueue->GetNode(object.nodeIndex);
        // Both halves of the per-object test must hold: a shadow receiver whose shader has no
        // shadow caster pass is left out, and so is an object with such a pass that receives no
        // shadows.
        if (all || ((node.flags & kReceiveShadowsFlag) != 0 && ShaderHasShadowCaster(object.shader)))
            chosen.push_back(object);
    }
    if (chosen.size() == 0)
        return;
    GfxDevice* device = GetGfxDevice();
    RenderTargetSetup setup;
    setup.color[0] = gbuffer0->GetColorSurface();
    setup.colorCount = 1;
    // A null camera target stands for the back buffer, whose depth surface comes from the device.
    setup.depth = cameraTarget != nullptr ? cameraTarget->GetDepthSurface()
                                          : (device != nullptr ? device->GetBackBufferDepthSurface() : nullptr);
    RenderTexture* textures[1] = {gbuffer0};
    RenderTexture::SetActive(setup, textures, 1, 0);
    functions.renderDepthPassFromList(context, chosen);
    // Puts the global depth bias back to zero, so that no offset left from the depth pass shifts
    // the draws that follow.
    if (device != nullptr)
        device->SetGlobalDepthBias(0.0f, 0.0f);
}

// The three out values are written at the very end, once the depth is resolved. On another
// renderer, or when the texture can't be had, they keep what the caller put in them, so the caller
// can go on with its earlier depth target.
void ResolveDeferredDepth(GfxDevice& device, DeferredRenderLoop& loop, int32_t depthFormat, RenderTexture*& depthTarget,
                          TextureID& depthTextureID, bool& resolved)
{
    const int32_t renderer = device.GetRenderer();
    if (renderer != kGfxRendererOpenGLES3x && renderer != kGfxRendererOpenGLCore)
        return;
    TemporaryRenderTexturePool* pool = GetTemporaryRenderTexturePool();
    RenderTexture* texture =
        pool != nullptr ? pool->Get(-1, -1, depthFormat, kRTFormatDepth, kTempRTSampledDepth, kRTReadWriteLinear, 0, 1)
                        : nullptr;
    if (texture == nullptr)
        return;
    texture->SetName("Deferred Depth");
    texture->SetFilterMode(kTexFilterNearest);
    if (!texture->Create())
    {
        // The texture has not been handed to the loop yet, so this path must return it to the pool
        // itself.
        pool->Release(texture);
        return;
    }
    HoldLoopTexture(loop, kBuiltinRenderTextureDeferredDepthSlot, texture);
    device.ResolveDepthIntoTexture(texture->GetColorSurface(), texture->GetDepthSurface());
    depthTarget = texture;
    depthTextureID = texture->GetTextureID();
    resolved = true;
}

// Whatever the pass needs is fetched and checked before a texture is taken, so the early returns
// have nothing to give back. A null result means that no texture was made and no shader property
// was changed.
RenderTexture* CombineDepthNormals(DeferredRenderLoop& loop)
{
    Material* material = GetCombineDepthNormalsMaterial();
    TemporaryRenderTexturePool* pool = GetTemporaryRenderTexturePool();
    ShaderPassContext* passContext = GetSharedPassContext();
    GfxDevice* device = GetGfxDevice();
    if (material == nullptr || pool == nullptr || passContext == nullptr || device == nullptr)
        return nullptr;
    RenderTexture* texture = pool->Get(-1, -1, 0, 0, 0, kRTReadWriteLinear, 0, 1);
    if (texture == nullptr)
        return nullptr;
    texture->SetName("Camera DepthNormals");
    texture->SetFilterMode(kTexFilterNearest);
    RenderTexture::SetActive(texture, 0, -1);
    const float clear[4] = {0.5f, 0.5f, 1.0f, 1.0f};
    device->Clear(kGfxClearColor, clear, 1.0f, 0);
    // There is no source texture, so the shader has to find its inputs among the properties set
    // before this call.
    ImageFilters::Blit(*passContext, nullptr, texture, material, 0, true, -1, Vector2f(1, 1), Vector2f(0, 0));
    HoldLoopTexture(loop, kBuiltinRenderTextureDepthNormalsSlot, texture);
    passContext->m_Properties.SetTexture(DeferredPropertyName("_CameraDepthNormalsTexture"), texture);
    passContext->m_Properties.SetTexture(DeferredPropertyName("_LastCameraDepthNormalsTexture"), texture);
    return texture;
}
