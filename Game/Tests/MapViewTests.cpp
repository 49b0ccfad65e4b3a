/*
 * These tests drive the map camera, its shake and the input controller one frame at a time against
 * a faked engine. Time, keys, pointer, touches and random draws are written into shared global
 * fakes, the code under test reads them during its update, and the results are read back from the
 * fakes or from its own state. Each fixture starts the fake engine first, registers transforms and
 * scene objects next, and wakes the components last. The input tests reuse the camera rig, so a
 * press or pinch can be followed through to the camera's position and size.
 */
#include "Game/Core/InputController.h"
#include "Game/Characters/Character.h"
#include "Game/Characters/CharacterMover.h"
#include "Game/Core/MainGameController.h"
#include "Game/Core/SceneNames.h"
#include "Game/Tests/CharacterFakes.h"
#include "Game/Tests/HudFakes.h"
#include "Game/Tiles/MapTile.h"
#include "Game/Views/MapCursor.h"
#include "Game/World/MapCamera.h"
#include "ScriptAPI/Core/GameObject.h"
#include "ScriptAPI/Rendering/Camera.h"

#include <gtest/gtest.h>

#include <limits>

#include <cmath>

using game_test::g_Engine;
using game_test::g_Feedback;
using game_test::g_Hud;
using KavelEngine::Vector2;
using KavelEngine::Vector3;
using kvgame::MapCamera;

namespace
{
// A map camera on an object with its engine camera, woken at `start`.
struct CameraRig
{
    MapCamera* mapCamera = nullptr;
    KavelEngine::Camera* camera = nullptr;
    game_test::FakeTransform place;

    // The order matters: the object must exist before its transform can be registered under it,
    // and the position, transform and size are all in place before `Awake`, which then starts from
    // them.
    void Build(Vector3 start, float size)
    {
        mapCamera = game_test::NewGameObject<MapCamera>();
        mapCamera->ctor();
        camera = game_test::NewAlive<KavelEngine::Camera>();
        game_test::NewObjectWith({mapCamera, camera});
        place.position = start;
        g_Engine.transforms[kvapi::ToBinding(mapCamera->get_gameObject().object())] = game_test::NewTransform(place);
        g_Hud.orthographicSize = size;
        g_Engine.orthographicSizes.clear();
        mapCamera->Awake();
    }
    float Size() { return camera->get_orthographicSize(); }
    // The engine's transform works on `place` itself, so a move by the camera shows up here, and a
    // test may also write `place` to put the camera somewhere. The rig must stay where it is in
    // memory while that transform is in use.
    Vector3 Position() { return place.position; }
    // One frame: the camera's update, then the routines.
    void Frame(float seconds)
    {
        // `Update` gets no argument and reads the frame length from the engine, so it has to be
        // set first. The routines run after the update and so see the position and size of this
        // frame.
        g_Engine.deltaTime = seconds;
        mapCamera->Update();
        game_test::RunFrame(seconds);
    }
};

class MapCameraTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(game_test::StartHudTestEngine());
        m_Rig.Build(Vector3{0.0f, 0.0f, -50.0f}, 5.0f);
        // With the panel offset off, the target equals the goal, so the tests can compare plain
        // coordinates. Tests of the offset turn it back on.
        m_Rig.mapCamera->SetPanelOffset(false);
    }
    CameraRig m_Rig;
};

TEST_F(MapCameraTest, GoalsAreClampedIntoTheBoundsAndTheZoomRange)
{
    MapCamera* camera = m_Rig.mapCamera;
    // x is held to -6.5 .. 25.5, so 100 becomes 25.5 and -20 becomes -6.5; y stops at 26.5, so 40
    // becomes that. Only x and y are asked for: the target keeps the camera's own depth of -50,
    // without which the map could leave the view.
    camera->MoveTo(Vector2{100.0f, 0.0f});
    EXPECT_EQ(camera->GetGoalPosition().x, 25.5f);
    EXPECT_EQ(camera->GetGoalPosition().y, 0.0f);
    camera->MoveTo(Vector2{-20.0f, 40.0f});
    EXPECT_EQ(camera->GetGoalPosition().x, -6.5f);
    EXPECT_EQ(camera->GetGoalPosition().y, 26.5f);
    EXPECT_EQ(camera->target.z, -50.0f);
    // One request below the range of 1.5 to 11, one above it, and one inside that must pass
    // through unchanged.
    const struct
    {
        float asked, zoom;
    } zooms[] = {{0.5f, 1.5f}, {20.0f, 11.0f}, {4.0f, 4.0f}};
    for (const auto& z : zooms)
    {
        camera->SetZoom(z.asked);
        EXPECT_EQ(camera->GetZoom(), z.zoom);
    }
}

