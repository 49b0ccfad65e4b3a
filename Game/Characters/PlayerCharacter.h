#pragma once

#include "Game/Characters/GrowingCharacter.h"

#include <cstdint>

namespace kvgame
{
struct Item;
struct MessageBoxButtonHandler;
struct TownTile;
struct TurnEndedHandler;

// The player's character: a growing character whose earned stages wait as
// the level target for its turn, its turn decision, the item waiting for the
// player's choice, the home town, and the looks an heir inherits from two
// parents. Its routines end the turn they run in.
struct PlayerCharacter : GrowingCharacter
{
    KV_CLASS(PlayerCharacter);
    static constexpr int32_t kPlayerKind = 10;
    int32_t levelTarget;  // the stage the character is to reach
    Item* pendingItem;    // an item waiting for the player's choice
    TownTile* homeTown;   // the town the character belongs to
    TurnEndedHandler* hintClosedHandler;        // OnHintClosed, made once
    MessageBoxButtonHandler* itemChoiceHandler; // ResolvePendingItem, made once

    void ctor();
    void TakeTurn_impl();
    // A stage the years reach becomes the level target; the level-up in the
    // player's turn moves the stage and pays its power.
    void SetStage_impl(int32_t value) { SetLevelTarget(value); }
    void LoadRecord_impl(srt::BinaryReader* reader, int32_t version);
    void SaveState_impl(srt::BinaryWriter* writer);
    void LoadState_impl(srt::BinaryReader* reader, int32_t version);

    TownTile* GetHomeTown() { return homeTown; }
    void SetHomeTown(TownTile* value) { homeTown = value; }
    int32_t GetLevelTarget() { return levelTarget; }
    void SetLevelTarget(int32_t value);
    Item* GetPendingItem() { return pendingItem; }
    int32_t GetStagePower(int32_t which);
    void MakePlayer();
    void ResetStats();
    bool HasTurnAction();
    void ResolvePendingItem(int32_t choice);
    KavelEngine::Coroutine* StartCollect(Item* item);
    void OnHintClosed(srt::Object* sender);
    void InheritFrom(Character* first, Character* second);

    srt::Enumerator LevelUpRoutine();
    srt::Enumerator CollectRoutine(Item* item);
    srt::Enumerator ModeThreeRoutine();
    srt::Enumerator EquipmentRoutineA(int32_t slot);
    srt::Enumerator EquipmentRoutineB(int32_t slot);

private:
    int32_t FindFlaggedSlot(bool second);
};
} // namespace kvgame
