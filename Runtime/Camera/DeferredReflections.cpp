// The reflections of the deferred shading loop: the default reflection over
// the whole screen, then every reflection probe as a box blended over it,
// into a reflections buffer that is then added into the light buffer.

#include "Runtime/Assets/ResourceManager.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/DeferredLights.h"
#include "Runtime/Camera/DeferredRenderLoop.h"
#include "Runtime/Camera/GraphicsSettings.h"
#include "Runtime/Camera/ImmediateDraws.h"
#include "Runtime/Camera/RenderLoopContext.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Strings/Format.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Shaders/GraphicsCaps.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/RuntimeShader.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderPassContext.h"
#include "Runtime/Textures/Texture/BuiltinTextures.h"
#include "Runtime/Textures/Texture/GLTextureSettings.h"
#include "Runtime/Textures/Texture/RenderTexture.h"
#include "Runtime/Textures/Texture/TemporaryRenderTexturePool.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace
{
// Reflections are gathered in a temporary buffer first and merged into the light buffer in a
// second step. RenderDeferredReflections makes the buffer, overwrites it with the default
// reflection, then blends sorted probe boxes over it, drawing each as a cube or, when it spans the
// whole depth range, as a quad. CombineDeferredReflections then draws that buffer into the light
// buffer with the same material's second pass. Both steps share the material's blend factors and
// the shared pass context's property sheet, so each draw sets its values before it calls SetPass.
InstanceID g_DeferredReflectionsMaterial = 0;

constexpr int32_t kCameraEventBeforeReflections = 21;
constexpr int32_t kCameraEventAfterReflections = 22;
// The slot under which the loop is handed the buffer through HoldLoopTexture.
constexpr int32_t kBuiltinRenderTextureReflections = 14;
constexpr float kMinBlendDistance = 0.001f;

// Blend factors of "_SrcBlend" and "_DstBlend".
constexpr float kReflectionBlendZero = 0.0f;
constexpr float kReflectionBlendOne = 1.0f;
constexpr float kReflectionBlendDestColor = 2.0f;
constexpr float kReflectionBlendSrcAlpha = 5.0f;
constexpr float kReflectionBlendOneMinusSrcAlpha = 10.0f;

// Device compare functions and the stencil operation of the probe draws.
constexpr uint8_t kReflectionCompareEqual = 3;
constexpr uint8_t kReflectionCompareGreater = 5;
constexpr uint8_t kReflectionCompareAlways = 8;
constexpr uint8_t kReflectionOpKeep = 0;
constexpr uint8_t kReflectionOpZero = 1;

// The values one reflection draw reads.
void SetReflectionValues(ShaderPassContext& passContext, TextureID texture, const Vector4f& hdrDecode,
                         const Vector4f& boxMin, const Vector4f& boxMax, const Vector4f& probePosition,
                         const Vector4f& secondProbePosition)
{
    // Written to the device's built-in store, which the shaders read, and to
    // the sheet that travels with the draw.
    if (GfxDevice* device = GetGfxDevice())
    {
        SetDeferredBuiltinTexture(*device, "kavel_SpecCube0", texture, kTexDimCUBE);
        SetDeferredBuiltinVector(*device, "kavel_SpecCube0_HDR", hdrDecode);
        SetDeferredBuiltinVector(*device, "kavel_SpecCube0_BoxMin", boxMin);
        SetDeferredBuiltinVector(*device, "kavel_SpecCube0_BoxMax", boxMax);
        SetDeferredBuiltinVector(*device, "kavel_SpecCube0_ProbePosition", probePosition);
        SetDeferredBuiltinVector(*device, "kavel_SpecCube1_ProbePosition", secondProbePosition);
    }
    // The sheet is filled even when there is no device. Either way this has to run before the
    // SetPass that consumes the values.
    ShaderPropertySheet& properties = passContext.m_Properties;
    properties.SetTextureByID(DeferredPropertyName("kavel_SpecCube0"), texture, kTexDimCUBE);
    properties.SetVector(DeferredPropertyName("kavel_SpecCube0_HDR"), hdrDecode, 0);
    properties.SetVector(DeferredPropertyName("kavel_SpecCube0_BoxMin"), boxMin, 0);
    properties.SetVector(DeferredPropertyName("kavel_SpecCube0_BoxMax"), boxMax, 0);
    properties.SetVector(DeferredPropertyName("kavel_SpecCube0_ProbePosition"), probePosition, 0);
    properties.SetVector(DeferredPropertyName("kavel_SpecCube1_ProbePosition"), secondProbePosition, 0);
}

// Looks the cube up again on each call and keeps no pointer. The result is null while the built-in
// resources are not initialized, when the ID resolves to nothing, or when the object is not a
// mesh; the type test must precede the static cast. Without the cube, only probes drawn as quads
// still appear.
Mesh* LoadProbeCube()
{
    if (!AreBuiltinResourcesInitialized())
        return nullptr;
    Object* object = Object::IDToPointer(GetBuiltinResourceManager().GetResourceInstanceID(Mesh::kClassID, "Cube.fbx"));
    return object != nullptr && object->IsDerivedFrom(Mesh::kClassID) ? static_cast<Mesh*>(object) : nullptr;
}

// Changes the material itself, so the factors stay until the next call. Set them before SetPass,
// which applies the material for the draw.
void SetReflectionBlend(Material& material, float source, float destination)
{
    material.SetFloat(DeferredPropertyName("_SrcBlend"), source);
    material.SetFloat(DeferredPropertyName("_DstBlend"), destination);
}
} // namespace