// Four times the distance a second at first, never slower than 1.
TEST_F(MapCameraTest, TheApproachSlowsNearTheTargetDownToOneUnitASecond)
{
    // 8 units away gives 4 x 8 = 32 units a second, or 0.32 in 0.01 s. From 7.9 the rule would
    // give only 0.4 a second, so the floor of 1 applies and the step is 0.01.
    m_Rig.mapCamera->MoveTo(Vector2{8.0f, 0.0f});
    m_Rig.Frame(0.01f);
    EXPECT_NEAR(m_Rig.Position().x, 0.32f, 1e-5f);
    m_Rig.place.position.x = 7.9f;
    m_Rig.Frame(0.01f);
    EXPECT_NEAR(m_Rig.Position().x, 7.91f, 1e-5f);
    EXPECT_EQ(m_Rig.Position().z, -50.0f);
    // The zoom: three times the difference, at least 1 a second.
    m_Rig.mapCamera->SetZoom(9.0f);
    // From 5 to 9 the speed is 3 x 4 = 12 a second, so 0.01 s adds 0.12.
    m_Rig.Frame(0.01f);
    EXPECT_NEAR(m_Rig.Size(), 5.12f, 1e-5f);
}

TEST_F(MapCameraTest, APoppedViewComesBackAndItsWaitEndsOnArrival)
{
    // The view at (2, 3) with zoom 4 is saved, the camera travels to (6, 6) with zoom 8, and
    // popping must bring back both goals.
    MapCamera* camera = m_Rig.mapCamera;
    camera->MoveTo(Vector2{2.0f, 3.0f});
    camera->SetZoomImmediate(4.0f);
    // Puts the camera on its target, so the saved view is one at rest and not one still being
    // approached.
    camera->get_transform()->set_position(camera->target);
    camera->PushView();
    camera->MoveTo(Vector2{6.0f, 6.0f});
    camera->SetZoom(8.0f);
    // The frame limit keeps a camera that never arrives from hanging the test.
    for (int i = 0; i < 400 && camera->IsMoving(); ++i)
        m_Rig.Frame(0.02f);
    // The goals are restored at once, before any frame has run; only the returned wait lasts until
    // the camera gets there.
    KavelEngine::Coroutine* wait = camera->PopView();
    EXPECT_EQ(camera->GetGoalPosition().x, 2.0f);
    EXPECT_EQ(camera->GetGoalPosition().y, 3.0f);
    EXPECT_EQ(camera->GetZoom(), 4.0f);
    // Lets the routines run without moving the camera. It is still away from (2, 3), so the wait
    // must not have ended yet.
    game_test::SettleRoutines();
    EXPECT_FALSE(game_test::RoutineEnded(wait));
    int frames = 0;
    while (!game_test::RoutineEnded(wait) && frames < 1000)
    {
        m_Rig.Frame(0.02f);
        ++frames;
    }
    EXPECT_TRUE(game_test::RoutineEnded(wait));
    EXPECT_FALSE(camera->IsMoving());
    // An exact comparison: the easing has to land on the goal itself, not merely close to it.
    EXPECT_EQ(m_Rig.Size(), 4.0f);
    // An empty stack only waits; at rest the wait ends at its first check.
    KavelEngine::Coroutine* idle = camera->PopView();
    game_test::SettleRoutines();
    EXPECT_TRUE(game_test::RoutineEnded(idle));
    EXPECT_EQ(camera->GetGoalPosition().x, 2.0f);
}

