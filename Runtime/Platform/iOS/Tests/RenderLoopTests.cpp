/*
 * Tests how the iOS application controller paces its frames, decides whether a tick may run or
 * present, and picks a rendering API. A fake engine stands behind it: it supplies the inputs
 * (target rate, pause state, the build's API list) and records the loop passes and calls that
 * result. A test sets these inputs and some process-wide switches, creates a controller, drives it
 * and compares what was recorded. The switches outlive the controller, so the table-driven tests
 * set them again for each case and the fixture resets them afterwards.
 */
#include "Runtime/Platform/iOS/Tests/AssertionReports.h"
#include "Classes/KavelAppController.h"
#include "Platform/System/Bundle.h"
#include "Platform/System/Device.h"
#include "Platform/System/DisplayLink.h"
#include "Platform/System/GLESContext.h"
#include "Platform/System/HeadlessDriver.h"
#include "Platform/System/MetalFramework.h"
#include "Platform/System/RunLoop.h"
#include "Platform/System/SystemLog.h"
#include "Runtime/GfxDevice/metal/MetalPlatformServices.h"
#include "Runtime/Platform/iOS/IOSPlatformServices.h"
#include "Runtime/Platform/iOS/KavelEntryPoints.h"
#include "Runtime/Platform/iOS/Tests/FakeEngine.h"
#include "Runtime/Platform/iOS/Tests/SandboxFixture.h"

#include <cstdlib>
#include <string>
#include <vector>

namespace
{
// Adds a fresh fake engine, an empty main run loop and a virtual clock to the sandbox, so a test
// decides when refreshes happen.
class RenderLoopTest : public SandboxFixture
{
protected:
    void SetUp() override
    {
        SandboxFixture::SetUp();
        setenv("LIBGL_ALWAYS_SOFTWARE", "1", 1);
        // The fake is replaced before it is installed, so pass counts, recorded calls and settings
        // of an earlier test are gone by the time the controller reaches it.
        Fake() = FakeEngine();
        Fake().Install();
        sys::RunLoop::Main().Reset();
        sys::HeadlessDriver::InstallVirtualClock();
        CaptureAssertionReports();
        // The version flags are globals that the selection tests overwrite; their values are kept
        // here for TearDown to put back.
        m_Version70 = osVersion70Plus;
        m_Version80 = osVersion80Plus;
    }
    // Undoes process-wide state that a test may have changed. A leftover didResignActive, for
    // example, would keep the next test's ticks from running a frame. The sandbox goes last
    // because it was set up first.
    void TearDown() override
    {
        osVersion70Plus = m_Version70;
        osVersion80Plus = m_Version80;
        didResignActive = false;
        skipPresent = false;
        sys::EAGLContext::SetAPIRefused(2, false);
        sys::EAGLContext::SetAPIRefused(3, false);
        sys::SetMetalDeviceAvailable(false);
        KavelSetFirstRenderingAPI(kRenderingAPINone);
        ReleaseDefaultMetalPlatformBinding();
        sys::Bundle::Main().SetFrameworkAvailable("Metal", true);
        sys::Device::Current().Configure(sys::DeviceSettings());
        GetKavelShellInterface() = KavelShellInterface();
        sys::SetAssertionHandler(nullptr);
        sys::RunLoop::Main().Reset();
        SandboxFixture::TearDown();
    }

