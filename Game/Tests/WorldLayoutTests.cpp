/*
 * Checks how a layout spreads nine maps over a 3 by 3 world, gives them levels and neighbours,
 * adds quests and special tiles and finds tiles by position, and how a border pairs gates between
 * adjacent maps. The fixture starts a fake engine and a controller, then gives each test a layout
 * without maps. A test adds maps, prefabs and scripted random draws, runs the code under test and
 * reads the outcome from arrays, transforms and tiles. The engine state in g_Engine, the prefab
 * cache and the controller instance are shared, so setup order and cleanup matter.
 */
#include "Game/Core/MainGameController.h"
#include "Game/Core/SceneNames.h"
#include "Game/Items/ItemPickup.h"
#include "Game/Items/YearCountdown.h"
#include "Game/Quests/MapQuests.h"
#include "Game/Quests/QuestManager.h"
#include "Game/Tests/GoalFakes.h"
#include "Game/Tests/TileFakes.h"
#include "Game/Tiles/Item.h"
#include "Game/Tiles/MapTile.h"
#include "Game/Tiles/TilePrefabCache.h"
#include "Game/World/WorldLayout.h"
#include "Game/World/WorldMap.h"
#include "ScriptAPI/Core/NewObject.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

using game_test::g_Engine;
using kvgame::GateTile;
using kvgame::GridCoord;
using kvgame::MapBorder;
using kvgame::MapTile;
using kvgame::WorldLayout;
using kvgame::WorldMap;

namespace
{
// A map that counts its generations.
struct CountingMap : WorldMap
{
    KV_CLASS(CountingMap);
    // Nothing here sets the starting value. The tests expect exactly 1 after one generation, so
    // they rely on a new object's fields being zero.
    int32_t generations;
    void Generate_impl() { ++generations; }
};
} // namespace

void CountingMap::RegisterClass(srt::ClassBuilder<CountingMap>& c)
{
    c.extends<WorldMap>();
    // Registered under the base method's name, so a layout that holds only WorldMap pointers still
    // reaches the counter.
    c.virtual_method<&CountingMap::Generate_impl>("Generate");
}

namespace
{
const srt::ImageRegistration kWorldLayoutTestImage[] = {
    [](srt::ImageBuilder& image) { image.add<CountingMap>("GameTest", "CountingMap"); },
};
// The comma expression declares the image during static initialisation, before any test runs, and
// leaves true as the value. The count 1 has to match the length of the array above.
const bool g_WorldLayoutTestImage = (srt::DeclareImage("WorldLayoutTests.dll", kWorldLayoutTestImage, 1), true);

class WorldLayoutTest : public ::testing::Test
{
protected:
    // The engine comes first because the controller, the world and the layout are all created in
    // it. The ASSERT lines end the setup early, so later lines never use a null controller.
    void SetUp() override
    {
        ASSERT_TRUE(g_WorldLayoutTestImage);
        ASSERT_TRUE(game_test::StartTileTestEngine());
        m_Controller = game_test::StartCharacterGame(30);
        ASSERT_NE(m_Controller, nullptr);
        // Prefabs cached by an earlier test belong to that test's engine state, so lookups have to
        // start afresh.
        kvgame::TilePrefabCache::Clear();
        m_World.Build(1, 1);
        m_Layout = game_test::NewGameObject<WorldLayout>();
        m_World.Place(m_Layout, {});
    }
    void TearDown() override
    {
        kvgame::TilePrefabCache::Clear();
        // The instance is static and outlives the fixture; clearing it keeps the next test from
        // seeing this test's controller.
        kvgame::MainGameController::s_Instance = nullptr;
    }

