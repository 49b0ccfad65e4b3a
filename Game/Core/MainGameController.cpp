#include "Game/Core/MainGameController.h"

#include "Game/Characters/Character.h"
#include "Game/Core/DebugOptions.h"
#include "Game/Core/GameSettings.h"
#include "Game/Core/HolidayCalendar.h"
#include "Game/Core/SceneNames.h"
#include "Game/Quests/HintManager.h"
#include "Game/Quests/QuestManager.h"
#include "Game/Saves/SaveSlots.h"
#include "Game/Tiles/Item.h"
#include "Game/Tiles/MapTile.h"
#include "Game/Ui/DialogManager.h"
#include "Game/Util/HandlerRegistration.h"
#include "Game/World/WorldMap.h"
#include "Platform/ScriptRuntime/Text.h"
#include "ScriptAPI/Core/GameObject.h"
#include "ScriptAPI/Core/NewObject.h"
#include "ScriptAPI/Core/Object.h"
#include "ScriptAPI/Core/SceneManagement.h"
#include "ScriptAPI/Diagnostics/Debug.h"
#include "ScriptAPI/Events/EventAction.h"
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
    if (!srt::ClassIsSubclassOf(actor->klass, srt::ClassOf<KavelEngine::Object>()))
        return false;
    return static_cast<KavelEngine::Object*>(actor)->m_NativePtr.value == 0;
}

srt::String* ControllerActorName(srt::Object* actor)
{
    if (actor != nullptr && srt::ClassIsSubclassOf(actor->klass, srt::ClassOf<KavelEngine::Object>()))
        return static_cast<KavelEngine::Object*>(actor)->get_name();
    return srt::ObjectToString(srt::Checked(actor));
}

void ControllerSetActive(WorldMapManager* world, bool active)
{
    if (kvapi::Ref<WorldMapManager>(world) != nullptr)
        world->get_gameObject()->SetActive(active);
}

// The menu is the scene before the game's.
void ControllerLoadPreviousScene()
{
    using KavelEngine::SceneManagement::SceneManager;
    const int32_t active = SceneManager::GetActiveScene().get_buildIndex();
    SceneManager::LoadSceneAsyncNameIndexInternal(nullptr, active - 1, false, true);
}

WorldMapManager* ControllerFindWorld(const char* name)
{
    kvapi::Ref<KavelEngine::GameObject> found = KavelEngine::GameObject::Find(srt::StringNew(name));
    return found != nullptr ? found->GetComponent<WorldMapManager>().object() : nullptr;
}

// A handler of class D on one of the controller's own methods.
template <class D> D* ControllerHandler(MainGameController* controller, const char* method, int argCount)
{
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
    turnQueues = kvapi::NewObject<srt::List<TurnQueue*>>();
    turnQueues->ctor();
}

// The first controller is the one; a second logs and removes its component.
void MainGameController::Awake()
{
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
    turnEndedHandler = ControllerHandler<TurnEndedHandler>(this, "OnTurnEnded", 1);
    worldTurnDoneHandler = ControllerHandler<TurnsFinishedCallback>(this, "OnWorldTurnDone", 0);
    stepStartedHandler = ControllerHandler<CharacterHandler>(this, "OnPlayerStepStarted", 1);
    dialogClosedHandler = ControllerHandler<OpenChangedHandler>(this, "OnDialogClosedResume", 1);
    // The scene's objects, found by name; the rest join with the issues
    // that bring them.
    mainWorld = ControllerFindWorld(names::kMainWorld);
    tutorialWorld = ControllerFindWorld(names::kTutorialWorld);
    dialogManager = KavelEngine::Object::FindObjectOfType<DialogManager>().object();
    // The quest and hint managers sit on the controller's own object.
    questManager = GetComponent<QuestManager>().object();
    hintManager = GetComponent<HintManager>().object();
    if (kvapi::Ref<KavelEngine::Camera> camera = KavelEngine::Camera::get_main())
        camera->set_orthographicSize(GameSettings::GetZoom());
    // Today's holiday is known before any tile or character asks.
    (void)HolidayCalendar::GetCurrentHoliday();
}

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
    SetYear(srt::Checked(reader)->ReadInt16());
    generation = reader->ReadByte();
    const int32_t loaded = srt::Checked(currentWorld)->Load(reader, version);
    srt::Checked(questManager)->Load(reader, version, loaded);
    srt::Checked(hintManager)->Load(reader, version);
    currentWorld->LoadLinks(reader, version);
    questManager->LoadLate(reader, version);
    if (DebugOptions* options = DebugOptions::GetInstance())
        options->loadFailed = false;
}

void MainGameController::SetYear(int32_t value)
{
    if (value == year)
        return;
    year = value;
    if (yearChanged != nullptr)
        yearChanged->Invoke(value);
}

void MainGameController::SetPhase(int32_t value)
{
    if (value == phase)
        return;
    phase = value;
    UpdateHud();
}

