/*
 * Tests how the game controller drives the tint, the music, the keyboard shortcuts and the map
 * camera. The fixture builds a controller in the player's turn on a 3 x 3 map and installs it as
 * the static instance. A test changes fields or puts keys into the fake engine's globals, calls
 * the controller directly, and reads the effect from the same globals or from the components.
 * Coroutines move on through SettleRoutines and RunFrame, so a test decides how much time passes.
 */
#include "Game/Characters/Character.h"
#include "Game/Characters/CharacterMover.h"
#include "Game/Characters/CharacterPortrait.h"
#include "Game/Ui/HudParts.h"
#include "Game/Views/PanelAnimator.h"
#include "Game/Tests/UiFakes.h"
#include "Game/Core/InputController.h"
#include "Game/Core/MainGameController.h"
#include "Game/ImageEffects/ArtefactEffects.h"
#include "Game/Items/Lifespan.h"
#include "Game/Tests/CharacterFakes.h"
#include "Game/Tests/HudFakes.h"
#include "Game/Ui/DialogManager.h"
#include "Game/Ui/FocusHighlight.h"
#include "Game/World/MapCamera.h"
#include "Game/World/WorldMap.h"
#include "ScriptAPI/Audio/Audio.h"
#include "Platform/ScriptRuntime/Runtime.h"
#include "ScriptAPI/Core/GameObject.h"
#include "ScriptAPI/Core/Transform.h"
#include "ScriptAPI/Rendering/Camera.h"

#include <gtest/gtest.h>

using game_test::g_Characters;
using game_test::g_Engine;
using game_test::g_Feedback;
using game_test::g_Hud;
using KavelEngine::Color;
using KavelEngine::Vector2;
using KavelEngine::Vector3;
using kvgame::MainGameController;

namespace
{
// A panel that counts its default actions.
struct ActionPanel : kvgame::StagePanel
{
    KV_CLASS(ActionPanel);
    int32_t actions;
    void DefaultAction_impl() { ++actions; }
};
} // namespace

void ActionPanel::RegisterClass(srt::ClassBuilder<ActionPanel>& c)
{
    c.extends<kvgame::StagePanel>();
    c.field<&ActionPanel::actions>("actions");
    // Registered under the name DefaultAction, so the call the controller makes through the open
    // dialog ends in the counter.
    c.virtual_method<&ActionPanel::DefaultAction_impl>("DefaultAction");
}

namespace
{
const srt::ImageRegistration kHudRefreshTestImage[] = {
    [](srt::ImageBuilder& image) { image.add<ActionPanel>("GameTest", "ActionPanel"); },
};
const bool g_HudRefreshTestImage = (srt::DeclareImage("HudRefreshTests.dll", kHudRefreshTestImage, 1), true);

// The controller in the player's turn, with the player on a map with its
// own music, the music source, five clips, the tint and the map camera.
class HudRefreshTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The flag is set during static initialisation, so the image with ActionPanel is declared
        // before the engine starts here.
        ASSERT_TRUE(g_HudRefreshTestImage);
        ASSERT_TRUE(game_test::StartHudTestEngine());
        m_Controller = game_test::NewGameObject<MainGameController>();
        // The instance is static and outlives the fixture; TearDown sets it back to null so that
        // no later test meets this controller.
        MainGameController::s_Instance = m_Controller;
        m_Controller->year = 30;
        g_Engine.children = srt::Array<kvapi::Ref<kvgame::StagePanel>>::New(0);
        m_Controller->dialogManager = game_test::NewGameObject<kvgame::DialogManager>();
        m_Controller->dialogManager->Awake();
        m_World.Build(3, 3);
        m_World.map->musicClip = game_test::NewAlive<KavelEngine::AudioClip>();
        m_Player = game_test::NewCharacter<kvgame::PlayerCharacter>(m_World, m_World.Tile(1, 1), 40);
        m_Player->initialized = true;
        m_World.Place(m_Player, Vector3{1.0f, 1.0f, 0.0f});
        m_Controller->player = m_Player;
        m_Controller->musicSource = game_test::NewAlive<KavelEngine::AudioSource>();
        m_Controller->musicClips = srt::Array<KavelEngine::AudioClip*>::New(5);
        // Each slot gets a clip of its own, so comparing pointers with Slot(i) tells which slot is
        // playing.
        for (intptr_t i = 0; i < 5; ++i)
            (*m_Controller->musicClips)[i] = game_test::NewAlive<KavelEngine::AudioClip>();
        m_Tint = game_test::NewGameObject<kvfx::FastVignette>();
        m_Controller->tintEffect = m_Tint;
        m_Camera = game_test::NewGameObject<kvgame::MapCamera>();
        game_test::NewObjectWith({m_Camera, game_test::NewAlive<KavelEngine::Camera>()});
        m_Camera->Awake();
        // The camera tests compare the goal's x with plain map coordinates such as 1 and 5, so the
        // panel offset is switched off.
        m_Camera->SetPanelOffset(false);
        m_Controller->mapCamera = m_Camera;
        m_Controller->phase = kvgame::GamePhasePlayerTurn;
        // Debug is the default here; the developer key test sets the flag again for each of its
        // cases.
        g_Engine.isDebugBuild = true;
    }
    void TearDown() override { MainGameController::s_Instance = nullptr; }
    srt::Object* Slot(int i) { return (*m_Controller->musicClips)[i]; }
    // Reads the argument of the latest named coroutine. At least one must have been started, since
    // back() on an empty vector is undefined; the tests check the list of routines first.
    int32_t LastKind() { return srt::Unbox<kvgame::MusicChange>(g_Hud.namedValues.back()).kind; }

    MainGameController* m_Controller = nullptr;
    game_test::TestWorld m_World;
    kvgame::PlayerCharacter* m_Player = nullptr;
    kvfx::FastVignette* m_Tint = nullptr;
    kvgame::MapCamera* m_Camera = nullptr;
};

