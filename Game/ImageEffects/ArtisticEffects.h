#pragma once

#include "Game/ImageEffects/ColorEffectBase.h"
#include "ScriptAPI/Math/Matrix4x4.h"

namespace kvfx
{
using KavelEngine::Texture2D;

enum class StrokesMode : int32_t
{
    WhiteOnBlack = 0,
    BlackOnWhite = 1,
    WhiteOnColor = 2,
    BlackOnColor = 3,
    ColorOnWhite = 4,
    ColorOnBlack = 5,
};

// The resource of the dithering pattern.
inline constexpr char kDitherPatternPath[] = "ColourEffects/DitherPattern";

struct Halftone : ColorEffectBase
{
    KV_CLASS(Halftone);
    float Scale;
    float CellSize;
    float Angle;
    float Smoothness;
    KavelEngine::Vector2 Center;
    bool Desaturate;
    void ctor();
    // A 2 x 2 rotation by `angle` radians, packed row by row.
    static Vector4 RotationRow(float angle);
    void OnRenderImage_impl(RenderTexture* source, RenderTexture* destination);
};

struct ComicBook : ColorEffectBase
{
    KV_CLASS(ComicBook);
    float LineAngle;
    float LineDensity;
    float LineFill;
    KavelEngine::Vector2 LineLimits;
    Color LineInnerColor;
    Color LineOuterColor;
    Color BarColor;
    Color PaperColor;
    bool Outline;
    float OutlineThreshold;
    Color OutlineColor;
    float Amount;
    void ctor();
    void OnRenderImage_impl(RenderTexture* source, RenderTexture* destination);
};

struct CrossStitch : ColorEffectBase
{
    KV_CLASS(CrossStitch);
    int32_t Size;
    float Brightness;
    bool Invert;
    bool Pixelated;
    void ctor();
    void OnRenderImage_impl(RenderTexture* source, RenderTexture* destination);
};

struct Dithering : ColorEffectBase
{
    KV_CLASS(Dithering);
    bool KeepColors;
    bool BlackAndWhite;
    float RedWeight;
    float GreenWeight;
    float BlueWeight;
    float Amount;
    Ref<Texture2D> patternTexture;
    void ctor();
    void OnRenderImage_impl(RenderTexture* source, RenderTexture* destination);
};

struct Kuwahara : ColorEffectBase
{
    KV_CLASS(Kuwahara);
    int32_t Radius;
    void ctor();
    void OnRenderImage_impl(RenderTexture* source, RenderTexture* destination);
};

struct Strokes : ColorEffectBase
{
    KV_CLASS(Strokes);
    StrokesMode Mode;
    float Amplitude;
    float Frequency;
    float StrokeScale;
    float ThicknessLimit;
    float Threshold;
    float Hardness;
    float RedWeight;
    float GreenWeight;
    float BlueWeight;
    void ctor();
    void OnRenderImage_impl(RenderTexture* source, RenderTexture* destination);
};

void RegisterArtisticEffectTypes(srt::ImageBuilder& image);
} // namespace kvfx
