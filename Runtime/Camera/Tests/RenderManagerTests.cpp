/*
 * Checks which cameras the render manager draws, when and in what order, together with the hooks
 * and player loop slots that reach it. A test makes cameras with a depth and perhaps a target
 * texture, runs a walk such as RenderCameras, and compares the lines written to the shared render
 * log. Cameras with a target texture are kept on a separate list and drawn by their own walk.
 * Tests that install the player loop slots save the old table and put it back before they end.
 */
#include "Runtime/Camera/GraphicsSettings.h"
#include "Runtime/Camera/Tests/CameraRenderTestSupport.h"
#include "Runtime/Player/PlayerSubsystems.h"
#include "Runtime/Player/ScreenshotRenderer.h"

#include <gtest/gtest.h>

namespace
{
using Lines = std::vector<std::string>;

class RenderManagerTest : public CameraRenderTest
{
protected:
    RenderManager& manager() { return GetRenderManager(); }
    // Keeps the order of its arguments, so comparing with a camera list checks the order as well
    // as the members.
    std::vector<InstanceID> Ids(std::initializer_list<const Camera*> cameras)
    {
        std::vector<InstanceID> ids;
        for (const Camera* camera : cameras)
            ids.push_back(camera->GetInstanceID());
        return ids;
    }
    static std::vector<InstanceID> AsVector(const RenderManager::CameraList& list)
    {
        return std::vector<InstanceID>(list.begin(), list.end());
    }
};

TEST_F(RenderManagerTest, CamerasRenderByDepthWithEqualDepthsInOrderOfAdding)
{
    // The first camera made has depth 0 and renders second: -1 goes ahead of both, and the two at
    // 0 keep the order in which they were made.
    MakeCamera("first 0", 0);
    MakeCamera("minus 1", -1);
    MakeCamera("second 0", 0);
    manager().RenderCameras(0);
    EXPECT_EQ(LogOf("loop"), (Lines{"loop minus 1", "loop first 0", "loop second 0"}));

    // Each camera is culled and rendered once, then its intermediate
    // renderers are cleared.
    EXPECT_EQ(LogOf("OnPreCull").size(), 3u);
    EXPECT_EQ(LogOf("clear intermediates"), (Lines{"clear intermediates 0 minus 1", "clear intermediates 0 first 0",
                                                   "clear intermediates 0 second 0"}));
}

TEST_F(RenderManagerTest, OffscreenCamerasRenderOnlyInTheirOwnWalkWhateverTheDisplay)
{
    Camera& screen = MakeCamera("screen", 5);
    // Its depth is lower than the screen camera's, so it would come first in a shared walk; the
    // cases below show that the target, not the depth, decides which walk draws it.
    Camera& offscreen = MakeCamera("offscreen", 0, &MakeTexture());
    EXPECT_EQ(AsVector(manager().GetOnscreenCameras()), Ids({&screen}));
    EXPECT_EQ(AsVector(manager().GetOffscreenCameras()), Ids({&offscreen}));

    struct Case
    {
        std::function<void()> walk;
        Lines rendered;
    };
    const Case cases[] = {
        {[&] { manager().RenderOffscreenCameras(); }, {"loop offscreen"}},
        {[&] { manager().RenderCameras(0); }, {"loop screen"}},
        // Only display 0 is active here.
        {[&] { manager().RenderCameras(1); }, {}},
    };
    for (const Case& c : cases)
    {
        RenderLog().clear();
        c.walk();
        EXPECT_EQ(LogOf("loop"), c.rendered);
    }
}

TEST_F(RenderManagerTest, CameraChangesDuringAWalkWaitForItsEnd)
{
    Camera& a = MakeCamera("a", 0);
    Camera& b = MakeCamera("b", 1);
    Camera& c = MakeCamera("c", 2);
    Camera* added = nullptr;
    bool insideWalk = false;
    CameraMessageRecorder::s_Hook = [&](Camera& camera, const std::string& message)
    {
        // Acting on a's OnPreCull alone makes the changes happen once in this walk, while b and c
        // still wait for their turn.
        if (&camera != &a || message != "OnPreCull")
            return;
        insideWalk = manager().IsInsideRendering();
        added = &MakeCamera("added", -5);
        b.GetGameObjectPtr()->Deactivate(0);
        DestroyObjectImmediate(c.GetGameObjectPtr());
        // Queued: the lists are those of the start of the walk.
        EXPECT_EQ(manager().GetOnscreenCameras().size(), 3u);
    };
    manager().RenderCameras(0);
    // The hook is static and captures locals of this test by reference, so it has to be cleared
    // before they go out of scope.
    CameraMessageRecorder::s_Hook = nullptr;

    EXPECT_TRUE(insideWalk);
    // b stays on the list until the walk ends but is disabled; c is gone.
    EXPECT_EQ(LogOf("loop"), (Lines{"loop a"}));
    ASSERT_NE(added, nullptr);
    // The queued changes have been applied by now: b and c are off the list, and the new camera
    // stands ahead of a, since -5 sorts before 0.
    EXPECT_EQ(AsVector(manager().GetOnscreenCameras()), Ids({added, &a}));

    RenderLog().clear();
    manager().RenderCameras(0);
    EXPECT_EQ(LogOf("loop"), (Lines{"loop added", "loop a"}));
}

TEST_F(RenderManagerTest, RemovingTheCurrentCameraMakesTheFirstOnscreenOneCurrent)
{
    Camera& a = MakeCamera("a", 0);
    Camera& b = MakeCamera("b", 1);
    Camera& offscreen = MakeCamera("offscreen", 2, &MakeTexture());
    manager().RenderCameras(0);
    // The current camera stays at the last one rendered.
    EXPECT_EQ(manager().GetCurrentCamera(), &b);

    struct Case
    {
        Camera* removed;
        Camera* current;
    };
    // The cases run in this order on the same cameras and each takes one away. Camera a is first
    // on screen until the last case removes it; with no onscreen camera left, the current one
    // becomes null.
    const Case cases[] = {{&offscreen, &a}, {&b, &a}, {&a, nullptr}};
    for (const Case& c : cases)
    {
        manager().SetCurrentCamera(c.removed);
        c.removed->GetGameObjectPtr()->Deactivate(0);
        EXPECT_EQ(manager().GetCurrentCamera(), c.current) << NameOf(c.removed);
    }
}

TEST_F(RenderManagerTest, ATargetTextureMovesTheCameraOnlyThroughRegisteringAgain)
{
    Camera& camera = MakeCamera("camera");
    RenderTexture& texture = MakeTexture();
    // The manager alone keeps the list it was added to...
    manager().RemoveCamera(camera);
    manager().AddCamera(camera);
    EXPECT_EQ(AsVector(manager().GetOnscreenCameras()), Ids({&camera}));
    // ...and the camera removes and adds itself when its target changes.
    camera.SetTargetTexture(&texture);
    EXPECT_TRUE(manager().GetOnscreenCameras().empty());
    EXPECT_EQ(AsVector(manager().GetOffscreenCameras()), Ids({&camera}));
    camera.SetTargetTexture(nullptr);
    EXPECT_EQ(AsVector(manager().GetOnscreenCameras()), Ids({&camera}));
}

TEST_F(RenderManagerTest, MotionVectorsNeedAnEnabledCameraAskingForThem)
{
    struct Case
    {
        int32_t mode;
        bool offscreen;
        bool enabled;
        bool expected;
    };
    // Mode 1 is not enough and mode 5 is, so the bit with value 4 is what asks for motion vectors.
    // An offscreen camera counts too.
    const Case cases[] = {
        {0, false, true, false}, {1, false, true, false},  {5, false, true, true},
        {5, true, true, true},   {5, false, false, false},
    };
    for (const Case& c : cases)
    {
        Camera& camera = MakeCamera("camera", 0, c.offscreen ? &MakeTexture() : nullptr);
        camera.SetDepthTextureMode(c.mode);
        // Disabled but still listed, as while a walk runs.
        if (!c.enabled)
        {
            camera.SetEnabled(false);
            manager().AddCamera(camera);
        }
        EXPECT_EQ(manager().HasCameraWithMotionVectors(), c.expected) << c.mode << c.offscreen << c.enabled;
        // Takes the camera away from the manager as well, so the next case is decided by its own
        // camera alone.
        DestroyObjectImmediate(camera.GetGameObjectPtr());
    }
}

TEST_F(RenderManagerTest, RenderObjectCallsSurviveBehavioursAddedOrRemovedByThem)
{
    Camera* owners[4];
    const char* names[] = {"zero", "one", "two", "three"};
    for (int i = 0; i < 4; ++i)
        owners[i] = &MakeCamera(names[i]);
    BehaviourListNode nodes[4] = {BehaviourListNode(owners[0]), BehaviourListNode(owners[1]),
                                  BehaviourListNode(owners[2]), BehaviourListNode(owners[3])};
    for (int i = 0; i < 3; ++i)
        manager().AddRenderObjectBehaviour(nodes[i]);

    // Static because the hook lambda captures nothing and still has to reach the nodes.
    static BehaviourListNode* s_Nodes;
    s_Nodes = nodes;
    RenderModuleHooks hooks = LoggingHooks();
    hooks.callOnRenderObject = [](Behaviour& behaviour)
    {
        RenderLog().push_back("OnRenderObject " + NameOf(&behaviour));
        if (&behaviour == s_Nodes[0].owner)
        {
            // Leaves before its turn; the new one waits for the next walk.
            s_Nodes[1].RemoveFromList();
            GetRenderManager().AddRenderObjectBehaviour(s_Nodes[3]);
        }
    };
    SetRenderModuleHooks(&hooks);

    GetRenderManager().InvokeOnRenderObject();
    EXPECT_EQ(RenderLog(), (Lines{"OnRenderObject zero", "OnRenderObject two"}));
    RenderLog().clear();
    // With the first hook still in place, the second walk would register node three again. Three
    // now runs before two, although two was registered earlier.
    hooks.callOnRenderObject = LoggingHooks().callOnRenderObject;
    SetRenderModuleHooks(&hooks);
    GetRenderManager().InvokeOnRenderObject();
    EXPECT_EQ(RenderLog(), (Lines{"OnRenderObject zero", "OnRenderObject three", "OnRenderObject two"}));
    // The nodes are locals, so they must leave the manager's list before the test returns. Node
    // one has already left by then and goes through the same call.
    for (BehaviourListNode& node : nodes)
        node.RemoveFromList();
}

TEST_F(RenderManagerTest, TheGraphicsSettingsClassMakesTheManagerAndItsDeviceCleanup)
{
    Camera& screen = MakeCamera("screen");
    Camera& offscreen = MakeCamera("offscreen", 0, &MakeTexture());
    CallbackArray<>& cleanup = GetGfxDeviceCleanupCallbacks();
    // Callbacks besides the manager's may be registered, so the checks below compare with this
    // count and not with a fixed number.
    const uint32_t registered = cleanup.GetNumRegistered();

    static int s_SceneClears;
    s_SceneClears = 0;
    RenderModuleHooks hooks = LoggingHooks();
    hooks.clearSceneIntermediateRenderers = [] { ++s_SceneClears; };
    SetRenderModuleHooks(&hooks);
    cleanup.Invoke();
    EXPECT_EQ(s_SceneClears, 1);
    EXPECT_EQ(LogOf("clear intermediates"), (Lines{"clear intermediates 0 offscreen", "clear intermediates 0 screen"}));
    (void)screen;
    (void)offscreen;

    GraphicsSettings::CleanupClass();
    EXPECT_EQ(GetRenderManagerPtr(), nullptr);
    EXPECT_EQ(cleanup.GetNumRegistered(), registered - 1);
    // Makes the manager again and registers its callback, so the code that runs after this test
    // finds both in place.
    GraphicsSettings::InitializeClass();
    EXPECT_NE(GetRenderManagerPtr(), nullptr);
    EXPECT_EQ(cleanup.GetNumRegistered(), registered);
}
TEST_F(RenderManagerTest, ThePlayerLoopSlotsRenderTheFrame)
{
    Camera& screen = MakeCamera("screen");
    MakeCamera("offscreen", 0, &MakeTexture());
    PlayerSubsystems& subsystems = GetPlayerSubsystems();
    // A copy, since subsystems refers to the global table that the next call changes.
    const PlayerSubsystems saved = subsystems;
    InstallRenderManagerSlots();

    subsystems.updateRenderers();
    subsystems.renderOffscreenCameras();
    subsystems.renderCameras(0);
    EXPECT_EQ(LogOf("loop"), (Lines{"loop offscreen", "loop screen"}));

    // The previous view-projection is kept only while a camera asks for
    // motion vectors.
    Matrix4x4f identity;
    identity.SetIdentity();
    struct Case
    {
        int32_t mode;
        bool updated;
    };
    // Mode 1 has to come first: the matrix equals the identity only until an update writes to it,
    // which mode 5 then does. The comparison has a tolerance of 0.
    for (const Case& c : {Case{1, false}, Case{5, true}})
    {
        screen.SetDepthTextureMode(c.mode);
        subsystems.earlyCameraUpdate();
        EXPECT_EQ(!CompareApproximately(screen.GetPreviousViewProjectionMatrix(), identity, 0), c.updated) << c.mode;
    }
    // InstallRenderManagerSlots also sets the screenshot renderer, which is not part of the saved
    // table and is therefore cleared separately.
    SetScreenshotRenderer(nullptr);
    subsystems = saved;
}
TEST_F(RenderManagerTest, RenderTexturesReachTheCamerasThroughTheManager)
{
    Camera& screen = MakeCamera("screen");
    RenderTexture& texture = MakeTexture();
    Camera& offscreen = MakeCamera("offscreen", 0, &texture);

    int32_t width = -1, height = -1;
    manager().SetCurrentCamera(&screen);
    ASSERT_TRUE(GetCurrentCameraPixelSize(width, height));
    EXPECT_EQ(width, screen.GetPixelRectInt().width);
    EXPECT_EQ(height, screen.GetPixelRectInt().height);
    manager().SetCurrentCamera(nullptr);
    EXPECT_FALSE(GetCurrentCameraPixelSize(width, height));

    // A destroyed target sends its camera back to the screen.
    DestroySingleObject(&texture);
    EXPECT_TRUE(logs.Contains("Releasing render texture that is set as Camera.targetTexture!", kConsoleError));
    EXPECT_EQ(offscreen.GetTargetTexture(), nullptr);
    // The camera changes lists without a call from the test and comes behind the one that was made
    // before it.
    EXPECT_EQ(AsVector(manager().GetOnscreenCameras()), Ids({&screen, &offscreen}));
}
TEST_F(RenderManagerTest, TheScreenshotRendererWorksOnTheOnscreenCamerasAndTheTextures)
{
    // Made in reverse order of depth, so the list can only match if it is sorted: depth 0 before
    // depth 1.
    Camera& second = MakeCamera("second", 1);
    Camera& first = MakeCamera("first", 0);
    RenderTexture& texture = MakeTexture();
    MakeCamera("offscreen", 0, &texture);
    const PlayerSubsystems saved = GetPlayerSubsystems();
    InstallRenderManagerSlots();
    ScreenshotRenderer& screenshots = *GetScreenshotRenderer();

    std::vector<int32_t> cameras;
    screenshots.GetCameraList(cameras);
    EXPECT_EQ(cameras, Ids({&first, &second}));
    Matrix4x4f tile;
    tile.SetScale(Vector3f(2, 2, 1));
    screenshots.SetProjectionMatrix(first.GetInstanceID(), tile);
    // An explicitly set matrix replaces the implicit projection until the reset below brings it
    // back.
    EXPECT_FALSE(first.IsImplicitProjectionMatrix());
    screenshots.ResetProjectionMatrix(first.GetInstanceID());
    EXPECT_TRUE(first.IsImplicitProjectionMatrix());

    std::vector<int32_t> textures;
    screenshots.GetTextureList(textures);
    EXPECT_EQ(textures, (std::vector<int32_t>{texture.GetInstanceID()}));
    screenshots.SetMipMapBias(texture.GetInstanceID(), -1.5f);
    EXPECT_EQ(screenshots.GetMipMapBias(texture.GetInstanceID()), -1.5f);

    // The offscreen camera is left out here just as it is from the camera list above.
    screenshots.RenderCameras();
    EXPECT_EQ(LogOf("loop"), (Lines{"loop first", "loop second"}));
    SetScreenshotRenderer(nullptr);
    GetPlayerSubsystems() = saved;
}
} // namespace
