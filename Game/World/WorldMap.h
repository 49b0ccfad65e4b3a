#pragma once

#include "Game/World/GridCoord.h"
#include "Platform/ScriptRuntime/IO.h"
#include "Platform/ScriptRuntime/List.h"
#include "ScriptAPI/Core/MonoBehaviour.h"
#include "ScriptAPI/Math/Vector3.h" // brings Vector2 as well
#include "ScriptAPI/Particles/ParticleSystem.h"

#include <cstdint>

namespace KavelEngine
{
struct AudioClip;
struct Texture;
struct Sprite;
struct Transform;
struct GameObject;
}

namespace kvgame
{
struct MapTile;
struct LocationTile;
struct TownSkin;
struct Character;
struct Quest;
struct CharacterHandler;
struct MapBorder;
struct FogOfWar;
struct WorldMapManager;
struct WorldLayout;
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
    srt::List<MapTile*>* locationTiles; // the towns and the start location
    srt::List<Character*>* characters;
    TownSkin* townSkin;
    MapBorder* border;
    srt::Array<WorldMap*>* neighbours;
    FogOfWar* fog;
    int32_t level;
    int32_t generationValue;
    int32_t monsterCount;
    int32_t spawnLimit; // lairs spawn only while the count is below it
    srt::List<Quest*>* quests;
    Character* player;
    srt::List<MapTile*>* portalTiles;
    WorldMapManager* manager;
    // The map's own handlers on its characters' died and step-finished events.
    CharacterHandler* diedHandler;
    CharacterHandler* stepFinishedHandler;
    // The piece that plays while the player is on this map (scene data).
    KavelEngine::AudioClip* musicClip;

    // Makes the fixed character SpawnCharacters places; the appearance
    // library fills it in. Null: nothing is spawned.
    using FixedCharacterMaker = Character* (*)();
    static FixedCharacterMaker s_FixedCharacterMaker; // the appearance library's villager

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
    KavelEngine::AudioClip* GetMusicClip() { return musicClip; }
    bool IsStarted() { return started; }
    void SetStarted(bool value);
    void AddStartedHandler(MapStartedHandler* handler);
    void RemoveStartedHandler(MapStartedHandler* handler);
    // The map's contents for a new game; the generator completes it.
    void Generate_impl();
    KV_VIRTUAL(void, Generate, (), ());
    void RevealTile_impl(GridCoord cell);
    void RevealLocations_impl(bool force);
    KV_VIRTUAL(void, RevealTile, (GridCoord cell), (cell));
    KV_VIRTUAL(void, RevealLocations, (bool force), (force));

    // Population and world turns.
    void AddCharacter(Character* character, bool initialize);
    void AddCharacterAt(Character* character, int32_t x, int32_t y, bool moveToTile, bool initialize);
    void RemoveCharacter(Character* character);
    void OnCharacterDied(Character* character);
    void SpawnCharacters(int32_t count);
    // The town skin's player, of type 11; the caller places it. Null
    // without a skin or prefab.
    Character* CreatePlayer();
    void StartTurns();
    void OnCharacterStepFinished(Character* character);
    void PlanMoves();
    void RunTileTurns();
    // Every tile takes its look from the map's skin, once the whole map
    // exists (a water tile's shore reads its neighbours).
    void RandomizeTileSprites();
    void RevealAround(GridCoord cell);
    void RevealAll();
    void HideAll();
    // The start of play on the map; the tutorial map adds its chapter.
    void Begin_impl();
    KV_VIRTUAL(void, Begin, (), ());
    srt::List<Character*>* GetCharacters() { return characters; }
    int32_t GetMonsterCount() { return monsterCount; }
    srt::List<MapTile*>* GetLocationTiles() { return locationTiles; }
    // Whether a tile belongs in the location list: a location, or a town
    // (the player's home among them).
    static bool IsLocationEntry(MapTile* tile);
    srt::List<MapTile*>* GetTowns() { return locationTiles; }
    bool IsLoaded() { return isLoaded; }
    int32_t GetSizeClass() { return generationValue; }
    // The map's rival: the town skin's player that roams the map.
    Character* GetRival() { return player; }
    Character* CreateRivalCharacter() { return CreatePlayer(); }
    FogOfWar* GetFogOfWar() { return fog; }
    // The world the map belongs to: the manager above it when that is the
    // game world, else none.
    WorldLayout* GetWorld();

    // Generation of a fresh map.
    srt::List<MapTile*>* PlaceTilesOfKind(int32_t kind, int32_t count);
    srt::List<MapTile*>* PlaceNumberedQuestTiles(int32_t count);
    srt::List<MapTile*>* PlaceSharedQuestTiles(int32_t count);
    void SpawnRival();
    srt::List<MapTile*>* GetNeighbourTiles(MapTile* tile);
    MapTile* PlaceTileOfKind(int32_t kind, int32_t x, int32_t y, bool notify) { return CreateTileAt(kind, x, y, notify); }
    MapTile* PlaceTileOfKindAt(int32_t kind, GridCoord cell, bool notify) { return CreateTileAt(kind, cell, notify); }
    srt::List<Quest*>* GetQuests() { return quests; }
    FogOfWar* GetFog() { return fog; }
    int32_t GetLevel() { return level; }
    int32_t GetSpawnCount() { return monsterCount; }
    int32_t GetSpawnLimit() { return spawnLimit; }
    void SetLevel(int32_t value) { level = value; }
    srt::Array<WorldMap*>* GetNeighbours() { return neighbours; }
    MapBorder* GetBorder() { return border; }

