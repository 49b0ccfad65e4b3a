/*
 * Checks the player character: what its turn does, and how it levels up, collects, gives, inherits
 * its looks and is saved. Recording versions of the camera, the marker and the loot presenter
 * write to one text log, which also takes the waits seen by Run and the turn-end event, so a test
 * can compare a whole sequence as one list. TakeTurn on the player only starts a routine, which
 * the fake engine keeps in g_Feedback.routines; the fixture or the test then steps it. Several
 * tables call SetUp for each row to get an empty log and a new player.
 */
#include "Game/Characters/PlayerCharacter.h"
#include "Game/Characters/Equipment.h"
#include "Game/Core/MainGameController.h"
#include "Game/Core/SceneNames.h"
#include "Game/Items/Lifespan.h"
#include "Game/Menus/MessageBox.h"
#include "Game/Quests/HintManager.h"
#include "Game/Tests/CharacterFakes.h"
#include "Game/Tests/GoalFakes.h"
#include "Game/Tests/UiFakes.h"
#include "Game/Tiles/Item.h"
#include "Game/Ui/HudParts.h"
#include "Game/Views/ToastPanel.h"
#include "Game/World/MapCamera.h"
#include "Game/World/TownTile.h"
#include "Platform/ScriptRuntime/Enumerator.h"
#include "Platform/ScriptRuntime/Text.h"
#include "ScriptAPI/Core/Coroutine.h"
#include "ScriptAPI/Core/NewObject.h"
#include "ScriptAPI/Core/YieldInstructions.h"
#include "ScriptAPI/UI/RectTransform.h"
#include "UIToolkit/Controls/Toggles.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <string>
#include <vector>

using game_test::g_Characters;
using game_test::g_Engine;
using game_test::g_Feedback;
using kvgame::Character;
using kvgame::Equipment;
using kvgame::MainGameController;
using kvgame::PlayerCharacter;

namespace
{
// What the routines did, in order, with the waits they yielded.
std::vector<std::string> g_PlayerLog;

// A camera that records its operations and moves for two frames.
struct RecordingCamera : kvgame::MapCamera
{
    KV_CLASS(RecordingCamera);
    // The number of polls for which the camera still reports that it moves.
    int32_t framesMoving;
    void PushView() { g_PlayerLog.push_back("push view"); }
    void SetPanelOffset(bool on) { g_PlayerLog.push_back(std::string("panel offset ") + (on ? "on" : "off")); }
    void MoveTo(KavelEngine::Vector3 at)
    {
        framesMoving = 2;
        // The casts cut toward zero, so 0.9 and -0.9 would both be logged as 0.
        g_PlayerLog.push_back("move to " + std::to_string(int(at.x)) + "," + std::to_string(int(at.y)));
    }
    void SetZoom(float zoom) { g_PlayerLog.push_back("zoom " + std::to_string(zoom).substr(0, 3)); }
    // Uses up one poll per call: after MoveTo it answers true, true, false, which makes the two
    // "frame" entries in the level-up's log. Further calls go below zero and stay false.
    bool IsMoving() { return framesMoving-- > 0; }
    srt::Object* PopView()
    {
        g_PlayerLog.push_back("pop view");
        // Gives the routine an object to yield; Run logs it as "wait handle" and goes straight on.
        return kvapi::NewObject<KavelEngine::Coroutine>();
    }
};
// A marker that records its flight.
struct RecordingMarker : KavelEngine::MonoBehaviour
{
    KV_CLASS(RecordingMarker);
    srt::Object* FlyTo(KavelEngine::Transform*)
    {
        g_PlayerLog.push_back("fly");
        return kvapi::NewObject<KavelEngine::Coroutine>();
    }
};
// A presenter that records what it hands over and gives it at once.
struct RecordingPresenter : kvgame::LootPresenter
{
    KV_CLASS(RecordingPresenter);
    srt::Object* GiveLoot(kvgame::Item* item, srt::Object*)
    {
        // The cast is not checked, so only loot may pass through this presenter.
        auto* loot = static_cast<kvgame::Loot*>(item);
        g_PlayerLog.push_back("give " + std::to_string(loot->id) + " " + std::to_string(loot->amount));
        // The player receives the item before the caller gets its handle, so power or other stats
        // have changed by the time the routine goes on.
        MainGameController::GetInstance()->GetPlayerCharacter()->ReceiveItem(item);
        return kvapi::NewObject<KavelEngine::Coroutine>();
    }
    KavelEngine::Component* CreateItemIcon(kvgame::Item* item)
    {
        auto* loot = static_cast<kvgame::Loot*>(item);
        g_PlayerLog.push_back("marker " + std::to_string(loot->id) + " " + std::to_string(loot->amount));
        // Hands out the recording marker, so the flight a routine starts on it ends up in the same
        // log.
        return game_test::NewAlive<RecordingMarker>();
    }
};
struct PlayerTurnListener : srt::Object
{
    KV_CLASS(PlayerTurnListener);
    // Writes to the same log as the camera and presenter, so a test can tell that the turn ended
    // after the last step and not merely that it ended.
    static void OnTurnEnded(srt::Object*) { g_PlayerLog.push_back("turn ends"); }
};
} // namespace

