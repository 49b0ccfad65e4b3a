/*
 * Declares ten camera effects, each a set of settings on top of ColorEffectBase. The instance
 * fields have no initializers, so each ctor has to give them their values. A frame arrives as a
 * call of OnRenderImage, declared in the base, and the work belongs in the effect's own
 * OnRenderImage_impl. The base supplies the support check in Start, the material made on first use
 * and its setters.
 */
#pragma once

#include "Game/ImageEffects/ColorEffectBase.h"
#include "ScriptAPI/Math/Vector2.h"
#include "ScriptAPI/Math/Vector3.h"

namespace kvfx
{
// The values double as indices into ChannelSwapper::s_Channels, so they have to stay 0, 1 and 2 in
// the order in which that array is filled.
enum class SourceChannel : int32_t
{
    Red = 0,
    Green = 1,
    Blue = 2,
};
enum class WhiteBalanceMode : int32_t
{
    Simple = 0,
    Complex = 1,
};

struct ChannelSwapper : ColorEffectBase
{
    KV_CLASS(ChannelSwapper);
    SourceChannel Red;
    SourceChannel Green;
    SourceChannel Blue;
    // The selector of each source channel, indexed by its value.
    static inline srt::Array<Vector4>* s_Channels = nullptr;
    // s_Channels is null until it is assigned, and all swappers share the one array, so it has to
    // be filled before a frame indexes it.
    static void StaticInitializer();
    void ctor();
    void OnRenderImage_impl(RenderTexture* source, RenderTexture* destination);
};

struct ChannelClamper : ColorEffectBase
{
    KV_CLASS(ChannelClamper);
    KavelEngine::Vector2 Red;
    KavelEngine::Vector2 Green;
    KavelEngine::Vector2 Blue;
    void ctor();
    void OnRenderImage_impl(RenderTexture* source, RenderTexture* destination);
};

struct ChannelMixer : ColorEffectBase
{
    KV_CLASS(ChannelMixer);
    KavelEngine::Vector3 Red;
    KavelEngine::Vector3 Green;
    KavelEngine::Vector3 Blue;
    KavelEngine::Vector3 Constant;
    void ctor();
    void OnRenderImage_impl(RenderTexture* source, RenderTexture* destination);
};

struct DynamicLookup : ColorEffectBase
{
    KV_CLASS(DynamicLookup);
    Color White;
    Color Black;
    Color Red;
    Color Green;
    Color Blue;
    Color Yellow;
    Color Magenta;
    Color Cyan;
    float Amount;
    void ctor();
    void OnRenderImage_impl(RenderTexture* source, RenderTexture* destination);
};

struct Grayscale : ColorEffectBase
{
    KV_CLASS(Grayscale);
    float RedWeight;
    float GreenWeight;
    float BlueWeight;
    float Amount;
    void ctor();
    void OnRenderImage_impl(RenderTexture* source, RenderTexture* destination);
};

struct HueFocus : ColorEffectBase
{
    KV_CLASS(HueFocus);
    float Hue;
    float Range;
    float Boost;
    float Amount;
    void ctor();
    void OnRenderImage_impl(RenderTexture* source, RenderTexture* destination);
};

struct HueSaturationValue : ColorEffectBase
{
    KV_CLASS(HueSaturationValue);
    // Seven triples of hue, saturation and value, one global and one for each of six bands: 21
    // floats in all.
    float GlobalHue, GlobalSaturation, GlobalValue;
    float Band1Hue, Band1Saturation, Band1Value;
    float Band2Hue, Band2Saturation, Band2Value;
    float Band3Hue, Band3Saturation, Band3Value;
    float Band4Hue, Band4Saturation, Band4Value;
    float Band5Hue, Band5Saturation, Band5Value;
    float Band6Hue, Band6Saturation, Band6Value;
    bool Advanced;
    void ctor();
    void OnRenderImage_impl(RenderTexture* source, RenderTexture* destination);
};

struct PhotoFilter : ColorEffectBase
{
    KV_CLASS(PhotoFilter);
    Color FilterTint;
    float Density;
    void ctor();
    void OnRenderImage_impl(RenderTexture* source, RenderTexture* destination);
};

struct Vibrance : ColorEffectBase
{
    KV_CLASS(Vibrance);
    float Amount;
    float RedBias;
    float GreenBias;
    float BlueBias;
    bool Advanced;
    void ctor();
    void OnRenderImage_impl(RenderTexture* source, RenderTexture* destination);
};

struct WhiteBalance : ColorEffectBase
{
    KV_CLASS(WhiteBalance);
    Color White;
    WhiteBalanceMode Mode;
    void ctor();
    void Reset_impl();
    // Pairs a call with its body as the base does for OnRenderImage: callers use Reset, and the
    // work sits in Reset_impl.
    KV_VIRTUAL(void, Reset, (), ());
    void OnRenderImage_impl(RenderTexture* source, RenderTexture* destination);
};

void RegisterColorCorrectionTypes(srt::ImageBuilder& image);
} // namespace kvfx
