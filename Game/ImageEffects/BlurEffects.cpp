/*
 * Implements six full-screen blurs and registers them with their inspector ranges and tips. The
 * two Gaussian ones share a frame: RunSeparableBlur chooses between a copy, a direct blur and a
 * blend, then calls back into the effect's BlurOnePass or BlurSeveralPasses, which pick the
 * working size and run the horizontal and vertical blits. The other four pack their settings into
 * shader vectors and finish in one blit. Temporaries are acquired and released within the same
 * call, so no render texture is kept between frames.
 */
#include "Game/ImageEffects/BlurEffects.h"

#include "Game/ImageEffects/EffectProperties.h"
#include "ScriptAPI/Rendering/Camera.h"
#include "ScriptAPI/Rendering/Graphics.h"
#include "ScriptAPI/Math/Mathf.h"

namespace kvfx
{
namespace
{
using KavelEngine::Mathf;

// One horizontal and one vertical pass 0 through a temporary of w x h in the
// source's format.
void SeparableBlurOnce(ColorEffectBase& effect, RenderTexture* source, RenderTexture* destination, int32_t w,
                       int32_t h)
{
    // Both axes use the size of this temporary for their step, even when source and destination
    // are larger. The size must be at least 1 x 1, since w and h are divisors below.
    RenderTexture* temporary = GetTemporaryTexture(w, h, static_cast<int32_t>(source->get_format()));
    // The vector is one texel along x: for w = 960 it is 1/960, about 0.00104. Both blits use the
    // same shader pass, so this vector alone makes the first horizontal and the second vertical,
    // and it has to be set before its blit.
    effect.SetVector(props::kDirection, MakeVector(1.0f / static_cast<float>(w), 0.0f, 0.0f, 0.0f));
    effect.BlitWith(source, temporary, 0);
    effect.SetVector(props::kDirection, MakeVector(0.0f, 1.0f / static_cast<float>(h), 0.0f, 0.0f));
    effect.BlitWith(temporary, destination, 0);
    RenderTexture::ReleaseTemporary(temporary);
}

// Iterations over the same two temporaries, then a plain copy of the last.
void SeparableBlurSeveral(ColorEffectBase& effect, int32_t passCount, RenderTexture* source,
                          RenderTexture* destination, int32_t w, int32_t h)
{
    // The steps depend only on the working size, so they are computed once and switched inside the
    // loop.
    const Vector4 horizontal = MakeVector(1.0f / static_cast<float>(w), 0.0f, 0.0f, 0.0f);
    const Vector4 vertical = MakeVector(0.0f, 1.0f / static_cast<float>(h), 0.0f, 0.0f);
    const int32_t format = static_cast<int32_t>(source->get_format());
    // Two temporaries are needed because a blit can't read the texture it is writing. The
    // horizontal result goes to a, the vertical one to b.
    RenderTexture* a = GetTemporaryTexture(w, h, format);
    RenderTexture* b = GetTemporaryTexture(w, h, format);
    // The first round reads the full source and so also does the downscaling; later rounds read b.
    // With passCount 3 the chain is source, a, b, a, b, a, b.
    RenderTexture* input = source;
    for (int32_t i = 1; i <= passCount; ++i)
    {
        effect.SetVector(props::kDirection, horizontal);
        effect.BlitWith(input, a, 0);
        effect.SetVector(props::kDirection, vertical);
        effect.BlitWith(a, b, 0);
        // Feeding b back in makes the blur build up. Leaving input at source would repeat the
        // first round with the same result.
        input = b;
    }
    // The last round ends in b at the working size, so this copy also scales the image up to the
    // destination. It relies on at least one round having written b; RunSeparableBlur returns
    // early for a PassCount of 0.
    CopyUnchanged(b, destination);
    RenderTexture::ReleaseTemporary(a);
    RenderTexture::ReleaseTemporary(b);
}

// The frame of both separable blurs: a copy when there is nothing to do, the
// blur routine straight into the destination at full amount, else into a
// full-size temporary blended over the source by pass 1.
template <class E> void RunSeparableBlur(E& effect, RenderTexture* source, RenderTexture* destination)
{
    // Either value alone means that the blur would not show, so no temporary is taken and no blur
    // pass runs. The destination still has to be written, hence the copy.
    if (effect.PassCount == 0 || effect.Amount == 0.0f)
    {
        CopyUnchanged(source, destination);
        return;
    }
    const bool onePass = effect.PassCount == 1;
    // Below full amount the source is needed again after the blur, so the blurred image can't go
    // straight to the destination. At 1 or above the extra texture and the blend are saved.
    if (effect.Amount < 1.0f)
    {
        // Uses the fixed format 7, while the temporaries inside the blur routines take the
        // source's format. It is full size whatever the working size, so it lines up with the
        // source in the blend.
        RenderTexture* blurred = GetTemporaryTexture(source->get_width(), source->get_height(), 7);
        // Calls go to the virtual names and not to the _impl methods, so the choice of blur
        // routine stays with the effect.
        if (onePass)
            effect.BlurOnePass(source, blurred);
        else
            effect.BlurSeveralPasses(source, blurred);
        // The blurred image is bound as a second texture because the blit below already supplies
        // the source. The temporary may be released only after that blit has read it.
        effect.SetTexture(props::kBlurredTex, blurred);
        effect.SetFloat(props::kAmount, effect.Amount);
        effect.BlitWith(source, destination, 1);
        RenderTexture::ReleaseTemporary(blurred);
    }
    else if (onePass)
        effect.BlurOnePass(source, destination);
    else
        effect.BlurSeveralPasses(source, destination);
}

// The preset's sample count, or the Samples field for the custom member.
template <class Q> float SampleCountOf(Q quality, int32_t samples)
{
    // With SampleQuality, Normal gives 8 whatever samples holds, while Custom with samples = 10
    // gives 10. The numeric value of Custom is a marker and is never used as a count. The result
    // is a float because callers divide by it and store it in a vector.
    return static_cast<float>(quality == Q::Custom ? samples : static_cast<int32_t>(quality));
}
} // namespace

// With these defaults the blur runs once at full size and goes straight to the destination,
// without the blend.
void GaussianBlur::ctor()
{
    ColorEffectBase::ctor();
    PassCount = 1;
    SizeDivisor = 1.0f;
    Amount = 1.0f;
}
void GaussianBlur::OnRenderImage_impl(RenderTexture* source, RenderTexture* destination)
{
    RunSeparableBlur(*this, source, destination);
}
void GaussianBlur::BlurOnePass_impl(RenderTexture* source, RenderTexture* destination)
{
    // The size is rounded down: a width of 1366 with a divisor of 4 gives 341.5 and so 341. The
    // divisor must not exceed the smaller side, or that side becomes 0 and the texel step divides
    // by zero.
    SeparableBlurOnce(*this, source, destination,
                      Mathf::FloorToInt(static_cast<float>(source->get_width()) / SizeDivisor),
                      Mathf::FloorToInt(static_cast<float>(source->get_height()) / SizeDivisor));
}
void GaussianBlur::BlurSeveralPasses_impl(RenderTexture* source, RenderTexture* destination)
{
    // Same working size as the single pass, so going from one pass to two changes the amount of
    // blur and not the resolution.
    SeparableBlurSeveral(*this, PassCount, source, destination,
                         Mathf::FloorToInt(static_cast<float>(source->get_width()) / SizeDivisor),
                         Mathf::FloorToInt(static_cast<float>(source->get_height()) / SizeDivisor));
}

void BilateralGaussianBlur::ctor()
{
    ColorEffectBase::ctor();
    PassCount = 1;
    Threshold = 0.05f;
    Amount = 1.0f;
}
void BilateralGaussianBlur::Start()
{
    // The base's Start is called by hand because this Start hides it.
    ColorEffectBase::Start();
    Ref<KavelEngine::Camera> camera = GetComponent<KavelEngine::Camera>();
    const auto mode = static_cast<int32_t>(camera->get_depthTextureMode());
    // Bit 1 asks the camera for its depth texture. It is combined with the existing mode so that
    // requests made by other effects on the same camera survive; assigning 1 alone would drop
    // them.
    camera->set_depthTextureMode(static_cast<KavelEngine::DepthTextureMode>(mode | 1));
}
// The threshold is divided by 10000 to bring the slider's range down to the scale the shader
// receives: the default 0.05 becomes 0.000005. It is set before RunSeparableBlur because both blur
// routines rely on it and neither sets it.
void BilateralGaussianBlur::OnRenderImage_impl(RenderTexture* source, RenderTexture* destination)
{
    // Written on every frame, neutral ones included.
    SetFloat(props::kThreshold, Threshold / 10000.0f);
    RunSeparableBlur(*this, source, destination);
}
void BilateralGaussianBlur::BlurOnePass_impl(RenderTexture* source, RenderTexture* destination)
{
    // Works at the source's own size; this effect has no divisor.
    SeparableBlurOnce(*this, source, destination, source->get_width(), source->get_height());
}
void BilateralGaussianBlur::BlurSeveralPasses_impl(RenderTexture* source, RenderTexture* destination)
{
    SeparableBlurSeveral(*this, PassCount, source, destination, source->get_width(), source->get_height());
}

void DirectionalBlur::ctor()
{
    ColorEffectBase::ctor();
    Quality = DirectionalBlurQuality::Normal;
    Samples = 5;
    Strength = 1.0f;
    Angle = 0.0f;
}
// Packs a step per sample and the count into one vector. Dividing by n keeps the total reach the
// same whatever the quality: with Strength 1 and Normal (4 samples) the step is 0.05 / 4 = 0.0125,
// with High (6) about 0.0083. Angle is in radians, and 0 puts the whole step in y because the sine
// goes to x and the cosine to y.
void DirectionalBlur::OnRenderImage_impl(RenderTexture* source, RenderTexture* destination)
{
    // n is a divisor below, so a custom count has to be at least 1, which is where the slider
    // starts.
    const float n = SampleCountOf(Quality, Samples);
    SetVector(props::kParams, MakeVector(Mathf::Sin(Angle) * Strength * 0.05f / n,
                                         Mathf::Cos(Angle) * Strength * 0.05f / n, n, 0.0f));
    BlitWith(source, destination, -1);
}

void RadialBlur::ctor()
{
    ColorEffectBase::ctor();
    Strength = 0.1f;
    Samples = 10;
    Center.x = 0.5f;
    Center.y = 0.5f;
    Quality = SampleQuality::Normal;
    Sharpness = 40.0f;
    Darkness = 35.0f;
    // The vignette variant is on by default, so Sharpness and Darkness count from the start.
    AsVignette = true;
}
void RadialBlur::OnRenderImage_impl(RenderTexture* source, RenderTexture* destination)
{
    // Zero or negative strength becomes a plain copy, so the shader never receives a strength that
    // isn't positive.
    if (Strength <= 0.0f)
    {
        CopyUnchanged(source, destination);
        return;
    }
    const float n = SampleCountOf(Quality, Samples);
    SetVector(props::kCenter, MakeVector(Center.x, Center.y, 0.0f, 0.0f));
    // Sharpness and Darkness are scaled from their slider ranges: the defaults 40 and 35 become
    // 0.4 and 0.7, and the largest Darkness, 100, becomes 2.
    SetVector(props::kParams, MakeVector(Strength, n, Sharpness * 0.01f, Darkness * 0.02f));
    // The two looks are separate shader passes. The same vector is set for both, so switching
    // AsVignette needs no other change.
    BlitWith(source, destination, AsVignette ? 1 : 0);
}

void LensDistortionBlur::ctor()
{
    ColorEffectBase::ctor();
    Quality = SampleQuality::Normal;
    Samples = 10;
    SphericalFactor = 0.2f;
    CubicFactor = 0.6f;
    Scale = 0.8f;
}
void LensDistortionBlur::OnRenderImage_impl(RenderTexture* source, RenderTexture* destination)
{
    const float n = SampleCountOf(Quality, Samples);
    // Both distortion factors are spread over the samples, so more samples give finer steps and
    // not a stronger distortion. With the defaults n is 8, which gives 0.2 / 8 = 0.025 and 0.6 / 8
    // = 0.075. Scale isn't divided, as it applies to the image as a whole.
    SetVector(props::kParams, MakeVector(n, SphericalFactor / n, CubicFactor / n, Scale));
    BlitWith(source, destination, -1);
}

void GrainyBlur::ctor()
{
    ColorEffectBase::ctor();
    Radius = 32.0f;
    Samples = 16;
}
void GrainyBlur::OnRenderImage_impl(RenderTexture* source, RenderTexture* destination)
{
    // Compares with a tolerance of 0.001, so a radius that is nearly zero after an animation or a
    // slider move also takes the cheap copy.
    if (EffectUtils::Approximately(Radius, 0.0f, 0.001f))
    {
        CopyUnchanged(source, destination);
        return;
    }
    // Samples is used directly here, since this effect has no quality preset. The two unused
    // components are set to zero.
    SetVector(props::kParams, MakeVector(Radius, static_cast<float>(Samples), 0.0f, 0.0f));
    BlitWith(source, destination, -1);
}

namespace
{
// These texts are shared by several effects below, so a change here shows up in each of them.
constexpr char kQualityTip[] = "Quality preset. Higher means better quality but slower processing.";
constexpr char kSamplesTip[] = "Sample count. Higher means better quality but slower processing.";
constexpr char kBlendTip[] = "Blending factor.";
} // namespace

void GaussianBlur::RegisterClass(srt::ClassBuilder<GaussianBlur>& c)
{
    c.extends<ColorEffectBase>();
    AddEffectMenu(c, "Blur Effects/Gaussian Blur", "gaussian-blur");
    // Zero is a permitted value and turns the effect into a copy in RunSeparableBlur.
    Tip(Slider(c.field<&GaussianBlur::PassCount>("PassCount"), 0, 10), "Amount of blurring pass to apply.");
    // The lower end of 1 keeps the working size from exceeding the source and keeps zero out of
    // the division.
    Tip(Slider(c.field<&GaussianBlur::SizeDivisor>("SizeDivisor"), 1, 16),
        "Downscales the result for faster processing or heavier blur.");
    Tip(Slider(c.field<&GaussianBlur::Amount>("Amount"), 0, 1), kBlendTip);
    c.constructor<&GaussianBlur::ctor>();
    c.virtual_method<&GaussianBlur::OnRenderImage_impl>("OnRenderImage");
    // Registering the two blur steps as virtual ties the names that RunSeparableBlur calls to
    // these implementations.
    c.virtual_method<&GaussianBlur::BlurOnePass_impl>("BlurOnePass");
    c.virtual_method<&GaussianBlur::BlurSeveralPasses_impl>("BlurSeveralPasses");
}

void BilateralGaussianBlur::RegisterClass(srt::ClassBuilder<BilateralGaussianBlur>& c)
{
    c.extends<ColorEffectBase>();
    AddEffectMenu(c, "Blur Effects/Bilateral Gaussian Blur", "bilateral-gaussian-blur");
    Tip(Slider(c.field<&BilateralGaussianBlur::PassCount>("PassCount"), 0, 10),
        "Add more passes to get a smoother blur. Beware that each pass will slow down the effect.");
    // The range starts at 0.04 and not at 0, so the slider can't bring the threshold down to zero.
    Tip(Slider(c.field<&BilateralGaussianBlur::Threshold>("Threshold"), 0.04f, 1),
        "Adjusts the blur \"sharpness\" around edges");
    Tip(Slider(c.field<&BilateralGaussianBlur::Amount>("Amount"), 0, 1), kBlendTip);
    c.constructor<&BilateralGaussianBlur::ctor>();
    // Start is registered so that it runs for this class; without it the camera would not be asked
    // for depth.
    c.method<&BilateralGaussianBlur::Start>("Start");
    c.virtual_method<&BilateralGaussianBlur::OnRenderImage_impl>("OnRenderImage");
    c.virtual_method<&BilateralGaussianBlur::BlurOnePass_impl>("BlurOnePass");
    c.virtual_method<&BilateralGaussianBlur::BlurSeveralPasses_impl>("BlurSeveralPasses");
}

void DirectionalBlur::RegisterClass(srt::ClassBuilder<DirectionalBlur>& c)
{
    c.extends<ColorEffectBase>();
    AddEffectMenu(c, "Blur Effects/Directional Blur", "directional-blur");
    Tip(c.field<&DirectionalBlur::Quality>("Quality"), kQualityTip);
    // Takes effect only while Quality is Custom; a preset brings its own count.
    Tip(Slider(c.field<&DirectionalBlur::Samples>("Samples"), 1, 16), kSamplesTip);
    Tip(Slider(c.field<&DirectionalBlur::Strength>("Strength"), 0, 5), "Blur strength (distance).");
    Tip(c.field<&DirectionalBlur::Angle>("Angle"), "Blur direction in radians.");
    c.constructor<&DirectionalBlur::ctor>();
    c.virtual_method<&DirectionalBlur::OnRenderImage_impl>("OnRenderImage");
}

void RadialBlur::RegisterClass(srt::ClassBuilder<RadialBlur>& c)
{
    c.extends<ColorEffectBase>();
    AddEffectMenu(c, "Blur Effects/Radial Blur", "radial-blur");
    Tip(Slider(c.field<&RadialBlur::Strength>("Strength"), 0, 1), "Blur strength.");
    Tip(Slider(c.field<&RadialBlur::Samples>("Samples"), 2, 32), kSamplesTip);
    Tip(c.field<&RadialBlur::Center>("Center"), "Focus point.");
    Tip(c.field<&RadialBlur::Quality>("Quality"), kQualityTip);
    // Negative values are allowed and reach the shader as they are, scaled to between -1 and 1.
    Tip(Slider(c.field<&RadialBlur::Sharpness>("Sharpness"), -100, 100), "Smoothness of the vignette effect.");
    Tip(Slider(c.field<&RadialBlur::Darkness>("Darkness"), 0, 100), "Amount of vignetting on screen.");
    Tip(c.field<&RadialBlur::AsVignette>("AsVignette"), "Should the effect be applied like a vignette ?");
    c.constructor<&RadialBlur::ctor>();
    c.virtual_method<&RadialBlur::OnRenderImage_impl>("OnRenderImage");
}

void LensDistortionBlur::RegisterClass(srt::ClassBuilder<LensDistortionBlur>& c)
{
    c.extends<ColorEffectBase>();
    AddEffectMenu(c, "Blur Effects/Lens Distortion Blur", "lens-distortion-blur");
    Tip(c.field<&LensDistortionBlur::Quality>("Quality"), kQualityTip);
    Tip(Slider(c.field<&LensDistortionBlur::Samples>("Samples"), 2, 32), kSamplesTip);
    Tip(Slider(c.field<&LensDistortionBlur::SphericalFactor>("SphericalFactor"), -2, 2),
        "Spherical distortion factor.");
    Tip(Slider(c.field<&LensDistortionBlur::CubicFactor>("CubicFactor"), -2, 2), "Cubic distortion factor.");
    // The range starts just above zero, unlike the two factors, which may be zero or negative.
    Tip(Slider(c.field<&LensDistortionBlur::Scale>("Scale"), 0.01f, 2),
        "Helps avoid screen streching on borders when working with heavy distortions.");
    c.constructor<&LensDistortionBlur::ctor>();
    c.virtual_method<&LensDistortionBlur::OnRenderImage_impl>("OnRenderImage");
}

void GrainyBlur::RegisterClass(srt::ClassBuilder<GrainyBlur>& c)
{
    c.extends<ColorEffectBase>();
    AddEffectMenu(c, "Blur Effects/Grainy Blur", "grainy-blur");
    // Has a lower limit but no upper one, so large radii are possible; the cost depends on Samples
    // and not on Radius.
    Tip(LowerBound(c.field<&GrainyBlur::Radius>("Radius"), 0), "Blur radius.");
    Tip(Slider(c.field<&GrainyBlur::Samples>("Samples"), 1, 32), kSamplesTip);
    c.constructor<&GrainyBlur::ctor>();
    c.virtual_method<&GrainyBlur::OnRenderImage_impl>("OnRenderImage");
}

void RegisterBlurEffectTypes(srt::ImageBuilder& image)
{
    // The enums are registered with the same member names as in C++. A new preset has to be added
    // here as well as in the header to be selectable.
    image.add_enum<DirectionalBlurQuality>("ColorEffects", "DirectionalBlurQuality",
                                           [](srt::EnumBuilder<DirectionalBlurQuality>& e)
                                           {
                                               e.value("Low", DirectionalBlurQuality::Low);
                                               e.value("Normal", DirectionalBlurQuality::Normal);
                                               e.value("High", DirectionalBlurQuality::High);
                                               e.value("Custom", DirectionalBlurQuality::Custom);
                                           });
    image.add_enum<SampleQuality>("ColorEffects", "SampleQuality",
                                  [](srt::EnumBuilder<SampleQuality>& e)
                                  {
                                      e.value("Low", SampleQuality::Low);
                                      e.value("Normal", SampleQuality::Normal);
                                      e.value("High", SampleQuality::High);
                                      e.value("Custom", SampleQuality::Custom);
                                  });
    image.add<GaussianBlur>("ColorEffects", "GaussianBlur");
    image.add<BilateralGaussianBlur>("ColorEffects", "BilateralGaussianBlur");
    image.add<DirectionalBlur>("ColorEffects", "DirectionalBlur");
    image.add<RadialBlur>("ColorEffects", "RadialBlur");
    image.add<LensDistortionBlur>("ColorEffects", "LensDistortionBlur");
    image.add<GrainyBlur>("ColorEffects", "GrainyBlur");
}
} // namespace kvfx
