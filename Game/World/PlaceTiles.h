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

void RegisterSmallPlaceTiles(srt::ImageBuilder& image);
} // namespace kvgame
