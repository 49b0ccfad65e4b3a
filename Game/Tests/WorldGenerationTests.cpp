/*
 * Runs the map recipes, the portal and roaming tile placement and the world hints on a fake engine
 * and compares tiles, quests and free cells with exact expectations. Random choices come from
 * g_Engine.draws in the order the code asks for them; once that queue is empty a draw yields its
 * lower bound, and the requested half-open ranges pile up in g_Engine.ranges. Quest making goes
 * through function pointers in GenerationServices, which the base fixture swaps for recorders and
 * puts back afterwards. The portal fixture builds on that one with four generated maps, and the
 * hint fixture adds a hint manager on top.
 */
#include "Game/Characters/AppearanceLibrary.h"
#include "Platform/ScriptRuntime/Runtime.h"
#include "Game/Core/MainGameController.h"
#include "Game/Core/SceneNames.h"
#include "Game/Menus/AchievementTracker.h"
#include "Game/Quests/HintManager.h"
#include "Game/Quests/MapQuests.h"
#include "Game/Quests/QuestFactory.h"
#include "Game/Quests/QuestKinds.h"
#include "Game/Tests/FeedbackFakes.h"
#include "Game/Tests/GoalFakes.h"
#include "Game/Tests/TileFakes.h"
#include "Game/Tiles/MapTile.h"
#include "Game/Tiles/TilePrefabCache.h"
#include "Game/Tiles/YearTiles.h"
#include "Game/Views/SoundPlayer.h"
#include "Game/World/MapTypes.h"
#include "Game/World/TownTile.h"
#include "Game/World/WorldGeneration.h"
#include "Game/World/WorldLayout.h"
#include "Game/World/WorldMap.h"
#include "ScriptAPI/Core/NewObject.h"
#include "Platform/ScriptRuntime/Exception.h"
#include "Platform/ScriptRuntime/Text.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <utility>
#include <vector>

using game_test::g_Engine;
using kvgame::GenerationServices;
using kvgame::GridCoord;
using kvgame::MapTile;
using kvgame::Quest;
using kvgame::WorldMap;

namespace
{
// A quest place that makes its own quest when it is set up, as the kind-42 tiles do.
struct QuestPlaceTile : MapTile
{
    KV_CLASS(QuestPlaceTile);
    // Defined further down, after NewQuest, which it calls.
    void Setup_impl();
};
// A portal whose renderer is its own.
struct TestPortal : kvgame::PortalTile
{
    KV_CLASS(TestPortal);
    void Setup_impl()
    {
        // The portal tests look up visibility by renderer, so two portals must not share one. It
        // is assigned before the base set-up, which therefore already runs with the renderer in
        // place.
        spriteRenderer = game_test::NewAlive<KavelEngine::SpriteRenderer>();
        MapTile::Setup_impl();
    }
};
// A tile whose renderer is its own.
struct TestShownTile : MapTile
{
    KV_CLASS(TestShownTile);
    void Setup_impl()
    {
        spriteRenderer = game_test::NewAlive<KavelEngine::SpriteRenderer>();
        MapTile::Setup_impl();
    }
};
// Water with its own renderers and shore pieces.
struct TestWater : kvgame::WaterTile
{
    KV_CLASS(TestWater);
    void Setup_impl()
    {
        mainRenderer = game_test::NewAlive<KavelEngine::SpriteRenderer>();
        overlayRenderer = game_test::NewAlive<KavelEngine::SpriteRenderer>();
        // Walks the three array fields by address, so the assignment in the body replaces the
        // field itself and not a local copy of the pointer.
        for (auto** parts : {&edges, &outerCorners, &innerCorners})
        {
            *parts = srt::Array<KavelEngine::SpriteRenderer*>::New(4);
            for (int32_t i = 0; i < 4; ++i)
                (**parts)[i] = game_test::NewAlive<KavelEngine::SpriteRenderer>();
        }
        MapTile::Setup_impl();
    }
};
// A map whose recipe adds three water tiles to the base pass.
struct WaterMap : WorldMap
{
    KV_CLASS(WaterMap);
    void Generate_impl()
    {
        // The base pass has to come first because it fills the free cells that the water is then
        // placed on.
        WorldMap::Generate_impl();
        (void)PlaceTilesOfKind(32, 3);
    }
};
// A location without its sprites.
struct TestLocation : kvgame::LocationTile
{
    KV_CLASS(TestLocation);
    // Calls MapTile's set-up directly and so skips the one of LocationTile, its immediate base.
    void Setup_impl() { MapTile::Setup_impl(); }
};
} // namespace

void QuestPlaceTile::RegisterClass(srt::ClassBuilder<QuestPlaceTile>& c)
{
    c.extends<MapTile>();
    // Registering the method under the name Setup puts it in the place of the base's virtual
    // method, so a tile made from such a prefab gets its quest during the normal set-up. The other
    // test classes below override in the same way, WaterMap with Generate.
    c.virtual_method<&QuestPlaceTile::Setup_impl>("Setup");
}
void TestLocation::RegisterClass(srt::ClassBuilder<TestLocation>& c)
{
    c.extends<kvgame::LocationTile>();
    c.virtual_method<&TestLocation::Setup_impl>("Setup");
}
void TestPortal::RegisterClass(srt::ClassBuilder<TestPortal>& c)
{
    c.extends<kvgame::PortalTile>();
    c.virtual_method<&TestPortal::Setup_impl>("Setup");
}
void TestWater::RegisterClass(srt::ClassBuilder<TestWater>& c)
{
    c.extends<kvgame::WaterTile>();
    c.virtual_method<&TestWater::Setup_impl>("Setup");
}
void WaterMap::RegisterClass(srt::ClassBuilder<WaterMap>& c)
{
    c.extends<WorldMap>();
    c.virtual_method<&WaterMap::Generate_impl>("Generate");
}
void TestShownTile::RegisterClass(srt::ClassBuilder<TestShownTile>& c)
{
    c.extends<MapTile>();
    c.virtual_method<&TestShownTile::Setup_impl>("Setup");
}

namespace
{
const srt::ImageRegistration kGenerationTestImage[] = {
    [](srt::ImageBuilder& image) {
        image.add<QuestPlaceTile>("GameTest", "QuestPlaceTile");
        image.add<TestLocation>("GameTest", "TestLocation");
        image.add<TestPortal>("GameTest", "TestPortal");
        image.add<TestShownTile>("GameTest", "TestShownTile");
        image.add<TestWater>("GameTest", "TestWater");
        image.add<WaterMap>("GameTest", "WaterMap");
    },
};
// The comma operator drops the result of DeclareImage and yields true. The declaration thus runs
// as part of this file's static initialisation, before a test needs the classes, and the fixture
// asserts the flag.
const bool g_GenerationTestImage = (srt::DeclareImage("WorldGenerationTests.dll", kGenerationTestImage, 1), true);

// The quests the fake factory made: (type code, map), and the kill quests' (level, bonus).
std::vector<std::pair<int32_t, WorldMap*>> g_Made;
std::vector<std::pair<int32_t, int32_t>> g_Kills;
// Filled by RecordStart, in the order the start tiles are reported.
std::vector<MapTile*> g_StartTiles;

Quest* NewQuest(int32_t code)
{
    auto* quest = game_test::NewAsset<kvgame::PlainQuest>();
    // The type field is one byte wide, so a code must lie in 0 to 255 to come back unchanged from
    // Codes.
    quest->questType = static_cast<uint8_t>(code);
    return quest;
}
Quest* FakeFactory(int32_t code, WorldMap* map)
{
    g_Made.emplace_back(code, map);
    return NewQuest(code);
}
// Ignores the character and returns code 99, which keeps a kill quest from this function apart
// from the code 15 that the real factory gives it.
Quest* FakeKillQuest(kvgame::Character*, int32_t level, int32_t bonus)
{
    g_Kills.emplace_back(level, bonus);
    return NewQuest(99);
}
void RecordStart(MapTile* tile)
{
    g_StartTiles.push_back(tile);
}
} // namespace

void QuestPlaceTile::Setup_impl()
{
    // The quest is attached before the base set-up, so it is already there when that code and the
    // map look at the tile.
    SetQuest(NewQuest(42));
    MapTile::Setup_impl();
}