// The shift of the panel offset depends on the size, so the zoom's easing
// recomputes the target every frame.
TEST_F(MapCameraTest, WithThePanelOffsetTheTargetShiftsWhileTheZoomEases)
{
    MapCamera* camera = m_Rig.mapCamera;
    // A quarter of the viewport's width, which is 4 x size here, is exactly one size. The expected
    // shift in x is therefore the size given to `viewport`: 5 at first, so the target is 5 + 5 =
    // 10.
    camera->panelOffset = Vector2{0.25f, 0.0f};
    // The viewport spans 4 x size by 2 x size around the camera.
    const auto viewport = [&](float s)
    { g_Feedback.screens[camera->GetCamera()] = {Vector3{-2.0f * s, -s, 0.0f}, Vector3{2.0f * s, s, 0.0f}}; };
    viewport(5.0f);
    camera->SetPanelOffset(true);
    camera->MoveTo(Vector2{5.0f, 5.0f});
    EXPECT_FLOAT_EQ(camera->target.x, 5.0f + 5.0f);
    EXPECT_EQ(camera->target.y, 5.0f);
    // Starts easing from 5 down to 2. Two frames of 0.1 s bring the size to about 4.1 and 3.5, so
    // the zoom is still under way in both rounds of the loop.
    camera->SetZoom(2.0f);
    for (const float s : {4.0f, 3.0f})
    {
        // The corners are set by hand and need not match the eased size. The target follows the
        // corners: 9 for 4, then 8 for 3.
        viewport(s);
        m_Rig.Frame(0.1f);
        EXPECT_FLOAT_EQ(camera->target.x, 5.0f + s);
        EXPECT_EQ(camera->target.z, -50.0f);
    }
    // At the goal zoom the target stays.
    camera->SetZoomImmediate(2.0f);
    // Recomputing from these corners would give 5 + 1 = 6. The target staying at 8 shows that a
    // frame without easing leaves it alone.
    viewport(1.0f);
    m_Rig.Frame(0.1f);
    EXPECT_FLOAT_EQ(camera->target.x, 8.0f);
    // Switching the offset off takes effect immediately, without a frame: the target falls back to
    // the goal.
    camera->SetPanelOffset(false);
    EXPECT_EQ(camera->target.x, 5.0f);
}

// A camera without a view maps viewport points to no number: the offset is
// left out, so the camera still arrives and stops moving.
TEST_F(MapCameraTest, APanelOffsetWithoutAViewLeavesTheTargetAtTheGoal)
{
    MapCamera* camera = m_Rig.mapCamera;
    camera->panelOffset = Vector2{0.25f, 0.0f};
    // A sum with NaN is NaN again, and every ordered comparison with it is false. If it reached
    // the target, the camera could never be found to have arrived.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    g_Feedback.screens[camera->GetCamera()] = {Vector3{nan, nan, 0.0f}, Vector3{nan, nan, 0.0f}};
    camera->SetPanelOffset(true);
    camera->MoveTo(Vector2{1.0f, 2.0f});
    EXPECT_EQ(camera->target.x, 1.0f);
    EXPECT_EQ(camera->target.y, 2.0f);
    // 200 frames of 0.1 s are 20 s, ample for about 2.2 units even at the slowest speed.
    for (int frame = 0; frame < 200 && camera->IsMoving(); ++frame)
        m_Rig.Frame(0.1f);
    EXPECT_FALSE(camera->IsMoving());
}

TEST_F(MapCameraTest, PanAndTheImmediateZoomActInTheSameFrame)
{
    MapCamera* camera = m_Rig.mapCamera;
    camera->MoveTo(Vector2{1.0f, 1.0f});
    // No frame has run since `MoveTo`, so the camera still stands at (0, 0). The pan counts from
    // the goal (1, 1) and jumps to the result: 1 + 2 = 3 and 1 - 0.5 = 0.5.
    camera->Pan(Vector2{2.0f, -0.5f});
    EXPECT_EQ(m_Rig.Position().x, 3.0f);
    EXPECT_EQ(m_Rig.Position().y, 0.5f);
    EXPECT_EQ(m_Rig.Position().z, -50.0f);
    // The zoom range holds here too, so 20 becomes 11, and the engine camera has that size before
    // any frame.
    camera->SetZoomImmediate(20.0f);
    EXPECT_EQ(m_Rig.Size(), 11.0f);
    EXPECT_FALSE(camera->IsMoving());
}