    bool m_Version70 = false;
    bool m_Version80 = false;
};

TEST(RenderLoop, FrameIntervalFromTheTargetRate)
{
    // The interval is the whole part of 60 / rate, but at least 1: 25 gives 2 (from 2.4), 45 gives
    // 1, and 120 would give 0 and is raised to 1. Zero and negative rates give 1 as well.
    const std::pair<int32_t, int32_t> cases[] = {{30, 2}, {60, 1}, {45, 1}, {20, 3}, {0, 1},
                                                 {-5, 1}, {120, 1}, {1, 60}, {25, 2}};
    for (const auto& [rate, interval] : cases)
        EXPECT_EQ(DisplayLinkFrameInterval(rate), interval) << rate;
}

TEST_F(RenderLoopTest, DisplayLinkTakesTheIntervalAndInputPumpingNeedsTwoProcessors)
{
    struct Case
    {
        int32_t targetRate; // as the build asks; clamped by the iOS layer
        int processors;
        int interval;
        bool acceptInput;
    };
    // A build rate of 0 ends at interval 2, as 30 frames a second would, although
    // DisplayLinkFrameInterval(0) is 1: the rate is clamped before the interval is computed. The
    // same row shows that having several processors is not enough for input pumping, since four of
    // them still leave it off at that rate.
    const Case cases[] = {{20, 1, 3, false}, {60, 1, 1, false}, {60, 2, 1, true}, {0, 4, 2, false}};
    for (const Case& c : cases)
    {
        sys::DeviceSettings settings;
        settings.processorCount = c.processors;
        sys::Device::Current().Configure(settings);
        Fake().targetFrameRate = c.targetRate;
        KavelAppController controller;
        controller.CreateDisplayLink();
        ASSERT_NE(controller.displayLink(), nullptr);
        EXPECT_EQ(controller.displayLink()->FrameInterval(), c.interval) << c.targetRate;
        EXPECT_EQ(controller.acceptInputBeforeFrame(), c.acceptInput) << c.targetRate;
    }
}

TEST_F(RenderLoopTest, LinkWithIntervalThreeRunsEveryThirdRefresh)
{
    Fake().targetFrameRate = 20;
    KavelAppController controller;
    controller.CreateDisplayLink();
    sys::HeadlessDriver driver;
    for (int i = 0; i < 6; ++i)
        driver.Step(nullptr);
    // Six refreshes at interval 3 make 6 / 3 = 2 passes.
    EXPECT_EQ(Fake().loopPasses, 2);
    EXPECT_FALSE(controller.displayLink()->IsPaused());
}

TEST_F(RenderLoopTest, InactiveOrPausedTicksRunNoFrame)
{
    struct Case
    {
        bool inactive;
        int32_t pauseState;
        int passes;
    };
    const Case cases[] = {{false, 0, 1}, {true, 0, 0}, {false, 2, 0}};
    for (const Case& c : cases)
    {
        // The fake lives across the cases, so its count starts again at zero for each one.
        Fake().loopPasses = 0;
        Fake().pauseState = c.pauseState;
        didResignActive = c.inactive;
        KavelAppController controller;
        controller.CreateDisplayLink();
        controller.CallbackFramerateChange(60);
        controller.RepaintDisplayLink();
        EXPECT_EQ(Fake().loopPasses, c.passes) << c.inactive << c.pauseState;
        // Holds for the skipped cases too: the tick returns without a frame and leaves the link
        // running, so nothing has to unpause it before frames can resume.
        EXPECT_FALSE(controller.displayLink()->IsPaused());
    }
}

// Lives outside the test because the callback placed in the shell table is a lambda without
// captures.
int g_RenderLoopPresents = 0;

TEST_F(RenderLoopTest, PresentIsSkippedWhileSkippingOrInactive)
{
    GetKavelShellInterface().presentDisplays = [] { ++g_RenderLoopPresents; };
    struct Case
    {
        bool skip;
        bool inactive;
        int presents;
    };
    // Either flag alone blocks the present, and the last row shows that the two together do not
    // cancel out.
    const Case cases[] = {{false, false, 1}, {true, false, 0}, {false, true, 0}, {true, true, 0}};
    KavelAppController controller;
    for (const Case& c : cases)
    {
        g_RenderLoopPresents = 0;
        skipPresent = c.skip;
        didResignActive = c.inactive;
        controller.CallbackPresent(nullptr);
        EXPECT_EQ(g_RenderLoopPresents, c.presents) << c.skip << c.inactive;
    }
}

TEST_F(RenderLoopTest, RenderingAPISelectionTriesTheCandidatesInOrder)
{
    struct Case
    {
        const char* name;
        std::vector<int32_t> buildAPIs; // 16 Metal, 11 OpenGL ES 3, 8 OpenGL ES 2
        bool version70;
        bool version80;
        bool gles3Refused;
        bool metalFramework;
        bool metalDevice;
        int32_t selected;
    };
    // The selected column has its own numbering, unlike the build's: 4 is Metal, 3 and 2 are the
    // OpenGL ES versions, 0 is none. With {16, 11} below 8.0, Metal is passed over and 11 yields
    // 3; if the ES3 context is refused as well, the result is 0, not a silent ES2. ES2 comes
    // unasked only when the list is empty or holds no known API. Metal needs both the framework
    // and a device, as the last two rows show by removing one at a time.
    const Case cases[] = {
        {"Metal skipped below 8.0, ES3 made", {16, 11}, true, false, false, true, true, 3},
        {"Metal skipped below 8.0, no ES3 context", {16, 11}, true, false, true, true, true, 0},
        {"ES3 skipped below 7.0", {11}, false, false, false, true, true, 0},
        {"empty list gives ES2", {}, true, true, false, true, true, 2},
        {"unknown list gives ES2", {99}, true, true, false, true, true, 2},
        {"Metal with a device", {16, 11}, true, true, false, true, true, 4},
        {"Metal bundle without a device", {16, 8}, true, true, false, true, false, 2},
        {"no Metal framework", {16, 8}, true, true, false, false, true, 2},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Fake().graphicsAPIs = c.buildAPIs;
        osVersion70Plus = c.version70;
        osVersion80Plus = c.version80;
        sys::EAGLContext::SetAPIRefused(3, c.gles3Refused);
        sys::Bundle::Main().SetFrameworkAvailable("Metal", c.metalFramework);
        sys::SetMetalDeviceAvailable(c.metalDevice);
        // Reports pile up across the cases, and the comparison at the end of the loop is with the
        // whole list.
        AssertionReports().clear();

        KavelAppController controller;
        controller.SelectRenderingAPI();
        EXPECT_EQ(controller.renderingAPI(), c.selected);
        if (c.selected == 4)
        {
            EXPECT_NE(KavelGetMetalDevice(), nullptr);
            ASSERT_NE(KavelGetMetalBundle(), nullptr);
            EXPECT_EQ(KavelGetMetalBundle()->Path(), "/System/Library/Frameworks/Metal.framework");
        }
        if (c.selected == 2 || c.selected == 3)
        {
            ASSERT_NE(KavelGetSelectedGLESContext(), nullptr);
            EXPECT_EQ(KavelGetSelectedGLESContext()->API(), c.selected);
        }
        // Reading renderingAPI() with nothing selected is itself reported, so the rows that end at
        // 0 expect the one message caused by the read above. A successful selection must leave the
        // list empty.
        const std::vector<std::string> expected =
            c.selected == 0 ? std::vector<std::string>{"[KavelAppController renderingAPI] called before "
                                                       "[KavelAppController selectRenderingApi]"}
                            : std::vector<std::string>{};
        EXPECT_EQ(AssertionReports(), expected);
    }
}

// The API named on the command line is tried before the build's list; one
// that cannot be made falls back to that list. Metal, once chosen, is what
// the Metal device will be created on.
TEST_F(RenderLoopTest, FirstApiIsTriedBeforeTheBuildsList)
{
    // The first API need not be in the build's list: Metal is chosen over {11} when a device
    // exists. Without a device the list decides, and 11 gives 3. In the third row ES2 wins
    // although Metal is listed and available.
    const struct
    {
        int32_t first;
        std::vector<int32_t> buildAPIs;
        bool metalDevice;
        int32_t selected;
    } cases[] = {
        {kRenderingAPIMetal, {11}, true, 4},         {kRenderingAPIMetal, {11}, false, 3},
        {kRenderingAPIOpenGLES2, {16, 11}, true, 2}, {kRenderingAPIOpenGLES3, {8}, true, 3},
        {kRenderingAPIOpenGLES3, {11, 8}, true, 3},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "first " << c.first << ", selected " << c.selected);
        Fake().graphicsAPIs = c.buildAPIs;
        osVersion70Plus = true;
        osVersion80Plus = true;
        sys::SetMetalDeviceAvailable(c.metalDevice);
        KavelSetFirstRenderingAPI(c.first);
        KavelAppController controller;
        controller.SelectRenderingAPI();
        EXPECT_EQ(controller.renderingAPI(), c.selected);
        MetalPlatformServices& metal = GetMetalPlatformServices();
        if (c.selected == kRenderingAPIMetal)
        {
            ASSERT_NE(metal.getMetalDevice, nullptr);
            // The device service must hand out the very device that selection found, not a second
            // one.
            EXPECT_EQ(static_cast<void*>(metal.getMetalDevice()), KavelGetMetalDevice());
        }
        // Drops the binding made by a Metal case, so that the next case starts without it.
        ReleaseDefaultMetalPlatformBinding();
    }
}