    // The save passes: the placement and one record per cell first, then
    // what may name tiles of any map (contents, the player, the quests).
    void SaveLayout(srt::BinaryWriter* writer);
    void LoadLayout(srt::BinaryReader* reader, int32_t version);
    void SaveContents(srt::BinaryWriter* writer);
    void LoadContents_impl(srt::BinaryReader* reader, int32_t version);
    KV_VIRTUAL(void, LoadContents, (srt::BinaryReader * reader, int32_t version), (reader, version));
    // Links this map's gate on the edge toward `direction` with the
    // neighbour's gate on the facing edge.
    void RelinkGates(int32_t direction);
};

// The map's frame: four sides of sprite pieces (index = direction - 1),
// corner pieces, the gate pair toward each right and lower neighbour, and
// border tiles on the rest of the outer ring.
struct MapBorder : KavelEngine::MonoBehaviour
{
    KV_CLASS(MapBorder);
    WorldMap* map;
    srt::Array<srt::Array<KavelEngine::Sprite*>*>* spriteArrays;
    srt::Array<KavelEngine::Transform*>* sides;
    void Awake();
    srt::Array<KavelEngine::Transform*>* GetSides() { return sides; }
    void SetSides(srt::Array<KavelEngine::Transform*>* value) { sides = value; }
    WorldMap* Decorate();
    static void RandomizeSprites(KavelEngine::Transform* side, srt::Array<KavelEngine::Sprite*>* sprites);
    void CreateGate(int32_t direction);
    // Two bytes per piece, side after side: the array number and the index.
    void Save(srt::BinaryWriter* writer);
    void Load(srt::BinaryReader* reader, int32_t version);

private:
    void GatherSpriteArrays();
};
// One fog cell over a tile: its main cover (piece 0) and its four edge
// pieces, one per direction 1-4. Revealed exactly when the cover is off.
struct FogCell : KavelEngine::MonoBehaviour
{
    KV_CLASS(FogCell);
    srt::Array<KavelEngine::GameObject*>* pieces;
    void Awake();
    bool IsRevealed();
    void SetPieceActive(int32_t index, bool active);
};
// The fog over one map: a cell per tile, with soft edges between cleared
// and fogged cells.
struct FogOfWar : KavelEngine::MonoBehaviour
{
    KV_CLASS(FogOfWar);
    WorldMap* worldMap;
    srt::Array<FogCell*>* cells; // column after column, as the map's tiles
    KavelEngine::Object* cellPrefab;
    void Awake();
    FogCell* CellAt(GridCoord c);
    void SetRevealed(GridCoord c, bool revealed);
    bool IsRevealed(GridCoord c);
    bool IsRevealedAt(KavelEngine::Vector3 position);
};
// The cloud above the maps: each frame its particles fade out over revealed
// ground and back in over fog.
struct FogParticleFader : KavelEngine::MonoBehaviour
{
    KV_CLASS(FogParticleFader);
    KavelEngine::ParticleSystem* particleSystem;
    srt::Array<KavelEngine::ParticleSystem::Particle>* buffer;
    KavelEngine::Color32 workColour;
    uint8_t workAlpha;
    uint8_t fadeOutStep;
    WorldMapManager* mapManager;
    void ctor();
    void Awake();
    void Update();
    void EnsureBuffer();
};
// The set of maps of a game on a grid of world cells 11 units apart: their
// world turns, reveals, the layout's position queries and the save passes.
struct WorldMapManager : KavelEngine::MonoBehaviour
{
    KV_CLASS(WorldMapManager);
    static constexpr float kCellSize = 11.0f;
    bool generated;
    KavelEngine::Texture* holidayTexture;
    int32_t mapsPending;
    TurnsFinishedCallback* TurnsFinished;
    srt::Array<WorldMap*>* maps;
    TurnsFinishedCallback* mapTurnsHandler;

    void AddTurnsFinishedHandler(TurnsFinishedCallback* handler);
    void RemoveTurnsFinishedHandler(TurnsFinishedCallback* handler);
    srt::Array<WorldMap*>* GetMaps() { return maps; }
    void SetMaps(srt::Array<WorldMap*>* value) { maps = value; }

    // The overridable slots, in order.
    void Awake_impl();
    void GenerateMaps_impl();
    bool IsRevealedAtPosition_impl(KavelEngine::Vector3) { return false; }
    MapTile* GetTileAtPosition_impl(float, float) { return nullptr; }
    KV_VIRTUAL(void, Awake, (), ());
    KV_VIRTUAL(void, GenerateMaps, (), ());
    KV_VIRTUAL(bool, IsRevealedAtPosition, (KavelEngine::Vector3 position), (position));
    // The tile at a 2D world position across the maps; each layout answers its own way.
    KV_VIRTUAL(MapTile*, GetTileAtPosition, (float x, float y), (x, y));

    int32_t GetMapIndex(WorldMap* map);
    void StartTurns();
    void OnMapTurnsFinished();
    void PlanMoves();
    void RunTileTurns();
    void HideAll();
    GridCoord PositionToCell(KavelEngine::Vector3 position);
    KavelEngine::Vector3 CellToPosition(GridCoord cell);

    // The save passes over every map, in array order; the first load pass
    // answers the number of maps read.
    void Save_impl(srt::BinaryWriter* writer);
    int32_t Load_impl(srt::BinaryReader* reader, int32_t version);
    void SaveLinks_impl(srt::BinaryWriter* writer);
    void LoadLinks_impl(srt::BinaryReader* reader, int32_t version);
    KV_VIRTUAL(void, Save, (srt::BinaryWriter * writer), (writer));
    KV_VIRTUAL(int32_t, Load, (srt::BinaryReader * reader, int32_t version), (reader, version));
    KV_VIRTUAL(void, SaveLinks, (srt::BinaryWriter * writer), (writer));
    KV_VIRTUAL(void, LoadLinks, (srt::BinaryReader * reader, int32_t version), (reader, version));
};
} // namespace kvgame
