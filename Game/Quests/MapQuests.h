#pragma once

#include "Game/Quests/Quest.h"

namespace kvgame
{
struct WorldMap;
struct MapTile;
struct MapStartedHandler;
struct TilePlacedCallback;
struct TileHandler;

// A quest that belongs to one map. Kinds that watch their map override the
// setter to move their subscriptions first.
struct MapQuest : Quest
{
    KV_CLASS(MapQuest);
    WorldMap* map;
    void ctor() { Quest::ctor(); }
    WorldMap* GetMap_impl() { return map; }
    void SetMap_impl(WorldMap* value) { map = value; }
    KV_VIRTUAL(WorldMap*, GetMap, (), ());
    KV_VIRTUAL(void, SetMap, (WorldMap * value), (value));
};

// Completed as soon as its map starts.
struct ReachMapQuest : MapQuest
{
    KV_CLASS(ReachMapQuest);
    MapStartedHandler* startedHandler;
    void SetMap_impl(WorldMap* value);
    void OnMapStarted(WorldMap* started);
};

// A quest with nothing of its own.
struct PlainQuest : Quest
{
    KV_CLASS(PlainQuest);
};

// Completed when a tile of its target kind is placed on its map.
struct BuildQuest : MapQuest
{
    KV_CLASS(BuildQuest);
    static constexpr int32_t kSpecialPlaceKind = 31;
    int32_t targetKind;
    TilePlacedCallback* placedHandler;
    void SetMap_impl(WorldMap* value);
    void OnTilePlaced(MapTile* tile);
};

// Completed when every location of its tile kind on its map is unlocked;
// the counts are rebuilt from the locations whenever the quest is bound.
struct UnlockLocationsQuest : MapQuest
{
    KV_CLASS(UnlockLocationsQuest);
    int32_t tileKind;
    srt::List<MapTile*>* tiles;
    int32_t totalCount;
    int32_t unlockedCount;
    TileHandler* unlockedHandler;
    void SetMap_impl(WorldMap* value);
    void Bind(WorldMap* value);
    void Rebind() { Bind(GetMap()); }
    srt::String* GetDescription_impl();
    void Reset_impl();
    void LoadLate_impl(srt::BinaryReader* reader, int32_t version);
    void OnLocationUnlocked(MapTile* tile);
};

// Counts the different maps the player has entered, by the manager's map
// index, and completes at its target.
struct VisitMapsQuest : Quest
{
    KV_CLASS(VisitMapsQuest);
    srt::List<bool>* visited;
    int32_t targetCount;
    int32_t visitedCount;
    int32_t GetTargetCount() { return targetCount; }
    void SetTargetCount(int32_t value);
    srt::String* GetDescription_impl();
    void Reset_impl();
    void OnMapEntered_impl(WorldMap* entered);
    bool CountsProgress();
    KV_VIRTUAL(void, OnMapEntered, (WorldMap * entered), (entered));
    void Save_impl(srt::BinaryWriter* writer);
    void Load_impl(srt::BinaryReader* reader, int32_t version);
};
} // namespace kvgame
