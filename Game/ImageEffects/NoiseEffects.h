#pragma once

#include "Game/ImageEffects/CameraEffectBase.h"

namespace kvfx
{
using KavelEngine::Texture2D;

// Film grain: a grid of small quads, each showing a random cell of the noise
// texture, blended with separate strengths for shadows, mid-tones and
// highlights; optionally rendered small first for a softer grain.
struct FilmicNoiseAndGrainEffect : CameraEffectBase
{
    KV_CLASS(FilmicNoiseAndGrainEffect);

    // Source pixels per grid cell, across and down.
    static constexpr float kTileAmount = 64.0f;

    float strengthScale;
    float baseStrength;
    float shadowStrength;
    float highlightStrength;
    float midPoint;
    bool computeGrain;
    float softness;
    bool monochrome;
    KavelEngine::Vector3 channelIntensities;
    KavelEngine::Vector3 tiling;
    float monoTiling;
    int32_t noiseFilterMode;
    Ref<Texture2D> noiseImage;
    Ref<Shader> noiseShader;
    Ref<Material> noiseMaterial;
    Ref<Shader> computeNoiseShader;
    Ref<Material> computeNoiseMaterial;

    void ctor();
    bool ValidateResources_impl();
    void OnRenderImage(RenderTexture* source, RenderTexture* destination);
    static void DrawNoiseGrid(RenderTexture* source, RenderTexture* target, Material* material, Texture* noise,
                              int32_t pass);

private:
    void RenderPath(RenderTexture* source, RenderTexture* destination, Material* material, int32_t directPass,
                    int32_t softPass, int32_t combinePass);
};

// An old-film look: grain and scratches at random offsets and strengths,
// the scratch position renewed at a set rate.
struct NoiseAndScratchesEffect : KavelEngine::MonoBehaviour
{
    KV_CLASS(NoiseAndScratchesEffect);

    bool monochrome;
    bool rgbFallback;
    float grainMin;
    float grainMax;
    float grainScale;
    float scratchMin;
    float scratchMax;
    float scratchRate;
    float scratchWobble;
    Ref<Texture> grainImage;
    Ref<Texture> scratchImage;
    Ref<Shader> rgbShader;
    Ref<Shader> yuvShader;
    Ref<Material> rgbMaterial;
    Ref<Material> yuvMaterial;
    float scratchCountdown;
    float scratchOffsetX;
    float scratchOffsetY;

    void ctor();
    void Start();
    Material* get_material();
    void OnDisable();
    void OnRenderImage(RenderTexture* source, RenderTexture* destination);
};

void RegisterNoiseEffectTypes(srt::ImageBuilder& image);
} // namespace kvfx