namespace
{
class WorldGenerationTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(g_GenerationTestImage);
        m_Controller = game_test::StartCharacterGame(30);
        ASSERT_NE(m_Controller, nullptr);
        ASSERT_TRUE(game_test::StartTileTestEngine());
        // Set again after the second engine start, so the controller made above is the current one
        // whatever that start did to the instance.
        kvgame::MainGameController::s_Instance = m_Controller;
        g_Engine.ownTransforms = true;
        // A prefab cached by an earlier test would otherwise be used in place of the ones
        // registered below.
        kvgame::TilePrefabCache::Clear();
        // Each test starts from a collected heap, so what earlier suites
        // allocated does not decide where a collection falls inside it.
        srt::GCCollect();
        g_Made.clear();
        g_Kills.clear();
        g_StartTiles.clear();
        GenerationServices::s_MakeQuest = &FakeFactory;
        GenerationServices::s_MakeKillQuest = &FakeKillQuest;
        GenerationServices::s_RecordStartTile = &RecordStart;
        // The layouts' villagers need the appearance library's content.
        WorldMap::s_FixedCharacterMaker = nullptr;
        // Every kind from 0 to 63 gets a plain tile except 42, which follows below. Kinds 23 and
        // 59 are first filled here and then replaced, because a later GivePrefab for the same kind
        // overwrites the resource entry.
        for (int32_t kind = 0; kind < 64; ++kind)
            if (kind != 42)
                GivePrefab<MapTile>(kind);
        GivePrefab<QuestPlaceTile>(42);
        GivePrefab<QuestPlaceTile>(23);
        GivePrefab<TestPortal>(59);
    }
    void TearDown() override
    {
        kvgame::TilePrefabCache::Clear();
        // These pointers are static and outlive the fixture, so the real functions go back in;
        // otherwise later suites would generate maps with the recorders of this file.
        GenerationServices::s_MakeQuest = &GenerationServices::FactoryQuest;
        GenerationServices::s_MakeKillQuest = &GenerationServices::FactoryKillQuest;
        GenerationServices::s_RecordStartTile = &GenerationServices::ControllerHomeTile;
        WorldMap::s_FixedCharacterMaker = &kvgame::AppearanceLibrary::CreateFixedCharacter;
        kvgame::MainGameController::s_Instance = nullptr;
    }

    // Publishes a prefab under the resource path built from its kind, with a tile of class T as
    // its component. Calling it again for a kind replaces the entry, but a prefab that was already
    // cached needs TilePrefabCache::Clear first. The returned tile belongs to the prefab, so
    // fields set on it before generation are there when the prefab is used.
    template <class T> T* GivePrefab(int32_t kind)
    {
        auto* prefab = game_test::NewAlive<KavelEngine::GameObject>();
        auto* tile = game_test::NewAlive<T>();
        tile->kind = kind;
        // The fake engine's tables are not seen by the collector: the
        // prefabs are held for the whole run, as loaded resources are.
        (void)srt::GCHandleNew(prefab);
        (void)srt::GCHandleNew(tile);
        g_Engine.components[prefab] = {tile};
        g_Engine.resources["Tiles/Kind" + std::to_string(kind)] = prefab;
        return tile;
    }
    game_test::FakeTransform m_HomePlace;
    // Makes a map that is ready for Generate: an empty grid, a level and an empty quest list. The
    // recipes can be called on it at once, while the tests may still change townCount, hasTilePair
    // or singleStart beforehand, since these are read during generation.
    template <class M = WorldMap> M* NewMap(int32_t level = 2)
    {
        auto* map = game_test::NewGameObject<M>();
        // One factor is widened first, so the product is computed in the array's length type and
        // not in 32 bits.
        map->tiles = srt::Array<MapTile*>::New(static_cast<intptr_t>(map->width) * map->height);
        map->level = level;
        map->quests = kvapi::NewObject<srt::List<Quest*>>();
        // NewObject is followed by an explicit constructor call here and elsewhere in the file;
        // the list is used only after it.
        map->quests->ctor();
        return map;
    }
    // Lists the type codes in the order the quests were added. Comparing the whole vector checks
    // both which quests a recipe makes and in what sequence.
    static std::vector<int32_t> Codes(WorldMap* map)
    {
        std::vector<int32_t> codes;
        for (int32_t i = 0; i < map->quests->get_Count(); ++i)
            codes.push_back(map->quests->get_Item(i)->questType);
        return codes;
    }
    static int32_t CountKind(WorldMap* map, int32_t kind) { return map->GetTilesOfKind(kind)->get_Count(); }
    static bool Same(GridCoord a, GridCoord b) { return a.x == b.x && a.y == b.y; }

    // A rival prefab on the map's town skin: a character with four slots and 20 years.
    kvgame::Character* GiveRival(WorldMap* map)
    {
        auto* skin = game_test::NewAlive<kvgame::TownSkin>();
        auto* prefab = game_test::NewAlive<KavelEngine::GameObject>();
        kvgame::Character* rival = game_test::NewCharacter<kvgame::Character>(m_World, nullptr, 20);
        rival->initialized = true; // the character factory's set-up is not under test
        g_Engine.components[prefab] = {rival};
        // SpawnRival gets its character through the map's skin, so this must be set before
        // Generate or SpawnRival runs. The returned character is the prefab's component.
        skin->playerPrefab = prefab;
        map->townSkin = skin;
        return rival;
    }
    static std::vector<kvgame::Equipment*> Held(kvgame::Character* character)
    {
        std::vector<kvgame::Equipment*> held;
        // Walks the four slots and skips the empty ones, so an index into the result is a position
        // among the held items and not a slot number.
        for (int32_t i = 0; i < 4; ++i)
            if (kvgame::Equipment* e = (*character->GetEquipment())[i])
                held.push_back(e);
        return held;
    }

    kvgame::MainGameController* m_Controller = nullptr;
    game_test::TestWorld m_World;
};
} // namespace

TEST_F(WorldGenerationTest, ALoadedMapIsLeftAloneByEveryRecipe)
{
    WorldMap* maps[] = {NewMap<kvgame::OuterMap>(), NewMap<kvgame::RivalHuntMap>(), NewMap<kvgame::WorldMapB>(),
                        NewMap<WorldMap>()};
    for (WorldMap* map : maps)
    {
        // The flag alone must stop the recipe: no tile, no quest and no rival may appear, and
        // neither quest function may be called.
        map->isLoaded = true;
        map->Generate();
        for (int32_t i = 0; i < map->tiles->Length(); ++i)
            EXPECT_EQ((*map->tiles)[i], nullptr);
        EXPECT_EQ(map->quests->get_Count(), 0);
        EXPECT_EQ(map->GetRival(), nullptr);
    }
    EXPECT_TRUE(g_Made.empty());
    EXPECT_TRUE(g_Kills.empty());
}

TEST_F(WorldGenerationTest, SizeClassAndFreeCellsOfTheBasePass)
{
    const struct
    {
        WorldMap* map;
        int32_t sizeClass;
    } cases[] = {{NewMap<WorldMap>(2), 8}, {NewMap<WorldMap>(1), 7}, {NewMap<WorldMap>(0), 7},
                 {NewMap<kvgame::WorldMapB>(1), 6}, {NewMap<kvgame::RivalHuntMap>(3), 8}};
    for (const auto& k : cases)
    {
        // Without towns and without the linked pair the base pass leaves nothing but plain ground,
        // which makes the free cells easy to predict.
        k.map->townCount = 0;
        k.map->hasTilePair = false;
        // The qualified name switches off virtual dispatch, so even a WorldMapB or RivalHuntMap
        // runs the base pass alone and none of its own recipe. The size class still follows the
        // real type: at level 1 a plain map gets 7 and a WorldMapB gets 6.
        k.map->WorldMap::Generate_impl();
        EXPECT_EQ(k.map->GetSizeClass(), k.sizeClass);
    }
    // Interior cells only, row after row; each got plain ground and stays free.
    WorldMap* map = cases[0].map;
    // The interior runs from 1 to 8 each way, hence 8 x 8 = 64 cells.
    ASSERT_EQ(map->freeCells->get_Count(), 64);
    int32_t i = 0;
    for (int32_t y = 1; y <= 8; ++y)
        for (int32_t x = 1; x <= 8; ++x)
        {
            EXPECT_TRUE(Same(map->freeCells->get_Item(i++), GridCoord{x, y}));
            ASSERT_NE(map->GetTile(x, y), nullptr);
            EXPECT_EQ(map->GetTile(x, y)->kind, 0);
        }
    EXPECT_EQ(map->GetTile(0, 0), nullptr);
    EXPECT_EQ(map->GetTile(9, 5), nullptr);
    EXPECT_EQ(CountKind(map, 0), 64);
}

TEST_F(WorldGenerationTest, StartModeRingsTheHomeAndRecordsIt)
{
    WorldMap* map = NewMap();
    map->singleStart = true;
    map->hasTilePair = false;
    // The two draws become x and y of the home, here (3, 4).
    g_Engine.draws = {3, 4};
    map->WorldMap::Generate_impl();
    ASSERT_GE(g_Engine.ranges.size(), 2u);
    // The half-open range [2, 7) gives 2 to 6. The ring around the home therefore stays within 1
    // to 7 and never touches the border cells.
    EXPECT_EQ(g_Engine.ranges[0], (std::pair<int32_t, int32_t>{2, 7}));
    EXPECT_EQ(g_Engine.ranges[1], (std::pair<int32_t, int32_t>{2, 7}));
    MapTile* home = map->GetTile(3, 4);
    ASSERT_NE(home, nullptr);
    EXPECT_EQ(home->kind, 13);
    // The ring consists of the left, upper, right and lower neighbours; the diagonal cells are not
    // part of it.
    for (GridCoord n : {GridCoord{2, 4}, GridCoord{3, 5}, GridCoord{4, 4}, GridCoord{3, 3}})
        EXPECT_EQ(map->GetTileAt(n)->kind, 35);
    ASSERT_EQ(map->GetTowns()->get_Count(), 1);
    EXPECT_EQ(map->GetTowns()->get_Item(0), home);
    ASSERT_NE(home->GetQuest(), nullptr);
    EXPECT_EQ(home->GetQuest()->questType, 11);
    EXPECT_EQ(Codes(map), (std::vector<int32_t>{11}));
    EXPECT_EQ(g_StartTiles, (std::vector<MapTile*>{home}));
    // The home and its ring left the free cells.
    EXPECT_EQ(map->freeCells->get_Count(), 64 - 5);
}

