/*
 * Describes the tutorial's classes to the script runtime: for each type, its base class, fields
 * and methods, with the names scripts see. Each RegisterClass fills the builder it is handed with
 * pairs of a C++ member and a name string, plus access and serialization flags where the defaults
 * do not fit. RegisterTutorialTypes then adds the seven types to an image under their own names.
 * No tutorial logic runs here; the functions only record what exists. The compiler checks the
 * member pointers but not the strings, so renaming a C++ member leaves its script name as it was,
 * and a misspelled string still builds.
 */
#include "Game/Characters/Character.h"
#include "Game/Core/TurnTaker.h"
#include "Game/Tutorial/Tutorial.h"
#include "Game/Ui/FightPanel.h"
#include "Game/Ui/FocusHighlight.h"
#include "Game/Ui/StagePanel.h"
#include "Game/Util/HandlerRegistration.h"
#include "Game/Views/PanelAnimator.h"
#include "Game/World/MapCamera.h"
#include "Game/World/TownTile.h"
#include "ScriptAPI/Core/GameObject.h"
#include "UIToolkit/Controls/Toggles.h"

namespace kvgame
{
void PlayerResetHandler::RegisterClass(srt::ClassBuilder<PlayerResetHandler>& c)
{
    // The whole description comes from this shared helper, with nothing added for this type, so a
    // change to the helper reaches every handler type that uses it.
    RegisterHandlerClass(c);
}

void TutorialMapManager::RegisterClass(srt::ClassBuilder<TutorialMapManager>& c)
{
    c.extends<WorldMapManager>();
    // Flags are combined with a bitwise or, so one argument carries both access and serialization.
    // Private here is script-side metadata, separate from C++ access; RegisterClass can name
    // private members because it belongs to the class.
    c.field<&TutorialMapManager::startMap>("startMap", srt::Private | srt::NotSerialized);
    // No flags, so the field takes the builder's defaults and is not marked NotSerialized. The
    // same holds for highlightPrefab, goalPanel and equipmentIcon; the other fields registered in
    // this file are all kept out of serialization.
    c.field<&TutorialMapManager::worldObject>("worldObject");
    // The handler field is private while its add and remove methods below carry no access flag, so
    // subscribers are meant to go through that pair and not touch the field.
    c.field<&TutorialMapManager::PlayerReset>("PlayerReset", srt::Private | srt::NotSerialized);
    c.method<&TutorialMapManager::AddPlayerResetHandler>("AddPlayerResetHandler");
    c.method<&TutorialMapManager::RemovePlayerResetHandler>("RemovePlayerResetHandler");
    // Virtual entries bind the C++ function with the _impl suffix to a name without it: Awake_impl
    // is known to scripts as Awake, and a lookup of Awake_impl would not match this entry. Keep
    // the suffix out of the string when adding another.
    c.virtual_method<&TutorialMapManager::Awake_impl>("Awake");
    c.virtual_method<&TutorialMapManager::GenerateMaps_impl>("GenerateMaps");
    c.virtual_method<&TutorialMapManager::IsRevealedAtPosition_impl>("IsRevealedAtPosition");
    c.virtual_method<&TutorialMapManager::GetTileAtPosition_impl>("GetTileAtPosition");
    c.virtual_method<&TutorialMapManager::Save_impl>("Save");
    c.virtual_method<&TutorialMapManager::Load_impl>("Load");
    c.virtual_method<&TutorialMapManager::SaveLinks_impl>("SaveLinks");
    c.virtual_method<&TutorialMapManager::LoadLinks_impl>("LoadLinks");
    c.method<&TutorialMapManager::PlacePlayerAtMarker>("PlacePlayerAtMarker");
    c.method<&TutorialMapManager::CoverAll>("CoverAll");
    c.method<&TutorialMapManager::ResetPlayer>("ResetPlayer");
    c.method<&TutorialMapManager::GetStartMap>("GetStartMap");
}

void Tutorial::RegisterClass(srt::ClassBuilder<Tutorial>& c)
{
    c.extends<KavelEngine::MonoBehaviour>();
    c.field<&Tutorial::mapManager>("mapManager", srt::Private | srt::NotSerialized);
    c.field<&Tutorial::map>("map", srt::Private | srt::NotSerialized);
    c.field<&Tutorial::highlightPrefab>("highlightPrefab");
    c.field<&Tutorial::highlight>("highlight", srt::Private | srt::NotSerialized);
    c.field<&Tutorial::player>("player", srt::Private | srt::NotSerialized);
    c.field<&Tutorial::hint>("hint", srt::Private | srt::NotSerialized);
    // A plain method entry, unlike the virtual Awake of TutorialMapManager. Neither chapter
    // registers an Awake of its own, so this is the one entry under that name for both of them.
    c.method<&Tutorial::Awake>("Awake", srt::Private);
    // Family access opens these four helpers to derived classes, here the two chapters, without
    // offering them to unrelated callers. Making one Private would shut the chapters out.
    c.method<&Tutorial::SubscribeCommon>("SubscribeCommon", srt::Family);
    c.method<&Tutorial::UnsubscribeCommon>("UnsubscribeCommon", srt::Family);
    c.method<&Tutorial::ShowHint>("ShowHint", srt::Family);
    c.method<&Tutorial::Finish>("Finish", srt::Family);
    c.method<&Tutorial::OnPlayerReset>("OnPlayerReset");
    c.method<&Tutorial::OnDestinationChosen>("OnDestinationChosen");
    c.method<&Tutorial::OnDialogOpenChanged>("OnDialogOpenChanged");
    c.method<&Tutorial::Complete>("Complete");
    c.method<&Tutorial::KeepPlayerAfterFight>("KeepPlayerAfterFight");
}

void TutorialChapterOne::RegisterClass(srt::ClassBuilder<TutorialChapterOne>& c)
{
    // Members held by Tutorial, such as map, player, hint and Complete, come through this base and
    // are not listed again below.
    c.extends<Tutorial>();
    c.field<&TutorialChapterOne::fightPanel>("fightPanel", srt::Private | srt::NotSerialized);
    c.field<&TutorialChapterOne::dwellingPanel>("dwellingPanel", srt::Private | srt::NotSerialized);
    c.field<&TutorialChapterOne::dwelling>("dwelling", srt::Private | srt::NotSerialized);
    c.field<&TutorialChapterOne::timeStopped>("timeStopped", srt::Private | srt::NotSerialized);
    c.field<&TutorialChapterOne::waitedFrom>("waitedFrom", srt::Private | srt::NotSerialized);
    // OnEnable and OnDisable are registered by each chapter separately; Tutorial has no entry for
    // either, so a further chapter needs its own pair.
    c.method<&TutorialChapterOne::OnEnable>("OnEnable", srt::Private);
    c.method<&TutorialChapterOne::OnDisable>("OnDisable", srt::Private);
    c.method<&TutorialChapterOne::OnLeaveRequested>("OnLeaveRequested");
    c.method<&TutorialChapterOne::OnWelcomeClosed>("OnWelcomeClosed");
    c.method<&TutorialChapterOne::OnFirstWalkDone>("OnFirstWalkDone");
    c.method<&TutorialChapterOne::OnSecondWalkDone>("OnSecondWalkDone");
    c.method<&TutorialChapterOne::OnScoreMessageClosed>("OnScoreMessageClosed");
    c.method<&TutorialChapterOne::OnThirdWalkDone>("OnThirdWalkDone");
    c.method<&TutorialChapterOne::OnScoreChanged>("OnScoreChanged");
    c.method<&TutorialChapterOne::OnRewardMessageClosed>("OnRewardMessageClosed");
    c.method<&TutorialChapterOne::OnFourthWalkDone>("OnFourthWalkDone");
    c.method<&TutorialChapterOne::OnTileMessageClosed>("OnTileMessageClosed");
    c.method<&TutorialChapterOne::OnTileSelected>("OnTileSelected");
    c.method<&TutorialChapterOne::OnFightPanelShown>("OnFightPanelShown");
    c.method<&TutorialChapterOne::OnFightStarted>("OnFightStarted");
    c.method<&TutorialChapterOne::OnFightAttack>("OnFightAttack");
    c.method<&TutorialChapterOne::OnAttackMessageClosed>("OnAttackMessageClosed");
    c.method<&TutorialChapterOne::OnFightPanelClosed>("OnFightPanelClosed");
    c.method<&TutorialChapterOne::OnFifthWalkDone>("OnFifthWalkDone");
    c.method<&TutorialChapterOne::OnGoldChanged>("OnGoldChanged");
    c.method<&TutorialChapterOne::OnDwellingPanelShown>("OnDwellingPanelShown");
    c.method<&TutorialChapterOne::OnResidentChosen>("OnResidentChosen");
    c.method<&TutorialChapterOne::OnChestPicksOffered>("OnChestPicksOffered");
    c.method<&TutorialChapterOne::OnSequenceFinished>("OnSequenceFinished");
    c.method<&TutorialChapterOne::WaitForDwellingClose>("WaitForDwellingClose");
    c.method<&TutorialChapterOne::OnDwellingPanelClosed>("OnDwellingPanelClosed");
    c.method<&TutorialChapterOne::OnLastStepStarted>("OnLastStepStarted");
}

void TutorialChapterTwo::RegisterClass(srt::ClassBuilder<TutorialChapterTwo>& c)
{
    c.extends<Tutorial>();
    // fightPanel, dwellingPanel and dwelling also exist in TutorialChapterOne under the same
    // names. They are separate fields and not shared through Tutorial, so a change to one
    // chapter's entry does not carry over to the other.
    c.field<&TutorialChapterTwo::fightPanel>("fightPanel", srt::Private | srt::NotSerialized);
    c.field<&TutorialChapterTwo::dwellingPanel>("dwellingPanel", srt::Private | srt::NotSerialized);
    c.field<&TutorialChapterTwo::dwelling>("dwelling", srt::Private | srt::NotSerialized);
    c.field<&TutorialChapterTwo::targetYear>("targetYear", srt::Private | srt::NotSerialized);
    c.field<&TutorialChapterTwo::revealCutscene>("revealCutscene", srt::Private | srt::NotSerialized);
    c.field<&TutorialChapterTwo::hudButton>("hudButton", srt::Private | srt::NotSerialized);
    c.field<&TutorialChapterTwo::goalPanel>("goalPanel");
    c.field<&TutorialChapterTwo::equipmentIcon>("equipmentIcon");
    c.field<&TutorialChapterTwo::equipmentTarget>("equipmentTarget", srt::Private | srt::NotSerialized);
    c.method<&TutorialChapterTwo::OnEnable>("OnEnable", srt::Private);
    c.method<&TutorialChapterTwo::OnDisable>("OnDisable", srt::Private);
    c.method<&TutorialChapterTwo::UpdateGoalPanel>("UpdateGoalPanel");
    c.method<&TutorialChapterTwo::HideGoalPanel>("HideGoalPanel");
    // Tutorial registers this name too. Both are plain methods, not virtual ones, so the chapter's
    // entry stands beside the base's instead of overriding it, and which one is meant depends on
    // the class it is looked up on.
    c.method<&TutorialChapterTwo::OnDialogOpenChanged>("OnDialogOpenChanged");
    c.method<&TutorialChapterTwo::OnFightPanelShown>("OnFightPanelShown");
    c.method<&TutorialChapterTwo::OnArrived>("OnArrived");
    c.method<&TutorialChapterTwo::OnArrivalMessageClosed>("OnArrivalMessageClosed");
    c.method<&TutorialChapterTwo::OnBuildMenuVisibility>("OnBuildMenuVisibility");
    c.method<&TutorialChapterTwo::OnTilePlaced>("OnTilePlaced");
    c.method<&TutorialChapterTwo::OnResidentMessageClosed>("OnResidentMessageClosed");
    c.method<&TutorialChapterTwo::OnRevealFinished>("OnRevealFinished");
    c.method<&TutorialChapterTwo::OnYearChanged>("OnYearChanged");
    c.method<&TutorialChapterTwo::OnGoldChanged>("OnGoldChanged");
    c.method<&TutorialChapterTwo::OnCameraMoved>("OnCameraMoved");
    c.method<&TutorialChapterTwo::OnHudButtonClicked>("OnHudButtonClicked");
    c.method<&TutorialChapterTwo::OnEquipmentChanged>("OnEquipmentChanged");
    c.method<&TutorialChapterTwo::OnEquipmentMessageClosed>("OnEquipmentMessageClosed");
    c.method<&TutorialChapterTwo::OnPowerChanged>("OnPowerChanged");
    c.method<&TutorialChapterTwo::OnDwellingSequenceFinished>("OnDwellingSequenceFinished");
    c.method<&TutorialChapterTwo::OnDwellingPanelClosed>("OnDwellingPanelClosed");
}

void TutorialRewardLocation::RegisterClass(srt::ClassBuilder<TutorialRewardLocation>& c)
{
    c.extends<RewardLocation>();
    c.virtual_method<&TutorialRewardLocation::IsNotable_impl>("IsNotable");
    c.virtual_method<&TutorialRewardLocation::OnMapBuilt_impl>("OnMapBuilt");
}

void RevealCutscene::RegisterClass(srt::ClassBuilder<RevealCutscene>& c)
{
    c.extends<KavelEngine::MonoBehaviour>();
    // The interface is declared next to the base class, and the entries at the end of this
    // function supply names for the turn queue to use.
    c.implements<ITurnTaker>();
    c.field<&RevealCutscene::turnEnded>("turnEnded", srt::Private | srt::NotSerialized);
    c.field<&RevealCutscene::map>("map", srt::Private | srt::NotSerialized);
    c.field<&RevealCutscene::hiddenTile>("hiddenTile", srt::Private | srt::NotSerialized);
    c.field<&RevealCutscene::mapCamera>("mapCamera", srt::Private | srt::NotSerialized);
    c.method<&RevealCutscene::Awake>("Awake", srt::Private);
    c.method<&RevealCutscene::EndTurn>("EndTurn");
    c.method<&RevealCutscene::TakeTurn>("TakeTurn");
    c.method<&RevealCutscene::HasYearsLeft>("HasYearsLeft");
    // The turn queue's slots.
    c.method<&RevealCutscene::AddTurnEndedHandler>("AddTurnEndedHandler");
    c.method<&RevealCutscene::RemoveTurnEndedHandler>("RemoveTurnEndedHandler");
    // HasYearsLeft and TakeTurn are each registered twice, so eight method entries cover six
    // functions. A call to CanAct and a call to HasYearsLeft both run HasYearsLeft, and StartTurn
    // likewise runs TakeTurn. Changing either function therefore changes what both of its names
    // do, and dropping one of these lines removes just the alias.
    c.method<&RevealCutscene::HasYearsLeft>("CanAct");
    c.method<&RevealCutscene::TakeTurn>("StartTurn");
}

void RegisterTutorialTypes(srt::ImageBuilder& image)
{
    // A type needs a line here as well as its own RegisterClass. Tutorial is added ahead of the
    // two chapters that extend it; keep a base before its derived types when inserting new ones.
    image.add<PlayerResetHandler>("", "PlayerResetHandler");
    image.add<TutorialMapManager>("", "TutorialMapManager");
    image.add<Tutorial>("", "Tutorial");
    image.add<TutorialChapterOne>("", "TutorialChapterOne");
    image.add<TutorialChapterTwo>("", "TutorialChapterTwo");
    image.add<RevealCutscene>("", "RevealCutscene");
    image.add<TutorialRewardLocation>("", "TutorialRewardLocation");
}
} // namespace kvgame
