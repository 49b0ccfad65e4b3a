/*
 * Checks grid arithmetic, tile storage, events and start-up of a world map against a fake engine.
 * Coordinate tests call GridCoord and GridDirections directly; map tests build a WorldMap through
 * the fixture, which registers its transform in g_Engine, then read back the map's cells or what
 * g_Engine recorded. Cell (x, y) is stored at x * height + y, and its world position is the map
 * position plus the cell minus half the size, halved as an integer.
 */
#include "Game/Core/GameSettings.h"
#include "Game/Core/HolidayCalendar.h"
#include "Game/Core/SceneNames.h"
#include "Game/Tests/GameTestEngine.h"
#include "Game/Tiles/MapTile.h"
#include "Game/World/GridCoord.h"
#include "Game/World/WorldMap.h"
#include "Platform/ScriptRuntime/Runtime.h"
#include "ScriptAPI/Core/NewObject.h"

#include <gtest/gtest.h>

#include <vector>

using game_test::g_Engine;
using KavelEngine::Vector3;
using kvgame::GridCoord;
using kvgame::GridDirections;
using kvgame::MapTile;
using kvgame::WorldMap;

namespace
{
class WorldGridTest : public ::testing::Test
{
protected:
    // A fatal failure here makes the test framework skip the test body, so no test runs on an
    // engine that did not start.
    void SetUp() override { ASSERT_TRUE(game_test::StartGameTestEngine()); }

    // A map of width x height at `position` with its cells made as Awake makes them.
    WorldMap* NewMap(int32_t width, int32_t height, Vector3 position)
    {
        auto* map = game_test::NewGameObject<WorldMap>();
        map->width = width;
        map->height = height;
        // Widening before the multiplication keeps the cell count from overflowing 32 bits.
        map->tiles = kvapi::NewArray<MapTile*>(static_cast<intptr_t>(width) * height);
        m_MapTransform.position = position;
        g_Engine.transforms[map] = game_test::NewTransform(m_MapTransform);
        return map;
    }
    // The tile gets no transform; a test that passes it to PlaceTile must register one in
    // g_Engine.transforms first.
    static MapTile* NewTile(int32_t kind)
    {
        auto* tile = game_test::NewAlive<MapTile>();
        tile->kind = kind;
        return tile;
    }

    // A member because the registered transform must stay valid after NewMap returns. Every map of
    // one test shares it, so a second NewMap call also moves the first map; finish with one map
    // before making the next.
    game_test::FakeTransform m_MapTransform;
};

// Compares the fields directly, so the coordinate checks do not lean on GridCoord::Equals, which
// is itself under test.
bool SameCoord(GridCoord a, GridCoord b)
{
    return a.x == b.x && a.y == b.y;
}
} // namespace

// Directions 1 to 4 are left, up, right and down in grid terms, and opposites lie two apart: 1
// with 3, 2 with 4. Any other number tested has a zero offset and is its own opposite, so stepping
// by it stays put.
TEST_F(WorldGridTest, DirectionOffsetsStepsAndOpposites)
{
    const struct
    {
        int32_t direction;
        GridCoord offset;
        int32_t opposite;
    } cases[] = {{0, {0, 0}, 0},  {1, {-1, 0}, 3}, {2, {0, 1}, 4},   {3, {1, 0}, 1},
                 {4, {0, -1}, 2}, {5, {0, 0}, 5},  {-1, {0, 0}, -1}, {7, {0, 0}, 7}};
    const GridCoord c{3, -2};
    for (const auto& k : cases)
    {
        EXPECT_TRUE(SameCoord(GridCoord::DirectionOffset(k.direction), k.offset)) << k.direction;
        EXPECT_EQ(GridDirections::Opposite(k.direction), k.opposite) << k.direction;
        EXPECT_EQ(GridDirections::Opposite(GridDirections::Opposite(k.direction)), k.direction);
        // For direction 1, StepBack takes (3, -2) to (4, -2) and Step brings it back.
        EXPECT_TRUE(SameCoord(GridCoord::Step(GridCoord::StepBack(c, k.direction), k.direction), c));
    }
    EXPECT_TRUE(SameCoord(GridCoord::Step(c, 9), c));

    srt::Array<GridCoord>* neighbours = GridCoord::get_Neighbours();
    ASSERT_EQ(neighbours->Length(), 4);
    // The neighbour array has no entry for direction 0, so direction d is found at index d - 1.
    for (int32_t d = 1; d <= 4; ++d)
        EXPECT_TRUE(SameCoord((*neighbours)[d - 1], GridCoord::DirectionOffset(d))) << d;
    srt::Array<int32_t>* all = GridDirections::get_All();
    ASSERT_EQ(all->Length(), 4);
    for (int32_t i = 0; i < 4; ++i)
        EXPECT_EQ((*all)[i], i + 1);
}

