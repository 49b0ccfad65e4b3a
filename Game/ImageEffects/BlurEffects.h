/*
 * Declares six blur effects and the two quality enums that four of them share between them. The
 * Gaussian pair splits its work into virtual steps, one for a single pass and one for several, so
 * that one common frame can drive both. The others need just a constructor and a render method.
 * Settings are public fields because registration binds them by name and drawing reads them afresh
 * on each frame.
 */
#pragma once

#include "Game/ImageEffects/ColorEffectBase.h"
#include "ScriptAPI/Math/Vector2.h"

namespace kvfx
{
// Quality presets: a preset's value is its sample count; the custom member
// takes the effect's Samples field instead.
enum class DirectionalBlurQuality : int32_t
{
    Low = 2,
    Normal = 4,
    High = 6,
    // The 7 only has to differ from the presets; it never serves as a sample count. A new preset
    // must therefore not use 7.
    Custom = 7,
};
enum class SampleQuality : int32_t
{
    Low = 4,
    Normal = 8,
    High = 12,
    // As above, 13 is a marker. A preset needing 13 samples would collide with it.
    Custom = 13,
};

// A separable blur over downscaled temporaries, blended over the source
// below an amount of 1.
struct GaussianBlur : ColorEffectBase
{
    KV_CLASS(GaussianBlur);

    int32_t PassCount;
    // Divides both sides: 1920 x 1080 with a divisor of 2 is blurred at 960 x 540, a quarter of
    // the pixels.
    float SizeDivisor;
    float Amount;

    void ctor();
    void OnRenderImage_impl(RenderTexture* source, RenderTexture* destination);
    void BlurOnePass_impl(RenderTexture* source, RenderTexture* destination);
    void BlurSeveralPasses_impl(RenderTexture* source, RenderTexture* destination);
    // The callable name for the step; BlurOnePass_impl holds the body that registration attaches
    // to it.
    KV_VIRTUAL(void, BlurOnePass, (RenderTexture * source, RenderTexture* destination), (source, destination));
    KV_VIRTUAL(void, BlurSeveralPasses, (RenderTexture * source, RenderTexture* destination), (source, destination));
};

// The same at full size with depth-aware weights.
struct BilateralGaussianBlur : ColorEffectBase
{
    KV_CLASS(BilateralGaussianBlur);

    int32_t PassCount;
    // In slider units; it is divided by 10000 before it reaches the shader.
    float Threshold;
    float Amount;

    void ctor();
    void Start();
    void OnRenderImage_impl(RenderTexture* source, RenderTexture* destination);
    void BlurOnePass_impl(RenderTexture* source, RenderTexture* destination);
    void BlurSeveralPasses_impl(RenderTexture* source, RenderTexture* destination);
    KV_VIRTUAL(void, BlurOnePass, (RenderTexture * source, RenderTexture* destination), (source, destination));
    KV_VIRTUAL(void, BlurSeveralPasses, (RenderTexture * source, RenderTexture* destination), (source, destination));
};

// Blurs along one direction, with the samples spread over a length set by Strength.
struct DirectionalBlur : ColorEffectBase
{
    KV_CLASS(DirectionalBlur);

    DirectionalBlurQuality Quality;
    int32_t Samples;
    float Strength;
    float Angle;

    void ctor();
    void OnRenderImage_impl(RenderTexture* source, RenderTexture* destination);
};

// Blurs around Center, where 0.5, 0.5 is the middle of the image, either plainly or as a vignette.
struct RadialBlur : ColorEffectBase
{
    KV_CLASS(RadialBlur);

    float Strength;
    int32_t Samples;
    KavelEngine::Vector2 Center;
    SampleQuality Quality;
    float Sharpness;
    float Darkness;
    bool AsVignette;

    void ctor();
    void OnRenderImage_impl(RenderTexture* source, RenderTexture* destination);
};

// Blurs by sampling at growing amounts of lens distortion; both factors are divided by the sample
// count.
struct LensDistortionBlur : ColorEffectBase
{
    KV_CLASS(LensDistortionBlur);

    SampleQuality Quality;
    int32_t Samples;
    float SphericalFactor;
    float CubicFactor;
    float Scale;

    void ctor();
    void OnRenderImage_impl(RenderTexture* source, RenderTexture* destination);
};

// Has a radius and a sample count but no preset, so Samples always applies.
struct GrainyBlur : ColorEffectBase
{
    KV_CLASS(GrainyBlur);

    float Radius;
    int32_t Samples;

    void ctor();
    void OnRenderImage_impl(RenderTexture* source, RenderTexture* destination);
};

void RegisterBlurEffectTypes(srt::ImageBuilder& image);
} // namespace kvfx
