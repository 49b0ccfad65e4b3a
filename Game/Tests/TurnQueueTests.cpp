#include "Game/Characters/Character.h"
#include "Game/Items/Lifespan.h"
#include "Game/Core/DebugOptions.h"
#include "Game/Core/MainGameController.h"
#include "Game/Tests/GameTestEngine.h"
#include "Game/Tiles/MapTile.h"
#include "Game/Ui/DialogManager.h"
#include "Game/World/WorldMap.h"
#include "ScriptAPI/Diagnostics/Debug.h"

#include <gtest/gtest.h>

#include <vector>

using game_test::g_Engine;
using game_test::NewTestActor;
using game_test::TestActor;
using kvgame::MainGameController;

namespace
{
constexpr int kTurnWarning = static_cast<int>(KavelEngine::LogType::Warning);

class TurnQueueTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(game_test::StartGameTestEngine());
        MainGameController::s_Instance = nullptr;
        m_Controller = game_test::NewGameObject<MainGameController>();
        ASSERT_NE(m_Controller, nullptr);
        m_Controller->Awake();
        m_Controller->AddYearChangedHandler(static_cast<kvgame::YearChangedHandler*>(
            game_test::NewListener(srt::ClassOf<kvgame::YearChangedHandler>(), "OnYearChanged")));
    }
    void TearDown() override { MainGameController::s_Instance = nullptr; }

    MainGameController* m_Controller = nullptr;
};
} // namespace

// Higher levels first, first in first out within a level; the empty queue
// of a round hands over to the player.
TEST_F(TurnQueueTest, HigherLevelsRunFirstAndEachLevelInQueueingOrder)
{
    m_Controller->phase = kvgame::GamePhaseRoundStart;
    const struct
    {
        int32_t id, level;
    } queued[] = {{10, 0}, {20, 1}, {11, 0}, {21, 1}, {12, 0}};
    for (const auto& q : queued)
        m_Controller->EnqueueTurn(NewTestActor(q.id), q.level);
    EXPECT_TRUE(g_Engine.actorStarts.empty()); // a running round waits for its own call
    m_Controller->RunNextTurn();
    EXPECT_EQ(g_Engine.actorStarts, (std::vector<int32_t>{20, 21, 10, 11, 12}));
    EXPECT_EQ(m_Controller->phase, kvgame::GamePhasePlayerTurn);
    EXPECT_FALSE(m_Controller->turnRunning);
    EXPECT_EQ(m_Controller->currentActor, nullptr);
    EXPECT_TRUE(g_Engine.years.empty());
}

TEST_F(TurnQueueTest, QueueingAtAHighLevelCreatesEveryLevelBelow)
{
    m_Controller->phase = kvgame::GamePhaseWorldTurn;
    EXPECT_EQ(m_Controller->turnQueues->get_Count(), 0);
    m_Controller->EnqueueTurn(NewTestActor(1), 3);
    EXPECT_EQ(m_Controller->turnQueues->get_Count(), 4);
    for (int32_t level = 0; level < 3; ++level)
        EXPECT_EQ(m_Controller->turnQueues->get_Item(level)->get_Count(), 0) << level;
    EXPECT_EQ(m_Controller->turnQueues->get_Item(3)->get_Count(), 1);
}

// In the player's turn with nothing running a queued actor starts at once;
// behind a running turn it waits for that turn's end.
TEST_F(TurnQueueTest, QueueingInThePlayersTurnStartsAtOnceUnlessATurnRuns)
{
    m_Controller->phase = kvgame::GamePhasePlayerTurn;
    TestActor* held = NewTestActor(1);
    held->holdTurn = true;
    m_Controller->EnqueueTurn(held, 0);
    EXPECT_EQ(g_Engine.actorStarts, (std::vector<int32_t>{1}));
    EXPECT_TRUE(m_Controller->turnRunning);
    EXPECT_EQ(m_Controller->currentActor, held);
    EXPECT_FALSE(m_Controller->CanPlayerAct());

    m_Controller->EnqueueTurn(NewTestActor(2), 0);
    EXPECT_EQ(g_Engine.actorStarts, (std::vector<int32_t>{1}));
    held->EndTurn();
    EXPECT_EQ(g_Engine.actorStarts, (std::vector<int32_t>{1, 2}));
    EXPECT_EQ(held->turnEnded, nullptr); // the controller's handler was taken off again
    EXPECT_TRUE(m_Controller->CanPlayerAct());
}

