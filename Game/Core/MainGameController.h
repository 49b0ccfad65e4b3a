/*
 * Ties the game scene together: other code reaches the one controller through a static pointer and
 * asks it for the current world, the player, the HUD parts and the run's counters. Turn takers
 * enter through EnqueueTurn, currentActor and turnRunning describe the turn in progress, and
 * handlers kept in fields lead the ends of turns, steps and dialogs back into the controller's own
 * methods. The getters written in the class body only hand out a field, so a pointer they return
 * can be null and can differ from one call to the next.
 */
#pragma once

#include "Game/Core/TurnTaker.h"
#include "Platform/ScriptRuntime/Collections.h"
#include "Platform/ScriptRuntime/Enumerator.h"
#include "Platform/ScriptRuntime/IO.h"
#include "Platform/ScriptRuntime/List.h"
#include "ScriptAPI/Core/MonoBehaviour.h"

#include <cstdint>

namespace KavelEngine
{
// Only named here, because the class holds nothing but pointers to them. A source file that calls
// into one of these types has to include its full declaration itself.
struct AudioClip;
struct Behaviour;
struct Component;
struct Coroutine;
struct GameObject;
struct Object;
} // namespace KavelEngine

namespace kvgame
{
// A request to change the music: the piece and the fade-in's seconds. One
// value, so that the change can run under a name and be stopped by it.
struct MusicChange
{
    KV_CLASS(MusicChange);
    int32_t kind;
    float fadeIn;
};

// The phases of the yearly cycle.
enum GamePhase : int32_t
{
    // Zero, so a phase field that has only been zeroed reads as this value.
    GamePhaseNone = 0,
    GamePhaseRoundStart = 1,
    GamePhasePlayerTurn = 2,
    GamePhaseWorldTurn = 3,
    GamePhaseGameOver = 4,
};

// Raised with the new year when the year changes.
struct YearChangedHandler : srt::MulticastDelegate
{
    KV_CLASS(YearChangedHandler);
    // As with any multicast delegate, one call reaches the combined handlers in the order they
    // were added, each with the same year.
    void Invoke(int32_t year);
};

using TurnQueue = srt::Queue<srt::Object*>;

// The one controller of the game scene: the year, the generation, the phase
// and the queue of turn takers. Higher levels run first, first in first out
// within a level.
struct DialogManager;
struct WorldMapManager;
struct Character;
struct QuestManager;
struct HintManager;
struct Item;
struct CountdownDwellingTile;
struct HomeTile;
struct Quest;
struct InputController;
struct PlayerMover;
struct DirectionArrows;
struct PanelAnimator;
struct BoundView;
struct ScoreRankView;
struct MapCursor;
struct BuildMenu;
struct MapCamera;
struct LootPresenter;
struct ScreenFader;
struct ToastPanel;
struct GenerationGallery;
struct WorldMap;
struct MapTile;
struct CharacterHandler;
struct TurnsFinishedCallback;
struct OpenChangedHandler;

struct MainGameController : KavelEngine::MonoBehaviour
{
    KV_CLASS(MainGameController);
    // One pointer shared by all source files, null until a controller is stored in it. GetInstance
    // returns it as it stands and creates nothing, so code that may run before then has to allow
    // for null.
    static inline MainGameController* s_Instance = nullptr;

