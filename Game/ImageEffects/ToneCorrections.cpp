#include "Game/ImageEffects/ToneCorrections.h"

#include "Game/ImageEffects/EffectProperties.h"

namespace kvfx
{
namespace
{
constexpr char kToneBlendTip[] = "Blending factor.";

// The colour scaled by (2 - its luminance) and twice its alpha.
Vector4 ToneWeighted(const Color& c)
{
    const float luminance = 0.299f * c.r + 0.587f * c.g + 0.114f * c.b;
    return ScaledColor(c, (2.0f - luminance) * (2.0f * c.a));
}
} // namespace

void Levels::ctor()
{
    ColorEffectBase::ctor();
    Mode = LevelsMode::Monochrome;
    LumaInput = RedInput = GreenInput = BlueInput = MakeVector3(0.0f, 255.0f, 1.0f);
    LumaOutput = RedOutput = GreenOutput = BlueOutput = MakeVector2(0.0f, 255.0f);
}
void Levels::OnRenderImage_impl(RenderTexture* source, RenderTexture* destination)
{
    Vector4 inMin, inMax, inGamma, outMin, outMax;
    if (Mode == LevelsMode::Monochrome)
    {
        inMin = MakeVector(LumaInput.x / 255.0f, LumaInput.x / 255.0f, LumaInput.x / 255.0f, 1.0f);
        inMax = MakeVector(LumaInput.y / 255.0f, LumaInput.y / 255.0f, LumaInput.y / 255.0f, 1.0f);
        inGamma = MakeVector(LumaInput.z, LumaInput.z, LumaInput.z, 1.0f);
        outMin = MakeVector(LumaOutput.x / 255.0f, LumaOutput.x / 255.0f, LumaOutput.x / 255.0f, 1.0f);
        outMax = MakeVector(LumaOutput.y / 255.0f, LumaOutput.y / 255.0f, LumaOutput.y / 255.0f, 1.0f);
    }
    else
    {
        inMin = MakeVector(RedInput.x / 255.0f, GreenInput.x / 255.0f, BlueInput.x / 255.0f, 1.0f);
        inMax = MakeVector(RedInput.y / 255.0f, GreenInput.y / 255.0f, BlueInput.y / 255.0f, 1.0f);
        inGamma = MakeVector(RedInput.z, GreenInput.z, BlueInput.z, 1.0f);
        outMin = MakeVector(RedOutput.x / 255.0f, GreenOutput.x / 255.0f, BlueOutput.x / 255.0f, 1.0f);
        outMax = MakeVector(RedOutput.y / 255.0f, GreenOutput.y / 255.0f, BlueOutput.y / 255.0f, 1.0f);
    }
    SetVector(props::kInputMin, inMin);
    SetVector(props::kInputMax, inMax);
    SetVector(props::kInputGamma, inGamma);
    SetVector(props::kOutputMin, outMin);
    SetVector(props::kOutputMax, outMax);
    BlitWith(source, destination, -1);
}

void BleachBypass::ctor()
{
    ColorEffectBase::ctor();
    Amount = 1.0f;
}
void BleachBypass::OnRenderImage_impl(RenderTexture* source, RenderTexture* destination)
{
    if (Amount <= 0.0f)
    {
        CopyUnchanged(source, destination);
        return;
    }
    SetFloat(props::kAmount, Amount);
    BlitWith(source, destination, -1);
}

void BrightnessContrastGamma::ctor()
{
    ColorEffectBase::ctor();
    Brightness = 0.0f;
    Contrast = 0.0f;
    ContrastWeights = MakeVector3(0.5f, 0.5f, 0.5f);
    Gamma = 1.0f;
}
void BrightnessContrastGamma::OnRenderImage_impl(RenderTexture* source, RenderTexture* destination)
{
    if (Brightness == 0.0f && Contrast == 0.0f && Gamma == 1.0f)
    {
        CopyUnchanged(source, destination);
        return;
    }
    SetVector(props::kBCG, MakeVector((Brightness + 100.0f) * 0.01f, (Contrast + 100.0f) * 0.01f, 1.0f / Gamma, 0.0f));
    SetVector(props::kContrastCoeff, MakeVector(ContrastWeights.x, ContrastWeights.y, ContrastWeights.z, 0.0f));
    BlitWith(source, destination, -1);
}

void ContrastGain::ctor()
{
    ColorEffectBase::ctor();
    Gain = 1.0f;
}
void ContrastGain::OnRenderImage_impl(RenderTexture* source, RenderTexture* destination)
{
    SetFloat(props::kGain, Gain);
    BlitWith(source, destination, -1);
}

void Negative::ctor()
{
    ColorEffectBase::ctor();
    Amount = 1.0f;
}
void Negative::OnRenderImage_impl(RenderTexture* source, RenderTexture* destination)
{
    if (Amount <= 0.0f)
    {
        CopyUnchanged(source, destination);
        return;
    }
    SetFloat(props::kAmount, Amount);
    BlitWith(source, destination, EffectUtils::IsLinear() ? 1 : 0);
}

void Posterize::ctor()
{
    ColorEffectBase::ctor();
    Levels = 16;
    Amount = 1.0f;
}
void Posterize::OnRenderImage_impl(RenderTexture* source, RenderTexture* destination)
{
    SetVector(props::kParams, MakeVector(static_cast<float>(Levels), Amount, 0.0f, 0.0f));
    BlitWith(source, destination, -1);
}

void SCurveContrast::ctor()
{
    ColorEffectBase::ctor();
    RedSlope = RedExponent = GreenSlope = GreenExponent = BlueSlope = BlueExponent = 1.0f;
}
void SCurveContrast::OnRenderImage_impl(RenderTexture* source, RenderTexture* destination)
{
    SetVector(props::kRed, MakeVector(RedSlope, RedExponent, 0.0f, 0.0f));
    SetVector(props::kGreen, MakeVector(GreenSlope, GreenExponent, 0.0f, 0.0f));
    SetVector(props::kBlue, MakeVector(BlueSlope, BlueExponent, 0.0f, 0.0f));
    BlitWith(source, destination, -1);
}

void ShadowsMidtonesHighlights::ctor()
{
    ColorEffectBase::ctor();
    Mode = ToneMode::Filmic;
    Shadows = Midtones = Highlights = MakeColor(1.0f, 1.0f, 1.0f, 0.5f);
    Amount = 1.0f;
}
void ShadowsMidtonesHighlights::OnRenderImage_impl(RenderTexture* source, RenderTexture* destination)
{
    if (Amount <= 0.0f)
    {
        CopyUnchanged(source, destination);
        return;
    }
    SetVector(props::kShadows, ScaledColor(Shadows, 2.0f * Shadows.a));
    SetVector(props::kMidtones, ToneWeighted(Midtones));
    SetVector(props::kHighlights, ToneWeighted(Highlights));
    SetFloat(props::kAmount, Amount);
    BlitWith(source, destination, static_cast<int32_t>(Mode));
}

void Technicolor::ctor()
{
    ColorEffectBase::ctor();
    Exposure = 4.0f;
    ChannelBalance = MakeVector3(0.25f, 0.25f, 0.25f);
    Amount = 0.5f;
}
void Technicolor::OnRenderImage_impl(RenderTexture* source, RenderTexture* destination)
{
    SetFloat(props::kExposure, 8.0f - Exposure);
    SetVector(props::kBalance,
              MakeVector(1.0f - ChannelBalance.x, 1.0f - ChannelBalance.y, 1.0f - ChannelBalance.z, 0.0f));
    SetFloat(props::kAmount, Amount);
    BlitWith(source, destination, -1);
}

void Threshold::ctor()
{
    ColorEffectBase::ctor();
    LuminanceCutoff = 128.0f;
    JitterRange = 24.0f;
    Jitter = false;
}
void Threshold::OnRenderImage_impl(RenderTexture* source, RenderTexture* destination)
{
    SetFloat(props::kThreshold, LuminanceCutoff / 255.0f);
    SetFloat(props::kRange, JitterRange / 255.0f);
    BlitWith(source, destination, Jitter ? 1 : 0);
}

void Levels::RegisterClass(srt::ClassBuilder<Levels>& c)
{
    c.extends<ColorEffectBase>();
    AddEffectMenu(c, "Color Correction/Levels", "levels");
    c.field<&Levels::Mode>("Mode");
    c.field<&Levels::LumaInput>("LumaInput");
    c.field<&Levels::RedInput>("RedInput");
    c.field<&Levels::GreenInput>("GreenInput");
    c.field<&Levels::BlueInput>("BlueInput");
    c.field<&Levels::LumaOutput>("LumaOutput");
    c.field<&Levels::RedOutput>("RedOutput");
    c.field<&Levels::GreenOutput>("GreenOutput");
    c.field<&Levels::BlueOutput>("BlueOutput");
    c.constructor<&Levels::ctor>();
    c.virtual_method<&Levels::OnRenderImage_impl>("OnRenderImage");
}

void BleachBypass::RegisterClass(srt::ClassBuilder<BleachBypass>& c)
{
    c.extends<ColorEffectBase>();
    AddEffectMenu(c, "Color Correction/Bleach Bypass", "bleach-bypass");
    Tip(Slider(c.field<&BleachBypass::Amount>("Amount"), 0, 1), kToneBlendTip);
    c.constructor<&BleachBypass::ctor>();
    c.virtual_method<&BleachBypass::OnRenderImage_impl>("OnRenderImage");
}

void BrightnessContrastGamma::RegisterClass(srt::ClassBuilder<BrightnessContrastGamma>& c)
{
    c.extends<ColorEffectBase>();
    AddEffectMenu(c, "Color Correction/Brightness, Contrast, Gamma", "brightness-contrast-gamma");
    Tip(Slider(c.field<&BrightnessContrastGamma::Brightness>("Brightness"), -100, 100),
        "Moving the slider to the right increases tonal values and expands highlights, to the left decreases values "
        "and expands shadows.");
    Tip(Slider(c.field<&BrightnessContrastGamma::Contrast>("Contrast"), -100, 100),
        "Expands or shrinks the overall range of tonal values.");
    c.field<&BrightnessContrastGamma::ContrastWeights>("ContrastWeights");
    Tip(Slider(c.field<&BrightnessContrastGamma::Gamma>("Gamma"), 0.1f, 9.9f), "Simple power function.");
    c.constructor<&BrightnessContrastGamma::ctor>();
    c.virtual_method<&BrightnessContrastGamma::OnRenderImage_impl>("OnRenderImage");
}

void ContrastGain::RegisterClass(srt::ClassBuilder<ContrastGain>& c)
{
    c.extends<ColorEffectBase>();
    AddEffectMenu(c, "Color Correction/Contrast Gain", "contrast-gain");
    Tip(Slider(c.field<&ContrastGain::Gain>("Gain"), 0.001f, 2),
        "Steepness of the contrast curve. 1 is linear, no contrast change.");
    c.constructor<&ContrastGain::ctor>();
    c.virtual_method<&ContrastGain::OnRenderImage_impl>("OnRenderImage");
}

void Negative::RegisterClass(srt::ClassBuilder<Negative>& c)
{
    c.extends<ColorEffectBase>();
    AddEffectMenu(c, "Color Correction/Negative", "negative");
    Tip(Slider(c.field<&Negative::Amount>("Amount"), 0, 1), kToneBlendTip);
    c.constructor<&Negative::ctor>();
    c.virtual_method<&Negative::OnRenderImage_impl>("OnRenderImage");
}

void Posterize::RegisterClass(srt::ClassBuilder<Posterize>& c)
{
    c.extends<ColorEffectBase>();
    AddEffectMenu(c, "Color Correction/Posterize", "posterize");
    Tip(Slider(c.field<&Posterize::Levels>("Levels"), 2, 255),
        "Number of tonal levels (brightness values) for each channel.");
    Tip(Slider(c.field<&Posterize::Amount>("Amount"), 0, 1), kToneBlendTip);
    c.constructor<&Posterize::ctor>();
    c.virtual_method<&Posterize::OnRenderImage_impl>("OnRenderImage");
}

void SCurveContrast::RegisterClass(srt::ClassBuilder<SCurveContrast>& c)
{
    c.extends<ColorEffectBase>();
    AddEffectMenu(c, "Color Correction/S-Curve Contrast", "s-curve-contrast");
    c.field<&SCurveContrast::RedSlope>("RedSlope");
    c.field<&SCurveContrast::RedExponent>("RedExponent");
    c.field<&SCurveContrast::GreenSlope>("GreenSlope");
    c.field<&SCurveContrast::GreenExponent>("GreenExponent");
    c.field<&SCurveContrast::BlueSlope>("BlueSlope");
    c.field<&SCurveContrast::BlueExponent>("BlueExponent");
    c.constructor<&SCurveContrast::ctor>();
    c.virtual_method<&SCurveContrast::OnRenderImage_impl>("OnRenderImage");
}

void ShadowsMidtonesHighlights::RegisterClass(srt::ClassBuilder<ShadowsMidtonesHighlights>& c)
{
    c.extends<ColorEffectBase>();
    AddEffectMenu(c, "Color Correction/Shadows, Midtones, Highlights", "shadows-midtones-highlights");
    Tip(c.field<&ShadowsMidtonesHighlights::Mode>("Mode"),
        "Color mode. The difference between these two modes is the way shadows are handled.");
    Tip(c.field<&ShadowsMidtonesHighlights::Shadows>("Shadows"),
        "Adds density or darkness, raises or lowers the shadow levels with its alpha value and offset the color "
        "balance in the dark regions with the hue point.");
    Tip(c.field<&ShadowsMidtonesHighlights::Midtones>("Midtones"),
        "Shifts the middle tones to be brighter or darker. For instance, to make your render more warm, just move the "
        "midtone color toward the yellow/red range. The more saturated the color is, the warmer the render becomes.");
    Tip(c.field<&ShadowsMidtonesHighlights::Highlights>("Highlights"),
        "Brightens and tints the entire render but mostly affects the highlights.");
    Tip(Slider(c.field<&ShadowsMidtonesHighlights::Amount>("Amount"), 0, 1), kToneBlendTip);
    c.constructor<&ShadowsMidtonesHighlights::ctor>();
    c.virtual_method<&ShadowsMidtonesHighlights::OnRenderImage_impl>("OnRenderImage");
}

void Technicolor::RegisterClass(srt::ClassBuilder<Technicolor>& c)
{
    c.extends<ColorEffectBase>();
    AddEffectMenu(c, "Color Correction/Technicolor", "technicolor");
    Slider(c.field<&Technicolor::Exposure>("Exposure"), 0, 8);
    c.field<&Technicolor::ChannelBalance>("ChannelBalance");
    Tip(Slider(c.field<&Technicolor::Amount>("Amount"), 0, 1), kToneBlendTip);
    c.constructor<&Technicolor::ctor>();
    c.virtual_method<&Technicolor::OnRenderImage_impl>("OnRenderImage");
}

void Threshold::RegisterClass(srt::ClassBuilder<Threshold>& c)
{
    c.extends<ColorEffectBase>();
    AddEffectMenu(c, "Color Correction/Threshold", "threshold");
    Tip(Slider(c.field<&Threshold::LuminanceCutoff>("LuminanceCutoff"), 1, 255), "Luminosity threshold.");
    Tip(Slider(c.field<&Threshold::JitterRange>("JitterRange"), 0, 128), "Aomunt of randomization.");
    Tip(c.field<&Threshold::Jitter>("Jitter"), "Adds some randomization to the threshold value.");
    c.constructor<&Threshold::ctor>();
    c.virtual_method<&Threshold::OnRenderImage_impl>("OnRenderImage");
}

void RegisterToneCorrectionTypes(srt::ImageBuilder& image)
{
    image.add_enum<LevelsMode>("ColorEffects", "LevelsMode",
                               [](srt::EnumBuilder<LevelsMode>& e)
                               {
                                   e.value("Monochrome", LevelsMode::Monochrome);
                                   e.value("PerChannel", LevelsMode::PerChannel);
                               });
    image.add_enum<ToneMode>("ColorEffects", "ToneMode",
                             [](srt::EnumBuilder<ToneMode>& e)
                             {
                                 e.value("Filmic", ToneMode::Filmic);
                                 e.value("Linear", ToneMode::Linear);
                             });
    image.add<Levels>("ColorEffects", "Levels");
    image.add<BleachBypass>("ColorEffects", "BleachBypass");
    image.add<BrightnessContrastGamma>("ColorEffects", "BrightnessContrastGamma");
    image.add<ContrastGain>("ColorEffects", "ContrastGain");
    image.add<Negative>("ColorEffects", "Negative");
    image.add<Posterize>("ColorEffects", "Posterize");
    image.add<SCurveContrast>("ColorEffects", "SCurveContrast");
    image.add<ShadowsMidtonesHighlights>("ColorEffects", "ShadowsMidtonesHighlights");
    image.add<Technicolor>("ColorEffects", "Technicolor");
    image.add<Threshold>("ColorEffects", "Threshold");
}
} // namespace kvfx
