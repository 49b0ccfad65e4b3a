/*
 * Declares three bloom effects for a camera, the HDR decision that two of them share and the call
 * that registers the types. Settings sit in the same struct as the shader and material references,
 * so one component holds both what a user tunes and what drawing needs. The base's Start calls
 * ValidateResources, and OnRenderImage takes a frame from source to destination. The private
 * helpers of the two larger effects receive their textures as arguments, so no intermediate
 * texture is kept as a field.
 */
#pragma once

#include "Game/ImageEffects/CameraEffectBase.h"

namespace kvfx
{
using KavelEngine::Texture2D;

// Glow around the bright parts of the image at quarter resolution, with
// optional lens flares, blended over the source.
struct BloomEffect : CameraEffectBase
{
    KV_CLASS(BloomEffect);

    int32_t blendMode;
    int32_t hdrMode;
    bool useHdr;
    float spreadFactor;
    int32_t qualityLevel;
    float glowStrength;
    float glowThreshold;
    Color thresholdTint;
    int32_t blurPasses;
    int32_t streakBlurPasses;
    float streakAngle;
    int32_t flareMode;
    float streakWidth;
    float flareIntensity;
    float flareThreshold;
    float flareSaturation;
    Color flareTint1;
    Color flareTint2;
    Color flareTint3;
    Color flareTint4;
    Ref<Texture2D> flareMask;
    Ref<Shader> flareShader;
    Ref<Material> flareMaterial;
    Ref<Shader> blendShader;
    Ref<Material> blendMaterial;
    Ref<Shader> blurShader;
    Ref<Material> blurMaterial;
    Ref<Shader> brightShader;
    Ref<Material> brightMaterial;

    void ctor();
    // The base's Start reaches this through ValidateResources. The base version logs a warning
    // that it should be replaced and returns effectSupported, so an effect with materials to
    // prepare needs its own.
    bool ValidateResources_impl();
    void OnRenderImage(RenderTexture* source, RenderTexture* destination);

private:
    void AddTo(float value, RenderTexture* from, RenderTexture* to);
    void BlendFlares(RenderTexture* from, RenderTexture* to);
    // The threshold is a Color here, so it can carry a separate value per channel; BrightScalar
    // takes a single number instead.
    void BrightColor(Color threshold, RenderTexture* from, RenderTexture* to);
    void BrightScalar(float threshold, RenderTexture* from, RenderTexture* to);
    void Mask(RenderTexture* from, RenderTexture* to);
    void Streaks(float aspect, RenderTexture* a, RenderTexture* b, RenderTexture* f);
};

// One material: a thresholded downsample, a few separable blurs, one combine.
struct OptimizedBloomEffect : CameraEffectBase
{
    KV_CLASS(OptimizedBloomEffect);

    float threshold;
    float intensity;
    float blurWidth;
    int32_t resolution;
    int32_t blurPasses;
    int32_t blurVariant;
    Ref<Shader> bloomShader;
    Ref<Material> bloomMaterial;

    void ctor();
    bool ValidateResources_impl();
    // Unlike the other two blooms, this one declares an OnDisable of its own.
    void OnDisable();
    void OnRenderImage(RenderTexture* source, RenderTexture* destination);
};

// The older bloom: one material per step and lens flares off by default.
struct LegacyBloomAndFlaresEffect : CameraEffectBase
{
    KV_CLASS(LegacyBloomAndFlaresEffect);

    int32_t blendMode;
    int32_t hdrMode;
    bool useHdr;
    float spreadFactor;
    float alphaMaskFactor;
    float glowStrength;
    float glowThreshold;
    int32_t blurPasses;
    bool flaresEnabled;
    int32_t streakBlurPasses;
    int32_t flareMode;
    float streakWidth;
    float flareIntensity;
    float flareThreshold;
    Color flareTint1;
    Color flareTint2;
    Color flareTint3;
    Color flareTint4;
    Ref<Texture2D> flareMask;
    Ref<Shader> blendShader;
    Ref<Material> blendMaterial;
    Ref<Shader> flareShader;
    Ref<Material> flareMaterial;
    Ref<Shader> vignetteShader;
    Ref<Material> vignetteMaterial;
    Ref<Shader> blurShader;
    Ref<Material> blurMaterial;
    Ref<Shader> addShader;
    Ref<Material> addMaterial;
    Ref<Shader> streakShader;
    Ref<Material> streakMaterial;
    Ref<Shader> brightShader;
    Ref<Material> brightMaterial;

    void ctor();
    bool ValidateResources_impl();
    void OnRenderImage(RenderTexture* source, RenderTexture* destination);

private:
    void AddTo(float value, RenderTexture* from, RenderTexture* to);
    void BlendFlares(RenderTexture* from, RenderTexture* to);
    // The amount is an argument here, where the Mask of BloomEffect takes just the two textures.
    void Mask(float amount, RenderTexture* from, RenderTexture* to);
    void Bright(float threshold, float alphaFactor, RenderTexture* from, RenderTexture* to);
};

// The HDR decision both blooms share: the mode, the source's format and the
// camera, limited by the device's HDR format.
bool DecideBloomHdr(CameraEffectBase& effect, int32_t hdrMode, RenderTexture* source);

void RegisterBloomEffectTypes(srt::ImageBuilder& image);
} // namespace kvfx
