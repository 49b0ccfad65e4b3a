/*
 * Image effects that need one draw per frame, plus the code that registers them with the script
 * runtime. A frame enters through OnRenderImage_impl, which packs the public fields into shader
 * values and ends in BlitWith, where the last argument selects the shader pass. Blend,
 * ConvolutionMatrix3x3 and Sharpen first test for settings that would change nothing and hand such
 * frames to CopyUnchanged. Shader values have to be set before the blit that reads them. Noise is
 * the one effect whose state moves by itself, through Update. RegisterOtherEffectTypes ties it
 * together by publishing the enums and then the classes.
 */
#include "Game/ImageEffects/OtherEffects.h"

#include "Game/ImageEffects/EffectProperties.h"
#include "ScriptAPI/Platform/Time.h"

#include <cmath>

namespace kvfx
{
namespace
{
// Shared by Blend and ConvolutionMatrix3x3, whose Amount fields mean the same thing.
constexpr char kOtherBlendTip[] = "Blending factor.";
constexpr char kOverlayTex[] = "_Overlay";
constexpr char kKernelTop[] = "_KernelTop";
constexpr char kKernelMiddle[] = "_KernelMiddle";
constexpr char kKernelBottom[] = "_KernelBottom";
// Script-visible names indexed by enum value, so the order must follow BlendOp exactly: entry 10
// is "Overlay" because BlendOp::Overlay is 10. A swapped pair would still compile but would show
// one mode's name on another's pass.
const char* const kBlendOpNames[kBlendOpCount] = {
    "Darken",      "Multiply",    "ColorBurn",    "LinearBurn", "DarkerColor", "Lighten",   "Screen",
    "ColorDodge",  "LinearDodge", "LighterColor", "Overlay",    "SoftLight",   "HardLight", "VividLight",
    "LinearLight", "PinLight",    "HardMix",      "Difference", "Exclusion",   "Subtract",  "Divide"};

// The cell size and aspect of Pixelate and Led.
Vector4 CellParams(RenderTexture* source, CellScaleMode mode, float scale, bool autoAspect, float aspectRatio, float z,
                   float w)
{
    // Taken as a float once, because both the cell size and the automatic aspect are derived from
    // it.
    const float width = static_cast<float>(source->get_width());
    // CellCount turns a number of cells into a size: a 640-pixel-wide source with scale 80 gives
    // cells of 8. CellSize passes 80 through, so the cells then keep their size whatever the
    // resolution. The scale is a divisor in CellCount mode and must not be 0 there; the sliders of
    // both callers start at 1.
    const float s = mode == CellScaleMode::CellCount ? width / scale : scale;
    // The automatic ratio is recomputed from the current source, so it follows a resize: 640x480
    // gives about 1.333. AspectRatio is ignored while autoAspect is on.
    const float r = autoAspect ? width / static_cast<float>(source->get_height()) : aspectRatio;
    // z and w are free slots for the caller: Pixelate leaves them at 0, Led puts its brightness
    // and shape there.
    return MakeVector(s, r, z, w);
}
// Scales one kernel row by the normalizer, so the shader receives finished weights: a row of ones
// divided by 9 gives about 0.111 each, the row of a box blur. The fourth component is padding, as
// a row has three weights.
Vector4 Divided(const KavelEngine::Vector3& row, float by)
{
    return MakeVector(row.x / by, row.y / by, row.z / by, 0.0f);
}
} // namespace

// The fields have no initialisers in the class, so the constructor has to give each of them its
// value, after the base constructor has run. The same holds for the other effects here.
void Pixelate::ctor()
{
    ColorEffectBase::ctor();
    Scale = 80.0f;
    AutoAspect = true;
    AspectRatio = 1.0f;
    Mode = CellScaleMode::CellSize;
}
// Runs the blit for every frame, with no neutral copy. There is no mode-dependent pass either,
// because CellParams has already folded Mode into the cell size.
void Pixelate::OnRenderImage_impl(RenderTexture* source, RenderTexture* destination)
{
    SetVector(props::kParams, CellParams(source, Mode, Scale, AutoAspect, AspectRatio, 0.0f, 0.0f));
    BlitWith(source, destination, -1);
}

void Blend::ctor()
{
    ColorEffectBase::ctor();
    Overlay = nullptr;
    Amount = 1.0f;
    Mode = BlendOp::Darken;
}
// Picks the shader pass from the blend mode; a missing overlay or an amount of 0 or less leaves
// the image as it is.
void Blend::OnRenderImage_impl(RenderTexture* source, RenderTexture* destination)
{
    // Tested before anything is written, so that object() below is reached only with an overlay
    // present.
    if (Overlay == nullptr || Amount <= 0.0f)
    {
        CopyUnchanged(source, destination);
        return;
    }
    SetTexture(kOverlayTex, Overlay.object());
    SetFloat(props::kAmount, Amount);
    // The enum value is the pass index: Darken runs pass 0, Multiply pass 1, Divide pass 20.
    // Reordering BlendOp therefore means reordering the shader's passes as well.
    BlitWith(source, destination, static_cast<int32_t>(Mode));
}

void ConvolutionMatrix3x3::ctor()
{
    ColorEffectBase::ctor();
    Row1 = MakeVector3(0.0f, 0.0f, 0.0f);
    // Only the centre weight is 1, and the normalizer is 1, so the default kernel is the identity:
    // each pixel keeps its own value until a user edits the rows.
    Row2 = MakeVector3(0.0f, 1.0f, 0.0f);
    Row3 = MakeVector3(0.0f, 0.0f, 0.0f);
    Normalizer = 1.0f;
    Amount = 1.0f;
}
// Sends the three normalized rows together with the step from one pixel to the next, which a 3x3
// kernel needs to reach its neighbours.
void ConvolutionMatrix3x3::OnRenderImage_impl(RenderTexture* source, RenderTexture* destination)
{
    if (Amount <= 0.0f)
    {
        CopyUnchanged(source, destination);
        return;
    }
    // The size of one pixel in texture coordinates, for 640x480 about (0.00156, 0.00208). It comes
    // from the source on each frame, so the kernel still covers adjacent pixels after a resize.
    SetVector(props::kTexelSize, MakeVector(1.0f / static_cast<float>(source->get_width()),
                                            1.0f / static_cast<float>(source->get_height()), 0.0f, 0.0f));
    // A normalizer of 0 gives infinite or undefined kernels, as written.
    SetVector(kKernelTop, Divided(Row1, Normalizer));
    SetVector(kKernelMiddle, Divided(Row2, Normalizer));
    SetVector(kKernelBottom, Divided(Row3, Normalizer));
    SetFloat(props::kAmount, Amount);
    BlitWith(source, destination, -1);
}

void Led::ctor()
{
    ColorEffectBase::ctor();
    Scale = 80.0f;
    Brightness = 1.0f;
    Shape = 1.5f;
    AutoAspect = true;
    AspectRatio = 1.0f;
    Mode = CellScaleMode::CellSize;
}
// Shares the cell layout with Pixelate and uses the two spare components for Brightness and Shape,
// so their order here must match what the shader reads from _Params' z and w.
void Led::OnRenderImage_impl(RenderTexture* source, RenderTexture* destination)
{
    SetVector(props::kParams, CellParams(source, Mode, Scale, AutoAspect, AspectRatio, Brightness, Shape));
    BlitWith(source, destination, -1);
}

void Noise::ctor()
{
    ColorEffectBase::ctor();
    Mode = NoiseMode::Monochrome;
    Animate = true;
    Seed = 0.5f;
    Strength = 0.12f;
    LumaWeight = 0.0f;
}
// Advances the seed by a quarter per second, independent of frame rate: a frame of 0.02 seconds
// adds 0.005. With Animate off the seed stays where the user put it.
void Noise::Update()
{
    if (!Animate)
        return;
    // Keeps the seed from growing without limit, which would cost a float its fine steps. The test
    // comes before the addition, so the seed can stand slightly above 1000 for one frame; the next
    // Update restarts it at 0.5 plus that frame's step.
    if (Seed > 1000.0f)
        Seed = 0.5f;
    Seed += KavelEngine::Time::get_deltaTime() * 0.25f;
}
void Noise::OnRenderImage_impl(RenderTexture* source, RenderTexture* destination)
{
    SetVector(props::kParams, MakeVector(Seed, Strength, LumaWeight, 0.0f));
    // Two independent choices make a pass from 0 to 3: coloured noise adds 1, luminance weighting
    // adds 2. Coloured noise with a LumaWeight of 0.3 runs pass 3; the defaults run pass 0.
    BlitWith(source, destination, (Mode != NoiseMode::Monochrome ? 1 : 0) + (LumaWeight > 0.0f ? 2 : 0));
}

void PixelMatrix::ctor()
{
    ColorEffectBase::ctor();
    Size = 9;
    Brightness = 1.4f;
    DarkGaps = true;
}
// Splits the tile width into thirds for the shader and uses DarkGaps to choose between the two
// passes.
void PixelMatrix::OnRenderImage_impl(RenderTexture* source, RenderTexture* destination)
{
    const float size = static_cast<float>(Size);
    // Rounded down so that the boundaries fall on whole pixels. Size 9 gives 3 and 6; size 10
    // gives 3 and 7, leaving a middle part of 4, which is why multiples of 3 look even.
    const float third = std::floor(size / 3.0f);
    SetVector(props::kParams, MakeVector(size, third, size - third, Brightness));
    BlitWith(source, destination, DarkGaps ? 1 : 0);
}

void Sharpen::ctor()
{
    ColorEffectBase::ctor();
    Mode = SharpenMode::Fast;
    Strength = 0.6f;
    Limit = 0.05f;
}
// Packs strength, limit and the size of one source pixel into a single vector, then runs the pass
// whose index is Mode.
void Sharpen::OnRenderImage_impl(RenderTexture* source, RenderTexture* destination)
{
    // Either value at exactly 0 means no sharpening. The comparison is exact, so a tiny non-zero
    // strength still pays for the full pass.
    if (Strength == 0.0f || Limit == 0.0f)
    {
        CopyUnchanged(source, destination);
        return;
    }
    SetVector(props::kParams, MakeVector(Strength, Limit, 1.0f / static_cast<float>(source->get_width()),
                                         1.0f / static_cast<float>(source->get_height())));
    BlitWith(source, destination, static_cast<int32_t>(Mode));
}

// Has no fields to set and derives from MonoBehaviour directly, so the shader handling of
// ColorEffectBase plays no part.
void Histogram::ctor()
{
    KavelEngine::MonoBehaviour::ctor();
}

// The strings are the names scripts and the inspector see, while the template arguments bind the
// C++ members. OnRenderImage is bound to the _impl method as a virtual. The other RegisterClass
// functions follow the same pattern.
void Pixelate::RegisterClass(srt::ClassBuilder<Pixelate>& c)
{
    c.extends<ColorEffectBase>();
    AddEffectMenu(c, "Other Effects/Pixelate", "pixelate");
    Tip(Slider(c.field<&Pixelate::Scale>("Scale"), 1, 1024), "Scale of an individual pixel. Depends on the Mode used.");
    Tip(c.field<&Pixelate::AutoAspect>("AutoAspect"),
        "Turn this on to automatically compute the aspect ratio needed for squared pixels.");
    Tip(c.field<&Pixelate::AspectRatio>("AspectRatio"), "Custom aspect ratio.");
    Tip(c.field<&Pixelate::Mode>("Mode"), "Used for the Scale field.");
    c.constructor<&Pixelate::ctor>();
    c.virtual_method<&Pixelate::OnRenderImage_impl>("OnRenderImage");
}

void Blend::RegisterClass(srt::ClassBuilder<Blend>& c)
{
    c.extends<ColorEffectBase>();
    AddEffectMenu(c, "Other Effects/Blend", "blend");
    Tip(c.field<&Blend::Overlay>("Overlay"), "The Texture2D, RenderTexture or MovieTexture to blend.");
    Tip(Slider(c.field<&Blend::Amount>("Amount"), 0, 1), kOtherBlendTip);
    Tip(c.field<&Blend::Mode>("Mode"), "Blending mode.");
    c.constructor<&Blend::ctor>();
    c.virtual_method<&Blend::OnRenderImage_impl>("OnRenderImage");
}

void ConvolutionMatrix3x3::RegisterClass(srt::ClassBuilder<ConvolutionMatrix3x3>& c)
{
    c.extends<ColorEffectBase>();
    AddEffectMenu(c, "Other Effects/Convolution Matrix 3x3", "convolution-matrix-3x3");
    // The rows are registered without a tip or range, since kernel weights may be negative or
    // larger than 1.
    c.field<&ConvolutionMatrix3x3::Row1>("Row1");
    c.field<&ConvolutionMatrix3x3::Row2>("Row2");
    c.field<&ConvolutionMatrix3x3::Row3>("Row3");
    Tip(c.field<&ConvolutionMatrix3x3::Normalizer>("Normalizer"), "Used to normalize the kernel.");
    Tip(Slider(c.field<&ConvolutionMatrix3x3::Amount>("Amount"), 0, 1), kOtherBlendTip);
    c.constructor<&ConvolutionMatrix3x3::ctor>();
    c.virtual_method<&ConvolutionMatrix3x3::OnRenderImage_impl>("OnRenderImage");
}

void Led::RegisterClass(srt::ClassBuilder<Led>& c)
{
    c.extends<ColorEffectBase>();
    AddEffectMenu(c, "Other Effects/LED", "led");
    Tip(Slider(c.field<&Led::Scale>("Scale"), 1, 255), "Scale of an individual LED. Depends on the Mode used.");
    Tip(Slider(c.field<&Led::Brightness>("Brightness"), 0, 10), "LED brightness booster.");
    Tip(Slider(c.field<&Led::Shape>("Shape"), 1, 3), "LED shape, from softer to harsher.");
    Tip(c.field<&Led::AutoAspect>("AutoAspect"),
        "Turn this on to automatically compute the aspect ratio needed for squared LED.");
    Tip(c.field<&Led::AspectRatio>("AspectRatio"), "Custom aspect ratio.");
    Tip(c.field<&Led::Mode>("Mode"), "Used for the Scale field.");
    c.constructor<&Led::ctor>();
    c.virtual_method<&Led::OnRenderImage_impl>("OnRenderImage");
}

void Noise::RegisterClass(srt::ClassBuilder<Noise>& c)
{
    c.extends<ColorEffectBase>();
    AddEffectMenu(c, "Other Effects/Noise", "noise");
    Tip(c.field<&Noise::Mode>("Mode"), "Black & white or colored noise.");
    Tip(c.field<&Noise::Animate>("Animate"), "Automatically increment the seed to animate the noise.");
    Tip(c.field<&Noise::Seed>("Seed"), "A number used to initialize the noise generator.");
    Tip(Slider(c.field<&Noise::Strength>("Strength"), 0, 1),
        "Strength used to apply the noise. 0 means no noise at all, 1 is full noise.");
    Tip(Slider(c.field<&Noise::LumaWeight>("LumaWeight"), 0, 1), "Reduce the noise visibility in luminous areas.");
    c.constructor<&Noise::ctor>();
    // Registered by name as a plain method, so that the engine can call it each frame; without
    // this entry the seed would stand still.
    c.method<&Noise::Update>("Update");
    c.virtual_method<&Noise::OnRenderImage_impl>("OnRenderImage");
}

void PixelMatrix::RegisterClass(srt::ClassBuilder<PixelMatrix>& c)
{
    c.extends<ColorEffectBase>();
    AddEffectMenu(c, "Other Effects/Pixel Matrix", "pixel-matrix");
    // Only a lower bound: at 3 the tile's thirds are one pixel wide, and anything smaller would
    // round a third down to 0.
    Tip(LowerBound(c.field<&PixelMatrix::Size>("Size"), 3), "Tile size. Works best with multiples of 3.");
    Tip(Slider(c.field<&PixelMatrix::Brightness>("Brightness"), 0, 10), "Tile brightness booster.");
    Tip(c.field<&PixelMatrix::DarkGaps>("DarkGaps"), "Show / hide black borders on every tile.");
    c.constructor<&PixelMatrix::ctor>();
    c.virtual_method<&PixelMatrix::OnRenderImage_impl>("OnRenderImage");
}

void Sharpen::RegisterClass(srt::ClassBuilder<Sharpen>& c)
{
    c.extends<ColorEffectBase>();
    AddEffectMenu(c, "Other Effects/Sharpen", "sharpen");
    Tip(c.field<&Sharpen::Mode>("Mode"), "Sharpening algorithm to use.");
    Tip(Slider(c.field<&Sharpen::Strength>("Strength"), 0, 5), "Sharpening Strength.");
    Tip(Slider(c.field<&Sharpen::Limit>("Limit"), 0, 1), "Limits the amount of sharpening a pixel will receive.");
    c.constructor<&Sharpen::ctor>();
    c.virtual_method<&Sharpen::OnRenderImage_impl>("OnRenderImage");
}

void Histogram::RegisterClass(srt::ClassBuilder<Histogram>& c)
{
    c.extends<KavelEngine::MonoBehaviour>();
    AddEffectMenu(c, "Utilities/Histogram", "histogram");
    c.constructor<&Histogram::ctor>();
}

// Publishes the enums ahead of the classes whose fields use them. All names go into the
// "ColorEffects" namespace.
void RegisterOtherEffectTypes(srt::ImageBuilder& image)
{
    image.add_enum<BlendOp>("ColorEffects", "BlendOp",
                            [](srt::EnumBuilder<BlendOp>& e)
                            {
                                // Relies on BlendOp running from 0 without gaps, so that the index
                                // serves as both the name's position and the enum's value.
                                for (int32_t i = 0; i < kBlendOpCount; ++i)
                                    e.value(kBlendOpNames[i], static_cast<BlendOp>(i));
                            });
    image.add_enum<CellScaleMode>("ColorEffects", "CellScaleMode",
                                  [](srt::EnumBuilder<CellScaleMode>& e)
                                  {
                                      e.value("CellSize", CellScaleMode::CellSize);
                                      e.value("CellCount", CellScaleMode::CellCount);
                                  });
    image.add_enum<NoiseMode>("ColorEffects", "NoiseMode",
                              [](srt::EnumBuilder<NoiseMode>& e)
                              {
                                  e.value("Monochrome", NoiseMode::Monochrome);
                                  e.value("Colored", NoiseMode::Colored);
                              });
    image.add_enum<SharpenMode>("ColorEffects", "SharpenMode",
                                [](srt::EnumBuilder<SharpenMode>& e)
                                {
                                    e.value("Normal", SharpenMode::Normal);
                                    e.value("Fast", SharpenMode::Fast);
                                });
    image.add<Pixelate>("ColorEffects", "Pixelate");
    image.add<Blend>("ColorEffects", "Blend");
    image.add<ConvolutionMatrix3x3>("ColorEffects", "ConvolutionMatrix3x3");
    image.add<Led>("ColorEffects", "Led");
    image.add<Noise>("ColorEffects", "Noise");
    image.add<PixelMatrix>("ColorEffects", "PixelMatrix");
    image.add<Sharpen>("ColorEffects", "Sharpen");
    image.add<Histogram>("ColorEffects", "Histogram");
}
} // namespace kvfx
