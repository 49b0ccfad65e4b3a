/*
 * Implements camera effects that redraw the rendered picture with a shader. In each effect, ctor
 * sets the defaults, and OnRenderImage_impl scales the fields, stores them as shader properties
 * and then calls BlitWith with a pass number. Several effects first test for settings that leave
 * nothing to draw and hand the picture to CopyUnchanged instead. AnalogTV and Wiggle also have an
 * Update that advances a clock, which the next render sends to the shader. The RegisterClass
 * functions describe the fields and methods to the script runtime, and RegisterArtefactEffectTypes
 * adds all the types to the image.
 */
#include "Game/ImageEffects/ArtefactEffects.h"

#include "Game/ImageEffects/EffectProperties.h"
#include "ScriptAPI/Math/Vector2.h"
#include "ScriptAPI/Platform/Time.h"

#include <cmath>

namespace kvfx
{
namespace
{
// Property names that stand beside the shared ones in props. A value reaches the shader only if
// the shader declares the very same name, underscore and capitals included.
constexpr char kRefraction[] = "_Refraction";
constexpr char kDisplace[] = "_Displace";
constexpr char kVignetteColor[] = "_VignetteColor";
constexpr char kVignetteSharpness[] = "_VignetteSharpness";
constexpr char kVignetteDarkness[] = "_VignetteDarkness";
constexpr char kOffsets[] = "_Offsets";
// Tip texts shared by the vignette effects, so that fields with the same meaning read the same in
// each.
constexpr char kCenterTip[] = "Center point.";
constexpr char kSharpnessTip[] = "Smoothness of the vignette effect.";
constexpr char kDarknessTip[] = "Amount of vignetting on screen.";
} // namespace

// The header gives the fields no initial values, so the defaults are those set here. The base ctor
// runs first, so nothing it sets can replace them.
void AnalogTV::ctor()
{
    ColorEffectBase::ctor();
    AnimatePhase = true;
    Phase = 0.5f;
    BlackAndWhite = false;
    NoiseIntensity = 0.5f;
    LineBrightness = 2.0f;
    LineCount = 768;
    LineShift = 0.0f;
    VerticalLines = false;
    SphericalFactor = 0.2f;
    CubicFactor = 0.6f;
    Scale = 0.8f;
}
void AnalogTV::Update()
{
    if (!AnimatePhase)
        return;
    // Keeps Phase bounded, since a large float loses the small steps added per frame. It restarts
    // at 10 rather than 0; at a quarter unit per second, going from 10 to 1000 takes 3960 seconds,
    // or 66 minutes.
    if (Phase > 1000.0f)
        Phase = 10.0f;
    // Scaling by the frame time makes the speed independent of the frame rate: 0.25 units per
    // second.
    Phase += KavelEngine::Time::get_deltaTime() * 0.25f;
}
void AnalogTV::OnRenderImage_impl(RenderTexture* source, RenderTexture* destination)
{
    // Eight settings travel in two vectors, so the order of the components is a contract with the
    // shader. LineCount is an integer field and is cast to fit.
    SetVector(props::kParams1, MakeVector(NoiseIntensity, LineBrightness, static_cast<float>(LineCount), LineShift));
    SetVector(props::kParams2, MakeVector(Phase, SphericalFactor, CubicFactor, Scale));
    // The two switches form a two-bit pass number: BlackAndWhite adds 1 and VerticalLines adds 2,
    // so both together select pass 3.
    BlitWith(source, destination, (BlackAndWhite ? 1 : 0) + 2 * (VerticalLines ? 1 : 0));
}

void ChromaticAberration::ctor()
{
    ColorEffectBase::ctor();
    RedIndex = 1.0f;
    GreenIndex = 1.005f;
    BlueIndex = 1.01f;
    KeepAlpha = false;
}
void ChromaticAberration::OnRenderImage_impl(RenderTexture* source, RenderTexture* destination)
{
    // One index per colour channel in x, y and z; w is filled with 0. The defaults rise by 0.005
    // from red to blue, which is what sets the channels apart.
    SetVector(kRefraction, MakeVector(RedIndex, GreenIndex, BlueIndex, 0.0f));
    BlitWith(source, destination, KeepAlpha ? 1 : 0);
}

void ContrastVignette::ctor()
{
    ColorEffectBase::ctor();
    Center = MakeVector2(0.5f, 0.5f);
    Sharpness = 32.0f;
    Darkness = 28.0f;
    Contrast = 20.0f;
    ContrastWeights = MakeVector3(0.5f, 0.5f, 0.5f);
    EdgeContrastBlend = 0.0f;
}
void ContrastVignette::OnRenderImage_impl(RenderTexture* source, RenderTexture* destination)
{
    // Brings the editor's ranges down to shader size. The defaults 32, 28, 20 and 0 become 0.32,
    // 0.56, 0.2 and 0. Darkness has twice the factor of the others, so its full 100 gives 2.
    SetVector(props::kParams,
              MakeVector(Sharpness * 0.01f, Darkness * 0.02f, Contrast * 0.01f, EdgeContrastBlend * 0.01f));
    SetVector(props::kContrastCoeff, MakeVector(ContrastWeights.x, ContrastWeights.y, ContrastWeights.z, 0.0f));
    // Center goes out unscaled, as a fraction of the picture, with 0.5, 0.5 in the middle.
    SetVector(props::kCenter, MakeVector(Center.x, Center.y, 0.0f, 0.0f));
    // No option here selects a variant, so -1 is given in place of a pass index.
    BlitWith(source, destination, -1);
}

void DoubleVision::ctor()
{
    ColorEffectBase::ctor();
    SplitDistance = MakeVector2(0.7f, 0.0f);
    Amount = 1.0f;
}
void DoubleVision::OnRenderImage_impl(RenderTexture* source, RenderTexture* destination)
{
    // With no blending or no distance the second image would not show, so the picture is copied
    // and no property is set.
    if (Amount <= 0.0f || KavelEngine::Vector2::op_Equality(SplitDistance, MakeVector2(0.0f, 0.0f)))
    {
        CopyUnchanged(source, destination);
        return;
    }
    // SplitDistance is in pixels and is divided by the picture's size, so the shift stays the same
    // number of pixels at any resolution. The default 0.7 on a width of 1920 becomes about
    // 0.00036.
    SetVector(kDisplace, MakeVector(SplitDistance.x / static_cast<float>(source->get_width()),
                                    SplitDistance.y / static_cast<float>(source->get_height()), 0.0f, 0.0f));
    SetFloat(props::kAmount, Amount);
    BlitWith(source, destination, -1);
}

void FastVignette::ctor()
{
    ColorEffectBase::ctor();
    Mode = FastVignetteMode::Classic;
    VignetteTint = MakeColor(1.0f, 0.0f, 0.0f, 1.0f);
    Center = MakeVector2(0.5f, 0.5f);
    Sharpness = 10.0f;
    Darkness = 30.0f;
}
void FastVignette::OnRenderImage_impl(RenderTexture* source, RenderTexture* destination)
{
    // The same factors as in ContrastVignette, but Center shares this vector instead of having a
    // property of its own. The defaults give 0.5, 0.5, 0.1 and 0.6.
    SetVector(props::kParams, MakeVector(Center.x, Center.y, Sharpness * 0.01f, Darkness * 0.02f));
    SetColor(kVignetteColor, VignetteTint);
    // The number of the Mode is the pass number, so Classic draws with pass 0 and Colored with
    // pass 2.
    BlitWith(source, destination, static_cast<int32_t>(Mode));
}

void Frost::ctor()
{
    ColorEffectBase::ctor();
    Scale = 1.2f;
    Sharpness = 40.0f;
    Darkness = 35.0f;
    AsVignette = true;
}
void Frost::OnRenderImage_impl(RenderTexture* source, RenderTexture* destination)
{
    // A Scale of zero, the lowest value on its slider, turns the effect off.
    if (Scale <= 0.0f)
    {
        CopyUnchanged(source, destination);
        return;
    }
    SetFloat(props::kScale, Scale);
    // The vignette values matter only to pass 1, chosen below by the same flag, so they are left
    // alone otherwise. The defaults 40 and 35 become 0.4 and 0.7.
    if (AsVignette)
    {
        SetFloat(kVignetteSharpness, Sharpness * 0.01f);
        SetFloat(kVignetteDarkness, Darkness * 0.02f);
    }
    BlitWith(source, destination, AsVignette ? 1 : 0);
}

void Letterbox::ctor()
{
    ColorEffectBase::ctor();
    // The float literals matter: 7 / 3 in integers would give 2 instead of about 2.333.
    TargetAspect = 7.0f / 3.0f;
    BarColor = MakeColor(0.0f, 0.0f, 0.0f, 1.0f);
}
// Compares the picture's shape with TargetAspect and works out how much of one side each bar
// covers. Pass 0 takes bars at top and bottom, pass 1 bars at left and right, and an exact match
// needs none.
void Letterbox::OnRenderImage_impl(RenderTexture* source, RenderTexture* destination)
{
    SetColor(props::kFillColor, BarColor);
    const float width = static_cast<float>(source->get_width());
    const float height = static_cast<float>(source->get_height());
    const float ratio = width / height;
    float offset = 0.0f;
    int32_t pass = 0;
    // The picture is too tall for the target. At 1920 by 1080 and 7:3 the visible height is 1920 /
    // 2.333, about 823, which leaves 257 rows; half of that over 1080 gives an offset of about
    // 0.119.
    if (ratio < TargetAspect)
        offset = (height - width / TargetAspect) * 0.5f / height;
    else if (ratio > TargetAspect)
    {
        // The picture is too wide. At 3000 by 1000 and 7:3 the visible width is about 2333, which
        // leaves 667 columns, so each bar takes about 0.111 of the width. A TargetAspect of 0 also
        // ends up here, with an offset of 0.5.
        offset = (width - height * TargetAspect) * 0.5f / width;
        pass = 1;
    }
    else
    {
        CopyUnchanged(source, destination);
        return;
    }
    // The two limits of the visible part along the side being cropped, such as 0.119 and 0.881.
    SetVector(kOffsets, MakeVector(offset, 1.0f - offset, 0.0f, 0.0f));
    BlitWith(source, destination, pass);
}

void RGBSplit::ctor()
{
    ColorEffectBase::ctor();
    // Zero means that a newly added effect passes the picture through until Amount is set.
    Amount = 0.0f;
    Angle = 0.0f;
}
void RGBSplit::OnRenderImage_impl(RenderTexture* source, RenderTexture* destination)
{
    // Only an exact zero is skipped; a negative Amount is drawn and shifts the opposite way.
    if (Amount == 0.0f)
    {
        CopyUnchanged(source, destination);
        return;
    }
    // The direction goes out as sine and cosine, worked out once per frame here instead of per
    // pixel. Sine comes first: an Angle of 0 gives y = 0 and z = 1. An Amount of 5 becomes 0.005.
    SetVector(props::kParams, MakeVector(Amount * 0.001f, std::sin(Angle), std::cos(Angle), 0.0f));
    BlitWith(source, destination, -1);
}

void TVVignette::ctor()
{
    ColorEffectBase::ctor();
    Size = 25.0f;
    Offset = 0.2f;
}
void TVVignette::OnRenderImage_impl(RenderTexture* source, RenderTexture* destination)
{
    // Offset reaches 1 at the end of its slider, and there the effect is off.
    if (Offset >= 1.0f)
    {
        CopyUnchanged(source, destination);
        return;
    }
    SetVector(props::kParams, MakeVector(Size, Offset, 0.0f, 0.0f));
    BlitWith(source, destination, -1);
}

void WaveDistortion::ctor()
{
    ColorEffectBase::ctor();
    Amplitude = 0.6f;
    WaveCount = 5.0f;
    ColorShift = 0.35f;
    Phase = 0.35f;
}
void WaveDistortion::OnRenderImage_impl(RenderTexture* source, RenderTexture* destination)
{
    // Only the fractional part counts, so Phase may grow without limit and the wave repeats with
    // each whole unit: 0.35 and 1.35 look alike.
    const float p = EffectUtils::Frac(Phase);
    // A whole-number Phase is the start and end of the cycle, where there is no distortion to
    // draw.
    if (p == 0.0f)
    {
        CopyUnchanged(source, destination);
        return;
    }
    SetVector(props::kParams, MakeVector(Amplitude, WaveCount, ColorShift, p));
    BlitWith(source, destination, -1);
}

void Wiggle::ctor()
{
    ColorEffectBase::ctor();
    Mode = WiggleMode::Complex;
    Timer = 0.0f;
    Speed = 1.0f;
    Frequency = 12.0f;
    Amplitude = 0.01f;
    AnimateTimer = true;
}
void Wiggle::Update()
{
    if (!AnimateTimer)
        return;
    // Takes off 1000 instead of setting a fixed value, which keeps the remainder: 1000.5 goes on
    // from 0.5.
    if (Timer > 1000.0f)
        Timer -= 1000.0f;
    // Speed is in timer units per second and is applied as time passes, so changing it alters the
    // pace without making the wave jump.
    Timer += Speed * KavelEngine::Time::get_deltaTime();
}
void Wiggle::OnRenderImage_impl(RenderTexture* source, RenderTexture* destination)
{
    // Complex runs on a tenth of the timer: at a Timer of 50 it gets 5, while Simple gets 50.
    SetVector(props::kParams,
              MakeVector(Frequency, Amplitude, Mode == WiggleMode::Complex ? Timer * 0.1f : Timer, 0.0f));
    BlitWith(source, destination, static_cast<int32_t>(Mode));
}

// The strings are the names under which the script runtime knows the members, and they are
// separate from the C++ names. Each helper wraps the field it is given, so Tip and Slider can be
// nested. The slider limits are not enforced again in OnRenderImage_impl, so a value set from code
// reaches the shader as it is.
void AnalogTV::RegisterClass(srt::ClassBuilder<AnalogTV>& c)
{
    c.extends<ColorEffectBase>();
    AddEffectMenu(c, "Camera Effects/Analog TV", "analog-tv");
    Tip(c.field<&AnalogTV::AnimatePhase>("AnimatePhase"), "Automatically animate the Phase value.");
    Tip(c.field<&AnalogTV::Phase>("Phase"), "Current noise phase. Consider this a seed value.");
    Tip(c.field<&AnalogTV::BlackAndWhite>("BlackAndWhite"), "Convert the original render to black & white.");
    Tip(Slider(c.field<&AnalogTV::NoiseIntensity>("NoiseIntensity"), 0, 1),
        "Noise brightness. Will impact the scanlines visibility.");
    Tip(Slider(c.field<&AnalogTV::LineBrightness>("LineBrightness"), 0, 10),
        "Scanline brightness. Depends on the NoiseIntensity value.");
    Tip(Slider(c.field<&AnalogTV::LineCount>("LineCount"), 0, 4096), "The number of scanlines to draw.");
    Tip(c.field<&AnalogTV::LineShift>("LineShift"),
        "Scanline offset. Gives a cool screen scanning effect when animated.");
    Tip(c.field<&AnalogTV::VerticalLines>("VerticalLines"), "Uses vertical scanlines.");
    Tip(Slider(c.field<&AnalogTV::SphericalFactor>("SphericalFactor"), -2, 2), "Spherical distortion factor.");
    Tip(Slider(c.field<&AnalogTV::CubicFactor>("CubicFactor"), -2, 2), "Cubic distortion factor.");
    // The range starts at 0.01, which keeps Scale above zero.
    Tip(Slider(c.field<&AnalogTV::Scale>("Scale"), 0.01f, 2),
        "Helps avoid screen streching on borders when working with heavy distortions.");
    c.constructor<&AnalogTV::ctor>();
    c.method<&AnalogTV::Update>("Update");
    c.virtual_method<&AnalogTV::OnRenderImage_impl>("OnRenderImage");
}

void ChromaticAberration::RegisterClass(srt::ClassBuilder<ChromaticAberration>& c)
{
    c.extends<ColorEffectBase>();
    AddEffectMenu(c, "Camera Effects/Chromatic Aberration", "chromatic-aberration");
    Tip(Slider(c.field<&ChromaticAberration::RedIndex>("RedIndex"), 0.9f, 1.1f),
        "Indice of refraction for the red channel.");
    Tip(Slider(c.field<&ChromaticAberration::GreenIndex>("GreenIndex"), 0.9f, 1.1f),
        "Indice of refraction for the green channel.");
    Tip(Slider(c.field<&ChromaticAberration::BlueIndex>("BlueIndex"), 0.9f, 1.1f),
        "Indice of refraction for the blue channel.");
    // KeepAlpha is the choice between pass 0 and pass 1 at render time.
    Tip(c.field<&ChromaticAberration::KeepAlpha>("KeepAlpha"),
        "Enable this option if you need the effect to keep the alpha channel from the original render (some effects "
        "like Glow will need it). Disable it otherwise for better performances.");
    c.constructor<&ChromaticAberration::ctor>();
    c.virtual_method<&ChromaticAberration::OnRenderImage_impl>("OnRenderImage");
}

void ContrastVignette::RegisterClass(srt::ClassBuilder<ContrastVignette>& c)
{
    c.extends<ColorEffectBase>();
    AddEffectMenu(c, "Camera Effects/Contrast Vignette", "contrast-vignette");
    Tip(c.field<&ContrastVignette::Center>("Center"), kCenterTip);
    // Sharpness may go below zero, so the shader receives -1 to 1 after scaling.
    Tip(Slider(c.field<&ContrastVignette::Sharpness>("Sharpness"), -100, 100), kSharpnessTip);
    Tip(Slider(c.field<&ContrastVignette::Darkness>("Darkness"), 0, 100), kDarknessTip);
    Tip(Slider(c.field<&ContrastVignette::Contrast>("Contrast"), 0, 200),
        "Expands or shrinks the overall range of tonal values in the vignette area.");
    c.field<&ContrastVignette::ContrastWeights>("ContrastWeights");
    Tip(Slider(c.field<&ContrastVignette::EdgeContrastBlend>("EdgeContrastBlend"), 0, 200),
        "Blends the contrast change toward the edges of the vignette effect.");
    c.constructor<&ContrastVignette::ctor>();
    c.virtual_method<&ContrastVignette::OnRenderImage_impl>("OnRenderImage");
}

void DoubleVision::RegisterClass(srt::ClassBuilder<DoubleVision>& c)
{
    c.extends<ColorEffectBase>();
    AddEffectMenu(c, "Camera Effects/Double Vision", "double-vision");
    Tip(c.field<&DoubleVision::SplitDistance>("SplitDistance"), "Diploplia strength.");
    Tip(Slider(c.field<&DoubleVision::Amount>("Amount"), 0, 1), "Blending factor.");
    c.constructor<&DoubleVision::ctor>();
    c.virtual_method<&DoubleVision::OnRenderImage_impl>("OnRenderImage");
}

void FastVignette::RegisterClass(srt::ClassBuilder<FastVignette>& c)
{
    c.extends<ColorEffectBase>();
    AddEffectMenu(c, "Camera Effects/Fast Vignette", "fast-vignette");
    Tip(c.field<&FastVignette::Mode>("Mode"), "Vignette type.");
    // The picker hides alpha, so the tint keeps the alpha of 1 that ctor gives it unless code
    // changes it.
    Tip(NoAlphaPicker(c.field<&FastVignette::VignetteTint>("VignetteTint")), "The color to use in the vignette area.");
    Tip(c.field<&FastVignette::Center>("Center"), kCenterTip);
    Tip(Slider(c.field<&FastVignette::Sharpness>("Sharpness"), -100, 100), kSharpnessTip);
    Tip(Slider(c.field<&FastVignette::Darkness>("Darkness"), 0, 100), kDarknessTip);
    c.constructor<&FastVignette::ctor>();
    c.virtual_method<&FastVignette::OnRenderImage_impl>("OnRenderImage");
}

void Frost::RegisterClass(srt::ClassBuilder<Frost>& c)
{
    c.extends<ColorEffectBase>();
    AddEffectMenu(c, "Camera Effects/Frost", "frost");
    Tip(Slider(c.field<&Frost::Scale>("Scale"), 0, 16), "Frosting strength.");
    Tip(Slider(c.field<&Frost::Sharpness>("Sharpness"), -100, 100), kSharpnessTip);
    Tip(Slider(c.field<&Frost::Darkness>("Darkness"), 0, 100), kDarknessTip);
    Tip(c.field<&Frost::AsVignette>("AsVignette"), "Should the effect be applied like a vignette ?");
    c.constructor<&Frost::ctor>();
    c.virtual_method<&Frost::OnRenderImage_impl>("OnRenderImage");
}

void Letterbox::RegisterClass(srt::ClassBuilder<Letterbox>& c)
{
    c.extends<ColorEffectBase>();
    AddEffectMenu(c, "Camera Effects/Letterbox", "letterbox");
    Tip(LowerBound(c.field<&Letterbox::TargetAspect>("TargetAspect"), 0), "Crop the screen to the given aspect ratio.");
    // Takes a picker with alpha, unlike the tint of FastVignette, because here alpha sets how far
    // the picture shows through the bars.
    Tip(c.field<&Letterbox::BarColor>("BarColor"), "Letter/Pillar box color. Alpha is transparency.");
    c.constructor<&Letterbox::ctor>();
    c.virtual_method<&Letterbox::OnRenderImage_impl>("OnRenderImage");
}

void RGBSplit::RegisterClass(srt::ClassBuilder<RGBSplit>& c)
{
    c.extends<ColorEffectBase>();
    AddEffectMenu(c, "Camera Effects/RGB Split", "rgb-split");
    // Amount and Angle have no limits: negative amounts are valid, and the angle repeats after a
    // full turn.
    Tip(c.field<&RGBSplit::Amount>("Amount"), "RGB shifting amount.");
    Tip(c.field<&RGBSplit::Angle>("Angle"), "Shift direction in radians.");
    c.constructor<&RGBSplit::ctor>();
    c.virtual_method<&RGBSplit::OnRenderImage_impl>("OnRenderImage");
}

void TVVignette::RegisterClass(srt::ClassBuilder<TVVignette>& c)
{
    c.extends<ColorEffectBase>();
    AddEffectMenu(c, "Camera Effects/TV Vignette", "tv-vignette");
    LowerBound(c.field<&TVVignette::Size>("Size"), 0);
    // The upper end, 1, is the value at which rendering only copies the picture.
    Slider(c.field<&TVVignette::Offset>("Offset"), 0, 1);
    c.constructor<&TVVignette::ctor>();
    c.virtual_method<&TVVignette::OnRenderImage_impl>("OnRenderImage");
}

void WaveDistortion::RegisterClass(srt::ClassBuilder<WaveDistortion>& c)
{
    c.extends<ColorEffectBase>();
    AddEffectMenu(c, "Camera Effects/Wave Distortion", "wave-distortion");
    Tip(Slider(c.field<&WaveDistortion::Amplitude>("Amplitude"), 0, 1), "Wave amplitude.");
    Tip(c.field<&WaveDistortion::WaveCount>("WaveCount"), "Amount of waves.");
    Tip(Slider(c.field<&WaveDistortion::ColorShift>("ColorShift"), 0, 5), "Amount of color shifting.");
    Tip(c.field<&WaveDistortion::Phase>("Phase"),
        "Distortion state. Think of it as a bell curve going from 0 to 1, with 0.5 being the highest point.");
    c.constructor<&WaveDistortion::ctor>();
    c.virtual_method<&WaveDistortion::OnRenderImage_impl>("OnRenderImage");
}

void Wiggle::RegisterClass(srt::ClassBuilder<Wiggle>& c)
{
    c.extends<ColorEffectBase>();
    AddEffectMenu(c, "Camera Effects/Wiggle", "wiggle");
    Tip(c.field<&Wiggle::Mode>("Mode"), "Animation type. Complex is slower but looks more natural.");
    // Timer is open to scripts, so with AnimateTimer off the animation can be driven by hand.
    c.field<&Wiggle::Timer>("Timer");
    Tip(c.field<&Wiggle::Speed>("Speed"), "Wave animation speed.");
    Tip(c.field<&Wiggle::Frequency>("Frequency"), "Wave frequency (higher means more waves).");
    Tip(c.field<&Wiggle::Amplitude>("Amplitude"), "Wave amplitude (higher means bigger waves).");
    Tip(c.field<&Wiggle::AnimateTimer>("AnimateTimer"), "Automatically animate this effect at runtime.");
    c.constructor<&Wiggle::ctor>();
    c.method<&Wiggle::Update>("Update");
    c.virtual_method<&Wiggle::OnRenderImage_impl>("OnRenderImage");
}

// Adds the two enums and then the effects, all under the namespace ColorEffects, which differs
// from the C++ namespace. An effect not listed here is not added by this function, even if it has
// a RegisterClass.
void RegisterArtefactEffectTypes(srt::ImageBuilder& image)
{
    image.add_enum<FastVignetteMode>("ColorEffects", "FastVignetteMode",
                                     [](srt::EnumBuilder<FastVignetteMode>& e)
                                     {
                                         // Names and numbers are listed by hand, so a new
                                         // enumerator has to be added here too.
                                         e.value("Classic", FastVignetteMode::Classic);
                                         e.value("Desaturate", FastVignetteMode::Desaturate);
                                         e.value("Colored", FastVignetteMode::Colored);
                                     });
    image.add_enum<WiggleMode>("ColorEffects", "WiggleMode",
                               [](srt::EnumBuilder<WiggleMode>& e)
                               {
                                   e.value("Simple", WiggleMode::Simple);
                                   e.value("Complex", WiggleMode::Complex);
                               });
    image.add<AnalogTV>("ColorEffects", "AnalogTV");
    image.add<ChromaticAberration>("ColorEffects", "ChromaticAberration");
    image.add<ContrastVignette>("ColorEffects", "ContrastVignette");
    image.add<DoubleVision>("ColorEffects", "DoubleVision");
    image.add<FastVignette>("ColorEffects", "FastVignette");
    image.add<Frost>("ColorEffects", "Frost");
    image.add<Letterbox>("ColorEffects", "Letterbox");
    image.add<RGBSplit>("ColorEffects", "RGBSplit");
    image.add<TVVignette>("ColorEffects", "TVVignette");
    image.add<WaveDistortion>("ColorEffects", "WaveDistortion");
    image.add<Wiggle>("ColorEffects", "Wiggle");
}
} // namespace kvfx