// The controller's home follows the start tile of the last generated start
// map; a start tile that is no home leaves the controller without one.
TEST_F(WorldGenerationTest, TheStartTileBecomesTheControllersHomeWhenItIsAHome)
{
    // Puts the real function back in place of the recorder, because this test is about what it
    // does to the controller.
    GenerationServices::s_RecordStartTile = &GenerationServices::ControllerHomeTile;
    // The class of the prefab decides the outcome here: the kind stays 13 in both halves of the
    // test, once as a HomeTile and once as a plain MapTile.
    GivePrefab<kvgame::HomeTile>(13);
    WorldMap* map = NewMap();
    map->singleStart = true;
    map->hasTilePair = false;
    g_Engine.draws = {3, 4};
    map->WorldMap::Generate_impl();
    MapTile* start = map->GetTile(3, 4);
    ASSERT_NE(start, nullptr);
    ASSERT_TRUE(srt::ClassIsSubclassOf(start->klass, srt::ClassOf<kvgame::HomeTile>()));
    EXPECT_EQ(m_Controller->GetHomeTile(), start);

    // A town map makes no start tile and leaves the home as it is.
    WorldMap* towns = NewMap();
    towns->hasTilePair = false;
    towns->WorldMap::Generate_impl();
    EXPECT_EQ(m_Controller->GetHomeTile(), start);

    // Kind 13 was loaded by the first map, so the cache has to be emptied before the new prefab
    // can take effect.
    kvgame::TilePrefabCache::Clear();
    GivePrefab<MapTile>(13);
    WorldMap* plain = NewMap();
    plain->singleStart = true;
    plain->hasTilePair = false;
    g_Engine.draws = {5, 2};
    plain->WorldMap::Generate_impl();
    ASSERT_NE(plain->GetTile(5, 2), nullptr);
    // The earlier home is dropped and not kept, so the controller never points at a home of a map
    // that is no longer the last start map.
    EXPECT_EQ(m_Controller->GetHomeTile(), nullptr);
}

TEST_F(WorldGenerationTest, TownsSitInTheirQuartersWithARingAndOneSpecialPlace)
{
    WorldMap* map = NewMap();
    // Turning the pair off keeps its placement from using draws, so the sixteen numbers belong to
    // the towns alone.
    map->hasTilePair = false;
    // Towns 0-2 at their corners with special kind 15 on the first ring cell;
    // town 3 (corner (1, 5)) at offset (3, 2), kind index 4 (11) on ring cell 1 (up).
    g_Engine.draws = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 3, 2, 4, 1};
    map->WorldMap::Generate_impl();
    // A centre is the corner of its quarter plus the two offsets. The corners are (1, 1), (5, 1),
    // (5, 5) and (1, 5), so town 3 ends up at (1 + 3, 5 + 2) = (4, 7).
    const GridCoord centres[] = {{1, 1}, {5, 1}, {5, 5}, {4, 7}};
    ASSERT_EQ(map->GetTowns()->get_Count(), 4);
    for (int32_t i = 0; i < 4; ++i)
    {
        EXPECT_TRUE(Same(map->GetTowns()->get_Item(i)->GetGridPosition(), centres[i])) << i;
        EXPECT_EQ(map->GetTileAt(centres[i])->kind, 52);
    }
    // The centre draws range over a quarter: [0, 4) each way.
    EXPECT_EQ(g_Engine.ranges[0], (std::pair<int32_t, int32_t>{0, 4}));
    // A town takes four draws: x offset, y offset, index of the special kind, ring cell. Entry 2
    // is thus the kind draw of town 0, with six kinds to choose from.
    EXPECT_EQ(g_Engine.ranges[2], (std::pair<int32_t, int32_t>{0, 6}));
    // Town 3: ring left (3, 7), up (4, 8) replaced by kind 11, right (5, 7), down (4, 6).
    EXPECT_EQ(map->GetTile(3, 7)->kind, 8);
    EXPECT_EQ(map->GetTile(4, 8)->kind, 11);
    EXPECT_EQ(map->GetTile(5, 7)->kind, 8);
    EXPECT_EQ(map->GetTile(4, 6)->kind, 8);
    // Town 0 at (1, 1): its left and down neighbours are border cells, ringed too.
    EXPECT_EQ(map->GetTile(0, 1)->kind, 15);
    // Town centres, ring cells and special places must have left the list, or a later placement
    // would overwrite them. What remains free is plain ground.
    for (int32_t i = 0; i < map->freeCells->get_Count(); ++i)
    {
        MapTile* tile = map->GetTileAt(map->freeCells->get_Item(i));
        EXPECT_EQ(tile->kind, 0);
    }
}

TEST_F(WorldGenerationTest, ATownWithoutEmptyNeighboursGetsNoRingNorSpecialPlace)
{
    WorldMap* map = NewMap();
    // With a single town there is a single set of draws to account for, and it sits in the quarter
    // with corner (1, 1).
    map->townCount = 1;
    map->hasTilePair = false;
    for (GridCoord n : {GridCoord{0, 1}, GridCoord{1, 2}, GridCoord{2, 1}, GridCoord{1, 0}})
        map->CreateTileAt(3, n, false);
    // Offsets of 0 put the town on (1, 1), whose four neighbours were filled by the loop above.
    // The base pass must keep tiles that already exist, so all four of kind 3 are still there
    // afterwards.
    g_Engine.draws = {0, 0};
    map->WorldMap::Generate_impl();
    EXPECT_EQ(map->GetTile(1, 1)->kind, 52);
    EXPECT_EQ(CountKind(map, 8), 0);
    EXPECT_EQ(CountKind(map, 3), 4);
    // No draws for a special place: only the two centre draws were made.
    EXPECT_EQ(g_Engine.ranges.size(), 2u);
}

TEST_F(WorldGenerationTest, TheLinkedPairSharesOneQuest)
{
    WorldMap* map = NewMap();
    // The linked pair stays switched on here, unlike in most tests, and is the sole content
    // besides the ground.
    map->townCount = 0;
    map->WorldMap::Generate_impl();
    srt::List<MapTile*>* pair = map->GetTilesOfKind(25);
    ASSERT_EQ(pair->get_Count(), 2);
    MapTile* a = pair->get_Item(0);
    MapTile* b = pair->get_Item(1);
    // The link goes both ways, so either tile leads to the other.
    EXPECT_EQ(a->GetLinkedObject(), b);
    EXPECT_EQ(b->GetLinkedObject(), a);
    ASSERT_NE(a->GetQuest(), nullptr);
    EXPECT_EQ(a->GetQuest(), b->GetQuest());
    EXPECT_EQ(Codes(map), (std::vector<int32_t>{6}));
    // One call to the factory serves both tiles; a second call would show up as a second entry,
    // and the quest would be listed twice on the map.
    EXPECT_EQ(g_Made, (std::vector<std::pair<int32_t, WorldMap*>>{{6, map}}));
    EXPECT_EQ(map->freeCells->get_Count(), 62);
}

TEST_F(WorldGenerationTest, LocationKindsKeepAwayFromGatesAndGiveTheCellsBack)
{
    // A prefab derived from LocationTile is what makes kind 30 follow the location rules, while
    // kind 31 further down keeps its plain prefab.
    auto* location = GivePrefab<TestLocation>(30);
    location->requiredPower = 3;
    WorldMap* map = NewMap();
    map->townCount = 0;
    map->hasTilePair = false;
    map->WorldMap::Generate_impl();
    map->CreateTileAt(7, 0, 4, false); // a gate on the left border next to (1, 4)
    map->CreateTileAt(7, 5, 5, false); // one inside: its four neighbours are held back
    // The gate was created by hand on (5, 5) and the cell is taken out of the list by hand too,
    // which leaves 63 free cells. Coordinates in the list are unique, so shifting the later items
    // down on removal skips nothing that could match.
    for (int32_t i = 0; i < map->freeCells->get_Count(); ++i)
        if (Same(map->freeCells->get_Item(i), GridCoord{5, 5}))
            map->freeCells->RemoveAt(i);
    const int32_t before = map->freeCells->get_Count();
    // Every draw takes the first free cell: never a held one.
    srt::List<MapTile*>* placed = map->PlaceTilesOfKind(30, 3);
    ASSERT_EQ(placed->get_Count(), 3);
    // The gate at (0, 4) blocks its one interior neighbour (1, 4), and the gate at (5, 5) blocks
    // the four cells around it.
    const std::set<std::pair<int32_t, int32_t>> held{{1, 4}, {4, 5}, {5, 6}, {6, 5}, {5, 4}};
    for (int32_t i = 0; i < 3; ++i)
    {
        const GridCoord c = placed->get_Item(i)->GetGridPosition();
        EXPECT_EQ(held.count({c.x, c.y}), 0u);
    }
    // The held cells come back at the end, in their old order.
    ASSERT_EQ(map->freeCells->get_Count(), before - 3);
    std::vector<std::pair<int32_t, int32_t>> tail;
    for (int32_t i = map->freeCells->get_Count() - 5; i < map->freeCells->get_Count(); ++i)
        tail.emplace_back(map->freeCells->get_Item(i).x, map->freeCells->get_Item(i).y);
    // The base pass lists cells row by row, so the held ones keep that order: (1, 4) and (5, 4)
    // from row 4, (4, 5) and (6, 5) from row 5, then (5, 6).
    EXPECT_EQ(tail, (std::vector<std::pair<int32_t, int32_t>>{{1, 4}, {5, 4}, {4, 5}, {6, 5}, {5, 6}}));
    // A kind that is no location takes the first free cells as drawn.
    srt::List<MapTile*>* plain = map->PlaceTilesOfKind(31, 1);
    ASSERT_EQ(plain->get_Count(), 1);
}