    CountingMap* NewMap(const char* name, int32_t size = 10)
    {
        auto* map = game_test::NewGameObject<CountingMap>();
        map->width = size;
        map->height = size;
        // One null entry per cell, stored column by column: cell (x, y) is at x * height + y, so
        // (1, 1) in a map of size 2 is entry 3.
        map->tiles = srt::Array<MapTile*>::New(static_cast<intptr_t>(size) * size);
        // Every map starts at the origin. A test that needs maps side by side moves them itself or
        // lets GenerateMaps do it.
        m_World.Place(map, {});
        // The name is what gives a map its role, so it has to be set before the layout generates
        // anything.
        g_Engine.names[map] = name;
        return map;
    }
    // Nine maps: the start, four fixed level-1 maps, three of no role and the final map.
    std::vector<CountingMap*> NineMaps()
    {
        // The fixed maps are scattered over indices 1, 4, 6 and 7 and the maps without a role over
        // 2, 3 and 5. The tests use these indices as literals, so a change of order here must be
        // carried over to them.
        const char* roles[] = {kvgame::names::kStartMapName, kvgame::names::kFixedMapName, "Map 3", "Map 4",
                               kvgame::names::kFixedMapName, "Map 6", kvgame::names::kFixedMapName,
                               kvgame::names::kFixedMapName, kvgame::names::kFinalMapName};
        std::vector<CountingMap*> made;
        m_Layout->maps = srt::Array<WorldMap*>::New(9);
        for (int32_t i = 0; i < 9; ++i)
        {
            made.push_back(NewMap(roles[i]));
            (*m_Layout->maps)[i] = made.back();
        }
        // One entry for each world cell, all null until maps are placed; cell (x, y) is at x * 3 +
        // y.
        m_Layout->world = srt::Array<WorldMap*>::New(9);
        return made;
    }
    // Tiles of the kind made from a prefab of class T.
    template <class T> void GivePrefab(int32_t kind)
    {
        auto* prefab = game_test::NewAlive<KavelEngine::GameObject>();
        auto* tile = game_test::NewAlive<T>();
        tile->kind = kind;
        g_Engine.componentOf[prefab] = tile;
        // The kind number is part of the resource path, so a prefab is found only if this key and
        // the tile's kind agree.
        g_Engine.resources["Tiles/Kind" + std::to_string(kind)] = prefab;
    }
    // Works from the map's transform and not from the world array, so comparing the result with
    // MapAt shows that both were updated together.
    GridCoord CellOf(WorldMap* map) { return m_Layout->PositionToCell(map->get_transform()->get_position()); }

    kvgame::MainGameController* m_Controller = nullptr;
    game_test::TestWorld m_World;
    WorldLayout* m_Layout = nullptr;
};
} // namespace

TEST_F(WorldLayoutTest, NineMapsFillTheWorldFromACornerWithTheFinalMapLast)
{
    // Draws: the three levels, then corner 2 (the top right); every later pick takes the first entry.
    for (int32_t draw : {1, 0, 0, 2})
        g_Engine.draws.push_back(draw);
    std::vector<CountingMap*> maps = NineMaps();
    m_Layout->GenerateMaps();
    const GridCoord start = CellOf(maps[0]);
    // A corner has both coordinates at an end of the range 0 to 2. Any of the four passes, so the
    // check does not depend on how corners are numbered.
    EXPECT_TRUE((start.x == 0 || start.x == 2) && (start.y == 0 || start.y == 2));
    std::vector<int32_t> filled;
    for (CountingMap* map : maps)
    {
        const GridCoord cell = CellOf(map);
        ASSERT_TRUE(m_Layout->IsInWorld(cell));
        EXPECT_EQ(m_Layout->MapAt(cell), map);
        // Gives each cell its own number, (2, 1) becoming 7. Once sorted, the list equals 0 to 8
        // only if no cell is empty or used twice.
        filled.push_back(cell.x * 3 + cell.y);
        EXPECT_EQ(map->generations, 1);
    }
    std::sort(filled.begin(), filled.end());
    EXPECT_EQ(filled, (std::vector<int32_t>{0, 1, 2, 3, 4, 5, 6, 7, 8}));
    // The final map touches an earlier one.
    bool touches = false;
    // Directions run from 1 to 4 while the neighbour array starts at 0, hence the d - 1 here and
    // below.
    for (int32_t d = 1; d <= 4; ++d)
        touches = touches || (*maps[8]->neighbours)[d - 1] != nullptr;
    EXPECT_TRUE(touches);
    // Levels: 1 for the start and fixed maps, {2, 2, 3} for the others, 4 for the final map.
    std::vector<int32_t> unnamed{maps[2]->level, maps[3]->level, maps[5]->level};
    // The draws decide which map gets which level, so only the set of levels is compared, not
    // their order.
    std::sort(unnamed.begin(), unnamed.end());
    EXPECT_EQ(unnamed, (std::vector<int32_t>{2, 2, 3}));
    for (int32_t i : {0, 1, 4, 6, 7})
        EXPECT_EQ(maps[i]->level, 1);
    EXPECT_EQ(maps[8]->level, 4);
    // Neighbours follow the world grid, with none past its edges.
    for (CountingMap* map : maps)
        for (int32_t d = 1; d <= 4; ++d)
        {
            const GridCoord next = GridCoord::Step(CellOf(map), d);
            EXPECT_EQ((*map->neighbours)[d - 1], m_Layout->IsInWorld(next) ? m_Layout->MapAt(next) : nullptr);
        }
    // A second call generates nothing again.
    m_Layout->GenerateMaps();
    EXPECT_EQ(maps[4]->generations, 1);
}

