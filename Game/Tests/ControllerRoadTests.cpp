#include "Game/Characters/Character.h"
#include "Game/Characters/CharacterMover.h"
#include "Game/Core/DebugOptions.h"
#include "Game/Core/MainGameController.h"
#include "Game/Core/SceneNames.h"
#include "Game/Marriage/GenerationGallery.h"
#include "Game/Menus/MessageBox.h"
#include "Game/Quests/QuestLog.h"
#include "Game/Quests/QuestManager.h"
#include "Game/Views/PanelAnimator.h"
#include "ScriptAPI/Core/GameObject.h"
#include "ScriptAPI/UI/RectTransform.h"
#include "Game/Tests/FeedbackFakes.h"
#include "Game/Tests/TileFakes.h"
#include "Game/Tests/UiFakes.h"
#include "Game/Tiles/Item.h"
#include "Game/Tiles/MapTile.h"
#include "Game/Ui/DialogManager.h"
#include "Game/World/TownTile.h"
#include "Game/World/WorldMap.h"
#include "Platform/ScriptRuntime/Enumerator.h"
#include "Platform/ScriptRuntime/Exception.h"
#include "ScriptAPI/Core/NewObject.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

using game_test::g_Engine;
using kvgame::Character;
using kvgame::MainGameController;
using kvgame::MapTile;
using kvgame::PlayerCharacter;
using kvgame::TownTile;

namespace
{
// A character whose turn stays open until the test ends it.
struct HeldCharacter : Character
{
    KV_CLASS(HeldCharacter);
    void TakeTurn_impl() {}
};
// A mover that counts its plans and keeps its character where it stands.
struct CountingMover : kvgame::CharacterMover
{
    KV_CLASS(CountingMover);
    static inline int32_t s_Plans = 0;
    void PlanMove_impl(int32_t, bool) { ++s_Plans; }
};
// Counts the steps the characters begin.
struct StepCounter : srt::Object
{
    KV_CLASS(StepCounter);
    static inline int32_t s_Steps = 0;
    static void OnStep(Character*) { ++s_Steps; }
};
// A player whose turn stays open.
struct HeldPlayer : PlayerCharacter
{
    KV_CLASS(HeldPlayer);
    void TakeTurn_impl() {}
};
// A map whose generation records itself and lays the start tile the test
// gave it, as the world's generation lays the towns.
struct GeneratingMap : game_test::RecordingMap
{
    KV_CLASS(GeneratingMap);
    static inline std::vector<kvgame::WorldMap*> s_Generated;
    static inline std::vector<std::pair<kvgame::WorldMap*, MapTile*>> s_Laid;
    void Generate_impl()
    {
        s_Generated.push_back(this);
        for (const auto& [map, tile] : s_Laid)
            if (map == this)
                locationTiles->Add(tile);
    }
};
// A tile that records when it takes its look and hears the map built.
struct HookTile : MapTile
{
    KV_CLASS(HookTile);
    static inline std::vector<std::pair<MapTile*, char>> s_Hooks;
    void RandomizeSprite_impl() { s_Hooks.emplace_back(this, 'L'); }
    void OnMapBuilt_impl() { s_Hooks.emplace_back(this, 'B'); }
};
// A tile that takes a turn and ends it at once.
struct NotableTile : MapTile
{
    KV_CLASS(NotableTile);
    bool IsNotable_impl() { return true; }
    void Interact_impl() { FinishInteraction(); }
};
// A tile whose turn stays open until the test finishes it.
struct HeldTile : MapTile
{
    KV_CLASS(HeldTile);
    static inline int32_t s_Turns = 0;
    bool IsNotable_impl() { return true; }
    void Interact_impl() { ++s_Turns; }
};
} // namespace

void HeldCharacter::RegisterClass(srt::ClassBuilder<HeldCharacter>& c)
{
    c.extends<Character>();
    c.virtual_method<&HeldCharacter::TakeTurn_impl>("TakeTurn");
}

void HeldPlayer::RegisterClass(srt::ClassBuilder<HeldPlayer>& c)
{
    c.extends<PlayerCharacter>();
    c.virtual_method<&HeldPlayer::TakeTurn_impl>("TakeTurn");
}

void CountingMover::RegisterClass(srt::ClassBuilder<CountingMover>& c)
{
    c.extends<kvgame::CharacterMover>();
    c.virtual_method<&CountingMover::PlanMove_impl>("PlanMove");
}

void StepCounter::RegisterClass(srt::ClassBuilder<StepCounter>& c)
{
    c.method<&StepCounter::OnStep>("OnStep");
}