TEST_F(WorldGenerationTest, APlacementLargerThanTheFreeCellsPlacesWhatFitsAndWarnsOnce)
{
    WorldMap* map = NewMap();
    map->townCount = 0;
    map->hasTilePair = false;
    map->WorldMap::Generate_impl();
    // Earlier steps may have logged as well, so the test compares against this count and not
    // against zero.
    const int before = g_Engine.LogsOfType(2);
    srt::List<MapTile*>* placed = map->PlaceTilesOfKind(31, 70);
    // Asking for 70 with 64 cells free yields 64 tiles. The returned list may be shorter than
    // requested, so callers must go by its count.
    EXPECT_EQ(placed->get_Count(), 64);
    EXPECT_EQ(map->freeCells->get_Count(), 0);
    EXPECT_EQ(g_Engine.LogsOfType(2), before + 1);
    // With no cell left the result is an empty list and not null.
    EXPECT_EQ(map->PlaceTilesOfKind(31, 1)->get_Count(), 0);
}

TEST_F(WorldGenerationTest, NumberedAndSharedQuestPlaces)
{
    WorldMap* map = NewMap();
    map->townCount = 0;
    map->hasTilePair = false;
    map->WorldMap::Generate_impl();
    srt::List<MapTile*>* numbered = map->PlaceNumberedQuestTiles(3);
    ASSERT_EQ(numbered->get_Count(), 3);
    for (int32_t i = 0; i < 3; ++i)
    {
        EXPECT_EQ(numbered->get_Item(i)->kind, 42);
        // Titles count from 1 in placement order, and the quests enter the map's list in the same
        // order. The quest itself was made by the tile's own set-up; the placement adds the
        // number.
        EXPECT_EQ(numbered->get_Item(i)->GetQuest()->GetTitleNumber(), i + 1);
        EXPECT_EQ(map->quests->get_Item(i), numbered->get_Item(i)->GetQuest());
    }
    srt::List<MapTile*>* shared = map->PlaceSharedQuestTiles(4);
    ASSERT_EQ(shared->get_Count(), 4);
    for (int32_t i = 1; i < 4; ++i)
        EXPECT_EQ(shared->get_Item(i)->GetQuest(), shared->get_Item(0)->GetQuest());
    // Three numbered places bring three quests, while the four shared places add a single one of
    // code 5.
    EXPECT_EQ(Codes(map), (std::vector<int32_t>{42, 42, 42, 5}));
}

TEST_F(WorldGenerationTest, NeighboursAreLeftUpRightDownAndMissingOnesAreSkipped)
{
    WorldMap* map = NewMap();
    map->townCount = 0;
    map->hasTilePair = false;
    map->WorldMap::Generate_impl();
    srt::List<MapTile*>* around = map->GetNeighbourTiles(map->GetTile(4, 4));
    ASSERT_EQ(around->get_Count(), 4);
    // Up means a larger y in this grid: (4, 5) lies above (4, 4).
    const GridCoord order[] = {{3, 4}, {4, 5}, {5, 4}, {4, 3}};
    for (int32_t i = 0; i < 4; ++i)
        EXPECT_TRUE(Same(around->get_Item(i)->GetGridPosition(), order[i])) << i;
    // At (1, 1) the left and lower cells are empty border cells.
    EXPECT_EQ(map->GetNeighbourTiles(map->GetTile(1, 1))->get_Count(), 2);
}

TEST_F(WorldGenerationTest, DesignatedMapTypesAreFourClassesTestedByName)
{
    WorldMap* maps[] = {NewMap<kvgame::OuterMap>(), NewMap<kvgame::RivalHuntMap>(), NewMap<kvgame::WorldMapB>(),
                        NewMap<kvgame::WorldMapLayoutC>(), NewMap<WorldMap>()};
    using kvgame::DesignatedMapTypes;
    // A row stands for a map of the array above, a column for one of the four tests in the order
    // they are called below. A class passes at most one test, and the plain map passes none.
    const bool expected[5][4] = {{false, false, true, false},
                                 {false, true, false, false},
                                 {true, false, false, false},
                                 {false, false, false, true},
                                 {false, false, false, false}};
    for (int32_t i = 0; i < 5; ++i)
    {
        EXPECT_EQ(DesignatedMapTypes::IsSmallSizeClass(maps[i]), expected[i][0]) << i;
        EXPECT_EQ(DesignatedMapTypes::IsRivalEquipped(maps[i]), expected[i][1]) << i;
        EXPECT_EQ(DesignatedMapTypes::IsPortalExcluded(maps[i]), expected[i][2]) << i;
        EXPECT_EQ(DesignatedMapTypes::IsRoamingExcluded(maps[i]), expected[i][3]) << i;
    }
}

TEST_F(WorldGenerationTest, TheRivalsItemsFollowTheMapLevelAndType)
{
    // The prototypes have to exist before SpawnRival picks the rival's items.
    game_test::InstallItemPrototypes();
    const struct
    {
        int32_t level;
        bool equippedType;
        // The number of held items. The map level brings 0, 1 or 2 special ones for levels 1, 2
        // and 3. On a RivalHuntMap an item with id 94 comes first: at level 1 it is an extra, at
        // level 3 the total stays at 2.
        size_t items;
    } cases[] = {{1, false, 0}, {2, false, 1}, {3, false, 2}, {3, true, 2}, {1, true, 1}};
    for (const auto& k : cases)
    {
        WorldMap* map = k.equippedType ? NewMap<kvgame::RivalHuntMap>(k.level) : NewMap<WorldMap>(k.level);
        map->townCount = 0;
        map->hasTilePair = false;
        map->WorldMap::Generate_impl();
        GiveRival(map);
        g_Engine.ranges.clear();
        map->SpawnRival();
        kvgame::Character* rival = map->GetRival();
        ASSERT_NE(rival, nullptr);
        const std::vector<kvgame::Equipment*> held = Held(rival);
        EXPECT_EQ(held.size(), k.items) << k.level;
        for (size_t i = 0; i < held.size(); ++i)
        {
            if (k.equippedType && i == 0)
            {
                EXPECT_EQ(held[i]->id, 94);
                continue;
            }
            EXPECT_TRUE(held[i]->IsSpecial());
            // On a level 2 map the default draws give item level 0, and the one-in-fifteen draw
            // yields 0, which is no hit, so the level stays 0.
            EXPECT_EQ(held[i]->category, 3);
            // Level 3 maps always redraw in [2, 3]; the default draw gives 2 then.
            EXPECT_EQ(held[i]->level, k.level > 2 ? 2 : 0) << k.level;
        }
        // The rival stands on the drawn free cell, which stays free.
        ASSERT_NE(rival->GetTile(), nullptr);
        EXPECT_TRUE(Same(rival->GetTile()->GetGridPosition(), GridCoord{1, 1}));
        EXPECT_EQ(map->freeCells->get_Count(), 64);
        // A live rival is kept.
        map->SpawnRival();
        EXPECT_EQ(map->GetRival(), rival);
    }
}

TEST_F(WorldGenerationTest, TheRivalsItemDrawsComeInOrder)
{
    game_test::InstallItemPrototypes();
    WorldMap* map = NewMap<WorldMap>(2);
    map->townCount = 0;
    map->hasTilePair = false;
    map->WorldMap::Generate_impl();
    GiveRival(map);
    // Cell 0, item level 1, the one-in-fifteen draw hits: redrawn as 3.
    g_Engine.draws = {0, 1, 1, 3};
    g_Engine.ranges.clear();
    map->SpawnRival();
    ASSERT_GE(g_Engine.ranges.size(), 4u);
    const std::vector<std::pair<int32_t, int32_t>> first(g_Engine.ranges.begin(), g_Engine.ranges.begin() + 4);
    // The ranges in turn: one of the 64 free cells, an item level of 0 or 1, the chance draw over
    // 15 where the value 1 hits, and the redraw of 2 or 3.
    EXPECT_EQ(first, (std::vector<std::pair<int32_t, int32_t>>{{0, 64}, {0, 2}, {0, 15}, {2, 4}}));
    const std::vector<kvgame::Equipment*> held = Held(map->GetRival());
    ASSERT_EQ(held.size(), 1u);
    EXPECT_EQ(held[0]->level, 3);
}

TEST_F(WorldGenerationTest, TheOuterMapRecipe)
{
    auto* map = NewMap<kvgame::OuterMap>(2);
    // The recipe ends with a rival and a kill quest on it, so the skin needs its rival prefab
    // before Generate is called.
    GiveRival(map);
    map->Generate();
    // Code 42 appears three times: two quests come from the kind-42 tiles and one from the single
    // kind-23 tile, whose prefab also makes its own quest. The leading 6 is the linked pair's
    // quest from the base pass, and the closing 99 the kill quest.
    EXPECT_EQ(Codes(map), (std::vector<int32_t>{6, 10, 42, 42, 5, 42, 2, 99}));
    const std::pair<int32_t, int32_t> counts[] = {{57, 2}, {29, 2}, {20, 2}, {56, 8}, {17, 6}, {28, 1},
                                                  {45, 2}, {21, 1}, {23, 1}, {42, 2}, {52, 4}, {25, 2}};
    for (const auto& [kind, count] : counts)
        EXPECT_EQ(CountKind(map, kind), count) << kind;
    // The recipe hands over the map's level and a bonus of 500.
    EXPECT_EQ(g_Kills, (std::vector<std::pair<int32_t, int32_t>>{{2, 500}}));
    ASSERT_NE(map->GetRival(), nullptr);
    EXPECT_EQ(map->GetRival()->GetWorldMap(), map);
}