// Sort order for blending, where a later draw covers an earlier one. Lower importance comes first;
// at equal importance the larger box comes first, so a small probe inside a big one stays visible.
// Extents (2,2,2) give 12 and (1,1,1) give 3, so the first is drawn earlier. Probes equal in both
// respects have no defined order, because std::sort is not stable.
bool CompareReflectionProbes(const DeferredReflectionProbe& a, const DeferredReflectionProbe& b)
{
    if (a.importance != b.importance)
        return a.importance < b.importance;
    return SqrMagnitude(a.boxExtents) > SqrMagnitude(b.boxExtents);
}

// Takes the best format the device supports. HDR without half-float support falls through to the
// 10-bit format as LDR does, and ARGB32 is the last resort, returned without a support test.
int32_t GetReflectionsBufferFormat(bool hdr, const GraphicsCaps& caps)
{
    if (hdr && caps.renderTextureFormatSupported[kDeferredFormatARGBHalf])
        return kDeferredFormatARGBHalf;
    if (caps.renderTextureFormatSupported[kDeferredFormatARGB2101010])
        return kDeferredFormatARGB2101010;
    return kDeferredFormatARGB32;
}

// Any mode outside the three known ones logs an error and yields a null texture ID instead of one
// of the candidates.
TextureID ChooseReflectionProbeTexture(int32_t mode, TextureID baked, TextureID realtime, TextureID custom)
{
    switch (mode)
    {
    case kReflectionProbeBaked:
        return baked;
    case kReflectionProbeRealtime:
        return realtime;
    case kReflectionProbeCustom:
        return custom;
    default:
        LogMessage(FormatString("Unknown probe mode: %d", static_cast<int>(mode)).c_str(), 0, __FILE__, __LINE__,
                   kLogModeError);
        return TextureID();
    }
}

// The rendering, the combining and the enabled test all fetch the material here, and each of them
// tests the result for null.
Material* GetDeferredReflectionsMaterial()
{
    return GetBuiltinShaderMaterial(kBuiltinShaderDeferredReflections, 1, g_DeferredReflectionsMaterial);
}

// Needs both a nonzero mode in the graphics settings and a material that resolves. The material is
// asked for last, so it is not fetched when the settings are absent or the mode is 0.
bool DeferredReflectionsEnabled()
{
    const GraphicsSettings* settings = GetGraphicsSettingsPtr();
    return settings != nullptr && settings->GetBuiltinShaderSettings(kBuiltinShaderDeferredReflections).m_Mode != 0 &&
           GetDeferredReflectionsMaterial() != nullptr;
}