// Above 10 years the tint is black; at 10 it reddens and the old-age piece
// starts unless a dialog is open or it plays already.
TEST_F(HudRefreshTest, OldAgeTintsTheScreenAndStartsItsPiece)
{
    // 11 is the lowest whole number above the limit: the tint is set, but the call starts no music
    // by itself.
    m_Controller->OnYearsLeftChanged(11);
    EXPECT_EQ(m_Tint->VignetteTint.r, 0.0f);
    EXPECT_EQ(m_Tint->VignetteTint.a, 1.0f);
    EXPECT_TRUE(g_Hud.namedRoutines.empty());
    m_Controller->RefreshMapMusic();
    // The stop comes before the start, so a music change still under way is cancelled and two of
    // them never run side by side. Kind 0 is the map's own piece.
    ASSERT_EQ(g_Hud.namedRoutines, (std::vector<std::string>{"stop ChangeMusic", "ChangeMusic"}));
    EXPECT_EQ(LastKind(), 0);
    EXPECT_EQ(srt::Unbox<kvgame::MusicChange>(g_Hud.namedValues.back()).fadeIn, 0.5f);

    g_Hud.namedRoutines.clear();
    m_Controller->OnYearsLeftChanged(10);
    EXPECT_EQ(m_Tint->VignetteTint.r, 1.0f);
    EXPECT_EQ(m_Tint->VignetteTint.g, 0.5f);
    EXPECT_EQ(m_Tint->VignetteTint.b, 0.5f);
    // Two entries again, the stop and the start. This time the kind is 4 and the fade-in is 0.25
    // instead of 0.5.
    ASSERT_EQ(g_Hud.namedRoutines.size(), 2u);
    EXPECT_EQ(LastKind(), 4);
    EXPECT_EQ(srt::Unbox<kvgame::MusicChange>(g_Hud.namedValues.back()).fadeIn, 0.25f);

    g_Hud.namedRoutines.clear();
    // With slot 4 as the current clip the old-age piece counts as playing already, so 9 years must
    // not start it again.
    g_Hud.clip = Slot(4);
    m_Controller->OnYearsLeftChanged(9);
    // Clearing the clip leaves the open dialog as the one thing that holds the music back at 8
    // years. The list is not cleared between the two calls, so the single check below covers both.
    g_Hud.clip = nullptr;
    m_Controller->dialogManager->SetOpen(true);
    m_Controller->OnYearsLeftChanged(8);
    EXPECT_TRUE(g_Hud.namedRoutines.empty());
    // The dialog holds back the music but not the tint, which keeps its reddened value.
    EXPECT_EQ(m_Tint->VignetteTint.g, 0.5f);
}