void GeneratingMap::RegisterClass(srt::ClassBuilder<GeneratingMap>& c)
{
    c.extends<game_test::RecordingMap>();
    c.virtual_method<&GeneratingMap::Generate_impl>("Generate");
}

void HeldTile::RegisterClass(srt::ClassBuilder<HeldTile>& c)
{
    c.extends<MapTile>();
    c.virtual_method<&HeldTile::IsNotable_impl>("IsNotable");
    c.virtual_method<&HeldTile::Interact_impl>("Interact");
}

void HookTile::RegisterClass(srt::ClassBuilder<HookTile>& c)
{
    c.extends<MapTile>();
    c.virtual_method<&HookTile::RandomizeSprite_impl>("RandomizeSprite");
    c.virtual_method<&HookTile::OnMapBuilt_impl>("OnMapBuilt");
}

void NotableTile::RegisterClass(srt::ClassBuilder<NotableTile>& c)
{
    c.extends<MapTile>();
    c.virtual_method<&NotableTile::IsNotable_impl>("IsNotable");
    c.virtual_method<&NotableTile::Interact_impl>("Interact");
}

namespace
{
const srt::ImageRegistration kRoadTestImage[] = {
    [](srt::ImageBuilder& image) {
        image.add<HeldCharacter>("GameTest", "HeldCharacter");
        image.add<HeldPlayer>("GameTest", "HeldPlayer");
        image.add<CountingMover>("GameTest", "CountingMover");
        image.add<StepCounter>("GameTest", "StepCounter");
        image.add<NotableTile>("GameTest", "NotableTile");
        image.add<HeldTile>("GameTest", "HeldTile");
        image.add<HookTile>("GameTest", "HookTile");
        image.add<GeneratingMap>("GameTest", "GeneratingMap");
    },
};
const bool g_RoadTestImage = (srt::DeclareImage("ControllerRoadTests.dll", kRoadTestImage, 1), true);

// A world of two 3 x 3 maps: the first with towns at (0, 0) and (2, 2) as
// its start tiles, the second with a town of its own at (1, 1).
class ControllerRoadTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(g_RoadTestImage);
        ASSERT_TRUE(game_test::StartTileTestEngine());
        m_Controller = game_test::StartCharacterGame(30);
        ASSERT_NE(m_Controller, nullptr);
        game_test::InstallItemPrototypes();
        kvgame::DebugOptions::s_Instance = nullptr;
        m_Options = game_test::NewGameObject<kvgame::DebugOptions>();
        m_Options->Awake();
        m_Options->tutorialActive = true; // no autosave of the first round
        g_Engine.children = srt::Array<kvapi::Ref<kvgame::StagePanel>>::New(0);
        m_Controller->dialogManager = game_test::NewGameObject<kvgame::DialogManager>();
        m_Controller->dialogManager->Awake();
        m_Controller->questManager = game_test::NewGameObject<kvgame::QuestManager>();
        m_Controller->questManager->Awake();

        m_First.Build(3, 3);
        m_Second.Build(3, 3);
        m_Starts = {m_First.Put<TownTile>(0, 0, 1), m_First.Put<TownTile>(2, 2, 1)};
        m_Foreign = m_Second.Put<TownTile>(1, 1, 1);
        m_First.map->locationTiles = TileList(m_Starts);
        m_Second.map->locationTiles = TileList({m_Foreign});
        for (game_test::TestWorld* world : {&m_First, &m_Second})
        {
            world->map->characters = kvapi::NewObject<srt::List<Character*>>();
            world->map->characters->ctor();
        }
        m_World = game_test::NewGameObject<kvgame::WorldMapManager>();
        m_World->generated = true; // the maps' contents are the fixture's
        auto* maps = srt::Array<kvgame::WorldMap*>::New(2);
        (*maps)[0] = m_First.map;
        (*maps)[1] = m_Second.map;
        m_World->SetMaps(maps);

