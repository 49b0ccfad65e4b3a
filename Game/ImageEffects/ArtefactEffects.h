/*
 * Declares the camera effects that distort, split, frame or darken the picture, along with the
 * modes two of them offer. All derive from ColorEffectBase and share one shape: public fields as
 * settings, a ctor that fills them and an OnRenderImage_impl that draws with them. The fields
 * carry no initial values here, so an effect has its defaults only after ctor has run.
 */
#pragma once

#include "Game/ImageEffects/ColorEffectBase.h"

namespace kvfx
{
// The numbers double as pass numbers, since FastVignette casts Mode straight to the pass;
// renumbering them would select other passes.
enum class FastVignetteMode : int32_t
{
    Classic = 0,
    Desaturate = 1,
    Colored = 2,
};
// Also used as pass numbers. Complex in addition slows the timer to a tenth.
enum class WiggleMode : int32_t
{
    Simple = 0,
    Complex = 1,
};

struct AnalogTV : ColorEffectBase
{
    KV_CLASS(AnalogTV);
    bool AnimatePhase;
    // Advanced by Update only while AnimatePhase is set; otherwise it stays as assigned.
    float Phase;
    bool BlackAndWhite;
    float NoiseIntensity;
    float LineBrightness;
    int32_t LineCount;
    float LineShift;
    bool VerticalLines;
    float SphericalFactor;
    float CubicFactor;
    float Scale;
    void ctor();
    void Update();
    void OnRenderImage_impl(RenderTexture* source, RenderTexture* destination);
};

struct ChromaticAberration : ColorEffectBase
{
    KV_CLASS(ChromaticAberration);
    float RedIndex;
    float GreenIndex;
    float BlueIndex;
    bool KeepAlpha;
    void ctor();
    void OnRenderImage_impl(RenderTexture* source, RenderTexture* destination);
};

struct ContrastVignette : ColorEffectBase
{
    KV_CLASS(ContrastVignette);
    KavelEngine::Vector2 Center;
    float Sharpness;
    float Darkness;
    float Contrast;
    KavelEngine::Vector3 ContrastWeights;
    float EdgeContrastBlend;
    void ctor();
    void OnRenderImage_impl(RenderTexture* source, RenderTexture* destination);
};

struct DoubleVision : ColorEffectBase
{
    KV_CLASS(DoubleVision);
    // In pixels of the source picture, not a fraction of it.
    KavelEngine::Vector2 SplitDistance;
    float Amount;
    void ctor();
    void OnRenderImage_impl(RenderTexture* source, RenderTexture* destination);
};

struct FastVignette : ColorEffectBase
{
    KV_CLASS(FastVignette);
    FastVignetteMode Mode;
    Color VignetteTint;
    KavelEngine::Vector2 Center;
    float Sharpness;
    float Darkness;
    void ctor();
    void OnRenderImage_impl(RenderTexture* source, RenderTexture* destination);
};

struct Frost : ColorEffectBase
{
    KV_CLASS(Frost);
    float Scale;
    float Sharpness;
    float Darkness;
    bool AsVignette;
    void ctor();
    void OnRenderImage_impl(RenderTexture* source, RenderTexture* destination);
};

struct Letterbox : ColorEffectBase
{
    KV_CLASS(Letterbox);
    // Width divided by height, so larger values mean a wider visible area.
    float TargetAspect;
    Color BarColor;
    void ctor();
    void OnRenderImage_impl(RenderTexture* source, RenderTexture* destination);
};

struct RGBSplit : ColorEffectBase
{
    KV_CLASS(RGBSplit);
    float Amount;
    // In radians, and without effect while Amount is 0.
    float Angle;
    void ctor();
    void OnRenderImage_impl(RenderTexture* source, RenderTexture* destination);
};

struct TVVignette : ColorEffectBase
{
    KV_CLASS(TVVignette);
    float Size;
    float Offset;
    void ctor();
    void OnRenderImage_impl(RenderTexture* source, RenderTexture* destination);
};

struct WaveDistortion : ColorEffectBase
{
    KV_CLASS(WaveDistortion);
    float Amplitude;
    float WaveCount;
    float ColorShift;
    // Only the fractional part is used; whole numbers leave the picture unchanged.
    float Phase;
    void ctor();
    void OnRenderImage_impl(RenderTexture* source, RenderTexture* destination);
};

struct Wiggle : ColorEffectBase
{
    KV_CLASS(Wiggle);
    WiggleMode Mode;
    // Stays near or below 1000 while Update advances it, as Update takes off 1000 above that.
    float Timer;
    float Speed;
    float Frequency;
    float Amplitude;
    bool AnimateTimer;
    void ctor();
    void Update();
    void OnRenderImage_impl(RenderTexture* source, RenderTexture* destination);
};

void RegisterArtefactEffectTypes(srt::ImageBuilder& image);
} // namespace kvfx
