/*
 * Drives PlayerLoop with a hand-moved clock and recording fakes, then checks which steps ran, how
 * often and in what order. The fixture builds the managers the loop needs, puts them in the
 * manager context, fills the hook and subsystem tables and clears the event list last. A test then
 * changes one condition, such as the time scale, the device state or a single hook, runs one or
 * more passes and reads the shared event list. Hooks, slots, device and clock are global state, so
 * TearDown puts back what the fixture replaced.
 */
#include "Runtime/Assets/BuildSettings.h"
#include "Runtime/Assets/PreloadManager.h"
#include "Runtime/Core/Misc/CommandLine.h"
#include "Runtime/Core/Tests/LogCapture.h"
#include "Runtime/Files/Tests/NullGfxDevice.h"
#include "Runtime/Objects/DelayedCallManager.h"
#include "Runtime/Objects/ManagerContext.h"
#include "Runtime/Objects/Tests/ObjectTestSupport.h"
#include "Runtime/Objects/TimeManager.h"
#include "Runtime/Player/PlayerLoop.h"
#include "Runtime/Player/Screenshot.h"
#include "Runtime/Player/ScreenshotRenderer.h"
#include "Runtime/Player/Tests/PlayerLoopTestSupport.h"

#include <string>
#include <vector>

namespace
{
// Time in seconds as the TimeManager sees it. It moves only when a test adds to it, so the number
// of fixed steps in a pass doesn't depend on the speed of the machine.
double g_PlayerLoopTestNow = 100.0;
bool g_PlayerLoopResetRequested = false;
bool g_PlayerLoopReenter = false;

double PlayerLoopTestClock()
{
    return g_PlayerLoopTestNow;
}

// The user data is a small integer carried in the pointer and is never dereferenced: a call queued
// with mode 4 is recorded as "dc4".
int32_t RecordDelayedCall(Object*, void* userData)
{
    RecordPlayerEvent("dc" + std::to_string(reinterpret_cast<intptr_t>(userData)));
    return 0;
}

// Starts from an empty table so that no slot set by an earlier test survives. Two slots return
// values instead of recording: the reset request mirrors a global flag that a hook can raise in
// the middle of a pass, and the display count is 2 so that a test can show the second display
// being left out.
void InstallRecordingSubsystems()
{
    PlayerSubsystems& s = GetPlayerSubsystems();
    s = PlayerSubsystems{};
    s.earlyCameraUpdate = [] { RecordPlayerEvent("earlyCamera"); };
    s.updateMouseInsideScreen = [] { RecordPlayerEvent("mouseInside"); };
    s.releaseUnusedTemporaries = [](int32_t frames) { RecordPlayerEvent("temporaries:" + std::to_string(frames)); };
    s.processInput = [] { RecordPlayerEvent("input"); };
    s.deliverPlatformEvents = [] { RecordPlayerEvent("platformEvents"); };
    s.audioFixedUpdate = [] { RecordPlayerEvent("audioFixed"); };
    s.sendMouseEvents = [] { RecordPlayerEvent("mouseEvents"); };
    s.audioUpdate = [] { RecordPlayerEvent("audio"); };
    s.updateRenderers = [] { RecordPlayerEvent("renderers"); };
    s.updateSkinnedMeshes = [] { RecordPlayerEvent("skinning"); };
    s.drainPendingMessages = [] { RecordPlayerEvent("messages"); };
    s.runPendingFinalizers = [] { RecordPlayerEvent("finalizers"); };
    s.audioPreRender = [] { RecordPlayerEvent("audioPreRender"); };
    s.renderOffscreenCameras = [] { RecordPlayerEvent("offscreen"); };
    s.renderCameras = [](int32_t display) { RecordPlayerEvent("cameras:" + std::to_string(display)); };
    s.finishRendererSceneFrame = [] { RecordPlayerEvent("sceneFrameEnd"); };
    s.inputEndFrame = [] { RecordPlayerEvent("inputEndFrame"); };
    s.isInputResetRequested = [] { return g_PlayerLoopResetRequested; };
    s.resetInput = [] { RecordPlayerEvent("resetInput"); };
    s.getDisplayCount = [] { return 2; };
}

// Owns the recording device and the two managers for one test. The device is a member, so it lives
// as long as the global pointer to it that SetUp installs and TearDown removes.
class PlayerLoopTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        RegisterClassCallbacks(GameManager::kClassID, &GameManager::RegisterClass, nullptr, nullptr, nullptr);
        RegisterClassCallbacks(GlobalGameManager::kClassID, &GlobalGameManager::RegisterClass, nullptr, nullptr,
                               nullptr);
        RegisterClassCallbacks(TimeManager::kClassID, &TimeManager::RegisterClass, nullptr, nullptr, nullptr);
        RegisterClassCallbacks(DelayedCallManager::kClassID, &DelayedCallManager::RegisterClass, nullptr, nullptr,
                               nullptr);
        RegisterClassCallbacks(BuildSettings::kClassID, &BuildSettings::RegisterClass, nullptr, nullptr, nullptr);
        Object::RegisterAllClasses();

