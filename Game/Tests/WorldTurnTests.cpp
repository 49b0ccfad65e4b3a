/*
 * Exercises turn handling, character registration, fog, quests and gates of world maps on a fake
 * engine. The fixture builds small maps whose end-of-turn delegates call static listener methods,
 * and these bump file-level counters that the tests read back. Starting a turn or using a gate
 * queues coroutines in the fake engine's feedback list. Nothing moves further until a test runs
 * them, so a test can check the state both before and after a step. A test notes the length of
 * that list before it starts an action, then hands that length to the helper that finishes the new
 * routines.
 */
#include "Game/Characters/AppearanceLibrary.h"
#include "Game/Characters/Character.h"
#include "Game/Characters/CharacterMover.h"
#include "Game/Core/MainGameController.h"
#include "Game/Quests/Quest.h"
#include "Game/Tests/TileFakes.h"
#include "Game/Tiles/MapTile.h"
#include "Game/Ui/DialogManager.h"
#include "Game/Ui/StagePanel.h"
#include "Game/World/WorldLayout.h"
#include "Game/World/WorldMap.h"
#include "Game/Quests/MapQuests.h"
#include "Platform/ScriptRuntime/Exception.h"
#include "ScriptAPI/Core/NewObject.h"

#include <gtest/gtest.h>

#include <deque>

using game_test::g_Engine;
using game_test::g_Feedback;
using kvgame::Character;
using kvgame::FogCell;
using kvgame::FogOfWar;
using kvgame::GridCoord;
using kvgame::MapTile;
using kvgame::WorldMap;
using kvgame::WorldMapManager;

namespace
{
// The listener methods are static, so their results land in globals that outlive a test. SetUp
// clears the map and world counters; the gate counter is cleared by the one test that reads it.
int g_MapReports = 0;
int g_WorldReports = 0;
int g_GateEnds = 0;

// A script-runtime class, because the delegates in these tests are built from methods looked up by
// name on a registered class. The methods being static, such a delegate needs no target object.
struct TurnListener : srt::Object
{
    KV_CLASS(TurnListener);
    static void OnMap() { ++g_MapReports; }
    static void OnWorld() { ++g_WorldReports; }
    static void OnGate(MapTile*) { ++g_GateEnds; }
};
} // namespace

// The strings here are the names the delegate lookups use, so renaming one means changing the
// matching lookup too.
void TurnListener::RegisterClass(srt::ClassBuilder<TurnListener>& c)
{
    c.method<&TurnListener::OnMap>("OnMap");
    c.method<&TurnListener::OnWorld>("OnWorld");
    c.method<&TurnListener::OnGate>("OnGate");
}