TEST_F(MapCameraTest, TheKeysPanAndFocusUnlessAControlKeyIsHeld)
{
    kvgame::MainGameController* controller = game_test::NewGameObject<kvgame::MainGameController>();
    // The instance is static and would outlive the test, so the last line resets it. The checks in
    // between are `EXPECT`s, which do not return early, so that line is reached even when one
    // fails.
    kvgame::MainGameController::s_Instance = controller;
    game_test::TestWorld world;
    world.Build(3, 3);
    controller->player = game_test::NewCharacter<kvgame::Character>(world, world.Tile(2, 1));
    // The player's position, (2, 1), is what the focus key is expected to move the goal to.
    world.Place(controller->player, Vector3{2.0f, 1.0f, 0.0f});
    MapCamera* camera = m_Rig.mapCamera;
    camera->MoveTo(Vector2{5.0f, 5.0f});
    // `HandleKeys` is called directly, without the rig's frame, so the time step is set by hand.
    // At size 5 the pan is 3 x 5 x 0.5 = 7.5 on each axis.
    g_Engine.deltaTime = 0.5f;
    // Right and up at 3 x size a second for half a second.
    g_Hud.namesHeld = {kvgame::names::kPanRightKey, kvgame::names::kPanUpKey};
    camera->HandleKeys();
    EXPECT_FLOAT_EQ(camera->GetGoalPosition().x, 5.0f + 7.5f);
    EXPECT_FLOAT_EQ(camera->GetGoalPosition().y, 5.0f + 7.5f);
    // The pan keys stay held and the focus key goes down as well, yet with either control key
    // neither may act: the goal stays at 12.5 and the zoom at 5.
    for (const int32_t control : {305, 306})
    {
        g_Hud.keysHeld = {control};
        g_Hud.namesDown = {kvgame::names::kFocusKey};
        camera->HandleKeys();
        EXPECT_FLOAT_EQ(camera->GetGoalPosition().x, 12.5f);
        EXPECT_EQ(camera->GetZoom(), 5.0f);
    }
    // The focus key is left down. With the control key released the same press now works, centring
    // on the player and setting the zoom to 4.
    g_Hud.keysHeld.clear();
    g_Hud.namesHeld.clear();
    camera->HandleKeys();
    EXPECT_EQ(camera->GetGoalPosition().x, 2.0f);
    EXPECT_EQ(camera->GetGoalPosition().y, 1.0f);
    EXPECT_EQ(camera->GetZoom(), 4.0f);
    kvgame::MainGameController::s_Instance = nullptr;
}

class CameraShakeTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(game_test::StartHudTestEngine());
        m_Shake = game_test::NewGameObject<kvgame::CameraShake>();
        game_test::NewObjectWith({m_Shake});
        // A rest pose away from the origin tells an offset added to the pose from one that
        // replaces it. It is registered before `Start`, so the shake can take it as the pose to
        // return to.
        m_Place.localPosition = Vector3{1.0f, 2.0f, -50.0f};
        m_Transform = game_test::NewTransform(m_Place);
        g_Engine.transforms[kvapi::ToBinding(m_Shake->get_gameObject().object())] = m_Transform;
        m_Shake->Start();
    }
    Vector3 Local() { return m_Place.localPosition; }
    KavelEngine::Quaternion Rotation() { return g_Hud.localRotations[kvapi::ToBinding(m_Transform)]; }
    kvgame::CameraShake* m_Shake = nullptr;
    game_test::FakeTransform m_Place;
    KavelEngine::Transform* m_Transform = nullptr;
};