TEST_F(WorldGridTest, TryGetDirectionAcceptsOnlyUnitStepsAndZero)
{
    const struct
    {
        GridCoord offset;
        bool found;
        int32_t direction;
    } cases[] = {{{0, 0}, true, 0}, {{1, 1}, false, 0}, {{0, 2}, false, 0},
                 {{1, 0}, true, 3}, {{0, -1}, true, 4}, {{-1, 0}, true, 1}};
    for (const auto& k : cases)
    {
        // Starts at a value no case expects, which proves the output is written even on failure. A
        // rejected offset and a zero offset both give 0, so only the return value tells them
        // apart.
        int32_t direction = 99;
        EXPECT_EQ(GridCoord::TryGetDirection(k.offset, direction), k.found) << k.offset.x << "," << k.offset.y;
        EXPECT_EQ(direction, k.direction);
    }
    // The move from a cell to its right-hand neighbour.
    int32_t direction = 0;
    EXPECT_TRUE(GridCoord::TryGetDirection(GridCoord::op_Subtraction(GridCoord{5, 5}, GridCoord{4, 5}), direction));
    EXPECT_EQ(direction, 3);
}

TEST_F(WorldGridTest, SqrDistanceAndEqualityByValue)
{
    const GridCoord origin{0, 0};
    // The distance stays squared: 3 * 3 + 4 * 4 = 25, with no root taken.
    EXPECT_EQ(origin.SqrDistance(GridCoord{3, 4}), 25.0f);
    EXPECT_EQ(origin.SqrDistance(origin), 0.0f);
    EXPECT_EQ(origin.SqrDistance(GridCoord{0, -1}), 1.0f);
    EXPECT_EQ(origin.SqrDistance(GridCoord{1, -1}), 2.0f);

    const GridCoord c{2, 7};
    EXPECT_FALSE(c.Equals(nullptr));
    // A boxed integer equal to c.x is still unequal, because the boxed type has to match before
    // values are compared.
    EXPECT_FALSE(c.Equals(srt::Box<int32_t>(2)));
    EXPECT_FALSE(c.Equals(srt::Box(GridCoord{2, 8})));
    EXPECT_TRUE(c.Equals(srt::Box(GridCoord{2, 7})));
    const GridCoord same{2, 7};
    // Equal coordinates must hash alike, or lookups in hashed collections would miss them.
    EXPECT_EQ(c.GetHashCode(), same.GetHashCode());
    // Script code reaches Equals through the runtime's virtual dispatch.
    EXPECT_TRUE(srt::ObjectEquals(srt::Box(c), srt::Box(GridCoord{2, 7})));
    EXPECT_FALSE(srt::ObjectEquals(srt::Box(c), srt::Box(GridCoord{3, 7})));
    const std::string text = srt::StringToUTF8(c.ToString());
    // Only the presence of both numbers is required; the exact format is left open.
    EXPECT_NE(text.find('2'), std::string::npos);
    EXPECT_NE(text.find('7'), std::string::npos);
}

