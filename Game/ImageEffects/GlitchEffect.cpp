/*
 * Draws a glitch over the camera image as interference, as tearing, or as tearing followed by
 * interference, and can switch itself on and off at random intervals. Update runs the timer and
 * flips the glitching flag; OnRenderImage_impl reads that flag and either copies the image
 * unchanged or runs the passes for the current mode. Both render methods pack their settings into
 * the same shader vector, so each sets it immediately before its own blit.
 */
#include "Game/ImageEffects/GlitchEffect.h"

#include "Game/ImageEffects/EffectProperties.h"
#include "ScriptAPI/Core/NewObject.h"
#include "ScriptAPI/Math/Random.h"
#include "ScriptAPI/Platform/Time.h"

namespace kvfx
{
void InterferenceParams::ctor()
{
    Speed = 10.0f;
    Density = 8.0f;
    DisplacementLimit = 2.0f;
}

void TearingParams::ctor()
{
    Speed = 1.0f;
    Intensity = 0.25f;
    DisplacementLimit = 0.05f;
    Flip = false;
    ChromaBleed = true;
    ChromaOffset = 0.5f;
}

void Glitch::ctor()
{
    ColorEffectBase::ctor();
    RandomMode = false;
    PauseRange = MakeVector2(1.0f, 2.0f);
    BurstRange = MakeVector2(1.0f, 2.0f);
    Mode = GlitchMode::Interferences;
    // The records the scene data would otherwise give, at their defaults.
    auto* interference = kvapi::NewObject<InterferenceParams>();
    // The defaults come from this explicit constructor call, which follows the allocation.
    interference->ctor();
    Interference = interference;
    auto* tearing = kvapi::NewObject<TearingParams>();
    tearing->ctor();
    Tearing = tearing;
    // Starts in the glitching state, so the effect shows without RandomMode, where Update returns
    // before touching the flag.
    glitching = true;
    pauseElapsed = 0.0f;
    pauseLength = 0.0f;
    burstElapsed = 0.0f;
    burstLength = 0.0f;
}

// Draws the first burst length. Left at the constructor's 0, the first Update in random mode would
// end the burst at once. The pause length needs no such draw, because Update picks it when a pause
// begins.
void Glitch::Start()
{
    ColorEffectBase::Start();
    burstLength = KavelEngine::Random::Range(BurstRange.x, BurstRange.y);
}

// Alternates bursts and pauses, drawing the length of the next phase at each switch. With a burst
// length of 1.5 and frames of 0.5 seconds, the third call reaches 1.5 and starts the pause. Time
// beyond the limit is dropped, not carried over, and one call switches at most once, however long
// the frame.
void Glitch::Update()
{
    if (!RandomMode)
        return;
    const float dt = KavelEngine::Time::get_deltaTime();
    if (glitching)
    {
        burstElapsed += dt;
        if (burstElapsed >= burstLength)
        {
            burstElapsed = 0.0f;
            glitching = false;
            pauseLength = KavelEngine::Random::Range(PauseRange.x, PauseRange.y);
        }
    }
    else
    {
        pauseElapsed += dt;
        if (pauseElapsed >= pauseLength)
        {
            pauseElapsed = 0.0f;
            glitching = true;
            burstLength = KavelEngine::Random::Range(BurstRange.x, BurstRange.y);
        }
    }
}

void Glitch::OnRenderImage_impl(RenderTexture* source, RenderTexture* destination)
{
    if (!glitching)
    {
        CopyUnchanged(source, destination);
        return;
    }
    if (Mode == GlitchMode::Interferences)
    {
        RenderInterference(source, destination, Interference.object());
        return;
    }
    if (Mode == GlitchMode::Tearing)
    {
        RenderTearing(source, destination, Tearing.object());
        return;
    }
    // Reached for Complete, and for any other value that is not one of the two single modes.
    // Tearing goes first into a temporary of the source's size, so the interference is laid over
    // the already torn image. The temporary is released only after the second blit has read it.
    RenderTexture* temporary = GetTemporaryTexture(source->get_width(), source->get_height(), 0);
    RenderTearing(source, temporary, Tearing.object());
    RenderInterference(temporary, destination, Interference.object());
    RenderTexture::ReleaseTemporary(temporary);
}

void Glitch::RenderInterference_impl(RenderTexture* source, RenderTexture* destination, InterferenceParams* parameters)
{
    InterferenceParams* p = srt::Checked(parameters);
    // Interference uses three components; the fourth is filled with 0, which also replaces the
    // chroma offset left there by a tearing pass.
    SetVector(props::kParams, MakeVector(p->Speed, p->Density, p->DisplacementLimit, 0.0f));
    BlitWith(source, destination, 0);
}

void Glitch::RenderTearing_impl(RenderTexture* source, RenderTexture* destination, TearingParams* parameters)
{
    TearingParams* p = srt::Checked(parameters);
    // The chroma offset is sent even when ChromaBleed is off; the pass chosen below is what tells
    // the variants apart.
    SetVector(props::kParams, MakeVector(p->Speed, p->Intensity, p->DisplacementLimit, p->ChromaOffset));
    // Pass 0 is interference, and passes 1 to 4 are the tearing variants: Flip adds 1 and
    // ChromaBleed adds 2. The defaults, no flip with bleed, give 1 + 0 + 2 = 3. The shader's pass
    // order must keep to this numbering.
    BlitWith(source, destination, 1 + (p->Flip ? 1 : 0) + (p->ChromaBleed ? 2 : 0));
}

void InterferenceParams::RegisterClass(srt::ClassBuilder<InterferenceParams>& c)
{
    c.flags(srt::TypeSerializable);
    c.field<&InterferenceParams::Speed>("Speed");
    c.field<&InterferenceParams::Density>("Density");
    c.field<&InterferenceParams::DisplacementLimit>("DisplacementLimit");
    c.constructor<&InterferenceParams::ctor>();
}

void TearingParams::RegisterClass(srt::ClassBuilder<TearingParams>& c)
{
    c.flags(srt::TypeSerializable);
    c.field<&TearingParams::Speed>("Speed");
    // The slider limits belong to the registration only: RenderTearing_impl passes the values on
    // without clamping them.
    Slider(c.field<&TearingParams::Intensity>("Intensity"), 0, 1);
    Slider(c.field<&TearingParams::DisplacementLimit>("DisplacementLimit"), 0, 0.5f);
    c.field<&TearingParams::Flip>("Flip");
    c.field<&TearingParams::ChromaBleed>("ChromaBleed");
    Slider(c.field<&TearingParams::ChromaOffset>("ChromaOffset"), -2, 2);
    c.constructor<&TearingParams::ctor>();
}

void Glitch::RegisterClass(srt::ClassBuilder<Glitch>& c)
{
    c.extends<ColorEffectBase>();
    AddEffectMenu(c, "Camera Effects/Glitch", "glitch");
    Tip(c.field<&Glitch::RandomMode>("RandomMode"), "Automatically activate/deactivate the effect randomly.");
    c.field<&Glitch::PauseRange>("PauseRange");
    c.field<&Glitch::BurstRange>("BurstRange");
    Tip(c.field<&Glitch::Mode>("Mode"), "Glitch type.");
    c.field<&Glitch::Interference>("Interference");
    c.field<&Glitch::Tearing>("Tearing");
    // The flag and timers are run-time state, marked as not serialized, so they begin from the
    // constructor's values.
    c.field<&Glitch::glitching>("glitching", srt::Private | srt::NotSerialized);
    c.field<&Glitch::pauseElapsed>("pauseElapsed", srt::Private | srt::NotSerialized);
    c.field<&Glitch::pauseLength>("pauseLength", srt::Private | srt::NotSerialized);
    c.field<&Glitch::burstElapsed>("burstElapsed", srt::Private | srt::NotSerialized);
    c.field<&Glitch::burstLength>("burstLength", srt::Private | srt::NotSerialized);
    c.constructor<&Glitch::ctor>();
    c.method<&Glitch::get_IsGlitching>("get_IsGlitching");
    c.method<&Glitch::Start>("Start");
    c.method<&Glitch::Update>("Update");
    // The _impl functions are registered under the names without the suffix, which are the names
    // OnRenderImage_impl calls for its two render steps.
    c.virtual_method<&Glitch::OnRenderImage_impl>("OnRenderImage");
    c.virtual_method<&Glitch::RenderInterference_impl>("RenderInterference");
    c.virtual_method<&Glitch::RenderTearing_impl>("RenderTearing");
}

void RegisterGlitchEffectTypes(srt::ImageBuilder& image)
{
    image.add<InterferenceParams>("ColorEffects", "InterferenceParams");
    image.add<TearingParams>("ColorEffects", "TearingParams");
    image.add<Glitch>("ColorEffects", "Glitch");
    image.add_enum<Glitch::GlitchMode>("ColorEffects", "Glitch/GlitchMode",
                                       [](srt::EnumBuilder<Glitch::GlitchMode>& e)
                                       {
                                           e.value("Interferences", Glitch::GlitchMode::Interferences);
                                           e.value("Tearing", Glitch::GlitchMode::Tearing);
                                           e.value("Complete", Glitch::GlitchMode::Complete);
                                       });
}
} // namespace kvfx
