/*
 * Holds the settings and running state of a glitch effect whose Mode picks one of its two kinds of
 * pass or both together. Each kind of pass has its own settings object, which the render methods
 * receive as an argument instead of reading the field themselves. Callers can see whether a glitch
 * is running through get_IsGlitching.
 */
#pragma once

#include "Game/ImageEffects/ColorEffectBase.h"

namespace kvfx
{
// The interference pass's settings.
struct InterferenceParams : srt::Object
{
    KV_CLASS(InterferenceParams);
    float Speed;
    float Density;
    float DisplacementLimit;
    void ctor();
};

// The tearing passes' settings.
struct TearingParams : srt::Object
{
    KV_CLASS(TearingParams);
    float Speed;
    float Intensity;
    float DisplacementLimit;
    bool Flip;
    bool ChromaBleed;
    float ChromaOffset;
    void ctor();
};

// A failing video signal: interferences, tearing, or both through an
// intermediate image; optionally switched on and off at random intervals.
struct Glitch : ColorEffectBase
{
    KV_CLASS(Glitch);
    // The numbers are spelled out on a fixed int32_t, so inserting a mode in the middle would
    // change what a stored value selects.
    enum class GlitchMode : int32_t
    {
        Interferences = 0,
        Tearing = 1,
        Complete = 2,
    };

    bool RandomMode;
    KavelEngine::Vector2 PauseRange;
    KavelEngine::Vector2 BurstRange;
    GlitchMode Mode;
    Ref<InterferenceParams> Interference;
    Ref<TearingParams> Tearing;
    bool glitching;
    float pauseElapsed;
    float pauseLength;
    float burstElapsed;
    float burstLength;

    void ctor();
    bool get_IsGlitching() { return glitching; }
    void Start();
    void Update();
    void OnRenderImage_impl(RenderTexture* source, RenderTexture* destination);
    void RenderInterference_impl(RenderTexture* source, RenderTexture* destination, InterferenceParams* parameters);
    void RenderTearing_impl(RenderTexture* source, RenderTexture* destination, TearingParams* parameters);
    // Call the name without the suffix to get a subclass's override; the _impl function is this
    // class's own body and must keep the same parameters.
    KV_VIRTUAL(void, RenderInterference,
               (RenderTexture * source, RenderTexture* destination, InterferenceParams* parameters),
               (source, destination, parameters));
    KV_VIRTUAL(void, RenderTearing, (RenderTexture * source, RenderTexture* destination, TearingParams* parameters),
               (source, destination, parameters));
};

void RegisterGlitchEffectTypes(srt::ImageBuilder& image);
} // namespace kvfx
