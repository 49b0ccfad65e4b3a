#pragma once

#include "Game/ImageEffects/ColorEffectBase.h"
#include "ScriptAPI/Math/ValueHandles.h"

namespace kvfx
{
using KavelEngine::Texture2D;

// The size of the baked one-dimensional tables.
inline constexpr int32_t kRampWidth = 256;

struct GradientRamp : ColorEffectBase
{
    KV_CLASS(GradientRamp);
    Ref<Texture> RampImage;
    float Amount;
    void ctor();
    void OnRenderImage_impl(RenderTexture* source, RenderTexture* destination);
};

// Remaps luminance through a ramp baked from a gradient; later changes to the
// gradient reach the image only through BakeRamp or Reset.
struct GradientRampDynamic : ColorEffectBase
{
    KV_CLASS(GradientRampDynamic);
    KavelEngine::Gradient* RampGradient;
    float Amount;
    Ref<Texture2D> bakedRamp;
    void ctor();
    void Start();
    void Reset_impl();
    KV_VIRTUAL(void, Reset, (), ());
    void BakeRamp();
    void OnRenderImage_impl(RenderTexture* source, RenderTexture* destination);
};

// Boosts saturation by a curve baked on first use into an alpha texture.
struct SmartSaturation : ColorEffectBase
{
    KV_CLASS(SmartSaturation);
    float Boost;
    KavelEngine::AnimationCurve* SaturationCurve;
    Ref<Texture2D> bakedCurve;
    void ctor();
    Texture2D* get_CurveImage();
    void Reset_impl();
    KV_VIRTUAL(void, Reset, (), ());
    void OnEnable();
    void OnDisable();
    void BakeCurve_impl();
    KV_VIRTUAL(void, BakeCurve, (), ());
    void OnRenderImage_impl(RenderTexture* source, RenderTexture* destination);
};

void RegisterRampEffectTypes(srt::ImageBuilder& image);
} // namespace kvfx
