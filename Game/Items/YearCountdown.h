#pragma once

#include "Platform/ScriptRuntime/IO.h"
#include "ScriptAPI/Core/MonoBehaviour.h"

#include <cstdint>

namespace kvgame
{
struct Item;
struct ItemPickup;
struct MapTile;
struct PickupHandler;
struct PickupClickedHandler;
struct YearChangedHandler;

// A tile's countdown that puts a fresh copy of its item on the tile every
// `years` game years, replacing an uncollected one.
struct YearCountdown : KavelEngine::MonoBehaviour
{
    KV_CLASS(YearCountdown);
    int32_t years;
    MapTile* tile;
    int32_t dueYear;
    Item* item;
    ItemPickup* pickup;
    PickupHandler* PickupSpawned;
    PickupClickedHandler* PickupTaken;
    YearChangedHandler* yearHandler;
    PickupClickedHandler* clickedHandler;
    // Read from a save on a shown tile: the first start goes on counting
    // towards the saved due year instead of starting anew.
    bool dueYearRestored;

    int32_t GetYears() { return years; }
    void SetYears(int32_t value);
    int32_t GetYearsLeft();
    int32_t GetDueYear() { return dueYear; }
    // A load that applies settings again (a town's type) puts the saved due
    // year back.
    void RestoreDueYear(int32_t value) { dueYear = value; }
    Item* GetItem() { return item; }
    void SetItem(Item* value) { item = value; }
    ItemPickup* GetPickup() { return pickup; }
    void StartCounting();
    void StopCounting();
    void Start_impl();
    KV_VIRTUAL(void, Start, (), ());
    void OnDestroy();
    void OnYearChanged(int32_t year);
    void Pay();
    void OnPickupClicked();
    void AddPickupSpawnedHandler(PickupHandler* handler);
    void RemovePickupSpawnedHandler(PickupHandler* handler);
    void AddPickupTakenHandler(PickupClickedHandler* handler);
    void RemovePickupTakenHandler(PickupClickedHandler* handler);
    void Save(srt::BinaryWriter* writer);
    void Load(srt::BinaryReader* reader, int32_t version);
    void SavePickupLink(srt::BinaryWriter* writer);
    void LoadPickupLink(srt::BinaryReader* reader, int32_t version);

    static int32_t CurrentYear();

private:
    void ListenToYears();
    PickupClickedHandler* ClickedHandler();
    void ForgetPickup();
};

// The countdown that pays a loot of a set kind and amount.
struct LootCountdown : YearCountdown
{
    KV_CLASS(LootCountdown);
    int32_t lootKind;
    int32_t lootAmount;
    int32_t GetAmount() { return lootAmount; }
    void SetAmount(int32_t amount);
    void Start_impl();
};

// The countdown that pays a piece of equipment of a set id.
struct EquipmentCountdown : YearCountdown
{
    KV_CLASS(EquipmentCountdown);
    int32_t equipmentId;
    // Before the countdown's start, which keeps an item it already has.
    void Awake();
};
} // namespace kvgame