namespace
{
const srt::ImageRegistration kWorldTurnTestImage[] = {
    [](srt::ImageBuilder& image) { image.add<TurnListener>("GameTest", "TurnListener"); },
};
// The comma expression calls DeclareImage while globals are initialised, before any test body
// runs, and then yields true. SetUp asserts the flag.
const bool g_WorldTurnTestImage = (srt::DeclareImage("WorldTurnTests.dll", kWorldTurnTestImage, 1), true);

// Builds a delegate with a null target, which suits a static method. The final 0 is the parameter
// count, so this works for OnMap and OnWorld; OnGate takes one argument and is looked up
// separately with 1.
kvgame::TurnsFinishedCallback* Report(const char* method)
{
    return static_cast<kvgame::TurnsFinishedCallback*>(
        srt::DelegateNew(srt::ClassOf<kvgame::TurnsFinishedCallback>(), nullptr,
                         srt::ClassGetMethodByName(srt::ClassOf<TurnListener>(), method, 0)));
}

// Plain maps (the map's own reveals), each with a fog of pieces whose active
// flags the fake engine keeps.
class WorldTurnTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(g_WorldTurnTestImage);
        // The engine is started before any game object is made. A failed ASSERT in SetUp makes
        // gtest skip the test body, so tests can use m_Controller without a null check.
        ASSERT_TRUE(game_test::StartTileTestEngine());
        m_Controller = game_test::StartCharacterGame(30);
        ASSERT_NE(m_Controller, nullptr);
        g_Engine.children = srt::Array<kvapi::Ref<kvgame::StagePanel>>::New(0);
        auto* dialogs = game_test::NewGameObject<kvgame::DialogManager>();
        dialogs->Awake();
        m_Controller->dialogManager = dialogs;
        g_MapReports = 0;
        g_WorldReports = 0;
        m_World.Build(1, 1);
    }
    // The controller instance is a static pointer, so it is cleared to keep one test's controller
    // from being seen by the next.
    void TearDown() override { kvgame::MainGameController::s_Instance = nullptr; }

    // Makes a started-from-scratch map with a tile in each cell, an empty character list and OnMap
    // as its report. The map is placed before its tiles because their positions are asked from its
    // own GridToWorld. Quests, fog and free cells are left for the tests that need them.
    WorldMap* NewMap(int32_t width, int32_t height, KavelEngine::Vector3 at = {})
    {
        auto* map = game_test::NewGameObject<WorldMap>();
        map->width = width;
        map->height = height;
        // Tiles are stored column by column, at x * height + y. In a 3 by 3 map, cell (1, 1) is
        // therefore index 1 * 3 + 1 = 4.
        map->tiles = srt::Array<MapTile*>::New(static_cast<intptr_t>(width) * height);
        m_World.Place(map, at);
        for (int32_t x = 0; x < width; ++x)
            for (int32_t y = 0; y < height; ++y)
            {
                auto* tile = game_test::NewAlive<game_test::RecordingTile>();
                tile->worldMap = map;
                m_World.Place(tile, map->GridToWorld(x, y));
                (*map->tiles)[static_cast<intptr_t>(x) * height + y] = tile;
            }
        map->onTurnsFinished = Report("OnMap");
        // NewObject and the script constructor are two separate steps, so ctor() must follow
        // before the list is used.
        map->characters = kvapi::NewObject<srt::List<Character*>>();
        map->characters->ctor();
        return map;
    }
    static void GiveFog(WorldMap* map) { game_test::GiveClosedFog(map); }
    Character* NewCharacterOn(WorldMap* map, int32_t x, int32_t y)
    {
        Character* character = game_test::NewCharacter<Character>(m_World, nullptr);
        character->animator = game_test::NewAlive<KavelEngine::Component>();
        character->initialized = true;
        map->AddCharacterAt(character, x, y, true, false);
        return character;
    }
    // Runs every coroutine started since `from` to its end.
    void FinishRoutines(size_t from)
    {
        for (size_t i = from; i < g_Feedback.routines.size(); ++i)
        {
            auto* routine = static_cast<srt::ScriptIterator*>(g_Feedback.routines[i]);
            // The outer loop reads the list size again on each pass, so routines queued by a
            // running routine are finished too. Fake time moves 0.1 after each step that has more
            // to do, letting timed walks progress. The cap of 1000 steps stops a routine that
            // never ends from hanging the test.
            for (int frame = 0; frame < 1000 && routine->MoveNext(); ++frame)
                g_Engine.time += 0.1f;
        }
    }

    kvgame::MainGameController* m_Controller = nullptr;
    game_test::TestWorld m_World;
};
} // namespace

TEST_F(WorldTurnTest, AMapReportsOnceWhenItsLastCharacterHasStepped)
{
    WorldMap* empty = NewMap(3, 3);
    // With no characters there is nothing to wait for, so the report comes from inside StartTurns
    // and no routine has to be run.
    empty->StartTurns();
    EXPECT_EQ(g_MapReports, 1);
    EXPECT_EQ(empty->pendingTurns, 0);

    // Two walks that end in the same frame: one report, after the second.
    g_MapReports = 0;
    WorldMap* map = NewMap(3, 3);
    Character* first = NewCharacterOn(map, 0, 0);
    Character* second = NewCharacterOn(map, 2, 2);
    first->GetMover()->SetNextTile(map->GetTile(0, 1));
    second->GetMover()->SetNextTile(map->GetTile(2, 1));
    const size_t from = g_Feedback.routines.size();
    map->StartTurns();
    // StartTurns has only begun the two walks: one pending turn and one queued routine per walker,
    // and no report until the count is back to 0.
    EXPECT_EQ(map->pendingTurns, 2);
    EXPECT_EQ(g_MapReports, 0);
    ASSERT_EQ(g_Feedback.routines.size(), from + 2);
    FinishRoutines(from);
    EXPECT_EQ(g_MapReports, 1);
    EXPECT_EQ(map->pendingTurns, 0);
    EXPECT_EQ(first->GetTile(), map->GetTile(0, 1));
}