void MainGameController::AddYearChangedHandler(YearChangedHandler* handler)
{
    yearChanged = static_cast<YearChangedHandler*>(srt::Delegate::Combine(yearChanged, handler));
}

void MainGameController::RemoveYearChangedHandler(YearChangedHandler* handler)
{
    yearChanged = static_cast<YearChangedHandler*>(srt::Delegate::Remove(yearChanged, handler));
}

void MainGameController::EnqueueTurn(srt::Object* actor, int32_t level)
{
    if (level < 0)
        srt::RaiseArgumentOutOfRange("level");
    while (turnQueues->get_Count() <= level)
    {
        auto* queue = kvapi::NewObject<TurnQueue>();
        queue->ctor();
        turnQueues->Add(queue);
    }
    turnQueues->get_Item(level)->Enqueue(actor);
    if (CanPlayerAct())
        RunNextTurn();
}

void MainGameController::RunNextTurn()
{
    for (int32_t level = turnQueues->get_Count() - 1; level >= 0; --level)
    {
        TurnQueue* queue = turnQueues->get_Item(level);
        if (queue == nullptr || queue->get_Count() == 0)
            continue;
        srt::Object* actor = queue->Dequeue();
        if (ControllerActorDestroyed(actor))
        {
            KavelEngine::Debug::LogWarning(srt::StringNew("A destroyed turn taker was skipped."));
            if (actor != nullptr)
                KavelEngine::Object::Destroy(static_cast<KavelEngine::Object*>(actor));
            continue;
        }
        turnRunning = true;
        UpdateHud();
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
    turnRunning = false;
    UpdateHud();
    ITurnTaker::RemoveTurnEndedHandler(actor, turnEndedHandler);
    if (actor == currentActor)
        currentActor = nullptr;
    else
        KavelEngine::Debug::LogWarning(srt::StringNew("A turn ended that was not the running one."));
    RunNextTurn();
}

// The quest log, the inventory and the pause menu join with the HUD issues.
bool MainGameController::CanPlayerAct()
{
    if (phase != GamePhasePlayerTurn || turnRunning || IsMenuScreenShowing())
        return false;
    return kvapi::Ref<DialogManager>(dialogManager) == nullptr || !dialogManager->IsOpen();
}

// The one place that decides which full-screen menu screen holds the player
// back: the generation gallery, which lands with the HUD's map panels.
bool MainGameController::IsMenuScreenShowing()
{
    return false;
}

// The end of a round hands over to the player; the end of the world turn's
// encounter ends the year.
void MainGameController::OnQueueEmpty()
{
    if (kvapi::Ref<Character>(player) != nullptr)
        player->RemoveStepStartedHandler(stepStartedHandler);
    KavelEngine::Debug::Log(
        srt::StringOps::Concat(srt::StringNew("Queue empty in phase "), srt::ObjectToString(srt::Box(phase))));
    if (phase != GamePhaseWorldTurn)
    {
        SaveAndResume();
        return;
    }
    SetYear(year + 1);
    if (kvapi::Ref<Character>(player) != nullptr && !player->HasYearsLeft())
        return;
    // The notice at the age of 150 joins with the message box issue.
    StartRound();
}

// The player beginning a map step during the encounter ends the year there.
void MainGameController::OnPlayerStepStarted(Character*)
{
    OnQueueEmpty();
}

void MainGameController::ClearTurnQueues()
{
    for (int32_t level = 0; level < turnQueues->get_Count(); ++level)
        turnQueues->get_Item(level)->Clear();
}

// The autosave, never in the tutorial; the player's turn begins unless the
// game is over.
void MainGameController::SaveAndResume()
{
    DebugOptions* options = DebugOptions::GetInstance();
    if (options == nullptr || !options->tutorialActive)
        (void)SaveSlots::saveSlot(this, options != nullptr ? options->saveSlot : 0);
    if (phase == GamePhasePlayerTurn || phase == GamePhaseGameOver)
        return;
    SetPhase(GamePhasePlayerTurn);
}

// The map cursor, music, achievements and the tile's own actors join with
// their issues.
void MainGameController::StartRound()
{
    SetPhase(GamePhaseRoundStart);
    if (kvapi::Ref<WorldMapManager>(currentWorld) != nullptr)
        currentWorld->PlanMoves();
    if (kvapi::Ref<Character>(player) != nullptr && player->CanAct())
        EnqueueTurn(player, 0);
    RunNextTurn();
}

void MainGameController::BeginWorldTurn()
{
    SetPhase(GamePhaseWorldTurn);
    srt::Checked(currentWorld)->AddTurnsFinishedHandler(worldTurnDoneHandler);
    currentWorld->StartTurns();
}

// The encounter on the player's tile: its occupants and the tile itself
// join with the map tiles issue; the player is queued when it can act.
void MainGameController::OnWorldTurnDone()
{
    srt::Checked(currentWorld)->RemoveTurnsFinishedHandler(worldTurnDoneHandler);
    if (kvapi::Ref<Character>(player) != nullptr)
    {
        player->AddStepStartedHandler(stepStartedHandler);
        if (player->CanAct())
        {
            KavelEngine::Debug::Log(srt::StringNew("The player joins the encounter."));
            EnqueueTurn(player, 0);
        }
    }
    RunNextTurn();
}

// The player's choice of a destination starts the world turn; while the
// tutorial awaits one tile, only that tile does. The occupants' targets and
// the camera's move join with the tile and camera issues.
void MainGameController::OnPlayerDestinationChosen(MapTile* tile)
{
    if (kvapi::Ref<MapTile>(tile) == nullptr)
        return;
    if (awaitedTile != nullptr && awaitedTile != tile)
        return;
    awaitedTile = nullptr;
    BeginWorldTurn();
}

// The reveal of the target tile joins with the map's reveal issue.
void MainGameController::RevealAtDestination()
{
    KavelEngine::Debug::Log(srt::StringNew("Revealing at the destination."));
    ClearTurnQueues();
}

// Sixteen years of the world pass at once, with no encounter.
void MainGameController::StartNextGeneration()
{
    SetPhase(GamePhaseWorldTurn);
    WorldMapManager* world = srt::Checked(currentWorld);
    world->HideAll();
    SetYear(year + 16);
    ++generation;
    // The world's own turns must not reach the encounter.
    world->RemoveTurnsFinishedHandler(worldTurnDoneHandler);
    for (int32_t i = 0; i < 16; ++i)
    {
        world->PlanMoves();
        world->StartTurns();
    }
    world->RunTileTurns();
    if (kvapi::Ref<DialogManager>(dialogManager) != nullptr && dialogManager->IsOpen())
        dialogManager->AddOpenChangedHandler(dialogClosedHandler);
}

void MainGameController::OnDialogClosedResume(bool open)
{
    if (open)
        return;
    srt::Checked(dialogManager)->RemoveOpenChangedHandler(dialogClosedHandler);
    DebugOptions* options = DebugOptions::GetInstance();
    if ((options == nullptr || !options->tutorialActive) && kvapi::Ref<HintManager>(hintManager) != nullptr)
        EnqueueTurn(hintManager, 1);
    StartRound();
}

// Game over: the queues go, the game is saved even in the tutorial, and the
// menu opens on its end-of-game page.
void MainGameController::OnPlayerDied(Character*)
{
    ClearTurnQueues();
    KavelEngine::Debug::Log(srt::StringNew("The player died: game over."));
    SetPhase(GamePhaseGameOver);
    DebugOptions* options = DebugOptions::GetInstance();
    (void)SaveSlots::saveSlot(this, options != nullptr ? options->saveSlot : 0); // the tutorial's too
    GameOverSequence();
}

// The fade to white joins with the screen fader issue.
void MainGameController::GameOverSequence()
{
    if (DebugOptions* options = DebugOptions::GetInstance())
        options->returnToEndPage = true;
    ControllerLoadPreviousScene();
}

// Exactly one road into the game: the tutorial, the chosen slot or a new
// game. A slot that fails to load returns to the menu with the note set.
void MainGameController::Start()
{
    DebugOptions* options = DebugOptions::GetInstance();
    if (options != nullptr && options->tutorialActive)
    {
        ControllerSetActive(mainWorld, false);
        generation = -1;
        ResetGame(tutorialWorld);
        return;
    }
    ControllerSetActive(tutorialWorld, false);
    currentWorld = mainWorld;
    const int32_t slot = options != nullptr ? options->saveSlot : 0;
    if (!SaveSlots::SlotExists(slot))
    {
        StartNewGame();
        return;
    }
    if (SaveSlots::loadSlot(this, slot))
    {
        OpeningSequence();
        return;
    }
    if (options != nullptr)
        options->loadFailed = true;
    ControllerLoadPreviousScene();
}

void MainGameController::StartNewGame()
{
    generation = 1;
    ControllerSetActive(currentWorld, false);
    ResetGame(mainWorld);
}

// The quests, the start tile and the player's placing join with their
// issues; the world becomes the current one and the game opens.
void MainGameController::ResetGame(WorldMapManager* world)
{
    ControllerSetActive(currentWorld, false);
    currentWorld = world;
    ControllerSetActive(currentWorld, true);
    if (yearChanged != nullptr)
        yearChanged->Invoke(year);
    ClearTurnQueues();
    if (turnRunning && currentActor != nullptr)
        OnTurnEnded(currentActor);
    OpeningSequence();
}

// The camera move and the fade join with the map camera and screen fader
// issues; the first round starts.
void MainGameController::OpeningSequence()
{
    UpdateHud();
    StartRound();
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
    c.abstract_method<void(TurnEndedHandler*)>("AddTurnEndedHandler");
    c.abstract_method<void(TurnEndedHandler*)>("RemoveTurnEndedHandler");
    c.abstract_method<bool()>("CanAct");
    c.abstract_method<void()>("StartTurn");
}

void MainGameController::RegisterClass(srt::ClassBuilder<MainGameController>& c)
{
    c.extends<KavelEngine::MonoBehaviour>();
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
}
} // namespace kvgame
