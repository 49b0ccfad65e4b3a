/*
 * Drives characters through steps, turns, deaths and year draining against faked engine state,
 * with no real frames or clock. Coroutines the game starts land in g_Feedback.routines, and the
 * tests advance g_Engine.time and call MoveNext by hand, so time passes only where a test says so.
 * Outcomes are read back from shared recordings: g_CharacterEvents for what a listened character
 * raises, g_Characters for scales and animator calls, g_Engine for visibility, logs and destroyed
 * objects. These are globals, so tests lean on SetUp for a fresh start, and some clear a list
 * again just before the action they measure.
 */
#include "Game/Core/SceneNames.h"
#include "Game/Tests/CharacterFakes.h"
#include "Game/Ui/DialogManager.h"
#include "Game/Ui/StagePanel.h"
#include "Game/Views/SpriteGroup.h"
#include "Platform/ScriptRuntime/Enumerator.h"
#include "ScriptAPI/Core/GameObject.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

using game_test::g_CharacterEvents;
using game_test::g_Characters;
using game_test::g_Engine;
using game_test::g_Feedback;
using KavelEngine::Vector3;
using kvgame::Character;
using kvgame::PlayerCharacter;

namespace
{
// A 5 x 5 map with a character and the player in its middle row, a
// controller and a dialog manager without panels.
class CharacterTurnTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_Controller = game_test::StartCharacterGame(30);
        ASSERT_NE(m_Controller, nullptr);
        // The empty panel array has to be in place before Awake runs on the manager below.
        g_Engine.children = srt::Array<kvapi::Ref<kvgame::StagePanel>>::New(0);
        m_Dialogs = game_test::NewGameObject<kvgame::DialogManager>();
        m_Dialogs->Awake();
        m_Controller->dialogManager = m_Dialogs;
        m_World.Build(5, 5);
        m_Character = game_test::NewCharacter<Character>(m_World, m_World.Tile(2, 2));
        m_Player = game_test::NewCharacter<PlayerCharacter>(m_World, m_World.Tile(1, 2));
        m_Controller->player = m_Player;
        m_Character->animator = game_test::NewAlive<KavelEngine::Component>();
        // Only m_Character is listened to. A test that wants the player's events in
        // g_CharacterEvents calls Listen(m_Player) itself.
        game_test::Listen(m_Character);
    }
    // The controller is reachable through a static, so it is reset here to keep one test's
    // controller from leaking into the next.
    void TearDown() override { kvgame::MainGameController::s_Instance = nullptr; }

    // Gives the character a flip root at x scale `x`.
    KavelEngine::GameObject* GiveFlipRoot(Character* character, float x)
    {
        auto* root = game_test::NewAlive<KavelEngine::GameObject>();
        KavelEngine::Transform* transform = m_World.Place(root, Vector3{});
        g_Characters.localScales[transform] = Vector3{x, 1.0f, 1.0f};
        character->flipRoot = root;
        return root;
    }
    float FlipScale(Character* character)
    {
        // Needs GiveFlipRoot first, as flipRoot is dereferenced without a check.
        return g_Characters.localScales[character->flipRoot->get_transform().object()].x;
    }
    Vector3 PositionOf(srt::Object* object)
    {
        // The cast is unchecked, so only pass objects that are Components, such as characters and
        // tiles.
        return static_cast<KavelEngine::Component*>(object)->get_transform()->get_position();
    }
    // Runs the latest coroutine one frame of `seconds` at a time until it
    // ends; the frames it took.
    int RunLatest(float seconds)
    {
        auto* routine = static_cast<srt::ScriptIterator*>(g_Feedback.routines.back());
        int frames = 0;
        // This first call runs the coroutine up to its first yield before any time passes, so it
        // is not counted as a frame.
        bool running = routine->MoveNext();
        // The cap makes a coroutine that never ends return 1000 and fail the caller's expectation
        // instead of hanging the run.
        while (running && frames < 1000)
        {
            // Time moves before the resume, so the coroutine sees the new time in the frame being
            // counted.
            g_Engine.time += seconds;
            ++frames;
            running = routine->MoveNext();
        }
        return frames;
    }

    kvgame::MainGameController* m_Controller = nullptr;
    kvgame::DialogManager* m_Dialogs = nullptr;
    game_test::TestWorld m_World;
    Character* m_Character = nullptr;
    PlayerCharacter* m_Player = nullptr;
};
} // namespace