TEST_F(WorldGenerationTest, TheRecipesMakeTheQuestFactorysQuests)
{
    // The fixture installed the recorders; this test needs the real functions, so that class, map
    // and reward of the quests can be checked.
    GenerationServices::s_MakeQuest = &GenerationServices::FactoryQuest;
    GenerationServices::s_MakeKillQuest = &GenerationServices::FactoryKillQuest;
    game_test::InstallQuestAssets(50);
    const struct
    {
        WorldMap* map;
        std::vector<int32_t> codes; // 42: the quest places' own
        // A sum of the 50 given to InstallQuestAssets, the recipe's bonus and 1000 for each map
        // level: level 2 gives 50 + 500 + 2000 = 2550, level 3 gives 50 + 750 + 3000 = 3800. The 0
        // of the last row is never compared, because that map has no quest of code 15.
        int32_t killReward;
    } cases[] = {
        {NewMap<kvgame::OuterMap>(2), {6, 10, 42, 42, 5, 42, 2, 15}, 50 + 500 + 2000},
        {NewMap<kvgame::RivalHuntMap>(3), {6, 10, 12, 12, 42, 42, 15}, 50 + 750 + 3000},
        {NewMap<kvgame::WorldMapB>(2), {6, 10, 5, 42, 42, 16, 4}, 0},
    };
    for (const auto& k : cases)
    {
        GiveRival(k.map);
        k.map->Generate();
        EXPECT_EQ(Codes(k.map), k.codes) << k.map->klass->name;
        for (int32_t i = 0; i < k.map->quests->get_Count(); ++i)
        {
            Quest* quest = k.map->quests->get_Item(i);
            // These quests were made by the test's own tile class and not by the factory, so the
            // factory's class table does not apply to them.
            if (quest->questType == 42)
                continue;
            EXPECT_EQ(quest->klass, kvgame::QuestFactory::QuestClass(quest->questType)) << quest->questType;
            if (kvgame::QuestFactory::IsMapBound(quest->questType))
            {
                EXPECT_EQ(static_cast<kvgame::MapQuest*>(quest)->GetMap(), k.map) << quest->questType;
            }
            if (quest->questType == 15)
            {
                // The quest must point at the rival that stands on the map, so the rival has to be
                // spawned before the kill quest is made.
                EXPECT_EQ(static_cast<kvgame::KillQuest*>(quest)->GetTarget(), k.map->GetRival());
                EXPECT_EQ(quest->rewardScore, k.killReward);
            }
        }
    }
    // The start home's quest is the factory's code-11 quest.
    auto* start = NewMap<WorldMap>(2);
    start->singleStart = true;
    start->hasTilePair = false;
    start->WorldMap::Generate_impl();
    ASSERT_EQ(Codes(start), std::vector<int32_t>{11});
    // Code 11 has no class of its own and is an instance of Quest itself.
    EXPECT_EQ(start->quests->get_Item(0)->klass, srt::ClassOf<Quest>());

    // A tracked rival that dies on the outer map counts as a kill on the special map type.
    auto* tracker = game_test::NewGameObject<game_test::RecordingTracker>();
    // The maps were generated before this tracker existed, so a counter can move only if the
    // tracker is looked up later, not captured during generation.
    kvgame::AchievementTracker::s_Instance = tracker;
    kvgame::Character* rival = cases[0].map->GetRival();
    // The rival has to count as a monster before its death event is raised by hand. The kill then
    // goes to counterB and leaves counterA at 0.
    rival->SetMonster(true);
    rival->Died->Invoke(rival);
    kvgame::AchievementTracker::s_Instance = nullptr;
    EXPECT_EQ(tracker->counterA, 0);
    EXPECT_EQ(tracker->counterB, 1);
}

TEST_F(WorldGenerationTest, TheOuterMapMarksOneTownSpecial)
{
    // Replaces the plain prefab of the town kind, so that the towns carry the special flag. The
    // casts below rely on this.
    GivePrefab<kvgame::TownTile>(52);
    auto* map = NewMap<kvgame::OuterMap>(2);
    GiveRival(map);
    map->Generate();
    int32_t special = 0;
    for (int32_t i = 0; i < map->GetTowns()->get_Count(); ++i)
        special += static_cast<kvgame::TownTile*>(map->GetTowns()->get_Item(i))->IsSpecial() ? 1 : 0;
    EXPECT_EQ(special, 1);
    // The default draw picks the first town.
    EXPECT_TRUE(static_cast<kvgame::TownTile*>(map->GetTowns()->get_Item(0))->IsSpecial());
}

// The character maker is a plain function pointer without arguments, so the character it should
// return has to travel through a global.
kvgame::Character* g_Creature = nullptr;
kvgame::Character* MakeCreature()
{
    return g_Creature;
}

TEST_F(WorldGenerationTest, TheRivalHuntRecipeSetsTheRivalOnItsField)
{
    auto* map = NewMap<kvgame::RivalHuntMap>(3);
    GiveRival(map);
    g_Creature = game_test::NewCharacter<kvgame::Character>(m_World, nullptr, 20);
    // Marked as set up already, as for the rival, so its own set-up does not run in this test.
    g_Creature->initialized = true;
    WorldMap::s_FixedCharacterMaker = &MakeCreature;
    map->Generate();
    // Put back right after the one call that needs it, so MakeCreature is not used by anything
    // later.
    WorldMap::s_FixedCharacterMaker = &kvgame::AppearanceLibrary::CreateFixedCharacter;
    EXPECT_EQ(Codes(map), (std::vector<int32_t>{6, 10, 12, 12, 42, 42, 99}));
    EXPECT_EQ(CountKind(map, 56), 28);
    EXPECT_EQ(CountKind(map, 33), 2);
    for (MapTile* place : {map->GetTilesOfKind(33)->get_Item(0), map->GetTilesOfKind(33)->get_Item(1)})
        EXPECT_EQ(place->GetQuest()->questType, 12);
    EXPECT_EQ(g_Kills, (std::vector<std::pair<int32_t, int32_t>>{{3, 750}}));
    kvgame::Character* rival = map->GetRival();
    ASSERT_NE(rival, nullptr);
    ASSERT_NE(rival->GetTile(), nullptr);
    // Kind 56 is the rival's field. SpawnRival puts the rival on a drawn free cell first, and the
    // recipe then moves it here.
    EXPECT_EQ(rival->GetTile()->kind, 56);
    // It left the cell SpawnRival chose.
    int32_t standing = 0;
    for (int32_t i = 0; i < map->tiles->Length(); ++i)
        if (MapTile* tile = (*map->tiles)[i]; tile != nullptr && tile->GetOccupants()->Contains(rival))
            ++standing;
    // A move that forgot to leave the first cell would list the rival among the occupants of two
    // tiles.
    EXPECT_EQ(standing, 1);
    // One creature placed.
    EXPECT_NE(g_Creature->GetTile(), nullptr);
}

TEST_F(WorldGenerationTest, TheMapTypeBRecipe)
{
    // A plain map that gets the base pass alone. Both maps use default draws, so the difference in
    // their free cells is what the recipe itself placed.
    auto* twin = NewMap<WorldMap>(2);
    twin->WorldMap::Generate_impl();
    auto* map = NewMap<kvgame::WorldMapB>(2);
    map->Generate();
    EXPECT_EQ(Codes(map), (std::vector<int32_t>{6, 10, 5, 42, 42, 16, 4}));
    MapTile* lone = map->GetTilesOfKind(49)->get_Item(0);
    // Index 5 of the list holds the quest of code 16, so that quest belongs to the lone kind-49
    // place.
    EXPECT_EQ(lone->GetQuest(), map->quests->get_Item(5));
    // Six shared places, two numbered ones, then 19 cells in the later steps.
    EXPECT_EQ(map->freeCells->get_Count(), twin->freeCells->get_Count() - 8 - 19);
    const std::pair<int32_t, int32_t> counts[] = {{43, 2}, {21, 2}, {45, 2}, {56, 6}, {16, 4}, {46, 1}, {28, 1}};
    for (const auto& [kind, count] : counts)
        EXPECT_EQ(CountKind(map, kind), count) << kind;
}