        g_PlayerLoopTestNow = 100.0;
        g_PlayerLoopResetRequested = false;
        g_PlayerLoopReenter = false;
        // The test clock goes in before the TimeManager is made and reset, so that no real time
        // enters its starting values.
        TimeManager::SetRealtimeFunction(&PlayerLoopTestClock);
        m_Time = static_cast<TimeManager*>(Object::Produce(TimeManager::kClassID, 0, kMemBaseObject,
                                                           kCreateObjectDefault));
        m_Time->ResetToDefaults();
        m_Time->ResetTime(true);
        m_Calls = static_cast<DelayedCallManager*>(
            Object::Produce(DelayedCallManager::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
        SetManagerInContext(ManagerContext::kTimeManager, m_Time);
        SetManagerInContext(ManagerContext::kDelayedCallManager, m_Calls);

        InstallRecordingPlayerHooks();
        InstallRecordingSubsystems();
        SetPlayerGfxDevice(&device);
        ResetPlayerLoopState();
        // Must stay last: it drops whatever the set-up itself recorded, and each test then starts
        // from an empty list.
        PlayerEvents().clear();
    }
    void TearDown() override
    {
        // The loop's global pointer has to go before the fixture, and the device inside it, is
        // destroyed.
        SetPlayerGfxDevice(nullptr);
        GetPlayerSubsystems() = PlayerSubsystems{};
        ClearPlayerHooks();
        // Replaces the arguments with a bare program name, so that the "-batchmode" of one test
        // doesn't reach the next.
        const char* const arguments[] = {"kavel"};
        SetupCommandLine(1, arguments);
        DestroyLiveObjects();
        DestroyPreloadManager();
        TimeManager::SetRealtimeFunction(nullptr);
        Object::CleanupAllClasses();
    }

    // A call of every pass of the given mode, for the whole test.
    void QueueRepeatingCall(int32_t mode)
    {
        // The mode is passed twice: once as user data, so the record shows which call ran, and
        // once as the mode that decides where in the pass it runs.
        m_Calls->CallDelayed(&RecordDelayedCall, m_Time->GetInstanceID(), reinterpret_cast<void*>(intptr_t{mode}),
                             nullptr, mode, 0.0f, -1.0f);
    }

    // One pass after the clock moved by `seconds`.
    void Pass(double seconds, bool render = true)
    {
        // The clock moves before the loop starts, so the advance belongs to this pass and not to
        // the next one.
        g_PlayerLoopTestNow += seconds;
        PlayerLoop(render);
    }

    RuntimeForTest m_Runtime;
    RecordingPlayerDevice device;
    TimeManager* m_Time = nullptr;
    DelayedCallManager* m_Calls = nullptr;
};

// Compares the complete list, so an added, dropped or moved step fails here first. Some names are
// missing because their condition doesn't hold: "h7" needs a time scale near zero, "mouseEvents"
// needs build settings that ask for it and "resetInput" needs a request.
TEST_F(PlayerLoopTest, OnePassRunsItsStepsInOrder)
{
    // A second pass queues nothing new: delayed calls never run in the pass
    // that scheduled them, so they are queued before a first pass.
    const int32_t modes[] = {4, 1, 2, 32};
    // The order of queueing doesn't decide the order of running. Each mode has its own place in
    // the pass, and mode 2 has two: "dc2" is expected after h22 and again after h32.
    for (int32_t mode : modes)
        QueueRepeatingCall(mode);
    Pass(0.0); // the first pass after a reset makes one fixed step
    const std::vector<std::string> expected = {
        "earlyCamera", "h1", "h0", "h2", "h3", "h4", "h5", "mouseInside", "temporaries:15", "h48", "h6", "input",
        "h31", "dc4", "platformEvents", "h8", "h9", "h10", "audioFixed", "h11", "h12", "h13", "h14", "h15", "h16",
        "dc1", "h17", "h18", "h19", "h20", "h21", "h22", "dc2", "h23", "h24", "h25", "h26", "h27", "fences", "h28",
        "h45", "h32", "dc2", "h30", "h39", "h40", "audio", "h33", "h34", "h35", "renderers", "h36", "skinning",
        "messages", "audioPreRender", "h37", "h38", "h41", "h42", "offscreen", "beginFrame", "display:0",
        "cameras:0", "h43:0", "h44:0", "finishRendering", "dc32", "h46", "endFrame", "present", "sceneFrameEnd",
        "h47", "inputEndFrame", "finalizers"};
    EXPECT_EQ(PlayerEvents(), expected);
    EXPECT_FALSE(IsInsidePlayerLoop());
    EXPECT_EQ(GetPlayerFrameCounter(), 1u);
    // Never called by the loop.
    EXPECT_EQ(CountPlayerEvent("h29"), 0);
}

TEST_F(PlayerLoopTest, FixedStepHooksFollowTheDueSteps)
{
    struct Case
    {
        double seconds; // clock advance before the measured pass
        int steps;
    };
    // Fixed step 0.02 s. The first pass after a reset makes one step and the
    // second advances by one default step; then 0.01 s makes none and a
    // further 0.035 s two.
    const Case cases[] = {{0.0, 1}, {0.0, 1}, {0.01, 0}, {0.035, 2}};
    for (const Case& c : cases)
    {
        PlayerEvents().clear();
        Pass(c.seconds);
        SCOPED_TRACE(c.steps);
        EXPECT_EQ(CountPlayerEvent("h9"), c.steps);
        // Hook 10 runs once for a pass that has any fixed step, not once for each step: with two
        // steps due, h9 is counted twice and h10 once.
        EXPECT_EQ(CountPlayerEvent("h10"), c.steps > 0 ? 1 : 0);
        for (int slot = 11; slot <= 16; ++slot)
            EXPECT_EQ(CountPlayerEvent("h" + std::to_string(slot)), c.steps) << slot;
        EXPECT_EQ(CountPlayerEvent("audioFixed"), c.steps);
        // Hooks 17 and 18 lie outside the fixed-step part, so they run once even in the pass that
        // makes no step.
        EXPECT_EQ(CountPlayerEvent("h17"), 1);
        EXPECT_EQ(CountPlayerEvent("h18"), 1);
    }
}

// The limit lies between the two small scales: 1e-6 still counts as stopped and 1e-5 doesn't.
// Three passes for each scale tell a call in every pass from a single call when the scale changes.
TEST_F(PlayerLoopTest, TimeScaleNearZeroCallsHookSevenEveryPass)
{
    struct Case
    {
        float scale;
        int calls;
    };
    const Case cases[] = {{0.0f, 3}, {1e-6f, 3}, {1e-5f, 0}, {1.0f, 0}};
    for (const Case& c : cases)
    {
        m_Time->SetTimeScale(c.scale);
        PlayerEvents().clear();
        for (int i = 0; i < 3; ++i)
            Pass(0.02);
        EXPECT_EQ(CountPlayerEvent("h7"), c.calls) << c.scale;
    }
}

// Replaces hook 19 with one that calls the loop from inside a pass. It records its own name first,
// because the recording version is no longer in the slot.
TEST_F(PlayerLoopTest, ReentrantCallIsRefusedAndTheOuterPassContinues)
{
    GetPlayerLoopHooks().slots[19] = [](int32_t)
    {
        RecordPlayerEvent("h19");
        PlayerLoop(true);
    };
    LogCapture log;
    Pass(0.0);
    EXPECT_TRUE(log.Contains("An abnormal situation has occurred: the PlayerLoop internal function has been called "
                             "recursively. Please contact Customer Support with a sample project so that we can "
                             "reproduce the problem and troubleshoot it.",
                             kConsoleError));
    // A nested pass that ran would have called hook 0 a second time. Hook 47 comes near the end of
    // a pass, so its single call shows that the outer pass went on after the refusal.
    EXPECT_EQ(CountPlayerEvent("h0"), 1);
    EXPECT_EQ(CountPlayerEvent("h47"), 1);
    EXPECT_FALSE(IsInsidePlayerLoop());
}

// Passing false for `render` leaves out more than drawing: delayed calls of mode 32, skinning and
// hooks 34, 37 and 46 are skipped too. The neighbouring hooks 35 and 38 still run, so the loop
// tests the flag at several places and not once for one block.
TEST_F(PlayerLoopTest, WithoutRenderingNothingIsDrawnOrPresented)
{
    Pass(0.0, false);
    const std::vector<std::string> deviceWork = {"offscreen", "beginFrame", "cameras:0", "finishRendering",
                                                 "endFrame", "present", "h34", "skinning", "audioPreRender",
                                                 "h37", "dc32", "h46"};
    EXPECT_TRUE(PlayerEventsAmong(deviceWork).empty());
    EXPECT_FALSE(IsPresentPending());
    // Steps without the device still run.
    EXPECT_EQ(CountPlayerEvent("h35"), 1);
    EXPECT_EQ(CountPlayerEvent("h38"), 1);
}

TEST_F(PlayerLoopTest, LostDeviceSkipsRenderingOnly)
{
    struct Case
    {
        bool recovers;
        bool rendered;
    };
    const Case cases[] = {{false, false}, {true, true}};
    for (const Case& c : cases)
    {
        // Set again for each case, since a successful recovery makes the fake valid.
        device.valid = false;
        device.recovers = c.recovers;
        PlayerEvents().clear();
        LogCapture log;
        Pass(0.02);
        EXPECT_EQ(log.Contains("Skipped rendering frame because GfxDevice is in invalid state (device lost)",
                               kConsoleLog),
                  !c.rendered);
        EXPECT_EQ(CountPlayerEvent("cameras:0"), c.rendered ? 1 : 0);
        EXPECT_EQ(CountPlayerEvent("h47"), 1);
        // Hook 46 runs even when the lost device stops the cameras. That differs from a pass with
        // `render` false, where it is not called.
        EXPECT_EQ(CountPlayerEvent("h46"), 1);
    }
}

TEST_F(PlayerLoopTest, MouseEventsAreSentOnlyWhenTheBuildUsesThem)
{
    struct Case
    {
        bool haveBuildSettings;
        bool usesOnMouseEvents;
        int calls;
    };
    // The case without build settings has to come first, because the later ones put a
    // BuildSettings object into the manager context.
    const Case cases[] = {{false, false, 0}, {true, false, 0}, {true, true, 1}};
    for (const Case& c : cases)
    {
        BuildSettings* build = nullptr;
        if (c.haveBuildSettings)
        {
            build = static_cast<BuildSettings*>(
                Object::Produce(BuildSettings::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
            build->usesOnMouseEvents = c.usesOnMouseEvents;
            SetManagerInContext(ManagerContext::kBuildSettings, build);
        }
        PlayerEvents().clear();
        Pass(0.02);
        EXPECT_EQ(CountPlayerEvent("mouseEvents"), c.calls);
        if (build != nullptr)
            DestroySingleObject(build);
    }
}

// The request is raised in hook 22, after the pass has begun, and the reset must follow
// inputEndFrame in that same pass. The replaced hook records nothing, which is why h21 serves as
// the marker for the update part.
TEST_F(PlayerLoopTest, InputResetRequestedDuringUpdateIsAppliedAtTheEndOfThatPass)
{
    GetPlayerLoopHooks().slots[22] = [](int32_t) { g_PlayerLoopResetRequested = true; };
    Pass(0.0);
    EXPECT_EQ(PlayerEventsAmong({"h21", "inputEndFrame", "resetInput"}),
              (std::vector<std::string>{"h21", "inputEndFrame", "resetInput"}));
    // Still requested at the next pass's sample: not applied again.
    PlayerEvents().clear();
    // The flag is still true here. What counts is a change from false to true within a pass, so a
    // request that stays up doesn't reset the input again.
    Pass(0.02);
    EXPECT_EQ(CountPlayerEvent("resetInput"), 0);
}

// Batch mode without a device is not the same as `render` false: offscreen cameras, delayed calls
// of mode 32 and hook 46 still run. The mouse check, the main display's cameras and the present
// are left out.
TEST_F(PlayerLoopTest, BatchModeWithoutDeviceRendersNothing)
{
    const char* const arguments[] = {"kavel", "-batchmode"};
    SetupCommandLine(2, arguments);
    SetPlayerGfxDevice(nullptr);
    QueueRepeatingCall(32);
    Pass(0.0);
    EXPECT_EQ(PlayerEventsAmong({"mouseInside", "offscreen", "cameras:0", "dc32", "h46", "present"}),
              (std::vector<std::string>{"offscreen", "dc32", "h46"}));
    EXPECT_EQ(CountPlayerEvent("h47"), 1);
}

// The display count slot answers 2, so a loop over the displays would record "cameras:1" as well.
TEST_F(PlayerLoopTest, OnlyTheMainDisplayIsRendered)
{
    Pass(0.0);
    EXPECT_EQ(PlayerEventsAmong({"cameras:0", "cameras:1", "h43:0", "h43:1", "h44:0", "h44:1"}),
              (std::vector<std::string>{"cameras:0", "h43:0", "h44:0"}));
    // The overlay switches sRGB writes off around hook 44 and restores them.
    EXPECT_TRUE(device.srgbWrite);
}
// Records the screenshot read-back among the loop's events.
class PlayerLoopScreenshotDevice : public NullGfxDevice
{
public:
    // Returning false makes the capture fail after it has been recorded, so no image file is
    // written and each attempt logs one error.
    bool ReadbackImage(ImageReference&, int, int, int, int, int, int) override
    {
        RecordPlayerEvent("screenshot");
        return false; // nothing is stored
    }
};

// With the Metal type the capture happens within the pass, before the frame ends, and uses up the
// request. With type 11 the pass leaves the request pending, and the explicit
// CaptureScreenshotIfPending call after the loop serves it. One failed read-back from each makes
// the two logged errors.
TEST_F(PlayerLoopTest, MetalPresentCapturesAPendingScreenshotFirst)
{
    PlayerLoopScreenshotDevice screenshotDevice;
    SetShaderWarmUpDevice(&screenshotDevice);
    // The screen size comes from these slots, since there is no real window. They are global and
    // are emptied again at the end of the test.
    GetScreenSizeSlots().getWidth = [] { return 2; };
    GetScreenSizeSlots().getHeight = [] { return 2; };
    LogCapture log;
    struct Case
    {
        int32_t rendererType;
        std::vector<std::string> events;
    } cases[] = {
        {kPlayerRendererMetal, {"screenshot", "endFrame", "present"}},
        // The GLES present asks through the iOS layer instead.
        {11, {"endFrame", "present"}},
    };
    for (const Case& c : cases)
    {
        PlayerEvents().clear();
        device.rendererType = c.rendererType;
        RequestScreenshot("loop.png", 1);
        Pass(0.0);
        EXPECT_EQ(PlayerEventsAmong({"screenshot", "endFrame", "present"}), c.events) << c.rendererType;
        EXPECT_EQ(IsScreenshotPending(), c.rendererType != kPlayerRendererMetal) << c.rendererType;
    }
    CaptureScreenshotIfPending();
    EXPECT_EQ(log.Count("Failed to capture screen shot"), 2);
    GetScreenSizeSlots() = ScreenSizeSlots();
    // The device is a local of this test, so the global pointer must not outlive it.
    SetShaderWarmUpDevice(nullptr);
}
} // namespace