        m_Player = game_test::NewCharacter<PlayerCharacter>(m_First, nullptr, 40);
        m_Player->initialized = true;
        m_Player->gold = 7;
        m_Controller->player = m_Player;
        m_Controller->mainWorld = m_World;
    }
    void TearDown() override
    {
        MainGameController::s_Instance = nullptr;
        kvgame::DebugOptions::s_Instance = nullptr;
    }

    // A character whose factory set-up has run.
    template <class T = Character> Character* NewPerson(int32_t years = 10)
    {
        Character* person = game_test::NewCharacter<T>(m_First, nullptr, years);
        person->initialized = true;
        return person;
    }
    // The controller's own handler, as its wake makes it.
    template <class D> D* ControllerHandler(const char* method)
    {
        return static_cast<D*>(srt::DelegateNew(
            srt::ClassOf<D>(), m_Controller,
            srt::ClassGetMethodByName(srt::ClassOf<MainGameController>(), method, 1, srt::kLookupInstanceOnly)));
    }
    // The log lines so far that contain `part`.
    static std::vector<std::string> Logged(const std::string& part)
    {
        std::vector<std::string> lines;
        for (const auto& entry : g_Engine.logs)
            if (entry.second.find(part) != std::string::npos)
                lines.push_back(entry.second);
        return lines;
    }
    // Runs the newest routine (a walk) to its end, a tenth of a second a frame.
    static void FinishNewestRoutine()
    {
        ASSERT_FALSE(game_test::g_Feedback.routines.empty());
        auto* walk = static_cast<srt::ScriptIterator*>(game_test::g_Feedback.routines.back());
        int frames = 0;
        while (walk->MoveNext() && frames++ < 100)
            g_Engine.time += 0.1f;
    }
    // The encounter's start with the controller's own handlers, a year
    // listener and cleared logs.
    void StartEncounter()
    {
        m_Controller->turnEndedHandler = ControllerHandler<kvgame::TurnEndedHandler>("OnTurnEnded");
        m_Controller->stepStartedHandler = ControllerHandler<kvgame::CharacterHandler>("OnPlayerStepStarted");
        m_Controller->AddYearChangedHandler(static_cast<kvgame::YearChangedHandler*>(
            game_test::NewListener(srt::ClassOf<kvgame::YearChangedHandler>(), "OnYearChanged")));
        m_Controller->currentWorld = m_World;
        m_Controller->phase = kvgame::GamePhaseWorldTurn;
        g_Engine.years.clear();
        g_Engine.logs.clear();
        m_Controller->OnWorldTurnDone();
    }
    static srt::List<MapTile*>* TileList(const std::vector<TownTile*>& tiles)
    {
        auto* list = kvapi::NewObject<srt::List<MapTile*>>();
        list->ctor();
        for (TownTile* tile : tiles)
            list->Add(tile);
        return list;
    }

    MainGameController* m_Controller = nullptr;
    kvgame::DebugOptions* m_Options = nullptr;
    game_test::TestWorld m_First;
    game_test::TestWorld m_Second;
    std::vector<TownTile*> m_Starts;
    TownTile* m_Foreign = nullptr;
    kvgame::WorldMapManager* m_World = nullptr;
    PlayerCharacter* m_Player = nullptr;
};
} // namespace

// The draw is uniform over the first map's start tiles only, and the player
// moves in as the town's resident with 1,000 more gold and generation 1.
TEST_F(ControllerRoadTest, ANewGameStartsOnAStartTileOfTheFirstMapWithAPurse)
{
    g_Engine.draws = {1};
    m_Controller->StartNewGame();
    EXPECT_EQ(g_Engine.ranges.back(), (std::pair<int32_t, int32_t>{0, 2}));
    EXPECT_EQ(m_Controller->GetGeneration(), 1);
    EXPECT_EQ(m_Controller->GetWorldMapManager(), m_World);
    EXPECT_EQ(m_Player->GetTile(), m_Starts[1]);
    EXPECT_EQ(m_Starts[1]->GetChampion(), m_Player);
    EXPECT_EQ(m_Player->GetHomeTown(), m_Starts[1]);
    EXPECT_EQ(m_Player->GetGold(), 1007);
    EXPECT_EQ(m_First.map->GetCharacters()->IndexOf(m_Player), 0);
    EXPECT_EQ(m_Foreign->GetOccupants()->get_Count(), 0);
}

// A resident of the chosen tile leaves the tile and the map and is destroyed
// before the player moves in; a resident elsewhere stays.
TEST_F(ControllerRoadTest, TheStartTilesResidentMakesRoomForThePlayer)
{
    Character* resident = NewPerson();
    Character* neighbour = NewPerson();
    m_Starts[0]->AddOccupant(resident, true, true);
    m_Starts[0]->SetChampion(resident);
    m_Starts[1]->AddOccupant(neighbour, true, true);
    m_Starts[1]->SetChampion(neighbour);
    g_Engine.draws = {0};
    m_Controller->StartNewGame();
    EXPECT_EQ(m_Starts[0]->GetChampion(), m_Player);
    EXPECT_EQ(m_Starts[0]->GetOccupants()->Contains(resident), false);
    EXPECT_EQ(m_First.map->GetCharacters()->Contains(resident), false);
    EXPECT_NE(std::find(g_Engine.destroyed.begin(), g_Engine.destroyed.end(), resident), g_Engine.destroyed.end());
    EXPECT_EQ(m_Starts[1]->GetChampion(), neighbour);
    EXPECT_EQ(std::find(g_Engine.destroyed.begin(), g_Engine.destroyed.end(), neighbour), g_Engine.destroyed.end());
}