void RecordingCamera::RegisterClass(srt::ClassBuilder<RecordingCamera>& c)
{
    // Tells the script runtime the base class; the C++ inheritance in the struct does not do that
    // by itself. The methods keep the names of those they replace.
    c.extends<kvgame::MapCamera>();
    c.field<&RecordingCamera::framesMoving>("framesMoving");
    c.method<&RecordingCamera::PushView>("PushView");
    c.method<&RecordingCamera::SetPanelOffset>("SetPanelOffset");
    c.method<&RecordingCamera::MoveTo>("MoveTo");
    c.method<&RecordingCamera::SetZoom>("SetZoom");
    c.method<&RecordingCamera::IsMoving>("IsMoving");
    c.method<&RecordingCamera::PopView>("PopView");
}
void RecordingMarker::RegisterClass(srt::ClassBuilder<RecordingMarker>& c)
{
    c.extends<KavelEngine::MonoBehaviour>();
    c.method<&RecordingMarker::FlyTo>("FlyTo");
}
void RecordingPresenter::RegisterClass(srt::ClassBuilder<RecordingPresenter>& c)
{
    c.extends<kvgame::LootPresenter>();
    c.method<&RecordingPresenter::GiveLoot>("GiveLoot");
    c.method<&RecordingPresenter::CreateItemIcon>("CreateItemIcon");
}
void PlayerTurnListener::RegisterClass(srt::ClassBuilder<PlayerTurnListener>& c)
{
    c.method<&PlayerTurnListener::OnTurnEnded>("OnTurnEnded");
}

namespace
{
// One name in each of the five lists, so a random pick from a list can have only one result.
const char kPlayerNames[] = R"(<names>
  <list1><n>Plain</n></list1><list2><n>Her</n></list2><list3><n>Three</n></list3>
  <list4><n>Boss</n></list4><list5><n>Five</n></list5></names>)";

const srt::ImageRegistration kPlayerTestImage[] = {
    [](srt::ImageBuilder& image) {
        image.add<RecordingCamera>("GameTest", "RecordingCamera");
        image.add<RecordingMarker>("GameTest", "RecordingMarker");
        image.add<RecordingPresenter>("GameTest", "RecordingPresenter");
        image.add<PlayerTurnListener>("GameTest", "PlayerTurnListener");
    },
};
// Runs at static initialisation, before the fixture asks for the classes. The 1 counts the array's
// entries, not the four classes that its one entry adds.
const bool g_PlayerTestImageDeclared = (srt::DeclareImage("PlayerCharacterTests.dll", kPlayerTestImage, 1), true);

