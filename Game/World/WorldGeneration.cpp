// The generation of a fresh map: towns and their places, the start area,
// ground, the linked pair, tiles of a kind on free cells and the rival.
#include "Game/World/WorldGeneration.h"

#include "Game/Characters/Character.h"
#include "Game/Characters/Equipment.h"
#include "Game/Core/MainGameController.h"
#include "Game/Quests/Quest.h"
#include "Game/Quests/QuestFactory.h"
#include "Game/Quests/QuestKinds.h"
#include "Game/Tiles/Item.h"
#include "Game/Tiles/MapTile.h"
#include "Game/Tiles/TilePrefabCache.h"
#include "Game/World/TownTile.h"
#include "Game/World/WorldLayout.h"
#include "Game/World/WorldMap.h"
#include "Platform/ScriptRuntime/Metadata.h"
#include "ScriptAPI/Core/NewObject.h"
#include "ScriptAPI/Core/Transform.h"
#include "ScriptAPI/Diagnostics/Debug.h"
#include "ScriptAPI/Math/Random.h"

#include <cstring>
#include <string>

namespace kvgame
{
namespace
{
// Tests through Ref rather than the raw pointer, so the answer follows Ref's own comparison with
// null.
template <class T> bool GenAlive(T* object)
{
    return kvapi::Ref<T>(object) != nullptr;
}

// The capacity only reserves room and the list starts empty. Callers may hand on a count of zero
// or less, which skips Grow.
template <class T> srt::List<T>* GenList(int32_t capacity)
{
    auto* list = kvapi::NewObject<srt::List<T>>();
    list->ctor();
    if (capacity > 0)
        list->Grow(capacity);
    return list;
}


// Stops at the first match, which is enough because Generate_impl enters each cell once, and
// leaving right after RemoveAt means the shifted indices are never read. A cell that is not in the
// list changes nothing.
void RemoveCell(srt::List<GridCoord>* cells, GridCoord cell)
{
    for (int32_t i = 0; i < cells->get_Count(); ++i)
        if (GridCoord c = cells->get_Item(i); c.x == cell.x && c.y == cell.y)
        {
            cells->RemoveAt(i);
            return;
        }
}

// Drops a null quest, so callers can pass on whatever the factory gave them. The map's quest list
// must already exist, as Generate_impl sees to before its first use.
void AddQuest(WorldMap* map, Quest* quest)
{
    if (GenAlive(quest))
        srt::Checked(map->quests)->Add(quest);
}

// The length must match the upper bound of the draw in Generate_impl, which is exclusive:
// RandomDraw(0, 6) yields indices 0 to 5.
constexpr int32_t kSpecialPlaceKinds[] = {15, 3, 34, 32, 11, 51};
// Offsets added to each town's draw. On a 10 by 10 map the draw gives 0 to 3, so corner 1 covers
// cells 1 to 4 and corner 5 covers 5 to 8, which together fill the interior.
constexpr GridCoord kQuarterCorners[] = {{1, 1}, {5, 1}, {5, 5}, {1, 5}};
} // namespace

Quest* GenerationServices::FactoryQuest(int32_t typeCode, WorldMap* map)
{
    return QuestFactory::Create(typeCode, map);
}

Quest* GenerationServices::FactoryKillQuest(Character* target, int32_t level, int32_t bonus)
{
    return QuestFactory::CreateKillQuest(target, level, bonus);
}

// A tile that is not a HomeTile, or null, clears the controller's home tile instead of leaving the
// old one. The class check is what makes the downcast valid.
void GenerationServices::ControllerHomeTile(MapTile* tile)
{
    MainGameController* game = MainGameController::GetInstance();
    if (!GenAlive(game))
        return;
    const bool home = GenAlive(tile) && srt::ClassIsSubclassOf(tile->klass, srt::ClassOf<HomeTile>());
    game->SetHomeTile(home ? static_cast<HomeTile*>(tile) : nullptr);
}

// Goes through a replaceable function pointer; with none set the result is null, which callers
// must accept.
Quest* GenerationServices::MakeQuest(int32_t typeCode, WorldMap* map)
{
    return s_MakeQuest != nullptr ? s_MakeQuest(typeCode, map) : nullptr;
}

Quest* GenerationServices::MakeKillQuest(Character* target, int32_t level, int32_t bonus)
{
    return s_MakeKillQuest != nullptr ? s_MakeKillQuest(target, level, bonus) : nullptr;
}

// Climbs the parent chain, so a map whose class derives from the named one matches too.
bool DesignatedMapTypes::IsOfType(WorldMap* map, const char* className)
{
    if (map == nullptr)
        return false;
    for (const srt::Class* klass = map->klass; klass != nullptr; klass = klass->parent)
        if (klass->name == className)
            return true;
    return false;
}

WorldLayout* WorldMap::GetWorld()
{
    if (!GenAlive(manager) || !srt::ObjectIsInstanceOf(manager, srt::ClassOf<WorldLayout>()))
        return nullptr;
    return static_cast<WorldLayout*>(manager);
}

// A loaded map keeps its tiles and lists untouched. Otherwise the order matters: towns and their
// surroundings claim cells first, ground fills what is still empty, and the linked pair then
// replaces ground.
void WorldMap::Generate_impl()
{
    if (isLoaded)
        return;
    // The small size class takes precedence over the level: a small map at level 1 gets 6, not 7.
    generationValue = 8;
    if (DesignatedMapTypes::IsSmallSizeClass(this))
        generationValue = 6;
    else if (level <= 1)
        generationValue = 7;

    // Lists the empty cells inside the one-cell border, at most 64 on a 10 by 10 map. It is
    // rebuilt on each run, while the location and quest lists are kept if they already exist.
    freeCells = GenList<GridCoord>((width - 2) * (height - 2));
    for (int32_t y = 1; y <= height - 2; ++y)
        for (int32_t x = 1; x <= width - 2; ++x)
            if (GetTile(x, y) == nullptr)
                freeCells->Add(GridCoord{x, y});
    if (locationTiles == nullptr)
        locationTiles = GenList<MapTile*>(townCount);
    if (quests == nullptr)
        quests = GenList<Quest*>(0);

    if (singleStart)
    {
        // Yields 2 to 6, so the start's neighbours lie at 1 or beyond and stay off the low border.
        const int32_t sx = RandomDraw(2, 7);
        const int32_t sy = RandomDraw(2, 7);
        const GridCoord start{sx, sy};
        RemoveCell(freeCells, start);
        for (int32_t d = 1; d <= 4; ++d)
        {
            const GridCoord n = GridCoord::Step(start, d);
            if (IsInBounds(n) && GetTileAt(n) == nullptr)
            {
                CreateTileAt(35, n, true);
                RemoveCell(freeCells, n);
            }
        }
        MapTile* home = CreateTileAt(13, start, true);
        if (GenAlive(home))
        {
            locationTiles->Add(home);
            Quest* quest = GenerationServices::MakeQuest(11, this);
            home->SetQuest(quest);
            AddQuest(this, quest);
            if (GenerationServices::s_RecordStartTile != nullptr)
                GenerationServices::s_RecordStartTile(home);
        }
    }
    else
    {
        // Only four quarters: more towns than corners are not placed.
        const int32_t towns = townCount < 4 ? townCount : 4;
        for (int32_t i = 0; i < towns; ++i)
        {
            const int32_t cx = RandomDraw(0, (width - 2) / 2);
            const int32_t cy = RandomDraw(0, (height - 2) / 2);
            const GridCoord centre{cx + kQuarterCorners[i].x, cy + kQuarterCorners[i].y};
            RemoveCell(freeCells, centre);
            MapTile* town = CreateTileAt(52, centre, true);
            if (GenAlive(town))
                locationTiles->Add(town);
            // Holds only the cells filled for this town, so the special place below replaces one
            // of its own surrounding tiles and never one that stood there before.
            srt::List<GridCoord>* ring = GenList<GridCoord>(4);
            for (int32_t d = 1; d <= 4; ++d)
            {
                const GridCoord n = GridCoord::Step(centre, d);
                if (IsInBounds(n) && GetTileAt(n) == nullptr)
                {
                    CreateTileAt(8, n, true);
                    ring->Add(n);
                    RemoveCell(freeCells, n);
                }
            }
            // A town whose neighbours were all taken gets no special place, and the draw never
            // runs on an empty range.
            if (ring->get_Count() > 0)
            {
                const int32_t kind = kSpecialPlaceKinds[RandomDraw(0, 6)];
                const GridCoord place = ring->get_Item(RandomDraw(0, ring->get_Count()));
                CreateTileAt(kind, place, true);
            }
        }
    }

    // Ground does not take its cells out of freeCells, so "free" from here on means open to
    // replacement, not empty.
    for (int32_t y = 1; y <= height - 2; ++y)
        for (int32_t x = 1; x <= width - 2; ++x)
            if (GetTile(x, y) == nullptr)
                CreateTileAt(0, x, y, true);

    if (hasTilePair)
    {
        srt::List<MapTile*>* first = PlaceTilesOfKind(25, 1);
        srt::List<MapTile*>* second = PlaceTilesOfKind(25, 1);
        // With fewer than two free cells one list comes back short, and neither link nor quest is
        // made.
        if (first->get_Count() == 1 && second->get_Count() == 1)
        {
            MapTile* a = first->get_Item(0);
            MapTile* b = second->get_Item(0);
            a->SetLinkedObject(b);
            b->SetLinkedObject(a);
            Quest* quest = GenerationServices::MakeQuest(6, this);
            a->SetQuest(quest);
            b->SetQuest(quest);
            // Both tiles share one quest, so it is listed once.
            AddQuest(this, quest);
        }
    }
}

srt::List<MapTile*>* WorldMap::PlaceTilesOfKind(int32_t kind, int32_t count)
{
    srt::List<MapTile*>* placed = GenList<MapTile*>(count);
    if (freeCells == nullptr)
        freeCells = GenList<GridCoord>(0);
    srt::List<GridCoord>* held = GenList<GridCoord>(0);
    // Location kinds must not stand beside a tile of kind 7, so such cells are set aside for this
    // call. Walking backwards keeps RemoveAt from skipping cells, and inserting at the front
    // preserves their order.
    if (TilePrefabCache::IsLocation(kind))
        for (int32_t i = freeCells->get_Count() - 1; i >= 0; --i)
        {
            const GridCoord cell = freeCells->get_Item(i);
            bool nextToGate = false;
            for (int32_t d = 1; d <= 4 && !nextToGate; ++d)
            {
                MapTile* n = GetTileAt(GridCoord::Step(cell, d));
                nextToGate = GenAlive(n) && n->kind == 7;
            }
            if (nextToGate)
            {
                held->Insert(0, cell);
                freeCells->RemoveAt(i);
            }
        }
    for (int32_t i = 0; i < count; ++i)
    {
        if (freeCells->get_Count() == 0)
        {
            // A request the map cannot serve places what fits.
            const std::string text = "Only " + std::to_string(i) + " of " + std::to_string(count) +
                                     " tiles of kind " + std::to_string(kind) + " found a free cell";
            KavelEngine::Debug::LogWarning(srt::StringNew(text.c_str()));
            // Leaves the loop rather than the method, because the held cells must still be
            // returned to freeCells.
            break;
        }
        const int32_t index = RandomDraw(0, freeCells->get_Count());
        const GridCoord cell = freeCells->get_Item(index);
        MapTile* tile = CreateTileAt(kind, cell, true);
        if (GenAlive(tile))
            placed->Add(tile);
        // The cell is used up even if no live tile came of it, so the result can be shorter than
        // count.
        freeCells->RemoveAt(index);
    }
    for (int32_t i = 0; i < held->get_Count(); ++i)
        freeCells->Add(held->get_Item(i));
    return placed;
}

srt::List<MapTile*>* WorldMap::PlaceNumberedQuestTiles(int32_t count)
{
    srt::List<MapTile*>* placed = PlaceTilesOfKind(42, count);
    // Numbers follow the position in the list, so a tile without a quest leaves a gap: if the
    // second of three has none, the titles are 1 and 3.
    for (int32_t i = 0; i < placed->get_Count(); ++i)
    {
        Quest* quest = placed->get_Item(i)->GetQuest();
        if (!GenAlive(quest))
            continue;
        quest->SetTitleNumber(i + 1);
        AddQuest(this, quest);
    }
    return placed;
}

srt::List<MapTile*>* WorldMap::PlaceSharedQuestTiles(int32_t count)
{
    srt::List<MapTile*>* placed = PlaceTilesOfKind(17, count);
    Quest* quest = GenerationServices::MakeQuest(5, this);
    for (int32_t i = 0; i < placed->get_Count(); ++i)
        placed->get_Item(i)->SetQuest(quest);
    AddQuest(this, quest);
    return placed;
}

// Does nothing while the map's player is alive and has years left.
void WorldMap::SpawnRival()
{
    if (GenAlive(player) && !player->IsOutOfYears())
        return;
    Character* rival = CreateRivalCharacter();
    if (!GenAlive(rival) || freeCells == nullptr || freeCells->get_Count() == 0)
        return;
    const GridCoord cell = freeCells->get_Item(RandomDraw(0, freeCells->get_Count()));
    // At level 3 an equipped rival gets equipment 94 and one drawn item. At level 1 the count
    // drops to -1 and the loop simply does not run.
    int32_t items = level <= 1 ? 0 : (level == 2 ? 1 : 2);
    if (DesignatedMapTypes::IsRivalEquipped(this))
    {
        rival->ReceiveItem(ItemDatabase::CreateEquipment(94));
        --items;
    }
    for (int32_t i = 0; i < items; ++i)
    {
        int32_t itemLevel = RandomDraw(0, 2);
        // Normally the item level is 0 or 1; one time in fifteen, or always above level 2, it is
        // redrawn as 2 or 3.
        if (RandomDraw(0, 15) == 1 || level > 2)
            itemLevel = RandomDraw(2, 4);
        rival->ReceiveItem(ItemDatabase::PickSpecialEquipmentOfCategory(3, itemLevel, itemLevel));
    }
    AddCharacterAt(rival, cell.x, cell.y, true, true);
}

// Missing neighbours are left out, so an index in the result does not tell the direction. The tile
// itself must not be null.
srt::List<MapTile*>* WorldMap::GetNeighbourTiles(MapTile* tile)
{
    srt::List<MapTile*>* result = GenList<MapTile*>(4);
    const GridCoord cell = srt::Checked(tile)->GetGridPosition();
    for (int32_t d = 1; d <= 4; ++d)
        if (MapTile* n = GetTileAt(GridCoord::Step(cell, d)); GenAlive(n))
            result->Add(n);
    return result;
}
} // namespace kvgame