// Entering another world takes the player off the old world's map and tile.
TEST_F(ControllerRoadTest, ResettingIntoAnotherWorldLeavesTheOldOne)
{
    g_Engine.draws = {0};
    m_Controller->StartNewGame();
    ASSERT_EQ(m_Player->GetTile(), m_Starts[0]);
    game_test::TestWorld other;
    other.Build(3, 3);
    TownTile* start = other.Put<TownTile>(1, 1, 1);
    other.map->locationTiles = TileList({start});
    other.map->characters = kvapi::NewObject<srt::List<Character*>>();
    other.map->characters->ctor();
    auto* tutorial = game_test::NewGameObject<kvgame::WorldMapManager>();
    tutorial->generated = true;
    auto* maps = srt::Array<kvgame::WorldMap*>::New(1);
    (*maps)[0] = other.map;
    tutorial->SetMaps(maps);
    g_Engine.draws = {0};
    m_Controller->ResetGame(tutorial);
    EXPECT_FALSE(m_Starts[0]->GetOccupants()->Contains(m_Player));
    EXPECT_FALSE(m_First.map->GetCharacters()->Contains(m_Player));
    EXPECT_EQ(m_Player->GetTile(), start);
    EXPECT_FALSE(g_Engine.active.at(m_World));
    EXPECT_EQ(m_Player->GetGold(), 2007);
}

// Entering a world generates its maps, each once, before the start tile is
// drawn: the player gets the town the generation laid. The manager
// generates once, so entering the same world again generates nothing.
TEST_F(ControllerRoadTest, EnteringAWorldGeneratesItsMapsOnceBeforeTheDraw)
{
    GeneratingMap::s_Generated.clear();
    GeneratingMap::s_Laid.clear();
    game_test::TestWorld first;
    game_test::TestWorld second;
    first.Build(3, 3, 0, game_test::NewGameObject<GeneratingMap>());
    second.Build(3, 3, 0, game_test::NewGameObject<GeneratingMap>());
    TownTile* laid = first.Put<TownTile>(1, 2, 1);
    GeneratingMap::s_Laid = {{first.map, laid}};
    for (game_test::TestWorld* world : {&first, &second})
    {
        world->map->locationTiles = TileList({});
        world->map->characters = kvapi::NewObject<srt::List<Character*>>();
        world->map->characters->ctor();
    }
    auto* fresh = game_test::NewGameObject<kvgame::WorldMapManager>();
    auto* maps = srt::Array<kvgame::WorldMap*>::New(2);
    (*maps)[0] = first.map;
    (*maps)[1] = second.map;
    fresh->SetMaps(maps);

    g_Engine.draws = {0};
    m_Controller->ResetGame(fresh);
    ASSERT_EQ(GeneratingMap::s_Generated, (std::vector<kvgame::WorldMap*>{first.map, second.map}));
    EXPECT_EQ(g_Engine.ranges.back(), (std::pair<int32_t, int32_t>{0, 1}));
    EXPECT_EQ(m_Player->GetTile(), laid);
    EXPECT_EQ(laid->GetChampion(), m_Player);

    m_Controller->ResetGame(m_World);
    g_Engine.draws = {0};
    m_Controller->ResetGame(fresh);
    EXPECT_EQ(GeneratingMap::s_Generated.size(), 2u);
    EXPECT_EQ(m_Player->GetTile(), laid);
    GeneratingMap::s_Laid.clear();
}