// An open dialog holds the queue as a running turn does.
TEST_F(TurnQueueTest, AnOpenDialogDefersAQueuedTurn)
{
    g_Engine.children = srt::Array<kvapi::Ref<kvgame::StagePanel>>::New(0);
    auto* dialogs = game_test::NewGameObject<kvgame::DialogManager>();
    dialogs->Awake();
    m_Controller->dialogManager = dialogs;
    m_Controller->phase = kvgame::GamePhasePlayerTurn;
    dialogs->SetOpen(true);
    m_Controller->EnqueueTurn(NewTestActor(1), 0);
    EXPECT_TRUE(g_Engine.actorStarts.empty());
    dialogs->SetOpen(false);
    EXPECT_TRUE(m_Controller->CanPlayerAct());
    m_Controller->EnqueueTurn(NewTestActor(2), 0);
    EXPECT_EQ(g_Engine.actorStarts, (std::vector<int32_t>{1, 2}));
}

// A destroyed actor is logged, destroyed and skipped; the call goes on one
// level lower although the skipped level still holds an actor.
TEST_F(TurnQueueTest, ADestroyedActorIsSkippedAndTheCallGoesOnOneLevelLower)
{
    m_Controller->phase = kvgame::GamePhaseWorldTurn;
    TestActor* dead = NewTestActor(1);
    dead->m_NativePtr.value = 0;
    TestActor* waiting = NewTestActor(2);
    TestActor* lower = NewTestActor(3);
    lower->holdTurn = true;
    m_Controller->EnqueueTurn(dead, 1);
    m_Controller->EnqueueTurn(waiting, 1);
    m_Controller->EnqueueTurn(lower, 0);
    m_Controller->RunNextTurn();
    EXPECT_EQ(g_Engine.actorStarts, (std::vector<int32_t>{3}));
    EXPECT_EQ(g_Engine.LogsOfType(kTurnWarning), 1);
    EXPECT_EQ(g_Engine.destroyed, (std::vector<const void*>{dead}));
    lower->EndTurn();
    EXPECT_EQ(g_Engine.actorStarts, (std::vector<int32_t>{3, 2}));
}

// A completion by another actor is a warning. While a turn runs it starts
// no second one: the running turn's own end goes on with the queue. With
// nothing running the next turn runs.
TEST_F(TurnQueueTest, AForeignCompletionWarnsAndStartsNoTurnBesideTheRunningOne)
{
    m_Controller->phase = kvgame::GamePhaseWorldTurn;
    TestActor* running = NewTestActor(1);
    running->holdTurn = true;
    TestActor* next = NewTestActor(2);
    next->holdTurn = true;
    TestActor* last = NewTestActor(3);
    last->holdTurn = true;
    for (TestActor* actor : {running, next, last})
        m_Controller->EnqueueTurn(actor, 0);
    m_Controller->RunNextTurn();
    ASSERT_EQ(m_Controller->currentActor, running);
    m_Controller->OnTurnEnded(NewTestActor(9));
    EXPECT_EQ(g_Engine.LogsOfType(kTurnWarning), 1);
    EXPECT_EQ(g_Engine.actorStarts, (std::vector<int32_t>{1}));
    EXPECT_EQ(m_Controller->currentActor, running);
    EXPECT_TRUE(m_Controller->turnRunning);
    running->EndTurn();
    EXPECT_EQ(g_Engine.actorStarts, (std::vector<int32_t>{1, 2}));
    EXPECT_EQ(m_Controller->currentActor, next);

    // A running actor that was destroyed holds nothing up.
    next->m_NativePtr.value = 0;
    m_Controller->OnTurnEnded(NewTestActor(8));
    EXPECT_EQ(g_Engine.LogsOfType(kTurnWarning), 2);
    EXPECT_EQ(g_Engine.actorStarts, (std::vector<int32_t>{1, 2, 3}));
    EXPECT_EQ(m_Controller->currentActor, last);
}

// The empty encounter queue ends the year by exactly one; the round that
// follows runs empty and hands over without another change.
TEST_F(TurnQueueTest, AnEmptyQueueEndsTheYearOnlyInTheWorldTurn)
{
    const struct
    {
        int32_t phase;
        std::vector<int32_t> years;
    } cases[] = {{kvgame::GamePhaseWorldTurn, {8}}, {kvgame::GamePhaseRoundStart, {}}};
    for (const auto& c : cases)
    {
        g_Engine.years.clear();
        m_Controller->year = 7;
        m_Controller->phase = c.phase;
        m_Controller->RunNextTurn();
        EXPECT_EQ(g_Engine.years, c.years) << c.phase;
        EXPECT_EQ(m_Controller->year, 7 + static_cast<int32_t>(c.years.size()));
        EXPECT_EQ(m_Controller->phase, kvgame::GamePhasePlayerTurn);
    }
}