// The world quests come in their order (renown, gate, the checklist of maps,
// the bosses'), started, unread and listed without a map, the two
// checklists counting the nine maps; the two special tiles go to two
// different maps among the fixed and unnamed ones, the countdown tile with
// its first pickup.
TEST_F(WorldLayoutTest, ANewWorldMakesItsFourQuestsAndPutsTheSpecialTilesOnTwoOtherMaps)
{
    // The manager has to exist and be awake before GenerateMaps, which adds the new quests to it.
    m_Controller->questManager = game_test::NewGameObject<kvgame::QuestManager>();
    m_Controller->questManager->Awake();
    game_test::InstallQuestAssets();
    // The countdown tile pays gold 30 every 4 years.
    auto* countdownPrefab = game_test::NewAlive<KavelEngine::GameObject>();
    auto* countdownTile = game_test::NewAlive<MapTile>();
    countdownTile->kind = WorldLayout::kCountdownTileKind;
    auto* countdown = game_test::NewAlive<kvgame::LootCountdown>();
    countdown->years = 4;
    countdown->item = game_test::NewLoot(5, 30);
    // This prefab carries two components, so it uses the list form; GivePrefab registers a single
    // one through componentOf.
    g_Engine.components[countdownPrefab] = {countdownTile, countdown};
    g_Engine.resources["Tiles/Kind" + std::to_string(WorldLayout::kCountdownTileKind)] = countdownPrefab;
    GivePrefab<MapTile>(WorldLayout::kSecondSpecialTileKind);
    std::vector<CountingMap*> maps = NineMaps();
    for (CountingMap* map : maps)
    {
        map->freeCells = kvapi::NewObject<srt::List<GridCoord>>();
        map->freeCells->ctor();
        // With (4, 4) as the only free cell of each map, a special tile can land nowhere else, and
        // the checks below need to look at just that cell.
        map->freeCells->Add(GridCoord{4, 4});
    }
    m_Layout->GenerateMaps();

    kvgame::QuestManager* manager = m_Controller->questManager;
    // The getters' numbers differ from the manager's order: the fourth quest is added first, at
    // index 0, followed by the first, second and third.
    kvgame::Quest* const inOrder[] = {m_Layout->GetQuest4(), m_Layout->GetQuest1(), m_Layout->GetQuest2(),
                                      m_Layout->GetQuest3()};
    const int32_t types[] = {18, 8, 17, 14};
    for (int32_t i = 0; i < 4; ++i)
    {
        SCOPED_TRACE(i);
        ASSERT_NE(inOrder[i], nullptr);
        EXPECT_EQ(manager->GetQuest(i), inOrder[i]);
        EXPECT_EQ(inOrder[i]->questType, types[i]);
        EXPECT_TRUE(inOrder[i]->started);
        EXPECT_FALSE(inOrder[i]->updated);
    }
    // Nothing at index 4 shows that exactly four quests were added.
    EXPECT_EQ(manager->GetQuest(4), nullptr);
    EXPECT_EQ(m_Layout->GetRenownQuest(), m_Layout->GetQuest4());
    EXPECT_EQ(m_Layout->GetGateQuest(), m_Layout->GetQuest1());
    for (kvgame::Quest* checklist : {m_Layout->GetQuest2(), m_Layout->GetQuest3()})
    {
        // Within this loop maps names the checklist and hides the vector of maps outside it. Both
        // checklist kinds are read through the same class.
        auto* maps = static_cast<kvgame::VisitMapsQuest*>(checklist);
        EXPECT_EQ(maps->GetTargetCount(), 9);
        EXPECT_EQ(maps->visited->get_Count(), 9);
    }

    // Entry 0 collects the maps holding the countdown tile, entry 1 those holding any other tile
    // at (4, 4), which can only be the second special kind.
    std::vector<int32_t> specialOn[2];
    for (int32_t i = 0; i < 9; ++i)
        if (MapTile* tile = maps[i]->GetTile(4, 4); tile != nullptr)
            specialOn[tile->kind == WorldLayout::kCountdownTileKind ? 0 : 1].push_back(i);
    // These have to be ASSERT and not EXPECT, since the lines below read the first element of both
    // lists.
    ASSERT_EQ(specialOn[0].size(), 1u);
    ASSERT_EQ(specialOn[1].size(), 1u);
    EXPECT_NE(specialOn[0][0], specialOn[1][0]);
    for (int32_t i : {specialOn[0][0], specialOn[1][0]})
        EXPECT_TRUE(i != 0 && i != 8) << i; // never the start or the final map
    // The countdown tile holds its first pickup at once.
    MapTile* paid = maps[specialOn[0][0]]->GetTile(4, 4);
    ASSERT_EQ(paid->GetPickups()->get_Count(), 1);
    EXPECT_EQ(static_cast<kvgame::Loot*>(paid->GetPickups()->get_Item(0)->GetItem())->GetAmount(), 30);
    // The second special tile's prefab has no countdown component, so it starts without a pickup.
    EXPECT_EQ(maps[specialOn[1][0]]->GetTile(4, 4)->GetPickups()->get_Count(), 0);
}

