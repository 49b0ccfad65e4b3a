#pragma once

// The chests the player opens: a chest button of a pick panel, which turns
// over to show its item, and the stage panel on which the player walks up to
// a location's chest and takes its reward.
#include "Game/Ui/StagePanel.h"
#include "Platform/ScriptRuntime/Enumerator.h"
#include "ScriptAPI/Core/MonoBehaviour.h"

#include <cstdint>

namespace KavelEngine
{
struct RectTransform;
namespace UI
{
struct Button;
struct Image;
} // namespace UI
} // namespace KavelEngine

namespace kvgame
{
struct Item;
struct LootPresenter;
struct LocationTile;
struct ChestButton;

// Raised with the chest at each stage of its turn-over.
struct ChestHandler : srt::MulticastDelegate
{
    KV_CLASS(ChestHandler);
    void Invoke(ChestButton* chest);
};

struct ChestButton : KavelEngine::MonoBehaviour
{
    KV_CLASS(ChestButton);
    static constexpr float kTurnSpeed = 10.0f; // each half of a turn-over takes 0.1 s
    static constexpr const char* kRevealedLabel = "?";
    Item* item;
    bool isOpened;
    KavelEngine::UI::Button* button;
    bool isInteractable;
    LootPresenter* lootPresenter;
    KavelEngine::Behaviour* itemIcon;
    KavelEngine::Sprite* openSprite;
    KavelEngine::Sprite* closedSprite;
    ChestHandler* Clicked;
    ChestHandler* Opened;
    ChestHandler* FlewAway;
    ChestHandler* RevealRequested;
    ChestHandler* Revealed;

    Item* GetItem() { return item; }
    void SetItem(Item* value) { item = value; }
    bool IsOpened() { return isOpened; }
    void SetOpened(bool value);
    bool IsInteractable() { return isInteractable; }
    void SetInteractable(bool value);
    void Awake();
    void OnDestroy();
    void Click();
    void ResetChest();
    void RequestReveal();
    bool IsBigReward();
    bool IsEquipment();
    void FlyTo(KavelEngine::Transform* target);
    srt::Enumerator OpenRoutine();
    srt::Enumerator RevealRoutine();
    srt::Enumerator FlyRoutine(KavelEngine::Transform* target);
    KavelEngine::Behaviour* GetItemIcon() { return itemIcon; }

    void AddClickedHandler(ChestHandler* handler);
    void RemoveClickedHandler(ChestHandler* handler);
    void AddOpenedHandler(ChestHandler* handler);
    void RemoveOpenedHandler(ChestHandler* handler);
    void AddFlewAwayHandler(ChestHandler* handler);
    void RemoveFlewAwayHandler(ChestHandler* handler);
    void AddRevealRequestedHandler(ChestHandler* handler);
    void RemoveRevealRequestedHandler(ChestHandler* handler);
    void AddRevealedHandler(ChestHandler* handler);
    void RemoveRevealedHandler(ChestHandler* handler);

    // Whether `item` counts as a big reward, which flashes the chest.
    static bool IsBigRewardItem(Item* item);

private:
    // The horizontal squash to nothing and back to the remembered scale;
    // `opening` shows the open sprite at the turn.
    srt::Enumerator TurnOver(bool opening);
    void ShowIcon();
};

// The stage panel of a chest location: the player walks to the chest, the
// chest opens and the location's reward flies from it.
struct ChestPanel : StagePanel
{
    KV_CLASS(ChestPanel);
    KavelEngine::Sprite* closedSprite;
    KavelEngine::Sprite* openSprite;
    LocationTile* location;
    KavelEngine::RectTransform* chest;
    KavelEngine::UI::Image* chestImage;

    void Awake();
    void OnEnable();
    void Show_impl(srt::Object* value);
    void OnOpened_impl();
    // Where the player stops before the chest: its rectangle's lower-left
    // corner in the world, moved by (-1, 0.8).
    KavelEngine::Vector2 WalkTarget();
    srt::Enumerator RewardRoutine();
};

void RegisterChestViews(srt::ImageBuilder& image);
} // namespace kvgame
