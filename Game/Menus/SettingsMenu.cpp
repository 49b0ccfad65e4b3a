/*
 * Connects the settings screen's controls with GameSettings and with the things the settings
 * affect: particles, camera effects, audio volumes and filters. Init finds the controls by name
 * once and then pushes each stored value through its own setter, so start-up and user changes take
 * the same path. A setter stores the value, updates its control and label, and applies the effect.
 * Filters go through the toggle group instead: OnFilterToggle stores the choice and ApplyFilters
 * brings the cameras in line with what is stored. Missing controls are skipped.
 */
#include "Game/Menus/SettingsMenu.h"

#include "Game/Core/DebugOptions.h"
#include "Game/Core/GameSettings.h"
#include "Game/Core/HolidayCalendar.h"
#include "Game/ImageEffects/ArtefactEffects.h"
#include "Game/ImageEffects/BloomEffects.h"
#include "Game/ImageEffects/CameraEffectBase.h"
#include "Game/ImageEffects/ColorCorrections.h"
#include "Game/ImageEffects/NoiseEffects.h"
#include "Game/Menus/SettingsNames.h"
#include "Game/Saves/SaveSlots.h"
#include "Game/Views/SoundPlayer.h"
#include "Platform/ScriptRuntime/Text.h"
#include "ScriptAPI/Audio/Audio.h"
#include "ScriptAPI/Core/GameObject.h"
#include "ScriptAPI/Core/Transform.h"
#include "ScriptAPI/Math/Mathf.h"
#include "ScriptAPI/Particles/ParticleSystem.h"
#include "ScriptAPI/Rendering/Camera.h"
#include "ScriptAPI/Rendering/Material.h"
#include "ScriptAPI/Rendering/Renderer.h"
#include "ScriptAPI/Rendering/Texture.h"
#include "UIToolkit/Controls/Toggles.h"
#include "UIToolkit/Controls/ValueControls.h"
#include "UIToolkit/Graphics/Text.h"

