/*
 * Runs whole camera renders against a recording device and checks what they leave in the log, in
 * the device's calls and in the shared pass context. The fixture adds camera set-up hooks to its
 * base's logging hooks, so one list of strings shows the order of messages, hooks and draws. A
 * test makes cameras, starts a render through the render manager, StandaloneRender or
 * StereoRender, and compares that list. The log, hooks and callbacks are process-wide, so a test
 * that renders more than once clears the log in between, and the fixture takes the hooks out
 * again.
 */
#include "Runtime/Camera/CameraRenderSetup.h"
#include "Runtime/Camera/ScreenSpace.h"
#include "Runtime/Camera/Tests/CameraRenderTestSupport.h"
#include "Runtime/Core/Geometry/Plane.h"
#include "Runtime/Shaders/Shader.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace
{
using Lines = std::vector<std::string>;

class CameraRenderSequenceTest : public CameraRenderTest
{
protected:
    void SetUp() override
    {
        // Shader joins the classes before the base set-up, the order the base itself keeps for its
        // own classes. The replacement test produces a Shader by class ID and needs it registered.
        RegisterClassCallbacks(Shader::kClassID, &Shader::RegisterClass, nullptr, nullptr, nullptr);
        CameraRenderTest::SetUp();
        CameraRenderSetupHooks setup;
        setup.prepareImageFilters = [](Camera& camera, bool, bool, int32_t) { Log("set-up", camera); };
        // The event number goes into the log in decimal, so event 12 of camera "cam" reads "event
        // 12 cam".
        setup.runCameraEvent = [](Camera& camera, int32_t event, RenderNodeQueue&)
        { Log("event " + std::to_string(event), camera); };
        SetCameraRenderSetupHooks(&setup);
    }
    void TearDown() override
    {
        // Taken out before the base destroys the objects: both hooks log the name of the camera's
        // owner, which may be gone by then.
        SetCameraRenderSetupHooks(nullptr);
        CameraRenderTest::TearDown();
    }

    // Matches a whole line, unlike LogOf, which matches a prefix: "loop" alone does not find "loop
    // cam".
    static bool Has(const std::string& line) { return std::count(RenderLog().begin(), RenderLog().end(), line) != 0; }
};

TEST_F(CameraRenderSequenceTest, OneRenderRunsItsStepsInOrderFrameAfterFrame)
{
    Camera& camera = MakeCamera("cam");
    // The listener is itself a camera, drawing into a texture. The expected list names it only
    // under OnRenderObject, so this also checks that RenderCameras(0) leaves it undrawn.
    BehaviourListNode renderObject(&MakeCamera("listener", 5, &MakeTexture()));
    GetRenderManager().AddRenderObjectBehaviour(renderObject);

    // Compared as a whole, so an extra, missing or swapped step fails. The loop hook logs only the
    // opaque pass and the filter hook only the final one, hence one line for each.
    const Lines expected = {
        "OnPreCull cam",
        "FireOnPreCull cam",
        "beforeCameraRender cam",
        "OnPreRender cam",
        "FireOnPreRender cam",
        "depth textures cam",
        "set-up cam",
        "loop cam",
        "event 12 cam",
        "event 13 cam",
        "OnPostRender cam",
        "FireOnPostRender cam",
        "gi cam",
        "halos cam",
        "flares cam",
        "OnRenderObject listener",
        "event 18 cam",
        "final filters cam",
        "event 19 cam",
        "gui cam",
        "event 20 cam",
        "cleanup cam",
        "clear intermediates 0 cam",
    };
    // The second frame must give the same list, which catches state that the first one leaves
    // behind.
    for (int frame = 0; frame < 2; ++frame)
    {
        RenderLog().clear();
        GetRenderManager().RenderCameras(0);
        EXPECT_EQ(RenderLog(), expected) << "frame " << frame;
        EXPECT_FALSE(camera.IsRendering());
        EXPECT_FALSE(camera.IsCulling());
    }
    // The node is a local that points at the listener, so it leaves the manager's list while both
    // still exist.
    renderObject.RemoveFromList();

    // A camera that goes releases what a render would have left.
    RenderLog().clear();
    DestroyObjectImmediate(camera.GetGameObjectPtr());
    // The line carries the name "cam", so the release has to happen while the camera can still
    // reach its owner.
    EXPECT_EQ(LogOf("cleanup"), (Lines{"cleanup cam"}));
}

// CullAgain is registered by its address and captures nothing, so the camera reaches it through
// this global.
Camera* g_CullingCamera = nullptr;
void CullAgain(CullResults&, SceneCullingVisibleSets&)
{
    // Separate results keep the nested call away from the outer cull's output. CullAgain has no
    // guard of its own: if the camera let the nested cull through to its output event, the two
    // would call each other without end.
    CullResults inner;
    g_CullingCamera->Cull(inner);
    EXPECT_FALSE(inner.isCulled);
}

TEST_F(CameraRenderSequenceTest, NestedCullsAndRendersOfTheSameCameraAreRefused)
{
    Camera& camera = MakeCamera("cam");
    // A listener of the culling output culls the same camera again.
    g_CullingCamera = &camera;
    GlobalCallbacks::Get().cullingOutputReady.Register(&CullAgain);
    bool nested = false;
    // Waits for OnPreRender, when the outer render is under way. The flag stops the hook from
    // starting a third render should the inner one send messages too.
    CameraMessageRecorder::s_Hook = [&](Camera& target, const std::string& message)
    {
        if (nested || message != "OnPreRender")
            return;
        nested = true;
        target.StandaloneRender(0, nullptr, "");
        nested = false;
    };
    GetRenderManager().RenderCameras(0);
    // The hook holds a reference to the local flag, so it must be gone before this test returns.
    // The culling callback is dropped as well, or later tests' culls would run CullAgain.
    CameraMessageRecorder::s_Hook = nullptr;
    GlobalCallbacks::Get().cullingOutputReady.Unregister(&CullAgain);

    // The two refusals differ in severity: a nested cull is an error, a nested render a warning.
    EXPECT_TRUE(logs.Contains("Recursive culling with the same camera is not possible.", kConsoleError));
    EXPECT_TRUE(logs.Contains("Attempting to render from a camera that is currently rendering. Create a copy of the "
                              "camera (Camera.CopyFrom) if you wish to do this.",
                              kConsoleWarning));
    // The outer cull and render went on; the inner render drew nothing.
    EXPECT_EQ(LogOf("loop"), (Lines{"loop cam"}));
    EXPECT_EQ(LogOf("OnPostRender"), (Lines{"OnPostRender cam"}));
    // A refused inner call must not upset the outer call's flags; both are down once the outer
    // render ends.
    EXPECT_FALSE(camera.IsRendering());
    EXPECT_FALSE(camera.IsCulling());
}

TEST_F(CameraRenderSequenceTest, ACameraDisabledByItsPreCullIsNotRenderedButAnExplicitRenderDrawsIt)
{
    Camera& camera = MakeCamera("cam");
    CameraMessageRecorder::s_Hook = [](Camera& target, const std::string& message)
    {
        if (message == "OnPreCull")
            target.SetEnabled(false);
    };
    GetRenderManager().RenderCameras(0);
    CameraMessageRecorder::s_Hook = nullptr;
    // Disabling takes effect after the pre-cull pair: FireOnPreCull still follows the message, but
    // nothing from beforeCameraRender on is logged.
    EXPECT_EQ(RenderLog(), (Lines{"OnPreCull cam", "FireOnPreCull cam"}));

    RenderLog().clear();
    // The camera is still disabled here, and with the hook gone nothing changes that during the
    // render.
    camera.StandaloneRender(0, nullptr, "");
    // Explicit: the steps that need an enabled camera run all the same.
    for (const char* line : {"loop cam", "gi cam", "halos cam", "final filters cam", "gui cam", "event 20 cam"})
        EXPECT_TRUE(Has(line)) << line;
}

TEST_F(CameraRenderSequenceTest, AReplacementRenderSendsNoRenderMessagesAndDrawsNoExtras)
{
    Camera& camera = MakeCamera("cam");
    // An empty shader object is enough, because the logging loop draws nothing with it.
    auto* shader = static_cast<Shader*>(Object::Produce(Shader::kClassID));
    struct Case
    {
        Shader* replacement;
        bool extras;
    };
    // The first case is the control: it passes the same tag without a shader and must behave as an
    // ordinary render. So the shader, not the tag, turns the extras off.
    for (const Case& c : {Case{nullptr, true}, Case{shader, false}})
    {
        RenderLog().clear();
        camera.StandaloneRender(0, c.replacement, "RenderType");
        EXPECT_TRUE(Has("OnPreCull cam"));
        EXPECT_TRUE(Has("loop cam"));
        EXPECT_TRUE(Has("final filters cam"));
        // One expectation serves both cases: each line must be present without a replacement and
        // absent with one.
        for (const char* line : {"OnPreRender cam", "FireOnPreRender cam", "OnPostRender cam", "FireOnPostRender cam",
                                 "halos cam", "flares cam", "gui cam"})
            EXPECT_EQ(Has(line), c.extras) << line;
    }
}

TEST_F(CameraRenderSequenceTest, LayerDistancesAndCullingPlanes)
{
    Camera& camera = MakeCamera("cam");
    TransformOf(camera.GetGameObjectPtr()).SetPosition(Vector3f(0, 0, 10));
    const float far = camera.GetFar();
    // The camera looks down +z from z = 10, so planes measure from 10.
    const float base = 10.0f;

    // Zero means no distance set for that layer; only layer 3 gets one.
    float distances[32] = {};
    distances[3] = 50.0f;
    struct Case
    {
        bool spherical;
        int32_t layer;
        float expected;
        int32_t mode;
    };
    // Planar distances count from the base: layer 3 gives 10 + 50 = 60, and layer 0, with nothing
    // set, falls back to 10 + far. Spherical distances are passed on as set, so layer 3 stays 50
    // and layer 0 stays 0.
    const Case cases[] = {
        {false, 0, base + far, kLayerCullPlanar},
        {false, 3, base + 50.0f, kLayerCullPlanar},
        {true, 0, 0.0f, kLayerCullSpherical},
        {true, 3, 50.0f, kLayerCullSpherical},
    };
    camera.SetLayerCullDistances(distances);
    for (const Case& c : cases)
    {
        camera.SetLayerCullSpherical(c.spherical);
        SceneCullingParameters parameters;
        camera.CalculateCullingParameters(parameters);
        EXPECT_FLOAT_EQ(parameters.layerCullDistances[c.layer], c.expected) << c.spherical << c.layer;
        EXPECT_EQ(parameters.layerCull, c.mode);
    }

    // Near and far planes: rebuilt from the transform, or kept as the
    // culling matrix gives them when the view is explicit.
    Plane planes[6];
    float baseDistance = 0;
    camera.CalculateCullingPlanes(camera.GetCullingMatrix(), far, planes, baseDistance);
    EXPECT_FLOAT_EQ(baseDistance, base);
    // Index 4 is the near plane and 5 the far one. A point on a plane has distance 0; the far
    // check allows more error because its coordinates are larger.
    EXPECT_NEAR(planes[4].GetDistanceToPoint(Vector3f(0, 0, 10 + camera.GetNear())), 0, 1e-4f);
    EXPECT_NEAR(planes[5].GetDistanceToPoint(Vector3f(0, 0, 10 + far)), 0, 1e-3f);

    Matrix4x4f view = camera.GetWorldToCameraMatrix();
    // Shifts the view by one unit along its z while the transform stays at 10, so planes rebuilt
    // from the transform would no longer match the culling matrix.
    view.Get(2, 3) += 1.0f;
    camera.SetWorldToCameraMatrix(view);
    FrustumPlane extracted[6];
    ExtractProjectionPlanes(camera.GetCullingMatrix(), extracted);
    camera.CalculateCullingPlanes(camera.GetCullingMatrix(), far, planes, baseDistance);
    for (int i : {4, 5})
    {
        EXPECT_FLOAT_EQ(planes[i].normal.z, extracted[i].z);
        EXPECT_FLOAT_EQ(planes[i].distance, extracted[i].w);
    }
    // The far plane's offset less the far distance gives the base, which now follows the shifted
    // view instead of the transform's 10.
    EXPECT_FLOAT_EQ(baseDistance, extracted[5].w - far);
}

TEST_F(CameraRenderSequenceTest, ALostDeviceEndsTheFrameAStandaloneRenderBegan)
{
    Camera& camera = MakeCamera("cam");
    device.validState = false;
    // Drops the calls made during set-up, so the exact comparison below sees this render alone.
    device.calls.clear();
    camera.StandaloneRender(0, nullptr, "");
    EXPECT_TRUE(LogOf("loop").empty());
    // The frame begun and ended again; the saved state is not put back.
    EXPECT_EQ(device.calls, (Lines{"BeginFrame", "EndFrame"}));
    EXPECT_FALSE(device.IsInsideFrame());
}

TEST_F(CameraRenderSequenceTest, AStandaloneRenderPutsTheRenderStateBack)
{
    Camera& camera = MakeCamera("cam");
    // Made current before each render, so that putting the current camera back can be told from
    // leaving the rendered one in place.
    Camera& other = MakeCamera("other", 1);
    ShaderPassContext& context = *GetSharedPassContext();
    FastPropertyName depthName, normalsName;
    depthName.Init("_CameraDepthTexture");
    normalsName.Init("_CameraDepthNormalsTexture");

    // A copy, so the static functions that other tests share keep their own forward loop.
    RenderLoopFunctions loop = LoggingLoop();
    loop.runForwardShaderRenderLoop =
        [](RenderLoopContext&, dynamic_array<RenderObject>&, CullResults&, bool opaque, bool, bool)
    {
        if (!opaque)
            return;
        ShaderPassContext& passContext = *GetSharedPassContext();
        FastPropertyName depth, normals;
        depth.Init("_CameraDepthTexture");
        normals.Init("_CameraDepthNormalsTexture");
        // Stands in for a render that binds its own depth textures: 77 and 78 are easy to tell
        // from the 5 set beforehand.
        passContext.m_Properties.SetTextureByID(depth, TextureID(77), 2);
        passContext.m_Properties.SetTextureByID(normals, TextureID(78), 2);
        RenderLog().push_back("loop");
    };
    SetRenderLoopFunctions(&loop);

    // Flags 0 must put the old state back; 0x10 must leave the render's state in place.
    for (int32_t flags : {0, 0x10})
    {
        context.m_Properties.SetTextureByID(depthName, TextureID(5), 2);
        GetRenderManager().SetCurrentCamera(&other);
        device.viewport = RectInt{1, 2, 30, 40};
        device.srgbWrite = true;
        device.calls.clear();
        camera.StandaloneRender(flags, nullptr, "");
        // Proves that the loop above ran; otherwise the texture checks below would say nothing.
        ASSERT_EQ(LogOf("loop"), (Lines{"loop"}));
        RenderLog().clear();

        const bool restored = flags == 0;
        int32_t count = 0;
        const auto* depth = static_cast<const TexturePropertyValue*>(
            context.m_Properties.FindValue(kShaderPropertyTexture, depthName, count));
        const auto* normals = static_cast<const TexturePropertyValue*>(
            context.m_Properties.FindValue(kShaderPropertyTexture, normalsName, count));
        ASSERT_NE(depth, nullptr);
        ASSERT_NE(normals, nullptr);
        // With flags 0 the depth texture returns to 5; with 0x10 it stays at 77.
        EXPECT_EQ(depth->texID, TextureID(restored ? 5 : 77)) << flags;
        // Absent before the render: left without a texture.
        EXPECT_EQ(normals->texID, TextureID(restored ? 0 : 78)) << flags;
        EXPECT_EQ(GetRenderManager().GetCurrentCamera(), restored ? &other : &camera) << flags;

        const RectInt viewport{1, 2, 30, 40};
        // The restoring calls in order. The matrices are hashed from what the device holds now, 64
        // bytes being sixteen floats.
        const Lines tail = {"SetSRGBWrite 1", "SetViewport " + RecordingGfxDevice::Hash(&viewport, sizeof viewport),
                            "SetProjectionMatrix " + RecordingGfxDevice::Hash(&device.GetProjectionMatrix(), 64),
                            "SetViewMatrix " + RecordingGfxDevice::Hash(&device.GetViewMatrix(), 64),
                            "SetWorldMatrix " + RecordingGfxDevice::Hash(&device.GetWorldMatrix(), 64)};
        // Looks for the five calls as one unbroken run anywhere in the list, so other calls may
        // come before or after it.
        const bool found =
            std::search(device.calls.begin(), device.calls.end(), tail.begin(), tail.end()) != device.calls.end();
        EXPECT_EQ(found, restored) << flags;
    }
}
// Logs the stereo calls and gives each eye its own view, shifted 0.03 to either side in x. The
// shift also sets both apart from the camera's own view, so an eye matrix left behind shows up.
class FakeStereoDevice : public StereoRenderDevice
{
public:
    void BeginStereoRendering(bool combinedCulling) override
    {
        RenderLog().push_back(combinedCulling ? "stereo combined" : "stereo separate");
    }
    void GetCombinedMatrices(Matrix4x4f& view, Matrix4x4f& projection) override { GetEyeMatrices(0, view, projection); }
    void GetEyeMatrices(int32_t eye, Matrix4x4f& view, Matrix4x4f& projection) override
    {
        view.SetIdentity();
        view.Get(0, 3) = eye == 0 ? 0.03f : -0.03f;
        projection.SetIdentity();
    }
    void BeginEye(int32_t eye) override { RenderLog().push_back("eye " + std::to_string(eye)); }
    void EndEye(int32_t) override {}
    void EndStereoRendering() override { RenderLog().push_back("stereo end"); }
};

TEST_F(CameraRenderSequenceTest, StereoRendersTheEyesTheTargetAndMirrorModeChoose)
{
    Camera& camera = MakeCamera("cam");
    FakeStereoDevice stereo;
    RenderModuleHooks hooks = LoggingHooks();
    hooks.stereoDevice = &stereo;
    SetRenderModuleHooks(&hooks);
    const Matrix4x4f view = camera.GetWorldToCameraMatrix();

    struct Case
    {
        int32_t targetEye;
        bool mirror;
        Lines expected;
    };
    // Target eye 1 draws eye 0, 2 draws eye 1 and 3 draws both. Mirror mode with 3 still culls for
    // both eyes but draws eye 0 alone.
    const Case cases[] = {
        // Both eyes of a stereo camera share one cull.
        {3, false, {"stereo combined", "eye 0", "loop cam", "eye 1", "loop cam", "stereo end"}},
        {2, false, {"stereo separate", "eye 1", "loop cam", "stereo end"}},
        {1, false, {"stereo separate", "eye 0", "loop cam", "stereo end"}},
        {3, true, {"stereo combined", "eye 0", "loop cam", "stereo end"}},
    };
    for (const Case& c : cases)
    {
        camera.SetTargetEye(c.targetEye);
        camera.SetStereoMirrorMode(c.mirror);
        RenderLog().clear();
        camera.StereoRender(kCameraSetupActivateTarget);
        // Keeps only the stereo, eye and loop lines; the other steps of a render are not compared
        // here.
        Lines seen;
        for (const std::string& line : RenderLog())
            if (line.rfind("stereo", 0) == 0 || line.rfind("eye", 0) == 0 || line.rfind("loop", 0) == 0)
                seen.push_back(line);
        EXPECT_EQ(seen, c.expected) << c.targetEye << c.mirror;
        // The camera's own matrices are back afterwards.
        EXPECT_TRUE(CompareApproximately(camera.GetWorldToCameraMatrix(), view, 0));
    }

    // Without a stereo device nothing renders.
    hooks.stereoDevice = nullptr;
    SetRenderModuleHooks(&hooks);
    RenderLog().clear();
    camera.StereoRender(kCameraSetupActivateTarget);
    // The whole log is empty, so not even the pre-cull message went out.
    EXPECT_TRUE(RenderLog().empty());
}
} // namespace
