#pragma once

// The settings menu's object and child names, which the menu looks up and
// the data tool writes. Plain constants only, for the tool's sake.
namespace kvgame::names
{
// The settings menu's object in the menu scene.
inline constexpr char kSettingsMenu[] = "Settings";
// The two panels under the menu, and the controls in them.
inline constexpr char kSettingsTogglePanel[] = "Toggles";
inline constexpr char kSettingsSliderPanel[] = "Sliders";
inline constexpr char kParticlesToggle[] = "Particles";
inline constexpr char kEffectsToggle[] = "Effects";
inline constexpr char kHolidaysToggle[] = "Holidays";
inline constexpr char kZoomSlider[] = "Zoom";
inline constexpr char kMusicSlider[] = "Music";
inline constexpr char kSoundSlider[] = "Sound";
// Each slider sits in a row of its own, named as above, beside its value
// label: the text on the row's child "Value".
inline constexpr char kSliderControl[] = "Slider";
inline constexpr char kSliderValueLabel[] = "Value";
// The child of the toggle panel that holds the filter toggle group.
inline constexpr char kFilterGroup[] = "Filters";
inline constexpr int kFilterCount = 10;
// The background particle effect of the scenes.
inline constexpr char kBackgroundParticles[] = "Background Particles";
// The zoom label's number format.
inline constexpr char kZoomFormat[] = "0.0";
} // namespace kvgame::names
