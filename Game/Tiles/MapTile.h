#pragma once

#include "Game/Core/TurnTaker.h"
#include "Platform/ScriptRuntime/IO.h"
#include "Platform/ScriptRuntime/List.h"
#include "ScriptAPI/Core/MonoBehaviour.h"
#include "ScriptAPI/Rendering/Renderer.h"

#include <cstdint>

namespace KavelEngine
{
struct Texture;
}

namespace kvgame
{
struct WorldMap;
struct Character;
struct Item;
struct ItemPickup;
struct Equipment;
struct Quest;
struct GridCoord;
struct MapTile;
struct CharacterHandler;
struct DialogManager;
struct LocationSprites;

// The tile's events that carry the tile.
struct TileHandler : srt::MulticastDelegate
{
    KV_CLASS(TileHandler);
    void Invoke(MapTile* tile);
};
// Raised when a pickup is added to or removed from a tile.
struct PickupsChangedHandler : srt::MulticastDelegate
{
    KV_CLASS(PickupsChangedHandler);
    void Invoke();
};

// Makes the character of an occupant kind for a loaded tile (kinds 0-9 and
// 11); the character factory fills it in. Null: no character.
using OccupantMaker = Character* (*)(int32_t kind, MapTile* tile);
// The game's own maker of a loaded occupant by its saved kind: the character
// factory's people and monsters, the kind-9 villager, the tile's map's own
// character from its town skin.
Character* MakeSavedOccupant(int32_t kind, MapTile* tile);

// The base of every tile kind: its kind, texts, occupants, pickups, quest,
// turns and its two save records.
struct MapTile : KavelEngine::MonoBehaviour
{
    KV_CLASS(MapTile);
    static constexpr int32_t kCurrentSaveVersion = 7;
    int32_t kind;
    bool isEnterable;
    srt::String* categoryTerm;
    bool plainName;
    WorldMap* worldMap;
    srt::String* nameTerm;
    bool hasGeneratedName;
    srt::String* descriptionTerm;
    srt::String* halloweenNameTerm;
    srt::String* halloweenDescriptionTerm;
    TileHandler* changed;
    TileHandler* setUp;
    PickupsChangedHandler* pickupsChanged;
    TileHandler* interactionFinished;
    KavelEngine::SpriteRenderer* spriteRenderer;
    srt::List<Character*>* occupants;
    srt::List<ItemPickup*>* pickups;
    srt::Object* linkedObject;
    KavelEngine::Behaviour* scaleBounce;
    Quest* quest;
    // The turn queue's end of a turn, raised with every interactionFinished.
    TurnEndedHandler* turnEnded;

    static inline OccupantMaker s_OccupantMaker = &MakeSavedOccupant;

    // The overridable slots, in order.
    int32_t GetSortingOrder_impl();
    void SetSortingOrder_impl(int32_t order);
    KavelEngine::Sprite* GetSprite_impl();
    srt::Object* GetLinkedObject_impl() { return linkedObject; }
    void SetLinkedObject_impl(srt::Object* value) { linkedObject = value; }
    void Awake_impl();
    void Setup_impl();
    void RandomizeSprite_impl();
    void RaiseChanged_impl();
    srt::String* GetDisplayName_impl();
    srt::String* GetName_impl();
    srt::String* GetCategoryName_impl();
    srt::Array<srt::String*>* GetDescriptionArgs_impl() { return nullptr; }
    void OnRevealed_impl();
    KavelEngine::GameObject* SpawnEffect_impl(srt::String* path, bool destroyAfter, float seconds);
    bool CanBeEnteredBy_impl(Character* character);
    bool IsNotable_impl() { return false; }
    void Interact_impl() { FinishInteraction(); }
    void Enter_impl();
    void OnMapBuilt_impl() {}
    void Save_impl(srt::BinaryWriter* writer);
    void Load_impl(srt::BinaryReader* reader, int32_t version);
    void SaveLinks_impl(srt::BinaryWriter* writer);
    void LoadLinks_impl(srt::BinaryReader* reader, int32_t version);
    // Draws the eye to the tile (an effect by name, played count times over
    // the seconds); kinds that have one override it.
    void Highlight_impl(srt::String*, int32_t, float) {}
    KV_VIRTUAL(int32_t, GetSortingOrder, (), ());
    KV_VIRTUAL(void, SetSortingOrder, (int32_t order), (order));
    KV_VIRTUAL(KavelEngine::Sprite*, GetSprite, (), ());
    KV_VIRTUAL(srt::Object*, GetLinkedObject, (), ());
    KV_VIRTUAL(void, SetLinkedObject, (srt::Object * value), (value));
    KV_VIRTUAL(void, Awake, (), ());
    KV_VIRTUAL(void, Setup, (), ());
    KV_VIRTUAL(void, RandomizeSprite, (), ());
    KV_VIRTUAL(void, RaiseChanged, (), ());
    KV_VIRTUAL(srt::String*, GetDisplayName, (), ());
    KV_VIRTUAL(srt::String*, GetName, (), ());
    KV_VIRTUAL(srt::String*, GetCategoryName, (), ());
    KV_VIRTUAL(srt::Array<srt::String*>*, GetDescriptionArgs, (), ());
    KV_VIRTUAL(void, OnRevealed, (), ());
    KV_VIRTUAL(KavelEngine::GameObject*, SpawnEffect, (srt::String * path, bool destroyAfter, float seconds),
               (path, destroyAfter, seconds));
    KV_VIRTUAL(bool, CanBeEnteredBy, (Character * character), (character));
    KV_VIRTUAL(bool, IsNotable, (), ());
    KV_VIRTUAL(void, Interact, (), ());
    KV_VIRTUAL(void, Enter, (), ());
    KV_VIRTUAL(void, OnMapBuilt, (), ());
    KV_VIRTUAL(void, Save, (srt::BinaryWriter * writer), (writer));
    KV_VIRTUAL(void, Load, (srt::BinaryReader * reader, int32_t version), (reader, version));
    KV_VIRTUAL(void, SaveLinks, (srt::BinaryWriter * writer), (writer));
    KV_VIRTUAL(void, LoadLinks, (srt::BinaryReader * reader, int32_t version), (reader, version));
    KV_VIRTUAL(void, Highlight, (srt::String * name, int32_t count, float seconds), (name, count, seconds));
    srt::String* ToString_impl();

