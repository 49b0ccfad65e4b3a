#pragma once

#include "Game/ImageEffects/CameraEffectBase.h"
#include "ScriptAPI/Core/Transform.h"
#include "ScriptAPI/Rendering/Graphics.h"

namespace kvfx
{
using KavelEngine::ComputeBuffer;
using KavelEngine::Texture2D;
using KavelEngine::Transform;

// The viewport depth of the point at distance d in front of the camera, as
// a fraction of the range from the near to the far plane.
float FocalFraction(KavelEngine::Camera* camera, float distance);

// Blurs by each pixel's distance from the focal distance: a circle of
// confusion written into the image, then a disc blur or, with compute
// support, bokeh sprites scattered from an append buffer and drawn by one
// indirect draw.
struct DepthOfFieldEffect : CameraEffectBase
{
    KV_CLASS(DepthOfFieldEffect);

    // Room for this many bokeh points per frame, 28 bytes each.
    static constexpr int32_t kMaxBokehPoints = 90000;
    static constexpr int32_t kBokehPointStride = 28;

    bool showFocus;
    float focusDistance;
    float focusRange;
    float apertureSize;
    Ref<Transform> focusTarget;
    float blurSizeLimit;
    bool fullResolution;
    int32_t blurVariant;
    int32_t sampleQuality;
    bool blurNear;
    float nearOverlap;
    Ref<Shader> mainShader;
    Ref<Material> mainMaterial;
    Ref<Shader> bokehShader;
    Ref<Material> bokehMaterial;
    float bokehCutoff;
    float bokehSpawnRate;
    Ref<Texture2D> bokehSprite;
    float bokehSize;
    float bokehStrength;
    float focusDepth01;
    ComputeBuffer* drawArgsBuffer;
    ComputeBuffer* pointsBuffer;
    float frameBlurWidth;
    Ref<KavelEngine::Camera> camera;

    void ctor();
    bool ValidateResources_impl();
    void OnEnable();
    void OnDisable();
    void CreateComputeBuffers();
    void ReleaseComputeBuffers();
    float FocalFraction(float distance);
    void WriteCircleOfConfusion(RenderTexture* image, bool dilate);
    void OnRenderImage(RenderTexture* source, RenderTexture* destination);

private:
    void BokehFullResolution(RenderTexture* source, RenderTexture* destination);
    void BokehHalfResolution(RenderTexture* source, RenderTexture* destination);
    void SetBokehParameters(RenderTexture* blurred, RenderTexture* foreground);
    void DrawBokehSprites(RenderTexture* target, float width, float height, int32_t pass);
};

// The older depth of field: a circle of confusion in place, blurs of
// downsampled copies at two resolutions, the background and optionally the
// foreground composed, and bokeh sprites drawn with the quad meshes.
struct LegacyDepthOfFieldEffect : CameraEffectBase
{
    KV_CLASS(LegacyDepthOfFieldEffect);

    static constexpr int32_t kSmoothDownsamplePass = 6;
    static constexpr float kBokehBlurAmplifier = 2.0f;

    int32_t qualitySetting;
    int32_t resolutionSetting;
    bool simpleControls;
    float focusPoint;
    float smoothness;
    float focusZ;
    float nearFalloff;
    float farFalloff;
    float nearCurve;
    float farCurve;
    float focusDepth01;
    Ref<Transform> focusTarget;
    float focusRange;
    int32_t blurLevel;
    float spreadLimit;
    float nearBlurExtrude;
    Ref<Shader> blurShader;
    Ref<Material> blurMaterial;
    Ref<Shader> mainShader;
    Ref<Material> mainMaterial;
    bool showFocusArea;
    int32_t bokehTarget;
    float aspect;
    float baseTexel;
    bool bokehEnabled;
    bool bokehAvailable;
    Ref<Shader> bokehShader;
    Ref<Texture2D> bokehSprite;
    float bokehSize;
    float bokehStrength;
    float bokehContrastCutoff;
    float bokehLumaCutoff;
    int32_t bokehDivisor;
    Ref<Material> bokehMaterial;
    Ref<KavelEngine::Camera> camera;
    Ref<RenderTexture> foregroundTexture;
    Ref<RenderTexture> mediumTexture;
    Ref<RenderTexture> finalDefocus;
    Ref<RenderTexture> lowTexture;
    Ref<RenderTexture> bokehSource;
    Ref<RenderTexture> bokehSource2;

    void ctor();
    bool ValidateResources_impl();
    // The materials of the resource check without the support check or its warning.
    void PrepareMaterials();
    void OnEnable();
    void OnDisable();
    int32_t Divider();
    int32_t LowDivider();
    void Allocate(bool foreground, RenderTexture* source, int32_t divider, int32_t lowDivider);
    void Release();
    void Downsample(RenderTexture* from, RenderTexture* to);
    void FourDirectionBlur(RenderTexture* from, RenderTexture* to, int32_t pass, float spread, RenderTexture* scratch);
    void Blur(RenderTexture* from, RenderTexture* to, int32_t level, int32_t pass, float spread);
    void ForegroundBlur(RenderTexture* from, RenderTexture* to, int32_t level, int32_t pass, float spread);
    void ExtractBokeh(Vector4 threshold);
    void AddBokeh(RenderTexture* bokehInfo, RenderTexture* scratch, RenderTexture* target);
    void OnRenderImage(RenderTexture* source, RenderTexture* destination);

private:
    bool DrawsBokeh() const { return bokehEnabled && (bokehTarget & 2) != 0; }
};

void RegisterDepthOfFieldTypes(srt::ImageBuilder& image);
} // namespace kvfx