// A 5 x 5 map with the player in its middle, a controller with a camera,
// a presenter, a toast panel and a sound player, and the turn's ends logged.
class PlayerCharacterTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(g_PlayerTestImageDeclared);
        g_PlayerLog.clear();
        m_Controller = game_test::StartCharacterGame(30);
        ASSERT_NE(m_Controller, nullptr);
        ASSERT_TRUE(game_test::StartUiTestEngine());
        game_test::InstallSoundPlayer();
        game_test::UseTerms({{"Items/KeepBoth", "Keep both"}});
        m_World.Build(5, 5);
        // The middle tile of the map; the level-up test expects the camera to be sent to 0,0 for
        // it.
        m_Player = game_test::NewCharacter<PlayerCharacter>(m_World, m_World.Tile(2, 2));
        m_Player->animator = game_test::NewAlive<KavelEngine::Component>();
        m_Controller->player = m_Player;
        m_Camera = game_test::NewGameObject<RecordingCamera>();
        m_Controller->mapCamera = m_Camera;
        m_Presenter = game_test::NewGameObject<RecordingPresenter>();
        m_Controller->hudLootPresenter = m_Presenter;
        m_Toasts = game_test::InstallToastPanel();
        m_Controller->toastPanel = m_Toasts;
        // The null target marks a static handler. Each SetUp makes a new player, so the handler
        // has to be added again each time.
        m_Player->AddTurnEndedHandler(static_cast<kvgame::TurnEndedHandler*>(srt::DelegateNew(
            srt::ClassOf<kvgame::TurnEndedHandler>(), nullptr,
            srt::ClassGetMethodByName(srt::ClassOf<PlayerTurnListener>(), "OnTurnEnded", 1))));
        // Drops what the set-up itself may have triggered, so the expected animator lists start
        // with the test's own action.
        g_Characters.animatorCalls.clear();
    }
    void TearDown() override
    {
        // The message box and the controller are reached through statics, so they must not keep
        // this test's objects for the next one.
        kvgame::MessageBox::ResetForTests();
        MainGameController::s_Instance = nullptr;
    }

    // Runs a routine to its end, logging each wait it yields.
    void Run(srt::Object* routine)
    {
        // A script exception is turned into a failure that shows its text, and the test goes on to
        // its other checks.
        try
        {
            RunSteps(static_cast<srt::ScriptIterator*>(routine));
        }
        catch (const srt::ScriptException& e)
        {
            ADD_FAILURE() << game_test::ExceptionText(e);
        }
    }
    void RunSteps(srt::ScriptIterator* steps)
    {
        // The limit of 1000 steps keeps a routine that never finishes from hanging the run.
        for (int frames = 0; frames < 1000 && steps->MoveNext(); ++frames)
        {
            srt::Object* wait = steps->get_Current();
            // A null value means a wait of one frame. Timed waits log their length cut to four
            // characters, such as "1.50". Other yielded objects, nested routines among them, are
            // logged as "wait handle" but not run here.
            if (wait == nullptr)
                g_PlayerLog.push_back("frame");
            else if (srt::ObjectIsInstanceOf(wait, srt::ClassOf<KavelEngine::WaitForSeconds>()))
                g_PlayerLog.push_back("wait " +
                                      std::to_string(static_cast<KavelEngine::WaitForSeconds*>(wait)->m_Duration)
                                          .substr(0, 4));
            else
                g_PlayerLog.push_back("wait handle");
        }
    }
    // Takes the turn and runs the routine it started, if any.
    void TakeTurn()
    {
        // A turn without an action starts nothing. Without this comparison the last routine of an
        // earlier turn would run again, or the vector would be read while empty.
        const size_t before = g_Feedback.routines.size();
        m_Player->TakeTurn();
        if (g_Feedback.routines.size() > before)
            Run(g_Feedback.routines.back());
    }
    int TurnEnds() const { return static_cast<int>(std::count(g_PlayerLog.begin(), g_PlayerLog.end(), "turn ends")); }
    // Puts the piece straight into its slot, past the collect routine and the question it may ask.
    Equipment* Wear(int32_t slot, int32_t id, bool flagA = false, bool flagB = false)
    {
        Equipment* piece = game_test::NewEquipment(id);
        piece->actionFlagA = flagA;
        piece->actionFlagB = flagB;
        m_Player->SetSlot(slot, piece);
        return piece;
    }
    // A message box whose queue holds what is posted to it.
    static kvgame::MessageBox* NewMessageBox()
    {
        // The caller still has to make the box the current instance and set whether it is active,
        // which decides if a message waits in the queue.
        auto* box = game_test::NewGameObject<kvgame::MessageBox>();
        box->queue = kvapi::NewObject<kvgame::MessageBoxQueue>();
        box->queue->ctor();
        box->panel = game_test::NewAlive<KavelEngine::RectTransform>();
        box->anchorMinNoButtons = KavelEngine::Vector2{5.0f, 5.0f}; // not showing a notice
        return box;
    }
    kvgame::StatBonus* Bonus()
    {
        // Created on first use, so a test can set bonus values before the player has worked out
        // any.
        if (m_Player->GetStatBonus() == nullptr)
            m_Player->SetStatBonus(kvapi::NewObject<kvgame::StatBonus>());
        return m_Player->GetStatBonus();
    }

    MainGameController* m_Controller = nullptr;
    game_test::TestWorld m_World;
    PlayerCharacter* m_Player = nullptr;
    RecordingCamera* m_Camera = nullptr;
    RecordingPresenter* m_Presenter = nullptr;
    kvgame::ToastPanel* m_Toasts = nullptr;
};
} // namespace

TEST_F(PlayerCharacterTest, TheLevelTargetIsKeptWhenSetToTheCurrentStage)
{
    m_Player->stage = 1;
    m_Player->SetLevelTarget(3);
    EXPECT_EQ(m_Player->GetLevelTarget(), 3);
    // Stage 1 is where the player already stands, so the call is ignored and the pending target of
    // 3 survives.
    m_Player->SetLevelTarget(1);
    EXPECT_EQ(m_Player->GetLevelTarget(), 3);
}

