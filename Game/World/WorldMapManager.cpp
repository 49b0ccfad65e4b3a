// The maps of a game: their world turns in one round, reveals and the world
// grid's cells.
#include "Game/Core/HolidayCalendar.h"
#include "Game/Core/SceneNames.h"
#include "Game/World/WorldMap.h"
#include "ScriptAPI/Core/GameObject.h"
#include "ScriptAPI/Core/NewObject.h"
#include "ScriptAPI/Core/Transform.h"
#include "ScriptAPI/Math/Mathf.h"
#include "ScriptAPI/Rendering/Material.h"
#include "ScriptAPI/Rendering/Renderer.h"
#include "ScriptAPI/Rendering/Texture.h"

namespace kvgame
{
using KavelEngine::Vector3;

// Gathers the child maps and hooks one shared callback onto them, so that a map ending its turns
// reaches OnMapTurnsFinished. The holiday backdrop comes last because its early returns would
// otherwise skip that wiring.
void WorldMapManager::Awake_impl()
{
    srt::Array<kvapi::Ref<WorldMap>>* found = GetComponentsInChildren<WorldMap>(false);
    // A null result counts as no maps, so the maps field still becomes an array, of length 0.
    const int32_t count = found != nullptr ? static_cast<int32_t>(found->Length()) : 0;
    maps = kvapi::NewArray<WorldMap*>(count);
    // The callback is found by its name as a string, so renaming OnMapTurnsFinished means changing
    // this text too.
    mapTurnsHandler = static_cast<TurnsFinishedCallback*>(srt::DelegateNew(
        srt::ClassOf<TurnsFinishedCallback>(), this,
        srt::ClassGetMethodByName(srt::ClassOf<WorldMapManager>(), "OnMapTurnsFinished", 0,
                                  srt::kLookupInstanceOnly)));
    for (int32_t i = 0; i < count; ++i)
    {
        WorldMap* map = (*found)[i].object();
        (*maps)[i] = map;
        // Combine keeps handlers that the map already has, and its result must be stored back for
        // the new one to count.
        if (map != nullptr)
            map->onTurnsFinished =
                static_cast<TurnsFinishedCallback*>(srt::Delegate::Combine(map->onTurnsFinished, mapTurnsHandler));
    }
    if (HolidayCalendar::GetCurrentHoliday() != 6 || kvapi::Ref<KavelEngine::Texture>(holidayTexture) == nullptr)
        return;
    kvapi::Ref<KavelEngine::Transform> backdrop = get_transform()->Find(srt::StringNew(names::kWorldBackdrop));
    if (backdrop == nullptr)
        return;
    if (kvapi::Ref<KavelEngine::Renderer> renderer = backdrop->GetComponent<KavelEngine::Renderer>())
        if (kvapi::Ref<KavelEngine::Material> material = renderer->get_material())
            material->set_mainTexture(holidayTexture);
}

void WorldMapManager::GenerateMaps_impl()
{
    if (generated)
        return;
    // Set before the loop, so a call that arrives while a map is still generating returns at once.
    generated = true;
    for (intptr_t i = 0; maps != nullptr && i < maps->Length(); ++i)
        if (kvapi::Ref<WorldMap>((*maps)[i]) != nullptr)
        {
            // A map read from a save took its looks at its load.
            const bool loaded = (*maps)[i]->IsLoaded();
            (*maps)[i]->Generate();
            if (!loaded)
                (*maps)[i]->RandomizeTileSprites();
        }
}

// Compares pointers and gives the first match. A null map, a missing array and a map from
// elsewhere give -1.
int32_t WorldMapManager::GetMapIndex(WorldMap* map)
{
    if (kvapi::Ref<WorldMap>(map) == nullptr || maps == nullptr)
        return -1;
    for (intptr_t i = 0; i < maps->Length(); ++i)
        if ((*maps)[i] == map)
            return static_cast<int32_t>(i);
    return -1;
}

// Every map reports once, an empty one at once inside the loop.
void WorldMapManager::StartTurns()
{
    // Without maps nothing would ever call back, so the round is declared finished here.
    if (maps == nullptr || maps->Length() == 0)
    {
        if (TurnsFinished != nullptr)
            TurnsFinished->Invoke();
        return;
    }
    // The full count must stand before the first map starts. With three maps of which the first is
    // empty, the counter goes from 3 to 2 inside the loop. Counting up map by map would reach 0
    // there and end the round too early.
    mapsPending = static_cast<int32_t>(maps->Length());
    for (intptr_t i = 0; i < maps->Length(); ++i)
        srt::Checked((*maps)[i])->StartTurns();
}

// Called back by the maps. With three maps the counter runs 2, 1, 0, and the last report raises
// TurnsFinished.
void WorldMapManager::OnMapTurnsFinished()
{
    if (--mapsPending <= 0 && TurnsFinished != nullptr)
        TurnsFinished->Invoke();
}

void WorldMapManager::PlanMoves()
{
    for (intptr_t i = 0; maps != nullptr && i < maps->Length(); ++i)
        srt::Checked((*maps)[i])->PlanMoves();
}

// A map reveals its locations at the end of its own pass, before the tiles of the next map have
// run.
void WorldMapManager::RunTileTurns()
{
    for (intptr_t i = 0; maps != nullptr && i < maps->Length(); ++i)
        srt::Checked((*maps)[i])->RunTileTurns();
}

void WorldMapManager::HideAll()
{
    for (intptr_t i = 0; maps != nullptr && i < maps->Length(); ++i)
        srt::Checked((*maps)[i])->HideAll();
}

// Measures from the manager's own position and rounds to the nearest cell. An offset of 1.96 cells
// gives 2, where a plain cast would give 1. The z coordinate plays no part.
GridCoord WorldMapManager::PositionToCell(Vector3 position)
{
    const Vector3 origin = get_transform()->get_position();
    return GridCoord{KavelEngine::Mathf::RoundToInt((position.x - origin.x) / kCellSize),
                     KavelEngine::Mathf::RoundToInt((position.y - origin.y) / kCellSize)};
}

// Gives an offset on the z = 0 plane; the manager's own position is not added.
Vector3 WorldMapManager::CellToPosition(GridCoord cell)
{
    return Vector3{static_cast<float>(cell.x) * kCellSize, static_cast<float>(cell.y) * kCellSize, 0.0f};
}
} // namespace kvgame