// Strength 10, decay 1: ten frames at 9, 8, ... 0; the last is the rest pose.
TEST_F(CameraShakeTest, TheStrengthFallsByTheDecayEachFrameAndEndsAtRest)
{
    m_Shake->Shake(10.0f, 1.0f);
    for (int frame = 1; frame <= 10; ++frame)
    {
        const float strength = 10.0f - static_cast<float>(frame);
        // A unit vector along x makes the offset equal to the strength, leaving y at rest. Each
        // frame gets new samples, and the recorded ranges are cleared so that the count of three
        // below covers this frame alone.
        g_Hud.spheres = {Vector3{1.0f, 0.0f, 0.0f}};
        g_Feedback.floatRanges.clear();
        g_Feedback.floatDraws = {strength, -strength, strength * 0.5f};
        m_Shake->Update();
        // The decay is taken off before the strength is used: the first frame already shakes at 10
        // - 1 = 9, putting x at 10 with tilts of 2.7 and -2.7 degrees and a roll of 4.5.
        EXPECT_EQ(m_Shake->strength, strength);
        EXPECT_FLOAT_EQ(Local().x, 1.0f + strength);
        EXPECT_EQ(Local().y, 2.0f);
        ASSERT_EQ(g_Feedback.floatRanges.size(), 3u);
        EXPECT_EQ(g_Feedback.floatRanges[0], (std::pair<float, float>{-strength, strength}));
        // The tilt is 0.3 of r1 and r2, the roll all of r3 (degrees, kept in radians here).
        const float toRad = 3.14159265f / 180.0f;
        EXPECT_NEAR(Rotation().x, 0.3f * strength * toRad, 1e-5f);
        EXPECT_NEAR(Rotation().y, -0.3f * strength * toRad, 1e-5f);
        EXPECT_NEAR(Rotation().z, 0.5f * strength * toRad, 1e-5f);
    }
    EXPECT_EQ(Local().x, 1.0f);
    g_Feedback.floatRanges.clear();
    // Once the strength is zero, an update draws no random numbers at all.
    m_Shake->Update();
    EXPECT_TRUE(g_Feedback.floatRanges.empty());
}

TEST_F(CameraShakeTest, NoDecayShakesUntilStopAndANewShakeReplacesBoth)
{
    m_Shake->Shake(3.0f, 0.0f);
    for (int frame = 0; frame < 50; ++frame)
        m_Shake->Update();
    EXPECT_EQ(m_Shake->strength, 3.0f);
    // The new values take the place of the old ones: 5 - 2 = 3 after one frame. Adding to the 3
    // still running would give 8 - 2 = 6.
    m_Shake->Shake(5.0f, 2.0f);
    m_Shake->Update();
    EXPECT_EQ(m_Shake->strength, 3.0f);
    EXPECT_EQ(m_Shake->decay, 2.0f);
    // Strength 1 is left for this frame, which moves the camera off its rest pose, so `Stop` has a
    // displacement to undo. It must restore the position and the unrotated pose itself, without
    // another update.
    g_Hud.spheres = {Vector3{0.5f, 0.5f, 0.5f}};
    m_Shake->Update();
    m_Shake->Stop();
    EXPECT_EQ(m_Shake->strength, 0.0f);
    EXPECT_EQ(Local().x, 1.0f);
    EXPECT_EQ(Local().z, -50.0f);
    EXPECT_EQ(Rotation().w, 1.0f);
    EXPECT_EQ(Rotation().x, 0.0f);
}

