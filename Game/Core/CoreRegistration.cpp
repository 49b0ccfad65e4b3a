/*
 * Describes core game types to the script runtime. RegisterCoreTypes is the entry point: it adds
 * the types to the image and leaves the platform services, the input controller and the small
 * behaviours to functions of their own. The RegisterClass functions bind C++ members to names
 * given as strings, so renaming a member in C++ leaves the name the runtime knows unchanged, while
 * editing a string changes it.
 */
#include "Game/Core/CoreRegistration.h"

#include "Game/Core/DebugOptions.h"
#include "Game/Core/GameSettings.h"
#include "Game/Core/HolidayCalendar.h"
#include "Game/Core/InputController.h"
#include "Game/Core/SmallBehaviours.h"
#include "Game/Core/MainGameController.h"
#include "Game/Core/PlatformServices.h"

namespace kvgame
{
// The development switches are set in the scene data.
void DebugOptions::RegisterClass(srt::ClassBuilder<DebugOptions>& c)
{
    c.extends<KavelEngine::MonoBehaviour>();
    // The registered name differs from the C++ one: the runtime knows s_Instance as instance.
    c.static_field<&DebugOptions::s_Instance>("instance", srt::Private);
    // Registered without Private or NotSerialized, so that scene data can set these fields under
    // the names given here.
    c.field<&DebugOptions::tutorialActive>("tutorialActive");
    c.field<&DebugOptions::saveSlot>("saveSlot");
    c.field<&DebugOptions::holidayOverride>("holidayOverride");
    c.field<&DebugOptions::returnToEndPage>("returnToEndPage");
    c.field<&DebugOptions::loadFailed>("loadFailed");
    c.field<&DebugOptions::simulateMobile>("simulateMobile");
    c.method<&DebugOptions::GetInstance>("GetInstance");
    c.method<&DebugOptions::SetInstance>("SetInstance");
    c.method<&DebugOptions::Awake>("Awake", srt::Private);
    c.method<&DebugOptions::IsMobile>("IsMobile");
}

void GameSettings::RegisterClass(srt::ClassBuilder<GameSettings>& c)
{
    // Abstract and sealed together are how .NET metadata marks a static class: it can be neither
    // created nor derived from, which suits a class whose members are all static.
    c.flags(srt::TypeAbstract | srt::TypeSealed);
    // The settings appear as pairs of accessors and not as fields, because their values live in
    // the player preferences.
    c.method<&GameSettings::GetParticlesOn>("GetParticlesOn");
    c.method<&GameSettings::SetParticlesOn>("SetParticlesOn");
    c.method<&GameSettings::GetEffectsOn>("GetEffectsOn");
    c.method<&GameSettings::SetEffectsOn>("SetEffectsOn");
    c.method<&GameSettings::GetFilter>("GetFilter");
    c.method<&GameSettings::SetFilter>("SetFilter");
    c.method<&GameSettings::GetHolidaysOff>("GetHolidaysOff");
    c.method<&GameSettings::SetHolidaysOff>("SetHolidaysOff");
    c.method<&GameSettings::GetZoom>("GetZoom");
    c.method<&GameSettings::SetZoom>("SetZoom");
    c.method<&GameSettings::GetMusicVolume>("GetMusicVolume");
    c.method<&GameSettings::SetMusicVolume>("SetMusicVolume");
    c.method<&GameSettings::GetSoundVolume>("GetSoundVolume");
    c.method<&GameSettings::SetSoundVolume>("SetSoundVolume");
    // The progress file's flags.
    c.static_field<&GameSettings::unlockFlags>("unlockFlags", srt::Private);
    c.method<&GameSettings::GetUnlockFlags>("GetUnlockFlags");
    c.method<&GameSettings::SetUnlockFlags>("SetUnlockFlags");
}

void HolidayCalendar::RegisterClass(srt::ClassBuilder<HolidayCalendar>& c)
{
    c.extends<KavelEngine::MonoBehaviour>();
    c.static_field<&HolidayCalendar::s_Holiday>("holiday", srt::Private);
    c.method<&HolidayCalendar::GetCurrentHoliday>("GetCurrentHoliday");
    c.method<&HolidayCalendar::GetEasterDate>("GetEasterDate");
    c.method<&HolidayCalendar::GetThanksgivingDate>("GetThanksgivingDate");
    c.method<&HolidayCalendar::ComputeEasterMonthDay>("ComputeEasterMonthDay");
    // Private describes the registered method; in the C++ struct it stays public.
    c.method<&HolidayCalendar::DetectHoliday>("DetectHoliday", srt::Private);
}

void RegisterCoreTypes(srt::ImageBuilder& image)
{
    image.add_enum<GamePhase>("", "GamePhase",
                              [](srt::EnumBuilder<GamePhase>& e)
                              {
                                  // The runtime names leave out the C++ prefix:
                                  // GamePhaseRoundStart is registered as RoundStart.
                                  e.value("None", GamePhaseNone);
                                  e.value("RoundStart", GamePhaseRoundStart);
                                  e.value("PlayerTurn", GamePhasePlayerTurn);
                                  e.value("WorldTurn", GamePhaseWorldTurn);
                                  e.value("GameOver", GamePhaseGameOver);
                              });
    image.add<TurnEndedHandler>("", "TurnEndedHandler");
    image.add<ITurnTaker>("", "ITurnTaker");
    image.add<YearChangedHandler>("", "YearChangedHandler");
    image.add<DebugOptions>("", "DebugOptions");
    image.add<GameSettings>("", "GameSettings");
    image.add<HolidayCalendar>("", "HolidayCalendar");
    // StartMusicChange boxes this value to hand it to a routine started by name, so it needs a
    // runtime type of its own.
    image.add<MusicChange>("", "MusicChange");
    image.add<MainGameController>("", "MainGameController");
    RegisterPlatformServiceTypes(image);
    RegisterInputController(image);
    RegisterSmallBehaviours(image);
    // A generic type is registered per instantiation: the queue and the list of queues are two
    // separate types, and each has its own entry.
    image.add_generic<TurnQueue>();
    image.add_generic<srt::List<TurnQueue*>>();
}
} // namespace kvgame
