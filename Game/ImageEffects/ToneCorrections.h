/*
 * Declares a set of image effects over ColorEffectBase, each holding its own settings and taking a
 * source and a destination texture in OnRenderImage_impl. The effects declare no shared fields
 * here, so the settings of one can change without touching another. Their ctor is an ordinary
 * method, not a C++ constructor: building the object in C++ does not run it, and no member has an
 * initializer to fall back on.
 */
#pragma once

#include "Game/ImageEffects/ColorEffectBase.h"
#include "ScriptAPI/Math/Vector2.h"
#include "ScriptAPI/Math/Vector3.h"

namespace kvfx
{
using KavelEngine::Vector2;
using KavelEngine::Vector3;

// The fixed int32_t base lets a number other than 0 and 1 sit in the enum, so code that branches
// on it can't count on the two names covering every stored value.
enum class LevelsMode : int32_t
{
    Monochrome = 0,
    PerChannel = 1,
};
enum class ToneMode : int32_t
{
    Filmic = 0,
    Linear = 1,
};

struct Levels : ColorEffectBase
{
    KV_CLASS(Levels);
    // Luma and channel settings are separate members, so switching Mode overwrites neither set.
    LevelsMode Mode;
    Vector3 LumaInput;
    Vector3 RedInput;
    Vector3 GreenInput;
    Vector3 BlueInput;
    Vector2 LumaOutput;
    Vector2 RedOutput;
    Vector2 GreenOutput;
    Vector2 BlueOutput;
    void ctor();
    void OnRenderImage_impl(RenderTexture* source, RenderTexture* destination);
};

struct BleachBypass : ColorEffectBase
{
    KV_CLASS(BleachBypass);
    float Amount;
    void ctor();
    void OnRenderImage_impl(RenderTexture* source, RenderTexture* destination);
};

struct BrightnessContrastGamma : ColorEffectBase
{
    KV_CLASS(BrightnessContrastGamma);
    float Brightness;
    float Contrast;
    Vector3 ContrastWeights;
    float Gamma;
    void ctor();
    void OnRenderImage_impl(RenderTexture* source, RenderTexture* destination);
};

struct ContrastGain : ColorEffectBase
{
    KV_CLASS(ContrastGain);
    float Gain;
    void ctor();
    void OnRenderImage_impl(RenderTexture* source, RenderTexture* destination);
};

struct Negative : ColorEffectBase
{
    KV_CLASS(Negative);
    float Amount;
    void ctor();
    void OnRenderImage_impl(RenderTexture* source, RenderTexture* destination);
};

struct Posterize : ColorEffectBase
{
    KV_CLASS(Posterize);
    // Inside this struct the plain name Levels means this field and hides the effect type of the
    // same name; write kvfx::Levels to reach the type.
    int32_t Levels;
    float Amount;
    void ctor();
    void OnRenderImage_impl(RenderTexture* source, RenderTexture* destination);
};

struct SCurveContrast : ColorEffectBase
{
    KV_CLASS(SCurveContrast);
    float RedSlope;
    float RedExponent;
    float GreenSlope;
    float GreenExponent;
    float BlueSlope;
    float BlueExponent;
    void ctor();
    void OnRenderImage_impl(RenderTexture* source, RenderTexture* destination);
};

struct ShadowsMidtonesHighlights : ColorEffectBase
{
    KV_CLASS(ShadowsMidtonesHighlights);
    ToneMode Mode;
    Color Shadows;
    Color Midtones;
    Color Highlights;
    float Amount;
    void ctor();
    void OnRenderImage_impl(RenderTexture* source, RenderTexture* destination);
};

struct Technicolor : ColorEffectBase
{
    KV_CLASS(Technicolor);
    float Exposure;
    Vector3 ChannelBalance;
    float Amount;
    void ctor();
    void OnRenderImage_impl(RenderTexture* source, RenderTexture* destination);
};

struct Threshold : ColorEffectBase
{
    KV_CLASS(Threshold);
    float LuminanceCutoff;
    float JitterRange;
    bool Jitter;
    void ctor();
    void OnRenderImage_impl(RenderTexture* source, RenderTexture* destination);
};

void RegisterToneCorrectionTypes(srt::ImageBuilder& image);
} // namespace kvfx
