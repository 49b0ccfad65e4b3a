#pragma once

#include "Game/World/WorldMap.h"

namespace kvgame
{
// The world-map manager of a normal game: the maps on a small world grid,
// the start map in a corner, the others grown from it, the final map last.
struct WorldLayout : WorldMapManager
{
    KV_CLASS(WorldLayout);
    srt::Array<WorldMap*>* world; // column after column, as a map's tiles
    int32_t worldWidth;
    int32_t worldHeight;
    srt::List<GridCoord>* frontier;
    MapTile* specialTile;
    Quest* quest1;
    Quest* quest2;
    Quest* quest3;
    Quest* quest4;

    // Role of a map by its object name: 0 start, 1 a fixed level-1 map,
    // 2 the final map; -1 for the others.
    static int32_t RoleOf(srt::String* name);

    void ctor();
    void Awake_impl();
    void GenerateMaps_impl();
    bool IsRevealedAtPosition_impl(KavelEngine::Vector3 position);
    MapTile* GetTileAtPosition_impl(float x, float y);
    GridCoord PlaceMap(WorldMap* map);
    void AddFrontier(GridCoord cell);
    void LinkNeighbours();
    bool IsInWorld(GridCoord c) { return c.x >= 0 && c.y >= 0 && c.x < worldWidth && c.y < worldHeight; }
    WorldMap* MapAt(GridCoord c);
    MapTile* GetSpecialTile() { return specialTile; }
    void SetSpecialTile(MapTile* value) { specialTile = value; }
    Quest* GetQuest1() { return quest1; }
    void SetQuest1(Quest* value) { quest1 = value; }
    Quest* GetQuest2() { return quest2; }
    void SetQuest2(Quest* value) { quest2 = value; }
    Quest* GetQuest3() { return quest3; }
    void SetQuest3(Quest* value) { quest3 = value; }
    Quest* GetQuest4() { return quest4; }
    void SetQuest4(Quest* value) { quest4 = value; }
    // The kind of the fourth world quest, which older files lack.
    static constexpr int32_t kFourthQuestType = 14;
    // The world's quests by their roles, in the order they are made.
    Quest* GetRenownQuest() { return quest1; }
    Quest* GetGateQuest() { return quest2; }

    // The portal pair between two maps and the roaming tile. A placement
    // that finds too few maps or no free cell places nothing.
    bool HasPortals();
    srt::Array<KavelEngine::GameObject*>* PlacePortalPair(bool nearPlayer);
    srt::Array<KavelEngine::GameObject*>* RelocatePortals(bool nearPlayer);
    bool HasRoamingTile();
    KavelEngine::GameObject* PlaceRoamingTile();
    KavelEngine::GameObject* RelocateRoamingTile();

    // The save passes: the world grid rebuilt from the saved map positions,
    // then the world quests and the special tile after the map links.
    int32_t Load_impl(srt::BinaryReader* reader, int32_t version);
    void SaveLinks_impl(srt::BinaryWriter* writer);
    void LoadLinks_impl(srt::BinaryReader* reader, int32_t version);
};
} // namespace kvgame