// Entering a world gives every tile of its generated maps its look, column
// after column, and then tells every tile the map is built; a new
// generation tells them again and leaves their looks alone.
TEST_F(ControllerRoadTest, EveryTileTakesItsLookAfterGenerationAndHearsEachBuildAndReset)
{
    game_test::TestWorld built;
    built.Build(2, 2, 0, game_test::NewGameObject<GeneratingMap>());
    std::vector<MapTile*> order;
    for (int32_t x = 0; x < 2; ++x)
        for (int32_t y = 0; y < 2; ++y)
            order.push_back(x == 1 && y == 1 ? static_cast<MapTile*>(built.Put<TownTile>(x, y, 1))
                                             : built.Put<HookTile>(x, y, 0));
    built.map->locationTiles = TileList({static_cast<TownTile*>(order[3])});
    built.map->characters = kvapi::NewObject<srt::List<Character*>>();
    built.map->characters->ctor();
    auto* fresh = game_test::NewGameObject<kvgame::WorldMapManager>();
    auto* maps = srt::Array<kvgame::WorldMap*>::New(1);
    (*maps)[0] = built.map;
    fresh->SetMaps(maps);

    HookTile::s_Hooks.clear();
    g_Engine.draws = {0};
    m_Controller->ResetGame(fresh);
    const std::vector<std::pair<MapTile*, char>> entered = {{order[0], 'L'}, {order[1], 'L'}, {order[2], 'L'},
                                                            {order[0], 'B'}, {order[1], 'B'}, {order[2], 'B'}};
    EXPECT_EQ(HookTile::s_Hooks, entered);

    HookTile::s_Hooks.clear();
    m_Controller->phase = kvgame::GamePhasePlayerTurn;
    m_Controller->StartNextGeneration();
    EXPECT_EQ(HookTile::s_Hooks,
              (std::vector<std::pair<MapTile*, char>>{{order[0], 'B'}, {order[1], 'B'}, {order[2], 'B'}}));
    GeneratingMap::s_Generated.clear();
}

// The encounter after the world turn: the occupants of the player's tile
// that can act, in their order and without the player's class, then the
// player, then the tile when it can act. The first occupant's turn runs and
// holds the rest.
TEST_F(ControllerRoadTest, TheEncounterQueuesTheOccupantsThePlayerAndTheTile)
{
    for (bool notable : {false, true})
    {
        MapTile* tile = notable ? static_cast<MapTile*>(m_First.Put<NotableTile>(1, 1, 3)) : m_First.Tile(1, 1);
        Character* first = NewPerson<HeldCharacter>();
        Character* spent = NewPerson<HeldCharacter>(0);
        Character* second = NewPerson<HeldCharacter>();
        for (Character* occupant : {first, spent, second, static_cast<Character*>(m_Player)})
            tile->AddOccupant(occupant, true, true);
        m_Controller->currentWorld = m_World;
        m_Controller->phase = kvgame::GamePhaseWorldTurn;
        m_Controller->OnWorldTurnDone();
        EXPECT_EQ(m_Controller->currentActor, first);
        ASSERT_EQ(m_Controller->turnQueues->get_Count(), 1);
        kvgame::TurnQueue* queue = m_Controller->turnQueues->get_Item(0);
        std::vector<srt::Object*> waiting;
        while (queue->get_Count() > 0)
            waiting.push_back(queue->Dequeue());
        std::vector<srt::Object*> expected = {second, m_Player};
        if (notable)
            expected.push_back(tile);
        EXPECT_EQ(waiting, expected) << notable;
        m_Controller->turnRunning = false;
        m_Controller->currentActor = nullptr;
        m_Controller->currentWorld->RemoveTurnsFinishedHandler(m_Controller->worldTurnDoneHandler);
        m_Player->RemoveStepStartedHandler(m_Controller->stepStartedHandler);
        tile->RemoveOccupant(m_Player);
    }
}