// The controller, the map camera over a 3 x 3 map whose cell (x, y) is drawn
// at screen (640 + 100 x, 360 + 100 y), the player on (1, 1) allowed to go
// right, and the input controller awake.
class InputControllerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(game_test::StartHudTestEngine());
        m_Rig.Build(Vector3{0.0f, 0.0f, -50.0f}, 5.0f);
        m_Rig.mapCamera->SetPanelOffset(false);
        // 100 pixels make one world unit and (640, 360) shows the origin, so a drag of 100 pixels
        // should move the camera by 1.
        g_Hud.screenMaps[m_Rig.camera] = {100.0f, Vector2{640.0f, 360.0f}};
        m_Controller = game_test::NewGameObject<kvgame::MainGameController>();
        kvgame::MainGameController::s_Instance = m_Controller;
        m_Controller->mapCamera = m_Rig.mapCamera;
        m_World.Build(3, 3);
        auto* player = game_test::NewCharacter<kvgame::PlayerCharacter, kvgame::PlayerMover>(m_World, nullptr, 40);
        player->initialized = true;
        m_World.Tile(1, 1)->AddOccupant(player, true, true);
        m_Controller->player = player;
        m_Mover = static_cast<kvgame::PlayerMover*>(player->GetMover());
        m_Mover->allowedDirections = kvapi::NewObject<srt::List<int32_t>>();
        m_Mover->allowedDirections->ctor();
        m_Mover->allowedDirections->Add(3);
        m_Target = m_World.Tile(2, 1);
        m_TargetObject = m_Target->get_gameObject().object();
        // A raycast yields game objects. This entry lets the hit object be resolved to its tile,
        // and the hit list then reports that tile wherever the pointer is.
        g_Engine.componentOf[kvapi::ToBinding(m_TargetObject)] = m_Target;
        g_Hud.hits = {m_TargetObject};
        m_Input = game_test::NewGameObject<kvgame::InputController>();
        // Woken last, when the controller instance, the camera, the player and the hits are all in
        // place.
        m_Input->Awake();
        m_Input->Start();
    }
    void TearDown() override { kvgame::MainGameController::s_Instance = nullptr; }

    // One frame at `time`: the input's update, then the edges end.
    void Frame(float time)
    {
        // `time` is absolute, not a step: the length of a press is the difference between two
        // calls. Only the input controller is updated here, so camera moves seen after this call
        // were made at once and not by easing.
        g_Engine.time = time;
        m_Input->Update();
        game_test::ClearInputEdges();
    }
    // Sets both the held state and the edge. Frames clear the edge but leave the button held until
    // `Release`, and neither helper does anything until the next `Frame`.
    void Press(Vector2 at, int button = 0)
    {
        g_Hud.mouse = Vector3{at.x, at.y, 0.0f};
        g_Hud.buttons[button] = true;
        g_Hud.buttonsDown[button] = true;
    }
    void Release(int button = 0)
    {
        g_Hud.buttons[button] = false;
        g_Hud.buttonsUp[button] = true;
    }
    // The visible result of a tap: the player's mover has taken the target tile as its next one.
    bool Chosen() { return m_Mover->GetNextTile() == m_Target; }

    CameraRig m_Rig;
    kvgame::MainGameController* m_Controller = nullptr;
    game_test::TestWorld m_World;
    kvgame::PlayerMover* m_Mover = nullptr;
    kvgame::MapTile* m_Target = nullptr;
    KavelEngine::GameObject* m_TargetObject = nullptr;
    kvgame::InputController* m_Input = nullptr;
};

// A fifth of an inch; 10 pixels without a density.
TEST_F(InputControllerTest, TheDragThresholdIsAFifthOfAnInch)
{
    // 326 / 5 = 65.2, squared 4251.04; 160 / 5 = 32, squared 1024; a density of 0 falls back to 10
    // squared. The field holds the square, so it compares with squared pixel distances.
    const struct
    {
        float dpi, squared;
    } cases[] = {{326.0f, 4251.04f}, {0.0f, 100.0f}, {160.0f, 1024.0f}};
    for (const auto& c : cases)
    {
        g_Hud.dpi = c.dpi;
        // Waking again makes the controller read the new density.
        m_Input->Awake();
        EXPECT_NEAR(m_Input->dragThresholdSquared, c.squared, 1e-2f) << c.dpi;
    }
    EXPECT_EQ(m_Input->uiLayer, 5);
    EXPECT_EQ(m_Input->screenCentre.x, 640.0f);
    EXPECT_EQ(m_Input->screenCentre.y, 360.0f);
}

// Held for exactly 0.5 s it is still a tap; longer, the cursor selects while
// the press is held and the release does nothing more.
TEST_F(InputControllerTest, AShortPressTapsAndALongOneSelects)
{
    // (840, 460) is where cell (2, 1), the target, is drawn. The frames up to 29 / 60 s keep the
    // press held and must choose nothing; the release comes at exactly 0.5 s.
    Press(Vector2{840.0f, 460.0f});
    Frame(0.0f);
    for (int frame = 1; frame < 30; ++frame)
        Frame(static_cast<float>(frame) / 60.0f);
    EXPECT_FALSE(Chosen());
    Release();
    Frame(30.0f / 60.0f);
    EXPECT_TRUE(Chosen());
    EXPECT_FALSE(m_Input->gestureActive);
    EXPECT_EQ(g_Hud.raycastAt.front().x, 840.0f);

    // Clears the tap's choice, or the last check would see the old tile.
    m_Mover->SetNextTile(nullptr);
    Press(Vector2{840.0f, 460.0f});
    Frame(10.0f);
    // Up to 0.45 s the gesture stays open. At 0.55 s the limit has passed, the selection ends the
    // gesture, and the release at 11 s finds nothing left to tap.
    for (const float held : {0.15f, 0.35f, 0.45f})
        Frame(10.0f + held);
    EXPECT_TRUE(m_Input->gestureActive);
    Frame(10.55f);
    EXPECT_FALSE(m_Input->gestureActive);
    Release();
    Frame(11.0f);
    EXPECT_FALSE(Chosen());
}