TEST_F(WorldTurnTest, ACharacterIsRegisteredOnceAndAMonsterCountedByItsMover)
{
    WorldMap* map = NewMap(3, 3);
    // Removal lowers the monster count for a character with a DestinationMover (1 to 0), while one
    // with the default mover stays counted (1 remains 1).
    const struct
    {
        bool destinationMover;
        int32_t countAfterRemoval;
    } cases[] = {{false, 1}, {true, 0}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.destinationMover);
        // The first case leaves the count at 1. Without this reset the second case would reach 2
        // where 1 is expected.
        map->monsterCount = 0;
        Character* monster = c.destinationMover
                                 ? game_test::NewCharacter<Character, kvgame::DestinationMover>(m_World, nullptr)
                                 : game_test::NewCharacter<Character>(m_World, nullptr);
        monster->isMonster = true;
        monster->initialized = true;
        map->AddCharacterAt(monster, 1, 1, true, false);
        map->AddCharacter(monster, false);
        // IndexOf gives the first match, so this catches a double entry: one entry gives index 0
        // and count 1, whereas two would give index 0 and count 2, and 0 is not 2 - 1.
        EXPECT_EQ(map->characters->IndexOf(monster), map->characters->get_Count() - 1);
        EXPECT_EQ(map->GetMonsterCount(), 1);
        map->RemoveCharacter(monster);
        EXPECT_FALSE(map->characters->Contains(monster));
        EXPECT_EQ(map->GetMonsterCount(), c.countAfterRemoval);
        map->RemoveCharacter(monster); // not there: nothing happens
        EXPECT_EQ(map->GetMonsterCount(), c.countAfterRemoval);
    }
    // A cell without a tile registers nobody.
    (*map->tiles)[4] = nullptr;
    // Index 4, just emptied, is cell (1, 1), the cell this character is added to.
    Character* lost = game_test::NewCharacter<Character>(m_World, nullptr);
    lost->initialized = true;
    map->AddCharacterAt(lost, 1, 1, true, false);
    EXPECT_FALSE(map->characters->Contains(lost));
}

TEST_F(WorldTurnTest, SpawnedCharactersShareTheOneFreeCell)
{
    WorldMap* map = NewMap(3, 3);
    map->freeCells = kvapi::NewObject<srt::List<GridCoord>>();
    map->freeCells->ctor();
    map->freeCells->Add(GridCoord{2, 1});
    // The lambda below captures nothing, so it reaches the fixture's world through this static
    // pointer. It is set on each run because the fixture, and m_World with it, is new for each
    // test.
    static game_test::TestWorld* s_World = nullptr;
    s_World = &m_World;
    WorldMap::s_FixedCharacterMaker = []
    {
        Character* made = game_test::NewCharacter<Character>(*s_World, nullptr);
        made->initialized = true;
        return made;
    };
    map->SpawnCharacters(3);
    // The maker is static and would outlast this test, leaving later spawns to call a lambda that
    // points at a destroyed world. The regular maker is put back before the checks.
    WorldMap::s_FixedCharacterMaker = &kvgame::AppearanceLibrary::CreateFixedCharacter;
    EXPECT_EQ(map->characters->get_Count(), 3);
    EXPECT_EQ(map->GetTile(2, 1)->GetOccupants()->get_Count(), 3);
}