TEST_F(TurnQueueTest, SetYearRaisesOnlyForAnotherYear)
{
    m_Controller->year = 3;
    m_Controller->SetYear(3);
    EXPECT_TRUE(g_Engine.years.empty());
    m_Controller->SetYear(19);
    EXPECT_EQ(g_Engine.years, (std::vector<int32_t>{19}));
    EXPECT_EQ(m_Controller->GetYear(), 19);
}

// The game-over phase is never left by the round's end.
TEST_F(TurnQueueTest, SaveAndResumeNeverLeavesTheGameOverPhase)
{
    m_Controller->phase = kvgame::GamePhaseGameOver;
    m_Controller->SaveAndResume();
    EXPECT_EQ(m_Controller->phase, kvgame::GamePhaseGameOver);
}

TEST_F(TurnQueueTest, ASecondControllerRemovesItselfAndTheFirstStays)
{
    ASSERT_EQ(MainGameController::GetInstance(), m_Controller);
    auto* second = game_test::NewGameObject<MainGameController>();
    second->Awake();
    EXPECT_EQ(MainGameController::GetInstance(), m_Controller);
    EXPECT_EQ(g_Engine.LogsOfType(kTurnWarning), 1);
    EXPECT_EQ(g_Engine.destroyed, (std::vector<const void*>{second}));
}

namespace
{
// The yearly cycle on a world whose maps end their turns at once.
class YearCycleTest : public TurnQueueTest
{
protected:
    void SetUp() override
    {
        TurnQueueTest::SetUp();
        kvgame::DebugOptions::s_Instance = nullptr;
        m_Controller->currentWorld = game_test::NewAlive<kvgame::WorldMapManager>();
        m_Player = game_test::NewAlive<kvgame::PlayerCharacter>();
        // A player with years left: the turn queue asks it whether it can act.
        auto* lifespan = game_test::NewGameObject<kvgame::Lifespan>();
        lifespan->birthYear = 20;
        lifespan->totalYears = 50;
        m_Player->lifespan = lifespan;
        m_Controller->player = m_Player;
        m_Controller->year = 20;
    }
    void TearDown() override
    {
        kvgame::DebugOptions::s_Instance = nullptr;
        TurnQueueTest::TearDown();
    }
    kvgame::Character* m_Player = nullptr;
};
} // namespace

// The world turn, its encounter and the round that follows: one year, one
// event, and the player's turn again.
TEST_F(YearCycleTest, AWorldTurnEndsInOneYearAndThePlayersTurn)
{
    m_Controller->phase = kvgame::GamePhasePlayerTurn;
    m_Controller->BeginWorldTurn();
    EXPECT_EQ(g_Engine.years, (std::vector<int32_t>{21}));
    EXPECT_EQ(m_Controller->phase, kvgame::GamePhasePlayerTurn);
    EXPECT_EQ(m_Controller->currentWorld->TurnsFinished, nullptr);
    EXPECT_EQ(m_Player->StepStarted, nullptr);
}

// A map step of the player while an encounter actor still runs ends the
// year at once, and only once.
TEST_F(YearCycleTest, ThePlayersStepDuringTheEncounterEndsTheYearOnce)
{
    m_Controller->phase = kvgame::GamePhaseWorldTurn;
    TestActor* fighter = NewTestActor(1);
    fighter->holdTurn = true;
    m_Controller->EnqueueTurn(fighter, 1);
    m_Controller->OnWorldTurnDone();
    ASSERT_EQ(g_Engine.actorStarts, (std::vector<int32_t>{1}));
    ASSERT_NE(m_Player->StepStarted, nullptr);
    m_Player->StepStarted->Invoke(m_Player);
    EXPECT_EQ(g_Engine.years, (std::vector<int32_t>{21}));
    EXPECT_EQ(m_Player->StepStarted, nullptr);
    fighter->EndTurn();
    EXPECT_EQ(g_Engine.years, (std::vector<int32_t>{21}));
    EXPECT_EQ(m_Controller->phase, kvgame::GamePhasePlayerTurn);
}

// Sixteen years and one generation pass in one step, with one event and no
// encounter.
TEST_F(YearCycleTest, ANewGenerationMovesTheYearBySixteenWithOneEvent)
{
    m_Controller->generation = 2;
    TestActor* waiting = NewTestActor(5);
    m_Controller->phase = kvgame::GamePhaseWorldTurn;
    m_Controller->EnqueueTurn(waiting, 0);
    m_Controller->StartNextGeneration();
    EXPECT_EQ(m_Controller->year, 36);
    EXPECT_EQ(m_Controller->generation, 3);
    EXPECT_EQ(g_Engine.years, (std::vector<int32_t>{36}));
    EXPECT_EQ(m_Controller->phase, kvgame::GamePhaseWorldTurn);
    EXPECT_TRUE(g_Engine.actorStarts.empty());
}