// With no distance to cover, both events are raised inside TakeStep and no coroutine is started.
TEST_F(CharacterTurnTest, AStepToTheOwnTileStartsAndFinishesAtOnce)
{
    m_Character->GetMover()->SetNextTile(m_World.Tile(2, 2));
    m_Character->TakeStep();
    EXPECT_EQ(g_CharacterEvents, (std::vector<std::string>{"started", "finished"}));
    EXPECT_TRUE(g_Feedback.routines.empty());
}

TEST_F(CharacterTurnTest, FogDecidesBetweenAWalkAndAJump)
{
    const struct
    {
        bool nextRevealed;
        bool shown, walks;
    } cases[] = {{true, true, true}, {false, false, false}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.nextRevealed);
        // Each case needs a new world and empty recordings: the second case expects 0 routines,
        // which would fail if the first case's walk were still listed. m_Character is also a new
        // object from here on.
        SetUp();
        // The tile being left is hidden in both cases, so the next tile alone decides. Revealed
        // gives a visible walk; hidden gives a jump that ends in the same call.
        g_Engine.active[m_World.Tile(2, 2)] = false;
        g_Engine.active[m_World.Tile(3, 2)] = c.nextRevealed;
        m_Character->GetMover()->SetNextTile(m_World.Tile(3, 2));
        m_Character->TakeStep();
        EXPECT_EQ(g_Engine.active[m_Character], c.shown);
        EXPECT_EQ(g_Feedback.routines.size(), c.walks ? 1u : 0u);
        // A walker still belongs to its old tile here because its coroutine has not been run,
        // while a jumper has already arrived.
        EXPECT_EQ(m_Character->GetTile(), c.walks ? m_World.Tile(2, 2) : m_World.Tile(3, 2));
        EXPECT_EQ(g_CharacterEvents.back(), c.walks ? "started" : "finished");
    }
}

TEST_F(CharacterTurnTest, WalkingSidewaysTurnsTheFacingAndUpDownKeepsIt)
{
    const struct
    {
        float startScale;
        int32_t x, y;
        float endScale;
    } cases[] = {{1.0f, 3, 2, -1.0f}, {-1.0f, 1, 2, 1.0f}, {1.0f, 2, 3, 1.0f}, {-1.0f, 2, 1, -1.0f},
                 {-1.0f, 3, 2, -1.0f}};
    for (const auto& c : cases)
    {
        // Gives each case its own number: 13, -9, 12, -8 and -7.
        SCOPED_TRACE(c.startScale * 10 + c.x);
        SetUp();
        GiveFlipRoot(m_Character, c.startScale);
        m_Character->GetMover()->SetNextTile(m_World.Tile(c.x, c.y));
        m_Character->TakeStep();
        EXPECT_EQ(FlipScale(m_Character), c.endScale);
        // A positive x scale means facing left, so a step from x 2 to x 3 must end at -1 and a
        // step to x 1 at +1.
        EXPECT_EQ(m_Character->IsFacingLeft(), c.endScale > 0.0f);
    }
    // Mirroring flattens z, as a flat sprite does not show it.
    EXPECT_EQ(g_Characters.localScales[m_Character->flipRoot->get_transform().object()].z, 1.0f);
    // The last case started at -1 and walked right, so it needed no mirroring and z kept its 1.
    // Turning left does mirror, which is what brings z to 0.
    m_Character->SetFacing(true);
    EXPECT_EQ(g_Characters.localScales[m_Character->flipRoot->get_transform().object()].z, 0.0f);
}

