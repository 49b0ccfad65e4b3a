/*
 * Declares the component that runs a board of prize cards, with its counters, its prize makers and
 * the callbacks its cards report to. Setup takes a town and two characters; after that the
 * callbacks carry the play, each receiving the ChestButton it concerns. Picks, reveals and
 * deliveries are counted in separate fields, so a spent pick count alone does not mean that the
 * board is over. Prize choice is split between static makers, which need no board, and member
 * functions that also take a character.
 */
#pragma once

// The card game of a new generation: twenty face-down prize cards, a number
// of picks, peeks earned from equipment, and the hand-over of every turned
// prize, special pieces one at a time with the world paused.
#include "Platform/ScriptRuntime/Collections.h"
#include "Platform/ScriptRuntime/Corlib.h"
#include "Platform/ScriptRuntime/Enumerator.h"
#include "ScriptAPI/Core/MonoBehaviour.h"

#include <cstdint>

namespace KavelEngine
{
struct Coroutine;
struct Transform;
namespace UI
{
struct Text;
}
} // namespace KavelEngine

namespace kvgame
{
struct Character;
struct ChestButton;
struct Equipment;
struct Item;
struct PanelAnimator;
struct TownTile;

struct PrizeBoard : KavelEngine::MonoBehaviour
{
    KV_CLASS(PrizeBoard);
    // Two below kCardCount, so a deal that keeps to this limit leaves at least two of the 20 cards
    // unpicked.
    static constexpr int32_t kMaxPicks = 18;
    static constexpr int32_t kCardCount = 20;
    // At one pick per interval, 18 picks would take about 1.8 seconds.
    static constexpr float kAutoPickSeconds = 0.1f;

    srt::Array<ChestButton*>* cards;
    KavelEngine::UI::Text* picksLabel;
    KavelEngine::UI::Text* valuablesLabel;
    KavelEngine::UI::Text* equipmentLabel;
    int32_t picksLeft;
    int32_t valuablesFound;
    int32_t valuablesTotal;
    int32_t equipmentFound;
    int32_t equipmentTotal;
    srt::Queue<Equipment*>* specialQueue;
    KavelEngine::Transform* deliveryTarget;
    int32_t pendingReveals;
    int32_t pendingDeliveries;
    KavelEngine::Coroutine* autoPickRoutine;
    int32_t bonusPeeks;
    PanelAnimator* panel;
    bool noGoldPrizes;
    // The end of the board (tint, deliveries) has run for this deal.
    bool endStarted;

    void Awake();
    void Setup(TownTile* town, Character* first, Character* second);
    // The fields are public, so writing picksLeft directly bypasses whatever this setter does
    // beyond storing the value.
    void SetPicksLeft(int32_t value);
    int32_t GetPicksLeft() { return picksLeft; }
    void SetValuablesFound(int32_t value);
    int32_t GetValuablesFound() { return valuablesFound; }
    void SetEquipmentFound(int32_t value);
    int32_t GetEquipmentFound() { return equipmentFound; }
    PanelAnimator* GetPanel() { return panel; }
    void SetPanel(PanelAnimator* value) { panel = value; }
    KavelEngine::Transform* GetDeliveryTarget() { return deliveryTarget; }
    void SetDeliveryTarget(KavelEngine::Transform* value) { deliveryTarget = value; }
    bool GetNoGoldPrizes() { return noGoldPrizes; }
    // Takes no value and can only raise the flag; it stays up across calls until ClearNoGoldPrizes
    // or a direct write lowers it.
    void SetNoGoldPrizes() { noGoldPrizes = true; }
    void ClearNoGoldPrizes() { noGoldPrizes = false; }
    int32_t GetBonusPeeks() { return bonusPeeks; }
    int32_t GetValuablesTotal() { return valuablesTotal; }
    int32_t GetEquipmentTotal() { return equipmentTotal; }
    void ShowBonusPeeks();
    void AutoPick();
    void ResetBoard();

    void OnCardPicked(ChestButton* card);
    void OnCardRevealed(ChestButton* card);
    void OnPeekRequested(ChestButton* card);
    void OnPeekShown(ChestButton* card);
    void OnPrizeDelivered(ChestButton* card);

    static Item* SmallYears();
    static Item* MediumYears();
    static Item* LargeYears();
    static Item* SmallPower(int32_t power);
    static Item* MediumPower(int32_t power);
    static Item* LargePower(int32_t power);
    static Item* FourthStatOne();
    static Item* FourthStatTwo();
    static Item* SmallGold();
    static Item* MediumGold();
    static Item* LargeGold();
    static Item* InheritOrDefault(Item* item, Item* fallback);
    // The gold exclusion comes in as an argument, separate from the noGoldPrizes field, so the
    // caller decides which value applies.
    Item* PrizeForItem(Item* item, bool goldExcluded, Character* character);
    Item* RandomFillIn(bool goldExcluded, Character* character);

    srt::Enumerator SpecialDeliveryRoutine();
    srt::Enumerator AutoPickSteps();

private:
    void RefreshCounter(KavelEngine::UI::Text* label, int32_t found, int32_t total, const char* term);
    void TintEndObjects(float shade);
    // The board is over: no pick left and no turn or peek under way.
    void EndIfDone();
};

void RegisterPrizeBoard(srt::ImageBuilder& image);
} // namespace kvgame