TEST_F(HudRefreshTest, MusicKindsPlayTheirSlotsAndSlotOneNever)
{
    const struct
    {
        int32_t kind;
        int slot; // -1: the map's own piece
    } cases[] = {{1, 0}, {2, 2}, {3, 3}, {4, 4}, {0, -1}};
    // Kind 0 comes last on purpose: the map's own piece is then the current clip when the kinds
    // outside the range are tried. Kind 1 plays slot 0, so no case leads to slot 1.
    for (const auto& c : cases)
    {
        m_Controller->SetMusicClip(c.kind);
        EXPECT_EQ(g_Hud.clip, c.slot < 0 ? m_World.map->musicClip : Slot(c.slot)) << c.kind;
    }
    const int plays = g_Hud.plays;
    // 5 is one past the last slot and -1 is below the first. Both must leave the clip as it is and
    // start no playback, which the unchanged count of plays shows.
    for (const int32_t kind : {5, -1})
        m_Controller->SetMusicClip(kind);
    EXPECT_EQ(g_Hud.clip, m_World.map->musicClip);
    EXPECT_EQ(g_Hud.plays, plays);
    // The map's kind in old age plays the old-age piece.
    m_Player->GetLifespan()->SetTotalYears(m_Player->GetLifespan()->GetTotalYears() - 35);
    // The same kind played the map's piece in the loop above; just the lifespan, cut by 35 years,
    // is different now.
    m_Controller->SetMusicClip(0);
    EXPECT_EQ(g_Hud.clip, Slot(4));
}

// Linear to the target in its duration; a fade at its target ends at once.
TEST_F(HudRefreshTest, MusicFadesEndOnTheirTarget)
{
    g_Feedback.volume = 1.0f;
    // False fades in. The volume is already at 1, so the routine ends without a single frame being
    // run.
    KavelEngine::Coroutine* none = m_Controller->StartMusicFade(false, 0.2f);
    game_test::SettleRoutines();
    EXPECT_TRUE(game_test::RoutineEnded(none));
    KavelEngine::Coroutine* out = m_Controller->StartMusicFade(true, 0.2f);
    game_test::SettleRoutines();
    // Half of the 0.2 seconds has passed, so the volume is 1 - 0.1 / 0.2 = 0.5.
    game_test::RunFrame(0.1f);
    EXPECT_FLOAT_EQ(g_Feedback.volume, 0.5f);
    // The total is now 0.225 seconds, past the duration. The volume must stop at exactly 0 instead
    // of going below it, hence the exact comparison.
    game_test::RunFrame(0.125f);
    EXPECT_EQ(g_Feedback.volume, 0.0f);
    game_test::RunFrame(0.1f);
    EXPECT_TRUE(game_test::RoutineEnded(out));
    // A new fade stops the one before.
    KavelEngine::Coroutine* first = m_Controller->StartMusicFade(false, 1.0f);
    (void)m_Controller->StartMusicFade(true, 1.0f);
    // No frame has run since the first fade began, so it can't have reached its target; it ended
    // because the second fade stopped it.
    EXPECT_TRUE(game_test::RoutineEnded(first));
}

// Only in a debug build with Control and Alt held; Shift turns them round.
TEST_F(HudRefreshTest, TheDeveloperKeysNeedADebugBuildControlAndAlt)
{
    kvgame::Lifespan* life = m_Player->GetLifespan();
    const int32_t total = life->GetTotalYears();
    const int32_t gold = m_Player->GetGold();
    const struct
    {
        bool debug;
        std::set<int32_t> held;
        int32_t years, gold;
    } cases[] = {
        {true, {306, 308}, 10, 1000},      {true, {305, 307, 303}, -10, -1000}, {true, {306}, 0, 0},
        {true, {308, 304}, 0, 0},          {false, {306, 308}, 0, 0},
    };
    // The first two cases use different codes for Control and Alt, and 303 in the second is a
    // Shift that turns +10 and +1000 into -10 and -1000. The next two lack one of the required
    // keys, and the last holds both outside a debug build.
    for (const auto& c : cases)
    {
        // Years and gold are put back before each case, so the changes do not add up from one case
        // to the next.
        life->SetTotalYears(total);
        m_Player->SetGold(gold);
        g_Engine.isDebugBuild = c.debug;
        g_Hud.keysHeld = c.held;
        // Both developer keys go down in the same frame, so one Update must apply the years and
        // the gold.
        g_Characters.keysDown = {108, 109};
        m_Controller->Update();
        EXPECT_EQ(life->GetTotalYears(), total + c.years);
        EXPECT_EQ(m_Player->GetGold(), gold + c.gold);
    }
}