// The three generated layouts: their places in number and kind, their
// quests in order (Q1 started), the kill quest on the rival with its extra.
TEST_F(WorldGenerationTest, TheGeneratedLayoutsPlaceTheirTilesAndQuests)
{
    const struct
    {
        WorldMap* map;
        std::vector<int32_t> codes; // 42: the numbered places', 99: the kill quest
        std::vector<std::pair<int32_t, int32_t>> counts;
        // Equals the sum of the counts in the same row, since each of these tiles takes one free
        // cell. For the second layout that is 8 + 3 + 1 + 2 + 6 + 2 = 22.
        int32_t placedAfterBase;
        std::vector<std::pair<int32_t, int32_t>> kills;
    } cases[] = {
        {NewMap<kvgame::WorldMapLayoutA>(2),
         {6, 10, 42, 7, 12, 2, 99},
         {{42, 1}, {53, 1}, {45, 1}, {21, 3}, {41, 8}, {43, 8}, {28, 1}, {29, 1}, {33, 1}, {24, 1}, {56, 4}},
         30,
         {{2, 500}}},
        {NewMap<kvgame::WorldMapLayoutB>(3),
         {6, 5, 42, 42, 42, 3, 99},
         {{17, 8}, {42, 3}, {43, 1}, {21, 2}, {56, 6}, {45, 2}},
         22,
         {{3, 0}}},
        {NewMap<kvgame::WorldMapLayoutC>(1),
         {11, 6, 10},
         {{41, 6}, {28, 3}, {36, 1}, {43, 1}, {21, 2}, {55, 2}, {56, 9}, {45, 1}},
         25,
         {}},
    };
    for (const auto& k : cases)
    {
        SCOPED_TRACE(k.map->klass->name);
        // The records are cleared for each layout, so the comparison with its kills row does not
        // see those of the previous one.
        g_Kills.clear();
        GiveRival(k.map);
        auto* twin = NewMap<WorldMap>(k.map->level);
        // The third layout is a single-start map, as its leading quest 11 shows. The twin has to
        // use the same mode, or its free cells would reflect four towns in place of a home and its
        // ring.
        twin->singleStart = srt::ObjectIsInstanceOf(k.map, srt::ClassOf<kvgame::WorldMapLayoutC>());
        twin->WorldMap::Generate_impl();
        k.map->Generate();
        EXPECT_EQ(Codes(k.map), k.codes);
        for (const auto& [kind, count] : k.counts)
            EXPECT_EQ(CountKind(k.map, kind), count) << kind;
        EXPECT_EQ(k.map->freeCells->get_Count(), twin->freeCells->get_Count() - k.placedAfterBase);
        EXPECT_EQ(g_Kills, k.kills);
        for (int32_t i = 0; i < k.map->quests->get_Count(); ++i)
            if (k.map->quests->get_Item(i)->questType == 10)
                EXPECT_TRUE(k.map->quests->get_Item(i)->IsStarted());
    }
    // A: the eight kind-43 places share Q2 and the rival stands on one of them.
    WorldMap* a = cases[0].map;
    srt::List<MapTile*>* shared = a->GetTilesOfKind(43);
    // Index 3 of the first layout's list is the quest of code 7, shared by all eight places; index
    // 4, checked further down, is the code-12 quest of the kind-33 place.
    for (int32_t i = 0; i < shared->get_Count(); ++i)
        EXPECT_EQ(shared->get_Item(i)->GetQuest(), a->quests->get_Item(3));
    ASSERT_NE(a->GetRival(), nullptr);
    ASSERT_NE(a->GetRival()->GetTile(), nullptr);
    EXPECT_EQ(a->GetRival()->GetTile()->kind, 43);
    EXPECT_EQ(a->GetTilesOfKind(33)->get_Item(0)->GetQuest(), a->quests->get_Item(4));
    // C spawns no rival: its player comes from the single start.
    EXPECT_EQ(cases[2].map->GetRival(), nullptr);
}

// The tutorial map takes its tiles, characters and quests from the scene
// below it; without any the base pass makes it all, and it has no linked pair.
TEST_F(WorldGenerationTest, TheTutorialMapTakesItsContentFromTheScene)
{
    auto* empty = NewMap<kvgame::TutorialMap>(1);
    // Awake is what turns the linked pair off, so it has to run before Generate, as the engine
    // would call it first.
    empty->Awake();
    EXPECT_FALSE(empty->hasTilePair);
    empty->Generate();
    auto* twin = NewMap<WorldMap>(1);
    // The twin has the pair switched off by hand to match, so equal quests and free cells mean
    // that the empty tutorial map got the ordinary base pass.
    twin->hasTilePair = false;
    twin->WorldMap::Generate_impl();
    EXPECT_EQ(Codes(empty), Codes(twin));
    EXPECT_EQ(empty->freeCells->get_Count(), twin->freeCells->get_Count());
    const std::vector<int32_t> codes = Codes(empty);
    EXPECT_EQ(std::count(codes.begin(), codes.end(), 6), 0); // the linked pair's quest
}

// A town's residents below it are the town's: of the characters below the
// map only the scene's own join the map, and the town comes first among the
// locations.
TEST_F(WorldGenerationTest, TheTutorialMapLeavesATownsResidentsToTheTown)
{
    static const std::string nameLists = "<names><list1><n>A</n></list1><list2><n>B</n></list2><list3><n>C</n></list3>"
                                         "<list4><n>D</n></list4><list5><n>E</n></list5></names>";
    // The generation of names reads its lists from this resource. One name in each of the five
    // lists is enough.
    g_Engine.resources[kvgame::names::kNameListsPath] = game_test::NewTextAsset(nameLists);
    game_test::InstallTestLooks();
    auto* map = NewMap<kvgame::TutorialMap>(1);
    map->Awake();
    map->characters = kvapi::NewObject<srt::List<kvgame::Character*>>();
    map->characters->ctor();
    auto* home = game_test::NewAlive<kvgame::HomeTile>();
    home->kind = 13;
    // The town wants one resident and its candidate list already holds one, so the final count of
    // 1 shows that none was added.
    home->residentCount = 1;
    m_HomePlace.position = KavelEngine::Vector3{1.0f, 2.0f, 0.0f};
    m_HomePlace.localPosition = m_HomePlace.position;
    // Gives the home a place of its own below the map, at (1, 2), in both world and local
    // coordinates.
    g_Engine.transforms[home] = game_test::NewTransform(m_HomePlace);
    auto* resident = game_test::NewCharacter<kvgame::Character>(m_World, nullptr, 20);
    home->candidates = kvapi::NewObject<srt::List<kvgame::Character*>>();
    home->candidates->ctor();
    home->candidates->Add(resident);
    auto* guest = game_test::NewCharacter<kvgame::Character>(m_World, nullptr, 20);
    // What a search below the map finds: the town, its resident and a guest, all in one flat list.
    // The map has to tell the two characters apart by the town's candidate list, not by where they
    // were found.
    g_Engine.inChildren[kvapi::ToBinding(map->get_gameObject().object())] = {home, resident, guest};
    map->Generate();
    // Guards the access to item 0 in the next check.
    ASSERT_GT(map->GetLocationTiles()->get_Count(), 0);
    EXPECT_EQ(map->GetLocationTiles()->get_Item(0), home);
    EXPECT_TRUE(map->GetCharacters()->Contains(guest));
    EXPECT_FALSE(map->GetCharacters()->Contains(resident));
    EXPECT_EQ(home->GetCandidates()->get_Count(), 1);
}

TEST_F(WorldGenerationTest, RevealAroundACornerReachesOnlyTheGrid)
{
    auto* map = NewMap<WorldMap>(2);
    map->townCount = 0;
    map->hasTilePair = false;
    map->WorldMap::Generate_impl();
    map->CreateTileAt(3, 0, 1, false);
    // Creating the tiles may already have switched objects on or off, so the table is emptied to
    // hold just what RevealAround touches.
    g_Engine.active.clear();
    map->RevealAround(GridCoord{0, 0});
    // Of the four in-grid cells only (0, 1) and (1, 1) hold tiles; (0, 0) and (1, 0) stay empty border cells.
    EXPECT_EQ(g_Engine.active.size(), 2u);
    // Indexing the map would insert a missing key as false, so these lookups come after the size
    // has been checked.
    EXPECT_TRUE(g_Engine.active[kvapi::ToBinding(map->GetTile(0, 1)->get_gameObject().object())]);
    EXPECT_TRUE(g_Engine.active[kvapi::ToBinding(map->GetTile(1, 1)->get_gameObject().object())]);
}

// Provides a layout of four small generated maps with different rules: map 0 takes no portals, map
// 2 takes no roaming tile, maps 1 and 3 take both. A test therefore has candidates 1, 2, 3 for
// portals and 0, 1, 3 for the roaming tile, and a map draw is an index into that shorter list, not
// a map number.
class WorldPortalTest : public WorldGenerationTest
{
protected:
    void SetUp() override
    {
        // The base set-up comes first because it starts the engine and registers the prefabs that
        // NewMap and the base pass use.
        WorldGenerationTest::SetUp();
        m_Layout = game_test::NewGameObject<kvgame::WorldLayout>();
        m_Layout->maps = srt::Array<WorldMap*>::New(4);
        (*m_Layout->maps)[0] = NewMap<kvgame::OuterMap>();   // no portals
        (*m_Layout->maps)[1] = NewMap<WorldMap>();
        (*m_Layout->maps)[2] = NewMap<kvgame::WorldMapLayoutC>();    // no roaming tile
        (*m_Layout->maps)[3] = NewMap<WorldMap>();
        for (int32_t i = 0; i < 4; ++i)
        {
            WorldMap* map = (*m_Layout->maps)[i];
            map->townCount = 0;
            map->hasTilePair = false;
            map->WorldMap::Generate_impl();
            // The lists start out empty, so a count of 0 or 1 in the tests tells how many portals
            // the layout has put on that map.
            map->portalTiles = kvapi::NewObject<srt::List<MapTile*>>();
            map->portalTiles->ctor();
        }
    }
    WorldMap* Map(int32_t i) { return (*m_Layout->maps)[i]; }
    bool Shown(MapTile* tile)
    {
        const auto found = game_test::g_Engine.rendererEnabled.find(kvapi::ToBinding(tile->GetSpriteRenderer()));
        // The table has an entry just for renderers whose flag was set. One that was never touched
        // counts as shown.
        return found == game_test::g_Engine.rendererEnabled.end() || found->second;
    }
    void PutPlayerOn(WorldMap* map)
    {
        auto* player = game_test::NewCharacter<kvgame::PlayerCharacter>(m_World, nullptr, 20);
        // The cell (4, 4) is interior ground on these maps, so the tile exists. The tile links the
        // player to its map, and the controller makes that player the one the layout asks for.
        map->GetTile(4, 4)->AddOccupant(player, false, false);
        m_Controller->player = player;
    }

