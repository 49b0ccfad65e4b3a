#pragma once

// The tutorial: its world of two hand-made maps, the base the two chapters
// share, the chapters and the reveal cutscene of the second chapter.
#include "Game/Core/SceneNames.h"
#include "Game/World/PlaceTiles.h"
#include "Game/World/WorldMap.h"
#include "Platform/ScriptRuntime/Enumerator.h"
#include "ScriptAPI/Core/MonoBehaviour.h"

#include <cstdint>

namespace KavelEngine
{
struct GameObject;
struct Sprite;
struct Transform;
namespace UI
{
struct Button;
}
} // namespace KavelEngine

namespace kvgame
{
struct Character;
struct DialogManager;
struct FightPanel;
struct FocusHighlight;
struct MapCamera;
struct MapTile;
struct MarriageScreen;
struct PanelAnimator;
struct RevealCutscene;
struct StagePanel;
struct TownTile;
struct TurnEndedHandler;

// Raised without arguments when the tutorial's player has been reset.
struct PlayerResetHandler : srt::MulticastDelegate
{
    KV_CLASS(PlayerResetHandler);
    void Invoke();
};

// The world-map manager of the tutorial: fixed maps instead of a generated
// world, linked by their gates; nothing of it is saved.
struct TutorialMapManager : WorldMapManager
{
    KV_CLASS(TutorialMapManager);
    // The name of the child whose position is the player's start.
    static constexpr const char* kMarkerName = "Start Marker";
    WorldMap* startMap;
    KavelEngine::GameObject* worldObject;
    PlayerResetHandler* PlayerReset;

    void AddPlayerResetHandler(PlayerResetHandler* handler);
    void RemovePlayerResetHandler(PlayerResetHandler* handler);
    void Awake_impl();
    void GenerateMaps_impl();
    bool IsRevealedAtPosition_impl(KavelEngine::Vector3 position);
    MapTile* GetTileAtPosition_impl(float x, float y);
    void PlacePlayerAtMarker();
    void CoverAll();
    void ResetPlayer();
    // The tutorial world writes and reads nothing.
    void Save_impl(srt::BinaryWriter*) {}
    int32_t Load_impl(srt::BinaryReader*, int32_t) { return 0; }
    void SaveLinks_impl(srt::BinaryWriter*) {}
    void LoadLinks_impl(srt::BinaryReader*, int32_t) {}
    WorldMap* GetStartMap() { return startMap; }
};

// The tutorial's reward place: its turn comes whenever it is still locked,
// whatever the player's power, and it keeps the reward its chapter gave it
// instead of drawing one when the map is built.
struct TutorialRewardLocation : RewardLocation
{
    KV_CLASS(TutorialRewardLocation);
    bool IsNotable_impl();
    void OnMapBuilt_impl() {}
};

// What both chapters share: the pointer, the pending hint that keeps the
// player on the tutorial's path, and the end of the tutorial.
struct Tutorial : KavelEngine::MonoBehaviour
{
    KV_CLASS(Tutorial);
    // Term keys of the tutorial's own texts.
    static constexpr const char* kHintTitleTerm = "Tutorial/HintTitle";
    static constexpr const char* kCompleteTitleTerm = "Tutorial/CompleteTitle";
    static constexpr const char* kCompleteTextTerm = "Tutorial/CompleteText";
    // The residents the player's home waits with once the tutorial is over.
    static constexpr int32_t kHomeResidents = 15;

    TutorialMapManager* mapManager;
    WorldMap* map;
    FocusHighlight* highlightPrefab;
    FocusHighlight* highlight;
    Character* player;
    srt::String* hint;

    void Awake();
    void SubscribeCommon();
    void UnsubscribeCommon();
    void ShowHint();
    void Finish();
    void OnPlayerReset();
    void OnDestinationChosen(MapTile* tile);
    void OnDialogOpenChanged(bool open);
    void Complete();
    void KeepPlayerAfterFight();

    // The parts of a step, as both chapters use them.
    MapTile* RightTile();
    MapTile* UpRightTile();
    void PointAt(KavelEngine::Transform* target);
    void PointAtComponent(KavelEngine::Component* target);
    void ShowPointer(bool shown);
    static void Await(MapTile* tile);
    // The controller's home, when there is one, takes the tutorial's residents.
    static void GiveHomeItsResidents();
    void SetHint(const char* term);
    void ClearHint() { hint = nullptr; }
    static KavelEngine::Sprite* LootIcon(int32_t kind);
    static KavelEngine::Sprite* MessageIcon(int32_t index);
    // A message of two terms; with a callback (a method of the chapter
    // taking nothing) its closing runs that method.
    void Message(const char* titleTerm, const char* textTerm, KavelEngine::Sprite* icon);
    void CallbackMessage(const char* titleTerm, const char* textTerm, const char* callback,
                         KavelEngine::Sprite* icon);
    void ButtonMessage(const char* titleTerm, const char* textTerm, KavelEngine::Sprite* icon,
                       srt::Array<srt::String*>* labels);
    // The dialog of an id as a stage panel; none without a dialog manager.
    static StagePanel* Dialog(int32_t id);
};

// The first chapter: walking, a reward, the year and score displays,
// selecting a tile, a first fight that is won, gold and a town visit.
struct TutorialChapterOne : Tutorial
{
    KV_CLASS(TutorialChapterOne);
    // The component under the enter button that the pointer points at.
    static constexpr const char* kEnterMarkerType = "Button";