// The years only raise the target; the stage, its power and its look wait
// for the player's turn. A loaded record starts with nothing pending.
TEST_F(PlayerCharacterTest, AStageTheYearsReachWaitsAsTheLevelTarget)
{
    m_Player->initialized = true;
    m_Player->GetLifespan()->SetTotalYears(80);
    m_Player->GetLifespan()->SetBirthYear(kvgame::Lifespan::CurrentYear() - 50);
    const int32_t age = m_Player->GetAge();
    // The ages are placed around the player's real age: two lie 30 and 10 years back, two are 1
    // and 2 years ahead. With two of the four reached, the target becomes 2.
    const int32_t ages[] = {age - 30, age - 10, age + 1, age + 2};
    for (int32_t i = 0; i < 4; ++i)
        m_Player->stageAges->data()[i] = ages[i];
    m_Player->power = 30;
    const size_t loads = g_Engine.loads.size();
    m_Player->OnYearsLeftChanged(10);
    EXPECT_EQ(m_Player->GetLevelTarget(), 2);
    EXPECT_EQ(m_Player->GetStage(), 0);
    EXPECT_EQ(m_Player->GetPower(), 30);
    // No resource was loaded, so neither the new look nor the stage effect has been applied yet.
    EXPECT_EQ(g_Engine.loads.size(), loads);
    // With the phase set to 1 the pending target is enough to give the player something to do.
    m_Controller->phase = 1;
    EXPECT_TRUE(m_Player->HasTurnAction());
}

TEST_F(PlayerCharacterTest, MakingAndResettingThePlayerSetsItsKindAndStats)
{
    static const std::string names = kPlayerNames;
    // In place before MakePlayer, so the name lists are there when the player is made.
    g_Engine.resources[kvgame::names::kNameListsPath] = game_test::NewTextAsset(names);
    m_Player->MakePlayer();
    EXPECT_EQ(m_Player->GetCharacterType(), PlayerCharacter::kPlayerKind);
    // A target set beforehand, so that the zero checked below comes from the reset and not from a
    // new player's default.
    m_Player->levelTarget = 3;
    m_Player->ResetStats();
    EXPECT_EQ(m_Player->GetPower(), 5);
    EXPECT_EQ(m_Player->GetAttack(), 5);
    EXPECT_EQ(m_Player->GetGold(), 0);
    EXPECT_EQ(m_Player->GetLevelTarget(), 0);
}

// The order of the turn's choices; every turn without an action, or whose
// flagged item is gone, ends at once.
TEST_F(PlayerCharacterTest, TheTurnChoosesTheGiftThenTheItemsThenTheLevelUp)
{
    // Rows also set up the choices that come later: "first flag" has both flags, both items and a
    // target of 2. A flag whose item is missing ends the turn and does not fall through to the
    // level-up, though a target is pending.
    const struct
    {
        const char* name;
        int32_t mode;
        int32_t special;
        bool flagA, flagB;
        bool itemA, itemB;
        int32_t target;
        // The checks read this only as present or absent; the name tells the reader which routine
        // the row is about.
        const char* started; // none: the turn ends at once
    } cases[] = {
        {"gift", 3, 4, true, true, true, true, 2, "ModeThreeRoutine"},
        {"gift outside mode 3", 1, 4, false, false, false, false, 0, nullptr},
        {"first flag", 1, 0, true, true, true, true, 2, "EquipmentRoutineA"},
        {"first flag without its item", 1, 0, true, false, false, true, 2, nullptr},
        {"second flag", 1, 0, false, true, true, true, 2, "EquipmentRoutineB"},
        {"second flag without its item", 1, 0, false, true, true, false, 2, nullptr},
        {"level-up", 1, 0, false, false, false, false, 2, "LevelUpRoutine"},
        {"level-up outside mode 1", 2, 0, false, false, false, false, 2, nullptr},
        {"no level-up pending", 1, 0, false, false, false, false, 0, nullptr},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        SetUp();
        m_Controller->phase = c.mode;
        Bonus()->specialCount = c.special;
        Bonus()->actionFlagA = c.flagA;
        Bonus()->actionFlagB = c.flagB;
        // A piece with neither flag, which the search for a flagged item has to pass over.
        Wear(2, 29, false, false);
        if (c.itemA)
            Wear(3, 30, true, false);
        if (c.itemB)
            Wear(1, 80, false, true);
        m_Player->RecalculateBonuses();
        // Written again because the recalculation above works out the bonus from the worn pieces.
        // A row with a flag but no matching item could not be set up otherwise.
        Bonus()->specialCount = c.special;
        Bonus()->actionFlagA = c.flagA;
        Bonus()->actionFlagB = c.flagB;
        m_Player->levelTarget = c.target;
        const size_t before = g_Feedback.routines.size();
        m_Player->TakeTurn();
        EXPECT_EQ(g_Feedback.routines.size(), before + (c.started != nullptr ? 1 : 0));
        EXPECT_EQ(TurnEnds(), c.started != nullptr ? 0 : 1);
        // A flag counts as an action even when its item is missing, so this can answer true for a
        // turn that then ends at once.
        EXPECT_EQ(m_Player->HasTurnAction(), c.started != nullptr || c.flagA || c.flagB);
    }
}

