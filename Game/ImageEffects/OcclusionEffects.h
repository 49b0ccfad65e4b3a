#pragma once

#include "Game/ImageEffects/CameraEffectBase.h"

namespace kvfx
{
using KavelEngine::Texture2D;

// Darkens creases and corners from the camera's depth-and-normals texture:
// an occlusion term at reduced resolution, optionally blurred both ways,
// multiplied into the image.
struct AmbientOcclusionEffect : KavelEngine::MonoBehaviour
{
    KV_CLASS(AmbientOcclusionEffect);

    float radius;
    int32_t sampleLevel;
    float occlusionStrength;
    int32_t blurAmount;
    int32_t resolutionDivisor;
    float occlusionFalloff;
    float depthBias;
    Ref<Shader> occlusionShader;
    Ref<Material> occlusionMaterial;
    Ref<Texture2D> rotationNoise;
    bool supported;

    void ctor();
    static Material* MakeMaterial(Shader* shader);
    static void DestroyMaterial(Material* material);
    void OnEnable();
    void OnDisable();
    void Start();
    void PrepareMaterial();
    void OnRenderImage(RenderTexture* source, RenderTexture* destination);
};

// An obscurance term from the depth texture with positions rebuilt from the
// camera's projection, blurred in a few two-direction iterations.
struct AmbientObscuranceEffect : CameraEffectBase
{
    KV_CLASS(AmbientObscuranceEffect);

    float intensity;
    float radius;
    int32_t blurPasses;
    float blurStep;
    int32_t downsample;
    Ref<Texture2D> rotationNoise;
    Ref<Shader> obscuranceShader;
    Ref<Material> obscuranceMaterial;

    void ctor();
    bool ValidateResources_impl();
    void OnDisable();
    void OnRenderImage(RenderTexture* source, RenderTexture* destination);
};

void RegisterOcclusionEffectTypes(srt::ImageBuilder& image);
} // namespace kvfx