// Locked input stops every shortcut, Escape too; the HUD toggle still works.
TEST_F(HudRefreshTest, LockedInputStopsTheShortcutsButNotTheHudToggle)
{
    auto* pause = game_test::NewAlive<KavelEngine::GameObject>();
    auto* hud = game_test::NewAlive<KavelEngine::GameObject>();
    m_Controller->pauseMenu = pause;
    m_Controller->hudRoot = hud;
    g_Engine.active[kvapi::ToBinding(pause)] = false;
    m_Controller->inputLocked = true;
    // 27 is Escape, 120 switches the overview and 96 hides the HUD. All three are pressed in one
    // frame, and the lock must let just the last one through.
    g_Characters.keysDown = {27, 120, 96};
    m_Controller->Update();
    EXPECT_FALSE(g_Engine.active[kvapi::ToBinding(pause)]);
    EXPECT_FALSE(m_Controller->IsOverviewMode());
    EXPECT_FALSE(g_Engine.active[kvapi::ToBinding(hud)]);
    m_Controller->inputLocked = false;
    // The first two keys again without the lock, which proves that the lock stopped them before
    // and not some other condition.
    g_Characters.keysDown = {27, 120};
    m_Controller->Update();
    EXPECT_TRUE(g_Engine.active[kvapi::ToBinding(pause)]);
    EXPECT_TRUE(m_Controller->IsOverviewMode());
}

// Return acts on the open dialog, through its own default action.
TEST_F(HudRefreshTest, ReturnTriggersTheOpenDialogsDefaultAction)
{
    auto* panel = game_test::NewGameObject<ActionPanel>();
    m_Controller->dialogManager->currentDialog = panel;
    m_Controller->dialogManager->SetOpen(true);
    // Both codes count as Return. Each gets an Update of its own, so the counter must reach 2.
    for (const int32_t key : {13, 271})
    {
        g_Characters.keysDown = {key};
        m_Controller->Update();
    }
    EXPECT_EQ(panel->actions, 2);
    m_Controller->inputLocked = true;
    // The key list still holds 271 from the loop, so the input lock alone prevents a third action.
    m_Controller->Update();
    EXPECT_EQ(panel->actions, 2);
}

// Without the build menu on screen, keys 1 and 2 are the action bar's drops
// of the player's last two slots; with it shown they choose build options.
TEST_F(HudRefreshTest, KeysOneAndTwoDropThroughTheActionBarUnlessTheBuildMenuShows)
{
    auto* bar = game_test::NewGameObject<kvgame::CharacterPanel>();
    // The controller holds the action bar as a game object, so the panel component is attached to
    // one first.
    m_Controller->actionBar = game_test::NewObjectWith({bar});
    bar->character = m_Player;
    m_Player->mover = nullptr;
    m_Player->SetSlot2(game_test::NewEquipment(2));
    m_Player->SetSlot3(game_test::NewEquipment(3));
    auto* menu = game_test::NewGameObject<kvgame::BuildMenu>();
    menu->panel = game_test::NewGameObject<kvgame::PanelAnimator>();
    menu->panel->visible = true;
    m_Controller->buildMenu = menu;
    // 50 is key 2. While the menu's panel is visible it must leave the player's slot 3 alone.
    g_Characters.keysDown = {50};
    m_Controller->Update();
    EXPECT_NE(m_Player->GetSlot3(), nullptr);
    menu->panel->visible = false;
    // Keys 3 to 6 belong to the build menu alone.
    for (const int32_t key : {51, 52, 53, 54, 50})
    {
        // 51 to 54 must drop nothing, and slot 2 is checked for that after the loop. 50 comes last
        // and empties slot 3, now that the menu is hidden.
        g_Characters.keysDown = {key};
        m_Controller->Update();
    }
    EXPECT_EQ(m_Player->GetSlot3(), nullptr);
    EXPECT_NE(m_Player->GetSlot2(), nullptr);
    // Outside the player's turn nothing drops.
    m_Controller->phase = kvgame::GamePhaseWorldTurn;
    // 49 is key 1, which drops slot 2. The key list stays the same for the second Update below, so
    // the phase alone makes the difference.
    g_Characters.keysDown = {49};
    m_Controller->Update();
    EXPECT_NE(m_Player->GetSlot2(), nullptr);
    m_Controller->phase = kvgame::GamePhasePlayerTurn;
    m_Controller->Update();
    EXPECT_EQ(m_Player->GetSlot2(), nullptr);
}