TEST_F(WorldGridTest, CellsAndWorldPositionsConvertAroundTheMapCentre)
{
    WorldMap* map = NewMap(10, 10, Vector3{0.0f, 0.0f, 0.0f});
    const Vector3 first = map->GridToWorld(0, 0);
    const Vector3 last = map->GridToWorld(GridCoord{9, 9});
    EXPECT_EQ(first.x, -5.0f);
    EXPECT_EQ(first.y, -5.0f);
    EXPECT_EQ(last.x, 4.0f);
    EXPECT_EQ(last.y, 4.0f);
    // Halves go to the even neighbour.
    const struct
    {
        float x;
        GridCoord cell;
    } cases[] = {{-5.5f, {0, 5}}, {-4.5f, {0, 5}}, {-3.5f, {2, 5}}, {-5.0f, {0, 5}}};
    for (const auto& k : cases)
    {
        // The half size is added before rounding: -5.5 + 5 = -0.5 and -4.5 + 5 = 0.5 both go to 0,
        // while -3.5 + 5 = 1.5 goes to 2. Rounding the world position first would put -4.5 in cell
        // 1.
        const GridCoord cell = map->WorldToGrid(Vector3{k.x, 0.0f, 0.0f});
        EXPECT_TRUE(SameCoord(cell, k.cell)) << k.x;
    }

    // A far point lies outside and finds no tile.
    map->tiles->data()[0] = NewTile(1);
    // Works out to cell (105, -95): the conversion does not clamp, so callers have to check the
    // bounds.
    const GridCoord far = map->WorldToGrid(Vector3{100.0f, -100.0f, 0.0f});
    EXPECT_FALSE(map->IsInBounds(far));
    EXPECT_EQ(map->GetTileAtWorldPosition(Vector3{100.0f, -100.0f, 0.0f}), nullptr);
    EXPECT_EQ(map->GetTileAtWorldPosition(Vector3{-5.0f, -5.0f, 0.0f}), map->tiles->data()[0]);

    // An odd size: the map position is the centre of cell (4, 4).
    WorldMap* odd = NewMap(9, 9, Vector3{11.0f, 0.0f, 0.0f});
    // Half of 9 is taken as 4, giving 11 + 4 - 4 = 11; a half of 4.5 would shift each cell by half
    // a unit.
    const Vector3 centre = odd->GridToWorld(4, 4);
    EXPECT_EQ(centre.x, 11.0f);
    EXPECT_EQ(centre.y, 0.0f);
    EXPECT_EQ(odd->GridToWorld(0, 8).x, 7.0f);
    EXPECT_EQ(odd->GridToWorld(0, 8).y, 4.0f);
    const GridCoord middle = odd->WorldToGrid(Vector3{11.0f, 0.0f, 0.0f});
    EXPECT_TRUE(SameCoord(middle, GridCoord{4, 4}));
}

TEST_F(WorldGridTest, GetTileReadsOnlyCellsInsideTheMap)
{
    WorldMap* map = NewMap(10, 6, Vector3{});
    MapTile* corner = NewTile(2);
    map->tiles->data()[9 * 6 + 5] = corner; // (9, 5)
    const struct
    {
        int32_t x, y;
        bool inside;
    } cases[] = {{0, 0, true}, {9, 5, true}, {-1, 0, false}, {0, -1, false}, {10, 0, false}, {0, 6, false}};
    // Each axis needs its own check. Cell (0, 6) would map to index 6, a valid slot that belongs
    // to (1, 0), so testing the flat index alone would return the wrong tile.
    for (const auto& k : cases)
    {
        EXPECT_EQ(map->IsInBounds(k.x, k.y), k.inside) << k.x << "," << k.y;
        EXPECT_EQ(map->IsInBounds(GridCoord{k.x, k.y}), k.inside);
        if (!k.inside)
            EXPECT_EQ(map->GetTile(k.x, k.y), nullptr);
    }
    EXPECT_EQ(map->GetTileAt(GridCoord{9, 5}), corner);

    // Reading cells allocates nothing.
    const int64_t before = srt::GCAllocationCount();
    // Covers cells inside the map and a border two cells wide around it, so both the hit and the
    // miss path are measured.
    for (int32_t x = -2; x < 12; ++x)
        for (int32_t y = -2; y < 8; ++y)
            (void)map->GetTile(x, y);
    EXPECT_EQ(srt::GCAllocationCount(), before);
}