void RenderDeferredReflections(DeferredRenderLoop& loop, RenderTexture* cameraTarget, bool hdr,
                               RenderTexture*& reflections)
{
    // Cleared before any early return, so a null result tells the caller that no buffer was made;
    // CombineDeferredReflections accepts that null and draws nothing.
    reflections = nullptr;
    Material* material = GetDeferredReflectionsMaterial();
    GfxDevice* devicePointer = GetGfxDevice();
    ShaderPassContext* sharedPassContext = GetSharedPassContext();
    Camera* camera = loop.context->m_Camera;
    TemporaryRenderTexturePool* pool = GetTemporaryRenderTexturePool();
    if (material == nullptr || devicePointer == nullptr || sharedPassContext == nullptr || camera == nullptr)
        return;
    GfxDevice& device = *devicePointer;
    ShaderPassContext& passContext = *sharedPassContext;

    // 1.-2. The buffer.
    const int32_t format = GetReflectionsBufferFormat(hdr, GetGraphicsCaps());
    RenderTexture* buffer = pool != nullptr ? pool->Get(-1, -1, 0, format, 0, kRTReadWriteDefault, 0, 1) : nullptr;
    if (buffer != nullptr)
    {
        buffer->SetName("Deferred Reflections");
        buffer->SetFilterMode(kTexFilterNearest);
        // A texture that cannot be created goes back to the pool here, since the failure return
        // below leaves nobody else holding it.
        if (!buffer->Create())
        {
            pool->Release(buffer);
            buffer = nullptr;
        }
    }
    if (buffer == nullptr)
    {
        LogMessage(FormatString("Failed to create RenderTexture with format %d", static_cast<int>(format)).c_str(), 0,
                   __FILE__, __LINE__, kLogModeWarningWithLocation);
        return;
    }
    reflections = buffer;
    HoldLoopTexture(loop, kBuiltinRenderTextureReflections, buffer);
    RenderTargetSetup setup;
    setup.color[0] = buffer->GetColorSurface();
    setup.colorCount = 1;
    // The probe draws test against the scene's depth and stencil, so the buffer is paired with the
    // camera target's depth surface, or the back buffer's when there is no target.
    setup.depth = cameraTarget != nullptr ? cameraTarget->GetDepthSurface() : device.GetBackBufferDepthSurface();
    RenderTexture* textures[1] = {buffer};
    RenderTexture::SetActive(setup, textures, 1, 0);
    const float clear[4] = {0, 0, 0, 0};
    // Only colour is cleared. Clearing depth or stencil would destroy what the probe draws test
    // against.
    device.Clear(kGfxClearColor, clear, 1.0f, 0);
    device.SetInvertWinding(false);

    // 3.-6.
    RunDeferredCameraEvent(camera, kCameraEventBeforeReflections, loop.nodeQueue);
    const float nearPlane = camera->GetProjectionNear();
    const float farPlane = camera->GetProjectionFar();
    Vector3f axis = camera->GetCameraToWorldMatrix().GetAxisZ();
    const float axisLength = Magnitude(axis);
    // Normalized so that the distances measured along it are in world units even if the camera
    // matrix is scaled. A degenerate axis becomes zero instead of being divided by a tiny length.
    axis = axisLength > 1e-5f ? axis / axisLength : Vector3f(0, 0, 0);
    const Vector3f cameraPosition = camera->GetCameraToWorldMatrix().GetPosition();
    RasterStateDesc frontDesc;
    // Used when the camera may be inside a probe's box: front faces could be clipped by the near
    // plane, so the back faces are drawn, and they pass where they lie behind the scene surface.
    frontDesc.cullMode = kCullFront;
    DeviceRasterState* cullFront = device.CreateRasterState(frontDesc);
    DepthStateDesc greaterDesc;
    greaterDesc.depthWrite = 0;
    greaterDesc.depthFunc = kReflectionCompareGreater;
    DeviceDepthState* testGreater = device.CreateDepthState(greaterDesc);
    DepthStateDesc alwaysDesc;
    alwaysDesc.depthWrite = 0;
    alwaysDesc.depthFunc = kReflectionCompareAlways;
    DeviceDepthState* testAlways = device.CreateDepthState(alwaysDesc);
    DeviceStencilState* disabledStencil = device.CreateStencilState(StencilStateDesc());
    device.SetStencilState(disabledStencil, 0);
    Mesh* cube = LoadProbeCube();

    // 7. The default reflection over the whole screen.
    const DeferredLightingSource& lighting = GetDeferredLightingSource();
    Vector4f defaultDecode(1, 1, 0, 0);
    TextureID defaultTexture = lighting.GetDefaultReflection(defaultDecode);
    if (defaultTexture == TextureID())
        defaultTexture = GetBlackCubeTextureID();
    const float inf = std::numeric_limits<float>::infinity();
    // An infinite box contains every point, so the default reflection has no bounds. The w of the
    // probe position is the box projection switch, 0 for off, and the w of the last vector carries
    // the blend distance.
    SetReflectionValues(passContext, defaultTexture, defaultDecode, Vector4f(-inf, -inf, -inf, 1),
                        Vector4f(inf, inf, inf, 1), Vector4f(0, 0, 0, 0), Vector4f(0, 0, 0, 1));
    passContext.m_Properties.SetFloat(DeferredPropertyName("_LightAsQuad"), 0, 1.0f);
    // One and zero replace the target's contents, so the probes start from the default reflection
    // alone.
    SetReflectionBlend(*material, kReflectionBlendOne, kReflectionBlendZero);
    {
        // The scope ends before the probes are drawn, because their cubes need the camera's
        // matrices back.
        SavedDeviceMatrices saved(device);
        saved.LoadFullScreenOrtho(farPlane);
        const ShaderChannelBindings* channels = material->SetPass(0, passContext, 0);
        // Set after SetPass so that it takes the place of the pass's own depth state: the quad
        // sits just beyond the near plane and must cover pixels at any depth.
        device.SetDepthState(testAlways);
        DrawLightQuad(device, *camera, channels, Rectf(0, 0, 1, 1), nearPlane * 1.001f);
    }

    // 8.-9. The probes, smallest and most important last.
    dynamic_array<DeferredReflectionProbe> probes(kMemTempAlloc);
    lighting.GetReflectionProbes(probes);
    std::sort(probes.begin(), probes.end(), &CompareReflectionProbes);
    // A probe's alpha is its weight over what is already there: alpha 0.25 gives a quarter probe
    // and three quarters of the earlier result.
    SetReflectionBlend(*material, kReflectionBlendSrcAlpha, kReflectionBlendOneMinusSrcAlpha);
    BlendStateDesc opaqueDesc;
    DeviceBlendState* opaque = device.CreateBlendState(opaqueDesc);
    for (const DeferredReflectionProbe& probe : probes)
    {
        // Keeps the distance the shader reads above zero. The cube below grows by the unclamped
        // distance, so a distance of 0 sends 0.001 to the shader and leaves the box size
        // unchanged.
        const float blend = std::max(probe.blendDistance, kMinBlendDistance);
        const Vector3f& c = probe.boxCenter;
        const Vector3f& e = probe.boxExtents;
        SetReflectionValues(
            passContext, probe.texture, probe.hdrDecode, Vector4f(c.x - e.x, c.y - e.y, c.z - e.z, 1),
            Vector4f(c.x + e.x, c.y + e.y, c.z + e.z, 1),
            Vector4f(probe.position.x, probe.position.y, probe.position.z, probe.boxProjection ? 1.0f : 0.0f),
            Vector4f(0, 0, 0, blend));
        // Full edge lengths, widened by the blend distance on both sides so the fade zone is
        // covered too: extents (2,3,6) with distance 1 give (6,8,14).
        const Vector3f size = (e + Vector3f(probe.blendDistance, probe.blendDistance, probe.blendDistance)) * 2.0f;
        Matrix4x4f matrix;
        matrix.SetTranslate(c);
        matrix.Scale(size);

        // Made anew for each probe, so each way out of the iteration, including the continues,
        // restores the matrices a quad replaced.
        SavedDeviceMatrices saved(device);
        const float reach = Magnitude(e + Vector3f(probe.blendDistance, probe.blendDistance, probe.blendDistance));
        const float along = Dot(c - cameraPosition, axis);
        // The box is treated as a sphere around its centre, which errs towards touching a plane.
        // Extents (2,3,6) without blending reach 7; at 5 along the axis the span is -2 to 12, so
        // with planes at 0.3 and 1000 it reaches near but not far and is drawn by its back faces,
        // unmarked.
        const bool reachesNear = along - reach <= nearPlane * 1.001f;
        const bool reachesFar = along + reach >= farPlane * 0.999f;
        const bool asQuad = reachesNear && reachesFar;
        if (asQuad)
            saved.LoadFullScreenOrtho(farPlane);
        passContext.m_Properties.SetFloat(DeferredPropertyName("_LightAsQuad"), 0, asQuad ? 1.0f : 0.0f);
        const bool marked = !reachesNear && !reachesFar;
        if (marked)
        {
            if (cube == nullptr)
                continue;
            // First of two draws of the same cube: this one marks pixels in the stencil, the
            // second shades those marked. The mesh test comes before it, so no marks are left
            // without a draw to clear them.
            SetupStencilMarkingPass(device, passContext, 0, kDeferredStencilNonBackground);
            DrawMeshNowWithMatrix(LightVolumeChannelBindings(), *cube, matrix, -1, 0);
            device.SetBlendState(opaque);
        }
        // Has to follow the marking, which applies a material and states of its own.
        const ShaderChannelBindings* channels = material->SetPass(0, passContext, 0);
        if (asQuad)
        {
            DrawLightQuad(device, *camera, channels, Rectf(0, 0, 1, 1), nearPlane * 1.001f);
            continue;
        }
        if (cube == nullptr)
            continue;
        if (reachesNear)
        {
            // Overrides the states SetPass has just applied. A box that reaches only the far plane
            // keeps the pass's own culling and depth test.
            device.SetRasterState(cullFront);
            device.SetDepthState(testGreater);
        }
        StencilStateDesc stencil;
        const uint8_t op = marked ? kReflectionOpZero : kReflectionOpKeep;
        // Bit 7 must be set in either case, and a marked box needs bit 4 too: a pixel holding 0x80
        // passes the unmarked test but fails the marked one, which wants 0x90. The marked draw
        // zeroes bit 4 alone, through its write mask, so the next probe starts without this one's
        // marks and bit 7 survives.
        stencil.readMask = marked ? 0x90 : 0x80;
        stencil.writeMask = marked ? 0x10 : 0xFF;
        stencil.SetFrontFace(kReflectionCompareEqual, op, op, op);
        stencil.SetBackFace(kReflectionCompareEqual, op, op, op);
        device.SetStencilState(device.CreateStencilState(stencil), marked ? 0x90 : 0x80);
        // The matrix must match the marking draw's, or marked pixels would be missed and keep
        // their bit.
        DrawMeshNowWithMatrix(LightVolumeChannelBindings(), *cube, matrix, -1, 0);
    }

    // 10.
    device.SetStencilState(disabledStencil, 0);
    // Runs after stencil testing is switched off, so the probes' stencil test does not limit what
    // the event draws.
    RunDeferredCameraEvent(camera, kCameraEventAfterReflections, loop.nodeQueue);
}