    kvgame::WorldLayout* m_Layout = nullptr;
};

TEST_F(WorldPortalTest, ThePairJoinsTwoMapsAndHidesOneSprite)
{
    PutPlayerOn(Map(3));
    EXPECT_FALSE(m_Layout->HasPortals());
    // With true the first portal goes on the player's map 3. The candidates left for the second
    // are maps 1 and 2, and the default draw takes map 1.
    srt::Array<KavelEngine::GameObject*>* pair = m_Layout->PlacePortalPair(true);
    ASSERT_NE(pair, nullptr);
    ASSERT_EQ(Map(3)->portalTiles->get_Count(), 1);
    ASSERT_EQ(Map(1)->portalTiles->get_Count(), 1);
    EXPECT_EQ(Map(0)->portalTiles->get_Count(), 0);
    auto* first = static_cast<kvgame::PortalTile*>(Map(3)->portalTiles->get_Item(0));
    auto* second = static_cast<kvgame::PortalTile*>(Map(1)->portalTiles->get_Item(0));
    EXPECT_EQ(first->GetPartner(), second);
    EXPECT_EQ(second->GetPartner(), first);
    EXPECT_EQ((*pair)[0], first->get_gameObject().object());
    EXPECT_EQ((*pair)[1], second->get_gameObject().object());
    EXPECT_TRUE(Shown(first));
    EXPECT_FALSE(Shown(second));
    EXPECT_TRUE(m_Layout->HasPortals());

    // Away from the player: a random first map (candidate 1, map 2), whose
    // own sprite is hidden, then map 1; the old pair becomes plain ground.
    const GridCoord oldFirst = first->GetGridPosition();
    // Both positions are copied before the move, because the old portal tiles are replaced by
    // ground and the cells have to be found again afterwards.
    const GridCoord oldSecond = second->GetGridPosition();
    g_Engine.draws = {1};
    srt::Array<KavelEngine::GameObject*>* again = m_Layout->RelocatePortals(false);
    ASSERT_NE(again, nullptr);
    // The sprite that was hidden with the old pair is switched on again.
    EXPECT_TRUE(Shown(second));
    EXPECT_EQ(Map(3)->GetTileAt(oldFirst)->kind, 0);
    EXPECT_EQ(Map(1)->GetTileAt(oldSecond)->kind, 0);
    EXPECT_EQ(Map(3)->portalTiles->get_Count(), 0);
    ASSERT_EQ(Map(2)->portalTiles->get_Count(), 1);
    ASSERT_EQ(Map(1)->portalTiles->get_Count(), 1);
    EXPECT_FALSE(Shown(Map(2)->portalTiles->get_Item(0)));
    EXPECT_TRUE(Shown(Map(1)->portalTiles->get_Item(0)));
}

TEST_F(WorldPortalTest, TooFewMapsOrCellsPlaceNothing)
{
    // A player on the excluded map: a random first map.
    PutPlayerOn(Map(0));
    // The player's map takes no portals, so the first map is drawn from candidates 1, 2, 3, and
    // index 2 is map 3.
    g_Engine.draws = {2};
    ASSERT_NE(m_Layout->PlacePortalPair(true), nullptr);
    EXPECT_EQ(Map(3)->portalTiles->get_Count(), 1);
    // No map with a free cell: nothing placed, no half pair.
    for (int32_t i : {0, 1, 2, 3})
        while (Map(i)->freeCells->get_Count() > 0)
            Map(i)->freeCells->RemoveAt(0);
    // Counted over the three maps that can hold portals, after the cells ran out and before the
    // attempt to move the pair.
    const int32_t portals = Map(1)->GetTilesOfKind(59)->get_Count() + Map(2)->GetTilesOfKind(59)->get_Count() +
                            Map(3)->GetTilesOfKind(59)->get_Count();
    // The old pair is removed even though no new one can be placed. The result is null, the count
    // drops by two, and no lone portal stays behind.
    EXPECT_EQ(m_Layout->RelocatePortals(true), nullptr);
    EXPECT_EQ(Map(1)->GetTilesOfKind(59)->get_Count() + Map(2)->GetTilesOfKind(59)->get_Count() +
                  Map(3)->GetTilesOfKind(59)->get_Count(),
              portals - 2);
    EXPECT_FALSE(m_Layout->HasPortals());
    EXPECT_EQ(m_Layout->PlaceRoamingTile(), nullptr);
    EXPECT_FALSE(m_Layout->HasRoamingTile());
}

TEST_F(WorldPortalTest, TheRoamingTileMovesAndLeavesGroundBehind)
{
    EXPECT_FALSE(m_Layout->HasRoamingTile());
    // Candidates: maps 0, 1 and 3; draw 2 takes map 3.
    g_Engine.draws = {2};
    KavelEngine::GameObject* placed = m_Layout->PlaceRoamingTile();
    ASSERT_NE(placed, nullptr);
    ASSERT_TRUE(m_Layout->HasRoamingTile());
    MapTile* tile = m_Layout->GetSpecialTile();
    EXPECT_EQ(tile->GetWorldMap(), Map(3));
    EXPECT_EQ(tile->kind, 60);
    // Copied now, since the tile on this cell is replaced when the roaming tile moves.
    const GridCoord cell = tile->GetGridPosition();
    // Index 0 is map 0. Map 2 is no candidate in either step, which the last check confirms.
    g_Engine.draws = {0};
    ASSERT_NE(m_Layout->RelocateRoamingTile(), nullptr);
    EXPECT_EQ(Map(3)->GetTileAt(cell)->kind, 0);
    EXPECT_EQ(m_Layout->GetSpecialTile()->GetWorldMap(), Map(0));
    EXPECT_EQ(Map(2)->GetTilesOfKind(60)->get_Count(), 0);
}

namespace
{
// Drives HintManager on top of the portal layout. ShowHint places or moves the tiles, sets the
// notice and starts a routine, the visit, which RunVisit steps to its end. The visit reveals a
// tile and then raises the closed event, which lands in g_TurnEnds. A tile has to be made findable
// before its visit runs, or the focus could not get from the transform back to the tile.
class WorldHintTest : public WorldPortalTest
{
protected:
    void SetUp() override
    {
        WorldPortalTest::SetUp();
        // The hint manager works on the controller's current world, so the layout has to be
        // installed there before a hint is shown.
        m_Controller->currentWorld = m_Layout;
        game_test::InstallSoundPlayer();
        game_test::UseTerms({{"Hints/Hint02Title", "A place appears"},
                             {"Hints/Hint02Text", "Somewhere new"},
                             {"Hints/Hint02MovedTitle", "The place moves"},
                             {"Hints/Hint02MovedText", "Elsewhere now"},
                             {"Hints/Hint03Title", "Portals open"},
                             {"Hints/Hint03Text", "Two maps joined"},
                             {"Hints/Hint03MovedTitle", "Portals shift"},
                             {"Hints/Hint03MovedText", "Joined anew"}});
        // The roaming tile gets a renderer of its own, so showing it does not depend on a shared
        // one.
        GivePrefab<TestShownTile>(60);
        // The visit's effect has a renderer of its own.
        auto* effect = game_test::NewAlive<KavelEngine::GameObject>();
        g_Engine.componentOf[effect] = game_test::NewSpriteRenderer(m_EffectPart);
        g_Engine.resources[kvgame::names::kFocusEffectPath] = effect;
        m_Hints = game_test::NewGameObject<kvgame::HintManager>();
        // Awake is called by hand before a handler is added, as no engine runs it here.
        m_Hints->Awake();
        m_Hints->AddClosedHandler(game_test::TurnEndRecorder());
    }
    void TearDown() override
    {
        game_test::UseTerms({});
        kvgame::SoundPlayer::ResetForTests();
        // The base tear-down comes last, after what this fixture installed has been taken back.
        WorldPortalTest::TearDown();
    }
    // Lets the focus find the tile on its object's transform.
    static void Findable(srt::Object* component)
    {
        auto* object = static_cast<KavelEngine::Component*>(component);
        // The fake engine answers a component lookup from this table, keyed by the object asked;
        // here that is the transform.
        g_Engine.componentOf[kvapi::ToBinding(object->get_transform().object())] = component;
    }
    // Runs the visit started last to its end.
    static void RunVisit()
    {
        // Emptied before the steps run, so Revealed sees just what this visit switched on.
        g_Engine.active.clear();
        auto* routine = static_cast<srt::ScriptIterator*>(game_test::g_Feedback.routines.back());
        // The steps follow one another without any time passing; what the routine yields in
        // between is ignored.
        while (routine->MoveNext())
        {
        }
    }
    // Whether the last visit revealed the tile.
    static bool Revealed(MapTile* tile)
    {
        // Uses find, so that asking about a tile does not add an entry for it. A tile that was
        // never touched counts as not revealed.
        const auto found = g_Engine.active.find(kvapi::ToBinding(tile->get_gameObject().object()));
        return found != g_Engine.active.end() && found->second;
    }
    static bool VisitReveals(MapTile* tile)
    {
        Findable(tile);
        RunVisit();
        return Revealed(tile);
    }
    std::string Notice() const
    {
        return srt::StringToUTF8(m_Hints->noticeTitle) + " / " + srt::StringToUTF8(m_Hints->noticeText);
    }