TEST_F(WorldTurnTest, LocationsAreRevealedForThePlayerWithTheSeeingPieceOrWhenForced)
{
    // SetUp built a 1 by 1 world, which has no cell (1, 1) for the location.
    m_World.Build(3, 3);
    kvgame::PlayerCharacter* player = game_test::NewCharacter<kvgame::PlayerCharacter>(m_World, nullptr);
    m_Controller->player = player;
    auto* location = m_World.Put<kvgame::LocationTile>(1, 1, 52);
    m_World.map->locationTiles = kvapi::NewObject<srt::List<kvgame::MapTile*>>();
    m_World.map->locationTiles->ctor();
    m_World.map->locationTiles->Add(location);
    WorldMap* elsewhere = NewMap(3, 3);
    // A reveal needs either force, or the player on this map with the piece on. Wearing it on the
    // other map gives 0, while force gives 1 even there and without the piece.
    const struct
    {
        bool onThisMap, wearsPiece, force;
        int32_t reveals;
    } cases[] = {{true, false, false, 0}, {true, true, false, 1}, {false, true, false, 0},
                 {false, false, true, 1}, {true, false, true, 1}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.onThisMap << c.wearsPiece << c.force);
        MapTile* stand = c.onThisMap ? static_cast<MapTile*>(m_World.Tile(0, 0)) : elsewhere->GetTile(0, 0);
        player->tile = stand;
        (*player->equipment)[0] = c.wearsPiece ? game_test::NewEquipment(76) : nullptr;
        m_World.map->tileReveals = 0;
        // The qualified name runs WorldMap's own implementation even if the map's type overrides
        // it. Its effect is read from tileReveals, which adds up and is therefore zeroed for each
        // case.
        m_World.map->WorldMap::RevealLocations_impl(c.force);
        EXPECT_EQ(m_World.map->tileReveals, c.reveals);
    }
}

TEST_F(WorldTurnTest, HidingAllThenRevealingAllLeavesEveryTileShownAndNoFog)
{
    WorldMap* map = NewMap(3, 2);
    GiveFog(map);
    map->HideAll();
    // Checked first so that RevealAll is known to have something to undo, in both the tile's
    // active flag and the fog.
    EXPECT_FALSE(g_Engine.active[map->GetTile(1, 1)]);
    EXPECT_FALSE(map->fog->IsRevealed(GridCoord{1, 1}));
    map->RevealAll();
    for (int32_t x = 0; x < 3; ++x)
        for (int32_t y = 0; y < 2; ++y)
        {
            EXPECT_TRUE(g_Engine.active[map->GetTile(x, y)]);
            EXPECT_TRUE(map->fog->IsRevealed(GridCoord{x, y}));
        }
}

TEST_F(WorldTurnTest, BeginStartsTheMapAndItsQuestsOfTypeThirteen)
{
    WorldMap* map = NewMap(2, 2);
    map->quests = kvapi::NewObject<srt::List<kvgame::Quest*>>();
    map->quests->ctor();
    auto* thirteen = game_test::NewAsset<kvgame::Quest>();
    thirteen->questType = 13;
    auto* other = game_test::NewAsset<kvgame::Quest>();
    other->questType = 4;
    map->quests->Add(thirteen);
    map->quests->Add(other);
    map->Begin();
    EXPECT_TRUE(map->IsStarted());
    EXPECT_TRUE(thirteen->IsStarted());
    EXPECT_FALSE(other->IsStarted());
}

// The fog's pieces: 0 the cover, 1-4 the edges toward left, up, right, down.
TEST_F(WorldTurnTest, FogEdgesFollowTheClearedCells)
{
    WorldMap* map = NewMap(4, 4);
    GiveFog(map);
    FogOfWar* fog = map->fog;
    // Spells a cell's five active flags in piece order: "01101" means cover off, left and up on,
    // right off, down on.
    auto pieces = [&](int32_t x, int32_t y)
    {
        std::string shown;
        for (int32_t p = 0; p < 5; ++p)
            shown += g_Engine.active[(*fog->CellAt(GridCoord{x, y})->pieces)[p]] ? '1' : '0';
        return shown;
    };
    fog->SetRevealed(GridCoord{1, 1}, true);
    // All four neighbours are still closed, so the cover is gone and all four edges show. The
    // neighbour at (2, 1) keeps its full cover and no edges.
    EXPECT_EQ(pieces(1, 1), "01111");
    EXPECT_EQ(pieces(2, 1), "10000");
    fog->SetRevealed(GridCoord{1, 1}, true); // again: nothing changes
    EXPECT_EQ(pieces(1, 1), "01111");
    fog->SetRevealed(GridCoord{2, 1}, true);
    // Two cleared cells drop the edge between them: (1, 1) loses its right edge, digit 3, and (2,
    // 1) its left edge, digit 1. Clearing a cell therefore has to refresh its neighbours as well.
    EXPECT_EQ(pieces(1, 1), "01101");
    EXPECT_EQ(pieces(2, 1), "00111");
    fog->SetRevealed(GridCoord{0, 0}, true); // a corner: edges toward the outside
    EXPECT_EQ(pieces(0, 0), "01111");
    // Closing works in reverse: the cover returns with no edges, and (1, 1) gets its right edge
    // back.
    fog->SetRevealed(GridCoord{2, 1}, false);
    EXPECT_EQ(pieces(2, 1), "10000");
    EXPECT_EQ(pieces(1, 1), "01111");
    EXPECT_FALSE(fog->IsRevealed(GridCoord{-1, 0}));
    EXPECT_FALSE(fog->IsRevealed(GridCoord{4, 0}));
    fog->SetRevealed(GridCoord{9, 9}, true); // outside: ignored
}