    // A replaced or released tile tells its listeners.
    void OnDestroy() { RaiseChanged(); }

    // Accessors.
    KavelEngine::SpriteRenderer* GetSpriteRenderer() { return spriteRenderer; }
    void SetSpriteRenderer(KavelEngine::SpriteRenderer* value) { spriteRenderer = value; }
    WorldMap* GetWorldMap() { return worldMap; }
    void SetWorldMap(WorldMap* map) { worldMap = map; }
    // The characters standing here and the items lying here, made on first use.
    srt::List<Character*>* GetOccupants();
    void SetOccupants(srt::List<Character*>* value) { occupants = value; }
    srt::List<ItemPickup*>* GetPickups();
    void SetPickups(srt::List<ItemPickup*>* value) { pickups = value; }
    KavelEngine::Behaviour* GetScaleBounce() { return scaleBounce; }
    void SetScaleBounce(KavelEngine::Behaviour* value) { scaleBounce = value; }
    // Plays the tile's scale bounce, the one on its object unless one was set.
    void PlayBounce();
    Quest* GetQuest() { return quest; }
    void SetQuest(Quest* value) { quest = value; }
    GridCoord GetGridPosition();

    // Events.
    void AddChangedHandler(TileHandler* handler);
    void RemoveChangedHandler(TileHandler* handler);
    void AddSetUpHandler(TileHandler* handler);
    void RemoveSetUpHandler(TileHandler* handler);
    void AddPickupsChangedHandler(PickupsChangedHandler* handler);
    void RemovePickupsChangedHandler(PickupsChangedHandler* handler);
    void AddInteractionFinishedHandler(TileHandler* handler);
    void RemoveInteractionFinishedHandler(TileHandler* handler);

    // Presentation and texts.
    void SetVisible(bool visible);
    srt::String* GetDescription();

    // Interaction; the turn queue's view of it.
    void FinishInteraction();
    void AddTurnEndedHandler(TurnEndedHandler* handler) { AddTurnEnded(turnEnded, handler); }
    void RemoveTurnEndedHandler(TurnEndedHandler* handler) { RemoveTurnEnded(turnEnded, handler); }
    bool CanAct() { return IsNotable(); }
    void StartTurn() { Interact(); }

    // Occupants.
    void AddOccupant(Character* character, bool moveTo, bool placeFlag);
    void RemoveOccupant(Character* character);
    void SortOccupants();
    void TakeOver(MapTile* old);

