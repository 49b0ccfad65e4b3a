// The player's goals: the quest factory and kinds, the quest manager and
// log, the hints and the achievement trackers.
#include "Game/Quests/GoalRegistration.h"
#include "Game/Menus/AchievementTracker.h"
#include "Game/Quests/HintManager.h"
#include "Game/Quests/Quest.h"
#include "Game/Quests/QuestFactory.h"
#include "Game/Quests/QuestKinds.h"
#include "Game/Quests/QuestLog.h"
#include "Game/Quests/QuestManager.h"
#include "Game/Util/HandlerRegistration.h"
#include "Game/Views/PanelAnimator.h"
#include "UIToolkit/Graphics/Image.h"
#include "UIToolkit/Graphics/Text.h"
#include "ScriptAPI/Core/Transform.h"

namespace kvgame
{
// Describes the class to the script runtime through the builder. A call pairs a C++ member, given
// as a template argument, with the string the runtime knows it by. Renaming the C++ member
// therefore leaves the runtime name alone, while editing the string changes what a lookup by name
// finds.
void QuestManager::RegisterClass(srt::ClassBuilder<QuestManager>& c)
{
    c.extends<KavelEngine::MonoBehaviour>();
    // Makes the class a turn taker. The interface's methods are bound at the end of this function:
    // AddTurnEndedHandler, RemoveTurnEndedHandler, CanAct and StartTurn. Keep those four names
    // when changing the methods behind them.
    c.implements<ITurnTaker>();
    c.field<&QuestManager::quests>("quests", srt::Private);
    c.field<&QuestManager::logMapIndex>("logMapIndex", srt::Private);
    c.field<&QuestManager::unreadCount>("unreadCount", srt::Private);
    c.field<&QuestManager::pendingRewards>("pendingRewards", srt::Private);
    c.field<&QuestManager::scoreView>("scoreView", srt::Private);
    c.field<&QuestManager::player>("player", srt::Private);
    c.field<&QuestManager::toastPanel>("toastPanel", srt::Private);
    // The two event fields are private to script code; subscribers come in through the Add and
    // Remove handler methods bound further down.
    c.field<&QuestManager::TurnFinished>("TurnFinished", srt::Private);
    c.field<&QuestManager::QuestCompleted>("QuestCompleted", srt::Private);
    c.field<&QuestManager::questLog>("questLog", srt::Private);
    c.field<&QuestManager::startedHandler>("startedHandler", srt::Private);
    c.field<&QuestManager::updatedHandler>("updatedHandler", srt::Private);
    c.field<&QuestManager::completedHandler>("completedHandler", srt::Private);
    // The one field of this class marked NotSerialized, so the runtime's serializer passes over
    // it. A value that has to survive serialization does not belong here.
    c.field<&QuestManager::ownQuests>("ownQuests", srt::Private | srt::NotSerialized);
    // Awake and OnDestroy are lifecycle messages of a MonoBehaviour, so they are private and their
    // strings must keep exactly this spelling.
    c.method<&QuestManager::Awake>("Awake", srt::Private);
    c.method<&QuestManager::OnDestroy>("OnDestroy", srt::Private);
    c.method<&QuestManager::GetQuestLog>("GetQuestLog");
    c.method<&QuestManager::SetQuestLog>("SetQuestLog");
    c.method<&QuestManager::GetUnreadCount>("GetUnreadCount");
    c.method<&QuestManager::SetUnreadCount>("SetUnreadCount");
    c.method<&QuestManager::AddQuest>("AddQuest");
    c.method<&QuestManager::AddQuests>("AddQuests");
    c.method<&QuestManager::GetQuestIndex>("GetQuestIndex");
    c.method<&QuestManager::GetQuest>("GetQuest");
    c.method<&QuestManager::AddTurnFinishedHandler>("AddTurnFinishedHandler");
    c.method<&QuestManager::RemoveTurnFinishedHandler>("RemoveTurnFinishedHandler");
    c.method<&QuestManager::AddQuestCompletedHandler>("AddQuestCompletedHandler");
    c.method<&QuestManager::RemoveQuestCompletedHandler>("RemoveQuestCompletedHandler");
    c.method<&QuestManager::HasPendingRewards>("HasPendingRewards");
    c.method<&QuestManager::RunTurn>("RunTurn");
    c.method<&QuestManager::ResetQuests>("ResetQuests");
    c.method<&QuestManager::Clear>("Clear");
    c.method<&QuestManager::OnQuestStarted>("OnQuestStarted");
    c.method<&QuestManager::OnQuestUpdated>("OnQuestUpdated");
    c.method<&QuestManager::OnQuestCompleted>("OnQuestCompleted");
    // The turn queue's slots.
    c.method<&QuestManager::AddTurnFinishedHandler>("AddTurnEndedHandler");
    // The second name for RemoveTurnFinishedHandler. Listeners of either name share one event, so
    // a handler added as a turn-finished handler can be removed through the turn-ended name.
    c.method<&QuestManager::RemoveTurnFinishedHandler>("RemoveTurnEndedHandler");
    // CanAct has a function of its own here, separate from HasPendingRewards, whereas HintManager
    // answers the same slot with its HasPendingWork.
    c.method<&QuestManager::CanAct>("CanAct");
    // RunTurn is bound twice, as RunTurn and as StartTurn. Both names enter the same function, so
    // a change to it reaches direct callers and the turn queue alike.
    c.method<&QuestManager::RunTurn>("StartTurn");
}

// Binds the hint manager as the second turn taker beside QuestManager. It has no turn-ended event
// of its own: the Closed event plays that part, so raising Closed is what tells the turn's
// listeners that the hint is over.
void HintManager::RegisterClass(srt::ClassBuilder<HintManager>& c)
{
    c.extends<KavelEngine::MonoBehaviour>();
    c.implements<ITurnTaker>();
    // The sequence and the position are one piece of state: the position indexes the sequence, and
    // HintManager::Save writes both. A change to how one is kept has to fit the other.
    c.field<&HintManager::hintSequence>("hintSequence", srt::Private);
    c.field<&HintManager::sequencePosition>("sequencePosition", srt::Private);
    c.field<&HintManager::Closed>("Closed", srt::Private);
    // The notice texts hold just the hint being shown. ShowHint clears them at its start, so there
    // is nothing in them worth serializing.
    c.field<&HintManager::noticeTitle>("noticeTitle", srt::Private | srt::NotSerialized);
    c.field<&HintManager::noticeText>("noticeText", srt::Private | srt::NotSerialized);
    c.method<&HintManager::Awake>("Awake", srt::Private);
    c.method<&HintManager::ShowHint>("ShowHint");
    c.method<&HintManager::AddClosedHandler>("AddClosedHandler");
    c.method<&HintManager::RemoveClosedHandler>("RemoveClosedHandler");
    c.method<&HintManager::HasPendingWork>("HasPendingWork");
    c.method<&HintManager::RunTurn>("RunTurn");
    c.method<&HintManager::ShowNextHint>("ShowNextHint");
    c.method<&HintManager::LogSequence>("LogSequence");
    // The turn queue's slots.
    c.method<&HintManager::AddClosedHandler>("AddTurnEndedHandler");
    // Removing a turn-ended handler takes it off the Closed event, matching the add slot above.
    // The two slots must point at the same event, or handlers would pile up.
    c.method<&HintManager::RemoveClosedHandler>("RemoveTurnEndedHandler");
    // The queue's question whether this manager can act is answered by HasPendingWork.
    c.method<&HintManager::HasPendingWork>("CanAct");
    // StartTurn enters RunTurn, which activates the game object and then shows the next hint.
    c.method<&HintManager::RunTurn>("StartTurn");
}

// Lists no members of its own; the shared helper supplies the whole description of this handler
// type, so its shape is decided there.
void QuestLogEntryHandler::RegisterClass(srt::ClassBuilder<QuestLogEntryHandler>& c)
{
    RegisterHandlerClass(c);
}

// Binds one row of the quest log. The fields are all private, so script code works through the
// methods: the quest and the selected state by their getters and setters, the click event by its
// Add and Remove methods.
void QuestLogEntry::RegisterClass(srt::ClassBuilder<QuestLogEntry>& c)
{
    c.extends<KavelEngine::MonoBehaviour>();
    c.field<&QuestLogEntry::iconImage>("iconImage", srt::Private);
    c.field<&QuestLogEntry::notStartedImage>("notStartedImage", srt::Private);
    c.field<&QuestLogEntry::titleText>("titleText", srt::Private);
    c.field<&QuestLogEntry::notStartedText>("notStartedText", srt::Private);
    c.field<&QuestLogEntry::rewardGroup>("rewardGroup", srt::Private);
    c.field<&QuestLogEntry::rewardText>("rewardText", srt::Private);
    c.field<&QuestLogEntry::quest>("quest", srt::Private);
    c.field<&QuestLogEntry::selection>("selection", srt::Private);
    c.field<&QuestLogEntry::completedMarker>("completedMarker", srt::Private);
    c.field<&QuestLogEntry::newsMarker>("newsMarker", srt::Private);
    c.field<&QuestLogEntry::selected>("selected", srt::Private);
    c.field<&QuestLogEntry::Clicked>("Clicked", srt::Private);
    c.field<&QuestLogEntry::completedHandler>("completedHandler", srt::Private);
    // Awake and OnEnable are separate messages: Awake comes once in the component's life, OnEnable
    // again whenever it is enabled. Work that must be repeated on reopening belongs in the second.
    c.method<&QuestLogEntry::Awake>("Awake", srt::Private);
    c.method<&QuestLogEntry::OnEnable>("OnEnable", srt::Private);
    c.method<&QuestLogEntry::GetQuest>("GetQuest");
    c.method<&QuestLogEntry::SetQuest>("SetQuest");
    c.method<&QuestLogEntry::IsSelected>("IsSelected");
    c.method<&QuestLogEntry::SetSelected>("SetSelected");
    c.method<&QuestLogEntry::Refresh>("Refresh");
    c.method<&QuestLogEntry::OnQuestCompleted>("OnQuestCompleted");
    c.method<&QuestLogEntry::OnClick>("OnClick");
    c.method<&QuestLogEntry::AddClickedHandler>("AddClickedHandler");
    c.method<&QuestLogEntry::RemoveClickedHandler>("RemoveClickedHandler");
}

// Binds one page of the log. Its entries are added through AddEntry, and the columns they go into
// stay private.
void QuestLogPage::RegisterClass(srt::ClassBuilder<QuestLogPage>& c)
{
    c.extends<KavelEngine::MonoBehaviour>();
    // Bound without the Private flag that the other two fields carry, so the prefab can be set
    // from outside the class.
    c.field<&QuestLogPage::entryPrefab>("entryPrefab");
    c.field<&QuestLogPage::columns>("columns", srt::Private);
    c.field<&QuestLogPage::icon>("icon", srt::Private);
    c.method<&QuestLogPage::Awake>("Awake", srt::Private);
    c.method<&QuestLogPage::GetIcon>("GetIcon");
    c.method<&QuestLogPage::SetIcon>("SetIcon");
    c.method<&QuestLogPage::AddEntry>("AddEntry");
}

// Binds the log itself, which sits above the pages and entries: it has a page prefab, as a page
// has an entry prefab, and takes quests through AddQuest.
void QuestLog::RegisterClass(srt::ClassBuilder<QuestLog>& c)
{
    c.extends<KavelEngine::MonoBehaviour>();
    c.field<&QuestLog::pagePrefab>("pagePrefab");
    c.field<&QuestLog::headerTitle>("headerTitle", srt::Private);
    c.field<&QuestLog::headerIcon>("headerIcon", srt::Private);
    c.field<&QuestLog::previousButton>("previousButton", srt::Private);
    c.field<&QuestLog::nextButton>("nextButton", srt::Private);
    c.field<&QuestLog::pagesParent>("pagesParent", srt::Private);
    c.field<&QuestLog::generalPage>("generalPage", srt::Private);
    c.field<&QuestLog::mapPages>("mapPages", srt::Private);
    c.field<&QuestLog::pages>("pages", srt::Private);
    // The current page is kept as an index and as a reference, with a getter for each. Code that
    // switches pages has to keep the two in step.
    c.field<&QuestLog::currentPageIndex>("currentPageIndex", srt::Private);
    c.field<&QuestLog::currentPage>("currentPage", srt::Private);
    c.field<&QuestLog::selectedEntry>("selectedEntry", srt::Private);
    c.field<&QuestLog::descriptionText>("descriptionText", srt::Private);
    c.field<&QuestLog::defaultDescription>("defaultDescription", srt::Private);
    c.field<&QuestLog::panelAnimator>("panelAnimator", srt::Private);
    c.field<&QuestLog::entryClickedHandler>("entryClickedHandler", srt::Private);
    // This class binds an explicit constructor. QuestManager, HintManager, QuestLogEntry and
    // QuestLogPage bind none, and HintManager for one fills its starting state in Awake.
    c.constructor<&QuestLog::ctor>();
    c.method<&QuestLog::Awake>("Awake", srt::Private);
    c.method<&QuestLog::ShowCurrentMapPage>("ShowCurrentMapPage");
    c.method<&QuestLog::GetPanelAnimator>("GetPanelAnimator");
    c.method<&QuestLog::SetPanelAnimator>("SetPanelAnimator");
    c.method<&QuestLog::GetCurrentPageIndex>("GetCurrentPageIndex");
    c.method<&QuestLog::GetCurrentPage>("GetCurrentPage");
    c.method<&QuestLog::GetSelectedEntry>("GetSelectedEntry");
    c.method<&QuestLog::AddQuest>("AddQuest");
    c.method<&QuestLog::Clear>("Clear");
    c.method<&QuestLog::CreatePage>("CreatePage");
    c.method<&QuestLog::SelectPage>("SelectPage");
    c.method<&QuestLog::ShowPage>("ShowPage");
    c.method<&QuestLog::PreviousPage>("PreviousPage");
    c.method<&QuestLog::NextPage>("NextPage");
    c.method<&QuestLog::SelectEntry>("SelectEntry");
    c.method<&QuestLog::ClearSelection>("ClearSelection");
    c.method<&QuestLog::OnEntryClicked>("OnEntryClicked");
    c.method<&QuestLog::OnPanelVisibilityChanged>("OnPanelVisibilityChanged");
}

// Names no base class, unlike the components around it, so an entry is a plain object created
// through its constructor and not attached to a game object.
void AchievementEntry::RegisterClass(srt::ClassBuilder<AchievementEntry>& c)
{
    c.field<&AchievementEntry::type>("type");
    c.field<&AchievementEntry::identifier>("identifier");
    c.field<&AchievementEntry::description>("description");
    // The flags argument carries access and serialization together, so Public is spelled out
    // beside NotSerialized. The other three fields are the entry's serialized definition; this one
    // is state of the running game.
    c.field<&AchievementEntry::reported>("reported", srt::Public | srt::NotSerialized);
    c.constructor<&AchievementEntry::ctor>();
}

// The base class of the achievement trackers. Its overridable methods go through virtual_method,
// which binds an _impl function to the plain name. A subclass overrides one by binding its own
// _impl under the same string, so a misspelled string would make a new method instead of an
// override.
void AchievementTracker::RegisterClass(srt::ClassBuilder<AchievementTracker>& c)
{
    c.extends<KavelEngine::MonoBehaviour>();
    // Static, so there is one value for the class and not one per tracker. The runtime name drops
    // the s_ prefix of the C++ member.
    c.static_field<&AchievementTracker::s_Instance>("instance", srt::Private);
    c.field<&AchievementTracker::entries>("entries");
    c.field<&AchievementTracker::generationCount>("generationCount", srt::Private);
    c.field<&AchievementTracker::bestScore>("bestScore", srt::Private);
    c.field<&AchievementTracker::gold>("gold", srt::Private);
    c.field<&AchievementTracker::counterA>("counterA", srt::Private);
    c.field<&AchievementTracker::counterB>("counterB", srt::Private);
    c.field<&AchievementTracker::specialCompletions>("specialCompletions", srt::Private);
    c.field<&AchievementTracker::questProgress>("questProgress", srt::Private);
    c.constructor<&AchievementTracker::ctor>();
    // Family is the runtime's protected access: subclasses reach these first three methods, other
    // classes do not. The virtual methods after them carry no such flag.
    c.virtual_method<&AchievementTracker::Awake_impl>("Awake", srt::Family);
    // GameServiceAchievementTracker binds neither SubclassHookA nor SubclassHookB, so the versions
    // here also run for it. The same holds for CheckAchievements, IsAvailable and ServiceHookC.
    c.virtual_method<&AchievementTracker::SubclassHookA_impl>("SubclassHookA", srt::Family);
    c.virtual_method<&AchievementTracker::SubclassHookB_impl>("SubclassHookB", srt::Family);
    c.virtual_method<&AchievementTracker::Unlock_impl>("Unlock");
    c.virtual_method<&AchievementTracker::CheckAchievements_impl>("CheckAchievements");
    c.virtual_method<&AchievementTracker::ReportScore_impl>("ReportScore");
    c.virtual_method<&AchievementTracker::IsAvailable_impl>("IsAvailable");
    c.virtual_method<&AchievementTracker::ServiceHookA_impl>("ServiceHookA");
    c.virtual_method<&AchievementTracker::ServiceHookB_impl>("ServiceHookB");
    c.virtual_method<&AchievementTracker::ServiceHookC_impl>("ServiceHookC");
    c.virtual_method<&AchievementTracker::OpenService_impl>("OpenService");
    // From here on the methods are plain accessors without a virtual slot, so a subclass cannot
    // change what they do for code that holds the base type.
    c.method<&AchievementTracker::GetInstance>("GetInstance");
    c.method<&AchievementTracker::SetInstance>("SetInstance");
    c.method<&AchievementTracker::GetGenerationCount>("GetGenerationCount");
    c.method<&AchievementTracker::SetGenerationCount>("SetGenerationCount");
    c.method<&AchievementTracker::GetBestScore>("GetBestScore");
    c.method<&AchievementTracker::SetBestScore>("SetBestScore");
    c.method<&AchievementTracker::GetGold>("GetGold");
    c.method<&AchievementTracker::SetGold>("SetGold");
    c.method<&AchievementTracker::GetCounterA>("GetCounterA");
    c.method<&AchievementTracker::SetCounterA>("SetCounterA");
    c.method<&AchievementTracker::GetCounterB>("GetCounterB");
    c.method<&AchievementTracker::SetCounterB>("SetCounterB");
    c.method<&AchievementTracker::GetSpecialCompletions>("GetSpecialCompletions");
    c.method<&AchievementTracker::SetSpecialCompletions>("SetSpecialCompletions");
    c.method<&AchievementTracker::GetQuestProgress>("GetQuestProgress");
    c.method<&AchievementTracker::SetQuestProgress>("SetQuestProgress");
}

// Overrides six of the base's eleven virtual methods and adds the calls and callbacks of the game
// service. The overrides must keep the strings and the access of the base, such as Family for
// Awake.
void GameServiceAchievementTracker::RegisterClass(srt::ClassBuilder<GameServiceAchievementTracker>& c)
{
    // Being a MonoBehaviour comes through AchievementTracker, as do the counters and their
    // accessors, which is why none of them are repeated here.
    c.extends<AchievementTracker>();
    c.field<&GameServiceAchievementTracker::authenticated>("authenticated", srt::Private);
    c.virtual_method<&GameServiceAchievementTracker::Awake_impl>("Awake", srt::Family);
    c.virtual_method<&GameServiceAchievementTracker::Unlock_impl>("Unlock");
    c.virtual_method<&GameServiceAchievementTracker::ReportScore_impl>("ReportScore");
    c.virtual_method<&GameServiceAchievementTracker::ServiceHookA_impl>("ServiceHookA");
    c.virtual_method<&GameServiceAchievementTracker::ServiceHookB_impl>("ServiceHookB");
    c.virtual_method<&GameServiceAchievementTracker::OpenService_impl>("OpenService");
    c.method<&GameServiceAchievementTracker::OnAuthenticated>("OnAuthenticated");
    c.method<&GameServiceAchievementTracker::PostBestScore>("PostBestScore");
    c.method<&GameServiceAchievementTracker::OnScoreReported>("OnScoreReported");
    c.method<&GameServiceAchievementTracker::ReportAchievement>("ReportAchievement");
    c.method<&GameServiceAchievementTracker::FindEntry>("FindEntry");
    c.method<&GameServiceAchievementTracker::OnDescriptionsLoaded>("OnDescriptionsLoaded");
    c.method<&GameServiceAchievementTracker::ApplyDescriptions>("ApplyDescriptions");
    c.method<&GameServiceAchievementTracker::OnAchievementsLoaded>("OnAchievementsLoaded");
    c.method<&GameServiceAchievementTracker::ApplyAchievements>("ApplyAchievements");
    c.method<&GameServiceAchievementTracker::ShowAchievements>("ShowAchievements");
    c.method<&GameServiceAchievementTracker::ShowLeaderboard>("ShowLeaderboard");
    c.method<&GameServiceAchievementTracker::OpenServiceLink>("OpenServiceLink");
}

// Abstract and sealed together are how the runtime's metadata spells a static class: it can be
// neither instantiated nor derived from, so it holds static methods alone.
void AchievementReporter::RegisterClass(srt::ClassBuilder<AchievementReporter>& c)
{
    c.flags(srt::TypeAbstract | srt::TypeSealed);
    // Two methods differ only in the case of the first letter. Runtime names are case-sensitive,
    // so both bindings are needed and neither stands in for the other.
    c.method<&AchievementReporter::report>("report");
    c.method<&AchievementReporter::Report>("Report");
    c.method<&AchievementReporter::ReportNative>("ReportNative");
}

// Puts the goal classes into the image the caller is building. Writing a RegisterClass function is
// not enough for a new class of this group; it also needs its line here.
void RegisterGoalTypes(srt::ImageBuilder& image)
{
    image.add<QuestManager>("", "QuestManager");
    image.add<HintManager>("", "HintManager");
    image.add<DeliverQuest>("", "DeliverQuest");
    image.add<KillAllBossesQuest>("", "KillAllBossesQuest");
    image.add<KillQuest>("", "KillQuest");
    image.add<QuestFactory>("", "QuestFactory");
    image.add<QuestLogEntryHandler>("", "QuestLogEntryHandler");
    image.add<QuestLogEntry>("", "QuestLogEntry");
    image.add<QuestLogPage>("", "QuestLogPage");
    image.add<QuestLog>("", "QuestLog");
    image.add<AchievementEntry>("", "AchievementEntry");
    // The base tracker is listed ahead of the tracker that extends it.
    image.add<AchievementTracker>("", "AchievementTracker");
    image.add<GameServiceAchievementTracker>("", "GameServiceAchievementTracker");
    image.add<AchievementReporter>("", "AchievementReporter");
    // Generic instantiations are added by type alone, without name strings. A new container type
    // over these classes needs its own line, since each set of type arguments is a separate
    // runtime type.
    image.add_generic<QuestMapIndex>();
    image.add_generic<QuestQueue>();
    image.add_generic<QuestLogPages>();
    image.add_generic<srt::List<QuestLogPage*>>();
}
} // namespace kvgame
