#pragma once

#include "Platform/ScriptRuntime/List.h"
#include "ScriptAPI/Core/MonoBehaviour.h"
#include "ScriptAPI/Rendering/Renderer.h"

#include <cstdint>

namespace kvgame
{
struct WorldMap;
struct Character;
struct Item;
struct GridCoord;

// The base of every tile kind. Scaffolding: the fields and calls the map grid
// needs; the issue "Map tiles and what lies on them" completes it.
struct MapTile : KavelEngine::MonoBehaviour
{
    KV_CLASS(MapTile);
    int32_t kind;
    WorldMap* worldMap;
    srt::List<Character*>* occupants;

    // Completed by the map tiles issue; until then no tile draws a sprite.
    KavelEngine::Object* GetSpriteRenderer() { return nullptr; }
    void SetSortingOrder(int32_t) {} // completed by the map tiles issue
    void TakeOver(MapTile*) {}       // completed by the map tiles issue
    void SetWorldMap(WorldMap* map) { worldMap = map; }
    void Setup_impl() {} // completed by the map tiles issue
    KV_VIRTUAL(void, Setup, (), ());

    WorldMap* GetWorldMap() { return worldMap; }
    GridCoord GetGridPosition();
    // The characters standing here, made on first use.
    srt::List<Character*>* GetOccupants();
    // Adds the character (once), sets its tile and, with moveNow, puts it on
    // the tile and points its mover here. Showing it and registering it with
    // the map are completed by the map tiles issue.
    void AddOccupant(Character* character, bool moveNow, bool sort);
    void RemoveOccupant(Character* character);
    // Kind 6 admits no one, kind 7 only player characters.
    bool CanEnter_impl(Character* character);
    KV_VIRTUAL(bool, CanEnter, (Character * character), (character));
    // A pickup of the item on the tile: completed by the map tiles issue.
    void DropItem_impl(Item*) {}
    KV_VIRTUAL(void, DropItem, (Item * item), (item));
    // Completed by the map tiles issue.
    void PlayAnimation(srt::String*, bool, float) {}
};

// The kind-7 tiles that join neighbouring maps. Scaffolding; the portal and
// gate issue completes it.
struct GateTile : MapTile
{
    KV_CLASS(GateTile);
};

// Enterable places (towns and others). Scaffolding; completed by the map
// tiles issue.
struct LocationTile : MapTile
{
    KV_CLASS(LocationTile);
};

// The dwelling that strikes when its years run out. Scaffolding; the issue
// on tiles that change with the years completes it.
struct CountdownDwellingTile : MapTile
{
    KV_CLASS(CountdownDwellingTile);
    int32_t turnsUntilStrike;
};

// The tile prefabs by kind. Scaffolding; the map tiles issue completes it.
struct TilePrefabCache : srt::Object
{
    KV_CLASS(TilePrefabCache);
    static MapTile* CreateTile(int32_t) { return nullptr; } // completed by the map tiles issue
};

// The visual theme of a map. Scaffolding; completed by the map tiles issue.
struct TownSkin : KavelEngine::MonoBehaviour
{
    KV_CLASS(TownSkin);
    KavelEngine::Sprite* groundSprite;
};
} // namespace kvgame
