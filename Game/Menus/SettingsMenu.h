#pragma once

#include "Platform/ScriptRuntime/Corlib.h"
#include "ScriptAPI/Core/MonoBehaviour.h"
#include "ScriptAPI/Core/Ref.h"

#include <cstdint>

namespace KavelEngine
{
struct AudioSource;
struct Behaviour;
struct ParticleSystem;
struct Texture;
namespace UI
{
struct Slider;
struct Text;
struct Toggle;
struct ToggleGroup;
} // namespace UI
} // namespace KavelEngine

namespace kvgame
{
// The screen that shows and changes the seven settings, and the switch of
// the cameras' filter effects. The controls call the setters through their
// change events.
struct SettingsMenu : KavelEngine::MonoBehaviour
{
    KV_CLASS(SettingsMenu);

    KavelEngine::UI::Toggle* particlesToggle;
    KavelEngine::UI::Toggle* effectsToggle;
    KavelEngine::UI::Toggle* holidaysToggle;
    KavelEngine::UI::Slider* zoomSlider;
    KavelEngine::UI::Slider* musicSlider;
    KavelEngine::UI::Slider* soundSlider;
    KavelEngine::UI::Text* zoomLabel;
    KavelEngine::UI::Text* musicLabel;
    KavelEngine::UI::Text* soundLabel;
    KavelEngine::AudioSource* musicSource;
    KavelEngine::ParticleSystem* particles;
    KavelEngine::Behaviour* baseEffectA;
    KavelEngine::Behaviour* baseEffectB;
    KavelEngine::UI::ToggleGroup* filterGroup;
    srt::Array<kvapi::Ref<KavelEngine::UI::Toggle>>* filterToggles;
    KavelEngine::Texture* christmasTexture;
    bool initialized;

    void OnEnable() { Init(); }
    void Init();
    void SetParticles(bool on);
    void SetEffects(bool on);
    void SetHolidaysOff(bool off);
    void SetZoom(float zoom);
    void SetMusicVolume(float volume);
    void SetSoundVolume(float volume);
    void OnFilterToggle(int32_t filter);
    static void ApplyFilters();

private:
    void FindParticles();
};
} // namespace kvgame
