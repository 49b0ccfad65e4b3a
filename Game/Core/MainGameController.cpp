/*
 * Runs the game from the scene's start to game over: it finds the scene's objects, enters the
 * tutorial, a saved game or a new one, and then drives the cycle of rounds. Turn takers wait in
 * queues by level; RunNextTurn starts one, OnTurnEnded goes on to the next, and OnQueueEmpty
 * decides by the phase what follows. A year runs from StartRound through the player's choice of a
 * destination, BeginWorldTurn and the encounter of OnWorldTurnDone back to StartRound. The phase,
 * turnRunning and currentActor are shared by all these steps. Awake creates the handlers and
 * references that Start and the turn cycle rely on.
 */
#include "Game/Core/MainGameController.h"

#include "Game/Characters/AppearanceLibrary.h"
#include "Game/Characters/Character.h"
#include "Game/Characters/CharacterMover.h"
#include "Game/Core/DebugOptions.h"
#include "Game/Core/GameSettings.h"
#include "Game/Core/HolidayCalendar.h"
#include "Game/Core/SceneNames.h"
#include "Game/ImageEffects/ArtefactEffects.h"
#include "Game/ImageEffects/BloomEffects.h"
#include "Game/ImageEffects/ColorCorrections.h"
#include "Game/ImageEffects/ToneCorrections.h"
#include "Game/Characters/Equipment.h"
#include "Game/Items/ItemPickup.h"
#include "Game/Items/Lifespan.h"
#include "Game/Localization/LocalizationCore.h"
#include "Game/Marriage/GenerationGallery.h"
#include "Game/Menus/AchievementTracker.h"
#include "Game/Menus/MessageBox.h"
#include "Game/Menus/SettingsMenu.h"
#include "Game/Quests/HintManager.h"
#include "Game/Quests/QuestLog.h"
#include "Game/Quests/Quest.h"
#include "Game/Quests/QuestManager.h"
#include "Game/Saves/SaveSlots.h"
#include "Game/Tiles/Item.h"
#include "Game/Tiles/CountdownDwellingTile.h"
#include "Game/Tiles/MapTile.h"
#include "Game/Ui/DialogManager.h"
#include "Game/Ui/HudParts.h"
#include "Game/Util/DirectionArrows.h"
#include "Game/Util/GenericHelpers.h"
#include "Game/Util/HandlerRegistration.h"
#include "Game/Views/MapCursor.h"
#include "Game/Views/PanelAnimator.h"
#include "Game/Views/ToastPanel.h"
#include "Game/World/MapCamera.h"
#include "Game/World/TownTile.h"
#include "Game/World/WorldLayout.h"
#include "Game/World/WorldMap.h"
#include "Platform/ScriptRuntime/Text.h"
#include "ScriptAPI/Audio/Audio.h"
#include "ScriptAPI/Core/GameObject.h"
#include "ScriptAPI/Core/NewObject.h"
#include "ScriptAPI/Core/Object.h"
#include "ScriptAPI/Core/SceneManagement.h"
#include "ScriptAPI/Core/Transform.h"
#include "ScriptAPI/Diagnostics/Annotations.h"
#include "ScriptAPI/Diagnostics/Debug.h"
#include "ScriptAPI/Events/EventAction.h"
#include "ScriptAPI/Math/Random.h"
#include "ScriptAPI/Rendering/Camera.h"

