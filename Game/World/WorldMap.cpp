/*
 * Builds and maintains one map's grid of tiles and converts between its cells and world positions.
 * Awake allocates the grid and lays the ground, after which tiles enter through PlaceTile,
 * directly or by way of CreateTileAt. GridToWorld and WorldToGrid are inverses around the map
 * object's position, so the map can be moved as a whole by its transform. Lookups outside the grid
 * give null, while placing needs a cell inside it. Listeners hear of a placed tile once it is in
 * its cell, and of the map's start when the started flag turns on.
 */
#include "Game/World/WorldMap.h"

#include "Game/Core/HolidayCalendar.h"
#include "Game/Core/SceneNames.h"
#include "Game/Tiles/MapTile.h"
#include "Game/Tiles/TilePrefabCache.h"
#include "Game/World/TownTile.h"
#include "ScriptAPI/Core/GameObject.h"
#include "ScriptAPI/Core/NewObject.h"
#include "ScriptAPI/Core/Resources.h"
#include "ScriptAPI/Core/Transform.h"
#include "ScriptAPI/Events/EventAction.h"
#include "ScriptAPI/Math/Mathf.h"
#include "ScriptAPI/Rendering/Renderer.h"

namespace kvgame
{
using KavelEngine::Vector3;

void TurnsFinishedCallback::Invoke()
{
    KavelEngine::EventAction<>::InvokeAll(this);
}
void TilePlacedCallback::Invoke(MapTile* tile)
{
    KavelEngine::EventAction<MapTile*>::InvokeAll(this, tile);
}
void MapStartedHandler::Invoke(WorldMap* map)
{
    KavelEngine::EventAction<WorldMap*>::InvokeAll(this, map);
}

namespace
{
// A tile that is there: neither an empty cell nor a destroyed object.
bool WorldMapTileExists(MapTile* tile)
{
    return kvapi::Ref<MapTile>(tile) != nullptr;
}

// A capacity of zero only skips the early growth; the list is still constructed and ready for use.
template <class T> srt::List<T>* WorldMapNewList(int32_t capacity)
{
    auto* list = kvapi::NewObject<srt::List<T>>();
    list->ctor();
    if (capacity > 0)
        list->Grow(capacity);
    return list;
}
} // namespace

void WorldMap::ctor()
{
    townCount = 4;
    hasTilePair = true;
    // With 10 cells a side and maps 11 units apart, a map at x = 0 has cell centres from -5 to 4
    // and the next one from 6 to 15, which leaves one free column between them.
    width = 10;
    height = 10;
}

void WorldMap::Awake()
{
    // The size must be final by now: the array is allocated once here, and later indexing
    // multiplies by the current height.
    tiles = kvapi::NewArray<MapTile*>(static_cast<intptr_t>(width) * height);
    groundPrefab =
        KavelEngine::Resources::Load<KavelEngine::GameObject>(srt::StringNew(names::kGroundCellPrefabPath)).object();
    locationTiles = WorldMapNewList<MapTile*>(townCount);
    portalTiles = WorldMapNewList<MapTile*>(1);
    characters = WorldMapNewList<Character*>(0);
    townSkin = GetComponent<TownSkin>().object();
    // Needs groundPrefab and townSkin, so both are fetched above. Each call makes a full set of
    // ground cells, so it belongs here, once per map.
    LayGround();
    border = GetComponentInChildren<MapBorder>().object();
    neighbours = kvapi::NewArray<WorldMap*>(4);
    fog = GetComponentInChildren<FogOfWar>().object();
    quests = WorldMapNewList<Quest*>(0);
    SetStarted(false);
    // Only the direct parent is asked, so the map has to sit immediately under its manager's
    // object.
    if (kvapi::Ref<KavelEngine::Transform> parent = get_transform()->get_parent())
        manager = parent->GetComponent<WorldMapManager>().object();
}

// Out-of-range coordinates and empty cells both give null, so callers can look past the edge. With
// a height of 10, cell (3, 7) is index 37.
MapTile* WorldMap::GetTile(int32_t x, int32_t y)
{
    if (x < 0 || y < 0 || x >= width || y >= height)
        return nullptr;
    return (*srt::Checked(tiles))[static_cast<intptr_t>(x) * height + y];
}

// One ground cell under every cell, in the skin's sprite or, at Halloween
// and Christmas, the holiday's.
void WorldMap::LayGround()
{
    using KavelEngine::GameObject;
    using KavelEngine::Transform;
    kvapi::Ref<Transform> self = get_transform();
    // An existing container is reused, and one is created only when the map has none.
    kvapi::Ref<Transform> container = self->Find(srt::StringNew(names::kGroundContainer));
    if (container == nullptr)
    {
        auto* created = kvapi::NewObject<GameObject>();
        created->ctor(srt::StringNew(names::kGroundContainer));
        container = created->get_transform();
        container->SetParent(self.object(), true);
    }
    KavelEngine::Sprite* sprite = kvapi::Ref<TownSkin>(townSkin) != nullptr ? townSkin->groundSprite : nullptr;
    const int32_t holiday = HolidayCalendar::GetCurrentHoliday();
    // The holiday sprite replaces the skin's. If it fails to load, sprite is null and the cells
    // keep the prefab's own picture, as they do for a map without a skin.
    if (holiday == 4 || holiday == 6)
        sprite = KavelEngine::Resources::Load<KavelEngine::Sprite>(
                     srt::StringNew(holiday == 4 ? names::kHalloweenGroundPath : names::kChristmasGroundPath))
                     .object();
    if (kvapi::Ref<KavelEngine::Object>(groundPrefab) == nullptr)
        return;
    for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < width; ++x)
        {
            kvapi::Ref<GameObject> cell =
                kvapi::GenericCast<GameObject>(KavelEngine::Object::Instantiate(groundPrefab));
            if (cell == nullptr)
                continue;
            if (kvapi::Ref<KavelEngine::SpriteRenderer> renderer = cell->GetComponent<KavelEngine::SpriteRenderer>())
                if (sprite != nullptr)
                    renderer->set_sprite(sprite);
            kvapi::Ref<Transform> cellTransform = cell->get_transform();
            cellTransform->set_position(GridToWorld(x, y));
            cellTransform->SetParent(container.object(), true);
        }
}