    // Pickups.
    ItemPickup* DropItem(Item* item);
    void AddPickup(ItemPickup* pickup);
    void RemoveItem(Item* item);
    void RemovePickup(ItemPickup* pickup);
    void RemovePickupAt(int32_t index);

private:
    srt::String* ChooseTerm(srt::String* normal, srt::String* halloween);
    Character* MakeOccupant(int32_t kind);
};

// The small tile whose description shows one number.
struct NumberedDescriptionTile : MapTile
{
    KV_CLASS(NumberedDescriptionTile);
    int32_t number;
    void ctor();
    srt::Array<srt::String*>* GetDescriptionArgs_impl();
};

// The kind-7 tiles that join neighbouring maps.
struct GateTile : MapTile
{
    KV_CLASS(GateTile);
    bool activated;
    srt::Object* sceneReference;
    GateTile* partner; // the gate on the neighbouring map's facing edge
    CharacterHandler* stepHandler;
    // The gate's passage: the player leaves this map and steps onto the partner.
    void Interact_impl();
    // Stepping onto a gate is entering it: the passage is the tile's turn,
    // which the controller runs only for a tile that asks for it.
    bool IsNotable_impl() { return true; }
    void OnStepFinished(Character* character);
    void Activate();
    void OnRevealed_impl();
    void Save_impl(srt::BinaryWriter* writer);
    void Load_impl(srt::BinaryReader* reader, int32_t version);
    srt::Object* GetSceneReference() { return sceneReference; }
    GateTile* GetPartner() { return partner; }
    void SetPartner(GateTile* value) { partner = value; }
    bool HasPartner() { return kvapi::Ref<GateTile>(partner) != nullptr; }
};

// One end of a pair of portals on two maps: using it moves the player onto
// the partner at once. The enter flag tells whether it has a partner.
struct PortalTile : MapTile
{
    KV_CLASS(PortalTile);
    PortalTile* partner;
    int32_t marker;
    TileHandler* partnerDestroyedHandler;
    void Awake_impl();
    PortalTile* GetPartner() { return partner; }
    void LinkTo(PortalTile* other);
    void OnPartnerDestroyed(MapTile* destroyed);
    srt::Array<srt::String*>* GetDescriptionArgs_impl();
    void Enter_impl();
    void SaveLinks_impl(srt::BinaryWriter* writer);
    void LoadLinks_impl(srt::BinaryReader* reader, int32_t version);
};

// Enterable places (towns and others).
struct LocationTile : MapTile
{
    KV_CLASS(LocationTile);
    int32_t requiredPower;
    Character* player;
    DialogManager* dialogs;
    LocationSprites* sprites; // the lock state and its look
    Item* rewardItem;
    int32_t GetRequiredPower() { return requiredPower; }
    Item* GetRewardItem() { return rewardItem; }
    void SetRewardItem(Item* value) { rewardItem = value; }
    bool IsUnlocked();
    bool IsLocked_impl() { return !IsUnlocked(); }
    KV_VIRTUAL(bool, IsLocked, (), ());
    void SetUnlocked(bool value);
    void Awake_impl();
    void Setup_impl();
    bool CanBeEnteredBy_impl(Character* visitor);
    void OnRevealed_impl();
    void Save_impl(srt::BinaryWriter* writer);
    void Load_impl(srt::BinaryReader* reader, int32_t version);
};

// The visual theme of a map: the ground sprites the plain cells draw from
// and the kind of the residents of old saves.
struct TownSkin : KavelEngine::MonoBehaviour
{
    KV_CLASS(TownSkin);
    KavelEngine::Sprite* groundSprite;
    srt::Array<KavelEngine::Sprite*>* terrainSprites;
    int32_t residentKind;
    // The map frame: corner pieces in child order, then the four numbered
    // arrays a border record names (side, top, bottom, gate), each sprite
    // in one of them only.
    srt::Array<KavelEngine::Sprite*>* cornerSprites;
    srt::Array<KavelEngine::Sprite*>* sideSprites;
    srt::Array<KavelEngine::Sprite*>* topSprites;
    srt::Array<KavelEngine::Sprite*>* bottomSprites;
    srt::Array<KavelEngine::Sprite*>* gateSprites;
    KavelEngine::GameObject* playerPrefab; // the map's player, made by WorldMap::CreatePlayer
    // The looks of the map's own kinds of location: the skinned location's
    // and the treasure's locked and unlocked pictures, and the backdrop of
    // the panels that show them.
    srt::Array<KavelEngine::Sprite*>* locationLockedSprites;
    srt::Array<KavelEngine::Sprite*>* locationUnlockedSprites;
    srt::Array<KavelEngine::Sprite*>* treasureLockedSprites;
    srt::Array<KavelEngine::Sprite*>* treasureUnlockedSprites;
    KavelEngine::Sprite* panelBackdrop;
    // The map's water: its picture, the scrolling texture of its overlay, an
    // object of its own, and the shore's outer and inner corners (one per
    // corner, between direction k and k + 1).
    KavelEngine::Sprite* waterSprite;
    KavelEngine::Texture* waterTexture;
    srt::Object* waterObject;
    srt::Array<KavelEngine::Sprite*>* outerCornerSprites;
    srt::Array<KavelEngine::Sprite*>* innerCornerSprites;
};

// A character's place among the occupants of the tile it stands on, as save
// records name it; -1 when it stands on no tile or is none of its occupants
// (a dead one waiting for its removal at the year's end).
int32_t OccupantIndexOf(Character* character);
} // namespace kvgame