// After a generation change with a dialog open, its closing starts the round
// once, in the tutorial or not; the dialog's opening does not.
TEST_F(YearCycleTest, AGenerationChangeResumesWhenTheOpenDialogCloses)
{
    const bool tutorial[] = {false, true};
    for (bool inTutorial : tutorial)
    {
        auto* options = game_test::NewGameObject<kvgame::DebugOptions>();
        kvgame::DebugOptions::s_Instance = options;
        options->tutorialActive = inTutorial;
        g_Engine.children = srt::Array<kvapi::Ref<kvgame::StagePanel>>::New(0);
        auto* dialogs = game_test::NewGameObject<kvgame::DialogManager>();
        dialogs->Awake();
        dialogs->AddOpenChangedHandler(static_cast<kvgame::OpenChangedHandler*>(
            game_test::NewListener(srt::ClassOf<kvgame::OpenChangedHandler>(), "OnOpenChanged")));
        m_Controller->dialogManager = dialogs;
        m_Controller->hintManager = nullptr;
        dialogs->SetOpen(true);
        m_Controller->StartNextGeneration();
        const int32_t year = m_Controller->year;
        EXPECT_EQ(m_Controller->phase, kvgame::GamePhaseWorldTurn);
        dialogs->SetOpen(false);
        EXPECT_EQ(m_Controller->phase, kvgame::GamePhasePlayerTurn) << inTutorial;
        EXPECT_EQ(m_Controller->year, year);
        // The controller's handler went with the close.
        m_Controller->phase = kvgame::GamePhaseWorldTurn;
        dialogs->SetOpen(true);
        dialogs->SetOpen(false);
        EXPECT_EQ(m_Controller->phase, kvgame::GamePhaseWorldTurn);
        EXPECT_EQ(g_Engine.openChanges, (std::vector<bool>{true, false, true, false}));
        g_Engine.openChanges.clear();
    }
}

// Game over clears the queues, notes the end page and returns to the menu.
TEST_F(YearCycleTest, GameOverReturnsToTheMenuOnItsEndPage)
{
    auto* options = game_test::NewGameObject<kvgame::DebugOptions>();
    kvgame::DebugOptions::s_Instance = options;
    options->tutorialActive = true;
    m_Controller->phase = kvgame::GamePhaseWorldTurn;
    m_Controller->EnqueueTurn(NewTestActor(1), 0);
    m_Controller->OnPlayerDied(m_Player);
    EXPECT_EQ(m_Controller->phase, kvgame::GamePhaseGameOver);
    EXPECT_EQ(m_Controller->turnQueues->get_Item(0)->get_Count(), 0);
    EXPECT_TRUE(options->returnToEndPage);
    EXPECT_EQ(g_Engine.sceneLoads, (std::vector<std::pair<int32_t, bool>>{{0, false}}));
    m_Controller->RunNextTurn(); // an empty queue does not leave the game-over phase
    EXPECT_EQ(m_Controller->phase, kvgame::GamePhaseGameOver);
}

// A chosen destination starts the world turn; while a tile is awaited only
// that tile does, and a missing tile never does.
TEST_F(YearCycleTest, OnlyTheAwaitedDestinationStartsTheWorldTurn)
{
    auto* awaited = game_test::NewAlive<kvgame::MapTile>();
    auto* other = game_test::NewAlive<kvgame::MapTile>();
    m_Controller->phase = kvgame::GamePhasePlayerTurn;
    m_Controller->SetAwaitedTile(awaited);
    const struct
    {
        kvgame::MapTile* tile;
        std::vector<int32_t> years;
    } choices[] = {{nullptr, {}}, {other, {}}, {awaited, {21}}, {other, {21, 22}}};
    for (const auto& choice : choices)
    {
        m_Controller->OnPlayerDestinationChosen(choice.tile);
        EXPECT_EQ(g_Engine.years, choice.years);
        EXPECT_EQ(m_Controller->phase, kvgame::GamePhasePlayerTurn);
    }
    EXPECT_EQ(m_Controller->GetAwaitedTile(), nullptr);
}

TEST_F(YearCycleTest, RevealAtTheDestinationClearsTheQueues)
{
    m_Controller->phase = kvgame::GamePhaseWorldTurn;
    m_Controller->EnqueueTurn(NewTestActor(1), 2);
    m_Controller->EnqueueTurn(NewTestActor(2), 0);
    m_Controller->RevealAtDestination();
    for (int32_t level = 0; level < m_Controller->turnQueues->get_Count(); ++level)
        EXPECT_EQ(m_Controller->turnQueues->get_Item(level)->get_Count(), 0) << level;
    EXPECT_TRUE(g_Engine.actorStarts.empty());
}