// The fight sends the player to a neighbour: its step ends the year while
// the opponent's turn is still open. The round's turns (the encounter's
// rest first) wait for that turn, which ends after the walk, in its time.
TEST_F(ControllerRoadTest, AFightsWalkEndsTheYearAndTheRoundWaitsForTheFightsTurn)
{
    HeldTile* tile = m_First.Put<HeldTile>(1, 1, 3);
    HeldTile::s_Turns = 0;
    Character* opponent = NewPerson<Character>();
    for (Character* occupant : {opponent, static_cast<Character*>(m_Player)})
        tile->AddOccupant(occupant, true, true);
    opponent->GetMover()->SetNextTile(tile);
    // What the fight leaves in the loser's mover.
    m_Player->GetMover()->SetNextTile(m_First.Tile(1, 2));
    const auto starts = [] { return Logged("Turn starts: ").size(); };
    StartEncounter();
    // The step began: the year is over, and the round waits.
    EXPECT_EQ(g_Engine.years, (std::vector<int32_t>{31}));
    EXPECT_EQ(HeldTile::s_Turns, 0);
    EXPECT_EQ(starts(), 1u);
    EXPECT_EQ(m_Controller->currentActor, opponent);
    EXPECT_EQ(m_Controller->phase, kvgame::GamePhaseRoundStart);
    EXPECT_FALSE(m_Controller->CanPlayerAct());

    FinishNewestRoutine();
    EXPECT_EQ(m_Player->GetTile(), m_First.Tile(1, 2));
    EXPECT_EQ(Logged("not the running one"), std::vector<std::string>{});
    EXPECT_EQ(HeldTile::s_Turns, 1);
    EXPECT_EQ(m_Controller->currentActor, tile);
    EXPECT_TRUE(m_Controller->turnRunning);
    EXPECT_EQ(starts(), 3u); // the opponent, the player, the tile
    EXPECT_EQ(m_Controller->phase, kvgame::GamePhaseRoundStart);

    tile->FinishInteraction();
    EXPECT_EQ(starts(), 4u); // the round's own turn of the player
    EXPECT_EQ(g_Engine.years, (std::vector<int32_t>{31}));
    EXPECT_EQ(m_Controller->phase, kvgame::GamePhasePlayerTurn);
    EXPECT_FALSE(m_Controller->turnRunning);
    EXPECT_EQ(m_Controller->currentActor, nullptr);
}

// Entering a partnered gate is the encounter's last turn. Its step ends the
// year; the round's turns wait while the player walks through, so the
// player gets no turn in the middle of the passage, the gate's turn ends
// once, and the round ends (and is saved) once.
TEST_F(ControllerRoadTest, AGatePassageEndsItsTurnOnceAndTheRoundWaitsForTheWalk)
{
    auto* gate = m_First.Put<kvgame::GateTile>(1, 1, 7);
    auto* partner = m_Second.Put<kvgame::GateTile>(0, 1, 7);
    gate->SetPartner(partner);
    partner->SetPartner(gate);
    gate->AddOccupant(m_Player, true, true);
    m_First.map->characters->Add(m_Player);
    ASSERT_TRUE(kvgame::ITurnTaker::CanAct(gate));

    StartEncounter();
    EXPECT_EQ(g_Engine.years, (std::vector<int32_t>{31}));
    EXPECT_EQ(m_Controller->currentActor, gate);
    EXPECT_TRUE(m_Controller->turnRunning);
    EXPECT_EQ(m_Controller->phase, kvgame::GamePhaseRoundStart);
    EXPECT_FALSE(m_Controller->CanPlayerAct());

    FinishNewestRoutine();
    EXPECT_EQ(m_Player->GetTile(), partner);
    EXPECT_TRUE(m_Second.map->IsStarted());
    EXPECT_EQ(Logged("Turn ends: ").size(), 3u); // the player's, the gate's, the round's player's
    EXPECT_EQ(Logged("not the running one"), std::vector<std::string>{});
    EXPECT_EQ(Logged("Queue empty in phase"),
              (std::vector<std::string>{"Queue empty in phase 3", "Queue empty in phase 1"}));
    EXPECT_EQ(g_Engine.years, (std::vector<int32_t>{31}));
    EXPECT_EQ(m_Controller->phase, kvgame::GamePhasePlayerTurn);
    EXPECT_FALSE(m_Controller->turnRunning);
    EXPECT_TRUE(m_Controller->CanPlayerAct());
}

// A turn reveals the 3 x 3 cells around the player, except the turn of an
// opponent that is not of the player's class.
TEST_F(ControllerRoadTest, ATurnRevealsAroundThePlayerUnlessAnOpponentTakesIt)
{
    m_First.Tile(1, 1)->AddOccupant(m_Player, true, true);
    game_test::TestActor* actor = game_test::NewTestActor(1);
    actor->canAct = true;
    actor->holdTurn = true;
    Character* held = game_test::NewCharacter<HeldPlayer>(m_First, nullptr, 10);
    const struct
    {
        srt::Object* actor;
        int32_t reveals;
    } cases[] = {{actor, 9}, {NewPerson<HeldCharacter>(), 0}, {held, 9}};
    m_Controller->phase = kvgame::GamePhaseWorldTurn;
    for (const auto& c : cases)
    {
        m_First.map->tileReveals = 0;
        m_Controller->EnqueueTurn(c.actor, 0);
        m_Controller->RunNextTurn();
        EXPECT_EQ(m_Controller->currentActor, c.actor);
        EXPECT_EQ(m_First.map->tileReveals, c.reveals);
        m_Controller->turnRunning = false;
    }
}