void CombineDeferredReflections(DeferredRenderLoop& loop, RenderTexture* reflections, RenderTexture* lightBuffer,
                                bool hdr)
{
    Material* material = GetDeferredReflectionsMaterial();
    GfxDevice* device = GetGfxDevice();
    ShaderPassContext* passContext = GetSharedPassContext();
    Camera* camera = loop.context->m_Camera;
    if (material == nullptr || reflections == nullptr || device == nullptr || passContext == nullptr ||
        camera == nullptr)
        return;
    const Shader* shader = material->GetShader();
    const Shadeform::RuntimeShader* runtime = shader != nullptr ? shader->GetRuntimeShader() : nullptr;
    // The combine uses pass 1, so a shader with fewer than two passes in its first subshader is
    // skipped.
    if (runtime == nullptr || runtime->GetSubShaderCount() == 0 || runtime->GetSubShader(0).GetPassCount() < 2)
        return;
    // HDR light is summed. In LDR the source is multiplied by the destination, so 0.5 over 0.8
    // leaves 0.4.
    if (hdr)
        SetReflectionBlend(*material, kReflectionBlendOne, kReflectionBlendOne);
    else
        SetReflectionBlend(*material, kReflectionBlendDestColor, kReflectionBlendZero);
    passContext->m_Properties.SetTexture(DeferredPropertyName("_CameraReflectionsTexture"), reflections);
    passContext->m_Properties.SetFloat(DeferredPropertyName("_LightAsQuad"), 0, 1.0f);
    // The light buffer must be the target here, as the draw reads the reflections buffer as a
    // texture.
    RenderTexture::SetActive(lightBuffer, 0, -1);
    SavedDeviceMatrices saved(*device);
    saved.LoadFullScreenOrtho(camera->GetProjectionFar());
    const ShaderChannelBindings* channels = material->SetPass(1, *passContext, 0);
    DrawLightQuad(*device, *camera, channels, Rectf(0, 0, 1, 1), camera->GetProjectionNear() * 1.001f);
}