TEST_F(RenderLoopTest, SecondSelectionIsReportedAndKeepsTheFirst)
{
    Fake().graphicsAPIs = {8};
    KavelAppController controller;
    controller.SelectRenderingAPI();
    ASSERT_EQ(controller.renderingAPI(), 2);
    controller.SelectRenderingAPI();
    EXPECT_EQ(controller.renderingAPI(), 2);
    // The list is compared whole, so it also shows that the two reads of renderingAPI() after a
    // selection report nothing.
    EXPECT_EQ(AssertionReports(), std::vector<std::string>{"[KavelAppController selectRenderingApi] called twice"});
}

TEST_F(RenderLoopTest, RepaintShowsTheKeyboardThenUpdatesInputBeforeThePass)
{
    IOSPlatformServices& services = GetIOSPlatformServices();
    services.performRequestedKeyboardShow = [] { Fake().calls.push_back("keyboardShow"); };
    services.updateMotionSensors = [] { Fake().calls.push_back("motionSensors"); };
    services.updateTouches = [] { Fake().calls.push_back("touches"); };
    // The recorded order is the contract: the surface is recreated and the keyboard shown before
    // the pause check, while sensors and touches are read just before the pass that uses them.
    // Pause state 2 therefore still yields the first two calls but no input update and no pass.
    const std::pair<int32_t, std::vector<std::string>> cases[] = {
        {0, {"recreateGLESSurface", "keyboardShow", "motionSensors", "touches", "playerLoop render"}},
        {2, {"recreateGLESSurface", "keyboardShow"}},
    };
    for (const auto& [pauseState, expected] : cases)
    {
        Fake().calls.clear();
        Fake().pauseState = pauseState;
        KavelAppController controller;
        controller.Repaint();
        EXPECT_EQ(Fake().calls, expected) << pauseState;
    }
    // The fixture's TearDown resets the shell table but not this one, so the recording callbacks
    // are removed here. The loop uses only non-fatal checks, so this line is reached even when a
    // case fails.
    services = IOSPlatformServices();
}
} // namespace
