/*
 * Describes the save record, the save slots and the settings menu to the script runtime, tying
 * each registered C++ member to a name. A RegisterClass body lists one type's fields and methods
 * through the builder it is handed, and RegisterSaveTypes adds types to an image. The names are
 * plain strings that the compiler does not compare with the members, so a renamed member needs its
 * string changed by hand. Nothing here reads or writes a save; the bodies only fill the builders.
 */
#include "Game/Saves/SaveRegistration.h"

#include "Game/Core/MainGameController.h"
#include "Game/Menus/SettingsMenu.h"
#include "Game/Saves/SaveData.h"
#include "Game/Saves/SaveSlots.h"
#include "Game/Saves/SlotViews.h"
#include "Platform/ScriptRuntime/Runtime.h"

namespace kvgame
{
// The thirteen fields go in as private and script code is given the get_ and set_ pairs instead,
// which carry no flag. A new field of the record needs its field line, its two accessor lines and
// its place in Write and Read. This list does not decide the layout of the slot file, because
// Write and Read take a writer and a reader and do that themselves.
void SaveData::RegisterClass(srt::ClassBuilder<SaveData>& c)
{
    c.field<&SaveData::PlayerName>("PlayerName", srt::Private);
    c.field<&SaveData::YearsLeft>("YearsLeft", srt::Private);
    c.field<&SaveData::Score>("Score", srt::Private);
    c.field<&SaveData::Generation>("Generation", srt::Private);
    c.field<&SaveData::PartSpriteIds>("PartSpriteIds", srt::Private);
    c.field<&SaveData::PartColors>("PartColors", srt::Private);
    c.field<&SaveData::EquipmentIds>("EquipmentIds", srt::Private);
    c.field<&SaveData::Year>("Year", srt::Private);
    c.field<&SaveData::ScoreCollected>("ScoreCollected", srt::Private);
    c.field<&SaveData::GoldCollected>("GoldCollected", srt::Private);
    c.field<&SaveData::EventCountA>("EventCountA", srt::Private);
    c.field<&SaveData::EventCountB>("EventCountB", srt::Private);
    c.field<&SaveData::EventCountC>("EventCountC", srt::Private);
    // Capture and Write serve the saving side, where WriteSlot calls them in that order on a new
    // record. Read serves both a full load and the slot preview.
    c.method<&SaveData::Capture>("Capture");
    c.method<&SaveData::Write>("Write");
    c.method<&SaveData::Read>("Read");
    c.method<&SaveData::GetAverage>("GetAverage");
    // The accessors follow the get_Name and set_Name pattern of .NET properties, one pair for each
    // field above and in the same order.
    c.method<&SaveData::get_PlayerName>("get_PlayerName");
    c.method<&SaveData::set_PlayerName>("set_PlayerName");
    c.method<&SaveData::get_YearsLeft>("get_YearsLeft");
    c.method<&SaveData::set_YearsLeft>("set_YearsLeft");
    c.method<&SaveData::get_Score>("get_Score");
    c.method<&SaveData::set_Score>("set_Score");
    c.method<&SaveData::get_Generation>("get_Generation");
    c.method<&SaveData::set_Generation>("set_Generation");
    c.method<&SaveData::get_PartSpriteIds>("get_PartSpriteIds");
    c.method<&SaveData::set_PartSpriteIds>("set_PartSpriteIds");
    c.method<&SaveData::get_PartColors>("get_PartColors");
    c.method<&SaveData::set_PartColors>("set_PartColors");
    c.method<&SaveData::get_EquipmentIds>("get_EquipmentIds");
    c.method<&SaveData::set_EquipmentIds>("set_EquipmentIds");
    c.method<&SaveData::get_Year>("get_Year");
    c.method<&SaveData::set_Year>("set_Year");
    c.method<&SaveData::get_ScoreCollected>("get_ScoreCollected");
    c.method<&SaveData::set_ScoreCollected>("set_ScoreCollected");
    c.method<&SaveData::get_GoldCollected>("get_GoldCollected");
    c.method<&SaveData::set_GoldCollected>("set_GoldCollected");
    c.method<&SaveData::get_EventCountA>("get_EventCountA");
    c.method<&SaveData::set_EventCountA>("set_EventCountA");
    c.method<&SaveData::get_EventCountB>("get_EventCountB");
    c.method<&SaveData::set_EventCountB>("set_EventCountB");
    c.method<&SaveData::get_EventCountC>("get_EventCountC");
    c.method<&SaveData::set_EventCountC>("set_EventCountC");
}

// The members are static, so the type is described by its methods and one static field, with no
// constructor. The path helpers slotPath and recordPath are private to script code, while the
// calls that save, load, delete and report are open to it.
void SaveSlots::RegisterClass(srt::ClassBuilder<SaveSlots>& c)
{
    // Abstract and sealed together is how .NET metadata marks a static class: it can be neither
    // created nor derived from.
    c.flags(srt::TypeAbstract | srt::TypeSealed);
    // One value is shared by the whole program: ReadProgress overwrites it and WriteProgress
    // stores it.
    c.static_field<&SaveSlots::bestScore>("bestScore", srt::Private);
    c.method<&SaveSlots::slotPath>("slotPath", srt::Private);
    c.method<&SaveSlots::SlotExists>("SlotExists");
    c.method<&SaveSlots::deleteSlot>("deleteSlot");
    c.method<&SaveSlots::saveSlot>("saveSlot");
    c.method<&SaveSlots::WriteSlot>("WriteSlot");
    c.method<&SaveSlots::loadSlot>("loadSlot");
    c.method<&SaveSlots::OpenSlot>("OpenSlot");
    c.method<&SaveSlots::ReadSaveData>("ReadSaveData");
    c.method<&SaveSlots::ReadSlotPreview>("ReadSlotPreview");
    c.method<&SaveSlots::Log>("Log");
    c.method<&SaveSlots::WriteErrorReport>("WriteErrorReport");
    c.method<&SaveSlots::GetProgressPath>("GetProgressPath");
    c.method<&SaveSlots::SaveProgress>("SaveProgress");
    c.method<&SaveSlots::LoadProgress>("LoadProgress");
    c.method<&SaveSlots::GetBestScore>("GetBestScore");
    // These four are second names for the progress file's methods. Each gets its own entry because
    // script code finds a method by its name, although the bodies just forward to GetProgressPath,
    // SaveProgress, LoadProgress and GetBestScore.
    c.method<&SaveSlots::recordPath>("recordPath", srt::Private);
    c.method<&SaveSlots::saveRecord>("saveRecord");
    c.method<&SaveSlots::loadRecord>("loadRecord");
    c.method<&SaveSlots::loadHighScore>("loadHighScore");
}

// Unlike the save record, this type is a component, so its base class is named before its members.
void SettingsMenu::RegisterClass(srt::ClassBuilder<SettingsMenu>& c)
{
    c.extends<KavelEngine::MonoBehaviour>();
    c.field<&SettingsMenu::particlesToggle>("particlesToggle", srt::Private);
    c.field<&SettingsMenu::effectsToggle>("effectsToggle", srt::Private);
    c.field<&SettingsMenu::holidaysToggle>("holidaysToggle", srt::Private);
    c.field<&SettingsMenu::zoomSlider>("zoomSlider", srt::Private);
    c.field<&SettingsMenu::musicSlider>("musicSlider", srt::Private);
    c.field<&SettingsMenu::soundSlider>("soundSlider", srt::Private);
    c.field<&SettingsMenu::zoomLabel>("zoomLabel", srt::Private);
    c.field<&SettingsMenu::musicLabel>("musicLabel", srt::Private);
    c.field<&SettingsMenu::soundLabel>("soundLabel", srt::Private);
    // This field and christmasTexture carry no private flag, unlike the other fields of the menu.
    c.field<&SettingsMenu::musicSource>("musicSource");
    c.field<&SettingsMenu::particles>("particles", srt::Private);
    c.field<&SettingsMenu::baseEffectA>("baseEffectA", srt::Private);
    c.field<&SettingsMenu::baseEffectB>("baseEffectB", srt::Private);
    c.field<&SettingsMenu::filterGroup>("filterGroup", srt::Private);
    c.field<&SettingsMenu::filterToggles>("filterToggles", srt::Private);
    c.field<&SettingsMenu::christmasTexture>("christmasTexture");
    c.field<&SettingsMenu::initialized>("initialized", srt::Private);
    c.method<&SettingsMenu::OnEnable>("OnEnable", srt::Private);
    c.method<&SettingsMenu::Init>("Init");
    c.method<&SettingsMenu::SetParticles>("SetParticles");
    c.method<&SettingsMenu::SetEffects>("SetEffects");
    c.method<&SettingsMenu::SetHolidaysOff>("SetHolidaysOff");
    c.method<&SettingsMenu::SetZoom>("SetZoom");
    c.method<&SettingsMenu::SetMusicVolume>("SetMusicVolume");
    c.method<&SettingsMenu::SetSoundVolume>("SetSoundVolume");
    c.method<&SettingsMenu::OnFilterToggle>("OnFilterToggle");
    c.method<&SettingsMenu::ApplyFilters>("ApplyFilters");
}

// A type becomes part of the image through its add call, so a new save type needs a line here as
// well as its own RegisterClass.
void RegisterSaveTypes(srt::ImageBuilder& image)
{
    image.add<SaveData>("", "SaveData");
    image.add<SaveSlotButton>("", "SaveSlotButton");
    image.add<ResultCard>("", "ResultCard");
    image.add<SettingsMenu>("", "SettingsMenu");
}
} // namespace kvgame
