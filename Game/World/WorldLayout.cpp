// The generated world's layout: where each map sits, its level and its
// neighbours, and the position queries across maps.
#include "Game/World/WorldLayout.h"

#include "Game/Core/SceneNames.h"
#include "Game/Items/YearCountdown.h"
#include "Game/Tiles/MapTile.h"
#include "ScriptAPI/Core/NewObject.h"
#include "ScriptAPI/Core/Transform.h"
#include "ScriptAPI/Math/Random.h"

#include <cstring>
#include <string>

namespace kvgame
{
using KavelEngine::Vector3;

namespace
{
srt::List<GridCoord>* LayoutCells()
{
    auto* list = kvapi::NewObject<srt::List<GridCoord>>();
    list->ctor();
    return list;
}

// A linear search is enough, since the frontier holds at most the nine cells of the 3 x 3 world.
bool LayoutContains(srt::List<GridCoord>* cells, GridCoord c)
{
    for (int32_t i = 0; i < cells->get_Count(); ++i)
        if (GridCoord::op_Equality(cells->get_Item(i), c))
            return true;
    return false;
}
} // namespace

// The whole name has to match. A map object with any other name falls to -1, and GenerateMaps_impl
// then treats it as an ordinary map that draws its level at random.
int32_t WorldLayout::RoleOf(srt::String* name)
{
    if (name == nullptr)
        return -1;
    const std::string text = srt::StringToUTF8(name);
    if (text == names::kStartMapName)
        return 0;
    if (text == names::kFixedMapName)
        return 1;
    if (text == names::kFinalMapName)
        return 2;
    return -1;
}

void WorldLayout::ctor()
{
    // Both sizes must be set before Awake_impl and GenerateMaps_impl, which size the grid from
    // them.
    worldWidth = 3;
    worldHeight = 3;
}

void WorldLayout::Awake_impl()
{
    WorldMapManager::Awake_impl();
    world = kvapi::NewArray<WorldMap*>(static_cast<intptr_t>(worldWidth) * worldHeight);
}

// Null stands for an empty cell, a cell outside the world and a grid not yet allocated alike, so
// callers can probe neighbours without a bounds test. With a height of 3, cell (2, 1) is index 2 *
// 3 + 1 = 7.
WorldMap* WorldLayout::MapAt(GridCoord c)
{
    if (!IsInWorld(c) || world == nullptr)
        return nullptr;
    return (*world)[static_cast<intptr_t>(c.x) * worldHeight + c.y];
}

// Once per manager: a second call would move maps already generated.
void WorldLayout::GenerateMaps_impl()
{
    if (generated)
        return;
    world = kvapi::NewArray<WorldMap*>(static_cast<intptr_t>(worldWidth) * worldHeight);
    // A pool drawn without replacement: three ordinary maps share out 2, 2 and 3 in random order,
    // where independent draws could make all three level 3.
    srt::List<int32_t>* levels = kvapi::NewObject<srt::List<int32_t>>();
    levels->ctor();
    for (int32_t level : {2, 2, 3})
        levels->Add(level);
    // Both lists receive the same maps, without the start and the final one. The growth loop
    // empties placeList, while others stays whole for PlaceSpecialTiles.
    srt::List<WorldMap*>* placeList = kvapi::NewObject<srt::List<WorldMap*>>();
    placeList->ctor();
    srt::List<WorldMap*>* others = kvapi::NewObject<srt::List<WorldMap*>>();
    others->ctor();
    WorldMap* start = nullptr;
    WorldMap* final = nullptr;
    for (intptr_t i = 0; maps != nullptr && i < maps->Length(); ++i)
    {
        WorldMap* map = srt::Checked((*maps)[i]);
        // The start map and the fixed map keep this level.
        int32_t level = 1;
        switch (RoleOf(map->get_gameObject()->get_name()))
        {
        case 0:
            start = map;
            break;
        case 1:
            placeList->Add(map);
            others->Add(map);
            break;
        case 2:
            final = map;
            level = 4;
            break;
        default:
        {
            // The content checks allow at most three such maps.
            const int32_t pick = KavelEngine::Random::Range(0, srt::Checked(levels)->get_Count());
            level = levels->get_Item(pick);
            levels->RemoveAt(pick);
            placeList->Add(map);
            others->Add(map);
            break;
        }
        }
        map->SetLevel(level);
    }
    const GridCoord corners[] = {
        {0, 0}, {worldWidth - 1, 0}, {worldWidth - 1, worldHeight - 1}, {0, worldHeight - 1}};
    frontier = LayoutCells();
    // With one corner as the whole frontier, the random pick inside PlaceMap can only put the
    // start map there.
    frontier->Add(corners[KavelEngine::Random::Range(0, 4)]);
    // Without a start map PlaceMap answers (-1, -1), which AddFrontier ignores; the corner then
    // stays on the frontier for the next map.
    AddFrontier(PlaceMap(start));
    srt::List<GridCoord>* placed = LayoutCells();
    // The world grows in waves. From corner (0, 0) the frontier is (1, 0) and (0, 1); the first
    // wave fills both, and only then do (2, 0), (1, 1) and (0, 2) open. With four maps in the list
    // the second wave fills two of these, so the final map, placed after the loop, never touches
    // the start map.
    while (placeList->get_Count() > 0 && frontier->get_Count() > 0)
    {
        placed->Clear();
        while (frontier->get_Count() > 0 && placeList->get_Count() > 0)
        {
            const int32_t pick = KavelEngine::Random::Range(0, placeList->get_Count());
            WorldMap* map = placeList->get_Item(pick);
            placeList->RemoveAt(pick);
            placed->Add(PlaceMap(map));
        }
        // Neighbours are added after the wave, not during it, or a map could land further out
        // while a nearer cell is still free.
        for (int32_t i = 0; i < placed->get_Count(); ++i)
            AddFrontier(placed->get_Item(i));
    }
    (void)PlaceMap(final);
    // Linking copies the finished grid, so it waits for the final map. The borders come after it
    // because their gates lead to neighbours.
    LinkNeighbours();
    CreateQuests();
    for (intptr_t i = 0; maps != nullptr && i < maps->Length(); ++i)
        if (MapBorder* border = (*maps)[i]->GetBorder(); kvapi::Ref<MapBorder>(border) != nullptr)
            (void)border->Decorate();
    WorldMapManager::GenerateMaps_impl();
    PlaceSpecialTiles(others);
}

// Two of the other maps get one special tile each: the countdown tile, whose
// first pickup lies there at once, and the second kind.
void WorldLayout::PlaceSpecialTiles(srt::List<WorldMap*>* others)
{
    // Each chosen map leaves the list, so the two kinds never share a map. With a single map in
    // the list only the countdown tile is tried.
    for (int32_t kind : {kCountdownTileKind, kSecondSpecialTileKind})
    {
        if (others->get_Count() == 0)
            return;
        const int32_t pick = KavelEngine::Random::Range(0, others->get_Count());
        WorldMap* map = others->get_Item(pick);
        others->RemoveAt(pick);
        srt::List<MapTile*>* placed = map->PlaceTilesOfKind(kind, 1);
        if (kind != kCountdownTileKind || placed->get_Count() == 0)
            continue;
        MapTile* tile = placed->get_Item(0);
        // The kind is tested again before paying, so a cell that holds some other tile pays
        // nothing.
        if (kvapi::Ref<MapTile>(tile) == nullptr || tile->kind != kind)
            continue;
        if (kvapi::Ref<YearCountdown> countdown = tile->GetComponent<YearCountdown>())
            countdown->Pay();
    }
}

// Moves the map to a random frontier cell, records it in the grid and takes the cell off the
// frontier. The caller passes the returned cell to AddFrontier, which relies on the grid entry to
// see the cell as taken.
GridCoord WorldLayout::PlaceMap(WorldMap* map)
{
    if (kvapi::Ref<WorldMap>(map) == nullptr || frontier == nullptr || frontier->get_Count() == 0)
        return GridCoord{-1, -1};
    const int32_t pick = KavelEngine::Random::Range(0, frontier->get_Count());
    const GridCoord cell = frontier->get_Item(pick);
    map->get_transform()->set_position(CellToPosition(cell));
    (*srt::Checked(world))[static_cast<intptr_t>(cell.x) * worldHeight + cell.y] = map;
    frontier->RemoveAt(pick);
    return cell;
}

void WorldLayout::AddFrontier(GridCoord cell)
{
    if (!IsInWorld(cell))
        return;
    for (int32_t d = 1; d <= 4; ++d)
    {
        const GridCoord next = GridCoord::Step(cell, d);
        // The duplicate test matters: (1, 1) borders both (1, 0) and (0, 1), and listed twice it
        // could be given to two maps, the second replacing the first in the grid.
        if (IsInWorld(next) && MapAt(next) == nullptr && !LayoutContains(frontier, next))
            frontier->Add(next);
    }
}

void WorldLayout::LinkNeighbours()
{
    for (int32_t y = 0; y < worldHeight; ++y)
        for (int32_t x = 0; x < worldWidth; ++x)
        {
            WorldMap* map = MapAt(GridCoord{x, y});
            if (map == nullptr)
                continue;
            if (map->neighbours == nullptr)
                map->neighbours = kvapi::NewArray<WorldMap*>(4);
            // Direction d goes to slot d - 1. A slot is null at the world's edge or beside an
            // empty cell, and a repeated call overwrites all four.
            for (int32_t d = 1; d <= 4; ++d)
                (*map->neighbours)[d - 1] = MapAt(GridCoord::Step(GridCoord{x, y}, d));
        }
}

// A position outside the world, over an empty cell or on a map without fog counts as not revealed.
bool WorldLayout::IsRevealedAtPosition_impl(Vector3 position)
{
    WorldMap* map = MapAt(PositionToCell(position));
    return map != nullptr && kvapi::Ref<FogOfWar>(map->GetFog()) != nullptr && map->GetFog()->IsRevealedAt(position);
}

// The world cell picks the map, which then converts the same position to its own grid. Between
// maps the result is null, as it is over an empty tile cell.
MapTile* WorldLayout::GetTileAtPosition_impl(float x, float y)
{
    const Vector3 at{x, y, 0.0f};
    WorldMap* map = MapAt(PositionToCell(at));
    return map != nullptr ? map->GetTileAtWorldPosition(at) : nullptr;
}
} // namespace kvgame