TEST_F(WorldTurnTest, TheManagerReportsOnceAfterTheLastMapAndConvertsWorldCells)
{
    auto* manager = game_test::NewGameObject<WorldMapManager>();
    m_World.Place(manager, {});
    WorldMap* empty = NewMap(2, 2);
    WorldMap* a = NewMap(2, 2);
    WorldMap* b = NewMap(2, 2);
    manager->maps = srt::Array<WorldMap*>::New(3);
    (*manager->maps)[0] = a;
    (*manager->maps)[1] = empty;
    (*manager->maps)[2] = b;
    // Unlike Report, this delegate is bound to the manager object and looks up an instance method,
    // so each map's end of turns reaches this manager.
    manager->mapTurnsHandler = static_cast<kvgame::TurnsFinishedCallback*>(
        srt::DelegateNew(srt::ClassOf<kvgame::TurnsFinishedCallback>(), manager,
                         srt::ClassGetMethodByName(srt::ClassOf<WorldMapManager>(), "OnMapTurnsFinished", 0,
                                                   srt::kLookupInstanceOnly)));
    // Replaces the OnMap report that NewMap installed; otherwise the manager would not hear of
    // these maps finishing.
    for (WorldMap* map : {a, empty, b})
        map->onTurnsFinished = manager->mapTurnsHandler;
    manager->AddTurnsFinishedHandler(Report("OnWorld"));
    Character* walkerA = NewCharacterOn(a, 0, 0);
    Character* walkerB = NewCharacterOn(b, 0, 0);
    walkerA->GetMover()->SetNextTile(a->GetTile(1, 0));
    walkerB->GetMover()->SetNextTile(b->GetTile(1, 0));
    const size_t from = g_Feedback.routines.size();
    manager->StartTurns();
    EXPECT_EQ(manager->mapsPending, 2); // three, and the empty map has reported
    EXPECT_EQ(g_WorldReports, 0);
    FinishRoutines(from);
    EXPECT_EQ(g_WorldReports, 1);

    EXPECT_EQ(manager->GetMapIndex(empty), 1);
    EXPECT_EQ(manager->GetMapIndex(NewMap(1, 1)), -1);
    EXPECT_EQ(manager->GetMapIndex(nullptr), -1);

    // A cell is 11 units wide and positions go to the nearest cell, with exact halves going to the
    // even one: 16.5 / 11 = 1.5 gives 2, 5.5 / 11 = 0.5 gives 0, and -5.6 / 11 is just below -0.5,
    // giving -1.
    const struct
    {
        float x;
        GridCoord cell;
    } cells[] = {{16.5f, {2, 0}}, {5.5f, {0, 0}}, {-5.6f, {-1, 0}}};
    for (const auto& c : cells)
    {
        const GridCoord cell = manager->PositionToCell(KavelEngine::Vector3{c.x, 0.0f, 0.0f});
        EXPECT_EQ(cell.x, c.cell.x) << c.x;
        EXPECT_EQ(cell.y, c.cell.y) << c.x;
    }
    const KavelEngine::Vector3 at = manager->CellToPosition(GridCoord{2, 1});
    EXPECT_EQ(at.x, 22.0f);
    EXPECT_EQ(at.y, 11.0f);
    EXPECT_EQ(at.z, 0.0f);
}