TEST_F(InputControllerTest, APressOverTheUiOrTheRightButtonNeverTaps)
{
    auto* panel = game_test::NewAlive<KavelEngine::GameObject>();
    g_Hud.layers[kvapi::ToBinding(panel)] = 5;
    // The panel, on the UI layer, lies in front of the tile. The tile is hit too, so a press that
    // ignored the panel would choose it.
    g_Hud.hits = {panel, m_TargetObject};
    Press(Vector2{840.0f, 460.0f});
    Frame(0.0f);
    EXPECT_FALSE(m_Input->gestureActive);
    Release();
    Frame(0.1f);
    EXPECT_FALSE(Chosen());
    EXPECT_EQ(m_Rig.Position().x, 0.0f);

    // The right button selects the tile under the press and ends the gesture.
    g_Hud.hits = {m_TargetObject};
    Press(Vector2{840.0f, 460.0f}, 1);
    Frame(1.0f);
    EXPECT_FALSE(m_Input->gestureActive);
    Release(1);
    Frame(1.1f);
    EXPECT_FALSE(Chosen());
}

// The world point under the pointer follows it; a drag never taps.
TEST_F(InputControllerTest, ADragPansTheMapWithThePointer)
{
    Press(Vector2{640.0f, 360.0f});
    Frame(0.0f);
    g_Hud.mouse = Vector3{645.0f, 360.0f, 0.0f}; // 25 px squared: below the threshold
    Frame(0.02f);
    EXPECT_EQ(m_Rig.Position().x, 0.0f);
    // The pointer is 100 and 50 pixels from the press, so the camera moves 1 and 0.5 units the
    // other way. The first 5 pixels, held back by the threshold, are included: measured from 645
    // the result would be -0.95.
    g_Hud.mouse = Vector3{740.0f, 410.0f, 0.0f};
    Frame(0.04f);
    EXPECT_FLOAT_EQ(m_Rig.Position().x, -1.0f);
    EXPECT_FLOAT_EQ(m_Rig.Position().y, -0.5f);
    Release();
    Frame(0.06f);
    EXPECT_FALSE(Chosen());
}

// From 200 to 400 pixels apart the zoom halves; the midpoint pans.
TEST_F(InputControllerTest, APinchZoomsByTheRatioOfDistancesAndPansWithTheMidpoint)
{
    m_Rig.mapCamera->SetZoomImmediate(6.0f);
    // Both pairs have their midpoint at x = 640, so the first move only zooms: 6 x 200 / 400 = 3.
    g_Hud.touches = {{Vector2{540.0f, 360.0f}, 0}, {Vector2{740.0f, 360.0f}, 0}};
    Frame(0.0f);
    EXPECT_EQ(m_Input->startPinchDistance, 200.0f);
    g_Hud.touches = {{Vector2{440.0f, 360.0f}, 1}, {Vector2{840.0f, 360.0f}, 1}};
    Frame(0.02f);
    EXPECT_EQ(m_Rig.mapCamera->GetZoom(), 3.0f);
    EXPECT_EQ(m_Rig.Size(), 3.0f);
    EXPECT_EQ(m_Rig.Position().x, 0.0f);
    // Still 400 pixels apart, so the zoom stays at 3, while the midpoint goes 100 right and 40 up
    // and the camera 1 left and 0.4 down.
    g_Hud.touches = {{Vector2{540.0f, 400.0f}, 1}, {Vector2{940.0f, 400.0f}, 1}};
    Frame(0.04f);
    EXPECT_FLOAT_EQ(m_Rig.Position().x, -1.0f);
    EXPECT_FLOAT_EQ(m_Rig.Position().y, -0.4f);
}