TEST_F(WorldLayoutTest, AMissingMapTakesNoCellAndQueriesOutsideTheWorldFindNothing)
{
    m_Layout->world = srt::Array<WorldMap*>::New(9);
    m_Layout->frontier = kvapi::NewObject<srt::List<GridCoord>>();
    m_Layout->frontier->ctor();
    // A single candidate cell shows whether PlaceMap used one up: with no map to place, (0, 0)
    // must remain for the next map.
    m_Layout->frontier->Add(GridCoord{0, 0});
    const GridCoord none = m_Layout->PlaceMap(nullptr);
    EXPECT_EQ(none.x, -1);
    EXPECT_EQ(none.y, -1);
    EXPECT_EQ(m_Layout->frontier->get_Count(), 1);
    // World cells lie 11 apart with column 0 at x 0, so -20 is nearest to column -2 and the 40
    // below to column 4, both outside 0 to 2.
    EXPECT_EQ(m_Layout->GetTileAtPosition(-20.0f, 0.0f), nullptr);
    EXPECT_FALSE(m_Layout->IsRevealedAtPosition(KavelEngine::Vector3{40.0f, 0.0f, 0.0f}));
}

TEST_F(WorldLayoutTest, ATileBetweenTwoMapsIsTheNearestWorldCellsOne)
{
    WorldMap* left = NewMap("Map 1", 2);
    WorldMap* right = NewMap("Map 2", 2);
    m_Layout->world = srt::Array<WorldMap*>::New(9);
    (*m_Layout->world)[0] = left;
    (*m_Layout->world)[3] = right; // cell (1, 0)
    // NewMap left both maps at the origin; 11 is the distance between neighbouring world cells, so
    // this matches column 1.
    right->get_transform()->set_position(KavelEngine::Vector3{11.0f, 0.0f, 0.0f});
    auto* tileLeft = game_test::NewAlive<MapTile>();
    auto* tileRight = game_test::NewAlive<MapTile>();
    (*left->tiles)[static_cast<intptr_t>(1) * 2 + 1] = tileLeft;  // x 1, y 1: at (0, 0)
    (*right->tiles)[static_cast<intptr_t>(0) * 2 + 1] = tileRight; // x 0, y 1: at (10, 0)
    EXPECT_EQ(m_Layout->GetTileAtPosition(0.0f, 0.0f), tileLeft);
    // 5 is closer to the left map's centre at 0 than to 11. In a map 2 wide, column 0 lies at -1,
    // so this point would be column 6, and the search does not go on to the right map.
    EXPECT_EQ(m_Layout->GetTileAtPosition(5.0f, 0.0f), nullptr); // left map, outside its cells
    EXPECT_EQ(m_Layout->GetTileAtPosition(10.0f, 0.0f), tileRight);
}