TEST_F(WorldTurnTest, AGatePassesThePlayerToItsPartnerAndEndsTheInteractionAtTheStepsEnd)
{
    auto* layout = game_test::NewGameObject<kvgame::WorldLayout>();
    m_World.Place(layout, {});
    WorldMap* here = NewMap(3, 3);
    // Placed 11 units along x, so the gate in the right column of one map, (2, 1), pairs with the
    // one in the left column of the other, (0, 1).
    WorldMap* there = NewMap(3, 3, KavelEngine::Vector3{11.0f, 0.0f, 0.0f});
    layout->maps = srt::Array<WorldMap*>::New(2);
    (*layout->maps)[0] = here;
    (*layout->maps)[1] = there;
    auto* visits = game_test::NewAsset<kvgame::VisitMapsQuest>();
    visits->SetTargetCount(2);
    layout->SetQuest2(visits);
    m_Controller->currentWorld = layout;

    auto* gate = game_test::NewAlive<kvgame::GateTile>();
    gate->kind = 7;
    m_World.Place(gate, {});
    here->PlaceTile(gate, 2, 1, false);
    auto* partner = game_test::NewAlive<kvgame::GateTile>();
    partner->kind = 7;
    m_World.Place(partner, {});
    there->PlaceTile(partner, 0, 1, false);
    gate->SetPartner(partner);
    partner->SetPartner(gate);
    // The partner starts inactive so that the later check proves the passage switched it on.
    g_Engine.active[partner] = false;

    auto* player = game_test::NewCharacter<kvgame::PlayerCharacter>(m_World, nullptr);
    player->animator = game_test::NewAlive<KavelEngine::Component>();
    player->initialized = true;
    m_Controller->player = player;
    // The gates are placed before this call, so the tile the player is registered on at (2, 1) is
    // the gate itself.
    here->AddCharacterAt(player, 2, 1, true, false);
    g_GateEnds = 0;
    // The lookup asks for 1 parameter because OnGate receives the tile.
    gate->AddInteractionFinishedHandler(static_cast<kvgame::TileHandler*>(srt::DelegateNew(
        srt::ClassOf<kvgame::TileHandler>(), nullptr,
        srt::ClassGetMethodByName(srt::ClassOf<TurnListener>(), "OnGate", 1))));
    const size_t from = g_Feedback.routines.size();
    // The passage is the turn of the gate the player stands on.
    EXPECT_TRUE(gate->CanAct());
    gate->Interact();
    // Interact does part of the work at once: the quest completes, the player leaves the old map's
    // list and the partner is activated. Arrival on the partner, the start of the new map and the
    // finished handler wait for the queued step to end.
    EXPECT_TRUE(visits->IsCompleted());
    EXPECT_FALSE(here->characters->Contains(player));
    EXPECT_TRUE(g_Engine.active[partner]);
    EXPECT_EQ(g_GateEnds, 0);
    EXPECT_FALSE(there->IsStarted());
    FinishRoutines(from);
    EXPECT_EQ(player->GetTile(), partner);
    EXPECT_TRUE(there->IsStarted());
    EXPECT_EQ(g_GateEnds, 1);
}

TEST_F(WorldTurnTest, TheMapsPlayerIsACopyOfItsSkinsPrefabOfTypeEleven)
{
    WorldMap* map = NewMap(2, 2);
    EXPECT_EQ(map->CreatePlayer(), nullptr); // no skin
    auto* skin = game_test::NewAlive<kvgame::TownSkin>();
    map->townSkin = skin;
    EXPECT_EQ(map->CreatePlayer(), nullptr); // no prefab
    auto* prefab = game_test::NewAlive<KavelEngine::GameObject>();
    auto* original = game_test::NewAlive<kvgame::PlayerCharacter>();
    // Tells the fake engine which component belongs to the prefab, so that CreatePlayer can find a
    // character on it.
    g_Engine.componentOf[prefab] = original;
    skin->playerPrefab = prefab;
    Character* made = map->CreatePlayer();
    ASSERT_NE(made, nullptr);
    // The prefab's own character must stay untouched as the template, so the result has to be a
    // different object, which the map then keeps as its player.
    EXPECT_NE(made, original);
    EXPECT_EQ(made->GetCharacterType(), 11);
    EXPECT_EQ(map->player, made);
}