// Column after column, empty and destroyed cells left out.
TEST_F(WorldGridTest, TilesOfAKindComeColumnMajor)
{
    WorldMap* map = NewMap(3, 3, Vector3{});
    MapTile* a = NewTile(5); // (0, 2)
    MapTile* b = NewTile(5); // (1, 0)
    MapTile* c = NewTile(5); // (2, 1)
    MapTile* gone = NewTile(5);
    // The slot keeps a non-null reference and only the native pointer is cleared, so a plain null
    // check would let this tile through.
    gone->m_NativePtr.value = 0;
    map->tiles->data()[0 * 3 + 2] = a;
    map->tiles->data()[1 * 3 + 0] = b;
    map->tiles->data()[2 * 3 + 1] = c;
    map->tiles->data()[1 * 3 + 1] = gone;
    map->tiles->data()[0 * 3 + 0] = NewTile(4);
    srt::List<MapTile*>* found = map->GetTilesOfKind(5);
    ASSERT_EQ(found->get_Count(), 3);
    // The tiles sit at indices 2, 3 and 7. Going row by row would give b, c, a instead.
    EXPECT_EQ(found->get_Item(0), a);
    EXPECT_EQ(found->get_Item(1), b);
    EXPECT_EQ(found->get_Item(2), c);
    // No match gives an empty list rather than null, so callers can loop without a check.
    srt::List<MapTile*>* none = map->GetTilesOfKind(9);
    ASSERT_NE(none, nullptr);
    EXPECT_EQ(none->get_Count(), 0);
}

TEST_F(WorldGridTest, StartedIsRaisedOnceWhenTheFlagBecomesTrue)
{
    WorldMap* map = NewMap(10, 10, Vector3{});
    auto* handler = static_cast<kvgame::MapStartedHandler*>(
        game_test::NewListener(srt::ClassOf<kvgame::MapStartedHandler>(), "OnMapStarted"));
    map->AddStartedHandler(handler);
    // The raised column is a running total. Only the change from false to true adds to it;
    // repeating true or going back to false does not.
    const struct
    {
        bool value;
        size_t raised;
    } steps[] = {{false, 0}, {true, 1}, {true, 1}, {false, 1}, {false, 1}};
    for (const auto& step : steps)
    {
        map->SetStarted(step.value);
        EXPECT_EQ(map->IsStarted(), step.value);
        EXPECT_EQ(g_Engine.startedMaps.size(), step.raised);
    }
    ASSERT_FALSE(g_Engine.startedMaps.empty());
    EXPECT_EQ(g_Engine.startedMaps[0], map);
    map->RemoveStartedHandler(handler);
    // The last step left the flag false, so this is a real change that would raise the event again
    // if the handler were still attached.
    map->SetStarted(true);
    EXPECT_EQ(g_Engine.startedMaps.size(), 1u);
}

// Placing into a filled cell: the new tile takes the cell at its world
// position under the map, the old object goes at the end of the frame, and
// the placed callback runs.
TEST_F(WorldGridTest, PlacingATileReplacesTheCellsTileAndRunsTheCallback)
{
    WorldMap* map = NewMap(10, 10, Vector3{11.0f, 0.0f, 0.0f});
    KavelEngine::Transform* mapTransform = g_Engine.transforms[map];
    map->onTilePlaced = static_cast<kvgame::TilePlacedCallback*>(
        game_test::NewListener(srt::ClassOf<kvgame::TilePlacedCallback>(), "OnTilePlaced"));
    game_test::FakeTransform oldNative, newNative;
    MapTile* old = NewTile(1);
    MapTile* tile = NewTile(2);
    g_Engine.transforms[old] = game_test::NewTransform(oldNative);
    g_Engine.transforms[tile] = game_test::NewTransform(newNative);
    // The cell is empty at this point, so nothing may be destroyed, yet the callback still runs
    // and accounts for the first entry in placedTiles.
    map->PlaceTile(old, GridCoord{3, 7}, false);
    EXPECT_TRUE(g_Engine.destroyed.empty());
    map->PlaceTile(tile, 3, 7, false);
    EXPECT_EQ(map->GetTile(3, 7), tile);
    EXPECT_EQ(tile->worldMap, map);
    // From the map at (11, 0) with a half size of 5: 11 + 3 - 5 = 9 and 0 + 7 - 5 = 2.
    EXPECT_EQ(newNative.position.x, 9.0f);
    EXPECT_EQ(newNative.position.y, 2.0f);
    EXPECT_EQ(g_Engine.parents[g_Engine.transforms[tile]], mapTransform);
    EXPECT_TRUE(g_Engine.keptWorldPose);
    EXPECT_EQ(g_Engine.destroyed, (std::vector<const void*>{old}));
    EXPECT_EQ(g_Engine.placedTiles, (std::vector<MapTile*>{old, tile}));
}

