/*
 * Implements four camera effects that blur, darken or colour-shift the rendered frame, plus their
 * registration with the script runtime. BlurEffect checks support once in Start and shares a
 * static material. The other three derive from CameraEffectBase and run ValidateResources at the
 * top of OnRenderImage, copying the frame unchanged when it fails. Intermediate images are
 * temporary render textures, which each method releases after the last blit that reads them.
 */
#include "Game/ImageEffects/LensEffects.h"

#include "Game/ImageEffects/CameraEffectProperties.h"
#include "ScriptAPI/Platform/SystemInfo.h"
#include "ScriptAPI/Rendering/Graphics.h"

#include <algorithm>

namespace kvfx
{
namespace
{
using KavelEngine::Graphics;
using KavelEngine::Vector2;

constexpr char kVignetteBlur[] = "_Blur";
constexpr char kVignetteTex[] = "_VignetteTex";
constexpr char kChromatic[] = "_ChromaticAberration";
constexpr char kAxial[] = "_AxialAberration";
constexpr char kBlurDistance[] = "_BlurDistance";
constexpr char kLuminance[] = "_Luminance";
constexpr char kBlurSize[] = "_BlurSize";
constexpr char kBlurArea[] = "_BlurArea";
constexpr char kTiltBlurred[] = "_Blurred";

// A NaN counts as zero.
bool IsNonZero(float value)
{
    return value < 0.0f || value > 0.0f;
}
// Samples at the four corners of a square around each pixel, offset away on both axes. An offset
// of 1 gives (-1,-1), (-1,1), (1,1) and (1,-1), so a larger offset widens the blur without adding
// samples.
void MultiTap(Material* material, RenderTexture* source, RenderTexture* destination, float offset)
{
    auto* taps = srt::Array<Vector2>::New(4);
    (*taps)[0] = MakeVector2(-offset, -offset);
    (*taps)[1] = MakeVector2(-offset, offset);
    (*taps)[2] = MakeVector2(offset, offset);
    (*taps)[3] = MakeVector2(offset, -offset);
    Graphics::BlitMultiTap(source, destination, material, taps);
}
} // namespace

// BlurEffect

void BlurEffect::ctor()
{
    // Script constructors are ordinary methods here, so the base one has to be called by hand,
    // before the fields get their defaults.
    KavelEngine::MonoBehaviour::ctor();
    iterations = 3;
    spreadFactor = 0.6f;
    blurShader = nullptr;
}
// Built on first use from the shader of whichever instance asks first. Later callers get that same
// material, whatever their own blurShader holds.
Material* BlurEffect::get_material()
{
    if (s_SharedMaterial == nullptr)
        s_SharedMaterial = NewEffectMaterial(blurShader.object(), kCameraEffectHideFlags);
    return s_SharedMaterial.object();
}
void BlurEffect::Start()
{
    if (!KavelEngine::SystemInfo::get_supportsImageEffects())
    {
        set_enabled(false);
        return;
    }
    // The shader test must come first: it short-circuits, so get_material is not asked to build a
    // material from a missing shader.
    if (!blurShader || !get_material()->get_shader()->get_isSupported())
        set_enabled(false);
}
void BlurEffect::OnDisable()
{
    if (s_SharedMaterial)
        KavelEngine::Object::DestroyImmediate(s_SharedMaterial.object());
}
// The spread grows with each iteration. With the default spreadFactor of 0.6, iterations 0, 1 and
// 2 sample at offsets 0.5, 1.1 and 1.7.
void BlurEffect::FourTapCone(RenderTexture* source, RenderTexture* destination, int32_t iteration)
{
    MultiTap(get_material(), source, destination, 0.5f + static_cast<float>(iteration) * spreadFactor);
}
void BlurEffect::DownSample4x(RenderTexture* source, RenderTexture* destination)
{
    MultiTap(get_material(), source, destination, 1.0f);
}
// Shrinks the frame to a quarter of its width and height, then blurs it back and forth between
// temporaries. With iterations at 0 the loop is skipped and the result is just the shrunken frame.
void BlurEffect::OnRenderImage(RenderTexture* source, RenderTexture* destination)
{
    const int32_t w = source->get_width() / 4;
    const int32_t h = source->get_height() / 4;
    RenderTexture* r = GetTemporaryTexture(w, h, 7);
    DownSample4x(source, r);
    for (int32_t i = 0; i < iterations; ++i)
    {
        RenderTexture* t = GetTemporaryTexture(w, h, 7);
        FourTapCone(r, t, i);
        // The old texture has been read by now, so it can go back before r takes over the new one.
        // At most two temporaries are held at a time, and exactly one is left after the loop.
        RenderTexture::ReleaseTemporary(r);
        r = t;
    }
    CopyUnchanged(r, destination);
    RenderTexture::ReleaseTemporary(r);
}

// OptimizedBlurEffect

void OptimizedBlurEffect::ctor()
{
    CameraEffectBase::ctor();
    downsample = 1;
    blurWidth = 3.0f;
    blurPasses = 2;
    blurVariant = 0;
    blurShader = nullptr;
    blurMaterial = nullptr;
}
// Registered as the override of ValidateResources, which OnRenderImage calls on each frame. The
// platform check comes first, then the material is acquired, and FinishResourceCheck gives the
// verdict. The current material is passed in along with the shader, and the field keeps whatever
// comes back.
bool OptimizedBlurEffect::ValidateResources_impl()
{
    CheckPlatformSupport(false);
    blurMaterial = AcquireEffectMaterial(blurShader.object(), blurMaterial.object());
    return FinishResourceCheck();
}
void OptimizedBlurEffect::OnDisable()
{
    DestroyEffectMaterial(blurMaterial.object());
}
void OptimizedBlurEffect::OnRenderImage(RenderTexture* source, RenderTexture* destination)
{
    if (!ValidateResources())
    {
        CopyUnchanged(source, destination);
        return;
    }
    Material* blur = blurMaterial.object();
    // The script language's shift: the count modulo 32.
    const float widthMod = 1.0f / static_cast<float>(1 << (downsample & 31));
    // The width is divided by the same power of two as the image, so the blur covers a similar
    // part of the frame at each downsample level. With blurWidth 3 and downsample 1 the factor is
    // 0.5 and the parameter is (1.5, -1.5).
    SetMaterialVector(blur, camprops::kParameter, MakeVector(blurWidth * widthMod, -blurWidth * widthMod, 0.0f, 0.0f));
    source->set_filterMode(KavelEngine::FilterMode::Bilinear);
    RenderTexture* r = GetBilinearTemporary(ShiftRight(source->get_width(), downsample),
                                            ShiftRight(source->get_height(), downsample),
                                            static_cast<int32_t>(source->get_format()));
    // Pass 0 does the shrinking. The separable passes start at 1 for variant 0 and at 3 for any
    // other variant.
    Graphics::Blit(source, r, blur, 0);
    // The texture passed in is handed over: r is replaced by the returned one, and only that one
    // is released below.
    r = RunSeparableIterations(
        blur, r, blurPasses, blurVariant == 0 ? 1 : 3,
        [](const void* self, int32_t i)
        {
            // The callback captures nothing and gets the component through the untyped self
            // pointer, so the last argument must stay an OptimizedBlurEffect. The offset widens by
            // one per iteration: 1.5 then 2.5 for blurWidth 3, downsample 1 and two passes.
            const auto& e = *static_cast<const OptimizedBlurEffect*>(self);
            const float offset = e.blurWidth / static_cast<float>(1 << (e.downsample & 31)) + static_cast<float>(i);
            return MakeVector(offset, -offset, 0.0f, 0.0f);
        },
        this);
    CopyUnchanged(r, destination);
    RenderTexture::ReleaseTemporary(r);
}

// VignetteAndAberrationEffect

void VignetteAndAberrationEffect::ctor()
{
    CameraEffectBase::ctor();
    aberrationMode = 0;
    intensity = 0.036f;
    lateralShift = 0.2f;
    axialShift = 0.5f;
    vignetteBlur = 0.0f;
    spreadFactor = 0.75f;
    lumaDependence = 0.25f;
    edgeBlurDistance = 2.5f;
    vignetteShader = nullptr;
    vignetteMaterial = nullptr;
    blurShader = nullptr;
    blurMaterial = nullptr;
    aberrationShader = nullptr;
    aberrationMaterial = nullptr;
}
bool VignetteAndAberrationEffect::ValidateResources_impl()
{
    CheckPlatformSupport(false);
    vignetteMaterial = AcquireEffectMaterial(vignetteShader.object(), vignetteMaterial.object());
    blurMaterial = AcquireEffectMaterial(blurShader.object(), blurMaterial.object());
    aberrationMaterial = AcquireEffectMaterial(aberrationShader.object(), aberrationMaterial.object());
    return FinishResourceCheck();
}
// Works in up to two stages. The optional prepass draws the vignette, with blurred borders if
// asked for, into c; the aberration pass then reads c, or the source directly when both vignette
// settings are zero, and writes the destination.
void VignetteAndAberrationEffect::OnRenderImage(RenderTexture* source, RenderTexture* destination)
{
    if (!ValidateResources())
    {
        CopyUnchanged(source, destination);
        return;
    }
    const int32_t w = source->get_width();
    const int32_t h = source->get_height();
    const int32_t format = static_cast<int32_t>(source->get_format());
    Material* aberration = aberrationMaterial.object();
    const bool prepass = IsNonZero(vignetteBlur) || IsNonZero(intensity);
    RenderTexture* c = nullptr;
    // Stays null unless vignetteBlur is non-zero, which is why the release at the end is
    // conditional.
    RenderTexture* half = nullptr;
    if (prepass)
    {
        const float aspect = static_cast<float>(w) / static_cast<float>(h);
        c = GetTemporaryTexture(w, h, format);
        if (IsNonZero(vignetteBlur))
        {
            Material* blur = blurMaterial.object();
            half = GetTemporaryTexture(w / 2, h / 2, format);
            // Pass 0 of the aberration material serves here as the shrinking pass; the aberration
            // itself uses pass 1 or 2 further down.
            Graphics::Blit(source, half, aberration, 0);
            // Each round blurs vertically from half into t, then horizontally into a fresh half.
            // The offsets are set again before each blit because both directions share one
            // material.
            for (int32_t i = 0; i < 2; ++i)
            {
                SetMaterialVector(blur, camprops::kOffsetsB, MakeVector(0.0f, spreadFactor * kSpreadStep, 0.0f, 0.0f));
                RenderTexture* t = GetTemporaryTexture(w / 2, h / 2, format);
                Graphics::Blit(half, t, blur);
                RenderTexture::ReleaseTemporary(half);
                // Dividing by the aspect ratio shrinks the horizontal offset on wide images. At
                // 1920 by 1080 the ratio is about 1.78, so the offset is 9/16 of the vertical one.
                SetMaterialVector(blur, camprops::kOffsetsB,
                                  MakeVector(spreadFactor * kSpreadStep / aspect, 0.0f, 0.0f, 0.0f));
                half = GetTemporaryTexture(w / 2, h / 2, format);
                Graphics::Blit(t, half, blur);
                RenderTexture::ReleaseTemporary(t);
            }
        }
        Material* vignette = vignetteMaterial.object();
        // Turns a setting between 0 and 1 into a strength that starts at 0 and climbs ever faster
        // towards 1: 0.036 gives about 0.037, 0.5 gives 1 and 0.9 gives 9. The blur setting below
        // follows the same curve.
        SetMaterialFloat(vignette, camprops::kIntensity, 1.0f / (1.0f - intensity) - 1.0f);
        SetMaterialFloat(vignette, kVignetteBlur, 1.0f / (1.0f - vignetteBlur) - 1.0f);
        SetMaterialTexture(vignette, kVignetteTex, half);
        Graphics::Blit(source, c, vignette, 0);
    }
    SetMaterialFloat(aberration, kChromatic, lateralShift);
    SetMaterialFloat(aberration, kAxial, axialShift);
    SetMaterialVector(aberration, kBlurDistance, MakeVector(-edgeBlurDistance, edgeBlurDistance, 0.0f, 0.0f));
    // Dependence is sent as its reciprocal, so the default 0.25 becomes 4. The lower bound keeps
    // zero and negative settings from dividing by zero or flipping the sign.
    SetMaterialFloat(aberration, kLuminance, 1.0f / std::max(kMathEpsilon, lumaDependence));
    RenderTexture* input = prepass ? c : source;
    // Clamping makes samples shifted past the border repeat the edge pixel instead of wrapping to
    // the opposite side. Without a prepass this changes the source texture's own wrap mode.
    input->set_wrapMode(KavelEngine::TextureWrapMode::Clamp);
    Graphics::Blit(input, destination, aberration, aberrationMode == 1 ? 2 : 1);
    // Both temporaries are held until here because the final blit reads c, and c was drawn with
    // half bound to the vignette material.
    if (c != nullptr)
        RenderTexture::ReleaseTemporary(c);
    if (half != nullptr)
        RenderTexture::ReleaseTemporary(half);
}

// TiltShiftEffect

void TiltShiftEffect::ctor()
{
    CameraEffectBase::ctor();
    shiftMode = 0;
    shiftQuality = 1;
    focusBand = 1.0f;
    blurSizeLimit = 5.0f;
    downsample = 0;
    tiltShader = nullptr;
    tiltMaterial = nullptr;
}
bool TiltShiftEffect::ValidateResources_impl()
{
    // This effect passes true to the platform check, unlike the other two derived effects here,
    // which pass false.
    CheckPlatformSupport(true);
    tiltMaterial = AcquireEffectMaterial(tiltShader.object(), tiltMaterial.object());
    return FinishResourceCheck();
}
// Blurs straight into the destination at full size. With downsample above 0 it blurs into a
// smaller temporary instead, then a second blit combines that with the sharp source.
void TiltShiftEffect::OnRenderImage(RenderTexture* source, RenderTexture* destination)
{
    if (!ValidateResources())
    {
        CopyUnchanged(source, destination);
        return;
    }
    Material* tilt = tiltMaterial.object();
    // The comparison is written so that negative values and NaN both end up as 0.
    SetMaterialFloat(tilt, kBlurSize, blurSizeLimit > 0.0f ? blurSizeLimit : 0.0f);
    SetMaterialFloat(tilt, kBlurArea, focusBand);
    source->set_filterMode(KavelEngine::FilterMode::Bilinear);
    RenderTexture* target = destination;
    if (downsample > 0)
    {
        target = GetTemporaryTexture(ShiftRight(source->get_width(), downsample),
                                     ShiftRight(source->get_height(), downsample),
                                     static_cast<int32_t>(source->get_format()));
        target->set_filterMode(KavelEngine::FilterMode::Bilinear);
    }
    // Passes come in pairs per quality level, the odd one for a non-zero shiftMode. Quality 1 uses
    // pass 2 or 3, and qualities 0 to 2 take up passes 0 to 5, leaving pass 6 for the combining
    // blit below.
    Graphics::Blit(source, target, tilt, 2 * shiftQuality + (shiftMode != 0 ? 1 : 0));
    if (downsample > 0)
    {
        SetMaterialTexture(tilt, kTiltBlurred, target);
        Graphics::Blit(source, destination, tilt, 6);
    }
    // The destination belongs to the caller, so only a temporary taken above is released.
    if (target != destination)
        RenderTexture::ReleaseTemporary(target);
}

// Registration

void BlurEffect::RegisterClass(srt::ClassBuilder<BlurEffect>& c)
{
    c.extends<KavelEngine::MonoBehaviour>();
    AddCameraEffectMenu(c, "Image Effects/Blur/Blur");
    Slider(c.field<&BlurEffect::iterations>("iterations"), 0, 10);
    Slider(c.field<&BlurEffect::spreadFactor>("spreadFactor"), 0.0f, 1.0f);
    c.field<&BlurEffect::blurShader>("blurShader");
    c.static_field<&BlurEffect::s_SharedMaterial>("m_Material", srt::Private);
    c.constructor<&BlurEffect::ctor>();
    c.method<&BlurEffect::get_material>("get_material", srt::Private);
    c.method<&BlurEffect::Start>("Start");
    c.method<&BlurEffect::OnDisable>("OnDisable");
    c.method<&BlurEffect::FourTapCone>("FourTapCone");
    c.method<&BlurEffect::DownSample4x>("DownSample4x");
    c.method<&BlurEffect::OnRenderImage>("OnRenderImage");
}

void OptimizedBlurEffect::RegisterClass(srt::ClassBuilder<OptimizedBlurEffect>& c)
{
    c.extends<CameraEffectBase>();
    RequireCamera(c);
    AddCameraEffectMenu(c, "Image Effects/Blur/Blur (Optimized)");
    Slider(c.field<&OptimizedBlurEffect::downsample>("downsample"), 0, 2);
    Slider(c.field<&OptimizedBlurEffect::blurWidth>("blurWidth"), 0.0f, 10.0f);
    Slider(c.field<&OptimizedBlurEffect::blurPasses>("blurPasses"), 1, 4);
    c.field<&OptimizedBlurEffect::blurVariant>("blurVariant");
    c.field<&OptimizedBlurEffect::blurShader>("blurShader");
    // Left out of serialization because ValidateResources fills it in again at run time; the same
    // holds for the materials of the two effects below.
    c.field<&OptimizedBlurEffect::blurMaterial>("blurMaterial", srt::Private | srt::NotSerialized);
    c.constructor<&OptimizedBlurEffect::ctor>();
    // Registered under the base method's name, without the _impl suffix, so that ValidateResources
    // called on this class reaches this body.
    c.virtual_method<&OptimizedBlurEffect::ValidateResources_impl>("ValidateResources");
    c.method<&OptimizedBlurEffect::OnDisable>("OnDisable");
    c.method<&OptimizedBlurEffect::OnRenderImage>("OnRenderImage");
}

void VignetteAndAberrationEffect::RegisterClass(srt::ClassBuilder<VignetteAndAberrationEffect>& c)
{
    using E = VignetteAndAberrationEffect;
    c.extends<CameraEffectBase>();
    RequireCamera(c);
    AddCameraEffectMenu(c, "Image Effects/Camera/Vignette and Chromatic Aberration");
    c.field<&E::aberrationMode>("aberrationMode");
    c.field<&E::intensity>("intensity");
    c.field<&E::lateralShift>("lateralShift");
    c.field<&E::axialShift>("axialShift");
    c.field<&E::vignetteBlur>("vignetteBlur");
    c.field<&E::spreadFactor>("spreadFactor");
    c.field<&E::lumaDependence>("lumaDependence");
    c.field<&E::edgeBlurDistance>("edgeBlurDistance");
    c.field<&E::vignetteShader>("vignetteShader");
    c.field<&E::vignetteMaterial>("vignetteMaterial", srt::Private | srt::NotSerialized);
    c.field<&E::blurShader>("blurShader");
    c.field<&E::blurMaterial>("blurMaterial", srt::Private | srt::NotSerialized);
    c.field<&E::aberrationShader>("aberrationShader");
    c.field<&E::aberrationMaterial>("aberrationMaterial", srt::Private | srt::NotSerialized);
    c.constructor<&E::ctor>();
    c.virtual_method<&E::ValidateResources_impl>("ValidateResources");
    c.method<&E::OnRenderImage>("OnRenderImage");
}

void TiltShiftEffect::RegisterClass(srt::ClassBuilder<TiltShiftEffect>& c)
{
    c.extends<CameraEffectBase>();
    RequireCamera(c);
    AddCameraEffectMenu(c, "Image Effects/Camera/Tilt Shift (Lens Blur)");
    c.field<&TiltShiftEffect::shiftMode>("shiftMode");
    c.field<&TiltShiftEffect::shiftQuality>("shiftQuality");
    Slider(c.field<&TiltShiftEffect::focusBand>("focusBand"), 0.0f, 15.0f);
    Slider(c.field<&TiltShiftEffect::blurSizeLimit>("blurSizeLimit"), 0.0f, 25.0f);
    // Allows only full or half size in the editor, since the setting is a shift count: 1 turns
    // 1920 by 1080 into 960 by 540.
    Slider(c.field<&TiltShiftEffect::downsample>("downsample"), 0, 1);
    c.field<&TiltShiftEffect::tiltShader>("tiltShader");
    c.field<&TiltShiftEffect::tiltMaterial>("tiltMaterial", srt::Private | srt::NotSerialized);
    c.constructor<&TiltShiftEffect::ctor>();
    c.virtual_method<&TiltShiftEffect::ValidateResources_impl>("ValidateResources");
    c.method<&TiltShiftEffect::OnRenderImage>("OnRenderImage");
}

void RegisterLensEffectTypes(srt::ImageBuilder& image)
{
    image.add<BlurEffect>("CameraEffects", "BlurEffect");
    image.add<OptimizedBlurEffect>("CameraEffects", "OptimizedBlurEffect");
    image.add<VignetteAndAberrationEffect>("CameraEffects", "VignetteAndAberrationEffect");
    image.add<TiltShiftEffect>("CameraEffects", "TiltShiftEffect");
}
} // namespace kvfx
