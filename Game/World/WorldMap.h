#pragma once

#include "Game/World/GridCoord.h"
#include "Platform/ScriptRuntime/IO.h"
#include "Platform/ScriptRuntime/List.h"
#include "ScriptAPI/Core/MonoBehaviour.h"
#include "ScriptAPI/Math/Vector3.h" // brings Vector2 as well

#include <cstdint>

namespace kvgame
{
struct MapTile;
struct LocationTile;
struct TownSkin;
struct Character;
struct Quest;
struct MapBorder;
struct FogOfWar;
struct WorldMapManager;
struct WorldMap;

// Callbacks of the map: turns finished, a tile placed, the map started.
struct TurnsFinishedCallback : srt::MulticastDelegate
{
    KV_CLASS(TurnsFinishedCallback);
    void Invoke();
};
struct TilePlacedCallback : srt::MulticastDelegate
{
    KV_CLASS(TilePlacedCallback);
    void Invoke(MapTile* tile);
};
struct MapStartedHandler : srt::MulticastDelegate
{
    KV_CLASS(MapStartedHandler);
    void Invoke(WorldMap* map);
};

// One map: a width x height grid of tiles, one world unit per cell, the map
// object at the centre of cell (width / 2, height / 2). The cells are one
// array, column after column (index x * height + y).
struct WorldMap : KavelEngine::MonoBehaviour
{
    KV_CLASS(WorldMap);
    srt::Array<MapTile*>* tiles;
    bool isLoaded;
    KavelEngine::Object* groundPrefab;
    int32_t townCount;
    bool hasTilePair;
    int32_t width;
    int32_t height;
    srt::List<GridCoord>* freeCells;
    bool singleStart;
    TurnsFinishedCallback* onTurnsFinished;
    TilePlacedCallback* onTilePlaced;
    int32_t pendingTurns;
    bool started;
    MapStartedHandler* Started;
    srt::List<LocationTile*>* locationTiles;
    srt::List<Character*>* characters;
    TownSkin* townSkin;
    MapBorder* border;
    srt::Array<WorldMap*>* neighbours;
    FogOfWar* fog;
    int32_t level;
    int32_t generationValue;
    int32_t monsterCount;
    srt::List<Quest*>* quests;
    Character* player;
    srt::List<MapTile*>* portalTiles;
    WorldMapManager* manager;

    void ctor();
    void Awake();
    void LayGround();

    MapTile* GetTile(int32_t x, int32_t y);
    MapTile* GetTileAt(GridCoord c) { return GetTile(c.x, c.y); }
    bool IsInBounds(GridCoord c) { return IsInBounds(c.x, c.y); }
    bool IsInBounds(int32_t x, int32_t y) { return x >= 0 && y >= 0 && y < height && x < width; }
    GridCoord WorldToGrid(KavelEngine::Vector3 position);
    KavelEngine::Vector3 GridToWorld(int32_t x, int32_t y);
    KavelEngine::Vector3 GridToWorld(GridCoord c) { return GridToWorld(c.x, c.y); }
    MapTile* GetTileAtWorldPosition(KavelEngine::Vector3 position) { return GetTileAt(WorldToGrid(position)); }
    srt::List<MapTile*>* GetTilesOfKind(int32_t kind);
    void PlaceTile(MapTile* tile, int32_t x, int32_t y, bool runSetup);
    void PlaceTile(MapTile* tile, GridCoord c, bool runSetup) { PlaceTile(tile, c.x, c.y, runSetup); }
    // The kind's new tile placed in the cell; a kind that makes no tile
    // leaves the cell as it was. The tile now in the cell.
    MapTile* CreateTileAt(int32_t kind, int32_t x, int32_t y, bool runSetup);
    MapTile* CreateTileAt(int32_t kind, GridCoord c, bool runSetup) { return CreateTileAt(kind, c.x, c.y, runSetup); }
    KavelEngine::Vector2 GetCenterPoint();
    bool IsStarted() { return started; }
    void SetStarted(bool value);
    void AddStartedHandler(MapStartedHandler* handler);
    void RemoveStartedHandler(MapStartedHandler* handler);
    // Completed by the world population issue.
    void RevealTile_impl(GridCoord) {}
    void RevealLocations_impl(bool) {}
    KV_VIRTUAL(void, RevealTile, (GridCoord cell), (cell));
    KV_VIRTUAL(void, RevealLocations, (bool force), (force));
};

// Scaffolding for the map's parts; each is completed by the issue named.
// The border and gates: "the map border and gates" issue.
struct MapBorder : KavelEngine::MonoBehaviour
{
    KV_CLASS(MapBorder);
};
// The fog of war: completed by the fog-of-war issue.
struct FogOfWar : KavelEngine::MonoBehaviour
{
    KV_CLASS(FogOfWar);
};
// The set of maps of a game: completed by the world-map manager issue,
// its save passes by the saves issue.
struct WorldMapManager : KavelEngine::MonoBehaviour
{
    KV_CLASS(WorldMapManager);
    TurnsFinishedCallback* TurnsFinished;
    void AddTurnsFinishedHandler(TurnsFinishedCallback* handler);
    void RemoveTurnsFinishedHandler(TurnsFinishedCallback* handler);
    void PlanMoves() {}                                     // completed by the world-map manager issue
    // The tile at a 2D world position across the maps; each layout answers its own way.
    MapTile* GetTileAtPosition_impl(float, float) { return nullptr; }
    KV_VIRTUAL(MapTile*, GetTileAtPosition, (float x, float y), (x, y));
    void StartTurns();                                      // completed by the world-map manager issue
    void HideAll() {}                                       // completed by the world-map manager issue
    void RunTileTurns() {}                                  // completed by the world-map manager issue
    void Save(srt::BinaryWriter*) {}                        // completed by the saves issue
    void SaveLinks(srt::BinaryWriter*) {}                   // completed by the saves issue
    int32_t Load(srt::BinaryReader*, int32_t) { return 0; } // completed by the saves issue
    void LoadLinks(srt::BinaryReader*, int32_t) {}          // completed by the saves issue
};
} // namespace kvgame