TEST_F(PlayerCharacterTest, ALevelUpPaysTheStageTableDifferenceInItsOrder)
{
    // The reward is the later stage's table entry minus the earlier one's, so growing old costs
    // power: 30 + 20 = 50 in the first row, 30 - 20 = 10 in the second.
    const struct
    {
        int32_t from, to, reward;
    } cases[] = {{0, 2, 20}, {2, 4, -20}};
    for (const auto& c : cases)
    {
        SetUp();
        game_test::UseTerms({{"Stages/Peak", "Peak"}, {"Stages/Elder", "Elder"}, {"Stages/ReachedSuffix", "!"}});
        m_Controller->phase = 1;
        m_Player->stage = c.from;
        m_Player->levelTarget = c.to;
        m_Player->power = 30;
        const size_t loads = g_Engine.loads.size();
        TakeTurn();
        EXPECT_EQ(m_Player->GetStage(), c.to);
        EXPECT_EQ(m_Player->GetPower(), 30 + c.reward);
        const std::string reward = std::to_string(c.reward);
        // The two frames are the camera's polls. The reward, loot 3 with its amount, is given only
        // after the view has been restored, and the turn ends once that has been waited for.
        EXPECT_EQ(g_PlayerLog, (std::vector<std::string>{"push view", "panel offset off", "move to 0,0", "zoom 2.3",
                                                          "frame", "frame", "wait 1.50", "pop view", "wait handle",
                                                          "give 3 " + reward, "wait handle", "turn ends"}));
        // The growing base's stage look (the elder's grey hair) and its one effect.
        EXPECT_EQ(KavelEngine::Color::op_Equality(m_Player->GetAppearance()->GetHairColor(),
                                                  c.to == 4 ? kvgame::GrowingCharacter::greyLight
                                                            : m_Player->GetHairColor()),
                  true);
        // Counts from the number of loads noted before the turn, so loads made during the set-up
        // do not matter. Two stages are crossed at once, yet the effect is loaded a single time.
        EXPECT_EQ(std::count(g_Engine.loads.begin() + static_cast<std::ptrdiff_t>(loads), g_Engine.loads.end(),
                             std::string(kvgame::names::kStageEffectPath)),
                  1);
        EXPECT_EQ(game_test::PlayedClips(), (std::vector<int>{35}));
        EXPECT_EQ(g_Characters.animatorCalls, (std::vector<std::string>{"trigger act"}));
        const std::vector<game_test::PostedToast> toasts = game_test::PostedToasts(m_Toasts);
        ASSERT_EQ(toasts.size(), 1u);
        // The title joins the stage's term and the suffix term: "Peak" and "!" make "Peak!". The
        // caption is the bare amount, "20" or "-20".
        EXPECT_EQ(toasts[0].title, c.to == 2 ? "Peak!" : "Elder!");
        EXPECT_EQ(toasts[0].caption, reward);
        EXPECT_EQ(toasts[0].icon, kvgame::ItemDatabase::GetLootSprite(3));
        EXPECT_FALSE(toasts[0].highlight);
    }
}

TEST_F(PlayerCharacterTest, AnInactivePlayersTileIsRevealedBeforeItsLevelUp)
{
    m_Controller->phase = 1;
    m_Player->levelTarget = 1;
    g_Engine.active[m_Player] = false;
    const int32_t before = m_World.map->tileReveals;
    // Calls the player directly and not the fixture's TakeTurn, so the reveal count can be read
    // between the start of the routine and its run.
    m_Player->TakeTurn();
    EXPECT_EQ(m_World.map->tileReveals, before + 1);
    Run(g_Feedback.routines.back());
    EXPECT_EQ(m_World.map->tileReveals, before + 2); // and once more by the routine
    EXPECT_EQ(TurnEnds(), 1);
}

