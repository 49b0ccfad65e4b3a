// The world's placements across maps: the portal pair and the roaming tile.
#include "Game/Characters/Character.h"
#include "Game/Core/MainGameController.h"
#include "Game/Tiles/MapTile.h"
#include "Game/World/WorldGeneration.h"
#include "Game/World/WorldLayout.h"
#include "Platform/ScriptRuntime/Text.h"
#include "ScriptAPI/Core/GameObject.h"
#include "ScriptAPI/Core/NewObject.h"
#include "ScriptAPI/Diagnostics/Debug.h"
#include "ScriptAPI/Math/Random.h"

#include <string>
#include <vector>

namespace kvgame
{
namespace
{
// Tests through Ref rather than on the raw pointer, so an engine object that has been destroyed
// counts as gone even while a pointer to it is still held.
template <class T> bool WorldAlive(T* object)
{
    return kvapi::Ref<T>(object) != nullptr;
}

srt::List<MapTile*>* OneTileList(MapTile* tile)
{
    // NewObject and ctor are separate steps: the list has to be constructed before Add can use it.
    auto* list = kvapi::NewObject<srt::List<MapTile*>>();
    list->ctor();
    list->Add(tile);
    return list;
}

// Dereferences both arguments without a check, so call it only after a placement has succeeded.
void LogPlaced(const char* what, WorldMap* map, MapTile* tile)
{
    const std::string text = std::string(what) + " on " + srt::StringToUTF8(map->get_name()) + ": " +
                             srt::StringToUTF8(tile->GetDisplayName());
    KavelEngine::Debug::Log(srt::StringNew(text.c_str()));
}

// One tile of the kind on a free cell of the map, or none.
MapTile* PlaceOne(WorldMap* map, int32_t kind)
{
    // Asks for one tile and accepts exactly one; an empty result becomes null, which callers treat
    // as a failed placement.
    srt::List<MapTile*>* placed = map->PlaceTilesOfKind(kind, 1);
    return placed->get_Count() == 1 ? placed->get_Item(0) : nullptr;
}

// A map whose free-cell list was never made counts as full.
bool HasFreeCell(WorldMap* map)
{
    return map->freeCells != nullptr && map->freeCells->get_Count() > 0;
}

// Switches only the renderer; the tile stays on its map and in its lists. Without a live renderer
// nothing happens.
void SetSpriteShown(MapTile* tile, bool shown)
{
    if (KavelEngine::SpriteRenderer* renderer = tile->GetSpriteRenderer(); WorldAlive(renderer))
        renderer->set_enabled(shown);
}
} // namespace

// Goes by the list counts alone, so a single listed portal on any live map is enough.
bool WorldLayout::HasPortals()
{
    if (maps == nullptr)
        return false;
    for (int32_t i = 0; i < maps->Length(); ++i)
        if (WorldMap* map = (*maps)[i]; WorldAlive(map) && map->portalTiles != nullptr && map->portalTiles->get_Count() > 0)
            return true;
    return false;
}

// Expects the maps to hold no portals yet, since assigning portalTiles drops whatever list was
// there; RelocatePortals empties the lists first. Returns null when no pair could be placed.
srt::Array<KavelEngine::GameObject*>* WorldLayout::PlacePortalPair(bool nearPlayer)
{
    std::vector<WorldMap*> candidates;
    int32_t playerIndex = -1;
    MainGameController* controller = MainGameController::GetInstance();
    Character* playerCharacter = WorldAlive(controller) ? controller->GetPlayerCharacter() : nullptr;
    WorldMap* playerMap = WorldAlive(playerCharacter) ? playerCharacter->GetWorldMap() : nullptr;
    for (int32_t i = 0; maps != nullptr && i < maps->Length(); ++i)
    {
        WorldMap* map = (*maps)[i];
        if (!WorldAlive(map) || DesignatedMapTypes::IsPortalExcluded(map))
            continue;
        // The size before push_back is the index this map is about to get. With maps 0, 1, 2 where
        // 1 is excluded, a player on map 2 gives playerIndex 1, not 2.
        if (map == playerMap)
            playerIndex = static_cast<int32_t>(candidates.size());
        candidates.push_back(map);
    }
    // The two ends go on different maps, so one candidate is not enough.
    if (candidates.size() < 2)
    {
        KavelEngine::Debug::LogWarning(srt::StringNew("Fewer than two maps can take a portal"));
        return nullptr;
    }
    // The player's map is its place among the candidates; a player on an
    // excluded map gets a random first map.
    const int32_t firstIndex = nearPlayer && playerIndex >= 0
                                   ? playerIndex
                                   : KavelEngine::Random::RandomRangeInt(0, static_cast<int32_t>(candidates.size()));
    WorldMap* firstMap = candidates[static_cast<size_t>(firstIndex)];
    // A full map ends the attempt; no other candidate is tried. Nothing has been changed at this
    // point, so there is nothing to undo.
    MapTile* first = HasFreeCell(firstMap) ? PlaceOne(firstMap, 59) : nullptr;
    if (first == nullptr)
    {
        KavelEngine::Debug::LogWarning(srt::StringNew("The first portal's map has no free cell"));
        return nullptr;
    }
    firstMap->portalTiles = OneTileList(first);
    LogPlaced("Portal", firstMap, first);
    // Taking the first map out keeps the second draw from choosing it again. With three candidates
    // and firstIndex 1, the draw is between the former 0 and 2; the size check above leaves at
    // least one.
    candidates.erase(candidates.begin() + firstIndex);
    WorldMap* secondMap =
        candidates[static_cast<size_t>(KavelEngine::Random::RandomRangeInt(0, static_cast<int32_t>(candidates.size())))];
    MapTile* second = HasFreeCell(secondMap) ? PlaceOne(secondMap, 59) : nullptr;
    if (second == nullptr)
    {
        // No half pair stays behind.
        KavelEngine::Debug::LogWarning(srt::StringNew("The second portal's map has no free cell"));
        // Emptying the list makes HasPortals stop counting this map, and kind 0 then takes the
        // portal's cell.
        firstMap->portalTiles->Clear();
        const GridCoord cell = first->GetGridPosition();
        firstMap->PlaceTileOfKind(0, cell.x, cell.y, true);
        return nullptr;
    }
    secondMap->portalTiles = OneTileList(second);
    // The type is checked before the static_cast; if either tile is not a PortalTile, both stay
    // placed but are not linked.
    auto* firstPortal = srt::ObjectIsInstanceOf(first, srt::ClassOf<PortalTile>()) ? static_cast<PortalTile*>(first) : nullptr;
    auto* secondPortal =
        srt::ObjectIsInstanceOf(second, srt::ClassOf<PortalTile>()) ? static_cast<PortalTile*>(second) : nullptr;
    if (firstPortal != nullptr && secondPortal != nullptr)
        firstPortal->LinkTo(secondPortal);
    // One end starts hidden: the second when nearPlayer is set, otherwise the first.
    // RelocatePortals turns the renderer back on before it replaces a portal.
    SetSpriteShown(nearPlayer ? second : first, false);
    LogPlaced("Second portal", secondMap, second);
    srt::Array<KavelEngine::GameObject*>* result = kvapi::NewArray<KavelEngine::GameObject*>(2);
    (*result)[0] = first->get_gameObject().object();
    (*result)[1] = second->get_gameObject().object();
    return result;
}

// Clears the portals of every live map before placing new ones. If the new placement fails, the
// old pair is already gone and the result is null.
srt::Array<KavelEngine::GameObject*>* WorldLayout::RelocatePortals(bool nearPlayer)
{
    for (int32_t i = 0; maps != nullptr && i < maps->Length(); ++i)
    {
        WorldMap* map = (*maps)[i];
        if (!WorldAlive(map) || map->portalTiles == nullptr)
            continue;
        while (map->portalTiles->get_Count() > 0)
        {
            MapTile* portal = map->portalTiles->get_Item(0);
            // Removed before the alive check, so that a dead entry also shortens the list and the
            // loop ends.
            map->portalTiles->RemoveAt(0);
            if (!WorldAlive(portal))
                continue;
            SetSpriteShown(portal, true);
            const GridCoord cell = portal->GetGridPosition();
            map->PlaceTileOfKind(0, cell.x, cell.y, true);
        }
    }
    return PlacePortalPair(nearPlayer);
}

bool WorldLayout::HasRoamingTile()
{
    return WorldAlive(specialTile);
}

// Writes specialTile only on success and does not remove an earlier tile, which is
// RelocateRoamingTile's part.
KavelEngine::GameObject* WorldLayout::PlaceRoamingTile()
{
    std::vector<WorldMap*> candidates;
    for (int32_t i = 0; maps != nullptr && i < maps->Length(); ++i)
        if (WorldMap* map = (*maps)[i]; WorldAlive(map) && !DesignatedMapTypes::IsRoamingExcluded(map))
            candidates.push_back(map);
    // The draw below needs at least one entry to index.
    if (candidates.empty())
    {
        KavelEngine::Debug::LogWarning(srt::StringNew("No map can take the roaming tile"));
        return nullptr;
    }
    WorldMap* map =
        candidates[static_cast<size_t>(KavelEngine::Random::RandomRangeInt(0, static_cast<int32_t>(candidates.size())))];
    MapTile* tile = HasFreeCell(map) ? PlaceOne(map, 60) : nullptr;
    if (tile == nullptr)
    {
        KavelEngine::Debug::LogWarning(srt::StringNew("The roaming tile's map has no free cell"));
        return nullptr;
    }
    specialTile = tile;
    LogPlaced("Roaming tile", map, tile);
    return tile->get_gameObject().object();
}

KavelEngine::GameObject* WorldLayout::RelocateRoamingTile()
{
    if (WorldAlive(specialTile))
    {
        if (WorldMap* map = specialTile->GetWorldMap(); WorldAlive(map))
        {
            // The cell is read from the tile before kind 0 takes its place.
            const GridCoord cell = specialTile->GetGridPosition();
            map->PlaceTileOfKind(0, cell.x, cell.y, true);
        }
        // Cleared even when the tile's map is gone, so a failed placement leaves HasRoamingTile
        // false.
        specialTile = nullptr;
    }
    return PlaceRoamingTile();
}
} // namespace kvgame
