// The map types' recipes. Each runs after the base pass and only on a fresh
// map: a map restored from a save keeps what it had.
#include "Game/World/MapTypes.h"

#include "Game/Characters/Character.h"
#include "Game/Quests/Quest.h"
#include "Game/Tiles/MapTile.h"
#include "Game/World/TownTile.h"
#include "Game/World/WorldGeneration.h"
#include "ScriptAPI/Core/NewObject.h"
#include "ScriptAPI/Math/Random.h"

#include <initializer_list>
#include <utility>

namespace kvgame
{
namespace
{
template <class T> bool RecipeAlive(T* object)
{
    return kvapi::Ref<T>(object) != nullptr;
}

void AddMapQuest(WorldMap* map, Quest* quest)
{
    if (RecipeAlive(quest))
        srt::Checked(map->quests)->Add(quest);
}

void PlaceKinds(WorldMap* map, std::initializer_list<std::pair<int32_t, int32_t>> kinds)
{
    for (const auto& [kind, count] : kinds)
        (void)map->PlaceTilesOfKind(kind, count);
}
} // namespace

void OuterMap::Generate_impl()
{
    WorldMap::Generate_impl();
    if (isLoaded)
        return;
    AddMapQuest(this, GenerationServices::MakeQuest(10, this));
    (void)PlaceNumberedQuestTiles(2);
    PlaceKinds(this, {{57, 2}, {29, 2}, {20, 2}, {56, 8}});
    (void)PlaceSharedQuestTiles(6);
    PlaceKinds(this, {{28, 1}, {45, 2}, {21, 1}});
    if (locationTiles != nullptr && locationTiles->get_Count() > 0)
    {
        MapTile* drawn = locationTiles->get_Item(KavelEngine::Random::RandomRangeInt(0, locationTiles->get_Count()));
        if (RecipeAlive(drawn) && srt::ObjectIsInstanceOf(drawn, srt::ClassOf<TownTile>()))
            static_cast<TownTile*>(drawn)->SetSpecial(true);
    }
    srt::List<MapTile*>* renown = PlaceTilesOfKind(23, 1);
    if (renown->get_Count() == 1)
        AddMapQuest(this, renown->get_Item(0)->GetQuest());
    AddMapQuest(this, GenerationServices::MakeQuest(2, this));
    SpawnRival();
    AddMapQuest(this, GenerationServices::MakeKillQuest(GetRival(), level, 500));
}

void RivalHuntMap::Generate_impl()
{
    WorldMap::Generate_impl();
    if (isLoaded)
        return;
    AddMapQuest(this, GenerationServices::MakeQuest(10, this));
    srt::List<MapTile*>* field = PlaceTilesOfKind(56, 28);
    srt::List<MapTile*>* places = PlaceTilesOfKind(33, 2);
    for (int32_t i = 0; i < places->get_Count(); ++i)
    {
        MapTile* place = places->get_Item(i);
        place->SetQuest(GenerationServices::MakeQuest(12, this));
        AddMapQuest(this, place->GetQuest());
    }
    PlaceKinds(this, {{28, 2}, {53, 1}, {12, 1}});
    (void)PlaceNumberedQuestTiles(2);
    SpawnRival();
    Character* rival = GetRival();
    if (field->get_Count() > 0 && RecipeAlive(rival))
    {
        // Standing on the new tile takes the rival off the cell SpawnRival chose.
        MapTile* spot = field->get_Item(KavelEngine::Random::RandomRangeInt(0, field->get_Count()));
        spot->AddOccupant(rival, true, true);
    }
    AddMapQuest(this, GenerationServices::MakeKillQuest(rival, level, 750));
    SpawnCharacters(1);
}

void WorldMapB::Generate_impl()
{
    WorldMap::Generate_impl();
    if (isLoaded)
        return;
    AddMapQuest(this, GenerationServices::MakeQuest(10, this));
    (void)PlaceSharedQuestTiles(6);
    (void)PlaceNumberedQuestTiles(2);
    PlaceKinds(this, {{43, 2}, {21, 2}, {45, 2}, {56, 6}, {16, 4}});
    srt::List<MapTile*>* lone = PlaceTilesOfKind(49, 1);
    if (lone->get_Count() == 1)
    {
        Quest* quest = GenerationServices::MakeQuest(16, this);
        lone->get_Item(0)->SetQuest(quest);
        AddMapQuest(this, quest);
    }
    (void)PlaceTilesOfKind(46, 1);
    AddMapQuest(this, GenerationServices::MakeQuest(4, this));
    (void)PlaceTilesOfKind(28, 1);
}
} // namespace kvgame