// A tap chooses the tile only on the player's map, for a player with years
// left, when its mover accepts the cell; a missing tile does nothing.
TEST_F(ControllerRoadTest, ATapChoosesOnlyAnAcceptedTileOfThePlayersMap)
{
    auto* player = game_test::NewCharacter<PlayerCharacter, kvgame::PlayerMover>(m_First, nullptr, 40);
    player->initialized = true;
    m_First.Tile(1, 1)->AddOccupant(player, true, true);
    m_Controller->player = player;
    auto* mover = static_cast<kvgame::PlayerMover*>(player->GetMover());
    mover->allowedDirections = kvapi::NewObject<srt::List<int32_t>>();
    mover->allowedDirections->ctor();
    mover->allowedDirections->Add(3); // right only
    const struct
    {
        MapTile* tile;
        bool chosen;
    } cases[] = {
        {m_First.Tile(2, 1), true},  // right: accepted
        {m_First.Tile(1, 2), false}, // up: not accepted
        {m_Second.Tile(2, 1), false}, // another map
        {nullptr, false},
    };
    for (const auto& c : cases)
    {
        mover->SetNextTile(nullptr);
        m_Controller->OnTileClicked(c.tile);
        EXPECT_EQ(mover->GetNextTile() != nullptr, c.chosen);
        if (c.chosen)
            EXPECT_EQ(mover->GetNextTile(), c.tile);
    }
    // Without years left nothing is chosen.
    player->lifespan->totalYears = 0;
    mover->SetNextTile(nullptr);
    m_Controller->OnTileClicked(m_First.Tile(2, 1));
    EXPECT_EQ(mover->GetNextTile(), nullptr);
}

// The tutorial road: generation -1, and the purse reaches the statistics
// through the player's loot event that Start subscribes.
TEST_F(ControllerRoadTest, TheTutorialRoadCountsThePurseIntoTheStatistics)
{
    m_Controller->tutorialWorld = m_World;
    m_Controller->mainWorld = game_test::NewGameObject<kvgame::WorldMapManager>();
    g_Engine.draws = {0};
    m_Controller->Start();
    EXPECT_EQ(m_Controller->GetGeneration(), -1);
    EXPECT_EQ(m_Controller->GetWorldMapManager(), m_World);
    EXPECT_EQ(m_Player->GetTile(), m_Starts[0]);
    EXPECT_EQ(m_Controller->GetGoldCollected(), 1000);
    EXPECT_EQ(m_Controller->GetScoreCollected(), 0);
}

// A new generation: sixteen plans and steps of the world, year + 16 with one
// event, generation + 1, and no encounter.
TEST_F(ControllerRoadTest, ANewGenerationRunsSixteenWorldStepsWithoutAnEncounter)
{
    Character* walker = game_test::NewCharacter<Character, CountingMover>(m_First, nullptr, 100);
    walker->initialized = true;
    m_First.Tile(1, 1)->AddOccupant(walker, true, true);
    walker->AddStepStartedHandler(static_cast<kvgame::CharacterHandler*>(srt::DelegateNew(
        srt::ClassOf<kvgame::CharacterHandler>(), nullptr,
        srt::ClassGetMethodByName(srt::ClassOf<StepCounter>(), "OnStep", 1))));
    CountingMover::s_Plans = 0;
    StepCounter::s_Steps = 0;
    m_Controller->AddYearChangedHandler(static_cast<kvgame::YearChangedHandler*>(
        game_test::NewListener(srt::ClassOf<kvgame::YearChangedHandler>(), "OnYearChanged")));
    g_Engine.years.clear();
    m_Controller->currentWorld = m_World;
    m_Controller->generation = 2;
    m_Controller->phase = kvgame::GamePhasePlayerTurn;
    m_Controller->StartNextGeneration();
    EXPECT_EQ(CountingMover::s_Plans, 16);
    EXPECT_EQ(StepCounter::s_Steps, 16);
    EXPECT_EQ(g_Engine.years, (std::vector<int32_t>{46}));
    EXPECT_EQ(m_Controller->GetGeneration(), 3);
    EXPECT_EQ(m_Controller->GetPhase(), kvgame::GamePhaseWorldTurn);
    EXPECT_EQ(m_Controller->currentActor, nullptr);
    EXPECT_FALSE(m_Controller->turnRunning);
}