TEST_F(CharacterTurnTest, AWalkTakesAThirdOfASecondAndChangesTheTileAtItsEnd)
{
    m_Character->GetMover()->SetNextTile(m_World.Tile(2, 3));
    m_Character->TakeStep();
    auto* walk = static_cast<srt::ScriptIterator*>(g_Feedback.routines.back());
    // Starting the coroutine switches the walking flag on before any time has passed.
    ASSERT_TRUE(walk->MoveNext());
    EXPECT_EQ(g_Characters.animatorCalls, (std::vector<std::string>{"bool walking=1"}));
    g_Engine.time += 0.15f;
    ASSERT_TRUE(walk->MoveNext());
    EXPECT_NEAR(PositionOf(m_Character).y, 0.5f, 1e-4f);
    // Halfway through, the sprite has moved but the tile has not: the character occupies its old
    // tile until the walk ends.
    EXPECT_EQ(m_Character->GetTile(), m_World.Tile(2, 2));
    EXPECT_EQ(g_CharacterEvents, (std::vector<std::string>{"started"}));
    g_Engine.time += 0.15f;
    // The frame that reaches 0.3 s is also the last one: it changes the tile, clears the walking
    // flag and raises the finish event, with no extra frame in between.
    EXPECT_FALSE(walk->MoveNext());
    EXPECT_EQ(m_Character->GetTile(), m_World.Tile(2, 3));
    EXPECT_TRUE(m_World.Tile(2, 3)->GetOccupants()->Contains(m_Character));
    EXPECT_FALSE(m_World.Tile(2, 2)->GetOccupants()->Contains(m_Character));
    EXPECT_EQ(g_CharacterEvents, (std::vector<std::string>{"started", "finished"}));
    EXPECT_EQ(g_Characters.animatorCalls, (std::vector<std::string>{"bool walking=1", "bool walking=0"}));
    // At 1/60 s a frame the walk takes 18 frames.
    m_Character->GetMover()->SetNextTile(m_World.Tile(2, 2));
    m_Character->TakeStep();
    // 18 frames of 1/60 s make 0.3 s. After 17 frames, at about 0.283 s, the walk must still be
    // running.
    EXPECT_EQ(RunLatest(1.0f / 60.0f), 18);
}

// A walk whose last frame lands within the comparison's tolerance of the
// target, short of it, still ends on the target itself.
TEST_F(CharacterTurnTest, AWalkEndsExactlyOnItsTarget)
{
    const Vector3 target = PositionOf(m_World.Tile(2, 3));
    m_Character->GetMover()->SetNextTile(m_World.Tile(2, 3));
    m_Character->TakeStep();
    auto* walk = static_cast<srt::ScriptIterator*>(g_Feedback.routines.back());
    ASSERT_TRUE(walk->MoveNext());
    // Stops the clock 4 millionths of the walk's duration early, so interpolation alone would
    // leave the character just short of the target.
    g_Engine.time += Character::kWalkSeconds * (1.0f - 4e-6f);
    EXPECT_FALSE(walk->MoveNext());
    // Compared exactly rather than with a tolerance, since a tiny leftover offset is the very
    // thing this test must catch.
    EXPECT_EQ(PositionOf(m_Character).x, target.x);
    EXPECT_EQ(PositionOf(m_Character).y, target.y);
}

TEST_F(CharacterTurnTest, TheTurnEndsWhenTheDialogClosesOrAfterTheLastWalk)
{
    // Neither moves.
    m_Character->TakeTurn();
    EXPECT_EQ(g_CharacterEvents, (std::vector<std::string>{"turn"})); // no fight panel here: over at once
    // A dialog that opens must not end the turn; only the closing call, with false, carries it on.
    m_Character->OnDialogOpenChanged(true);
    EXPECT_EQ(g_CharacterEvents.size(), 1u);

    // Both walk: the turn ends after the second walk.
    g_CharacterEvents.clear();
    m_Character->GetMover()->SetNextTile(m_World.Tile(2, 3));
    m_Player->GetMover()->SetNextTile(m_World.Tile(1, 3));
    // Registers the handler directly, so that the call with false below can stand for the dialog
    // closing.
    m_Dialogs->AddOpenChangedHandler(m_Character->dialogHandler);
    m_Character->OnDialogOpenChanged(false);
    ASSERT_EQ(g_Feedback.routines.size(), 2u);
    // Counts the walks still under way. Each finish lowers it, and the turn event is raised when
    // none is left.
    EXPECT_EQ(m_Character->pendingSteps, 2);
    auto* first = static_cast<srt::ScriptIterator*>(g_Feedback.routines[0]);
    auto* second = static_cast<srt::ScriptIterator*>(g_Feedback.routines[1]);
    ASSERT_TRUE(first->MoveNext());
    ASSERT_TRUE(second->MoveNext());
    // Both walks share one clock, so this single advance lets each of them end on its next
    // MoveNext.
    g_Engine.time += 0.3f;
    EXPECT_FALSE(first->MoveNext());
    // The first routine is the opponent's walk. The player's start and finish are not listed
    // because nobody listens to the player here.
    EXPECT_EQ(g_CharacterEvents, (std::vector<std::string>{"started", "finished"}));
    EXPECT_FALSE(second->MoveNext());
    EXPECT_EQ(g_CharacterEvents, (std::vector<std::string>{"started", "finished", "turn"}));
    EXPECT_EQ(m_Player->StepFinished, nullptr); // the turn's handler went with the walk
}