    kvgame::HintManager* m_Hints = nullptr;
    game_test::FakeSpritePart m_EffectPart;
};
} // namespace

TEST_F(WorldHintTest, HintTwoPlacesTheRoamingTileThenMovesIt)
{
    g_Engine.draws = {2}; // candidates 0, 1, 3: map 3
    m_Hints->ShowHint(2, nullptr);
    ASSERT_TRUE(m_Layout->HasRoamingTile());
    MapTile* placed = m_Layout->GetSpecialTile();
    EXPECT_EQ(placed->GetWorldMap(), Map(3));
    EXPECT_EQ(Notice(), "A place appears / Somewhere new");
    // The turn is handed back after the visit and not when the hint is shown, so nothing is
    // recorded until the routine has run.
    EXPECT_TRUE(game_test::g_TurnEnds.empty());
    EXPECT_TRUE(VisitReveals(placed));
    EXPECT_EQ(game_test::g_TurnEnds, std::vector<srt::Object*>{m_Hints});

    const GridCoord cell = placed->GetGridPosition();
    g_Engine.draws = {0};
    // The same hint a second time finds the tile already placed. It moves it, uses the other pair
    // of texts and logs the move, which is why the log line is expected once.
    m_Hints->ShowHint(2, nullptr);
    EXPECT_EQ(Map(3)->GetTileAt(cell)->kind, 0);
    EXPECT_EQ(m_Layout->GetSpecialTile()->GetWorldMap(), Map(0));
    EXPECT_EQ(Notice(), "The place moves / Elsewhere now");
    EXPECT_TRUE(VisitReveals(m_Layout->GetSpecialTile()));
    EXPECT_EQ(game_test::PlayedClips(), (std::vector<int>{42, 42}));
    EXPECT_EQ(game_test::g_TurnEnds.size(), 2u);
    const std::vector<std::string> logs = game_test::LogsOf(3);
    EXPECT_EQ(std::count(logs.begin(), logs.end(), "The roaming tile moves on."), 1);
}

TEST_F(WorldHintTest, HintThreeShowsThePortalAtTheNearPlayerIndex)
{
    // From the sequence: no anchor, a random first map whose own portal is shown.
    g_Engine.draws = {0, 0}; // candidates 1, 2, 3: map 1, then map 2
    // Without an anchor both maps are drawn: index 0 of 1, 2, 3 is map 1, and index 0 of the
    // remaining 2, 3 is map 2.
    m_Hints->ShowHint(3, nullptr);
    ASSERT_EQ(Map(1)->portalTiles->get_Count(), 1);
    ASSERT_EQ(Map(2)->portalTiles->get_Count(), 1);
    EXPECT_EQ(Notice(), "Portals open / Two maps joined");
    EXPECT_TRUE(VisitReveals(Map(1)->portalTiles->get_Item(0)));

    // From the player's portal item: the pair moves, its first portal on the
    // player's map, and the hint shows the second.
    PutPlayerOn(Map(3));
    Findable(m_Controller->player);
    // The first map is the player's map 3 and needs no draw. Index 0 of the remaining 1, 2 is map
    // 1.
    g_Engine.draws = {0};
    m_Hints->ShowHint(3, static_cast<KavelEngine::GameObject*>(static_cast<srt::Object*>(m_Controller->player)));
    ASSERT_EQ(Map(3)->portalTiles->get_Count(), 1);
    ASSERT_EQ(Map(1)->portalTiles->get_Count(), 1);
    EXPECT_EQ(Map(2)->portalTiles->get_Count(), 0);
    EXPECT_EQ(Notice(), "Portals shift / Joined anew");
    MapTile* first = Map(3)->portalTiles->get_Item(0);
    MapTile* second = Map(1)->portalTiles->get_Item(0);
    // Both portals are made findable, so the visit is free to reach either one and the checks show
    // which it chose.
    Findable(first);
    Findable(second);
    RunVisit();
    EXPECT_TRUE(Revealed(second));
    EXPECT_FALSE(Revealed(first));
    EXPECT_EQ(game_test::PlayedClips(), (std::vector<int>{44, 44}));
    EXPECT_EQ(game_test::g_TurnEnds.size(), 2u);
}

TEST_F(WorldHintTest, WorldHintsThatCannotPlaceCloseAtOnce)
{
    for (int32_t i : {0, 1, 2, 3})
        while (Map(i)->freeCells->get_Count() > 0)
            Map(i)->freeCells->RemoveAt(0);
    for (int32_t hint : {2, 3})
    {
        m_Hints->ShowHint(hint, nullptr);
        // The count rises during ShowHint itself: 1 after hint 2, 2 after hint 3. A hint that
        // cannot place anything must still close, or the turn would never go on.
        EXPECT_EQ(game_test::g_TurnEnds.size(), hint == 2 ? 1u : 2u) << hint;
    }
    // Off the multi-map world neither applies.
    auto* plain = game_test::NewGameObject<game_test::GoalWorld>();
    // A world that is not a layout of several maps: both hints again close at once, which brings
    // the count to 4.
    m_Controller->currentWorld = plain;
    m_Hints->ShowHint(2, nullptr);
    m_Hints->ShowHint(3, nullptr);
    EXPECT_EQ(game_test::g_TurnEnds.size(), 4u);
    EXPECT_TRUE(game_test::PlayedClips().empty());
    // No visit was started by any of the four calls.
    EXPECT_TRUE(game_test::g_Feedback.routines.empty());
}

// Once its recipe has run, every plain tile of a generated map wears one of
// its skin's ground sprites and every water tile its skin's water; the
// looks come after the last placement, so no placement draw moves.
TEST_F(WorldGenerationTest, AGeneratedMapDressesItsGroundAndWaterFromItsSkin)
{
    // Ground and water each need their own renderers here, because the sprites are checked per
    // tile.
    GivePrefab<TestShownTile>(0);
    GivePrefab<TestWater>(32);
    auto* map = NewMap<WaterMap>();
    map->townCount = 0;
    map->hasTilePair = false;
    auto* skin = game_test::NewAlive<kvgame::TownSkin>();
    skin->terrainSprites = srt::Array<KavelEngine::Sprite*>::New(3);
    for (int32_t i = 0; i < 3; ++i)
        (*skin->terrainSprites)[i] = game_test::NewNamedSprite("ground" + std::to_string(i));
    skin->waterSprite = game_test::NewNamedSprite("water");
    map->townSkin = skin;
    auto* manager = game_test::NewGameObject<kvgame::WorldMapManager>();
    auto* maps = srt::Array<WorldMap*>::New(1);
    (*maps)[0] = map;
    // The manager runs the recipe and applies the looks, so the map is generated through it and
    // not directly.
    manager->SetMaps(maps);
    // The three water cells are the first three free cells; the ground
    // looks then take 2, 1, 0, 2, 1, 0, ...
    g_Engine.draws = {0, 0, 0};
    // 64 cells less three of water leave 61 ground tiles, with one look drawn for each.
    for (int32_t i = 0; i < 61; ++i)
        g_Engine.draws.push_back(2 - i % 3);
    manager->GenerateMaps();
    // An empty queue means that the water and the looks together took all 64 numbers.
    EXPECT_TRUE(g_Engine.draws.empty());
    ASSERT_EQ(CountKind(map, 32), 3);
    ASSERT_EQ(CountKind(map, 0), 61);
    int32_t plain = 0;
    // The looks are drawn column by column, with y running fastest, while the free cells are
    // listed row by row. Swapping these loops would compare tiles with the wrong sprites.
    for (int32_t x = 1; x <= 8; ++x)
        for (int32_t y = 1; y <= 8; ++y)
        {
            MapTile* tile = map->GetTile(x, y);
            SCOPED_TRACE(testing::Message() << x << ", " << y);
            // Water takes no look draw, so the counter behind the expected sprite advances on
            // ground tiles alone.
            if (tile->kind == 32)
                EXPECT_EQ(g_Engine.rendererSprites[kvapi::ToBinding(static_cast<TestWater*>(tile)->mainRenderer)],
                          skin->waterSprite);
            else
                EXPECT_EQ(g_Engine.rendererSprites[kvapi::ToBinding(tile->GetSpriteRenderer())],
                          (*skin->terrainSprites)[2 - plain++ % 3]);
        }
    for (GridCoord water : {GridCoord{1, 1}, GridCoord{2, 1}, GridCoord{3, 1}})
        EXPECT_EQ(map->GetTileAt(water)->kind, 32);
    // A second generation call changes no look.
    manager->GenerateMaps();
    // Three draws for the cells and 61 for the looks make 64. The second call must add none, or
    // the ground would change its look on a map that already exists.
    EXPECT_TRUE(g_Engine.ranges.size() == 64u);
}