namespace kvgame
{
namespace
{
// An engine object whose native side is gone compares equal to null.
bool ControllerActorDestroyed(srt::Object* actor)
{
    if (actor == nullptr)
        return true;
    // An actor that is no engine object has no native side to lose, so it counts as alive. The
    // class must be tested before the cast below reads the native pointer.
    if (!srt::ClassIsSubclassOf(actor->klass, srt::ClassOf<KavelEngine::Object>()))
        return false;
    return static_cast<KavelEngine::Object*>(actor)->m_NativePtr.value == 0;
}

srt::String* ControllerActorName(srt::Object* actor)
{
    // Null is an expected argument: RevealAtDestination logs its target even when the player has
    // no destination.
    if (actor == nullptr)
        return srt::StringNew("none");
    if (actor != nullptr && srt::ClassIsSubclassOf(actor->klass, srt::ClassOf<KavelEngine::Object>()))
        return static_cast<KavelEngine::Object*>(actor)->get_name();
    return srt::ObjectToString(srt::Checked(actor));
}

void ControllerSetActive(WorldMapManager* world, bool active)
{
    // The Ref wrapper makes the test catch an object whose native side is gone as well, which a
    // bare pointer comparison would miss. The same form is used for engine objects throughout the
    // code below.
    if (kvapi::Ref<WorldMapManager>(world) != nullptr)
        world->get_gameObject()->SetActive(active);
}

// The menu is the scene before the game's.
void ControllerLoadPreviousScene()
{
    using KavelEngine::SceneManagement::SceneManager;
    const int32_t active = SceneManager::GetActiveScene().get_buildIndex();
    // No name is given, so the build index picks the scene: from scene 1 this loads scene 0. The
    // game's scene must therefore not be the first in the build.
    SceneManager::LoadSceneAsyncNameIndexInternal(nullptr, active - 1, false, true);
}

KavelEngine::GameObject* ControllerFind(const char* name)
{
    return KavelEngine::GameObject::Find(srt::StringNew(name)).object();
}

// A component of class T on the named object, or in the children of a root.
template <class T> T* ControllerComponentOf(const char* name)
{
    kvapi::Ref<KavelEngine::GameObject> found = KavelEngine::GameObject::Find(srt::StringNew(name));
    return found != nullptr ? found->GetComponent<T>().object() : nullptr;
}
template <class T> T* ControllerChildComponent(KavelEngine::GameObject* root)
{
    // A null root gives a null component, so FindSceneParts can pass roots that were not found
    // without testing them first.
    return kvapi::Ref<KavelEngine::GameObject>(root) != nullptr ? root->GetComponentInChildren<T>(true).object()
                                                               : nullptr;
}

WorldMapManager* ControllerFindWorld(const char* name)
{
    kvapi::Ref<KavelEngine::GameObject> found = KavelEngine::GameObject::Find(srt::StringNew(name));
    return found != nullptr ? found->GetComponent<WorldMapManager>().object() : nullptr;
}

// A handler of class D on one of the controller's own methods.
template <class D> D* ControllerHandler(MainGameController* controller, const char* method, int argCount)
{
    // The method is found by its registered name and its argument count, not by a C++ pointer.
    // Both must match RegisterClass, so renaming a method there, or changing its parameters, means
    // changing the string and the count at each call of this helper too.
    return static_cast<D*>(srt::DelegateNew(
        srt::ClassOf<D>(), controller,
        srt::ClassGetMethodByName(srt::ClassOf<MainGameController>(), method, argCount, srt::kLookupInstanceOnly)));
}

void ControllerLog(const char* text, srt::Object* actor)
{
    KavelEngine::Debug::Log(srt::StringOps::Concat(srt::StringNew(text), ControllerActorName(actor)));
}
} // namespace

void YearChangedHandler::Invoke(int32_t newYear)
{
    KavelEngine::EventAction<int32_t>::InvokeAll(this, newYear);
}

void MainGameController::ctor()
{
    // The list starts with no queues at all; EnqueueTurn adds levels when they are first needed.
    turnQueues = kvapi::NewObject<srt::List<TurnQueue*>>();
    turnQueues->ctor();
}

// The first controller is the one; a second logs and removes its component.
void MainGameController::Awake()
{
    // An earlier controller whose native side is gone does not count, so the controller of a
    // freshly loaded scene can take its place. The early return keeps a surplus controller from
    // making handlers or touching the scene.
    if (s_Instance != nullptr && s_Instance != this && s_Instance->m_NativePtr.value != 0)
    {
        KavelEngine::Debug::LogWarning(srt::StringNew("A second game controller was removed."));
        KavelEngine::Object::Destroy(this);
        return;
    }
    s_Instance = this;
    if (DebugOptions* options = DebugOptions::GetInstance())
        KavelEngine::Debug::Log(
            srt::StringOps::Concat(srt::StringNew("Save slot: "), srt::ObjectToString(srt::Box(options->saveSlot))));
    // These four are kept in fields because they are added and removed again and again, and the
    // removal must pass the same handler that was added.
    turnEndedHandler = ControllerHandler<TurnEndedHandler>(this, "OnTurnEnded", 1);
    worldTurnDoneHandler = ControllerHandler<TurnsFinishedCallback>(this, "OnWorldTurnDone", 0);
    stepStartedHandler = ControllerHandler<CharacterHandler>(this, "OnPlayerStepStarted", 1);
    dialogClosedHandler = ControllerHandler<OpenChangedHandler>(this, "OnDialogClosedResume", 1);
    // The scene's objects, found by name.
    mainWorld = ControllerFindWorld(names::kMainWorld);
    tutorialWorld = ControllerFindWorld(names::kTutorialWorld);
    dialogManager = KavelEngine::Object::FindObjectOfType<DialogManager>().object();
    // The player, its mover's choice of a destination, and the managers on
    // the controller's own object.
    if (kvapi::Ref<PlayerCharacter> found = KavelEngine::Object::FindObjectOfType<PlayerCharacter>())
    {
        player = found.object();
        // The player may wake after the controller, before it has taken its mover.
        CharacterMover* mover = player->GetMover();
        if (kvapi::Ref<CharacterMover>(mover) == nullptr)
            mover = static_cast<CharacterMover*>(player->GetComponent<CharacterMover>().object());
        // The destination event belongs to PlayerMover, so a mover of another class is left alone
        // and playerMover is not set.
        if (kvapi::Ref<CharacterMover>(mover) != nullptr && srt::ClassIsSubclassOf(mover->klass, srt::ClassOf<PlayerMover>()))
        {
            playerMover = static_cast<PlayerMover*>(mover);
            // Through this handler the player's choice reaches OnPlayerDestinationChosen, which
            // starts the world turn.
            playerMover->AddDestinationChosenHandler(
                ControllerHandler<TileChosenHandler>(this, "OnPlayerDestinationChosen", 1));
        }
        playerMarker = player->GetComponentInChildren<DirectionArrows>().object();
    }
    if (kvapi::Ref<QuestManager> own = GetComponent<QuestManager>())
        questManager = own.object();
    if (kvapi::Ref<HintManager> own = GetComponent<HintManager>())
        hintManager = own.object();
    // Must come after the dialog manager was looked up, since it adds a handler to it.
    FindSceneParts();
    if (kvapi::Ref<KavelEngine::Camera> camera = KavelEngine::Camera::get_main())
    {
        mapCamera = camera->GetComponent<MapCamera>().object();
        tintEffect = camera->GetComponent<kvfx::FastVignette>().object();
        camera->set_orthographicSize(GameSettings::GetZoom());
    }
    // Today's holiday is known before any tile or character asks.
    (void)HolidayCalendar::GetCurrentHoliday();
}

// The HUD's parts by their names, found once, so gameplay code asks the
// controller.
void MainGameController::FindSceneParts()
{
    // The two UI roots come first, because the cursor, the fader, the toast panel and the loot
    // presenters are then searched among their children.
    hudRoot = ControllerFind(names::kHud);
    secondaryUiRoot = ControllerFind(names::kSecondaryUi);
    actionBar = ControllerFind(names::kActionBar);
    scorePanel = ControllerComponentOf<ScoreRankView>(names::kScorePanel);
    enterButton = ControllerComponentOf<PanelAnimator>(names::kEnterButton);
    inventoryPanel = ControllerFind(names::kInventoryPanel);
    pauseMenu = ControllerFind(names::kPauseMenu);
    if (kvapi::Ref<KavelEngine::GameObject>(hudRoot) != nullptr)
        if (kvapi::Ref<KavelEngine::Transform> round = hudRoot->get_transform()->Find(srt::StringNew(names::kRoundPanel)))
            roundPanel = round->GetComponent<PanelAnimator>().object();
    mapCursor = ControllerChildComponent<MapCursor>(hudRoot);
    screenFader = ControllerChildComponent<ScreenFader>(hudRoot);
    toastPanel = ControllerChildComponent<ToastPanel>(hudRoot);
    hudLootPresenter = ControllerChildComponent<LootPresenter>(hudRoot);
    worldLootPresenter = ControllerChildComponent<LootPresenter>(secondaryUiRoot);
    if (kvapi::Ref<ScoreRankView>(scorePanel) != nullptr)
    {
        playerStatsView = scorePanel->GetComponentInChildren<BoundView>().object();
        scorePanel->RefreshTutorialState();
    }
    buildMenu = KavelEngine::Object::FindObjectOfType<BuildMenu>().object();
    generationGallery = KavelEngine::Object::FindObjectOfType<GenerationGallery>().object();
    inputHandler = GetComponent<InputController>().object();
    // An open dialog makes CanPlayerAct false, so the controller has to hear when one opens or
    // closes.
    if (kvapi::Ref<DialogManager>(dialogManager) != nullptr)
        dialogManager->AddOpenChangedHandler(ControllerHandler<OpenChangedHandler>(this, "OnHudPanelChanged", 1));
}

void MainGameController::OnCursorPanelChanged(bool visible)
{
    if (kvapi::Ref<MapCamera>(mapCamera) != nullptr)
        mapCamera->SetPanelOffset(visible);
}

// Adds up two kinds of loot only: id 1 goes to the score and id 5, the kind PlacePlayer hands out
// as the purse, to the gold. A purse of 1000 raises goldCollected by 1000; loot with another id
// and items that are not loot change nothing.
void MainGameController::CountLoot(Item* item)
{
    if (item == nullptr || !srt::ClassIsSubclassOf(item->klass, srt::ClassOf<Loot>()))
        return;
    auto* loot = static_cast<Loot*>(item);
    if (loot->id == 1)
        scoreCollected += loot->amount;
    else if (loot->id == 5)
        goldCollected += loot->amount;
}

// The year in 16 bits and the generation in one byte, then the world's and
// the quests' two passes around the hints.
void MainGameController::WriteState(srt::BinaryWriter* writer)
{
    // ReadState must read the same widths in the same order. The year has to fit -32768 to 32767
    // and the generation 0 to 255.
    srt::Checked(writer)->Write(static_cast<int16_t>(year));
    writer->Write(static_cast<uint8_t>(generation));
    srt::Checked(currentWorld)->Save(writer);
    srt::Checked(questManager)->Save(writer);
    srt::Checked(hintManager)->Save(writer);
    currentWorld->SaveLinks(writer);
    questManager->SaveLate(writer);
}

// A read that raises leaves the load-failed note as it was.
void MainGameController::ReadState(srt::BinaryReader* reader, int32_t version)
{
    SaveSlots::Log(srt::StringNew("Reading the game's state"));
    // SetYear tells the year's handlers at once, before the world below is loaded, so a handler
    // must not count on the loaded world yet. The generation is set without any notice.
    SetYear(srt::Checked(reader)->ReadInt16());
    generation = reader->ReadByte();
    // What the world's load returns is handed on to the quests, so the world has to be read before
    // them.
    const int32_t loaded = srt::Checked(currentWorld)->Load(reader, version);
    srt::Checked(questManager)->Load(reader, version, loaded);
    srt::Checked(hintManager)->Load(reader, version);
    // Cleared first, so that a home from an earlier state does not survive when the loaded map has
    // none.
    homeTile = nullptr;
    if (kvapi::Ref<WorldMap> first = KavelEngine::Object::FindObjectOfType<WorldMap>())
    {
        // The load lists the map's locations in cell order, not in the order
        // the generation made them: the home is the first one that is a home.
        srt::List<MapTile*>* starts = first->GetLocationTiles();
        for (int32_t i = 0; homeTile == nullptr && starts != nullptr && i < starts->get_Count(); ++i)
            if (MapTile* entry = starts->get_Item(i);
                entry != nullptr && srt::ClassIsSubclassOf(entry->klass, srt::ClassOf<HomeTile>()))
                homeTile = static_cast<HomeTile*>(entry);
    }
    // The second passes run only after the world, the quests and the hints have each had their
    // first, in the order in which WriteState wrote them.
    currentWorld->LoadLinks(reader, version);
    questManager->LoadLate(reader, version);
    if (DebugOptions* options = DebugOptions::GetInstance())
        options->loadFailed = false;
}

void MainGameController::SetYear(int32_t value)
{
    // Setting the same year is silent. ResetGame wants its handlers told even when the year did
    // not change, so it invokes them itself.
    if (value == year)
        return;
    // Stored before the handlers run, so a handler that asks for the year gets the new one.
    year = value;
    if (yearChanged != nullptr)
        yearChanged->Invoke(value);
}

// The HUD depends on the phase, so each real change refreshes it after the new value is stored.
void MainGameController::SetPhase(int32_t value)
{
    if (value == phase)
        return;
    phase = value;
    UpdateHud();
}

void MainGameController::AddYearChangedHandler(YearChangedHandler* handler)
{
    CombineHandler(yearChanged, handler);
}

void MainGameController::RemoveYearChangedHandler(YearChangedHandler* handler)
{
    RemoveHandler(yearChanged, handler);
}

void MainGameController::SetInputLocked(bool value)
{
    if (value == inputLocked)
        return;
    inputLocked = value;
    UpdateHud();
}

void MainGameController::SetTurnRunning(bool value)
{
    // Unlike the phase and the input lock, this refreshes the HUD even when the value stays the
    // same.
    turnRunning = value;
    UpdateHud();
}

// Searches the current world on each call and returns the first match in map order, so the answer
// follows a change of world. Missing maps and maps without tiles are skipped; without a match the
// result is null.
CountdownDwellingTile* MainGameController::GetSpecialTown()
{
    srt::Array<WorldMap*>* maps =
        kvapi::Ref<WorldMapManager>(currentWorld) != nullptr ? currentWorld->GetMaps() : nullptr;
    for (int32_t i = 0; maps != nullptr && i < maps->Length(); ++i)
        if (WorldMap* map = (*maps)[i]; kvapi::Ref<WorldMap>(map) != nullptr && map->tiles != nullptr)
            if (CountdownDwellingTile* town = GetFirstTileOfType<CountdownDwellingTile>(map))
                return town;
    return nullptr;
}

WorldMap* MainGameController::GetPlayerWorldMap()
{
    return kvapi::Ref<Character>(player) != nullptr ? player->GetWorldMap() : nullptr;
}

void MainGameController::RevealAroundPlayer()
{
    // Does nothing without a player or when the player is on no map.
    WorldMap* map = GetPlayerWorldMap();
    if (kvapi::Ref<WorldMap>(map) != nullptr)
        map->RevealAround(player->GetGridPosition());
}

void MainGameController::EnqueueTurn(srt::Object* actor, int32_t level)
{
    // A negative level could never index the list, so it raises before anything is changed.
    if (level < 0)
        srt::RaiseArgumentOutOfRange("level");
    // Levels are filled up without gaps: with no queues yet, level 1 creates the queues 0 and 1
    // and uses the second.
    while (turnQueues->get_Count() <= level)
    {
        auto* queue = kvapi::NewObject<TurnQueue>();
        queue->ctor();
        turnQueues->Add(queue);
    }
    turnQueues->get_Item(level)->Enqueue(actor);
    // The turn starts at once only when the player could act, that is, in the player's phase with
    // nothing in the way. In the other phases it waits, so callers such as StartRound and
    // OnWorldTurnDone can queue several actors and then call RunNextTurn themselves.
    if (CanPlayerAct())
        RunNextTurn();
}

// A running actor that was destroyed cannot end its turn any more.
bool MainGameController::CurrentTurnRuns()
{
    return turnRunning && currentActor != nullptr && !ControllerActorDestroyed(currentActor);
}

// Turns never run two at once. A round that begins while a turn still runs
// (an encounter turn whose step ended the year, as a gate's passage or a
// fight's walk does) waits for that turn's end, which runs the next one.
void MainGameController::RunNextTurn()
{
    if (CurrentTurnRuns())
        return;
    // The search starts from the highest level on each call, so a level 1 turn goes ahead of all
    // waiting on level 0, even if it was queued later.
    for (int32_t level = turnQueues->get_Count() - 1; level >= 0; --level)
    {
        TurnQueue* queue = turnQueues->get_Item(level);
        if (queue == nullptr || queue->get_Count() == 0)
            continue;
        srt::Object* actor = queue->Dequeue();
        // Time may pass between queuing and starting, so an actor can be destroyed while it waits.
        // Starting it would leave a turn whose end is never reported.
        if (ControllerActorDestroyed(actor))
        {
            KavelEngine::Debug::LogWarning(srt::StringNew("A destroyed turn taker was skipped."));
            if (actor != nullptr)
                KavelEngine::Object::Destroy(static_cast<KavelEngine::Object*>(actor));
            continue;
        }
        // Set before StartTurn, because a short turn may end inside that call; set afterwards, it
        // would mark a finished turn as running.
        SetTurnRunning(true);
        // An opponent's turn may open a fight; its reveal waits for the fight.
        const bool opponent = srt::ClassIsSubclassOf(actor->klass, srt::ClassOf<Character>()) &&
                              !srt::ClassIsSubclassOf(actor->klass, srt::ClassOf<PlayerCharacter>());
        if (!opponent)
            RevealAroundPlayer();
        // The actor and its handler must also be in place before StartTurn. A turn that ends at
        // once calls OnTurnEnded from within, which compares the actor with currentActor and may
        // already start the next turn. For that reason nothing but the return follows the start.
        currentActor = actor;
        ITurnTaker::AddTurnEndedHandler(actor, turnEndedHandler);
        ControllerLog("Turn starts: ", actor);
        ITurnTaker::StartTurn(actor);
        return;
    }
    OnQueueEmpty();
}

void MainGameController::OnTurnEnded(srt::Object* actor)
{
    ControllerLog("Turn ends: ", actor);
    // Taken off before anything else happens, so an actor that gets another turn carries the
    // handler once and reports its end once.
    ITurnTaker::RemoveTurnEndedHandler(actor, turnEndedHandler);
    if (actor == currentActor)
        currentActor = nullptr;
    else
    {
        KavelEngine::Debug::LogWarning(srt::StringNew("A turn ended that was not the running one."));
        // A late end leaves a running turn running; its own end goes on.
        if (CurrentTurnRuns())
            return;
    }
    // Reached by the end of the running turn, and by a stray end when no turn is running. Either
    // way the flag has to be off before the next turn is looked for.
    SetTurnRunning(false);
    RunNextTurn();
}

namespace
{
bool ControllerPanelShown(PanelAnimator* panel)
{
    return kvapi::Ref<PanelAnimator>(panel) != nullptr && panel->IsVisible();
}
} // namespace

// The player's turn with nothing in the way: no turn running, the quest
// log and the inventory hidden, no dialog, no menu screen, no pause menu.
bool MainGameController::CanPlayerAct()
{
    // The cheap tests come first. The phase test means this is false during a round's start, the
    // world turn and after game over, whatever the panels show.
    if (phase != GamePhasePlayerTurn || turnRunning || IsMenuScreenShowing())
        return false;
    // A part that the scene does not have counts as not in the way, here and in the tests below,
    // so a scene without a quest log or an inventory can still be played.
    if (kvapi::Ref<QuestManager>(questManager) != nullptr &&
        kvapi::Ref<QuestLog>(questManager->GetQuestLog()) != nullptr &&
        ControllerPanelShown(questManager->GetQuestLog()->GetPanelAnimator()))
        return false;
    if (kvapi::Ref<KavelEngine::GameObject>(inventoryPanel) != nullptr &&
        ControllerPanelShown(inventoryPanel->GetComponent<PanelAnimator>().object()))
        return false;
    if (kvapi::Ref<KavelEngine::GameObject>(pauseMenu) != nullptr && pauseMenu->get_activeSelf())
        return false;
    return kvapi::Ref<DialogManager>(dialogManager) == nullptr || !dialogManager->IsOpen();
}

void MainGameController::SelectPlayerTile()
{
    // Called when a round starts, when an encounter starts and on a tap, so that the cursor
    // returns to the player's tile.
    if (kvapi::Ref<MapCursor>(mapCursor) != nullptr && kvapi::Ref<Character>(player) != nullptr)
        mapCursor->SelectTile(player->GetTile());
}

// The one place that decides which full-screen menu screen holds the player
// back: the generation gallery while its panel shows.
bool MainGameController::IsMenuScreenShowing()
{
    return kvapi::Ref<GenerationGallery>(generationGallery) != nullptr &&
           ControllerPanelShown(generationGallery->GetAnimator());
}

// The end of a round hands over to the player; the end of the world turn's
// encounter ends the year.
void MainGameController::OnQueueEmpty()
{
    // The step handler belongs to the encounter only. Left in place, the player's next ordinary
    // step would come back here and end another year. Outside an encounter it is not attached and
    // the call removes nothing.
    if (kvapi::Ref<Character>(player) != nullptr)
        player->RemoveStepStartedHandler(stepStartedHandler);
    KavelEngine::Debug::Log(
        srt::StringOps::Concat(srt::StringNew("Queue empty in phase "), srt::ObjectToString(srt::Box(phase))));
    // The phase tells which queue ran dry. After StartRound it is the round's start, so the game
    // is saved and the player's turn begins; after an encounter it is still the world turn, and
    // the year ends below.
    if (phase != GamePhaseWorldTurn)
    {
        SaveAndResume();
        return;
    }
    // The year's handlers run inside this call, so the test of the years left that follows sees
    // whatever they changed.
    SetYear(year + 1);
    // With no years left the cycle stops here and no new round begins.
    if (kvapi::Ref<Character>(player) != nullptr && !player->HasYearsLeft())
        return;
    // A scene without the message box shows no notice rather than failing.
    if (kvapi::Ref<Character>(player) != nullptr && player->GetAge() == names::kAgeNoticeAge &&
        kvapi::Ref<MessageBox>(MessageBox::s_Instance) != nullptr)
        MessageBox::Show(TermLookup::Get(srt::StringNew(names::kAgeNoticeTitleTerm)),
                         TermLookup::Get(srt::StringNew(names::kAgeNoticeTextTerm)), nullptr, nullptr);
    // The round starts without waiting for the notice to be closed.
    StartRound();
}

// The player beginning a map step during the encounter ends the year there.
void MainGameController::OnPlayerStepStarted(Character*)
{
    // The phase is still the world turn here, so OnQueueEmpty takes the path that advances the
    // year. It also removes the handler that led here, so the rest of the walk does not end a
    // second year.
    OnQueueEmpty();
}

void MainGameController::ClearTurnQueues()
{
    // The queues are emptied but kept, and a turn that is already running goes on.
    for (int32_t level = 0; level < turnQueues->get_Count(); ++level)
        turnQueues->get_Item(level)->Clear();
}

// The autosave, never in the tutorial; the player's turn begins unless the
// game is over.
void MainGameController::SaveAndResume()
{
    DebugOptions* options = DebugOptions::GetInstance();
    // Without the options object the game counts as outside the tutorial and uses slot 0.
    if (options == nullptr || !options->tutorialActive)
        (void)SaveSlots::saveSlot(this, options != nullptr ? options->saveSlot : 0);
    // A turn queued during the player's own phase ends here as well: the game is saved again and
    // the phase stays. After game over the test keeps a late turn's end from giving the player the
    // turn back.
    if (phase == GamePhasePlayerTurn || phase == GamePhaseGameOver)
        return;
    SetPhase(GamePhasePlayerTurn);
}

void MainGameController::StartRound()
{
    // Set first for two reasons. EnqueueTurn does not start a turn in this phase, so the round can
    // be prepared in peace, and OnQueueEmpty later saves and hands over instead of ending another
    // year.
    SetPhase(GamePhaseRoundStart);
    SelectPlayerTile();
    // The characters' moves are planned before the player chooses. They are carried out by
    // StartTurns in BeginWorldTurn, and OnPlayerDestinationChosen may still change some of them in
    // between.
    if (kvapi::Ref<WorldMapManager>(currentWorld) != nullptr)
        currentWorld->PlanMoves();
    RevealAroundPlayer();
    const bool hasPlayer = kvapi::Ref<Character>(player) != nullptr;
    // The tracker gets the gold before its check, so the check works with this round's value.
    if (AchievementTracker* tracker = AchievementTracker::GetInstance(); hasPlayer && tracker != nullptr)
    {
        tracker->SetGold(player->GetGold());
        tracker->CheckAchievements();
        tracker->ReportScore(player->GetScore());
    }
    if (hasPlayer && player->CanAct())
        EnqueueTurn(player, 0);
    // Without anything queued this goes straight on to OnQueueEmpty, so a round with no player or
    // with one that cannot act still saves and changes the phase. If a turn is still running, the
    // call does nothing and that turn's end picks up the queue.
    RunNextTurn();
}

void MainGameController::BeginWorldTurn()
{
    SetPhase(GamePhaseWorldTurn);
    // Added before the turns start, since the world may finish them inside StartTurns.
    // OnWorldTurnDone takes it off again, so one world turn leads to one encounter.
    srt::Checked(currentWorld)->AddTurnsFinishedHandler(worldTurnDoneHandler);
    currentWorld->StartTurns();
}

// The encounter on the player's tile: the occupants that can act, the
// player, then the tile itself.
void MainGameController::OnWorldTurnDone()
{
    // Removed at once; otherwise the world turns that StartNextGeneration runs, or the next
    // BeginWorldTurn, could bring the encounter up again.
    srt::Checked(currentWorld)->RemoveTurnsFinishedHandler(worldTurnDoneHandler);
    SelectPlayerTile();
    if (kvapi::Ref<Character>(player) != nullptr)
    {
        // Lets the player leave before the encounter is over. OnQueueEmpty removes it when the
        // encounter ends, by a step or by an empty queue.
        player->AddStepStartedHandler(stepStartedHandler);
        MapTile* tile = player->GetTile();
        const bool onTile = kvapi::Ref<MapTile>(tile) != nullptr;
        if (onTile)
        {
            srt::List<Character*>* occupants = tile->GetOccupants();
            // A copy: a queued turn may already change the tile's occupants.
            auto* queued = kvapi::NewObject<srt::List<Character*>>();
            queued->ctor();
            for (int32_t i = 0; i < occupants->get_Count(); ++i)
            {
                Character* occupant = occupants->get_Item(i);
                if (kvapi::Ref<Character>(occupant) != nullptr &&
                    !srt::ClassIsSubclassOf(occupant->klass, srt::ClassOf<PlayerCharacter>()) && occupant->CanAct())
                    queued->Add(occupant);
            }
            // All go to level 0, where the order of queuing is the order of turns. With two
            // opponents A and B on the tile the turns run A, B, the player, the pickups and at
            // last the tile.
            for (int32_t i = 0; i < queued->get_Count(); ++i)
                EnqueueTurn(queued->get_Item(i), 0);
        }
        if (player->CanAct())
        {
            KavelEngine::Debug::Log(srt::StringNew("The player joins the encounter."));
            EnqueueTurn(player, 0);
        }
        // Queued after the player, so the encounter's fights come before the loot is taken.
        if (onTile)
            QueueVisitedPickups(tile);
        if (onTile && ITurnTaker::CanAct(tile))
            EnqueueTurn(tile, 0);
    }
    // In the world turn's phase the calls above only queue, and this one starts the first turn.
    // When nobody was queued it leads to OnQueueEmpty, so a year without an encounter ends too.
    RunNextTurn();
}

// The loot and packs lying on the tile the player visits are taken, as a
// tap on each would take it; equipment waits for the map cursor's pickup
// panel, where the player chooses what to carry.
void MainGameController::QueueVisitedPickups(MapTile* tile)
{
    srt::List<ItemPickup*>* lying = tile->GetPickups();
    // A copy: a collected pickup leaves the tile's list.
    std::vector<ItemPickup*> taken;
    // Pickups without an item are left out along with the equipment.
    for (int32_t i = 0; i < lying->get_Count(); ++i)
        if (ItemPickup* pickup = lying->get_Item(i); kvapi::Ref<ItemPickup>(pickup) != nullptr)
            if (Item* item = pickup->GetItem();
                kvapi::Ref<Item>(item) != nullptr && !srt::ObjectIsInstanceOf(item, srt::ClassOf<Equipment>()))
                taken.push_back(pickup);
    for (ItemPickup* pickup : taken)
    {
        // The click comes before the pickup's turn is queued, so its handlers have already run
        // when the turn starts.
        pickup->RaiseClicked();
        EnqueueTurn(pickup, 0);
    }
}

// The player's choice of a destination starts the world turn; while the
// tutorial awaits one tile, only that tile does. The occupants wait for the
// player there.
void MainGameController::OnPlayerDestinationChosen(MapTile* tile)
{
    if (kvapi::Ref<MapTile>(tile) == nullptr)
        return;
    // A null awaitedTile lets each tile pass. A wrong tile changes nothing, and the wait goes on.
    if (awaitedTile != nullptr && awaitedTile != tile)
        return;
    // One accepted choice uses up the wait; the next round is free unless a new tile is set.
    awaitedTile = nullptr;
    srt::List<Character*>* occupants = tile->GetOccupants();
    // Each occupant's next tile becomes the one it stands on, which replaces the move planned in
    // StartRound. Without this an opponent could walk off just as the player arrives.
    for (int32_t i = 0; i < occupants->get_Count(); ++i)
    {
        Character* occupant = occupants->get_Item(i);
        if (kvapi::Ref<Character>(occupant) != nullptr && kvapi::Ref<CharacterMover>(occupant->GetMover()) != nullptr)
            occupant->GetMover()->SetNextTile(tile);
    }
    // In overview mode the camera stays where it is. Otherwise it goes to the tile the mover holds
    // as its next one, and stays put if there is none.
    if (!overviewMode && kvapi::Ref<MapCamera>(mapCamera) != nullptr && kvapi::Ref<Character>(player) != nullptr &&
        kvapi::Ref<CharacterMover>(player->GetMover()) != nullptr)
        if (MapTile* target = player->GetMover()->GetNextTile(); kvapi::Ref<MapTile>(target) != nullptr)
            mapCamera->MoveTo(target->get_transform()->get_position());
    // Comes last, because the occupants' next tiles must be settled before the world's turns
    // start.
    BeginWorldTurn();
}

// A tap on a tile of the player's map that the player's mover accepts
// chooses it.
void MainGameController::OnTileClicked(MapTile* tile)
{
    if (kvapi::Ref<MapTile>(tile) == nullptr || kvapi::Ref<Character>(player) == nullptr)
        return;
    // The cursor goes back to the player's tile whatever becomes of the tap, even when the tile
    // turns out to be out of reach.
    SelectPlayerTile();
    // Grid positions belong to one map, so a tile of another map must be refused before its
    // position is compared with the mover's reach.
    if (!player->HasYearsLeft() || tile->GetWorldMap() != player->GetWorldMap())
        return;
    CharacterMover* mover = player->GetMover();
    if (kvapi::Ref<CharacterMover>(mover) == nullptr ||
        !srt::ClassIsSubclassOf(mover->klass, srt::ClassOf<PlayerMover>()))
        return;
    const GridCoord cell = tile->GetGridPosition();
    // The tap only chooses. The world turn is started by the handler that Awake put on the mover,
    // so a choice made in another way takes the same path.
    if (mover->CanMoveTo(cell))
        static_cast<PlayerMover*>(mover)->ChooseTile(cell);
}

void MainGameController::RevealAtDestination()
{
    MapTile* target = kvapi::Ref<Character>(player) != nullptr && kvapi::Ref<CharacterMover>(player->GetMover()) != nullptr
                          ? player->GetMover()->GetNextTile()
                          : nullptr;
    KavelEngine::Debug::Log(
        srt::StringOps::Concat(srt::StringNew("Revealing at the destination: "), ControllerActorName(target)));
    WorldMap* map = GetPlayerWorldMap();
    // Only the one tile is revealed, unlike RevealAroundPlayer, and only while both the target and
    // the player's map exist.
    if (kvapi::Ref<MapTile>(target) != nullptr && kvapi::Ref<WorldMap>(map) != nullptr)
        map->RevealTile(target->GetGridPosition());
    // The waiting turns are dropped even when there was nothing to reveal.
    ClearTurnQueues();
}

// Sixteen years of the world pass at once, with no encounter.
void MainGameController::StartNextGeneration()
{
    SetPhase(GamePhaseWorldTurn);
    WorldMapManager* world = srt::Checked(currentWorld);
    world->HideAll();
    // The handlers hear of one jump, from year 20 to 36 for instance, and not of sixteen single
    // years. They run while the generation still has its old number.
    SetYear(year + 16);
    ++generation;
    if (AchievementTracker* tracker = AchievementTracker::GetInstance())
    {
        tracker->SetGenerationCount(generation);
        tracker->CheckAchievements();
    }
    // The world's own turns must not reach the encounter.
    world->RemoveTurnsFinishedHandler(worldTurnDoneHandler);
    // The number of passes matches the sixteen years added above, and the two must change
    // together. Each pass needs its own plan, since StartTurns carries out the moves that
    // PlanMoves set.
    for (int32_t i = 0; i < 16; ++i)
    {
        world->PlanMoves();
        world->StartTurns();
    }
    // The tiles get their turns once for the whole span, after the characters have moved.
    world->RunTileTurns();
    if (kvapi::Ref<QuestManager>(questManager) != nullptr)
        questManager->ResetQuests();
    // Play goes on from OnDialogClosedResume once the open dialog is closed.
    if (kvapi::Ref<DialogManager>(dialogManager) != nullptr && dialogManager->IsOpen())
        dialogManager->AddOpenChangedHandler(dialogClosedHandler);
}

void MainGameController::OnDialogClosedResume(bool open)
{
    // The same handler hears of a dialog opening as well, and only the closing counts.
    if (open)
        return;
    if (kvapi::Ref<ScoreRankView>(scorePanel) != nullptr)
    {
        playerStatsView = scorePanel->GetComponentInChildren<BoundView>().object();
        scorePanel->RefreshTutorialState();
    }
    // Serves one closing only. If it stayed, each later dialog that closed would start a round.
    srt::Checked(dialogManager)->RemoveOpenChangedHandler(dialogClosedHandler);
    DebugOptions* options = DebugOptions::GetInstance();
    // The hints wait on level 1 and StartRound puts the player on level 0, so the hints take their
    // turn first. The phase is not the player's here, so the call only queues and the round's own
    // RunNextTurn starts them.
    if ((options == nullptr || !options->tutorialActive) && kvapi::Ref<HintManager>(hintManager) != nullptr)
        EnqueueTurn(hintManager, 1);
    StartRound();
}

// Game over: the queues go, the game is saved even in the tutorial, and the
// menu opens on its end-of-game page.
void MainGameController::OnPlayerDied(Character* character)
{
    // The waiting actors go first, so that the end of the running turn finds none of them to
    // start.
    ClearTurnQueues();
    KavelEngine::Debug::Log(srt::StringNew("The player died: game over."));
    // In this phase CanPlayerAct is false and SaveAndResume leaves the phase alone, so nothing
    // that ends later can return the turn to the player.
    SetPhase(GamePhaseGameOver);
    if (kvapi::Ref<PanelAnimator>(roundPanel) != nullptr)
        roundPanel->SetVisible(false);
    if (AchievementTracker* tracker = AchievementTracker::GetInstance();
        tracker != nullptr && kvapi::Ref<Character>(character) != nullptr)
    {
        // The score is reported before the check, and before the save below.
        tracker->ReportScore(character->GetScore());
        tracker->CheckAchievements();
    }
    DebugOptions* options = DebugOptions::GetInstance();
    (void)SaveSlots::saveSlot(this, options != nullptr ? options->saveSlot : 0); // the tutorial's too
    GameOverSequence();
}

// The fade to white, waited for, then the menu on its end page.
void MainGameController::GameOverSequence()
{
    if (kvapi::Ref<ScreenFader>(screenFader) != nullptr)
    {
        (void)StartCoroutine(GameOverRoutine());
        // The routine leaves the scene itself once the fade is over. Going on from here would load
        // the menu at once and cut the fade short.
        return;
    }
    LeaveAfterGameOver();
}

srt::Enumerator MainGameController::GameOverRoutine()
{
    // Uses the fader without a test, so the routine may be started only when there is one, as
    // GameOverSequence makes sure. The rest runs when the fade that is yielded here has finished.
    co_yield static_cast<srt::Object*>(screenFader->FadeTo(KavelEngine::Color{1.0f, 1.0f, 1.0f, 1.0f}, 4.0f));
    LeaveAfterGameOver();
}

void MainGameController::LeaveAfterGameOver()
{
    // Has to be set before the scene change, because the menu reads it to choose its page.
    if (DebugOptions* options = DebugOptions::GetInstance())
        options->returnToEndPage = true;
    ControllerLoadPreviousScene();
}

// The subscriptions, exactly one road into the game, then the best score
// for the score view.
void MainGameController::Start()
{
    musicSource = GetComponent<KavelEngine::AudioSource>().object();
    // Must come before EnterGame: PlacePlayer hands the player a purse during entry, and CountLoot
    // should already be attached by then.
    SubscribeStatistics();
    if (kvapi::Ref<Character>(player) != nullptr && kvapi::Ref<Lifespan>(player->GetLifespan()) != nullptr)
        player->GetLifespan()->AddYearsLeftChangedHandler(
            ControllerHandler<YearsLeftChangedHandler>(this, "OnYearsLeftChanged", 1));
    EnterGame();
    ApplySettings();
    if (kvapi::Ref<ScoreRankView>(scorePanel) != nullptr)
        scorePanel->SetBest(SaveSlots::GetBestScore());
}

// The worlds' particles, the main camera's four image effects, then the
// cameras' filters.
void MainGameController::ApplySettings()
{
    // Both worlds are set, although one of them is switched off, so the setting holds for
    // whichever is shown later.
    const bool on = GameSettings::GetParticlesOn();
    for (WorldMapManager* world : {mainWorld, tutorialWorld})
        if (kvapi::Ref<WorldMapManager>(world) != nullptr)
            if (kvapi::Ref<KavelEngine::Transform> particles =
                    world->get_transform()->Find(srt::StringNew(names::kWorldParticles)))
                particles->get_gameObject()->SetActive(on);
    if (kvapi::Ref<KavelEngine::Camera> camera = KavelEngine::Camera::get_main())
    {
        const bool effectsOn = GameSettings::GetEffectsOn();
        KavelEngine::Behaviour* const effects[] = {
            camera->GetComponent<kvfx::OptimizedBloomEffect>().object(), tintEffect,
            camera->GetComponent<kvfx::Vibrance>().object(), camera->GetComponent<kvfx::ContrastGain>().object()};
        // An effect the camera does not carry is null in the list and is passed over.
        for (KavelEngine::Behaviour* effect : effects)
            if (kvapi::Ref<KavelEngine::Behaviour>(effect) != nullptr)
                effect->set_enabled(effectsOn);
    }
    SettingsMenu::ApplyFilters();
}

// The tutorial, the chosen slot or a new game. A slot that fails to load
// returns to the menu with the note set.
void MainGameController::EnterGame()
{
    DebugOptions* options = DebugOptions::GetInstance();
    const bool hasPlayer = kvapi::Ref<Character>(player) != nullptr;
    if (options != nullptr && options->tutorialActive)
    {
        if (hasPlayer)
            AppearanceLibrary::RandomizeAppearance(player, 0);
        ControllerSetActive(mainWorld, false);
        // The tutorial keeps its own number, apart from the games that StartNewGame begins at 1.
        generation = -1;
        ResetGame(tutorialWorld);
        return;
    }
    ControllerSetActive(tutorialWorld, false);
    // Has to be set before the slot is loaded, because ReadState reads into currentWorld and
    // raises when it is null.
    currentWorld = mainWorld;
    const int32_t slot = options != nullptr ? options->saveSlot : 0;
    // An empty slot is no failure: it means a new game, with a random look for the player.
    if (!SaveSlots::SlotExists(slot))
    {
        if (hasPlayer)
            AppearanceLibrary::RandomizeAppearance(player, 0);
        StartNewGame();
        return;
    }
    if (SaveSlots::loadSlot(this, slot))
    {
        // A loaded game skips ResetGame, which would generate new maps and place the player anew
        // over the loaded state.
        OpeningSequence();
        return;
    }
    if (options != nullptr)
        options->loadFailed = true;
    ControllerLoadPreviousScene();
}

// The player's loot and death, and the three counted events: an opponent
// killed in a fight, a completed quest and a tile built.
void MainGameController::SubscribeStatistics()
{
    // The panels that hold the player back refresh the HUD; the cursor's
    // panel moves the camera's view aside.
    if (kvapi::Ref<QuestManager>(questManager) != nullptr &&
        kvapi::Ref<QuestLog>(questManager->GetQuestLog()) != nullptr &&
        kvapi::Ref<PanelAnimator>(questManager->GetQuestLog()->GetPanelAnimator()) != nullptr)
        questManager->GetQuestLog()->GetPanelAnimator()->AddVisibilityChangedHandler(
            ControllerHandler<VisibilityChangedHandler>(this, "OnHudPanelChanged", 1));
    // CanPlayerAct looks at the same inventory panel, so showing or hiding it changes whether the
    // player may act.
    if (kvapi::Ref<KavelEngine::GameObject>(inventoryPanel) != nullptr)
        if (kvapi::Ref<PanelAnimator> panel = inventoryPanel->GetComponent<PanelAnimator>())
            panel->AddVisibilityChangedHandler(ControllerHandler<VisibilityChangedHandler>(this, "OnHudPanelChanged", 1));
    if (kvapi::Ref<MapCursor>(mapCursor) != nullptr && kvapi::Ref<PanelAnimator>(mapCursor->GetPanelAnimator()) != nullptr)
        mapCursor->GetPanelAnimator()->AddVisibilityChangedHandler(
            ControllerHandler<VisibilityChangedHandler>(this, "OnCursorPanelChanged", 1));
    // The player's views follow the player.
    if (kvapi::Ref<BoundView>(playerStatsView) != nullptr)
        playerStatsView->SetSource(player);
    // The score panel's other views (the player's years and gender) show
    // the player too, from its current values on.
    if (kvapi::Ref<ScoreRankView>(scorePanel) != nullptr && kvapi::Ref<Character>(player) != nullptr)
    {
        // The views are bound first and then told all values, since a binding alone would show
        // nothing until the next change.
        BoundView::BindAllInChildren(scorePanel->get_transform().object(), player);
        player->NotifyAllProperties();
    }
    if (kvapi::Ref<MapCursor>(mapCursor) != nullptr)
        mapCursor->ShowPlayer();
    if (kvapi::Ref<Character>(player) != nullptr)
    {
        player->AddLootReceivedHandler(ControllerHandler<LootReceivedHandler>(this, "CountLoot", 1));
        player->AddDiedHandler(ControllerHandler<CharacterHandler>(this, "OnPlayerDied", 1));
    }
    // The dialog is fetched by its id, and its class is tested before the cast, because only a
    // FightPanel has the event for a killed opponent.
    if (kvapi::Ref<DialogManager>(dialogManager) != nullptr)
        if (StagePanel* panel = dialogManager->GetDialog(DialogId::Fight);
            kvapi::Ref<StagePanel>(panel) != nullptr && srt::ClassIsSubclassOf(panel->klass, srt::ClassOf<FightPanel>()))
            static_cast<FightPanel*>(panel)->AddOpponentKilledHandler(
                ControllerHandler<OpponentHandler>(this, "OnOpponentKilled", 1));
    if (kvapi::Ref<QuestManager>(questManager) != nullptr)
        questManager->AddQuestCompletedHandler(ControllerHandler<QuestHandler>(this, "OnQuestCompleted", 1));
    // This event carries no argument, so the handler is looked up with a count of 0, where the
    // others here use 1.
    if (kvapi::Ref<BuildMenu>(buildMenu) != nullptr)
        buildMenu->AddBuiltHandler(ControllerHandler<PanelEventHandler>(this, "CountEventC", 0));
}

void MainGameController::StartNewGame()
{
    // StartNextGeneration counts on from here, so the first heir's generation is 2.
    generation = 1;
    ControllerSetActive(currentWorld, false);
    ResetGame(mainWorld);
    // Only a WorldLayout has this quest. It is reset after ResetGame, when the world has been
    // generated.
    if (kvapi::Ref<WorldMapManager>(mainWorld) != nullptr &&
        srt::ClassIsSubclassOf(mainWorld->klass, srt::ClassOf<WorldLayout>()))
        if (Quest* quest = static_cast<WorldLayout*>(mainWorld)->GetQuest2(); kvapi::Ref<Quest>(quest) != nullptr)
            quest->Reset();
}

// The player leaves the world it was in, the new world is generated and
// covered, and the player starts on a random start tile of its first map.
void MainGameController::ResetGame(WorldMapManager* world)
{
    // The old quests go before the new maps add theirs further down; otherwise both sets would be
    // in the manager.
    if (kvapi::Ref<QuestManager>(questManager) != nullptr)
        questManager->Clear();
    const bool hasPlayer = kvapi::Ref<Character>(player) != nullptr;
    // On the way out the player is taken from the old map and from the old tile, as each holds its
    // own record. A null world, as on a first entry, has nothing to leave.
    if (kvapi::Ref<WorldMapManager>(currentWorld) != nullptr)
    {
        ControllerSetActive(currentWorld, false);
        if (hasPlayer && kvapi::Ref<WorldMap>(player->GetWorldMap()) != nullptr)
            player->GetWorldMap()->RemoveCharacter(player);
        if (hasPlayer && kvapi::Ref<MapTile>(player->GetTile()) != nullptr)
            player->GetTile()->RemoveOccupant(player);
    }
    currentWorld = world;
    ControllerSetActive(currentWorld, true);
    srt::Array<WorldMap*>* maps = nullptr;
    if (kvapi::Ref<WorldMapManager>(currentWorld) != nullptr)
    {
        // The maps are generated and covered before the player is placed, so what placing the
        // player reveals is not covered again.
        currentWorld->GenerateMaps();
        currentWorld->HideAll();
        maps = currentWorld->GetMaps();
    }
    WorldMap* firstMap = maps != nullptr && maps->Length() > 0 ? (*maps)[0] : nullptr;
    if (hasPlayer && kvapi::Ref<WorldMap>(firstMap) != nullptr)
        PlacePlayer(firstMap);
    // Each map brings its own quests, and the map goes along with them. Maps that are null are
    // skipped.
    for (intptr_t i = 0; maps != nullptr && i < maps->Length(); ++i)
        if (kvapi::Ref<WorldMap>((*maps)[i]) != nullptr && kvapi::Ref<QuestManager>(questManager) != nullptr)
            questManager->AddQuests((*maps)[i]->GetQuests(), (*maps)[i]);
    if (!overviewMode)
        MoveCameraToPlayer();
    RefreshMapMusic();
    if (kvapi::Ref<WorldMapManager>(currentWorld) != nullptr)
        currentWorld->RunTileTurns();
    if (kvapi::Ref<ScoreRankView>(scorePanel) != nullptr)
    {
        playerStatsView = scorePanel->GetComponentInChildren<BoundView>().object();
        scorePanel->RefreshTutorialState();
    }
    // Invoked directly, because SetYear stays silent when the year is the same, and the handlers
    // still have to see the new world.
    if (yearChanged != nullptr)
        yearChanged->Invoke(year);
    // Emptied before the running turn is ended, because OnTurnEnded looks for the next turn at
    // once and would otherwise start an actor of the old world.
    ClearTurnQueues();
    if (turnRunning && currentActor != nullptr)
        OnTurnEnded(currentActor);
    OpeningSequence();
}

// A uniform draw among the first map's start tiles; whoever lives there
// makes room, and the player moves in with a purse of 1,000 gold.
void MainGameController::PlacePlayer(WorldMap* firstMap)
{
    srt::List<MapTile*>* starts = firstMap->GetLocationTiles();
    if (starts == nullptr || starts->get_Count() == 0)
    {
        KavelEngine::Debug::LogWarning(srt::StringNew("The first map has no start tile; the player is not placed."));
        return;
    }
    // The upper bound is not part of the draw: with four start tiles the index is 0 to 3.
    MapTile* start = starts->get_Item(KavelEngine::Random::Range(0, starts->get_Count()));
    TownTile* town = kvapi::Ref<MapTile>(start) != nullptr && srt::ClassIsSubclassOf(start->klass, srt::ClassOf<TownTile>())
                         ? static_cast<TownTile*>(start)
                         : nullptr;
    // The resident leaves the tile, the map and the town's own field before it is destroyed, so
    // none of the three keeps a character that is gone. If the player is already the champion,
    // nothing is removed.
    if (town != nullptr)
        if (Character* resident = town->GetChampion(); kvapi::Ref<Character>(resident) != nullptr && resident != player)
        {
            start->RemoveOccupant(resident);
            firstMap->RemoveCharacter(resident);
            town->SetChampion(nullptr);
            KavelEngine::Object::Destroy(resident->get_gameObject().object());
        }
    srt::Checked(start)->AddOccupant(player, true, true);
    player->get_gameObject()->SetActive(true);
    if (town != nullptr)
        town->SetChampion(player);
    // A start tile that is no town gives a null home town here.
    if (srt::ClassIsSubclassOf(player->klass, srt::ClassOf<PlayerCharacter>()))
        static_cast<PlayerCharacter*>(player)->SetHomeTown(town);
    player->ReceiveItem(ItemDatabase::CreateLoot(5, 1000));
}

// The fade in from white, the round panel and the player's map's start,
// then the first round.
// The main camera over the player; it keeps its distance in depth.
void MainGameController::MoveCameraToPlayer()
{
    if (kvapi::Ref<Character>(player) == nullptr)
        return;
    if (kvapi::Ref<KavelEngine::Camera> camera = KavelEngine::Camera::get_main())
    {
        kvapi::Ref<KavelEngine::Transform> view = camera->get_transform();
        KavelEngine::Vector3 at = player->get_transform()->get_position();
        // The player's depth is replaced with the camera's own. A player at (3, 4, 0) and a camera
        // at depth -10 give (3, 4, -10); without this the camera would land in the plane of the
        // map.
        at.z = view->get_position().z;
        view->set_position(at);
    }
}

// The flash of white clears before the first round starts; without a
// fader the round starts at once.
void MainGameController::OpeningSequence()
{
    UpdateHud();
    // The camera itself jumps here first, and then the map camera gets the same target, so its own
    // idea of where to look agrees.
    MoveCameraToPlayer();
    if (kvapi::Ref<MapCamera>(mapCamera) != nullptr && kvapi::Ref<Character>(player) != nullptr)
        mapCamera->MoveTo(player->get_transform()->get_position());
    if (kvapi::Ref<ScreenFader>(screenFader) != nullptr)
    {
        (void)StartCoroutine(OpeningRoutine());
        return;
    }
    OpeningRest();
}

srt::Enumerator MainGameController::OpeningRoutine()
{
    screenFader->SetColor(KavelEngine::Color{1.0f, 1.0f, 1.0f, 1.0f});
    // Both colours are white and only the alpha falls from 1 to 0, so the cover turns transparent
    // without changing its tint. The first round starts only after this wait.
    co_yield static_cast<srt::Object*>(screenFader->FadeTo(KavelEngine::Color{1.0f, 1.0f, 1.0f, 0.0f}, 1.0f));
    OpeningRest();
}

void MainGameController::OpeningRest()
{
    if (kvapi::Ref<PanelAnimator>(roundPanel) != nullptr)
        roundPanel->SetVisible(true);
    // The map's start comes before StartRound, so it is done when the first turn is run.
    if (WorldMap* map = GetPlayerWorldMap(); kvapi::Ref<WorldMap>(map) != nullptr)
        map->Begin();
    StartRound();
}

void MusicChange::RegisterClass(srt::ClassBuilder<MusicChange>& c)
{
    c.field<&MusicChange::kind>("kind");
    c.field<&MusicChange::fadeIn>("fadeIn");
}

void YearChangedHandler::RegisterClass(srt::ClassBuilder<YearChangedHandler>& c)
{
    RegisterHandlerClass(c);
}

void TurnEndedHandler::RegisterClass(srt::ClassBuilder<TurnEndedHandler>& c)
{
    RegisterHandlerClass(c);
}

void ITurnTaker::RegisterClass(srt::ClassBuilder<ITurnTaker>& c)
{
    // The contract of all that can stand in the turn queues. An implementer has to call the added
    // handler when its turn is over, because RunNextTurn starts nothing else while the current
    // turn counts as running.
    c.abstract_method<void(TurnEndedHandler*)>("AddTurnEndedHandler");
    c.abstract_method<void(TurnEndedHandler*)>("RemoveTurnEndedHandler");
    c.abstract_method<bool()>("CanAct");
    c.abstract_method<void()>("StartTurn");
}

void MainGameController::RegisterClass(srt::ClassBuilder<MainGameController>& c)
{
    c.extends<KavelEngine::MonoBehaviour>();
    // The names given here are what ControllerHandler looks methods up by, so they are more than
    // labels.
    c.static_field<&MainGameController::s_Instance>("instance", srt::Private);
    c.field<&MainGameController::turnQueues>("turnQueues", srt::Private);
    c.field<&MainGameController::currentActor>("currentActor", srt::Private);
    c.field<&MainGameController::turnRunning>("turnRunning", srt::Private);
    c.field<&MainGameController::phase>("phase", srt::Private);
    c.field<&MainGameController::year>("year", srt::Private);
    c.field<&MainGameController::generation>("generation", srt::Private);
    c.field<&MainGameController::yearChanged>("yearChanged", srt::Private);
    c.field<&MainGameController::turnEndedHandler>("turnEndedHandler", srt::Private);
    c.field<&MainGameController::dialogManager>("dialogManager", srt::Private);
    c.field<&MainGameController::mainWorld>("mainWorld", srt::Private);
    c.field<&MainGameController::tutorialWorld>("tutorialWorld", srt::Private);
    c.field<&MainGameController::currentWorld>("currentWorld", srt::Private);
    c.field<&MainGameController::player>("player", srt::Private);
    c.field<&MainGameController::questManager>("questManager", srt::Private);
    c.field<&MainGameController::hintManager>("hintManager", srt::Private);
    c.field<&MainGameController::scoreCollected>("scoreCollected", srt::Private);
    c.field<&MainGameController::goldCollected>("goldCollected", srt::Private);
    c.field<&MainGameController::eventCountA>("eventCountA", srt::Private);
    c.field<&MainGameController::eventCountB>("eventCountB", srt::Private);
    c.field<&MainGameController::eventCountC>("eventCountC", srt::Private);
    c.field<&MainGameController::worldTurnDoneHandler>("worldTurnDoneHandler", srt::Private);
    c.field<&MainGameController::stepStartedHandler>("stepStartedHandler", srt::Private);
    c.field<&MainGameController::dialogClosedHandler>("dialogClosedHandler", srt::Private);
    c.field<&MainGameController::awaitedTile>("awaitedTile", srt::Private);
    c.field<&MainGameController::specialTown>("specialTown", srt::Private);
    c.field<&MainGameController::overviewMode>("overviewMode", srt::Private);
    c.field<&MainGameController::inputLocked>("inputLocked", srt::Private);
    c.field<&MainGameController::homeTile>("homeTile", srt::Private);
    c.field<&MainGameController::inputHandler>("inputHandler", srt::Private);
    c.field<&MainGameController::playerMover>("playerMover", srt::Private);
    c.field<&MainGameController::playerMarker>("playerMarker", srt::Private);
    c.field<&MainGameController::secondaryUiRoot>("secondaryUiRoot", srt::Private);
    c.field<&MainGameController::hudRoot>("hudRoot", srt::Private);
    c.field<&MainGameController::actionBar>("actionBar", srt::Private);
    c.field<&MainGameController::roundPanel>("roundPanel", srt::Private);
    c.field<&MainGameController::playerStatsView>("playerStatsView", srt::Private);
    c.field<&MainGameController::inventoryPanel>("inventoryPanel", srt::Private);
    c.field<&MainGameController::pauseMenu>("pauseMenu", srt::Private);
    c.field<&MainGameController::tintEffect>("tintEffect", srt::Private);
    c.field<&MainGameController::musicSource>("musicSource", srt::Private);
    // The only field marked for serialization: the clips come from the scene's data, while the
    // object references above are looked up in code.
    c.field<&MainGameController::musicClips>("musicClips", srt::Private).attribute<KavelEngine::SerializeField>();
    c.field<&MainGameController::musicFade>("musicFade", srt::Private);
    c.field<&MainGameController::mapCursor>("mapCursor", srt::Private);
    c.field<&MainGameController::scorePanel>("scorePanel", srt::Private);
    c.field<&MainGameController::enterButton>("enterButton", srt::Private);
    c.field<&MainGameController::buildMenu>("buildMenu", srt::Private);
    c.field<&MainGameController::toastPanel>("toastPanel", srt::Private);
    c.field<&MainGameController::mapCamera>("mapCamera", srt::Private);
    c.field<&MainGameController::worldLootPresenter>("worldLootPresenter", srt::Private);
    c.field<&MainGameController::hudLootPresenter>("hudLootPresenter", srt::Private);
    c.field<&MainGameController::screenFader>("screenFader", srt::Private);
    c.field<&MainGameController::generationGallery>("generationGallery", srt::Private);
    c.constructor<&MainGameController::ctor>();
    c.method<&MainGameController::Awake>("Awake", srt::Private);
    c.method<&MainGameController::GetInstance>("GetInstance");
    c.method<&MainGameController::GetDialogManager>("GetDialogManager");
    c.method<&MainGameController::GetYear>("GetYear");
    c.method<&MainGameController::SetGeneration>("SetGeneration");
    c.method<&MainGameController::GetPlayerCharacter>("GetPlayerCharacter");
    c.method<&MainGameController::GetWorldMapManager>("GetWorldMapManager");
    c.method<&MainGameController::GetQuestManager>("GetQuestManager");
    c.method<&MainGameController::GetHintManager>("GetHintManager");
    c.method<&MainGameController::GetSpecialTown>("GetSpecialTown");
    c.method<&MainGameController::CountLoot>("CountLoot");
    c.method<&MainGameController::CountEventA>("CountEventA");
    c.method<&MainGameController::CountEventB>("CountEventB");
    c.method<&MainGameController::CountEventC>("CountEventC");
    c.method<&MainGameController::WriteState>("WriteState");
    c.method<&MainGameController::ReadState>("ReadState");
    c.method<&MainGameController::SetYear>("SetYear");
    c.method<&MainGameController::GetGeneration>("GetGeneration");
    c.method<&MainGameController::GetPhase>("GetPhase");
    c.method<&MainGameController::AddYearChangedHandler>("AddYearChangedHandler");
    c.method<&MainGameController::RemoveYearChangedHandler>("RemoveYearChangedHandler");
    c.method<&MainGameController::EnqueueTurn>("EnqueueTurn");
    c.method<&MainGameController::RunNextTurn>("RunNextTurn");
    c.method<&MainGameController::OnTurnEnded>("OnTurnEnded");
    c.method<&MainGameController::CanPlayerAct>("CanPlayerAct");
    c.method<&MainGameController::IsMenuScreenShowing>("IsMenuScreenShowing");
    c.method<&MainGameController::OnQueueEmpty>("OnQueueEmpty");
    c.method<&MainGameController::SaveAndResume>("SaveAndResume");
    c.method<&MainGameController::StartRound>("StartRound");
    c.method<&MainGameController::BeginWorldTurn>("BeginWorldTurn");
    c.method<&MainGameController::OnWorldTurnDone>("OnWorldTurnDone");
    c.method<&MainGameController::OnPlayerStepStarted>("OnPlayerStepStarted");
    c.method<&MainGameController::StartNextGeneration>("StartNextGeneration");
    c.method<&MainGameController::OnDialogClosedResume>("OnDialogClosedResume");
    c.method<&MainGameController::OnPlayerDied>("OnPlayerDied");
    c.method<&MainGameController::GameOverSequence>("GameOverSequence");
    c.method<&MainGameController::OnPlayerDestinationChosen>("OnPlayerDestinationChosen");
    c.method<&MainGameController::RevealAtDestination>("RevealAtDestination");
    c.method<&MainGameController::GetAwaitedTile>("GetAwaitedTile");
    c.method<&MainGameController::SetAwaitedTile>("SetAwaitedTile");
    c.method<&MainGameController::Start>("Start", srt::Private);
    c.method<&MainGameController::StartNewGame>("StartNewGame");
    c.method<&MainGameController::ResetGame>("ResetGame");
    c.method<&MainGameController::OpeningSequence>("OpeningSequence");
    c.method<&MainGameController::OnTileClicked>("OnTileClicked");
    c.method<&MainGameController::OnHudPanelChanged>("OnHudPanelChanged", srt::Private);
    c.method<&MainGameController::OnCursorPanelChanged>("OnCursorPanelChanged", srt::Private);
    c.method<&MainGameController::OnOpponentKilled>("OnOpponentKilled", srt::Private);
    c.method<&MainGameController::OnQuestCompleted>("OnQuestCompleted", srt::Private);
    c.method<&MainGameController::GetPlayerWorldMap>("GetPlayerWorldMap");
    c.method<&MainGameController::IsOverviewMode>("IsOverviewMode");
    c.method<&MainGameController::GetHomeTile>("GetHomeTile");
    c.method<&MainGameController::SetHomeTile>("SetHomeTile");
    c.method<&MainGameController::SetInputLocked>("SetInputLocked");
    c.method<&MainGameController::SetTurnRunning>("SetTurnRunning");
    c.method<&MainGameController::GetMapCamera>("GetMapCamera");
    c.method<&MainGameController::GetToastPanel>("GetToastPanel");
    c.method<&MainGameController::GetLootPresenter>("GetLootPresenter");
    c.method<&MainGameController::GetWorldLootPresenter>("GetWorldLootPresenter");
    c.method<&MainGameController::GetInventoryPanel>("GetInventoryPanel");
    c.method<&MainGameController::GetMapCursor>("GetMapCursor");
    c.method<&MainGameController::GetScoreView>("GetScoreView");
    c.method<&MainGameController::GetEnterButton>("GetEnterButton");
    c.method<&MainGameController::GetBuildMenu>("GetBuildMenu");
    c.method<&MainGameController::GetScreenFader>("GetScreenFader");
    c.method<&MainGameController::UpdateHud>("UpdateHud");
    c.method<&MainGameController::HideMapCursorWidgets>("HideMapCursorWidgets");
    c.method<&MainGameController::SetOverviewMode>("SetOverviewMode");
    c.method<&MainGameController::PlayMusic>("PlayMusic");
    c.method<&MainGameController::RefreshMapMusic>("RefreshMapMusic");
    c.method<&MainGameController::OnYearsLeftChanged>("OnYearsLeftChanged");
    c.method<&MainGameController::StartMusicFade>("StartMusicFade");
    c.method<&MainGameController::SetMusicClip>("SetMusicClip");
    c.method<&MainGameController::EnterPlayerTile>("EnterPlayerTile");
    c.method<&MainGameController::PlayRandomPitchSound>("PlayRandomPitchSound");
    c.method<&MainGameController::Update>("Update", srt::Private);
    // Registered under a name from the constants instead of its C++ name, so a lookup has to use
    // that constant.
    c.method<&MainGameController::ChangeMusic>(names::kMusicChangeRoutine, srt::Private);
    c.method<&MainGameController::MusicFade>("MusicFade", srt::Private);
    c.method<&MainGameController::OpeningRoutine>("OpeningRoutine", srt::Private);
    c.method<&MainGameController::GameOverRoutine>("GameOverRoutine", srt::Private);
    c.method<&MainGameController::GetScoreCollected>("GetScoreCollected");
    c.method<&MainGameController::SetScoreCollected>("SetScoreCollected");
    c.method<&MainGameController::GetGoldCollected>("GetGoldCollected");
    c.method<&MainGameController::SetGoldCollected>("SetGoldCollected");
    c.method<&MainGameController::GetEventCountA>("GetEventCountA");
    c.method<&MainGameController::SetEventCountA>("SetEventCountA");
    c.method<&MainGameController::GetEventCountB>("GetEventCountB");
    c.method<&MainGameController::SetEventCountB>("SetEventCountB");
    c.method<&MainGameController::GetEventCountC>("GetEventCountC");
    c.method<&MainGameController::SetEventCountC>("SetEventCountC");
}
} // namespace kvgame