    srt::List<TurnQueue*>* turnQueues;
    // Typed as a plain Object, so the compiler accepts anything here. Whoever supplies an actor
    // has to make sure that it implements the interface.
    srt::Object* currentActor; // ITurnTaker
    bool turnRunning;
    // Holds a GamePhase as a bare number: the enumerators convert to it by themselves, while the
    // way back needs a cast and no range is enforced by the type.
    int32_t phase;
    int32_t year;
    int32_t generation;
    YearChangedHandler* yearChanged;
    TurnEndedHandler* turnEndedHandler; // OnTurnEnded, made once
    DialogManager* dialogManager;
    WorldMapManager* mainWorld;
    WorldMapManager* tutorialWorld;
    // The world that GetWorldMapManager hands out. Callers that go through the getter follow a
    // switch between the main and the tutorial world without knowing which one is in play.
    WorldMapManager* currentWorld;
    Character* player;
    QuestManager* questManager;
    HintManager* hintManager;
    int32_t scoreCollected;
    int32_t goldCollected;
    // A counts killed opponents and B completed quests, through the two handlers below. C has no
    // such handler in this class and rises through CountEventC.
    int32_t eventCountA;
    int32_t eventCountB;
    int32_t eventCountC;
    TurnsFinishedCallback* worldTurnDoneHandler; // OnWorldTurnDone
    CharacterHandler* stepStartedHandler;        // OnPlayerStepStarted
    OpenChangedHandler* dialogClosedHandler;     // OnDialogClosedResume
    MapTile* awaitedTile;
    CountdownDwellingTile* specialTown;
    bool overviewMode;
    bool inputLocked;
    HomeTile* homeTile;
    // The scene's parts, found in Awake.
    InputController* inputHandler;
    PlayerMover* playerMover;
    DirectionArrows* playerMarker;
    KavelEngine::GameObject* secondaryUiRoot;
    KavelEngine::GameObject* hudRoot;
    KavelEngine::GameObject* actionBar;
    PanelAnimator* roundPanel;
    BoundView* playerStatsView;
    KavelEngine::GameObject* inventoryPanel;
    KavelEngine::GameObject* pauseMenu;
    KavelEngine::Behaviour* tintEffect;
    KavelEngine::Component* musicSource;
    // SceneNames numbers the controller's pieces 0 to 4; the maps' own pieces are numbered
    // separately there.
    srt::Array<KavelEngine::AudioClip*>* musicClips;
    // Has the type StartMusicFade returns: the engine's handle to a running fade, not the
    // Enumerator that MusicFade itself gives.
    KavelEngine::Coroutine* musicFade;
    MapCursor* mapCursor;
    ScoreRankView* scorePanel;
    PanelAnimator* enterButton;
    BuildMenu* buildMenu;
    ToastPanel* toastPanel;
    MapCamera* mapCamera;
    LootPresenter* worldLootPresenter;
    LootPresenter* hudLootPresenter;
    ScreenFader* screenFader;
    GenerationGallery* generationGallery; // the full-screen menu screen that holds the player back

    void ctor();
    void Awake();
    static MainGameController* GetInstance() { return s_Instance; }

    DialogManager* GetDialogManager() { return dialogManager; }
    int32_t GetYear() { return year; }
    // Unlike SetGeneration, which is a bare store, this has a body of its own, because a change of
    // year has listeners. Writing the year field directly would bypass it.
    void SetYear(int32_t value);
    int32_t GetGeneration() { return generation; }
    void SetGeneration(int32_t value) { generation = value; }
    Character* GetPlayerCharacter() { return player; }
    WorldMapManager* GetWorldMapManager() { return currentWorld; }
    QuestManager* GetQuestManager() { return questManager; }
    HintManager* GetHintManager() { return hintManager; }
    // The countdown dwelling whose year counter picks the town hints; none
    // until the world places one.
    // The current world's first countdown dwelling, or null.
    CountdownDwellingTile* GetSpecialTown();
    WorldMap* GetPlayerWorldMap();
    MapCamera* GetMapCamera() { return mapCamera; }
    ToastPanel* GetToastPanel() { return toastPanel; }
    // Gives the HUD's presenter, not the world's; the one that belongs to the world has its own
    // getter below.
    LootPresenter* GetLootPresenter() { return hudLootPresenter; }
    LootPresenter* GetWorldLootPresenter() { return worldLootPresenter; }
    KavelEngine::GameObject* GetInventoryPanel() { return inventoryPanel; }
    MapCursor* GetMapCursor() { return mapCursor; }
    ScoreRankView* GetScoreView() { return scorePanel; }
    PanelAnimator* GetEnterButton() { return enterButton; }
    BuildMenu* GetBuildMenu() { return buildMenu; }
    ScreenFader* GetScreenFader() { return screenFader; }
    bool IsOverviewMode() { return overviewMode; }
    HomeTile* GetHomeTile() { return homeTile; }
    void SetHomeTile(HomeTile* tile) { homeTile = tile; }
    void SetInputLocked(bool value);
    void SetTurnRunning(bool value);
    int32_t GetScoreCollected() { return scoreCollected; }
    // Replaces the total and adds nothing. To add 30 to a total of 120, pass GetScoreCollected() +
    // 30, which stores 150; passing 30 alone would lose the 120. The other counter setters work
    // the same way.
    void SetScoreCollected(int32_t value) { scoreCollected = value; }
    int32_t GetGoldCollected() { return goldCollected; }
    void SetGoldCollected(int32_t value) { goldCollected = value; }
    int32_t GetEventCountA() { return eventCountA; }
    void SetEventCountA(int32_t value) { eventCountA = value; }
    int32_t GetEventCountB() { return eventCountB; }
    void SetEventCountB(int32_t value) { eventCountB = value; }
    int32_t GetEventCountC() { return eventCountC; }
    void SetEventCountC(int32_t value) { eventCountC = value; }
    void CountLoot(Item* item);
    void SubscribeStatistics();
    // The character is ignored, so each call counts one whoever was killed: after
    // SetEventCountA(7) the next kill makes it 8.
    void OnOpponentKilled(Character*) { CountEventA(); }
    void OnQuestCompleted(Quest*) { CountEventB(); }
    void CountEventA() { ++eventCountA; }
    void CountEventB() { ++eventCountB; }
    void CountEventC() { ++eventCountC; }
    void WriteState(srt::BinaryWriter* writer);
    // A binary stream carries no field names, so the reads have to follow the order and widths
    // WriteState used. The version tells which layout the data has; a field added to the one
    // method needs its counterpart in the other.
    void ReadState(srt::BinaryReader* reader, int32_t version);
    int32_t GetPhase() { return phase; }
    void SetPhase(int32_t value);
    // A delegate keeps its target reachable and goes on calling it, so a listener that ends before
    // the controller should take its handler off again with the method below.
    void AddYearChangedHandler(YearChangedHandler* handler);
    void RemoveYearChangedHandler(YearChangedHandler* handler);