TEST_F(WorldLayoutTest, TheBorderPairsGatesTowardTheRightAndLowerNeighboursAndFillsTheRing)
{
    GivePrefab<GateTile>(7);
    GivePrefab<MapTile>(6);
    // Direction 3 is right (+x) and 4 is down (-y). The drawn b is the position along the shared
    // edge: for direction 3 the gates are at (9, b) and (0, b), for direction 4 at (b, 0) and (b,
    // 9).
    const struct
    {
        int32_t direction, b;
        GridCoord here, there;
    } cases[] = {{3, 1, {9, 1}, {0, 1}}, {3, 8, {9, 8}, {0, 8}}, {4, 5, {5, 0}, {5, 9}}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.direction << " " << c.b);
        WorldMap* map = NewMap("Map 1");
        WorldMap* neighbour = NewMap("Map 2");
        neighbour->get_transform()->set_position(c.direction == 3 ? KavelEngine::Vector3{11.0f, 0.0f, 0.0f}
                                                                  : KavelEngine::Vector3{0.0f, -11.0f, 0.0f});
        map->neighbours = srt::Array<WorldMap*>::New(4);
        neighbour->neighbours = srt::Array<WorldMap*>::New(4);
        (*map->neighbours)[c.direction - 1] = neighbour;
        (*neighbour->neighbours)[kvgame::GridDirections::Opposite(c.direction) - 1] = map;
        auto* border = game_test::NewAlive<MapBorder>();
        border->map = map;
        auto* otherBorder = game_test::NewAlive<MapBorder>();
        otherBorder->map = neighbour;
        // Both lists outlive a loop pass; without clearing them, front() below would still show
        // the first case's range.
        g_Engine.draws.clear();
        g_Engine.ranges.clear();
        g_Engine.draws.push_back(c.b);
        border->Decorate();
        // The upper end is exclusive, so b runs from 1 to 8 and a gate never lands on a corner,
        // where two edges meet.
        EXPECT_EQ(g_Engine.ranges.front(), (std::pair<int32_t, int32_t>{1, 9}));
        // The type is asserted first because the static_cast below does no check of its own.
        ASSERT_TRUE(srt::ObjectIsInstanceOf(map->GetTileAt(c.here), srt::ClassOf<GateTile>()));
        ASSERT_TRUE(srt::ObjectIsInstanceOf(neighbour->GetTileAt(c.there), srt::ClassOf<GateTile>()));
        auto* gate = static_cast<GateTile*>(map->GetTileAt(c.here));
        auto* partner = static_cast<GateTile*>(neighbour->GetTileAt(c.there));
        EXPECT_EQ(gate->GetPartner(), partner);
        EXPECT_EQ(partner->GetPartner(), gate);
        // The rest of the ring is border tiles; the inside stays empty.
        int32_t ring = 0;
        for (int32_t x = 0; x < 10; ++x)
            for (int32_t y = 0; y < 10; ++y)
                if (MapTile* tile = map->GetTile(x, y); tile != nullptr && tile->kind == 6)
                    ++ring;
        // The ring of a 10 by 10 map has 4 * 10 - 4 = 36 cells, and one of them is the gate.
        EXPECT_EQ(ring, 35);
        EXPECT_EQ(map->GetTile(4, 4), nullptr);
        // The neighbour's own dressing makes nothing back toward this map.
        g_Engine.draws.push_back(3);
        // Gates are made only toward directions 3 and 4, so each pair is created once, by its left
        // or upper map. The neighbour, dressed second, has to keep the gate already on its ring; a
        // replacement would break the link checked above.
        otherBorder->Decorate();
        EXPECT_EQ(neighbour->GetTileAt(c.there), partner);
        EXPECT_EQ(neighbour->GetTilesOfKind(7)->get_Count(), 1);
    }
}

TEST_F(WorldLayoutTest, TheBaseManagerGeneratesEveryMapOnce)
{
    // Uses the base class directly, without a world grid or neighbours, so only the guard against
    // a second generation is tested.
    auto* manager = game_test::NewGameObject<kvgame::WorldMapManager>();
    CountingMap* first = NewMap("Map 0");
    CountingMap* second = NewMap("Map 1");
    manager->maps = srt::Array<WorldMap*>::New(2);
    (*manager->maps)[0] = first;
    (*manager->maps)[1] = second;
    manager->GenerateMaps();
    // The counter rises on every Generate call, so without that guard the counts below would be 2.
    manager->GenerateMaps();
    EXPECT_EQ(first->generations, 1);
    EXPECT_EQ(second->generations, 1);
}