// Special items ask which of two other special items to replace; the box's
// answer goes to the slot it names, and a cancel keeps everything.
TEST_F(PlayerCharacterTest, ACollectedSpecialItemAsksOnlyWhenBothSlotsHoldOthers)
{
    // Holding the same item in one slot does not avoid the question: 62 beside 63 still asks, 62
    // in both slots does not. Item 20 never asks, though both special slots are taken.
    const struct
    {
        const char* name;
        int32_t slot0, slot1; // 0: empty
        int32_t item;
        bool asks;
    } cases[] = {
        {"a free slot", 61, 0, 62, false},
        {"both others", 61, 63, 62, true},
        {"both the same", 62, 62, 62, false},
        {"one the same", 62, 63, 62, true},
        {"regular item", 61, 63, 20, false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        SetUp();
        kvgame::MessageBox* box = NewMessageBox();
        g_Engine.active[box] = true; // one shows already, so the question waits in the queue
        kvgame::MessageBox::s_Instance = box;
        if (c.slot0 != 0)
            Wear(0, c.slot0);
        if (c.slot1 != 0)
            Wear(1, c.slot1);
        Equipment* item = game_test::NewEquipment(c.item);
        Run(m_Player->CollectRoutine(item));
        EXPECT_EQ(box->queue->get_Count(), c.asks ? 1 : 0);
        EXPECT_EQ(m_Player->GetPendingItem(), c.asks ? item : nullptr);
        // Collecting leaves the turn open, with or without a question.
        EXPECT_EQ(TurnEnds(), 0);
        if (!c.asks)
        {
            EXPECT_TRUE(m_Player->FindEquipment(c.item) != nullptr);
            continue;
        }
        kvgame::MessageBoxInfo question = box->queue->Dequeue();
        ASSERT_NE(question.buttonLabels, nullptr);
        // Two buttons carry the names of the worn items in slot order; the third is the cancel.
        ASSERT_EQ(question.buttonLabels->Length(), 3);
        EXPECT_EQ(srt::StringToUTF8((*question.buttonLabels)[0]), srt::StringToUTF8(m_Player->GetSlot0()->GetDisplayName()));
        EXPECT_EQ(srt::StringToUTF8((*question.buttonLabels)[1]), srt::StringToUTF8(m_Player->GetSlot1()->GetDisplayName()));
        Equipment* first = m_Player->GetSlot0();
        // Index 2 is the cancel. It changes no slot and leaves the item pending, so the same
        // question can be answered again below.
        question.onButton->Invoke(2);
        EXPECT_EQ(m_Player->GetPendingItem(), item);
        EXPECT_EQ(m_Player->GetSlot1()->id, c.slot1);
        // An index below 2 names the slot to replace: 1 puts the item into slot 1, clears the
        // pending item and leaves slot 0 alone.
        question.onButton->Invoke(1);
        EXPECT_EQ(m_Player->GetPendingItem(), nullptr);
        EXPECT_EQ(m_Player->GetSlot1(), item);
        EXPECT_EQ(m_Player->GetSlot0(), first);
    }
}

TEST_F(PlayerCharacterTest, TheQuestionHoldsTheCollectRoutineWhileItShows)
{
    kvgame::MessageBox* box = NewMessageBox();
    // An active button is what makes the box count as showing its question; the previous test
    // gives the box no button, so its routine runs to the end.
    auto* button = game_test::NewAlive<KavelEngine::UI::Button>();
    box->buttons = srt::Array<KavelEngine::Ref<KavelEngine::UI::Button>>::New(1);
    box->buttons->data()[0] = button;
    g_Engine.active[box] = true;
    g_Engine.active[button] = true;
    kvgame::MessageBox::s_Instance = box;
    Wear(0, 61);
    Wear(1, 63);
    auto* steps = m_Player->CollectRoutine(game_test::NewEquipment(62)).object();
    // The routine keeps yielding while the button is active. Switching it off is the same as the
    // box closing, and the next step finishes.
    EXPECT_TRUE(steps->MoveNext());
    EXPECT_TRUE(steps->MoveNext());
    g_Engine.active[button] = false;
    EXPECT_FALSE(steps->MoveNext());
}

TEST_F(PlayerCharacterTest, TheGiftAddsTheTotalToTheTilesLifespanAfterTheMarkersFlight)
{
    // A gift needs all three: a total above zero, an influence on the tile and a lifespan behind
    // it. Each of the other rows takes away one of them.
    const struct
    {
        const char* name;
        int32_t total;
        bool influence, lifespan;
        bool gives;
    } cases[] = {
        {"gift", 6, true, true, true},
        {"nothing to give", 0, true, true, false},
        {"no influence", 6, false, true, false},
        {"no lifespan", 6, true, false, false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        SetUp();
        m_Controller->phase = 3;
        Bonus()->specialCount = c.total;
        kvgame::MapTile* here = m_Player->GetTile();
        auto* influence = game_test::NewAlive<kvgame::TileInfluence>();
        auto* lifespan = game_test::NewAlive<kvgame::Lifespan>();
        lifespan->totalYears = 40;
        influence->lifespan = c.lifespan ? lifespan : nullptr;
        // Added to the engine's component list of the player's own tile, where the routine looks
        // for it.
        if (c.influence)
            g_Engine.components[here].push_back(influence);
        Run(m_Player->ModeThreeRoutine());
        // The whole total is added: 40 + 6 = 46.
        EXPECT_EQ(lifespan->GetTotalYears(), c.gives ? 46 : 40);
        // The turn ends once even when nothing can be given; otherwise the game would wait on this
        // player.
        EXPECT_EQ(TurnEnds(), 1);
        if (!c.gives)
        {
            EXPECT_TRUE(game_test::PlayedClips().empty());
            continue;
        }
        EXPECT_EQ(game_test::PlayedClips(), (std::vector<int>{39}));
        EXPECT_EQ(g_Characters.animatorCalls, (std::vector<std::string>{"trigger hit"}));
        // The marker shows loot 2 with the amount 6. It rests for 0.25, flies, and after a further
        // 0.40 the turn ends.
        EXPECT_EQ(g_PlayerLog, (std::vector<std::string>{"marker 2 6", "wait 0.25", "fly", "wait handle",
                                                          "wait 0.40", "turn ends"}));
    }
}

TEST_F(PlayerCharacterTest, TheSeeingItemsRevealTheirMapsAndAreUsedUp)
{
    // Item 30 reveals both maps and item 29 only the player's own. Item 31 reveals nothing and
    // stays in its slot, but the turn still ends.
    const struct
    {
        int32_t id;
        int32_t ownReveals, otherReveals;
        bool used;
    } cases[] = {{30, 1, 1, true}, {29, 1, 0, true}, {31, 0, 0, false}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.id);
        SetUp();
        // A second map of another size, so that the two reveal counts cannot be mistaken for each
        // other.
        game_test::TestWorld other;
        other.Build(2, 2);
        auto* world = game_test::NewGameObject<kvgame::WorldMapManager>();
        auto* maps = srt::Array<kvgame::WorldMap*>::New(2);
        (*maps)[0] = m_World.map;
        (*maps)[1] = other.map;
        world->SetMaps(maps);
        m_Controller->currentWorld = world;
        Wear(3, c.id, true, false);
        const int32_t ownBefore = m_World.map->tileReveals;
        const int32_t otherBefore = other.map->tileReveals;
        Run(m_Player->EquipmentRoutineA(3));
        // Every tile of a map is revealed: 5 * 5 = 25 on the player's own, 2 * 2 = 4 on the other.
        EXPECT_EQ(m_World.map->tileReveals - ownBefore, c.ownReveals * 25);
        EXPECT_EQ(other.map->tileReveals - otherBefore, c.otherReveals * 4);
        EXPECT_EQ(m_Player->GetSlot3() == nullptr, c.used);
        EXPECT_EQ(TurnEnds(), 1);
        if (c.used)
            EXPECT_EQ(g_PlayerLog, (std::vector<std::string>{"wait 1.00", "turn ends"}));
    }
}

// The portal item's turn ends when its hint closes, once.
TEST_F(PlayerCharacterTest, ThePortalItemEndsTheTurnWhenItsHintCloses)
{
    auto* hints = game_test::NewGameObject<kvgame::HintManager>();
    m_Controller->hintManager = hints;
    Wear(3, 16, false, true);
    Run(m_Player->EquipmentRoutineB(3));
    EXPECT_EQ(m_Player->GetSlot3(), nullptr);
    EXPECT_EQ(game_test::PlayedClips(), (std::vector<int>{47}));
    EXPECT_EQ(TurnEnds(), 1); // no portals to place: the hint closes at once
    // The end was already raised, so a later close must not raise it again.
    hints->RaiseClosed();
    EXPECT_EQ(TurnEnds(), 1);

    // Starts over with an empty log, so the count below belongs to the second item alone.
    SetUp();
    Wear(3, 17, false, true);
    Run(m_Player->EquipmentRoutineB(3));
    // Item 17 carries the same flag but is not the portal item: it stays in its slot, and the turn
    // ends without a hint.
    EXPECT_NE(m_Player->GetSlot3(), nullptr);
    EXPECT_EQ(TurnEnds(), 1);
}

// Heirs take the model parent's layer 10 and parts 13 and 18, then draw
// parts 23 and 21 and the two colours in that order.
TEST_F(PlayerCharacterTest, AnHeirInheritsItsLooksFromTwoParents)
{
    auto part = [](Character* character, int32_t n)
    { return character->GetAppearance()->GetPart(n)->get_sprite().object(); };
    auto* first = game_test::NewCharacter<Character>(m_World, nullptr);
    auto* second = game_test::NewCharacter<Character>(m_World, nullptr);
    // Each parent gets a sprite object of its own for each part, so comparing the objects tells
    // which parent a part came from.
    for (int32_t n : {10, 13, 18, 21, 23})
    {
        first->GetAppearance()->SetPartSprite(n, game_test::NewAlive<KavelEngine::Sprite>());
        second->GetAppearance()->SetPartSprite(n, game_test::NewAlive<KavelEngine::Sprite>());
    }
    // Pure red and pure blue, so the red channel alone shows how much of the first parent is in
    // the result.
    first->SetHairColor(KavelEngine::Color{1.0f, 0.0f, 0.0f, 1.0f});
    second->SetHairColor(KavelEngine::Color{0.0f, 0.0f, 1.0f, 1.0f});
    // The model is the first parent when its gender equals the heir's, otherwise the second. For
    // parts, 0.6 takes the first parent and 0.4 the second. For a colour, 0.05 takes the first
    // parent's and 0.15 the second's, while 0.5 calls for a further draw that blends them. Hair
    // comes last, so a final 0.25 gives 1 - 0.25 = 0.75 red.
    const struct
    {
        int32_t heir, firstGender;
        std::vector<float> draws;
        bool modelFirst, part23First, part21First;
        float hairRed;
    } cases[] = {
        {1, 1, {0.6f, 0.4f, 0.05f, 0.05f}, true, true, false, 1.0f},
        {1, 0, {0.4f, 0.6f, 0.15f, 0.15f}, false, false, true, 0.0f},
        {0, 0, {0.6f, 0.6f, 0.5f, 0.3f, 0.5f, 0.25f}, true, true, true, 0.75f},
        {0, 1, {0.4f, 0.4f, 0.5f, 0.3f, 0.5f, 0.5f}, false, false, false, 0.5f},
    };
    for (const auto& c : cases)
    {
        m_Player->SetGender(c.heir);
        first->SetGender(c.firstGender);
        g_Engine.values = c.draws;
        m_Player->InheritFrom(first, second);
        Character* model = c.modelFirst ? first : second;
        EXPECT_EQ(part(m_Player, 10), part(model, 10));
        EXPECT_EQ(part(m_Player, 13), part(model, 13));
        EXPECT_EQ(part(m_Player, 18), part(model, 18));
        EXPECT_EQ(part(m_Player, 23), part(c.part23First ? first : second, 23));
        EXPECT_EQ(part(m_Player, 21), part(c.part21First ? first : second, 21));
        EXPECT_FLOAT_EQ(m_Player->GetHairColor().r, c.hairRed);
        // Four draws are used when both colours are taken whole, six when both are blended. A
        // value left over would mean that a step was skipped.
        EXPECT_TRUE(g_Engine.values.empty()) << "every draw taken";
    }
}

// The link record adds the home town's position; a position on a tile that
// is no longer a town gives no home town.
TEST_F(PlayerCharacterTest, TheHomeTownIsSavedByPositionAndFoundAgainOnlyOnATown)
{
    auto* world = game_test::NewGameObject<game_test::GoalWorld>();
    // The map on which a saved position is looked up when the player is loaded.
    world->lookupMap = m_World.map;
    m_Controller->currentWorld = world;
    auto* town = m_World.Put<kvgame::TownTile>(3, 1, 52);
    m_Player->SetHomeTown(town);
    const std::vector<uint8_t> saved = game_test::Written([&](srt::BinaryWriter* w) { m_Player->SaveState(w); });
    // Calls the base class's own writer, so the difference in length is just what the player adds:
    // 8 bytes, enough for two 32-bit coordinates.
    const std::vector<uint8_t> base =
        game_test::Written([&](srt::BinaryWriter* w) { m_Player->Character::SaveState_impl(w); });
    ASSERT_EQ(saved.size(), base.size() + 8);
    // Cleared first, so that the town found afterwards can only come from the record.
    m_Player->SetHomeTown(nullptr);
    game_test::ReadFrom(saved, [&](srt::BinaryReader* r) { m_Player->LoadState(r, 7); });
    EXPECT_EQ(m_Player->GetHomeTown(), town);

    // Another kind of tile takes the town's position. The same bytes now lead to a tile that is no
    // town, and the town restored by the first load has to give way to null.
    m_World.Put<game_test::RecordingTile>(3, 1, 0);
    game_test::ReadFrom(saved, [&](srt::BinaryReader* r) { m_Player->LoadState(r, 7); });
    EXPECT_EQ(m_Player->GetHomeTown(), nullptr);
}