    // By the order given above, if A waits at level 0 and B, then C, at level 2, they run as B, C,
    // A.
    void EnqueueTurn(srt::Object* actor, int32_t level);
    void RunNextTurn();
    bool CurrentTurnRuns();
    void OnTurnEnded(srt::Object* actor);
    bool CanPlayerAct();
    bool IsMenuScreenShowing();
    void OnQueueEmpty();
    void ClearTurnQueues();
    void SaveAndResume();
    void StartRound();
    void BeginWorldTurn();
    void OnWorldTurnDone();
    void QueueVisitedPickups(MapTile* tile);
    void OnPlayerStepStarted(Character* character);
    void StartNextGeneration();
    void OnDialogClosedResume(bool open);
    void OnPlayerDied(Character* character);
    void OnPlayerDestinationChosen(MapTile* tile);
    void OnTileClicked(MapTile* tile);
    void RevealAtDestination();
    MapTile* GetAwaitedTile() { return awaitedTile; }
    // A bare store that starts nothing and checks nothing; null leaves no tile awaited.
    void SetAwaitedTile(MapTile* tile) { awaitedTile = tile; }
    void GameOverSequence();
    void Start();
    void StartNewGame();
    void ResetGame(WorldMapManager* world);
    void OpeningSequence();
    void PlacePlayer(WorldMap* firstMap);
    void RevealAroundPlayer();
    void SelectPlayerTile();
    // The flag is ignored: the HUD is refreshed alike when a panel opens and when it closes.
    void OnHudPanelChanged(bool) { UpdateHud(); }
    void OnCursorPanelChanged(bool visible);
    void FindSceneParts();
    void EnterGame();
    // Each world's particles (its named child) show exactly while the
    // particles setting is on.
    void ApplySettings();
    void MoveCameraToPlayer();
    void UpdateHud();
    void HideMapCursorWidgets();
    void SetOverviewMode(bool on);
    void PlayMusic(int32_t kind);
    void RefreshMapMusic();
    void OnYearsLeftChanged(int32_t yearsLeft);
    KavelEngine::Coroutine* StartMusicFade(bool fadeOut, float duration);
    void SetMusicClip(int32_t kind);
    void EnterPlayerTile();
    void PlayRandomPitchSound();
    void Update();
    // Takes the request by value, so the routine has its own copy across frames and the caller's
    // may be gone. SceneNames holds the routine's name as text, which the compiler does not check
    // against this method.
    srt::Enumerator ChangeMusic(MusicChange change);
    srt::Enumerator MusicFade(bool fadeOut, float duration);
    srt::Enumerator OpeningRoutine();
    srt::Enumerator GameOverRoutine();

private:
    void OpeningRest();
    void LeaveAfterGameOver();
    void StartMusicChange(int32_t kind, float fadeIn);
    // Steps of Update, inlined into it, so that an idle frame costs little
    // more than its key polls.
    [[gnu::always_inline]] inline void DeveloperKeys();
    // Kept out of line, so that inlining DeveloperKeys into Update does not pull this body in as
    // well.
    [[gnu::noinline]] void DeveloperKeysHeld();
    [[gnu::always_inline]] inline void Shortcuts();
    bool DialogOpen();
};
} // namespace kvgame