// Awake lays one ground cell under every cell in the skin's sprite, or the
// holiday's at Halloween and Christmas when holidays are on.
TEST_F(WorldGridTest, TheGroundUsesTheHolidaySpriteOnlyAtHalloweenAndChristmas)
{
    auto* skinSprite = game_test::NewAlive<KavelEngine::Sprite>();
    auto* halloween = game_test::NewAlive<KavelEngine::Sprite>();
    auto* christmas = game_test::NewAlive<KavelEngine::Sprite>();
    (void)kvgame::HolidayCalendar::GetCurrentHoliday(); // today's is found first
    // Kept for restoring at the end, since the loop overwrites this static value.
    const int32_t today = kvgame::HolidayCalendar::s_Holiday;
    const struct
    {
        int32_t holiday;
        bool holidaysOff;
        KavelEngine::Sprite* sprite;
    } cases[] = {{4, false, halloween},  {6, false, christmas}, {3, false, skinSprite}, {0, false, skinSprite},
                 {1, false, skinSprite}, {4, true, skinSprite}, {6, true, skinSprite}};
    // Holiday 4 selects the Halloween sprite and 6 the Christmas one; other values use the skin's
    // sprite, and switching holidays off overrides both.
    for (const auto& c : cases)
    {
        g_Engine.resources[kvgame::names::kGroundCellPrefabPath] = game_test::NewAlive<KavelEngine::GameObject>();
        g_Engine.resources[kvgame::names::kHalloweenGroundPath] = halloween;
        g_Engine.resources[kvgame::names::kChristmasGroundPath] = christmas;
        // The records add up across maps, so without clearing them the second pass would count 24
        // clones instead of 4 * 3 = 12.
        g_Engine.clones.clear();
        g_Engine.spritesSet.clear();
        g_Engine.createdGameObjects.clear();
        kvgame::HolidayCalendar::s_Holiday = c.holiday;
        kvgame::GameSettings::SetHolidaysOff(c.holidaysOff);
        WorldMap* map = NewMap(4, 3, Vector3{});
        auto* skin = game_test::NewAlive<kvgame::TownSkin>();
        skin->groundSprite = skinSprite;
        // The skin, the holiday and the setting must all be in place before Awake, which picks the
        // sprite while laying the ground.
        g_Engine.componentOf[map] = skin;
        map->Awake();
        EXPECT_EQ(g_Engine.clones.size(), 12u) << c.holiday;
        ASSERT_EQ(g_Engine.spritesSet.size(), 12u) << c.holiday;
        for (srt::Object* set : g_Engine.spritesSet)
            EXPECT_EQ(set, c.sprite) << c.holiday << " " << c.holidaysOff;
        EXPECT_EQ(g_Engine.createdGameObjects.size(), 1u); // the ground container
        EXPECT_FALSE(map->IsStarted());
        EXPECT_EQ(map->tiles->Length(), 12);
        EXPECT_EQ(map->neighbours->Length(), 4);
    }
    // The value is static and would otherwise carry the last forced holiday into later tests.
    kvgame::HolidayCalendar::s_Holiday = today;
}
