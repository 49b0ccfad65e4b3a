#pragma once

#include "Game/ImageEffects/CameraEffectBase.h"

namespace kvfx
{
// A four-tap cone blur at quarter resolution with one material shared by
// every instance; it needs no camera.
struct BlurEffect : KavelEngine::MonoBehaviour
{
    KV_CLASS(BlurEffect);

    int32_t iterations;
    float spreadFactor;
    Ref<Shader> blurShader;
    static inline Ref<Material> s_SharedMaterial = nullptr;

    void ctor();
    Material* get_material();
    void Start();
    void OnDisable();
    void FourTapCone(RenderTexture* source, RenderTexture* destination, int32_t iteration);
    void DownSample4x(RenderTexture* source, RenderTexture* destination);
    void OnRenderImage(RenderTexture* source, RenderTexture* destination);
};

// A downsampled separable blur with two pass sets.
struct OptimizedBlurEffect : CameraEffectBase
{
    KV_CLASS(OptimizedBlurEffect);

    int32_t downsample;
    float blurWidth;
    int32_t blurPasses;
    int32_t blurVariant;
    Ref<Shader> blurShader;
    Ref<Material> blurMaterial;

    void ctor();
    bool ValidateResources_impl();
    void OnDisable();
    void OnRenderImage(RenderTexture* source, RenderTexture* destination);
};

// Darkens and blurs towards the borders, then shifts the colour channels apart.
struct VignetteAndAberrationEffect : CameraEffectBase
{
    KV_CLASS(VignetteAndAberrationEffect);

    int32_t aberrationMode;
    float intensity;
    float lateralShift;
    float axialShift;
    float vignetteBlur;
    float spreadFactor;
    float lumaDependence;
    float edgeBlurDistance;
    Ref<Shader> vignetteShader;
    Ref<Material> vignetteMaterial;
    Ref<Shader> blurShader;
    Ref<Material> blurMaterial;
    Ref<Shader> aberrationShader;
    Ref<Material> aberrationMaterial;

    void ctor();
    bool ValidateResources_impl();
    void OnRenderImage(RenderTexture* source, RenderTexture* destination);
};

// Blurs outside a sharp band or a sharp centre.
struct TiltShiftEffect : CameraEffectBase
{
    KV_CLASS(TiltShiftEffect);

    int32_t shiftMode;
    int32_t shiftQuality;
    float focusBand;
    float blurSizeLimit;
    int32_t downsample;
    Ref<Shader> tiltShader;
    Ref<Material> tiltMaterial;

    void ctor();
    bool ValidateResources_impl();
    void OnRenderImage(RenderTexture* source, RenderTexture* destination);
};

void RegisterLensEffectTypes(srt::ImageBuilder& image);
} // namespace kvfx
