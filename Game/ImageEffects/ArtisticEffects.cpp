/*
 * Implements camera effects that imitate drawing and print: dots, strips, stitches, dither
 * patterns, paint and strokes. Each OnRenderImage_impl turns the effect's fields into shader
 * properties and ends in BlitWith, where the pass number carries the options that are switches or
 * modes. Little is kept between frames: Dithering holds on to its loaded pattern, and Kuwahara
 * writes its corrected Radius back. RegisterArtisticEffectTypes adds the types to the image, and
 * each RegisterClass describes one to the script runtime.
 */
#include "Game/ImageEffects/ArtisticEffects.h"

#include "Game/ImageEffects/EffectProperties.h"
#include "ScriptAPI/Core/Resources.h"

#include <algorithm>
#include <cmath>

namespace kvfx
{
namespace
{
constexpr char kArtBlendTip[] = "Blending factor.";
// Names the shader has to declare in exactly this spelling for the values to arrive.
constexpr char kScreenMatrix[] = "_ScreenMatrix";
constexpr char kStripParams[] = "_StripParams";
constexpr char kStripParams2[] = "_StripParams2";
constexpr char kStripInner[] = "_StripInner";
constexpr char kStripOuter[] = "_StripOuter";
constexpr char kPaper[] = "_Paper";
constexpr char kEdgeThreshold[] = "_EdgeThreshold";
constexpr char kEdgeColor[] = "_EdgeColor";
constexpr char kStitchSize[] = "_StitchSize";
constexpr char kBrightness[] = "_Brightness";
constexpr char kRatio[] = "_Ratio";
constexpr char kPattern[] = "_Pattern";
constexpr char kParams3[] = "_Params3";
} // namespace

void Halftone::ctor()
{
    ColorEffectBase::ctor();
    Scale = 12.0f;
    CellSize = 1.35f;
    Angle = 1.2f;
    Smoothness = 0.08f;
    Center = MakeVector2(0.5f, 0.5f);
    Desaturate = false;
}
// A two-by-two rotation matrix laid out row by row in one vector. An angle of 0 gives 1, 0, 0, 1,
// which is no rotation.
Vector4 Halftone::RotationRow(float angle)
{
    return MakeVector(std::cos(angle), -std::sin(angle), std::sin(angle), std::cos(angle));
}
void Halftone::OnRenderImage_impl(RenderTexture* source, RenderTexture* destination)
{
    // Center is a fraction in the field but is sent in pixels: 0.5, 0.5 at 1920 by 1080 becomes
    // 960, 540.
    SetVector(props::kCenter, MakeVector(Center.x * static_cast<float>(source->get_width()),
                                         Center.y * static_cast<float>(source->get_height()), 0.0f, 0.0f));
    SetVector(props::kParams, MakeVector(Scale, CellSize, Smoothness, 0.0f));
    // One screen per ink: rows of 15, 75, 0 and 45 degrees past the angle.
    const float offsets[4] = {0.2617994f, 1.3089969f, 0.0f, 0.7853982f};
    // Four rotations fit one matrix, a row for each, so a single property carries them all.
    // Separate angles keep the dot grids of the inks from falling on top of each other.
    KavelEngine::Matrix4x4 screens{};
    for (int32_t row = 0; row < 4; ++row)
    {
        // With the default Angle of 1.2, row 0 uses about 1.462 radians and holds about 0.109,
        // -0.994, 0.994 and 0.109.
        const Vector4 r = RotationRow(Angle + offsets[row]);
        screens.set_Item(row, 0, r.x);
        screens.set_Item(row, 1, r.y);
        screens.set_Item(row, 2, r.z);
        screens.set_Item(row, 3, r.w);
    }
    GetMaterial()->SetMatrix(srt::StringNew(kScreenMatrix), screens);
    BlitWith(source, destination, Desaturate ? 1 : 0);
}

void ComicBook::ctor()
{
    ColorEffectBase::ctor();
    LineAngle = 0.6f;
    LineDensity = 180.0f;
    LineFill = 0.5f;
    LineLimits = MakeVector2(0.25f, 0.4f);
    LineInnerColor = MakeColor(0.3f, 0.3f, 0.3f, 1.0f);
    LineOuterColor = MakeColor(0.8f, 0.8f, 0.8f, 1.0f);
    BarColor = MakeColor(0.1f, 0.1f, 0.1f, 1.0f);
    PaperColor = MakeColor(1.0f, 1.0f, 1.0f, 1.0f);
    Outline = false;
    OutlineThreshold = 5.0f;
    OutlineColor = MakeColor(0.0f, 0.0f, 0.0f, 1.0f);
    Amount = 1.0f;
}
void ComicBook::OnRenderImage_impl(RenderTexture* source, RenderTexture* destination)
{
    // The strip direction is sent as cosine and sine, so the shader need not compute them per
    // pixel. The two limits share the vector.
    SetVector(kStripParams, MakeVector(std::cos(LineAngle), std::sin(LineAngle), LineLimits.x, LineLimits.y));
    // LineDensity is scaled up by ten, so the default 180 arrives as 1800.
    SetVector(kStripParams2, MakeVector(LineDensity * 10.0f, LineFill, Amount, 0.0f));
    SetColor(kStripInner, LineInnerColor);
    SetColor(kStripOuter, LineOuterColor);
    SetColor(props::kFillColor, BarColor);
    SetColor(kPaper, PaperColor);
    // The edge values are set only when pass 1, the one with edge detection, is about to draw.
    if (Outline)
    {
        // The value is inverted: the default 5 becomes 0.002, and a lower threshold sends a larger
        // number. The field must not be 0, which its registered lower bound of 0.01 rules out in
        // the editor; that bound gives 1.
        SetFloat(kEdgeThreshold, 1.0f / (OutlineThreshold * 100.0f));
        SetColor(kEdgeColor, OutlineColor);
    }
    BlitWith(source, destination, Outline ? 1 : 0);
}

void CrossStitch::ctor()
{
    ColorEffectBase::ctor();
    Size = 8;
    Brightness = 1.5f;
    Invert = false;
    Pixelated = true;
}
void CrossStitch::OnRenderImage_impl(RenderTexture* source, RenderTexture* destination)
{
    // Size goes out as an integer through the material itself, while the other values use the
    // float helpers.
    GetMaterial()->SetInt(srt::StringNew(kStitchSize), Size);
    SetFloat(kBrightness, Brightness);
    if (Pixelated)
    {
        const float width = static_cast<float>(source->get_width());
        // The number of cells across the picture: 1920 at a Size of 8 gives 240. Size is the
        // divisor and so has to be at least 1, where its slider starts.
        SetFloat(props::kScale, width / static_cast<float>(Size));
        // Width over height, about 1.778 at 1920 by 1080, which lets the shader keep the cells
        // square.
        SetFloat(kRatio, width / static_cast<float>(source->get_height()));
    }
    // Invert adds 1 and Pixelated adds 2, so the defaults draw with pass 2.
    BlitWith(source, destination, (Invert ? 1 : 0) + (Pixelated ? 2 : 0));
}

void Dithering::ctor()
{
    ColorEffectBase::ctor();
    KeepColors = false;
    BlackAndWhite = false;
    // The common luma weights for red, green and blue. They add up to 1, so white keeps its full
    // brightness.
    RedWeight = 0.299f;
    GreenWeight = 0.587f;
    BlueWeight = 0.114f;
    Amount = 1.0f;
    patternTexture = nullptr;
}
void Dithering::OnRenderImage_impl(RenderTexture* source, RenderTexture* destination)
{
    // Comes before the load below, so an effect that is faded out never fetches the pattern.
    if (Amount <= 0.0f)
    {
        CopyUnchanged(source, destination);
        return;
    }
    // Loaded on the first frame that needs it and kept in the field afterwards. If the load yields
    // null, the next frame tries again.
    if (patternTexture == nullptr)
        patternTexture = KavelEngine::Resources::Load<Texture2D>(srt::StringNew(kDitherPatternPath));
    SetTexture(kPattern, patternTexture.object());
    SetVector(props::kParams, MakeVector(RedWeight, GreenWeight, BlueWeight, Amount));
    // Three switches make a pass number from 0 to 7: linear colour space adds 1, BlackAndWhite 2
    // and KeepColors 4. Linear with KeepColors is pass 5.
    BlitWith(source, destination, (EffectUtils::IsLinear() ? 1 : 0) + (BlackAndWhite ? 2 : 0) + (KeepColors ? 4 : 0));
}

void Kuwahara::ctor()
{
    ColorEffectBase::ctor();
    Radius = 3;
}
void Kuwahara::OnRenderImage_impl(RenderTexture* source, RenderTexture* destination)
{
    // Code may set Radius outside the slider, and the pass number depends on it, so it is limited
    // here and the field keeps the result: 9 becomes 6.
    Radius = std::clamp(Radius, 1, 6);
    // The size of one pixel as a fraction of the picture, for stepping to neighbouring pixels.
    SetVector(props::kTexelSize, MakeVector(1.0f / static_cast<float>(source->get_width()),
                                            1.0f / static_cast<float>(source->get_height()), 0.0f, 0.0f));
    // There is one pass per radius, counted from 0, so radius 1 uses pass 0 and radius 6 uses pass
    // 5.
    BlitWith(source, destination, Radius - 1);
}

void Strokes::ctor()
{
    ColorEffectBase::ctor();
    Mode = StrokesMode::WhiteOnBlack;
    Amplitude = 0.025f;
    Frequency = 10.0f;
    StrokeScale = 7.5f;
    ThicknessLimit = 0.2f;
    Threshold = 0.7f;
    Hardness = 0.0f;
    RedWeight = 0.299f;
    GreenWeight = 0.587f;
    BlueWeight = 0.114f;
}
void Strokes::OnRenderImage_impl(RenderTexture* source, RenderTexture* destination)
{
    // Dividing by the height keeps the strokes in proportion to the picture at any resolution. The
    // default 7.5 at a height of 1080 gives about 0.0069.
    const float s = StrokeScale / static_cast<float>(source->get_height());
    // The thickness limit is a share of the scaled stroke, so it grows and shrinks with
    // StrokeScale; the default 0.2 gives about 0.0014.
    SetVector(props::kParams1, MakeVector(Amplitude, Frequency, s, s * ThicknessLimit));
    SetVector(props::kParams2, MakeVector(RedWeight, GreenWeight, BlueWeight, 0.0f));
    SetVector(kParams3, MakeVector(Threshold, Hardness, 0.0f, 0.0f));
    // The number of the Mode is the pass number, so the order of StrokesMode has to match the
    // shader's passes.
    BlitWith(source, destination, static_cast<int32_t>(Mode));
}

void Halftone::RegisterClass(srt::ClassBuilder<Halftone>& c)
{
    c.extends<ColorEffectBase>();
    AddEffectMenu(c, "Artistic Effects/Halftone", "halftone");
    Tip(LowerBound(c.field<&Halftone::Scale>("Scale"), 0), "Global haltfoning scale.");
    Tip(LowerBound(c.field<&Halftone::CellSize>("CellSize"), 0), "Individual dot size.");
    Tip(c.field<&Halftone::Angle>("Angle"), "Rotates the dot placement according to the Center point.");
    Tip(Slider(c.field<&Halftone::Smoothness>("Smoothness"), 0, 1), "Dots antialiasing");
    Tip(c.field<&Halftone::Center>("Center"), "Center point to use for the rotation.");
    Tip(c.field<&Halftone::Desaturate>("Desaturate"), "Turns the effect black & white.");
    c.constructor<&Halftone::ctor>();
    c.method<&Halftone::RotationRow>("RotationRow");
    c.virtual_method<&Halftone::OnRenderImage_impl>("OnRenderImage");
}

void ComicBook::RegisterClass(srt::ClassBuilder<ComicBook>& c)
{
    c.extends<ColorEffectBase>();
    AddEffectMenu(c, "Artistic Effects/Comic Book", "comic-book");
    Tip(c.field<&ComicBook::LineAngle>("LineAngle"), "Strip orientation in radians.");
    Tip(LowerBound(c.field<&ComicBook::LineDensity>("LineDensity"), 0), "Amount of strips to draw.");
    Tip(Slider(c.field<&ComicBook::LineFill>("LineFill"), 0, 1), "Thickness of the inner strip fill.");
    c.field<&ComicBook::LineLimits>("LineLimits");
    NoAlphaPicker(c.field<&ComicBook::LineInnerColor>("LineInnerColor"));
    NoAlphaPicker(c.field<&ComicBook::LineOuterColor>("LineOuterColor"));
    NoAlphaPicker(c.field<&ComicBook::BarColor>("BarColor"));
    NoAlphaPicker(c.field<&ComicBook::PaperColor>("PaperColor"));
    Tip(c.field<&ComicBook::Outline>("Outline"), "Toggle edge detection (slower).");
    // The bound sits above zero because rendering divides by this value.
    Tip(LowerBound(c.field<&ComicBook::OutlineThreshold>("OutlineThreshold"), 0.01f),
        "Edge detection threshold. Use lower values for more visible edges.");
    NoAlphaPicker(c.field<&ComicBook::OutlineColor>("OutlineColor"));
    Tip(Slider(c.field<&ComicBook::Amount>("Amount"), 0, 1), kArtBlendTip);
    c.constructor<&ComicBook::ctor>();
    c.virtual_method<&ComicBook::OnRenderImage_impl>("OnRenderImage");
}

void CrossStitch::RegisterClass(srt::ClassBuilder<CrossStitch>& c)
{
    c.extends<ColorEffectBase>();
    AddEffectMenu(c, "Artistic Effects/Cross Stitch", "cross-stitch");
    Tip(Slider(c.field<&CrossStitch::Size>("Size"), 1, 128), "Works best with power of two values.");
    Tip(Slider(c.field<&CrossStitch::Brightness>("Brightness"), 0, 10),
        "Brightness adjustment. Cross-stitching tends to lower the overall brightness, use this to compensate.");
    Tip(c.field<&CrossStitch::Invert>("Invert"), "Inverts the cross-stiching pattern.");
    Tip(c.field<&CrossStitch::Pixelated>("Pixelated"), "Should the original render be pixelized ?");
    c.constructor<&CrossStitch::ctor>();
    c.virtual_method<&CrossStitch::OnRenderImage_impl>("OnRenderImage");
}

void Dithering::RegisterClass(srt::ClassBuilder<Dithering>& c)
{
    c.extends<ColorEffectBase>();
    AddEffectMenu(c, "Artistic Effects/Dithering", "dithering");
    Tip(c.field<&Dithering::KeepColors>("KeepColors"), "Show the original picture under the dithering pass.");
    Tip(c.field<&Dithering::BlackAndWhite>("BlackAndWhite"), "Convert the original render to black & white.");
    Tip(Slider(c.field<&Dithering::RedWeight>("RedWeight"), 0, 1), "Amount of red to contribute to the luminosity.");
    Tip(Slider(c.field<&Dithering::GreenWeight>("GreenWeight"), 0, 1),
        "Amount of green to contribute to the luminosity.");
    Tip(Slider(c.field<&Dithering::BlueWeight>("BlueWeight"), 0, 1), "Amount of blue to contribute to the luminosity.");
    Tip(Slider(c.field<&Dithering::Amount>("Amount"), 0, 1), kArtBlendTip);
    // Private and not serialized: the texture is a cache that rendering fills again, not a setting
    // to be saved.
    c.field<&Dithering::patternTexture>("patternTexture", srt::Private | srt::NotSerialized);
    c.constructor<&Dithering::ctor>();
    c.virtual_method<&Dithering::OnRenderImage_impl>("OnRenderImage");
}

void Kuwahara::RegisterClass(srt::ClassBuilder<Kuwahara>& c)
{
    c.extends<ColorEffectBase>();
    AddEffectMenu(c, "Artistic Effects/Kuwahara", "kuwahara");
    // The same 1 to 6 that rendering enforces; a wider range needs more passes as well as a change
    // to the clamp.
    Tip(Slider(c.field<&Kuwahara::Radius>("Radius"), 1, 6),
        "Larger radius will give a more abstract look but will lower performances.");
    c.constructor<&Kuwahara::ctor>();
    c.virtual_method<&Kuwahara::OnRenderImage_impl>("OnRenderImage");
}

void Strokes::RegisterClass(srt::ClassBuilder<Strokes>& c)
{
    c.extends<ColorEffectBase>();
    AddEffectMenu(c, "Artistic Effects/Strokes", "strokes");
    c.field<&Strokes::Mode>("Mode");
    Tip(Slider(c.field<&Strokes::Amplitude>("Amplitude"), 0, 0.04f), "Stroke rotation, or wave pattern amplitude.");
    Tip(Slider(c.field<&Strokes::Frequency>("Frequency"), 0, 20), "Wave pattern frequency (higher means more waves).");
    Tip(Slider(c.field<&Strokes::StrokeScale>("StrokeScale"), 4, 12), "Global scaling.");
    Tip(Slider(c.field<&Strokes::ThicknessLimit>("ThicknessLimit"), 0.1f, 0.5f), "Stroke maximum thickness.");
    Tip(Slider(c.field<&Strokes::Threshold>("Threshold"), 0, 1),
        "Contribution threshold (higher means more continous strokes).");
    // Centred on zero, so the pressure can be lowered as well as raised.
    Tip(Slider(c.field<&Strokes::Hardness>("Hardness"), -0.3f, 0.3f), "Stroke pressure.");
    Tip(Slider(c.field<&Strokes::RedWeight>("RedWeight"), 0, 1), "Amount of red to contribute to the strokes.");
    Tip(Slider(c.field<&Strokes::GreenWeight>("GreenWeight"), 0, 1), "Amount of green to contribute to the strokes.");
    Tip(Slider(c.field<&Strokes::BlueWeight>("BlueWeight"), 0, 1), "Amount of blue to contribute to the strokes.");
    c.constructor<&Strokes::ctor>();
    c.virtual_method<&Strokes::OnRenderImage_impl>("OnRenderImage");
}

// Adds the enum and then the effects under the namespace ColorEffects. The strings are the names
// the script runtime uses, so a rename in C++ alone leaves them as they are.
void RegisterArtisticEffectTypes(srt::ImageBuilder& image)
{
    image.add_enum<StrokesMode>("ColorEffects", "StrokesMode",
                                [](srt::EnumBuilder<StrokesMode>& e)
                                {
                                    e.value("WhiteOnBlack", StrokesMode::WhiteOnBlack);
                                    e.value("BlackOnWhite", StrokesMode::BlackOnWhite);
                                    e.value("WhiteOnColor", StrokesMode::WhiteOnColor);
                                    e.value("BlackOnColor", StrokesMode::BlackOnColor);
                                    e.value("ColorOnWhite", StrokesMode::ColorOnWhite);
                                    e.value("ColorOnBlack", StrokesMode::ColorOnBlack);
                                });
    image.add<Halftone>("ColorEffects", "Halftone");
    image.add<ComicBook>("ColorEffects", "ComicBook");
    image.add<CrossStitch>("ColorEffects", "CrossStitch");
    image.add<Dithering>("ColorEffects", "Dithering");
    image.add<Kuwahara>("ColorEffects", "Kuwahara");
    image.add<Strokes>("ColorEffects", "Strokes");
}
} // namespace kvfx