    FightPanel* fightPanel;
    MarriageScreen* dwellingPanel;
    TownTile* dwelling;
    // Set while the chapter holds the game's time scale at 0.
    bool timeStopped;
    // The score or gold when steps 6 and 17 began to wait: a notification
    // that repeats this value (a panel announcing every property again) is
    // no change and keeps the step waiting.
    int32_t waitedFrom;

    void OnEnable();
    void OnDisable();
    void OnLeaveRequested();
    void OnWelcomeClosed();
    void OnFirstWalkDone(Character* character);
    void OnSecondWalkDone(Character* character);
    void OnScoreMessageClosed();
    void OnThirdWalkDone(Character* character);
    void OnScoreChanged(srt::String* name, srt::Object* value);
    void OnRewardMessageClosed();
    void OnFourthWalkDone(Character* character);
    void OnTileMessageClosed();
    void OnTileSelected(MapTile* tile);
    void OnFightPanelShown();
    void OnFightStarted();
    void OnFightAttack();
    void OnAttackMessageClosed();
    void OnFightPanelClosed();
    void OnFifthWalkDone(Character* character);
    void OnGoldChanged(srt::String* name, srt::Object* value);
    void OnDwellingPanelShown();
    void OnResidentChosen();
    void OnChestPicksOffered();
    void OnSequenceFinished();
    void WaitForDwellingClose();
    void OnDwellingPanelClosed();
    void OnLastStepStarted(Character* character);

private:
    void SetTimeScale(float value);
};

// The second chapter: reaching a place, building, the years, saving up gold,
// equipment, the camera and a HUD button; its waits run side by side.
struct TutorialChapterTwo : Tutorial
{
    KV_CLASS(TutorialChapterTwo);
    // The map cursor's child holding the HUD button (its first child, the
    // player's icon, is the button taught), and the build menu's child
    // holding the pointer's target.
    static constexpr const char* kHudButtonHolder = names::kMapCursorIcons;
    static constexpr const char* kBuildTargetHolder = "Options";
    static constexpr int32_t kEquipmentId = 25;

    FightPanel* fightPanel;
    MarriageScreen* dwellingPanel;
    TownTile* dwelling;
    int32_t targetYear;
    RevealCutscene* revealCutscene;
    KavelEngine::UI::Button* hudButton;
    PanelAnimator* goalPanel;
    KavelEngine::Sprite* equipmentIcon;
    KavelEngine::Transform* equipmentTarget;

    void OnEnable();
    void OnDisable();
    void UpdateGoalPanel();
    void HideGoalPanel();
    void OnDialogOpenChanged(bool open);
    void OnFightPanelShown();
    void OnArrived(Character* character);
    void OnArrivalMessageClosed();
    void OnBuildMenuVisibility(bool shown);
    void OnTilePlaced(MapTile* tile);
    void OnResidentMessageClosed();
    void OnRevealFinished(srt::Object* actor);
    void OnYearChanged(int32_t year);
    void OnGoldChanged(srt::String* name, srt::Object* value);
    void OnCameraMoved();
    void OnHudButtonClicked();
    void OnEquipmentChanged(srt::String* name, srt::Object* value);
    void OnEquipmentMessageClosed();
    void OnPowerChanged(srt::String* name, srt::Object* value);
    void OnDwellingSequenceFinished();
    void OnDwellingPanelClosed();
    srt::Enumerator CameraLesson();
    // The squared distance that counts as a camera move, and the wait before
    // the lesson watches.
    static constexpr float kMoveSquared = 9.0f;
    static constexpr float kLessonDelay = 2.0f;
};

// A short scene of the second chapter: a hidden tile is uncovered, the
// camera flies there and back, and the turn ends when its message closes.
struct RevealCutscene : KavelEngine::MonoBehaviour
{
    KV_CLASS(RevealCutscene);
    static constexpr const char* kTitleTerm = "Tutorial/RevealTitle";
    static constexpr const char* kTextTerm = "Tutorial/RevealText";
    TurnEndedHandler* turnEnded;
    WorldMap* map;
    MapTile* hiddenTile;
    MapCamera* mapCamera;

    void AddTurnEndedHandler(TurnEndedHandler* handler);
    void RemoveTurnEndedHandler(TurnEndedHandler* handler);
    bool HasYearsLeft() { return true; }
    void TakeTurn();
    void EndTurn();
    void Awake();
    srt::Enumerator PlayRoutine();
};

void RegisterTutorialTypes(srt::ImageBuilder& image);
} // namespace kvgame