namespace kvgame
{
namespace
{
using KavelEngine::Behaviour;
using KavelEngine::Ref;
using KavelEngine::Transform;
using KavelEngine::UI::Slider;
using KavelEngine::UI::Text;
using KavelEngine::UI::Toggle;
using KavelEngine::UI::ToggleGroup;

// The image effects the scenes put on their cameras: two base effects on
// the main camera, and three filter kinds on every camera.
using BaseEffectA = kvfx::OptimizedBloomEffect;
using BaseEffectB = kvfx::FastVignette;
using FirstFilter = kvfx::Grayscale;
using SecondFilter = kvfx::SepiaToneEffect;
using ThirdFilter = kvfx::NoiseAndScratchesEffect;
constexpr int32_t kChristmas = 6;

// Accepts a null parent, so lookups can be nested: one missing object makes the whole chain null
// instead of failing midway.
Transform* Child(Transform* parent, const char* name)
{
    if (Ref<Transform>(parent) == nullptr)
        return nullptr;
    return parent->Find(srt::StringNew(name)).object();
}
template <class T> T* ComponentOf(Transform* transform)
{
    return Ref<Transform>(transform) != nullptr ? transform->GetComponent<T>().object() : nullptr;
}
Slider* SliderIn(Transform* panel, const char* row)
{
    // Follows panel, row, control: for the zoom row that is Sliders, Zoom, Slider.
    return ComponentOf<Slider>(Child(Child(panel, row), names::kSliderControl));
}
// A slider's value label: the text on a fixed child of the slider's parent.
Text* LabelOf(Slider* slider)
{
    if (Ref<Slider>(slider) == nullptr)
        return nullptr;
    // Goes up from the slider to its row and down to the label, for example from
    // Sliders/Zoom/Slider to Sliders/Zoom/Value.
    return ComponentOf<Text>(Child(slider->get_transform()->get_parent().object(), names::kSliderValueLabel));
}
void SetLabel(Text* label, srt::String* text)
{
    if (Ref<Text>(label) != nullptr)
        label->set_text(text);
}
void SetSlider(Slider* slider, float value)
{
    if (Ref<Slider>(slider) != nullptr)
        slider->set_value(value);
}
void SetToggle(Toggle* toggle, bool on)
{
    if (Ref<Toggle>(toggle) != nullptr)
        toggle->set_isOn(on);
}
void SetEnabled(Behaviour* behaviour, bool on)
{
    if (Ref<Behaviour>(behaviour) != nullptr)
        behaviour->set_enabled(on);
}
// A volume shown as a whole percentage.
srt::String* PercentText(float volume)
{
    // Rounded before formatting so that no decimals show: 0.456 gives 45.6, then 46, and the text
    // is "46". No percent sign is added.
    return srt::NumberToString<float>(static_cast<float>(KavelEngine::Mathf::RoundToInt(volume * 100.0f)));
}
// A missing array, a negative index such as the -1 for no filter, or an index past the end all
// count as not set.
bool FlagSet(srt::Array<bool>* flags, int32_t index)
{
    return flags != nullptr && index >= 0 && index < flags->Length() && (*flags)[index];
}
int32_t ToggleCount(srt::Array<Ref<Toggle>>* toggles)
{
    return toggles != nullptr ? toggles->Length() : 0;
}
} // namespace

void SettingsMenu::Init()
{
    // OnEnable calls this each time the screen is enabled, and TitleMenu calls it directly from
    // Start; only the first complete run does the work.
    if (initialized)
        return;
    Transform* self = get_transform().object();
    Transform* togglePanel = Child(self, names::kSettingsTogglePanel);
    Transform* sliderPanel = Child(self, names::kSettingsSliderPanel);
    particlesToggle = ComponentOf<Toggle>(Child(togglePanel, names::kParticlesToggle));
    effectsToggle = ComponentOf<Toggle>(Child(togglePanel, names::kEffectsToggle));
    holidaysToggle = ComponentOf<Toggle>(Child(togglePanel, names::kHolidaysToggle));
    zoomSlider = SliderIn(sliderPanel, names::kZoomSlider);
    musicSlider = SliderIn(sliderPanel, names::kMusicSlider);
    soundSlider = SliderIn(sliderPanel, names::kSoundSlider);
    zoomLabel = LabelOf(zoomSlider);
    musicLabel = LabelOf(musicSlider);
    soundLabel = LabelOf(soundSlider);

    // Without a main camera both effects stay null and SetEnabled passes over them.
    if (Ref<KavelEngine::Camera> camera = KavelEngine::Camera::get_main(); camera != nullptr)
    {
        baseEffectA = camera->GetComponent<BaseEffectA>().object();
        baseEffectB = camera->GetComponent<BaseEffectB>().object();
    }
    srt::Array<bool>* flags = SaveSlots::GetKnownUnlockFlags();

    filterGroup = ComponentOf<ToggleGroup>(Child(togglePanel, names::kFilterGroup));
    // The true includes inactive toggles. Locked ones are hidden below, and their places must
    // still count, since a toggle's index is its filter number and its flag number.
    filterToggles = Ref<ToggleGroup>(filterGroup) != nullptr ? filterGroup->GetComponentsInChildren<Toggle>(true)
                                                             : srt::Array<Ref<Toggle>>::New(0);
    const bool mobile = DebugOptions::IsMobile();
    // Off mobile, the stored choice is shown before the setters run. A stored -1 or a number
    // beyond the panel's toggles selects nothing.
    if (mobile && Ref<ToggleGroup>(filterGroup) != nullptr)
        filterGroup->get_gameObject()->SetActive(false);
    else if (const int32_t chosen = GameSettings::GetFilter(); chosen >= 0 && chosen < ToggleCount(filterToggles))
        SetToggle((*filterToggles)[chosen].object(), true);

    // Writes each stored value back unchanged; the point is the rest of what the setters do,
    // namely controls, labels, particles, effects and volumes.
    SetParticles(GameSettings::GetParticlesOn());
    SetEffects(GameSettings::GetEffectsOn());
    SetZoom(GameSettings::GetZoom());
    SetHolidaysOff(GameSettings::GetHolidaysOff());
    SetMusicVolume(GameSettings::GetMusicVolume());
    SetSoundVolume(GameSettings::GetSoundVolume());

    const bool effectsOn = GameSettings::GetEffectsOn();
    bool anyFlag = false;
    for (int32_t i = 0; i < ToggleCount(filterToggles); ++i)
    {
        Ref<Toggle> toggle = (*filterToggles)[i];
        if (toggle == nullptr)
            continue;
        // Two separate conditions: the effects setting decides whether a toggle can be used, its
        // unlock flag whether it is seen. With only flag 0 set, toggle 0 is the one shown.
        toggle->set_interactable(effectsOn);
        toggle->get_gameObject()->SetActive(FlagSet(flags, i));
    }
    // Only the flags of the choices the panel has count.
    for (int32_t i = 0; i < ToggleCount(filterToggles); ++i)
        anyFlag = anyFlag || FlagSet(flags, i);
    // This also shows the group on a phone once a flag is set; its filters
    // stay off there.
    if (Ref<ToggleGroup>(filterGroup) != nullptr)
        filterGroup->get_gameObject()->SetActive(anyFlag);

    if (HolidayCalendar::GetCurrentHoliday() == kChristmas)
    {
        // Normally SetParticles has already found them and this returns at once.
        FindParticles();
        if (Ref<KavelEngine::ParticleSystem>(particles) != nullptr)
            if (Ref<KavelEngine::Renderer> renderer = particles->GetComponent<KavelEngine::Renderer>();
                renderer != nullptr)
                renderer->get_material()->set_mainTexture(christmasTexture);
    }
    // Set at the very end, so the early return applies only after a full run.
    initialized = true;
}

void SettingsMenu::FindParticles()
{
    // Keeps the first system found; while none has been found, each call searches again.
    if (Ref<KavelEngine::ParticleSystem>(particles) != nullptr)
        return;
    Ref<KavelEngine::GameObject> found = KavelEngine::GameObject::Find(srt::StringNew(names::kBackgroundParticles));
    particles = found != nullptr ? found->GetComponent<KavelEngine::ParticleSystem>().object() : nullptr;
}

void SettingsMenu::SetParticles(bool on)
{
    FindParticles();
    // Stored before the check below, so the choice is kept even in a scene without the background
    // particles.
    GameSettings::SetParticlesOn(on);
    SetToggle(particlesToggle, on);
    if (Ref<KavelEngine::ParticleSystem>(particles) == nullptr)
        return;
    if (on)
        particles->Play(true);
    else
    {
        // Stop only ends the emission and lets living particles run out; Clear removes those at
        // once. The true covers child systems as well.
        particles->Stop(true);
        particles->Clear(true);
    }
}

void SettingsMenu::SetEffects(bool on)
{
    GameSettings::SetEffectsOn(on);
    SetToggle(effectsToggle, on);
    SetEnabled(baseEffectA, on);
    SetEnabled(baseEffectB, on);
    // ApplyFilters looks at the stored filter and not at the effects setting. Switching the
    // toggles off is what clears the choice, when their change events reach OnFilterToggle and it
    // stores -1.
    if (!on && Ref<ToggleGroup>(filterGroup) != nullptr)
        filterGroup->SetAllTogglesOff();
    for (int32_t i = 0; i < ToggleCount(filterToggles); ++i)
        if (Ref<Toggle> toggle = (*filterToggles)[i]; toggle != nullptr)
            toggle->set_interactable(on);
    ApplyFilters();
}

void SettingsMenu::SetHolidaysOff(bool off)
{
    GameSettings::SetHolidaysOff(off);
    SetToggle(holidaysToggle, off);
}

void SettingsMenu::SetZoom(float zoom)
{
    GameSettings::SetZoom(zoom);
    SetSlider(zoomSlider, zoom);
    // One decimal is always shown, so a zoom of 2 reads "2.0".
    SetLabel(zoomLabel, srt::NumberToString<float>(zoom, srt::StringNew(names::kZoomFormat)));
}

void SettingsMenu::SetMusicVolume(float volume)
{
    GameSettings::SetMusicVolume(volume);
    if (Ref<KavelEngine::AudioSource>(musicSource) != nullptr)
        musicSource->set_volume(volume);
    // The slider is given the value as the settings hold it after the write, while the source and
    // the label use the argument.
    SetSlider(musicSlider, GameSettings::GetMusicVolume());
    SetLabel(musicLabel, PercentText(volume));
}

void SettingsMenu::SetSoundVolume(float volume)
{
    GameSettings::SetSoundVolume(volume);
    // Passes the volume to SoundPlayer, where the music setter above sets its own source directly.
    SoundPlayer::SetVolume(volume);
    SetSlider(soundSlider, GameSettings::GetSoundVolume());
    SetLabel(soundLabel, PercentText(volume));
}

void SettingsMenu::OnFilterToggle(int32_t filter)
{
    // The number comes from the scene's events, so it is checked against the toggles actually
    // found.
    if (filter < 0 || filter >= ToggleCount(filterToggles))
        return;
    Ref<Toggle> toggle = (*filterToggles)[filter];
    // Going from filter 0 to 1 raises two calls. The one for 0 finds it off but another toggle on
    // and stores nothing; the one for 1 stores 1. Only when no toggle is left on does -1 get
    // stored.
    if (toggle != nullptr && toggle->get_isOn())
        GameSettings::SetFilter(filter);
    // Switching one filter off for another leaves the new choice stored.
    else if (Ref<ToggleGroup>(filterGroup) == nullptr || !filterGroup->AnyTogglesOn())
        GameSettings::SetFilter(-1);
    ApplyFilters();
}

// Static and built on stored state alone, so it needs no menu object and can be repeated without
// changing the result.
void SettingsMenu::ApplyFilters()
{
    srt::Array<Ref<KavelEngine::Camera>>* cameras = KavelEngine::Camera::get_allCameras();
    srt::Array<bool>* flags = SaveSlots::GetKnownUnlockFlags();
    int32_t chosen = GameSettings::GetFilter();
    // A stored filter whose flag is not set is dropped for good, not just ignored: with 1 stored
    // and flag 1 unset, -1 is written back.
    if (chosen >= 0 && !FlagSet(flags, chosen))
    {
        GameSettings::SetFilter(-1);
        chosen = -1;
    }
    const bool mobile = DebugOptions::IsMobile();
    for (int32_t i = 0; cameras != nullptr && i < cameras->Length(); ++i)
    {
        Ref<KavelEngine::Camera> camera = (*cameras)[i];
        if (camera == nullptr)
            continue;
        Behaviour* first = camera->GetComponent<FirstFilter>().object();
        Behaviour* second = camera->GetComponent<SecondFilter>().object();
        Behaviour* third = camera->GetComponent<ThirdFilter>().object();
        // All three go off before any goes on, so changing from filter 1 to 0 leaves nothing of
        // the old one behind. A camera lacking an effect gives null, which SetEnabled accepts.
        SetEnabled(first, false);
        SetEnabled(second, false);
        SetEnabled(third, false);
        // Placed after the switching off, so on mobile the filters are cleared and none is
        // enabled.
        if (mobile)
            continue;
        // Filter 0 uses one effect and filter 1 two together; any other number leaves all three
        // off.
        if (chosen == 0)
            SetEnabled(first, true);
        else if (chosen == 1)
        {
            SetEnabled(second, true);
            SetEnabled(third, true);
        }
    }
}
} // namespace kvgame
