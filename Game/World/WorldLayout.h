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
    // The four world quests, started, not updated and listed without a map;
    // the two checklists of maps count every map of the world.
    void CreateQuests();
    void PlaceSpecialTiles(srt::List<WorldMap*>* others);
    // A world quest of the code, started, not updated and listed with the
    // quest manager; a checklist of maps first gets `mapCount` entries (none
    // when negative). Null when its asset is missing.
    static Quest* CreateWorldQuest(int32_t type, int32_t mapCount);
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
    // The world quests' codes: the fourth (made first, and the one older
    // files lack) is the renown quest, the first the gate quest, the second
    // the checklist of maps the gates tick, the third the bosses' checklist.
    static constexpr int32_t kFourthQuestType = 18;
    static constexpr int32_t kFirstQuestType = 8;
    static constexpr int32_t kSecondQuestType = 17;
    static constexpr int32_t kThirdQuestType = 14;
    // The special tiles a new world puts on two of its other maps.
    static constexpr int32_t kCountdownTileKind = 18;
    static constexpr int32_t kSecondSpecialTileKind = 2;
    Quest* GetRenownQuest() { return quest4; }
    Quest* GetGateQuest() { return quest1; }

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