// The opponent's step is a jump when neither its tile nor the next one is
// shown: it finishes inside its own start. The turn still ends once, when
// the player's walk ends, not before the player has set off.
TEST_F(CharacterTurnTest, AnOpponentsJumpEndsTheTurnOnceAfterThePlayersWalk)
{
    g_Engine.active[m_World.Tile(2, 2)->get_gameObject().object()] = false;
    g_Engine.active[m_World.Tile(2, 3)->get_gameObject().object()] = false;
    game_test::Listen(m_Player);
    g_CharacterEvents.clear();
    m_Character->GetMover()->SetNextTile(m_World.Tile(2, 3));
    m_Player->GetMover()->SetNextTile(m_World.Tile(1, 3));
    m_Dialogs->AddOpenChangedHandler(m_Character->dialogHandler);
    m_Character->OnDialogOpenChanged(false);
    EXPECT_EQ(m_Character->GetTile(), m_World.Tile(2, 3)); // jumped
    // Both steps must be counted before either starts, going from 2 to 1 on the jump. Counting
    // them one by one would go from 1 to 0 and end the turn before the player's walk.
    EXPECT_EQ(m_Character->pendingSteps, 1);
    // Both characters are recorded here and their events mix, so only the turn events are counted.
    EXPECT_EQ(std::count(g_CharacterEvents.begin(), g_CharacterEvents.end(), "turn"), 0);
    ASSERT_EQ(g_Feedback.routines.size(), 1u);
    auto* walk = static_cast<srt::ScriptIterator*>(g_Feedback.routines.back());
    ASSERT_TRUE(walk->MoveNext());
    g_Engine.time += 0.3f;
    EXPECT_FALSE(walk->MoveNext());
    EXPECT_EQ(std::count(g_CharacterEvents.begin(), g_CharacterEvents.end(), "turn"), 1);
    EXPECT_EQ(m_Player->GetTile(), m_World.Tile(1, 3));
}

TEST_F(CharacterTurnTest, ACharacterOutOfYearsEndsItsTurnAtOnce)
{
    // Written straight to the field rather than through SetTotalYears, so the character is out of
    // years without the death that the setter can trigger.
    m_Character->GetLifespan()->totalYears = 0;
    g_Engine.logs.clear();
    m_Character->TakeTurn();
    EXPECT_EQ(g_CharacterEvents, (std::vector<std::string>{"turn"}));
    EXPECT_EQ(g_Engine.LogsOfType(3), 1);
    // The turn ended before waiting for a dialog, so no handler may be left behind on the manager.
    EXPECT_EQ(m_Dialogs->OpenChanged, nullptr);
    EXPECT_FALSE(m_Character->CanAct());
}

TEST_F(CharacterTurnTest, ThePlayersOwnTurnEndsAtOnce)
{
    game_test::Listen(m_Player);
    g_CharacterEvents.clear();
    m_Player->StartTurn();
    EXPECT_EQ(g_CharacterEvents, (std::vector<std::string>{"turn"}));
}

