/*
 * Colour remapping through one-row lookup textures, either supplied by the user or baked here from
 * a gradient or a curve. Baking samples the source at 256 even steps and keeps the result in a
 * texture that later bakes reuse. GradientRampDynamic bakes in Start and Reset, SmartSaturation
 * when its texture is first asked for, so rendering normally only binds a finished table. Editing
 * the gradient or curve in place does not alter a table that is already baked; BakeRamp or
 * BakeCurve has to run again.
 */
#include "Game/ImageEffects/RampEffects.h"

#include "Game/ImageEffects/EffectProperties.h"
#include "ScriptAPI/Core/NewObject.h"
#include "ScriptAPI/Math/Mathf.h"

namespace kvfx
{
namespace
{
constexpr int32_t kRampFormatRGB24 = 3;
constexpr int32_t kRampFormatAlpha8 = 1;
constexpr char kRampBlendTip[] = "Blending factor.";

// Creates a table of kRampWidth by 1 texels. NewObject only allocates here, so the constructor is
// called explicitly before the texture is used. Filtering, wrapping and hide flags are left to the
// caller.
Texture2D* NewTableTexture(int32_t format)
{
    auto* texture = kvapi::NewObject<Texture2D>();
    texture->ctor(kRampWidth, 1, static_cast<KavelEngine::TextureFormat>(format), false);
    return texture;
}
} // namespace

void GradientRamp::ctor()
{
    ColorEffectBase::ctor();
    RampImage = nullptr;
    Amount = 1.0f;
}
void GradientRamp::OnRenderImage_impl(RenderTexture* source, RenderTexture* destination)
{
    // Without a ramp there is nothing to look up, and an amount of 0 or less would blend nothing
    // in.
    if (RampImage == nullptr || Amount <= 0.0f)
    {
        CopyUnchanged(source, destination);
        return;
    }
    SetTexture(props::kRampTex, RampImage.object());
    SetFloat(props::kAmount, Amount);
    BlitWith(source, destination, -1);
}

void GradientRampDynamic::ctor()
{
    ColorEffectBase::ctor();
    RampGradient = nullptr;
    Amount = 1.0f;
    bakedRamp = nullptr;
}
// Bakes after the base class has started. A gradient that is assigned later needs its own call to
// BakeRamp.
void GradientRampDynamic::Start()
{
    ColorEffectBase::Start();
    if (RampGradient != nullptr)
        BakeRamp();
}
// Restores the neutral ramp, opaque black at 0 to opaque white at 1, and bakes it at once. The
// gradient must be stored before BakeRamp, which reads it from the field.
void GradientRampDynamic::Reset_impl()
{
    auto* gradient = kvapi::NewObject<KavelEngine::Gradient>();
    gradient->ctor();
    auto* colours = kvapi::NewArray<KavelEngine::GradientColorKey>(2);
    colours->data()[0].ctor(MakeColor(0, 0, 0, 1), 0.0f);
    colours->data()[1].ctor(MakeColor(1, 1, 1, 1), 1.0f);
    auto* alphas = kvapi::NewArray<KavelEngine::GradientAlphaKey>(2);
    alphas->data()[0].ctor(1.0f, 0.0f);
    alphas->data()[1].ctor(1.0f, 1.0f);
    gradient->set_colorKeys(colours);
    gradient->set_alphaKeys(alphas);
    RampGradient = gradient;
    BakeRamp();
}
// Needs RampGradient to be set; both callers here see to that. May be called repeatedly: the
// texture is created once and only its pixels are replaced.
void GradientRampDynamic::BakeRamp()
{
    if (bakedRamp == nullptr)
    {
        Texture2D* texture = NewTableTexture(kRampFormatRGB24);
        texture->set_filterMode(KavelEngine::FilterMode::Bilinear);
        // Clamping keeps a lookup at either end from blending with the opposite end, so black does
        // not pick up some of the white.
        texture->set_wrapMode(KavelEngine::TextureWrapMode::Clamp);
        texture->set_hideFlags(static_cast<KavelEngine::HideFlags>(kEffectHideFlags));
        bakedRamp = texture;
    }
    auto* pixels = kvapi::NewArray<Color>(kRampWidth);
    // Dividing by 255, one less than the width, makes the first and last entries hit the
    // gradient's ends exactly: entry 0 samples 0, entry 51 samples 0.2, entry 255 samples 1.
    for (int32_t i = 0; i < kRampWidth; ++i)
        pixels->data()[i] = srt::Checked(RampGradient)->Evaluate(static_cast<float>(i) / 255.0f);
    bakedRamp->SetPixels(pixels);
    bakedRamp->Apply();
}
void GradientRampDynamic::OnRenderImage_impl(RenderTexture* source, RenderTexture* destination)
{
    if (RampGradient == nullptr || Amount <= 0.0f)
    {
        CopyUnchanged(source, destination);
        return;
    }
    SetTexture(props::kRampTex, bakedRamp.object());
    SetFloat(props::kAmount, Amount);
    BlitWith(source, destination, -1);
}

void SmartSaturation::ctor()
{
    ColorEffectBase::ctor();
    Boost = 1.0f;
    SaturationCurve = nullptr;
    bakedCurve = nullptr;
}
// Bakes on demand, so the first frame creates the table and later frames return the same one.
Texture2D* SmartSaturation::get_CurveImage()
{
    if (bakedCurve == nullptr)
        BakeCurve();
    return bakedCurve.object();
}
void SmartSaturation::Reset_impl()
{
    auto* keys = kvapi::NewArray<KavelEngine::Keyframe>(2);
    // Two keys of value 0.5 with flat tangents make a constant curve, so each saturation level is
    // treated alike.
    keys->data()[0].ctor(0.0f, 0.5f, 0.0f, 0.0f);
    keys->data()[1].ctor(1.0f, 0.5f, 0.0f, 0.0f);
    auto* curve = kvapi::NewObject<KavelEngine::AnimationCurve>();
    curve->ctor_keys(keys);
    SaturationCurve = curve;
}
// The missing-curve check before the first frame.
void SmartSaturation::OnEnable()
{
    if (SaturationCurve == nullptr)
        Reset();
}
// The table may not exist yet if the effect is disabled before it has drawn a frame, hence the
// check.
void SmartSaturation::OnDisable()
{
    ColorEffectBase::OnDisable();
    if (bakedCurve != nullptr)
        KavelEngine::Object::DestroyImmediate(bakedCurve.object());
}
// Samples the curve into the table, creating the texture on the first call. SaturationCurve must
// be set; OnEnable supplies the default when it is missing.
void SmartSaturation::BakeCurve_impl()
{
    if (bakedCurve == nullptr)
    {
        Texture2D* texture = NewTableTexture(kRampFormatAlpha8);
        texture->set_name(srt::StringNew("Saturation Curve"));
        texture->set_wrapMode(KavelEngine::TextureWrapMode::Clamp);
        texture->set_anisoLevel(0);
        texture->set_filterMode(KavelEngine::FilterMode::Bilinear);
        texture->set_hideFlags(KavelEngine::HideFlags::DontSave);
        bakedCurve = texture;
    }
    // The texture's own pixel array has one entry per texel, 256 in all, and the loop overwrites
    // each of them.
    srt::Array<Color>* pixels = bakedCurve->GetPixels();
    for (int32_t i = 0; i < kRampWidth; ++i)
    {
        // A curve can overshoot between its keys, so samples are held to 0..1: 1.3 is stored as 1.
        // The value goes into all four channels, of which the Alpha8 format keeps the alpha.
        const float v =
            KavelEngine::Mathf::Clamp01(srt::Checked(SaturationCurve)->Evaluate(static_cast<float>(i) / 255.0f));
        (*pixels)[i] = MakeColor(v, v, v, v);
    }
    bakedCurve->SetPixels(pixels);
    bakedCurve->Apply();
}
// Draws on every frame, even at a Boost of 1, because the curve also shapes the result.
void SmartSaturation::OnRenderImage_impl(RenderTexture* source, RenderTexture* destination)
{
    SetTexture(props::kCurveTex, get_CurveImage());
    SetFloat(props::kBoost, Boost);
    BlitWith(source, destination, -1);
}

void GradientRamp::RegisterClass(srt::ClassBuilder<GradientRamp>& c)
{
    c.extends<ColorEffectBase>();
    AddEffectMenu(c, "Color Correction/Gradient Ramp", "gradient-ramp");
    Tip(c.field<&GradientRamp::RampImage>("RampImage"), "Texture used to remap the pixels luminosity.");
    Tip(Slider(c.field<&GradientRamp::Amount>("Amount"), 0, 1), kRampBlendTip);
    c.constructor<&GradientRamp::ctor>();
    c.virtual_method<&GradientRamp::OnRenderImage_impl>("OnRenderImage");
}

void GradientRampDynamic::RegisterClass(srt::ClassBuilder<GradientRampDynamic>& c)
{
    c.extends<ColorEffectBase>();
    AddEffectMenu(c, "Color Correction/Gradient Ramp (Dynamic)", "gradient-ramp-dynamic");
    Tip(c.field<&GradientRampDynamic::RampGradient>("RampGradient"), "Gradient used to remap the pixels luminosity.");
    Tip(Slider(c.field<&GradientRampDynamic::Amount>("Amount"), 0, 1), kRampBlendTip);
    // Kept out of serialization because it can be rebuilt from the gradient at any time;
    // bakedCurve below is treated the same way.
    c.field<&GradientRampDynamic::bakedRamp>("bakedRamp", srt::Private | srt::NotSerialized);
    c.constructor<&GradientRampDynamic::ctor>();
    c.method<&GradientRampDynamic::Start>("Start");
    c.virtual_method<&GradientRampDynamic::Reset_impl>("Reset");
    c.method<&GradientRampDynamic::BakeRamp>("BakeRamp");
    c.virtual_method<&GradientRampDynamic::OnRenderImage_impl>("OnRenderImage");
}

void SmartSaturation::RegisterClass(srt::ClassBuilder<SmartSaturation>& c)
{
    c.extends<ColorEffectBase>();
    AddEffectMenu(c, "Color Correction/Smart Saturation", "smart-saturation");
    Tip(Slider(c.field<&SmartSaturation::Boost>("Boost"), 0, 2), "Saturation boost. Default: 1 (no boost).");
    c.field<&SmartSaturation::SaturationCurve>("SaturationCurve");
    c.field<&SmartSaturation::bakedCurve>("bakedCurve", srt::Private | srt::NotSerialized);
    c.constructor<&SmartSaturation::ctor>();
    c.method<&SmartSaturation::get_CurveImage>("get_CurveImage");
    c.virtual_method<&SmartSaturation::Reset_impl>("Reset");
    c.method<&SmartSaturation::OnEnable>("OnEnable", srt::Private);
    c.method<&SmartSaturation::OnDisable>("OnDisable");
    // Registered as virtual, like Reset, so a derived script class can replace how the table is
    // filled.
    c.virtual_method<&SmartSaturation::BakeCurve_impl>("BakeCurve");
    c.virtual_method<&SmartSaturation::OnRenderImage_impl>("OnRenderImage");
}

void RegisterRampEffectTypes(srt::ImageBuilder& image)
{
    image.add<GradientRamp>("ColorEffects", "GradientRamp");
    image.add<GradientRampDynamic>("ColorEffects", "GradientRampDynamic");
    image.add<SmartSaturation>("ColorEffects", "SmartSaturation");
}
} // namespace kvfx
