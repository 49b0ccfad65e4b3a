#pragma once

// The inside of a town: the player walks in, looks at the town's marriage
// candidates and goods, and marries a candidate with a second tap. The
// wedding turns the player into the heir of a new generation: the prize
// board, the name, the world moving on and the walk out follow as one chain.
#include "Game/Ui/StagePanel.h"
#include "Platform/ScriptRuntime/Enumerator.h"

#include <cstdint>

namespace KavelEngine
{
struct AudioClip;
struct AudioSource;
struct GameObject;
struct Sprite;
namespace UI
{
struct Image;
struct Text;
} // namespace UI
} // namespace KavelEngine

namespace kvgame
{
struct CandidatePanel;
struct FocusHighlight;
struct LootPresenter;
struct PrizeBoard;
struct ScaleBounce;
struct ScreenFader;
struct TownGoodsPanel;
struct TownTile;
struct VisibilityChangedHandler;

struct MarriageScreen : StagePanel
{
    KV_CLASS(MarriageScreen);
    static constexpr int32_t kSlots = 3;
    static constexpr int32_t kGoodsSlot = 3;
    static constexpr float kSlotSpeed = 12.0f;
    static constexpr float kDoorSpeed = 16.0f;

    TownTile* town;
    KavelEngine::Vector2 standPoint;
    srt::Array<KavelEngine::Vector2>* slotPoints;
    srt::Array<KavelEngine::Vector2>* partnerPoints;
    srt::Array<KavelEngine::GameObject*>* slotMarkers;
    srt::Array<KavelEngine::Behaviour*>* absentMarkers;
    srt::Array<KavelEngine::Behaviour*>* slotFrames;
    srt::Array<bool>* canAfford;
    int32_t selectedSlot;
    CandidatePanel* characterPanel;
    TownGoodsPanel* goodsPanel;
    KavelEngine::Component* sceneGroupItem;
    FocusHighlight* ownBadge;
    FocusHighlight* priceBadge;
    KavelEngine::Coroutine* walkRoutine;
    KavelEngine::Transform* sceneGroup;
    KavelEngine::Transform* curtain;
    KavelEngine::UI::Text* titleText;
    KavelEngine::UI::Text* priceCaption;
    KavelEngine::UI::Text* ownCaption;
    KavelEngine::UI::Image* townPicture;
    KavelEngine::Vector2 exitPoint;
    ScaleBounce* pictureBounce;
    KavelEngine::UI::Text* infoText;
    Character* parentCopy;
    Character* spouse;
    KavelEngine::GameObject* weddingPanel;
    PrizeBoard* prizeBoard;
    ScreenFader* screenFader;
    LootPresenter* lootPresenter;
    KavelEngine::AudioSource* audioSource;
    srt::Array<KavelEngine::AudioClip*>* weddingClips;
    bool servicePromptShown;
    PanelEventHandler* weddingStarted;
    PanelEventHandler* prizeBoardShown;
    PanelEventHandler* generationAnnounced;
    PanelEventHandler* leaving;
    bool ready;
    // The player's taps count while this is set (the screen's input flag).
    bool inputEnabled;
    VisibilityChangedHandler* boardHandler; // OnPrizeBoardVisibilityChanged, made once

    void ctor();
    void Awake();
    void Start();
    void Show_impl(srt::Object* value);
    void ReleaseCharacters_impl();
    void ClearHandlers_impl();
    void Open(srt::Object* location) { Show(location); }
    void Select(int32_t slot);
    void SelectFirst();
    void ConfirmSelection();
    void Leave();
    void OnClosed() { ReleaseCharacters(); }
    void ResetHandlers() { ClearHandlers(); }
    KavelEngine::Sprite* GetTownPicture();
    void SetTownPicture(KavelEngine::Sprite* sprite);
    KavelEngine::Transform* GetPrizeBoardTransform();
    bool IsReady() { return ready; }
    void SetReady(bool value) { ready = value; }
    bool IsInputEnabled() { return inputEnabled; }
    void SetInputEnabled(bool value) { inputEnabled = value; }
    int32_t GetSelectedSlot() { return selectedSlot; }
    void PlayWeddingSound(int32_t score);
    static int32_t WeddingClipFor(int32_t score);

    void AddWeddingStartedHandler(PanelEventHandler* handler);
    void RemoveWeddingStartedHandler(PanelEventHandler* handler);
    void AddPrizeBoardShownHandler(PanelEventHandler* handler);
    void RemovePrizeBoardShownHandler(PanelEventHandler* handler);
    void AddGenerationAnnouncedHandler(PanelEventHandler* handler);
    void RemoveGenerationAnnouncedHandler(PanelEventHandler* handler);
    void AddLeavingHandler(PanelEventHandler* handler);
    void RemoveLeavingHandler(PanelEventHandler* handler);

    // The sequences.
    void StartWalkToSelection();
    void StartWedding();
    srt::Enumerator LeaveRoutine();
    srt::Enumerator WalkToSelectionRoutine();
    srt::Enumerator WeddingRoutine();
    srt::Enumerator NewGenerationRoutine();
    void ShowPrizeBoard();
    void OnPrizeBoardVisibilityChanged(bool visible);
    bool GiveHeirloomBonuses();
    void GiveGenerationReward();
    static void OnRewardMessageClosed();
    static void OnServicePromptButton(int32_t button);
    static void OnHeirNamed() {}
    // 5 in a practice game; else 6 + the heir bonus + one for every ten
    // years left above 15.
    static int32_t PicksFor(int32_t yearsLeft, int32_t heirBonus, bool practice);
    // The generation's number with its suffix, or its own text.
    static srt::String* OrdinalOf(int32_t generation);
    // The message of a new generation: the reward of every fifth from the
    // fifth on, else the one-time notice from the fifth on; true when the
    // notice opened, which the greeting waits for.
    bool ShowGenerationMessage(int32_t generation, bool practice);
    // Whether the wedding offers the game-service prompt now.
    bool ServicePromptDue();

private:
    int32_t CandidateCount();
    Character* CandidateAt(int32_t slot);
    void ShowBadges(Character* candidate);
    void HideSelection();
    void GiveScore(int32_t kind, int32_t amount);
    static void Raise(PanelEventHandler* handler);
};

void RegisterMarriageScreen(srt::ImageBuilder& image);
} // namespace kvgame
