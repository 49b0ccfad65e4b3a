#pragma once

// The gates that join with another gate anywhere in the world: each drops
// keys through its countdown, and a key from another gate links the two.
#include "Game/Tiles/MapTile.h"
#include "Platform/ScriptRuntime/Enumerator.h"

#include <cstdint>

namespace kvgame
{
struct YearCountdown;
struct PickupHandler;

// Unlinked: locked picture, not enterable, countdown running, keys piling
// up. Linked (always both ways): open picture, enterable, no countdown, no
// keys; entering carries the player to the partner.
struct KeyGateTile : MapTile
{
    KV_CLASS(KeyGateTile);
    static constexpr int32_t kKeyId = 57;
    YearCountdown* countdown;
    KeyGateTile* partner;
    LocationSprites* sprites;
    srt::List<Equipment*>* keys;
    PickupHandler* keyHandler;         // OnKeySpawned, made once
    TileHandler* partnerChangedHandler; // OnPartnerChanged, made once

    void Awake_impl();
    void Setup_impl();
    srt::Array<srt::String*>* GetDescriptionArgs_impl();
    bool IsNotable_impl();
    void Interact_impl();
    void Enter_impl();
    void SaveLinks_impl(srt::BinaryWriter* writer);
    void LoadLinks_impl(srt::BinaryReader* reader, int32_t version);
    srt::Enumerator LinkRoutine(Equipment* key, KeyGateTile* origin);

    KeyGateTile* GetPartner() { return partner; }
    void SetPartner(KeyGateTile* other);
    void OnKeySpawned(ItemPickup* pickup);
    void OnPartnerChanged(MapTile* tile);
    void AddKey(Equipment* key);
    srt::List<Equipment*>* GetKeys();
    bool IsUnlocked();

private:
    void RemoveKeys();
};

void RegisterKeyGateTile(srt::ImageBuilder& image);
} // namespace kvgame
