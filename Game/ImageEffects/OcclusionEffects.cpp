/*
 * Darkens the camera image where nearby geometry blocks ambient light, in two independent effects.
 * Each renders an occlusion texture, possibly at reduced size, blurs it along one axis and then
 * the other, and finally blends it with the source into the destination. Temporary textures are
 * handed along this chain: every step draws into a new one and then releases the one it read, so a
 * single texture is left for the final blend and its release. The steps select shader passes by
 * fixed numbers, so the order of passes in each shader must match the code.
 */
#include "Game/ImageEffects/OcclusionEffects.h"

#include "Game/ImageEffects/CameraEffectProperties.h"
#include "ScriptAPI/Math/Matrix4x4.h"
#include "ScriptAPI/Platform/SystemInfo.h"
#include "ScriptAPI/Platform/Time.h"
#include "ScriptAPI/Rendering/Camera.h"
#include "ScriptAPI/Rendering/Graphics.h"

#include <algorithm>
#include <cmath>

namespace kvfx
{
namespace
{
using KavelEngine::Graphics;

constexpr char kRandomTex[] = "_RandomTexture";
constexpr char kFarCorner[] = "_FarCorner";
constexpr char kNoiseScale[] = "_NoiseScale";
constexpr char kOcclusionParams[] = "_Params";
constexpr char kBlurOffset[] = "_TexelOffsetScale";
constexpr char kOcclusionTex[] = "_OcclusionTexture";
constexpr char kProjInfo[] = "_ProjInfo";
constexpr char kInverseProjection[] = "_ProjectionInv";
constexpr char kRadius[] = "_Radius";
constexpr char kRadiusSquared[] = "_Radius2";
constexpr char kBlurFilterDistance[] = "_BlurFilterDistance";
constexpr char kAxis[] = "_Axis";
constexpr char kObscuranceTex[] = "_ObscuranceTexture";

} // namespace

// AmbientOcclusionEffect

void AmbientOcclusionEffect::ctor()
{
    KavelEngine::MonoBehaviour::ctor();
    radius = 0.4f;
    // Serves directly as the pass index of the sampling blit. Passes 3 and 4 blur and blend, which
    // leaves 0 to 2 for this setting.
    sampleLevel = 1;
    occlusionStrength = 1.5f;
    blurAmount = 2;
    resolutionDivisor = 2;
    occlusionFalloff = 1.0f;
    depthBias = 0.01f;
    occlusionShader = nullptr;
    occlusionMaterial = nullptr;
    rotationNoise = nullptr;
    supported = false;
}
Material* AmbientOcclusionEffect::MakeMaterial(Shader* shader)
{
    return NewEffectMaterial(shader, kEffectHideFlags);
}
void AmbientOcclusionEffect::DestroyMaterial(Material* material)
{
    DestroyEffectMaterial(material);
}
void AmbientOcclusionEffect::OnEnable()
{
    AddDepthTextureMode(GetComponent<KavelEngine::Camera>().object(), 2);
}
void AmbientOcclusionEffect::OnDisable()
{
    DestroyMaterial(occlusionMaterial.object());
}
// Decides once whether the effect can run. The material has to be built first, because its pass
// count is part of the test; if anything fails, the component switches itself off.
void AmbientOcclusionEffect::Start()
{
    if (KavelEngine::SystemInfo::get_supportsImageEffects() &&
        KavelEngine::SystemInfo::SupportsRenderTextureFormat(static_cast<KavelEngine::RenderTextureFormat>(1)))
    {
        PrepareMaterial();
        // OnRenderImage addresses passes 0 to 4, so a shader with any other number of passes is
        // refused.
        if (occlusionMaterial && occlusionMaterial->get_passCount() == 5)
        {
            supported = true;
            return;
        }
    }
    supported = false;
    set_enabled(false);
}
// Does nothing once the material exists, so it can be called on every frame. The rotation noise is
// bound only at creation: assigning another texture later has no effect on the existing material.
void AmbientOcclusionEffect::PrepareMaterial()
{
    if (occlusionMaterial == nullptr && occlusionShader && occlusionShader->get_isSupported())
    {
        occlusionMaterial = MakeMaterial(occlusionShader.object());
        SetMaterialTexture(occlusionMaterial.object(), kRandomTex, rotationNoise.object());
    }
}
void AmbientOcclusionEffect::OnRenderImage(RenderTexture* source, RenderTexture* destination)
{
    if (!supported || !occlusionShader || !occlusionShader->get_isSupported())
    {
        set_enabled(false);
        return;
    }
    PrepareMaterial();
    // The limits also protect the arithmetic below: a divisor of at least 1 and a falloff of at
    // least 0.2 rule out division by zero.
    resolutionDivisor = std::clamp(resolutionDivisor, 1, 6);
    radius = std::clamp(radius, 0.05f, 1.0f);
    depthBias = std::clamp(depthBias, 0.00001f, 0.5f);
    occlusionStrength = std::clamp(occlusionStrength, 0.5f, 4.0f);
    occlusionFalloff = std::clamp(occlusionFalloff, 0.2f, 2.0f);
    blurAmount = std::clamp(blurAmount, 0, 4);
    const int32_t w = source->get_width(), h = source->get_height();
    Material* material = occlusionMaterial.object();
    RenderTexture* occlusion = GetTemporaryTexture(w / resolutionDivisor, h / resolutionDivisor, 7);
    Ref<KavelEngine::Camera> camera = GetComponent<KavelEngine::Camera>();
    const float far = camera->get_farClipPlane();
    // Half the height of the far plane, with the field of view converted from degrees to radians.
    // At 60 degrees and a far distance of 100 it is tan(30 degrees) * 100, about 57.7; an aspect
    // of 16:9 then makes x about 102.6.
    const float y = std::tan(camera->get_fieldOfView() * 0.017453292f * 0.5f) * far;
    const float x = y * camera->get_aspect();
    SetMaterialVector(material, kFarCorner, MakeVector(x, y, far, 0.0f));
    // A size of 1 x 1 stands in when no noise texture is assigned, so the division still works.
    float noiseW = 1.0f, noiseH = 1.0f;
    if (rotationNoise)
    {
        noiseW = static_cast<float>(rotationNoise->get_width());
        noiseH = static_cast<float>(rotationNoise->get_height());
    }
    // Number of noise repeats over the occlusion texture: 960 pixels with a 64 pixel noise image
    // give 15.
    SetMaterialVector(material, kNoiseScale,
                      MakeVector(static_cast<float>(occlusion->get_width()) / noiseW,
                                 static_cast<float>(occlusion->get_height()) / noiseH, 0.0f, 0.0f));
    SetMaterialVector(material, kOcclusionParams,
                      MakeVector(radius, depthBias, 1.0f / occlusionFalloff, occlusionStrength));
    Graphics::Blit(blurAmount == 0 ? source : nullptr, occlusion, material, sampleLevel);
    if (blurAmount > 0)
    {
        // The blur runs at full source size even when the occlusion was sampled smaller, so this
        // step also enlarges it.
        RenderTexture* across = GetTemporaryTexture(w, h, 7);
        // One step in texture coordinates, across only: a blurAmount of 2 on a width of 1920 is 2
        // / 1920, or two pixels. The second blit uses the height in the same way.
        SetMaterialVector(material, kBlurOffset,
                          MakeVector(static_cast<float>(blurAmount) / static_cast<float>(w), 0.0f, 0.0f, 0.0f));
        SetMaterialTexture(material, kOcclusionTex, occlusion);
        Graphics::Blit(nullptr, across, material, 3);
        RenderTexture::ReleaseTemporary(occlusion);
        RenderTexture* down = GetTemporaryTexture(w, h, 7);
        SetMaterialVector(material, kBlurOffset,
                          MakeVector(0.0f, static_cast<float>(blurAmount) / static_cast<float>(h), 0.0f, 0.0f));
        SetMaterialTexture(material, kOcclusionTex, across);
        Graphics::Blit(source, down, material, 3);
        RenderTexture::ReleaseTemporary(across);
        // From here on the variable names the blurred texture, so the blend and the final release
        // work the same with or without blur.
        occlusion = down;
    }
    SetMaterialTexture(material, kOcclusionTex, occlusion);
    Graphics::Blit(source, destination, material, 4);
    RenderTexture::ReleaseTemporary(occlusion);
}

// AmbientObscuranceEffect

void AmbientObscuranceEffect::ctor()
{
    CameraEffectBase::ctor();
    intensity = 0.5f;
    radius = 0.2f;
    blurPasses = 1;
    blurStep = 1.25f;
    downsample = 0;
    rotationNoise = nullptr;
    obscuranceShader = nullptr;
    obscuranceMaterial = nullptr;
}
// Passes the current material along with the shader, so that an existing one can be considered
// before another is made; the outcome comes from FinishResourceCheck.
bool AmbientObscuranceEffect::ValidateResources_impl()
{
    CheckPlatformSupport(true);
    obscuranceMaterial = AcquireEffectMaterial(obscuranceShader.object(), obscuranceMaterial.object());
    return FinishResourceCheck();
}
void AmbientObscuranceEffect::OnDisable()
{
    DestroyEffectMaterial(obscuranceMaterial.object());
    // Clearing the reference makes the next ValidateResources start from null instead of the
    // destroyed material.
    obscuranceMaterial = nullptr;
}
void AmbientObscuranceEffect::OnRenderImage(RenderTexture* source, RenderTexture* destination)
{
    if (!ValidateResources())
    {
        CopyUnchanged(source, destination);
        return;
    }
    const int32_t w = source->get_width(), h = source->get_height();
    Material* material = obscuranceMaterial.object();
    const KavelEngine::Matrix4x4 p = GetComponent<KavelEngine::Camera>()->get_projectionMatrix();
    const auto screenW = static_cast<float>(KavelEngine::Screen::get_width());
    const auto screenH = static_cast<float>(KavelEngine::Screen::get_height());
    // Scale in x and y, offset in z and w, for turning a pixel position into a view direction.
    // With a width of 1920, item 0 equal to 1 and item 2 equal to 0, x is -2 / 1920 and z is 1, so
    // pixel * x + z runs from 1 at the left edge through 0 at the centre to -1 at 1920.
    SetMaterialVector(material, kProjInfo,
                      MakeVector(-2.0f / (screenW * p.get_Item(0)), -2.0f / (screenH * p.get_Item(5)),
                                 (1.0f - p.get_Item(2)) / p.get_Item(0), (1.0f + p.get_Item(6)) / p.get_Item(5)));
    material->SetMatrix(srt::StringNew(kInverseProjection), p.get_inverse());
    SetMaterialTexture(material, kRandomTex, rotationNoise.object());
    SetMaterialFloat(material, kRadius, radius);
    SetMaterialFloat(material, kRadiusSquared, radius * radius);
    SetMaterialFloat(material, camprops::kIntensity, intensity);
    SetMaterialFloat(material, kBlurFilterDistance, blurStep);
    // downsample is a shift count, not a divisor: 0 keeps the size and 1 turns 1920 x 1080 into
    // 960 x 540.
    RenderTexture* t = GetTemporaryTexture(ShiftRight(w, downsample), ShiftRight(h, downsample), 7);
    Graphics::Blit(source, t, material, 0);
    // Brings a reduced result back to full size through its own pass before any blur, so the loop
    // below always reads a full-size texture.
    if (downsample > 0)
    {
        RenderTexture* u = GetTemporaryTexture(w, h, 7);
        Graphics::Blit(t, u, material, 4);
        RenderTexture::ReleaseTemporary(t);
        t = u;
    }
    // Each round blurs across into u, then down into a new t, releasing each input once it has
    // been read. After every round t is the only live texture; with blurPasses at 0 it goes to the
    // blend unblurred.
    for (int32_t i = 0; i < blurPasses; ++i)
    {
        SetMaterialVector(material, kAxis, MakeVector(1.0f, 0.0f, 0.0f, 0.0f));
        RenderTexture* u = GetTemporaryTexture(w, h, 7);
        Graphics::Blit(t, u, material, 1);
        RenderTexture::ReleaseTemporary(t);
        SetMaterialVector(material, kAxis, MakeVector(0.0f, 1.0f, 0.0f, 0.0f));
        t = GetTemporaryTexture(w, h, 7);
        Graphics::Blit(u, t, material, 1);
        RenderTexture::ReleaseTemporary(u);
    }
    SetMaterialTexture(material, kObscuranceTex, t);
    Graphics::Blit(source, destination, material, 2);
    RenderTexture::ReleaseTemporary(t);
}

// Registration

void AmbientOcclusionEffect::RegisterClass(srt::ClassBuilder<AmbientOcclusionEffect>& c)
{
    using E = AmbientOcclusionEffect;
    c.extends<KavelEngine::MonoBehaviour>();
    RequireCamera(c);
    AddCameraEffectMenu(c, "Image Effects/Rendering/Screen Space Ambient Occlusion");
    // The slider ranges of this class equal the clamps in its OnRenderImage and should be changed
    // together with them. sampleLevel has neither.
    Slider(c.field<&E::radius>("radius"), 0.05f, 1.0f);
    c.field<&E::sampleLevel>("sampleLevel");
    Slider(c.field<&E::occlusionStrength>("occlusionStrength"), 0.5f, 4.0f);
    Slider(c.field<&E::blurAmount>("blurAmount"), 0, 4);
    Slider(c.field<&E::resolutionDivisor>("resolutionDivisor"), 1, 6);
    Slider(c.field<&E::occlusionFalloff>("occlusionFalloff"), 0.2f, 2.0f);
    Slider(c.field<&E::depthBias>("depthBias"), 0.00001f, 0.5f);
    c.field<&E::occlusionShader>("occlusionShader");
    c.field<&E::occlusionMaterial>("occlusionMaterial", srt::Private | srt::NotSerialized);
    c.field<&E::rotationNoise>("rotationNoise");
    // Start works this out anew on the running device, so a saved value would be of no use.
    c.field<&E::supported>("supported", srt::Private | srt::NotSerialized);
    c.constructor<&E::ctor>();
    c.method<&E::MakeMaterial>("MakeMaterial");
    c.method<&E::DestroyMaterial>("DestroyMaterial");
    c.method<&E::OnEnable>("OnEnable");
    c.method<&E::OnDisable>("OnDisable");
    c.method<&E::Start>("Start");
    c.method<&E::PrepareMaterial>("PrepareMaterial");
    // Occlusion darkens the lit opaque image, before any tone mapping.
    c.method<&E::OnRenderImage>("OnRenderImage").attribute<KavelEngine::ImageEffectOpaque>();
}

void AmbientObscuranceEffect::RegisterClass(srt::ClassBuilder<AmbientObscuranceEffect>& c)
{
    using E = AmbientObscuranceEffect;
    c.extends<CameraEffectBase>();
    RequireCamera(c);
    AddCameraEffectMenu(c, "Image Effects/Rendering/Screen Space Ambient Obscurance");
    // For this effect the ranges are stated here only; OnRenderImage uses the fields as they are.
    Slider(c.field<&E::intensity>("intensity"), 0.0f, 3.0f);
    Slider(c.field<&E::radius>("radius"), 0.1f, 3.0f);
    Slider(c.field<&E::blurPasses>("blurPasses"), 0, 3);
    Slider(c.field<&E::blurStep>("blurStep"), 0.0f, 5.0f);
    Slider(c.field<&E::downsample>("downsample"), 0, 1);
    c.field<&E::rotationNoise>("rotationNoise");
    c.field<&E::obscuranceShader>("obscuranceShader");
    c.field<&E::obscuranceMaterial>("obscuranceMaterial", srt::Private | srt::NotSerialized);
    c.constructor<&E::ctor>();
    c.virtual_method<&E::ValidateResources_impl>("ValidateResources");
    c.method<&E::OnDisable>("OnDisable");
    c.method<&E::OnRenderImage>("OnRenderImage").attribute<KavelEngine::ImageEffectOpaque>();
}

void RegisterOcclusionEffectTypes(srt::ImageBuilder& image)
{
    image.add<AmbientOcclusionEffect>("CameraEffects", "AmbientOcclusionEffect");
    image.add<AmbientObscuranceEffect>("CameraEffects", "AmbientObscuranceEffect");
}
} // namespace kvfx