// After a refresh the camera goes to the player only outside the overview
// and while the player may act.
TEST_F(HudRefreshTest, TheRefreshFollowsThePlayerOnlyWhenItMayAct)
{
    // The camera starts away from the player, who stands at x = 1. A goal still at 5 means the
    // refresh did not follow, and 1 means it did.
    m_Camera->MoveTo(Vector2{5.0f, 5.0f});
    m_Controller->overviewMode = true;
    m_Controller->UpdateHud();
    EXPECT_EQ(m_Camera->GetGoalPosition().x, 5.0f);
    m_Controller->overviewMode = false;
    m_Controller->phase = kvgame::GamePhaseWorldTurn;
    // In the world's turn the refresh leaves the goal alone and also locks the camera's input; the
    // next refresh in the player's turn undoes the lock.
    m_Controller->UpdateHud();
    EXPECT_EQ(m_Camera->GetGoalPosition().x, 5.0f);
    EXPECT_TRUE(m_Camera->IsInputLocked());
    m_Controller->phase = kvgame::GamePhasePlayerTurn;
    m_Controller->UpdateHud();
    EXPECT_EQ(m_Camera->GetGoalPosition().x, 1.0f);
    EXPECT_FALSE(m_Camera->IsInputLocked());
    // The overview shows the map's centre, and leaving it the player.
    m_Controller->SetOverviewMode(true);
    EXPECT_EQ(m_Camera->GetGoalPosition().x, m_World.map->GetCenterPoint().x);
    m_Controller->SetOverviewMode(false);
    EXPECT_EQ(m_Camera->GetGoalPosition().x, 1.0f);
}

// Half the time a pitch drawn from 0.95..1.05.
TEST_F(HudRefreshTest, TheRandomPitchSoundDrawsItsPitchOnOne)
{
    // The queue feeds the integer draw, which asks for 0 up to but not including 2. A 0 plays the
    // sound without drawing a pitch, so the list of float ranges stays empty; a 1 adds the single
    // range checked below.
    g_Engine.draws = {0};
    m_Controller->PlayRandomPitchSound();
    EXPECT_EQ(g_Engine.ranges.back(), (std::pair<int32_t, int32_t>{0, 2}));
    EXPECT_TRUE(g_Feedback.floatRanges.empty());
    g_Engine.draws = {1};
    m_Controller->PlayRandomPitchSound();
    ASSERT_EQ(g_Feedback.floatRanges.size(), 1u);
    EXPECT_EQ(g_Feedback.floatRanges[0], (std::pair<float, float>{0.95f, 1.05f}));
}

// The controller, the map camera and the map input idle, and a marker on the
// HUD following a world target: after a first frame, none allocates.
TEST_F(HudRefreshTest, AFrameAtRestAllocatesNothingOnTheScriptHeap)
{
    auto* input = game_test::NewGameObject<kvgame::InputController>();
    input->Awake();
    input->Start();
    auto* marker = game_test::NewGameObject<kvgame::FocusHighlight>();
    KavelEngine::GameObject* markerObject = game_test::NewObjectWith({marker});
    g_Hud.layers[kvapi::ToBinding(markerObject)] = 5;
    auto* main = game_test::NewAlive<KavelEngine::Camera>();
    g_Engine.mainCamera = main;
    marker->SetUiCamera(main);
    game_test::FakeTransform place;
    place.position = Vector3{2.0f, 2.0f, 0.0f};
    KavelEngine::Transform* target = game_test::NewTransform(place);
    (void)marker->FollowTarget(target);
    // Lets the follow routine get going before any frame is measured.
    game_test::SettleRoutines();
    // One frame by hand: the three Update calls first, then RunFrame to move the coroutines on by
    // the same sixtieth of a second.
    const auto frame = [&]
    {
        g_Engine.deltaTime = 1.0f / 60.0f;
        m_Controller->Update();
        m_Camera->Update();
        input->Update();
        game_test::RunFrame(1.0f / 60.0f);
    };
    // The first frame may allocate what is made once and then kept, so it runs before the count is
    // taken.
    frame();
    // The counter is a running total, so an equal value after two more frames means that neither
    // allocated.
    const uint64_t before = srt::GCAllocationCount();
    frame();
    frame();
    EXPECT_EQ(srt::GCAllocationCount(), before);
    // The target stands at y = 2 and the marker ends 0.25 above it. This shows that the follow
    // routine really ran in the measured frames and did not pass by doing nothing.
    EXPECT_FLOAT_EQ(marker->get_transform()->get_position().y, 2.25f);
}
} // namespace