// The player may act only in its turn with nothing in the way; each blocker
// alone holds a queued turn back.
TEST_F(ControllerRoadTest, ThePlayerActsOnlyWithNothingInTheWay)
{
    auto* log = game_test::NewGameObject<kvgame::QuestLog>();
    auto* logPanel = game_test::NewGameObject<kvgame::PanelAnimator>();
    log->SetPanelAnimator(logPanel);
    m_Controller->questManager->SetQuestLog(log);
    auto* pause = game_test::NewAlive<KavelEngine::GameObject>();
    m_Controller->pauseMenu = pause;
    auto* gallery = game_test::NewGameObject<kvgame::GenerationGallery>();
    auto* galleryPanel = game_test::NewGameObject<kvgame::PanelAnimator>();
    gallery->SetAnimator(galleryPanel);
    m_Controller->generationGallery = gallery;
    const char* blockers[] = {"none", "world turn", "turn running", "quest log", "pause menu", "dialog", "gallery"};
    for (const char* blocker : blockers)
    {
        const std::string which = blocker;
        m_Controller->phase = which == "world turn" ? kvgame::GamePhaseWorldTurn : kvgame::GamePhasePlayerTurn;
        m_Controller->turnRunning = which == "turn running";
        logPanel->visible = which == "quest log";
        g_Engine.active[pause] = which == "pause menu";
        m_Controller->dialogManager->isOpen = which == "dialog";
        galleryPanel->visible = which == "gallery";
        EXPECT_EQ(m_Controller->CanPlayerAct(), which == "none") << which;
    }
}

// The year event takes only handlers of its own type: a handler of another
// type is a cast error, and the event stays as it was.
TEST_F(ControllerRoadTest, TheYearEventRefusesAHandlerOfAnotherType)
{
    auto* foreign = static_cast<kvgame::YearChangedHandler*>(
        game_test::NewListener(srt::ClassOf<kvgame::MapStartedHandler>(), "OnMapStarted"));
    ASSERT_NE(foreign, nullptr);
    const srt::Class* raised = nullptr;
    try
    {
        m_Controller->AddYearChangedHandler(foreign);
    }
    catch (const srt::ScriptException& e)
    {
        raised = e.Get()->klass;
    }
    EXPECT_EQ(raised, srt::ClassOf<srt::InvalidCastException>());
    EXPECT_EQ(m_Controller->yearChanged, nullptr);
}

// The year that makes the player 150 posts one notice; 149 and 151 none.
// The message box keeps what it is given in its queue while it shows one.
TEST(ControllerNoticeTest, TheNoticeShowsOnceWhenThePlayerTurns150)
{
    ASSERT_TRUE(game_test::StartTileTestEngine());
    MainGameController* controller = game_test::StartCharacterGame(100);
    ASSERT_NE(controller, nullptr);
    ASSERT_TRUE(game_test::StartUiTestEngine());
    game_test::UseTerms({{kvgame::names::kAgeNoticeTitleTerm, "Old"},
                         {kvgame::names::kAgeNoticeTextTerm, "A long life"},
                         {kvgame::names::kTermOk, "OK"}});
    game_test::TestWorld world;
    world.Build(3, 3);
    world.map->characters = kvapi::NewObject<srt::List<Character*>>();
    world.map->characters->ctor();
    auto* player = game_test::NewCharacter<PlayerCharacter>(world, nullptr, 1000);
    player->initialized = true;
    world.Tile(1, 1)->AddOccupant(player, true, true);
    controller->player = player;
    auto* box = game_test::NewGameObject<kvgame::MessageBox>();
    box->queue = kvapi::NewObject<kvgame::MessageBoxQueue>();
    box->queue->ctor();
    box->panel = game_test::NewAlive<KavelEngine::RectTransform>();
    box->anchorMinNoButtons = KavelEngine::Vector2{5.0f, 5.0f}; // not showing a notice
    kvgame::MessageBox::s_Instance = box;
    const struct
    {
        int32_t age;
        int32_t notices;
    } cases[] = {{149, 0}, {150, 1}, {151, 0}};
    for (const auto& c : cases)
    {
        box->queue->Clear();
        // The year the queue's end brings makes the player this old.
        controller->year = 100;
        player->lifespan->birthYear = 101 - c.age;
        controller->phase = kvgame::GamePhaseWorldTurn;
        controller->OnQueueEmpty();
        ASSERT_EQ(player->GetAge(), c.age);
        EXPECT_EQ(box->queue->get_Count(), c.notices) << c.age;
    }
    kvgame::MessageBox::ResetForTests();
    MainGameController::s_Instance = nullptr;
}