TEST_F(CharacterTurnTest, DeathFadesForASecondOrWaitsUnseenForTheYear)
{
    m_Character->Die();
    EXPECT_EQ(g_CharacterEvents, (std::vector<std::string>{"died"}));
    EXPECT_EQ(g_Characters.directorStops, 1);
    EXPECT_FALSE(g_Characters.enabled[m_Character->GetAppearance()]);
    // 8 frames of 0.125 s make one second, and 0.125 is exact in binary, so no rounding can add a
    // frame.
    EXPECT_EQ(RunLatest(0.125f), 8); // one second
    EXPECT_EQ(m_Character->GetSpriteGroup()->GetAlpha(), 0.0f);
    // Faded out is not destroyed: the object stays until the year changes.
    EXPECT_TRUE(g_Engine.destroyed.empty());
    m_Controller->SetYear(31);
    EXPECT_EQ(g_Engine.destroyed, (std::vector<const void*>{m_Character}));

    // Unseen: no fade, destroyed at the next year change, once.
    Character* hidden = game_test::NewCharacter<Character>(m_World, m_World.Tile(3, 3));
    g_Engine.active[hidden] = false;
    // The finished fade is still in the list, so the check is that the count does not grow, not
    // that it is zero.
    const size_t routines = g_Feedback.routines.size();
    hidden->Die();
    EXPECT_EQ(g_Feedback.routines.size(), routines);
    m_Controller->SetYear(32);
    // A second year change must not destroy the same character again, hence one entry for each in
    // the list.
    m_Controller->SetYear(33);
    EXPECT_EQ(g_Engine.destroyed, (std::vector<const void*>{m_Character, hidden}));
    // An unseen player stays.
    g_Engine.active[m_Player] = false;
    m_Player->Die();
    m_Controller->SetYear(34);
    // Still the two from before: the player was not added by the year change.
    EXPECT_EQ(g_Engine.destroyed.size(), 2u);
}

TEST_F(CharacterTurnTest, TheLifespanRunningOutKillsTheCharacter)
{
    m_Character->SubscribeToLifespan();
    g_CharacterEvents.clear();
    // Going through the setter raises Depleted, and the subscribed character dies inside this
    // call.
    m_Character->GetLifespan()->SetTotalYears(0);
    EXPECT_EQ(g_CharacterEvents.back(), "died");
    // Dying also removes the subscription, so the lifespan no longer refers to the dead character.
    EXPECT_EQ(m_Character->GetLifespan()->Depleted, nullptr);
}

TEST_F(CharacterTurnTest, DrainingTakesYearsFromTheTilesAgingObject)
{
    auto* aging = game_test::NewGameObject<kvgame::Lifespan>();
    aging->totalYears = 30;
    // Makes a component lookup on the character's own tile find the aging object.
    g_Engine.componentOf[m_World.Tile(2, 2)] = aging;
    m_Character->SetCharacterType(7);
    m_Character->SetOwnYearsDrained(10);
    m_Character->DrainYearsAtTile();
    // 30 years less the 10 drained.
    EXPECT_EQ(aging->GetTotalYears(), 20);
    EXPECT_EQ(m_World.map->tileReveals, 1);
    EXPECT_EQ(g_Characters.animatorCalls, (std::vector<std::string>{"trigger hit"}));
    EXPECT_EQ(g_CharacterEvents.back(), "turn");
    // Nothing to drain, or nothing aging here: the turn just ends.
    g_Engine.componentOf.erase(m_World.Tile(2, 2));
    m_Character->DrainYearsAtTile();
    m_Character->SetOwnYearsDrained(0);
    m_Character->DrainYearsAtTile();
    EXPECT_EQ(aging->GetTotalYears(), 20);
    // One turn event from the drain that worked and one from each of the two that took nothing, so
    // a drain without effect cannot stall the game.
    EXPECT_EQ(std::count(g_CharacterEvents.begin(), g_CharacterEvents.end(), "turn"), 3);
}

TEST_F(CharacterTurnTest, AnimatorControlsWaitForAnInitializedAnimator)
{
    g_Characters.animatorInitialized = false;
    m_Character->SetWalking(true);
    m_Character->SetAnimatorTriggerA();
    // Calls made too early are dropped, not queued: the list checked below holds only the four
    // made after initialization.
    EXPECT_TRUE(g_Characters.animatorCalls.empty());
    g_Characters.animatorInitialized = true;
    m_Character->SetAnimatorTriggerA();
    m_Character->SetAnimatorTriggerB();
    m_Character->SetAnimatorTriggerC();
    m_Character->SetWalking(true);
    EXPECT_TRUE(m_Character->IsWalking());
    EXPECT_EQ(g_Characters.animatorCalls,
              (std::vector<std::string>{"trigger act", "trigger hit", "trigger finish", "bool walking=1"}));
    // Start sets a random point of the current state.
    g_Feedback.floatDraws = {1.25f};
    // The queued draw of 1.25 is what Start receives for its request between 0 and 2, and it must
    // arrive unchanged as the director's time.
    m_Character->Start();
    EXPECT_EQ(g_Feedback.floatRanges.back(), (std::pair<float, float>{0.0f, 2.0f}));
    EXPECT_EQ(g_Characters.directorTimes, (std::vector<double>{1.25}));
}
