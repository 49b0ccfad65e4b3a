#pragma once

// The small special places whose interaction is a short routine: key
// vaults, reveal towers, chests and lookouts.
#include "Game/Tiles/MapTile.h"
#include "Platform/ScriptRuntime/Enumerator.h"

#include <cstdint>

namespace kvgame
{
struct MessageBoxCloseHandler;
struct YearCountdown;
struct LootCountdown;
struct TownTile;
struct TownType;
struct TownTypeChangedHandler;
struct YearChangedHandler;

// A location that stays locked until the player brings a key; opening it
// uses the key up (a special key stays) and hands out the vault's reward.
struct KeyVaultTile : LocationTile
{
    KV_CLASS(KeyVaultTile);
    bool IsNotable_impl();
    void Interact_impl();
    srt::Object* OpenRoutine_impl();
    void CreateReward_impl();
    KV_VIRTUAL(srt::Object*, OpenRoutine, (), ());
    KV_VIRTUAL(void, CreateReward, (), ());
    srt::Enumerator InteractRoutine();
    srt::Enumerator OpenSteps();
};

// The vault of the other prefabs: the same opening, run to its end.
struct KeyVaultTileAlt : KeyVaultTile
{
    KV_CLASS(KeyVaultTileAlt);
    srt::Object* OpenRoutine_impl();
    srt::Enumerator OpenToTheEnd();
};

// Uncovers the disc of cells around it when the player comes by.
struct RevealTowerTile : MapTile
{
    KV_CLASS(RevealTowerTile);
    int32_t revealRadius;
    bool IsNotable_impl() { return true; }
    void Interact_impl();
    void RevealSurroundings();
};

// A locked place that yields one random piece of equipment when opened.
struct ChestTile : MapTile
{
    KV_CLASS(ChestTile);
    LocationSprites* sprites;
    srt::Object* owner; // read by nothing in the game
    Item* reward;
    void Awake_impl();
    void Setup_impl();
    bool IsNotable_impl();
    void Interact_impl();
    void RollReward();
    Item* GetReward() { return reward; }
    void SetReward(Item* value) { reward = value; }
    srt::Object* GetOwner() { return owner; }
    srt::Enumerator OpenRoutine();
};

// Uncovers three hidden cells of its map, or all when fewer are hidden.
struct LookoutTile : MapTile
{
    KV_CLASS(LookoutTile);
    bool IsNotable_impl() { return true; }
    void Interact_impl();
    srt::Enumerator RevealRoutine();
};

// A location that the player opens by handing over a key piece (25, else 1).
struct KeyLockedTile : LocationTile
{
    KV_CLASS(KeyLockedTile);
    bool IsNotable_impl();
    void Interact_impl();
    srt::Enumerator OpenRoutine(Equipment* key);
};

// Takes the delivered piece (28) from the player, completes its quest and
// says so; the message's close runs the interaction again, which finishes.
struct DeliveryTile : MapTile
{
    KV_CLASS(DeliveryTile);
    static constexpr int32_t kDeliveredId = 28;
    srt::Array<srt::String*>* messageTerms;
    YearCountdown* countdown;
    MessageBoxCloseHandler* closedHandler; // OnMessageClosed, made once
    bool IsNotable_impl();
    void Interact_impl();
    void OnMessageClosed() { Interact(); }
    srt::Array<srt::String*>* GetDescriptionArgs_impl();
};

// A tile whose description shows the years of its countdown.
struct CountdownTile : MapTile
{
    KV_CLASS(CountdownTile);
    YearCountdown* countdown;
    srt::Array<srt::String*>* GetDescriptionArgs_impl();
};

// Pays a yearly loot that grows with its neighbouring towns of one type.
struct TownBonusTile : MapTile
{
    KV_CLASS(TownBonusTile);
    static constexpr const char* kCountedTownType = "Trading";
    int32_t bonusPerTown;
    LootCountdown* income;
    srt::List<TownTile*>* neighbourTowns;
    int32_t baseAmount;
    TownTypeChangedHandler* townHandler; // OnTownChanged, made once
    void ctor() { bonusPerTown = 1; }
    void Awake_impl();
    void Setup_impl();
    void LoadLinks_impl(srt::BinaryReader* reader, int32_t version);
    void RaiseChanged_impl();
    srt::Array<srt::String*>* GetDescriptionArgs_impl();
    void UpdateIncome();
    void OnTownChanged(TownType*) { UpdateIncome(); }
};

// A location that opens for a strong player and hands out an equipment
// reward, drawn anew at every second rebuild of its map.
struct RewardLocation : LocationTile
{
    KV_CLASS(RewardLocation);
    static constexpr int32_t kRequiredPower = 70;
    int32_t restockCounter;
    bool IsNotable_impl();
    void Interact_impl();
    srt::Object* InteractRoutine_impl();
    KV_VIRTUAL(srt::Object*, InteractRoutine, (), ());
    void OnMapBuilt_impl() { Restock(); }
    void Restock();
    srt::Enumerator InteractSteps();
};

// Shows its countdown's years in its description.
struct YearCountdownTile : MapTile
{
    KV_CLASS(YearCountdownTile);
    YearCountdown* countdown;
    srt::Array<srt::String*>* GetDescriptionArgs_impl();
};

// A tile whose prefab supplies everything it shows.
struct SimpleTile : MapTile
{
    KV_CLASS(SimpleTile);
};

// The place where the map's rival shows up once the player is strong enough
// on an activated map; its turn presents the rival with a hint.
struct RivalLocationTile : LocationTile
{
    KV_CLASS(RivalLocationTile);
    static constexpr int32_t kKillBonus = 1000;
    YearChangedHandler* yearHandler;      // OnYearChanged, made once
    TurnEndedHandler* hintClosedHandler;   // OnHintClosed, made once
    void Awake_impl();
    // A released tile leaves the year's event, so a change never reaches it.
    void OnDestroy();
    void OnYearChanged(int32_t year);
    void Interact_impl();
    void OnHintClosed(srt::Object* sender);
};

void RegisterSmallPlaceTiles(srt::ImageBuilder& image);
} // namespace kvgame
