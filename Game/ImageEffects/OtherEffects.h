/*
 * Declares a set of single-draw image effects, their mode enums and the function that registers
 * them. Most derive from ColorEffectBase and override OnRenderImage_impl; their public fields are
 * the settings read there on every frame. BlendOp and SharpenMode values go straight to the blit
 * as pass numbers, so those enums are tied to the pass order of their shaders.
 */
#pragma once

#include "Game/ImageEffects/ColorEffectBase.h"
#include "ScriptAPI/Math/Vector3.h"

namespace kvfx
{
// The 21 blend modes, in pass order.
enum class BlendOp : int32_t
{
    // Values continue from 0 without gaps, and a new mode belongs at the end, or the later passes
    // and names shift.
    Darken = 0,
    Multiply,
    ColorBurn,
    LinearBurn,
    DarkerColor,
    Lighten,
    Screen,
    ColorDodge,
    LinearDodge,
    LighterColor,
    Overlay,
    SoftLight,
    HardLight,
    VividLight,
    LinearLight,
    PinLight,
    HardMix,
    Difference,
    Exclusion,
    Subtract,
    Divide,
};
// Must equal the number of enumerators. It also sizes the name table: set too high, the extra
// entries would be null pointers.
inline constexpr int32_t kBlendOpCount = 21;
// How Pixelate and Led read their Scale: the cell size, or the number of
// cells across the width.
enum class CellScaleMode : int32_t
{
    CellSize = 0,
    CellCount = 1,
};
enum class NoiseMode : int32_t
{
    // Colored adds 1 to the pass number, next to the 2 added for luminance weighting.
    Monochrome = 0,
    Colored = 1,
};
enum class SharpenMode : int32_t
{
    Normal = 0,
    Fast = 1,
};

struct Pixelate : ColorEffectBase
{
    KV_CLASS(Pixelate);
    float Scale;
    bool AutoAspect;
    float AspectRatio;
    // Decides whether Scale is used as it is or divides the source width.
    CellScaleMode Mode;
    void ctor();
    void OnRenderImage_impl(RenderTexture* source, RenderTexture* destination);
};

struct Blend : ColorEffectBase
{
    KV_CLASS(Blend);
    // May be null; the image is then copied unchanged.
    Ref<Texture> Overlay;
    float Amount;
    BlendOp Mode;
    void ctor();
    void OnRenderImage_impl(RenderTexture* source, RenderTexture* destination);
};

struct ConvolutionMatrix3x3 : ColorEffectBase
{
    KV_CLASS(ConvolutionMatrix3x3);
    KavelEngine::Vector3 Row1;
    KavelEngine::Vector3 Row2;
    KavelEngine::Vector3 Row3;
    // Divides all nine weights before they reach the shader.
    float Normalizer;
    float Amount;
    void ctor();
    void OnRenderImage_impl(RenderTexture* source, RenderTexture* destination);
};

struct Led : ColorEffectBase
{
    KV_CLASS(Led);
    float Scale;
    float Brightness;
    float Shape;
    bool AutoAspect;
    float AspectRatio;
    CellScaleMode Mode;
    void ctor();
    void OnRenderImage_impl(RenderTexture* source, RenderTexture* destination);
};

struct Noise : ColorEffectBase
{
    KV_CLASS(Noise);
    NoiseMode Mode;
    bool Animate;
    // Moves forward in Update while Animate is on and restarts at 0.5 after passing 1000.
    float Seed;
    float Strength;
    float LumaWeight;
    void ctor();
    void Update();
    void OnRenderImage_impl(RenderTexture* source, RenderTexture* destination);
};

struct PixelMatrix : ColorEffectBase
{
    KV_CLASS(PixelMatrix);
    // Width of a tile in whole pixels, at least 3 in the inspector.
    int32_t Size;
    float Brightness;
    bool DarkGaps;
    void ctor();
    void OnRenderImage_impl(RenderTexture* source, RenderTexture* destination);
};

struct Sharpen : ColorEffectBase
{
    KV_CLASS(Sharpen);
    SharpenMode Mode;
    float Strength;
    // At exactly 0 the effect is skipped, as with Strength.
    float Limit;
    void ctor();
    void OnRenderImage_impl(RenderTexture* source, RenderTexture* destination);
};

// Carries no run-time behaviour: an editor tool reads the camera's image.
struct Histogram : KavelEngine::MonoBehaviour
{
    KV_CLASS(Histogram);
    void ctor();
};

void RegisterOtherEffectTypes(srt::ImageBuilder& image);
} // namespace kvfx