// Rounding makes a cell reach half a unit to each side of its centre. With the map at x = 0 and a
// width of 10, x = 2.3 becomes 7.3 and so column 7, whose centre GridToWorld puts at 2. The result
// may lie outside the grid; GetTile answers null for that.
GridCoord WorldMap::WorldToGrid(Vector3 position)
{
    const Vector3 origin = get_transform()->get_position();
    const float dx = position.x - origin.x;
    const float dy = position.y - origin.y;
    return GridCoord{KavelEngine::Mathf::RoundToInt(dx + static_cast<float>(width / 2)),
                     KavelEngine::Mathf::RoundToInt(dy + static_cast<float>(height / 2))};
}

Vector3 WorldMap::GridToWorld(int32_t x, int32_t y)
{
    const Vector3 origin = get_transform()->get_position();
    // The halves are integer divisions, as in WorldToGrid. Both must round the same way, or odd
    // sizes would shift by a cell between the two.
    return Vector3{origin.x + static_cast<float>(x - width / 2), origin.y + static_cast<float>(y - height / 2),
                   origin.z};
}

// Builds a new list on each call, column by column, so the caller may replace tiles while walking
// it.
srt::List<MapTile*>* WorldMap::GetTilesOfKind(int32_t kind)
{
    srt::List<MapTile*>* result = WorldMapNewList<MapTile*>(0);
    for (int32_t x = 0; x < width; ++x)
        for (int32_t y = 0; y < height; ++y)
        {
            MapTile* tile = GetTile(x, y);
            if (WorldMapTileExists(tile) && tile->kind == kind)
                result->Add(tile);
        }
    return result;
}

// The cell must be inside the grid and the tile not null. Nothing here tests the coordinates: with
// a height of 10, (2, 10) would address index 30, which is cell (3, 0).
void WorldMap::PlaceTile(MapTile* tile, int32_t x, int32_t y, bool runSetup)
{
    MapTile*& cell = (*srt::Checked(tiles))[static_cast<intptr_t>(x) * height + y];
    // Kept before the cell is overwritten, since the old tile is still needed for the handover
    // below.
    MapTile* old = cell;
    cell = tile;
    kvapi::Ref<KavelEngine::Transform> tileTransform = srt::Checked(tile)->get_transform();
    tileTransform->set_position(GridToWorld(x, y));
    tileTransform->SetParent(get_transform().object(), true);
    if (tile->GetSpriteRenderer() != nullptr)
        tile->SetSortingOrder((height - y) * 1000);
    if (WorldMapTileExists(old))
    {
        // The new tile takes over while the old one still exists; destroying first would leave it
        // nothing to read from.
        tile->TakeOver(old);
        KavelEngine::Object::Destroy(old->get_gameObject().object());
    }
    // The map is set before Setup, which can then reach it, and listeners are told last, when the
    // tile is complete.
    tile->SetWorldMap(this);
    if (runSetup)
        tile->Setup();
    if (onTilePlaced != nullptr)
        onTilePlaced->Invoke(tile);
}

// A non-null result does not prove that a new tile was made, since it may be the tile that was
// there before. A caller that must know compares the kind.
MapTile* WorldMap::CreateTileAt(int32_t kind, int32_t x, int32_t y, bool runSetup)
{
    if (MapTile* tile = TilePrefabCache::CreateTile(kind); WorldMapTileExists(tile))
        PlaceTile(tile, x, y, runSetup);
    return GetTile(x, y);
}

KavelEngine::Vector2 WorldMap::GetCenterPoint()
{
    const Vector3 origin = get_transform()->get_position();
    // An even width of 10 puts cell centres from -5 to 4 around the origin, so their middle is at
    // -0.5.
    return KavelEngine::Vector2{origin.x - 0.5f, origin.y - 0.5f};
}

void WorldMap::SetStarted(bool value)
{
    // Setting the same value again does nothing, so Started fires once per change from false to
    // true, and a change back to false is silent.
    if (value == started)
        return;
    // Stored before the handlers run, so they already see the map as started.
    started = value;
    if (value && Started != nullptr)
        Started->Invoke(this);
}

void WorldMap::AddStartedHandler(MapStartedHandler* handler)
{
    // Combine returns the joined delegate instead of changing the old one, so the result has to be
    // stored back. It also accepts a null Started for the first handler.
    Started = static_cast<MapStartedHandler*>(srt::Delegate::Combine(Started, handler));
}

void WorldMap::RemoveStartedHandler(MapStartedHandler* handler)
{
    // Removing the last handler leaves null, which is why SetStarted tests Started before invoking
    // it.
    Started = static_cast<MapStartedHandler*>(srt::Delegate::Remove(Started, handler));
}

bool WorldMap::IsLocationEntry(MapTile* tile)
{
    // Decided by the tile's class, not its kind number; both classes are accepted and null is not
    // an entry.
    return tile != nullptr && (srt::ObjectIsInstanceOf(tile, srt::ClassOf<LocationTile>()) ||
                               srt::ObjectIsInstanceOf(tile, srt::ClassOf<TownTile>()));
}
} // namespace kvgame