// Two fingers on one pixel give no ratio: the zoom stays, the pan goes on.
TEST_F(InputControllerTest, ZeroPinchDistancesLeaveTheZoomAndKeepPanning)
{
    m_Rig.mapCamera->SetZoomImmediate(6.0f);
    g_Hud.touches = {{Vector2{640.0f, 360.0f}, 0}, {Vector2{640.0f, 360.0f}, 0}};
    Frame(0.0f);
    EXPECT_EQ(m_Input->startPinchDistance, 0.0f);
    // The ratio 0 / 400 would ask for a zoom of 0. The zoom is left at 6, but the midpoint's 100
    // pixels still pan the map.
    g_Hud.touches = {{Vector2{540.0f, 360.0f}, 1}, {Vector2{940.0f, 360.0f}, 1}};
    Frame(0.02f);
    EXPECT_EQ(m_Rig.mapCamera->GetZoom(), 6.0f);
    EXPECT_FLOAT_EQ(m_Rig.Position().x, -1.0f);
    // Started apart, then on one pixel.
    g_Hud.touches = {{Vector2{540.0f, 360.0f}, 0}, {Vector2{740.0f, 360.0f}, 0}};
    Frame(0.04f);
    // The opposite case: 200 / 0 has no finite value, so this distance must not reach the zoom
    // either.
    g_Hud.touches = {{Vector2{700.0f, 360.0f}, 1}, {Vector2{700.0f, 360.0f}, 1}};
    Frame(0.06f);
    EXPECT_EQ(m_Rig.mapCamera->GetZoom(), 6.0f);
    // The camera must still come to rest, which it could not do with a goal that is not a number.
    for (int i = 0; i < 200 && m_Rig.mapCamera->IsMoving(); ++i)
        m_Rig.Frame(0.05f);
    EXPECT_FALSE(m_Rig.mapCamera->IsMoving());
}

// A second finger restarts the gesture as a pinch at the new midpoint, so
// the map does not jump.
TEST_F(InputControllerTest, ASecondFingerDuringADragRestartsWithoutAJump)
{
    g_Hud.touches = {{Vector2{640.0f, 360.0f}, 0}};
    Frame(0.0f);
    g_Hud.touches = {{Vector2{740.0f, 360.0f}, 1}};
    Frame(0.02f);
    EXPECT_FLOAT_EQ(m_Rig.Position().x, -1.0f);
    // The first finger stays at 740, but with the second at 940 the midpoint is 840. Measured from
    // the old finger position, that would pan another 100 pixels and take the camera to -2.
    g_Hud.touches = {{Vector2{740.0f, 360.0f}, 2}, {Vector2{940.0f, 360.0f}, 0}};
    Frame(0.04f);
    EXPECT_FLOAT_EQ(m_Rig.Position().x, -1.0f);
    EXPECT_TRUE(m_Input->dragging);
    EXPECT_EQ(m_Input->startPinchDistance, 200.0f);
    EXPECT_EQ(m_Input->lastPosition.x, 840.0f);
}

// Scrolling up zooms in by 5 % a step, only strictly inside the screen.
TEST_F(InputControllerTest, TheWheelZoomsOnlyInsideTheScreen)
{
    // One step up gives 6 x 0.95 = 5.7. The points at x = 0 and x = 1280 lie on the edges, which
    // count as outside, and y = -3 is below the screen.
    const struct
    {
        float x, y, zoom;
    } cases[] = {{640.0f, 360.0f, 5.7f}, {0.0f, 360.0f, 6.0f}, {1280.0f, 360.0f, 6.0f}, {640.0f, -3.0f, 6.0f}};
    for (const auto& c : cases)
    {
        // Each case starts from 6 again, as a zoom step builds on the current value.
        m_Rig.mapCamera->SetZoom(6.0f);
        g_Hud.mouse = Vector3{c.x, c.y, 0.0f};
        g_Hud.wheel = Vector2{0.0f, 1.0f};
        Frame(0.0f);
        EXPECT_FLOAT_EQ(m_Rig.mapCamera->GetZoom(), c.zoom) << c.x << "," << c.y;
    }
}
} // namespace
