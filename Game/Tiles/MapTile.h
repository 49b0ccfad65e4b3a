#pragma once

#include "ScriptAPI/Core/MonoBehaviour.h"
#include "ScriptAPI/Rendering/Renderer.h"

#include <cstdint>

namespace kvgame
{
struct WorldMap;

// The base of every tile kind. Scaffolding: the fields and calls the map grid
// needs; the issue "Map tiles and what lies on them" completes it.
struct MapTile : KavelEngine::MonoBehaviour
{
    KV_CLASS(MapTile);
    int32_t kind;
    WorldMap* worldMap;

    // Completed by the map tiles issue; until then no tile draws a sprite.
    KavelEngine::Object* GetSpriteRenderer() { return nullptr; }
    void SetSortingOrder(int32_t) {} // completed by the map tiles issue
    void TakeOver(MapTile*) {}       // completed by the map tiles issue
    void SetWorldMap(WorldMap* map) { worldMap = map; }
    void Setup_impl() {} // completed by the map tiles issue
    KV_VIRTUAL(void, Setup, (), ());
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
