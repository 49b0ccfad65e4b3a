/*
 * Ten colour effects that share one pattern: the constructor sets the defaults, OnRenderImage_impl
 * turns the fields into shader properties, and BlitWith draws source into destination. The
 * properties must be written before the blit, since that draw is what uses them. Grayscale,
 * PhotoFilter and Vibrance copy the image through CopyUnchanged instead when their strength is
 * zero or less. Where a pass is chosen, it comes from the colour space, an Advanced switch or an
 * enum value. The RegisterClass functions describe fields, slider ranges and methods to the script
 * runtime, and RegisterColorCorrectionTypes at the end adds the types to an image.
 */
#include "Game/ImageEffects/ColorCorrections.h"

#include "Game/ImageEffects/EffectProperties.h"
#include "ScriptAPI/Core/ClassStatics.h"
#include "ScriptAPI/Core/NewObject.h"

namespace kvfx
{
namespace
{
// Shared by DynamicLookup, Grayscale and PhotoFilter; HueFocus carries its own text with different
// capitals, so an edit here does not reach it.
constexpr char kColorBlendTip[] = "Blending factor.";

// A hue, saturation and value band as the shader reads it.
Vector4 HsvBand(float hue, float saturation, float value)
{
    // Scales degrees to turns and percentages to fractions: hue 90, saturation 50 and value -20
    // give (0.25, 0.5, -0.2, 0). The signs survive, so the slider limits of -180 to 180 and -100
    // to 100 become -0.5 to 0.5 and -1 to 1. Nothing is wrapped or clamped here.
    return MakeVector(hue / 360.0f, saturation * 0.01f, value * 0.01f, 0.0f);
}
} // namespace

// Builds the table of unit vectors that turns a channel choice into a mask. An entry's position
// must equal the numeric value of its SourceChannel member, because OnRenderImage_impl indexes
// with the cast enum.
void ChannelSwapper::StaticInitializer()
{
    srt::Array<Vector4>* channels = kvapi::NewArray<Vector4>(3);
    channels->data()[0] = MakeVector(1.0f, 0.0f, 0.0f, 0.0f);
    channels->data()[1] = MakeVector(0.0f, 1.0f, 0.0f, 0.0f);
    channels->data()[2] = MakeVector(0.0f, 0.0f, 1.0f, 0.0f);
    // Stored only after all three entries are filled, so the static never refers to a half-built
    // table.
    s_Channels = channels;
}
void ChannelSwapper::ctor()
{
    // The defaults below map each output channel to the source channel of the same name.
    ColorEffectBase::ctor();
    Red = SourceChannel::Red;
    Green = SourceChannel::Green;
    Blue = SourceChannel::Blue;
}
void ChannelSwapper::OnRenderImage_impl(RenderTexture* source, RenderTexture* destination)
{
    // Must come before the first use of s_Channels, which is dereferenced below without a null
    // check.
    kvapi::RunClassConstructor<ChannelSwapper>();
    // An out-of-range member raises at its own write; the earlier writes stay.
    SetVector(props::kRed, (*s_Channels)[static_cast<int32_t>(Red)]);
    SetVector(props::kGreen, (*s_Channels)[static_cast<int32_t>(Green)]);
    SetVector(props::kBlue, (*s_Channels)[static_cast<int32_t>(Blue)]);
    BlitWith(source, destination, -1);
}

void ChannelClamper::ctor()
{
    ColorEffectBase::ctor();
    // Each pair starts as 0 to 1, with x as the first bound and y as the second.
    Red = Green = Blue = MakeVector2(0.0f, 1.0f);
}
void ChannelClamper::OnRenderImage_impl(RenderTexture* source, RenderTexture* destination)
{
    // The pair travels in x and y in its stored order; z and w are padding. No ordering or limit
    // is imposed on the two values here.
    SetVector(props::kRedClamp, MakeVector(Red.x, Red.y, 0.0f, 0.0f));
    SetVector(props::kGreenClamp, MakeVector(Green.x, Green.y, 0.0f, 0.0f));
    SetVector(props::kBlueClamp, MakeVector(Blue.x, Blue.y, 0.0f, 0.0f));
    BlitWith(source, destination, -1);
}

void ChannelMixer::ctor()
{
    ColorEffectBase::ctor();
    // The values are percentages. These defaults form an identity matrix once scaled by 0.01, and
    // the zero Constant adds no offset.
    Red = MakeVector3(100.0f, 0.0f, 0.0f);
    Green = MakeVector3(0.0f, 100.0f, 0.0f);
    Blue = MakeVector3(0.0f, 0.0f, 100.0f);
    Constant = MakeVector3(0.0f, 0.0f, 0.0f);
}
void ChannelMixer::OnRenderImage_impl(RenderTexture* source, RenderTexture* destination)
{
    // The matrix is transposed on the way out: each vector gathers one component from all three
    // fields, not one whole field. With Red (50, 50, 0) and the other defaults, the red vector is
    // (0.5, 0, 0), the green one (0.5, 1, 0) and the blue one (0, 0, 1). Sending the fields
    // directly would swap the roles of rows and columns for any matrix that is not symmetric.
    SetVector(props::kRed, MakeVector(Red.x * 0.01f, Green.x * 0.01f, Blue.x * 0.01f, 0.0f));
    SetVector(props::kGreen, MakeVector(Red.y * 0.01f, Green.y * 0.01f, Blue.y * 0.01f, 0.0f));
    SetVector(props::kBlue, MakeVector(Red.z * 0.01f, Green.z * 0.01f, Blue.z * 0.01f, 0.0f));
    // Constant is not part of the transpose; it keeps its own component order and gets only the
    // percentage scale.
    SetVector(props::kConstant, MakeVector(Constant.x * 0.01f, Constant.y * 0.01f, Constant.z * 0.01f, 0.0f));
    BlitWith(source, destination, -1);
}

void DynamicLookup::ctor()
{
    ColorEffectBase::ctor();
    // Each default is the pure colour its field is named after, at full alpha.
    White = MakeColor(1, 1, 1, 1);
    Black = MakeColor(0, 0, 0, 1);
    Red = MakeColor(1, 0, 0, 1);
    Green = MakeColor(0, 1, 0, 1);
    Blue = MakeColor(0, 0, 1, 1);
    Yellow = MakeColor(1, 1, 0, 1);
    Magenta = MakeColor(1, 0, 1, 1);
    Cyan = MakeColor(0, 1, 1, 1);
    Amount = 1.0f;
}
void DynamicLookup::OnRenderImage_impl(RenderTexture* source, RenderTexture* destination)
{
    // These names are shared with other effects but hold other data: here the red, green and blue
    // properties are colours, while ChannelSwapper and ChannelMixer write vectors to them.
    SetColor(props::kWhite, White);
    SetColor(props::kBlack, Black);
    SetColor(props::kRed, Red);
    SetColor(props::kGreen, Green);
    SetColor(props::kBlue, Blue);
    SetColor(props::kYellow, Yellow);
    SetColor(props::kMagenta, Magenta);
    SetColor(props::kCyan, Cyan);
    SetFloat(props::kAmount, Amount);
    // The pass follows the colour space at every draw, so a change of colour space needs no other
    // update here.
    BlitWith(source, destination, EffectUtils::IsLinear() ? 1 : 0);
}

void Grayscale::ctor()
{
    ColorEffectBase::ctor();
    // The weights are the well-known Rec. 601 luma coefficients and add up to 1, which keeps white
    // at full brightness. Edited weights are not normalised again.
    RedWeight = 0.299f;
    GreenWeight = 0.587f;
    BlueWeight = 0.114f;
    Amount = 1.0f;
}
void Grayscale::OnRenderImage_impl(RenderTexture* source, RenderTexture* destination)
{
    // With no blend the result would be the source, so the shader is skipped. The copy is still
    // needed, because destination must receive an image.
    if (Amount <= 0.0f)
    {
        CopyUnchanged(source, destination);
        return;
    }
    // The weights fill x, y and z, and the blend takes w. HueFocus writes the same property with a
    // different layout.
    SetVector(props::kParams, MakeVector(RedWeight, GreenWeight, BlueWeight, Amount));
    BlitWith(source, destination, -1);
}

void HueFocus::ctor()
{
    ColorEffectBase::ctor();
    Hue = 0.0f;
    Range = 30.0f;
    Boost = 0.5f;
    Amount = 1.0f;
}
void HueFocus::OnRenderImage_impl(RenderTexture* source, RenderTexture* destination)
{
    // Hue is divided by 360 but Range by 180, so the two scales differ. Hue 0 and Range 30 give a
    // centre of 0 and bounds of about -0.167 and 0.167.
    const float hue = Hue / 360.0f;
    const float range = Range / 180.0f;
    // The bounds are sent without wrapping, so they can fall below 0 or above 1 when the centre
    // lies near either end of the hue scale.
    SetVector(props::kRange, MakeVector(hue - range, hue + range, 0.0f, 0.0f));
    // Boost goes out as a factor starting at 1: the default 0.5 becomes 1.5, and the slider range
    // 0 to 1 becomes 1 to 2.
    SetVector(props::kParams, MakeVector(hue, Boost + 1.0f, Amount, 0.0f));
    BlitWith(source, destination, -1);
}

void HueSaturationValue::ctor()
{
    ColorEffectBase::ctor();
    // Zero everywhere means no shift, for the global band and for the six numbered ones.
    GlobalHue = GlobalSaturation = GlobalValue = 0.0f;
    Band1Hue = Band1Saturation = Band1Value = 0.0f;
    Band2Hue = Band2Saturation = Band2Value = 0.0f;
    Band3Hue = Band3Saturation = Band3Value = 0.0f;
    Band4Hue = Band4Saturation = Band4Value = 0.0f;
    Band5Hue = Band5Saturation = Band5Value = 0.0f;
    Band6Hue = Band6Saturation = Band6Value = 0.0f;
    Advanced = false;
}
void HueSaturationValue::OnRenderImage_impl(RenderTexture* source, RenderTexture* destination)
{
    // Written in both modes, ahead of the choice of pass.
    SetVector(props::kMaster, HsvBand(GlobalHue, GlobalSaturation, GlobalValue));
    if (Advanced)
    {
        // Band numbers start at 1 and the property array at 0, so Band1 goes to entry 0 and Band6
        // to entry 5. With Advanced off these writes are skipped, yet the fields keep their values
        // for when it is turned on again.
        SetVector(props::kBands[0], HsvBand(Band1Hue, Band1Saturation, Band1Value));
        SetVector(props::kBands[1], HsvBand(Band2Hue, Band2Saturation, Band2Value));
        SetVector(props::kBands[2], HsvBand(Band3Hue, Band3Saturation, Band3Value));
        SetVector(props::kBands[3], HsvBand(Band4Hue, Band4Saturation, Band4Value));
        SetVector(props::kBands[4], HsvBand(Band5Hue, Band5Saturation, Band5Value));
        SetVector(props::kBands[5], HsvBand(Band6Hue, Band6Saturation, Band6Value));
    }
    // The same flag guards the band writes above and picks the pass. Keep the two together, or
    // pass 1 could run with bands that were not updated for this draw.
    BlitWith(source, destination, Advanced ? 1 : 0);
}

void PhotoFilter::ctor()
{
    ColorEffectBase::ctor();
    FilterTint = MakeColor(1.0f, 0.5f, 0.2f, 1.0f);
    Density = 0.35f;
}
void PhotoFilter::OnRenderImage_impl(RenderTexture* source, RenderTexture* destination)
{
    // Skips the tint at zero density, and also for a negative value set from code.
    if (Density <= 0.0f)
    {
        CopyUnchanged(source, destination);
        return;
    }
    SetColor(props::kFilterColor, FilterTint);
    SetFloat(props::kDensity, Density);
    BlitWith(source, destination, -1);
}

void Vibrance::ctor()
{
    ColorEffectBase::ctor();
    Amount = 0.0f;
    RedBias = GreenBias = BlueBias = 1.0f;
    Advanced = false;
}
void Vibrance::OnRenderImage_impl(RenderTexture* source, RenderTexture* destination)
{
    if (Amount <= 0.0f)
    {
        CopyUnchanged(source, destination);
        return;
    }
    // The two modes scale Amount differently: 50 becomes 0.5 with Advanced on and 1.0 with it off.
    // Only the advanced branch sends the channel biases, so editing them has no effect in the
    // simple mode.
    if (Advanced)
    {
        SetFloat(props::kAmount, Amount * 0.01f);
        SetVector(props::kChannelWeights, MakeVector(RedBias, GreenBias, BlueBias, 0.0f));
    }
    else
        SetFloat(props::kAmount, Amount * 0.02f);
    BlitWith(source, destination, Advanced ? 1 : 0);
}

void WhiteBalance::ctor()
{
    ColorEffectBase::ctor();
    White = MakeColor(0.5f, 0.5f, 0.5f, 1.0f);
    Mode = WhiteBalanceMode::Complex;
}
void WhiteBalance::Reset_impl()
{
    // The grey depends on the colour space at the moment of the reset, whereas the constructor
    // uses 0.5 without asking. Mode is left as it is.
    const float grey = EffectUtils::IsLinear() ? 0.72974f : 0.5f;
    White = MakeColor(grey, grey, grey, 1.0f);
}
void WhiteBalance::OnRenderImage_impl(RenderTexture* source, RenderTexture* destination)
{
    SetColor(props::kWhite, White);
    // The enum's numeric value is the pass index, so the WhiteBalanceMode values must stay in step
    // with the order of the shader's passes.
    BlitWith(source, destination, static_cast<int32_t>(Mode));
}

void ChannelSwapper::RegisterClass(srt::ClassBuilder<ChannelSwapper>& c)
{
    c.extends<ColorEffectBase>();
    AddEffectMenu(c, "Color Correction/Channel Swapper", "channel-swapper");
    Tip(c.field<&ChannelSwapper::Red>("Red"), "Source channel to use for the output red channel.");
    Tip(c.field<&ChannelSwapper::Green>("Green"), "Source channel to use for the output green channel.");
    Tip(c.field<&ChannelSwapper::Blue>("Blue"), "Source channel to use for the output blue channel.");
    // The runtime knows this field as m_Channels, not by its C++ name. It is marked init-only,
    // which fits its single assignment in StaticInitializer.
    c.static_field<&ChannelSwapper::s_Channels>("m_Channels", srt::Private | srt::InitOnly);
    c.constructor<&ChannelSwapper::ctor>();
    // The _impl body is registered under the plain method name, as in the other effects below.
    c.virtual_method<&ChannelSwapper::OnRenderImage_impl>("OnRenderImage");
}

void ChannelClamper::RegisterClass(srt::ClassBuilder<ChannelClamper>& c)
{
    c.extends<ColorEffectBase>();
    AddEffectMenu(c, "Color Correction/Channel Clamper", "channel-clamper");
    c.field<&ChannelClamper::Red>("Red");
    c.field<&ChannelClamper::Green>("Green");
    c.field<&ChannelClamper::Blue>("Blue");
    c.constructor<&ChannelClamper::ctor>();
    c.virtual_method<&ChannelClamper::OnRenderImage_impl>("OnRenderImage");
}

void ChannelMixer::RegisterClass(srt::ClassBuilder<ChannelMixer>& c)
{
    c.extends<ColorEffectBase>();
    AddEffectMenu(c, "Color Correction/Channel Mixer", "channel-mixer");
    c.field<&ChannelMixer::Red>("Red");
    c.field<&ChannelMixer::Green>("Green");
    c.field<&ChannelMixer::Blue>("Blue");
    c.field<&ChannelMixer::Constant>("Constant");
    c.constructor<&ChannelMixer::ctor>();
    c.virtual_method<&ChannelMixer::OnRenderImage_impl>("OnRenderImage");
}

void DynamicLookup::RegisterClass(srt::ClassBuilder<DynamicLookup>& c)
{
    c.extends<ColorEffectBase>();
    AddEffectMenu(c, "Color Correction/Dynamic Lookup", "dynamic-lookup");
    NoAlphaPicker(c.field<&DynamicLookup::White>("White"));
    NoAlphaPicker(c.field<&DynamicLookup::Black>("Black"));
    NoAlphaPicker(c.field<&DynamicLookup::Red>("Red"));
    NoAlphaPicker(c.field<&DynamicLookup::Green>("Green"));
    NoAlphaPicker(c.field<&DynamicLookup::Blue>("Blue"));
    NoAlphaPicker(c.field<&DynamicLookup::Yellow>("Yellow"));
    NoAlphaPicker(c.field<&DynamicLookup::Magenta>("Magenta"));
    NoAlphaPicker(c.field<&DynamicLookup::Cyan>("Cyan"));
    // The range is a property of the registered field; OnRenderImage_impl applies no clamp of its
    // own to Amount.
    Tip(Slider(c.field<&DynamicLookup::Amount>("Amount"), 0, 1), kColorBlendTip);
    c.constructor<&DynamicLookup::ctor>();
    c.virtual_method<&DynamicLookup::OnRenderImage_impl>("OnRenderImage");
}

void Grayscale::RegisterClass(srt::ClassBuilder<Grayscale>& c)
{
    c.extends<ColorEffectBase>();
    AddEffectMenu(c, "Color Correction/Grayscale", "grayscale");
    Tip(Slider(c.field<&Grayscale::RedWeight>("RedWeight"), 0, 1), "Amount of red to contribute to the luminosity.");
    Tip(Slider(c.field<&Grayscale::GreenWeight>("GreenWeight"), 0, 1),
        "Amount of green to contribute to the luminosity.");
    Tip(Slider(c.field<&Grayscale::BlueWeight>("BlueWeight"), 0, 1), "Amount of blue to contribute to the luminosity.");
    Tip(Slider(c.field<&Grayscale::Amount>("Amount"), 0, 1), kColorBlendTip);
    c.constructor<&Grayscale::ctor>();
    c.virtual_method<&Grayscale::OnRenderImage_impl>("OnRenderImage");
}

void HueFocus::RegisterClass(srt::ClassBuilder<HueFocus>& c)
{
    c.extends<ColorEffectBase>();
    AddEffectMenu(c, "Color Correction/Hue Focus", "hue-focus");
    Tip(Slider(c.field<&HueFocus::Hue>("Hue"), 0, 360), "Center hue.");
    // The lower limit of 1 keeps the slider from reaching a band of zero width.
    Tip(Slider(c.field<&HueFocus::Range>("Range"), 1, 180), "Hue range to focus on.");
    Tip(Slider(c.field<&HueFocus::Boost>("Boost"), 0, 1), "Makes the colored pixels more vibrant.");
    Tip(Slider(c.field<&HueFocus::Amount>("Amount"), 0, 1), "Blending Factor.");
    c.constructor<&HueFocus::ctor>();
    c.virtual_method<&HueFocus::OnRenderImage_impl>("OnRenderImage");
}

void HueSaturationValue::RegisterClass(srt::ClassBuilder<HueSaturationValue>& c)
{
    c.extends<ColorEffectBase>();
    AddEffectMenu(c, "Color Correction/Hue, Saturation, Value", "hue-saturation-value");
// Registers the three sliders of one band. The prefix is pasted into the member name and also
// turned into the text of the registered name, so renaming a band's members renames its script
// fields too. It expands to several statements and leaves the last semicolon to the caller, so it
// must not be the unbraced body of a condition.
#define KV_HSV_BAND(Prefix)                                                                                            \
    Slider(c.field<&HueSaturationValue::Prefix##Hue>(#Prefix "Hue"), -180, 180);                                      \
    Slider(c.field<&HueSaturationValue::Prefix##Saturation>(#Prefix "Saturation"), -100, 100);                        \
    Slider(c.field<&HueSaturationValue::Prefix##Value>(#Prefix "Value"), -100, 100)
    KV_HSV_BAND(Global);
    KV_HSV_BAND(Band1);
    KV_HSV_BAND(Band2);
    KV_HSV_BAND(Band3);
    KV_HSV_BAND(Band4);
    KV_HSV_BAND(Band5);
    KV_HSV_BAND(Band6);
#undef KV_HSV_BAND
    c.field<&HueSaturationValue::Advanced>("Advanced");
    c.constructor<&HueSaturationValue::ctor>();
    c.virtual_method<&HueSaturationValue::OnRenderImage_impl>("OnRenderImage");
}

void PhotoFilter::RegisterClass(srt::ClassBuilder<PhotoFilter>& c)
{
    c.extends<ColorEffectBase>();
    AddEffectMenu(c, "Color Correction/Photo Filter", "photo-filter");
    Tip(NoAlphaPicker(c.field<&PhotoFilter::FilterTint>("FilterTint")), "Lens filter color.");
    Tip(Slider(c.field<&PhotoFilter::Density>("Density"), 0, 1), kColorBlendTip);
    c.constructor<&PhotoFilter::ctor>();
    c.virtual_method<&PhotoFilter::OnRenderImage_impl>("OnRenderImage");
}

void Vibrance::RegisterClass(srt::ClassBuilder<Vibrance>& c)
{
    c.extends<ColorEffectBase>();
    AddEffectMenu(c, "Color Correction/Vibrance", "vibrance");
    Tip(Slider(c.field<&Vibrance::Amount>("Amount"), -100, 100),
        "Adjusts the saturation so that clipping is minimized as colors approach full saturation.");
    // The biases may be negative, and their default of 1 weights the three channels equally.
    Slider(c.field<&Vibrance::RedBias>("RedBias"), -5, 5);
    Slider(c.field<&Vibrance::GreenBias>("GreenBias"), -5, 5);
    Slider(c.field<&Vibrance::BlueBias>("BlueBias"), -5, 5);
    c.field<&Vibrance::Advanced>("Advanced");
    c.constructor<&Vibrance::ctor>();
    c.virtual_method<&Vibrance::OnRenderImage_impl>("OnRenderImage");
}

void WhiteBalance::RegisterClass(srt::ClassBuilder<WhiteBalance>& c)
{
    c.extends<ColorEffectBase>();
    AddEffectMenu(c, "Color Correction/White Balance", "white-balance");
    Tip(NoAlphaPicker(c.field<&WhiteBalance::White>("White")), "Reference white point or midtone value.");
    Tip(c.field<&WhiteBalance::Mode>("Mode"), "Algorithm used.");
    c.constructor<&WhiteBalance::ctor>();
    c.virtual_method<&WhiteBalance::Reset_impl>("Reset");
    c.virtual_method<&WhiteBalance::OnRenderImage_impl>("OnRenderImage");
}

// Adds both enums ahead of ChannelSwapper and WhiteBalance, whose fields use them. A new effect
// needs its own line here as well as a RegisterClass.
void RegisterColorCorrectionTypes(srt::ImageBuilder& image)
{
    image.add_enum<SourceChannel>("ColorEffects", "SourceChannel",
                                  [](srt::EnumBuilder<SourceChannel>& e)
                                  {
                                      e.value("Red", SourceChannel::Red);
                                      e.value("Green", SourceChannel::Green);
                                      e.value("Blue", SourceChannel::Blue);
                                  });
    image.add_enum<WhiteBalanceMode>("ColorEffects", "WhiteBalanceMode",
                                     [](srt::EnumBuilder<WhiteBalanceMode>& e)
                                     {
                                         e.value("Simple", WhiteBalanceMode::Simple);
                                         e.value("Complex", WhiteBalanceMode::Complex);
                                     });
    image.add<ChannelSwapper>("ColorEffects", "ChannelSwapper");
    image.add<ChannelClamper>("ColorEffects", "ChannelClamper");
    image.add<ChannelMixer>("ColorEffects", "ChannelMixer");
    image.add<DynamicLookup>("ColorEffects", "DynamicLookup");
    image.add<Grayscale>("ColorEffects", "Grayscale");
    image.add<HueFocus>("ColorEffects", "HueFocus");
    image.add<HueSaturationValue>("ColorEffects", "HueSaturationValue");
    image.add<PhotoFilter>("ColorEffects", "PhotoFilter");
    image.add<Vibrance>("ColorEffects", "Vibrance");
    image.add<WhiteBalance>("ColorEffects", "WhiteBalance");
}
} // namespace kvfx
